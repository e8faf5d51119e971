// The soak run: a game played by random actions, invariants checked after each.
#pragma once
#include <cstdint>
#include "kd_selftest.h"

struct Game;

typedef void (*KdSoakFail)(const char *msg, int a, int b, void *user);
// Checks the invariants of a game, reporting each violation; returns how many.
int kd_soak_invariants(const Game *g, KdSoakFail fail, void *user);
int kd_soak_run(uint32_t seed, long actions, KdSink sink, void *user);
