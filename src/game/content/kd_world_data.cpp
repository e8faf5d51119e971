// The registry of the nine maps. Each hand-drawn map keeps its layout, legend,
// portals, spawns and items in a data file of its own beside this one.
#include "kd_world.h"
#include "core/kd_map.h"

static const MapDef map_overworld = {"overworld", "the Valley", 192, 192, KD_ML_SKY, KD_T_VOID, nullptr,
                                     nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
static const MapDef map_starter_cave = {"starter_cave", "the Cold Cave", 24, 14, KD_ML_DARK, KD_T_CAVE_WALL, nullptr,
                                        nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
static const MapDef map_steamhollow = {"steamhollow", "Steamhollow", 48, 48, KD_ML_LIT, KD_T_CAVE_WALL, nullptr,
                                       nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
static const MapDef map_drowned_temple = {"drowned_temple", "the Drowned Temple", 40, 40, KD_ML_DARK, KD_T_WORKED_WALL,
                                          nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
static const MapDef map_sky_stair = {"sky_stair", "the Sky Stair", 32, 48, KD_ML_LIT, KD_T_WORKED_WALL, nullptr,
                                     nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
static const MapDef map_root_vault = {"root_vault", "the Rootbound Vault", 40, 40, KD_ML_DARK, KD_T_WORKED_WALL, nullptr,
                                      nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
static const MapDef map_dens = {"dens", "the Dens", 48, 32, KD_ML_DARK, KD_T_CAVE_WALL, nullptr,
                                nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
static const MapDef map_broken_ward = {"broken_ward", "the Broken Ward", 24, 24, KD_ML_DARK, KD_T_WORKED_WALL, nullptr,
                                       nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
static const MapDef map_sluice_halls = {"sluice_halls", "the Sluice Halls", 48, 48, KD_ML_LIT, KD_T_WORKED_WALL, nullptr,
                                        nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

const MapDef *const kd_map_defs[KD_MAP_COUNT] = {
    &map_overworld, &map_starter_cave, &map_steamhollow, &map_drowned_temple, &map_sky_stair,
    &map_root_vault, &map_dens, &map_broken_ward, &map_sluice_halls,
};

const int kd_start_map = KD_MAP_OVERWORLD;
const kd_pos kd_start_pos = kd_pos_make(94, 94);
