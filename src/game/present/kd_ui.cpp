// The UI state machine: the input of the frame, the open panel and the
// drawing order of a frame (world, targeting, the world's mouse, the panel,
// the HUD, the tooltip).
#include "kd_ui.h"
#include "kd_hud.h"
#include "kd_input.h"
#include "kd_panels.h"
#include "kd_screens.h"
#include "kd_sound.h"
#include "kd_view.h"
#include "present/kd_app_record.h"
#include "core/kd_game.h"
#include "persist/kd_options.h"
#include "persist/kd_save.h"
#include "core/kd_time.h"
#include "core/kd_map.h"
#include "core/kd_record.h"
#include "kd_journey_view.h"
#include "kd_travel.h"
#include "rules/kd_newgame.h"
#include <SDL3/SDL.h>
#include <algorithm>
#include <cstring>

namespace {

UiState ui;
App *ui_app;

// Runs the close action of the open panel, with no return to the title.
void close_panel(void) {
    int id = ui.panel;
    ui.panel = KD_PANEL_NONE;
    const PanelDef *d = kd_panel_def(id);
    if (d && d->close) d->close(ui_app);
}

}  // namespace

bool kd_ui_start(App *app) {
    if (ui.map_picture) SDL_DestroyTexture(ui.map_picture);
    memset(&ui, 0, sizeof ui);
    ui_app = app;
    ui.in.px = -1000;
    ui.in.py = -1000;
    ui.hints = true;
    ui.tooltips = true;
    ui.ambience = true;
    ui.items_choice = -1;
    kd_history_clear(kd_hud_history());
    return true;
}

void kd_ui_stop(void) {
    if (ui.map_picture) SDL_DestroyTexture(ui.map_picture);
    ui.map_picture = nullptr;
    kd_hud_stop();
    kd_cursors_free();
    ui_app = nullptr;
}

void kd_ui_open(int id) {
    if (id < 1 || id >= KD_PANEL_COUNT) return;
    const PanelDef *d = kd_panel_def(id);
    if (!d) return;
    if (ui.panel) close_panel();
    // A panel opened from the title says so after it opens.
    ui.return_to_title = false;
    kd_ui_clear_commands();
    if (id != KD_PANEL_TALK) kd_sound_play(KD_SND_PANEL);
    ui.panel = id;
    if (d->open) d->open(ui_app);
}

void kd_ui_close(void) {
    int id = ui.panel;
    close_panel();
    // Load, Options and Help opened from the title go back to it.
    bool back = ui.return_to_title && (id == KD_PANEL_LOAD || id == KD_PANEL_OPTIONS || id == KD_PANEL_HELP);
    ui.return_to_title = false;
    if (back) kd_ui_open(KD_PANEL_TITLE);
}

void kd_ui_window_start(App *app) {
    if (ui.options_read || !app || app->headless) return;
    ui.options_read = true;
    kd_ui_options_load(app);
    kd_ui_open(KD_PANEL_TITLE);
}

bool kd_ui_new_journey(App *app, uint32_t seed) {
    if (!app) return false;
    Game *g = kd_game_new(seed);
    if (!g) return false;
    kd_record_start(g);
    Game *old = app->game;
    app->game = g;
    app->seed = seed;
    kd_game_free(old);
    kd_ui_game_replaced(app);
    return true;
}

namespace {

KdOptions options_now(void) {
    return KdOptions{kd_sound_muted(), kd_sound_get_volume(), ui.ambience, ui.hints, ui.tooltips};
}

}  // namespace

void kd_ui_options_load(App *app) {
    if (!app || app->headless) return;
    KdOptions o = options_now();
    if (!kd_options_load(app->quick_path, &o)) return;
    kd_sound_volume(o.volume);
    if (o.mute && !kd_sound_muted()) kd_sound_mute(true);
    ui.ambience = o.ambience;
    ui.hints = o.hints;
    ui.tooltips = o.tooltips;
}

