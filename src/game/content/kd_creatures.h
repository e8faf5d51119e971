// The 38 kinds of being in the valley: bodies for beasts and people alike.
#pragma once
#include <cstdint>
#include <cstddef>
#include "core/kd_base.h"

struct Game;
struct Entity;

struct CreatureLoot {
    uint16_t item;
    uint8_t percent;
    uint8_t min;
    uint8_t max;
};

struct CreatureDef {
    const char *key;
    const char *name;
    const char *look;
    const char *sprite;
    uint8_t level;
    uint16_t hp;
    uint8_t attr[3];
    uint8_t armor;
    uint8_t dmg_dice;
    uint8_t dmg_sides;
    int8_t dmg_bonus;
    int8_t aim;
    uint16_t flags;
    uint8_t behave;
    uint8_t sense;
    uint8_t flee;
    uint8_t roam;
    uint16_t xp;
    CreatureLoot loot[4];
};

enum {
    KD_BH_PASSIVE = 0,
    KD_BH_HUNTER = 1,
    KD_BH_PACK = 2,
    KD_BH_TERRITORIAL = 3,
    KD_BH_SKIRMISHER = 4,
    KD_BH_HERD = 5,
    KD_BH_AMBUSH = 6,
};

enum {
    KD_C_NONE = 0,
    KD_C_HUMAN,
    KD_C_SCRUB_RUNNER,
    KD_C_SICKLE_CLAW,
    KD_C_GIANT_DRAGONFLY,
    KD_C_BURROW_RAT,
    KD_C_BEE_SWARM,
    KD_C_MARSH_VIPER,
    KD_C_TUSKER_BOAR,
    KD_C_GIANT_CRAB,
    KD_C_DIRE_WOLF,
    KD_C_CAVE_SPIDER,
    KD_C_STEAM_SALAMANDER,
    KD_C_CLIFF_GLIDER,
    KD_C_ROCK_SCORPION,
    KD_C_DUCK_BILL,
    KD_C_AXE_BEAK,
    KD_C_SAIL_BACK,
    KD_C_GROUND_SLOTH,
    KD_C_CAVE_CENTIPEDE,
    KD_C_RIVER_JAW,
    KD_C_PLATE_BACK,
    KD_C_CAVE_BEAR,
    KD_C_THREE_HORN,
    KD_C_CLUB_TAIL,
    KD_C_SABRE_TOOTH,
    KD_C_LAKE_NECK,
    KD_C_LONG_NECK,
    KD_C_TYRANT,
    KD_C_ASHEN_RAIDER,
    KD_C_ASHEN_HUNTER,
    KD_C_ASHEN_BRUISER,
    KD_C_EMBER_CALLER,
    KD_C_DOVA_THARN,
    KD_C_IRREK,
    KD_C_GREYMUZZLE,
    KD_C_OLD_THREE_HORN,
    KD_C_OLD_SCAR,
    KD_C_CINDER,
    KD_C_COUNT,
};

// KD_C_COUNT rows, indexed by the constants above; row 0 is empty.
extern const CreatureDef kd_creature_defs[];

// Row for a kind, or null for kinds outside 1..38.
const CreatureDef *kd_creature_def(int kind);

// Makes a being of the kind on map at pos with the kind's attributes, health,
// behaviour and flags; KD_EID_NONE when the kind is unknown or the table is full.
kd_eid kd_entity_spawn_creature(Game *g, int kind, int map, kd_pos pos);
// The name a being goes by in messages: its own, or "the" and its kind; a beast
// known by a name of its own (capitalised in its table) goes without the "the".
void kd_entity_name(const Entity *e, char *buf, size_t size);
// The name with a lower-case first letter raised, for the start of a sentence.
void kd_entity_name_cap(const Entity *e, char *buf, size_t size);
