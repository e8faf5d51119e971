// The Sky Stair: four floors of a Glasswright stair tower clinging to the cliff
// high above the valley, stacked north to south. Where its walls have fallen
// the floors end in open sky, and the red rock of the cliff shows through.
// The landing with the Ashen's fire (y 38..46), reached up the cliff path; the
// gliders' nesting shelf out on the bare rock, under the tower's broken south
// wall (y 26..35); the hall of mirrors, whose slab door opens when the light is
// turned onto the lens (y 14..22); and the top, where Dova Tharn keeps the Sky
// Key among the statues (y 2..11).
#include "kd_maps.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_map.h"
#include "content/kd_people.h"

// Objects stand on paved floor unless the entry says otherwise; a space is the drop.
static const LegendEntry legend[] = {
    {' ', KD_T_CHASM, 0},
    {'#', KD_T_WORKED_WALL, 0},
    {',', KD_T_STONE_FLOOR, 0},
    {'<', KD_T_STONE_FLOOR, KD_O_STAIR_UP},
    {'>', KD_T_STONE_FLOOR, KD_O_STAIR_DOWN},
    {'D', KD_T_STONE_FLOOR, KD_O_SLAB_DOOR},
    {'F', KD_T_STONE_FLOOR, KD_O_CAMPFIRE},
    {'P', KD_T_STONE_FLOOR, KD_O_PEDESTAL},
    {'S', KD_T_STONE_FLOOR, KD_O_STATUE},
    {'T', KD_T_STONE_FLOOR, KD_O_TORCH_STAND},
    {'_', KD_T_MESA_ROCK, 0},
    {'a', KD_T_STONE_FLOOR, KD_O_PRESSURE_SLAB},
    {'b', KD_T_STONE_FLOOR, KD_O_BONE_PILE},
    {'e', KD_T_STONE_FLOOR, KD_O_BASKET},
    {'i', KD_T_STONE_FLOOR, KD_O_COLUMN_BROKEN},
    {'j', KD_T_STONE_FLOOR, KD_O_COLUMN_FALLEN},
    {'l', KD_T_STONE_FLOOR, KD_O_LENS_PILLAR},
    {'m', KD_T_STONE_FLOOR, KD_O_MIRROR},
    {'n', KD_T_MESA_ROCK, KD_O_NEST},
    {'u', KD_T_STONE_FLOOR, KD_O_URN},
    {'z', KD_T_STONE_FLOOR, KD_O_SLEEPING_MAT},
};

static const char *const rows[] = {
    "                                ", // 0
    " ############################## ", // 1
    " #,,,,,#,,S,,,,,,,,,S,,#,,,,,## ", // 2
    " #,,u,,#,,,,,S,,,S,,,,,#,,u,,## ", // 3
    " #,,,,,#,i,,,,,P,,,,,i,#,,,,,## ", // 4
    " ##,,###,,,,,,,,,,,,,,,##,,#### ", // 5
    " #T,,,,,,,,,,,,,,,,,,,,,,,,,,T# ", // 6
    " #,,,,,,,i,,,,,,,,,,,i,,,,,,    ", // 7
    "___,,j,,,,,,S,,,,,S,,,,,,,,,    ", // 8
    "___,,,,,,,,,,,,,,,,,,,,,,,,,,   ", // 9
    " #,,,,,,,i,,S,,,,,S,,i,,,,,,>## ", // 10
    " #,,,j,,,,,,,,,,,,,,,,,,,,,,,## ", // 11
    " ############################## ", // 12
    " ############################## ", // 13
    "  ,,,,,,,,,,,,,,,,,,,,,######## ", // 14
    "  ,,,,m,,,,,,,,,,,,,j,,#,,,,,,# ", // 15
    " #,,,,,,,,,,,,,,,,,,,,,#,i,,,,  ", // 16
    " #,i,,,,,i,,,,,i,,,,,i,#,,,,,,  ", // 17
    " #,,,,,,,,,,l,,,,,,,,,,D,,,,<,# ", // 18
    " #,j,,,,,i,,,,,i,,,,,j,#,,,,,,# ", // 19
    " #__,,,,,,,,,,,,,,,,,,,#,i,,,,# ", // 20
    " #___,,,,,,,a,,,,,m,,,,#,,,,,,# ", // 21
    " #__>,,,,,,,,,,,,,,,,,,######## ", // 22
    " #########           ########## ", // 23
    " #########                      ", // 24
    " #########                      ", // 25
    " #i,,,,j#                       ", // 26
    " #,,<,,,,__                     ", // 27
    " #,,,,,,,____   ___    ____     ", // 28
    " ###,,##____________________    ", // 29
    "  _________n______n_____        ", // 30
    "  ____________________   ___    ", // 31
    " ____________n________________  ", // 32
    " #__________________n__i,,,,,i# ", // 33
    " #,b,__________________,,,,,,,# ", // 34
    " #,,,,_________________,,,,>,,# ", // 35
    " ############################## ", // 36
    " ############################## ", // 37
    "  ,,,,,#,,,,,,,,,,,,,,,,#,,,,,# ", // 38
    "  _i,,,#,,i,,,,,,,,,,i,,,,,<,,# ", // 39
    " #,,,,,#,,,,,z,,,,,z,,,,#,,,,,# ", // 40
    " #,,,,,#,,,,,,,,,,,,,,,,######  ", // 41
    " #,,,,,,,,,,,,,,F,,,,,,,,,,,,   ", // 42
    " #___,,,,,,,,,,,,,,,,,,,,,,,,__ ", // 43
    " #__,,,#,,j,,,,,,,,,,i,,,,,,,,# ", // 44
    " #__>,,#,,,,,,,e,,,,,,,,,,,,,,# ", // 45
    " #___##############         ### ", // 46
    "                                ", // 47
};

