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

// The whole search, tile by tile. The caller has set first and steps to the
// start and 0, answered start == goal and a goal outside the window, and
// brought max_steps into range. `expanded` learns how many tiles were
// expanded before the goal came out of the heap.
int full_search(kd_pos start, kd_pos goal, int max_expansions, int max_steps, KdPathCost cost, KdPathCorner corner,
                void *ctx, kd_pos *first, int *steps, int *expanded) {
    int sx = kd_pos_x(start), sy = kd_pos_y(start);
    int gx = kd_pos_x(goal), gy = kd_pos_y(goal);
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
            if (expanded) *expanded = expansions;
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

// ------------------------------------------------------------ open ground
//
// On open ground every tile between the walker and its goal ties on priority,
// and the heap settles those ties in an order of its own that no rule of thumb
// predicts. So the whole search is run once for each goal offset on an empty
// field and its answer kept: the first step and how many tiles it expanded. A
// later search to the same offset must give that same answer whenever every
// tile the empty-field search asked about is plain ground there too (cost 1,
// fit to cut a corner past): it asks the same questions in the same order,
// gets the same replies and so pushes and pops the heap exactly alike.
//
// The tiles it asks about lie in a known patch. With costs of 1 the search
// expands only tiles on some shortest way, those whose distance from the start
// and distance to the goal add up to the straight distance D (the band), and
// asks about their neighbours. The patch is that band without the goal, grown
// by one tile, held as one run of columns per row relative to the start. The
// empty-field run checks every question it is asked against the patch and an
// offset whose search strays outside it is never answered early.

struct Patch {
    int y0, y1;                // rows relative to the start, inside the window
    int8_t lo[KD_PATH_SIDE];   // columns relative to the start, per row y + radius
    int8_t hi[KD_PATH_SIDE];
};

// The band's row y: x with max(|x|, |y|) + max(|dx - x|, |dy - y|) <= D, which
// holds exactly when all four sums of one term from each side do.
bool band_row(int dx, int dy, int d, int y, int *lo, int *hi) {
    if (kd_abs(y) + kd_abs(dy - y) > d) return false;
    int a = d - kd_abs(dy - y), b = d - kd_abs(y);
    *lo = kd_max(kd_max(-a, dx - b), -((d - dx) / 2));
    *hi = kd_min(kd_min(a, dx + b), (dx + d) / 2);
    if (y == dy) {
        // The goal is never expanded: the search stops when it comes out.
        if (*hi == dx) --*hi;
        else if (*lo == dx) ++*lo;
    }
    return *lo <= *hi;
}

void patch_make(int dx, int dy, Patch *p) {
    const int r = KD_PATH_RADIUS;
    int d = kd_max(kd_abs(dx), kd_abs(dy));
    // The band spans the rows where |y| + |dy - y| <= d; one empty row is kept
    // on either side so every row can look at both of its neighbours.
    int b0 = -((d - dy) / 2), b1 = (dy + d) / 2;
    int blo[KD_PATH_SIDE + 3], bhi[KD_PATH_SIDE + 3];
    for (int y = b0 - 1; y <= b1 + 1; y++) {
        int k = y - b0 + 1;
        if (y < b0 || y > b1 || !band_row(dx, dy, d, y, &blo[k], &bhi[k])) {
            blo[k] = 99;
            bhi[k] = -99;
        }
    }
    p->y0 = kd_max(b0 - 1, -r);
    p->y1 = kd_min(b1 + 1, r);
    for (int y = p->y0; y <= p->y1; y++) {
        int lo = 99, hi = -99;
        for (int k = y - 1; k <= y + 1; k++) {
            if (k < b0 || k > b1) continue;
            lo = kd_min(lo, blo[k - b0 + 1] - 1);
            hi = kd_max(hi, bhi[k - b0 + 1] + 1);
        }
        p->lo[y + r] = (int8_t)kd_clamp(lo, -r, r + 1);
        p->hi[y + r] = (int8_t)kd_clamp(hi, -r - 1, r);
    }
}

bool patch_has(const Patch *p, int x, int y) {
    if (y < p->y0 || y > p->y1) return false;
    return x >= p->lo[y + KD_PATH_RADIUS] && x <= p->hi[y + KD_PATH_RADIUS];
}

struct OpenAnswer {
    bool known;          // the empty-field search has been run for this offset
    bool usable;         // and it kept to its patch
    uint8_t dir;         // neighbour index of its first step
    uint16_t expanded;   // tiles it expanded before the goal came out
};

OpenAnswer open_answers[kCells];

// The empty field: every tile costs 1 and lets a diagonal past. It notes any
// question about a tile outside the patch (or about the start's own cost).
struct Probe {
    const Patch *p;
    int sx, sy;
    bool strayed;
};

int probe_cost(int x, int y, void *ctx) {
    Probe *pr = (Probe *)ctx;
    if ((x == pr->sx && y == pr->sy) || !patch_has(pr->p, x - pr->sx, y - pr->sy)) pr->strayed = true;
    return 1;
}

bool probe_corner(int x, int y, void *ctx) {
    Probe *pr = (Probe *)ctx;
    if (!patch_has(pr->p, x - pr->sx, y - pr->sy)) pr->strayed = true;
    return true;
}

const OpenAnswer *open_answer(int dx, int dy) {
    OpenAnswer *a = &open_answers[(dy + KD_PATH_RADIUS) * KD_PATH_SIDE + dx + KD_PATH_RADIUS];
    if (a->known) return a;
    a->known = true;
    Patch p;
    patch_make(dx, dy, &p);
    const int sx = 1000, sy = 1000;
    Probe pr = {&p, sx, sy, false};
    kd_pos first = kd_pos_make(sx, sy);
    int steps = 0, expanded = 0;
    int d = kd_max(kd_abs(dx), kd_abs(dy));
    int r = full_search(kd_pos_make(sx, sy), kd_pos_make(sx + dx, sy + dy), kCells, KD_PATH_MAX_STEPS, probe_cost,
                        probe_corner, &pr, &first, &steps, &expanded);
    int fx = kd_pos_x(first) - sx, fy = kd_pos_y(first) - sy;
    for (int n = 0; n < 8; n++)
        if (ndx[n] == fx && ndy[n] == fy) a->dir = (uint8_t)n;
    a->expanded = (uint16_t)expanded;
    a->usable = !pr.strayed && r == d && steps == d && kd_max(kd_abs(fx), kd_abs(fy)) == 1;
    return a;
}

bool quick_allowed = true;
KdPathStats path_stats;

// The early answer, if this search is one the empty field settles. `row_plain`
// (x0, x1, y) says whether every tile of a run of one row costs exactly 1 and
// passes the corner test; the start and the goal are tried apart, since the
// start's own cost is never asked and the goal is entered at 1 even when it is
// blocked.
template <class RowPlain>
bool open_ground(int sx, int sy, int gx, int gy, int max_expansions, int max_steps, KdPathCost cost,
                 KdPathCorner corner, void *ctx, RowPlain &&row_plain, int *result, kd_pos *first, int *steps) {
    int dx = gx - sx, dy = gy - sy;
    int d = kd_max(kd_abs(dx), kd_abs(dy));
    if (d > max_steps) return false;
    const OpenAnswer *a = open_answer(dx, dy);
    if (!a->usable) return false;
    if (cost(gx, gy, ctx) > 1) return false;
    if (corner && (!corner(gx, gy, ctx) || !corner(sx, sy, ctx))) return false;
    Patch p;
    patch_make(dx, dy, &p);
    for (int y = p.y0; y <= p.y1; y++) {
        int lo = p.lo[y + KD_PATH_RADIUS], hi = p.hi[y + KD_PATH_RADIUS];
        int cut[2], n = 0;
        if (y == 0 && lo <= 0 && 0 <= hi) cut[n++] = 0;
        if (y == dy && lo <= dx && dx <= hi) cut[n++] = dx;
        if (n == 2 && cut[0] > cut[1]) {
            int t = cut[0];
            cut[0] = cut[1];
            cut[1] = t;
        }
        int x = lo;
        for (int k = 0; k < n; k++) {
            if (cut[k] > x && !row_plain(sx + x, sx + cut[k] - 1, sy + y)) return false;
            x = cut[k] + 1;
        }
        if (x <= hi && !row_plain(sx + x, sx + hi, sy + y)) return false;
    }
    if (a->expanded > max_expansions) {
        *result = -1;
        return true;
    }
    if (first) *first = kd_pos_make(sx + ndx[a->dir], sy + ndy[a->dir]);
    if (steps) *steps = d;
    *result = d;
    return true;
}

// The shared entry: the early answer when there is one, else the whole search.
template <class RowPlain>
int search(kd_pos start, kd_pos goal, int max_expansions, int max_steps, KdPathCost cost, KdPathCorner corner,
           void *ctx, RowPlain &&row_plain, kd_pos *first, int *steps) {
    if (first) *first = start;
    if (steps) *steps = 0;
    if (start == goal) return 0;
    int sx = kd_pos_x(start), sy = kd_pos_y(start);
    int gx = kd_pos_x(goal), gy = kd_pos_y(goal);
    if (kd_abs(gx - sx) > KD_PATH_RADIUS || kd_abs(gy - sy) > KD_PATH_RADIUS) return -1;
    if (max_steps <= 0 || max_steps > KD_PATH_MAX_STEPS) max_steps = KD_PATH_MAX_STEPS;
    int r;
    if (quick_allowed && open_ground(sx, sy, gx, gy, max_expansions, max_steps, cost, corner, ctx, row_plain, &r,
                                     first, steps)) {
        path_stats.quick++;
        return r;
    }
    path_stats.full++;
    return full_search(start, goal, max_expansions, max_steps, cost, corner, ctx, first, steps, nullptr);
}

}  // namespace

