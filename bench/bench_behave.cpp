// What beings cost the round: the party of six just south of the Ashen war
// camp, where the camp's people and the beasts around notice it, close in
// and fight (every being within 24 tiles of the leader acts); and a round on
// a quiet map with nobody about. The camp scene is put back as it was every
// 32 rounds, out of the timing, so the fight never runs to its end.
#include <benchmark/benchmark.h>
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_behave.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"
#include <cstdlib>
#include <cstring>

namespace {

enum { RESET_EVERY = 32, REACH = 24 };

// A walkable tile with an open tile east of it, nearest to (x, y).
kd_pos open_pair_near(const Game *g, int map, int x, int y) {
    for (int r = 0; r < 12; r++)
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++) {
                int px = x + dx, py = y + dy;
                if (kd_game_tile_free(g, map, px, py, nullptr) && kd_game_tile_free(g, map, px + 1, py, nullptr) &&
                    !kd_map_portal_at(kd_game_map_at(g, map), px, py))
                    return kd_pos_make(px, py);
            }
    return kd_pos_make(x, y);
}

// The hero and five companions south of the camp, the companions on the
// nearest free tiles around the hero.
Game *camp_with_party() {
    Game *g = kd_game_new(1);
    if (!g) return nullptr;
    kd_pos p = open_pair_near(g, KD_MAP_OVERWORLD, 118, 64);
    kd_move_party(g, KD_MAP_OVERWORLD, kd_pos_x(p), kd_pos_y(p));
    const int friends[] = {KD_N_PELL, KD_N_IBBE, KD_N_GORRAM, KD_N_SHULA, KD_N_WEN};
    for (int npc : friends) {
        kd_eid id = kd_entity_find_npc(g, npc);
        Entity *e = kd_entity_get(g, id);
        if (!e) continue;
        kd_pos at;
        e->pos = kd_pos_nowhere();
        if (!kd_map_find_free(g, KD_MAP_OVERWORLD, kd_pos_x(p), kd_pos_y(p), e, 4, &at)) continue;
        e->map = KD_MAP_OVERWORLD;
        kd_entity_place(g, e, at);
        kd_party_join(g, id);
    }
    // Sturdy enough that no fight within the window ends in the party's defeat.
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        if (m) m->hp = m->hp_max = 9999;
    }
    kd_game_update_sight(g);
    return g;
}

Game *quiet_cave() {
    Game *g = kd_game_new(1);
    if (!g) return nullptr;
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind && g->ents[i].map == KD_MAP_STARTER_CAVE) kd_entity_remove(g, (kd_eid)i);
    kd_pos p = open_pair_near(g, KD_MAP_STARTER_CAVE, 5, 5);
    kd_move_party(g, KD_MAP_STARTER_CAVE, kd_pos_x(p), kd_pos_y(p));
    return g;
}

int beings_in_reach(const Game *g) {
    const Entity *l = kd_game_leader(g);
    int n = 0;
    for (int i = 1; l && i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e->kind && !(e->flags & (KD_EF_PARTY | KD_EF_DEAD)) && e->map == l->map && kd_dist(e->pos, l->pos) <= REACH)
            n++;
    }
    return n;
}

int hunting(const Game *g) {
    int n = 0;
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind && !(g->ents[i].flags & KD_EF_DEAD) && g->ents[i].ai_state == KD_AIS_HUNT) n++;
    return n;
}

// Rounds of a scene, put back from its copy every RESET_EVERY rounds.
void rounds(benchmark::State &st, Game *g) {
    if (!g) {
        st.SkipWithError("no game");
        return;
    }
    Game *copy = (Game *)malloc(sizeof(Game));
    memcpy(copy, g, sizeof(Game));
    int n = 0;
    long hunters = 0, reach = 0, sampled = 0;
    for (auto _ : st) {
        kd_game_round(g);
        g->event_count = 0;
        if (++n == RESET_EVERY) {
            st.PauseTiming();
            hunters += hunting(g);
            reach += beings_in_reach(g);
            sampled++;
            memcpy(g, copy, sizeof(Game));
            n = 0;
            st.ResumeTiming();
        }
    }
    st.counters["party"] = g->party.count;
    st.counters["beings_in_reach"] = beings_in_reach(copy);
    if (sampled) {
        st.counters["hunting_after_32"] = (double)hunters / (double)sampled;
        st.counters["in_reach_after_32"] = (double)reach / (double)sampled;
    }
    // The copy shares the map layers: only the game itself frees them.
    free(copy);
    kd_game_free(g);
}

void BM_round_camp_party6(benchmark::State &st) { rounds(st, camp_with_party()); }
BENCHMARK(BM_round_camp_party6)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same, with the camp roused: every Ashen within reach hunts the party
// (as after a provocation), each looking for a way out of the fenced camp.
void BM_round_camp_roused(benchmark::State &st) {
    Game *g = camp_with_party();
    const Entity *leader = g ? kd_game_leader(g) : nullptr;
    for (int i = 1; leader && i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (e->kind != KD_ENT_CREATURE || e->creature < KD_C_ASHEN_RAIDER || e->creature > KD_C_EMBER_CALLER) continue;
        if (e->map != leader->map || kd_dist(e->pos, leader->pos) > REACH) continue;
        e->attitude = KD_ATT_HOSTILE;
        e->flags |= KD_EF_AWARE;
        e->ai_state = KD_AIS_HUNT;
    }
    rounds(st, g);
}
BENCHMARK(BM_round_camp_roused)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_round_quiet_map(benchmark::State &st) { rounds(st, quiet_cave()); }
BENCHMARK(BM_round_quiet_map)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One creature's action on its own: an idle hunter that makes out nobody
// (wandering), and one hunting a party member 10 tiles off (a path step).
void BM_creature_act(benchmark::State &st) {
    Game *g = camp_with_party();
    if (!g) {
        st.SkipWithError("no game");
        return;
    }
    Entity *leader = kd_game_leader(g);
    kd_pos at = open_pair_near(g, KD_MAP_OVERWORLD, kd_pos_x(leader->pos) + 10, kd_pos_y(leader->pos) + 10);
    Entity *e = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_DIRE_WOLF, KD_MAP_OVERWORLD, at));
    bool hunts = st.range(0) != 0;
    for (auto _ : st) {
        st.PauseTiming();
        e->pos = e->prev = e->home = at;
        e->flags = hunts ? (uint16_t)(e->flags | KD_EF_AWARE) : (uint16_t)(e->flags & ~KD_EF_AWARE);
        e->ai_state = hunts ? KD_AIS_HUNT : KD_AIS_IDLE;
        e->attitude = hunts ? KD_ATT_HOSTILE : KD_ATT_NEUTRAL;
        st.ResumeTiming();
        kd_creature_act(g, e);
    }
    kd_game_free(g);
}
BENCHMARK(BM_creature_act)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
