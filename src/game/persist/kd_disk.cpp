// File access for the save files, on the system's own calls. A save must
// survive a crash or a power cut at any moment, so writing goes down to the
// disk (the file's bytes, then the folder's entry) before anything is renamed.
#include "kd_disk.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
// On Windows files open in binary mode, so no line ending is translated, and _commit takes the
// place of fsync.
int sys_open(const char *path, int flags, int mode) { return _open(path, flags | _O_BINARY, mode); }
int sys_close(int fd) { return _close(fd); }
long sys_read(int fd, void *b, size_t n) { return _read(fd, b, (unsigned)n); }
long sys_write(int fd, const void *b, size_t n) { return _write(fd, b, (unsigned)n); }
int sys_sync(int fd) { return _commit(fd); }
#else
// O_CLOEXEC keeps the descriptor out of any process started with exec.
int sys_open(const char *path, int flags, int mode) { return open(path, flags | O_CLOEXEC, mode); }
int sys_close(int fd) { return close(fd); }
long sys_read(int fd, void *b, size_t n) { return (long)read(fd, b, n); }
long sys_write(int fd, const void *b, size_t n) { return (long)write(fd, b, n); }
int sys_sync(int fd) { return fsync(fd); }
#endif

// The fault set on purpose by a check, and the steps counted since.
struct Fault {
    // at is the step that faults, counted from 1; err is the errno a failing step sets, zero
    // meaning EIO; dead turns true once a KD_FAULT_KILL step has been reached.
    int at, mode, err, steps;
    bool dead;
};
Fault fault = {};

// Go on; fail this step; die during this step; dead already.
enum { STEP_GO = 0, STEP_FAIL = 1, STEP_DIE = 2, STEP_DEAD = 3 };

// Called before each step that changes the disk.
int fault_step() {
    // No steps are counted while no fault is set. Example: after kd_disk_fault(3, KD_FAULT_KILL,
    // 0), calls one and two return STEP_GO, call three returns STEP_DIE, and every later call
    // returns STEP_DEAD without counting.
    if (fault.mode == KD_FAULT_NONE) return STEP_GO;
    if (fault.dead) return STEP_DEAD;
    fault.steps++;
    if (fault.steps != fault.at) return STEP_GO;
    if (fault.mode == KD_FAULT_KILL) {
        fault.dead = true;
        return STEP_DIE;
    }
    // errno is set so the caller turns it into a reason with why_of, just as for a system call
    // that really failed.
    errno = fault.err ? fault.err : EIO;
    return STEP_FAIL;
}

// EDQUOT, a disk quota, exists only on some systems; any errno not listed becomes KD_DISK_W_OTHER.
int why_of(int e) {
    switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
        return KD_DISK_W_READ_ONLY;
    case ENOSPC:
#if defined(EDQUOT)
    case EDQUOT:
#endif
        return KD_DISK_W_FULL;
    case ENOENT:
        return KD_DISK_W_NO_FOLDER;
    case ENOTDIR:
        return KD_DISK_W_NOT_FOLDER;
    default:
        return KD_DISK_W_OTHER;
    }
}

bool is_separator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

int make_folder_once(const char *path) {
#if defined(_WIN32)
    return _mkdir(path);
#else
    return mkdir(path, 0755);
#endif
}

// Null or empty paths are never plain files; stat follows links.
bool is_plain_file(const char *path, struct stat *st) {
    if (!path || !*path || stat(path, st) != 0) return false;
    return (st->st_mode & S_IFMT) == S_IFREG;
}

}  // namespace

