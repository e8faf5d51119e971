#include "rules/kd_path.h"
#include "core/kd_game.h"
#include <cstring>

namespace {

const int kCells = KD_PATH_SIDE * KD_PATH_SIDE;
const int kHeapMax = 12995;
// Neighbour order: N, E, S, W, then NE, SE, SW, NW.
const int ndx[8] = {0, 1, 0, -1, 1, 1, -1, -1};
const int ndy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};

struct HeapEntry {
    uint16_t pri;
    uint16_t tile;
};

struct Search {
    // A tile's entries are valid only while its stamp equals the search's, so
    // a new search starts without clearing the window.
    uint16_t stamp[kCells];
    uint16_t cur;
    uint8_t closed[kCells];
    uint8_t parent[kCells];  // 0 unvisited, else neighbour index + 1
    uint16_t cost[kCells];
    uint16_t steps[kCells];
    int16_t enter[kCells];   // cached cost fn result, -1 unknown
    int8_t corner[kCells];   // cached corner fn result, -1 unknown
    HeapEntry heap[kHeapMax + 8];
    int heap_n;
};

inline void touch(Search *s, int i) {
    if (s->stamp[i] == s->cur) return;
    s->stamp[i] = s->cur;
    s->closed[i] = 0;
    s->parent[i] = 0;
    s->cost[i] = 0;
    s->steps[i] = 0;
    s->enter[i] = -1;
    s->corner[i] = -1;
}

bool heap_push(Search *s, uint16_t pri, uint16_t tile) {
    if (s->heap_n >= kHeapMax) return false;
    int i = s->heap_n++;
    s->heap[i] = {pri, tile};
    while (i > 0) {
        int p = (i - 1) / 2;
        if (!(s->heap[i].pri < s->heap[p].pri)) break;
        HeapEntry t = s->heap[i];
        s->heap[i] = s->heap[p];
        s->heap[p] = t;
        i = p;
    }
    return true;
}

HeapEntry heap_pop(Search *s) {
    HeapEntry top = s->heap[0];
    HeapEntry moved = s->heap[--s->heap_n];
    int i = 0;
    for (;;) {
        int l = 2 * i + 1, r = l + 1;
        if (l >= s->heap_n) break;
        int c = (r < s->heap_n && s->heap[r].pri < s->heap[l].pri) ? r : l;
        if (!(s->heap[c].pri < moved.pri)) break;
        s->heap[i] = s->heap[c];
        i = c;
    }
    if (s->heap_n > 0) s->heap[i] = moved;
    return top;
}

int cheb(int x0, int y0, int x1, int y1) { return kd_max(kd_abs(x1 - x0), kd_abs(y1 - y0)); }

}  // namespace

