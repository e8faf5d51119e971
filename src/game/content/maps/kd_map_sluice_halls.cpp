// The Sluice Halls under Kesh-Tor. The great hall runs east to west between the
// stair from the valley and the Singers' Way from Steamhollow. Off it: the vent
// room with the river socket, the lava room with the sky socket at the end of
// its winding path, the hot-ground room with the root socket, the Ashen camp
// behind its door, and behind the slab door the heart chamber with the Sluice
// Heart and the Great Lever. Cinder, Irrek's tyrant, stays up in Cinder Court
// by the tents.
#include "kd_maps.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_map.h"

// Unlike the other maps, this one draws wall as 'W' and floor as '_', so a character means only
// what this table says. Every object here stands on stone floor, while lava 'l' and hot ground 'h'
// are bare terrains.
static const LegendEntry legend[] = {
    {'W', KD_T_WORKED_WALL, 0},
    {'_', KD_T_STONE_FLOOR, 0},
    {'l', KD_T_LAVA, 0},
    {'h', KD_T_HOT_GROUND, 0},
    {'<', KD_T_STONE_FLOOR, KD_O_STAIR_UP},
    {'v', KD_T_STONE_FLOOR, KD_O_STEAM_VENT},
    {'c', KD_T_STONE_FLOOR, KD_O_COLUMN_BROKEN},
    {'f', KD_T_STONE_FLOOR, KD_O_COLUMN_FALLEN},
    {'q', KD_T_STONE_FLOOR, KD_O_STATUE},
    {'D', KD_T_STONE_FLOOR, KD_O_SLAB_DOOR},
    {'d', KD_T_STONE_FLOOR, KD_O_DOOR},
    {'H', KD_T_STONE_FLOOR, KD_O_SLUICE_HEART},
    {'G', KD_T_STONE_FLOOR, KD_O_GREAT_LEVER},
    {'R', KD_T_STONE_FLOOR, KD_O_SOCKET_RIVER},
    {'S', KD_T_STONE_FLOOR, KD_O_SOCKET_SKY},
    {'T', KD_T_STONE_FLOOR, KD_O_SOCKET_ROOT},
    {'x', KD_T_STONE_FLOOR, KD_O_CRACKED_WALL},
    {'b', KD_T_STONE_FLOOR, KD_O_CAMPFIRE},
    {'m', KD_T_STONE_FLOOR, KD_O_SLEEPING_MAT},
    {'u', KD_T_STONE_FLOOR, KD_O_URN},
    {'k', KD_T_STONE_FLOOR, KD_O_STONE_CHEST},
    {'t', KD_T_STONE_FLOOR, KD_O_TORCH_STAND},
};

// The great hall along y 22..26 ends west at the Singers' Way stair '<' at (2, 24). The stair to
// the overworld is at (24, 45), at the foot of the corridor x 22..26 that runs south from the
// hall. The heart chamber, x 17..30 and y 6..20, is walled on every side except the slab door at
// (24, 21). Inside it, the Sluice Heart fills x 23..25, y 13..15, and the Great Lever stands at
// (24, 8). The sky socket at (34, 9) is reached up x 39..40 and then along a one-tile path through
// the lava. The hot-ground room holds the root socket at (7, 40), and its cracked walls at (3,
// 36), (21, 36) and (12, 43) open onto a side pocket, the south corridor and a small cell below.
static const char *const rows[] = {
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", // 0
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", // 1
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", // 2
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", // 3
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", // 4
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", // 5
    "WWWW__v__v__v__WWq____________qWWllllllllllllWWW", // 6
    "WWWWv__v_Rv__v_WW__l_________l_WWllllllllllllWWW", // 7
    "WWWW_v__v__v__vWW__l____G____l_WWllllllllllllWWW", // 8
    "WWWW__v__v__v__WW__l__t___t__l_WWlS_______lllWWW", // 9
    "WWWWv__v__v__v_WW__l_________l_WWllllllll_lllWWW", // 10
    "WWWW_v__v__v__vWW__l_________l_WWllllllll_lllWWW", // 11
    "WWWW__v__v__v__WW__l_________l_WWlll______lllWWW", // 12
    "WWWWv__v__v__v_WW__l___HHH___l_WWlll_llllllllWWW", // 13
    "WWWW_v__v__v__vWW__l___HHH___l_WWlll_llllllllWWW", // 14
    "WWWW__v__v__v__WW__l___HHH___l_WWlll____lllllWWW", // 15
    "WWWWv__v_______WW__l_________l_WWllllll_lllllWWW", // 16
    "WWWW___________WW__l_________l_WWllllll_lllllWWW", // 17
    "WWWWWWWWW__WWWWWW__l_________l_WWWWWWWW__WWWWWWW", // 18
    "WWWWWWWWW__WWWWWW__l_________l_WWWWWWWW__WWWWWWW", // 19
    "WWWWWWWWW__WWWWWWq____________qWWWWWWWW__WWWWWWW", // 20
    "WWWWWWWWW__WWWWWWWWWWWWWDWWWWWWWWWWWWWW__WWWWWWW", // 21
    "WWWq__c____c____c____c____c____c____f____c__qWWW", // 22
    "WWW__________________________________________WWW", // 23
    "WW<__________________________________________WWW", // 24
    "WWW__________________________________________WWW", // 25
    "WWWq__c____c____f____c____c____c____c____c__qWWW", // 26
    "WWWWWWWWWW__WWWWWWWWWW_____WWWWWWWWWWW_WWWWWWWWW", // 27
    "WWWWWWWWWW__WWWWWWWWWWc___cWWWWWWWWWWW_WWWWWWWWW", // 28
    "WWWWWWWWWW__WWWWWWWWWW_____WWWWWWWWWWW_WWWWWWWWW", // 29
    "WWWWWWWWWW__WWWWWWWWWW_____WWWWWWWWWWWdWWWWWWWWW", // 30
    "WWWWhhhhhhhhhhhhhhhhhW_____WWWWt___________tWWWW", // 31
    "WWWWh_hhhhhhhhhhhh_hhW_____WWWW_____________WWWW", // 32
    "WWWWhhhh_hhhhhhhhhhhhW_____WWWW__m_m____m___WWWW", // 33
    "WWWWhhhhhhhhhhhhhhhvhW_____WWWW___________m_WWWW", // 34
    "W__Whhhhhvhhhh_hhhhhhW____fWWWW_____________WWWW", // 35
    "W__xhhhhhhhhhhhhhhhhhx_____WWWW______b______WWWW", // 36
    "W__WhhhhhhhhhhhhvhhhhW_____WWWW_____________WWWW", // 37
    "WWWWhvhhhh_hhhhhhhhhhWc____WWWWu____________WWWW", // 38
    "WWWWhhhhhhhhhhhhhhhhhW_____WWWW__m__________WWWW", // 39
    "WWWWhhhThhhhhhhhh_hhhW_____WWWW_____m_______WWWW", // 40
    "WWWWhh_hhhhhh_hhhhhhhW_____WWWW__________k__WWWW", // 41
    "WWWWhhhhhhhhhhhhhhhhhW_____WWWW____________uWWWW", // 42
    "WWWWWWWWWWWWxWWWWWWWWWt___tWWWWWWWWWWWWWWWWWWWWW", // 43
    "WWWWWWWWWWW___WWWWWWWW_____WWWWWWWWWWWWWWWWWWWWW", // 44
    "WWWWWWWWWWW___WWWWWWWWWW<WWWWWWWWWWWWWWWWWWWWWWW", // 45
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", // 46
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", // 47
};

