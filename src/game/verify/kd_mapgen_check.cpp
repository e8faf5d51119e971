// The designed world's check: every named site is reached on foot or waits
// behind exactly one gate, every portal lands on open ground, every beast and
// every loose item starts where it can stand or lie.
#include "kd_mapgen_check.h"
#include "kd_selftest.h"
#include "core/kd_game.h"
#include "content/kd_world.h"
#include "content/kd_creatures.h"
#include <cstdio>
#include <cstring>
#include <vector>

bool kd_map_site_gated(const MapSite *s) {
    static const char *const gated[] = {"highshelf.", "sky_stair.", "isle.", "vault.", "sluice."};
    if (!s || !s->name) return false;
    for (const char *p : gated)
        if (!strncmp(s->name, p, strlen(p))) return true;
    return false;
}

bool kd_reach_enterable(const MapInstance *m, int x, int y, const ReachRules *r) {
    if (!kd_map_inside(m, x, y)) return false;
    int t = kd_map_terrain(m, x, y);
    bool ground = (kd_terrain_defs[t].flags & KD_TF_WALKABLE) != 0;
    if (!ground && !(r->raft && t == KD_T_WATER)) return false;
    int o = kd_map_object(m, x, y);
    if (o <= KD_O_NONE || o >= KD_O_COUNT || o == r->cleared) return true;
    const ObjectDef &d = kd_object_defs[o];
    if (!(d.flags & KD_OF_BLOCK)) return true;
    // Doors, hut doors, tent flaps and gates open by hand, locked or not.
    return (d.flags & KD_OF_DOOR) && d.use == KD_OU_TOGGLE;
}

void kd_reach_fill(const MapInstance *m, const kd_pos *starts, int start_count, const ReachRules *r, uint8_t *out) {
    if (!m || !m->terrain || !out) return;
    int w = m->w, h = m->h;
    memset(out, 0, (size_t)w * (size_t)h);
    std::vector<kd_pos> queue;
    queue.reserve((size_t)w * (size_t)h);
    auto push = [&](int x, int y) {
        if (!kd_reach_enterable(m, x, y, r) || out[y * w + x]) return;
        out[y * w + x] = 1;
        queue.push_back(kd_pos_make(x, y));
    };
    for (int i = 0; i < start_count; i++) push(kd_pos_x(starts[i]), kd_pos_y(starts[i]));
    for (size_t head = 0; head < queue.size(); head++) {
        int x = kd_pos_x(queue[head]), y = kd_pos_y(queue[head]);
        for (int d = 0; d < 8; d++) {
            int dx = kd_dir_dx[d], dy = kd_dir_dy[d];
            if (r->strict && dx && dy &&
                !(kd_reach_enterable(m, x + dx, y, r) && kd_reach_enterable(m, x, y + dy, r)))
                continue;
            push(x + dx, y + dy);
        }
        const MapPortal *p = kd_map_portal_at(m, x, y);
        if (p && (p->flags & KD_PF_STEP) && p->to_map == m->index) push(p->to_x, p->to_y);
    }
}

int kd_reach_starts(const Game *g, int map, kd_pos *out, int max) {
    if (map == kd_start_map) {
        if (max > 0) out[0] = kd_start_pos;
        return max > 0 ? 1 : 0;
    }
    const MapInstance *home = kd_game_map_at(g, kd_start_map);
    const MapDef *d = home ? home->def : nullptr;
    int n = 0;
    for (int i = 0; d && i < d->portal_count && n < max; i++)
        if (d->portals[i].to_map == map) out[n++] = kd_pos_make(d->portals[i].to_x, d->portals[i].to_y);
    return n;
}

