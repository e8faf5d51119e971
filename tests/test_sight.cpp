// Field of view: the trim that keeps far tiles only where a fixed light falls
// must agree with the plain per-tile light rule on every tile.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_world.h"
#include "content/kd_sight.h"
#include "rules/kd_newgame.h"
#include <memory>
#include <vector>

namespace {


TEST(Sight, TrimAgreesWithTheLightRule) {
    std::unique_ptr<Game, GameFree> g(kd_game_alloc(11));
    ASSERT_NE(g, nullptr);
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    for (int seed = 1; seed <= 20; seed++) {
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 60; x++) {
                uint32_t h = kd_hash3(x, y, (uint32_t)seed);
                int t = h % 23 == 0 ? KD_T_CLIFF_FACE : (h % 97 == 0 ? KD_T_LAVA : KD_T_SHORT_GRASS);
                kd_map_set_terrain(m, x, y, t);
                kd_map_set_object(m, x, y, h % 61 == 0 ? KD_O_CAMPFIRE : KD_O_NONE, 0);
            }
        kd_pos o = kd_pos_make(20 + seed % 20, 25 + seed % 7);
        kd_map_fov(m, o, 9, 9);  // sight 9 trims nothing: the raw field of view
        std::vector<uint8_t> raw(m->visible, m->visible + m->w * m->h);
        kd_map_fov(m, o, 2, 9);
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 60; x++) {
                int dx = x - kd_pos_x(o), dy = y - kd_pos_y(o);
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
    EXPECT_FALSE(kd_map_visible(cave, cave->w, cave->h - 1));
}

}  // namespace
