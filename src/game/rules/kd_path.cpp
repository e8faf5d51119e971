#include "rules/kd_path.h"
#include "core/kd_game.h"
#include <cstring>

namespace {

const int kSide = KD_PATH_SIDE;
const int kCells = kSide * kSide;
const int kHeapMax = 12995;
// Neighbour order: N, E, S, W, then NE, SE, SW, NW.
const int ndx[8] = {0, 1, 0, -1, 1, 1, -1, -1};
const int ndy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
// The same steps as moves of a window index.
const int nstep[8] = {-kSide, 1, kSide, -1, 1 - kSide, 1 + kSide, kSide - 1, -kSide - 1};

struct HeapEntry {
    uint16_t pri;
    uint16_t tile;
};

// What a search knows of one tile of its window, packed into eight bytes so
// the whole window sits in the nearest cache. It is valid only while its stamp
// equals the search's, so a new search starts without clearing the window.
enum : uint8_t {
    CELL_PARENT = 0x0f,  // 0 unvisited, else neighbour index + 1
    CELL_CLOSED = 0x10,
    CELL_ASKED = 0x20,   // the corner fn has been asked
    CELL_CORNER = 0x40,  // and said a diagonal may cut past
};

struct Cell {
    uint16_t stamp;
    uint16_t cost;  // cost so far
    int16_t enter;  // cost fn's answer, -1 not yet asked
    uint8_t steps;  // steps so far; never above the step limit
    uint8_t bits;
};
static_assert(sizeof(Cell) == 8, "a tile of the window is eight bytes");
static_assert(KD_PATH_MAX_STEPS < 255, "steps fit a byte");

struct Search {
    Cell cell[kCells];
    HeapEntry heap[kHeapMax + 8];
    int heap_n;
    uint16_t cur;
};

// The working arrays are kept between searches: one search at a time, no allocation.
Search search_state;

inline Cell *touch(Search *s, int i) {
    Cell *c = &s->cell[i];
    if (c->stamp != s->cur) *c = Cell{s->cur, 0, -1, 0, 0};
    return c;
}

bool heap_push(Search *s, uint16_t pri, uint16_t tile) {
    if (s->heap_n >= kHeapMax) return false;
    int i = s->heap_n++;
    HeapEntry *h = s->heap;
    while (i > 0) {
        int p = (i - 1) / 2;
        if (!(pri < h[p].pri)) break;
        h[i] = h[p];
        i = p;
    }
    h[i] = {pri, tile};
    return true;
}

HeapEntry heap_pop(Search *s) {
    HeapEntry *h = s->heap;
    HeapEntry top = h[0];
    HeapEntry moved = h[--s->heap_n];
    int n = s->heap_n, i = 0;
    for (;;) {
        int l = 2 * i + 1, r = l + 1;
        if (l >= n) break;
        int c = (r < n && h[r].pri < h[l].pri) ? r : l;
        if (!(h[c].pri < moved.pri)) break;
        h[i] = h[c];
        i = c;
    }
    if (n > 0) h[i] = moved;
    return top;
}

int cheb(int x0, int y0, int x1, int y1) { return kd_max(kd_abs(x1 - x0), kd_abs(y1 - y0)); }

// The whole search, tile by tile. The caller has set first and steps to the
// start and 0, answered start == goal and a goal outside the window, and
// brought max_steps into range. cost (x, y) and corner (x, y) are the
// caller's tests; `expanded` learns how many tiles were expanded before the
// goal came out of the heap.
template <class Cost, class Corner>
int full_search(kd_pos start, kd_pos goal, int max_expansions, int max_steps, Cost &&cost, Corner &&corner,
                kd_pos *first, int *steps, int *expanded) {
    Search &s = search_state;
    if (++s.cur == 0) {
        for (Cell &c : s.cell) c.stamp = 0;
        s.cur = 1;
    }
    s.heap_n = 0;
    const uint16_t cur = s.cur;
    Cell *const cells = s.cell;
    const int sx = kd_pos_x(start), sy = kd_pos_y(start);
    const int gx = kd_pos_x(goal), gy = kd_pos_y(goal);
    const int ox = sx - KD_PATH_RADIUS, oy = sy - KD_PATH_RADIUS;
    const int si = KD_PATH_RADIUS * kSide + KD_PATH_RADIUS, gi = (gy - oy) * kSide + (gx - ox);
    // The tiles beside a diagonal were touched earlier in the same expansion
    // (the straight steps come first), so their stamps are current.
    auto cuts = [&](int i, int x, int y) {
        Cell *c = &cells[i];
        if (!(c->bits & CELL_ASKED)) c->bits |= (uint8_t)(CELL_ASKED | (corner(x, y) ? CELL_CORNER : 0));
        return (c->bits & CELL_CORNER) != 0;
    };
    touch(&s, si);
    touch(&s, gi);
    heap_push(&s, (uint16_t)cheb(sx, sy, gx, gy), (uint16_t)si);
    const int wgx = gx - ox, wgy = gy - oy;
    int expansions = 0;
    while (s.heap_n > 0) {
        const int ti = heap_pop(&s).tile;
        Cell *tc = &cells[ti];
        if (tc->bits & CELL_CLOSED) continue;
        tc->bits |= CELL_CLOSED;
        if (ti == gi) {
            int ci = gi;
            for (;;) {
                int pi = ci - nstep[(cells[ci].bits & CELL_PARENT) - 1];
                if (pi == si) break;
                ci = pi;
            }
            if (first) *first = kd_pos_make(ox + ci % kSide, oy + ci / kSide);
            if (steps) *steps = tc->steps;
            if (expanded) *expanded = expansions;
            return tc->cost;
        }
        if (++expansions > max_expansions) return -1;
        if (tc->steps >= max_steps) continue;
        const int wx = ti % kSide, wy = ti / kSide;
        const bool edge = (unsigned)(wx - 1) >= (unsigned)(kSide - 2) || (unsigned)(wy - 1) >= (unsigned)(kSide - 2);
        const int tx = ox + wx, ty = oy + wy;
        const int tcost = tc->cost;
        const uint8_t nsteps = (uint8_t)(tc->steps + 1);
        // One neighbour, its step known when compiled; false stops the search.
        auto visit = [&]<int n>() -> bool {
            constexpr int ddx = n == 1 || n == 4 || n == 5 ? 1 : (n == 3 || n == 6 || n == 7 ? -1 : 0);
            constexpr int ddy = n == 2 || n == 5 || n == 6 ? 1 : (n == 0 || n == 4 || n == 7 ? -1 : 0);
            constexpr int step = ddy * kSide + ddx;
            if (edge) {
                int nx = wx + ddx, ny = wy + ddy;
                if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) return true;
            }
            // The start is the first tile closed, so it is never entered again.
            const int ni = ti + step;
            Cell *nc = &cells[ni];
            if (nc->stamp != cur) *nc = Cell{cur, 0, -1, 0, 0};
            else if (nc->bits & CELL_CLOSED) return true;
            int c = nc->enter;
            if (c < 0) c = nc->enter = (int16_t)kd_clamp(cost(tx + ddx, ty + ddy), 0, 32767);
            if (c <= 0) {
                // The goal itself can always be entered, at cost 1.
                if (ni != gi) return true;
                c = 1;
            }
            // A diagonal cuts past the tile beside it in x or the one in y;
            // both lie inside the window since the start and end do.
            if constexpr (n >= 4) {
                if (!cuts(ti + ddx, tx + ddx, ty) && !cuts(ti + ddy * kSide, tx, ty + ddy)) return true;
            }
            int nc_cost = c + tcost;
            if (nc_cost > 60000) return true;
            if ((nc->bits & CELL_PARENT) && nc->cost <= nc_cost) return true;
            nc->bits = (uint8_t)((nc->bits & ~CELL_PARENT) | (n + 1));
            nc->cost = (uint16_t)nc_cost;
            nc->steps = nsteps;
            int pri = kd_min(65535, nc_cost + cheb(wx + ddx, wy + ddy, wgx, wgy));
            return heap_push(&s, (uint16_t)pri, (uint16_t)ni);
        };
        // Neighbour order: N, E, S, W, then NE, SE, SW, NW.
        if (!visit.template operator()<0>() || !visit.template operator()<1>() || !visit.template operator()<2>() ||
            !visit.template operator()<3>() || !visit.template operator()<4>() || !visit.template operator()<5>() ||
            !visit.template operator()<6>() || !visit.template operator()<7>())
            return -1;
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

// Walks the patch of a goal offset a row at a time, top down, handing each
// row that holds tiles to row (y, lo, hi); stops early when that says no.
template <class Row>
bool patch_rows(int dx, int dy, Row &&row) {
    const int r = KD_PATH_RADIUS;
    const int d = kd_max(kd_abs(dx), kd_abs(dy));
    // The band spans the rows where |y| + |dy - y| <= d.
    const int b0 = -((d - dy) / 2), b1 = (dy + d) / 2;
    auto band = [&](int y, int *lo, int *hi) {
        if (y < b0 || y > b1 || !band_row(dx, dy, d, y, lo, hi)) {
            *lo = 99;
            *hi = -99;
        }
    };
    // The band's rows above, at and below the patch row in hand.
    int lo[3], hi[3];
    const int y0 = kd_max(b0 - 1, -r), y1 = kd_min(b1 + 1, r);
    band(y0 - 1, &lo[0], &hi[0]);
    band(y0, &lo[1], &hi[1]);
    for (int y = y0; y <= y1; y++) {
        band(y + 1, &lo[2], &hi[2]);
        int plo = kd_max(kd_min(kd_min(lo[0], lo[1]), lo[2]) - 1, -r);
        int phi = kd_min(kd_max(kd_max(hi[0], hi[1]), hi[2]) + 1, r);
        if (plo <= phi && !row(y, plo, phi)) return false;
        lo[0] = lo[1], hi[0] = hi[1];
        lo[1] = lo[2], hi[1] = hi[2];
    }
    return true;
}

void patch_make(int dx, int dy, Patch *p) {
    p->y0 = KD_PATH_RADIUS + 1;
    p->y1 = -KD_PATH_RADIUS - 1;
    for (int i = 0; i < KD_PATH_SIDE; i++) {
        p->lo[i] = 1;
        p->hi[i] = 0;
    }
    patch_rows(dx, dy, [&](int y, int lo, int hi) {
        p->y0 = kd_min(p->y0, y);
        p->y1 = kd_max(p->y1, y);
        p->lo[y + KD_PATH_RADIUS] = (int8_t)lo;
        p->hi[y + KD_PATH_RADIUS] = (int8_t)hi;
        return true;
    });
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

const OpenAnswer *open_answer(int dx, int dy) {
    OpenAnswer *a = &open_answers[(dy + KD_PATH_RADIUS) * KD_PATH_SIDE + dx + KD_PATH_RADIUS];
    if (a->known) return a;
    a->known = true;
    Patch p;
    patch_make(dx, dy, &p);
    const int sx = 1000, sy = 1000;
    // The empty field: every tile costs 1 and lets a diagonal past. It notes
    // any question about a tile outside the patch, or about the start's cost.
    bool strayed = false;
    auto probe_cost = [&](int x, int y) {
        if ((x == sx && y == sy) || !patch_has(&p, x - sx, y - sy)) strayed = true;
        return 1;
    };
    auto probe_corner = [&](int x, int y) {
        if (!patch_has(&p, x - sx, y - sy)) strayed = true;
        return true;
    };
    kd_pos first = kd_pos_make(sx, sy);
    int steps = 0, expanded = 0;
    int d = kd_max(kd_abs(dx), kd_abs(dy));
    int r = full_search(kd_pos_make(sx, sy), kd_pos_make(sx + dx, sy + dy), kCells, KD_PATH_MAX_STEPS, probe_cost,
                        probe_corner, &first, &steps, &expanded);
    int fx = kd_pos_x(first) - sx, fy = kd_pos_y(first) - sy;
    for (int n = 0; n < 8; n++)
        if (ndx[n] == fx && ndy[n] == fy) a->dir = (uint8_t)n;
    a->expanded = (uint16_t)expanded;
    a->usable = !strayed && r == d && steps == d && kd_max(kd_abs(fx), kd_abs(fy)) == 1;
    return a;
}

bool quick_allowed = true;
KdPathStats path_stats;

// The early answer, if this search is one the empty field settles. `row_plain`
// (x0, x1, y) says whether every tile of a run of one row costs exactly 1 and
// passes the corner test; the start and the goal are tried apart, since the
// start's own cost is never asked and the goal is entered at 1 even when it is
// blocked.
template <class Cost, class Corner, class RowPlain>
bool open_ground(int sx, int sy, int gx, int gy, int max_expansions, int max_steps, Cost &&cost, Corner &&corner,
                 RowPlain &&row_plain, int *result, kd_pos *first, int *steps) {
    int dx = gx - sx, dy = gy - sy;
    int d = kd_max(kd_abs(dx), kd_abs(dy));
    if (d > max_steps) return false;
    const OpenAnswer *a = open_answer(dx, dy);
    if (!a->usable) return false;
    if (cost(gx, gy) > 1) return false;
    if (!corner(gx, gy) || !corner(sx, sy)) return false;
    bool plain = patch_rows(dx, dy, [&](int y, int lo, int hi) {
        // The start and the goal were tried above; leave them out of their rows.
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
        return x > hi || row_plain(sx + x, sx + hi, sy + y);
    });
    if (!plain) return false;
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
template <class Cost, class Corner, class RowPlain>
int search(kd_pos start, kd_pos goal, int max_expansions, int max_steps, Cost &&cost, Corner &&corner,
           RowPlain &&row_plain, kd_pos *first, int *steps) {
    if (first) *first = start;
    if (steps) *steps = 0;
    if (start == goal) return 0;
    int sx = kd_pos_x(start), sy = kd_pos_y(start);
    int gx = kd_pos_x(goal), gy = kd_pos_y(goal);
    if (kd_abs(gx - sx) > KD_PATH_RADIUS || kd_abs(gy - sy) > KD_PATH_RADIUS) return -1;
    if (max_steps <= 0 || max_steps > KD_PATH_MAX_STEPS) max_steps = KD_PATH_MAX_STEPS;
    int r;
    if (quick_allowed &&
        open_ground(sx, sy, gx, gy, max_expansions, max_steps, cost, corner, row_plain, &r, first, steps)) {
        path_stats.quick++;
        return r;
    }
    path_stats.full++;
    return full_search(start, goal, max_expansions, max_steps, cost, corner, first, steps, nullptr);
}

// Every tile of a run of one row costs exactly 1 and lets a diagonal past,
// asked tile by tile.
template <class Cost, class Corner>
auto each_plain(Cost &cost, Corner &corner) {
    return [&](int x0, int x1, int y) {
        for (int x = x0; x <= x1; x++)
            if (cost(x, y) != 1 || !corner(x, y)) return false;
        return true;
    };
}

}  // namespace

void kd_path_set_quick(bool on) { quick_allowed = on; }

KdPathStats kd_path_stats(void) { return path_stats; }

int kd_path_search(kd_pos start, kd_pos goal, int max_expansions, int max_steps, KdPathCost cost,
                   KdPathCorner corner, void *ctx, kd_pos *first, int *steps) {
    auto enter = [&](int x, int y) { return cost(x, y, ctx); };
    auto cut = [&](int x, int y) { return !corner || corner(x, y, ctx); };
    return search(start, goal, max_expansions, max_steps, enter, cut, each_plain(enter, cut), first, steps);
}

namespace {

struct MapCtx {
    const MapInstance *m;
    KdPathBlock block;
    void *block_ctx;
};

inline int map_cost(const MapCtx *c, int x, int y) {
    if (!kd_map_walkable(c->m, x, y)) return 0;
    if (c->block && c->block(x, y, c->block_ctx)) return 0;
    int k = kd_terrain_defs[kd_map_terrain(c->m, x, y)].cost;
    return k < 1 ? 1 : k;
}

// Ground that costs exactly 1 to enter, per terrain: for the map-only search,
// for walkers (who also shun hazards) and for fliers (who pay 1 anywhere); and
// the objects that never block, whatever their state.
struct PlainGround {
    bool map[KD_T_COUNT];
    bool walker[KD_T_COUNT];
    bool flier[KD_T_COUNT];  // walkable at all
    bool open_object[256];
    uint8_t walk_cost[KD_T_COUNT];  // what a walker pays: at least 1, and 8 more on hazards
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
            t.walk_cost[i] = (uint8_t)(kd_max(1, d->cost) + ((d->flags & KD_TF_HAZARD) ? 8 : 0));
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
    auto enter = [&](int x, int y) { return map_cost(&c, x, y); };
    auto cut = [&](int x, int y) { return map_cost(&c, x, y) > 0; };
    auto row_plain = [&](int x0, int x1, int y) { return map_row_plain(&c, x0, x1, y); };
    int r = search(start, goal, kCells, max_steps, enter, cut, row_plain, first, &steps);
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
    bool ordinary;  // neither large nor a swimmer
    bool flies;
    bool shun_hurt;  // the party's own walk: ground it knows to hurt is no way at all
    const PlainGround *pg;
    uint8_t occ[kCells];
};

// Ground that hurts whoever walks on it without shoes or a hide: hot ground,
// stinging plants, the breathing steam flats, once the party has seen it.
bool known_hurt(const GameCtx *c, int x, int y) {
    if (!kd_map_inside(c->m, x, y) || !kd_map_seen(c->m, x, y)) return false;
    int t = kd_map_terrain(c->m, x, y);
    const TerrainDef *d = &kd_terrain_defs[t];
    return t == KD_T_STEAM_FLAT || ((d->flags & KD_TF_HAZARD) && d->hazard > 0);
}

int occupancy(const GameCtx *c, int x, int y) {
    int wx = x - c->ox, wy = y - c->oy;
    if (wx < 0 || wy < 0 || wx >= KD_PATH_SIDE || wy >= KD_PATH_SIDE) return 0;
    return c->occ[wy * KD_PATH_SIDE + wx];
}

// Plain ground with nothing on it, for a walker of ordinary build: the common
// case of every search, answered without the full passability rules.
inline bool plain_ground(const GameCtx *c, int x, int y) {
    const MapInstance *m = c->m;
    if (!c->ordinary || !kd_map_inside(m, x, y)) return false;
    int i = y * m->w + x;
    if (m->object[i]) return false;
    return (kd_terrain_defs[m->terrain[i]].flags & KD_TF_WALKABLE) != 0;
}

int game_cost_rules(const GameCtx *c, int x, int y) {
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
    return c->pg->walk_cost[kd_map_terrain(m, x, y)] + extra;
}

// The cost of entering a tile. Open ground with nobody on it, the bulk of
// every search, is read straight off the tables; the rest goes by the rules.
inline int game_cost(const GameCtx *c, int x, int y) {
    const MapInstance *m = c->m;
    if (c->shun_hurt && known_hurt(c, x, y)) return 0;
    if (c->ordinary && kd_map_inside(m, x, y)) {
        int i = y * m->w + x, t = m->terrain[i];
        // Every tile a search asks about lies inside its window.
        if (!m->object[i] && c->pg->flier[t] && !c->occ[(y - c->oy) * KD_PATH_SIDE + (x - c->ox)])
            return c->flies ? 1 : c->pg->walk_cost[t];
    }
    return game_cost_rules(c, x, y);
}

inline bool game_corner(const GameCtx *c, int x, int y) {
    return plain_ground(c, x, y) || kd_map_passable(c->g, c->map, x, y, c->e);
}

// A run of one row that a walker of ordinary build crosses at 1 a tile with
// nobody in the way: plain ground, nothing blocking and no being on it.
bool game_row_plain(const GameCtx *c, int x0, int x1, int y) {
    const MapInstance *m = c->m;
    if (!kd_map_inside(m, x0, y) || !kd_map_inside(m, x1, y)) return false;
    const PlainGround &pg = *c->pg;
    const bool *plain = c->flies ? pg.flier : pg.walker;
    const uint8_t *ter = m->terrain + (size_t)y * m->w, *obj = m->object + (size_t)y * m->w;
    const uint8_t *occ = c->occ + (y - c->oy) * KD_PATH_SIDE + (x0 - c->ox);
    for (int x = x0; x <= x1; x++) {
        if (!plain[ter[x]] || occ[x - x0]) return false;
        if (obj[x] && !object_open(pg, m, obj[x], x, y)) return false;
    }
    return true;
}

}  // namespace

namespace {

int game_path_step(const Game *g, const Entity *e, kd_pos goal, kd_pos *first, bool shun_hurt) {
    if (first && e) *first = e->pos;
    if (!g || !e) return -1;
    if (e->pos == goal) return 0;
    static GameCtx c;
    c.shun_hurt = shun_hurt;
    c.g = g;
    c.e = e;
    c.map = e->map;
    c.m = kd_game_map_at(g, e->map);
    c.ox = kd_pos_x(e->pos) - KD_PATH_RADIUS;
    c.oy = kd_pos_y(e->pos) - KD_PATH_RADIUS;
    c.ordinary = !(e->flags & (KD_EF_LARGE | KD_EF_SWIMS));
    c.flies = (e->flags & KD_EF_FLIES) != 0;
    c.pg = &plain_ground_table();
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
    auto enter = [&](int x, int y) { return game_cost(&c, x, y); };
    auto cut = [&](int x, int y) { return game_corner(&c, x, y); };
    if (c.ordinary && !shun_hurt) {
        auto row_plain = [&](int x0, int x1, int y) { return game_row_plain(&c, x0, x1, y); };
        r = search(e->pos, goal, 600, KD_PATH_MAX_STEPS, enter, cut, row_plain, &step, &steps);
    } else {
        r = search(e->pos, goal, 600, KD_PATH_MAX_STEPS, enter, cut, each_plain(enter, cut), &step, &steps);
    }
    if (r > 0) {
        if (first) *first = step;
        return r;
    }
    if (shun_hurt) return -1;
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

}  // namespace

int kd_game_path_step(const Game *g, const Entity *e, kd_pos goal, kd_pos *first) {
    return game_path_step(g, e, goal, first, false);
}

int kd_game_walk_step(const Game *g, const Entity *e, kd_pos goal, kd_pos *first) {
    // Round the ground the party knows to hurt when there is a way round within
    // reach; across it only when there is none (or the goal itself lies on it).
    int r = game_path_step(g, e, goal, first, true);
    if (r >= 0) return r;
    return game_path_step(g, e, goal, first, false);
}
