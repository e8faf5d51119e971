// The gamepad. Every pad button reaches the game the way the keys do: a
// panel hears the key the button stands for (the d-pad as arrows, A as
// Enter, B as Esc), the world the verbs of the common moves. A button that
// has nothing to do where the player is says so with the refusal sound.
#include "kd_pad.h"
#include "kd_input.h"
#include "kd_panels.h"
#include "kd_sound.h"
#include "kd_ui.h"
#include "kd_view.h"
#include "present/kd_app_record.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "rules/kd_action.h"
#include <SDL3/SDL.h>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

enum { PADS_MAX = 4, HELD_STEP_MS = 130 };
// The stick counts as pushed beyond this much of its travel, and as let go
// below the smaller figure, so a stick resting near the edge does not flicker.
enum { STICK_ON = 14000, STICK_OFF = 10000, TRIGGER_ON = 24000, TRIGGER_OFF = 8000 };
enum { DPAD_UP = 1, DPAD_DOWN = 2, DPAD_LEFT = 4, DPAD_RIGHT = 8 };

struct Pad {
    bool started;
    SDL_Gamepad *open[PADS_MAX];
    int count;
    bool last_used;
    unsigned dpad;               // d-pad buttons held
    int stick_x, stick_y;        // the left stick
    int stick_dx, stick_dy;      // the way it points, (0, 0) at rest
    bool trigger[2];
    int face_dx, face_dy;        // the way the pad last pointed: "in front"
    bool hold_off;               // a direction chose a tile: no walking until it is let go
    int talk_choice;
    kd_eid talk_npc;
    uint32_t talk_gen;
};

Pad pad;

bool headless(const App *app) { return !app || app->headless; }

void refuse(void) { kd_sound_play(KD_SND_CANCEL); }

InputEvent key_event(uint32_t key, uint16_t mod) {
    InputEvent ev = {};
    ev.kind = KD_IN_KEY;
    ev.key = key;
    ev.mod = mod;
    return ev;
}

// A key through the whole dispatcher, as if typed.
void send_key(App *app, uint32_t key, uint16_t mod = 0) {
    InputEvent ev = key_event(key, mod);
    kd_ui_input(app, &ev);
}

// A key offered to the open panel alone; true when the panel took it.
bool panel_key(App *app, uint32_t key, uint16_t mod = 0) {
    int before = kd_ui_screen();
    const PanelDef *d = kd_panel_def(before);
    InputEvent ev = key_event(key, mod);
    bool taken = d && d->input && d->input(app, &ev);
    return taken || kd_ui_screen() != before;
}

void dir_of_dpad(unsigned bits, int *dx, int *dy) {
    *dx = ((bits & DPAD_RIGHT) ? 1 : 0) - ((bits & DPAD_LEFT) ? 1 : 0);
    *dy = ((bits & DPAD_DOWN) ? 1 : 0) - ((bits & DPAD_UP) ? 1 : 0);
}

// The way the pad points now: the d-pad first, else the stick.
void dir_now(int *dx, int *dy) {
    dir_of_dpad(pad.dpad, dx, dy);
    if (*dx || *dy) return;
    *dx = pad.stick_dx;
    *dy = pad.stick_dy;
}

// The key of a direction: the arrows, and the diagonal keys of the keypad.
uint32_t dir_key(int dx, int dy) {
    if (dx < 0 && dy < 0) return SDLK_HOME;
    if (dx > 0 && dy < 0) return SDLK_PAGEUP;
    if (dx < 0 && dy > 0) return SDLK_END;
    if (dx > 0 && dy > 0) return SDLK_PAGEDOWN;
    if (dx > 0) return SDLK_RIGHT;
    if (dx < 0) return SDLK_LEFT;
    return dy < 0 ? SDLK_UP : SDLK_DOWN;
}

Game *game_of(App *app) { return app ? app->game : nullptr; }

// ------------------------------------------------------------ talking

