// The shell: the run modes the command line chooses between, and the
// launch options they apply to the one current game.
#pragma once
#include <cstdint>
#include "kd_cli.h"
#include "present/kd_app_record.h"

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
