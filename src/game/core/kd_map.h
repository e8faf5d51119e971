// Maps and tiles: the terrain and object tables, the built map grids and the
// questions every rule asks about a tile (walkable, opaque, passable, free).
#pragma once
#include <cstdint>
#include "kd_base.h"

struct MapInstance;
struct Game;
struct Entity;

enum {
    KD_T_VOID = 0,
    KD_T_SHORT_GRASS = 1,
    KD_T_TALL_GRASS = 2,
    KD_T_JUNGLE_FLOOR = 3,
    KD_T_PACKED_EARTH = 4,
    KD_T_SAND = 5,
    KD_T_SWAMP = 6,
    KD_T_SHALLOWS = 7,
    KD_T_WATER = 8,
    KD_T_CLIFF_FACE = 9,
    KD_T_BARE_ROCK = 10,
    KD_T_CAVE_WALL = 11,
    KD_T_STONE_FLOOR = 12,
    KD_T_PLANK_FLOOR = 13,
    KD_T_LAVA = 14,
    KD_T_TRAIL = 15,
    KD_T_FOREST_FLOOR = 16,
    KD_T_THORN = 17,
    KD_T_REED_BED = 18,
    KD_T_RAPIDS = 19,
    KD_T_TAR = 20,
    KD_T_SCREE = 21,
    KD_T_BADLAND_CLAY = 22,
    KD_T_ASH_CRUST = 23,
    KD_T_HOT_GROUND = 24,
    KD_T_STEAM_FLAT = 25,
    KD_T_RIM_GLASS = 26,
    KD_T_WORKED_WALL = 27,
    KD_T_PLATFORM = 28,
    KD_T_ROPE_BRIDGE = 29,
    KD_T_CAVE_PASSAGE = 30,
    KD_T_CHASM = 31,
    KD_T_MESA_ROCK = 32,
    KD_T_RIM_THIN = 33,
    KD_T_COUNT = 34,
};

// Terrain flag bits.
enum {
    KD_TF_WALKABLE = 0x01,
    KD_TF_WATER = 0x02,
    KD_TF_OPAQUE = 0x04,
    KD_TF_HAZARD = 0x08,
    KD_TF_WALL = 0x10,
    KD_TF_COVER = 0x20,
    KD_TF_NARROW = 0x40,
};

struct TerrainDef {
    const char *key;
    const char *name;
    const char *look;
    uint8_t flags;
    uint8_t cost;
    uint8_t hazard;
    uint8_t light;
};

// Object flag bits.
enum {
    KD_OF_BLOCK = 0x0001,
    KD_OF_OPAQUE = 0x0002,
    KD_OF_DOOR = 0x0004,
    KD_OF_CONTAINER = 0x0008,
    KD_OF_LIGHT = 0x0010,
    KD_OF_USABLE = 0x0040,
    KD_OF_NARROW = 0x0080,
    KD_OF_COUNTER = 0x0200,
};

// What using an object does.
enum {
    KD_OU_NONE = 0,
    KD_OU_TOGGLE = 1,
    KD_OU_CONTAINER = 2,
    KD_OU_PORTAL = 3,
    KD_OU_GATHER = 4,
    KD_OU_DEVICE = 5,
};

struct ObjectDef {
    const char *key;
    const char *name;
    const char *look;
    const char *sprite;
    const char *sprite_open;
    uint16_t flags;
    uint8_t light;
    uint8_t use;
    uint8_t push;
    uint16_t yield;
    uint8_t yield_count;
};

