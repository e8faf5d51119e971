// The Map panel: the remembered tiles of the map the leader is on.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_sound.h"
#include "present/kd_sprites.h"
#include "present/kd_terrain.h"
#include "present/kd_text.h"
#include "present/kd_travel.h"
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

// Shorthand for the shared UI state; map_open writes the window (map_x0, map_y0, map_w, map_h) and
// map_picture into it, and map_draw scales and hit-tests against those same fields.
UiState &U() { return *kd_ui_mut(); }

// ------------------------------------------------------------ Map

enum { MAP_SIDE_MIN = 48, MAP_MARGIN = 9, MAP_SCALE_MAX = 12 };

// One RGBA quad per tile of the window, in rows of map_w. It is sized for the largest map side
// squared so that any window fits, and it is refilled on each open before it is handed to
// kd_texture_from_rgba.
uint8_t map_pixels[KD_MAX_MAP_SIDE * KD_MAX_MAP_SIDE * 4];

// Null when there is no leader or kd_game_map_at finds no map. A non-null result therefore means a
// leader exists, which map_open and map_draw rely on.
const MapInstance *map_shown(const Game *g) {
    const Entity *leader = kd_game_leader(g);
    return leader ? kd_game_map_at(g, leader->map) : nullptr;
}

// One window axis: the seen span widened by the margin, at least the minimum
// (but never more than the map), centred on what was seen, inside the map.
void map_axis(int lo, int hi, int side, int *start, int *len) {
    // Worked example: seen span 10..20 on a 100-tile side gives want = 11 + 18 = 29, which is
    // raised to 48. Then s = 15 - 24 = -9, which is clamped to 0, so the window is 0..47.
    int want = hi - lo + 1 + 2 * MAP_MARGIN;
    if (want < MAP_SIDE_MIN) want = MAP_SIDE_MIN;
    if (want > side) want = side;
    int s = (lo + hi + 1) / 2 - want / 2;
    // The right edge is clamped before the left, so a window as wide as the map always starts at
    // 0.
    if (s + want > side) s = side - want;
    if (s < 0) s = 0;
    *start = s;
    *len = want;
}

// The picture is built here, once per opening, not on every frame.
void map_open(App *app) {
    UiState &ui = U();
    const Game *g = app ? app->game : nullptr;
    const MapInstance *m = g ? map_shown(g) : nullptr;
    // Frees any earlier picture first. An empty map leaves it null, and map_draw then shows only
    // the frame.
    if (ui.map_picture) SDL_DestroyTexture(ui.map_picture);
    ui.map_picture = nullptr;
    if (!m || !m->w || !m->h) return;
    // The bounds start inverted, so the first seen tile sets them all; if x1 is still -1
    // afterwards, nothing was seen.
    int x0 = m->w, y0 = m->h, x1 = -1, y1 = -1;
    for (int y = 0; y < m->h; y++)
        for (int x = 0; x < m->w; x++)
            if (kd_map_seen(m, x, y)) {
                x0 = kd_min(x0, x);
                y0 = kd_min(y0, y);
                x1 = kd_max(x1, x);
                y1 = kd_max(y1, y);
            }
    if (x1 < 0) {
        // Nothing seen yet: the window sits around the leader.
        const Entity *leader = kd_game_leader(g);
        // The leader is non-null here because map_shown returned a map.
        x0 = x1 = kd_pos_x(leader->pos);
        y0 = y1 = kd_pos_y(leader->pos);
    }
    map_axis(x0, x1, m->w, &ui.map_x0, &ui.map_w);
    map_axis(y0, y1, m->h, &ui.map_y0, &ui.map_h);
    for (int j = 0; j < ui.map_h; j++)
        for (int i = 0; i < ui.map_w; i++) {
            int x = ui.map_x0 + i, y = ui.map_y0 + j;
            // The stride is the window width, not the map width.
            uint8_t *p = map_pixels + 4 * (j * ui.map_w + i);
            p[3] = 255;
            if (!kd_map_seen(m, x, y)) {
                p[0] = 18, p[1] = 16, p[2] = 20;
                continue;
            }
            const TerrainPaint *tp = kd_terrain_paint_of(kd_map_terrain(m, x, y));
            // Standing blocking objects darken the terrain to two thirds, e.g. a base of 150
            // becomes 100.
            float k = 1;
            int o = kd_map_object(m, x, y);
            if (o > 0 && o < KD_O_COUNT && !(kd_map_state(m, x, y) & KD_OS_GONE) &&
                (kd_object_defs[o].flags & KD_OF_BLOCK))
                k = 2.0f / 3.0f;
            for (int c = 0; c < 3; c++) p[c] = (uint8_t)(tp->base[c] * k);
            // Portals paint over everything, including blocking objects.
            if (kd_map_portal_at(m, x, y)) p[0] = 232, p[1] = 160, p[2] = 74;
        }
    ui.map_picture = kd_texture_from_rgba(map_pixels, ui.map_w, ui.map_h, false);
}

