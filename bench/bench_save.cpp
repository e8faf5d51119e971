// Saving a journey to memory and loading it back (the maps' room made, every
// layer read, every value checked, sight worked out), and the same load when
// the file leaves a map out so the world must be built first. The counters
// give the file's size.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "core/kd_game.h"
#include "persist/kd_save.h"
#include "rules/kd_action.h"
#include "rules/kd_newgame.h"

namespace {

// A game a few hundred actions in.
Game *played() {
    Game *g = kd_game_new(1);
    static const int dirs[10][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0},
                                    {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {0, 1}};
    for (int i = 0; g && i < 300; i++) {
        Action a = kd_action_move(dirs[i % 10][0], dirs[i % 10][1]);
        if (kd_game_act(g, &a) == KD_R_REFUSED) {
            Action p = kd_action(KD_V_PASS);
            kd_game_act(g, &p);
        }
    }
    return g;
}

void BM_SaveToBuffer(benchmark::State &state) {
    Game *g = played();
    KdBuf buf = {};
    for (auto _ : state) {
        bool ok = kd_save_to_buf(g, &buf);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["bytes"] = (double)buf.len;
    kd_buf_free(&buf);
    kd_game_free(g);
}
BENCHMARK(BM_SaveToBuffer)->Unit(benchmark::kMillisecond);

void load_loop(benchmark::State &state, const std::vector<uint8_t> &file) {
    for (auto _ : state) {
        char err[128];
        Game *l = kd_save_from_buf(file.data(), file.size(), err, sizeof err);
        if (!l) {
            state.SkipWithError(err);
            return;
        }
        kd_game_free(l);
    }
    state.counters["bytes"] = (double)file.size();
}

void BM_LoadFromBuffer(benchmark::State &state) {
    Game *g = played();
    KdBuf buf = {};
    kd_save_to_buf(g, &buf);
    std::vector<uint8_t> file(buf.data, buf.data + buf.len);
    kd_buf_free(&buf);
    kd_game_free(g);
    load_loop(state, file);
}
BENCHMARK(BM_LoadFromBuffer)->Unit(benchmark::kMillisecond);

// The MAPS chunk holding the overworld only: the other eight maps are built
// from their definitions before the file is read.
void BM_LoadBuildingTheWorld(benchmark::State &state) {
    Game *g = played();
    int count = g->world.count;
    g->world.count = 1;
    KdBuf buf = {};
    kd_save_to_buf(g, &buf);
    g->world.count = count;
    std::vector<uint8_t> file(buf.data, buf.data + buf.len);
    kd_buf_free(&buf);
    kd_game_free(g);
    load_loop(state, file);
}
BENCHMARK(BM_LoadBuildingTheWorld)->Unit(benchmark::kMillisecond);

}  // namespace
