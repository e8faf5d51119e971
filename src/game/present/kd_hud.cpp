// The HUD: clock box, party list, member card, message log and action bar,
// drawn every frame from the game; the tooltip and hint line; and the shared
// look of every panel (grained fills, bevels, bars, buttons, portraits).
#include "kd_hud.h"
#include "kd_input.h"
#include "kd_panels.h"
#include "kd_sprites.h"
#include "kd_sound.h"
#include "kd_text.h"
#include "kd_ui.h"
#include "present/kd_app_record.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_rng.h"
#include "core/kd_time.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "content/kd_people.h"
#include "content/kd_dress.h"
#include "skills/kd_presence.h"
#include <SDL3/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstring>

// ------------------------------------------------------------ tactics

// What each tactic makes a companion do, one line each, under the pointer.
const char *const kd_tactic_tips[5] = {
    "Assault: goes straight for the nearest foe and fights it.",
    "Skirmish: keeps a bowshot from foes and shoots; without a bow or sling, guards.",
    "Guard: stays by the leader and strikes any foe that comes close.",
    "Flee: keeps away from every foe and back towards the leader.",
    "Command: you give its orders in combat mode; left alone it only defends itself.",
};

namespace {

// The grain texture is GRAIN_SIDE texels square and is laid down in tiles of GRAIN_CELL canvas
// units. kd_panel_fill takes its source rectangle as the offset inside a tile, so the two must
// stay equal: one texel for each canvas unit.
constexpr int GRAIN_SIDE = 128;
constexpr float GRAIN_CELL = 128.0f;
// A tooltip shows only once the same text has been asked for 400 ms in a row on the app clock;
// TOOLTIP_MAX and HINT_MAX are buffer sizes, and longer texts are cut.
enum { TOOLTIP_MAX = 240, HINT_MAX = 160, TOOLTIP_DELAY_MS = 400 };

// Built on first use by grain_texture and destroyed in kd_hud_stop.
SDL_Texture *grain;
// The HUD's own ring of log lines. kd_history_sync keeps it in step with the game's log, and
// draw_log reads it back from the newest line.
MsgHistory history;

// tooltip and hint are cleared by kd_hud_frame_start and set by whatever is hovered while the
// frame draws, so the last writer in a frame wins. shown and shown_since last across frames, to
// time the tooltip delay.
struct FrameTexts {
    char tooltip[TOOLTIP_MAX];
    char shown[TOOLTIP_MAX];   // the text of the last frames, and since when
    uint32_t shown_since;
    char hint[HINT_MAX];
};
FrameTexts texts;

// The clock that animates sprites; 0 when there is no app, which keeps every sprite on its first
// frame time.
uint32_t now_ms() {
    App *app = kd_ui_app();
    return app ? app->clock_ms : 0;
}

// The grain: fine speckle over soft clouds, with thin dark veins.
SDL_Texture *grain_texture() {
    // Built once and then reused; kd_hud_stop clears grain so the next call builds it again.
    if (grain) return grain;
    // 128 * 128 * 4 = 65536 bytes, kept static rather than on the stack.
    static uint8_t px[GRAIN_SIDE * GRAIN_SIDE * 4];
    for (int y = 0; y < GRAIN_SIDE; y++)
        for (int x = 0; x < GRAIN_SIDE; x++) {
            // b mixes a blocky speckle (the hash is taken on x/2, y/2, so each value covers 2x2
            // texels) with a softer four-octave cloud.
            float b = 0.45f * kd_hash_unit(x / 2, y / 2, 613) +
                      0.55f * kd_noise_fbm((float)x / 32, (float)y / 32, 611, 4, 4);
            // A second noise that gives the veins: the texels whose value lies within 0.015 of 0.5
            // form the thin lines.
            float v = kd_noise_fbm((float)x / 16, (float)y / 16, 617, 2, 8);
            uint8_t *p = px + 4 * (y * GRAIN_SIDE + x);
            float a;
            uint8_t c;
            // Veins take first place: black at a fixed alpha of 48, whatever b is there.
            if (v > 0.485f && v < 0.515f) {
                c = 0;
                a = 48;
            } else if (b < 0.5f) {
                c = 0;
                a = (0.5f - b) * 124;
            } else {
                c = 255;
                a = (b - 0.5f) * 52;
            }
            p[0] = p[1] = p[2] = c;
            // The clamp keeps alpha within a byte when b falls outside the range the weights
            // expect.
            p[3] = (uint8_t)(a < 0 ? 0 : a > 255 ? 255 : a);
        }
    grain = kd_texture_from_rgba(px, GRAIN_SIDE, GRAIN_SIDE, false);
    return grain;
}

// Static pictures (the five regions' grained frames and the world's border
// strips; the body of the open dialog) are painted once into a texture at the
// output's pixel size and copied each frame: grain over a third of the screen
// is too costly to blend anew every frame with the software renderer.
struct Layer {
    // A layer is current only while all of size, scale generation, offset and key match; a change
    // in any of them repaints it at the next layer_ready.
    SDL_Texture *tex;
    int w, h;
    uint32_t gen;
    float ox, oy;
    uint64_t key;
};
// backdrop always uses key 1; dialog_layer is keyed by whoever calls kd_cached_picture, so a new
// key repaints it.
Layer backdrop, dialog_layer;

// The 7-unit border round a 960 by 576 world view: top and bottom strips across the full width,
// left and right strips between them (y 7 to 569), so no two strips overlap.
const KdRect world_strips[4] = {
    {0, 0, 960, 7}, {0, 569, 960, 7}, {0, 7, 7, 562}, {953, 7, 7, 562}};

// Paints every region into the backdrop texture in one pass; user is not read.
void paint_backgrounds(void *) {
    for (const KdRect &s : world_strips) kd_panel_fill(s, KD_COL_BORDER);
    kd_bevel(KD_RECT_WORLD, 1.5f, true);
    kd_panel_frame(KD_RECT_CLOCK, KD_COL_PANEL);
    kd_panel_frame(KD_RECT_PARTY, KD_COL_PANEL);
    kd_panel_frame(KD_RECT_MEMBER, KD_COL_PANEL);
    kd_panel_frame(KD_RECT_LOG, KD_COL_DARK);
    kd_panel_frame(KD_RECT_ACTIONS, KD_COL_PANEL);
}

// Makes sure the layer holds the picture for key at the current output, scale
// and offset, painting it when not; false when no texture can be had.
bool layer_ready(Layer *l, uint64_t key, void (*paint)(void *), void *user) {
    SDL_Renderer *r = kd_video_renderer();
    if (!r) return false;
    int w = 0, h = 0;
    // Without a positive output size there is nothing to paint at, and the caller paints directly.
    if (!SDL_GetCurrentRenderOutputSize(r, &w, &h) || w <= 0 || h <= 0) return false;
    // The common case: nothing changed since the last paint, so the texture is reused and nothing
    // is drawn.
    if (l->tex && l->w == w && l->h == h && l->gen == kd_scale_generation() && l->ox == kd_offset_x() &&
        l->oy == kd_offset_y() && l->key == key)
        return true;
    // The texture is only made again when the pixel size changes. Resetting the Layer also forgets
    // gen, offset and key, so a failed creation leaves nothing that could match later.
    if (!l->tex || l->w != w || l->h != h) {
        if (l->tex) SDL_DestroyTexture(l->tex);
        *l = Layer{};
        l->tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!l->tex) return false;
        // Copies out of the layer replace the frame's pixels instead of blending over them, so
        // grain that was blended once while painting is not blended a second time.
        SDL_SetTextureBlendMode(l->tex, SDL_BLENDMODE_NONE);
    }
    // The previous target is restored at 491, so the frame's drawing carries on where it was.
    SDL_Texture *was = SDL_GetRenderTarget(r);
    // On failure the recorded generation and key stay as they were, so the next call tries again.
    if (!SDL_SetRenderTarget(r, l->tex)) return false;
    // Cleared to transparent black before painting, so parts the paint does not reach hold nothing
    // left from an older picture.
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    paint(user);
    SDL_SetRenderTarget(r, was);
    // Recorded only after a paint succeeds, and these are what the check at 476 compares against.
    l->w = w;
    l->h = h;
    l->gen = kd_scale_generation();
    l->ox = kd_offset_x();
    l->oy = kd_offset_y();
    l->key = key;
    return true;
}