namespace {

// A check whose message is made from data rather than from the source text.
#define KD_CHECKF(t, cond, ...)                                                                     \
    do {                                                                                            \
        char msg_[160];                                                                             \
        snprintf(msg_, sizeof msg_, __VA_ARGS__);                                                   \
        kd_test_check((t), (cond) ? true : false, msg_, __FILE__, __LINE__);                        \
    } while (0)

struct Fill {
    const MapInstance *m = nullptr;
    std::vector<uint8_t> seen;
    bool at(int x, int y) const { return kd_map_inside(m, x, y) && seen[(size_t)(y * m->w + x)]; }
};

Fill fill_map(const Game *g, int map, ReachRules r) {
    Fill f;
    f.m = kd_game_map_at(g, map);
    if (!f.m) return f;
    f.seen.assign((size_t)f.m->w * (size_t)f.m->h, 0);
    kd_pos starts[16];
    int n = kd_reach_starts(g, map, starts, 16);
    kd_reach_fill(f.m, starts, n, &r, f.seen.data());
    return f;
}

const MapSite *site(const char *name) {
    for (const MapSite &s : kd_map_sites)
        if (!strcmp(s.name, name)) return &s;
    return nullptr;
}

bool reached(const Fill &f, const char *name) {
    const MapSite *s = site(name);
    return s && f.at(s->x, s->y);
}

unsigned spawn_flags(const MapSpawn &s) {
    if (s.kind != KD_SPAWN_CREATURE || s.id == 0 || s.id >= KD_C_COUNT) return 0;
    return kd_creature_defs[s.id].flags;
}

// Whether the beast a spawn makes may stand on its tile: a swimmer without wings
// only in water, a flier anywhere short of a wall or a blocking object, anyone
// else on walkable ground; the large never in a narrow place.
bool spawn_can_stand(const MapInstance *m, const MapSpawn &s) {
    unsigned fl = spawn_flags(s);
    int t = kd_map_terrain(m, s.x, s.y);
    unsigned tf = kd_terrain_defs[t].flags;
    unsigned of = kd_map_object_flags(m, s.x, s.y);
    if ((fl & KD_EF_LARGE) && ((tf & KD_TF_NARROW) || (of & KD_OF_NARROW))) return false;
    if ((fl & KD_EF_SWIMS) && !(fl & KD_EF_FLIES)) return (tf & KD_TF_WATER) && !(of & KD_OF_BLOCK);
    if (fl & KD_EF_FLIES) return kd_map_inside(m, s.x, s.y) && !(tf & KD_TF_WALL) && !(of & KD_OF_BLOCK);
    return kd_map_walkable(m, s.x, s.y);
}

} // namespace

