// The application record: the one current game and what the frame loop, the
// UI and the screen shot keep around it. The shell owns the one instance and
// hands it to the presentation; nothing here knows how the game was launched.
#pragma once
#include <cstdint>

struct Game;

enum { KD_PATH_MAX = 1024 };

struct App {
    Game *game;
    uint32_t clock_ms;
    uint32_t seed;
    bool quit;
    bool headless;
    bool hold;  // screen shot: the clock after the script moves on 120 ms, not 1000
    char quick_path[KD_PATH_MAX];
};
