// Input and commands: what the keys and the mouse do in the world, the verb
// that waits for a tile, held-key walking, the step remembered during a slide,
// and walking to a clicked tile along the path finder's steps.
#include "kd_input.h"
#include "kd_hud.h"
#include "kd_panels.h"
#include "kd_sound.h"
#include "kd_text.h"
#include "kd_travel.h"
#include "kd_ui.h"
#include "kd_view.h"
#include "present/kd_app_record.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_game.h"
#include "core/kd_map.h"
#include "rules/kd_action.h"
#include "rules/kd_combat.h"
#include "rules/kd_inventory.h"
#include "rules/kd_party.h"
#include "rules/kd_path.h"
#include "content/kd_people.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>
#include <iterator>

// Turns key presses, mouse presses and held keys into game actions and changes to the one UiState
// that every function reaches through U(). A verb acts at once, opens a panel, or starts
// targeting: targeting fills ui.pending and moves ui.target until kd_ui_verb_at builds an Action
// and sends it through do_act to kd_game_act. kd_input_pointer only records presses in ui.in;
// kd_input_world_mouse and kd_ui_click consume them, and kd_ui_input_end_frame drops the rest, so
// it must run after the frame's readers. Each frame kd_input_update plays a step queued during a
// slide, then held-key walking, then one step of a click walk. kd_input_view_marks and
// kd_input_targeting_draw tell the view which cursor, hover and tiles to mark.
const VerbInfo kd_verb_table[] = {
    {"none", "", 0, KD_VS_NOW, 0, nullptr, ""},
    {"move", "Move", 0, KD_VS_TILE, 1, nullptr, ""},
    {"pass", "Pass", SDLK_SPACE, KD_VS_NOW, 0, nullptr, ""},
    {"attack", "Attack", 'a', KD_VS_TILE, 1, "icon_attack", "Attack - whom?"},
    {"fire", "Fire", 'f', KD_VS_NOW, 0, nullptr, ""},
    {"talk", "Talk", 't', KD_VS_TILE, 2, "icon_talk", "Talk - to whom?"},
    {"look", "Look", 'l', KD_VS_TILE, 0, "icon_look", "Look - at what?"},
    {"get", "Get", 'g', KD_VS_TILE, 1, "icon_get", "Get - from where?"},
    {"use", "Use", 'u', KD_VS_TILE, 1, "icon_use", "Use - what?"},
    {"push", "Push", 'p', KD_VS_TILE, 1, "icon_push", "Push - what?"},
    {"drop", "Drop", 'd', KD_VS_PANEL, 1, "icon_drop", "Drop - what?"},
    {"give", "Give", 'h', KD_VS_PANEL, 1, "icon_give", "Give - what?"},
    {"craft", "Craft", 'k', KD_VS_PANEL, 0, "icon_craft", "Craft - what?"},
    {"invoke", "Invoke", 'v', KD_VS_PANEL, 0, "icon_invoke", "Invoke - which rite?"},
    {"rest", "Rest", 'r', KD_VS_PANEL, 0, "icon_rest", "Rest - how long?"},
    {"equip", "Equip", 0, KD_VS_PANEL, 0, nullptr, ""},
    {"unequip", "Unequip", 0, KD_VS_PANEL, 0, nullptr, ""},
};
// Only the row count is checked. Rows are looked up by verb number, as in
// kd_verb_table[KD_V_ATTACK], so their order must still follow the KD_V_ values. A key of 0 means
// the verb has no key, and a range of 0 means no distance limit in kd_ui_verb_at.
static_assert(std::size(kd_verb_table) == KD_V_COUNT, "one row per verb, in order");

