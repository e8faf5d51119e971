// The screens that frame a journey: the title over its animated valley, the
// choice of hero, the three pages of the intro, the hint card of the first
// steps, the defeat dialog and the pages of an ending.
#include "kd_screens.h"
#include "kd_pad.h"
#include "kd_hud.h"
#include "kd_input.h"
#include "kd_panels.h"
#include "kd_sound.h"
#include "kd_sprites.h"
#include "kd_text.h"
#include "kd_ui.h"
#include "story/kd_story.h"
#include "present/kd_app_record.h"
#include "content/kd_story_data.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "persist/kd_save.h"
#include "rules/kd_newgame.h"
#include "story/kd_quest.h"
#include <SDL3/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Every screen here keeps its state in the shared UI record reached through this accessor.
// Choices, the typed name and page numbers therefore survive from frame to frame and across panel
// switches.
UiState &U() { return *kd_ui_mut(); }

constexpr uint32_t BOX = 0xe410181eu;
constexpr float W = KD_CANVAS_W;

// The story's own telling unless a test hands over another.
KdEpilogueFn epilogue_fn = kd_story_epilogue;
// Set by the title's "New journey" row and read by hero_begin once the hero is chosen. It carries
// the seed across the hero screen.
uint32_t new_hero_seed;

// Draws the fill and then a 1.5-unit frame on the same radius-14 outline, so the frame sits over
// the fill's edge.
void box(KdRect r, uint32_t colour) {
    kd_round_rect(r, 14, colour);
    kd_round_frame(r, 14, 1.5f, KD_COL_ACCENT_DIM);
}

// One dim line centred in a 20-unit strip at y 690, the bottom of the 720-unit canvas.
void footer(const char *text) { kd_text_centred(0, 13, KdRect{0, 690, W, 20}, 0x96dae6ecu, text); }

bool is_enter(uint32_t k) { return k == SDLK_RETURN || k == SDLK_KP_ENTER; }

// ------------------------------------------------------------ the backdrop

void ridge(float base, float amp, float speed, uint32_t colour, float d, float c) {
    // Strips run from x -40 to 1320, past both canvas edges. Each is d + 2 wide, so neighbours
    // overlap and no seam shows. Each strip reaches down to y 720.
    for (float x = -40; x <= 1320; x += d) {
        float xs = x + speed;
        // The product of the two sines lies in [-1, 1], so h ranges from 0.1 to 1.0 of amp; with
        // amp 70 that is 7 to 70 units. Adding speed to x slides the profile sideways as time
        // passes.
        float h = amp * (0.55f + 0.45f * sinf(0.011f * xs + c) * sinf(0.0037f * xs + 1.7f * c));
        kd_round_rect(KdRect{x, base - h, d + 2, 720 - (base - h)}, 2, colour);
    }
}

// Each side gets six discs at |dx| 2, 4 ... 12, rising by a quarter of |dx|. tilt shifts the two
// sides in opposite directions, so one wing lifts while the other drops.
void bird(float x, float y, float tilt) {
    // Two wing strokes and a body, drawn as short runs of discs.
    for (int side = -1; side <= 1; side += 2) {
        for (int k = 0; k < 6; k++) {
            float dx = side * (2 + k * 2.0f);
            float dy = -tilt * side * k * 0.5f - fabsf(dx) * 0.25f;
            kd_disc(x + dx, y + dy, 1.5f, 0xff1a1214u);
        }
    }
    kd_disc(x, y, 2.5f, 0xff1a1214u);
}

}  // namespace

