// Journeys: a game's recording kept in its saves and in a journey file of its
// own, and the replay that plays a journey again from its seed. A journey is
// the seed and every command given (core/kd_record.h); at each save the state
// is fingerprinted, so the replay can show that it came to the same place.
// The fingerprint is the save's bytes without the message log (the lines the
// interface adds, "Game saved." and its like, are no part of the journey) and
// without the recording itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include "core/kd_record.h"
#include "core/kd_game.h"
#include "kd_save.h"

struct Game;

enum { KD_JOURNEY_VERSION = 1, KD_JOURNEY_DUMP_MAX = 160 };
extern const char kd_journey_magic[8];  // "KDJRNY1" and a zero
// The journey file beside the saves, written when a journey ends or the player quits.
extern const char *const kd_journey_file;  // "journey.kdj"

// What went wrong with a journey file, in plain words.
extern const char *const KD_JOURNEY_ERR_NOT_JOURNEY;  // "This is neither a journey nor a save file."
extern const char *const KD_JOURNEY_ERR_CUT_SHORT;    // "The journey file is cut short."
extern const char *const KD_JOURNEY_ERR_DAMAGED;      // "The journey file is damaged."
extern const char *const KD_JOURNEY_ERR_NO_RECORDING; // "The save holds no recording of its journey."
extern const char *const KD_JOURNEY_ERR_UNREADABLE;   // "Could not read the journey file."

// The fingerprint of a state.
struct KdStateMark {
    uint64_t hash;
    uint32_t len;
};
bool kd_journey_mark(const Game *g, KdStateMark *out);
// The state line a journey ends with (the first line the script's dump prints).
void kd_journey_dump_line(const Game *g, char *buf, size_t size);

// The recording as a save chunk ("JRNY"), appended when the game records;
// and taken back from a save's bytes into a loaded game (a recording that is
// damaged is left out and the game loads without one: the save comes first).
bool kd_journey_put_chunk(const Game *g, KdBuf *out);
void kd_journey_take_chunk(const uint8_t *bytes, size_t len, Game *g);
// A save point in the recording, marked just before the save is written.
void kd_journey_save_point(Game *g);

// A journey read from a journey file or a save.
struct KdJourney {
    KdRecord *rec;                    // the commands (own copy; free with kd_journey_free)
    bool ended;                       // the end is known: its mark and its state line
    KdStateMark end;
    char dump[KD_JOURNEY_DUMP_MAX];
    bool soak;                        // a soak run's failure: replayed by the soak itself
    uint32_t soak_seed;
    int32_t soak_actions;
};
void kd_journey_free(KdJourney *j);
bool kd_journey_from_bytes(const uint8_t *bytes, size_t len, KdJourney *j, char *err, size_t err_size);
bool kd_journey_read_file(const char *path, KdJourney *j, char *err, size_t err_size);
// The game's journey as a file, with its end (the game as it stands now).
bool kd_journey_write_file(const Game *g, const char *path, char *err, size_t err_size);
// A soak run's failure: the seed and the number of actions that reproduce it.
bool kd_journey_write_soak(uint32_t seed, long actions, const char *path);
// The journey file's path beside the saves (empty quick path: none).
bool kd_journey_path(const char *quick_path, char *buf, size_t size);

// Playing a journey again, one command at a time.
enum { KD_REPLAY_STEP = 0, KD_REPLAY_DONE = 1, KD_REPLAY_DIFFERS = 2 };
struct KdReplay {
    const KdJourney *j;
    Game *g;                // the game being replayed (owned)
    uint32_t next;          // the next command
    uint32_t actions;       // actions given so far
    uint32_t saves;         // save points that matched
    uint32_t last_good;     // the actions given at the last save point that matched (0: the start)
    int trade_n[2];
    InvSlot trade[2][KD_INV_SLOTS];
    char why[256];          // what differed
};
bool kd_replay_start(KdReplay *r, const KdJourney *j);
int kd_replay_step(KdReplay *r);
// Checks the end: the state the journey ended with. True when it agrees (or is unknown).
bool kd_replay_end_ok(KdReplay *r);
void kd_replay_stop(KdReplay *r);
