// The level-up panel: the hero has grown and chooses which attribute grew.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_sound.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_app_record.h"
#include "rules/kd_growth.h"
#include "content/kd_creatures.h"
#include "core/kd_game.h"
#include <SDL3/SDL.h>
#include <cstdio>

namespace {

Entity *grower(App *app) {
    if (!app->game) return nullptr;
    Entity *e = kd_entity_get(app->game, kd_ui_state()->level_who);
    return e && e->kind ? e : nullptr;
}

void spend(App *app, int attr) {
    Entity *e = grower(app);
    if (!e) return;
    kd_eid id = kd_ui_state()->level_who;
    if (kd_game_spend_attr_point(app->game, id, attr)) kd_sound_play(14);
    else kd_sound_play(19);
    // A request the spending posts again is this panel's own: take it here.
    kd_eid again = KD_EID_NONE;
    if (app->game->ui_request == KD_UIREQ_LEVEL_UP) kd_game_ui_request_take(app->game, &again);
    if (e->attr_points == 0) kd_ui_close();
}

// What each attribute does in the valley's rules, one line each.
const char *const attr_uses[3] = {
    "more health, harder blows with hand weapons, a heavier load.",
    "hit more often and be hit less, truer shots, now and then a second action.",
    "surer rites and more focus for a caller, better bargains, a steadier presence.",
};

void level_draw(App *app) {
    KdRect r = kd_dialog_rect(520, 346);
    kd_dialog_frame(r, "Grown stronger");
    Entity *e = grower(app);
    if (!e) return;
    char who[KD_NAME_MAX + 8], text[200];
    kd_entity_name_cap(e, who, sizeof who);
    snprintf(text, sizeof text, "%s reaches level %d. Choose what has grown (%d to spend).", who, e->level,
             e->attr_points);
    float x = r.x + 24, y = r.y + 66;
    y += kd_dialog_text(0, 15, x, y, KD_COL_TEXT, text) + 14;
    static const char keys[3] = {'m', 'g', 'w'};
    for (int a = 0; a < 3; a++) {
        char label[32];
        snprintf(label, sizeof label, "%s  %d", kd_attr_names[a], e->attr[a]);
        if (kd_button(KdRect{x + a * 160.0f, y, 148, 40}, label, false, keys[a])) spend(app, a);
    }
    y += 56;
    for (int a = 0; a < 3; a++) {
        float w = kd_text_draw(1, 14, x, y, KD_COL_TEXT_BRIGHT, kd_attr_names[a]);
        w += kd_text_draw(1, 14, x + w, y, KD_COL_TEXT_BRIGHT, ":");
        y += kd_text_wrapped(0, 14, x + w + 6, y, r.x + r.w - 22 - (x + w + 6), KD_COL_TEXT, attr_uses[a], true, 0) + 6;
    }
    kd_text_draw(0, 13, x, r.y + r.h - 40, KD_COL_TEXT_DIM, "Press M, G or W, or click.  Esc: decide later.");
}

bool level_input(App *app, const InputEvent *ev) {
    if (ev->kind != KD_IN_KEY || ev->repeat) return false;
    switch (ev->key) {
    case 'm': spend(app, 0); return true;
    case 'g': spend(app, 1); return true;
    case 'w': spend(app, 2); return true;
    default: return false;
    }
}

}  // namespace

const PanelDef kd_panel_level = {"Level", nullptr, level_draw, level_input, nullptr, false};

// The game's request to choose a growth: Level opens for the member named
// when no talk runs and nothing but the camp is open; otherwise it is dropped.
void kd_panel_level_request(App *app) {
    Game *g = app ? app->game : nullptr;
    if (!g || g->ui_request != KD_UIREQ_LEVEL_UP) return;
    kd_eid who = KD_EID_NONE;
    kd_game_ui_request_take(g, &who);
    int open = kd_ui_screen();
    if (g->talk.active || (open != KD_PANEL_NONE && open != KD_PANEL_REST)) return;
    kd_ui_open(KD_PANEL_LEVEL);
    if (kd_ui_screen() == KD_PANEL_LEVEL) kd_ui_mut()->level_who = who;
}
