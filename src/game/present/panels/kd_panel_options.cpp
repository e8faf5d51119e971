// The Options panel (F9): sound, volume, ambience, full screen, keyword
// hints, tooltips and the journey's automatic combat. Every change clicks and
// is written to the options file at once.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_sound.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_app_record.h"
#include "core/kd_game.h"
#include <SDL3/SDL.h>
#include <cstdio>

namespace {

// The row indices follow the order of labels and the drawing order.
enum { ROWS = 7, ROW_SOUND = 0, ROW_VOLUME = 1, ROW_AMBIENCE = 2, ROW_FULL = 3, ROW_HINTS = 4, ROW_TIPS = 5,
       ROW_COMBAT = 6 };

const char *const labels[ROWS] = {
    "Sound", "Volume", "Ambience (wind, birds, night sounds)", "Full screen  (F11)", "Keyword hints in talk",
    "Tooltips", "Enter combat mode automatically",
};

UiState &U() { return *kd_ui_mut(); }

// Changes a row: dir is +1 or -1 (only the volume cares which).
void change(App *app, int row, int dir) {
    UiState &ui = U();
    switch (row) {
    case ROW_SOUND: kd_sound_mute(!kd_sound_muted()); break;
    case ROW_VOLUME: {
        // If the volume did not move (already at an end), return without a click or a save.
        int before = kd_sound_get_volume();
        kd_sound_volume(before + dir);
        if (kd_sound_get_volume() == before) return;
        break;
    }
    case ROW_AMBIENCE: ui.ambience = !ui.ambience; break;
    case ROW_FULL:
        // Headless runs skip the switch but still click and save.
        if (app && !app->headless) kd_toggle_fullscreen();
        break;
    case ROW_HINTS: ui.hints = !ui.hints; break;
    case ROW_TIPS: ui.tooltips = !ui.tooltips; break;
    case ROW_COMBAT:
        // Without a game, nothing changes, so nothing clicks or is saved.
        if (!app || !app->game) return;
        app->game->auto_combat = !app->game->auto_combat;
        break;
    default: return;
    }
    // Every change that gets this far clicks and is written to the options file.
    kd_sound_play(KD_SND_CLICK);
    kd_ui_options_save(app);
}

// Only the on/off rows have a flag; volume and full screen fall to false and never ask.
bool flag_of(App *app, int row) {
    const UiState &ui = U();
    switch (row) {
    case ROW_SOUND: return !kd_sound_muted();
    case ROW_AMBIENCE: return ui.ambience;
    case ROW_HINTS: return ui.hints;
    case ROW_TIPS: return ui.tooltips;
    case ROW_COMBAT: return app && app->game && app->game->auto_combat;
    default: return false;
    }
}

// Each opening starts on the first row.
void options_open(App *) { U().options_choice = 0; }

// A control's button: its own click plays no second sound, the change does.
bool quiet_button(KdRect r, const char *label) {
    // Draws its own hover look and hand cursor, and reports a click of button 1.
    bool hovered = kd_ui_hover(r);
    kd_fill_rect(r, hovered ? KD_COL_BORDER : KD_COL_DARK);
    kd_fill_rect(KdRect{r.x + 1, r.y + 1, r.w - 2, r.h - 2}, hovered ? 0xff3c505eu : KD_COL_PANEL_LIGHT);
    kd_bevel(KdRect{r.x + 1, r.y + 1, r.w - 2, r.h - 2}, 1.5f, false);
    kd_text_centred(1, 15, r, KD_COL_TEXT, label);
    if (hovered) kd_cursor_want(KD_CURSOR_HAND);
    return kd_ui_click(r, 1);
}

void options_draw(App *app) {
    UiState &ui = U();
    KdRect r = kd_dialog_rect(560, 460);
    kd_dialog_frame(r, "Options");
    // Clicks are only recorded during the loop and applied after it, so every row this frame is
    // drawn from the same state; if several are clicked, the last one wins.
    int change_row = -1, change_dir = 1;
    for (int i = 0; i < ROWS; i++) {
        KdRect row = {r.x + 22, r.y + 66 + 46.0f * i, r.w - 44, 40};
        if (kd_ui_state()->in.moved && kd_ui_hover(row)) ui.options_choice = i;
        kd_round_rect(row, 6, i == ui.options_choice ? KD_COL_PANEL_LIGHT : KD_COL_HOVER_ROW);
        // Leaves 190 px at the right for the row's control.
        kd_text_draw_fit(0, 16, r.x + 36, row.y + 9, r.w - 44 - 190, KD_COL_TEXT, labels[i]);
        KdRect c = {row.x + row.w - 150, row.y + 5, 142, 30};
        if (i == ROW_VOLUME) {
            int v = kd_sound_get_volume();
            if (quiet_button(KdRect{c.x, c.y, 30, 30}, "-")) change_row = i, change_dir = -1;
            char num[8];
            snprintf(num, sizeof num, "%d", v);
            kd_text_centred(1, 16, KdRect{c.x + 30, c.y, 30, 30}, KD_COL_TEXT_BRIGHT, num);
            // The bar fills to v/10, so 10 fills it and 5 half fills it.
            kd_bar(KdRect{c.x + 62, c.y + 11, 46, 8}, v / 10.0f, KD_COL_ACCENT);
            if (quiet_button(KdRect{c.x + 112, c.y, 30, 30}, "+")) change_row = i, change_dir = 1;
            continue;
        }
        // Full screen has no state shown here, so its button just reads "Switch".
        const char *label = i == ROW_FULL ? "Switch" : flag_of(app, i) ? "on" : "off";
        if (quiet_button(c, label)) change_row = i;
    }
    kd_text_draw(0, 13, r.x + 24, r.y + r.h - 40, KD_COL_TEXT_DIM, "Up/Down choose, Left/Right or Enter change.");
    bool close = kd_button(KdRect{r.x + r.w - 144, r.y + r.h - 52, 120, 36}, "Close", false, 0);
    if (change_row >= 0) {
        // A clicked row also becomes the chosen row for the keys.
        ui.options_choice = change_row;
        change(app, change_row, change_dir);
    }
    if (close) kd_ui_close();
}

bool options_input(App *app, const InputEvent *ev) {
    UiState &ui = U();
    if (ev->kind != KD_IN_KEY) return false;
    switch (ev->key) {
    case SDLK_UP: case SDLK_KP_8:
        // Wraps around: Up from row 0 goes to row 6.
        ui.options_choice = (ui.options_choice + ROWS - 1) % ROWS;
        return true;
    case SDLK_DOWN: case SDLK_KP_2:
        ui.options_choice = (ui.options_choice + 1) % ROWS;
        return true;
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_SPACE: case SDLK_RIGHT: case SDLK_KP_6:
        // Held keys repeat only on volume, so holding a key steps the volume but does not flip a
        // toggle back and forth. Enter on the volume row raises it by one.
        if (!ev->repeat || ui.options_choice == ROW_VOLUME) change(app, ui.options_choice, 1);
        return true;
    case SDLK_LEFT: case SDLK_KP_4:
        if (!ev->repeat || ui.options_choice == ROW_VOLUME) change(app, ui.options_choice, -1);
        return true;
    default: return false;
    }
}

}  // namespace

// No close handler; every change is saved as it happens.
const PanelDef kd_panel_options = {"Options", options_open, options_draw, options_input, nullptr, false};
