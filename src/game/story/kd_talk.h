// Conversations: a person is asked about single words. Each word is looked up
// in the person's own script, then in the common script of their people; the
// first node whose keys match and whose conditions hold answers, shows its
// text and runs its actions. One talk is open at a time (g->talk) and every
// action of the player waits until it closes.
#pragma once
#include <cstddef>
#include "core/kd_base.h"

struct Game;
struct Entity;
struct TalkNode;
struct TalkScript;

enum {
    KD_TALK_SAID_MAX = 23,   // letters of a said word
    KD_TALK_SHOWN_MAX = 23,  // the shown part of a marked word
    KD_TALK_KEY_MAX = 19,    // the asked part
    KD_TALK_DEPTH_MAX = 4,   // goto chains stop here
};

// Opens a talk between a party member and a person; false (with the person's
// "has nothing to say.") when the person cannot talk now.
bool kd_talk_begin(Game *g, kd_eid speaker, kd_eid npc);
// Says one word to the open talk; "bye" (or nothing at all) closes it.
void kd_talk_say(Game *g, const char *word);
// Closes the open talk: the watcher looks, and the world takes its one turn.
void kd_talk_end(Game *g);
// The node that answers a word now, or null.
const TalkNode *kd_talk_find(Game *g, const char *word);
// Answers with a node: its text into the reply, then its actions in order.
void kd_talk_run(Game *g, const TalkNode *n, int depth);
// Whether a word matches one of the "|"-separated keys.
bool kd_talk_key_match(const char *keys, const char *word);
// A text with the markup removed: the shown part stays, braces and keys go.
void kd_talk_plain(const char *text, char *out, size_t size);
// A said word as the engine takes it: the first word, only letters, "'" and
// "-", lower case, at most 23 characters. An "@" never survives, so typing
// cannot reach an internal node.
void kd_talk_word(const char *said, char *out, size_t size);
// The person is able to talk: there, alive, not mute, not hostile, awake,
// on their feet.
bool kd_talk_able(const Entity *e);

// One marked word of a text: "{fire}" or "{keeper|job}".
struct TalkMark {
    const char *at;    // the opening brace
    const char *end;   // just past the closing brace
    char shown[32];
    char key[32];
    bool usable;       // both parts present and short enough to ask
};
// The next marked word from p on; null when there is none (or a brace is
// left open). Fills m and returns where the search goes on.
const char *kd_talk_next_mark(const char *p, TalkMark *m);

// The scripts: a person's own (by the people table's row) and a people's
// common one. Looked up once from the compiled scripts.
const TalkScript *kd_talk_personal(int npc);
const TalkScript *kd_talk_common(int people);
// Builds the two lookup tables (done by the story's installer at start-up,
// and on first use otherwise).
void kd_talk_tables_build(void);
// The node of a script whose keys match a word, whatever its conditions
// (the data check's "does this word lead anywhere").
const TalkNode *kd_talk_script_answers(const TalkScript *s, const char *word);