enum {
    KD_O_NONE = 0,
    KD_O_TREE_PALM = 1,
    KD_O_TREE_JUNGLE = 2,
    KD_O_BUSH = 3,
    KD_O_BOULDER = 4,
    KD_O_FERN = 5,
    KD_O_HUT = 6,
    KD_O_CAMPFIRE = 7,
    KD_O_DOOR = 8,
    KD_O_CHEST = 9,
    KD_O_LEVER = 10,
    KD_O_CAVE_MOUTH = 11,
    KD_O_LADDER_UP = 12,
    KD_O_TOTEM = 13,
    KD_O_TREE_FOREST = 14,
    KD_O_TREE_GIANT = 15,
    KD_O_STUMP = 16,
    KD_O_ROCK_SMALL = 17,
    KD_O_BONES = 18,
    KD_O_REEDS = 19,
    KD_O_STALAGMITE = 20,
    KD_O_COLUMN_BROKEN = 21,
    KD_O_COLUMN_FALLEN = 22,
    KD_O_STATUE = 23,
    KD_O_HUT_WALL = 24,
    KD_O_HUT_DOOR = 25,
    KD_O_TENT_WALL = 26,
    KD_O_TENT_FLAP = 27,
    KD_O_STILT_POST = 28,
    KD_O_LADDER = 29,
    KD_O_DRYING_RACK = 30,
    KD_O_STALL_TABLE = 31,
    KD_O_LOOM = 32,
    KD_O_KNAPPING_BLOCK = 33,
    KD_O_FENCE = 34,
    KD_O_FENCE_GATE = 35,
    KD_O_CORD_RACK = 36,
    KD_O_SLEEPING_MAT = 37,
    KD_O_HEARTH = 38,
    KD_O_BRAZIER = 39,
    KD_O_TORCH_STAND = 40,
    KD_O_SLAB_DOOR = 41,
    KD_O_STUCK_SLAB_DOOR = 42,
    KD_O_FLOOR_WHEEL = 43,
    KD_O_MIRROR = 44,
    KD_O_LENS_PILLAR = 45,
    KD_O_SOCKET_RIVER = 46,
    KD_O_SOCKET_SKY = 47,
    KD_O_SOCKET_ROOT = 48,
    KD_O_SLUICE_HEART = 49,
    KD_O_GREAT_LEVER = 50,
    KD_O_PEDESTAL = 51,
    KD_O_PUSH_BLOCK = 52,
    KD_O_PRESSURE_SLAB = 53,
    KD_O_THICKET = 54,
    KD_O_ROCKFALL = 55,
    KD_O_CRACKED_WALL = 56,
    KD_O_DRY_ROOTS = 57,
    KD_O_WEB = 58,
    KD_O_STAIR_UP = 59,
    KD_O_STAIR_DOWN = 60,
    KD_O_CLIMB_POINT = 61,
    KD_O_RAFT = 62,
    KD_O_BASKET = 63,
    KD_O_URN = 64,
    KD_O_STONE_CHEST = 65,
    KD_O_WARD_CAIRN = 66,
    KD_O_NEST = 67,
    KD_O_BONE_PILE = 68,
    KD_O_CORPSE = 69,
    KD_O_MOUND = 70,
    KD_O_STEAM_VENT = 71,
    KD_O_TAR_CARCASS = 72,
    KD_O_TUBER_PLANT = 73,
    KD_O_SEED_GRASS = 74,
    KD_O_FIBER_PLANT = 75,
    KD_O_HANGING_VINE = 76,
    KD_O_REED_BED = 77,
    KD_O_RESIN_TREE = 78,
    KD_O_CLAY_PIT = 79,
    KD_O_FLINT_OUTCROP = 80,
    KD_O_OBSIDIAN_OUTCROP = 81,
    KD_O_SULFUR_CRUST = 82,
    KD_O_SUNROOT_PATCH = 83,
    KD_O_BITTERLEAF = 84,
    KD_O_DREAM_MOSS = 85,
    KD_O_FIRE_MOSS = 86,
    KD_O_SPORE_RING = 87,
    KD_O_AMBER_SEAM = 88,
    KD_O_WILD_HIVE = 89,
    KD_O_FISH_SHOAL = 90,
    KD_O_HEARTGLASS = 91,
    KD_O_WARDSTONE_BROKEN = 92,
    KD_O_SIGN_POST = 93,
    KD_O_TENT = 94,
    KD_O_HUT_STILT = 95,
    KD_O_WATERFALL = 96,
    KD_O_COUNT = 97,
};

// Object state bits of a tile.
enum {
    KD_OS_OPEN = 0x01,
    KD_OS_DEV1 = 0x02,
    KD_OS_DEV2 = 0x04,
    KD_OS_LOCKED = 0x40,
    KD_OS_GONE = 0x80,
};

// KD_T_COUNT rows, indexed by KD_T_ (row 0 is the void beyond the map).
extern const TerrainDef kd_terrain_defs[];
// KD_O_COUNT rows, indexed by KD_O_ (row 0 is no object).
extern const ObjectDef kd_object_defs[];