// Copies part of a layer (canvas units) to the same pixels of the frame.
void layer_copy(const Layer *l, KdRect r) {
    // kd_rect_pixels turns canvas units into whole pixel edges. Source and destination are the
    // same pixel rectangle because the layer was painted at the output's own size, scale and
    // offset.
    int x0, y0, x1, y1;
    kd_rect_pixels(&r, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return;
    SDL_FRect px = {(float)x0, (float)y0, (float)(x1 - x0), (float)(y1 - y0)};
    SDL_RenderTexture(kd_video_renderer(), l->tex, &px, &px);
}

// The backdrop depends only on output size, scale and offset, so its key never changes.
bool backdrop_ready() { return layer_ready(&backdrop, 1, paint_backgrounds, nullptr); }
void backdrop_copy(KdRect r) { layer_copy(&backdrop, r); }

void free_layer(Layer *l) {
    if (l->tex) SDL_DestroyTexture(l->tex);
    *l = Layer{};
}

// The backgrounds of the regions: from the backdrop, or painted when it cannot be had.
void region_background(KdRect r, uint32_t colour) {
    // When no layer can be had, the panel is painted anew every frame: slower, but the picture is
    // the same.
    if (backdrop_ready()) backdrop_copy(r);
    else kd_panel_frame(r, colour);
}

// Null or empty keys give -1 without a lookup, and every drawer below treats -1 as "draw nothing".
int sprite_of(const char *key) { return key && *key ? kd_sprite_find(key) : -1; }

const Entity *member(const Game *g, int i) {
    // Indexes outside 0..count-1, and a null game, give null; callers skip the member.
    if (!g || i < 0 || i >= g->party.count) return nullptr;
    return kd_entity_get(g, g->party.member[i]);
}

bool fallen(const Entity *e) { return kd_entity_has_status(e, KD_ST_FALLEN); }

uint32_t kind_colour(int kind, const char *text) {
    switch (kind) {
    case KD_LK_LOOK: return 0xffc4d6cfu;
    // Any combat line containing "miss" is greyed, wherever in the line the word appears.
    case KD_LK_COMBAT: return strstr(text, "miss") ? KD_COL_GREY : KD_COL_COMBAT;
    case KD_LK_SPEECH: return 0xffa8c8d8u;
    case KD_LK_GOOD: return KD_COL_GOOD;
    case KD_LK_DANGER: return KD_COL_ALARM;
    case KD_LK_SYSTEM: return KD_COL_SYSTEM;
    default: return KD_COL_TEXT;
    }
}

// ------------------------------------------------------------ clock box

void draw_clock(App *app, const Game *g) {
    KdRect r = KD_RECT_CLOCK;
    region_background(r, KD_COL_PANEL);
    if (!g) return;
    // Day or night here decides the box colour, the sun or moon icon, and which part of the clock
    // the arc below covers.
    int daylight = kd_time_daylight(g);
    bool day = daylight > 110;
    kd_round_rect(KdRect{r.x + 12, r.y + 8, 64, 40}, 8, day ? 0xff523a2au : 0xff261614u);
    // Minutes since midnight, taken from the game's running minute count.
    int m = (int)(g->minutes % 1440u);
    // t runs 0 to 1 along the icon's arc. By day it runs from 06:00 (minute 360) over 780 minutes
    // to 19:00. By night it starts at 19:00: for m = 1140, (1140 + 300) % 1440 = 0, and for m =
    // 360, 660 / 660 = 1 at 06:00.
    float t = day ? (float)(m - 360) / 780.0f : (float)((m + 300) % 1440) / 660.0f;
    // Clamped for the hours when the daylight test and the arc's own span disagree (for example
    // day reported before 06:00 gives a negative t).
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    // A parabola: the icon runs from x + 16 to x + 50, and its y climbs 14 units, from y + 24 at
    // either end to y + 10 at t = 0.5.
    float u = 2 * t - 1;
    kd_sprite_key_draw(day ? "icon_sun" : "icon_moon", KdRect{r.x + 16 + 34 * t, r.y + 24 - 14 * (1 - u * u), 22, 22},
                       0xffffffffu);
    char line[96];
    snprintf(line, sizeof line, "Day %d - %s", kd_time_day(g), kd_time_name(kd_time_hour(g)));
    float size = 15;
    while (size > 10 && kd_text_measure(1, size, line) > 132) size -= 1;
    // (15 - size) / 2 moves the smaller text down, so it stays centred where the 15-unit line
    // would be.
    kd_text_draw_fit(1, size, r.x + 86, r.y + 9 + (15 - size) / 2, 132, KD_COL_TEXT, line);
    const Entity *leader = kd_game_leader(g);
    const MapInstance *mi = leader ? kd_game_map_at(g, leader->map) : nullptr;
    const char *map_name = mi && mi->def && mi->def->name ? mi->def->name : "";
    KdRect name_clip = {r.x + 86, r.y + 31, 134, 22};
    // The map name is clipped to its own box, so a long name cannot run into the mode button.
    kd_clip(&name_clip);
    kd_text_draw_fit(0, 13, r.x + 86, r.y + 31, name_clip.w, KD_COL_TEXT_DIM, map_name);
    kd_clip(nullptr);
    KdRect mode = {r.x + r.w - 96, r.y + 13, 84, 30};
    // The whole box left of the mode button gives the exact time and map as a tooltip.
    if (kd_ui_hover(KdRect{r.x, r.y, mode.x - r.x, r.h})) {
        snprintf(line, sizeof line, "%02d:%02d, day %d\n%s", kd_time_hour(g), kd_time_minute(g), kd_time_day(g), map_name);
        kd_tooltip_set(line);
    }
    bool hovered = kd_ui_hover(mode);
    uint32_t outer;
    // In combat the ring blinks, changing colour every 500 ms of the app clock.
    if (g->party.combat) outer = (app->clock_ms / 500) % 2 ? KD_COL_HEALTH : KD_COL_DANGER;
    else outer = hovered ? KD_COL_ACCENT : KD_COL_ACCENT_DIM;
    kd_round_rect(mode, 15, outer);
    kd_round_rect(KdRect{mode.x + 1.5f, mode.y + 1.5f, 81, 27}, 14, KD_COL_PANEL_LIGHT);
    char label[24];
    uint32_t label_col;
    const char *what;
    if (g->party.combat) {
        snprintf(label, sizeof label, "Combat");
        label_col = KD_COL_DANGER;
        what = "Combat mode: everyone acts in turn.";
    } else if (g->party.solo) {
        // The leader index is 0-based; the player sees 1-based numbers, as on the party rows and
        // the number keys.
        snprintf(label, sizeof label, "Solo %d", g->party.leader + 1);
        label_col = KD_COL_ACCENT;
        what = "Solo: one member acts alone; 0 regroups.";
    } else {
        snprintf(label, sizeof label, "Party");
        label_col = KD_COL_GOOD;
        what = "Party mode: the others follow the leader.";
    }
    kd_text_centred(1, 13, mode, label_col, label);
    if (hovered) {
        kd_cursor_want(KD_CURSOR_HAND);
        snprintf(line, sizeof line, "%s\nClick or C: %s", what, g->party.combat ? "regroup" : "combat mode");
        kd_tooltip_set(line);
    }
    // The same toggle that the C key and the action bar's combat button use.
    if (kd_ui_click(mode, 1)) {
        kd_sound_play(KD_SND_CLICK);
        kd_ui_toggle_combat(app);
    }
}

// ------------------------------------------------------------ party list

struct StatusChip {
    // A condition's one-letter badge and its colour on the party row.
    int status;
    char letter;
    uint32_t colour;
};

// Table order decides which four badges show when more conditions are set: the earliest entries
// here win, the first drawn rightmost.
const StatusChip status_chips[KD_STATUS_COUNT] = {
    {KD_ST_POISONED, 'P', KD_COL_GREEN},  {KD_ST_SICK, 'S', KD_COL_DANGER},      {KD_ST_BLEEDING, 'B', KD_COL_DANGER},
    {KD_ST_BURNING, 'F', KD_COL_DANGER},  {KD_ST_ASLEEP, 'Z', KD_COL_SYSTEM},    {KD_ST_STUNNED, '*', KD_COL_SYSTEM},
    {KD_ST_SNARED, 'N', KD_COL_SYSTEM},   {KD_ST_FRIGHTENED, 'A', KD_COL_DANGER}, {KD_ST_CALMED, 'C', KD_COL_GOOD},
    {KD_ST_WITHERED, '-', KD_COL_DANGER}, {KD_ST_WARDED, 'W', KD_COL_GOOD},      {KD_ST_FRENZIED, '!', KD_COL_DANGER},
    {KD_ST_HUNGRY, 'h', KD_COL_GOLD},     {KD_ST_STARVING, 'H', KD_COL_DANGER},  {KD_ST_FALLEN, 'X', KD_COL_DANGER},
};

void draw_health(const Entity *e, float x, float y) {
    // A zero or negative maximum counts as 1, so the division below never divides by zero.
    int hp_max = e->hp_max > 0 ? e->hp_max : 1;
    float f = (float)e->hp / (float)hp_max;
    // Poison takes first place; otherwise a quarter of the maximum or less is danger: 5 of 20
    // gives 20 <= 20, red.
    uint32_t col = kd_entity_has_status(e, KD_ST_POISONED) ? KD_COL_GREEN
                   : e->hp * 4 <= hp_max                   ? KD_COL_DANGER
                                                           : KD_COL_HEALTH;
    // kd_bar clamps the fraction, so health above the maximum fills the bar and zero or less
    // leaves it empty.
    kd_bar(KdRect{x, y, 130, 10}, f, col);
    char text[32];
    snprintf(text, sizeof text, "%d/%d", e->hp, e->hp_max);
    kd_text_draw(1, 12, x + 136, y - 3, KD_COL_TEXT, text);
}

void draw_party_row(App *app, Game *g, int i, KdRect row) {
    const Entity *e = member(g, i);
    if (!e) return;
    bool down = fallen(e);
    bool hovered = kd_ui_hover(row);
    const Entity *sel = kd_ui_selected(g);
    // The selected member's row is lit even while another row is hovered; the acting member gets
    // the accent stripe on the left at 647.
    if (sel == e) kd_fill_rect(row, KD_COL_PANEL_LIGHT);
    else if (hovered) kd_fill_rect(row, KD_COL_HOVER_ROW);
    if (kd_ui_actor(g) == e) kd_fill_rect(KdRect{row.x, row.y + 3, 3, row.h - 6}, KD_COL_ACCENT);
    kd_portrait_draw(e, KdRect{row.x + 10, row.y + 4, 44, 44}, down ? 0xff786e6eu : 0xffffffffu);
    char text[96];
    snprintf(text, sizeof text, "%d", i + 1);
    kd_text_draw(1, 10, row.x + 12, row.y + 4, KD_COL_ACCENT, text);
    char name[KD_NAME_MAX + 8];
    kd_entity_name_cap(e, name, sizeof name);

    // The tactic chip, and the name in the room left of it.
    const char *chip = down ? "fallen" : kd_tactic_names[e->tactic < 5 ? e->tactic : 0];
    float cw = kd_text_measure(0, 12, chip) + 14;
    KdRect chip_r = {row.x + row.w - 10 - cw, row.y + 5, cw, 18};
    // The name gets the width from its start to 6 units short of the chip, so the chip width
    // decides how much of the name shows.
    kd_text_draw_fit(1, 15, row.x + 64, row.y + 4, chip_r.x - 6 - (row.x + 64), down ? KD_COL_TEXT_DIM : KD_COL_TEXT,
                     name);
    bool chip_hover = kd_ui_hover(chip_r);
    kd_round_rect(chip_r, 9, chip_hover && !down ? KD_COL_ACCENT_DIM : KD_COL_BORDER);
    kd_text_centred(0, 12, chip_r, down ? KD_COL_DANGER : KD_COL_TEXT_DIM, chip);
    // Set when the chip took the click, so the row's own click at 706 does not also select or go
    // solo on the same press.
    bool chip_taken = false;
    if (chip_hover) {
        char tip[160];
        snprintf(tip, sizeof tip, "%s\nClick to change.", kd_tactic_tips[e->tactic < 5 ? e->tactic : 0]);
        kd_tooltip_set(tip);
        if (!down) kd_cursor_want(KD_CURSOR_HAND);
    }
    if (!down && kd_ui_click(chip_r, 1)) {
        kd_sound_play(KD_SND_CLICK);
        // The member is selected before kd_ui_cycle_tactic is called, so it is the selected one
        // when the tactic changes.
        kd_ui_select(g, i);
        kd_ui_cycle_tactic(app);
        chip_taken = true;
    }

    draw_health(e, row.x + 64, row.y + 28);
    // Only callers have a focus bar, under the health bar.
    if (e->flags & KD_EF_CALLER)
        kd_bar(KdRect{row.x + 64, row.y + 41, 130, 6}, e->fp_max > 0 ? (float)e->fp / e->fp_max : 0, KD_COL_FOCUS);

    // Conditions, right to left, at most four.
    float cx = row.x + row.w - 10;
    // Badges are placed right to left, 16 units apart: the first at cx - 14, the second at cx -
    // 30, and so on.
    int shown = 0;
    bool chip_tip = false;
    for (const StatusChip &s : status_chips) {
        if (shown >= 4) break;
        if (!kd_entity_has_status(e, s.status)) continue;
        KdRect c = {cx - 14 - 16 * shown, row.y + 28, 14, 14};
        kd_round_rect(c, 7, s.colour);
        char letter[2] = {s.letter, 0};
        kd_text_centred(1, 10, c, KD_COL_PANEL, letter);
        if (kd_ui_hover(c)) {
            int turns = e->status_turns[s.status];
            if (turns > 0) snprintf(text, sizeof text, "%s (%d turns)", kd_status_names[s.status], turns);
            else snprintf(text, sizeof text, "%s", kd_status_names[s.status]);
            kd_tooltip_set(text);
            chip_tip = true;
        }
        shown++;
    }
    // The row's tooltip is set only when no chip or badge is hovered; being set later, it would
    // otherwise overwrite theirs.
    if (hovered && !chip_hover && !chip_tip) {
        snprintf(text, sizeof text, "%s\nClick: show.  Double click or %d: control alone.", name, i + 1);
        kd_tooltip_set(text);
    }
    // Each click selects; the second click of a double click also hands the player control of this
    // member alone.
    if (!chip_taken && kd_ui_click(row, 1)) {
        kd_ui_select(g, i);
        if (kd_ui_double_clicked()) kd_ui_solo(app, i);
    }
}

void draw_party(App *app, Game *g) {
    KdRect r = KD_RECT_PARTY;
    region_background(r, KD_COL_PANEL);
    if (!g) return;
    // With one member or none, the party region shows the lone-traveller line instead of empty
    // rows.
    bool alone = g->party.count <= 1;
    KdRect alone_r = kd_party_alone_rect();
    for (int i = 0; i < 6; i++) {
        KdRect row = {r.x + 2, r.y + 2 + 52 * i, r.w - 4, 51};
        KdRect sep = kd_party_separator_rect(i);
        // The line of a lone traveller is written across the empty rows: no
        // separator runs through it.
        bool crosses = alone && sep.y + sep.h > alone_r.y && sep.y < alone_r.y + alone_r.h;
        // Each row from the second on has a separator above it; the rows of absent members keep
        // theirs too.
        if (i > 0 && !crosses) kd_fill_rect(sep, kd_col_alpha(KD_COL_BORDER, 150));
        if (i < g->party.count) draw_party_row(app, g, i, row);
    }
    if (alone) kd_text_centred(0, 13, alone_r, kd_col_alpha(KD_COL_TEXT_DIM, 130), "You travel alone.");
}

// ------------------------------------------------------------ member card

void condition_line(const Entity *e, char *buf, size_t size, bool *any) {
    // Builds one line such as "Hungry, Poisoned 3, Warded" and reports whether any condition is
    // worth showing in the danger colour.
    int n = 0;
    *any = false;
    auto add = [&](const char *fmt, const char *word, int turns) {
        // snprintf returns the length it would have written, so n can pass the buffer's end; once
        // it reaches size - 1, nothing more is appended.
        if (n >= (int)size - 1) return;
        n += snprintf(buf + n, size - n, fmt, word, turns);
    };
    // Exactly one of Starving, Hungry or Fed opens the line; the loop below skips those two
    // statuses so they are never named twice.
    if (kd_entity_has_status(e, KD_ST_STARVING)) {
        add("%s", "Starving", 0);
        *any = true;
    } else if (kd_entity_has_status(e, KD_ST_HUNGRY)) {
        add("%s", "Hungry", 0);
        *any = true;
    } else {
        add("%s", "Fed", 0);
    }
    for (int s = 0; s < KD_STATUS_COUNT; s++) {
        if (s == KD_ST_HUNGRY || s == KD_ST_STARVING || !kd_entity_has_status(e, s)) continue;
        *any = true;
        if (e->status_turns[s] > 0) add(", %s %d", kd_status_names[s], e->status_turns[s]);
        else add(", %s", kd_status_names[s], 0);
    }
    // A paint counts only with an index in 1..KD_PAINT_COUNT-1 and turns left.
    if (e->paint >= 1 && e->paint < KD_PAINT_COUNT && e->paint_turns > 0) {
        add(", %s", kd_paint_name(e->paint), 0);
        *any = true;
    }
    // With nothing to report the line reads "Fed, in good health." in the dim colour.
    if (!*any) add("%s", ", in good health.", 0);
}

void draw_sheet(App *app, Game *g, Entity *e, KdRect a) {
    kd_portrait_draw(e, KdRect{a.x, a.y, 72, 72}, 0xffffffffu);
    char text[160];
    kd_entity_name_cap(e, text, sizeof text);
    kd_text_draw_fit(2, 20, a.x + 84, a.y - 3, a.w - 84, KD_COL_TEXT_BRIGHT, text);
    snprintf(text, sizeof text, "Level %d%s", e->level, (e->flags & KD_EF_CALLER) ? "  -  caller" : "");
    kd_text_draw(0, 13, a.x + 84, a.y + 24, KD_COL_TEXT_DIM, text);
    uint32_t lo = kd_entity_xp_needed(e->level), hi = kd_entity_xp_needed(e->level + 1);
    // The bar shows progress through the current level: with 100 needed for this level, 300 for
    // the next and 150 held, it is 50 / 200 = 0.25. If the next level needs no more than this one,
    // the bar is full.
    float f = hi > lo ? (float)(e->xp > lo ? e->xp - lo : 0) / (float)(hi - lo) : 1;
    kd_bar(KdRect{a.x + 84, a.y + 46, a.w - 84, 7}, f, KD_COL_GOLD);
    snprintf(text, sizeof text, "XP %u / %d", e->xp, (int)hi);
    kd_text_draw(0, 12, a.x + 84, a.y + 56, KD_COL_TEXT_DIM, text);
    static const char *const attrs[3] = {"Might", "Grace", "Wits"};
    // Three boxes share the width with two 6-unit gaps, hence a.w - 12.
    float bw = (a.w - 12) / 3, y = a.y + 80;
    for (int i = 0; i < 3; i++) {
        KdRect b = {a.x + i * (bw + 6), y, bw, 38};
        kd_round_rect(b, 6, KD_COL_PANEL_LIGHT);
        kd_text_draw(0, 12, b.x + 8, b.y + 3, KD_COL_TEXT_DIM, attrs[i]);
        snprintf(text, sizeof text, "%d", e->attr[i]);
        kd_text_draw(1, 16, b.x + 8, b.y + 17, KD_COL_TEXT, text);
    }
    y += 46;
    if (e->flags & KD_EF_CALLER)
        snprintf(text, sizeof text, "Health %d/%d  Focus %d/%d  Armour %d  Presence %d", e->hp, e->hp_max, e->fp,
                 e->fp_max, kd_entity_armor(e), kd_presence(e));
    else
        snprintf(text, sizeof text, "Health %d / %d     Armour %d     Presence %d", e->hp, e->hp_max,
                 kd_entity_armor(e), kd_presence(e));
    kd_text_draw_fit(0, 13, a.x, y, a.w, KD_COL_TEXT, text);
    y += 19;
    char weapon[96];
    kd_weapon_text(e, weapon, sizeof weapon);
    snprintf(text, sizeof text, "Weapon: %s", weapon);
    kd_text_draw_fit(0, 13, a.x, y, a.w, KD_COL_TEXT, text);
    y += 19;
    int load = kd_inv_weight(e), cap = kd_inv_capacity(e);
    snprintf(text, sizeof text, "Load %d / %d", load, cap);
    // kd_text_draw returns the text's width; the load bar starts 10 units past it and takes the
    // rest of the line.
    float lw = kd_text_draw(0, 13, a.x, y, KD_COL_TEXT, text);
    kd_bar(KdRect{a.x + lw + 10, y + 5, a.w - lw - 10, 7}, cap > 0 ? (float)load / cap : 1,
           load > cap ? KD_COL_DANGER : KD_COL_ACCENT_DIM);
    y += 19;
    bool any;
    condition_line(e, text, sizeof text, &any);
    // The line's height is added to y, so the tactic buttons sit under however many lines it took.
    y += kd_text_wrapped(0, 13, a.x, y, a.w, any ? KD_COL_DANGER : KD_COL_TEXT_DIM, text, true, 2);
    y += 4;
    // The tactic buttons, sized to their labels and shrunk to fit: the margins
    // round the labels go first, then the buttons themselves.
    float widths[5], labels = 0;
    for (int i = 0; i < 5; i++) labels += widths[i] = kd_text_measure(1, 12, kd_tactic_names[i]);
    float pad = (a.w - 16 - labels) / 5;
    pad = pad > 12 ? 12 : pad < 2 ? 2 : pad;
    float total = labels + 5 * pad;
    for (int i = 0; i < 5; i++) widths[i] += pad;
    // The 16 kept back is the four 4-unit gaps between the five buttons.
    float shrink = total + 16 > a.w ? (a.w - 16) / total : 1;
    float x = a.x;
    for (int i = 0; i < 5; i++) {
        KdRect b = {x, y, widths[i] * shrink, 24};
        if (kd_ui_hover(b)) kd_tooltip_set(kd_tactic_tips[i]);
        // The tactic is only set when it changes, so clicking the current one does nothing.
        if (kd_text_button(b, kd_tactic_names[i], nullptr, e->tactic == i, 0) && e->tactic != i)
            kd_party_set_tactic(g, e, i);
        x += b.w + 4;
    }
    (void)app;
}

void draw_pack(App *app, Game *g, Entity *e, KdRect a) {
    static const char *const slot_names[KD_SLOT_COUNT] = {"Head", "Neck", "Body", "Main hand", "Off hand", "Feet"};
    UiState *ui = kd_ui_mut();
    // Centres six columns 49 units apart, 5 * 49 + 44 = 289 units in all.
    float x0 = a.x + (a.w - (5 * 49 + 44)) / 2;
    char text[160];
    // The place clicked: a pack place, or KD_ITEMS_WORN + a slot; none yet.
    int clicked = KD_ITEMS_NONE - 1;
    bool hovered = false;
    for (int k = 0; k < KD_SLOT_COUNT; k++) {
        KdRect s = {x0 + 49 * k, a.y + 18, 44, 44};
        // The longer names shrink to stay above their own slot.
        float size = 13;
        while (size > 9 && kd_text_measure(0, size, slot_names[k]) > 48) size -= 1;
        // Where even the least size is too wide, the first word says enough.
        char label[24];
        kd_text_fit_label(0, size, slot_names[k], 48, label, sizeof label);
        kd_text_centred(0, size, KdRect{s.x - 2, a.y, 48, 16}, KD_COL_TEXT_DIM, label);
        bool hov = kd_ui_hover(s);
        hovered |= hov;
        // A slot counts as chosen only while it holds something, so an emptied slot loses its
        // highlight.
        bool chosen = e->equip[k] && ui->items_choice == KD_ITEMS_WORN + k;
        kd_item_slot(s, e->equip[k], 1, chosen, hov);
        const ItemDef *d = kd_item_def(e->equip[k]);
        if (hov && d) {
            char worn[64];
            kd_dress_worn_name(e, k, worn, sizeof worn);
            snprintf(text, sizeof text, "%s (worn: %s)", worn, slot_names[k]);
            kd_tooltip_set(text);
        }
        if (kd_ui_click(s, 1)) clicked = e->equip[k] ? KD_ITEMS_WORN + k : KD_ITEMS_NONE;
    }
    for (int i = 0; i < KD_INV_SLOTS; i++) {
        // The pack is a grid of six columns, with rows 43 units apart.
        KdRect s = {x0 + 49 * (i % 6), a.y + 70 + 43 * (i / 6), 44, 40};
        bool hov = kd_ui_hover(s);
        hovered |= hov;
        bool chosen = e->inv[i].item && ui->items_choice == i;
        kd_item_slot(s, e->inv[i].item, e->inv[i].count, chosen, hov);
        const ItemDef *d = kd_item_def(e->inv[i].item);
        if (hov && d) {
            // The weight shown is the whole stack's: item weight times count.
            snprintf(text, sizeof text, "%s%s\nweight %d", d->name, e->inv[i].count > 1 ? " (several)" : "",
                     d->weight * e->inv[i].count);
            kd_tooltip_set(text);
        }
        if (kd_ui_click(s, 1)) clicked = e->inv[i].item ? i : KD_ITEMS_NONE;
    }
    if (hovered) kd_hint_set("Click: choose.  Double click: open it in Items (I).");
    int load = kd_inv_weight(e), cap = kd_inv_capacity(e);
    snprintf(text, sizeof text, "Load %d / %d", load, cap);
    // The load line sits under four pack rows: 70 + 43 * 4 + 2 = 244 units below the top.
    float y = a.y + 70 + 43 * 4 + 2;
    float lw = kd_text_draw(0, 13, a.x, y, KD_COL_TEXT, text);
    kd_bar(KdRect{a.x + lw + 10, y + 5, a.w - lw - 10, 7}, cap > 0 ? (float)load / cap : 1,
           load > cap ? KD_COL_DANGER : KD_COL_ACCENT_DIM);
    if (clicked < KD_ITEMS_NONE) return;
    // A click chooses the thing (the Items panel opens on it later); the
    // second click of a double click opens the panel on it now.
    bool twice = kd_ui_double_clicked() && clicked == ui->items_choice;
    // The card's member becomes the selected one, so the Items panel opens on whoever was clicked.
    for (int i = 0; i < g->party.count; i++)
        if (kd_entity_get(g, g->party.member[i]) == e) ui->selected = i;
    // items_count is reset only when the choice moves to another place.
    if (ui->items_choice != clicked) ui->items_count = 0;
    ui->items_choice = clicked;
    kd_sound_play(KD_SND_CLICK);
    if (twice) kd_panel_items_open_mode(app, KD_ITEMS_PLAIN);
}

void draw_face(const Entity *e, KdRect a) {
    // A 196-unit portrait centred across the width, with the name under it.
    KdRect p = {a.x + (a.w - 196) / 2, a.y, 196, 196};
    kd_portrait_draw(e, p, 0xffffffffu);
    char name[KD_NAME_MAX + 8];
    kd_entity_name_cap(e, name, sizeof name);
    kd_text_centred(2, 19, KdRect{a.x, a.y + 200, a.w, 26}, KD_COL_TEXT_BRIGHT, name);
    const char *look = nullptr;
    // A person's own description comes first; the creature's description is used when there is
    // none.
    const NpcDef *n = e->kind == KD_ENT_PERSON ? kd_npc_def(e->npc) : nullptr;
    if (n && n->look && n->look[0]) look = n->look;
    const CreatureDef *c = kd_creature_def(e->creature);
    if (!look && c) look = c->look;
    if (look) {
        // The description is clipped to the room left under the name.
        KdRect clip = {a.x, a.y + 228, a.w, a.h - 228};
        kd_clip(&clip);
        kd_text_wrapped(0, 13, a.x, a.y + 230, a.w, KD_COL_TEXT_DIM, look, true, 0);
        kd_clip(nullptr);
    }
}

void draw_member(App *app, Game *g) {
    KdRect r = KD_RECT_MEMBER;
    region_background(r, KD_COL_PANEL);
    if (!g) return;
    UiState *ui = kd_ui_mut();
    static const char *const tabs[3] = {"Sheet", "Pack", "Face"};
    for (int j = 0; j < 3; j++) {
        KdRect t = {r.x + 14 + 62 * j, r.y + 8, 58, 24};
        bool hov = kd_ui_hover(t);
        bool cur = ui->card_tab == j;
        kd_round_rect(t, 6, cur ? KD_COL_ACCENT_DIM : hov ? KD_COL_BORDER : KD_COL_PANEL_LIGHT);
        kd_text_centred(1, 13, t, cur ? KD_COL_TEXT : KD_COL_TEXT_DIM, tabs[j]);
        if (hov) kd_cursor_want(KD_CURSOR_HAND);
        if (kd_ui_click(t, 1)) {
            kd_sound_play(KD_SND_CLICK);
            ui->card_tab = j;
        }
    }
    Entity *e = kd_ui_selected(g);
    bool talking = g->talk.active;
    // During a talk the Face tab shows the partner instead of the selected member, when the
    // partner can be found.
    if (talking && ui->card_tab == KD_TAB_FACE) {
        Entity *partner = kd_entity_get(g, g->talk.npc);
        if (partner) e = partner;
    }
    // The "n of m (Tab)" counter is hidden for a lone traveller and during a talk.
    if (g->party.count > 1 && !talking) {
        char text[48];
        snprintf(text, sizeof text, "%d of %d  (Tab)", ui->selected + 1, g->party.count);
        kd_text_right(0, 12, r.x + r.w - 14, r.y + 13, KD_COL_TEXT_DIM, text);
    }
    // The card's content stops 48 units above the bottom, which the four panel buttons take.
    KdRect a = {r.x + 14, r.y + 42, r.w - 26, r.h - 90};
    if (e) {
        if (ui->card_tab == KD_TAB_SHEET) draw_sheet(app, g, e, a);
        else if (ui->card_tab == KD_TAB_PACK) draw_pack(app, g, e, a);
        else draw_face(e, a);
    }
    // The four panel buttons work while another panel is open: they toggle theirs.
    static const struct {
        const char *label;
        char key;
        const char *tip;
        int panel;
    } buttons[4] = {
        {"Items", 'I', "Pack and equipment (I)", KD_PANEL_ITEMS},
        {"Journal", 'J', "Quests and people (J)", KD_PANEL_JOURNAL},
        {"Map", 'M', "Area map (M)", KD_PANEL_MAP},
        {"Menu", 0, "Game menu (Esc)", KD_PANEL_MENU},
    };
    // Four buttons with 12 units of margin on the left, three 5-unit gaps and 10 on the right: r.w
    // - 37 is their total width.
    float bw = (r.w - 37) / 4;
    // The block is lifted only for these buttons and put back at 969, so the rest of the frame
    // still sees whatever blocked it.
    bool blocked = ui->pointer_blocked;
    ui->pointer_blocked = false;
    for (int i = 0; i < 4; i++) {
        KdRect b = {r.x + 12 + i * (bw + 5), r.y + r.h - 42, bw, 32};
        bool open = ui->panel == buttons[i].panel;
        if (kd_ui_hover(b)) kd_tooltip_set(buttons[i].tip);
        if (kd_text_button(b, buttons[i].label, nullptr, open, buttons[i].key)) {
            // During a talk or on the title screen the buttons draw but do nothing.
            if (ui->panel == KD_PANEL_TALK || ui->panel == KD_PANEL_TITLE) continue;
            if (open) kd_ui_close();
            else if (buttons[i].panel == KD_PANEL_ITEMS) kd_panel_items_open_mode(app, KD_ITEMS_PLAIN);
            else kd_ui_open(buttons[i].panel);
        }
    }
    ui->pointer_blocked = blocked;
}

// ------------------------------------------------------------ message log

void draw_log(App *app, Game *g) {
    // The log is drawn from its newest line up: each line's height moves the bottom up until the
    // top of the area is passed.
    KdRect r = KD_RECT_LOG;
    region_background(r, KD_COL_DARK);
    UiState *ui = kd_ui_mut();
    // Synced every frame before drawing, so news from this frame shows at once.
    kd_history_sync(&history, g, ui->game_gen);
    // An offset above 0 means the player is reading back; the layout then leaves room for the
    // "newest" button.
    bool back = history.offset > 0;
    KdRect area, b;
    kd_log_layout(back, &area, &b);
    kd_clip(&area);
    float bottom = area.y + area.h;
    int shown = 0;
    for (int n = history.offset; n < history.count && bottom > area.y; n++) {
        const HistoryLine *l = kd_history_line(&history, n);
        if (!l) break;
        // Measured only (the last-but-two argument is false); the line is drawn with the height it
        // needs at 993.
        float h = kd_text_wrapped(0, 16, area.x, 0, area.w, 0, l->text, false, 0);
        bottom -= h;
        // Only lines whose top lies inside the area (with 1 unit of slack) count as shown; a line
        // cut at the top is drawn but not counted.
        if (bottom >= area.y - 1) shown++;
        uint32_t col = kind_colour(l->kind, l->text);
        // The line at the offset is drawn at full strength and the older lines above it fainter.
        if (n != history.offset) col = kd_col_alpha(col, 178);
        kd_text_wrapped(0, 16, area.x, bottom, area.w, col, l->text, true, 0);
    }
    kd_clip(nullptr);
    // The read-back hint is offered only when there is something to read back to and the player is
    // not already reading.
    if (!back && history.count > 6 && kd_ui_hover(r)) kd_hint_set("Mouse wheel or Shift+Up: read back.");
    if (back) {
        bool hov = kd_ui_hover(b);
        kd_round_rect(b, 10, hov ? KD_COL_ACCENT : KD_COL_ACCENT_DIM);
        kd_text_centred(1, 12, b, KD_COL_TEXT, "newest  v");
        if (hov) kd_cursor_want(KD_CURSOR_HAND);
        // The button goes straight back to the newest line.
        if (kd_ui_click(b, 1)) history.offset = 0;
        char text[32];
        snprintf(text, sizeof text, "%d earlier", history.offset);
        kd_text_right(0, 11, r.x + r.w - 12, r.y + 6, KD_COL_TEXT_DIM, text);
        // Reading back, the scrollbar shows where in the history the lines are (counted from the oldest).
        KdRect track = {r.x + r.w - 14, r.y + 24, 8, b.y - 4 - (r.y + 24)};
        // The scrollbar counts from the oldest line: with 100 lines, offset 10 and 8 shown, the
        // first visible line is 100 - 10 - 8 = 82.
        float first = (float)(history.count - history.offset - shown);
        // kd_scrollbar's answer is turned back into an offset: an unmoved bar gives 100 - 8 - 82 =
        // 10 again. Rounding keeps a drag from slipping by a line.
        history.offset = history.count - shown - (int)(kd_scrollbar(track, (float)history.count, (float)shown, first) + 0.5f);
    }
    (void)app;
}

// ------------------------------------------------------------ action bar

const int bar_verbs[11] = {KD_V_ATTACK, KD_V_TALK, KD_V_LOOK, KD_V_GET,   KD_V_USE,  KD_V_PUSH,
                           KD_V_DROP,   KD_V_GIVE, KD_V_CRAFT, KD_V_INVOKE, KD_V_REST};

// Decides whether Invoke is offered at all; members that cannot be found are skipped.
bool any_caller(const Game *g) {
    for (int i = 0; i < g->party.count; i++) {
        const Entity *e = member(g, i);
        if (e && (e->flags & KD_EF_CALLER)) return true;
    }
    return false;
}

void draw_actions(App *app, Game *g) {
    KdRect r = KD_RECT_ACTIONS;
    region_background(r, KD_COL_PANEL);
    UiState *ui = kd_ui_mut();
    // While a talk is open the region lists the words to ask about instead.
    if (ui->panel == KD_PANEL_TALK) {
        // During a talk the whole region lists the words to ask about, and no verb buttons are
        // drawn.
        kd_talk_words_draw(app, r);
        return;
    }
    // The verb buttons work while a panel is open (the verb closes it or opens its own).
    bool blocked = ui->pointer_blocked;
    ui->pointer_blocked = false;
    const char *bottom = nullptr;
    char bottom_buf[HINT_MAX];
    // Six columns 54 units apart (5 * 54 + 50 = 320 wide), centred in the region.
    float x0 = r.x + 2 + (r.w - 322) / 2;
    bool callers = g && any_caller(g);
    for (int i = 0; i < 11; i++) {
        int v = bar_verbs[i];
        const VerbInfo &vi = kd_verb_table[v];
        // Six verbs on the top row and five below; the combat button at 1071 takes the sixth place
        // on the second row, x0 + 5 * 54.
        KdRect b = {x0 + 54 * (i < 6 ? i : i - 6), r.y + (i < 6 ? 6 : 60), 50, 50};
        // Keys are shown in capitals; the verb table keeps them in lower case.
        char key = (char)(vi.key >= 'a' && vi.key <= 'z' ? vi.key - 'a' + 'A' : vi.key);
        // Without a caller in the party, Invoke is drawn as an empty dim box with a tooltip saying
        // why; its click is read and nothing follows from it.
        if (v == KD_V_INVOKE && !callers) {
            kd_round_rect(b, 8, kd_col_alpha(KD_COL_BORDER, 110));
            if (kd_ui_hover(b)) {
                kd_tooltip_set("Invoke (V)\nOnly a caller can sing a rite.");
                bottom = "Invoke: nobody here is a caller.";
            }
            kd_ui_click(b, 1);
            continue;
        }
        // A verb looks pressed while it waits for a target, or while the panel it opened is
        // showing.
        bool active = ui->pending.verb == v;
        if (v == KD_V_DROP && ui->panel == KD_PANEL_ITEMS && ui->items_mode == KD_ITEMS_DROP) active = true;
        if (v == KD_V_GIVE && ui->panel == KD_PANEL_ITEMS && ui->items_mode == KD_ITEMS_GIVE) active = true;
        if (v == KD_V_CRAFT && ui->panel == KD_PANEL_CRAFT) active = true;
        if (v == KD_V_INVOKE && ui->panel == KD_PANEL_INVOKE) active = true;
        if (v == KD_V_REST && ui->panel == KD_PANEL_REST) active = true;
        if (kd_ui_hover(b)) {
            char tip[48];
            snprintf(tip, sizeof tip, "%s (%c)", vi.label, key);
            kd_tooltip_set(tip);
            bottom = vi.prompt;
        }
        // Buttons draw and answer the pointer without a game, but a verb only starts when there is
        // one.
        if (kd_icon_button(b, vi.icon, key, active, vi.label) && g) kd_ui_verb_start(app, v);
    }
    KdRect cb = {r.x + 272 + (r.w - 322) / 2, r.y + 60, 50, 50};
    bool combat = g && g->party.combat;
    if (kd_ui_hover(cb)) {
        kd_tooltip_set(combat ? "Regroup (C)" : "Combat mode (C)");
        bottom = combat ? "Regroup: leave combat mode." : "Combat mode: everyone acts in turn.";
    }
    if (kd_icon_button(cb, "icon_combat", 'C', combat, "Combat") && g) kd_ui_toggle_combat(app);
    ui->pointer_blocked = blocked;

    // The bottom line.
    KdRect line = {r.x + 2, r.y + r.h - 30, r.w - 4, 30};
    kd_fill_rect(line, KD_COL_DARK);
    uint32_t col = KD_COL_TEXT_DIM;
    const char *text;
    // The bottom line's text, in order of priority: a verb's pending prompt, then the hovered
    // button's line, then a hint set this frame, then the default keys.
    if (ui->pending.verb) {
        text = ui->pending.prompt;
        col = KD_COL_ACCENT;
    } else if (bottom) {
        text = bottom;
    } else if (texts.hint[0]) {
        text = texts.hint;
    } else {
        text = "? help    F fire    Space wait    Esc menu";
        // Where the font is wide the keys stand closer together.
        if (kd_text_measure(0, 13, text) > r.w - 28) text = "? help  F fire  Space wait  Esc menu";
    }
    // Copied into a local buffer of HINT_MAX bytes, so a longer prompt is cut to 159 characters.
    snprintf(bottom_buf, sizeof bottom_buf, "%s", text);
    kd_clip(&line);
    kd_bottom_line_draw(KdRect{r.x + 14, line.y, r.w - 28, line.h}, col, bottom_buf);
    kd_clip(nullptr);
}

}  // namespace

