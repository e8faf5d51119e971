// Saved journeys: a game as one self-contained file of tagged chunks, written
// through a temporary file with the previous save kept as a backup, and the
// seven places a journey can be kept in (the quick save, five places and the
// autosave). Reading trusts nothing in the file: whatever it holds, a game
// comes back whole or not at all, and the game being played is never touched.
#pragma once
#include <cstddef>
#include <cstdint>

struct Game;

// A growable block of bytes (4096 first, then doubling).
struct KdBuf {
    uint8_t *data;
    size_t len;
    size_t cap;
};
void kd_buf_free(KdBuf *b);

enum { KD_SAVE_VERSION = 1, KD_SAVE_MAGIC_LEN = 8, KD_SAVE_FILE_MAX = 67108863 };
extern const char kd_save_magic[KD_SAVE_MAGIC_LEN];

// What went wrong, in the words the player reads.
extern const char *const KD_SAVE_ERR_NOT_SAVE;     // "This is not an Ettermark Deep save file."
extern const char *const KD_SAVE_ERR_NEWER;        // "The save file was made by a newer version of the game."
extern const char *const KD_SAVE_ERR_MEMORY;       // "Out of memory."
extern const char *const KD_SAVE_ERR_CUT_SHORT;    // "The save file is cut short."
extern const char *const KD_SAVE_ERR_DAMAGED;      // "The save file is damaged."
extern const char *const KD_SAVE_ERR_INCOMPLETE;   // "The save file is incomplete."
extern const char *const KD_SAVE_ERR_NO_PARTY;     // "The save file has no party."
extern const char *const KD_SAVE_ERR_NO_SAVE;      // "There is no saved game."
extern const char *const KD_SAVE_ERR_UNREADABLE;   // "Could not read the save file."
extern const char *const KD_SAVE_ERR_TALKING;      // "Finish the conversation first."
extern const char *const KD_SAVE_ERR_PREPARE;      // "Could not prepare the save."
extern const char *const KD_SAVE_ERR_WRITE;        // "Could not write the save file."
// Why a write could not be done, where the system tells.
extern const char *const KD_SAVE_ERR_READ_ONLY;    // "The save folder is read-only."
extern const char *const KD_SAVE_ERR_DISK_FULL;    // "The disk is full."
extern const char *const KD_SAVE_ERR_NO_FOLDER;    // "The save folder is missing and could not be made."
extern const char *const KD_SAVE_ERR_NOT_FOLDER;   // "The place for the saves is a file, not a folder."

// The game in the save format; false (and the buffer released) when memory runs out.
bool kd_save_to_buf(const Game *g, KdBuf *out);
// A new game from the bytes, or null with the reason in err.
Game *kd_save_from_buf(const uint8_t *bytes, size_t len, char *err, size_t err_size);
// A game from a file. When the file is missing, cannot be read or is
// refused, a save cut off before its last rename (path.tmp, when the reader
// takes it whole) and then the backup (path.bak) are read instead, and the
// loaded game's log says which; otherwise the file's own trouble is told.
Game *kd_save_read_file(const char *path, char *err, size_t err_size);
// Writes the game to path through path.tmp, keeping the previous file as
// path.bak (a file the reader refuses goes to path.damaged instead, and the
// backup stays). A missing folder is made. Whenever the program is stopped,
// a whole journey is in a file the reader reads; a failure leaves the
// previous save where it was and says why (a read-only folder, a full disk...).
bool kd_save_write_file(const Game *g, const char *path, char *err, size_t err_size);

// The chunks of a save in file order, for the checks that look inside one:
// how many there are (at most max are filled in), or -1 when the bytes are no
// save or a chunk runs past the end.
struct KdChunkSpan {
    char tag[5];
    size_t at;   // offset of the payload
    size_t len;  // payload bytes
};
int kd_save_chunks(const uint8_t *bytes, size_t len, KdChunkSpan *out, int max);

// What a save holds at a glance, read without loading it: the map the party's
// leader stands on, the day (1 the first) and the hero's level (the leader's
// when the hero is gone).
struct SaveGlance {
    int map, day, level;
};
// Reads only the header and the GAME, ENTS and PRTY chunks of the file,
// stepping over the rest; false for a file that is missing, no save, of
// another version, cut short or damaged in what it reads.
bool kd_save_glance(const char *path, SaveGlance *out);
// "the Valley, day 3, level 2"; empty for a glance that names no place.
void kd_save_glance_text(const SaveGlance *s, char *buf, size_t size);

// The seven places, by slot number.
enum { KD_SAVE_SLOTS = 7, KD_SLOT_QUICK = 0, KD_SLOT_AUTO = 6 };
extern const char *const kd_slot_files[KD_SAVE_SLOTS];

// The path of a slot: the quick-save path's folder (up to its last '/' or
// '\') and the slot's file. False when there is no such folder (saving is off).
bool kd_slot_path(const char *quick_path, int slot, char *buf, size_t size);

struct SlotInfo {
    bool exists;
    int64_t mtime;  // seconds since 1970
    char text[24];  // "YYYY-MM-DD  HH:MM", or "empty"
};
SlotInfo kd_slot_info(const char *quick_path, int slot);
// A glance at a place's save (or at the file the loader would read instead).
bool kd_slot_glance(const char *quick_path, int slot, SaveGlance *out);
// The slot written last (the lower number on a tie), or -1 when none is there.
int kd_newest_slot(const char *quick_path);

// Why the game cannot be saved right now (a talk, a foe close by), or null.
const char *kd_save_refusal(const Game *g);
// Saving from the game: refused quietly once the game is over, with a system
// line during a talk or with a foe close by, or when saving is off; then
// "Game saved." or "Not saved: %s". True when the file was written.
bool kd_save_slot(Game *g, const char *quick_path, int slot);
// The autosave (slot 6), which the game writes itself on coming onto another
// map and on leaving for the title or quitting. As a manual save, but a foe
// close by does not stop it: the foe that greets the party on arrival would
// otherwise keep every arrival out of it, and quitting beside one would lose
// the journey. Reloading it only brings the party back to that same moment.
bool kd_autosave(Game *g, const char *quick_path);
// Loading from the game: the loaded game (with "Game loaded." in its log), or
// null with "Not loaded: %s" in the current game's log. The caller swaps the
// games and frees the old one.
Game *kd_load_slot(Game *g, const char *quick_path, int slot);