void kd_ui_options_save(App *app) {
    if (!app || app->headless) return;
    KdOptions o = options_now();
    kd_options_save(app->quick_path, &o);
}

int kd_ui_ambience_kind(App *app) {
    if (!ui.ambience) return KD_AMB_OFF;
    if (ui.panel == KD_PANEL_TITLE) return KD_AMB_TITLE;
    Game *g = app ? app->game : nullptr;
    if (!g) return KD_AMB_OFF;
    if (g->party.combat) return KD_AMB_COMBAT;
    const MapInstance *m = kd_game_map(g);
    if (!m || !m->def || m->def->light != KD_ML_SKY) return KD_AMB_INDOORS;
    return kd_time_daylight(g) <= 110 ? KD_AMB_NIGHT : KD_AMB_DAY;
}

void kd_ui_game_replaced(App *app) {
    ui.game_gen++;
    if (ui.panel) kd_ui_close();
    kd_ui_clear_commands();
    ui.selected = 0;
    kd_screens_game_replaced(app);
    kd_view_reset(app ? app->clock_ms : 0);
}

void kd_ui_input(App *app, const InputEvent *ev) {
    if (!ev) return;
    // A journey played back is watched: its keys are its own.
    if (kd_replay_view_input(app, ev)) return;
    if (ev->kind != KD_IN_KEY) {
        if (ev->kind == KD_IN_PRESS) kd_travel_view_stop();
        kd_input_pointer(app, ev);
        const PanelDef *d = kd_panel_def(ui.panel);
        if (d && d->input) d->input(app, ev);
        return;
    }
    // Keys that work everywhere.
    if (!ev->repeat && ev->key == SDLK_F11) {
        if (app && !app->headless) kd_toggle_fullscreen();
        return;
    }
    kd_ui_walk_stop();
    kd_travel_view_stop();
    // Ctrl+M: sound on or off, remembered at once.
    if (!ev->repeat && ev->key == 'm' && (ev->mod & SDL_KMOD_CTRL)) {
        kd_sound_mute(!kd_sound_muted());
        kd_ui_options_save(app);
        return;
    }
    // Quick save and quick load, wherever the player is but in a talk or on the title.
    // Not in a talk, nor on the full screens around a journey (the title, a
    // hero being chosen, the intro, an ending), where no journey is in play.
    const PanelDef *open_def = kd_panel_def(ui.panel);
    bool full = open_def && open_def->full_screen;
    if ((ev->key == SDLK_F5 || ev->key == SDLK_F8) && ui.panel != KD_PANEL_TALK && !full) {
        if (ev->repeat) return;
        if (ev->key == SDLK_F5) {
            if (kd_ui_quick_save(app, KD_SLOT_QUICK)) kd_sound_play(KD_SND_SAVED);
            return;
        }
        if (ui.panel) kd_ui_close();
        kd_ui_quick_load(app, KD_SLOT_QUICK);
        return;
    }
    if (ui.panel) {
        int before = ui.panel;
        const PanelDef *d = kd_panel_def(before);
        bool taken = d && d->input && d->input(app, ev);
        if (taken || ev->repeat || ui.panel != before) return;
        uint32_t k = ev->key;
        if (k == SDLK_ESCAPE) {
            kd_sound_play(KD_SND_CANCEL);
            kd_ui_close();
        } else if ((k == 'i' && before == KD_PANEL_ITEMS) || (k == 'j' && before == KD_PANEL_JOURNAL) ||
                   (k == 'm' && before == KD_PANEL_MAP) || (k == SDLK_F9 && before == KD_PANEL_OPTIONS)) {
            kd_ui_close();
        }
        return;
    }
    kd_input_world_key(app, ev);
}