// ------------------------------------------------------------ shared drawing

void kd_panel_fill(KdRect r, uint32_t colour) {
    // The grain is tiled on a 128-unit grid fixed to the canvas origin, so grain lines up across
    // neighbouring panels. A panel at x = 200 starts in the tile at 128, and its first piece uses
    // texels 72 to 128.
    kd_fill_rect(r, colour);
    SDL_Texture *t = grain_texture();
    if (!t || r.w <= 0 || r.h <= 0) return;
    float cx0 = std::floor(r.x / GRAIN_CELL) * GRAIN_CELL, cy0 = std::floor(r.y / GRAIN_CELL) * GRAIN_CELL;
    for (float cy = cy0; cy < r.y + r.h; cy += GRAIN_CELL)
        for (float cx = cx0; cx < r.x + r.w; cx += GRAIN_CELL) {
            float x0 = cx > r.x ? cx : r.x, y0 = cy > r.y ? cy : r.y;
            float x1 = cx + GRAIN_CELL < r.x + r.w ? cx + GRAIN_CELL : r.x + r.w;
            float y1 = cy + GRAIN_CELL < r.y + r.h ? cy + GRAIN_CELL : r.y + r.h;
            // Tiles that only touch the panel's edge give an empty piece and are skipped.
            if (x1 <= x0 || y1 <= y0) continue;
            KdRect src = {x0 - cx, y0 - cy, x1 - x0, y1 - y0};
            kd_draw_texture(t, &src, KdRect{x0, y0, x1 - x0, y1 - y0}, 0xffffffffu, false);
        }
}

