// The game menu (Esc): back to the valley, save, load, options, help, and the
// two ways out, both of which keep the journey in the autosave first.
#include "present/kd_panels.h"
#include "present/kd_input.h"
#include "present/kd_ui.h"
#include "present/kd_app_record.h"
#include "persist/kd_save.h"
#include <SDL3/SDL.h>

namespace {

enum { MENU_ROWS = 7 };

const char *const menu_labels[MENU_ROWS] = {
    "Return to the valley", "Save  (Ctrl+S)",   "Load  (Ctrl+L)", "Options  (F9)",
    "How to play  (?)",     "Quit to the title", "Quit the game",
};

int menu_choice;

void menu_open(App *) { menu_choice = 0; }

void menu_act(App *app, int row) {
    switch (row) {
    case 0: kd_ui_close(); return;
    case 1: kd_ui_open(KD_PANEL_SAVE); return;
    case 2: kd_ui_open(KD_PANEL_LOAD); return;
    case 3: kd_ui_open(KD_PANEL_OPTIONS); return;
    case 4: kd_ui_open(KD_PANEL_HELP); return;
    case 5: kd_ui_leave_to_title(app); return;
    case 6:
        // Saved quietly unless the journey is over; the save says why it was not.
        if (app->game) kd_autosave(app->game, app->quick_path);
        app->quit = true;
        return;
    default: return;
    }
}

void menu_draw(App *app) {
    KdRect r = kd_dialog_rect(380, 412);
    kd_dialog_frame(r, "Ettermark Deep");
    int clicked = -1;
    // The pointer chooses when it moves, so that a pointer left resting on
    // the menu does not take the choice back from the keys every frame.
    bool moved = kd_ui_state()->in.moved;
    for (int i = 0; i < MENU_ROWS; i++) {
        KdRect b = {r.x + 24, r.y + 68 + 46.0f * i, r.w - 48, 38};
        if (moved && kd_ui_hover(b)) menu_choice = i;
        if (kd_button(b, menu_labels[i], i == menu_choice, 0)) clicked = i;
    }
    if (clicked >= 0) menu_act(app, clicked);
}

bool menu_input(App *app, const InputEvent *ev) {
    if (ev->kind != KD_IN_KEY || ev->repeat) return false;
    switch (ev->key) {
    case SDLK_UP: case SDLK_KP_8:
        menu_choice = (menu_choice + MENU_ROWS - 1) % MENU_ROWS;
        return true;
    case SDLK_DOWN: case SDLK_KP_2:
        menu_choice = (menu_choice + 1) % MENU_ROWS;
        return true;
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_SPACE:
        menu_act(app, menu_choice);
        return true;
    default: return false;
    }
}

}  // namespace

const PanelDef kd_panel_menu = {"Menu", menu_open, menu_draw, menu_input, nullptr, false};
