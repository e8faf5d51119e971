// The Craft panel: the recipes the crafter knows, what the chosen one needs,
// and how many to make.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_sound.h"
#include "present/kd_sprites.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_app_record.h"
#include "skills/kd_craft.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "content/kd_items.h"
#include "content/kd_recipes.h"
#include "core/kd_game.h"
#include "core/kd_map.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>

namespace {

// LINE_H is the height of one list line in pixels, and each row is drawn 4 pixels shorter to leave
// a gap; LIST_W is the width of the recipe column, and the details of the chosen recipe start 24
// pixels to its right.
constexpr float LINE_H = 44, LIST_W = 330;
// The largest batch the minus and plus buttons and the Left/Right keys allow; the count never goes
// below 1.
constexpr int COUNT_MAX = 20;

// Fills out with the ids of the recipes the game says are known, in id order, and returns how many
// there are; out must hold KD_RC_COUNT entries.
int known_list(const Game *g, int *out) {
    int n = 0;
    for (int r = 0; r < KD_RC_COUNT; r++)
        if (kd_recipe_known(g, r)) out[n++] = r;
    return n;
}

// The scroll kept inside the list; when the chosen line has changed since the
// last frame (a key, a click), the scroll follows it into view. Otherwise
// the wheel and the scrollbar move the view freely.
int followed_choice = -1;

// Clamps the choice to 0..n-1 first, so a list that shrank since the last frame never leaves the
// choice past its end.
void keep_in_view(UiState &ui, int n, int visible) {
    if (ui.craft_choice >= n) ui.craft_choice = n - 1;
    if (ui.craft_choice < 0) ui.craft_choice = 0;
    if (ui.craft_choice != followed_choice) {
        if (ui.craft_scroll > ui.craft_choice) ui.craft_scroll = ui.craft_choice;
        if (ui.craft_choice >= ui.craft_scroll + visible) ui.craft_scroll = ui.craft_choice - visible + 1;
        followed_choice = ui.craft_choice;
    }
    // This clamp runs on every call. When the list is shorter than the view, n - visible is
    // negative (5 recipes in 9 lines gives -4), and the next line raises it to 0.
    if (ui.craft_scroll > n - visible) ui.craft_scroll = n - visible;
    if (ui.craft_scroll < 0) ui.craft_scroll = 0;
}

// Queues a craft of recipe r for the current batch count. A count of 0 or less is sent as 1, and
// COUNT_MAX keeps the count inside int16_t.
void make(App *app, int r) {
    UiState &ui = *kd_ui_mut();
    Action a = kd_action(KD_V_CRAFT);
    a.arg = (int16_t)r;
    a.count = (int16_t)(ui.craft_count < 1 ? 1 : ui.craft_count);
    kd_ui_perform(app, &a);
}

// Returns "?" for an item with no definition, so the labels built from it always have text.
const char *item_name(int item) {
    const ItemDef *d = kd_item_def(item);
    return d ? d->name : "?";
}

// Draws nothing when the item has no definition or no sprite, or when the sprite cannot be found.
// The tint defaults to opaque white; the list passes a partly transparent white to dim recipes
// that cannot be made now.
void draw_item_sprite(App *app, int item, KdRect r, uint32_t tint = 0xffffffffu) {
    const ItemDef *d = kd_item_def(item);
    int sp = d && d->sprite ? kd_sprite_find(d->sprite) : -1;
    if (sp >= 0) kd_sprite_draw(sp, r, tint, false, app->clock_ms);
}

// The line of a recipe in the list: what it makes and how many, and, where
// another recipe of the list makes a thing of the same name, what this one
// is made from ("torch  x1 - stick, tallow").
void recipe_line(const int *list, int n, int rid, char *out, int size) {
    // The line starts as "name  xN". snprintf returns the length it would have written, so len can
    // grow past size when the text is cut.
    const Recipe *rc = kd_recipe(rid);
    const char *name = item_name(rc->out);
    int len = snprintf(out, (size_t)size, "%s  x%d", name, kd_recipe_out_count(rc));
    // A twin is another known recipe whose output has the same name. Only then are the inputs
    // added, so two torch recipes can be told apart.
    bool twin = false;
    for (int i = 0; i < n && !twin; i++)
        twin = list[i] != rid && strcmp(item_name(kd_recipe(list[i])->out), name) == 0;
    if (!twin) return;
    const char *sep = " - ";
    // Empty input slots (item 0) add nothing. Once the text has been cut (len >= size) or snprintf
    // fails (len < 0), the rest of the inputs are skipped, so out + len never points past the
    // buffer. The first input follows " - " and each later one follows ", ".
    for (const RecipeInput &in : rc->in) {
        if (!in.item || len < 0 || len >= size) continue;
        len += snprintf(out + len, (size_t)(size - len), "%s%s", sep, item_name(in.item));
        sep = ", ";
    }
}

// The mark of a recipe that can be made now: a green badge with a tick.
void ready_mark(float cx, float cy) {
    // An 8-pixel green disc with three dark bars placed around its centre that together draw the
    // tick.
    kd_disc(cx, cy, 8, KD_COL_GOOD);
    kd_fill_rect(KdRect{cx - 4.5f, cy - 0.5f, 3, 2.5f}, KD_COL_DARK);
    kd_fill_rect(KdRect{cx - 2, cy + 0.5f, 2.5f, 2.5f}, KD_COL_DARK);
    kd_fill_rect(KdRect{cx, cy - 3.5f, 2.5f, 5}, KD_COL_DARK);
}

void craft_open(App *) {
    UiState &ui = *kd_ui_mut();
    // The batch count is reset to 1 each time the panel opens. The chosen line is kept from the
    // last time, but raised to 0 if it is still -1.
    ui.craft_count = 1;
    if (ui.craft_choice < 0) ui.craft_choice = 0;
    // Setting this to -1 makes the next keep_in_view call see a changed choice, so the line kept
    // from last time is scrolled into view.
    followed_choice = -1;
}

void craft_draw(App *app) {
    UiState &ui = *kd_ui_mut();
    Game *g = app->game;
    KdRect r = KD_RECT_LARGE_PANEL;
    kd_dialog_frame(r, "Craft");
    // The recipe list needs both a game and an actor. Without either, or when no recipe is known,
    // only the hint is drawn.
    const Entity *e = g ? kd_game_actor(g) : nullptr;
    int list[KD_RC_COUNT];
    int n = g ? known_list(g, list) : 0;
    if (!e || n == 0) {
        kd_text_draw(0, 15, r.x + 24, r.y + 70, KD_COL_TEXT_DIM,
                     "You know no recipes yet. People who make things may teach you.");
        return;
    }
    float top = r.y + 58, bottom = r.y + r.h - 48;
    // The number of whole lines that fit between the title and the footer. For example, a span of
    // 400 pixels holds 400 / 44 = 9 lines.
    int visible = (int)((bottom - top) / LINE_H);
    keep_in_view(ui, n, visible);
    // Batch counts below 1 are raised to 1 here as well.
    if (ui.craft_count < 1) ui.craft_count = 1;

    // The list: what can be made now in bright words with its mark, the rest dim.
    uint8_t codes[KD_RC_COUNT];
    // codes is indexed by recipe id, not by list position, so it is read as codes[list[line]].
    kd_craft_check_all(g, e, codes);
    // The text column leaves 44 pixels on the left for the sprite and 26 on the right for the
    // ready mark, which leaves 260 pixels.
    const float text_w = LIST_W - 44 - 26;
    for (int k = 0; k < visible && ui.craft_scroll + k < n; k++) {
        int line = ui.craft_scroll + k;
        const Recipe *rc = kd_recipe(list[line]);
        KdRect row = {r.x + 18, top + k * LINE_H, LIST_W, LINE_H - 4};
        bool hov = kd_ui_hover(row);
        if (line == ui.craft_choice) kd_round_rect(row, 6, KD_COL_ACCENT_DIM);
        else if (hov) kd_round_rect(row, 6, KD_COL_HOVER_ROW);
        if (hov) kd_cursor_want(KD_CURSOR_HAND);
        bool can = codes[list[line]] == KD_CRAFT_OK;
        draw_item_sprite(app, rc->out, KdRect{row.x + 4, row.y + 4, 32, 32}, can ? 0xffffffffu : 0x90ffffffu);
        char text[160];
        recipe_line(list, n, list[line], text, sizeof text);
        // A long line is set smaller before it is cut, and shown whole under the pointer.
        float size = kd_text_measure(0, 15, text) <= text_w ? 15 : 13;
        uint32_t col = can ? KD_COL_TEXT_BRIGHT : kd_col_alpha(KD_COL_TEXT_DIM, 190);
        // The smaller size sits one pixel lower, so both sizes stay centred in the row.
        kd_text_draw_fit(0, size, row.x + 44, row.y + (size == 15 ? 11 : 12), text_w, col, text);
        // The tooltip appears only when the text is still wider than the column at the size it was
        // drawn.
        if (hov && kd_text_measure(0, size, text) > text_w) kd_tooltip_set(text);
        if (can) ready_mark(row.x + row.w - 16, row.y + row.h / 2);
        // Clicking a different line picks it and resets the batch to 1. Clicking the line that is
        // already chosen keeps the count.
        if (kd_ui_click(row, 1) && ui.craft_choice != line) {
            ui.craft_choice = line;
            ui.craft_count = 1;
        }
    }
    KdRect list_area = {r.x + 18, top, LIST_W, visible * LINE_H - 4};
    if (ui.in.wheel != 0 && kd_ui_hover(list_area)) {
        // A positive wheel value moves the view up one line and a negative one moves it down. The
        // view is then clamped exactly as keep_in_view does.
        ui.craft_scroll -= ui.in.wheel > 0 ? 1 : -1;
        if (ui.craft_scroll > n - visible) ui.craft_scroll = n - visible;
        if (ui.craft_scroll < 0) ui.craft_scroll = 0;
    }
    KdRect track = {list_area.x + list_area.w + 7, list_area.y, KD_SCROLLBAR_W, list_area.h};
    // The scrollbar returns a float position. Adding 0.5 before the cast rounds it to the nearest
    // whole line, since the value is never negative.
    ui.craft_scroll = (int)(kd_scrollbar(track, (float)n, (float)visible, (float)ui.craft_scroll) + 0.5f);

    // The chosen recipe.
    int rid = list[ui.craft_choice];
    const Recipe *rc = kd_recipe(rid);
    float x = r.x + 18 + LIST_W + 24, y = top;
    draw_item_sprite(app, rc->out, KdRect{x, y, 40, 40});
    char text[128];
    snprintf(text, sizeof text, "%s  x%d", item_name(rc->out), kd_recipe_out_count(rc));
    // The title is fitted to the width left between x + 50 and 22 pixels short of the panel's
    // right edge.
    kd_text_draw_fit(1, 17, x + 50, y + 9, r.x + r.w - 22 - (x + 50), KD_COL_TEXT_BRIGHT, text);
    y += 52;
    kd_text_draw(1, 15, x, y, KD_COL_TEXT, "Needs");
    y += 24;
    for (const RecipeInput &in : rc->in) {
        if (!in.item) continue;
        // An input with a count of 0 needs one item. The line turns red when the actor carries
        // fewer than it needs.
        int need = in.count ? in.count : 1, have = kd_inv_count(e, in.item);
        snprintf(text, sizeof text, "%d %s  (have %d)", need, item_name(in.item), have);
        kd_text_draw(0, 15, x + 12, y, have < need ? KD_COL_DANGER : KD_COL_TEXT, text);
        y += 22;
    }
    if (rc->tool) {
        snprintf(text, sizeof text, "Tool: %s", item_name(rc->tool));
        kd_text_draw(0, 15, x, y + 4, kd_craft_has_tool(e, rc->tool) ? KD_COL_TEXT : KD_COL_DANGER, text);
        y += 26;
    }
    // A raft always shows water as its place, whatever its place field holds.
    if (rc->place == KD_PLACE_WATER || rc->out == KD_I_RAFT) {
        kd_text_draw(0, 15, x, y + 4, KD_COL_TEXT, "Beside: water");
        y += 26;
    } else if (rc->place) {
        // A place id outside the object table, or one without a name, is shown as "a work place".
        const char *where = rc->place < KD_O_COUNT && kd_object_defs[rc->place].name ? kd_object_defs[rc->place].name
                                                                                     : "a work place";
        snprintf(text, sizeof text, "Beside: %s", where);
        kd_text_draw(0, 15, x, y + 4, KD_COL_TEXT, text);
        y += 26;
    }
    // A recipe is always shown as taking at least one turn, and "turn" gets an s for any number
    // but 1.
    int turns = rc->turns < 1 ? 1 : rc->turns;
    snprintf(text, sizeof text, "Takes %d turn%s.", turns, turns == 1 ? "" : "s");
    kd_text_draw(0, 15, x, y + 4, KD_COL_TEXT_DIM, text);
    y += 34;
    char why[160];
    // kd_dialog_text returns how far down it wrote, so the next line starts after the message
    // however many lines it wraps to.
    if (kd_craft_missing(g, e, rid, why, sizeof why) != KD_CRAFT_OK) y += kd_dialog_text(0, 14, x, y, KD_COL_DANGER, why);
    else y += kd_dialog_text(0, 14, x, y, KD_COL_GOOD, "Everything is at hand.");
    y += 10;

    // Batch count and the Make button.
    if (kd_button(KdRect{x, y, 36, 32}, "-", false, 0) && ui.craft_count > 1) ui.craft_count--;
    snprintf(text, sizeof text, "%d", ui.craft_count);
    kd_text_draw(1, 17, x + 50, y + 6, KD_COL_TEXT_BRIGHT, text);
    if (kd_button(KdRect{x + 80, y, 36, 32}, "+", false, 0) && ui.craft_count < COUNT_MAX) ui.craft_count++;
    if (kd_button(KdRect{x + 140, y, 110, 32}, "Make", false, 0)) make(app, rid);

    kd_text_draw(0, 13, r.x + 22, r.y + r.h - 36, KD_COL_TEXT_DIM, "Up/Down choose   Enter make");
    // The legend is right-aligned 24 pixels from the panel edge. Its mark sits 14 pixels left of
    // the text, centred on the text's line height.
    float legend = r.x + r.w - 24 - kd_text_measure(0, 13, "can be made now");
    ready_mark(legend - 14, r.y + r.h - 36 + kd_text_line_height(0, 13) / 2);
    kd_text_draw(0, 13, legend, r.y + r.h - 36, KD_COL_TEXT_DIM, "can be made now");
}

bool craft_input(App *app, const InputEvent *ev) {
    // Only key events are handled, and only with a game loaded. When no recipe is known the key is
    // passed on unhandled.
    if (ev->kind != KD_IN_KEY || !app->game) return false;
    UiState &ui = *kd_ui_mut();
    int list[KD_RC_COUNT];
    int n = known_list(app->game, list);
    if (n == 0) return false;
    switch (ev->key) {
    case SDLK_UP: case SDLK_KP_8:
        // Moving the choice resets the batch to 1, the same as a click does. The choice stops at
        // the first and last line.
        if (ui.craft_choice > 0) ui.craft_choice--, ui.craft_count = 1;
        return true;
    case SDLK_DOWN: case SDLK_KP_2:
        if (ui.craft_choice < n - 1) ui.craft_choice++, ui.craft_count = 1;
        return true;
    case SDLK_RIGHT: case SDLK_KP_6:
        if (ui.craft_count < COUNT_MAX) ui.craft_count++;
        return true;
    case SDLK_LEFT: case SDLK_KP_4:
        if (ui.craft_count > 1) ui.craft_count--;
        return true;
    case SDLK_RETURN: case SDLK_KP_ENTER:
        // Held-down repeats are swallowed, so keeping Enter pressed crafts only once.
        if (ev->repeat) return true;
        // The range check matters because the choice is only clamped while drawing, and the list
        // may have changed since then.
        if (ui.craft_choice >= 0 && ui.craft_choice < n) make(app, list[ui.craft_choice]);
        return true;
    // K, the key the help lists for Craft, also closes the panel.
    case 'k':
        if (ev->repeat) return true;
        kd_ui_close();
        return true;
    default: return false;
    }
}

}  // namespace

const PanelDef kd_panel_craft = {"Craft", craft_open, craft_draw, craft_input, nullptr, false};