void kd_cached_picture(KdRect r, uint64_t key, void (*paint)(void *), void *user) {
    // The open dialog's body is copied from its own layer; when none can be had it is painted
    // directly every frame.
    if (layer_ready(&dialog_layer, key, paint, user)) layer_copy(&dialog_layer, r);
    else paint(user);
}

// Writes the colour, alpha included, over the pixels without blending. The byte order read here is
// red in the lowest byte, then green, blue and alpha in the top byte.
void kd_opaque_fill(KdRect r, uint32_t colour) {
    SDL_Renderer *ren = kd_video_renderer();
    if (!ren) return;
    int x0, y0, x1, y1;
    kd_rect_pixels(&r, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return;
    SDL_FRect px = {(float)x0, (float)y0, (float)(x1 - x0), (float)(y1 - y0)};
    SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(ren, colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff, (colour >> 24) & 0xff);
    SDL_RenderFillRect(ren, &px);
    // Set back to blending, so later drawing blends as before.
    SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_BLEND);
}

// Raised bevels are light on the top and left and dark on the bottom and right; sunken ones swap
// the pair.
void kd_bevel(KdRect r, float t, bool raised) {
    uint32_t hi = raised ? 0x38c4ecffu : 0x96000000u;
    uint32_t lo = raised ? 0x78000000u : 0x1ec4ecffu;
    // The four strips never overlap: the top-right corner belongs to the top strip and the
    // bottom-left to the left one, so no translucent corner is drawn twice.
    kd_fill_rect(KdRect{r.x, r.y, r.w, t}, hi);
    kd_fill_rect(KdRect{r.x, r.y + t, t, r.h - t}, hi);
    kd_fill_rect(KdRect{r.x + t, r.y + r.h - t, r.w - t, t}, lo);
    kd_fill_rect(KdRect{r.x + r.w - t, r.y + t, t, r.h - 2 * t}, lo);
}