// Checks the name, opens the file, checks the open file again, then reads the whole size in a
// loop; a malloc'd block comes back only when every byte came in. Null len and why are allowed.
uint8_t *kd_disk_read(const char *path, size_t max, size_t *len, int *why) {
    int dummy;
    if (!why) why = &dummy;
    if (len) *len = 0;
    struct stat st;
    // A folder or a device is no save: reading a pipe could wait forever.
    if (!is_plain_file(path, &st)) {
        *why = KD_DISK_MISSING;
        return nullptr;
    }
    int fd = sys_open(path, O_RDONLY, 0);
    if (fd < 0) {
        *why = errno == ENOENT ? KD_DISK_MISSING : KD_DISK_UNREADABLE;
        return nullptr;
    }
    // The open file's own size decides: the name may have been replaced meanwhile.
    if (fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != S_IFREG) {
        sys_close(fd);
        *why = KD_DISK_UNREADABLE;
        return nullptr;
    }
    // A file of exactly max bytes is still read.
    if (st.st_size <= 0 || (uint64_t)st.st_size > (uint64_t)max) {
        sys_close(fd);
        *why = st.st_size <= 0 ? KD_DISK_EMPTY : KD_DISK_TOO_LARGE;
        return nullptr;
    }
    size_t size = (size_t)st.st_size;
    uint8_t *bytes = (uint8_t *)malloc(size);
    if (!bytes) {
        sys_close(fd);
        *why = KD_DISK_UNREADABLE;
        return nullptr;
    }
    size_t got = 0;
    while (got < size) {
        long n = sys_read(fd, bytes + got, size - got);
        // A read cut by a signal is retried; a zero read means the file shrank after fstat, which
        // the check below reports as unreadable.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (size_t)n;
    }
    sys_close(fd);
    if (got != size) {
        free(bytes);
        *why = KD_DISK_UNREADABLE;
        return nullptr;
    }
    *why = KD_DISK_OK;
    if (len) *len = size;
    return bytes;
}

void kd_disk_free(void *bytes) { free(bytes); }

// Each call is one fault step. A failing sync or close fails the write too, because the bytes may
// not be on the disk.
bool kd_disk_write_synced(const char *path, const void *bytes, size_t len, int *why) {
    int dummy;
    if (!why) why = &dummy;
    *why = KD_DISK_W_OTHER;
    if (!path || !*path) return false;
    int step = fault_step();
    if (step == STEP_FAIL) {
        *why = why_of(errno);
        return false;
    }
    // A program that dies while writing leaves a file cut short, or none.
    if (step == STEP_DEAD) return false;
    // A simulated death writes the first half: with len 1000 the file gets 500 bytes, synced and
    // closed, and the call returns false with *why left at KD_DISK_W_OTHER.
    if (step == STEP_DIE) len /= 2;
    int fd = sys_open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        *why = why_of(errno);
        return false;
    }
    const uint8_t *p = (const uint8_t *)bytes;
    size_t done = 0;
    bool ok = true;
    int e = 0;
    while (done < len) {
        long n = sys_write(fd, p + done, len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes would loop forever, so it counts as a full disk.
            e = n < 0 ? errno : ENOSPC;
            ok = false;
            break;
        }
        done += (size_t)n;
    }
    // The bytes reach the disk before the name that points at them is changed.
    if (ok && sys_sync(fd) != 0) {
        e = errno;
        ok = false;
    }
    // A close error is kept only when nothing failed before, so the first error is the one
    // reported.
    if (sys_close(fd) != 0 && ok) {
        e = errno;
        ok = false;
    }
    if (step == STEP_DIE) return false;
    if (!ok) *why = why_of(e);
    else *why = KD_DISK_W_OK;
    return ok;
}

// Only '/' splits the path here: "saves/q.kds" syncs "saves", "q.kds" syncs ".", and "/q.kds"
// syncs "/". Every failure is silent, including a folder name of 1024 bytes or more.
void kd_disk_sync_folder_of(const char *path) {
#if defined(_WIN32)
    (void)path;  // Windows writes a rename's folder entry itself.
#else
    if (!path) return;
    char folder[1024];
    const char *slash = strrchr(path, '/');
    if (!slash) {
        snprintf(folder, sizeof folder, ".");
    } else {
        size_t n = (size_t)(slash - path);
        if (n == 0) n = 1;  // the root folder
        if (n >= sizeof folder) return;
        memcpy(folder, path, n);
        folder[n] = 0;
    }
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
#endif
}

