// The headless replay (--replay FILE): returns the process exit code, 0 when
// the journey played to the state it ended with, 1 when it went otherwise or
// the file was refused.
#pragma once

int kd_replay_run(const char *path);