void kd_panel_frame(KdRect r, uint32_t colour) {
    kd_panel_fill(r, colour);
    kd_bevel(r, 2, true);
}

// Draws a dark trough, then a fill 2 units inside it with a light sheen over its top 40%.
void kd_bar(KdRect r, float f, uint32_t colour) {
    kd_fill_rect(r, 0xff090a0cu);
    // Zero, negative and NaN fractions all leave the bar empty.
    if (!(f > 0)) return;
    if (f > 1) f = 1;
    float w = (r.w - 2) * f;
    // Any positive fraction shows at least 2 units, so a nearly empty bar still shows something.
    if (w < 2) w = 2;
    kd_fill_rect(KdRect{r.x + 1, r.y + 1, w, r.h - 2}, colour);
    kd_fill_rect(KdRect{r.x + 1, r.y + 1, w, (r.h - 2) * 0.4f}, 0x2effffffu);
}

void kd_sprite_key_draw(const char *key, KdRect r, uint32_t colour) {
    // A missing sprite draws nothing.
    int s = sprite_of(key);
    if (s >= 0) kd_sprite_draw(s, r, colour, false, now_ms());
}

// A 1.5-unit border ring round an inner face; the accent colours show the pressed state, and
// hovering only changes the border.
static void button_frame(KdRect r, bool active, bool hovered) {
    kd_round_rect(r, 8, active ? KD_COL_ACCENT : hovered ? KD_COL_ACCENT_DIM : KD_COL_BORDER);
    kd_round_rect(KdRect{r.x + 1.5f, r.y + 1.5f, r.w - 3, r.h - 3}, 7, active ? KD_COL_ACCENT_DIM : KD_COL_PANEL_LIGHT);
}