// One fault step; a failing or dead step renames nothing. MoveFileExA sets no errno, so EIO is set
// and the reason becomes KD_DISK_W_OTHER.
bool kd_disk_rename(const char *from, const char *to, int *why) {
    int dummy;
    if (!why) why = &dummy;
    *why = KD_DISK_W_OTHER;
    if (!from || !to) return false;
    int step = fault_step();
    if (step != STEP_GO) {
        if (step == STEP_FAIL) *why = why_of(errno);
        return false;
    }
#if defined(_WIN32)
    bool ok = MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) errno = EIO;
#else
    bool ok = rename(from, to) == 0;
#endif
    *why = ok ? KD_DISK_W_OK : why_of(errno);
    return ok;
}

bool kd_disk_remove(const char *path) {
    // A removal is a fault step too, and it gives no reason when it fails.
    if (!path || fault_step() != STEP_GO) return false;
    return remove(path) == 0;
}

// The folder is everything before the last separator; when there is no separator, or only a
// leading one, nothing needs making.
int kd_disk_folder_ready_for(const char *path) {
    if (!path || !*path) return KD_DISK_W_OTHER;
    char folder[1024];
    const char *slash = nullptr;
    for (const char *c = path; *c; c++)
        if (is_separator(*c)) slash = c;
    if (!slash) return KD_DISK_W_OK;  // the working folder
    size_t n = (size_t)(slash - path);
    if (n == 0) return KD_DISK_W_OK;  // the root folder
    if (n >= sizeof folder) return KD_DISK_W_OTHER;
    memcpy(folder, path, n);
    folder[n] = 0;
    struct stat st;
    if (stat(folder, &st) == 0) return (st.st_mode & S_IFMT) == S_IFDIR ? KD_DISK_W_OK : KD_DISK_W_NOT_FOLDER;
    if (errno != ENOENT) return why_of(errno);
    // Missing: each folder on the way is made in turn, as a player who names
    // a new folder for the saves expects.
    for (size_t i = 1; i <= n; i++) {
        if (i < n && !is_separator(folder[i])) continue;
        char keep = folder[i];
        folder[i] = 0;
        if (make_folder_once(folder) != 0 && errno != EEXIST) {
            int w = why_of(errno);
            folder[i] = keep;
            return w;
        }
        folder[i] = keep;
    }
    // This stat catches a last part that already existed as a file, for which mkdir only reported
    // EEXIST.
    if (stat(folder, &st) != 0) return why_of(errno);
    return (st.st_mode & S_IFMT) == S_IFDIR ? KD_DISK_W_OK : KD_DISK_W_NOT_FOLDER;
}

// Clears the count and the dead flag; an at of zero or less turns faults off whatever mode is
// given.
void kd_disk_fault(int at, int mode, int err) {
    fault = Fault{};
    fault.at = at;
    fault.mode = at > 0 ? mode : KD_FAULT_NONE;
    fault.err = err;
}

int kd_disk_fault_steps() { return fault.steps; }

// Checked by name and again on the descriptor, as in kd_disk_read; the caller closes it with
// kd_disk_close.
int kd_disk_open_read(const char *path, uint64_t *size) {
    struct stat st;
    if (size) *size = 0;
    // Never a pipe or a device: a glance must not wait on one.
    if (!is_plain_file(path, &st)) return -1;
    int fd = sys_open(path, O_RDONLY, 0);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != S_IFREG || st.st_size < 0) {
        sys_close(fd);
        return -1;
    }
    if (size) *size = (uint64_t)st.st_size;
    return fd;
}