int talk_chips(App *app, TalkChip *chips) {
    Game *g = game_of(app);
    int n = g ? kd_talk_chip_list(g, chips, KD_TALK_CHIPS_MAX) : 0;
    // Another talk, or another game, starts on the first word.
    if (g && (pad.talk_npc != g->talk.npc || pad.talk_gen != kd_ui_state()->game_gen)) {
        pad.talk_npc = g->talk.npc;
        pad.talk_gen = kd_ui_state()->game_gen;
        pad.talk_choice = 0;
    }
    if (pad.talk_choice >= n) pad.talk_choice = n ? n - 1 : 0;
    return n;
}

void talk_move(App *app, int step) {
    TalkChip chips[KD_TALK_CHIPS_MAX];
    int n = talk_chips(app, chips);
    Game *g = game_of(app);
    if (n == 0 || !g || g->talk.closing) {
        refuse();
        return;
    }
    pad.talk_choice = (pad.talk_choice + step + n) % n;
}

void talk_ask(App *app) {
    Game *g = game_of(app);
    TalkChip chips[KD_TALK_CHIPS_MAX];
    int n = talk_chips(app, chips);
    // A talk that is over ends as Enter ends it.
    if (!g || g->talk.closing || n == 0) {
        if (!panel_key(app, SDLK_RETURN)) refuse();
        return;
    }
    char key[32], label[32];
    kd_str_copy(key, chips[pad.talk_choice].key, sizeof key);
    kd_str_copy(label, chips[pad.talk_choice].label, sizeof label);
    kd_talk_panel_say(app, key, label);
}

// ------------------------------------------------------------ the world's verbs

// The way "in front" points: where the pad last pointed, else where the actor faces.
void front(const Entity *actor, int *dx, int *dy) {
    if (pad.face_dx || pad.face_dy) {
        *dx = pad.face_dx;
        *dy = pad.face_dy;
        return;
    }
    int f = actor->facing & 7;
    *dx = kd_dir_dx[f];
    *dy = kd_dir_dy[f];
}

// The tile in front first, then the other neighbours clockwise from it.
void around(const Entity *actor, int out_x[8], int out_y[8]) {
    int dx, dy;
    front(actor, &dx, &dy);
    int first = kd_dir_from_delta(dx, dy);
    if (first < 0 || first > 7) first = 0;
    int ax = kd_pos_x(actor->pos), ay = kd_pos_y(actor->pos);
    for (int i = 0; i < 8; i++) {
        int d = (first + i) & 7;
        out_x[i] = ax + kd_dir_dx[d];
        out_y[i] = ay + kd_dir_dy[d];
    }
}

// A: talk to whoever is in front (or beside), else use what is there; with
// nobody and nothing, the talk waits for a tile as the T key does.
void talk_or_use(App *app) {
    Game *g = game_of(app);
    Entity *actor = g ? kd_ui_actor(g) : nullptr;
    if (!actor) {
        refuse();
        return;
    }
    int xs[8], ys[8];
    around(actor, xs, ys);
    const MapInstance *m = kd_game_map_at(g, actor->map);
    for (int verb : {KD_V_TALK, KD_V_USE}) {
        for (int i = 0; i < 8; i++) {
            if (!kd_map_visible(m, xs[i], ys[i]) || !kd_target_valid(g, actor, verb, -1, xs[i], ys[i])) continue;
            kd_ui_act(app, verb, kd_pos_make(xs[i], ys[i]), -1, 0);
            return;
        }
    }
    kd_ui_verb_start(app, KD_V_TALK);
}