// Returns true on the frame it is clicked, after playing the click sound; label is not drawn here.
bool kd_icon_button(KdRect r, const char *sprite, char key, bool active, const char *label) {
    bool hovered = kd_ui_hover(r);
    button_frame(r, active, hovered);
    kd_sprite_key_draw(sprite, KdRect{r.x + 10, r.y + 10, r.w - 20, r.h - 20},
                       active || hovered ? 0xffffffffu : KD_COL_TEXT);
    if (key) {
        // The key letter is drawn in the top-left corner, in capitals.
        char k[2] = {(char)(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key), 0};
        kd_text_draw(1, 12, r.x + 5, r.y + 2, active ? 0xffffffffu : KD_COL_ACCENT, k);
    }
    if (hovered) kd_cursor_want(KD_CURSOR_HAND);
    (void)label;
    if (!kd_ui_click(r, 1)) return false;
    kd_sound_play(KD_SND_CLICK);
    return true;
}

// A label, cut to fit the button, takes first place; a sprite is drawn only when the label is null
// or empty.
bool kd_text_button(KdRect r, const char *label, const char *sprite, bool active, char key) {
    bool hovered = kd_ui_hover(r);
    button_frame(r, active, hovered);
    if (label && *label) {
        char fitted[160];
        kd_text_fit(1, 12, label, r.w - 4, fitted, sizeof fitted);
        kd_text_centred(1, 12, r, active ? 0xffffffffu : KD_COL_TEXT, fitted);
    }
    else if (sprite) kd_sprite_key_draw(sprite, KdRect{r.x + 6, r.y + 6, r.w - 12, r.h - 12}, KD_COL_TEXT);
    (void)key;
    if (hovered) kd_cursor_want(KD_CURSOR_HAND);
    if (!kd_ui_click(r, 1)) return false;
    kd_sound_play(KD_SND_CLICK);
    return true;
}

