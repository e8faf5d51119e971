// The Rootbound Vault under the south-west jungle. Dry roots seal the entry
// hall, the natural cave and the vault of the Root Key; a long corridor strung
// with webs runs east to a room split by a chasm, which two stone blocks can
// fill, and beyond it a web passage leads back west to the vault.
#include "kd_maps.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_map.h"

// Objects stand on paved floor unless the entry says otherwise.
static const LegendEntry legend[] = {
    {' ', KD_T_CHASM, 0},
    {'#', KD_T_WORKED_WALL, 0},
    {',', KD_T_STONE_FLOOR, 0},
    {'.', KD_T_BARE_ROCK, 0},
    {'<', KD_T_STONE_FLOOR, KD_O_STAIR_UP},
    {'A', KD_T_BARE_ROCK, KD_O_STALAGMITE},
    {'B', KD_T_STONE_FLOOR, KD_O_PUSH_BLOCK},
    {'P', KD_T_STONE_FLOOR, KD_O_PEDESTAL},
    {'R', KD_T_STONE_FLOOR, KD_O_DRY_ROOTS},
    {'S', KD_T_STONE_FLOOR, KD_O_STATUE},
    {'W', KD_T_STONE_FLOOR, KD_O_WEB},
    {'a', KD_T_STONE_FLOOR, KD_O_BONE_PILE},
    {'b', KD_T_BARE_ROCK, KD_O_DRY_ROOTS},
    {'c', KD_T_STONE_FLOOR, KD_O_STONE_CHEST},
    {'d', KD_T_BARE_ROCK, KD_O_DREAM_MOSS},
    {'e', KD_T_BARE_ROCK, KD_O_SPORE_RING},
    {'i', KD_T_STONE_FLOOR, KD_O_COLUMN_BROKEN},
    {'j', KD_T_STONE_FLOOR, KD_O_COLUMN_FALLEN},
    {'u', KD_T_STONE_FLOOR, KD_O_URN},
    {'x', KD_T_THORN, 0},
};

// Each string is one row of tiles, read through the legend one character per tile, with x as the
// column and y as the row. The item entries confirm this: the Root Key at (18, 10) sits on 'P' and
// the chest amber at (3, 12) sits on 'c'. Dry roots 'R' fill the only gap into three rooms. (20,
// 32) is the sole way north out of the entry hall, (5, 20) leads into the cave, and (23, 14) is
// the one opening of the vault room at x 13..22, y 6..14, which gives onto the webbed passage east
// of it.
static const char *const rows[] = {
    "########################################", // 0
    "########################################", // 1
    "########################################", // 2
    "########################################", // 3
    "########################################", // 4
    "########################################", // 5
    "#############i,,,,,,,,i#################", // 6
    "#############,,,,,,,,,,#################", // 7
    "#############,S,,,,,,,S#################", // 8
    "#############,,,,,,,,,,#################", // 9
    "##i,,,,S,,,i#,,,,,P,,,,######i,,,,,,,,i#", // 10
    "##,,,,,,,,,,#,,,,,,,,,,######,,,,,,W,,,#", // 11
    "##,c,,,,,u,,#i,,,,,,,,i######,u,,,,,,a,#", // 12
    "##,,,,,,,,,,#,,,,,,,,,,#W,,W,,,,,,,,,,,#", // 13
    "##,,,,,,,,,,#,,,,,,,,,,R,,,,W,,,,,,,,,,#", // 14
    "##,,,,,,,,,,############WW,,,,,,,,,,,,,#", // 15
    "##,,,,a,,,,,#################,,,,,W,,,,#", // 16
    "##,,,,,,,,,,,,,,,,,,,########,,,,,,,,,i#", // 17
    "##,,,,,,,,,,,,u,,,,a,########,,,,,,,,,,#", // 18
    "#####,####,,,,,,,,,,,########          #", // 19
    "#####R..##,,,,,,,,,,,########          #", // 20
    "####....##,,j,,,,,,,,########,,,,,,,,,,#", // 21
    "###...x..#,,####,############i,,,,,,,,i#", // 22
    "###.d...A#,,####,############,,,,,,,,,,#", // 23
    "###....xb#,,####,############,,,B,,,,,,#", // 24
    "###...e..#j,,,,,W,,,,,j,,,,,W,,,,,,,,,,#", // 25
    "###Ax....#,,,W,,,,,,,,,,W,,,,,,,,,,,,,,#", // 26
    "###....d.#,x,W,,,W,W,,,,,W,,,,,,,,,,B,,#", // 27
    "###.e...###########,,,#######,,,,,,,,,,#", // 28
    "####.d.b###########,,,##################", // 29
    "#####...###########,,,##################", // 30
    "###################,,,##################", // 31
    "####################R###################", // 32
    "###############i,,,,,,,,,i##############", // 33
    "###############,,,,,,,,,,,##############", // 34
    "###############,,,,,,,,,,,##############", // 35
    "###############,,,,,,,,,,,##############", // 36
    "###############,u,,,<,,,,,##############", // 37
    "###############,,,,,,,,,j,##############", // 38
    "########################################", // 39
};

// The single exit is the up stair drawn at (20, 37). It lands on the overworld at (30, 155),
// inside the circle of radius 7 around (30, 154) that kd_ow_circles keeps for the vault's door.
static const MapPortal portals[] = {
    {20, 37, KD_MAP_OVERWORLD, 30, 155, KD_PF_STEP},
};

// Each spawn reads kind, id, x, y. Two spiders stand in the long corridor by its webs at y 26, and
// one stands in the web passage at (26, 14), just outside the vault's roots. Both centipedes stand
// inside the sealed vault room itself.
static const MapSpawn spawns[] = {
    {KD_SPAWN_CREATURE, KD_C_CAVE_SPIDER, 12, 26},
    {KD_SPAWN_CREATURE, KD_C_CAVE_SPIDER, 28, 26},
    {KD_SPAWN_CREATURE, KD_C_CAVE_SPIDER, 26, 14},
    {KD_SPAWN_CREATURE, KD_C_CAVE_CENTIPEDE, 16, 13},
    {KD_SPAWN_CREATURE, KD_C_CAVE_CENTIPEDE, 20, 13},
};

// Entries give x, y, item and count. Most lie on the object that holds them: the urns at (9, 12),
// (16, 37), (14, 18) and (30, 12), and the bone pile at (37, 12).
static const MapItemPlacement items[] = {
    {18, 10, KD_I_KEY_ROOT, 1, 1}, // on the pedestal
    {3, 12, KD_I_AMBER, 3, 1},     // the stone chest
    {9, 12, KD_I_DREAM_MOSS, 2, 1},
    {16, 37, KD_I_AMBER, 1, 1},
    {14, 18, KD_I_AMBER, 2, 1},
    {30, 12, KD_I_DREAM_MOSS, 1, 1},
    {37, 12, KD_I_BONE, 3, 1},
};

// The 40 x 40 size matches the 40 rows of 40 characters above. The border terrain is the same
// worked wall the legend draws for '#'. KD_COUNT_OF takes each table's length from its array, so
// entries can be added without editing a count.
const MapDef kd_map_def_root_vault = {
    "root_vault", "the Rootbound Vault", 40, 40, KD_ML_DARK, KD_T_WORKED_WALL, nullptr, rows, legend, KD_COUNT_OF(legend),
    portals, KD_COUNT_OF(portals), spawns, KD_COUNT_OF(spawns), items, KD_COUNT_OF(items),
};
