// The nine maps of the valley: their registry, the start, and the builder that
// turns their definitions into map grids when a game is made.
#pragma once
#include <cstdint>
#include "core/kd_map.h"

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

extern const MapDef *const kd_map_defs[KD_MAP_COUNT];

// Objects that do not start in their plain state (a device already turned),
// set as the maps are built.
struct MapStartState {
    uint8_t map;
    int16_t x, y;
    uint8_t state;
};
extern const MapStartState kd_map_start_states[];
extern const int kd_map_start_state_count;
extern const int kd_start_map;
extern const kd_pos kd_start_pos;

// Builds the nine maps from their definitions and the seed (each map from
// seed + 7919 x its index); false, with nothing kept, when memory runs out.
bool kd_world_build(World *world, uint32_t seed);
