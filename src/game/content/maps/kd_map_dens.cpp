// The Dens: beast lairs behind two mouths. The howlers' caves in the west (the
// north den with an old carcass, the south den where Greymuzzle lies), the
// sickle-claws' nest chamber in the north-east by the east mouth, and the cave
// bear's cave in the south-east, all joined by low, narrow passages.
#include "kd_maps.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_map.h"

// 'n' marks a nest with something in it, 'N' an empty one.
static const LegendEntry legend[] = {
    {'#', KD_T_CAVE_WALL, 0},
    {'.', KD_T_BARE_ROCK, 0},
    {',', KD_T_CAVE_PASSAGE, 0},
    {'M', KD_T_BARE_ROCK, KD_O_CAVE_MOUTH},
    {'b', KD_T_BARE_ROCK, KD_O_BONES},
    {'B', KD_T_BARE_ROCK, KD_O_BONE_PILE},
    {'X', KD_T_BARE_ROCK, KD_O_CORPSE},
    {'n', KD_T_BARE_ROCK, KD_O_NEST},
    {'N', KD_T_BARE_ROCK, KD_O_NEST},
    {'s', KD_T_BARE_ROCK, KD_O_STALAGMITE},
};

// Row y of the array is map row y, and character x is column x, read through the legend above: 32
// rows of 48 characters, matching the map's size. The two mouths 'M' sit at (4,16) and (43,16),
// the tiles the portals below use. Every 'n' nest is a tile the item list fills: (33,9), (30,11),
// (27,14), (34,16) and (29,17).
static const char *const rows[] = {
    "################################################", // 0
    "################################################", // 1
    "################################################", // 2
    "#############.....##############################", // 3
    "###########...B.....############################", // 4
    "##########.b......X..###########################", // 5
    "##########..........s###########.#.#############", // 6
    "##########s..........#######...........#########", // 7
    "###########........b#######.........N..#########", // 8
    "############.......#######.......n.......#######", // 9
    "############,#############..b.........s..#######", // 10
    "###########,,#############s...n....b.....#######", // 11
    "##########,,#############.................######", // 12
    "######....,############.#............N....######", // 13
    "#####.......#########......n..............######", // 14
    "#####........########..s.,,....b...........#####", // 15
    "####M.......,,,,,,,,,.....##......n........M####", // 16
    "#####........##########.#####n.,...........#####", // 17
    "#####.....,.###################,...##.....######", // 18
    "#######...,####################,################", // 19
    "##########,####################,,###############", // 20
    "##########,,##....##############,###############", // 21
    "###########,,....b..############,,##############", // 22
    "##########..........s############,#......#######", // 23
    "##########..........,,,########.#.s........#####", // 24
    "###########........B.#,,#######..........B...###", // 25
    "###########.b.......###,,,,,,###.............###", // 26
    "#############.....##########,,,,...........s.###", // 27
    "#################################...b......#####", // 28
    "####################################.....#######", // 29
    "################################################", // 30
    "################################################", // 31
};

// Each mouth sends the runner one tile off the matching overworld portal rather than onto it, and
// the overworld's portals into the Dens land one tile inside the mouths. The overworld's (114,82)
// arrives at (5,16), and this west mouth at (4,16) sends the runner to (114,83); the east mouth
// pairs (142,126) with (42,16) the same way.
static const MapPortal portals[] = {
    {4, 16, KD_MAP_OVERWORLD, 114, 83, KD_PF_STEP},  // the west mouth
    {43, 16, KD_MAP_OVERWORLD, 142, 127, KD_PF_STEP}, // the east mouth
};

// Six dire wolves and Greymuzzle at (15,24) hold the western dens. Five sickle-claws ring the nest
// chamber, and the cave bear at (40,27) keeps the south-east cave.
static const MapSpawn spawns[] = {
    {KD_SPAWN_CREATURE, KD_C_DIRE_WOLF, 8, 15},
    {KD_SPAWN_CREATURE, KD_C_DIRE_WOLF, 14, 6},
    {KD_SPAWN_CREATURE, KD_C_DIRE_WOLF, 16, 8},
    {KD_SPAWN_CREATURE, KD_C_DIRE_WOLF, 13, 9},
    {KD_SPAWN_CREATURE, KD_C_DIRE_WOLF, 13, 23},
    {KD_SPAWN_CREATURE, KD_C_DIRE_WOLF, 17, 25},
    {KD_SPAWN_CREATURE, KD_C_GREYMUZZLE, 15, 24},
    {KD_SPAWN_CREATURE, KD_C_SICKLE_CLAW, 38, 16},
    {KD_SPAWN_CREATURE, KD_C_SICKLE_CLAW, 31, 12},
    {KD_SPAWN_CREATURE, KD_C_SICKLE_CLAW, 29, 14},
    {KD_SPAWN_CREATURE, KD_C_SICKLE_CLAW, 33, 15},
    {KD_SPAWN_CREATURE, KD_C_SICKLE_CLAW, 30, 9},
    {KD_SPAWN_CREATURE, KD_C_CAVE_BEAR, 40, 27},
};

// The last field is 1 for goods held in the object at that tile (the corpse, a bone pile or a
// nest). It is 0 only for the amber at (32,27), which lies on bare rock. Several entries share a
// tile, so the nest at (30,11) holds the herd bell together with two eggs.
static const MapItemPlacement items[] = {
    {18, 5, KD_I_AMBER, 3, 1}, // the old remains
    {18, 5, KD_I_OBSIDIAN_KNIFE, 1, 1},
    {14, 4, KD_I_BONE, 3, 1},
    {19, 25, KD_I_BONE, 2, 1},
    {19, 25, KD_I_GREAT_FANG, 1, 1},
    {30, 11, KD_I_HERD_BELL, 1, 1}, // the sickle-claws' nests
    {30, 11, KD_I_EGG, 2, 1},
    {27, 14, KD_I_EGG, 1, 1},
    {33, 9, KD_I_EGG, 2, 1},
    {34, 16, KD_I_FEATHERS, 3, 1},
    {29, 17, KD_I_EGG, 1, 1},
    {41, 25, KD_I_BONE, 4, 1}, // the bear's bone pile
    {41, 25, KD_I_TALLOW, 1, 1},
    {32, 27, KD_I_AMBER, 1, 0},
};

// The map is 48 wide and 32 high, dark, and filled with cave wall. It has no generator, so
// kd_world_build skips the generation step and only stamps these rows over the cave-wall fill. The
// counts come from KD_COUNT_OF on each static table.
const MapDef kd_map_def_dens = {
    "dens", "the Dens", 48, 32, KD_ML_DARK, KD_T_CAVE_WALL, nullptr, rows, legend, KD_COUNT_OF(legend),
    portals, KD_COUNT_OF(portals), spawns, KD_COUNT_OF(spawns), items, KD_COUNT_OF(items),
};