// X: strike the enemy in front or the nearest within reach; with none in
// reach, fire at the nearest one (the game says why when it cannot).
void attack_or_fire(App *app) {
    Game *g = game_of(app);
    Entity *actor = g ? kd_ui_actor(g) : nullptr;
    if (!actor) {
        refuse();
        return;
    }
    const MapInstance *m = kd_game_map_at(g, actor->map);
    int reach = kd_ui_reach(actor);
    int ax = kd_pos_x(actor->pos), ay = kd_pos_y(actor->pos);
    int fx, fy;
    front(actor, &fx, &fy);
    for (int r = 1; r <= reach; r++) {
        int x = ax + fx * r, y = ay + fy * r;
        if (kd_map_visible(m, x, y) && kd_target_valid(g, actor, KD_V_ATTACK, -1, x, y)) {
            kd_ui_act(app, KD_V_ATTACK, kd_pos_make(x, y), -1, 0);
            return;
        }
    }
    for (int r = 1; r <= reach; r++) {
        for (int y = ay - r; y <= ay + r; y++)
            for (int x = ax - r; x <= ax + r; x++) {
                if (abs(x - ax) != r && abs(y - ay) != r) continue;
                if (!kd_map_visible(m, x, y) || !kd_target_valid(g, actor, KD_V_ATTACK, -1, x, y)) continue;
                kd_ui_act(app, KD_V_ATTACK, kd_pos_make(x, y), -1, 0);
                return;
            }
    }
    kd_ui_verb_start(app, KD_V_FIRE);
}

// Y: pick up from the one place beside that has something; with several,
// the d-pad then chooses where, as after the G key.
void get(App *app) {
    Game *g = game_of(app);
    Entity *actor = g ? kd_ui_actor(g) : nullptr;
    if (!actor) {
        refuse();
        return;
    }
    kd_ui_verb_start(app, KD_V_GET);
    const UiState *ui = kd_ui_state();
    if (ui->pending.verb != KD_V_GET) return;
    int x = kd_pos_x(ui->target), y = kd_pos_y(ui->target);
    if (kd_target_valid(g, actor, KD_V_GET, -1, x, y)) kd_ui_verb_at(app, x, y);
}

bool party_of_several(App *app) {
    Game *g = game_of(app);
    return g && g->party.count > 1;
}

// ------------------------------------------------------------ presses

void direction_pressed(App *app, int dx, int dy) {
    pad.last_used = true;
    if (!dx && !dy) return;
    pad.face_dx = dx;
    pad.face_dy = dy;
    int panel = kd_ui_screen();
    if (panel) {
        // Lists run up and down, pages and choices side to side; a slanted
        // stick counts by its steeper part.
        uint32_t key = dy ? (dy < 0 ? SDLK_UP : SDLK_DOWN) : (dx < 0 ? SDLK_LEFT : SDLK_RIGHT);
        if (panel == KD_PANEL_TALK && !dy) {
            talk_move(app, dx);
            return;
        }
        if (!panel_key(app, key)) refuse();
        return;
    }
    if (kd_ui_state()->pending.verb) {
        // A direction that chose a tile does not also walk while it is held.
        pad.hold_off = true;
        send_key(app, dir_key(dx, dy));
        return;
    }
    if (!app->game) return;
    kd_ui_walk_stop();
    kd_ui_step(app, dx, dy);
}

void world_button(App *app, int button) {
    switch (button) {
    case SDL_GAMEPAD_BUTTON_SOUTH: talk_or_use(app); return;
    case SDL_GAMEPAD_BUTTON_EAST: kd_ui_verb_start(app, KD_V_PASS); return;
    case SDL_GAMEPAD_BUTTON_WEST: attack_or_fire(app); return;
    case SDL_GAMEPAD_BUTTON_NORTH: get(app); return;
    case SDL_GAMEPAD_BUTTON_LEFT_SHOULDER:
    case SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER:
        if (!party_of_several(app)) {
            refuse();
            return;
        }
        send_key(app, SDLK_TAB, button == SDL_GAMEPAD_BUTTON_LEFT_SHOULDER ? SDL_KMOD_LSHIFT : 0);
        return;
    case SDL_GAMEPAD_BUTTON_START: send_key(app, SDLK_ESCAPE); return;
    case SDL_GAMEPAD_BUTTON_BACK: send_key(app, 'm'); return;
    case KD_PAD_LEFT_TRIGGER: send_key(app, 'i'); return;
    case KD_PAD_RIGHT_TRIGGER: send_key(app, 'j'); return;
    default: return;
    }
}

