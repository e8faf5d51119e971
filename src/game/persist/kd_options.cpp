// The options file: read once when a window run starts, written after every
// change the player makes. Every failure is quiet and leaves the settings in
// memory as they are.
#include "kd_options.h"
#include "kd_disk.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum { OPTIONS_FILE_MAX = 64 * 1024 };

// A decimal value the way the standard conversion reads it (blanks and a sign
// first, stopping at the first non-digit, 0 without digits), saturated
// instead of overflowing on a huge number.
long read_value(const char *s) {
    long v = strtol(s, nullptr, 10);
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return v;
}

void apply(KdOptions *o, const char *key, size_t key_len, const char *value) {
    auto is = [&](const char *k) { return strlen(k) == key_len && !memcmp(k, key, key_len); };
    long v = read_value(value);
    if (is("mute")) {
        // A run started with --mute stays muted whatever the file says.
        if (v != 0) o->mute = true;
    } else if (is("volume")) {
        o->volume = v < 0 ? 0 : v > 10 ? 10 : (int)v;
    } else if (is("ambience")) {
        o->ambience = v != 0;
    } else if (is("hints")) {
        o->hints = v != 0;
    } else if (is("tooltips")) {
        o->tooltips = v != 0;
    }
}

}  // namespace

KdOptions kd_options_defaults(bool muted) { return KdOptions{muted, 4, true, true, true}; }

bool kd_options_path(const char *quick_path, char *buf, size_t size) {
    if (!buf || size == 0) return false;
    buf[0] = 0;
    if (!quick_path || !*quick_path) return false;
    const char *a = strrchr(quick_path, '/'), *b = strrchr(quick_path, '\\');
    const char *sep = !a ? b : !b ? a : a > b ? a : b;
    if (!sep) return false;
    int folder = (int)(sep - quick_path) + 1;
    int n = snprintf(buf, size, "%.*soptions.txt", folder, quick_path);
    if (n < 0 || (size_t)n >= size) {
        buf[0] = 0;
        return false;
    }
    return true;
}

void kd_options_parse(KdOptions *o, const char *text, size_t len) {
    if (!o || !text) return;
    char line[256];
    size_t i = 0;
    while (i < len) {
        // A line runs to the next carriage return or line feed; runs of them
        // (Windows line ends, empty lines) separate nothing.
        size_t start = i;
        while (i < len && text[i] != '\n' && text[i] != '\r' && text[i] != 0) i++;
        size_t n = i - start;
        while (i < len && (text[i] == '\n' || text[i] == '\r' || text[i] == 0)) i++;
        if (n == 0) continue;
        if (n >= sizeof line) n = sizeof line - 1;  // no setting needs a longer line
        memcpy(line, text + start, n);
        line[n] = 0;
        const char *eq = strchr(line, '=');
        if (!eq) continue;
        apply(o, line, (size_t)(eq - line), eq + 1);
    }
}

int kd_options_format(const KdOptions *o, char *buf, size_t size) {
    return snprintf(buf, size, "mute=%d\nvolume=%d\nambience=%d\nhints=%d\ntooltips=%d\n", o->mute ? 1 : 0, o->volume,
                    o->ambience ? 1 : 0, o->hints ? 1 : 0, o->tooltips ? 1 : 0);
}

bool kd_options_load(const char *quick_path, KdOptions *o) {
    char path[1100];
    if (!o || !kd_options_path(quick_path, path, sizeof path)) return false;
    size_t len = 0;
    int why = 0;
    uint8_t *bytes = kd_disk_read(path, OPTIONS_FILE_MAX, &len, &why);
    if (!bytes) return false;
    kd_options_parse(o, (const char *)bytes, len);
    kd_disk_free(bytes);
    return true;
}

bool kd_options_save(const char *quick_path, const KdOptions *o) {
    char path[1100], tmp[1110], text[128];
    if (!o || !kd_options_path(quick_path, path, sizeof path)) return false;
    int n = snprintf(tmp, sizeof tmp, "%s.tmp", path);
    if (n < 0 || (size_t)n >= sizeof tmp) return false;
    int len = kd_options_format(o, text, sizeof text);
    if (len <= 0 || (size_t)len >= sizeof text) return false;
    if (!kd_disk_write_synced(tmp, text, (size_t)len)) {
        kd_disk_remove(tmp);
        return false;
    }
    if (!kd_disk_rename(tmp, path)) {
        kd_disk_remove(tmp);
        return false;
    }
    kd_disk_sync_folder_of(path);
    return true;
}