void kd_ui_update(App *app) {
    if (kd_replay_view_active()) {
        kd_replay_view_update(app);
        kd_panel_talk_update(app);
        kd_screens_update(app);
        kd_sound_ambience(kd_ui_ambience_kind(app));
        return;
    }
    kd_input_update(app);
    kd_travel_view_update(app);
    kd_panel_talk_update(app);
    kd_panel_barter_request(app);
    kd_ui_autosave_watch(app);
    kd_panel_level_request(app);
    kd_screens_update(app);
    kd_journey_view_watch(app);
    kd_sound_ambience(kd_ui_ambience_kind(app));
}

namespace {

enum { BARS_KEPT = 8 };
KdRect bars[BARS_KEPT];
int bar_count;

}  // namespace

KdRect kd_scrollbar_thumb(KdRect track, float total, float shown, float first) {
    if (!(total > shown) || shown <= 0 || track.h <= 0) return KdRect{track.x, track.y, 0, 0};
    float over = total - shown;
    if (first < 0) first = 0;
    if (first > over) first = over;
    // Never so short that it cannot be seen or pointed at.
    float h = std::max(track.h * shown / total, std::min(24.0f, track.h));
    float y = track.y + (track.h - h) * (first / over);
    return KdRect{track.x, y, track.w, h};
}

float kd_scrollbar(KdRect track, float total, float shown, float first) {
    KdRect thumb = kd_scrollbar_thumb(track, total, shown, first);
    if (thumb.w <= 0) return first;
    if (bar_count < BARS_KEPT) bars[bar_count++] = track;
    bool hov = kd_ui_hover(track);
    kd_round_rect(track, track.w / 2, KD_COL_DARK);
    kd_round_frame(track, track.w / 2, 1, KD_COL_BORDER);
    kd_round_rect(KdRect{thumb.x + 1, thumb.y + 1, thumb.w - 2, thumb.h - 2}, (thumb.w - 2) / 2,
                  hov ? KD_COL_ACCENT : KD_COL_ACCENT_DIM);
    if (hov) kd_cursor_want(KD_CURSOR_HAND);
    if (!kd_ui_click(track, 1)) return first;
    // The thumb's middle goes where the track was clicked.
    float over = total - shown, travel = track.h - thumb.h;
    float at = travel > 0 ? (ui.in.press_y[1] - thumb.h / 2 - track.y) / travel : 0;
    at = std::clamp(at, 0.0f, 1.0f);
    return at * over;
}

int kd_scrollbars_drawn(KdRect *tracks, int max) {
    for (int i = 0; i < bar_count && i < max; i++) tracks[i] = bars[i];
    return bar_count;
}

void kd_ui_draw(App *app) {
    bar_count = 0;
    kd_cursor_want(KD_CURSOR_ARROW);
    kd_hud_frame_start();
    kd_travel_view_hint();
    kd_opaque_fill(KdRect{0, 0, KD_CANVAS_W, KD_CANVAS_H}, KD_COL_BACKGROUND);
    const PanelDef *d = kd_panel_def(ui.panel);
    if (d && d->full_screen) {
        ui.pointer_blocked = false;
        d->draw(app);
    } else {
        // While a panel is open the world and the HUD ignore the pointer.
        bool blocked = ui.panel != KD_PANEL_NONE;
        ui.pointer_blocked = blocked;
        kd_input_view_marks(app);
        kd_view_draw(KD_RECT_WORLD, app ? app->clock_ms : 0);
        kd_world_frame_draw();
        if (ui.pending.verb) kd_input_targeting_draw(app);
        else if (!blocked && app && !app->headless) kd_screens_hint_draw(app);
        kd_input_world_mouse(app);
        ui.pointer_blocked = false;
        if (d) d->draw(app);
        ui.pointer_blocked = blocked;
        kd_hud_draw(app);
        ui.pointer_blocked = false;
    }
    kd_replay_view_draw(app);
    kd_tooltip_draw(app);
    // The frame's presses, double click, movement and wheel are used up.
    kd_ui_input_end_frame();
}

int kd_ui_screen(void) { return ui.panel; }

const UiState *kd_ui_state(void) { return &ui; }

UiState *kd_ui_mut(void) { return &ui; }

App *kd_ui_app(void) { return ui_app; }
