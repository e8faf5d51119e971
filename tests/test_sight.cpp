// Field of view: the trim that keeps far tiles only where a fixed light falls
// must agree with the plain per-tile light rule on every tile.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_world.h"
#include "content/kd_sight.h"
#include "rules/kd_newgame.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace {


TEST(Sight, TrimAgreesWithTheLightRule) {
    // The game is freed through `GameFree` when the pointer leaves scope, even after a failed
    // `ASSERT`.
    std::unique_ptr<Game, GameFree> g(kd_game_alloc(11));
    ASSERT_NE(g, nullptr);
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    for (int seed = 1; seed <= 20; seed++) {
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 60; x++) {
                // The hash of each tile gives the same ground on every run: cliff faces on about
                // one tile in 23, lava on about one in 97 of the rest, and campfires on about one
                // in 61.
                uint32_t h = kd_hash3(x, y, (uint32_t)seed);
                int t = h % 23 == 0 ? KD_T_CLIFF_FACE : (h % 97 == 0 ? KD_T_LAVA : KD_T_SHORT_GRASS);
                kd_map_set_terrain(m, x, y, t);
                kd_map_set_object(m, x, y, h % 61 == 0 ? KD_O_CAMPFIRE : KD_O_NONE, 0);
            }
        kd_pos o = kd_pos_make(20 + seed % 20, 25 + seed % 7);
        kd_map_fov(m, o, 9, 9);  // sight 9 trims nothing: the raw field of view
        // The raw view is copied out because the next `kd_map_fov` call overwrites `m->visible`.
        std::vector<uint8_t> raw(m->visible, m->visible + m->w * m->h);
        kd_map_fov(m, o, 2, 9);
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 60; x++) {
                int dx = x - kd_pos_x(o), dy = y - kd_pos_y(o);
                // Worked: with sight 2 the near circle is dx²+dy² ≤ 2·3 = 6, so (2,1) at 5 is kept
                // but (2,2) at 8 only if lit. Any tile outside the raw view stays hidden.
                bool want = raw[y * m->w + x] && (dx * dx + dy * dy <= 6 || kd_map_lit(m, x, y));
                ASSERT_EQ(kd_map_visible(m, x, y), want) << "seed " << seed << " at " << x << "," << y;
            }
    }
}

TEST(Sight, OriginAlwaysVisibleAndNothingOutsideTheMap) {
    std::unique_ptr<Game, GameFree> g(kd_game_alloc(11));
    MapInstance *cave = kd_game_map_at(g.get(), KD_MAP_STARTER_CAVE);
    kd_map_fov(cave, kd_pos_make(0, 0), 1, 9);
    EXPECT_TRUE(kd_map_visible(cave, 0, 0));
    kd_map_fov(cave, kd_pos_make(cave->w - 1, cave->h - 1), 9, 9);
    EXPECT_TRUE(kd_map_visible(cave, cave->w - 1, cave->h - 1));
    // Column w is one past the last column. Asking about it returns false.
    EXPECT_FALSE(kd_map_visible(cave, cave->w, cave->h - 1));
}

// The shadow cast written out plainly, slopes divided tile by tile, as the
// game first had it: the game's own field of view must mark exactly the same
// tiles on pillared, walled and doored ground from any spot, to any reach.
struct PlainCast {
    const MapInstance *m;
    int ox, oy, r;
    // Holds one flag per tile, row by row, sized w·h by `run`.
    std::vector<uint8_t> seen;
    bool opaque(int x, int y) const { return kd_map_opaque(m, x, y); }
    void mark(int x, int y) {
        // Off-map tiles are dropped, so octants may run past the edges freely.
        if (kd_map_inside(m, x, y)) seen[(size_t)(y * m->w + x)] = 1;
    }
    // Casts one octant row by row between two slopes, with `start` ≥ `end`. The four factors turn
    // octant offsets (dx, dy) into map coordinates.
    void cast(int row, float start, float end, int xx, int xy, int yx, int yy) {
        if (start < end) return;
        float new_start = 0.0f;
        for (int j = row; j <= r; j++) {
            int dy = -j;
            bool blocked = false;
            for (int dx = -j; dx <= 0; dx++) {
                int x = ox + dx * xx + dy * xy, y = oy + dx * yx + dy * yy;
                // These are the slopes of the tile's two far corners. A tile wholly before `start`
                // is skipped, and once a tile lies past `end` the rest of the row is too.
                float left = ((float)dx - 0.5f) / ((float)dy + 0.5f);
                float right = ((float)dx + 0.5f) / ((float)dy - 0.5f);
                if (start < right) continue;
                if (end > left) break;
                // The reach circle is dx²+dy² ≤ r(r+1). Worked for r = 3: (-3,-1) at 10 ≤ 12 is
                // marked, (-2,-3) at 13 is not. Opaque tiles are marked too, so walls are seen.
                if (dx * dx + dy * dy <= r * (r + 1)) mark(x, y);
                bool op = opaque(x, y);
                // On entering an opaque run, the next row is cast over the open slice up to this
                // tile's left edge. When an open tile ends the run, scanning resumes from the last
                // opaque tile's right edge.
                if (blocked) {
                    if (op) new_start = right;
                    else {
                        blocked = false;
                        start = new_start;
                    }
                } else if (op && j < r) {
                    blocked = true;
                    cast(j + 1, start, left, xx, xy, yx, yy);
                    new_start = right;
                }
            }
            // A row that ends in shadow shadows the rest of this octant.
            if (blocked) break;
        }
    }
    void run() {
        // These are the eight transforms, one per octant, covering every direction around the
        // origin.
        static const int oct[8][4] = {{1, 0, 0, 1},  {0, 1, 1, 0},  {0, -1, 1, 0}, {-1, 0, 0, 1},
                                      {-1, 0, 0, -1}, {0, -1, -1, 0}, {0, 1, -1, 0}, {1, 0, 0, -1}};
        seen.assign((size_t)(m->w * m->h), 0);
        // The origin is marked directly, since every cast starts at row 1.
        mark(ox, oy);
        for (auto &o : oct) cast(1, 1.0f, 0.0f, o[0], o[1], o[2], o[3]);
    }
};

