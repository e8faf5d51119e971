// The panel machinery (the table, the dialog frame, buttons and item slots)
// and the small panels of play: Help, Get and the area Map. The Items panel
// has its own file.
#include "kd_panels.h"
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

UiState &U() { return *kd_ui_mut(); }

// ------------------------------------------------------------ Help

struct HelpRow {
    const char *key;
    const char *meaning;
};

const HelpRow help_page1[] = {
    {"Arrows, keypad", "Walk. Home End PgUp PgDn or keypad 7 9 1 3: diagonals"},
    {"Left click", "Walk there - or attack, talk, open, pick up what is beside you"},
    {"Right click", "Look (free)"},
    {"A  T  L", "Attack, Talk, Look: then choose a tile"},
    {"G  U  P", "Get, Use, Push: then a direction"},
    {"D  H", "Drop, Hand over: choose the thing, then where or to whom"},
    {"K  V  R", "Craft, Invoke a rite, Rest"},
    {"F,  Space", "Fire at the nearest enemy,  wait one turn"},
    {"Enter,  Esc", "Confirm the marked tile,  cancel"},
    {"C", "Combat mode on / off: in combat everyone acts in turn"},
    {"1 - 6,  0", "Control one companion alone,  gather the party again"},
};

const HelpRow help_page2[] = {
    {"I", "Pack and equipment of the shown member"},
    {"Tab,  F1 - F6", "Show the next member,  show member 1 - 6"},
    {"` (backquote)", "Change the shown member's tactic"},
    {"J,  M", "Journal,  area map"},
    {"Shift+Up / Down", "Read back in the message log (or the mouse wheel)"},
    {"F5,  F8", "Quick save,  quick load"},
    {"Ctrl+S,  Ctrl+L", "Save and load in one of five places"},
    {"F9,  Ctrl+M", "Options,  sound on / off"},
    {"F11", "Full screen or window"},
    {"Ctrl+Q", "Back to the title (the journey is kept in the autosave)"},
    {"Talking", "Type a word and Enter, or click a coloured word. Empty line: bye"},
};

void help_open(App *) { U().help_page = 0; }

void help_draw(App *) {
    UiState &ui = U();
    KdRect r = kd_dialog_rect(760, 500);
    bool first = ui.help_page == 0;
    kd_dialog_frame(r, first ? "How to play - moving and acting" : "How to play - panels and system");
    const HelpRow *rows = first ? help_page1 : help_page2;
    int n = first ? (int)(sizeof help_page1 / sizeof *help_page1) : (int)(sizeof help_page2 / sizeof *help_page2);
    // Every text keeps to its own column inside the frame, whatever the font.
    for (int i = 0; i < n; i++) {
        float y = r.y + 68 + 30 * i;
        kd_text_draw_fit(1, 16, r.x + 28, y, 200 - 28 - 8, KD_COL_ACCENT, rows[i].key);
        kd_text_draw_fit(0, 16, r.x + 200, y, r.w - 200 - 20, KD_COL_TEXT, rows[i].meaning);
    }
    KdRect more = {r.x + r.w - 272, r.y + r.h - 56, 120, 36};
    kd_text_draw_fit(0, 14, r.x + 28, r.y + r.h - 44, more.x - 10 - (r.x + 28), KD_COL_TEXT_DIM,
                     "Every action is one turn; the valley moves when you do.");
    if (kd_button(more, first ? "More" : "Back", false, 0))
        ui.help_page = first ? 1 : 0;
    if (kd_button(KdRect{r.x + r.w - 144, r.y + r.h - 56, 120, 36}, "Close", false, 0)) kd_ui_close();
}

bool help_input(App *, const InputEvent *ev) {
    if (ev->kind != KD_IN_KEY || ev->repeat) return false;
    switch (ev->key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_SPACE: case SDLK_PAGEUP: case SDLK_PAGEDOWN:
    case SDLK_LEFT: case SDLK_RIGHT: case SDLK_DOWN:
        U().help_page ^= 1;
        return true;
    default: return false;
    }
}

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
    n = get_stacks(g, stacks);
    if (line <= 0 || n == 0) {
        kd_ui_close();
        return;
    }
    if (ui.get_choice > n) ui.get_choice = n;
}

float get_height(int lines) { return 68 + 32 * (float)lines + 56; }

