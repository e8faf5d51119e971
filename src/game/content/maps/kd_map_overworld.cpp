// The Valley: its ground is made by the generator; here are the ways in and out
// of it, the beasts and people it starts with, and what lies about.
#include "kd_maps.h"
#include "content/kd_overworld.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_map.h"
#include "content/kd_people.h"

static void overworld_gen(MapInstance *m, uint32_t seed) { kd_ow_generate(m, seed, nullptr); }

static const MapPortal portals[] = {
    {110, 90, KD_MAP_STARTER_CAVE, 10, 9, KD_PF_STEP},    // the Cold Cave
    {62, 42, KD_MAP_STEAMHOLLOW, 4, 24, KD_PF_STEP},      // Steamhollow
    {78, 70, KD_MAP_BROKEN_WARD, 12, 20, KD_PF_STEP},     // the Broken Ward
    {114, 82, KD_MAP_DENS, 5, 16, KD_PF_STEP},            // the Dens, west mouth
    {142, 126, KD_MAP_DENS, 42, 16, KD_PF_STEP},          // the Dens, south mouth
    {102, 146, KD_MAP_DROWNED_TEMPLE, 20, 36, KD_PF_STEP}, // the isle stair
    {30, 154, KD_MAP_ROOT_VAULT, 20, 36, KD_PF_STEP},     // the vault door
    {106, 56, KD_MAP_SLUICE_HALLS, 24, 44, KD_PF_STEP},   // under Kesh-Tor
    {178, 22, KD_MAP_SKY_STAIR, 4, 44, KD_PF_USE},        // the climb to the Sky Stair
};

#define C(kind, x, y) {KD_SPAWN_CREATURE, KD_C_##kind, x, y}
static const MapSpawn spawns[] = {
    {KD_SPAWN_PERSON, KD_N_ELDER, 97, 97},
    C(SCRUB_RUNNER, 86, 104), C(SCRUB_RUNNER, 108, 107),
    C(GIANT_DRAGONFLY, 100, 118),
    C(AXE_BEAK, 176, 88), C(AXE_BEAK, 172, 84),
    C(GIANT_CRAB, 108, 172), C(GIANT_CRAB, 112, 172), C(GIANT_CRAB, 110, 168),
    C(RIVER_JAW, 113, 169),
    C(SICKLE_CLAW, 16, 124), C(SICKLE_CLAW, 20, 124), C(SICKLE_CLAW, 20, 120), C(SICKLE_CLAW, 16, 120),
    C(BEE_SWARM, 49, 131), C(BEE_SWARM, 51, 131), C(BEE_SWARM, 50, 132),
    C(OLD_THREE_HORN, 170, 118),
    C(OLD_SCAR, 180, 126),
    C(LAKE_NECK, 96, 135),
    C(RIVER_JAW, 159, 162),
    C(DUCK_BILL, 148, 99), C(DUCK_BILL, 151, 99), C(DUCK_BILL, 149, 101),
    C(DUCK_BILL, 152, 102), C(DUCK_BILL, 148, 103), C(DUCK_BILL, 151, 104),
    C(CINDER, 123, 46),
    // The Ashen war camp in Cinder Court.
    C(ASHEN_RAIDER, 113, 48), C(ASHEN_BRUISER, 113, 47), C(ASHEN_RAIDER, 117, 50), C(ASHEN_HUNTER, 116, 49),
    C(ASHEN_RAIDER, 115, 43), C(ASHEN_HUNTER, 116, 43), C(ASHEN_BRUISER, 120, 49), C(ASHEN_RAIDER, 121, 48),
    C(ASHEN_HUNTER, 116, 45), C(ASHEN_RAIDER, 119, 44), C(ASHEN_HUNTER, 120, 43), C(ASHEN_RAIDER, 114, 46),
    C(ASHEN_BRUISER, 119, 47), C(ASHEN_RAIDER, 115, 50),
    C(TUSKER_BOAR, 110, 112), C(TUSKER_BOAR, 84, 84),
    C(DIRE_WOLF, 20, 30), C(DIRE_WOLF, 22, 31),
    C(GROUND_SLOTH, 30, 50),
    C(TUSKER_BOAR, 36, 20),
    C(STEAM_SALAMANDER, 54, 34), C(STEAM_SALAMANDER, 52, 52),
    C(SAIL_BACK, 96, 18),
    C(ROCK_SCORPION, 86, 64),
    C(CLIFF_GLIDER, 160, 20), C(CLIFF_GLIDER, 174, 52),
    C(ROCK_SCORPION, 140, 30),
    C(CLUB_TAIL, 146, 72),
    C(SICKLE_CLAW, 40, 140), C(SICKLE_CLAW, 42, 141), C(SICKLE_CLAW, 41, 143),
    C(SABRE_TOOTH, 20, 88),
    C(MARSH_VIPER, 26, 140),
    C(GROUND_SLOTH, 30, 70),
    C(AXE_BEAK, 168, 78), C(AXE_BEAK, 170, 79),
    C(THREE_HORN, 134, 112), C(THREE_HORN, 136, 113), C(THREE_HORN, 135, 115),
    C(SCRUB_RUNNER, 160, 90),
    C(DUCK_BILL, 176, 104), C(DUCK_BILL, 178, 105), C(DUCK_BILL, 177, 107), C(DUCK_BILL, 179, 108),
    C(GIANT_CRAB, 74, 158), C(GIANT_CRAB, 122, 156),
    C(GIANT_DRAGONFLY, 106, 128),
    C(LONG_NECK, 70, 122),
    C(RIVER_JAW, 140, 150),
    C(MARSH_VIPER, 150, 140), C(MARSH_VIPER, 172, 172),
    C(GIANT_DRAGONFLY, 136, 142), C(GIANT_DRAGONFLY, 160, 176),
    C(PLATE_BACK, 130, 164),
    C(SCRUB_RUNNER, 40, 168), C(SCRUB_RUNNER, 42, 169),
    C(ROCK_SCORPION, 60, 178),
    C(CLUB_TAIL, 30, 176),
    C(AXE_BEAK, 56, 170),
};
#undef C

