// The UI state machine: the input of the frame, the open panel and the
// drawing order of a frame (world, targeting, the world's mouse, the panel,
// the HUD, the tooltip).
#include "kd_ui.h"
#include "kd_hud.h"
#include "kd_input.h"
#include "kd_panels.h"
#include "kd_sound.h"
#include "kd_view.h"
#include "present/kd_app_record.h"
#include "core/kd_game.h"
#include "persist/kd_save.h"
#include <SDL3/SDL.h>
#include <cstring>

namespace {

UiState ui;
App *ui_app;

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
    if (ui.panel) kd_ui_close();
    kd_ui_clear_commands();
    if (id != KD_PANEL_TALK) kd_sound_play(KD_SND_PANEL);
    ui.panel = id;
    if (d->open) d->open(ui_app);
}

void kd_ui_close(void) {
    int id = ui.panel;
    ui.panel = KD_PANEL_NONE;
    const PanelDef *d = kd_panel_def(id);
    if (d && d->close) d->close(ui_app);
}

void kd_ui_game_replaced(App *app) {
    ui.game_gen++;
    if (ui.panel) kd_ui_close();
    kd_ui_clear_commands();
    ui.selected = 0;
    kd_view_reset(app ? app->clock_ms : 0);
}

void kd_ui_input(App *app, const InputEvent *ev) {
    if (!ev) return;
    if (ev->kind != KD_IN_KEY) {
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
    // Quick save and quick load, wherever the player is but in a talk or on the title.
    if ((ev->key == SDLK_F5 || ev->key == SDLK_F8) && ui.panel != KD_PANEL_TALK && ui.panel != KD_PANEL_TITLE) {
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
    kd_input_update(app);
    kd_panel_talk_update(app);
    kd_panel_barter_request(app);
    kd_ui_autosave_watch(app);
    kd_panel_level_request(app);
}

void kd_ui_draw(App *app) {
    kd_cursor_want(KD_CURSOR_ARROW);
    kd_hud_frame_start();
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
        kd_input_world_mouse(app);
        ui.pointer_blocked = false;
        if (d) d->draw(app);
        ui.pointer_blocked = blocked;
        kd_hud_draw(app);
        ui.pointer_blocked = false;
    }
    kd_tooltip_draw(app);
    // The frame's presses, double click, movement and wheel are used up.
    kd_ui_input_end_frame();
}

int kd_ui_screen(void) { return ui.panel; }

const UiState *kd_ui_state(void) { return &ui; }

UiState *kd_ui_mut(void) { return &ui; }

App *kd_ui_app(void) { return ui_app; }
