// Field of view and path finding, measured beside libtcod doing the same work
// on the same maps (libtcod is a benchmark peer only; the game never links it).
#include <benchmark/benchmark.h>
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_world.h"
#include "rules/kd_path.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "rules/kd_newgame.h"
#include <cstdlib>
#ifdef KD_HAVE_TCOD
#include <libtcod.h>
#endif

namespace {

Game *world() {
    static Game *g = kd_game_new(1);
    return g;
}

// An open field with scattered boulders, and a cave-like maze of pillars.
MapInstance *arena(bool cave) {
    static Game *g = nullptr;
    if (!g) g = kd_game_alloc(1);
    MapInstance *m = kd_game_map_at(g, cave ? KD_MAP_STEAMHOLLOW : KD_MAP_OVERWORLD);
    for (int y = 0; y < m->h; y++)
        for (int x = 0; x < m->w; x++) {
            bool wall = cave ? ((x % 4 == 0 && y % 3 == 0) || x == 0 || y == 0 || x == m->w - 1 || y == m->h - 1)
                             : (kd_hash3(x, y, 7) % 17 == 0);
            kd_map_set_terrain(m, x, y, wall ? (cave ? KD_T_CAVE_WALL : KD_T_CLIFF_FACE) : KD_T_SHORT_GRASS);
            kd_map_set_object(m, x, y, 0, 0);
        }
    return m;
}

void BM_fov_overworld(benchmark::State &st) {
    Game *g = world();
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    for (auto _ : st) kd_map_fov(m, kd_pos_make(94, 94), 9, 9);
}
BENCHMARK(BM_fov_overworld);

void BM_fov_arena(benchmark::State &st) {
    MapInstance *m = arena(st.range(0) != 0);
    kd_pos o = kd_pos_make(m->w / 2 + 1, m->h / 2 + 1);
    for (auto _ : st) kd_map_fov(m, o, 9, 9);
}
BENCHMARK(BM_fov_arena)->Arg(0)->Arg(1);

// The ground a walker crosses from (40, 50) to (60, 50), the same for the
// game and for libtcod: 0 open grass, 1 open grass with a cliff across the
// way and along below, 2 grass among the overworld's own trees, boulders and
// ferns (its objects left standing).
enum { FIELD_OPEN, FIELD_CLIFF, FIELD_TREES };

Game *path_field(int kind) {
    Game *g = kd_game_alloc(3);
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++) {
            kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
            if (kind != FIELD_TREES) kd_map_set_object(m, x, y, 0, 0);
        }
    if (kind == FIELD_CLIFF) {
        for (int y = 30; y <= 70; y++) kd_map_set_terrain(m, 50, y, KD_T_CLIFF_FACE);
        for (int x = 30; x <= 50; x++) kd_map_set_terrain(m, x, 70, KD_T_CLIFF_FACE);
    }
    return g;
}

void path_step(benchmark::State &st, bool quick) {
    Game *g = path_field((int)st.range(0));
    kd_eid id = kd_entity_spawn_person(g, KD_N_HERO, 0, kd_pos_make(40, 50));
    Entity *e = kd_entity_get(g, id);
    kd_pos first;
    kd_path_set_quick(quick);
    KdPathStats before = kd_path_stats();
    for (auto _ : st) benchmark::DoNotOptimize(kd_game_path_step(g, e, kd_pos_make(60, 50), &first));
    KdPathStats after = kd_path_stats();
    kd_path_set_quick(true);
    uint64_t n = (after.quick - before.quick) + (after.full - before.full);
    st.counters["early"] = n ? (double)(after.quick - before.quick) / (double)n : 0.0;
    kd_game_free(g);
}

void BM_path_step_open(benchmark::State &st) { path_step(st, true); }
BENCHMARK(BM_path_step_open)->Arg(FIELD_OPEN)->Arg(FIELD_CLIFF)->Arg(FIELD_TREES);

// The same steps with every search walked in full, for comparison.
void BM_path_step_full(benchmark::State &st) { path_step(st, false); }
BENCHMARK(BM_path_step_full)->Arg(FIELD_OPEN)->Arg(FIELD_CLIFF)->Arg(FIELD_TREES);

#ifdef KD_HAVE_TCOD
TCOD_Map *tcod_copy(const MapInstance *m) {
    TCOD_Map *t = TCOD_map_new(m->w, m->h);
    for (int y = 0; y < m->h; y++)
        for (int x = 0; x < m->w; x++) TCOD_map_set_properties(t, x, y, !kd_map_opaque(m, x, y), kd_map_walkable(m, x, y));
    return t;
}

void BM_tcod_fov_overworld(benchmark::State &st) {
    TCOD_Map *t = tcod_copy(kd_game_map_at(world(), KD_MAP_OVERWORLD));
    for (auto _ : st) TCOD_map_compute_fov(t, 94, 94, 9, true, FOV_SHADOW);
    TCOD_map_delete(t);
}
BENCHMARK(BM_tcod_fov_overworld);

void BM_tcod_fov_arena(benchmark::State &st) {
    MapInstance *m = arena(st.range(0) != 0);
    TCOD_Map *t = tcod_copy(m);
    for (auto _ : st) TCOD_map_compute_fov(t, m->w / 2 + 1, m->h / 2 + 1, 9, true, FOV_SHADOW);
    TCOD_map_delete(t);
}
BENCHMARK(BM_tcod_fov_arena)->Arg(0)->Arg(1);

void BM_tcod_path_open(benchmark::State &st) {
    Game *g = path_field((int)st.range(0));
    TCOD_Map *t = TCOD_map_new(100, 100);
    const MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++) {
            bool walk = kd_map_walkable(m, x, y);
            TCOD_map_set_properties(t, x, y, walk, walk);
        }
    kd_game_free(g);
    TCOD_path_t p = TCOD_path_new_using_map(t, 1.0f);
    for (auto _ : st) benchmark::DoNotOptimize(TCOD_path_compute(p, 40, 50, 60, 50));
    TCOD_path_delete(p);
    TCOD_map_delete(t);
}
BENCHMARK(BM_tcod_path_open)->Arg(FIELD_OPEN)->Arg(FIELD_CLIFF)->Arg(FIELD_TREES);
#endif

}  // namespace

namespace {
// At night only fires and lava show the far ground: the trim step does the work.
void BM_fov_overworld_night(benchmark::State &st) {
    Game *g = world();
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    for (auto _ : st) kd_map_fov(m, kd_pos_make(94, 94), 2, 9);
}
BENCHMARK(BM_fov_overworld_night);

void BM_fov_cave_dark(benchmark::State &st) {
    Game *g = world();
    MapInstance *m = kd_game_map_at(g, KD_MAP_STARTER_CAVE);
    for (auto _ : st) kd_map_fov(m, kd_pos_make(12, 3), 1, 9);
}
BENCHMARK(BM_fov_cave_dark);
}  // namespace
