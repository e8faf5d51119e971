// The player's settings that outlive a journey: sound, volume, ambience,
// keyword hints and tooltips, kept in "options.txt" beside the saved
// journeys, one "key=value" line each.
#pragma once
#include <cstddef>

struct KdOptions {
    bool mute;
    int volume;  // 0 to 10
    bool ambience;
    bool hints;
    bool tooltips;
};

// The settings a first run starts with (muted when the run was asked to be).
KdOptions kd_options_defaults(bool muted);
// The options file's path: the quick-save path's folder and "options.txt";
// false when there is no folder (saving is switched off).
bool kd_options_path(const char *quick_path, char *buf, size_t size);
// Applies the lines of an options text to o. Unknown keys, lines without
// "=" and garbage are passed over; numbers are clamped; a mute of 0 never
// unmutes a run that was started muted.
void kd_options_parse(KdOptions *o, const char *text, size_t len);
// The file's text: five lines, always in the same order.
int kd_options_format(const KdOptions *o, char *buf, size_t size);
// Reads the file into o (a missing or unreadable file leaves o as it is);
// true when a file was read.
bool kd_options_load(const char *quick_path, KdOptions *o);
// Writes the file through a temporary file in the same folder, so that a
// crash leaves the old file or the new one, never half of one.
bool kd_options_save(const char *quick_path, const KdOptions *o);
