// Quests, story counters and the journal: quests only move forward, say so in
// the message log and pay their experience when done; counters are clamped;
// the journal lists the quests and the words each person let fall.
#pragma once
#include "core/kd_base.h"

struct Game;
struct TalkWord;

enum { KD_COUNTER_MIN = -32000, KD_COUNTER_MAX = 32000 };

// Quest stages: 0 for a quest outside 1..KD_Q_COUNT-1.
int kd_quest_stage(const Game *g, int q);
// The quest has reached its done stage.
bool kd_quest_done(const Game *g, int q);
// Advances a quest (never back, never past its last stage): logs the step,
// chimes, and pays the quest's experience when it is done.
void kd_quest_set(Game *g, int q, int stage);

// Story counters 1..63; anything else reads 0 and ignores writes.
int kd_counter(const Game *g, int k);
void kd_counter_add(Game *g, int k, int delta);

// The journal's quest page: every started quest, the open ones first, then the
// done ones, each group in table order. Returns how many were written.
int kd_journal_quests(const Game *g, int *out, int max);
// The quest's current journal line, or null when it has not started.
const char *kd_journal_text(const Game *g, int q);

// The words person npc let fall (the people table's row), oldest first.
int kd_heard_count(const Game *g, int npc);
const TalkWord *kd_heard_word(const Game *g, int npc, int i);
// Remembers a word the person let fall; a key already kept is not kept twice.
void kd_heard_add(Game *g, int npc, const char *label, const char *key);
