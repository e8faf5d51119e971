// The met flags: each person's first greeting sets a flag of their own, and a
// person added to the valley later finds one without any flag a saved game
// holds moving to make room.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include "content/kd_people.h"
#include "content/kd_story_data.h"
#include "content/kd_talk_data.h"
#include "core/kd_game.h"
#include "rules/kd_newgame.h"

namespace {

// A flag a saved game of today may hold set, other than a met flag.
bool story_flag(int f) { return f > KD_F_MET_ULLA && f < KD_F_COUNT; }

TEST(MetFlags, EveryPersonHasOneTheirGreetingSets) {
    EXPECT_EQ(kd_story_met_flag(KD_N_NONE), 0);
    EXPECT_EQ(kd_story_met_flag(KD_N_HERO), 0);
    std::set<int> seen;
    for (int n = KD_N_HERO + 1; n < KD_N_COUNT; n++) {
        const NpcDef *d = kd_npc_def(n);
        ASSERT_NE(d, nullptr) << n;
        int met = kd_story_met_flag(n);
        EXPECT_TRUE(met >= 1 && met < KD_MAX_FLAGS && !story_flag(met)) << d->key << ": " << met;
        EXPECT_TRUE(seen.insert(met).second) << d->key << " shares its met flag " << met;
        // The first greeting is the one that waits for the flag and sets it.
        const TalkScript *s = d->talk ? d->talk : kd_talk_script(d->key);
        ASSERT_NE(s, nullptr) << d->key;
        bool waits = false, sets = false;
        for (int i = 0; i < s->node_count && !waits; i++) {
            const TalkNode &node = s->nodes[i];
            if (strcmp(node.keys, "@greet") != 0) continue;
            for (const TalkCond &c : node.cond) waits = waits || (c.kind == KD_CND_NOT_FLAG && c.a == met);
            for (const TalkAction &a : node.act) sets = sets || (a.kind == KD_ACT_SET_FLAG && a.a == met);
        }
        EXPECT_TRUE(waits && sets) << d->key << "'s first greeting does not wait for and set flag " << met;
    }
}

// The numbers saved games already store stay where they are.
TEST(MetFlags, SavedFlagsKeepTheirNumbers) {
    EXPECT_EQ(KD_F_MET_ELDER, 1);
    EXPECT_EQ(KD_F_MET_ULLA, 35);
    EXPECT_EQ(KD_F_KNOW_RIVER, 36);
    EXPECT_EQ(KD_F_PARLEY_HINTED, 75);
    for (int n = KD_N_ELDER; n <= KD_N_ULLA; n++) EXPECT_EQ(kd_story_met_flag(n), n - 1);
}

// People after Ulla, past the end of today's table, each get a flag that no
// saved game of today holds, until the newcomers' block is used up.
TEST(MetFlags, PeopleStillToComeHaveRoom) {
    std::set<int> seen;
    for (int n = KD_N_ULLA + 1; n <= KD_N_ULLA + (int)KD_F_MET_MORE_COUNT; n++) {
        int met = kd_story_met_flag(n);
        EXPECT_TRUE(met >= KD_F_COUNT && met >= (int)KD_F_MET_MORE && met < KD_MAX_FLAGS) << n << ": " << met;
        EXPECT_TRUE(seen.insert(met).second) << n;
    }
    EXPECT_EQ(kd_story_met_flag(KD_N_ULLA + 1), (int)KD_F_MET_MORE);
    EXPECT_EQ(kd_story_met_flag(KD_N_ULLA + (int)KD_F_MET_MORE_COUNT + 1), 0);
    // A flag of the block holds like any other.
    Game *g = kd_game_alloc(1);
    ASSERT_NE(g, nullptr);
    kd_flag_set(g, kd_story_met_flag(KD_N_ULLA + 1), true);
    EXPECT_TRUE(kd_flag(g, KD_F_MET_MORE));
    kd_game_free(g);
}

}  // namespace