// t is seconds, wrapped every 600 s to keep the float small; clock 605000 ms gives t = 5. The
// picture jumps once at each wrap.
void kd_screens_backdrop(uint32_t clock_ms) {
    float t = (float)(clock_ms % 600000u) / 1000.0f;
    kd_gradient_rect(KdRect{0, 0, W, 430}, 0xff38221au, 0xff4a70c0u);
    kd_gradient_rect(KdRect{0, 430, W, 290}, 0xff4a70c0u, 0xff302a3au);
    // Drawn from the largest disc (radius 176) down to 46. The five outer discs are faint layers
    // whose alpha piles up into a glow; the innermost is nearly opaque.
    for (int n = 5; n >= 0; n--) kd_disc(880, 418, 46 + 26.0f * n, n == 0 ? 0xeb6ad3ffu : 0x0c6ad3ffu);
    // 90 bars, 3 units apart from y 230 and 3.5 tall so they overlap. Each is centred on x 360
    // with half-width 250q² + 60q + 30. That is 30 at the top and about 334 at q = 89/90, giving a
    // flared cone.
    for (int i = 0; i < 90; i++) {
        float q = i / 90.0f;
        float f = 250 * q * q + 60 * q + 30;
        kd_fill_rect(KdRect{360 - f, 230 + 3.0f * i, 2 * f, 3.5f}, 0xff2a2024u);
    }
    kd_round_rect(KdRect{334, 226, 52, 8}, 4, 0xc81b6af2u);
    // Nine smoke puffs evenly spaced in phase. Each rises up and to the right over 1 / 0.035,
    // about 28.6 s, then starts again at the crater. Alpha falls from 70 to 0 while the radius
    // grows from 16 to 62.
    for (int j = 0; j < 9; j++) {
        float o = fmodf(j / 9.0f + 0.035f * t, 1.0f);
        int a = (int)(70 * (1 - o));
        kd_disc(360 + 190 * o + 14 * sinf(9 * o + j), 222 - 150 * o, 16 + 46 * o, ((uint32_t)a << 24) | 0x66686eu);
    }
    // Far, middle and near ridges are drawn back to front with scroll rates 1.5, 3 and 6 times t,
    // so nearer hills move faster.
    ridge(470, 70, 1.5f * t, 0xff484a2fu, 46, 0.4f);
    kd_fill_rect(KdRect{0, 468, W, 40}, 0x16eef4e6u);
    ridge(540, 80, 3 * t, 0xff343a1fu, 54, 2.1f);
    ridge(640, 110, 6 * t, 0xff1a1214u, 70, 4.4f);
    // Three birds circle on ellipses around (760, 200 + 30m). Horizontal radii are 150, 190 and
    // 230, the vertical radius is 46 and angular speeds are 0.22, 0.27 and 0.32 rad/s. Wing tilt
    // swings with sin(2t + m).
    for (int m = 0; m < 3; m++) {
        float a = (0.22f + 0.05f * m) * t + 2.1f * m;
        bird(760 + (150 + 40.0f * m) * cosf(a), 200 + 30.0f * m + 46 * sinf(a), 1.5f * sinf(2 * t + m));
    }
}

// A null function brings back the story's own telling.
void kd_screens_set_epilogue(KdEpilogueFn fn) { epilogue_fn = fn ? fn : kd_story_epilogue; }

// ------------------------------------------------------------ the title

