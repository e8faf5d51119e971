// The Drowned Temple under the lake isle: a square moat round a walled pool,
// and on the island in the middle the River Key on its pedestal. Three levers
// against the outer walls (west, east, north) drain the rings; the floor wheel
// by the stair floods them all again. Every tile drawn as water here is temple
// water: the outer ring, its basins and the inner pool.
#include "kd_maps.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_map.h"

static const LegendEntry legend[] = {
    {'#', KD_T_WORKED_WALL, 0},
    {',', KD_T_STONE_FLOOR, 0},
    {'<', KD_T_STONE_FLOOR, KD_O_STAIR_UP},
    {'L', KD_T_STONE_FLOOR, KD_O_LEVER},
    {'O', KD_T_STONE_FLOOR, KD_O_FLOOR_WHEEL},
    {'P', KD_T_STONE_FLOOR, KD_O_PEDESTAL},
    {'S', KD_T_STONE_FLOOR, KD_O_STATUE},
    {'a', KD_T_STONE_FLOOR, KD_O_BONE_PILE},
    {'c', KD_T_STONE_FLOOR, KD_O_STONE_CHEST},
    {'i', KD_T_STONE_FLOOR, KD_O_COLUMN_BROKEN},
    {'j', KD_T_STONE_FLOOR, KD_O_COLUMN_FALLEN},
    {'u', KD_T_STONE_FLOOR, KD_O_URN},
    {'w', KD_T_WATER, 0},
    {'~', KD_T_SHALLOWS, 0},
};

static const char *const rows[] = {
    "########################################", // 0
    "#u,u,#,,,,,,,,,,,,,,L,,,,,,,,,,,,,#,u,u#", // 1
    "#,,,,#,,,,,,,,,,,j,,,,,,,,,,,,,i,,#,,,,#", // 2
    "#,,,,#,,,,i,,,,i,,,,,,,,i,,,,,,,,,#,,,,#", // 3
    "#,,,,#,,,,,,,,,,,,,,,,,,,,,www,,,,#,,,,#", // 4
    "###,##,,,,,,,,,,,,,,,,,,,,,www,,,,##,###", // 5
    "#,,,,,,,,,,,,,,,,,,,,,,,,,,www,,,,,,,,,#", // 6
    "#,,,,,,,wwwwwwwwwwwwwwwwwwwwwwww,,,,,,,#", // 7
    "#,,i,,,,wwwwwwwwwwwwwwwwwwwwwwww,,,,i,,#", // 8
    "#,,,,wwwwwwwwwwwwwwwwwwwwwwwwwww,,,,,,,#", // 9
    "#,,,,wwwwww##################www,,,,,,,#", // 10
    "#,,,,wwwwww#wwwwwwwwwwwwwwww#www,,,,,,,#", // 11
    "#,,,,,,,www#wwwwwwwwwwwwwwww#www,,,,,,,#", // 12
    "#,,i,,,,www#wwwwwwwwwwwwwwww#www,,,,i,,#", // 13
    "#,,,,,,,www#wwwwwwwwwwwwwwww#www,,,,,,,#", // 14
    "#,,,,,,,www#wwwwwwwwwwwwwwww#www,,,,,,,#", // 15
    "#,,,,,,,www#wwwwwwS,,Swwwwww#www,,,,,,,#", // 16
    "#L,,,,,,www#ww~~~~,,,,wwwwww#www,,,,,,L#", // 17
    "#,,,,,,,wwwwww~~~~,,P,wwwwwwwwww,,,,,,,#", // 18
    "#,,,,wwwwww#ww~~~~,,,,wwwwww#www,,,j,,,#", // 19
    "#,,,,wwwwww#wwwwww,,,,wwwwww#www,,,,,,,#", // 20
    "#,,,,wwwwww#wwwwwwwwwwwwwwww#www,,,,,,,#", // 21
    "#,,i,,,,www#wwwwwwwwwwwwwwww#www,,,,i,,#", // 22
    "#,,,,,,,www#wwwwwwwwwwwwwwww#www,,,,,,,#", // 23
    "#,,,,,a,www#wwwwwwwwwwwwwwww#www,,,,,,,#", // 24
    "#,,,,,,,www#wwwwwwwwwwwwwwww#wwwwww,,,,#", // 25
    "#,,,,,,,www#########w########wwwwww,,,,#", // 26
    "#,,i,,,,wwwwwwwwwwwwwwwwwwwwwwwwwww,,,,#", // 27
    "#,,,,,,,wwwwwwwwwwwwwwwwwwwwwwww,,,,,,,#", // 28
    "#,,,,,,,wwwwwwwwwwwwwwwwwwwwwwww,,,,i,,#", // 29
    "#,,,j,,,,,,,www,,,,,,,,,,,,,,,,,,,,,,,,#", // 30
    "#,,,,,,,,,,,www,,,,,,,,,,,,,,,,,,,,,,,,#", // 31
    "######,,,,,,www,,,,,,,,,,,j,,,,,,,######", // 32
    "#,,,,#,,,i,,,,,,,,,,,,,,,,,,,,i,,,#,,,,#", // 33
    "#,,,,#,,,,,,,,,,,,,,,,,,,,,,,,,,,,#,,,,#", // 34
    "#u,u,#,,,,,,,i,,,,,,,,,,,,,i,,,,,,#,u,c#", // 35
    "#,,,,,,,,,,,,,,,,O,,,,,S,,,,,,,,,,,,,,,#", // 36
    "#,,,,#,,,,,,,,,,,,,,<,,,,,,,,,,,,,#,,,,#", // 37
    "#,,,,##############################,,,,#", // 38
    "########################################", // 39
};

