// The panel machinery: the table of panels, the dialog frame, buttons and
// item slots. Each panel has its own file under panels/.
#include "kd_panels.h"
#include "kd_screens.h"
#include "kd_hud.h"
#include "kd_input.h"
#include "kd_sound.h"
#include "kd_sprites.h"
#include "kd_terrain.h"
#include "kd_text.h"
#include "kd_ui.h"
#include "kd_view.h"
#include "present/kd_app_record.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_map.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include <SDL3/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Shorthand for the shared UI state that the panel helpers below read and write.
UiState &U() { return *kd_ui_mut(); }

// ------------------------------------------------------------ the table

const PanelDef panel_items = {"Items", kd_items_open, kd_items_draw, kd_items_input, kd_items_close, false};

}  // namespace

// Maps a panel ID to its row. The Items row is built in this file from the kd_items_* functions,
// and any ID without a case gives null, so a caller has to check before using the row.
const PanelDef *kd_panel_def(int id) {
    switch (id) {
    case KD_PANEL_MENU: return &kd_panel_menu;
    case KD_PANEL_HELP: return &kd_panel_help;
    case KD_PANEL_SAVE: return &kd_panel_save;
    case KD_PANEL_LOAD: return &kd_panel_load;
    case KD_PANEL_ITEMS: return &panel_items;
    case KD_PANEL_MAP: return &kd_panel_map;
    case KD_PANEL_GET: return &kd_panel_get;
    case KD_PANEL_CRAFT: return &kd_panel_craft;
    case KD_PANEL_INVOKE: return &kd_panel_invoke;
    case KD_PANEL_REST: return &kd_panel_rest;
    case KD_PANEL_LEVEL: return &kd_panel_level;
    case KD_PANEL_TALK: return &kd_panel_talk;
    case KD_PANEL_JOURNAL: return &kd_panel_journal;
    case KD_PANEL_BARTER: return &kd_panel_barter;
    case KD_PANEL_OPTIONS: return &kd_panel_options;
    case KD_PANEL_TITLE: return &kd_panel_title;
    case KD_PANEL_NEW_HERO: return &kd_panel_new_hero;
    case KD_PANEL_INTRO: return &kd_panel_intro;
    case KD_PANEL_DEFEAT: return &kd_panel_defeat;
    case KD_PANEL_ENDING: return &kd_panel_ending;
    default: return nullptr;
    }
}

// Centres a w by h dialog in a 960 by 576 area: a 400 by 300 dialog sits at 280, 138.
KdRect kd_dialog_rect(float w, float h) { return KdRect{(960 - w) / 2, (576 - h) / 2, w, h}; }

namespace {

struct DialogBody {
    KdRect r;
    const char *title;
};

// Paints the frame: an outer border, a panel inset by 6 with a bevel just outside it, and, only
// when there is a title, the title fitted to the width less 44 and a one-unit rule under it at 52.
void paint_dialog_body(void *user) {
    const DialogBody *d = (const DialogBody *)user;
    KdRect r = d->r;
    kd_panel_fill(r, KD_COL_BORDER);
    kd_bevel(r, 1.5f, true);
    kd_panel_fill(KdRect{r.x + 6, r.y + 6, r.w - 12, r.h - 12}, KD_COL_PANEL);
    kd_bevel(KdRect{r.x + 5, r.y + 5, r.w - 10, r.h - 10}, 1.5f, false);
    if (!d->title) return;
    kd_text_draw_fit(2, 26, r.x + 22, r.y + 14, r.w - 44, KD_COL_TEXT_BRIGHT, d->title);
    kd_fill_rect(KdRect{r.x + 20, r.y + 52, r.w - 40, 1}, KD_COL_BORDER);
}

// Fills outer but for the hole: the four bands around it. A translucent fill
// blends every pixel it covers, and under a dialog's opaque body that work
// would only be painted over.
void fill_around(KdRect outer, KdRect hole, uint32_t colour) {
    // The part of the hole that lies inside outer; when the two do not overlap at all, the whole
    // of outer is filled.
    float x0 = std::max(outer.x, hole.x), y0 = std::max(outer.y, hole.y);
    float x1 = std::min(outer.x + outer.w, hole.x + hole.w), y1 = std::min(outer.y + outer.h, hole.y + hole.h);
    if (x1 <= x0 || y1 <= y0) {
        kd_fill_rect(outer, colour);
        return;
    }
    // The top and bottom bands take the full width and the side bands only the height between
    // them, so no pixel is covered, and blended, twice.
    const KdRect bands[4] = {
        {outer.x, outer.y, outer.w, y0 - outer.y},
        {outer.x, y1, outer.w, outer.y + outer.h - y1},
        {outer.x, y0, x0 - outer.x, y1 - y0},
        {x1, y0, outer.x + outer.w - x1, y1 - y0},
    };
    for (const KdRect &b : bands)
        if (b.w > 0 && b.h > 0) kd_fill_rect(b, colour);
}

}  // namespace

namespace {
// Starts as the whole canvas, so text drawn before any dialog frame wraps at the canvas's right
// edge less the margin.
KdRect dialog_now = {0, 0, KD_CANVAS_W, KD_CANVAS_H};
}

KdRect kd_dialog_shown(void) { return dialog_now; }

float kd_dialog_text(int face, float size, float x, float y, uint32_t colour, const char *text) {
    // The same margin on the right as the frame keeps on the left.
    float right = dialog_now.x + dialog_now.w - 22;
    // The width runs from x to the margin: with a frame at x 280 and width 400, text starting at
    // 302 gets 356 units.
    return kd_text_wrapped(face, size, x, y, right - x, colour, text, true, 0);
}

