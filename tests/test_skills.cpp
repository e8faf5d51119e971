// The skills' place in the rules' hook table: installed alone they answer the
// craft and rest verbs; a later table (the story's) that leaves those fields
// empty keeps them; clearing the table brings back the rules' own refusals.
#include <gtest/gtest.h>
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_newgame.h"
#include "skills/kd_skills.h"
#include <string>

namespace {

int story_checks = 0;
void count_check(Game *) { story_checks++; }

std::string last_line(const Game *g) {
    const LogLine *l = kd_log_line(g, 0);
    return l ? l->text : "";
}

int craft_unknown(Game *g) {
    Action a = kd_action(KD_V_CRAFT);
    a.arg = 81;
    return kd_game_act(g, &a);
}

int rest_hours(Game *g, int hours) {
    Action a = kd_action(KD_V_REST);
    a.arg = (int16_t)hours;
    return kd_game_act(g, &a);
}

TEST(SkillHooks, InstalledTablesLayerAndClearingRestoresTheRefusals) {
    Game *g = kd_game_new(5);
    ASSERT_NE(g, nullptr);
    kd_skills_install();
    RulesHooks story = {};
    story.story_check = count_check;
    kd_rules_set_hooks(&story);
    // The skills' rest still answers: one hour of rest passes sixty minutes.
    uint32_t minutes = g->minutes;
    EXPECT_EQ(rest_hours(g, 1), KD_R_FREE) << last_line(g);
    EXPECT_EQ(g->minutes, minutes + 60);
    EXPECT_EQ(craft_unknown(g), KD_R_REFUSED);
    EXPECT_EQ(last_line(g), "You do not know how to make that.");
    int checks = story_checks;
    Action pass = kd_action(KD_V_PASS);
    kd_game_act(g, &pass);
    EXPECT_EQ(story_checks, checks + 1);
    // Cleared: the rules' own rest refuses even a good length, and takes no time.
    kd_rules_set_hooks(nullptr);
    minutes = g->minutes;
    EXPECT_EQ(rest_hours(g, 1), KD_R_REFUSED);
    EXPECT_EQ(g->minutes, minutes);
    kd_game_free(g);
}

}  // namespace
