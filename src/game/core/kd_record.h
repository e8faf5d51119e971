// The journey's recording: every command the player gives a game, in the
// order given, so that the same seed and the same commands play the same
// journey again. Commands are actions, words said in a talk, trades, the
// party's own switches (combat mode, going alone, tactics), attribute points
// spent, and the few changes a new journey starts with (the hero, the clock,
// where the party stands). The record is one fixed block made with the game:
// nothing is allocated while it is played. When the block is full the
// recording stops and is marked partial; the game itself goes on unharmed.
#pragma once
#include <cstddef>
#include <cstdint>

struct Game;

enum {
    KD_REC_MAX = 131072,  // commands one recording holds
    KD_REC_TEXT = 24,     // bytes of a word or a name, with its terminator
};

enum KdRecKind : uint8_t {
    KD_REC_NONE = 0,
    KD_REC_ACT = 1,        // an action, given to the dispatcher
    KD_REC_SAY = 2,        // a word said in a talk (text)
    KD_REC_END_TALK = 3,   // the talk closed
    KD_REC_COMBAT = 4,     // the player's combat switch
    KD_REC_SOLO = 5,       // going alone (c = member index), or gathering (c = -1)
    KD_REC_TACTIC = 6,     // b = member id, a = tactic
    KD_REC_ATTR = 7,       // b = member id, a = attribute
    KD_REC_TRADE_LINE = 8, // a = 0 given, 1 taken; b = item; c = count (before a trade)
    KD_REC_TRADE = 9,      // b = trader id, c = buyer id, after its lines
    KD_REC_PLACE = 10,     // the party set down: a = map, c = position
    KD_REC_CLOCK = 11,     // the clock set: c = minutes
    KD_REC_HERO = 12,      // the hero made: a = 1 for a woman, text = the name
    KD_REC_SAVE = 13,      // the journey saved here: c = bytes, text = 8-byte fingerprint
    KD_REC_KIND_COUNT = 14,
};

struct KdRecEntry {
    uint8_t kind;
    uint8_t a;
    uint16_t b;
    int32_t c;
    uint8_t data[KD_REC_TEXT];  // an action's fields, or a text
};

struct KdRecord {
    uint32_t seed;     // the seed the journey was made from
    uint32_t count;    // commands held
    uint8_t partial;   // the block filled and later commands were not kept
    uint8_t depth;     // commands running now: only the outermost is recorded
    KdRecEntry e[KD_REC_MAX];
};

// Starts recording a game (its seed taken as the journey's); true when the
// game records from now on. A game already recording keeps its record.
bool kd_record_start(Game *g);
void kd_record_stop(Game *g);
bool kd_record_on(const Game *g);

// Appends a command given from outside the rules (nothing while another
// recorded command is running, which would give it again on replay). When the
// block cannot take all n entries, none is kept and the record turns partial.
void kd_record_put(Game *g, const KdRecEntry *e, int n);
KdRecEntry kd_record_text(uint8_t kind, const char *text);
KdRecEntry kd_record_entry(uint8_t kind, unsigned a = 0, unsigned b = 0, int32_t c = 0);

// While a recorded command runs, the commands it gives itself are its own.
struct KdRecGuard {
    Game *g;
    explicit KdRecGuard(Game *game);
    ~KdRecGuard();
    KdRecGuard(const KdRecGuard &) = delete;
    KdRecGuard &operator=(const KdRecGuard &) = delete;
};

// FNV-1a over bytes, the fingerprint of a saved state.
uint64_t kd_record_hash(const uint8_t *p, size_t n, uint64_t h = 1469598103934665603ull);
