// The valley's named people: how each looks, which people they belong to,
// what they carry, whether they join, and the script that answers for them.
#pragma once
#include <cstdint>
#include "core/kd_base.h"

struct Game;
struct Entity;
struct TalkScript;

enum {
    KD_P_NONE = 0,
    KD_P_STONEFOLK = 1,
    KD_P_ANSURI = 2,
    KD_P_KORRATH = 3,
    KD_P_YILWE = 4,
    KD_P_DHUNNA = 5,
    KD_P_VESH = 6,
    KD_P_ASHEN = 7,
    KD_P_COUNT = 8,
};

enum {
    KD_TAC_ASSAULT = 0,
    KD_TAC_SKIRMISH = 1,
    KD_TAC_GUARD = 2,
    KD_TAC_FLEE = 3,
    KD_TAC_COMMAND = 4,
    KD_TAC_COUNT = 5,
};

// Rites known, as bits (bit r = rite r).
enum {
    KD_RITE_GLOW = 1,
    KD_RITE_MEND = 2,
    KD_RITE_PURGE = 3,
    KD_RITE_HAWK_SIGHT = 4,
    KD_RITE_SENSE_MALICE = 5,
    KD_RITE_WARD = 6,
    KD_RITE_BLOOD_DRUM = 7,
    KD_RITE_LULL = 8,
    KD_RITE_HUSH_BEAST = 9,
    KD_RITE_ASH_CURSE = 10,
    KD_RITE_HERD_CALL = 11,
    KD_RITE_SHATTER = 12,
    KD_RITE_OPENING_SONG = 13,
    KD_RITE_COUNT = 14,
};
#define KD_RITE_BIT(r) (1u << (r))

enum {
    KD_N_NONE = 0,
    KD_N_HERO, KD_N_ELDER, KD_N_MARA_OHN, KD_N_IBBE, KD_N_GORRAM, KD_N_SHULA, KD_N_WEN, KD_N_PELL,
    KD_N_OLU_WEN, KD_N_HADDA, KD_N_OLD_FEN, KD_N_MIRU, KD_N_TAVI, KD_N_BRAKKA, KD_N_TESSEL, KD_N_YAN,
    KD_N_DALU, KD_N_ORRUN, KD_N_ISHAYA, KD_N_VENN, KD_N_SORREL, KD_N_LIO, KD_N_KIRI, KD_N_ANWE,
    KD_N_TOBA, KD_N_RUUN, KD_N_MADDEK, KD_N_NEHAL, KD_N_OMMO, KD_N_DRESKA, KD_N_SESH_ILA, KD_N_IRREK,
    KD_N_DOVA_THARN, KD_N_HESK, KD_N_NIMA, KD_N_ULLA,
    KD_N_COUNT,
};

struct NpcSchedule {
    uint8_t kind;
    uint8_t map;
    int16_t x, y;
};

struct NpcItem {
    uint16_t item;
    uint16_t count;
};

struct NpcDef {
    const char *key;
    const char *name;
    const char *look;
    const char *sprite;
    const char *portrait;
    uint16_t creature;
    uint8_t people;
    uint8_t level;
    uint8_t attr[3];
    uint16_t flags;
    uint8_t joins;
    uint8_t tactic;
    const char *growth;
    uint32_t rites;
    const TalkScript *talk;
    NpcSchedule schedule[4];
    NpcItem start_items[12];
};

// KD_N_COUNT rows, indexed by the constants above; row 0 is empty.
extern const NpcDef kd_npc_defs[];

const NpcDef *kd_npc_def(int npc);
// The sprite and portrait keys a being is drawn with.
const char *kd_entity_sprite(const Entity *e);
const char *kd_entity_portrait(const Entity *e);