void kd_path_set_quick(bool on) { quick_allowed = on; }

KdPathStats kd_path_stats(void) { return path_stats; }

int kd_path_search(kd_pos start, kd_pos goal, int max_expansions, int max_steps, KdPathCost cost,
                   KdPathCorner corner, void *ctx, kd_pos *first, int *steps) {
    auto row_plain = [&](int x0, int x1, int y) {
        for (int x = x0; x <= x1; x++)
            if (cost(x, y, ctx) != 1 || (corner && !corner(x, y, ctx))) return false;
        return true;
    };
    return search(start, goal, max_expansions, max_steps, cost, corner, ctx, row_plain, first, steps);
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

// Ground that costs exactly 1 to enter, per terrain: for the map-only search,
// for walkers (who also shun hazards) and for fliers (who pay 1 anywhere); and
// the objects that never block, whatever their state.
struct PlainGround {
    bool map[KD_T_COUNT];
    bool walker[KD_T_COUNT];
    bool flier[KD_T_COUNT];
    bool open_object[256];
};

const PlainGround &plain_ground_table() {
    static const PlainGround p = [] {
        PlainGround t{};
        for (int i = 0; i < KD_T_COUNT; i++) {
            const TerrainDef *d = &kd_terrain_defs[i];
            bool walk = (d->flags & KD_TF_WALKABLE) != 0;
            t.map[i] = walk && d->cost <= 1;
            t.walker[i] = t.map[i] && !(d->flags & KD_TF_HAZARD);
            t.flier[i] = walk;
        }
        for (int o = 0; o < 256; o++) t.open_object[o] = o >= KD_O_COUNT || !(kd_object_defs[o].flags & KD_OF_BLOCK);
        return t;
    }();
    return p;
}

// Whether the object on a tile lets a walker of ordinary build through (an
// open door or a felled tree does; a closed door does not).
inline bool object_open(const PlainGround &pg, const MapInstance *m, int o, int x, int y) {
    return pg.open_object[o] || !(kd_map_object_flags(m, x, y) & KD_OF_BLOCK);
}

// A run of one row where the map-only search pays 1 on every tile: plain
// ground, nothing blocking on it, nothing the caller vetoes.
bool map_row_plain(const MapCtx *c, int x0, int x1, int y) {
    const MapInstance *m = c->m;
    if (!kd_map_inside(m, x0, y) || !kd_map_inside(m, x1, y)) return false;
    const PlainGround &pg = plain_ground_table();
    const uint8_t *ter = m->terrain + (size_t)y * m->w, *obj = m->object + (size_t)y * m->w;
    for (int x = x0; x <= x1; x++) {
        if (!pg.map[ter[x]]) return false;
        if (obj[x] && !object_open(pg, m, obj[x], x, y)) return false;
        if (c->block && c->block(x, y, c->block_ctx)) return false;
    }
    return true;
}

}  // namespace

