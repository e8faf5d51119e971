// The registry of the nine maps. Each map keeps its layout, legend, portals,
// spawns and items in a data file of its own under maps/.
#include "kd_world.h"
#include "maps/kd_maps.h"

const MapDef *const kd_map_defs[KD_MAP_COUNT] = {
    &kd_map_def_overworld,   &kd_map_def_starter_cave, &kd_map_def_steamhollow,
    &kd_map_def_drowned_temple, &kd_map_def_sky_stair, &kd_map_def_root_vault,
    &kd_map_def_dens,        &kd_map_def_broken_ward,  &kd_map_def_sluice_halls,
};

const int kd_start_map = KD_MAP_OVERWORLD;
const kd_pos kd_start_pos = kd_pos_make(94, 94);

// The second mirror of the Sky Stair's hall stands turned to the south, away
// from the first: one turn of each brings the light round to the lens.
const MapStartState kd_map_start_states[] = {
    {KD_MAP_SKY_STAIR, 18, 21, KD_OS_DEV2},
};
const int kd_map_start_state_count = (int)(sizeof kd_map_start_states / sizeof kd_map_start_states[0]);
