// The 134 kinds of thing a being can carry, and the item rules that read the
// table's columns directly: the weapon text and tool uses on objects (a pack's
// weight and capacity are the inventory's).
#pragma once
#include <cstdint>
#include <cstddef>

struct Entity;

enum {
    KD_I_NONE = 0,
    KD_I_FLINT_KNIFE = 1,
    KD_I_SHARPENED_STAKE = 2,
    KD_I_HIDE_TUNIC = 3,
    KD_I_BERRIES = 4,
    KD_I_DRIED_MEAT = 5,
    KD_I_FLINT_NODULE = 6,
    KD_I_STICK = 7,
    KD_I_VINE = 8,
    KD_I_TORCH = 9,
    KD_I_OBSIDIAN_CHUNK = 10,
    KD_I_WOODEN_CLUB = 11,
    KD_I_OBSIDIAN_KNIFE = 12,
    KD_I_FLINT_SPEAR = 13,
    KD_I_OBSIDIAN_SPEAR = 14,
    KD_I_STONE_AXE = 15,
    KD_I_OBSIDIAN_AXE = 16,
    KD_I_STONE_MAUL = 17,
    KD_I_EDGEWOOD_BLADE = 18,
    KD_I_HORN_LANCE = 19,
    KD_I_GLAIVE = 20,
    KD_I_SLING = 21,
    KD_I_SHORT_BOW = 22,
    KD_I_HORN_BOW = 23,
    KD_I_BLOWPIPE = 24,
    KD_I_SPEAR_THROWER = 25,
    KD_I_JAVELIN = 26,
    KD_I_BOLA = 27,
    KD_I_FIRE_POT = 28,
    KD_I_SLING_STONE = 29,
    KD_I_FLINT_ARROW = 30,
    KD_I_OBSIDIAN_ARROW = 31,
    KD_I_DART = 32,
    KD_I_POISON_DART = 33,
    KD_I_POISON_ARROW = 34,
    KD_I_FEATHER_CLOAK = 35,
    KD_I_THICK_HIDE_COAT = 36,
    KD_I_BONE_SCALE_HARNESS = 37,
    KD_I_MIRROR_PLATE = 38,
    KD_I_HIDE_CAP = 39,
    KD_I_SKULL_HELM = 40,
    KD_I_WICKER_SHIELD = 41,
    KD_I_SHELL_SHIELD = 42,
    KD_I_HIDE_BOOTS = 43,
    KD_I_TOOTH_NECKLACE = 44,
    KD_I_FEATHER_CHARM = 45,
    KD_I_KNOT_CORD_CHARM = 46,
    KD_I_WARD_AMULET = 47,
    KD_I_HEARTGLASS_SHARD = 48,
    KD_I_HAMMERSTONE = 49,
    KD_I_BONE_NEEDLE = 50,
    KD_I_FIRE_DRILL = 51,
    KD_I_ROPE = 52,
    KD_I_PRY_BAR = 53,
    KD_I_DIGGING_STICK = 54,
    KD_I_CLAY_POT = 55,
    KD_I_WATER_SKIN = 56,
    KD_I_WATER_SKIN_FULL = 57,
    KD_I_HIDE_BAG = 58,
    KD_I_BASKET = 59,
    KD_I_CHIME_STONE = 60,
    KD_I_FIBER_BANDAGE = 61,
    KD_I_HEALING_SALVE = 62,
    KD_I_ANTIVENOM_PASTE = 63,
    KD_I_STEAM_BALM = 64,
    KD_I_POISON_PASTE = 65,
    KD_I_STONE = 66,
    KD_I_LOG = 67,
    KD_I_PLANT_FIBER = 68,
    KD_I_CORD = 69,
    KD_I_REED_BUNDLE = 70,
    KD_I_CLAY = 71,
    KD_I_OBSIDIAN_FLAKE = 72,
    KD_I_RAW_HIDE = 73,
    KD_I_CURED_HIDE = 74,
    KD_I_THICK_HIDE = 75,
    KD_I_SINEW = 76,
    KD_I_BONE = 77,
    KD_I_LARGE_HORN = 78,
    KD_I_HORNED_SKULL = 79,
    KD_I_GREAT_FANG = 80,
    KD_I_FEATHERS = 81,
    KD_I_SHELL_PLATE = 82,
    KD_I_SCALE_PLATE = 83,
    KD_I_TALLOW = 84,
    KD_I_TREE_RESIN = 85,
    KD_I_CHARCOAL = 86,
    KD_I_VENOM_SAC = 87,
    KD_I_SULFUR = 88,
    KD_I_AMBER = 89,
    KD_I_SUNROOT = 90,
    KD_I_BITTERLEAF = 91,
    KD_I_DREAM_MOSS = 92,
    KD_I_RED_SPORE_CAP = 93,
    KD_I_FIRE_MOSS = 94,
    KD_I_TUBER = 95,
    KD_I_ROAST_TUBER = 96,
    KD_I_SEED_GRAIN = 97,
    KD_I_SEEDCAKE = 98,
    KD_I_RAW_MEAT = 99,
    KD_I_ROAST_MEAT = 100,
    KD_I_RAW_FISH = 101,
    KD_I_GRILLED_FISH = 102,
    KD_I_EGG = 103,
    KD_I_HONEYCOMB = 104,
    KD_I_STEW = 105,
    KD_I_TALLY_CORD = 106,
    KD_I_KEY_RIVER = 107,
    KD_I_KEY_SKY = 108,
    KD_I_KEY_ROOT = 109,
    KD_I_TABLET = 110,
    KD_I_BURNT_TALLY = 111,
    KD_I_HERD_BELL = 112,
    KD_I_GLIDER_EGG = 113,
    KD_I_SONG_CORD = 114,
    KD_I_RAFT = 115,
    KD_I_SPINDLE = 116,
    KD_I_THREAD = 117,
    KD_I_CLOTH = 118,
    KD_I_WOVEN_TUNIC = 119,
    KD_I_WRAP_DRESS = 120,
    KD_I_SASH = 121,
    KD_I_HEADBAND = 122,
    KD_I_BEADED_COLLAR = 123,
    KD_I_SANDALS = 124,
    KD_I_DYE_OCHRE = 125,
    KD_I_DYE_INDIGO = 126,
    KD_I_DYE_BERRY = 127,
    KD_I_DYE_ASH = 128,
    KD_I_DYE_CHALK = 129,
    KD_I_PAINT_CEREMONIAL = 130,
    KD_I_PAINT_WAR = 131,
    KD_I_PAINT_MUD = 132,
    KD_I_INDIGO_ROOT = 133,
    KD_I_COUNT = 134,
};

