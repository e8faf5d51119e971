// The little the save files need from the file system: reading a whole file,
// writing one and making it reach the disk, renaming and removing, and when a
// file was last changed. Plain C library and system calls; no SDL below the
// presentation.
#pragma once
#include <cstddef>
#include <cstdint>

// Why a read gave nothing.
enum {
    KD_DISK_OK = 0,
    KD_DISK_MISSING = 1,     // no such file (or not a plain file)
    KD_DISK_UNREADABLE = 2,  // there, but it could not be read whole
    KD_DISK_TOO_LARGE = 3,
    KD_DISK_EMPTY = 4,
};

// The whole file in a block of its own (free with kd_disk_free), or null with
// *why telling which of the above kept it back. Files above max bytes are not read.
uint8_t *kd_disk_read(const char *path, size_t max, size_t *len, int *why);
void kd_disk_free(void *bytes);

// Why a write, a rename or a folder gave way, in the terms a player is told.
enum {
    KD_DISK_W_OK = 0,
    KD_DISK_W_OTHER = 1,       // anything else (an error of the device, a folder in the way)
    KD_DISK_W_READ_ONLY = 2,   // the folder or the disk may not be written
    KD_DISK_W_FULL = 3,        // no room left
    KD_DISK_W_NO_FOLDER = 4,   // the folder is not there
    KD_DISK_W_NOT_FOLDER = 5,  // a part of the path is a file, not a folder
};

// Writes the bytes to path (created or replaced), flushes them to the disk and
// closes the file; false if any of it failed (*why then says what).
bool kd_disk_write_synced(const char *path, const void *bytes, size_t len, int *why = nullptr);
// Flushes the folder that holds path, so that a new name in it survives a crash.
void kd_disk_sync_folder_of(const char *path);
// Gives from the name to, replacing whatever file had that name in one step.
bool kd_disk_rename(const char *from, const char *to, int *why = nullptr);
bool kd_disk_remove(const char *path);
// The folder that will hold path: made (with the folders above it) when it is
// missing; KD_DISK_W_OK when it is there, else why it cannot be.
int kd_disk_folder_ready_for(const char *path);
// Pieces of a plain file, for a glance at a save without reading it whole:
// opened read-only (-1 when it is no plain file or cannot be opened), its size,
// n bytes from an offset (false unless all n were read), closed.
int kd_disk_open_read(const char *path, uint64_t *size);
bool kd_disk_read_piece(int fd, uint64_t at, void *buf, size_t n);
void kd_disk_close(int fd);
// A plain file is there; *mtime (seconds since 1970) when it is.
bool kd_disk_file_time(const char *path, int64_t *mtime);
// A local time as "YYYY-MM-DD  HH:MM".
void kd_disk_time_text(int64_t t, char *buf, size_t size);

// For the checks that need a folder of their own: a new empty folder under the
// system's temporary folder (false when none can be made), making a folder
// read-only or writable again, and removing a folder with the files in it.
// Faults on purpose, for the checks that kill a save half-way. The steps that
// change the disk (writing a file, renaming, removing) are counted from 1 once
// a fault is set; at step `at` the step fails with the error `err`
// (KD_FAULT_FAIL), or the program is taken to have died there (KD_FAULT_KILL):
// a file being written keeps only its first half, and that step and every
// later one do nothing. kd_disk_fault(0, 0, 0) clears it. Reading is never touched.
enum { KD_FAULT_NONE = 0, KD_FAULT_FAIL = 1, KD_FAULT_KILL = 2 };
void kd_disk_fault(int at, int mode, int err);
// The steps counted since the fault was set.
int kd_disk_fault_steps();

bool kd_disk_temp_folder(const char *tag, char *buf, size_t size);
bool kd_disk_make_folder(const char *path);
bool kd_disk_folder_writable(const char *path, bool writable);
void kd_disk_remove_folder(const char *path);
