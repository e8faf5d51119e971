// The cost of a party of six: a round near the Ashen camp with five
// companions following, and a round of a fight against a pack of sickle-claws
// with every companion acting by its tactic.
#include <benchmark/benchmark.h>
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"

namespace {

const int companions[5] = {KD_N_PELL, KD_N_TAVI, KD_N_ORRUN, KD_N_KIRI, KD_N_MADDEK};

// Five companions brought to the leader's side and joined.
void gather(Game *g) {
    Entity *leader = kd_game_leader(g);
    for (int npc : companions) {
        Entity *e = kd_entity_get(g, kd_entity_find_npc(g, npc));
        kd_pos p;
        if (!e || !kd_map_find_free(g, leader->map, kd_pos_x(leader->pos), kd_pos_y(leader->pos), e, 4, &p)) continue;
        e->map = leader->map;
        kd_entity_place(g, e, p);
        e->prev = e->anchor = p;
        kd_party_join(g, kd_entity_id(g, e));
    }
}

// Whoever fights here never wears out: the fight stays the same fight.
void mend_all(Game *g, const kd_eid *ids, int n) {
    for (int i = 0; i < n; i++) {
        Entity *e = kd_entity_get(g, ids[i]);
        if (!e || !e->kind) continue;
        e->status = 0;
        e->hp = e->hp_max;
        e->cooldown = 0;
    }
}

// The hero just south of the Ashen war camp with five companions; every
// round they follow and the camp's people go about their day.
void BM_round_valley_party(benchmark::State &st) {
    Game *g = kd_game_new(1);
    kd_move_party(g, KD_MAP_OVERWORLD, 118, 66);
    gather(g);
    int dir = 1;
    for (auto _ : st) {
        Action a = kd_action_move(dir, 0);
        if (kd_game_act(g, &a) == KD_R_REFUSED) {
            Action p = kd_action(KD_V_PASS);
            kd_game_act(g, &p);
        }
        dir = -dir;
        g->event_count = 0;
    }
    st.counters["party"] = g->party.count;
    kd_game_free(g);
}
BENCHMARK(BM_round_valley_party)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// On open grass a party of six on five tactics meets four sickle-claws; each
// iteration the hero waits and everybody else takes a turn of the fight.
void BM_fight_party(benchmark::State &st) {
    Game *g = kd_game_new(1);
    kd_move_party(g, KD_MAP_OVERWORLD, 94, 120);
    gather(g);
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind && g->ents[i].map == KD_MAP_OVERWORLD && kd_dist(g->ents[i].pos, kd_pos_make(94, 120)) <= 30 &&
            !(g->ents[i].flags & KD_EF_PARTY))
            kd_entity_remove(g, (kd_eid)i);
    for (int y = 100; y <= 140; y++)
        for (int x = 74; x <= 114; x++) {
            kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
            kd_map_set_object(m, x, y, KD_O_NONE, 0);
        }
    g->minutes = 12 * 60;
    const int tactics[6] = {KD_TAC_COMMAND, KD_TAC_SKIRMISH, KD_TAC_SKIRMISH, KD_TAC_ASSAULT, KD_TAC_GUARD, KD_TAC_FLEE};
    kd_eid ids[16];
    int n = 0;
    for (int i = 0; i < g->party.count; i++) {
        ids[n++] = g->party.member[i];
        kd_entity_get(g, g->party.member[i])->tactic = (uint8_t)tactics[i];
    }
    Entity *archer = kd_entity_get(g, kd_entity_find_npc(g, KD_N_MADDEK));
    for (int k = 0; k < 4; k++) {
        kd_eid c = kd_entity_spawn_creature(g, KD_C_SICKLE_CLAW, KD_MAP_OVERWORLD, kd_pos_make(100 + k, 118 + k));
        Entity *e = kd_entity_get(g, c);
        e->attitude = KD_ATT_HOSTILE;
        e->flags |= KD_EF_AWARE;
        e->ai_state = KD_AIS_HUNT;
        ids[n++] = c;
    }
    // Stout enough that nobody falls or dies between two mendings.
    for (int i = 0; i < n; i++) kd_entity_get(g, ids[i])->hp_max = 300;
    kd_game_update_sight(g);
    long turns = 0;
    for (auto _ : st) {
        mend_all(g, ids, n);
        Action p = kd_action(KD_V_PASS);
        turns += kd_game_act(g, &p) == KD_R_TURN;
        g->event_count = 0;
        if (!g->party.combat) kd_game_set_combat(g, true);
        if (archer && kd_inv_count(archer, KD_I_FLINT_ARROW) < 10) kd_inv_add(archer, KD_I_FLINT_ARROW, 20);
    }
    st.counters["party"] = g->party.count;
    st.counters["foes"] = 4;
    st.counters["turns"] = (double)turns;
    kd_game_free(g);
}
BENCHMARK(BM_fight_party)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