void map_close(App *) {
    UiState &ui = U();
    if (ui.map_picture) SDL_DestroyTexture(ui.map_picture);
    ui.map_picture = nullptr;
}

void map_draw(App *app) {
    UiState &ui = U();
    const Game *g = app->game;
    const MapInstance *m = g ? map_shown(g) : nullptr;
    KdRect r = kd_dialog_rect(620, 540);
    kd_dialog_frame(r, m && m->def && m->def->name ? m->def->name : "Map");
    if (!m || !ui.map_picture || !ui.map_w || !ui.map_h) return;
    // Tiles per pixel: the inner area (44 px less wide, 108 less tall) divided by the window,
    // capped at 12. For 620 by 540 and a 48-tile window, that is min(12, 9) = 9.
    float k = std::fmin((r.w - 44) / ui.map_w, (r.h - 108) / ui.map_h);
    if (k > (float)MAP_SCALE_MAX) k = (float)MAP_SCALE_MAX;
    float pw = ui.map_w * k, ph = ui.map_h * k;
    KdRect pic = {r.x + (r.w - pw) / 2, r.y + 62 + (r.h - 108 - ph) / 2, pw, ph};
    kd_round_rect(KdRect{pic.x - 4, pic.y - 4, pw + 8, ph + 8}, 2, KD_COL_BORDER);
    kd_draw_texture(ui.map_picture, nullptr, pic, 0xffffffffu, false);
    auto centre = [&](int x, int y, float *cx, float *cy) {
        *cx = pic.x + (x - ui.map_x0 + 0.5f) * k;
        *cy = pic.y + (y - ui.map_y0 + 0.5f) * k;
    };
    const Entity *leader = kd_game_leader(g);
    // Members are drawn in reverse, so earlier members land on top.
    for (int i = g->party.count - 1; i >= 0; i--) {
        const Entity *e = kd_entity_get(g, g->party.member[i]);
        if (!e || e->map != leader->map || (e->flags & KD_EF_DEAD)) continue;
        float cx, cy;
        centre(kd_pos_x(e->pos), kd_pos_y(e->pos), &cx, &cy);
        bool lead = e == leader;
        // The leader's dot pulses half a pixel larger in every other 300 ms span.
        float grow = lead && (app->clock_ms / 300) % 2 ? 0.5f : 0;
        kd_disc(cx, cy, 4.5f + grow, 0xff0d1318u);
        kd_disc(cx, cy, 3 + grow, lead ? KD_COL_ACCENT : KD_COL_TEXT);
    }
    if (kd_ui_hover(pic)) {
        // Pointer to tile: with k = 9, a pointer 40 px into the picture is tile map_x0 + 4.
        int x = ui.map_x0 + (int)((ui.in.px - pic.x) / k), y = ui.map_y0 + (int)((ui.in.py - pic.y) / k);
        if (kd_map_seen(m, x, y)) {
            int o = kd_map_object(m, x, y);
            const char *name = kd_terrain_defs[kd_map_terrain(m, x, y)].name;
            if (o > 0 && o < KD_O_COUNT && !(kd_map_state(m, x, y) & KD_OS_GONE) && kd_object_defs[o].name)
                name = kd_object_defs[o].name;
            if (name) kd_tooltip_set(name);
        }
    }
    if (kd_ui_hover(pic)) kd_hint_set("Click a remembered place to travel there.  X explores.");
    // A click on a remembered place: the party travels there.
    if (kd_ui_click(pic, 1)) {
        // Uses where the button went down, not where the pointer is now. Returning skips the
        // legend for this frame.
        int x = ui.map_x0 + (int)((ui.in.press_x[1] - pic.x) / k), y = ui.map_y0 + (int)((ui.in.press_y[1] - pic.y) / k);
        kd_travel_view_begin(app, x, y);
        return;
    }
    float ly = r.y + r.h - 36;
    kd_disc(r.x + 30, ly + 8, 4, KD_COL_ACCENT);
    kd_text_draw(0, 13, r.x + 42, ly, KD_COL_TEXT_DIM, "you     amber squares: ways on     dark: not yet seen");
}

}  // namespace

// There is no input handler; closing frees the picture.
const PanelDef kd_panel_map = {"Map", map_open, map_draw, nullptr, map_close, false};
