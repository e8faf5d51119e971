// The Get panel: the stacks lying on a chosen tile, taken one line at a time.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_sound.h"
#include "present/kd_sprites.h"
#include "present/kd_terrain.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_view.h"
#include "present/kd_app_record.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include <SDL3/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

UiState &U() { return *kd_ui_mut(); }

// ------------------------------------------------------------ Get

enum { GET_LINES_MAX = 8 };

// The stacks that can be taken from the chosen tile, at most eight.
int get_stacks(const Game *g, int *out) {
    const UiState &ui = U();
    int n = 0;
    for (int i = kd_ground_next_gettable(g, ui.get_map, ui.get_tile, -1); i >= 0 && n < GET_LINES_MAX;
         i = kd_ground_next_gettable(g, ui.get_map, ui.get_tile, i))
        out[n++] = i;
    return n;
}

// Takes line n (0: everything that fits); the panel stays open while things remain.
void get_take(App *app, int line) {
    Game *g = app->game;
    UiState &ui = U();
    int stacks[GET_LINES_MAX];
    int n = get_stacks(g, stacks);
    Action a = kd_action_at(KD_V_GET, ui.get_tile);
    a.ground = (int16_t)(line <= 0 || line > n ? -1 : stacks[line - 1]);
    kd_ui_perform(app, &a);
    // The stacks are listed again after the action, since taking a stack changes the ground.
    n = get_stacks(g, stacks);
    // Taking everything, or taking the last stack, closes the panel.
    if (line <= 0 || n == 0) {
        kd_ui_close();
        return;
    }
    if (ui.get_choice > n) ui.get_choice = n;
}

// A 68-pixel header, 32 pixels per line and a 56-pixel footer. Three stacks plus the "everything"
// line give 68 + 128 + 56 = 252.
float get_height(int lines) { return 68 + 32 * (float)lines + 56; }

void get_draw(App *app) {
    Game *g = app->game;
    UiState &ui = U();
    int stacks[GET_LINES_MAX];
    int n = g ? get_stacks(g, stacks) : 0;
    // The dialog is sized for n stacks plus the "everything" line at the top.
    KdRect r = kd_dialog_rect(420, get_height(n + 1));
    kd_dialog_frame(r, "Get - what?");
    int take = -1;
    for (int line = 0; line <= n; line++) {
        KdRect row = {r.x + 20, r.y + 64 + 32 * line, r.w - 40, 30};
        bool hov = kd_ui_hover(row);
        // Hovering changes the choice only when the pointer has moved, so a resting pointer does
        // not undo choices made with the keys.
        if (hov && ui.in.moved) ui.get_choice = line;
        if (ui.get_choice == line) kd_round_rect(row, 6, KD_COL_ACCENT_DIM);
        else if (hov) kd_round_rect(row, 6, KD_COL_HOVER_ROW);
        if (hov) kd_cursor_want(KD_CURSOR_HAND);
        if (line == 0) {
            kd_text_draw(1, 15, row.x + 10, row.y + 6, KD_COL_TEXT_BRIGHT, "Everything that fits");
        } else {
            const GroundStack *s = &g->ground[stacks[line - 1]];
            const ItemDef *d = kd_item_def(s->item);
            if (d) {
                int sp = d->sprite ? kd_sprite_find(d->sprite) : -1;
                if (sp >= 0) kd_sprite_draw(sp, KdRect{row.x + 6, row.y + 3, 24, 24}, 0xffffffffu, false, app->clock_ms);
                char text[96];
                if (s->count > 1) snprintf(text, sizeof text, "%s  x%d", d->name, s->count);
                else snprintf(text, sizeof text, "%s", d->name);
                kd_text_draw(0, 15, row.x + 38, row.y + 6, KD_COL_TEXT, text);
                // The weight shown is the weight of the whole stack, item weight times count.
                snprintf(text, sizeof text, "weight %d", d->weight * s->count);
                kd_text_right(0, 13, row.x + row.w - 10, row.y + 8, KD_COL_TEXT_DIM, text);
            }
        }
        if (kd_ui_click(row, 1)) take = line;
    }
    kd_text_draw(0, 13, r.x + 22, r.y + r.h - 40, KD_COL_TEXT_DIM, "Enter takes, Esc leaves the rest.");
    // The take waits until every row is drawn, because it changes the ground that the stacks array
    // was read from.
    if (take >= 0) {
        kd_sound_play(KD_SND_CLICK);
        get_take(app, take);
    }
}

bool get_input(App *app, const InputEvent *ev) {
    // Held-down repeats are ignored entirely, so one press moves or takes exactly once.
    if (ev->kind != KD_IN_KEY || ev->repeat || !app->game) return false;
    UiState &ui = U();
    int stacks[GET_LINES_MAX];
    int n = get_stacks(app->game, stacks);
    switch (ev->key) {
    case SDLK_UP: case SDLK_KP_8: ui.get_choice = ui.get_choice > 0 ? ui.get_choice - 1 : 0; return true;
    // The choice stays inside 0..n, where 0 is "Everything that fits".
    case SDLK_DOWN: case SDLK_KP_2: ui.get_choice = ui.get_choice < n ? ui.get_choice + 1 : n; return true;
    // G, the Get key, also takes the marked line.
    case SDLK_RETURN: case SDLK_KP_ENTER: case 'g': get_take(app, ui.get_choice); return true;
    default: return false;
    }
}

}  // namespace

const PanelDef kd_panel_get = {"Get", nullptr, get_draw, get_input, nullptr, false};