// A portrait sprite is used when the entity has one. Otherwise its body sprite is scaled to the
// box's height, or to its width if it would be too wide, then centred and stood on the bottom
// edge: a 16x32 sprite in a 40x40 box gives k = 1.25, drawn 20x40.
void kd_portrait_draw(const Entity *e, KdRect r, uint32_t tint) {
    if (!e) return;
    kd_round_rect(r, 6, KD_COL_PANEL_LIGHT);
    KdRect in = {r.x + 2, r.y + 2, r.w - 4, r.h - 4};
    int p = sprite_of(kd_entity_portrait(e));
    if (p >= 0) {
        kd_sprite_draw(p, in, tint, false, now_ms());
        return;
    }
    int s = sprite_of(kd_entity_sprite(e));
    const SpriteDef *d = kd_sprite_def(s);
    if (!d || !d->w || !d->h) return;
    float k = in.h / d->h;
    if (d->w * k > in.w) k = in.w / d->w;
    float w = d->w * k, h = d->h * k;
    kd_sprite_draw(s, KdRect{in.x + (in.w - w) / 2, in.y + in.h - h, w, h}, tint, false, now_ms());
}

// The world's 7-unit frame: strips from the backdrop when it can be had, then a sunken inner edge,
// a shadow along the top and left, and a 12-unit stud at each corner.
void kd_world_frame_draw(void) {
    KdRect r = KD_RECT_WORLD;
    const float b = 7;
    if (backdrop_ready()) {
        for (const KdRect &s : world_strips) backdrop_copy(s);
    } else {
        for (const KdRect &s : world_strips) kd_panel_fill(s, KD_COL_BORDER);
        kd_bevel(r, 1.5f, true);
    }
    KdRect in = {r.x + b, r.y + b, r.w - 2 * b, r.h - 2 * b};
    kd_bevel(in, 1.5f, false);
    kd_fill_rect(KdRect{in.x, in.y, in.w, 3}, 0x46000000u);
    kd_fill_rect(KdRect{in.x, in.y + 3, 3, in.h - 3}, 0x46000000u);
    const float sx[2] = {r.x, r.x + r.w - 12}, sy[2] = {r.y, r.y + r.h - 12};
    for (float y : sy)
        for (float x : sx) {
            KdRect s = {x, y, 12, 12};
            kd_fill_rect(s, KD_COL_PANEL_LIGHT);
            kd_bevel(s, 1.5f, true);
            kd_fill_rect(KdRect{x + 4, y + 4, 4, 4}, KD_COL_ACCENT_DIM);
        }
}

// ------------------------------------------------------------ tooltip and hint

void kd_tooltip_set(const char *text) { snprintf(texts.tooltip, sizeof texts.tooltip, "%s", text ? text : ""); }
// Last call in the frame wins, like the tooltip.
void kd_hint_set(const char *text) { snprintf(texts.hint, sizeof texts.hint, "%s", text ? text : ""); }
const char *kd_hint_text(void) { return texts.hint; }

// Must run at the start of each frame, before anything draws, so a text set in one frame is gone
// when nothing asks for it again.
void kd_hud_frame_start(void) {
    texts.tooltip[0] = 0;
    texts.hint[0] = 0;
}

void kd_tooltip_draw(App *app) {
    uint32_t now = app ? app->clock_ms : 0;
    // Any change of text, even to empty, restarts the delay.
    if (strcmp(texts.tooltip, texts.shown) != 0) {
        memcpy(texts.shown, texts.tooltip, sizeof texts.shown);
        texts.shown_since = now;
    }
    const UiState *ui = kd_ui_state();
    // No tooltip when the text is empty, when tooltips are turned off in the UI state, or before
    // the text has held steady for 400 ms.
    if (!texts.tooltip[0] || !ui->tooltips || now - texts.shown_since < TOOLTIP_DELAY_MS) return;
    // The widest line decides the width.
    float widest = 0;
    const char *s = texts.tooltip;
    // The widest line, measured between newlines, decides the box width, up to 300 units plus 22
    // of padding.
    while (*s) {
        const char *e = strchr(s, '\n');
        int n = e ? (int)(e - s) : (int)strlen(s);
        float w = kd_text_measure_n(0, 14, s, n);
        if (w > widest) widest = w;
        s += n + (e ? 1 : 0);
    }
    float w = (widest < 300 ? widest : 300) + 22;
    // Measured with wrapping at the box's inner width, so a line longer than 300 adds height
    // instead of width.
    float h = kd_text_wrapped(0, 14, 0, 0, w - 22, 0, texts.tooltip, false, 0) + 14;
    float x = ui->in.px + 16, y = ui->in.py + 20;
    // Kept left of x = 1274 and at least 6 units from the left and top; when it would pass y = 714
    // it moves above the pointer.
    if (x + w > 1274) x = 1274 - w;
    if (x < 6) x = 6;
    if (y + h > 714) y = ui->in.py - h - 10;
    if (y < 6) y = 6;
    kd_round_rect(KdRect{x - 1, y + 2, w + 2, h + 2}, 8, 0x8c000000u);
    kd_round_rect(KdRect{x, y, w, h}, 7, 0xff285c7cu);
    kd_round_rect(KdRect{x + 1, y + 1, w - 2, h - 2}, 6, 0xff10181eu);
    kd_text_wrapped(0, 14, x + 11, y + 6, w - 22, 0xffc6e2eeu, texts.tooltip, true, 0);
}

// ------------------------------------------------------------ the HUD

void kd_hud_draw(App *app) {
    // Each region paints its background even with no game, and draws its content only when there
    // is one.
    Game *g = app ? app->game : nullptr;
    draw_clock(app, g);
    draw_party(app, g);
    draw_member(app, g);
    draw_log(app, g);
    draw_actions(app, g);
}

