// The application record: the one current game and what the shell keeps
// around it while a graphical mode runs.
#pragma once
#include <cstdint>
#include "kd_cli.h"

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

// Runs the mode the command line asks for; returns the process exit code.
int kd_main(int argc, char **argv);
// Fills the quick-save path (empty: saving is off for this run).
void kd_quick_path(App *app, const LaunchOptions *o);
// Applies --time and --at to the current game; --at problems go to stderr.
void kd_apply_launch_overrides(App *app, const LaunchOptions *o);
// The graphical modes: map shot, screen shot and sheet, interactive play.
int kd_run_graphical(const LaunchOptions *o);
// The map shot: the current map as a small tile chart in a BMP file.
int kd_mapshot_run(App *app, const LaunchOptions *o);
// The screen shot: a script played through the real frame loop, the last frame saved.
int kd_shot_run(App *app, const LaunchOptions *o);
