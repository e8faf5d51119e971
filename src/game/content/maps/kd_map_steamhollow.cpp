// Steamhollow: the town of the Vesh in a cave of hot springs. The Song-keepers'
// paved hall in the north, the healing pool at the heart, the living caves and
// the moss garden in the south, and to the east the breathing galleries, the
// sulfur chamber and the centipedes' cave. Behind the cracked wall in the far
// east a stair goes down to the Sluice: the Singers' Way.
#include "kd_maps.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_map.h"

// Objects stand on bare rock unless the entry says otherwise.
static const LegendEntry legend[] = {
    {',', KD_T_STONE_FLOOR, 0},
    {'#', KD_T_CAVE_WALL, 0},
    {'.', KD_T_BARE_ROCK, 0},
    {':', KD_T_CAVE_PASSAGE, 0},
    {'>', KD_T_BARE_ROCK, KD_O_STAIR_DOWN},
    {'A', KD_T_BARE_ROCK, KD_O_STALAGMITE},
    {'C', KD_T_BARE_ROCK, KD_O_CRACKED_WALL},
    {'H', KD_T_STONE_FLOOR, KD_O_HEARTH},
    {'M', KD_T_BARE_ROCK, KD_O_CAVE_MOUTH},
    {'T', KD_T_STONE_FLOOR, KD_O_TORCH_STAND},
    {'U', KD_T_BARE_ROCK, KD_O_SULFUR_CRUST},
    {'V', KD_T_BARE_ROCK, KD_O_STEAM_VENT},
    {'a', KD_T_STONE_FLOOR, KD_O_CORD_RACK},
    {'b', KD_T_BARE_ROCK, KD_O_SLEEPING_MAT},
    {'d', KD_T_BARE_ROCK, KD_O_DREAM_MOSS},
    {'e', KD_T_BARE_ROCK, KD_O_TORCH_STAND},
    {'f', KD_T_BARE_ROCK, KD_O_FIRE_MOSS},
    {'g', KD_T_BARE_ROCK, KD_O_SPORE_RING},
    {'h', KD_T_BARE_ROCK, KD_O_CORD_RACK},
    {'k', KD_T_BARE_ROCK, KD_O_HEARTH},
    {'o', KD_T_BARE_ROCK, KD_O_BASKET},
    {'p', KD_T_BARE_ROCK, KD_O_KNAPPING_BLOCK},
    {'q', KD_T_BARE_ROCK, KD_O_BITTERLEAF},
    {'r', KD_T_BARE_ROCK, KD_O_BONE_PILE},
    {'t', KD_T_STONE_FLOOR, KD_O_TOTEM},
    {'w', KD_T_WATER, 0},
    {'z', KD_T_STONE_FLOOR, KD_O_SLEEPING_MAT},
    {'~', KD_T_SHALLOWS, 0},
};

