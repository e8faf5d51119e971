// The seven places a journey is kept in, as the Save and Load dialogs show
// them (one row each, with the time it was written or "empty"), and the
// saving and loading behind them: quick save and quick load (F5, F8) and the
// autosave the game writes itself when the leader comes onto another map.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_sound.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_app_record.h"
#include "persist/kd_save.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include <SDL3/SDL.h>
#include <cstring>

namespace {

const char *const place_labels[KD_SAVE_SLOTS] = {
    "Quick save", "Place 1", "Place 2", "Place 3", "Place 4", "Place 5", "Autosave",
};

// The dialog's own state: the chosen row and what each place held when it was
// last looked at (on opening, and after each save from it).
struct Places {
    int choice;
    SlotInfo info[KD_SAVE_SLOTS];
    char glance[KD_SAVE_SLOTS][64];  // "the Valley, day 3, level 2", read from the file
};
Places places;

void places_refresh(const App *app) {
    for (int s = 0; s < KD_SAVE_SLOTS; s++) {
        places.info[s] = kd_slot_info(app ? app->quick_path : "", s);
        SaveGlance sg;
        places.glance[s][0] = 0;
        if (places.info[s].exists && kd_slot_glance(app ? app->quick_path : "", s, &sg))
            kd_save_glance_text(&sg, places.glance[s], sizeof places.glance[s]);
    }
}

bool saving_on(const App *app) {
    char path[KD_PATH_MAX];
    return app && kd_slot_path(app->quick_path, 0, path, sizeof path);
}

void act_on(App *app, int slot, bool save) {
    if (save) {
        if (slot == KD_SLOT_AUTO) {
            if (app->game) kd_log(app->game, KD_LK_SYSTEM, "%s", "The autosave is written by the game itself.");
            return;
        }
        if (kd_ui_quick_save(app, slot)) kd_sound_play(KD_SND_SAVED);
        kd_ui_close();
        return;
    }
    if (!places.info[slot].exists) {
        kd_sound_play(KD_SND_NOTHING);
        return;
    }
    // Opened from the title, a failed load goes back there; a journey
    // taken up from here starts play instead.
    bool back = kd_ui_state()->return_to_title;
    kd_ui_mut()->return_to_title = false;
    kd_ui_close();
    if (kd_ui_quick_load(app, slot)) return;
    kd_sound_play(KD_SND_NOTHING);
    if (back) kd_ui_open(KD_PANEL_TITLE);
}

// The autosave watch: the leader's map as last seen, in the game last seen.
struct Watch {
    const Game *game;
    uint32_t gen;
    int map;
};
Watch watch = {nullptr, 0, -1};

}  // namespace

void kd_places_open(App *app) {
    places.choice = 0;
    places_refresh(app);
}

const char *kd_places_glance(int slot) { return slot >= 0 && slot < KD_SAVE_SLOTS ? places.glance[slot] : ""; }

void kd_places_draw(App *app, bool save) {
    KdRect r = kd_dialog_rect(520, 500);
    kd_dialog_frame(r, save ? "Save the journey" : "Load a journey");
    int clicked = -1;
    for (int s = 0; s < KD_SAVE_SLOTS; s++) {
        KdRect row = {r.x + 24, r.y + 66 + 50.0f * s, r.w - 48, 44};
        bool chosen = s == places.choice;
        if (kd_button(row, "", chosen, 0)) clicked = s;
        float ty = row.y + (row.h - kd_text_line_height(1, 16)) / 2;
        kd_text_draw(1, 16, row.x + 14, ty, chosen ? 0xffffffffu : KD_COL_TEXT, place_labels[s]);
        const SlotInfo &in = places.info[s];
        uint32_t colour = in.exists ? (chosen ? 0xffffffffu : KD_COL_TEXT) : KD_COL_TEXT_DIM;
        // The real time it was written, and under it where the journey stood.
        const char *glance = places.glance[s];
        if (!glance[0]) {
            float dy = row.y + (row.h - kd_text_line_height(0, 15)) / 2;
            kd_text_right(0, 15, row.x + row.w - 14, dy, colour, in.text);
            continue;
        }
        float h1 = kd_text_line_height(0, 15), h2 = kd_text_line_height(0, 13);
        float dy = row.y + (row.h - h1 - h2) / 2;
        kd_text_right(0, 15, row.x + row.w - 14, dy, colour, in.text);
        KdRect clip = {row.x + 130, row.y, row.w - 144, row.h};
        kd_clip(&clip);
        kd_text_right(0, 13, row.x + row.w - 14, dy + h1, KD_COL_TEXT_DIM, glance);
        kd_clip(nullptr);
    }
    kd_text_draw_fit(0, 13, r.x + 24, r.y + r.h - 40, r.w - 48, KD_COL_TEXT_DIM,
                     saving_on(app) ? "Up/Down and Enter, or click.  Esc: back." : "Saving is switched off for this run.");
    if (clicked >= 0) {
        places.choice = clicked;
        act_on(app, clicked, save);
        // A save from here changes what the place shows.
        places_refresh(app);
    }
}

bool kd_places_input(App *app, const InputEvent *ev, bool save) {
    if (ev->kind != KD_IN_KEY || ev->repeat) return false;
    switch (ev->key) {
    case SDLK_UP: case SDLK_KP_8:
        places.choice = (places.choice + KD_SAVE_SLOTS - 1) % KD_SAVE_SLOTS;
        return true;
    case SDLK_DOWN: case SDLK_KP_2:
        places.choice = (places.choice + 1) % KD_SAVE_SLOTS;
        return true;
    case SDLK_RETURN: case SDLK_KP_ENTER:
        act_on(app, places.choice, save);
        places_refresh(app);
        return true;
    default: return false;
    }
}

bool kd_ui_quick_save(App *app, int slot) {
    if (!app || !app->game) return false;
    return kd_save_slot(app->game, app->quick_path, slot);
}

bool kd_ui_quick_load(App *app, int slot) {
    if (!app) return false;
    Game *loaded = kd_load_slot(app->game, app->quick_path, slot);
    if (!loaded) return false;
    Game *old = app->game;
    app->game = loaded;
    kd_game_free(old);
    kd_ui_game_replaced(app);
    kd_ui_mut()->journey_on = true;
    return true;
}

void kd_ui_autosave_watch(App *app) {
    Game *g = app ? app->game : nullptr;
    const Entity *leader = g ? kd_game_leader(g) : nullptr;
    int map = leader ? leader->map : -1;
    uint32_t gen = kd_ui_state()->game_gen;
    // A game just made or loaded is not a journey onto another map.
    bool same_game = g == watch.game && gen == watch.gen;
    if (same_game && map >= 0 && watch.map >= 0 && map != watch.map && !app->headless &&
        kd_ui_screen() != KD_PANEL_TITLE)
        kd_autosave(g, app->quick_path);
    watch = {g, gen, map};
}

void kd_ui_leave_to_title(App *app) {
    if (app && app->game && !app->game->game_over) kd_autosave(app->game, app->quick_path);
    kd_ui_open(KD_PANEL_TITLE);
}

namespace {

void save_draw(App *app) { kd_places_draw(app, true); }
bool save_input(App *app, const InputEvent *ev) { return kd_places_input(app, ev, true); }

}  // namespace

const PanelDef kd_panel_save = {"Save", kd_places_open, save_draw, save_input, nullptr, false};