// How a map is defined: the layout rows and legend it is stamped from, its
// portals, the beings and things placed on it, and its light.
// Light modes of a map.
enum { KD_ML_LIT = 0, KD_ML_SKY = 1, KD_ML_DARK = 2 };

struct LegendEntry {
    uint8_t ch;
    uint8_t terrain;
    uint8_t object;
};

// Portal flags.
enum { KD_PF_STEP = 0x01, KD_PF_USE = 0x02 };

struct MapPortal {
    int16_t x, y;
    uint8_t to_map;
    int16_t to_x, to_y;
    uint8_t flags;
};

enum { KD_SPAWN_CREATURE = 1, KD_SPAWN_PERSON = 2 };

struct MapSpawn {
    uint8_t kind;
    uint16_t id;
    int16_t x, y;
};

struct MapItemPlacement {
    int16_t x, y;
    uint16_t item;
    uint16_t count;
    uint8_t inside;
};

typedef void (*MapGenFn)(MapInstance *m, uint32_t seed);

struct MapDef {
    const char *key;
    const char *name;
    uint16_t w, h;
    uint8_t light;
    uint8_t fill;
    MapGenFn gen;
    const char *const *rows;
    const LegendEntry *legend;
    int legend_count;
    const MapPortal *portals;
    int portal_count;
    const MapSpawn *spawns;
    int spawn_count;
    const MapItemPlacement *items;
    int item_count;
};

enum { KD_MAX_MAP_SIDE = 192 };

struct MapInstance {
    const MapDef *def;
    int index;
    int w, h;
    uint8_t *terrain;
    uint8_t *object;
    uint8_t *state;
    uint8_t *seen;
    uint8_t *visible;
    int revision;
};

inline bool kd_map_inside(const MapInstance *m, int x, int y) {
    return m && m->terrain && x >= 0 && y >= 0 && x < m->w && y < m->h;
}

int kd_map_terrain(const MapInstance *m, int x, int y);
int kd_map_object(const MapInstance *m, int x, int y);
int kd_map_state(const MapInstance *m, int x, int y);
bool kd_map_seen(const MapInstance *m, int x, int y);
bool kd_map_visible(const MapInstance *m, int x, int y);
unsigned kd_map_object_flags(const MapInstance *m, int x, int y);
bool kd_map_walkable(const MapInstance *m, int x, int y);
bool kd_map_opaque(const MapInstance *m, int x, int y);
void kd_map_set_terrain(MapInstance *m, int x, int y, int t);
void kd_map_set_object(MapInstance *m, int x, int y, int o, int state);
void kd_map_set_state(MapInstance *m, int x, int y, int state);
const MapPortal *kd_map_portal_at(const MapInstance *m, int x, int y);

// Allocates a map's five layers (terrain filled with fill); false when memory runs out.
bool kd_map_alloc(MapInstance *m, int w, int h, int fill);
void kd_map_release(MapInstance *m);

bool kd_map_passable(const Game *g, int map, int x, int y, const Entity *e);
bool kd_game_tile_free(const Game *g, int map, int x, int y, const Entity *e);
// Whether the party sees the tile e stands on (on the leader's map and in
// sight): what is said about a being is said only when the player can see it.
bool kd_game_sees(const Game *g, const Entity *e);
// Rings of growing radius around (x, y), up to limit, each scanned row by row
// from the top and left to right: the first tile the test accepts. False (and
// out = (x, y)) when none is found.
typedef bool (*KdTileTest)(const Game *g, int map, int x, int y, const void *ctx);
bool kd_map_find_tile(const Game *g, int map, int x, int y, int limit, KdTileTest ok, const void *ctx, kd_pos *out);
// The same search for a tile free for e (passable, nobody else standing there).
bool kd_map_find_free(const Game *g, int map, int x, int y, const Entity *e, int limit, kd_pos *out);

// Stamps a block of layout rows onto the map through a legend (unknown
// characters leave the tile as it was).
void kd_map_stamp(MapInstance *m, int x0, int y0, const char *const *rows, int row_count,
                  const LegendEntry *legend, int legend_count);
