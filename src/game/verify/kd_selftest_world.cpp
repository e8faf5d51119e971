// World groups: the valley is the same for the same seed, and the designed
// world holds together (sites, gates, portals).
#include "kd_selftest.h"
#include "kd_mapgen_check.h"
#include "core/kd_game.h"
#include "content/kd_world.h"
#include "rules/kd_newgame.h"
#include <initializer_list>

namespace {

// The seed may only sprinkle ferns, reeds and pebbles on bare ground.
bool scatter_only(int a, int b) {
    if (a == b) return true;
    auto scatter = [](int o) { return o == KD_O_FERN || o == KD_O_REEDS || o == KD_O_ROCK_SMALL; };
    return (a == KD_O_NONE && scatter(b)) || (b == KD_O_NONE && scatter(a));
}

bool party_of_one_in_view(Game *g) {
    const Entity *e = kd_game_leader(g);
    const MapInstance *m = kd_game_map(g);
    if (!e || !m || g->party.count != 1) return false;
    int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
    return kd_map_walkable(m, x, y) && kd_map_visible(m, x, y);
}

} // namespace

void kd_st_world(KdTest *t) {
    int start = t->failed;
    const char *name = "world generation is repeatable";
    Game *a = kd_game_new(7), *b = kd_game_new(7), *c = kd_game_new(8);
    KD_CHECK(t, a != NULL && b != NULL && c != NULL);
    if (a && b && c) {
        const MapInstance *oa = kd_game_map_at(a, KD_MAP_OVERWORLD);
        const MapInstance *ob = kd_game_map_at(b, KD_MAP_OVERWORLD);
        const MapInstance *oc = kd_game_map_at(c, KD_MAP_OVERWORLD);
        KD_CHECK(t, kd_map_hash(oa) == kd_map_hash(ob));
        KD_CHECK(t, kd_map_hash(oa) != kd_map_hash(oc));
        for (Game *g : {a, b, c}) {
            KD_CHECK(t, party_of_one_in_view(g));
            const MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
            KD_CHECK(t, !kd_map_visible(ow, 2, 2));
            KD_CHECK(t, kd_map_terrain(ow, -1, 0) == KD_T_VOID && kd_map_opaque(ow, -1, 0));
            KD_CHECK(t, kd_map_terrain(ow, 192, 5) == KD_T_VOID && kd_map_opaque(ow, 5, 192));
        }
        // Every map of the same seed is the same, and the drawn maps never change with it.
        bool same_seed = a->world.count == KD_MAP_COUNT && b->world.count == KD_MAP_COUNT;
        bool drawn_fixed = c->world.count == KD_MAP_COUNT;
        for (int i = 0; i < KD_MAP_COUNT; i++) {
            if (kd_map_hash(&a->world.maps[i]) != kd_map_hash(&b->world.maps[i])) same_seed = false;
            if (i > 0 && kd_map_hash(&a->world.maps[i]) != kd_map_hash(&c->world.maps[i])) drawn_fixed = false;
        }
        KD_CHECK(t, same_seed);
        KD_CHECK(t, drawn_fixed);
        // Another seed moves no river, road or village: only the scatter differs.
        bool terrain_same = oa && oc && oa->w == oc->w && oa->h == oc->h;
        bool objects_scatter = terrain_same;
        int differing = 0;
        for (int i = 0; terrain_same && i < oa->w * oa->h; i++) {
            if (oa->terrain[i] != oc->terrain[i]) terrain_same = false;
            if (!scatter_only(oa->object[i], oc->object[i])) objects_scatter = false;
            if (oa->object[i] != oc->object[i]) differing++;
        }
        KD_CHECK(t, terrain_same);
        KD_CHECK(t, objects_scatter);
        KD_CHECK(t, differing > 100);
    }
    kd_game_free(a);
    kd_game_free(b);
    kd_game_free(c);
    kd_test_group_end(t, name, start);
}

void kd_st_designed_world(KdTest *t) {
    int start = t->failed;
    Game *g = kd_game_new(18);
    kd_mapgen_check(t, g);
    kd_game_free(g);
    kd_test_group_end(t, "the designed world: sites, gates, portals", start);
}
