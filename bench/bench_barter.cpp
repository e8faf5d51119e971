// Barter at its largest: both sides of the table full, 24 lines each. Pricing
// (both worths, the percentage, the asking price) is what the Barter panel
// works out every frame; the trade is what Offer does, worked out on copies
// of both packs before anything moves.
#include <benchmark/benchmark.h>
#include "core/kd_game.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "rules/kd_inventory.h"
#include "rules/kd_newgame.h"
#include "story/kd_barter.h"
#include <cstring>

namespace {

struct FullTable {
    Game *g;
    Entity *buyer, *trader;
    TradeLine give[KD_INV_SLOTS], take[KD_INV_SLOTS];
    InvSlot buyer_pack[KD_INV_SLOTS], trader_pack[KD_INV_SLOTS];
};

// A runner with 24 places of amber and charms, Gorram with 24 places of wares;
// every place goes on the table. Amber makes it fair.
FullTable full_table() {
    FullTable t = {};
    t.g = kd_game_new(1);
    t.buyer = kd_entity_get(t.g, kd_game_hero(t.g));
    t.trader = kd_entity_get(t.g, kd_entity_find_npc(t.g, KD_N_GORRAM));
    memset(t.buyer->inv, 0, sizeof t.buyer->inv);
    memset(t.trader->inv, 0, sizeof t.trader->inv);
    t.buyer->attr[KD_ATTR_MIGHT] = 200;  // a pack beast's back: weight never refuses
    for (int s = 0; s < KD_INV_SLOTS; s++) {
        int mine = s < 20 ? KD_I_AMBER : KD_I_FEATHER_CHARM, theirs = s % 2 ? KD_I_TORCH : KD_I_FLINT_KNIFE;
        t.buyer->inv[s] = InvSlot{(uint16_t)mine, (uint16_t)(s < 20 ? 5 : 1)};
        t.trader->inv[s] = InvSlot{(uint16_t)theirs, (uint16_t)(s % 2 ? 3 : 1)};
        t.give[s] = t.buyer->inv[s];
        t.take[s] = t.trader->inv[s];
    }
    memcpy(t.buyer_pack, t.buyer->inv, sizeof t.buyer_pack);
    memcpy(t.trader_pack, t.trader->inv, sizeof t.trader_pack);
    return t;
}

void BM_BarterPriceFullTable(benchmark::State &state) {
    FullTable t = full_table();
    bool fair = false;
    for (auto _ : state) {
        int pct = kd_barter_percent(t.g, t.trader, t.buyer);
        int give = kd_barter_value(t.g, t.trader, t.give, KD_INV_SLOTS, true);
        int ask = kd_barter_ask(kd_barter_value(t.g, t.trader, t.take, KD_INV_SLOTS, false), pct);
        fair = give >= ask;
        benchmark::DoNotOptimize(fair);
    }
    state.counters["fair"] = fair;
    kd_game_free(t.g);
}
BENCHMARK(BM_BarterPriceFullTable);

void BM_BarterTradeFullTable(benchmark::State &state) {
    FullTable t = full_table();
    int made = 0;
    for (auto _ : state) {
        made += kd_barter_trade(t.g, t.trader, t.buyer, t.give, KD_INV_SLOTS, t.take, KD_INV_SLOTS);
        // Back as they were for the next round (a copy of two packs, not timed apart).
        memcpy(t.buyer->inv, t.buyer_pack, sizeof t.buyer_pack);
        memcpy(t.trader->inv, t.trader_pack, sizeof t.trader_pack);
    }
    state.counters["made"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
    kd_game_free(t.g);
}
BENCHMARK(BM_BarterTradeFullTable);

}  // namespace