// Returns how many characters go on the first line. "Aim at what?  Esc: cancel" that fits only up
// to "Esc:" splits after "what?" (12 characters), at the double space, not after "Esc:".
int kd_bottom_line_split(const char *text, float width, float size) {
    int len = (int)strlen(text);
    if (kd_text_measure(0, size, text) <= width) return len;
    // The longest run of whole words that fits, but a break at two spaces
    // (between a question and its keys) is taken before one inside a phrase;
    // a first word too long for the line goes to the second line instead.
    int best = 0, best_pause = 0;
    for (int i = 1; i <= len; i++) {
        // Only word ends are candidates: a space, or the end of the text, right after a character
        // that is not a space.
        if (i < len && text[i] != ' ') continue;
        if (text[i - 1] == ' ') continue;
        // Widths only grow, so the first word end that does not fit ends the search.
        if (kd_text_measure_n(0, size, text, i) > width) break;
        best = i;
        if (i + 1 < len && text[i + 1] == ' ') best_pause = i;
    }
    // 0 when even the first word is too wide: the whole text then goes to the second line, where
    // kd_text_draw_fit cuts it.
    return best_pause > 0 ? best_pause : best;
}

void kd_bottom_line_draw(KdRect r, uint32_t colour, const char *text) {
    // A line that fits is drawn once at size 13; only longer ones become two lines at 12, centred
    // together in the box.
    if (kd_text_measure(0, 13, text) <= r.w) {
        kd_text_draw(0, 13, r.x, r.y + 6, colour, text);
        return;
    }
    // A long instruction (a targeting prompt naming a long item) takes two
    // lines of a slightly smaller size rather than losing its end; what still
    // does not fit ends in an ellipsis.
    const float size = 12;
    float lh = kd_text_line_height(0, size);
    float y = r.y + (r.h - 2 * lh) / 2;
    int n = kd_bottom_line_split(text, r.w, size);
    kd_text_draw_n(0, size, r.x, y, colour, text, n);
    const char *rest = text + n;
    while (*rest == ' ') rest++;
    kd_text_draw_fit(0, size, r.x, y + lh, r.w, colour, rest);
}

KdRect kd_party_separator_rect(int i) {
    KdRect r = KD_RECT_PARTY;
    // Row i starts at y + 2 + 52i, so its separator is the 1-unit line just above it, inset 12
    // units on the left and 10 on the right.
    return KdRect{r.x + 12, r.y + 1 + 52 * (float)i, r.w - 22, 1};
}

KdRect kd_party_alone_rect(void) {
    KdRect r = KD_RECT_PARTY;
    // The lone-traveller line; draw_party leaves out the separators that cross it.
    return KdRect{r.x, r.y + 150, r.w, 20};
}

// The text area and the "newest" button, shared with the code that hit-tests the log.
void kd_log_layout(bool back, KdRect *text, KdRect *newest) {
    KdRect r = KD_RECT_LOG;
    *newest = KdRect{r.x + r.w - 92, r.y + r.h - 26, 84, 20};
    *text = KdRect{r.x + 14, r.y + 7, r.w - 30, r.h - 12};
    // Reading back, the lines end above the button instead of running under it.
    if (back) text->h = newest->y - 2 - text->y;
}

// Moves the read-back offset by n lines, clamped by kd_history_scroll.
void kd_log_scroll(int n) { kd_history_scroll(&history, n); }

MsgHistory *kd_hud_history(void) { return &history; }

// Releases the grain and both layers and empties the history and texts; the next frame rebuilds
// the grain and layers when they are needed.
void kd_hud_stop(void) {
    if (grain) SDL_DestroyTexture(grain);
    grain = nullptr;
    free_layer(&backdrop);
    free_layer(&dialog_layer);
    kd_history_clear(&history);
    memset(&texts, 0, sizeof texts);
}

// ------------------------------------------------------------ message history

void kd_history_clear(MsgHistory *h) {
    h->count = 0;
    h->head = 0;
    h->offset = 0;
    h->seen_total = 0;
    h->gen = 0;
    // Unsynced, the next kd_history_sync takes the whole of the game's log again.
    h->synced = false;
}

// Reads a trailing repeat count. In "You miss. (x7)" the digit loop stops at the 'x' with n = 7; "
// (x" is checked before it, and base_len becomes 9, the length of "You miss.". Anything else, and
// "(x1)", counts once with the whole length as base.
int kd_history_repeats(const char *line, size_t *base_len) {
    size_t len = line ? strlen(line) : 0;
    if (base_len) *base_len = len;
    if (len < 6 || line[len - 1] != ')') return 1;
    size_t i = len - 1;
    int n = 0, scale = 1;
    // At most six digits are read; more make the checks below fail, and the line counts once.
    while (i > 0 && line[i - 1] >= '0' && line[i - 1] <= '9' && scale <= 100000) {
        n += (line[i - 1] - '0') * scale;
        scale *= 10;
        i--;
    }
    // i < 4 makes sure the three characters looked at below lie inside the line.
    if (scale == 1 || n < 2 || i < 4 || line[i - 1] != 'x' || line[i - 2] != '(' || line[i - 3] != ' ') return 1;
    if (base_len) *base_len = i - 3;
    return n;
}

void kd_history_push(MsgHistory *h, int kind, const char *text) {
    // The same news again (a key held into a person, a blow that keeps missing)
    // is not shown twice: the newest line counts it, "... (x7)".
    if (h->count > 0 && text && text[0]) {
        HistoryLine *last = &h->lines[(h->head + h->count - 1) % KD_HISTORY_LINES];
        size_t base = 0;
        int n = kd_history_repeats(last->text, &base);
        // A line merges only into the newest one, and only with the same kind and exactly the base
        // text: "You miss." onto "You miss. (x2)" makes "You miss. (x3)".
        if (last->kind == kind && strlen(text) == base && !strncmp(last->text, text, base)) {
            char count[16];
            snprintf(count, sizeof count, " (x%d)", n + 1);
            // When the longer count would not fit the line's buffer, the news becomes a line of
            // its own.
            if (base + strlen(count) < sizeof last->text) {
                snprintf(last->text + base, sizeof last->text - base, "%s", count);
                return;
            }
        }
    }
    int idx;
    // Until the ring is full, lines are added after the newest; then the oldest, at head, is
    // overwritten and head moves on.
    if (h->count < KD_HISTORY_LINES) {
        idx = (h->head + h->count) % KD_HISTORY_LINES;
        h->count++;
    } else {
        idx = h->head;
        h->head = (h->head + 1) % KD_HISTORY_LINES;
    }
    h->lines[idx].kind = (uint8_t)kind;
    snprintf(h->lines[idx].text, sizeof h->lines[idx].text, "%s", text ? text : "");
}

void kd_history_sync(MsgHistory *h, const Game *g, uint32_t gen) {
    if (!g) return;
    uint32_t fresh;
    // Everything is taken afresh when never synced, when the UI's game generation changed, or when
    // the game's total went backwards (as after a load).
    if (!h->synced || h->gen != gen || g->log_total < h->seen_total) {
        kd_history_clear(h);
        h->synced = true;
        h->gen = gen;
        // After a reset, every line the game still holds is new.
        fresh = (uint32_t)g->log_count;
    } else {
        fresh = g->log_total - h->seen_total;
    }
    h->seen_total = g->log_total;
    // The game holds its last 64 lines: more news than that cannot be had.
    if (fresh > (uint32_t)g->log_count) fresh = (uint32_t)g->log_count;
    // Pushed from index fresh - 1 down to 0, so index 0 is pushed last and becomes the history's
    // newest line.
    for (int n = (int)fresh - 1; n >= 0; n--) {
        const LogLine *l = kd_log_line(g, n);
        if (!l) continue;
        // Reading back keeps looking at the same lines while news arrives.
        bool back = h->offset > 0 && h->offset < h->count - 1;
        int held = h->count, head = h->head;
        kd_history_push(h, l->kind, l->text);
        // A line merged into a repeat count changes neither count nor head, so the offset stays.
        if (back && (h->count != held || h->head != head)) h->offset++;
    }
    // Keeps the offset on a held line; an empty history has offset 0.
    if (h->offset > h->count - 1) h->offset = h->count > 0 ? h->count - 1 : 0;
}

const HistoryLine *kd_history_line(const MsgHistory *h, int n) {
    if (n < 0 || n >= h->count) return nullptr;
    // n counts back from the newest: n = 0 is the newest line and n = count - 1 the oldest.
    return &h->lines[(h->head + h->count - 1 - n) % KD_HISTORY_LINES];
}

void kd_history_scroll(MsgHistory *h, int n) {
    int v = h->offset + n;
    int top = h->count - 1;
    // With nothing held there is nothing to read back to.
    if (v > top) v = top;
    if (v < 0) v = 0;
    h->offset = v;
}