void kd_dialog_frame(KdRect r, const char *title) {
    // Recorded first, so kd_dialog_text calls made after this frame wrap inside it.
    dialog_now = r;
    // The dim over the world and the shadow, around the body that covers the rest.
    fill_around(KD_RECT_WORLD, r, 0x99080506u);
    // The shadow box reaches 2 left of the body, 6 right and 10 below. Its top edge lies 4 inside
    // the body and is cut out with the hole, so only the left, right and lower rims show.
    fill_around(KdRect{r.x - 2, r.y + 4, r.w + 8, r.h + 6}, r, KD_COL_SHADE);
    // The body is the same every frame while the dialog and its title stay.
    uint64_t key = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { key = (key ^ v) * 1099511628211ull; };
    mix((uint64_t)r.x);
    mix((uint64_t)r.y);
    mix((uint64_t)r.w);
    mix((uint64_t)r.h);
    for (const char *c = title ? title : ""; *c; c++) mix((uint8_t)*c);
    DialogBody body = {r, title};
    kd_cached_picture(r, key, paint_dialog_body, &body);
}

bool kd_button(KdRect r, const char *label, bool active, char key) {
    bool hovered = kd_ui_hover(r);
    kd_fill_rect(r, active ? KD_COL_ACCENT : hovered ? KD_COL_BORDER : KD_COL_DARK);
    KdRect face = {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
    kd_fill_rect(face, active ? KD_COL_ACCENT_DIM : hovered ? 0xff3c505eu : KD_COL_PANEL_LIGHT);
    kd_bevel(face, 1.5f, false);
    // Starts at 17, 15 or 13 by the button's height and shrinks one point at a time, down to 9,
    // while the label is wider than the face less 8.
    float size = r.h >= 40 ? 17 : r.h >= 30 ? 15 : 13;
    while (size > 9 && kd_text_measure(1, size, label) > r.w - 8) size -= 1;
    // Shrinking may not be enough (the built-in font has a least size).
    char fitted[160];
    // Fits the label into that width at the chosen size, into a copy of at most 160 bytes; the
    // returned width centres the text.
    float w = kd_text_fit(1, size, label, r.w - 8, fitted, sizeof fitted);
    float x = r.x + (r.w - w) / 2, y = r.y + (r.h - kd_text_line_height(1, size)) / 2;
    kd_text_draw(1, size, x, y, active ? 0xffffffffu : KD_COL_TEXT, fitted);
    // From here the letter is sought in the text as drawn, so its offset matches what is on
    // screen.
    label = fitted;
    if (key) {
        // The key's letter is shown in the accent colour where it first appears.
        char up = (char)(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
        char low = (char)(up >= 'A' && up <= 'Z' ? up - 'A' + 'a' : up);
        const char *at = strchr(label, up);
        if (!at) at = strchr(label, low);
        if (at) {
            float ox = kd_text_measure_n(1, size, label, (int)(at - label));
            kd_text_draw_n(1, size, x + ox, y, KD_COL_ACCENT, at, 1);
        }
    }
    if (hovered) kd_cursor_want(KD_CURSOR_HAND);
    // True only when kd_ui_click reports button 1 on the rectangle; the click sound plays then.
    if (!kd_ui_click(r, 1)) return false;
    kd_sound_play(KD_SND_CLICK);
    return true;
}

void kd_item_slot(KdRect r, int item, int count, bool chosen, bool hovered) {
    // kd_round_rect trims these radii to 2 unless the slot is a square of 16 or less.
    kd_round_rect(r, 6, chosen ? KD_COL_ACCENT : hovered ? KD_COL_ACCENT_DIM : KD_COL_BORDER);
    kd_round_rect(KdRect{r.x + 1.5f, r.y + 1.5f, r.w - 3, r.h - 3}, 5, chosen ? 0xff1a2634u : KD_COL_PANEL_LIGHT);
    const ItemDef *d = kd_item_def(item);
    // An unknown item leaves the slot empty, with no count. An item with no sprite, or one that is
    // not found, still shows its count, and a count of 1 shows no number.
    if (!d) return;
    int s = d->sprite ? kd_sprite_find(d->sprite) : -1;
    App *app = kd_ui_app();
    if (s >= 0) kd_sprite_draw(s, KdRect{r.x + 4, r.y + 4, r.w - 8, r.h - 8}, 0xffffffffu, false, app ? app->clock_ms : 0);
    if (count >= 2) {
        char n[16];
        snprintf(n, sizeof n, "%d", count);
        float w = kd_text_measure(1, 12, n) + 6;
        KdRect b = {r.x + r.w - w - 2, r.y + r.h - 16, w, 14};
        kd_round_rect(b, 4, 0xdc1b242au);
        kd_text_centred(1, 12, b, KD_COL_TEXT, n);
    }
}

// kd_ui_open may leave another panel open. The map, tile and choice are set only when Get did
// become the panel.
void kd_panel_get_open(App *app, int map, int x, int y) {
    UiState &ui = U();
    kd_ui_open(KD_PANEL_GET);
    if (ui.panel != KD_PANEL_GET) return;
    ui.get_map = map;
    ui.get_tile = kd_pos_make(x, y);
    ui.get_choice = 0;
    (void)app;
}

// As with Get, the mode is set only when Items did open.
void kd_panel_items_open_mode(App *app, int mode) {
    (void)app;
    kd_ui_open(KD_PANEL_ITEMS);
    UiState &ui = U();
    if (ui.panel == KD_PANEL_ITEMS) ui.items_mode = mode;
}
