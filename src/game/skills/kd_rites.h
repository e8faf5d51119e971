// Rites: the valley's magic. A caller strikes a chime-stone, offers one thing,
// spends focus and sings; Wits against the rite's tier decide whether the song
// holds or falters. The rite table is skills/kd_rites_data.cpp; the rite
// numbers (KD_RITE_*) sit with the people table, who carry them.
#pragma once
#include <cstddef>
#include <cstdint>
#include "core/kd_base.h"
#include "content/kd_people.h"

struct Game;
struct Entity;
struct Action;

struct RiteDef {
    const char *key;
    const char *name;
    const char *look;
    uint8_t tier;     // 0..3: each tier costs the singer six points of chance
    uint8_t focus;    // spent on success; half of it (rounded up) when the song falters
    uint8_t range;    // 0: sung on the singer; else the farthest tile it reaches
    uint8_t aimed;    // the singer chooses a tile
    uint16_t needs;   // the offering, used up on success (the Opening Song keeps its shard)
    const char *icon;
    uint16_t effect;  // what the song does (KD_RITE_FX_*, equal to the row)
    int16_t power;    // radius, healing, sleep or damage base, by effect
    uint16_t turns;   // how long what it leaves lasts
};

// Effects, numbered as the rites that carry them.
enum {
    KD_RITE_FX_NONE = 0,
    KD_RITE_FX_GLOW = KD_RITE_GLOW,
    KD_RITE_FX_MEND = KD_RITE_MEND,
    KD_RITE_FX_PURGE = KD_RITE_PURGE,
    KD_RITE_FX_HAWK_SIGHT = KD_RITE_HAWK_SIGHT,
    KD_RITE_FX_SENSE_MALICE = KD_RITE_SENSE_MALICE,
    KD_RITE_FX_WARD = KD_RITE_WARD,
    KD_RITE_FX_BLOOD_DRUM = KD_RITE_BLOOD_DRUM,
    KD_RITE_FX_LULL = KD_RITE_LULL,
    KD_RITE_FX_HUSH_BEAST = KD_RITE_HUSH_BEAST,
    KD_RITE_FX_ASH_CURSE = KD_RITE_ASH_CURSE,
    KD_RITE_FX_HERD_CALL = KD_RITE_HERD_CALL,
    KD_RITE_FX_SHATTER = KD_RITE_SHATTER,
    KD_RITE_FX_OPENING_SONG = KD_RITE_OPENING_SONG,
};

// KD_RITE_COUNT rows, indexed by KD_RITE_*; row 0 is empty.
extern const RiteDef kd_rite_defs[];
// The row of a rite 1..13, or null.
const RiteDef *kd_rite_def(int rite);
// The rite with this key, or 0.
int kd_rite_find(const char *key);

// Why a rite cannot be sung now, first failure first.
enum {
    KD_RITE_WHY_OK = 0,
    KD_RITE_WHY_NO_RITE = 1,
    KD_RITE_WHY_NOT_CALLER = 2,
    KD_RITE_WHY_NOT_LEARNED = 3,
    KD_RITE_WHY_NO_CHIME = 4,
    KD_RITE_WHY_NO_FOCUS = 5,
    KD_RITE_WHY_NO_OFFERING = 6,
};

// The first unmet need of singer e for the rite (a KD_RITE_WHY_* code), with
// its text in `why` when a buffer is given (empty when it can be sung).
int kd_rite_check(const Game *g, const Entity *e, int rite, char *why, size_t size);
// Whether e can sing the rite now, with the reason in `why` when not.
bool kd_rite_can(const Game *g, const Entity *e, int rite, char *why, size_t size);
// The offering e has for the rite: bag and, for the Opening Song, the shard at the neck.
int kd_rite_offerings(const Entity *e, int rite);
// The chance in percent that e's song holds (20..98; always 100 for the Opening Song).
int kd_rite_chance(const Entity *e, int rite);
// The chance in percent that target shakes off a song of singer (5..90).
int kd_rite_resist_chance(const Entity *singer, const Entity *target);

// Sings a rite at a tile (ignored for rites sung on the singer): KD_R_REFUSED
// with the reason in the log when it cannot be (nothing spent), KD_R_TURN
// once sung, whether the song held or faltered.
int kd_rite_sing(Game *g, Entity *e, int rite, kd_pos target);
// The invoke verb: rite a->arg at a->target.
int kd_rite_verb(Game *g, Entity *e, Action *a);

// A companion caller tending the wounded: sings its healing rite at the first
// member (marching order) on its map below 40 % of its hit points, within the
// rite's reach and sight, itself included. True when it sang.
bool kd_rite_companion_heal(Game *g, Entity *caller);

// Every caller of the party who lacks the rite learns it; the number who did.
int kd_rite_teach(Game *g, int rite);
// e hears the stone: it becomes a caller with full focus. False when it
// already was one (nothing changes).
bool kd_rite_make_caller(Game *g, Entity *e);