namespace {

// The index of each label is the row number title_act switches on.
const char *const title_labels[6] = {"Continue", "New journey", "Load", "Options", "How to play", "Quit"};

// Continue makes sense when a journey is running (it returns to it) or when the quick-save path
// has a newest slot. A null app with no journey gives false.
bool continue_ok(App *app) {
    if (U().journey_on) return true;
    return app && kd_newest_slot(app->quick_path) >= 0;
}

// return_to_title is set only if the panel really became the screen. kd_screens_update then leaves
// that panel alone even over a finished game.
void open_from_title(int id) {
    kd_ui_open(id);
    if (kd_ui_screen() == id) U().return_to_title = true;
}

void title_act(App *app, int row) {
    UiState &ui = U();
    switch (row) {
    // A running journey is only uncovered again. Otherwise the newest quick save is loaded after
    // the title closes, and journey_on is set only when the load succeeds; a failed load reopens
    // the title.
    case 0: {
        if (ui.journey_on) {
            kd_ui_close();
            return;
        }
        int slot = app ? kd_newest_slot(app->quick_path) : -1;
        if (slot < 0) {
            kd_sound_play(KD_SND_NOTHING);
            return;
        }
        kd_ui_close();
        if (kd_ui_quick_load(app, slot)) ui.journey_on = true;
        else kd_ui_open(KD_PANEL_TITLE);
        return;
    }
    case 1:
        // With a journey running the seed is one past the app's, e.g. seed 41 gives 42. Without an
        // app the seed is 1.
        new_hero_seed = (app ? app->seed : 1) + (ui.journey_on ? 1 : 0);
        kd_ui_open(KD_PANEL_NEW_HERO);
        return;
    case 2: open_from_title(KD_PANEL_LOAD); return;
    case 3: open_from_title(KD_PANEL_OPTIONS); return;
    case 4: open_from_title(KD_PANEL_HELP); return;
    case 5:
        if (app) app->quit = true;
        return;
    default: return;
    }
}

void title_open(App *app) {
    UiState &ui = U();
    ui.return_to_title = false;
    // Preselects Continue when it can act, otherwise New journey.
    ui.title_choice = continue_ok(app) ? 0 : 1;
}

void title_draw(App *app) {
    UiState &ui = U();
    kd_screens_backdrop(app ? app->clock_ms : 0);
    const char *name = "ETTERMARK DEEP";
    float tw = kd_text_measure(2, 76, name);
    kd_text_draw(2, 76, (W - tw) / 2 + 2, 62, 0xff4aa0e8u, name);
    kd_text_draw(2, 76, (W - tw) / 2, 59, 0xff141012u, name);
    kd_fill_rect(KdRect{(W - tw) / 2 + 6, 152, tw - 12, 2}, 0xc84aa0e8u);
    kd_text_centred(0, 17, KdRect{0, 162, W, 26}, 0xffdae6ecu, "a journey under the smoking mountain");
    box(KdRect{470, 262, 340, 330}, 0xd610181eu);
    bool can_continue = continue_ok(app);
    // Saves can come and go while the title is up, so a stale choice of the greyed row is moved
    // each frame.
    if (!can_continue && ui.title_choice == 0) ui.title_choice = 1;
    int clicked = -1;
    for (int i = 0; i < 6; i++) {
        KdRect b = {490, 280 + 50.0f * i, 300, 42};
        const char *label = i == 0 && ui.journey_on ? "Return to the journey" : title_labels[i];
        if (i == 0 && !can_continue) {
            // Nothing to continue: greyed, and neither hovered nor chosen.
            kd_fill_rect(b, KD_COL_DARK);
            kd_fill_rect(KdRect{b.x + 1, b.y + 1, b.w - 2, b.h - 2}, 0xff161e24u);
            kd_text_centred(1, 17, b, 0xff4c5a62u, label);
            continue;
        }
        // The pointer takes over the choice only in frames where it moved. A resting pointer never
        // undoes a keyboard choice.
        if (kd_ui_state()->in.moved && kd_ui_hover(b)) ui.title_choice = i;
        if (kd_button(b, label, i == ui.title_choice, 0)) clicked = i;
    }
    footer("Up/Down and Enter, or the mouse.   F11 full screen");
    // The action runs after all six buttons are drawn, since it may close or replace this panel.
    if (clicked >= 0) {
        ui.title_choice = clicked;
        title_act(app, clicked);
    }
}

// Only key events are taken; everything else returns false and is left to others. Auto-repeats are
// swallowed, and every key, known or not, counts as handled.
bool title_input(App *app, const InputEvent *ev) {
    UiState &ui = U();
    if (ev->kind != KD_IN_KEY) return false;
    if (ev->repeat) return true;
    bool ok = continue_ok(app);
    switch (ev->key) {
    case SDLK_DOWN: case SDLK_KP_2:
        // Stepping wraps around the six rows. Down from row 5 lands on 0 and skips to 1 when
        // Continue is unavailable. Up uses +5 (that is, -1 mod 6), so from row 1 it reaches 0 and
        // skips to 5.
        ui.title_choice = (ui.title_choice + 1) % 6;
        if (ui.title_choice == 0 && !ok) ui.title_choice = 1;
        return true;
    case SDLK_UP: case SDLK_KP_8:
        ui.title_choice = (ui.title_choice + 5) % 6;
        if (ui.title_choice == 0 && !ok) ui.title_choice = 5;
        return true;
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_SPACE:
        title_act(app, ui.title_choice);
        return true;
    case SDLK_ESCAPE:
        // Escape only uncovers a running journey; with none there is nothing behind the title.
        if (ui.journey_on) kd_ui_close();
        return true;
    default: return true;
    }
}

// ------------------------------------------------------------ new hero

void text_input(bool on) {
    // Without a window, as in headless runs, text input is neither started nor stopped.
    SDL_Window *w = kd_video_window();
    if (!w) return;
    if (on) SDL_StartTextInput(w);
    else SDL_StopTextInput(w);
}

// Each visit starts as a man with an empty name, and text input is switched on so typing arrives
// as KD_IN_TEXT events.
void hero_open(App *) {
    UiState &ui = U();
    ui.hero_female = false;
    memset(ui.hero_name, 0, sizeof ui.hero_name);
    text_input(true);
}

// The only close hook among these screens; it switches text input off again.
void hero_close(App *) { text_input(false); }

// Works on a copy, so trimming leaves the typed field untouched; "Ash " becomes "Ash". An empty
// name becomes "Sael". If the new journey cannot be made, the title returns and the hero is never
// set.
void hero_begin(App *app) {
    UiState &ui = U();
    bool female = ui.hero_female;
    char name[sizeof ui.hero_name];
    memcpy(name, ui.hero_name, sizeof name);
    // A name typed with a space at its end keeps no trailing space.
    size_t n = strlen(name);
    while (n > 0 && name[n - 1] == ' ') name[--n] = 0;
    if (!kd_ui_new_journey(app, new_hero_seed)) {
        kd_ui_open(KD_PANEL_TITLE);
        return;
    }
    kd_game_set_hero(app->game, female, name[0] ? name : "Sael");
    kd_ui_open(KD_PANEL_INTRO);
}

void hero_draw(App *app) {
    UiState &ui = U();
    kd_screens_backdrop(app ? app->clock_ms : 0);
    kd_text_centred(2, 44, KdRect{0, 40, W, 60}, KD_COL_TEXT_BRIGHT, "Who are you?");
    KdRect b = {290, 118, 700, 540};
    box(b, BOX);
    for (int i = 0; i < 2; i++) {
        // Card 1 is the woman, so a card is chosen when its index matches hero_female.
        bool chosen = (i == 1) == ui.hero_female;
        KdRect c = {b.x + 70 + 300.0f * i, b.y + 36, 260, 220};
        bool hovered = kd_ui_hover(c);
        // The outer round rect shows only as a 2-unit border, because the inner one covers the
        // rest.
        kd_round_rect(c, 10, chosen ? KD_COL_ACCENT : hovered ? KD_COL_BORDER : KD_COL_DARK);
        kd_round_rect(KdRect{c.x + 2, c.y + 2, c.w - 4, c.h - 4}, 9, chosen ? 0xff1a2634u : KD_COL_PANEL_LIGHT);
        // A missing sprite (-1) leaves the card without a figure.
        int s = kd_sprite_find(i ? "person_hero_f" : "person_hero");
        if (s >= 0) kd_sprite_draw(s, KdRect{c.x + 66, c.y + 20, 128, 128}, 0xffffffffu, false, app ? app->clock_ms : 0);
        kd_text_centred(1, 20, KdRect{c.x, c.y + 160, c.w, 40}, chosen ? 0xffffffffu : KD_COL_TEXT,
                        i ? "A woman" : "A man");
        if (hovered) kd_cursor_want(KD_CURSOR_HAND);
        if (kd_ui_click(c, 1)) {
            ui.hero_female = i == 1;
            kd_sound_play(KD_SND_CLICK);
        }
    }
    kd_text_draw(1, 18, b.x + 70, b.y + 290, KD_COL_TEXT, "Your name");
    KdRect field = {b.x + 70, b.y + 320, b.w - 140, 44};
    kd_round_rect(field, 6, KD_COL_DARK);
    kd_round_frame(field, 6, 1.5f, KD_COL_ACCENT_DIM);
    // Centres one text line of size 20 vertically in the 44-unit field.
    float ty = field.y + (field.h - kd_text_line_height(1, 20)) / 2;
    if (ui.hero_name[0]) {
        // kd_text_draw returns the drawn width, and the caret sits just past it. It shows for 500
        // ms out of each 1000 ms.
        float w = kd_text_draw(1, 20, field.x + 14, ty, 0xffffffffu, ui.hero_name);
        // The caret blinks after the name.
        if (((app ? app->clock_ms : 0) / 500) % 2 == 0)
            kd_fill_rect(KdRect{field.x + 16 + w, ty + 2, 2, kd_text_line_height(1, 20) - 4}, KD_COL_ACCENT);
    } else {
        // With no name typed, the default shows dimmed as a placeholder.
        kd_text_draw(1, 20, field.x + 14, ty, KD_COL_TEXT_DIM, "Sael");
    }
    kd_text_draw_fit(0, 15, b.x + 70, b.y + 378, b.w - 140, KD_COL_TEXT_DIM,
                     "Type a name (letters, up to 16). Leave it empty to be called Sael.");
    bool back = kd_button(KdRect{b.x + 70, b.y + b.h - 90, 200, 44}, "Back", false, 0);
    bool begin = kd_button(KdRect{b.x + b.w - 270, b.y + b.h - 90, 200, 44}, "Begin", true, 0);
    footer("Left / Right: man or woman.   Type your name.   Enter: begin.   Esc: back.");
    // Both buttons are drawn before either acts, so the frame's picture is complete first.
    if (back) kd_ui_open(KD_PANEL_TITLE);
    else if (begin) hero_begin(app);
}

}  // namespace