// Seeks before each read, so pieces can come in any order; a piece reaching past the end gets a
// zero read and returns false.
bool kd_disk_read_piece(int fd, uint64_t at, void *buf, size_t n) {
    if (fd < 0 || (!buf && n)) return false;
#if defined(_WIN32)
    if (_lseeki64(fd, (__int64)at, SEEK_SET) < 0) return false;
#else
    if (lseek(fd, (off_t)at, SEEK_SET) < 0) return false;
#endif
    size_t got = 0;
    while (got < n) {
        long r = sys_read(fd, (uint8_t *)buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += (size_t)r;
    }
    return true;
}

void kd_disk_close(int fd) {
    if (fd >= 0) sys_close(fd);
}

bool kd_disk_file_time(const char *path, int64_t *mtime) {
    struct stat st;
    if (!is_plain_file(path, &st)) return false;
    if (mtime) *mtime = (int64_t)st.st_mtime;
    return true;
}

// The fields are zero-padded, with two spaces between date and time; a time that localtime cannot
// convert gives "?".
void kd_disk_time_text(int64_t t, char *buf, size_t size) {
    if (!buf || size == 0) return;
    time_t tt = (time_t)t;
    struct tm lt;
#if defined(_WIN32)
    bool ok = localtime_s(&lt, &tt) == 0;
#else
    bool ok = localtime_r(&tt, &lt) != nullptr;
#endif
    if (!ok) {
        snprintf(buf, size, "?");
        return;
    }
    snprintf(buf, size, "%04d-%02d-%02d  %02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
             lt.tm_min);
}

// Windows tries up to 1000 names built from the clock and a counter; elsewhere mkdtemp fills in
// the XXXXXX, and a name that snprintf had to cut is refused before mkdtemp sees it.
bool kd_disk_temp_folder(const char *tag, char *buf, size_t size) {
    if (!buf || size == 0) return false;
#if defined(_WIN32)
    const char *base = getenv("TEMP");
    if (!base) base = ".";
    for (int i = 0; i < 1000; i++) {
        snprintf(buf, size, "%s\\kd_%s_%d_%d", base, tag ? tag : "tmp", (int)time(nullptr) % 100000, i);
        if (_mkdir(buf) == 0) return true;
    }
    return false;
#else
    const char *base = getenv("TMPDIR");
    if (!base || !*base) base = "/tmp";
    int n = snprintf(buf, size, "%s/kd_%s_XXXXXX", base, tag ? tag : "tmp");
    if (n < 0 || (size_t)n >= size) return false;
    return mkdtemp(buf) != nullptr;
#endif
}

bool kd_disk_make_folder(const char *path) {
#if defined(_WIN32)
    return path && (_mkdir(path) == 0 || errno == EEXIST);
#else
    return path && (mkdir(path, 0755) == 0 || errno == EEXIST);
#endif
}

// Uses 0755 or 0555 on POSIX, and read-write or read-only on Windows.
bool kd_disk_folder_writable(const char *path, bool writable) {
#if defined(_WIN32)
    return path && _chmod(path, writable ? (_S_IREAD | _S_IWRITE) : _S_IREAD) == 0;
#else
    return path && chmod(path, writable ? 0755 : 0555) == 0;
#endif
}

// On POSIX the folder is removed depth first, recursing into subfolders; lstat keeps a link to a
// folder from being followed. On Windows the folder is only passed to _rmdir.
void kd_disk_remove_folder(const char *path) {
    if (!path || !*path) return;
#if defined(_WIN32)
    _rmdir(path);
#else
    DIR *d = opendir(path);
    if (d) {
        while (struct dirent *de = readdir(d)) {
            if (!strcmp(de->d_name, ".") || !strcmp(de->d_name, "..")) continue;
            char child[1200];
            snprintf(child, sizeof child, "%s/%s", path, de->d_name);
            struct stat st;
            if (lstat(child, &st) == 0 && S_ISDIR(st.st_mode)) kd_disk_remove_folder(child);
            else remove(child);
        }
        closedir(d);
    }
    rmdir(path);
#endif
}