static const MapPortal portals[] = {
    {4, 45, KD_MAP_OVERWORLD, 178, 23, KD_PF_STEP}, // down to the foot of the stair
    {27, 39, KD_MAP_SKY_STAIR, 26, 35, KD_PF_STEP}, // landing -> ledge
    {27, 35, KD_MAP_SKY_STAIR, 26, 39, KD_PF_STEP}, // ledge -> landing
    {4, 27, KD_MAP_SKY_STAIR, 5, 22, KD_PF_STEP},   // ledge -> mirrors
    {4, 22, KD_MAP_SKY_STAIR, 5, 27, KD_PF_STEP},   // mirrors -> ledge
    {28, 18, KD_MAP_SKY_STAIR, 27, 10, KD_PF_STEP}, // mirrors -> top
    {28, 10, KD_MAP_SKY_STAIR, 27, 18, KD_PF_STEP}, // top -> mirrors
};

static const MapSpawn spawns[] = {
    {KD_SPAWN_CREATURE, KD_C_ASHEN_RAIDER, 14, 42},
    {KD_SPAWN_CREATURE, KD_C_ASHEN_RAIDER, 18, 43},
    {KD_SPAWN_CREATURE, KD_C_ASHEN_HUNTER, 16, 40},
    {KD_SPAWN_CREATURE, KD_C_CLIFF_GLIDER, 12, 30},
    {KD_SPAWN_CREATURE, KD_C_CLIFF_GLIDER, 17, 31},
    {KD_SPAWN_CREATURE, KD_C_CLIFF_GLIDER, 14, 33},
    {KD_SPAWN_CREATURE, KD_C_CLIFF_GLIDER, 21, 32},
    {KD_SPAWN_PERSON, KD_N_DOVA_THARN, 15, 5},
    {KD_SPAWN_CREATURE, KD_C_ASHEN_BRUISER, 13, 6},
    {KD_SPAWN_CREATURE, KD_C_ASHEN_BRUISER, 17, 6},
};

static const MapItemPlacement items[] = {
    {15, 4, KD_I_KEY_SKY, 1, 1}, // on the pedestal
    {4, 3, KD_I_GLAIVE, 1, 1},
    {26, 3, KD_I_AMBER, 2, 1},
    {11, 30, KD_I_EGG, 1, 1},    // the gliders' nests
    {18, 30, KD_I_EGG, 2, 1},
    {13, 32, KD_I_EGG, 1, 1},
    {15, 45, KD_I_DRIED_MEAT, 2, 1},
    {3, 34, KD_I_BONE, 2, 1},
};

const MapDef kd_map_def_sky_stair = {
    "sky_stair", "the Sky Stair", 32, 48, KD_ML_LIT, KD_T_WORKED_WALL, nullptr, rows, legend, KD_COUNT_OF(legend),
    portals, KD_COUNT_OF(portals), spawns, KD_COUNT_OF(spawns), items, KD_COUNT_OF(items),
};
