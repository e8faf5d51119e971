// The screen shot's script: tokens read from --script, each one input for the
// game or an instruction to the driver (waits, frames, dumps).
#pragma once
#include <cstdint>

struct App;

enum {
    KD_SCRIPT_TOKEN_MAX = 64,    // a token this long or longer is refused
    KD_SCRIPT_FRAMES_MAX = 2000, // frames:N runs at most this many frames
    KD_SCRIPT_TEXT_MAX = 32,
};

enum {
    KD_TOK_KEY = 1,
    KD_TOK_TEXT,
    KD_TOK_WAIT,
    KD_TOK_FRAMES,
    KD_TOK_HOLD,
    KD_TOK_DUMP,
    KD_TOK_CLICK,
    KD_TOK_RCLICK,
    KD_TOK_MOVE,
};

struct ScriptToken {
    int kind;
    uint32_t key;    // KD_TOK_KEY: SDL key code
    uint16_t mod;    // KD_TOK_KEY: SDL modifier bits
    uint32_t amount; // KD_TOK_WAIT: milliseconds; KD_TOK_FRAMES: frames (clamped)
    float x, y;      // pointer tokens: window position
    char text[KD_SCRIPT_TEXT_MAX];
};

// Reads one token (no spaces in it); false for an unknown token.
bool kd_script_parse(const char *token, ScriptToken *out);

enum { KD_SCRIPT_UNKNOWN = 0, KD_SCRIPT_DONE = 1, KD_SCRIPT_FAILED = 2 };
// Performs one token of a screen-shot run: KD_SCRIPT_DONE, KD_SCRIPT_UNKNOWN,
// or KD_SCRIPT_FAILED when a frame it had to run could not be drawn.
int kd_script_token(App *app, const char *token);
// Prints the state of the game (turn, clock, leader, beings near, last log lines).
void kd_script_dump(App *app);
