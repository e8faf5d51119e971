// The world's ambience and the short effects of game events: smoke, steam,
// tar bubbles, water glints, rapids, dawn mist, midges, birds, ash and rain;
// flame motes, fireflies and the motes of the Heartglass; hits, misses,
// missiles, numbers, glows and falls. Nothing here is stored per particle: all
// of it comes from the tile hash and the clock.
#include "kd_view_internal.h"
#include "kd_sprites.h"
#include "kd_terrain.h"
#include "kd_text.h"
#include "content/kd_world.h"
#include <SDL3/SDL.h>
#include <cmath>
#include <cstdio>

using namespace kdv;

namespace {

constexpr float PI = 3.14159265f;
constexpr float T = 64.0f;  // canvas units per tile

// The weather the sky shows. The valley keeps no weather of its own yet, so
// the sky is clear; the drawing below is ready for the other three.
enum { WEATHER_CLEAR = 0, WEATHER_MIST = 1, WEATHER_ASH = 2, WEATHER_RAIN = 3 };
int weather(const Frame &) { return WEATHER_CLEAR; }

// The salt k keeps each use of the hash apart, so a tile gets its own value for each feature and
// the same value on every frame; this is how the effects keep no per-particle state.
inline float n(int x, int y, int k) { return tile_hash(x, y, k); }

// Converts canvas units to renderer pixels with the current scale and offset. The colour is
// unpacked with red in the low byte and alpha in the top byte.
void line(float x0, float y0, float x1, float y1, uint32_t colour) {
    SDL_Renderer *ren = kd_video_renderer();
    float s = kd_scale(), ox = kd_offset_x(), oy = kd_offset_y();
    SDL_SetRenderDrawColor(ren, colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff, colour >> 24);
    SDL_RenderLine(ren, x0 * s + ox, y0 * s + oy, x1 * s + ox, y1 * s + oy);
}

// Smoke or steam rising from a tile in soft, growing, fading puffs.
void puffs(const Frame &f, int x, int y, int count, float period, float rise, float size, uint32_t rgb, float strength) {
    // Each puff's phase B runs over one cycle. The tile hash staggers tiles, i / count spaces the
    // puffs evenly (count 6 gives steps of 1/6), and S / period moves them on.
    for (int i = 0; i < count; i++) {
        float B = fract(n(x, y, 3) + (float)i / count + f.S / period);
        // The sine makes each puff rise in and fade out over its cycle, and (1 - 0.5B) dims it as
        // it climbs. For example, strength 70 at B = 0.5 gives 1.6 * 70 * 1 * 0.75 = 84. Nearly
        // invisible puffs are skipped.
        float alpha = std::fmin(255.0f, 1.6f * strength * std::sin(PI * B) * (1 - 0.5f * B));
        if (alpha < 2) continue;
        float cx = x + 0.5f + 0.1f * std::sin(1.7f * i + 0.9f * f.S + x) + 0.25f * B;
        float cy = y + 0.35f - rise * B;
        // The radius grows from 0.6 to 2.2 times size as the puff rises.
        soft_glow(tile_cx(cx), tile_cy(cy), (1.6f * B + 0.6f) * size * T, rgb, alpha);
    }
}

// Mist strength from the minute of the day. It ramps up from minute 300 to 360, then falls to zero
// by 480; at minute 420, for example, it is (480 - 420) / 120 = 0.5. It is always zero indoors.
float dawn_mist(const Frame &f) {
    if (!f.outdoor) return 0;
    int m = (int)(f.g->minutes % 1440u);
    float v = 0;
    if (m >= 300 && m < 360) v = (m - 300) / 60.0f;
    else if (m >= 360 && m < 480) v = (480 - m) / 120.0f;
    if (weather(f) == WEATHER_MIST && v < 0.7f) v = 0.7f;
    return v;
}

bool is_water(int t) { return t == KD_T_SHALLOWS || t == KD_T_WATER; }

// The ambience of one visible tile. A gone object counts as no object, so a removed campfire stops
// smoking.
void tile_ambience(const Frame &f, int x, int y, float mist) {
    int t = kd_map_terrain(f.m, x, y);
    int o = kd_map_object(f.m, x, y);
    if (o && (kd_map_state(f.m, x, y) & KD_OS_GONE)) o = 0;
    // Fire smoke starts from the tile above the object (y - 1).
    if (o == KD_O_CAMPFIRE || o == KD_O_HEARTH) puffs(f, x, y - 1, 6, 4.2f, 2.4f, 0.2f, 0x8e9296u, 70);
    if (o == KD_O_STEAM_VENT) puffs(f, x, y, 7, 2.6f, 2.0f, 0.24f, 0xf2f0ecu, 95);
    // About 12% of tar tiles bubble, going by the salted hash threshold. Each bubble grows with B
    // and fades as it grows.
    if ((t == KD_T_TAR && n(x, y, 9) < 0.12f) || o == KD_O_TAR_CARCASS) {
        float B = fract(n(x, y, 10) + f.S / 3.1f);
        kd_disc(tile_cx(x + 0.3f + 0.4f * n(x, y, 11)), tile_cy(y + 0.6f), 0.07f * B * T, rgba(60, 52, 48, (1 - B) * 200));
    }
    if (t == KD_T_HOT_GROUND && n(x, y, 12) < 0.16f) puffs(f, x, y, 3, 3.6f, 1.2f, 0.15f, 0xe4e8e6u, 45);
    if (t == KD_T_STEAM_FLAT && n(x, y, 13) < 0.08f) puffs(f, x, y, 3, 4.5f, 1.4f, 0.18f, 0xf4f2f0u, 40);
    // Glints show on roughly 35% of water tiles. Each tile has its own sine phase and speed, and
    // only the part of the sine above 0.55 draws.
    if (is_water(t) && n(x, y, 14) < 0.35f) {
        float B = std::sin(2 * PI * n(x, y, 16) + (n(x, y, 15) + 1.3f) * f.S);
        if (B > 0.55f) {
            // The glint's alpha scales with the crest and the daylight. At B = 0.775 in full
            // daylight it is 0.5 * 190 = 95; indoors it is halved.
            float a = (B - 0.55f) / 0.45f * (150 * f.daylight + 40);
            if (!f.outdoor) a *= 0.5f;
            kd_round_rect(KdRect{tile_cx(x + 0.2f + 0.6f * n(x, y, 17)), tile_cy(y + 0.2f + 0.6f * n(x, y, 18)), 0.16f * T,
                                 2.2f},
                          1.1f, rgba(255, 252, 235, a));
        }
    }
    if (t == KD_T_RAPIDS) {
        for (int k = 0; k < 3; k++) {
            // Three streaks a third of a cycle apart run down the tile. The sin(PI * D) alpha is
            // zero at both ends, so the wrap from bottom to top never shows.
            float D = fract(n(x, y, 20) + k / 3.0f + 1.6f * f.S);
            kd_round_rect(KdRect{tile_cx(x + 0.15f + 0.5f * n(x, y + k, 21)), tile_cy(y + D), 0.22f * T, 2.6f}, 1.3f,
                          rgba(255, 255, 255, 150 * std::sin(PI * D)));
        }
    }
    // Mist banks form on about 45% of wet tiles. They drift two tiles sideways over 40 units of S,
    // and their alpha scales with the dawn mist.
    if (mist > 0 && (t == KD_T_SWAMP || is_water(t) || t == KD_T_REED_BED) && n(x, y, 50) < 0.45f) {
        float B = fract(n(x, y, 51) + f.S / 40);
        soft_glow(tile_cx(x + 0.5f + 2 * (B - 0.5f)), tile_cy(y + 0.5f + 0.2f * std::sin(0.2f * f.S + x)),
                  (0.8f * n(x, y, 52) + 1.1f) * T, 0xf0e8ecu, std::sin(B * PI) * 70 * mist);
    }
    // Midges show on 10% of swamp and reed tiles, only when daylight is above 0.15. The j * 1.2566
    // term (2π/5) spaces the five midges evenly around their loop.
    if ((t == KD_T_SWAMP || t == KD_T_REED_BED) && n(x, y, 22) < 0.1f && f.daylight > 0.15f) {
        for (int j = 0; j < 5; j++) {
            float a = f.S * (2.2f + 0.4f * j) + j * 1.2566f + 6.28f * n(x, y, 23);
            float r = 0.1f + 0.05f * std::sin(f.S * 1.7f + j);
            kd_disc(tile_cx(x + 0.5f + r * std::cos(a)), tile_cy(y + 0.3f + 0.6f * r * std::sin(a * 1.3f)), 1.3f,
                    0xaa181e1eu);
        }
    }
}

// Three birds crossing the sky in loose V strokes.
void birds(const Frame &f) {
    const KdRect &w = st.cam.world;
    for (int b = 0; b < 3; b++) {
        float speed = 38 + 30 * n(b, 0, 70);
        // The span is 120 units wider than the view, so each bird enters 60 units left of it and
        // leaves 60 units right of it before wrapping.
        float span = w.w + 120;
        float x = w.x - 60 + std::fmod(f.S * speed + span * n(b, 0, 71), span);
        // Each bird keeps a height between 10% and 40% down the view, with a slow bob.
        float y = w.y + w.h * (0.1f + 0.3f * n(b, 0, 72)) + 12 * std::sin(0.4f * f.S + b);
        float flap = 3 + 3.5f * std::sin(f.S * (7 + b) + b);
        float half = 6 + 2 * n(b, 0, 73);
        line(x - half, y - flap, x, y, 0xc8282428u);
        line(x, y, x + half, y - flap, 0xc8282428u);
    }
}

// Ash drifting down from the smoking mountain, thickest near it.
void ash(const Frame &f) {
    // Only the overworld has a base density, set by the actor's tile distance from (96, 42). It is
    // full within 26 tiles and falls linearly to the floor of 0.3 at 60; at 43 tiles, for example,
    // it is (60 - 43) / 34 = 0.5.
    float density = 0;
    if (f.m->index == KD_MAP_OVERWORLD) {
        float dx = kd_pos_x(f.actor->pos) - 96.0f, dy = kd_pos_y(f.actor->pos) - 42.0f;
        float d = std::sqrt(dx * dx + dy * dy);
        density = d <= 26 ? 1 : (d >= 60 ? 0 : (60 - d) / 34);
        if (density < 0.3f) density = 0.3f;
    }
    if (weather(f) == WEATHER_ASH && density < 0.6f) density = 0.6f;
    // Up to 90 flakes at full density. Off the overworld, in clear weather, the density is 0 and
    // no flakes are drawn.
    int count = (int)(90 * density);
    const KdRect &w = st.cam.world;
    for (int i = 0; i < count; i++) {
        float fall = 16 + 22 * n(i, 1, 60);
        float sway = 14 * std::sin(f.S * (0.5f + 0.6f * n(i, 1, 61)) + 6.28f * n(i, 1, 62));
        // Anchored to the map, so the flakes pass by as the party walks.
        float x = w.x + std::fmod(std::fmod(n(i, 1, 63) * w.w + st.cam.ox + sway, w.w) + w.w, w.w);
        // The inner fmod may return a negative value, since fmod keeps the dividend's sign. Adding
        // h and taking fmod again keeps y inside the view while the flakes fall with the clock.
        float y = w.y + std::fmod(std::fmod(n(i, 1, 64) * w.h + st.cam.oy + f.S * fall, w.h) + w.h, w.h);
        float r = 1.2f + 1.8f * n(i, 1, 65);
        kd_disc(x, y, r, rgba(232, 226, 218, 120 + 80 * n(i, 1, 66)));
    }
}

void rain(const Frame &f) {
    const KdRect &w = st.cam.world;
    // Each of the 140 streaks falls 1.6 to 2.1 view heights per unit of S, going by its hash.
    for (int i = 0; i < 140; i++) {
        float v = (1.6f + 0.5f * n(i, 2, 80)) * w.h;
        float x = w.x + n(i, 2, 81) * w.w;
        // Wrapping over h + 40 and shifting up by 20 lets streaks enter above the view and leave
        // below it without popping.
        float y = w.y + std::fmod(n(i, 2, 82) * w.h + f.S * v, w.h + 40) - 20;
        line(x, y, x - 3, y + 16, 0x6ee6d6c8u);
    }
}

// Embers rise rise tiles from base_y + 0.45 on per-mote periods. They shrink and fade as they
// climb; at w = 0.5, for example, the radius is 1.44 units and the alpha 127.
void flame_motes(const Frame &f, int x, int y, float base_y, int count, float rise, uint32_t rgb) {
    for (int h = 0; h < count; h++) {
        float u = 0.9f + 0.8f * n(7 * x + h, y, 5);
        float w = fract(n(x, 3 * y + h, 6) + f.S / u);
        float cx = x + 0.5f + 0.5f * (n(x + h, y, 7) - 0.5f) + 0.06f * std::sin(h + 3 * f.S);
        float cy = base_y + 0.45f - w * rise;
        // The colour's RGB is kept and its alpha byte replaced by the fade.
        kd_disc(tile_cx(cx), tile_cy(cy), (1.4f - w) * 0.025f * T, (rgb & 0xffffffu) | rgba(0, 0, 0, (1 - w) * 255));
    }
}

bool is_firefly_ground(int t) {
    return t == KD_T_SHORT_GRASS || t == KD_T_TALL_GRASS || t == KD_T_JUNGLE_FLOOR || t == KD_T_SWAMP ||
           t == KD_T_FOREST_FLOOR;
}

// Centre tile of the Sluice Heart's plus of five tiles.
bool sluice_centre(const MapInstance *m, int x, int y) {
    // True only when all four orthogonal neighbours hold the Sluice Heart, so its single mote is
    // drawn once, at the centre.
    return kd_map_object(m, x - 1, y) == KD_O_SLUICE_HEART && kd_map_object(m, x + 1, y) == KD_O_SLUICE_HEART &&
           kd_map_object(m, x, y - 1) == KD_O_SLUICE_HEART && kd_map_object(m, x, y + 1) == KD_O_SLUICE_HEART;
}

// Lifetimes in seconds. fx_events frees a slot once its age passes this, and scales the effect's
// progress d by it.
float duration(int kind) {
    switch (kind) {
    case KD_EV_DAMAGE:
    case KD_EV_HEAL: return 1.1f;
    case KD_EV_DEATH: return 0.8f;
    case KD_EV_MISS: return 0.7f;
    case KD_EV_MISSILE: return 0.22f;
    default: return 0.35f;
    }
}

// Centres the text on cx. An outline of 8 draws eight dark copies 2 units around the text; any
// other value draws one shadow at (1, 1).
void outlined_text(float size, float cx, float top, uint32_t rgb, float alpha, const char *text, int outline) {
    float w = kd_text_measure(KD_FACE_LABEL, size, text);
    float x = cx - w / 2;
    if (outline == 8) {
        static const int off[8][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
        for (const auto &o : off) kd_text_draw(KD_FACE_LABEL, size, x + o[0], top + o[1], rgba(0, 0, 0, 0.9f * alpha), text);
    } else {
        kd_text_draw(KD_FACE_LABEL, size, x + 1, top + 1, rgba(0, 0, 0, 0.75f * alpha), text);
    }
    kd_text_draw(KD_FACE_LABEL, size, x, top, (rgb & 0xffffffu) | rgba(0, 0, 0, alpha), text);
}

// Positive amounts get a plus sign. Loss on a party member takes one colour and loss on any other
// being another, so a hit taken reads apart from a hit dealt.
void number_effect(const Frame &f, const Effect &e, float d, float cx, float top) {
    int v = e.amount;
    char text[16];
    snprintf(text, sizeof text, v > 0 ? "+%d" : "%d", v);
    // The number climbs 34 units over the first 30% of its life, then drifts slowly. At d = 0.15
    // it stands 22 + 17 + 1.2 = 40.2 units up.
    float rise = 22 + 34 * std::fmin(d / 0.3f, 1.0f) + 8 * d;
    float alpha = d < 0.75f ? 255 : 255 * (1 - (d - 0.75f) / 0.25f);
    uint32_t rgb;
    if (v > 0) {
        rgb = rgba(140, 240, 150, 0);
    } else {
        kd_eid who = kd_entity_at(f.g, f.m->index, kd_pos_x(e.to), kd_pos_y(e.to));
        rgb = who && kd_game_is_party(f.g, who) ? rgba(255, 96, 80, 0) : rgba(255, 232, 150, 0);
    }
    outlined_text(30, cx, top - rise, rgb, alpha, text, 8);
}

// The being named by a fall event, if it still lies dead on that tile. The
// event's amount comes from the rules, so it is checked before it is used.
const Entity *fallen_being(const Frame &f, const Effect &e) {
    // The amount is used as an entity index. Slot 0 and values past the table are refused before
    // indexing ents.
    if (e.amount <= 0 || e.amount >= KD_MAX_ENTS) return nullptr;
    const Entity *b = &f.g->ents[e.amount];
    // A body that was moved, removed or revived no longer matches, and shows no fall.
    if (b->kind == KD_ENT_EMPTY || !(b->flags & KD_EF_DEAD) || b->map != f.m->index || b->pos != e.to) return nullptr;
    return b;
}

void fall_effect(const Frame &f, const Effect &e, float d) {
    const Entity *b = fallen_being(f, e);
    if (!b) return;
    // The tilt and sink finish at d = 0.35. Alpha holds until halfway through, then fades to zero.
    float k = std::fmin(d / 0.35f, 1.0f);
    float alpha = d < 0.5f ? 235 : 235 * (1 - (d - 0.5f) / 0.5f);
    // Beings facing west tip the other way and are drawn mirrored.
    bool west = b->facing == KD_DIR_SW || b->facing == KD_DIR_W || b->facing == KD_DIR_NW;
    float x = tile_cx((float)kd_pos_x(e.to)), y = tile_cy((float)kd_pos_y(e.to));
    kd_sprite_draw_tile_rotated(being_sprite(b), x, y + 0.12f * T * k, T, rgba(160, 120, 115, alpha), west,
                                f.now + 53u * e.amount, west ? -80 * k : 80 * k);
}

}  // namespace

namespace kdv {

// Scans one extra column on each side and three extra rows below the view, so smoke rising from
// just outside can still reach it. Only visible tiles get ambience.
void fx_environment(const Frame &f) {
    const Camera &c = st.cam;
    float mist = dawn_mist(f);
    int x0 = kd_max(c.tx0 - 1, 0), x1 = kd_min(c.tx1 + 1, f.m->w - 1);
    int y0 = kd_max(c.ty0, 0), y1 = kd_min(c.ty1 + 3, f.m->h - 1);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (kd_map_visible(f.m, x, y)) tile_ambience(f, x, y, mist);
    // Sky effects are drawn only outdoors. Birds need daylight above 0.35.
    if (!f.outdoor) return;
    if (f.daylight > 0.35f) birds(f);
    ash(f);
    if (weather(f) == WEATHER_RAIN) rain(f);
}

void fx_fire(const Frame &f) {
    const Camera &c = st.cam;
    int x0 = kd_max(c.tx0 - 1, 0), x1 = kd_min(c.tx1 + 1, f.m->w - 1);
    int y0 = kd_max(c.ty0, 0), y1 = kd_min(c.ty1 + 3, f.m->h - 1);
    // A single phase shared by every Heartglass mote, repeating every 2.8 units of S.
    float l = fract(f.S / 2.8f);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            if (!kd_map_visible(f.m, x, y)) continue;
            int o = kd_map_object(f.m, x, y);
            int s = kd_map_state(f.m, x, y);
            if (o && (s & KD_OS_GONE)) o = 0;
            if (o == KD_O_CAMPFIRE || o == KD_O_HEARTH || (o == KD_O_BRAZIER && (s & KD_OS_OPEN)))
                flame_motes(f, x, y, (float)y, 4, 1.6f, rgba(255, 190, 90, 0));
            else if (o == KD_O_TORCH_STAND)
                flame_motes(f, x, y, (float)(y - 1), 2, 1.6f, rgba(255, 190, 90, 0));
            int t = kd_map_terrain(f.m, x, y);
            if (t == KD_T_LAVA && n(x, y, 40) < 0.3f) flame_motes(f, x, y, (float)y, 2, 1.1f, rgba(255, 140, 60, 0));
            // Fireflies appear on 5% of grassy, swampy or forest tiles when daylight is below
            // 0.45. They brighten as it falls; at daylight 0.15 they reach two thirds of full
            // strength.
            if (f.outdoor && f.daylight < 0.45f && is_firefly_ground(t) && n(x, y, 41) < 0.05f) {
                float m = 2 * PI * n(x, y, 42) + 0.6f * f.S;
                float B = (0.5f * std::sin(2 * PI * n(x, y, 43) + 2.2f * f.S) + 0.5f) * (0.45f - f.daylight) / 0.45f;
                float fx = tile_cx(x + 0.5f + 0.4f * std::sin(m) + 0.1f * std::sin(2.7f * m));
                float fy = tile_cy(y + 0.5f + 0.35f * std::cos(1.3f * m));
                soft_glow(fx, fy, 0.16f * T, rgba(200, 255, 120, 0), 110 * B);
                kd_disc(fx, fy, 1.8f, rgba(235, 255, 170, 230 * B));
            }
            if (o == KD_O_HEARTGLASS || (o == KD_O_SLUICE_HEART && sluice_centre(f.m, x, y)))
                kd_disc(tile_cx(x + 0.5f), tile_cy(y + 0.6f - 1.4f * l), 0.05f * T,
                        rgba(255, 210, 140, 200 * std::sin(PI * l)));
        }
}

void fx_events(const Frame &f) {
    // Slots with kind 0 are free. Expired slots are freed here, so drawing also recycles them.
    for (Effect &e : st.fx) {
        if (!e.kind) continue;
        float age = age_ms(f.now, e.start) / 1000.0f;
        float dur = duration(e.kind);
        if (age > dur) {
            e.kind = 0;
            continue;
        }
        // d is the effect's progress, from 0 at the start to 1 at its end.
        float d = age / dur;
        float cx = tile_cx(kd_pos_x(e.to) + 0.5f), cy = tile_cy(kd_pos_y(e.to) + 0.5f);
        float top = tile_cy((float)kd_pos_y(e.to));
        switch (e.kind) {
        // A red disc grows from 0.2 to 0.5 tile and fades.
        case KD_EV_HIT: kd_disc(cx, cy, (0.2f + 0.3f * d) * T, rgba(230, 60, 40, 200 * (1 - d))); break;
        case KD_EV_MISS: {
            // The ring widens and fades over the first 45% of the miss.
            if (d < 0.45f) {
                float o = d / 0.45f, size = 0.6f * T * o + 12;
                kd_round_frame(KdRect{cx - size / 2, cy - size / 2, size, size}, 64, 2, rgba(240, 240, 240, 180 * (1 - o)));
            }
            float alpha = d < 0.7f ? 255 : 255 * (1 - (d - 0.7f) / 0.3f);
            outlined_text(18, cx, top - 22 - 18 * d, rgba(200, 210, 225, 0), alpha, "miss", 1);
            break;
        }
        case KD_EV_MISSILE: {
            float sx = tile_cx(kd_pos_x(e.from) + 0.5f), sy = tile_cy(kd_pos_y(e.from) + 0.45f);
            // The missile moves in a straight line between the tiles, lifted by a sine arc that
            // peaks at 0.35 tile halfway. Its shadow is drawn offset beneath it.
            float x = sx + (cx - sx) * d, y = sy + (cy - sy) * d - 0.35f * T * std::sin(d * PI);
            kd_disc(x + 1, y + 2, 0.07f * T, 0x6e000000u);
            kd_disc(x, y, 0.07f * T, 0xffc3d7e1u);
            break;
        }
        case KD_EV_DAMAGE: number_effect(f, e, d, cx, top); break;
        case KD_EV_HEAL: {
            // A heal glows green and shows its number; the slot lasts as long as the number.
            // A glow with no number (a song landing, a member growing) shows only the light.
            float g = age / 0.35f;
            if (g < 1) kd_disc(cx, cy, (0.15f + 0.4f * g) * T, rgba(110, 220, 170, 170 * (1 - g)));
            if (e.amount != 0) number_effect(f, e, d, cx, top);
            break;
        }
        case KD_EV_DEATH: fall_effect(f, e, d); break;
        default: break;
        }
    }
}

}  // namespace kdv
