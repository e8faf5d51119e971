// The Cold Cave: a short, dark cave east of the Meeting Stone, where the old
// obsidian seam lies behind a door that only the lever by the shrine opens.
#include "kd_maps.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_map.h"

static const LegendEntry legend[] = {
    {'#', KD_T_CAVE_WALL, 0},
    {'.', KD_T_BARE_ROCK, 0},
    {'~', KD_T_SHALLOWS, 0},
    {'s', KD_T_STONE_FLOOR, 0},
    {'l', KD_T_LAVA, 0},
    {'<', KD_T_BARE_ROCK, KD_O_LADDER_UP},
    {'f', KD_T_BARE_ROCK, KD_O_CAMPFIRE},
    {'c', KD_T_BARE_ROCK, KD_O_CHEST},
    {'D', KD_T_BARE_ROCK, KD_O_DOOR},
    {'T', KD_T_STONE_FLOOR, KD_O_TOTEM},
    {'L', KD_T_BARE_ROCK, KD_O_LEVER},
    {'o', KD_T_BARE_ROCK, KD_O_BOULDER},
};

// The door 'D' at (18, 6) opens south onto the shrine, where the totem stands at (20, 10) on its
// stone floor and the lever stands at (22, 12).
static const char *const rows[] = {
    "########################", // 0
    "#####......#####...#####", // 1
    "###..........##.....####", // 2
    "##....f..............###", // 3
    "##......o.....##..c..###", // 4
    "###..........###.....###", // 5
    "####....~~....####D#####", // 6
    "#####..~~~~....###.#####", // 7
    "######..~~....####.....#", // 8
    "#######......#####.sss.#", // 9
    "########..<..####..sTs.#", // 10
    "#########...#####..sss.#", // 11
    "##########.###ll##....L#", // 12
    "########################", // 13
};

// The ladder at (10, 10) leads up to the overworld at (110, 91), inside the 20-tile circle kept
// around the Meeting Stone at (98, 98).
static const MapPortal portals[] = {
    {10, 10, KD_MAP_OVERWORLD, 110, 91, KD_PF_STEP},
};

static const MapSpawn spawns[] = {
    {KD_SPAWN_CREATURE, KD_C_GIANT_DRAGONFLY, 8, 7},
};

// The obsidian lies on the chest 'c' at (18, 4), and the flint nodules lie on bare rock in the
// west cave.
static const MapItemPlacement items[] = {
    {18, 4, KD_I_OBSIDIAN_CHUNK, 2, 1}, // in the chest
    {5, 4, KD_I_FLINT_NODULE, 3, 0},
};

// The 24 x 14 size matches the 14 rows of 24 characters, and the border terrain repeats the cave
// wall drawn as '#'.
const MapDef kd_map_def_starter_cave = {
    "starter_cave", "the Cold Cave", 24, 14, KD_ML_DARK, KD_T_CAVE_WALL, nullptr, rows, legend, KD_COUNT_OF(legend),
    portals, KD_COUNT_OF(portals), spawns, KD_COUNT_OF(spawns), items, KD_COUNT_OF(items),
};
