// The Broken Ward: the keepers' quarters under the shattered Wardstone. A ring
// corridor runs round four side rooms and the crypt hall in the middle, which
// only the stuck slab door on its north side lets into: Irrek's old study, where
// his burnt tally lies in the chest.
#include "kd_maps.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_map.h"

static const LegendEntry legend[] = {
    {'W', KD_T_WORKED_WALL, 0},
    {'_', KD_T_STONE_FLOOR, 0},
    {'<', KD_T_STONE_FLOOR, KD_O_STAIR_UP},
    {'d', KD_T_STONE_FLOOR, KD_O_DOOR},
    {'S', KD_T_STONE_FLOOR, KD_O_STUCK_SLAB_DOOR},
    {'u', KD_T_STONE_FLOOR, KD_O_URN},
    {'C', KD_T_STONE_FLOOR, KD_O_STONE_CHEST},
    {'c', KD_T_STONE_FLOOR, KD_O_COLUMN_BROKEN},
    {'f', KD_T_STONE_FLOOR, KD_O_COLUMN_FALLEN},
    {'m', KD_T_STONE_FLOOR, KD_O_SLEEPING_MAT},
    {'B', KD_T_STONE_FLOOR, KD_O_BONE_PILE},
    {'k', KD_T_STONE_FLOOR, KD_O_CORD_RACK},
    {'p', KD_T_STONE_FLOOR, KD_O_PEDESTAL},
    {'z', KD_T_STONE_FLOOR, KD_O_BRAZIER},
    {'T', KD_T_STONE_FLOOR, KD_O_STATUE},
};

static const char *const rows[] = {
    "WWWWWWWWWWWWWWWWWWWWWWWW", // 0
    "WWWWWWWWWWWWWWWWWWWWWWWW", // 1
    "WWWWWWWWWWWWWWWWWWWWWWWW", // 2
    "WWWc____c___________cWWW", // 3
    "WWW_____________c____WWW", // 4
    "WWW__WWWWWWWSWWWWWWf_WWW", // 5
    "WWW__Wm_mWT__zW___W__WWW", // 6
    "WWW__d___W____W___d__WWW", // 7
    "WWW__W___W____W_B_W__WWW", // 8
    "WWW__W___W____Wm__W__WWW", // 9
    "WWWc_W_u_W___cW_u_W__WWW", // 10
    "WWW__W_u_W_C__W___W__WWW", // 11
    "WWW__WWWWW____WWWWW__WWW", // 12
    "WWW__Wm__W_p__W__kW__WWW", // 13
    "WWW__d___W____W___d__WWW", // 14
    "WWW__W__uWf___W__BW__WWW", // 15
    "WWW_cWWWWWWWWWWWWWW_cWWW", // 16
    "WWW______f___________WWW", // 17
    "WWWu_________________WWW", // 18
    "WWWWWWWWWW_____WWWWWWWWW", // 19
    "WWWWWWWWWW_____WWWWWWWWW", // 20
    "WWWWWWWWWWWW<WWWWWWWWWWW", // 21
    "WWWWWWWWWWWWWWWWWWWWWWWW", // 22
    "WWWWWWWWWWWWWWWWWWWWWWWW", // 23
};

static const MapPortal portals[] = {
    {12, 21, KD_MAP_OVERWORLD, 78, 71, KD_PF_STEP},
};

static const MapSpawn spawns[] = {
    {KD_SPAWN_CREATURE, KD_C_BURROW_RAT, 7, 8},
    {KD_SPAWN_CREATURE, KD_C_BURROW_RAT, 16, 6},
    {KD_SPAWN_CREATURE, KD_C_BURROW_RAT, 15, 14},
    {KD_SPAWN_CREATURE, KD_C_BURROW_RAT, 20, 10},
    {KD_SPAWN_CREATURE, KD_C_MARSH_VIPER, 7, 14},
};

static const MapItemPlacement items[] = {
    {11, 11, KD_I_BURNT_TALLY, 1, 1}, // in the chest of the crypt, behind the stuck slab
    {11, 13, KD_I_SONG_CORD, 1, 1}, // on the pedestal in the crypt
    {7, 10, KD_I_AMBER, 2, 1},
    {7, 11, KD_I_OBSIDIAN_FLAKE, 3, 1},
    {16, 10, KD_I_AMBER, 1, 1},
    {16, 10, KD_I_CHARCOAL, 2, 1},
    {8, 15, KD_I_SEED_GRAIN, 2, 1},
    {3, 18, KD_I_CORD, 1, 1},
    {16, 8, KD_I_BONE, 2, 1},
    {17, 15, KD_I_BONE, 1, 1},
};

const MapDef kd_map_def_broken_ward = {
    "broken_ward", "the Broken Ward", 24, 24, KD_ML_DARK, KD_T_WORKED_WALL, nullptr, rows, legend, KD_COUNT_OF(legend),
    portals, KD_COUNT_OF(portals), spawns, KD_COUNT_OF(spawns), items, KD_COUNT_OF(items),
};