void kd_mapgen_check(KdTest *t, Game *g) {
    KD_CHECK(t, g != NULL);
    if (!g) return;
    const MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    KD_CHECK(t, ow != NULL && kd_start_map == KD_MAP_OVERWORLD);
    if (!ow) return;
    KD_CHECK(t, kd_pos_eq(kd_start_pos, kd_pos_make(94, 94)));
    KD_CHECK(t, kd_map_walkable(ow, kd_pos_x(kd_start_pos), kd_pos_y(kd_start_pos)));
    KD_CHECK(t, kd_map_object(ow, 98, 98) == KD_O_HEARTGLASS);

    // Every site on foot, one map at a time, and no gated one with corners cut.
    for (int map = 0; map < g->world.count; map++) {
        Fill strict = fill_map(g, map, ReachRules{0, false, true});
        Fill loose = fill_map(g, map, ReachRules{0, false, false});
        for (const MapSite &s : kd_map_sites) {
            if (s.map != map) continue;
            if (kd_map_site_gated(&s))
                KD_CHECKF(t, !loose.at(s.x, s.y), "gate holds: %s (%d,%d)", s.name, s.x, s.y);
            else
                KD_CHECKF(t, strict.at(s.x, s.y), "reachable on foot: %s (%d,%d)", s.name, s.x, s.y);
        }
        if (map == KD_MAP_OVERWORLD) KD_CHECK(t, !loose.at(150, 60));
    }

    // The gates, one at a time.
    Fill rock = fill_map(g, 0, ReachRules{KD_O_ROCKFALL, false, true});
    KD_CHECK(t, reached(rock, "highshelf.brakka_work") && reached(rock, "highshelf.store"));
    Fill climb = fill_map(g, 0, ReachRules{KD_O_CLIMB_POINT, false, true});
    KD_CHECK(t, reached(climb, "sky_stair.foot") && !reached(climb, "vault.door"));
    Fill thicket = fill_map(g, 0, ReachRules{KD_O_THICKET, false, true});
    KD_CHECK(t, reached(thicket, "vault.door") && !reached(thicket, "highshelf.store"));
    Fill slab = fill_map(g, 0, ReachRules{KD_O_SLAB_DOOR, false, true});
    KD_CHECK(t, reached(slab, "sluice.gate") && !reached(slab, "isle.stair"));
    Fill raft = fill_map(g, 0, ReachRules{0, true, true});
    KD_CHECK(t, reached(raft, "isle.stair") && !reached(raft, "sluice.gate"));

    // Fixed ground.
    KD_CHECK(t, kd_map_terrain(ow, 78, 98) == KD_T_PLANK_FLOOR);
    KD_CHECK(t, kd_map_terrain(ow, 122, 98) == KD_T_SHALLOWS && kd_map_terrain(ow, 72, 74) == KD_T_SHALLOWS);
    KD_CHECK(t, kd_map_terrain(ow, 98, 150) == KD_T_WATER);
    KD_CHECK(t, kd_map_terrain(ow, 2, 96) == KD_T_RIM_GLASS);
    KD_CHECK(t, kd_map_terrain(ow, 98, 189) == KD_T_RIM_THIN);

    // Beasts and loose items of the valley start on open ground.
    // A swimmer's ground is the water: for it deep water counts, as for a raft.
    const MapDef *od = ow->def;
    for (int i = 0; od && i < od->spawn_count; i++) {
        const MapSpawn &s = od->spawns[i];
        const ReachRules rules{0, (spawn_flags(s) & KD_EF_SWIMS) != 0, true};
        KD_CHECKF(t, kd_reach_enterable(ow, s.x, s.y, &rules), "overworld spawn %d on open ground (%d,%d)", i, s.x,
                  s.y);
    }
    for (int i = 0; od && i < od->item_count; i++) {
        const MapItemPlacement &p = od->items[i];
        if (p.inside) continue;
        KD_CHECKF(t, kd_map_walkable(ow, p.x, p.y), "overworld item %d on open ground (%d,%d)", i, p.x, p.y);
    }
    // Whatever ground a spawn was drawn on, its beast starts where its own body can
    // stand: a swimmer in water, a great beast out of narrow places.
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e->kind != KD_ENT_CREATURE || (e->flags & KD_EF_DEAD)) continue;
        int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
        KD_CHECKF(t, kd_map_passable(g, e->map, x, y, e), "beast %d (%s) can stand at %d:%d,%d", i,
                  kd_creature_defs[e->creature].key, e->map, x, y);
    }

    // Portals land beside their partner, never on a portal; every map below has a way back.
    for (int map = 0; map < g->world.count; map++) {
        const MapInstance *m = kd_game_map_at(g, map);
        const MapDef *d = m ? m->def : nullptr;
        if (!d) continue;
        bool back = false;
        for (int i = 0; i < d->portal_count; i++) {
            const MapPortal &p = d->portals[i];
            const MapInstance *to = kd_game_map_at(g, p.to_map);
            bool open = to && kd_map_walkable(to, p.to_x, p.to_y) && !kd_map_portal_at(to, p.to_x, p.to_y);
            KD_CHECKF(t, open, "portal %d of %s arrives on open ground", i, d->key);
            if (p.to_map != map) back = true;
        }
        if (map != KD_MAP_OVERWORLD) KD_CHECKF(t, back, "back");
    }

    // The drawn maps keep their promises: a container under every item said to
    // be inside one, water under every beast that only swims, and a way in at
    // every portal tile.
    for (int map = 0; map < g->world.count; map++) {
        const MapInstance *m = kd_game_map_at(g, map);
        const MapDef *d = m ? m->def : nullptr;
        if (!d) continue;
        for (int i = 0; i < d->item_count; i++) {
            const MapItemPlacement &p = d->items[i];
            int o = kd_map_object(m, p.x, p.y);
            if (p.inside)
                KD_CHECKF(t, o > 0 && o < KD_O_COUNT && (kd_object_defs[o].flags & KD_OF_CONTAINER),
                          "item %d of %s lies in a container (%d,%d)", i, d->key, p.x, p.y);
            else if (map != KD_MAP_OVERWORLD)
                KD_CHECKF(t, kd_map_walkable(m, p.x, p.y), "item %d of %s on open ground (%d,%d)", i, d->key, p.x,
                          p.y);
        }
        for (int i = 0; i < d->portal_count; i++) {
            const MapPortal &p = d->portals[i];
            int o = kd_map_object(m, p.x, p.y);
            bool way = o > 0 && o < KD_O_COUNT &&
                       (kd_object_defs[o].use == KD_OU_PORTAL || o == KD_O_CLIMB_POINT);
            KD_CHECKF(t, way, "portal %d of %s has a way in (%d,%d)", i, d->key, p.x, p.y);
        }
        if (map == KD_MAP_OVERWORLD) continue;
        for (int i = 0; i < d->spawn_count; i++) {
            const MapSpawn &s = d->spawns[i];
            KD_CHECKF(t, spawn_can_stand(m, s), "spawn %d of %s can stand there (%d,%d)", i, d->key, s.x, s.y);
        }
    }
}