// While a verb waits for its tile: A takes the tile, B and Start let it go;
// every other button drops it and does its own work.
void targeting_button(App *app, int button) {
    switch (button) {
    case SDL_GAMEPAD_BUTTON_SOUTH: send_key(app, SDLK_RETURN); return;
    case SDL_GAMEPAD_BUTTON_EAST:
    case SDL_GAMEPAD_BUTTON_START: send_key(app, SDLK_ESCAPE); return;
    default:
        kd_ui_clear_commands();
        world_button(app, button);
        return;
    }
}

void panel_button(App *app, int panel, int button) {
    const PanelDef *d = kd_panel_def(panel);
    bool full = d && d->full_screen;
    switch (button) {
    case SDL_GAMEPAD_BUTTON_SOUTH:
        if (panel == KD_PANEL_TALK) talk_ask(app);
        else if (!panel_key(app, SDLK_RETURN)) refuse();
        return;
    case SDL_GAMEPAD_BUTTON_EAST: send_key(app, SDLK_ESCAPE); return;
    case SDL_GAMEPAD_BUTTON_START:
        // On the title and the pages around a journey Start goes on; over
        // the valley it closes what is open, the menu included.
        if (full) {
            if (!panel_key(app, SDLK_RETURN)) refuse();
        } else {
            send_key(app, SDLK_ESCAPE);
        }
        return;
    case SDL_GAMEPAD_BUTTON_LEFT_SHOULDER:
    case SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER:
        if (!panel_key(app, SDLK_TAB, button == SDL_GAMEPAD_BUTTON_LEFT_SHOULDER ? SDL_KMOD_LSHIFT : 0)) refuse();
        return;
    // The buttons that open a panel close it again.
    case SDL_GAMEPAD_BUTTON_BACK:
        if (panel == KD_PANEL_MAP) send_key(app, 'm');
        else refuse();
        return;
    case KD_PAD_LEFT_TRIGGER:
        if (panel == KD_PANEL_ITEMS) send_key(app, 'i');
        else refuse();
        return;
    case KD_PAD_RIGHT_TRIGGER:
        if (panel == KD_PANEL_JOURNAL) send_key(app, 'j');
        else refuse();
        return;
    default: refuse(); return;
    }
}

bool used_button(int button) {
    switch (button) {
    case SDL_GAMEPAD_BUTTON_SOUTH: case SDL_GAMEPAD_BUTTON_EAST: case SDL_GAMEPAD_BUTTON_WEST:
    case SDL_GAMEPAD_BUTTON_NORTH: case SDL_GAMEPAD_BUTTON_LEFT_SHOULDER: case SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER:
    case SDL_GAMEPAD_BUTTON_START: case SDL_GAMEPAD_BUTTON_BACK: case KD_PAD_LEFT_TRIGGER:
    case KD_PAD_RIGHT_TRIGGER:
        return true;
    default: return false;
    }
}

unsigned dpad_bit(int button) {
    switch (button) {
    case SDL_GAMEPAD_BUTTON_DPAD_UP: return DPAD_UP;
    case SDL_GAMEPAD_BUTTON_DPAD_DOWN: return DPAD_DOWN;
    case SDL_GAMEPAD_BUTTON_DPAD_LEFT: return DPAD_LEFT;
    case SDL_GAMEPAD_BUTTON_DPAD_RIGHT: return DPAD_RIGHT;
    default: return 0;
    }
}

void forget_held(void) {
    pad.dpad = 0;
    pad.stick_x = pad.stick_y = 0;
    pad.stick_dx = pad.stick_dy = 0;
    pad.trigger[0] = pad.trigger[1] = false;
    pad.hold_off = false;
}

// ------------------------------------------------------------ plugging in