void get_draw(App *app) {
    Game *g = app->game;
    UiState &ui = U();
    int stacks[GET_LINES_MAX];
    int n = g ? get_stacks(g, stacks) : 0;
    KdRect r = kd_dialog_rect(420, get_height(n + 1));
    kd_dialog_frame(r, "Get - what?");
    int take = -1;
    for (int line = 0; line <= n; line++) {
        KdRect row = {r.x + 20, r.y + 64 + 32 * line, r.w - 40, 30};
        bool hov = kd_ui_hover(row);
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
                snprintf(text, sizeof text, "weight %d", d->weight * s->count);
                kd_text_right(0, 13, row.x + row.w - 10, row.y + 8, KD_COL_TEXT_DIM, text);
            }
        }
        if (kd_ui_click(row, 1)) take = line;
    }
    kd_text_draw(0, 13, r.x + 22, r.y + r.h - 40, KD_COL_TEXT_DIM, "Enter takes, Esc leaves the rest.");
    if (take >= 0) {
        kd_sound_play(KD_SND_CLICK);
        get_take(app, take);
    }
}

bool get_input(App *app, const InputEvent *ev) {
    if (ev->kind != KD_IN_KEY || ev->repeat || !app->game) return false;
    UiState &ui = U();
    int stacks[GET_LINES_MAX];
    int n = get_stacks(app->game, stacks);
    switch (ev->key) {
    case SDLK_UP: case SDLK_KP_8: ui.get_choice = ui.get_choice > 0 ? ui.get_choice - 1 : 0; return true;
    case SDLK_DOWN: case SDLK_KP_2: ui.get_choice = ui.get_choice < n ? ui.get_choice + 1 : n; return true;
    case SDLK_RETURN: case SDLK_KP_ENTER: case 'g': get_take(app, ui.get_choice); return true;
    default: return false;
    }
}

// ------------------------------------------------------------ Map

enum { MAP_SIDE_MIN = 48, MAP_MARGIN = 9, MAP_SCALE_MAX = 12 };

uint8_t map_pixels[KD_MAX_MAP_SIDE * KD_MAX_MAP_SIDE * 4];

const MapInstance *map_shown(const Game *g) {
    const Entity *leader = kd_game_leader(g);
    return leader ? kd_game_map_at(g, leader->map) : nullptr;
}

// One window axis: the seen span widened by the margin, at least the minimum
// (but never more than the map), centred on what was seen, inside the map.
void map_axis(int lo, int hi, int side, int *start, int *len) {
    int want = hi - lo + 1 + 2 * MAP_MARGIN;
    if (want < MAP_SIDE_MIN) want = MAP_SIDE_MIN;
    if (want > side) want = side;
    int s = (lo + hi + 1) / 2 - want / 2;
    if (s + want > side) s = side - want;
    if (s < 0) s = 0;
    *start = s;
    *len = want;
}

void map_open(App *app) {
    UiState &ui = U();
    const Game *g = app ? app->game : nullptr;
    const MapInstance *m = g ? map_shown(g) : nullptr;
    if (ui.map_picture) SDL_DestroyTexture(ui.map_picture);
    ui.map_picture = nullptr;
    if (!m || !m->w || !m->h) return;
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
        x0 = x1 = kd_pos_x(leader->pos);
        y0 = y1 = kd_pos_y(leader->pos);
    }
    map_axis(x0, x1, m->w, &ui.map_x0, &ui.map_w);
    map_axis(y0, y1, m->h, &ui.map_y0, &ui.map_h);
    for (int j = 0; j < ui.map_h; j++)
        for (int i = 0; i < ui.map_w; i++) {
            int x = ui.map_x0 + i, y = ui.map_y0 + j;
            uint8_t *p = map_pixels + 4 * (j * ui.map_w + i);
            p[3] = 255;
            if (!kd_map_seen(m, x, y)) {
                p[0] = 18, p[1] = 16, p[2] = 20;
                continue;
            }
            const TerrainPaint *tp = kd_terrain_paint_of(kd_map_terrain(m, x, y));
            float k = 1;
            int o = kd_map_object(m, x, y);
            if (o > 0 && o < KD_O_COUNT && !(kd_map_state(m, x, y) & KD_OS_GONE) &&
                (kd_object_defs[o].flags & KD_OF_BLOCK))
                k = 2.0f / 3.0f;
            for (int c = 0; c < 3; c++) p[c] = (uint8_t)(tp->base[c] * k);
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
    for (int i = g->party.count - 1; i >= 0; i--) {
        const Entity *e = kd_entity_get(g, g->party.member[i]);
        if (!e || e->map != leader->map || (e->flags & KD_EF_DEAD)) continue;
        float cx, cy;
        centre(kd_pos_x(e->pos), kd_pos_y(e->pos), &cx, &cy);
        bool lead = e == leader;
        float grow = lead && (app->clock_ms / 300) % 2 ? 0.5f : 0;
        kd_disc(cx, cy, 4.5f + grow, 0xff0d1318u);
        kd_disc(cx, cy, 3 + grow, lead ? KD_COL_ACCENT : KD_COL_TEXT);
    }
    if (kd_ui_hover(pic)) {
        int x = ui.map_x0 + (int)((ui.in.px - pic.x) / k), y = ui.map_y0 + (int)((ui.in.py - pic.y) / k);
        if (kd_map_seen(m, x, y)) {
            int o = kd_map_object(m, x, y);
            const char *name = kd_terrain_defs[kd_map_terrain(m, x, y)].name;
            if (o > 0 && o < KD_O_COUNT && !(kd_map_state(m, x, y) & KD_OS_GONE) && kd_object_defs[o].name)
                name = kd_object_defs[o].name;
            if (name) kd_tooltip_set(name);
        }
    }
    float ly = r.y + r.h - 36;
    kd_disc(r.x + 30, ly + 8, 4, KD_COL_ACCENT);
    kd_text_draw(0, 13, r.x + 42, ly, KD_COL_TEXT_DIM, "you     amber squares: ways on     dark: not yet seen");
}

