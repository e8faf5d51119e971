// The devices of the Sluice Halls and the Heartglass late in the story: the
// Heart once sung awake, the Heart that waits for its song, the lever after
// the choice is made, and the Heartglass when all is done; and where a raft
// may be launched.
#include <gtest/gtest.h>
#include <string>
#include "core/kd_game.h"
#include "content/kd_items.h"
#include "content/kd_story_data.h"
#include "core/kd_map.h"
#include "rules/kd_inventory.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_newgame.h"
#include "rules/kd_hooks.h"
#include "skills/kd_skills.h"
#include "story/kd_quest.h"
#include "story/kd_story.h"
#include "verify/kd_selftest.h"
#include "verify/kd_selftest_story.h"

namespace {

TEST(LateDevices, EachAnswersForTheStoryAsItStands) {
    // Main-quest stages: 6 the watcher has yielded, 7 the lever is thrown.
    struct Case {
        const char *what;
        int stage;
        bool sung;
        int map, x, y;
        int result;
        const char *line;
    } const cases[] = {
        {"the Heart sung awake", 6, true, KD_MAP_SLUICE_HALLS, 24, 13, KD_R_FREE,
         "The Heart is awake. Light swims slowly through it, like fish under ice."},
        {"the Heart waiting for its song", 6, false, KD_MAP_SLUICE_HALLS, 24, 13, KD_R_FREE,
         "The Heart hums, but it does not wake. It is waiting for a song: invoke the Opening Song on it."},
        {"the lever after the choice", 7, true, KD_MAP_SLUICE_HALLS, 24, 8, KD_R_REFUSED,
         "The Great Lever rests in its seat. It will not move again in your lifetime."},
        {"the Heartglass when all is done", 7, true, KD_MAP_OVERWORLD, 98, 98, KD_R_FREE,
         "The two halves of the Heartglass are cool to the touch now. They hum, very softly, together."},
    };
    kd_skills_install();
    kd_story_install();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Game *g = kd_game_new(47);
        ASSERT_NE(g, nullptr);
        kd_game_set_hero(g, false, "Sael");
        kd_quest_set(g, KD_Q_MAIN, c.stage);
        kd_flag_set(g, KD_F_HEART_SUNG, c.sung);
        kd_sts_clear_map(g, c.map);
        Entity *hero = kd_sts_beside(g, c.map, c.x, c.y);
        ASSERT_EQ(hero->map, c.map);
        EXPECT_EQ(kd_sts_act(g, KD_V_USE, kd_pos_make(c.x, c.y)), c.result);
        EXPECT_TRUE(kd_st_said_lately(g, c.line, 6)) << kd_st_said(g);
        kd_game_free(g);
    }
    kd_rules_set_hooks(nullptr);
}

// A raft from the pack is launched only from the shore of open water, and
// never underground; a refused launch keeps the raft.
TEST(LateDevices, ARaftIsLaunchedOnlyBesideOpenWater) {
    kd_skills_install();
    kd_story_install();
    struct Case {
        const char *what;
        int map;
        bool water;
        int result;
        const char *line;
    } const cases[] = {
        {"in a cave", KD_MAP_STEAMHOLLOW, false, KD_R_REFUSED, "Nothing happens."},
        {"on dry land", KD_MAP_OVERWORLD, false, KD_R_REFUSED, "A raft is launched from the shore, beside open water."},
        {"on the shore", KD_MAP_OVERWORLD, true, KD_R_TURN, "Sael slides the raft into the water. Use it to cross."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Game *g = kd_game_new(53);
        ASSERT_NE(g, nullptr);
        kd_game_set_hero(g, false, "Sael");
        kd_sts_clear_map(g, c.map);
        Entity *hero = kd_sts_beside(g, c.map, 20, 24);
        ASSERT_EQ(hero->map, c.map);
        MapInstance *m = kd_game_map_at(g, c.map);
        int hx = kd_pos_x(hero->pos), hy = kd_pos_y(hero->pos);
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                if (!dx && !dy) continue;
                kd_map_set_terrain(m, hx + dx, hy + dy, c.water && dx == 1 ? KD_T_SHALLOWS : KD_T_SHORT_GRASS);
                kd_map_set_object(m, hx + dx, hy + dy, KD_O_NONE, 0);
            }
        ASSERT_GT(kd_inv_add(hero, KD_I_RAFT, 1), 0);
        EXPECT_EQ(kd_sts_act(g, KD_V_USE, hero->pos, kd_sts_slot(hero, KD_I_RAFT)), c.result);
        EXPECT_TRUE(kd_st_said_lately(g, c.line, 6)) << kd_st_said(g);
        EXPECT_EQ(kd_inv_count(hero, KD_I_RAFT), c.result == KD_R_TURN ? 0 : 1);
        kd_game_free(g);
    }
    kd_rules_set_hooks(nullptr);
}

}  // namespace