void pad_added(SDL_JoystickID id) {
    for (int i = 0; i < pad.count; i++)
        if (SDL_GetGamepadID(pad.open[i]) == id) return;
    if (pad.count >= PADS_MAX) return;
    SDL_Gamepad *gp = SDL_OpenGamepad(id);
    if (!gp) {
        SDL_Log("pad: could not open gamepad %u: %s", (unsigned)id, SDL_GetError());
        return;
    }
    pad.open[pad.count++] = gp;
}

void pad_removed(SDL_JoystickID id) {
    for (int i = 0; i < pad.count; i++) {
        if (SDL_GetGamepadID(pad.open[i]) != id) continue;
        SDL_CloseGamepad(pad.open[i]);
        pad.open[i] = pad.open[--pad.count];
        pad.open[pad.count] = nullptr;
        // A pad pulled out while held walks no further.
        forget_held();
        if (pad.count == 0) pad.last_used = false;
        return;
    }
}

}  // namespace

bool kd_pad_start(void) {
    if (pad.started) return true;
    memset(&pad, 0, sizeof pad);
    if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD)) {
        SDL_Log("pad: no gamepads this run: %s", SDL_GetError());
        return false;
    }
    pad.started = true;
    return true;
}

void kd_pad_stop(void) {
    if (!pad.started) return;
    for (int i = 0; i < pad.count; i++) SDL_CloseGamepad(pad.open[i]);
    memset(&pad, 0, sizeof pad);
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

void kd_pad_press(App *app, int button) {
    if (!app) return;
    pad.last_used = true;
    if (unsigned bit = dpad_bit(button)) {
        pad.dpad |= bit;
        int dx, dy;
        dir_of_dpad(pad.dpad, &dx, &dy);
        direction_pressed(app, dx, dy);
        return;
    }
    // The buttons the pad does not use are left to the system.
    if (!used_button(button)) return;
    kd_ui_walk_stop();
    int panel = kd_ui_screen();
    if (panel) panel_button(app, panel, button);
    else if (kd_ui_state()->pending.verb) targeting_button(app, button);
    else if (app->game) world_button(app, button);
}

void kd_pad_release(App *, int button) {
    if (unsigned bit = dpad_bit(button)) pad.dpad &= ~bit;
}

void kd_pad_stick(App *, int x, int y) {
    pad.stick_x = x;
    pad.stick_y = y;
}

namespace {

// The stick is read once a frame, after all its movements of the frame, so
// that a push that moved both of its axes is one press, not two.
void stick_read(App *app) {
    int x = pad.stick_x, y = pad.stick_y;
    long long m2 = (long long)x * x + (long long)y * y;
    int dx = 0, dy = 0;
    bool was = pad.stick_dx || pad.stick_dy;
    long long edge = was ? (long long)STICK_OFF * STICK_OFF : (long long)STICK_ON * STICK_ON;
    if (m2 >= edge) {
        // Eight ways: a part counts when it is at least tan(22.5 deg) ~ 0.41
        // of the other.
        int ax = abs(x), ay = abs(y);
        if (ax * 100 >= ay * 41) dx = x < 0 ? -1 : 1;
        if (ay * 100 >= ax * 41) dy = y < 0 ? -1 : 1;
    }
    if (dx == pad.stick_dx && dy == pad.stick_dy) return;
    pad.stick_dx = dx;
    pad.stick_dy = dy;
    // A stick pushed another way is a new press, as a second arrow key is.
    if ((dx || dy) && !pad.dpad) direction_pressed(app, dx, dy);
}

}  // namespace

bool kd_pad_event(App *app, const SDL_Event *ev) {
    if (!ev) return false;
    switch (ev->type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_WHEEL:
        pad.last_used = false;
        return false;
    case SDL_EVENT_GAMEPAD_ADDED: pad_added(ev->gdevice.which); return true;
    case SDL_EVENT_GAMEPAD_REMOVED: pad_removed(ev->gdevice.which); return true;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN: kd_pad_press(app, ev->gbutton.button); return true;
    case SDL_EVENT_GAMEPAD_BUTTON_UP: kd_pad_release(app, ev->gbutton.button); return true;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
        int axis = ev->gaxis.axis, v = ev->gaxis.value;
        if (axis == SDL_GAMEPAD_AXIS_LEFTX) kd_pad_stick(app, v, pad.stick_y);
        else if (axis == SDL_GAMEPAD_AXIS_LEFTY) kd_pad_stick(app, pad.stick_x, v);
        else if (axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER || axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) {
            int t = axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER ? 0 : 1;
            if (!pad.trigger[t] && v >= TRIGGER_ON) {
                pad.trigger[t] = true;
                kd_pad_press(app, t ? KD_PAD_RIGHT_TRIGGER : KD_PAD_LEFT_TRIGGER);
            } else if (pad.trigger[t] && v < TRIGGER_OFF) {
                pad.trigger[t] = false;
            }
        }
        return true;
    }
    case SDL_EVENT_GAMEPAD_REMAPPED:
    case SDL_EVENT_GAMEPAD_UPDATE_COMPLETE:
    case SDL_EVENT_GAMEPAD_TOUCHPAD_DOWN:
    case SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION:
    case SDL_EVENT_GAMEPAD_TOUCHPAD_UP:
    case SDL_EVENT_GAMEPAD_SENSOR_UPDATE:
        return true;
    default: return false;
    }
}

