// Shared between the world view's files: the frame being drawn, the camera,
// the effect slots, and the small drawing helpers they all use.
#pragma once
#include <cmath>
#include <cstdint>
#include "kd_view.h"
#include "core/kd_game.h"

struct SDL_Texture;

namespace kdv {

enum {
    SLIDE_MS = 130,
    EFFECT_SLOTS = 16,
    BUMP_MS = 180,
    SHAKE_MS = 220,
    MAX_LIGHTS = 96,
};

struct Camera {
    bool valid;
    float ox, oy;      // canvas position of tile (0, 0)
    KdRect world;      // the world rectangle
    int map_w, map_h;  // map size in tiles
    int tx0, ty0, tx1, ty1;  // visible tile range, inclusive (may reach off the map)
};

struct Effect {
    uint8_t kind;  // 0 free, else the event kind
    kd_pos to, from;
    uint32_t start;
    int16_t amount;
};

struct Bump {
    bool active;
    kd_pos attacker, target;
    uint32_t start;
};

// What every step of one frame needs to know.
struct Frame {
    const Game *g;
    const MapInstance *m;
    const Entity *actor;
    uint32_t now;
    float S;           // now in seconds
    float p;           // slide progress 0..1
    int light_mode;    // KD_ML_*
    bool outdoor;
    float daylight;    // 0..1 on outdoor maps, else 0
    float ambient[3];  // light of the map before fires and torches
};

struct Light {
    float x, y;     // centre, in tiles
    float radius;   // tiles
    float r, g, b;
    bool carried;   // the acting member's own faint light
};

// The view's state that outlives a frame.
struct State {
    App *app;
    Camera cam;
    uint32_t act_seen;
    uint32_t slide_start;
    Effect fx[EFFECT_SLOTS];
    Bump bump;
    bool hover_on, cursor_on;
    int hover_x, hover_y, cursor_x, cursor_y;
    uint32_t cursor_colour;
    // Sprite index tables (-1 where a key is missing).
    int obj_sprite[KD_O_COUNT], obj_alt[KD_O_COUNT];
    int creature_sprite[64];
    int person_sprite[64];
    int hero_f_sprite;
    int item_sprite[256];
    SDL_Texture *glow_tex;  // soft white blob for smoke, steam, mist and glows
};

extern State st;

// Tile hash of the ambience: a value in [0, 1) from a tile and a seed.
float tile_hash(int x, int y, int k);
inline float fract(float v) { return v - std::floor(v); }

// Canvas position of a tile's top-left corner (fractional tiles allowed).
inline float tile_cx(float tx) { return st.cam.ox + 64.0f * tx; }
inline float tile_cy(float ty) { return st.cam.oy + 64.0f * ty; }

// Where a being is drawn this frame: its anchor slid towards its tile.
void drawn_pos(const Frame &f, const Entity *e, float *x, float *y);
// Age of a clock stamp, safe when the clock wraps or is near zero.
inline uint32_t age_ms(uint32_t now, uint32_t start) { return now - start; }

// The soft glow blob over a circle of radius r (canvas units), tinted.
void soft_glow(float cx, float cy, float r, uint32_t rgb, float alpha);
inline uint32_t rgba(int r, int g, int b, float a) {
    int ai = a <= 0 ? 0 : (a >= 255 ? 255 : (int)(a + 0.5f));
    return (uint32_t)ai << 24 | (uint32_t)b << 16 | (uint32_t)g << 8 | (uint32_t)r;
}

// The sprite of a being (hero, person or creature), -1 when none.
int being_sprite(const Entity *e);

// Light: the map's ambient colour and the light map over the visible tiles.
void light_ambient(const Frame &f, float out[3]);
void light_draw(const Frame &f);
void light_free(void);

// Ambience and effects.
void fx_environment(const Frame &f);
void fx_fire(const Frame &f);
void fx_events(const Frame &f);

}  // namespace kdv
