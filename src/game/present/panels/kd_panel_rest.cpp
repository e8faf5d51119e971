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
    // The panel is closed, and then the rest is performed with the length in arg: 1..9 hours or
    // one of the until-dawn/until-dusk constants.
    kd_ui_close();
    Action a = kd_action(KD_V_REST);
    a.arg = (int16_t)length;
    kd_ui_perform(app, &a);
}

// "3 meals", "1 meal", "no meals".
void meals_words(int meals, char *out, size_t size) {
    // Zero or less reads "no meals".
    if (meals <= 0) snprintf(out, size, "no meals");
    else snprintf(out, size, "%d meal%s", meals, meals == 1 ? "" : "s");
}

void rest_draw(App *app) {
    Game *g = app->game;
    KdRect r = kd_dialog_rect(480, 376);
    kd_dialog_frame(r, "Make camp");
    if (!g) return;
    float x = r.x + 24, y = r.y + 62;
    char text[256], words[32];
    int meals = kd_party_meals(g), size = g->party.count;
    snprintf(text, sizeof text, "Food carried: %d meal%s for %d.", meals, meals == 1 ? "" : "s", size);
    y += kd_dialog_text(0, 15, x, y, KD_COL_TEXT, text) + 6;
    // The 200-byte list is bounded by strncat's remaining space, so a long list is cut short.
    char names[200] = "";
    for (int i = 0; i < g->party.count; i++) {
        const Entity *m = kd_entity_get(g, g->party.member[i]);
        // Skips missing entities and those not about to level.
        if (!m || !kd_entity_will_level(m)) continue;
        char who[KD_NAME_MAX + 8];
        kd_entity_name_cap(m, who, sizeof who);
        // A comma goes before every name but the first.
        if (names[0]) strncat(names, ", ", sizeof names - strlen(names) - 1);
        strncat(names, who, sizeof names - strlen(names) - 1);
    }
    if (names[0]) {
        snprintf(text, sizeof text, "Will grow with rest: %s.", names);
        y += kd_dialog_text(0, 15, x, y, KD_COL_GOOD, text);
    } else {
        y += kd_dialog_text(0, 15, x, y, KD_COL_TEXT_DIM, "Rest heals, and restores a caller's focus.");
    }
    y += 14;
    char why[160];
    // why receives the reason rest is refused, used at the bottom.
    bool can = kd_rest_can(g, why, sizeof why);
    kd_text_draw(1, 15, x, y, KD_COL_TEXT, "Hours (press the number)");
    y += 28;
    // Each choice with the meals it would eat under it; the line below tells
    // the one under the pointer, or a night's rest until dawn.
    int chosen = 0, told = KD_REST_UNTIL_DAWN;
    for (int h = 1; h <= 9; h++) {
        char label[12];  // room for any int, so the compiler sees no cut
        snprintf(label, sizeof label, "%d", h);
        // Nine buttons, 40 wide and 47 apart, span 416 px of the 432 inside.
        KdRect b = {x + (h - 1) * 47.0f, y, 40, 34};
        if (kd_ui_hover(b)) told = h;
        // Buttons are drawn even when rest is refused, but clicks are ignored then.
        if (kd_button(b, label, false, 0) && can) chosen = h;
        // The label buffer is reused for the meal count shown under each button.
        snprintf(label, sizeof label, "%d", kd_rest_meals(g, h));
        kd_text_centred(0, 12, KdRect{b.x, b.y + b.h + 2, b.w, 16}, KD_COL_TEXT_DIM, label);
    }
    y += 58;
    // Parallel arrays; the keys 'd' and 'k' match what rest_input accepts.
    static const int lengths[2] = {KD_REST_UNTIL_DAWN, KD_REST_UNTIL_DUSK};
    static const char *const labels[2] = {"Until dawn  (D)", "Until dusk  (K)"};
    static const char keys[2] = {'d', 'k'};
    for (int i = 0; i < 2; i++) {
        KdRect b = {x + 216.0f * i, y, 200, 34};
        if (kd_ui_hover(b)) told = lengths[i];
        if (kd_button(b, labels[i], false, keys[i]) && can) chosen = lengths[i];
        int hours = kd_rest_hours(g, lengths[i]);
        meals_words(kd_rest_meals(g, lengths[i]), words, sizeof words);
        snprintf(text, sizeof text, "%d hour%s, %s", hours, hours == 1 ? "" : "s", words);
        kd_text_centred(0, 12, KdRect{b.x, b.y + b.h + 2, b.w, 16}, KD_COL_TEXT_DIM, text);
    }
    y += 60;
    // The summary line describes told: a hovered choice, or until dawn.
    int hours = kd_rest_hours(g, told), eats = kd_rest_meals(g, told);
    meals_words(eats, words, sizeof words);
    const char *length_name = told == KD_REST_UNTIL_DAWN ? "until dawn" : told == KD_REST_UNTIL_DUSK ? "until dusk" : nullptr;
    // With no food, that message replaces any count.
    if (meals == 0)
        snprintf(text, sizeof text, "There is no food to eat while you rest.");
    else if (length_name)
        snprintf(text, sizeof text, "Resting %s (%d hour%s) eats %s of the %d carried.", length_name, hours,
                 hours == 1 ? "" : "s", words, meals);
    else
        snprintf(text, sizeof text, "Resting %d hour%s eats %s of the %d carried.", hours, hours == 1 ? "" : "s", words,
                 meals);
    y += kd_dialog_text(0, 14, x, y, KD_COL_TEXT, text) + 10;
    if (can) kd_dialog_text(0, 13, x, y, KD_COL_TEXT_DIM, "Esc: not now.");
    else kd_dialog_text(0, 14, x, y, KD_COL_DANGER, why[0] ? why : "You cannot rest here now.");
    // Resting waits until the whole panel has been drawn, then closes it.
    if (chosen) rest_for(app, chosen);
}

bool rest_input(App *app, const InputEvent *ev) {
    if (ev->kind != KD_IN_KEY || ev->repeat || !app->game) return false;
    // When rest is refused, keys go unhandled so they can go elsewhere.
    if (!kd_rest_can(app->game, nullptr, 0)) return false;
    uint32_t k = ev->key;
    // SDL key codes for digits are their ASCII values, so '4' rests 4 hours.
    if (k >= '1' && k <= '9') {
        rest_for(app, (int)(k - '0'));
        return true;
    }
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) {
        // Keypad codes run in order, so KP_1 gives 1 and KP_9 gives 9.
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

// No open or close; everything is read fresh on each frame.
const PanelDef kd_panel_rest = {"Rest", nullptr, rest_draw, rest_input, nullptr, false};
