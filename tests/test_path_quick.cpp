// Path finding answers a search across open ground from what the whole search
// once did on an empty field. These cases run both on the same ground, with
// random obstacles, beings, limits and ends, and every value a caller reads
// must agree.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_people.h"
#include "content/kd_world.h"
#include "rules/kd_newgame.h"
#include "rules/kd_path.h"
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace {

struct Answer {
    int result;
    kd_pos first;
    int steps;
    bool operator==(const Answer &o) const { return result == o.result && first == o.first && steps == o.steps; }
};

std::ostream &operator<<(std::ostream &os, const Answer &a) {
    return os << "result " << a.result << " first (" << kd_pos_x(a.first) << ", " << kd_pos_y(a.first) << ") steps "
              << a.steps;
}

std::string where(kd_pos start, kd_pos goal) {
    return "from (" + std::to_string(kd_pos_x(start)) + ", " + std::to_string(kd_pos_y(start)) + ") to (" +
           std::to_string(kd_pos_x(goal)) + ", " + std::to_string(kd_pos_y(goal)) + ")";
}

// The search as the game first had it, written out plainly: a binary heap of
// (priority, tile) that pops ties as its sifting leaves them, fresh arrays for
// every search. The game's own search must answer exactly as this one does.
struct Reference {
    enum { R = KD_PATH_RADIUS, SIDE = KD_PATH_SIDE, CELLS = SIDE * SIDE, HEAP = 12995 };
    uint8_t closed[CELLS] = {}, parent[CELLS] = {};
    int cost[CELLS] = {}, steps[CELLS] = {};
    uint16_t pri[HEAP + 1], tile[HEAP + 1];
    int n = 0;

    bool push(int p, int t) {
        if (n >= HEAP) return false;
        int i = n++;
        pri[i] = (uint16_t)p;
        tile[i] = (uint16_t)t;
        while (i > 0 && pri[i] < pri[(i - 1) / 2]) {
            std::swap(pri[i], pri[(i - 1) / 2]);
            std::swap(tile[i], tile[(i - 1) / 2]);
            i = (i - 1) / 2;
        }
        return true;
    }
    int pop() {
        int top = tile[0];
        n--;
        uint16_t mp = pri[n], mt = tile[n];
        int i = 0;
        for (;;) {
            int l = 2 * i + 1, r = l + 1;
            if (l >= n) break;
            int c = (r < n && pri[r] < pri[l]) ? r : l;
            if (!(pri[c] < mp)) break;
            pri[i] = pri[c];
            tile[i] = tile[c];
            i = c;
        }
        if (n > 0) {
            pri[i] = mp;
            tile[i] = mt;
        }
        return top;
    }

    int search(kd_pos start, kd_pos goal, int max_exp, int max_steps, KdPathCost costf, KdPathCorner cornerf,
               void *ctx, kd_pos *first, int *out_steps) {
        static const int dx[8] = {0, 1, 0, -1, 1, 1, -1, -1}, dy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
        *first = start;
        *out_steps = 0;
        if (start == goal) return 0;
        int sx = kd_pos_x(start), sy = kd_pos_y(start), gx = kd_pos_x(goal), gy = kd_pos_y(goal);
        if (std::abs(gx - sx) > R || std::abs(gy - sy) > R) return -1;
        if (max_steps <= 0 || max_steps > KD_PATH_MAX_STEPS) max_steps = KD_PATH_MAX_STEPS;
        int ox = sx - R, oy = sy - R;
        auto at = [&](int x, int y) { return (y - oy) * SIDE + (x - ox); };
        auto inside = [&](int x, int y) { return x >= ox && y >= oy && x < ox + SIDE && y < oy + SIDE; };
        auto cheb = [&](int x, int y) { return std::max(std::abs(gx - x), std::abs(gy - y)); };
        int si = at(sx, sy), gi = at(gx, gy), expansions = 0;
        push(cheb(sx, sy), si);
        while (n > 0) {
            int t = pop();
            if (closed[t]) continue;
            closed[t] = 1;
            int tx = ox + t % SIDE, ty = oy + t / SIDE;
            if (t == gi) {
                int c = gi;
                for (;;) {
                    int d = parent[c] - 1;
                    int p = at(ox + c % SIDE - dx[d], oy + c / SIDE - dy[d]);
                    if (p == si) break;
                    c = p;
                }
                *first = kd_pos_make(ox + c % SIDE, oy + c / SIDE);
                *out_steps = steps[gi];
                return cost[gi];
            }
            if (++expansions > max_exp) return -1;
            if (steps[t] >= max_steps) continue;
            for (int k = 0; k < 8; k++) {
                int nx = tx + dx[k], ny = ty + dy[k];
                if (!inside(nx, ny)) continue;
                int ni = at(nx, ny);
                if (closed[ni] || ni == si) continue;
                int c = std::clamp(costf(nx, ny, ctx), 0, 32767);
                if (c == 0) {
                    if (ni != gi) continue;
                    c = 1;
                }
                if (k >= 4 && cornerf && !cornerf(tx + dx[k], ty, ctx) && !cornerf(tx, ty + dy[k], ctx)) continue;
                int nc = c + cost[t];
                if (nc > 60000) continue;
                if (parent[ni] && cost[ni] <= nc) continue;
                parent[ni] = (uint8_t)(k + 1);
                cost[ni] = nc;
                steps[ni] = steps[t] + 1;
                if (!push(std::min(65535, nc + cheb(nx, ny)), ni)) return -1;
            }
        }
        return -1;
    }
};

// Runs f once walking the whole search and once allowing the early answer.
template <class F>
void both(F f, Answer *full, Answer *quick) {
    kd_path_set_quick(false);
    *full = f();
    kd_path_set_quick(true);
    *quick = f();
}

uint64_t quick_count() { return kd_path_stats().quick; }

struct Rand {
    std::mt19937 r;
    explicit Rand(unsigned seed) : r(seed) {}
    int below(int n) { return (int)(r() % (unsigned)n); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool per_mille(int p) { return below(1000) < p; }
};

// Ground for the bare search: a cost and a corner answer per tile, read
// through the callbacks; beyond the edge nothing passes.
struct Ground {
    enum { W = 100 };
    int cost[W * W];
    bool corner[W * W];
    void fill_open() {
        for (int i = 0; i < W * W; i++) {
            cost[i] = 1;
            corner[i] = true;
        }
    }
};

int ground_cost(int x, int y, void *ctx) {
    Ground *g = (Ground *)ctx;
    if (x < 0 || y < 0 || x >= Ground::W || y >= Ground::W) return 0;
    return g->cost[y * Ground::W + x];
}

bool ground_corner(int x, int y, void *ctx) {
    Ground *g = (Ground *)ctx;
    if (x < 0 || y < 0 || x >= Ground::W || y >= Ground::W) return false;
    return g->corner[y * Ground::W + x];
}

Answer bare(Ground *gr, kd_pos start, kd_pos goal, int max_exp, int max_steps, bool corner) {
    Answer a = {0, kd_pos_nowhere(), -7};
    a.result = kd_path_search(start, goal, max_exp, max_steps, ground_cost, corner ? ground_corner : nullptr, gr,
                              &a.first, &a.steps);
    return a;
}

Answer reference(Ground *gr, kd_pos start, kd_pos goal, int max_exp, int max_steps, bool corner) {
    auto ref = std::make_unique<Reference>();
    Answer a = {0, kd_pos_nowhere(), -7};
    a.result = ref->search(start, goal, max_exp, max_steps, ground_cost, corner ? ground_corner : nullptr, gr,
                           &a.first, &a.steps);
    return a;
}

// Every goal in the window of an empty field, under limits that let the search
// finish, stop it short of steps, or run out of expansions part way.
TEST(PathQuick, EveryOffsetOfAnEmptyField) {
    static Ground gr;
    gr.fill_open();
    const kd_pos start = kd_pos_make(50, 50);
    const int limits[][2] = {{3249, 0}, {600, 114}, {40, 12}, {100, 28}, {0, 0}};
    uint64_t before = quick_count();
    for (const auto &lim : limits)
        for (int dy = -29; dy <= 29; dy++)
            for (int dx = -29; dx <= 29; dx++) {
                kd_pos goal = kd_pos_make(50 + dx, 50 + dy);
                Answer full, quick;
                both([&] { return bare(&gr, start, goal, lim[0], lim[1], true); }, &full, &quick);
                ASSERT_EQ(reference(&gr, start, goal, lim[0], lim[1], true), full) << where(start, goal);
                ASSERT_EQ(full, quick) << where(start, goal) << " limits " << lim[0] << ", " << lim[1];
            }
    // Most of them never walked the heap.
    EXPECT_GT(quick_count() - before, 5u * 57 * 57 / 2);
}

// Random ground: walls, dear tiles, tiles that block a corner only, fences that
// stop a step but let a diagonal past, a cost the search clamps; from sparse to
// crowded, so some searches are answered early and some go round.
TEST(PathQuick, RandomGroundBareSearch) {
    static Ground gr;
    Rand rnd(20240611);
    const int density[] = {0, 0, 1, 2, 4, 8, 30, 150};
    const int exp_limits[] = {0, 1, 5, 20, 60, 150, 300, 450, 600, 3249};
    uint64_t before = quick_count();
    int cases = 0;
    for (int trial = 0; trial < 6000; trial++) {
        int dens = density[trial % 8];
        gr.fill_open();
        for (int i = 0; i < Ground::W * Ground::W; i++) {
            if (!rnd.per_mille(dens)) continue;
            switch (rnd.below(6)) {
            case 0: gr.cost[i] = 0; gr.corner[i] = false; break;
            case 1: gr.cost[i] = 0; gr.corner[i] = true; break;
            case 2: gr.cost[i] = rnd.range(2, 9); break;
            case 3: gr.corner[i] = false; break;
            case 4: gr.cost[i] = -rnd.range(1, 3); break;
            default: gr.cost[i] = 40000; break;
            }
        }
        kd_pos start = kd_pos_make(rnd.range(30, 69), rnd.range(30, 69));
        int sx = kd_pos_x(start), sy = kd_pos_y(start);
        kd_pos goal;
        switch (rnd.below(10)) {
        case 0: goal = start; break;
        case 1: goal = kd_pos_make(sx + rnd.range(-30, 30), sy + rnd.range(-30, 30)); break;
        case 2: goal = kd_pos_make(sx + rnd.range(-3, 3), sy + rnd.range(-3, 3)); break;
        default: goal = kd_pos_make(sx + rnd.range(-28, 28), sy + rnd.range(-28, 28)); break;
        }
        int gi = kd_pos_y(goal) * Ground::W + kd_pos_x(goal);
        if (rnd.below(4) == 0 && gi >= 0 && gi < Ground::W * Ground::W) gr.cost[gi] = rnd.range(-1, 2);
        if (rnd.below(6) == 0 && gi >= 0 && gi < Ground::W * Ground::W) gr.corner[gi] = false;
        if (rnd.below(6) == 0) gr.corner[sy * Ground::W + sx] = false;
        int max_exp = rnd.below(3) ? exp_limits[rnd.below(10)] : rnd.range(0, 700);
        int max_steps = rnd.below(2) ? 0 : rnd.range(-2, 130);
        bool corner = rnd.below(8) != 0;
        Answer full, quick;
        both([&] { return bare(&gr, start, goal, max_exp, max_steps, corner); }, &full, &quick);
        ASSERT_EQ(reference(&gr, start, goal, max_exp, max_steps, corner), full) << where(start, goal) << " trial "
                                                                                  << trial;
        ASSERT_EQ(full, quick) << where(start, goal) << " trial " << trial << " limits " << max_exp << ", "
                               << max_steps;
        cases++;
    }
    EXPECT_EQ(cases, 6000);
    EXPECT_GT(quick_count() - before, 600u) << "the early answer should settle a fair share";
}

// The callers may leave out where the answers go.
TEST(PathQuick, NoPlaceForTheAnswers) {
    static Ground gr;
    gr.fill_open();
    EXPECT_EQ(kd_path_search(kd_pos_make(40, 40), kd_pos_make(52, 47), 600, 0, ground_cost, ground_corner, &gr,
                             nullptr, nullptr),
              12);
    kd_pos first;
    EXPECT_EQ(kd_path_search(kd_pos_make(40, 40), kd_pos_make(52, 47), 600, 0, ground_cost, ground_corner, &gr, &first,
                             nullptr),
              12);
    EXPECT_EQ(kd_dist(first, kd_pos_make(40, 40)), 1);
}

// Terrain and objects drawn from the whole tables, mostly plain grass.
void scatter(Rand &rnd, MapInstance *m, int x0, int y0, int x1, int y1, int dens) {
    const int soft[] = {KD_O_FERN, KD_O_FERN, KD_O_TREE_FOREST, KD_O_DOOR};
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
            kd_map_set_object(m, x, y, KD_O_NONE, 0);
            if (rnd.per_mille(dens)) kd_map_set_terrain(m, x, y, rnd.range(0, KD_T_COUNT - 1));
            if (rnd.per_mille(dens)) {
                int o = rnd.below(3) ? soft[rnd.below(4)] : rnd.range(1, KD_O_COUNT - 1);
                const int states[] = {0, KD_OS_OPEN, KD_OS_LOCKED, KD_OS_GONE};
                kd_map_set_object(m, x, y, o, states[rnd.below(4)]);
            }
        }
}

struct Veto {
    unsigned salt;
    int dens;
};

bool veto(int x, int y, void *ctx) {
    Veto *v = (Veto *)ctx;
    return (kd_hash3(x, y, v->salt) % 1000) < (unsigned)v->dens;
}

// The map-only search: terrain, objects, a caller's veto and step limits.
TEST(PathQuick, RandomGroundMapSearch) {
    GamePtr g{kd_game_alloc(5)};
    ASSERT_NE(g, nullptr);
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    Rand rnd(77);
    const int density[] = {0, 1, 3, 6, 15, 60};
    uint64_t before = quick_count();
    for (int trial = 0; trial < 3000; trial++) {
        int dens = density[trial % 6];
        int sx = rnd.range(2, 189), sy = rnd.range(2, 189);
        scatter(rnd, m, kd_max(0, sx - 30), kd_max(0, sy - 30), kd_min(m->w - 1, sx + 30), kd_min(m->h - 1, sy + 30),
                dens);
        kd_pos start = kd_pos_make(sx, sy);
        kd_pos goal = rnd.below(12) ? kd_pos_make(sx + rnd.range(-28, 28), sy + rnd.range(-28, 28)) : start;
        Veto v = {(unsigned)trial, rnd.below(3) ? 0 : dens};
        bool with_veto = rnd.below(2);
        int max_steps = rnd.below(2) ? 0 : rnd.range(1, 60);
        auto run = [&] {
            Answer a = {0, kd_pos_nowhere(), 0};
            a.result = kd_path_first_step(m, start, goal, max_steps, with_veto ? veto : nullptr, &v, &a.first);
            return a;
        };
        Answer full, quick;
        both(run, &full, &quick);
        ASSERT_EQ(full, quick) << where(start, goal) << " trial " << trial << " max steps " << max_steps;
    }
    EXPECT_GT(quick_count() - before, 300u);
}

// The game-aware search: walkers of every build, other beings standing about
// (asleep, dead, hidden, in the party or not), goals on a being's tile.
TEST(PathQuick, RandomGroundGameSearch) {
    GamePtr g{kd_game_alloc(6)};
    ASSERT_NE(g, nullptr);
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    std::vector<Entity *> beings;
    for (int i = 0; i < 4; i++) {
        kd_eid id = kd_entity_spawn_person(g.get(), KD_N_HERO, KD_MAP_OVERWORLD, kd_pos_make(5 + i, 5));
        ASSERT_TRUE(kd_party_add(g.get(), id));
        beings.push_back(kd_entity_get(g.get(), id));
    }
    for (int i = 0; i < 10; i++) {
        kd_eid id = kd_entity_spawn_creature(g.get(), KD_C_TUSKER_BOAR, KD_MAP_OVERWORLD, kd_pos_make(5 + i, 7));
        ASSERT_NE(id, KD_EID_NONE);
        beings.push_back(kd_entity_get(g.get(), id));
    }
    Rand rnd(4242);
    const int density[] = {0, 0, 1, 3, 8, 40};
    const unsigned builds[] = {0, 0, 0, KD_EF_FLIES, KD_EF_SWIMS, KD_EF_LARGE, KD_EF_FLIES | KD_EF_SWIMS};
    uint64_t before = quick_count();
    for (int trial = 0; trial < 3000; trial++) {
        int dens = density[trial % 6];
        int sx = rnd.range(2, 189), sy = rnd.range(2, 189);
        scatter(rnd, m, kd_max(0, sx - 30), kd_max(0, sy - 30), kd_min(m->w - 1, sx + 30), kd_min(m->h - 1, sy + 30),
                dens);
        Entity *walker = beings[rnd.below((int)beings.size())];
        const unsigned keep = KD_EF_PARTY;
        for (Entity *o : beings) {
            o->flags &= keep;
            o->status = 0;
            o->map = KD_MAP_OVERWORLD;
            // Most stand far off; a few near the walker, where they count.
            int near = dens == 0 ? 1 : 60;
            if (rnd.per_mille(near * 5)) o->pos = kd_pos_make(sx + rnd.range(-20, 20), sy + rnd.range(-20, 20));
            else o->pos = kd_pos_make(rnd.range(0, 191), rnd.range(0, 191));
            if (rnd.below(10) == 0) o->flags |= KD_EF_DEAD;
            if (rnd.below(10) == 0) o->flags |= KD_EF_HIDDEN;
            if (rnd.below(8) == 0) o->status |= KD_ST_BIT(KD_ST_ASLEEP);
            if (rnd.below(12) == 0) o->map = KD_MAP_STARTER_CAVE;
        }
        walker->flags = (walker->flags & keep) | builds[rnd.below(7)];
        walker->map = KD_MAP_OVERWORLD;
        walker->pos = kd_pos_make(sx, sy);
        kd_pos goal;
        int pick = rnd.below(10);
        if (pick == 0) goal = walker->pos;
        else if (pick <= 3) goal = beings[rnd.below((int)beings.size())]->pos;
        else goal = kd_pos_make(sx + rnd.range(-28, 28), sy + rnd.range(-28, 28));
        auto run = [&] {
            Answer a = {0, kd_pos_nowhere(), 0};
            a.result = kd_game_path_step(g.get(), walker, goal, &a.first);
            return a;
        };
        Answer full, quick;
        both(run, &full, &quick);
        ASSERT_EQ(full, quick) << where(walker->pos, goal) << " trial " << trial << " walker flags " << walker->flags;
    }
    EXPECT_GT(quick_count() - before, 300u);
}

// Ferns, a felled tree and an open door cost a walker 1 like bare grass, so a
// field strewn with them is still answered early; a closed door or a being in
// the way sends the search round in full. Both ways the answers agree.
TEST(PathQuick, ObjectsThatDoNotBlock) {
    GamePtr g{kd_game_alloc(8)};
    ASSERT_NE(g, nullptr);
    kd_test_open_field(g.get(), KD_MAP_OVERWORLD, 0, 0, 80, 80);
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    kd_map_set_object(m, 33, 30, KD_O_FERN, 0);
    kd_map_set_object(m, 35, 31, KD_O_TREE_FOREST, KD_OS_GONE);
    kd_map_set_object(m, 36, 29, KD_O_DOOR, KD_OS_OPEN);
    kd_eid id = kd_entity_spawn_person(g.get(), KD_N_HERO, KD_MAP_OVERWORLD, kd_pos_make(28, 30));
    Entity *walker = kd_entity_get(g.get(), id);
    const kd_pos goal = kd_pos_make(40, 30);
    auto run = [&] {
        Answer a = {0, kd_pos_nowhere(), 0};
        a.result = kd_game_path_step(g.get(), walker, goal, &a.first);
        a.steps = kd_path_first_step(m, walker->pos, goal, 0, nullptr, nullptr, &a.first);
        return a;
    };
    Answer full, quick;
    uint64_t before = quick_count();
    both(run, &full, &quick);
    EXPECT_EQ(full, quick);
    EXPECT_EQ(quick.result, 12);
    EXPECT_EQ(quick_count() - before, 2u) << "both searches answered early";

    kd_map_set_state(m, 36, 29, 0);
    before = quick_count();
    both(run, &full, &quick);
    EXPECT_EQ(full, quick);
    EXPECT_EQ(quick_count(), before) << "a closed door: both searches walk in full";

    kd_map_set_state(m, 36, 29, KD_OS_OPEN);
    kd_entity_spawn_creature(g.get(), KD_C_TUSKER_BOAR, KD_MAP_OVERWORLD, kd_pos_make(34, 33));
    before = quick_count();
    both(run, &full, &quick);
    EXPECT_EQ(full, quick);
    EXPECT_EQ(quick_count() - before, 1u) << "a boar in the way stops only the game-aware search";
}

// Among the overworld's own trees, boulders and ferns, where no search is
// answered early: the map-only search must agree with the plain search above
// tile for tile, and the game-aware search (closed doors, the walker's build)
// must give the answers it gave when it was first written, folded into one
// number so that any change of a first step, a cost or a step count shows.
// The number was taken again when the brook and the deep pool below the
// Longgrass Ring were drawn into the valley (without them the search still
// gives the first number, 4879470474583446501): a change of the ground
// changes it, not only a change of the search.
struct TreeMap {
    const MapInstance *m;
};

int tree_cost(int x, int y, void *ctx) {
    const MapInstance *m = ((TreeMap *)ctx)->m;
    if (!kd_map_walkable(m, x, y)) return 0;
    return std::max(1, (int)kd_terrain_defs[kd_map_terrain(m, x, y)].cost);
}

bool tree_corner(int x, int y, void *ctx) { return tree_cost(x, y, ctx) > 0; }

TEST(PathQuick, AmongTheTrees) {
    GamePtr g{kd_game_alloc(3)};
    ASSERT_NE(g, nullptr);
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    kd_eid id = kd_entity_spawn_person(g.get(), KD_N_HERO, KD_MAP_OVERWORLD, kd_pos_make(40, 50));
    Entity *walker = kd_entity_get(g.get(), id);
    ASSERT_NE(walker, nullptr);
    TreeMap tm = {m};
    Rand rnd(9031);
    uint64_t digest = 1469598103934665603ull;
    auto fold = [&](int v) { digest = (digest ^ (uint64_t)(uint32_t)v) * 1099511628211ull; };
    int found = 0, trees = 0;
    for (int trial = 0; trial < 1500; trial++) {
        int sx = rnd.range(30, 160), sy = rnd.range(30, 160);
        kd_pos start = kd_pos_make(sx, sy);
        kd_pos goal = kd_pos_make(sx + rnd.range(-28, 28), sy + rnd.range(-28, 28));
        int max_steps = rnd.below(3) ? 0 : rnd.range(1, 40);
        Answer a = {0, kd_pos_nowhere(), 0};
        a.result = kd_path_first_step(m, start, goal, max_steps, nullptr, nullptr, &a.first);
        Answer r = {0, kd_pos_nowhere(), 0};
        {
            auto ref = std::make_unique<Reference>();
            int steps = 0;
            int rc = ref->search(start, goal, KD_PATH_SIDE * KD_PATH_SIDE, max_steps, tree_cost, tree_corner, &tm,
                                 &r.first, &steps);
            r.result = rc < 0 ? -1 : steps;
        }
        ASSERT_EQ(r, a) << where(start, goal) << " trial " << trial << " max steps " << max_steps;
        for (int y = sy - 3; y <= sy + 3; y++)
            for (int x = sx - 3; x <= sx + 3; x++) trees += kd_map_object(m, x, y) != KD_O_NONE;
        walker->flags = (walker->flags & KD_EF_PARTY) | (rnd.below(6) ? 0u : (unsigned)KD_EF_FLIES);
        walker->pos = start;
        kd_pos first = kd_pos_nowhere();
        int gr = kd_game_path_step(g.get(), walker, goal, &first);
        found += gr > 0;
        fold(gr);
        fold(kd_pos_x(first));
        fold(kd_pos_y(first));
    }
    EXPECT_GT(trees, 1500) << "the ground should be wooded";
    EXPECT_GT(found, 1000);
    EXPECT_EQ(digest, 15207695402532016378ull) << "the game-aware search answered differently among the trees";
}

}  // namespace
