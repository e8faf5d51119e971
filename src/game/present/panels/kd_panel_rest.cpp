// The camp panel: how long to rest, what the party has to eat, and who will
// grow with the rest.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_sound.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_app_record.h"
#include "skills/kd_rest.h"
#include "rules/kd_action.h"
#include "rules/kd_growth.h"
#include "content/kd_creatures.h"
#include "core/kd_game.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>

namespace {

void rest_for(App *app, int length) {
    kd_ui_close();
    Action a = kd_action(KD_V_REST);
    a.arg = (int16_t)length;
    kd_ui_perform(app, &a);
}

void rest_draw(App *app) {
    Game *g = app->game;
    KdRect r = kd_dialog_rect(480, 330);
    kd_dialog_frame(r, "Make camp");
    if (!g) return;
    float x = r.x + 24, y = r.y + 62;
    char text[256];
    int meals = kd_party_meals(g), size = g->party.count;
    snprintf(text, sizeof text, "Food carried: %d meal%s for %d.", meals, meals == 1 ? "" : "s", size);
    kd_text_draw(0, 15, x, y, KD_COL_TEXT, text);
    y += 28;
    char names[200] = "";
    for (int i = 0; i < g->party.count; i++) {
        const Entity *m = kd_entity_get(g, g->party.member[i]);
        if (!m || !kd_entity_will_level(m)) continue;
        char who[KD_NAME_MAX + 8];
        kd_entity_name_cap(m, who, sizeof who);
        if (names[0]) strncat(names, ", ", sizeof names - strlen(names) - 1);
        strncat(names, who, sizeof names - strlen(names) - 1);
    }
    if (names[0]) {
        snprintf(text, sizeof text, "Will grow with rest: %s.", names);
        kd_text_draw(0, 15, x, y, KD_COL_GOOD, text);
    } else {
        kd_text_draw(0, 15, x, y, KD_COL_TEXT_DIM, "Rest heals, and restores a caller's focus.");
    }
    y += 38;
    char why[160];
    bool can = kd_rest_can(g, why, sizeof why);
    kd_text_draw(1, 15, x, y, KD_COL_TEXT, "Hours (press the number)");
    y += 28;
    int chosen = 0;
    for (int h = 1; h <= 9; h++) {
        char label[12];  // room for any int, so the compiler sees no cut
        snprintf(label, sizeof label, "%d", h);
        if (kd_button(KdRect{x + (h - 1) * 47.0f, y, 40, 34}, label, false, 0) && can) chosen = h;
    }
    y += 50;
    if (kd_button(KdRect{x, y, 200, 34}, "Until dawn  (D)", false, 'd') && can) chosen = KD_REST_UNTIL_DAWN;
    if (kd_button(KdRect{x + 216, y, 200, 34}, "Until dusk  (K)", false, 'k') && can) chosen = KD_REST_UNTIL_DUSK;
    y += 56;
    if (can) kd_text_draw(0, 13, x, y, KD_COL_TEXT_DIM, "Esc: not now.");
    else kd_text_draw(0, 14, x, y, KD_COL_DANGER, why[0] ? why : "You cannot rest here now.");
    if (chosen) rest_for(app, chosen);
}

bool rest_input(App *app, const InputEvent *ev) {
    if (ev->kind != KD_IN_KEY || ev->repeat || !app->game) return false;
    if (!kd_rest_can(app->game, nullptr, 0)) return false;
    uint32_t k = ev->key;
    if (k >= '1' && k <= '9') {
        rest_for(app, (int)(k - '0'));
        return true;
    }
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) {
        rest_for(app, (int)(k - SDLK_KP_1) + 1);
        return true;
    }
    if (k == 'd') {
        rest_for(app, KD_REST_UNTIL_DAWN);
        return true;
    }
    if (k == 'k') {
        rest_for(app, KD_REST_UNTIL_DUSK);
        return true;
    }
    return false;
}

}  // namespace

const PanelDef kd_panel_rest = {"Rest", nullptr, rest_draw, rest_input, nullptr, false};
