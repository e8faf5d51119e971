// The Invoke panel: the rites the shown member knows, what each costs and
// reaches, the offering carried, the chance the song holds, and why a rite
// cannot be sung now. A rite sung on the singer is sung at once; one that
// reaches further asks for its tile.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_sound.h"
#include "present/kd_sprites.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_app_record.h"
#include "skills/kd_rites.h"
#include "rules/kd_action.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include <SDL3/SDL.h>
#include <cstdio>

namespace {

// The panel is 560 pixels wide. The list starts 92 pixels down, followed by an 84-pixel detail
// area and a 36-pixel footer.
constexpr float WIDTH = 560, ROW_H = 42, LIST_TOP = 92, DETAIL_H = 84, FOOT_H = 36;
constexpr int ROWS_SHOWN = 8;

// Rite ids start at 1, so id 0 is never listed. A null entity gives an empty list.
int known_list(const Entity *e, int *out) {
    int n = 0;
    for (int r = 1; e && r < KD_RITE_COUNT; r++)
        if (e->rites & KD_RITE_BIT(r)) out[n++] = r;
    return n;
}

// Returns n, or 8 when n is larger.
int rows_shown(int n) { return n < ROWS_SHOWN ? n : ROWS_SHOWN; }

// A list of n rites fits the world rectangle: at most eight lines show at once.
KdRect panel_rect(const Entity *e, int n) {
    // A member who is not a caller, or who knows no rites, gets a short 150-pixel dialog.
    // Otherwise the height is 92 + lines * 42 + 120; three rites give 338.
    if (!e || !(e->flags & KD_EF_CALLER) || n == 0) return kd_dialog_rect(WIDTH, 150);
    return kd_dialog_rect(WIDTH, LIST_TOP + rows_shown(n) * ROW_H + DETAIL_H + FOOT_H);
}

// The chosen line followed into view when it has changed since the last
// frame; otherwise the wheel and the scrollbar move the view freely.
int followed_choice = -1;

void keep_in_view(UiState &ui, int n) {
    if (ui.invoke_choice >= n) ui.invoke_choice = n - 1;
    if (ui.invoke_choice < 0) ui.invoke_choice = 0;
    // When the choice has changed, the view moves to show it. For example, with choice 10 and
    // scroll 0 the scroll becomes 10 - 8 + 1 = 3.
    if (ui.invoke_choice != followed_choice) {
        if (ui.invoke_scroll > ui.invoke_choice) ui.invoke_scroll = ui.invoke_choice;
        if (ui.invoke_choice >= ui.invoke_scroll + ROWS_SHOWN) ui.invoke_scroll = ui.invoke_choice - ROWS_SHOWN + 1;
        followed_choice = ui.invoke_choice;
    }
    // The clamp uses rows_shown(n), so a list shorter than eight lines always sits at scroll 0.
    if (ui.invoke_scroll > n - rows_shown(n)) ui.invoke_scroll = n - rows_shown(n);
    if (ui.invoke_scroll < 0) ui.invoke_scroll = 0;
}

void target_words(const RiteDef *d, char *buf, size_t size) {
    // Range 0 means the rite is sung on the singer. Otherwise the count gets an s for any number
    // but 1, as in "reaches 3 tiles".
    if (d->range == 0) snprintf(buf, size, "on yourself");
    else snprintf(buf, size, "reaches %d tile%s", d->range, d->range == 1 ? "" : "s");
}

// Sings at once, or asks for the tile; a rite that cannot be sung now says so
// and why.
void sing(App *app, Entity *e, int rite) {
    Game *g = app->game;
    char why[160];
    // When the rite cannot be sung, the reason filled in by kd_rite_can is logged under a general
    // line, and the cancel sound plays.
    if (!kd_rite_can(g, e, rite, why, sizeof why)) {
        kd_log(g, KD_LK_PLAIN, "That rite cannot be sung now.");
        kd_log(g, KD_LK_PLAIN, "%s", why);
        kd_sound_play(KD_SND_CANCEL);
        return;
    }
    const RiteDef *d = kd_rite_def(rite);
    // An aimed rite hands its id and range to tile targeting, and the action is not performed
    // here.
    if (d->aimed) {
        char prompt[96];
        snprintf(prompt, sizeof prompt, "%s - on whom?", d->name);
        kd_ui_target_arg(app, KD_V_INVOKE, e, rite, d->range, prompt);
        return;
    }
    // A rite that is not aimed closes the panel first and is then sung on the singer's own tile.
    kd_ui_close();
    Action a = kd_action(KD_V_INVOKE);
    a.actor = kd_entity_id(g, e);
    a.arg = (int16_t)rite;
    a.target = e->pos;
    kd_ui_perform(app, &a);
}

// Unlike Craft, the choice and scroll go back to the top every time the panel opens.
void invoke_open(App *) {
    UiState &ui = *kd_ui_mut();
    ui.invoke_choice = 0;
    ui.invoke_scroll = 0;
}

void draw_row(App *app, const Entity *e, int rite, KdRect row, bool chosen, bool hovered) {
    const RiteDef *d = kd_rite_def(rite);
    if (chosen) kd_round_rect(row, 6, KD_COL_ACCENT_DIM);
    else if (hovered) kd_round_rect(row, 6, KD_COL_HOVER_ROW);
    int sp = kd_sprite_find(d->icon);
    if (sp >= 0) kd_sprite_draw(sp, KdRect{row.x + 5, row.y + 3, 32, 32}, 0xffffffffu, false, app->clock_ms);
    // A single check decides all the colours: the name is bright only when the rite can be sung,
    // and the focus cost turns red only when focus is what is missing.
    int code = kd_rite_check(app->game, e, rite, nullptr, 0);
    float x = row.x + 46, right = row.x + row.w - 10;
    char text[160];
    kd_text_draw(1, 15, x, row.y + 3, code == KD_RITE_WHY_OK ? KD_COL_TEXT_BRIGHT : KD_COL_TEXT_DIM, d->name);
    snprintf(text, sizeof text, "%d focus", d->focus);
    kd_text_right(0, 14, right, row.y + 4, code == KD_RITE_WHY_NO_FOCUS ? KD_COL_DANGER : KD_COL_FOCUS, text);
    float focus_w = kd_text_measure(0, 14, text);
    snprintf(text, sizeof text, "chance %d%%", kd_rite_chance(e, rite));
    // The chance is right-aligned 24 pixels left of the focus cost, using the cost's measured
    // width.
    kd_text_right(0, 13, right - focus_w - 24, row.y + 5, KD_COL_TEXT_DIM, text);
    // What it reaches, then the offering: red when there is none to give.
    char reach[32];
    target_words(d, reach, sizeof reach);
    snprintf(text, sizeof text, "%s   ", reach);
    // The width returned for the reach text, including its three trailing spaces, sets where the
    // offering text starts.
    float w = kd_text_draw(0, 13, x, row.y + 21, KD_COL_TEXT, text);
    const ItemDef *it = kd_item_def(d->needs);
    int have = kd_rite_offerings(e, rite);
    snprintf(text, sizeof text, "offering: %s (have %d)", it ? it->name : "?", have);
    kd_text_draw_fit(0, 13, x + w, row.y + 21, right - x - w, have > 0 ? KD_COL_TEXT : KD_COL_DANGER, text);
}

void invoke_draw(App *app) {
    UiState &ui = *kd_ui_mut();
    Game *g = app->game;
    Entity *e = g ? kd_ui_selected(g) : nullptr;
    int list[KD_RITE_COUNT];
    int n = known_list(e, list);
    KdRect r = panel_rect(e, n);
    kd_dialog_frame(r, "Invoke");
    if (!e) return;
    float x = r.x + 24;
    char text[160], who[KD_NAME_MAX + 8];
    kd_entity_name_cap(e, who, sizeof who);
    // A member who is not a caller sees only their name and an explanation.
    if (!(e->flags & KD_EF_CALLER)) {
        kd_text_draw(1, 16, x, r.y + 64, KD_COL_TEXT_BRIGHT, who);
        kd_dialog_text(0, 15, x, r.y + 96, KD_COL_TEXT_DIM, "Only a caller can sing a rite. This one is not a caller.");
        return;
    }
    snprintf(text, sizeof text, "%s   Focus %d / %d", who, e->fp, e->fp_max);
    kd_text_draw(1, 16, x, r.y + 62, KD_COL_TEXT_BRIGHT, text);
    if (n == 0) {
        kd_text_draw(0, 15, x, r.y + 96, KD_COL_TEXT_DIM, "You know no rites yet.");
        return;
    }
    keep_in_view(ui, n);
    float top = r.y + LIST_TOP;
    int shown = rows_shown(n);
    for (int k = 0; k < shown && ui.invoke_scroll + k < n; k++) {
        int line = ui.invoke_scroll + k;
        // When there are more rites than rows, each row is narrowed by the scrollbar width plus 6,
        // so the scrollbar does not cover it.
        KdRect row = {r.x + 16, top + k * ROW_H, r.w - 32 - (n > shown ? KD_SCROLLBAR_W + 6 : 0), ROW_H - 4};
        bool hov = kd_ui_hover(row);
        if (hov) kd_cursor_want(KD_CURSOR_HAND);
        draw_row(app, e, list[line], row, line == ui.invoke_choice, hov);
        if (kd_ui_click(row, 1)) {
            // The first click only picks a line. A double click on the line already chosen sings
            // it, and the rest of the frame is not drawn.
            if (line == ui.invoke_choice && kd_ui_double_clicked()) {
                sing(app, e, list[line]);
                return;
            }
            ui.invoke_choice = line;
        }
    }
    if (ui.in.wheel != 0 && kd_ui_hover(KdRect{r.x + 16, top, r.w - 32, shown * ROW_H})) {
        // A positive wheel value moves the view up one line, clamped to the same range
        // keep_in_view uses.
        ui.invoke_scroll -= ui.in.wheel > 0 ? 1 : -1;
        if (ui.invoke_scroll > n - shown) ui.invoke_scroll = n - shown;
        if (ui.invoke_scroll < 0) ui.invoke_scroll = 0;
    }
    KdRect track = {r.x + r.w - 16 - KD_SCROLLBAR_W, top, KD_SCROLLBAR_W, shown * ROW_H - 4};
    // Adding 0.5 rounds the scrollbar's float position to the nearest whole line.
    ui.invoke_scroll = (int)(kd_scrollbar(track, (float)n, (float)shown, (float)ui.invoke_scroll) + 0.5f);
    if (n > shown) {
        // Shows the visible range when the list is longer than the view. For example, scroll 8
        // with 20 rites reads "9 - 16 of 20".
        snprintf(text, sizeof text, "%d - %d of %d", ui.invoke_scroll + 1, ui.invoke_scroll + shown, n);
        kd_text_right(0, 12, r.x + r.w - 24, r.y + 66, KD_COL_TEXT_DIM, text);
    }

    // The chosen rite: what it does, and what stands in the way.
    int rite = list[ui.invoke_choice];
    const RiteDef *d = kd_rite_def(rite);
    float y = top + shown * ROW_H + 6;
    kd_fill_rect(KdRect{r.x + 20, y - 4, r.w - 40, 1}, KD_COL_BORDER);
    kd_text_wrapped(0, 14, x, y + 4, r.w - 48, KD_COL_TEXT, d->look, true, 2);
    char why[160];
    // The reason appears in red only when the rite cannot be sung now. Otherwise this area shows
    // only the description.
    if (!kd_rite_can(g, e, rite, why, sizeof why)) kd_text_draw_fit(0, 14, x, y + 46, r.w - 48, KD_COL_DANGER, why);
    kd_text_draw(0, 13, x, r.y + r.h - 36, KD_COL_TEXT_DIM, "Up/Down choose   Enter sing");
}

bool invoke_input(App *app, const InputEvent *ev) {
    if (ev->kind != KD_IN_KEY || !app->game) return false;
    UiState &ui = *kd_ui_mut();
    Entity *e = kd_ui_selected(app->game);
    int list[KD_RITE_COUNT];
    int n = known_list(e, list);
    switch (ev->key) {
    // V, the key the help lists for Invoke, also closes the panel.
    case 'v':
        if (!ev->repeat) kd_ui_close();
        return true;
    case SDLK_UP: case SDLK_KP_8:
        if (ui.invoke_choice > 0) ui.invoke_choice--;
        return true;
    case SDLK_DOWN: case SDLK_KP_2:
        if (ui.invoke_choice < n - 1) ui.invoke_choice++;
        return true;
    case SDLK_RETURN: case SDLK_KP_ENTER:
        // n is checked before e is read: known_list returns 0 for a null entity, so e->flags is
        // only reached when there is an entity. Held-down repeats are swallowed.
        if (ev->repeat || n == 0 || !(e->flags & KD_EF_CALLER)) return true;
        // The range check matters because the choice is only clamped while drawing.
        if (ui.invoke_choice >= 0 && ui.invoke_choice < n) sing(app, e, list[ui.invoke_choice]);
        return true;
    default: return false;
    }
}

}  // namespace

const PanelDef kd_panel_invoke = {"Invoke", invoke_open, invoke_draw, invoke_input, nullptr, false};
