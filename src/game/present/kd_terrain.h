// The painted ground: every terrain's look, a seamless 256 x 256 picture (four
// tiles square) painted from four colours and a recipe of noises, or taken from
// a painted PNG; and the 4 x 4-tile ground chunks the world view bakes, in which
// neighbouring terrains melt into each other along wobbling borders, walls shade
// the floor beside them and water lets the moving water beneath show through.
#pragma once
#include <cstdint>

struct MapInstance;

enum {
    KD_LOOK_SIDE = 256,           // a look and a chunk are this many pixels square
    KD_CHUNK_TILES = 4,           // a chunk covers 4 x 4 tiles
    KD_LOOK_TILE_PX = 64,         // pixels of a look per tile
    KD_LOOKS_PER_SHEET_PAGE = 18, // ground sheet: looks on one page
};

// Painter recipes.
enum {
    KD_PAINT_FLAT = 0,
    KD_PAINT_GRASS = 1,
    KD_PAINT_SAVANNA = 2,
    KD_PAINT_JUNGLE = 3,
    KD_PAINT_DIRT = 4,
    KD_PAINT_SAND = 5,
    KD_PAINT_SWAMP = 6,
    KD_PAINT_CLIFF = 7,
    KD_PAINT_BARE_ROCK = 8,
    KD_PAINT_PAVING = 9,
    KD_PAINT_PLANKS = 10,
    KD_PAINT_LAVA = 11,
    KD_PAINT_WATER = 12,
    KD_PAINT_FOREST = 13,
    KD_PAINT_THORN = 14,
    KD_PAINT_REEDS = 15,
    KD_PAINT_RAPIDS = 16,
    KD_PAINT_TAR = 17,
    KD_PAINT_SCREE = 18,
    KD_PAINT_CLAY = 19,
    KD_PAINT_ASH = 20,
    KD_PAINT_HOT_GROUND = 21,
    KD_PAINT_STEAM_FLAT = 22,
    KD_PAINT_GLASS = 23,
    KD_PAINT_WORKED_WALL = 24,
    KD_PAINT_PLATFORM = 25,
    KD_PAINT_ROPE_BRIDGE = 26,
    KD_PAINT_CHASM = 27,
    KD_PAINT_MESA = 28,
};

// Water kinds of the paint table.
enum { KD_WATER_NONE = 0, KD_WATER_DEEP = 1, KD_WATER_SHALLOW = 2 };

// One row of the terrain paint table (parallel to the terrain definitions).
struct TerrainPaint {
    uint8_t base[3], dark[3], light[3], accent[3];
    uint8_t painter;
    uint8_t hard;   // keeps its own picture inside its tile, never blended
    uint8_t wall;   // darkens the floor beside it
    uint8_t water;  // KD_WATER_*
    uint8_t glow;   // 0..255: a light source that skips colour grading
};

extern const TerrainPaint kd_terrain_paint[];  // KD_T_COUNT rows
// The file name (without ".png") a painted override of each terrain has; null
// for the void.
extern const char *const kd_terrain_override_name[];  // KD_T_COUNT rows

// The paint row of a terrain; the void's row for anything out of range.
const TerrainPaint *kd_terrain_paint_of(int terrain);

// Looks. The first call for a terrain paints it (a painted override first,
// else the painter) and keeps it until kd_terrain_free. Never null: a buffer
// that cannot be had gives a shared black picture.
const uint8_t *kd_look_pixels(int terrain);
// The painter dispatcher: terrain's look into a 256 x 256 RGBA buffer.
void kd_look_paint(int terrain, uint8_t *buf);
// Fills a 256 x 256 RGBA chunk of map m at chunk (cx, cy): tiles 4cx .. 4cx + 3
// across and 4cy .. 4cy + 3 down. Any chunk index is allowed; tiles off the map
// are the void. Returns true when every pixel came out fully opaque.
bool kd_chunk_compose(const MapInstance *m, int cx, int cy, uint8_t *buf);
// The two water pictures that lie under the map: 0 deep water (opaque), 1
// sparkle (mostly transparent caustic lines).
void kd_background_paint(int which, uint8_t *buf);
// The ground page of the art sheet: 18 looks to a page with their keys.
void kd_look_sheet(int page);
// Frees every look and the sheet's textures; the override warnings stay per run.
void kd_terrain_free(void);

// Floor division and a modulo that is never negative: chunk and look-pixel
// coordinates go through these so tiles left of or above the map (a small map
// centred in a big view) land inside their chunk and look.
constexpr int kd_floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
constexpr int kd_pos_mod(int a, int b) {
    int r = a % b;
    return r < 0 ? r + b : r;
}

// The shared noises of the painters, over integer look pixels (exposed for the
// tests): the lattice hash in [0, 1), tileable fractal noise with the given
// cell size and octaves (wrapping every 256 pixels), and cellular noise.
float kd_paint_hash(int x, int y, uint32_t k);
float kd_paint_fractal(float x, float y, int cell, int octaves, uint32_t k);
struct Worley {
    float f1, f2;    // nearest and second-nearest point distance, pixels
    float dx, dy;    // offset from the pixel to the nearest point
    float value;     // the nearest cell's own hash
};
Worley kd_paint_worley(float x, float y, int cell, uint32_t k);