// Appends accepted characters until the name holds min(size - 1, 16) bytes; rejected characters
// are skipped, not stopped at. Only ASCII letters, apostrophe, hyphen and single inner spaces
// pass, and every byte of a multi-byte UTF-8 character fails the letter test. " an  na" becomes
// "an na". The return value says whether anything was added; null text adds nothing.
bool kd_hero_name_type(char *name, int size, const char *text) {
    bool changed = false;
    for (const char *c = text; c && *c; c++) {
        // The length is measured again for each character, because the previous pass may have
        // added one.
        int n = (int)strlen(name);
        if (n >= size - 1 || n >= 16) break;
        char ch = *c;
        bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '\'' || ch == '-';
        // A space only between words: never first, never doubled.
        bool space = ch == ' ' && n > 0 && name[n - 1] != ' ';
        if (!letter && !space) continue;
        name[n] = ch;
        name[n + 1] = 0;
        changed = true;
    }
    return changed;
}

namespace {

bool hero_input(App *app, const InputEvent *ev) {
    UiState &ui = U();
    if (ev->kind == KD_IN_TEXT) {
        // The return value is ignored: a rejected or overflowing text event is still consumed.
        kd_hero_name_type(ui.hero_name, (int)sizeof ui.hero_name, ev->text);
        return true;
    }
    if (ev->kind != KD_IN_KEY) return false;
    switch (ev->key) {
    // Names hold single-byte characters only, so dropping one byte drops one character. Repeats
    // are allowed, so holding the key keeps deleting.
    case SDLK_BACKSPACE: {
        size_t n = strlen(ui.hero_name);
        if (n) ui.hero_name[n - 1] = 0;
        return true;
    }
    case SDLK_TAB:
        // Tab toggles, so repeats are ignored; the arrows set the choice outright, so repeats do
        // no harm.
        if (!ev->repeat) ui.hero_female = !ui.hero_female;
        return true;
    case SDLK_RIGHT: ui.hero_female = true; return true;
    case SDLK_LEFT: ui.hero_female = false; return true;
    case SDLK_RETURN: case SDLK_KP_ENTER:
        if (!ev->repeat) hero_begin(app);
        return true;
    case SDLK_ESCAPE:
        if (!ev->repeat) kd_ui_open(KD_PANEL_TITLE);
        return true;
    default: return true;
    }
}

// ------------------------------------------------------------ the intro

const char *const intro_pages[3] = {
    "Ummar is a sunken valley ringed by the Rim, a wall of black glass no one has climbed. In the north stands "
    "Kesh-Tor, the Quiet Mountain, which has smoked gently for longer than any tally records.",
    "You are a tally-runner, raised at the Meeting Stone where the five peoples trade. You carry knotted "
    "message-cords from settlement to settlement, and every door in the valley still opens to you.",
    "Last night the ground shook. Ash is falling like snow, and out in the plaza the Heartglass, the great black "
    "stone at the heart of the Meeting Stone, has split. Mara-Ohn, the tally-keeper, is already standing beside it.",
};

// The intro always starts on the first page.
void intro_open(App *) { U().intro_page = 0; }

// The journey counts as running from here on, and closing the panel returns to play.
void intro_done(void) {
    U().journey_on = true;
    kd_ui_close();
}

// Pages run 0 to 2; going on from page 2 finishes the intro.
void intro_next(void) {
    UiState &ui = U();
    if (ui.intro_page >= 2) intro_done();
    else ui.intro_page++;
}

void intro_draw(App *app) {
    UiState &ui = U();
    kd_screens_backdrop(app ? app->clock_ms : 0);
    kd_fill_rect(KdRect{0, 0, W, 720}, 0x780a0608u);
    kd_text_centred(2, 44, KdRect{0, 40, W, 60}, KD_COL_TEXT_BRIGHT, "The Cracked Heart");
    KdRect b = {240, 200, 800, 280};
    box(b, BOX);
    // The text sits 40 units inside the box on each side: x 280 = 240 + 40, width 720 = 800 - 80.
    kd_text_wrapped(0, 21, 280, 236, 720, KD_COL_TEXT, intro_pages[ui.intro_page], true, 0);
    char page[16];
    snprintf(page, sizeof page, "%d / %d", ui.intro_page + 1, 3);
    kd_text_draw(0, 15, b.x + 40, b.y + b.h - 44, KD_COL_TEXT_DIM, page);
    bool skip = kd_button(KdRect{b.x + b.w - 360, b.y + b.h + 24, 150, 42}, "Skip", false, 0);
    bool next = kd_button(KdRect{b.x + b.w - 190, b.y + b.h + 24, 150, 42}, ui.intro_page == 2 ? "Wake up" : "Go on",
                          true, 0);
    footer("Enter or Space: go on.   Esc: skip.");
    if (skip) intro_done();
    else if (next) intro_next();
}

bool intro_input(App *, const InputEvent *ev) {
    UiState &ui = U();
    if (ev->kind != KD_IN_KEY) return false;
    if (ev->repeat) return true;
    switch (ev->key) {
    // Left steps back but never below page 0; Escape skips the rest.
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_SPACE: case SDLK_RIGHT: intro_next(); return true;
    case SDLK_LEFT:
        if (ui.intro_page > 0) ui.intro_page--;
        return true;
    case SDLK_ESCAPE: intro_done(); return true;
    default: return true;
    }
}

// ------------------------------------------------------------ defeat

const char *const defeat_labels[3] = {"Take up the last save", "Load another", "Back to the title"};

// Clearing journey_on makes the title's first row load a save rather than return to the lost
// journey.
void defeat_open(App *) {
    U().defeat_choice = 0;
    U().journey_on = false;
}

// Row 0 closes this panel before loading the newest quick save. No slot or a failed load leads to
// the title. Row 1 opens loading as if from the title, and any other row goes to the title.
void defeat_act(App *app, int row) {
    if (row == 0) {
        int slot = app ? kd_newest_slot(app->quick_path) : -1;
        kd_ui_close();
        if (slot >= 0 && kd_ui_quick_load(app, slot)) {
            U().journey_on = true;
            return;
        }
        kd_ui_open(KD_PANEL_TITLE);
        return;
    }
    if (row == 1) {
        open_from_title(KD_PANEL_LOAD);
        return;
    }
    kd_ui_open(KD_PANEL_TITLE);
}

void defeat_draw(App *app) {
    UiState &ui = U();
    // Darkens only the world area, not the whole canvas.
    kd_fill_rect(KD_RECT_WORLD, 0xd7060304u);
    KdRect r = kd_dialog_rect(520, 330);
    kd_dialog_frame(r, nullptr);
    kd_text_centred(2, 40, KdRect{r.x, r.y + 4, r.w, 50}, KD_COL_ALARM, "The valley keeps you");
    kd_text_wrapped(0, 17, r.x + 30, r.y + 66, r.w - 60, KD_COL_TEXT,
                    "The last of your strength runs out into the ash.\nNo one is left standing to carry the others "
                    "home.\nThe mountain goes on smoking, as it always has.",
                    true, 0);
    int clicked = -1;
    for (int i = 0; i < 3; i++) {
        KdRect b = {r.x + 110, r.y + 186 + 46.0f * i, r.w - 220, 38};
        if (kd_ui_state()->in.moved && kd_ui_hover(b)) ui.defeat_choice = i;
        if (kd_button(b, defeat_labels[i], i == ui.defeat_choice, 0)) clicked = i;
    }
    if (clicked >= 0) defeat_act(app, clicked);
}

bool defeat_input(App *app, const InputEvent *ev) {
    UiState &ui = U();
    if (ev->kind != KD_IN_KEY) return false;
    if (ev->repeat) return true;
    // +2 mod 3 steps up one row, with wrapping.
    if (ev->key == SDLK_DOWN || ev->key == SDLK_KP_2) ui.defeat_choice = (ui.defeat_choice + 1) % 3;
    else if (ev->key == SDLK_UP || ev->key == SDLK_KP_8) ui.defeat_choice = (ui.defeat_choice + 2) % 3;
    else if (is_enter(ev->key)) defeat_act(app, ui.defeat_choice);
    return true;
}

// ------------------------------------------------------------ the ending

struct Ending {
    // The whole epilogue lives in text. start and len locate each page inside it; the pages are
    // not zero-terminated there.
    char text[2400];
    int start[KD_ENDING_PAGES], len[KD_ENDING_PAGES];
    int pages;
    bool deep;
};
// One instance, filled by ending_open and read by ending_draw and ending_next.
Ending ending;

// True when either of the two ending flags is set.
bool ending_flag(const Game *g) { return g && (kd_flag(g, KD_F_ENDING_DEEP) || kd_flag(g, KD_F_ENDING_RIFT)); }

void ending_open(App *app) {
    Game *g = app ? app->game : nullptr;
    memset(&ending, 0, sizeof ending);
    if (g && epilogue_fn) epilogue_fn(g, ending.text, sizeof ending.text);
    // Forces a terminator even if the epilogue filled the whole buffer.
    ending.text[sizeof ending.text - 1] = 0;
    ending.pages = kd_ending_cut(ending.text, ending.start, ending.len, KD_ENDING_PAGES);
    // No game, an empty telling or one of blank lines only still yields one fallback page.
    if (ending.pages == 0) {
        snprintf(ending.text, sizeof ending.text, "%s", "The valley goes on, and remembers you.");
        ending.start[0] = 0;
        ending.len[0] = (int)strlen(ending.text);
        ending.pages = 1;
    }
    ending.deep = g && kd_flag(g, KD_F_ENDING_DEEP);
    U().ending_page = 0;
    // Marking the ending known keeps kd_screens_update from opening it again.
    U().ending_known = true;
    U().journey_on = false;
    kd_sound_play(KD_SND_ENDING);
}

void ending_next(void) {
    UiState &ui = U();
    if (ui.ending_page + 1 >= ending.pages) kd_ui_open(KD_PANEL_TITLE);
    else ui.ending_page++;
}

void ending_draw(App *app) {
    UiState &ui = U();
    kd_screens_backdrop(app ? app->clock_ms : 0);
    kd_fill_rect(KdRect{0, 0, W, 720}, 0x960a0608u);
    kd_text_centred(2, 44, KdRect{0, 90, W, 60}, KD_COL_TEXT_BRIGHT, ending.deep ? "The Long Sleep" : "The Open Door");
    KdRect b = {240, 210, 800, 300};
    box(b, 0xe110181eu);
    // Falls back to page 0 when ending_page is beyond this ending's page count.
    int p = ui.ending_page < ending.pages ? ui.ending_page : 0;
    char page[2400];
    // "%.*s" copies just this page's len bytes, because pages are not terminated inside text. Both
    // buffers are 2400 bytes, so a page always fits.
    snprintf(page, sizeof page, "%.*s", ending.len[p], ending.text + ending.start[p]);
    kd_text_wrapped(0, 20, 276, 242, 728, KD_COL_TEXT, page, true, 0);
    char num[16];
    snprintf(num, sizeof num, "%d / %d", p + 1, ending.pages);
    kd_text_draw(0, 15, b.x + 36, b.y + b.h - 40, KD_COL_TEXT_DIM, num);
    bool last = p + 1 >= ending.pages;
    if (kd_button(KdRect{b.x + b.w - 200, b.y + b.h + 24, 170, 42}, last ? "To the title" : "Go on", true, 0))
        ending_next();
}

bool ending_input(App *, const InputEvent *ev) {
    UiState &ui = U();
    if (ev->kind != KD_IN_KEY) return false;
    if (ev->repeat) return true;
    switch (ev->key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_SPACE: case SDLK_RIGHT: ending_next(); return true;
    case SDLK_LEFT:
        if (ui.ending_page > 0) ui.ending_page--;
        return true;
    case SDLK_ESCAPE: kd_ui_open(KD_PANEL_TITLE); return true;
    default: return true;
    }
}

// ------------------------------------------------------------ the hint card

const char *const hint_texts[3] = {
    "Mara-Ohn waits by the split Heartglass, just south-east of the lean-to.  Walk with the arrow keys or click a "
    "tile; then press T and the direction of her to talk.",
    "Ask Mara-Ohn about the stone: talk to her (T) and click the word \"stone\", or type it.",
    "Mara-Ohn sends you to the Vesh singers at Steamhollow.  J opens the journal, M the map, I your pack, K "
    "crafting: pick up sticks, vines and stones and make torches, cord and tools from them.",
};

}  // namespace

