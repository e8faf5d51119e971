// The cost of the crafting check over the whole recipe table for every member
// of a full party (what the Craft panel asks each frame), and of an eight-hour
// rest for a full party with food to eat.
#include <benchmark/benchmark.h>
#include "core/kd_game.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "content/kd_world.h"
#include "content/kd_items.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "skills/kd_craft.h"
#include "skills/kd_rest.h"
#include "skills/kd_skills.h"

namespace {

// Six members at the Meeting Stone, each with a bag of materials, every
// recipe known.
Game *full_party() {
    Game *g = kd_game_new(1);
    static const int joiners[] = {KD_N_IBBE, KD_N_GORRAM, KD_N_SHULA, KD_N_WEN, KD_N_PELL};
    for (int npc : joiners) {
        kd_eid id = kd_entity_find_npc(g, npc);
        if (id) kd_party_add(g, id);
    }
    kd_move_party(g, KD_MAP_OVERWORLD, 91, 95);
    for (int r = 0; r < KD_RC_COUNT; r++) kd_recipe_learn(g, r);
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        kd_inv_add(m, KD_I_STICK, 5);
        kd_inv_add(m, KD_I_VINE, 5);
        kd_inv_add(m, KD_I_CORD, 3);
        kd_inv_add(m, KD_I_DRIED_MEAT, 4);
    }
    return g;
}

void BM_CraftCheckAllRecipesFullParty(benchmark::State &state) {
    Game *g = full_party();
    int ok = 0;
    for (auto _ : state) {
        for (int i = 0; i < g->party.count; i++) {
            const Entity *m = kd_entity_get(g, g->party.member[i]);
            for (int r = 0; r < KD_RC_COUNT; r++) ok += kd_craft_check(g, m, r) == KD_CRAFT_OK;
        }
        benchmark::DoNotOptimize(ok);
    }
    state.counters["members"] = g->party.count;
    kd_game_free(g);
}
BENCHMARK(BM_CraftCheckAllRecipesFullParty)->Unit(benchmark::kMicrosecond);

// The same answers through the table-wide check the Craft panel uses.
void BM_CraftCheckAllAtOnceFullParty(benchmark::State &state) {
    Game *g = full_party();
    uint8_t codes[KD_RC_COUNT];
    for (auto _ : state) {
        for (int i = 0; i < g->party.count; i++) {
            kd_craft_check_all(g, kd_entity_get(g, g->party.member[i]), codes);
            benchmark::DoNotOptimize(codes);
        }
    }
    state.counters["members"] = g->party.count;
    kd_game_free(g);
}
BENCHMARK(BM_CraftCheckAllAtOnceFullParty)->Unit(benchmark::kMicrosecond);

void BM_RestEightHoursFullParty(benchmark::State &state) {
    kd_skills_install();
    Game *g = full_party();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < g->party.count; i++) {
            Entity *m = kd_entity_get(g, g->party.member[i]);
            m->hunger = 20;
            m->hp = 1;
            if (kd_inv_count(m, KD_I_DRIED_MEAT) < 4) kd_inv_add(m, KD_I_DRIED_MEAT, 4);
        }
        g->log_total = 0;
        state.ResumeTiming();
        // By a host's hearth no ambush can cut the rest short, so every
        // iteration is a whole eight hours of eating, healing and statuses.
        benchmark::DoNotOptimize(kd_rest_do(g, 8, true));
    }
    state.counters["members"] = g->party.count;
    kd_game_free(g);
}
BENCHMARK(BM_RestEightHoursFullParty)->Unit(benchmark::kMicrosecond);

}  // namespace
