// Building the world: all nine maps from a seed, and the valley's generator alone.
#include <benchmark/benchmark.h>
#include "content/kd_overworld.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include <cstdlib>

static void BM_world_build(benchmark::State &st) {
    // The World is zeroed once on the heap and reused; each pass builds it from a new seed and
    // frees what was built.
    World *w = (World *)calloc(1, sizeof(World));
    uint32_t seed = 1;
    for (auto _ : st) {
        benchmark::DoNotOptimize(kd_world_build(w, seed++));
        kd_world_free(w);
    }
    free(w);
}
BENCHMARK(BM_world_build)->Unit(benchmark::kMillisecond);

static void BM_overworld_generate(benchmark::State &st) {
    MapInstance m{};
    // The map is allocated outside the timed loop; if allocation fails, the benchmark is marked
    // skipped.
    if (!kd_map_alloc(&m, KD_OW_SIZE, KD_OW_SIZE, KD_T_VOID)) {
        st.SkipWithError("no memory for the map");
        return;
    }
    uint32_t seed = 1;
    for (auto _ : st) {
        kd_ow_generate(&m, seed++, nullptr);
        // These keep the generator's writes to the map from being optimised away.
        benchmark::DoNotOptimize(m.terrain[0]);
        benchmark::ClobberMemory();
    }
    kd_map_release(&m);
}
BENCHMARK(BM_overworld_generate)->Unit(benchmark::kMillisecond);
