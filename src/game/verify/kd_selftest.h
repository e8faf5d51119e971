// The game's built-in self-test: check groups that build games from fixed
// seeds, act through the one dispatcher and compare with the rules.
#pragma once
#include <cstddef>

typedef void (*KdSink)(const char *line, void *user);

struct KdTest {
    KdSink sink;
    void *user;
    int checks;
    int failed;
};

void kd_test_check(KdTest *t, bool cond, const char *text, const char *file, int line);
void kd_test_group_end(KdTest *t, const char *name, int failed_at_start);
void kd_test_printf(KdTest *t, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#define KD_CHECK(t, cond) kd_test_check((t), (cond) ? true : false, #cond, __FILE__, __LINE__)

struct Game;
struct Entity;
struct MapInstance;
unsigned kd_map_hash(const MapInstance *m);

// The talk routine of the story groups: the leader walks up to the person,
// opens a talk and says each space-separated word until the talk closes; false
// when the talk cannot open or a word gets no answer. KD_W_TALK prints each
// exchange.
bool kd_st_talk(Game *g, int npc, const char *words);
// Starts the quest by the word of the person that offers it (checks as it goes).
bool kd_st_start_quest(KdTest *t, Game *g, int npc, int quest);
// The log line back lines from the newest ("" when there is none), and whether
// text stands among the newest within lines.
const char *kd_st_said(const Game *g, int back = 0);
// A quiet clearing of short grass on the overworld, (KD_ST_CLEARING_X,
// KD_ST_CLEARING_Y) with KD_ST_CLEARING_R tiles around it, no beasts on the
// map, noon of day 1, the hero alone in it with an empty bag and nothing worn.
enum { KD_ST_CLEARING_X = 60, KD_ST_CLEARING_Y = 60, KD_ST_CLEARING_R = 9 };
Entity *kd_st_clearing(Game *g);
bool kd_st_said_lately(const Game *g, const char *text, int within = 8);

// Runs every group in order and sends the count line; returns the failures.
int kd_selftest(KdSink sink, void *user);

// The groups, in run order (each one prints its own line when it ends).
void kd_st_data_tables(KdTest *t);
void kd_st_random(KdTest *t);
void kd_st_world(KdTest *t);
void kd_st_moving(KdTest *t);
void kd_st_sight(KdTest *t);
void kd_st_wandering(KdTest *t);
void kd_st_inventory(KdTest *t);
void kd_st_conversation(KdTest *t);
void kd_st_save(KdTest *t);
void kd_st_combat(KdTest *t);
void kd_st_items(KdTest *t);
// The behaviours of beasts (warning, keeping off, fleeing, packs, ambush,
// encounters): the last part of the round's group.
void kd_st_behaviours(KdTest *t);
void kd_st_round(KdTest *t);
void kd_st_crafting(KdTest *t);
void kd_st_new_hero(KdTest *t);
void kd_st_rites(KdTest *t);
void kd_st_rest(KdTest *t);
void kd_st_paths_hazards_encounters(KdTest *t);
// The save step of the path-finding group (checks only, no group line).
void kd_st_phase2_save(KdTest *t);
void kd_st_designed_world(KdTest *t);
void kd_st_talk_tables(KdTest *t);
void kd_st_side_quests_talk(KdTest *t);
void kd_st_people_talk(KdTest *t);
void kd_st_presence(KdTest *t);
void kd_st_dress(KdTest *t);
// The barter step of "rest, levels, recruiting, barter" (checks only, no group line).
void kd_st_barter_step(KdTest *t);
void kd_st_soak(KdTest *t);
