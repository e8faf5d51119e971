// The command line: what the player (or a script) asked the program to do.
#pragma once
#include <cstdint>
#include <cstddef>

struct LaunchOptions {
    bool selftest;
    bool windowed;
    bool software;
    bool no_fonts;
    bool mute;
    bool help;
    bool fullscreen;
    uint32_t seed;
    const char *shot;
    const char *script;
    const char *save_dir;
    const char *time;
    const char *at;
    const char *mapshot;
    const char *sheet_filter;
    bool sheet;
    int sheet_page;
    int width, height;
    int soak;
    const char *replay;  // a journey or a save to play again
};

// The six run modes, in order of precedence.
enum KdRunMode {
    KD_MODE_USAGE = 0,
    KD_MODE_SOAK,
    KD_MODE_SELFTEST,
    KD_MODE_MAPSHOT,
    KD_MODE_SHOT,
    KD_MODE_PLAY,
    KD_MODE_REPLAY,  // a journey played again at full speed, without a window
};

extern const char kd_usage_text[];

bool kd_cli_parse(int argc, char **argv, LaunchOptions *o);
KdRunMode kd_cli_mode(bool parsed, const LaunchOptions *o);
// Numbers on the command line read like strtol/strtoul: up to the first
// non-digit, 0 for none, clamped instead of overflowing.
int kd_cli_int(const char *s);
uint32_t kd_cli_u32(const char *s);
// "HH:MM" -> minutes since midnight, or -1 when malformed or out of range.
int kd_cli_time(const char *s);
// "MAP:X,Y" -> true with the three numbers (ranges are checked against the game).
bool kd_cli_at(const char *s, int *map, int *x, int *y);
void kd_console_attach(void);