namespace {

// A held direction steps at most once per 130 ms. A second left press counts as a double click
// when it comes less than 400 ms after the first and less than 6 pixels away from it.
enum { HELD_STEP_MS = 130, DOUBLE_CLICK_MS = 400 };

// The pointer from kd_ui_mut is dereferenced without a check, so every caller relies on it being
// set.
UiState &U() { return *kd_ui_mut(); }

// A null app counts as headless, so the SDL keyboard and modifier queries are skipped for it.
bool headless(const App *app) { return !app || app->headless; }

bool is_ctrl(uint16_t mod) { return (mod & SDL_KMOD_CTRL) != 0; }
bool is_shift(uint16_t mod) { return (mod & SDL_KMOD_SHIFT) != 0; }

// Arrows, Home/PgUp/End/PgDn and keypad 1-9 without 5 each give one step. y grows downward, so Up
// is dy -1 and Home is the up-left diagonal (-1,-1). dx and dy are written only when true is
// returned.
bool key_direction(uint32_t key, int *dx, int *dy) {
    switch (key) {
    case SDLK_UP: case SDLK_KP_8: *dx = 0, *dy = -1; return true;
    case SDLK_DOWN: case SDLK_KP_2: *dx = 0, *dy = 1; return true;
    case SDLK_LEFT: case SDLK_KP_4: *dx = -1, *dy = 0; return true;
    case SDLK_RIGHT: case SDLK_KP_6: *dx = 1, *dy = 0; return true;
    case SDLK_HOME: case SDLK_KP_7: *dx = -1, *dy = -1; return true;
    case SDLK_PAGEUP: case SDLK_KP_9: *dx = 1, *dy = -1; return true;
    case SDLK_END: case SDLK_KP_1: *dx = -1, *dy = 1; return true;
    case SDLK_PAGEDOWN: case SDLK_KP_3: *dx = 1, *dy = 1; return true;
    default: return false;
    }
}

// The rectangle is half-open. With r.x 10 and r.w 5, x 10 through 14.99 are inside and 15 is not.
bool pointer_in(KdRect r, float x, float y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

// Dead and hidden entities are treated as no being at all, so no verb or click can target them.
const Entity *being_at(const Game *g, int map, int x, int y) {
    const Entity *e = kd_entity_get(g, kd_entity_at(g, map, x, y));
    if (!e || (e->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) return nullptr;
    return e;
}

// Object 0 means no object. Indices outside the table and objects marked gone also count as
// absent, and out is left untouched when false is returned.
bool object_present(const MapInstance *m, int x, int y, const ObjectDef **out) {
    int o = kd_map_object(m, x, y);
    if (o <= 0 || o >= KD_O_COUNT || (kd_map_state(m, x, y) & KD_OS_GONE)) return false;
    if (out) *out = &kd_object_defs[o];
    return true;
}

// An object counts as usable if it has a use kind or carries the usable flag.
bool usable_object(const MapInstance *m, int x, int y) {
    const ObjectDef *d = nullptr;
    if (!object_present(m, x, y, &d)) return false;
    return d->use != KD_OU_NONE || (d->flags & KD_OF_USABLE);
}

// Counts the stacks that can be picked up on a tile, skipping fixed ones. The walk starts with -1
// and ends when kd_ground_next_at returns a negative index.
int stacks_on(const Game *g, int map, kd_pos p) {
    int n = 0;
    for (int i = kd_ground_next_at(g, map, p, -1); i >= 0; i = kd_ground_next_at(g, map, p, i))
        if (!(g->ground[i].flags & KD_GS_FIXED)) n++;
    return n;
}

// Whether a creature could be talked out of a fight: hostile, able to think,
// not one of the valley's named people and not one that never yields.
bool could_parley(const Entity *e) {
    // Party members, uniques, beings that never yield and any already parleyed with are ruled out
    // first. Wits must then be above 5: a wits of 5 fails and 6 passes.
    if (!e || (e->flags & (KD_EF_PARTY | KD_EF_UNIQUE | KD_EF_YIELDS | KD_EF_PARLEYED))) return false;
    if (e->attitude != KD_ATT_HOSTILE || e->kind == KD_ENT_PERSON) return false;
    return kd_entity_attr(e, KD_ATTR_WITS) > 5;
}

// Safe on null; party members never count as hostile, whatever their attitude.
bool hostile_being(const Entity *e) {
    return e && !(e->flags & KD_EF_PARTY) && e->attitude == KD_ATT_HOSTILE;
}

// Returns -1 for an entity that is not in the party, including a null one.
int party_index(const Game *g, const Entity *e) {
    for (int i = 0; i < g->party.count; i++)
        if (kd_entity_get(g, g->party.member[i]) == e) return i;
    return -1;
}

// verb is read before the call, so the check uses the verb that was asked for. A refused move
// plays no sound, so bumping into walls stays quiet. Every other refusal plays the cancel sound.
int do_act(App *app, Action *a) {
    Game *g = app ? app->game : nullptr;
    if (!g) return KD_R_REFUSED;
    int verb = a->verb;
    int r = kd_game_act(g, a);
    if (r == KD_R_REFUSED && verb != KD_V_MOVE) kd_sound_play(KD_SND_CANCEL);
    return r;
}

// Sets no actor on the Action, and the result is not used.
void do_move(App *app, int dx, int dy) {
    Action a = kd_action_move(dx, dy);
    do_act(app, &a);
}

// Fills ui.pending, puts the cursor on the actor and counts the valid tiles among its eight
// neighbours. When exactly one is found, the cursor jumps there: a lone hostile to the east moves
// ui.target to (ax+1, ay), so Enter attacks it straight away.
void enter_targeting(App *app, int verb, Entity *actor, int slot, int count, int range, const char *prompt) {
    Game *g = app->game;
    UiState &ui = U();
    ui.pending.verb = verb;
    ui.pending.actor = kd_entity_id(g, actor);
    ui.pending.slot = slot;
    ui.pending.count = count;
    ui.pending.range = range;
    snprintf(ui.pending.prompt, sizeof ui.pending.prompt, "%s", prompt ? prompt : kd_verb_table[verb].prompt);
    kd_sound_play(KD_SND_TARGET);
    ui.target = actor->pos;
    int ax = kd_pos_x(actor->pos), ay = kd_pos_y(actor->pos);
    // Neighbour offsets, going clockwise from north.
    static const int ox[8] = {0, 1, 1, 1, 0, -1, -1, -1}, oy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    int found = 0;
    kd_pos only = actor->pos;
    for (int k = 0; k < 8; k++) {
        if (!kd_target_valid(g, actor, verb, slot, ax + ox[k], ay + oy[k])) continue;
        found++;
        only = kd_pos_make(ax + ox[k], ay + oy[k]);
    }
    // Nobody beside the actor but a verb that reaches two tiles (talk, a spear):
    // the one being in sight two tiles off is the one meant.
    if (found == 0 && range == 2) {
        // Scans the 5x5 square and skips its inner 3x3, which leaves the 16 tiles exactly two
        // steps out. Only tiles the party can see are counted.
        const MapInstance *m = kd_game_map_at(g, actor->map);
        for (int y = ay - 2; y <= ay + 2; y++)
            for (int x = ax - 2; x <= ax + 2; x++) {
                if (kd_abs(x - ax) < 2 && kd_abs(y - ay) < 2) continue;
                if (!kd_map_visible(m, x, y) || !kd_target_valid(g, actor, verb, slot, x, y)) continue;
                found++;
                only = kd_pos_make(x, y);
            }
    }
    // For get and drop, the actor's own tile can take the verb too. A drop the actor's tile
    // accepts leaves the cursor there, and a get with no neighbour to take from also stays on it.
    // For a get that also works underfoot, the own tile is counted, so one stack beside and one
    // underfoot gives found 2 and the cursor does not jump.
    bool own = (verb == KD_V_GET || verb == KD_V_DROP) && kd_target_valid(g, actor, verb, slot, ax, ay);
    if (verb == KD_V_DROP && own) return;
    if (verb == KD_V_GET && found == 0) return;
    if (own) found++;
    if (found == 1 && only != actor->pos) ui.target = only;
}

// If the actor stored with the verb no longer resolves, the current acting member is used in its
// place.
Entity *pending_actor(Game *g) {
    Entity *e = kd_entity_get(g, U().pending.actor);
    return e ? e : kd_ui_actor(g);
}

// Keys while a verb waits: Escape drops it, and a direction either acts at once or moves the
// cursor. Enter, Space, keypad Enter or keypad 5 confirm the cursor tile, and the verb's own key
// confirms or takes back. Any other key is ignored.
void targeting_key(App *app, const InputEvent *ev) {
    Game *g = app->game;
    UiState &ui = U();
    Entity *actor = pending_actor(g);
    if (!actor) {
        kd_ui_clear_commands();
        return;
    }
    uint32_t key = ev->key;
    if (key == SDLK_ESCAPE) {
        kd_sound_play(KD_SND_CANCEL);
        ui.pending = UiPending{};
        return;
    }
    int dx, dy;
    if (key_direction(key, &dx, &dy)) {
        // This press chose a tile; while it is still held it must not walk too.
        ui.held_wait = true;
        int ax = kd_pos_x(actor->pos), ay = kd_pos_y(actor->pos);
        // A verb that reaches one or two tiles acts on the first press of a direction. Other
        // ranges move the cursor instead.
        if (ui.pending.range == 1 || ui.pending.range == 2) {
            int tx = ax + dx, ty = ay + dy;
            // With a reach of two, an empty adjacent tile gives way to the tile behind it. Talking
            // east with nobody at ax+1 but a person at ax+2 targets ax+2.
            if (ui.pending.range == 2 && !kd_target_valid(g, actor, ui.pending.verb, ui.pending.slot, tx, ty) &&
                kd_target_valid(g, actor, ui.pending.verb, ui.pending.slot, ax + 2 * dx, ay + 2 * dy)) {
                tx = ax + 2 * dx;
                ty = ay + 2 * dy;
            }
            kd_ui_verb_at(app, tx, ty);
            return;
        }
        const MapInstance *m = kd_game_map_at(g, actor->map);
        int tx = kd_pos_x(ui.target) + dx, ty = kd_pos_y(ui.target) + dy;
        // The cursor stays inside the map and within 7 columns and 4 rows of the actor. A move
        // that would leave that area is ignored.
        if (kd_abs(tx - ax) <= 7 && kd_abs(ty - ay) <= 4 && kd_map_inside(m, tx, ty)) ui.target = kd_pos_make(tx, ty);
        return;
    }
    if (key == SDLK_RETURN || key == SDLK_SPACE || key == SDLK_KP_ENTER || key == SDLK_KP_5) {
        kd_ui_verb_at(app, kd_pos_x(ui.target), kd_pos_y(ui.target));
        return;
    }
    // The verb's own key again: done on a tile it can take, else taken back
    // (an attack with nobody in reach, say).
    if (kd_verb_table[ui.pending.verb].key && key == kd_verb_table[ui.pending.verb].key) {
        int tx = kd_pos_x(ui.target), ty = kd_pos_y(ui.target);
        if (kd_target_valid(g, actor, ui.pending.verb, ui.pending.slot, tx, ty)) kd_ui_verb_at(app, tx, ty);
        else ui.pending = UiPending{};
        return;
    }
    // A use with no item chosen yet can switch to picking an item from the pack. The waiting verb
    // is kept while the panel opens.
    if (ui.pending.verb == KD_V_USE && ui.pending.slot < 0 && (key == 'i' || key == SDLK_TAB)) {
        kd_panel_items_open_mode(app, KD_ITEMS_USE);
        return;
    }
}

// The person walked up to may have moved on: the walk follows them while the
// party still sees them on this map.
bool follow_talker(Game *g, const Entity *leader) {
    UiState &ui = U();
    const Entity *q = kd_entity_get(g, ui.walk_talk);
    if (!q || q->map != leader->map || !kd_map_visible(kd_game_map_at(g, leader->map), kd_pos_x(q->pos), kd_pos_y(q->pos)))
        return false;
    ui.walk_target = q->pos;
    return true;
}

// Beside what the walk went for: use it, or talk to the person, and stop.
void arrive_beside(App *app) {
    UiState &ui = U();
    ui.walking = false;
    if (ui.walk_talk) {
        ui.walk_talk = 0;
        kd_ui_act(app, KD_V_TALK, ui.walk_target, -1, 0);
        return;
    }
    if (ui.walk_use) kd_ui_act(app, KD_V_USE, ui.walk_target, -1, 0);
}

// Takes one walk step per call. Arrival is checked before the step and checked again after it,
// because the step itself may bring the leader up beside the target.
void walk_one(App *app) {
    Game *g = app->game;
    UiState &ui = U();
    Entity *leader = kd_game_leader(g);
    if (!leader || leader->pos == ui.walk_target) {
        ui.walking = false;
        return;
    }
    if (ui.walk_talk && !follow_talker(g, leader)) {
        ui.walking = false;
        return;
    }
    if (ui.walk_beside && kd_dist(leader->pos, ui.walk_target) <= 1) {
        arrive_beside(app);
        return;
    }
    kd_pos first;
    // When no step toward the target is found (a result of zero or less), the walk ends.
    if (kd_game_walk_step(g, leader, ui.walk_target, &first) <= 0) {
        ui.walking = false;
        return;
    }
    // Map, hit points and combat state are saved before the move, so the checks after it can see a
    // map change, a wound or a fight that has begun.
    int map = leader->map, hp = leader->hp;
    bool combat = g->party.combat;
    Action a = kd_action_move(kd_pos_x(first) - kd_pos_x(leader->pos), kd_pos_y(first) - kd_pos_y(leader->pos));
    a.actor = kd_entity_id(g, leader);
    int r = do_act(app, &a);
    // Held-key walking measures its 130 ms from this, so a click walk step and a held key never
    // step twice in quick succession.
    ui.last_step_ms = app->clock_ms;
    // The game tells its own reasons: a refused step, a new map, a hurt, a
    // fight that began.
    if (r != KD_R_TURN || leader->map != map || leader->hp < hp || leader->pos == ui.walk_target ||
        (g->party.combat && !combat)) {
        ui.walking = false;
        return;
    }
    // Beside the thing in the way: stop there, and use it when it can be used.
    if (ui.walk_talk && !follow_talker(g, leader)) {
        ui.walking = false;
        return;
    }
    if (ui.walk_beside && kd_dist(leader->pos, ui.walk_target) <= 1) {
        arrive_beside(app);
        return;
    }
    // A beast that has not noticed the party and keeps its place does not stop
    // the walk; one that watches the party or comes closer does, with a word.
    bool closing = false;
    // Any threat ends the walk. closing picks the message: true means the threat moved nearer,
    // false means it is aware of the party.
    const Entity *threat = kd_ui_walk_threat(g, leader, &closing);
    if (!threat) return;
    ui.walking = false;
    char who[KD_NAME_MAX + 8];
    kd_entity_name(threat, who, sizeof who);
    // Beyond the view the log says where, as the marker at its edge shows.
    int tx = kd_pos_x(threat->pos), ty = kd_pos_y(threat->pos);
    // If the threat is on screen, the log gives only its name. Otherwise it adds a direction word
    // worked out from the offset between the threat and the leader.
    if (kd_view_tile_shown(tx, ty)) {
        kd_log(g, KD_LK_DANGER, closing ? "You stop: %s comes closer." : "You stop: %s has seen you.", who);
        return;
    }
    const char *way = kd_view_way_word(tx - kd_pos_x(leader->pos), ty - kd_pos_y(leader->pos));
    kd_log(g, KD_LK_DANGER, closing ? "You stop: %s comes closer, out of view to the %s." : "You stop: %s has seen you, out of view to the %s.",
           who, way);
}

// Shows another member: the thing chosen in the last one's pack is no choice in this one's.
void set_selected(int index) {
    UiState &ui = U();
    if (ui.selected == index) return;
    ui.selected = index;
    ui.items_choice = KD_ITEMS_NONE;
    ui.items_count = 0;
}

// The double modulo keeps negative steps in range: with 3 members, selected 0 and delta -1, it
// gives (-1 % 3 + 3) % 3 = 2.
void select_by(Game *g, int delta) {
    if (!g || g->party.count <= 0) return;
    set_selected(((U().selected + delta) % g->party.count + g->party.count) % g->party.count);
}

}  // namespace

// ------------------------------------------------------------ pointer questions

bool kd_ui_hover(KdRect r) {
    // Uses the pointer's current position. While the pointer is blocked, nothing counts as
    // hovered.
    const UiState &ui = U();
    return !ui.pointer_blocked && pointer_in(r, ui.in.px, ui.in.py);
}

// Tests where the button went down, not where the pointer is now. It then clears the press, so
// only the first caller in a frame gets the click. Only buttons 1 to 3 are tracked.
bool kd_ui_click(KdRect r, int button) {
    UiState &ui = U();
    if (button < 1 || button > 3 || ui.pointer_blocked || !ui.in.pressed[button]) return false;
    if (!pointer_in(r, ui.in.press_x[button], ui.in.press_y[button])) return false;
    ui.in.pressed[button] = false;
    return true;
}

bool kd_ui_double_clicked(void) { return U().in.double_click; }

// Any press still not consumed is dropped here, so a click never carries over into the next frame.
void kd_ui_input_end_frame(void) {
    UiState &ui = U();
    memset(ui.in.pressed, 0, sizeof ui.in.pressed);
    ui.in.double_click = false;
    ui.in.moved = false;
    ui.in.wheel = 0;
}

// A press of any button stops a click walk, even a button outside 1 to 3 that is not otherwise
// recorded.
void kd_input_pointer(App *app, const InputEvent *ev) {
    UiState &ui = U();
    switch (ev->kind) {
    case KD_IN_PRESS: {
        ui.in.px = ev->x;
        ui.in.py = ev->y;
        int b = ev->button;
        if (b >= 1 && b <= 3) {
            ui.in.pressed[b] = true;
            ui.in.press_x[b] = ev->x;
            ui.in.press_y[b] = ev->y;
        }
        if (b == 1) {
            // A last_left_ms of 0 means there is no first click, which is why a real time of 0 is
            // stored as 1. Presses at 1000 and 1300 ms, 3 pixels apart, make a double click and
            // reset the stored time to 0, so a third press at 1500 ms starts a new pair.
            uint32_t now = app ? app->clock_ms : 0;
            float dx = ev->x - ui.in.last_left_x, dy = ev->y - ui.in.last_left_y;
            bool twice = ui.in.last_left_ms != 0 && now - ui.in.last_left_ms < DOUBLE_CLICK_MS && dx * dx + dy * dy < 36;
            ui.in.double_click = twice;
            // The press after a double click starts a new pair.
            ui.in.last_left_ms = twice ? 0 : (now ? now : 1);
            ui.in.last_left_x = ev->x;
            ui.in.last_left_y = ev->y;
        }
        ui.walking = false;
        return;
    }
    case KD_IN_MOVE:
        ui.in.px = ev->x;
        ui.in.py = ev->y;
        ui.in.moved = true;
        return;
    case KD_IN_WHEEL:
        ui.in.px = ev->x;
        ui.in.py = ev->y;
        // The wheel total builds up over the frame and is cleared in kd_ui_input_end_frame. Log
        // scrolling applies only when no panel is open.
        ui.in.wheel += ev->wheel;
        // Two lines per turn of the wheel over the log.
        if (!ui.panel && ev->wheel != 0 && pointer_in(KD_RECT_LOG, ev->x, ev->y)) kd_log_scroll(ev->wheel > 0 ? 2 : -2);
        return;
    default: return;
    }
}

// ------------------------------------------------------------ commands

Entity *kd_ui_actor(Game *g) {
    // In combat the member whose turn it is acts, if the acting index is valid. Otherwise, and
    // outside combat, the leader acts.
    if (!g) return nullptr;
    if (g->party.combat && g->party.acting < g->party.count) {
        Entity *e = kd_entity_get(g, g->party.member[g->party.acting]);
        if (e) return e;
    }
    return kd_game_leader(g);
}

// A stale or out-of-range selection falls back to the leader, or to 0 when the leader index is
// itself out of range. The fix is written straight to ui.selected, so it does not clear the item
// choice. When nothing resolves, the leader is returned.
Entity *kd_ui_selected(Game *g) {
    if (!g) return nullptr;
    UiState &ui = U();
    if (ui.selected < 0 || ui.selected >= g->party.count || !kd_entity_get(g, g->party.member[ui.selected]))
        ui.selected = g->party.leader < g->party.count ? g->party.leader : 0;
    Entity *e = ui.selected < g->party.count ? kd_entity_get(g, g->party.member[ui.selected]) : nullptr;
    return e ? e : kd_game_leader(g);
}

// Indices outside the party are ignored and leave the selection as it was.
void kd_ui_select(Game *g, int index) {
    if (g && index >= 0 && index < g->party.count) set_selected(index);
}

// How far the actor strikes: its weapon's reach, or its missile range while it
// has something to shoot or throw.
int kd_ui_reach(const Entity *e) { return kd_combat_reach(e); }

void kd_ui_walk_stop(void) { U().walking = false; }

// Clears the waiting verb and the click walk, and also the step queued during a slide.
void kd_ui_clear_commands(void) {
    UiState &ui = U();
    ui.pending = UiPending{};
    ui.walking = false;
    ui.queued = false;
}

int kd_ui_perform(App *app, Action *a) { return do_act(app, a); }

// Sets no actor on the Action, and slot and count are cut down to 16 bits.
int kd_ui_act(App *app, int verb, kd_pos target, int slot, int count) {
    Action a = kd_action_at(verb, target);
    a.slot = (int16_t)slot;
    a.count = (int16_t)count;
    return do_act(app, &a);
}

// Verb 0 and numbers above 16 are ignored. The verb starts only when no panel is open or the open
// panel is one of those listed. Over any other panel, such as save or menu, the key does nothing.
void kd_ui_verb_start(App *app, int verb) {
    Game *g = app ? app->game : nullptr;
    if (!g || verb < 1 || verb > 16) return;
    UiState &ui = U();
    int p = ui.panel;
    if (p && p != KD_PANEL_ITEMS && p != KD_PANEL_JOURNAL && p != KD_PANEL_CRAFT && p != KD_PANEL_INVOKE &&
        p != KD_PANEL_REST && p != KD_PANEL_MAP)
        return;
    // The key of the verb already waiting takes it back.
    if (ui.pending.verb == verb && ui.pending.slot < 0) {
        ui.pending = UiPending{};
        return;
    }
    // Earlier commands are cleared first, and the acting member becomes the one shown, so a panel
    // that opens next shows that member's pack.
    kd_ui_clear_commands();
    Entity *actor = kd_ui_actor(g);
    if (!actor) return;
    int idx = party_index(g, actor);
    if (idx >= 0) set_selected(idx);
    const VerbInfo &vi = kd_verb_table[verb];
    // These verbs only open a panel, in the matching mode. The panel then carries the command on.
    switch (verb) {
    case KD_V_DROP: kd_panel_items_open_mode(app, KD_ITEMS_DROP); return;
    case KD_V_GIVE: kd_panel_items_open_mode(app, KD_ITEMS_GIVE); return;
    case KD_V_CRAFT: kd_ui_open(KD_PANEL_CRAFT); return;
    case KD_V_INVOKE: kd_ui_open(KD_PANEL_INVOKE); return;
    case KD_V_REST: kd_ui_open(KD_PANEL_REST); return;
    case KD_V_EQUIP:
    case KD_V_UNEQUIP: kd_panel_items_open_mode(app, KD_ITEMS_PLAIN); return;
    default: break;
    }
    // Any panel that let the key through is closed before targeting or acting, so the world gets
    // the pointer again.
    if (ui.panel) kd_ui_close();
    if (vi.starts == KD_VS_TILE) {
        // Attack ignores the table's range and uses the actor's own reach, so a spear or a bow
        // widens the tiles it can choose.
        enter_targeting(app, verb, actor, -1, 0, verb == KD_V_ATTACK ? kd_ui_reach(actor) : vi.range, nullptr);
        return;
    }
    // Verbs that need no tile, such as pass and fire, act at once on the actor's own tile.
    Action a = kd_action(verb);
    a.actor = kd_entity_id(g, actor);
    a.target = actor->pos;
    do_act(app, &a);
}

// Targets with a chosen pack item. The holder is the member shown, not necessarily the member
// whose turn it is, and the prompt falls back to the verb's own when null.
void kd_ui_target_item(App *app, int verb, int slot, int count, const char *prompt) {
    Game *g = app ? app->game : nullptr;
    if (!g) return;
    UiState &ui = U();
    Entity *holder = kd_ui_selected(g);
    if (!holder) return;
    if (ui.panel) kd_ui_close();
    kd_ui_clear_commands();
    enter_targeting(app, verb, holder, slot, count, kd_verb_table[verb].range, prompt);
}

// arg is set after enter_targeting, because kd_ui_clear_commands resets the whole pending record
// and would wipe it.
void kd_ui_target_arg(App *app, int verb, Entity *actor, int arg, int range, const char *prompt) {
    if (!app || !app->game || !actor) return;
    if (U().panel) kd_ui_close();
    kd_ui_clear_commands();
    enter_targeting(app, verb, actor, -1, 0, range, prompt);
    U().pending.arg = arg;
}

// Runs the waiting verb on one tile. A tile beyond the range keeps the verb waiting, so the player
// can pick again.
void kd_ui_verb_at(App *app, int x, int y) {
    Game *g = app ? app->game : nullptr;
    UiState &ui = U();
    if (!g || !ui.pending.verb) return;
    Entity *actor = pending_actor(g);
    if (!actor) {
        ui.pending = UiPending{};
        return;
    }
    kd_pos t = kd_pos_make(x, y);
    // The pending values are copied before the record is reset, and the action is built from the
    // copy.
    UiPending p = ui.pending;
    if (p.range && kd_dist(actor->pos, t) > p.range) {
        kd_log(g, KD_LK_PLAIN, "%s: that is too far away.", kd_verb_table[p.verb].label);
        kd_sound_play(KD_SND_CANCEL);
        return;
    }
    ui.pending = UiPending{};
    // A get on a tile with two or more stacks opens a chooser instead of taking one of them.
    if (p.verb == KD_V_GET && stacks_on(g, actor->map, t) >= 2) {
        kd_panel_get_open(app, actor->map, x, y);
        return;
    }
    Action a = kd_action_at(p.verb, t);
    a.actor = kd_entity_id(g, actor);
    a.slot = (int16_t)p.slot;
    a.count = (int16_t)p.count;
    a.arg = (int16_t)p.arg;
    int r = do_act(app, &a);
    // An item used without refusal plays the use sound; using an object on the map plays none
    // here.
    if (p.verb == KD_V_USE && p.slot >= 0 && r != KD_R_REFUSED) kd_sound_play(KD_SND_USE);
}

// While the view slides, a step is remembered, not played, and each new press replaces the last
// one. Headless runs step at once. The step time is stamped either way, so held walking waits 130
// ms from this press.
void kd_ui_step(App *app, int dx, int dy) {
    UiState &ui = U();
    ui.walking = false;
    if (!headless(app) && kd_view_sliding()) {
        // Only the last step pressed during a slide is kept.
        ui.queued = true;
        ui.queued_dx = dx;
        ui.queued_dy = dy;
    } else {
        do_move(app, dx, dy);
    }
    ui.last_step_ms = app ? app->clock_ms : 0;
}

// Only sets up the walk; kd_input_update takes the steps one at a time. Beside, use and talk are
// reset here, and callers set them again afterwards.
void kd_ui_walk_to(App *app, int x, int y) {
    (void)app;
    UiState &ui = U();
    ui.walking = true;
    ui.walk_target = kd_pos_make(x, y);
    ui.walk_beside = false;
    ui.walk_use = false;
    ui.walk_talk = 0;
}

// A one-member party that is not already solo cannot go solo. On success, pending commands are
// dropped and the member is shown.
void kd_ui_solo(App *app, int index) {
    Game *g = app ? app->game : nullptr;
    if (!g || index < 0 || index >= g->party.count) return;
    if (g->party.count == 1 && !g->party.solo) return;
    // The party's rules decide who can go on alone, and say why not.
    if (!kd_party_set_solo(g, index)) return;
    kd_ui_clear_commands();
    set_selected(index);
    kd_view_reset(app->clock_ms);
}

// Does nothing unless the party is solo; the leader is shown again after regrouping.
void kd_ui_regroup(App *app) {
    Game *g = app ? app->game : nullptr;
    if (!g || !g->party.solo) return;
    if (!kd_party_set_solo(g, -1)) return;
    kd_ui_clear_commands();
    set_selected(g->party.leader);
    kd_view_reset(app->clock_ms);
}

// Tactics wrap around: the last one goes back to 0. A null game gives no selected member, so
// nothing happens.
void kd_ui_cycle_tactic(App *app) {
    Game *g = app ? app->game : nullptr;
    Entity *e = kd_ui_selected(g);
    if (e) kd_party_set_tactic(g, e, (e->tactic + 1) % KD_TAC_COUNT);
}

void kd_ui_toggle_combat(App *app) {
    Game *g = app ? app->game : nullptr;
    if (!g || g->game_over) return;
    kd_game_toggle_combat(g);
}

// ------------------------------------------------------------ tile tests

bool kd_target_valid(const Game *g, const Entity *actor, int verb, int slot, int x, int y) {
    if (!g || !actor) return false;
    const MapInstance *m = kd_game_map_at(g, actor->map);
    if (!kd_map_inside(m, x, y)) return false;
    const Entity *q = being_at(g, actor->map, x, y);
    if (q == actor) q = nullptr;
    kd_pos p = kd_pos_make(x, y);
    switch (verb) {
    case KD_V_ATTACK: return hostile_being(q);
    case KD_V_TALK: return q && (q->kind == KD_ENT_PERSON || could_parley(q));
    case KD_V_GET: return stacks_on(g, actor->map, p) > 0;
    case KD_V_USE:
        // Use with no item needs a usable object. With an item, any being, any object or the
        // actor's own tile will do.
        if (slot < 0) return usable_object(m, x, y);
        return q || object_present(m, x, y, nullptr) || p == actor->pos;
    case KD_V_PUSH: return q || object_present(m, x, y, nullptr);
    // A drop needs ground that can be walked on and no object there that blocks.
    case KD_V_DROP: return kd_map_walkable(m, x, y) && !(kd_map_object_flags(m, x, y) & KD_OF_BLOCK);
    case KD_V_GIVE: return q != nullptr;
    default: return true;
    }
}

// Returns the first hostile being in sight on the leader's map that stops a walk. Entity slot 0 is
// never scanned.
const Entity *kd_ui_walk_threat(const Game *g, const Entity *leader, bool *closing) {
    if (closing) *closing = false;
    if (!g || !leader) return nullptr;
    const MapInstance *m = kd_game_map_at(g, leader->map);
    // Asleep, stunned, calmed or fallen: aware or not, it is coming at nobody now.
    const uint32_t idle = KD_ST_BIT(KD_ST_ASLEEP) | KD_ST_BIT(KD_ST_STUNNED) | KD_ST_BIT(KD_ST_CALMED) |
                          KD_ST_BIT(KD_ST_FALLEN);
    for (int i = 1; i < g->ent_count && i < KD_MAX_ENTS; i++) {
        const Entity *e = &g->ents[i];
        if (!e->kind || e->map != leader->map || (e->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
        if (!hostile_being(e) || !kd_map_visible(m, kd_pos_x(e->pos), kd_pos_y(e->pos))) continue;
        // An aware being that is not idle is returned with closing false, even if it also came
        // nearer.
        if ((e->flags & KD_EF_AWARE) && !(e->status & idle)) return e;
        // It moved in this action and ended nearer the leader than it started.
        bool came = e->move_stamp == g->act_count && kd_dist(e->pos, leader->pos) < kd_dist(e->prev, leader->pos);
        if (came) {
            if (closing) *closing = true;
            return e;
        }
    }
    return nullptr;
}

// ------------------------------------------------------------ world keys

void kd_input_world_key(App *app, const InputEvent *ev) {
    Game *g = app ? app->game : nullptr;
    UiState &ui = U();
    uint32_t key = ev->key;
    uint16_t mod = ev->mod;
    // Shift with Up or Down scrolls the log by one line, and with PageUp or PageDown by five. Key
    // repeats are ignored.
    if (is_shift(mod) && (key == SDLK_UP || key == SDLK_PAGEUP)) {
        if (!ev->repeat) kd_log_scroll(key == SDLK_UP ? 1 : 5);
        return;
    }
    if (is_shift(mod) && (key == SDLK_DOWN || key == SDLK_PAGEDOWN)) {
        if (!ev->repeat) kd_log_scroll(key == SDLK_DOWN ? -1 : -5);
        return;
    }
    if (key == SDLK_LEFTBRACKET || key == SDLK_RIGHTBRACKET) {
        if (!ev->repeat) kd_log_scroll(key == SDLK_LEFTBRACKET ? 3 : -3);
        return;
    }
    if (!g) return;
    if (ui.pending.verb) {
        if (!ev->repeat) targeting_key(app, ev);
        return;
    }
    // A direction steps whatever Ctrl says: the table reaches it before the
    // Ctrl commands.
    int dx, dy;
    if (key_direction(key, &dx, &dy)) {
        // With a window, key repeats are ignored, because held walking in kd_input_held does the
        // repeating. Headless runs do step on repeats.
        if (ev->repeat && !headless(app)) return;
        kd_ui_step(app, dx, dy);
        return;
    }
    if (ev->repeat) return;
    // Ctrl+L, Ctrl+Q and Ctrl+S open the load, title and save screens; Ctrl
    // with any other key does nothing here.
    if (is_ctrl(mod)) {
        if (key == 's') kd_ui_open(KD_PANEL_SAVE);
        else if (key == 'l') kd_ui_open(KD_PANEL_LOAD);
        else if (key == 'q') kd_ui_leave_to_title(app);
        return;
    }
    switch (key) {
    case SDLK_TAB: select_by(g, is_shift(mod) ? -1 : 1); return;
    case SDLK_ESCAPE: kd_ui_open(KD_PANEL_MENU); return;
    case SDLK_SLASH:
    case SDLK_QUESTION: kd_ui_open(KD_PANEL_HELP); return;
    case '0': kd_ui_regroup(app); return;
    case SDLK_GRAVE: kd_ui_cycle_tactic(app); return;
    case 'c': kd_ui_toggle_combat(app); return;
    case 'i': kd_panel_items_open_mode(app, KD_ITEMS_PLAIN); return;
    case 'j': kd_ui_open(KD_PANEL_JOURNAL); return;
    case 'm': kd_ui_open(KD_PANEL_MAP); return;
    case 'x': kd_travel_view_explore(app); return;
    case SDLK_F9: kd_ui_open(KD_PANEL_OPTIONS); return;
    // Keypad 5 passes as well as Space, the key pass has in the table.
    case SDLK_KP_5: kd_ui_verb_start(app, KD_V_PASS); return;
    default: break;
    }
    // F1 to F6 show members 0 to 5. The SDL keycodes for them run in order, so subtracting F1
    // gives the index.
    if (key >= SDLK_F1 && key <= SDLK_F6) {
        kd_ui_select(g, (int)(key - SDLK_F1));
        return;
    }
    // Keys 1 to 6 send members 0 to 5 on alone; 0 brings the party back together.
    if (key >= '1' && key <= '6') {
        kd_ui_solo(app, (int)(key - '1'));
        return;
    }
    // Row 0 is skipped, and rows with no key never match.
    for (int v = 1; v < KD_V_COUNT; v++)
        if (kd_verb_table[v].key && kd_verb_table[v].key == key) {
            kd_ui_verb_start(app, v);
            return;
        }
}

// ------------------------------------------------------------ world mouse

void kd_input_world_mouse(App *app) {
    Game *g = app ? app->game : nullptr;
    UiState &ui = U();
    if (!g || ui.panel) return;
    int tx = -1, ty = -1;
    bool over = kd_view_tile_at(ui.in.px, ui.in.py, &tx, &ty);
    if (ui.pending.verb) {
        if (pointer_in(KD_RECT_WORLD, ui.in.px, ui.in.py)) kd_cursor_want(KD_CURSOR_CROSS);
        if (over && ui.in.moved) ui.target = kd_pos_make(tx, ty);
        int px, py;
        if (ui.in.pressed[3] && pointer_in(KD_RECT_WORLD, ui.in.press_x[3], ui.in.press_y[3])) {
            ui.in.pressed[3] = false;
            kd_sound_play(KD_SND_CANCEL);
            ui.pending = UiPending{};
            return;
        }
        if (ui.in.pressed[1] && kd_view_tile_at(ui.in.press_x[1], ui.in.press_y[1], &px, &py)) {
            ui.in.pressed[1] = false;
            kd_ui_verb_at(app, px, py);
        }
        return;
    }
    Entity *leader = kd_game_leader(g);
    Entity *actor = kd_ui_actor(g);
    if (!leader || !actor) return;
    const MapInstance *m = kd_game_map_at(g, actor->map);
    char text[240];
    // The tooltip is set only when the view returns text that is not empty.
    if (over && kd_view_tooltip(actor, tx, ty, text, sizeof text) && text[0]) kd_tooltip_set(text);
    int px, py;
    // A right press on a tile looks at it, at any distance.
    if (ui.in.pressed[3] && kd_view_tile_at(ui.in.press_x[3], ui.in.press_y[3], &px, &py)) {
        ui.in.pressed[3] = false;
        kd_ui_act(app, KD_V_LOOK, kd_pos_make(px, py), -1, 0);
        return;
    }
    if (!ui.in.pressed[1] || !kd_view_tile_at(ui.in.press_x[1], ui.in.press_y[1], &px, &py)) return;
    ui.in.pressed[1] = false;
    kd_pos t = kd_pos_make(px, py);
    // Everything below tests d. A left press picks attack, talk, use, get or pass, and falls back
    // to a walk.
    int d = kd_dist(actor->pos, t);
    // Only a being the party sees now answers a click.
    const Entity *q = kd_map_visible(m, px, py) ? being_at(g, actor->map, px, py) : nullptr;
    if (q == actor) q = nullptr;
    if (q) {
        // Shift is read from SDL at the moment of the click, so headless runs never force an
        // attack.
        bool shift = !headless(app) && (SDL_GetModState() & SDL_KMOD_SHIFT);
        // A hostile being in reach, or any being when Shift is held, is attacked.
        if ((hostile_being(q) || shift) && d <= kd_ui_reach(actor)) {
            kd_ui_act(app, KD_V_ATTACK, t, -1, 0);
            return;
        }
        bool across = false;
        // A person two tiles off across a counter can be talked to. With the actor at (3,3) and
        // the person at (5,3), the tile between is (4,3). Integer halving on an odd diagonal, such
        // as (5,4), tests (4,3).
        if (q->kind == KD_ENT_PERSON && d == 2) {
            int mx = (kd_pos_x(actor->pos) + px) / 2, my = (kd_pos_y(actor->pos) + py) / 2;
            const ObjectDef *od = nullptr;
            across = object_present(m, mx, my, &od) && (od->flags & KD_OF_COUNTER);
        }
        // Any being beside the actor that is not in the party gets talk. By this point, a hostile
        // in reach has already been attacked.
        if ((!(q->flags & KD_EF_PARTY) && d <= 1) || across) {
            kd_ui_act(app, KD_V_TALK, t, -1, 0);
            return;
        }
    } else {
        // An empty tile beside the actor that has a usable object on it is used.
        if (d == 1 && usable_object(m, px, py)) {
            kd_ui_act(app, KD_V_USE, t, -1, 0);
            return;
        }
        // Stacks are counted only when d is at most 1, so stacks further off cause a walk and no
        // pickup. One stack is taken; two or more open the chooser.
        int stacks = d <= 1 ? stacks_on(g, actor->map, t) : 0;
        if (stacks == 1) {
            kd_ui_act(app, KD_V_GET, t, -1, 0);
            return;
        }
        if (stacks >= 2) {
            kd_panel_get_open(app, actor->map, px, py);
            return;
        }
    }
    // A click on the actor's own tile with nothing to get there passes a turn.
    if (d == 0) {
        kd_ui_act(app, KD_V_PASS, t, -1, 0);
        return;
    }
    kd_ui_walk_to(app, px, py);
    // Something in the way out of reach: walk up beside it rather than into
    // it, and use it on arrival when it can be used.
    const ObjectDef *od = nullptr;
    // A plant to gather answers a click as a bush does, whether it stands in
    // the way or not: walk up beside it and gather.
    if (d >= 2 && !q && object_present(m, px, py, &od) && ((od->flags & KD_OF_BLOCK) || od->use == KD_OU_GATHER)) {
        ui.walk_beside = true;
        ui.walk_use = usable_object(m, px, py);
    }
    // A person out of reach: walk up beside them and talk, rather than bump.
    if (q && !(q->flags & KD_EF_PARTY) && q->kind == KD_ENT_PERSON) {
        ui.walk_beside = true;
        ui.walk_talk = kd_entity_id(g, q);
    }
}

// ------------------------------------------------------------ per frame

void kd_input_held(App *app, const bool *k) {
    if (!app || !k) return;
    UiState &ui = U();
    int dx = (k[SDL_SCANCODE_RIGHT] || k[SDL_SCANCODE_KP_6]) - (k[SDL_SCANCODE_LEFT] || k[SDL_SCANCODE_KP_4]);
    int dy = (k[SDL_SCANCODE_DOWN] || k[SDL_SCANCODE_KP_2]) - (k[SDL_SCANCODE_UP] || k[SDL_SCANCODE_KP_8]);
    bool any = dx || dy || k[SDL_SCANCODE_RIGHT] || k[SDL_SCANCODE_LEFT] || k[SDL_SCANCODE_DOWN] ||
               k[SDL_SCANCODE_UP] || k[SDL_SCANCODE_KP_6] || k[SDL_SCANCODE_KP_4] || k[SDL_SCANCODE_KP_2] ||
               k[SDL_SCANCODE_KP_8];
    // A diagonal key replaces the arrows. When several are held, the one tested last (PageDown or
    // keypad 3) wins.
    if (k[SDL_SCANCODE_HOME] || k[SDL_SCANCODE_KP_7]) dx = -1, dy = -1, any = true;
    if (k[SDL_SCANCODE_PAGEUP] || k[SDL_SCANCODE_KP_9]) dx = 1, dy = -1, any = true;
    if (k[SDL_SCANCODE_END] || k[SDL_SCANCODE_KP_1]) dx = -1, dy = 1, any = true;
    if (k[SDL_SCANCODE_PAGEDOWN] || k[SDL_SCANCODE_KP_3]) dx = 1, dy = 1, any = true;
    // A press that chose a target walks nowhere until every direction key is up.
    if (ui.held_wait) {
        if (any) return;
        ui.held_wait = false;
    }
    // Steps repeat every 130 ms while keys are held, timed from the last step by any means.
    if ((dx || dy) && app->clock_ms - ui.last_step_ms >= HELD_STEP_MS) kd_ui_step(app, dx, dy);
}

// Order: first a step queued during the slide, then held keys, then one walk step. All three wait
// for the slide to end, and the queued step is replayed only with no panel and no waiting verb.
void kd_input_update(App *app) {
    Game *g = app ? app->game : nullptr;
    if (!g) return;
    UiState &ui = U();
    bool sliding = kd_view_sliding();
    if (ui.queued && !sliding) {
        ui.queued = false;
        // A step remembered before a panel opened or a verb started is dropped.
        if (!ui.panel && !ui.pending.verb) {
            do_move(app, ui.queued_dx, ui.queued_dy);
            ui.last_step_ms = app->clock_ms;
        }
    }
    // Held keys walk only in a window with no modifier held, so Shift+Up scrolls the log without
    // walking.
    if (!headless(app) && !ui.panel && !ui.pending.verb && !sliding && !ui.queued &&
        !(SDL_GetModState() & (SDL_KMOD_SHIFT | SDL_KMOD_CTRL | SDL_KMOD_ALT)))
        kd_input_held(app, SDL_GetKeyboardState(nullptr));
    // Opening a panel or starting a verb ends a click walk, and no step is taken that frame.
    if (ui.walking && !sliding) {
        if (ui.panel || ui.pending.verb) ui.walking = false;
        else walk_one(app);
    }
}

// ------------------------------------------------------------ what the view marks

namespace {

// Carries the targeting state through the overlay's void pointer to target_marked.
struct TargetCtx {
    const Game *g;
    const Entity *actor;
    int verb, slot, range;
};

// Something a look would tell about: a being, an object or things on the ground.
bool something_to_see(const Game *g, const MapInstance *m, int x, int y) {
    if (being_at(g, m->index, x, y) || object_present(m, x, y, nullptr)) return true;
    kd_pos p = kd_pos_make(x, y);
    for (int i = kd_ground_next_at(g, m->index, p, -1); i >= 0; i = kd_ground_next_at(g, m->index, p, i)) {
        // Things shut inside a closed chest are not seen.
        bool shut = (g->ground[i].flags & KD_GS_INSIDE) && (kd_map_object_flags(m, x, y) & KD_OF_CONTAINER) &&
                    !(kd_map_state(m, x, y) & KD_OS_OPEN);
        if (!shut) return true;
    }
    return false;
}

// The tiles the overlay marks: in view, and taking the verb. A verb that
// reaches anywhere takes every tile, so it marks only those with something
// there; the cursor shows the rest.
bool target_marked(int x, int y, void *user) {
    const TargetCtx *c = (const TargetCtx *)user;
    const MapInstance *m = kd_game_map_at(c->g, c->actor->map);
    if (!kd_map_visible(m, x, y)) return false;
    // The cheap test of visibility comes first. The something-to-see filter applies only to verbs
    // with no range limit.
    if (c->range == 0 && !something_to_see(c->g, m, x, y)) return false;
    return kd_target_valid(c->g, c->actor, c->verb, c->slot, x, y);
}

}  // namespace

// The cursor turns grey when the target is beyond the waiting verb's range, and amber otherwise.
// The hover mark appears only with no panel and no waiting verb.
void kd_input_view_marks(App *app) {
    Game *g = app ? app->game : nullptr;
    UiState &ui = U();
    Entity *actor = g && ui.pending.verb ? pending_actor(g) : nullptr;
    if (actor) {
        bool far = ui.pending.range && kd_dist(actor->pos, ui.target) > ui.pending.range;
        kd_view_cursor(true, kd_pos_x(ui.target), kd_pos_y(ui.target), far ? KD_VIEW_CURSOR_GREY : KD_VIEW_CURSOR_AMBER);
    } else {
        kd_view_cursor(false, 0, 0, 0);
    }
    int x, y;
    if (g && !ui.panel && !ui.pending.verb && kd_view_tile_at(ui.in.px, ui.in.py, &x, &y)) kd_view_hover(true, x, y);
    else kd_view_hover(false, 0, 0);
}

// ctx is a local, so the pointer handed to the overlay is valid only until this function returns.
void kd_input_targeting_draw(App *app) {
    Game *g = app ? app->game : nullptr;
    UiState &ui = U();
    if (!g || !ui.pending.verb) return;
    Entity *actor = pending_actor(g);
    if (!actor) return;
    TargetCtx ctx = {g, actor, ui.pending.verb, ui.pending.slot, ui.pending.range};
    kd_view_target_overlay(actor, ui.pending.range, ui.pending.prompt, target_marked, &ctx);
}