int kd_path_search(kd_pos start, kd_pos goal, int max_expansions, int max_steps, KdPathCost cost,
                   KdPathCorner corner, void *ctx, kd_pos *first, int *steps) {
    if (first) *first = start;
    if (steps) *steps = 0;
    if (start == goal) return 0;
    int sx = kd_pos_x(start), sy = kd_pos_y(start);
    int gx = kd_pos_x(goal), gy = kd_pos_y(goal);
    if (kd_abs(gx - sx) > KD_PATH_RADIUS || kd_abs(gy - sy) > KD_PATH_RADIUS) return -1;
    if (max_steps <= 0 || max_steps > KD_PATH_MAX_STEPS) max_steps = KD_PATH_MAX_STEPS;
    // The working arrays are kept between searches: one search at a time, no allocation.
    static Search s;
    if (++s.cur == 0) {
        memset(s.stamp, 0, sizeof s.stamp);
        s.cur = 1;
    }
    s.heap_n = 0;
    const int ox = sx - KD_PATH_RADIUS, oy = sy - KD_PATH_RADIUS;
    auto idx = [&](int x, int y) { return (y - oy) * KD_PATH_SIDE + (x - ox); };
    auto enter = [&](int i, int x, int y) {
        touch(&s, i);
        if (s.enter[i] < 0) s.enter[i] = (int16_t)kd_clamp(cost(x, y, ctx), 0, 32767);
        return (int)s.enter[i];
    };
    auto cuts = [&](int x, int y) {
        if (!corner) return true;
        if (x < ox || y < oy || x >= ox + KD_PATH_SIDE || y >= oy + KD_PATH_SIDE) return corner(x, y, ctx);
        int i = idx(x, y);
        touch(&s, i);
        if (s.corner[i] < 0) s.corner[i] = corner(x, y, ctx) ? 1 : 0;
        return s.corner[i] != 0;
    };
    int si = idx(sx, sy), gi = idx(gx, gy);
    touch(&s, si);
    touch(&s, gi);
    heap_push(&s, (uint16_t)cheb(sx, sy, gx, gy), (uint16_t)si);
    int expansions = 0;
    while (s.heap_n > 0) {
        HeapEntry top = heap_pop(&s);
        int ti = top.tile;
        if (s.closed[ti]) continue;
        s.closed[ti] = 1;
        int tx = ox + ti % KD_PATH_SIDE, ty = oy + ti / KD_PATH_SIDE;
        if (ti == gi) {
            int ci = gi;
            for (;;) {
                int d = s.parent[ci] - 1;
                int px = ox + ci % KD_PATH_SIDE - ndx[d], py = oy + ci / KD_PATH_SIDE - ndy[d];
                int pi = idx(px, py);
                if (pi == si) break;
                ci = pi;
            }
            if (first) *first = kd_pos_make(ox + ci % KD_PATH_SIDE, oy + ci / KD_PATH_SIDE);
            if (steps) *steps = s.steps[gi];
            return s.cost[gi];
        }
        if (++expansions > max_expansions) return -1;
        if (s.steps[ti] >= max_steps) continue;
        for (int n = 0; n < 8; n++) {
            int nx = tx + ndx[n], ny = ty + ndy[n];
            if (nx < ox || ny < oy || nx >= ox + KD_PATH_SIDE || ny >= oy + KD_PATH_SIDE) continue;
            int ni = idx(nx, ny);
            touch(&s, ni);
            if (s.closed[ni] || ni == si) continue;
            int c = enter(ni, nx, ny);
            if (c <= 0) {
                // The goal itself can always be entered, at cost 1.
                if (ni != gi) continue;
                c = 1;
            }
            if (n >= 4 && !cuts(tx + ndx[n], ty) && !cuts(tx, ty + ndy[n])) continue;
            int nc = c + s.cost[ti];
            if (nc > 60000) continue;
            if (s.parent[ni] && s.cost[ni] <= nc) continue;
            s.parent[ni] = (uint8_t)(n + 1);
            s.cost[ni] = (uint16_t)nc;
            s.steps[ni] = (uint16_t)(s.steps[ti] + 1);
            if (!heap_push(&s, (uint16_t)kd_min(65535, nc + cheb(nx, ny, gx, gy)), (uint16_t)ni)) return -1;
        }
    }
    return -1;
}

namespace {

struct MapCtx {
    const MapInstance *m;
    KdPathBlock block;
    void *block_ctx;
};

int map_cost(int x, int y, void *ctx) {
    MapCtx *c = (MapCtx *)ctx;
    if (!kd_map_walkable(c->m, x, y)) return 0;
    if (c->block && c->block(x, y, c->block_ctx)) return 0;
    int k = kd_terrain_defs[kd_map_terrain(c->m, x, y)].cost;
    return k < 1 ? 1 : k;
}

bool map_corner(int x, int y, void *ctx) { return map_cost(x, y, ctx) > 0; }

}  // namespace

int kd_path_first_step(const MapInstance *m, kd_pos start, kd_pos goal, int max_steps, KdPathBlock block,
                       void *block_ctx, kd_pos *first) {
    MapCtx c = {m, block, block_ctx};
    int steps = 0;
    int r = kd_path_search(start, goal, kCells, max_steps, map_cost, map_corner, &c, first, &steps);
    if (r < 0) return -1;
    return steps;
}