// Item kinds.
enum {
    KD_IK_NONE = 0,
    KD_IK_WEAPON = 1,
    KD_IK_AMMO = 2,
    KD_IK_WORN = 3,
    KD_IK_FOOD = 4,
    KD_IK_TOOL = 5,
    KD_IK_MATERIAL = 6,
    KD_IK_HERB = 7,
    KD_IK_LIGHT = 8,
    KD_IK_CONTAINER = 9,
    KD_IK_QUEST = 10,
};

// Item flags.
enum {
    KD_IF_STACK = 0x01,
    KD_IF_TWO_HANDED = 0x02,
    KD_IF_THROWN = 0x04,
    KD_IF_TOOL = 0x08,
    KD_IF_QUEST = 0x10,
    KD_IF_CONSUME = 0x20,
};

// What the use action does with an item.
enum {
    KD_IU_NONE = 0,
    KD_IU_EAT = 1,
    KD_IU_HEAL = 2,
    KD_IU_CURE = 3,
    KD_IU_LIGHT = 4,
    KD_IU_APPLIED = 5,
};

struct ItemDef {
    const char *key;
    const char *name;
    const char *look;
    const char *sprite;
    uint8_t kind;
    uint8_t slot;
    uint16_t flags;
    uint16_t weight;
    uint16_t value;
    uint8_t dmg_dice;
    uint8_t dmg_sides;
    int8_t dmg_bonus;
    int8_t aim;
    uint8_t reach;
    uint8_t range;
    uint16_t ammo;
    uint8_t armor;
    uint8_t light;
    uint8_t meals;
    uint8_t use;
    int16_t power;
};

// KD_I_COUNT rows, indexed by the constants above; row 0 is empty.
extern const ItemDef kd_item_defs[];

// A use-on rule: a tool used on an object (or terrain) of the map, and what
// becomes of the object, what it yields and what is said.
struct UseOnRule {
    uint16_t item;
    uint8_t object;
    uint8_t terrain;
    uint8_t becomes;
    uint8_t keep;
    uint16_t yield;
    uint8_t yield_count;
    uint8_t consume;
    const char *text;
};

enum { KD_USE_ON_COUNT = 16 };
extern const UseOnRule kd_use_on_rules[KD_USE_ON_COUNT];

inline bool kd_item_valid(int item) { return item >= 1 && item < KD_I_COUNT; }
// The row of a valid item, or null.
const ItemDef *kd_item_def(int item);
// The first use-on rule of the item whose object is the (non-zero) object asked
// for or whose terrain is the (non-zero) terrain asked for; null for none.
const UseOnRule *kd_use_on_find(int item, int object, int terrain);
// "bare hands" or "name  NdS+B, range R" / ", reach R".
void kd_weapon_text(const Entity *e, char *buf, size_t size);
