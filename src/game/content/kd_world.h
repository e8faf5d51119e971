// The nine maps of the valley: their static definitions, and the builder that
// turns them into map grids when a game is made.
#pragma once
#include <cstdint>
#include "core/kd_base.h"

struct MapInstance;
struct World;

enum {
    KD_MAP_OVERWORLD = 0,
    KD_MAP_STARTER_CAVE = 1,
    KD_MAP_STEAMHOLLOW = 2,
    KD_MAP_DROWNED_TEMPLE = 3,
    KD_MAP_SKY_STAIR = 4,
    KD_MAP_ROOT_VAULT = 5,
    KD_MAP_DENS = 6,
    KD_MAP_BROKEN_WARD = 7,
    KD_MAP_SLUICE_HALLS = 8,
    KD_MAP_COUNT = 9,
};

// Light modes of a map.
enum { KD_ML_LIT = 0, KD_ML_SKY = 1, KD_ML_DARK = 2 };

struct LegendEntry {
    uint8_t ch;
    uint8_t terrain;
    uint8_t object;
};

// Portal flags.
enum { KD_PF_STEP = 0x01, KD_PF_USE = 0x02 };

struct MapPortal {
    int16_t x, y;
    uint8_t to_map;
    int16_t to_x, to_y;
    uint8_t flags;
};

enum { KD_SPAWN_CREATURE = 1, KD_SPAWN_PERSON = 2 };

struct MapSpawn {
    uint8_t kind;
    uint16_t id;
    int16_t x, y;
};

struct MapItemPlacement {
    int16_t x, y;
    uint16_t item;
    uint16_t count;
    uint8_t inside;
};

typedef void (*MapGenFn)(MapInstance *m, uint32_t seed);

struct MapDef {
    const char *key;
    const char *name;
    uint16_t w, h;
    uint8_t light;
    uint8_t fill;
    MapGenFn gen;
    const char *const *rows;
    const LegendEntry *legend;
    int legend_count;
    const MapPortal *portals;
    int portal_count;
    const MapSpawn *spawns;
    int spawn_count;
    const MapItemPlacement *items;
    int item_count;
};

extern const MapDef *const kd_map_defs[KD_MAP_COUNT];
extern const int kd_start_map;
extern const kd_pos kd_start_pos;

void kd_map_stamp(MapInstance *m, int x0, int y0, const char *const *rows, int row_count,
                  const LegendEntry *legend, int legend_count);