namespace {

struct GameCtx {
    const Game *g;
    const Entity *e;
    const MapInstance *m;
    int map;
    int ox, oy;
    uint8_t occ[kCells];
};

int occupancy(const GameCtx *c, int x, int y) {
    int wx = x - c->ox, wy = y - c->oy;
    if (wx < 0 || wy < 0 || wx >= KD_PATH_SIDE || wy >= KD_PATH_SIDE) return 0;
    return c->occ[wy * KD_PATH_SIDE + wx];
}

// Plain ground with nothing on it, for a walker of ordinary build: the common
// case of every search, answered without the full passability rules.
inline bool plain_ground(const GameCtx *c, int x, int y) {
    const MapInstance *m = c->m;
    if (!kd_map_inside(m, x, y)) return false;
    int i = y * m->w + x;
    if (m->object[i]) return false;
    if (c->e->flags & (KD_EF_LARGE | KD_EF_SWIMS)) return false;
    return (kd_terrain_defs[m->terrain[i]].flags & KD_TF_WALKABLE) != 0;
}

int game_cost(int x, int y, void *ctx) {
    GameCtx *c = (GameCtx *)ctx;
    int extra = 0;
    const MapInstance *m = c->m;
    if (!plain_ground(c, x, y) && !kd_map_passable(c->g, c->map, x, y, c->e)) {
        // People may plan through a closed door they can open on the way: an
        // ordinary door, gate or flap, never a slab or a climb point.
        int o = kd_map_object(m, x, y);
        int st = kd_map_state(m, x, y);
        unsigned f = (o > 0 && o < KD_O_COUNT) ? kd_object_defs[o].flags : 0;
        bool by_hand = o > 0 && o < KD_O_COUNT && kd_object_defs[o].use == KD_OU_TOGGLE;
        bool closed_door = by_hand && (f & KD_OF_BLOCK) && (f & KD_OF_DOOR) && !(st & (KD_OS_OPEN | KD_OS_LOCKED | KD_OS_GONE));
        bool ground = kd_terrain_defs[kd_map_terrain(m, x, y)].flags & KD_TF_WALKABLE;
        if (!(closed_door && ground && c->e->kind == KD_ENT_PERSON)) return 0;
        extra += 2;
    }
    int occ = occupancy(c, x, y);
    if (occ == 1) return 0;
    if (occ == 2) {
        if (!(c->e->flags & KD_EF_PARTY)) return 0;
        extra += 6;
    }
    if (c->e->flags & KD_EF_FLIES) return 1 + extra;
    const TerrainDef *t = &kd_terrain_defs[kd_map_terrain(m, x, y)];
    int k = t->cost < 1 ? 1 : t->cost;
    if (t->flags & KD_TF_HAZARD) k += 8;
    return k + extra;
}

bool game_corner(int x, int y, void *ctx) {
    GameCtx *c = (GameCtx *)ctx;
    return plain_ground(c, x, y) || kd_map_passable(c->g, c->map, x, y, c->e);
}

}  // namespace

int kd_game_path_step(const Game *g, const Entity *e, kd_pos goal, kd_pos *first) {
    if (first && e) *first = e->pos;
    if (!g || !e) return -1;
    if (e->pos == goal) return 0;
    static GameCtx c;
    c.g = g;
    c.e = e;
    c.map = e->map;
    c.m = kd_game_map_at(g, e->map);
    c.ox = kd_pos_x(e->pos) - KD_PATH_RADIUS;
    c.oy = kd_pos_y(e->pos) - KD_PATH_RADIUS;
    memset(c.occ, 0, sizeof c.occ);
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *o = &g->ents[i];
        if (!o->kind || o == e || o->map != e->map || (o->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
        int wx = kd_pos_x(o->pos) - c.ox, wy = kd_pos_y(o->pos) - c.oy;
        if (wx < 0 || wy < 0 || wx >= KD_PATH_SIDE || wy >= KD_PATH_SIDE) continue;
        bool member = (o->flags & KD_EF_PARTY) && kd_entity_can_act(o);
        c.occ[wy * KD_PATH_SIDE + wx] = member ? 2 : 1;
    }
    kd_pos step = e->pos;
    int steps = 0;
    int r = kd_path_search(e->pos, goal, 600, KD_PATH_MAX_STEPS, game_cost, game_corner, &c, &step, &steps);
    if (r > 0) {
        if (first) *first = step;
        return r;
    }
    // No path within the bounds: take the neighbouring step that gets closest.
    int gx = kd_pos_x(goal), gy = kd_pos_y(goal);
    auto score = [&](int x, int y) {
        int dx = kd_abs(gx - x), dy = kd_abs(gy - y);
        return 4 * kd_max(dx, dy) + kd_min(dx, dy);
    };
    int ex = kd_pos_x(e->pos), ey = kd_pos_y(e->pos);
    int best = score(ex, ey), bx = ex, by = ey;
    for (int n = 0; n < 8; n++) {
        int nx = ex + ndx[n], ny = ey + ndy[n];
        if (!kd_game_tile_free(g, e->map, nx, ny, e)) continue;
        if (n >= 4 && !kd_map_passable(g, e->map, ex + ndx[n], ey, e) && !kd_map_passable(g, e->map, ex, ey + ndy[n], e))
            continue;
        int sc = score(nx, ny);
        if (sc < best) {
            best = sc;
            bx = nx;
            by = ny;
        }
    }
    if (bx == ex && by == ey) return -1;
    if (first) *first = kd_pos_make(bx, by);
    return kd_dist(e->pos, goal);
}
