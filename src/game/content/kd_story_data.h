// The story's names and the quest table: the story flags, the quests with
// their journal lines, the story counters. They are data, kept here so the
// conversation scripts (compiled into content) can name them; the rules that
// read and change them live in the story.
#pragma once
#include <cstdint>

// Story flags. 1..35 are the "met" flags: flag n is set by the first greeting
// of person n + 1 of the people table. Saved games keep every flag by its
// number, so no flag ever moves: a person added after Ulla takes a met flag
// from the block kept for newcomers at the top of the store, and new story
// flags go on upwards from KD_F_COUNT, below that block.
// kd_story_met_flag says which flag is whose.
enum {
    KD_F_NONE = 0,
    KD_F_MET_ELDER = 1, KD_F_MET_MARA_OHN, KD_F_MET_IBBE, KD_F_MET_GORRAM, KD_F_MET_SHULA, KD_F_MET_WEN,
    KD_F_MET_PELL, KD_F_MET_OLU_WEN, KD_F_MET_HADDA, KD_F_MET_OLD_FEN, KD_F_MET_MIRU, KD_F_MET_TAVI,
    KD_F_MET_BRAKKA, KD_F_MET_TESSEL, KD_F_MET_YAN, KD_F_MET_DALU, KD_F_MET_ORRUN, KD_F_MET_ISHAYA,
    KD_F_MET_VENN, KD_F_MET_SORREL, KD_F_MET_LIO, KD_F_MET_KIRI, KD_F_MET_ANWE, KD_F_MET_TOBA,
    KD_F_MET_RUUN, KD_F_MET_MADDEK, KD_F_MET_NEHAL, KD_F_MET_OMMO, KD_F_MET_DRESKA, KD_F_MET_SESH_ILA,
    KD_F_MET_IRREK, KD_F_MET_DOVA_THARN, KD_F_MET_HESK, KD_F_MET_NIMA, KD_F_MET_ULLA,
    KD_F_KNOW_RIVER = 36,
    KD_F_KNOW_SKY = 37,
    KD_F_KNOW_ROOT = 38,
    KD_F_KNOW_DEEP = 39,
    KD_F_KNOW_GAUGE = 40,
    KD_F_SOCK_RIVER = 41,
    KD_F_SOCK_SKY = 42,
    KD_F_SOCK_ROOT = 43,
    KD_F_HEART_SUNG = 44,
    KD_F_ENDING_RIFT = 45,
    KD_F_ENDING_DEEP = 46,
    KD_F_IRREK_YIELDED = 47,
    KD_F_IRREK_SPARED = 48,
    KD_F_IRREK_KILN = 49,
    KD_F_STAIR_CLEARED = 50,
    KD_F_LAKE_GONE = 51,
    KD_F_LAKE_NECK_DEAD = 52,
    KD_F_RAFT_LOAN = 53,
    KD_F_HORN_MOVED = 54,
    KD_F_HORN_DEAD = 55,
    KD_F_PELL_FREED = 56,
    KD_F_GREYMUZZLE_DEAD = 57,
    KD_F_COURT_OPEN = 58,
    KD_F_COURT_TRUCE = 59,
    KD_F_COURT_ATTACKED = 60,
    KD_F_DOVA_GONE = 61,
    KD_F_DALU_EGG = 62,
    KD_F_EGG_TOLD_BRAKKA = 63,
    KD_F_VAULT_SHOWN = 64,
    KD_F_HIVE_SMOKED = 65,
    KD_F_SESH_SENT = 66,
    KD_F_KNOW_RHYME = 67,
    KD_F_ROUTE_SINGERS = 68,
    KD_F_HESK_DOUBTS = 69,
    KD_F_HELD_RIVER = 70,
    KD_F_HELD_SKY = 71,
    KD_F_HELD_ROOT = 72,
    KD_F_QUAKE_DONE = 73,
    KD_F_CRAFT_HINTED = 74,
    KD_F_PARLEY_HINTED = 75,
    KD_F_COUNT = 76,
};
static_assert(KD_F_MET_ULLA == 35, "the met flags run 1..35 in people-table order");