// Each non-empty line becomes one page, and runs of line breaks between them are skipped. A
// trailing \r is dropped from each page. For "A\r\n\r\nB" the result is two pages, at offsets 0
// and 5, each one byte long. Lines past max are left uncut.
int kd_ending_cut(const char *text, int *start, int *len, int max) {
    int pages = 0;
    int i = 0;
    while (text[i] && pages < max) {
        // Runs of empty lines part pages; they are no pages of their own.
        while (text[i] == '\n' || text[i] == '\r') i++;
        if (!text[i]) break;
        int s = i;
        while (text[i] && text[i] != '\n') i++;
        int e = i;
        while (e > s && text[e - 1] == '\r') e--;
        start[pages] = s;
        len[pages] = e - s;
        pages++;
    }
    return pages;
}

// Returns which hint card (1 to 3) applies, or 0 for none. There is none during a talk, after the
// game is over, or when the party leader is off map 0. There is also none when the leader is more
// than 24 tiles from (94, 94) on the larger axis: at (110, 80), max(16, 14) = 16 still shows a
// card.
int kd_hint_number(const Game *g) {
    if (!g || g->game_over || g->talk.active) return 0;
    const Entity *e = g->party.count ? kd_entity_get(g, g->party.member[0]) : nullptr;
    if (!e || e->map != 0) return 0;
    kd_pos p = e->pos;
    int dx = abs(kd_pos_x(p) - 94), dy = abs(kd_pos_y(p) - 94);
    if ((dx > dy ? dx : dy) > 24) return 0;
    // Stage 0 of quest 2 gives hint 1, or hint 2 once flag 2 is set. Stage 1 gives hint 3, and any
    // later stage gives none.
    int stage = kd_quest_stage(g, 2);
    if (stage == 0) return kd_flag(g, 2) ? 2 : 1;
    return stage == 1 ? 3 : 0;
}

