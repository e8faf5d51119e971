// The nine map definitions, each kept in a data file of its own.
#pragma once
#include "content/kd_world.h"

extern const MapDef kd_map_def_overworld;
extern const MapDef kd_map_def_starter_cave;
extern const MapDef kd_map_def_steamhollow;
extern const MapDef kd_map_def_drowned_temple;
extern const MapDef kd_map_def_sky_stair;
extern const MapDef kd_map_def_root_vault;
extern const MapDef kd_map_def_dens;
extern const MapDef kd_map_def_broken_ward;
extern const MapDef kd_map_def_sluice_halls;

#define KD_COUNT_OF(a) ((int)(sizeof(a) / sizeof((a)[0])))