// The newcomers' met flags: KD_F_MET_MORE for the first person after Ulla,
// and on, to the last flag the story keeps (1023).
enum { KD_F_MET_MORE = 896, KD_F_MET_MORE_COUNT = 128 };
static_assert((int)KD_F_COUNT <= (int)KD_F_MET_MORE, "the story flags stay below the newcomers' met flags");

// The flag a person's first greeting sets (a row of the people table, or one
// still to come), or 0 for the hero and for rows past the newcomers' block.
int kd_story_met_flag(int npc);

enum {
    KD_Q_NONE = 0,
    KD_Q_PLACEHOLDER = 1,
    KD_Q_MAIN = 2,
    KD_Q_BELL = 3,
    KD_Q_LAKE = 4,
    KD_Q_SPRINGS = 5,
    KD_Q_ROPE = 6,
    KD_Q_VENOM = 7,
    KD_Q_RUNNER = 8,
    KD_Q_HORN = 9,
    KD_Q_TABLETS = 10,
    KD_Q_PROOF = 11,
    KD_Q_EGG = 12,
    KD_Q_HOWL = 13,
    KD_Q_HONEY = 14,
    KD_Q_COUNT = 15,
};

// Story counters: the Sluice keys the party has held (0..3).
enum { KD_K_NONE = 0, KD_K_KEYS = 1, KD_K_COUNT = 2 };

enum { KD_QUEST_STAGES_MAX = 7 };

struct QuestDef {
    const char *key;
    const char *title;
    const char *stage_text[KD_QUEST_STAGES_MAX];  // text s-1 belongs to stage s
    uint8_t stage_count;
    uint8_t done_stage;  // equal to stage_count for every quest
    uint16_t xp;         // paid when the quest reaches done_stage
};

// Indexed by the KD_Q_* constants; row 0 is empty.
extern const QuestDef kd_quest_defs[];
// The quest row, or null outside 1..KD_Q_COUNT-1.
const QuestDef *kd_quest_def(int q);
// The quest with the key, or 0.
int kd_quest_find(const char *key);

// The ending's words, kept with the rest of the story's writing: the two
// endings, a line for each people by how they came to stand with the runner,
// one for each companion still in the party, and one for Irrek's fate.
enum { KD_EPILOGUE_BANDS = 4, KD_EPILOGUE_PEOPLES = 7, KD_EPILOGUE_COMPANIONS = 7 };
extern const char *const kd_epilogue_deep;
extern const char *const kd_epilogue_rift;
// [people - 1][band]: below -39, -39..29, 30..59, 60 and above.
extern const char *const kd_epilogue_people[KD_EPILOGUE_PEOPLES][KD_EPILOGUE_BANDS];
struct EpilogueCompanion {
    uint16_t npc;  // the people table's row
    const char *line;
};
// In the order the epilogue tells them.
extern const EpilogueCompanion kd_epilogue_companions[KD_EPILOGUE_COMPANIONS];
extern const char *const kd_epilogue_irrek_spared;
extern const char *const kd_epilogue_irrek_gone;
// What the ending screen says when there is no epilogue to tell.
extern const char *const kd_epilogue_none;

// The three Sluice keys: the socket each fits, the flags for holding it and
// setting it, and what the socket says when it takes it.
struct SluiceKey {
    uint16_t item;
    uint8_t socket;  // object kind
    uint8_t held_flag;
    uint8_t socket_flag;
    const char *set_line;
};
enum { KD_SLUICE_KEYS = 3 };
extern const SluiceKey kd_sluice_keys[KD_SLUICE_KEYS];

// Journal lines a quest's stage takes instead of its own once the runner has
// learned something more (a flag set in talk).
struct JournalNote {
    uint8_t quest, stage;
    uint16_t flag;
    const char *text;
};
extern const JournalNote kd_journal_notes[];
extern const int kd_journal_note_count;
