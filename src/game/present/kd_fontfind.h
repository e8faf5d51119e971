// Finding font files by name on this system: fontconfig's list of installed
// fonts first, then the usual font folders searched directly.
#pragma once
#include <cstddef>

enum { KD_FONT_PATH_MAX = 1024, KD_FONT_FOUND_MAX = 16 };

// The folders searched after fontconfig, in order; the user's own ones are
// built from HOME and left out (with a message) when the path does not fit.
int kd_font_folders(char out[][KD_FONT_PATH_MAX], int max);
// Looks for files named exactly names[0..count) in each place in turn, every
// name in one place before the next place. Writes the full paths found, best
// first, and returns how many (at most max).
int kd_font_candidates(const char *const *names, int count, char out[][KD_FONT_PATH_MAX], int max);
// Every file in a folder and the folders below it (at most 8 deep), each
// folder walked once however many links lead to it. Writes up to max paths
// and returns how many there are; *loop tells whether a link led back into
// a folder being walked.
int kd_font_walk(const char *dir, char out[][KD_FONT_PATH_MAX], int max, bool *loop);
// The places are read once and kept until this is called (after the fonts
// are loaded), so several faces share one search.
void kd_font_forget(void);
