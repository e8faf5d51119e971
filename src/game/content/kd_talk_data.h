// The records conversation scripts are compiled into. Every script is a
// plain-text file under content/talk/ (see docs/DIALOGUE.md); the build turns
// them into these static tables, and the conversation engine reads them.
#pragma once
#include <cstdint>

// Comparisons of a condition: the game's value on the left, b on the right.
enum { KD_OP_EQ = 0, KD_OP_NE = 1, KD_OP_GE = 2, KD_OP_LE = 3, KD_OP_GT = 4, KD_OP_LT = 5 };

enum {
    KD_CND_NONE = 0,
    KD_CND_FLAG = 1,
    KD_CND_NOT_FLAG = 2,
    KD_CND_QUEST = 3,
    KD_CND_COUNTER = 4,
    KD_CND_HAS_ITEM = 5,
    KD_CND_REPUTATION = 6,
    KD_CND_LEVEL = 7,
    KD_CND_IN_PARTY = 8,
    KD_CND_NOT_IN_PARTY = 9,
    KD_CND_PARTY_SIZE = 10,
    KD_CND_CALLER = 11,
    KD_CND_TIME_BLOCK = 12,
    KD_CND_KNOWS_RITE = 13,
    KD_CND_KNOWS_RECIPE = 14,
};

enum {
    KD_ACT_NONE = 0,
    KD_ACT_SET_FLAG = 1,
    KD_ACT_CLEAR_FLAG = 2,
    KD_ACT_QUEST = 3,
    KD_ACT_COUNTER = 4,
    KD_ACT_GIVE = 5,
    KD_ACT_TAKE = 6,
    KD_ACT_XP = 7,
    KD_ACT_REPUTATION = 8,
    KD_ACT_TEACH_RITE = 9,
    KD_ACT_TEACH_RECIPE = 10,
    KD_ACT_MAKE_CALLER = 11,
    KD_ACT_JOIN = 12,
    KD_ACT_LEAVE = 13,
    KD_ACT_BARTER = 14,
    KD_ACT_HEAL = 15,
    KD_ACT_HEARTH = 16,
    KD_ACT_GOTO = 17,
    KD_ACT_HOSTILE = 18,
    KD_ACT_REVEAL = 19,
    KD_ACT_END = 22,
};

enum { KD_TALK_CONDS = 4, KD_TALK_ACTS = 6, KD_TALK_TEXT_MAX = 999 };

struct TalkCond {
    uint8_t kind;
    uint8_t op;
    int16_t a;
    int16_t b;
};

struct TalkAction {
    uint8_t kind;
    int16_t a;
    int16_t b;
    const char *text;  // the goto action's target word
};

struct TalkNode {
    const char *keys;       // "job|keeper|tally"; "@" keys are internal
    const char *text;       // may hold {word} and {shown|asked} markup
    const char *else_text;  // shown alone when a take cannot be met
    uint16_t hidden_until;  // 0, or a story flag that must be set first
    TalkCond cond[KD_TALK_CONDS];
    TalkAction act[KD_TALK_ACTS];
};

struct TalkScript {
    const char *key;
    const TalkNode *nodes;
    int node_count;
};

// Every compiled script, in the order of their file names.
extern const TalkScript *const kd_talk_scripts[];
extern const int kd_talk_script_count;
// The script with the key, or null.
const TalkScript *kd_talk_script(const char *key);