// Rows read with x as the column and y as the row. The paved hall at x 10..20, y 4..11 reaches the
// sulfur chamber through the cave passage ':' along y 7..8. The pool of water 'w', ringed by
// shallows '~', lies near the cave mouth 'M' at (3, 24). The down stair '>' at (45, 24) sits in a
// walled pocket whose only way in from the galleries is the cracked wall 'C' at (43, 24). The
// legend pairs 'a'/'h', 'H'/'k', 'T'/'e' and 'z'/'b' draw the same object on stone floor in the
// hall and on bare rock elsewhere.
static const char *const rows[] = {
    "################################################", // 0
    "################################################", // 1
    "################################################", // 2
    "###################################..U...#######", // 3
    "##########,,,,,,,,,,,#############U......U..####", // 4
    "##########,T,,,,,,,T,###########......A......###", // 5
    "##########,,,,,H,,,,,###########.U.........U.###", // 6
    "##########,,,,,,,,,,,#########::..............##", // 7
    "##########,,t,,,,,t,,::::::::::#.............###", // 8
    "##########,,,,,,,,,,,###########...U......U..###", // 9
    "##########,a,z,,,z,z,###########.......U....####", // 10
    "##########,,,,,,,,,,,###########..........######", // 11
    "##############,,,###############..##############", // 12
    "##############,,,##############...##############", // 13
    "###############..#############....##############", // 14
    "###############..#############V..###############", // 15
    "###############..#############...###############", // 16
    "###############..#############....##############", // 17
    "############.....#############..V.##############", // 18
    "###########..........#########....##############", // 19
    "#########.............A########...#.############", // 20
    "########....~~~~~~~....########V.....V..########", // 21
    "#####A.....~~~~w~~~~....#######..........V######", // 22
    "####......~~~wwwww~~~...#######..V.......#.#####", // 23
    "###M......~~wwwwwww~~...::::::#............C.>##", // 24
    "####......~~~wwwww~~~...########...........#####", // 25
    "#####......~~~~w~~~~....########...V....V#######", // 26
    "########....~~~~~~~..A.##########......V########", // 27
    "#########..............:########..V..###########", // 28
    "#########A...........##:########....############", // 29
    "#############......####:########....############", // 30
    "#############.......###:########V..#############", // 31
    "############.........##:########...#############", // 32
    "#########...A...e.......########...#############", // 33
    "########.b...............#######.V..############", // 34
    "########...............h.#######....#..#########", // 35
    "#######.e.k...o......p...:::::##..........######", // 36
    "######...................#######...........#####", // 37
    "####..g...............b..######.........A...####", // 38
    "###.d......b.b...b.b...########...V.........####", // 39
    "###.....q.###........##########A............####", // 40
    "##.f......#####################............A####", // 41
    "###.q.....#####################....r........####", // 42
    "###..d..d.######################.......V...#####", // 43
    "####...f.########################.........######", // 44
    "######.#########################################", // 45
    "################################################", // 46
    "################################################", // 47
};

// The mouth portal lands on the overworld at (62, 43), which is the last point of road_north and
// lies inside the circle kept for Steamhollow's mouth. The Singers' Way lands at (3, 24) in the
// Sluice Halls, one step east of that map's stair. That stair's portal leads back to (44, 24), the
// tile between the cracked wall and the stair here.
static const MapPortal portals[] = {
    {3, 24, KD_MAP_OVERWORLD, 62, 43, KD_PF_STEP},    // the cave mouth
    {45, 24, KD_MAP_SLUICE_HALLS, 3, 24, KD_PF_STEP}, // the Singers' Way
};

// Each spawn reads kind, id, x, y. Every creature stands east of x 30, in the galleries and caves,
// and none starts in the hall, by the pool or in the living caves.
static const MapSpawn spawns[] = {
    {KD_SPAWN_CREATURE, KD_C_STEAM_SALAMANDER, 33, 12},
    {KD_SPAWN_CREATURE, KD_C_STEAM_SALAMANDER, 40, 24},
    {KD_SPAWN_CREATURE, KD_C_STEAM_SALAMANDER, 34, 36},
    {KD_SPAWN_CREATURE, KD_C_CAVE_CENTIPEDE, 32, 43},
    {KD_SPAWN_CREATURE, KD_C_CAVE_CENTIPEDE, 41, 37},
};

// Both entries at (35, 42) lie on the bone pile 'r', and the balm at (14, 36) rests in the basket
// 'o'.
static const MapItemPlacement items[] = {
    {14, 36, KD_I_STEAM_BALM, 1, 1}, // Ommo's basket
    {35, 42, KD_I_BONE, 2, 1},       // the centipedes' bone pile
    {35, 42, KD_I_AMBER, 1, 1},
};

// The 48 x 48 size matches the 48 rows of 48 characters, and the border terrain repeats the
// legend's cave wall '#'.
const MapDef kd_map_def_steamhollow = {
    "steamhollow", "Steamhollow", 48, 48, KD_ML_LIT, KD_T_CAVE_WALL, nullptr, rows, legend, KD_COUNT_OF(legend),
    portals, KD_COUNT_OF(portals), spawns, KD_COUNT_OF(spawns), items, KD_COUNT_OF(items),
};
