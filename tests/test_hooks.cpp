// The rules' hook table: with nothing installed every verb keeps its ordinary
// rule; an installed table answers, a null field keeps its default, and null
// puts every default back.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_log.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_newgame.h"
#include <cstring>

namespace {

int checks = 0;
void count_check(Game *) { checks++; }
int answer_talk(Game *g, Entity *, Entity *) {
    kd_log(g, KD_LK_SPEECH, "Sit by the fire.");
    return KD_R_FREE;
}

struct Hooked : ::testing::Test {
    GamePtr g{kd_game_alloc(7)};
    Entity *hero = nullptr;
    kd_eid elder = KD_EID_NONE;
    void SetUp() override {
        kd_test_open_field(g.get(), KD_MAP_OVERWORLD, 20, 20, 40, 40);
        g->minutes = 12 * 60;
        hero = kd_entity_get(g.get(), kd_entity_spawn_person(g.get(), KD_N_HERO, KD_MAP_OVERWORLD, kd_pos_make(30, 30)));
        ASSERT_TRUE(kd_party_add(g.get(), kd_entity_id(g.get(), hero)));
        elder = kd_entity_spawn_person(g.get(), KD_N_ELDER, KD_MAP_OVERWORLD, kd_pos_make(31, 30));
        kd_game_update_sight(g.get());
        checks = 0;
    }
    void TearDown() override { kd_rules_set_hooks(nullptr); }
    int talk() {
        Action a = kd_action_at(KD_V_TALK, kd_pos_make(31, 30));
        return kd_game_act(g.get(), &a);
    }
    std::string last_line() {
        const LogLine *l = kd_log_line(g.get(), 0);
        return l ? l->text : "";
    }
};

TEST_F(Hooked, WithNothingInstalledThePersonHasNothingToSay) {
    EXPECT_EQ(talk(), KD_R_REFUSED);
    EXPECT_EQ(last_line(), "Fire-Keeper has nothing to say.");
}

TEST_F(Hooked, AnInstalledTableAnswersAndNullFieldsKeepTheirDefaults) {
    RulesHooks h = {};
    h.story_check = count_check;
    h.talk = answer_talk;
    kd_rules_set_hooks(&h);
    EXPECT_EQ(talk(), KD_R_FREE);
    EXPECT_EQ(last_line(), "Sit by the fire.");
    // The watcher runs after the accepted action.
    EXPECT_EQ(checks, 1);
    // Fields left null answer as if nothing were installed.
    EXPECT_EQ(kd_story_push(g.get(), hero, kd_pos_make(31, 31)), KD_R_NOT_MINE);
    EXPECT_EQ(kd_story_use_object(g.get(), hero, kd_pos_make(31, 31)), KD_R_NOT_MINE);
    kd_game_tile_trigger(g.get(), KD_MAP_OVERWORLD, 30, 30, 2);

    kd_rules_set_hooks(nullptr);
    EXPECT_EQ(talk(), KD_R_REFUSED);
    EXPECT_EQ(checks, 1);
}

}  // namespace
