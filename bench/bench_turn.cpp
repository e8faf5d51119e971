// The cost of one accepted action and of one world round: on the overworld
// with every being of the valley placed and the Ashen camp within reach of the
// round, and on a quiet map with nobody but the hero.
#include <benchmark/benchmark.h>
#include "core/kd_game.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"

namespace {

// A walkable tile with an open tile east of it, nearest to (x, y).
kd_pos open_pair_near(const Game *g, int map, int x, int y) {
    for (int r = 0; r < 12; r++)
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++) {
                int px = x + dx, py = y + dy;
                if (kd_game_tile_free(g, map, px, py, nullptr) && kd_game_tile_free(g, map, px + 1, py, nullptr) &&
                    !kd_map_portal_at(kd_game_map_at(g, map), px, py) &&
                    !kd_map_portal_at(kd_game_map_at(g, map), px + 1, py))
                    return kd_pos_make(px, py);
            }
    return kd_pos_make(x, y);
}

// The hero just south of the Ashen war camp: its people, Irrek's household and
// the beasts around all fall within the round's reach of 24 tiles.
Game *valley() {
    Game *g = kd_game_new(1);
    kd_pos p = open_pair_near(g, KD_MAP_OVERWORLD, 118, 64);
    kd_move_party(g, KD_MAP_OVERWORLD, kd_pos_x(p), kd_pos_y(p));
    return g;
}

// The Cold Cave with its one beast gone.
Game *quiet() {
    Game *g = kd_game_new(1);
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind && g->ents[i].map == KD_MAP_STARTER_CAVE) kd_entity_remove(g, (kd_eid)i);
    kd_pos p = open_pair_near(g, KD_MAP_STARTER_CAVE, 5, 5);
    kd_move_party(g, KD_MAP_STARTER_CAVE, kd_pos_x(p), kd_pos_y(p));
    return g;
}

int beings_in_reach(const Game *g) {
    const Entity *l = kd_game_leader(g);
    int n = 0;
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e->kind && e != l && e->map == l->map && !(e->flags & KD_EF_DEAD) && kd_dist(e->pos, l->pos) <= 24) n++;
    }
    return n;
}

// One accepted move per iteration, east then back west; a move somebody
// blocks is replaced by a pass, so every iteration costs one world round.
void run_moves(benchmark::State &st, Game *g) {
    int dir = 1;
    long refused = 0;
    for (auto _ : st) {
        Action a = kd_action_move(dir, 0);
        if (kd_game_act(g, &a) == KD_R_REFUSED) {
            refused++;
            Action p = kd_action(KD_V_PASS);
            kd_game_act(g, &p);
        }
        dir = -dir;
        g->event_count = 0;
    }
    st.counters["beings_in_reach"] = beings_in_reach(g);
    st.counters["refused_moves"] = (double)refused;
}

void BM_move_valley(benchmark::State &st) {
    Game *g = valley();
    run_moves(st, g);
    kd_game_free(g);
}
BENCHMARK(BM_move_valley)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_move_quiet(benchmark::State &st) {
    Game *g = quiet();
    run_moves(st, g);
    kd_game_free(g);
}
BENCHMARK(BM_move_quiet)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The world round by itself.
void BM_round_valley(benchmark::State &st) {
    Game *g = valley();
    for (auto _ : st) {
        kd_game_round(g);
        g->event_count = 0;
    }
    st.counters["beings_in_reach"] = beings_in_reach(g);
    kd_game_free(g);
}
BENCHMARK(BM_round_valley)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_round_quiet(benchmark::State &st) {
    Game *g = quiet();
    for (auto _ : st) {
        kd_game_round(g);
        g->event_count = 0;
    }
    kd_game_free(g);
}
BENCHMARK(BM_round_quiet)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
