// The UI state machine: the input of the frame, the open panel and the drawing
// order of a frame. Until the world view, the HUD and the panels draw it, a
// frame shows the journey's clock, where the leader stands, the newest lines of
// the message log and the last input that reached the UI.
#include "kd_ui.h"
#include "kd_text.h"
#include "kd_view.h"
#include "app/kd_app.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_world.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>

namespace {

UiState ui;
App *ui_app;

enum : uint32_t {
    COL_TEXT = 0xffc6e2eeu,
    COL_TEXT_DIM = 0xff82a0aeu,
    COL_TEXT_BRIGHT = 0xff7cc4e6u,
    COL_BORDER = 0xff3c505eu,
    COL_ACCENT = 0xff44a8dcu,
    COL_PANEL = 0xff1b242au,
};

const KdRect world_rect = {0, 0, 960, 576};

// A left press counts as the second of a double click when the previous one
// was under 400 ms and under 6 canvas units before it.
void left_press(uint32_t now, float x, float y) {
    float dx = x - ui.in.last_left_x, dy = y - ui.in.last_left_y;
    bool twice = ui.in.last_left_ms != 0 && now - ui.in.last_left_ms < 400 && dx * dx + dy * dy < 36;
    ui.in.double_click = twice;
    // The press after a double click starts a new pair.
    ui.in.last_left_ms = twice ? 0 : (now ? now : 1);
    ui.in.last_left_x = x;
    ui.in.last_left_y = y;
}

void describe_input(const InputEvent *ev) {
    char *s = ui.last_input;
    size_t n = sizeof ui.last_input;
    switch (ev->kind) {
    case KD_IN_KEY: {
        const char *name = SDL_GetKeyName((SDL_Keycode)ev->key);
        snprintf(s, n, "key %s%s%s%s", (ev->mod & SDL_KMOD_CTRL) ? "ctrl+" : "", (ev->mod & SDL_KMOD_SHIFT) ? "shift+" : "",
                 (ev->mod & SDL_KMOD_ALT) ? "alt+" : "", name && *name ? name : "?");
        break;
    }
    case KD_IN_TEXT: snprintf(s, n, "text \"%s\"", ev->text); break;
    case KD_IN_PRESS: snprintf(s, n, "button %d at %.0f,%.0f", ev->button, ev->x, ev->y); break;
    case KD_IN_RELEASE: break;
    case KD_IN_MOVE: snprintf(s, n, "pointer at %.0f,%.0f", ev->x, ev->y); break;
    case KD_IN_WHEEL: snprintf(s, n, "wheel %+.0f", ev->wheel); break;
    }
}

void draw_journey(const Game *g) {
    kd_text_draw(2, 44, 64, 48, COL_TEXT_BRIGHT, "Ettermark Deep");
    kd_fill_rect(KdRect{64, 112, 1152, 1}, COL_BORDER);
    if (!g) return;
    char line[160];
    snprintf(line, sizeof line, "Day %d   %02d:%02d   %s", kd_time_day(g), kd_time_hour(g), kd_time_minute(g),
             kd_time_name(kd_time_hour(g)));
    kd_text_draw(1, 28, 64, 132, COL_TEXT, line);
    const Entity *leader = kd_game_leader(g);
    const MapInstance *m = leader ? kd_game_map_at(g, leader->map) : nullptr;
    if (leader && m) {
        char name[KD_NAME_MAX + 8];
        kd_entity_name_cap(leader, name, sizeof name);
        snprintf(line, sizeof line, "%s, %s %d,%d", name, m->def && m->def->name ? m->def->name : "somewhere",
                 kd_pos_x(leader->pos), kd_pos_y(leader->pos));
        kd_text_draw(0, 20, 64, 176, COL_TEXT_DIM, line);
    }
    // The newest lines of the message log, oldest first.
    float y = 236;
    int shown = g->log_count < 6 ? g->log_count : 6;
    for (int i = shown - 1; i >= 0; i--) {
        const LogLine *l = kd_log_line(g, i);
        if (!l) continue;
        y += kd_text_wrapped(0, 20, 64, y, 1152, COL_TEXT, l->text, true, 3) + 6;
    }
}

}  // namespace

bool kd_ui_start(App *app) {
    memset(&ui, 0, sizeof ui);
    ui_app = app;
    ui.in.px = -1000;
    ui.in.py = -1000;
    return true;
}

void kd_ui_stop(void) {
    kd_cursors_free();
    ui_app = nullptr;
}

void kd_ui_input(App *app, const InputEvent *ev) {
    if (!ev) return;
    describe_input(ev);
    switch (ev->kind) {
    case KD_IN_PRESS:
        ui.in.px = ev->x;
        ui.in.py = ev->y;
        if (ev->button >= 1 && ev->button <= 3) ui.in.pressed[ev->button] = true;
        if (ev->button == 1) left_press(app ? app->clock_ms : 0, ev->x, ev->y);
        return;
    case KD_IN_MOVE:
        ui.in.px = ev->x;
        ui.in.py = ev->y;
        ui.in.moved = true;
        return;
    case KD_IN_WHEEL:
        ui.in.px = ev->x;
        ui.in.py = ev->y;
        ui.in.wheel += ev->wheel;
        return;
    case KD_IN_KEY:
        if (ev->repeat) return;
        // F11 switches between full screen and the window wherever the player is.
        if (ev->key == SDLK_F11 && app && !app->headless) kd_toggle_fullscreen();
        return;
    default: return;
    }
}

void kd_ui_update(App *app) {
    (void)app;
}

void kd_ui_draw(App *app) {
    ui.cursor = KD_CURSOR_ARROW;
    kd_fill_rect(KdRect{0, 0, KD_CANVAS_W, KD_CANVAS_H}, KD_COL_BACKGROUND);
    const Game *g = app ? app->game : nullptr;
    kd_view_draw(world_rect, app ? app->clock_ms : 0);
    draw_journey(g);
    if (ui.last_input[0]) {
        kd_round_rect(KdRect{56, 648, 1168, 40}, 2, COL_PANEL);
        char line[96];
        snprintf(line, sizeof line, "Last input: %s", ui.last_input);
        kd_text_draw(0, 16, 68, 658, COL_TEXT_DIM, line);
    }
    if (ui.in.px >= 0 && ui.in.py >= 0 && ui.in.px < KD_CANVAS_W && ui.in.py < KD_CANVAS_H)
        kd_disc(ui.in.px, ui.in.py, 5, COL_ACCENT);
    kd_cursor_want(ui.cursor);
    // The frame's presses, double click, movement and wheel are used up.
    memset(ui.in.pressed, 0, sizeof ui.in.pressed);
    ui.in.double_click = false;
    ui.in.moved = false;
    ui.in.wheel = 0;
}

int kd_ui_screen(void) { return ui.panel; }

const UiState *kd_ui_state(void) { return &ui; }