// ------------------------------------------------------------ the table

const PanelDef panel_help = {"Help", help_open, help_draw, help_input, nullptr, false};
const PanelDef panel_items = {"Items", kd_items_open, kd_items_draw, kd_items_input, kd_items_close, false};
const PanelDef panel_map = {"Map", map_open, map_draw, nullptr, map_close, false};
const PanelDef panel_get = {"Get", nullptr, get_draw, get_input, nullptr, false};

}  // namespace

const PanelDef *kd_panel_def(int id) {
    switch (id) {
    case KD_PANEL_HELP: return &panel_help;
    case KD_PANEL_ITEMS: return &panel_items;
    case KD_PANEL_MAP: return &panel_map;
    case KD_PANEL_GET: return &panel_get;
    case KD_PANEL_CRAFT: return &kd_panel_craft;
    case KD_PANEL_REST: return &kd_panel_rest;
    case KD_PANEL_LEVEL: return &kd_panel_level;
    default: return nullptr;
    }
}

KdRect kd_dialog_rect(float w, float h) { return KdRect{(960 - w) / 2, (576 - h) / 2, w, h}; }

namespace {

struct DialogBody {
    KdRect r;
    const char *title;
};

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
    float x0 = std::max(outer.x, hole.x), y0 = std::max(outer.y, hole.y);
    float x1 = std::min(outer.x + outer.w, hole.x + hole.w), y1 = std::min(outer.y + outer.h, hole.y + hole.h);
    if (x1 <= x0 || y1 <= y0) {
        kd_fill_rect(outer, colour);
        return;
    }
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

void kd_dialog_frame(KdRect r, const char *title) {
    // The dim over the world and the shadow, around the body that covers the rest.
    fill_around(KD_RECT_WORLD, r, 0x99080506u);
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
    float size = r.h >= 40 ? 17 : r.h >= 30 ? 15 : 13;
    while (size > 9 && kd_text_measure(1, size, label) > r.w - 8) size -= 1;
    // Shrinking may not be enough (the built-in font has a least size).
    char fitted[160];
    float w = kd_text_fit(1, size, label, r.w - 8, fitted, sizeof fitted);
    float x = r.x + (r.w - w) / 2, y = r.y + (r.h - kd_text_line_height(1, size)) / 2;
    kd_text_draw(1, size, x, y, active ? 0xffffffffu : KD_COL_TEXT, fitted);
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
    if (!kd_ui_click(r, 1)) return false;
    kd_sound_play(KD_SND_CLICK);
    return true;
}

void kd_item_slot(KdRect r, int item, int count, bool chosen, bool hovered) {
    kd_round_rect(r, 6, chosen ? KD_COL_ACCENT : hovered ? KD_COL_ACCENT_DIM : KD_COL_BORDER);
    kd_round_rect(KdRect{r.x + 1.5f, r.y + 1.5f, r.w - 3, r.h - 3}, 5, chosen ? 0xff1a2634u : KD_COL_PANEL_LIGHT);
    const ItemDef *d = kd_item_def(item);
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

void kd_panel_get_open(App *app, int map, int x, int y) {
    UiState &ui = U();
    kd_ui_open(KD_PANEL_GET);
    if (ui.panel != KD_PANEL_GET) return;
    ui.get_map = map;
    ui.get_tile = kd_pos_make(x, y);
    ui.get_choice = 0;
    (void)app;
}

void kd_panel_items_open_mode(App *app, int mode) {
    (void)app;
    kd_ui_open(KD_PANEL_ITEMS);
    UiState &ui = U();
    if (ui.panel == KD_PANEL_ITEMS) ui.items_mode = mode;
}
