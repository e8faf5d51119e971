// The one record that holds a running game: clock, generator, the built maps,
// every being in the valley, the party, items on the ground, the story's stores,
// the open talk, the message log and the presentation events. Two games can live
// side by side; nothing here is global.
#pragma once
#include <cstdint>
#include "kd_base.h"
#include "kd_rng.h"
#include "kd_map.h"
#include "kd_log.h"

struct KdRecord;

enum {
    KD_MAX_ENTS = 1024,       // slot 0 is never used
    KD_MAX_GROUND = 2048,
    KD_MAX_PARTY = 6,
    KD_INV_SLOTS = 24,
    KD_MAX_STACK = 99,
    KD_MAX_WORLD_MAPS = 24,
    KD_SLOT_COUNT = 6,
    KD_MAX_FLAGS = 1024,
    KD_MAX_QUESTS = 64,
    KD_MAX_COUNTERS = 64,
    KD_MAX_PEOPLES = 16,
    KD_MAX_RECIPES = 128,
    KD_HERO_NAME_MAX = 16,
    KD_NAME_MAX = 24,
    KD_TALK_REPLY_MAX = 1200,
    KD_TALK_WORDS_MAX = 16,
    KD_STATUS_COUNT = 15,
};

enum { KD_START_MINUTES = 360, KD_MINUTES_PER_TURN = 2 };

enum { KD_ENT_EMPTY = 0, KD_ENT_PERSON = 1, KD_ENT_CREATURE = 2 };
enum { KD_ATT_FRIENDLY = 0, KD_ATT_NEUTRAL = 1, KD_ATT_HOSTILE = 2 };
enum { KD_ATTR_MIGHT = 0, KD_ATTR_GRACE = 1, KD_ATTR_WITS = 2 };

enum {
    KD_SLOT_HEAD = 0,
    KD_SLOT_NECK = 1,
    KD_SLOT_BODY = 2,
    KD_SLOT_MAIN = 3,
    KD_SLOT_OFF = 4,
    KD_SLOT_FEET = 5,
    KD_SLOT_NONE = 255,
};

enum {
    KD_EF_PARTY = 0x0001,
    KD_EF_DEAD = 0x0002,
    KD_EF_FLIES = 0x0004,
    KD_EF_SWIMS = 0x0008,
    KD_EF_LARGE = 0x0010,
    KD_EF_SLOW = 0x0020,
    KD_EF_DARKSIGHT = 0x0040,
    KD_EF_VENOM = 0x0080,
    KD_EF_UNIQUE = 0x0100,
    KD_EF_CALLER = 0x0200,
    KD_EF_MUTE = 0x0400,
    KD_EF_HIDDEN = 0x0800,
    KD_EF_AWARE = 0x1000,
    KD_EF_YIELDS = 0x2000,
    KD_EF_FEMALE = 0x4000,
    KD_EF_PARLEYED = 0x8000,
};

enum {
    KD_ST_POISONED = 0,
    KD_ST_SICK = 1,
    KD_ST_BLEEDING = 2,
    KD_ST_BURNING = 3,
    KD_ST_ASLEEP = 4,
    KD_ST_STUNNED = 5,
    KD_ST_SNARED = 6,
    KD_ST_FRIGHTENED = 7,
    KD_ST_CALMED = 8,
    KD_ST_WITHERED = 9,
    KD_ST_WARDED = 10,
    KD_ST_FRENZIED = 11,
    KD_ST_HUNGRY = 12,
    KD_ST_STARVING = 13,
    KD_ST_FALLEN = 14,
};
#define KD_ST_BIT(s) (1u << (s))
extern const char *const kd_status_names[KD_STATUS_COUNT];

enum { KD_UIREQ_NONE = 0, KD_UIREQ_BARTER = 1, KD_UIREQ_LEVEL_UP = 3 };

struct InvSlot {
    uint16_t item;
    uint16_t count;
};

struct Entity {
    uint8_t kind;
    uint8_t map;
    uint8_t facing;
    uint8_t attitude;
    uint16_t flags;
    uint16_t creature;
    uint16_t npc;
    kd_pos pos;
    kd_pos prev;
    uint32_t move_stamp;
    kd_pos home;
    uint8_t attr[3];
    uint8_t level;
    int16_t hp;
    int16_t hp_max;
    int16_t fp;
    int16_t fp_max;
    uint32_t xp;
    uint8_t people;
    uint8_t behave;
    uint8_t ai_state;
    uint8_t tactic;
    uint8_t speed_pool;
    uint8_t delay;
    uint16_t alert_rounds;
    uint16_t hunger;
    uint32_t rites;
    uint32_t status;
    uint16_t status_turns[KD_STATUS_COUNT];
    kd_eid target;
    uint16_t equip[KD_SLOT_COUNT];
    InvSlot inv[KD_INV_SLOTS];
    char name[KD_NAME_MAX];
    uint8_t attr_points;
    uint8_t sched_block;
    uint16_t light_turns;
    uint16_t glow_turns;
    uint16_t balm_turns;
    uint16_t hawk_turns;
    uint16_t quiet_turns;
    uint16_t cooldown;
    uint16_t summon_turns;
    uint16_t spare;
    uint8_t dye[KD_SLOT_COUNT];
    uint8_t paint;
    uint16_t paint_turns;
    kd_pos anchor;
};

