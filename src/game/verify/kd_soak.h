// The soak run: a game played by random actions, invariants checked after each.
#pragma once
#include <cstdint>
#include "kd_selftest.h"

struct Game;

typedef void (*KdSoakFail)(const char *msg, int a, int b, void *user);
// Checks the invariants of a game, reporting each violation; returns how many.
int kd_soak_invariants(const Game *g, KdSoakFail fail, void *user);
// Plays `actions` random actions from the seed, checking the invariants after
// each; 0 when every one held, 1 when any failed or a game could not be made.
int kd_soak_run(uint32_t seed, long actions, KdSink sink, void *user);
// The same with the games made by `make` (the first from the seed, each after
// a game over from seed + 1, seed + 2, ...): the unit tests hand it games that
// end or break.
typedef Game *(*KdSoakNewGame)(uint32_t seed, void *user);
int kd_soak_run_with(uint32_t seed, long actions, KdSink sink, void *user, KdSoakNewGame make, void *make_user);
