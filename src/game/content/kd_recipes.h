// The recipes: what a party member can make, from what, with which tool and
// where. The table is data; the rules of making are the skills'.
#pragma once
#include <cstdint>

struct Game;

enum {
    KD_RC_TORCH_VINE = 0,
    KD_RC_CORD_FIBER = 1,
    KD_RC_CORD_VINE = 2,
    KD_RC_ROPE = 3,
    KD_RC_FIRE_DRILL = 4,
    KD_RC_TORCH = 5,
    KD_RC_TORCH_TALLOW = 6,
    KD_RC_CHARCOAL = 7,
    KD_RC_FLINT_KNIFE = 8,
    KD_RC_OBSIDIAN_FLAKE = 9,
    KD_RC_OBSIDIAN_KNIFE = 10,
    KD_RC_CHIME_STONE = 11,
    KD_RC_SHARPENED_STAKE = 12,
    KD_RC_WOODEN_CLUB = 13,
    KD_RC_FLINT_SPEAR = 14,
    KD_RC_OBSIDIAN_SPEAR = 15,
    KD_RC_STONE_AXE = 16,
    KD_RC_OBSIDIAN_AXE = 17,
    KD_RC_STONE_MAUL = 18,
    KD_RC_EDGEWOOD_BLADE = 19,
    KD_RC_HORN_LANCE = 20,
    KD_RC_PRY_BAR = 21,
    KD_RC_SLING = 22,
    KD_RC_SLING_STONE = 23,
    KD_RC_JAVELIN = 24,
    KD_RC_SHORT_BOW = 25,
    KD_RC_HORN_BOW = 26,
    KD_RC_FLINT_ARROW = 27,
    KD_RC_OBSIDIAN_ARROW = 28,
    KD_RC_SPEAR_THROWER = 29,
    KD_RC_BLOWPIPE = 30,
    KD_RC_DART = 31,
    KD_RC_POISON_PASTE = 32,
    KD_RC_POISON_DART = 33,
    KD_RC_BOLA = 34,
    KD_RC_FIRE_POT = 35,
    KD_RC_CURED_HIDE = 36,
    KD_RC_BONE_NEEDLE = 37,
    KD_RC_HIDE_TUNIC = 38,
    KD_RC_HIDE_CAP = 39,
    KD_RC_HIDE_BOOTS = 40,
    KD_RC_THICK_HIDE_COAT = 41,
    KD_RC_BONE_SCALE_HARNESS = 42,
    KD_RC_SKULL_HELM = 43,
    KD_RC_WICKER_SHIELD = 44,
    KD_RC_SHELL_SHIELD = 45,
    KD_RC_RAFT = 46,
    KD_RC_HIDE_BAG = 47,
    KD_RC_BASKET = 48,
    KD_RC_WATER_SKIN = 49,
    KD_RC_CLAY_POT = 50,
    KD_RC_ROAST_MEAT = 51,
    KD_RC_GRILLED_FISH = 52,
    KD_RC_ROAST_TUBER = 53,
    KD_RC_DRIED_MEAT = 54,
    KD_RC_SEEDCAKE = 55,
    KD_RC_STEW = 56,
    KD_RC_FIBER_BANDAGE = 57,
    KD_RC_HEALING_SALVE = 58,
    KD_RC_ANTIVENOM_PASTE = 59,
    KD_RC_STEAM_BALM = 60,
    KD_RC_TOOTH_NECKLACE = 61,
    KD_RC_FEATHER_CHARM = 62,
    KD_RC_KNOT_CORD_CHARM = 63,
    KD_RC_SPINDLE = 64,
    KD_RC_THREAD = 65,
    KD_RC_CLOTH = 66,
    KD_RC_WOVEN_TUNIC = 67,
    KD_RC_WRAP_DRESS = 68,
    KD_RC_SASH = 69,
    KD_RC_HEADBAND = 70,
    KD_RC_BEADED_COLLAR = 71,
    KD_RC_SANDALS = 72,
    KD_RC_DYE_OCHRE = 73,
    KD_RC_DYE_INDIGO = 74,
    KD_RC_DYE_BERRY = 75,
    KD_RC_DYE_ASH = 76,
    KD_RC_DYE_CHALK = 77,
    KD_RC_PAINT_CEREMONIAL = 78,
    KD_RC_PAINT_WAR = 79,
    KD_RC_PAINT_MUD = 80,
    KD_RC_COUNT = 81,
};

// Work places: an object kind (1..96) that must stand beside the crafter, or water.
enum { KD_PLACE_NONE = 0, KD_PLACE_WATER = 255 };

struct RecipeInput {
    uint16_t item;
    uint16_t count;
};

struct Recipe {
    const char *key;
    uint16_t out;
    uint16_t out_count;  // 0 counts as 1
    RecipeInput in[3];   // item 0: an empty slot; in[0] is always used
    uint16_t tool;       // carried or worn, 0 for none
    uint8_t place;       // KD_PLACE_NONE, an object kind, or KD_PLACE_WATER
    uint8_t turns;       // turns of work per making, at least 1
    uint8_t basic;       // known by every new game
};

extern const Recipe kd_recipe_defs[];
constexpr int kd_recipe_count = KD_RC_COUNT;

// The row of recipe r, or null outside 0..80.
const Recipe *kd_recipe(int r);
inline int kd_recipe_out_count(const Recipe *rc) { return rc && rc->out_count ? rc->out_count : 1; }
// The recipe with this key, or -1.
int kd_recipe_find(const char *key);

// The known set: bit r of the game's 128 recipe bits; only 0..80 can be known.
bool kd_recipe_known(const Game *g, int r);
void kd_recipe_learn(Game *g, int r);
// A new game knows every basic recipe and nothing else.
void kd_recipes_start(Game *g);