// Each portal stands on a '<' in the rows. The Singers' Way lands in Steamhollow at (44, 24), the
// tile beside that map's down stair at (45, 24). That stair's portal returns to (3, 24), one step
// east of the stair here.
static const MapPortal portals[] = {
    {24, 45, KD_MAP_OVERWORLD, 106, 55, KD_PF_STEP},  // up to the stair under Kesh-Tor
    {2, 24, KD_MAP_STEAMHOLLOW, 44, 24, KD_PF_STEP},  // the Singers' Way
};

// None of the six Ashen start inside the camp behind the door at (38, 30). One of each kind stands
// in the south corridor and one of each in the great hall. The salamanders are in the hot-ground
// room, the gliders in the lava room, and the ember callers in the heart chamber behind the slab
// door.
static const MapSpawn spawns[] = {
    {KD_SPAWN_CREATURE, KD_C_ASHEN_RAIDER, 24, 33},
    {KD_SPAWN_CREATURE, KD_C_ASHEN_RAIDER, 33, 24},
    {KD_SPAWN_CREATURE, KD_C_ASHEN_HUNTER, 25, 31},
    {KD_SPAWN_CREATURE, KD_C_ASHEN_HUNTER, 36, 25},
    {KD_SPAWN_CREATURE, KD_C_ASHEN_BRUISER, 23, 32},
    {KD_SPAWN_CREATURE, KD_C_ASHEN_BRUISER, 34, 23},
    {KD_SPAWN_CREATURE, KD_C_STEAM_SALAMANDER, 12, 33},
    {KD_SPAWN_CREATURE, KD_C_STEAM_SALAMANDER, 15, 40},
    {KD_SPAWN_CREATURE, KD_C_STEAM_SALAMANDER, 6, 36},
    {KD_SPAWN_CREATURE, KD_C_CLIFF_GLIDER, 42, 11},
    {KD_SPAWN_CREATURE, KD_C_CLIFF_GLIDER, 38, 15},
    {KD_SPAWN_CREATURE, KD_C_CLIFF_GLIDER, 40, 14},
    {KD_SPAWN_CREATURE, KD_C_EMBER_CALLER, 22, 12},
    {KD_SPAWN_CREATURE, KD_C_EMBER_CALLER, 26, 12},
};

// Several entries share a tile: the camp's urn at (43, 42), its stone chest at (41, 41) and the
// urn at (31, 38) hold the stores. The fire moss at (15, 36) lies on open hot ground and the
// sulfur at (13, 8) on the vent room floor; both carry 0 in the last field, where the rest carry
// 1.
static const MapItemPlacement items[] = {
    {43, 42, KD_I_DRIED_MEAT, 3, 1}, // the camp's stores
    {43, 42, KD_I_SEEDCAKE, 2, 1},
    {31, 38, KD_I_WATER_SKIN_FULL, 1, 1},
    {41, 41, KD_I_FLINT_ARROW, 8, 1},
    {41, 41, KD_I_HEALING_SALVE, 1, 1},
    {41, 41, KD_I_AMBER, 2, 1},
    {15, 36, KD_I_FIRE_MOSS, 2, 0},
    {13, 8, KD_I_SULFUR, 1, 0},
};

// The 48 x 48 size matches the 48 rows of 48 characters, and the border terrain repeats the
// legend's 'W' wall.
const MapDef kd_map_def_sluice_halls = {
    "sluice_halls", "the Sluice Halls", 48, 48, KD_ML_LIT, KD_T_WORKED_WALL, nullptr, rows, legend, KD_COUNT_OF(legend),
    portals, KD_COUNT_OF(portals), spawns, KD_COUNT_OF(spawns), items, KD_COUNT_OF(items),
};