#define GROUND(x, y, item, n) {x, y, KD_I_##item, n, 0}
#define INSIDE(x, y, item, n) {x, y, KD_I_##item, n, 1}
static const MapItemPlacement items[] = {
    GROUND(98, 99, HEARTGLASS_SHARD, 1),
    GROUND(91, 96, STICK, 2),
    GROUND(100, 91, STONE, 3),
    INSIDE(103, 104, DRIED_MEAT, 3), INSIDE(103, 104, VINE, 2), // Shula's chest
    INSIDE(101, 104, SEEDCAKE, 2),                              // the basket by the drying racks
    INSIDE(94, 105, AMBER, 1),                                  // the urn in the elders' hut
    INSIDE(175, 86, TABLET, 1),                                 // the East Ward's cairn
    INSIDE(111, 170, TABLET, 1),                                // the South Ward's cairn
    INSIDE(19, 122, TABLET, 1),                                 // the West Ward's cairn
    INSIDE(47, 172, AMBER, 2), INSIDE(47, 172, BONE, 3),        // Ulla's basket
    INSIDE(161, 32, OBSIDIAN_CHUNK, 6),                         // the Highshelf store
    INSIDE(163, 32, FLINT_NODULE, 4),
    INSIDE(161, 34, OBSIDIAN_FLAKE, 5),
    INSIDE(34, 109, BITTERLEAF, 2), INSIDE(34, 109, DART, 5),   // Greenroof
    INSIDE(43, 109, TUBER, 3),
    INSIDE(42, 104, BERRIES, 4),
    INSIDE(149, 108, CURED_HIDE, 2),                            // Longgrass
    INSIDE(151, 108, SEED_GRAIN, 4),
    GROUND(139, 67, STONE, 2),                                  // at the foot of the Goat Stair
    GROUND(89, 129, LOG, 4),                                    // Hadda's raft logs, seasoning on the walk
    INSIDE(87, 125, DIGGING_STICK, 1),                          // the Reedmere urn: for the blue reed roots
};
#undef GROUND
#undef INSIDE

const MapDef kd_map_def_overworld = {
    "overworld", "the Valley", 192, 192, KD_ML_SKY, KD_T_VOID, overworld_gen, nullptr, nullptr, 0,
    portals, KD_COUNT_OF(portals), spawns, KD_COUNT_OF(spawns), items, KD_COUNT_OF(items),
};