int kd_path_first_step(const MapInstance *m, kd_pos start, kd_pos goal, int max_steps, KdPathBlock block,
                       void *block_ctx, kd_pos *first) {
    MapCtx c = {m, block, block_ctx};
    int steps = 0;
    auto row_plain = [&](int x0, int x1, int y) { return map_row_plain(&c, x0, x1, y); };
    int r = search(start, goal, kCells, max_steps, map_cost, map_corner, &c, row_plain, first, &steps);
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

// A run of one row that a walker of ordinary build crosses at 1 a tile with
// nobody in the way: plain ground, nothing blocking and no being on it.
bool game_row_plain(const GameCtx *c, int x0, int x1, int y) {
    const MapInstance *m = c->m;
    if (!kd_map_inside(m, x0, y) || !kd_map_inside(m, x1, y)) return false;
    const PlainGround &pg = plain_ground_table();
    const bool *plain = (c->e->flags & KD_EF_FLIES) ? pg.flier : pg.walker;
    const uint8_t *ter = m->terrain + (size_t)y * m->w, *obj = m->object + (size_t)y * m->w;
    const uint8_t *occ = c->occ + (y - c->oy) * KD_PATH_SIDE + (x0 - c->ox);
    for (int x = x0; x <= x1; x++) {
        if (!plain[ter[x]] || occ[x - x0]) return false;
        if (obj[x] && !object_open(pg, m, obj[x], x, y)) return false;
    }
    return true;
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
    int r;
    if (e->flags & (KD_EF_LARGE | KD_EF_SWIMS)) {
        r = kd_path_search(e->pos, goal, 600, KD_PATH_MAX_STEPS, game_cost, game_corner, &c, &step, &steps);
    } else {
        auto row_plain = [&](int x0, int x1, int y) { return game_row_plain(&c, x0, x1, y); };
        r = search(e->pos, goal, 600, KD_PATH_MAX_STEPS, game_cost, game_corner, &c, row_plain, &step, &steps);
    }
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
