// What a new player meets in the first hour: talking to whoever is in reach,
// walking up to people and round hazards, the log's repeats, markers and bars
// in the world view, and the panels' lines, wrapping and scrollbars.
#include <gtest/gtest.h>
#include "kd_play.h"
#include "kd_bmp.h"
#include "kd_fixtures.h"
#include "kd_test_util.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "core/kd_game.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_party.h"
#include "skills/kd_skills.h"
#include "story/kd_story.h"
#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> kd_talk_chips(Game *g) {
    TalkChip c[KD_TALK_CHIPS_MAX];
    int n = kd_talk_chip_list(g, c, KD_TALK_CHIPS_MAX);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.push_back(c[i].key);
    return out;
}

// The whole game as the program plays it: the skills and the story answer.
class Hour : public Play {
  protected:
    void SetUp() override {
        kd_skills_install();
        kd_story_install();
        Play::SetUp();
    }
};

// ---------------------------------------------------------------- talking

// Gorram two tiles off across open ground, the only one in reach: T and Enter
// talk to him as they would to someone beside the hero.
TEST_F(Hour, TalkPicksTheOnlyPersonTwoTilesOff) {
    play("down down");
    ASSERT_EQ(hx(), 94);
    ASSERT_EQ(hy(), 96);
    play("t");
    EXPECT_EQ(ui()->target, kd_pos_make(93, 98));
    play("enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_TALK) << log_line();
    EXPECT_EQ(log_line().find("nobody there"), std::string::npos) << log_line();
}

// A click on a person out of reach walks up beside them and opens the talk,
// without bumping into them.
TEST_F(Hour, ClickingAPersonWalksUpAndTalks) {
    play("down down");
    Entity *keeper = nullptr;
    for (int i = 1; i < KD_MAX_ENTS; i++) {
        Entity *e = &g->ents[i];
        if (e->kind == KD_ENT_PERSON && !(e->flags & KD_EF_PARTY) && e->map == hero()->map &&
            kd_dist(e->pos, hero()->pos) >= 3 && kd_dist(e->pos, hero()->pos) <= 5 &&
            kd_map_visible(kd_game_map_at(g, e->map), kd_pos_x(e->pos), kd_pos_y(e->pos)))
            keeper = e;
    }
    ASSERT_NE(keeper, nullptr);
    click_tile(kd_pos_x(keeper->pos), kd_pos_y(keeper->pos));
    for (int i = 0; i < 30 && ui()->walking; i++) frame();
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_TALK) << log_line();
    for (int i = 0; i < 4; i++) EXPECT_EQ(log_line(i).find("in the way"), std::string::npos) << log_line(i);
}

}  // namespace

// The "Ask about" chips: every coloured word the partner said, kept for that
// person into the next talk, a new one added at the end; "join" where saying it
// would be answered.
TEST_F(Hour, AskAboutChipsKeepEveryColouredWordInOrder) {
    play("down down t enter");
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_TALK);
    std::vector<std::string> first = kd_talk_chips(g);
    play("text:job enter");
    std::vector<std::string> after = kd_talk_chips(g);
    ASSERT_GT(after.size(), first.size());
    for (size_t i = 0; i < first.size(); i++) EXPECT_EQ(after[i], first[i]) << "a chip moved: " << i;
    EXPECT_NE(std::find(after.begin(), after.end(), "caravans"), after.end());
    play("text:bye enter");
    for (int i = 0; i < 4 && kd_ui_screen(); i++) play("esc");
    play("t enter");
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_TALK);
    std::vector<std::string> again = kd_talk_chips(g);
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + (long)std::min(again.size(), after.size())), after)
        << "the words stay for the person";
    EXPECT_EQ(std::find(again.begin(), again.end(), "join"), again.end()) << "the trader does not join";
}

// A transcript longer than its area never shows a line cut in half at its top
// edge, at the newest end or scrolled back: the real program's screen shot.
TEST(TalkTranscript, ShowsNoHalfLineAtItsTop) {
    const std::string file = kd_test_temp_dir("hour") + "/talk.bmp";
    const int top = (int)KD_RECT_LARGE_PANEL.y + 114, left = (int)KD_RECT_LARGE_PANEL.x + 24;
    for (const char *scroll : {"", " up", " up up", " up up up"}) {
        std::string script = std::string("down down t enter text:job enter text:news enter text:fire enter") + scroll;
        RunResult r = kd_run_game({"--shot", file, "--script", script});
        ASSERT_EQ(r.code, 0) << r.out;
        Bmp b;
        ASSERT_TRUE(kd_bmp_load(file, &b));
        // A line cut by the edge leaves letters touching it; a whole line
        // starts a little below, above its capitals.
        int ink = 0;
        for (int x = left; x < left + 660; x++) {
            Rgb p = b.at(x, top);
            if (p.r > 120 && p.g > 100) ink++;
        }
        EXPECT_EQ(ink, 0) << "a cut line at the transcript's top after '" << scroll << "'";
    }
}
