// Hot paths of the game core: the generator, noise, the log and entity lookups.
#include <benchmark/benchmark.h>
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include <cstdlib>

static void BM_rng_next(benchmark::State &st) {
    KdRng r;
    kd_rng_seed(&r, 42);
    for (auto _ : st) benchmark::DoNotOptimize(kd_rng_next(&r));
}
BENCHMARK(BM_rng_next);

static void BM_noise_fbm(benchmark::State &st) {
    float x = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(kd_noise_fbm(x, x * 0.5f, 77, 4, 32));
        x += 0.173f;
    }
}
BENCHMARK(BM_noise_fbm);

static Game *bare_game() {
    Game *g = (Game *)calloc(1, sizeof(Game));
    g->ent_count = 1;
    return g;
}

static void BM_log(benchmark::State &st) {
    Game *g = bare_game();
    int i = 0;
    for (auto _ : st) kd_log(g, KD_LK_COMBAT, "%s hits %s for %d.", "Sael", "the dire wolf", i++ & 15);
    free(g);
}
BENCHMARK(BM_log);

// Allocation when every slot but the last is taken: the worst linear scan.
static void BM_entity_alloc_full(benchmark::State &st) {
    Game *g = bare_game();
    for (int i = 1; i < KD_MAX_ENTS; i++) kd_entity_alloc(g);
    for (auto _ : st) {
        kd_entity_remove(g, KD_MAX_ENTS - 1);
        benchmark::DoNotOptimize(kd_entity_alloc(g));
    }
    free(g);
}
BENCHMARK(BM_entity_alloc_full);

// Looking up a tile with a full table of beings spread over the map.
static void BM_entity_at(benchmark::State &st) {
    Game *g = bare_game();
    for (int i = 1; i < KD_MAX_ENTS; i++) kd_entity_spawn_creature(g, KD_C_DIRE_WOLF, 0, kd_pos_make(i % 192, i / 192));
    int k = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(kd_entity_at(g, 0, k % 192, 100));
        k++;
    }
    free(g);
}
BENCHMARK(BM_entity_at);