void kd_pad_update(App *app) {
    if (!app) return;
    stick_read(app);
    if (!app->game) return;
    int dx, dy;
    dir_now(&dx, &dy);
    if (!dx && !dy) {
        pad.hold_off = false;
        return;
    }
    const UiState *ui = kd_ui_state();
    if (pad.hold_off || ui->panel || ui->pending.verb || ui->queued) return;
    if (!headless(app) && kd_view_sliding()) return;
    if (app->clock_ms - ui->last_step_ms < HELD_STEP_MS) return;
    pad.face_dx = dx;
    pad.face_dy = dy;
    kd_ui_walk_stop();
    kd_ui_step(app, dx, dy);
}

bool kd_pad_connected(void) { return pad.count > 0; }

bool kd_pad_last_used(void) { return pad.last_used && pad.count > 0; }

int kd_pad_talk_choice(void) { return pad.talk_choice; }

namespace {

const PadHelpRow pad_rows[] = {
    {"D-pad, left stick", "Walk; hold to keep walking. In panels: move the choice"},
    {"A", "Talk to or use what is in front of you; in panels: choose"},
    {"B", "Wait one turn; in panels: close, while choosing a tile: cancel"},
    {"X", "Attack the enemy in reach, or fire at the nearest"},
    {"Y", "Get what lies beside you"},
    {"LB,  RB", "Show the previous / next member"},
    {"LT,  RT", "Pack and equipment,  journal"},
    {"Start", "Game menu: save, load, options, how to play"},
    {"Back", "Area map"},
    {"Choosing a tile", "D-pad: where,  A: this one,  B: cancel"},
    {"Talking", "D-pad left / right: choose a word,  A: ask,  B: goodbye"},
};

const char *const pad_hints[3] = {
    "Mara-Ohn waits by the split Heartglass, just south-east of the lean-to.  Walk with the d-pad or the left "
    "stick; then turn towards her and press A to talk.",
    "Ask Mara-Ohn about the stone: talk to her (A), move to the word \"stone\" with the d-pad and press A.",
    "Mara-Ohn sends you to the Vesh singers at Steamhollow.  The right trigger opens the journal, Back the map, "
    "the left trigger your pack; Y picks up sticks, vines and stones to make torches, cord and tools from.",
};

}  // namespace

int kd_pad_help_rows(const PadHelpRow **rows) {
    if (rows) *rows = pad_rows;
    return (int)(sizeof pad_rows / sizeof *pad_rows);
}

const char *kd_pad_hint_text(int number) {
    if (number < 1 || number > 3) return nullptr;
    return pad_hints[number - 1];
}