struct Party {
    kd_eid member[KD_MAX_PARTY];
    uint8_t count;
    uint8_t leader;
    uint8_t acting;
    uint8_t solo;
    uint8_t combat;
};

// Ground stack flags.
enum { KD_GS_INSIDE = 0x01, KD_GS_FIXED = 0x02, KD_GS_OWNED = 0x04 };

struct GroundStack {
    uint16_t item;
    uint16_t count;
    uint8_t map;
    uint8_t flags;
    kd_pos pos;
};

struct World {
    MapInstance maps[KD_MAX_WORLD_MAPS];
    int count;
};

struct TalkScript;

struct TalkWord {
    char label[24];
    char key[20];
};

struct TalkState {
    uint8_t active;
    uint8_t closing;
    kd_eid npc;
    kd_eid speaker;
    const TalkScript *script;
    char reply[KD_TALK_REPLY_MAX];
    TalkWord words[KD_TALK_WORDS_MAX];
    int word_count;
};

// The words each person has let fall in talk, by person (the people table's
// row), for the journal's second page. Saved with the fields of play the
// first chunks of a save cannot hold.
enum { KD_HEARD_PEOPLE = 40, KD_HEARD_WORDS_MAX = 32 };

struct HeardWords {
    uint8_t count;
    TalkWord words[KD_HEARD_WORDS_MAX];
};

struct Game {
    uint32_t seed;
    KdRng rng;
    uint32_t turn;
    uint32_t act_count;
    uint32_t minutes;
    uint8_t game_over;
    World world;
    Entity ents[KD_MAX_ENTS];
    int ent_count;
    Party party;
    GroundStack ground[KD_MAX_GROUND];
    int ground_count;
    uint8_t flags[KD_MAX_FLAGS / 8];
    uint8_t quest_stage[KD_MAX_QUESTS];
    int16_t counters[KD_MAX_COUNTERS];
    int8_t reputation[KD_MAX_PEOPLES];
    uint8_t recipes_known[KD_MAX_RECIPES / 8];
    uint8_t story_phase;
    TalkState talk;
    HeardWords heard[KD_HEARD_PEOPLE];
    LogLine log[KD_LOG_LINES];
    int log_head;
    int log_count;
    uint32_t log_total;
    GameEvent events[KD_MAX_EVENTS];
    int event_count;
    uint8_t hearth_set;
    uint8_t hearth_map;
    kd_pos hearth_pos;
    uint8_t auto_combat;
    uint8_t bonus_actions;
    uint16_t quiet_rounds;
    uint32_t encounter_clock;
    uint16_t sense_turns;
    kd_eid fire_target;
    uint32_t defeats;
    uint8_t ui_request;
    kd_eid ui_who;
    uint8_t resting;
    uint8_t combat_manual;
    // The journey's recording, when the game keeps one (kd_record.h); not
    // part of the game's state, and freed with the game.
    KdRecord *record;
};

// Round counters that tick "-1 per round" stop at zero instead of wrapping.
inline void kd_tick_down(uint16_t *v) {
    if (*v > 0) (*v)--;
}

// Entities.
Entity *kd_entity_get(Game *g, kd_eid id);
const Entity *kd_entity_get(const Game *g, kd_eid id);
kd_eid kd_entity_id(const Game *g, const Entity *e);
kd_eid kd_entity_alloc(Game *g);
void kd_entity_remove(Game *g, kd_eid id);
kd_eid kd_entity_at(const Game *g, int map, int x, int y);
kd_eid kd_entity_find_npc(const Game *g, int npc);
bool kd_entity_can_act(const Entity *e);
int kd_entity_hp_max(const Entity *e);
uint32_t kd_entity_xp_needed(int level);
int kd_entity_attr(const Entity *e, int a);
void kd_entity_add_status(Entity *e, int s, int turns);
void kd_entity_clear_status(Entity *e, int s);
bool kd_entity_has_status(const Entity *e, int s);
void kd_entity_place(Game *g, Entity *e, kd_pos pos);

// Party and actors.
Entity *kd_game_leader(Game *g);
const Entity *kd_game_leader(const Game *g);
Entity *kd_game_actor(Game *g);
MapInstance *kd_game_map(Game *g);
const MapInstance *kd_game_map(const Game *g);
MapInstance *kd_game_map_at(Game *g, int index);
const MapInstance *kd_game_map_at(const Game *g, int index);
bool kd_game_is_party(const Game *g, kd_eid id);
int kd_game_ui_request_take(Game *g, kd_eid *who);
bool kd_party_add(Game *g, kd_eid id);
// Takes a member out of the marching order (no other rules); false when not a member.
bool kd_party_remove_member(Game *g, kd_eid id);

// Story stores: flags 1..1023 (0 is none) and standing with each people (-100..100).
bool kd_flag(const Game *g, int flag);
void kd_flag_set(Game *g, int flag, bool on);
int kd_reputation(const Game *g, int people);
void kd_reputation_add(Game *g, int people, int delta);

// Lifecycle: a game is freed with its map layers.
void kd_game_free(Game *g);

void kd_world_free(World *world);