void kd_screens_hint_draw(App *app) {
    UiState &ui = U();
    int h = kd_hint_number(app ? app->game : nullptr);
    // h - 1 indexes both the texts and the per-hint dismissals, so hiding one card does not hide
    // the later ones.
    if (h == 0 || ui.hint_dismissed[h - 1]) return;
    const char *text = hint_texts[h - 1];
    // The keys named are those of the device played last.
    if (kd_pad_last_used()) text = kd_pad_hint_text(h);
    // The card is the narrower of 640 units and the world width less 40.
    float w = KD_RECT_WORLD.w - 40 < 640 ? KD_RECT_WORLD.w - 40 : 640;
    // A measuring pass with drawing off gives the text height. The card is 22 units taller than
    // that, and 78 units of width are kept clear for the close button.
    float th = kd_text_wrapped(0, 15, 0, 0, w - 78, 0, text, false, 0);
    KdRect c = {KD_RECT_WORLD.x + (KD_RECT_WORLD.w - w) / 2, KD_RECT_WORLD.y + 12, w, th + 22};
    kd_round_rect(c, 12, kd_col_alpha(KD_COL_PANEL, 228));
    kd_round_frame(c, 12, 1.5f, KD_COL_ACCENT_DIM);
    kd_text_wrapped(0, 15, c.x + 18, c.y + 11, w - 78, KD_COL_TEXT, text, true, 0);
    KdRect x = {c.x + c.w - 44, c.y + 6, 34, 30};
    bool hovered = kd_ui_hover(x);
    kd_text_centred(1, 16, x, hovered ? KD_COL_TEXT_BRIGHT : KD_COL_TEXT_DIM, "x");
    if (hovered) {
        kd_cursor_want(KD_CURSOR_HAND);
        kd_tooltip_set("Hide this hint");
    }
    if (kd_ui_click(x, 1)) {
        // Stays hidden until kd_screens_game_replaced clears the dismissals.
        ui.hint_dismissed[h - 1] = true;
        kd_sound_play(KD_SND_CLICK);
    }
}

