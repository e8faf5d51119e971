// Path finding: A* inside a 57 x 57 window around the walker, with bounded
// work, recomputed for every step a walker takes.
#pragma once
#include "core/kd_base.h"

struct Game;
struct Entity;
struct MapInstance;

enum { KD_PATH_RADIUS = 28, KD_PATH_SIDE = 57, KD_PATH_MAX_STEPS = 114 };

// Cost of entering a tile: 0 impassable, else the cost. The corner test says
// whether a diagonal may cut past a tile.
typedef int (*KdPathCost)(int x, int y, void *ctx);
typedef bool (*KdPathCorner)(int x, int y, void *ctx);
typedef bool (*KdPathBlock)(int x, int y, void *ctx);

int kd_path_search(kd_pos start, kd_pos goal, int max_expansions, int max_steps, KdPathCost cost,
                   KdPathCorner corner, void *ctx, kd_pos *first, int *steps);
int kd_path_first_step(const MapInstance *m, kd_pos start, kd_pos goal, int max_steps, KdPathBlock block,
                       void *block_ctx, kd_pos *first);
int kd_game_path_step(const Game *g, const Entity *e, kd_pos goal, kd_pos *first);
// The party's own walk to a chosen tile: the same search, but ground the party
// has seen and knows to hurt is gone round whenever a way round exists.
int kd_game_walk_step(const Game *g, const Entity *e, kd_pos goal, kd_pos *first);

// Searches across open ground are answered from what the same search did once
// on an empty field, without walking the heap again; the answer is the one the
// whole search gives. Turning that off makes every search walk in full (the
// tests compare the two).
void kd_path_set_quick(bool on);

// Searches answered early and searches walked in full, since the start.
struct KdPathStats {
    uint64_t quick;
    uint64_t full;
};
KdPathStats kd_path_stats(void);