TEST(Sight, RandomGroundAgreesWithThePlainCast) {
    std::unique_ptr<Game, GameFree> g(kd_game_alloc(11));
    ASSERT_NE(g, nullptr);
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    // Kinds 0 to 4 set wall density in percent, from open ground to 60% walls. Kind 5 instead
    // places a regular grid of pillars.
    const int dens[] = {0, 3, 8, 20, 60};
    int tiles = 0;
    for (int trial = 0; trial < 400; trial++) {
        uint32_t salt = (uint32_t)trial * 7919u + 3u;
        int kind = trial % 6;
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 60; x++) {
                uint32_t h = kd_hash3(x, y, salt);
                bool wall = kind == 5 ? (x % (2 + trial % 4) == 0 && y % (2 + trial % 3) == 0)
                                      : (int)(h % 100) < dens[kind];
                kd_map_set_terrain(m, x, y, wall ? KD_T_CAVE_WALL : KD_T_SHORT_GRASS);
                // Doors and forest trees are scattered using other bits of the same hash, each
                // open or shut by one further bit.
                int o = (h >> 8) % 53 == 0 ? KD_O_DOOR : ((h >> 8) % 41 == 0 ? KD_O_TREE_FOREST : KD_O_NONE);
                kd_map_set_object(m, x, y, o, (h >> 16) % 2 ? KD_OS_OPEN : 0);
            }
        // Near the edges too, where the cast runs off the map.
        int ox = (int)(kd_hash3(trial, 1, 5) % 60), oy = (int)(kd_hash3(trial, 2, 5) % 60);
        // Reach runs from 1 to 12 across the trials.
        int reach = 1 + trial % 12;
        kd_map_fov(m, kd_pos_make(ox, oy), reach, reach);
        PlainCast pc{m, ox, oy, reach, {}};
        pc.run();
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 60; x++) {
                ASSERT_EQ(kd_map_visible(m, x, y), pc.seen[(size_t)(y * m->w + x)] != 0)
                    << "trial " << trial << " from " << ox << "," << oy << " reach " << reach << " at " << x << "," << y;
                tiles += pc.seen[(size_t)(y * m->w + x)];
            }
    }
    // Over 400 trials the plain cast must see more than 8000 tiles, so agreement is not won on
    // near-empty fields.
    EXPECT_GT(tiles, 400 * 20);
}

// Whether a tile is lit by a fixed light, against the rule spelled out with the
// map's own answers: ground that glows (lava), and lights standing on a tile
// unless they are gone; every object of the table, in every state.
TEST(Sight, FixedLightsByThePlainRule) {
    std::unique_ptr<Game, GameFree> g(kd_game_alloc(11));
    ASSERT_NE(g, nullptr);
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    const int states[] = {0, KD_OS_OPEN, KD_OS_GONE, KD_OS_LOCKED};
    int lit = 0, dark = 0;
    for (int seed = 1; seed <= 30; seed++) {
        for (int y = 0; y < 50; y++)
            for (int x = 0; x < 50; x++) {
                uint32_t h = kd_hash3(x, y, (uint32_t)seed + 100u);
                kd_map_set_terrain(m, x, y, h % 211 == 0 ? KD_T_LAVA : KD_T_SHORT_GRASS);
                // (h>>3) % (`KD_O_COUNT`-1) + 1 picks every object but none, placed on about one
                // tile in 97.
                int o = (h >> 9) % 97 == 0 ? (int)((h >> 3) % (KD_O_COUNT - 1)) + 1 : KD_O_NONE;
                kd_map_set_object(m, x, y, o, states[(h >> 20) % 4]);
            }
        // Terrain light is raised to the object's light only when the object's flags carry
        // `KD_OF_LIGHT` in its current state.
        auto reach = [&](int x, int y) {
            int r = kd_terrain_defs[kd_map_terrain(m, x, y)].light;
            if (kd_map_object_flags(m, x, y) & KD_OF_LIGHT) r = std::max(r, (int)kd_object_defs[kd_map_object(m, x, y)].light);
            return r;
        };
        // The sample tiles run from 8 to 41 in steps of 3, so the ±8 window stays within 0 to 49.
        // The rule therefore holds only if no light reaches past 8 tiles.
        for (int y = 8; y < 42; y += 3)
            for (int x = 8; x < 42; x += 3) {
                bool want = false;
                for (int sy = y - 8; sy <= y + 8; sy++)
                    for (int sx = x - 8; sx <= x + 8; sx++) {
                        int c = reach(sx, sy), dx = sx - x, dy = sy - y;
                        // Inclusive reach: a light of 3 covers (2,2) at 8 but not (3,1) at 10.
                        if (c > 0 && c * c >= dx * dx + dy * dy) want = true;
                    }
                ASSERT_EQ(kd_map_lit(m, x, y), want) << "seed " << seed << " at " << x << "," << y;
                (want ? lit : dark)++;
            }
    }
    // Both answers must occur often, so a `kd_map_lit` that always said yes or always said no
    // would fail.
    EXPECT_GT(lit, 50);
    EXPECT_GT(dark, 50);
}

}  // namespace