void kd_screens_update(App *app) {
    UiState &ui = U();
    Game *g = app ? app->game : nullptr;
    if (!g) return;
    bool ended = ending_flag(g);
    // The ending opens once, when it happens; a journey loaded after its
    // ending came with its ending known.
    if (ended && !ui.ending_known && ui.panel == KD_PANEL_NONE && !g->talk.active) {
        kd_ui_open(KD_PANEL_ENDING);
        return;
    }
    // A journey that is over without an ending is a defeat. The full-screen
    // screens and a panel opened from the title are left alone: the player is
    // already on the way back.
    if (!g->game_over || ended) return;
    int p = ui.panel;
    const PanelDef *d = kd_panel_def(p);
    // Loading, the defeat panel itself, full-screen panels and panels opened from the title are
    // left alone.
    if (p == KD_PANEL_LOAD || p == KD_PANEL_DEFEAT || (d && d->full_screen) || ui.return_to_title) return;
    kd_ui_open(KD_PANEL_DEFEAT);
}

void kd_screens_game_replaced(App *app) {
    UiState &ui = U();
    memset(ui.hint_dismissed, 0, sizeof ui.hint_dismissed);
    // A new or loaded game brings back every hint. Its ending counts as known if it has already
    // ended, so the ending is not shown again.
    ui.ending_known = app && ending_flag(app->game);
}

// Of these five panels only defeat has false in its last field, and it is drawn over the world
// rather than over a backdrop.
const PanelDef kd_panel_title = {"Title", title_open, title_draw, title_input, nullptr, true};
const PanelDef kd_panel_new_hero = {"New hero", hero_open, hero_draw, hero_input, hero_close, true};
const PanelDef kd_panel_intro = {"Intro", intro_open, intro_draw, intro_input, nullptr, true};
const PanelDef kd_panel_defeat = {"Defeat", defeat_open, defeat_draw, defeat_input, nullptr, false};
const PanelDef kd_panel_ending = {"Ending", ending_open, ending_draw, ending_input, nullptr, true};