static const MapPortal portals[] = {
    {20, 37, KD_MAP_OVERWORLD, 102, 147, KD_PF_STEP},
};

static const MapSpawn spawns[] = {
    {KD_SPAWN_CREATURE, KD_C_GIANT_CRAB, 6, 10},  // the crabs keep to the basins
    {KD_SPAWN_CREATURE, KD_C_GIANT_CRAB, 33, 26},
    {KD_SPAWN_CREATURE, KD_C_GIANT_CRAB, 13, 31},
    {KD_SPAWN_CREATURE, KD_C_GIANT_CRAB, 28, 5},
    {KD_SPAWN_CREATURE, KD_C_GIANT_CRAB, 6, 20},
    {KD_SPAWN_CREATURE, KD_C_RIVER_JAW, 15, 18},  // in the pool beside the island
    {KD_SPAWN_CREATURE, KD_C_MARSH_VIPER, 2, 3},
    {KD_SPAWN_CREATURE, KD_C_MARSH_VIPER, 37, 33},
    {KD_SPAWN_CREATURE, KD_C_MARSH_VIPER, 2, 33},
};

static const MapItemPlacement items[] = {
    {20, 18, KD_I_KEY_RIVER, 1, 1}, // on the pedestal
    {1, 1, KD_I_AMBER, 2, 1},       // the urns of the corner rooms
    {3, 1, KD_I_SHELL_PLATE, 1, 1},
    {38, 1, KD_I_AMBER, 1, 1},
    {36, 1, KD_I_SHELL_PLATE, 2, 1},
    {1, 35, KD_I_AMBER, 1, 1},
    {3, 35, KD_I_SHELL_PLATE, 1, 1},
    {38, 35, KD_I_MIRROR_PLATE, 1, 1}, // the stone chest
    {38, 35, KD_I_AMBER, 3, 1},
    {36, 35, KD_I_SHELL_PLATE, 2, 1},
    {6, 24, KD_I_BONE, 2, 1},          // the bone pile in the west gallery
};

const MapDef kd_map_def_drowned_temple = {
    "drowned_temple", "the Drowned Temple", 40, 40, KD_ML_DARK, KD_T_WORKED_WALL, nullptr, rows, legend, KD_COUNT_OF(legend),
    portals, KD_COUNT_OF(portals), spawns, KD_COUNT_OF(spawns), items, KD_COUNT_OF(items),
};
