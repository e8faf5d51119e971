// The cost of asking whether a caller can sing each of the thirteen rites
// (what the Invoke panel asks every frame, reasons and all), with a full pack
// to search, and of one song of Glow (its light and the sight it refreshes)
// without the round after it.
#include <benchmark/benchmark.h>
#include "core/kd_game.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "rules/kd_inventory.h"
#include "rules/kd_newgame.h"
#include "skills/kd_rites.h"

namespace {

// The hero as a caller knowing every rite, the pack filled to its last place
// with the chime-stone at the very end, and half the offerings carried.
Game *singer(Entity **out) {
    Game *g = kd_game_new(1);
    Entity *e = kd_entity_get(g, kd_game_hero(g));
    kd_rite_make_caller(g, e);
    e->rites = 0x3ffe;
    for (int r = 1; r < KD_RITE_COUNT; r += 2) kd_inv_add(e, kd_rite_defs[r].needs, 3);
    for (int item = 1; item < KD_I_COUNT && kd_inv_has_room(e, KD_I_CHIME_STONE); item++)
        if (item != KD_I_CHIME_STONE && kd_inv_count(e, item) == 0) kd_inv_add(e, item, 1);
    int last = KD_INV_SLOTS - 1;
    e->inv[last].item = KD_I_CHIME_STONE;
    e->inv[last].count = 1;
    *out = e;
    return g;
}

void BM_RiteCanAllThirteen(benchmark::State &state) {
    Entity *e = nullptr;
    Game *g = singer(&e);
    char why[160];
    int ok = 0;
    for (auto _ : state) {
        for (int r = 1; r < KD_RITE_COUNT; r++) ok += kd_rite_can(g, e, r, why, sizeof why);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["can"] = (double)ok / (double)state.iterations();
    kd_game_free(g);
}
BENCHMARK(BM_RiteCanAllThirteen)->Unit(benchmark::kMicrosecond);

void BM_RiteSingGlow(benchmark::State &state) {
    Entity *e = nullptr;
    Game *g = singer(&e);
    for (auto _ : state) {
        e->fp = e->fp_max;
        if (kd_inv_count(e, KD_I_TREE_RESIN) == 0) kd_inv_add(e, KD_I_TREE_RESIN, 3);
        benchmark::DoNotOptimize(kd_rite_sing(g, e, KD_RITE_GLOW, e->pos));
    }
    kd_game_free(g);
}
BENCHMARK(BM_RiteSingGlow)->Unit(benchmark::kMicrosecond);

}  // namespace
