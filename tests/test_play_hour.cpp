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
#include "rules/kd_path.h"
#include "rules/kd_hooks.h"
#include "rules/kd_needs.h"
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
class Hour : public PlayWhole {};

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

// ---------------------------------------------------------------- the log

// The same news again and again is one line with a count in the log the HUD
// shows and its history; other news, or the same words of another kind, start
// a line of their own. The game's own ring keeps every line as it was said.
TEST_F(Play, RepeatedNewsIsOneLineWithACount) {
    MsgHistory *h = kd_hud_history();
    int ring = g->log_count, held = h->count;
    for (int i = 0; i < 7; i++) {
        kd_log(g, KD_LK_PLAIN, "Grandfather Ruun is in the way.");
        if (i % 3 == 0) frame();  // some arrive together, some a frame apart
    }
    frame();
    EXPECT_EQ(g->log_count, ring + 7);
    EXPECT_EQ(h->count, held + 1);
    EXPECT_STREQ(kd_history_line(h, 0)->text, "Grandfather Ruun is in the way. (x7)");
    kd_log(g, KD_LK_DANGER, "Grandfather Ruun is in the way.");
    kd_log(g, KD_LK_PLAIN, "No enemy is within reach.");
    kd_log(g, KD_LK_PLAIN, "No enemy is within reach.");
    frame();
    EXPECT_EQ(h->count, held + 3);
    EXPECT_STREQ(kd_history_line(h, 0)->text, "No enemy is within reach. (x2)");
    EXPECT_STREQ(kd_history_line(h, 1)->text, "Grandfather Ruun is in the way.");
    EXPECT_STREQ(kd_history_line(h, 2)->text, "Grandfather Ruun is in the way. (x7)");
    size_t base = 0;
    EXPECT_EQ(kd_history_repeats("Sael moves swiftly! (x12)", &base), 12);
    EXPECT_EQ(base, strlen("Sael moves swiftly!"));
    EXPECT_EQ(kd_history_repeats("The year (x)", &base), 1);
    EXPECT_EQ(kd_history_repeats("", &base), 1);
}

// ---------------------------------------------------------------- walking

// Stepping onto loose things says what lies there, once on arrival.
TEST_F(Play, SteppingOntoThingsSaysWhatLiesThere) {
    play("down down");
    kd_ground_add(g, hero()->map, kd_pos_make(hx() + 1, hy()), KD_I_FLINT_KNIFE, 1, 0);
    kd_ground_add(g, hero()->map, kd_pos_make(hx() + 3, hy()), KD_I_FLINT_KNIFE, 1, 0);
    kd_ground_add(g, hero()->map, kd_pos_make(hx() + 3, hy()), KD_I_STONE_AXE, 1, 0);
    play("right");
    EXPECT_EQ(log_line(), "You see here: a flint knife.");
    uint32_t total = g->log_total;
    play("space");
    EXPECT_EQ(g->log_total, total) << "waiting there says nothing more: " << log_line();
    play("right right");
    EXPECT_EQ(log_line(), "You see here: several things.");
}

// A clicked walk goes round ground the party has seen to hurt when a way
// round exists, and across it only when there is none.
TEST_F(Play, AClickedWalkGoesRoundHotGround) {
    play("down down");
    MapInstance *m = kd_game_map_at(g, hero()->map);
    int x0 = hx(), y0 = hy();
    // Open grass round a wall of hot ground one tile thick and fifteen long
    // across the way east: going round costs more steps than the burn would.
    for (int y = y0 - 10; y <= y0 + 10; y++)
        for (int x = x0 - 1; x <= x0 + 7; x++) {
            kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
            kd_map_set_object(m, x, y, KD_O_NONE, 0);
            Entity *q = kd_entity_get(g, kd_entity_at(g, m->index, x, y));
            if (q && !(q->flags & KD_EF_PARTY)) kd_entity_remove(g, kd_entity_id(g, q));
            m->seen[y * m->w + x] = 1;
        }
    for (int y = y0 - 7; y <= y0 + 7; y++) kd_map_set_terrain(m, x0 + 2, y, KD_T_HOT_GROUND);
    kd_game_update_sight(g);
    frame();
    int hurt = 0, hp = hero()->hp;
    click_tile(x0 + 5, y0);
    for (int i = 0; i < 30 && ui()->walking; i++) {
        frame();
        if (kd_map_terrain(m, hx(), hy()) == KD_T_HOT_GROUND) hurt++;
    }
    EXPECT_EQ(hurt, 0) << "walked on hot ground";
    EXPECT_EQ(hero()->hp, hp);
    EXPECT_EQ(kd_pos_make(hx(), hy()), kd_pos_make(x0 + 5, y0));
    // The plain search for beasts still takes the short way across.
    kd_pos first;
    kd_entity_place(g, hero(), kd_pos_make(x0, y0));
    ASSERT_GT(kd_game_path_step(g, hero(), kd_pos_make(x0 + 5, y0), &first), 0);
    ASSERT_GT(kd_game_walk_step(g, hero(), kd_pos_make(x0 + 5, y0), &first), 0);
    EXPECT_NE(kd_map_terrain(m, kd_pos_x(first), kd_pos_y(first)), KD_T_HOT_GROUND);
    // The goal itself on hot ground is still reached.
    kd_map_set_terrain(m, x0 + 5, y0, KD_T_HOT_GROUND);
    EXPECT_GT(kd_game_walk_step(g, hero(), kd_pos_make(x0 + 5, y0), &first), 0);
    EXPECT_EQ(kd_dist(first, hero()->pos), 1);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- companions

class Companion : public Play {
  protected:
    Entity *tavi = nullptr;
    void SetUp() override {
        Play::SetUp();
        play("down down");
        tavi = kd_entity_get(g, kd_entity_find_npc(g, KD_N_TAVI));
        ASSERT_NE(tavi, nullptr);
        kd_entity_place(g, tavi, kd_pos_make(hx() + 1, hy()));
        tavi->map = hero()->map;
        ASSERT_TRUE(kd_party_join(g, kd_entity_id(g, tavi)));
    }
};

// When the hero gets up after a fall, the lead a companion took comes back.
TEST_F(Companion, TheLeadReturnsToTheHeroWhenHeStands) {
    Entity *h = hero();
    kd_entity_fall(g, h);
    EXPECT_EQ(kd_game_leader(g), tavi) << log_line();
    kd_entity_heal(g, h, 5);
    EXPECT_EQ(kd_game_leader(g), h);
    EXPECT_EQ(log_line(), "Sael takes the lead again.");
    EXPECT_EQ(kd_ui_actor(g), h);
}

// A companion with a bow and no arrows readies a hand weapon from its pack,
// says so once, and then fights with it.
TEST_F(Companion, OutOfArrowsACompanionReadiesAHandWeapon) {
    for (int s = 0; s < KD_INV_SLOTS; s++) tavi->inv[s] = InvSlot{};
    for (int s = 0; s < KD_SLOT_COUNT; s++) tavi->equip[s] = 0;
    tavi->equip[KD_SLOT_MAIN] = KD_I_SHORT_BOW;
    tavi->inv[3] = InvSlot{KD_I_STONE_AXE, 1};
    tavi->tactic = KD_TAC_ASSAULT;
    kd_pos spot = kd_pos_make(kd_pos_x(tavi->pos) + 2, kd_pos_y(tavi->pos));
    Entity *rat = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_BURROW_RAT, tavi->map, spot));
    ASSERT_NE(rat, nullptr);
    rat->attitude = KD_ATT_HOSTILE;
    rat->hp = rat->hp_max = 500;
    kd_game_update_sight(g);
    kd_companion_act(g, tavi);
    EXPECT_EQ(tavi->equip[KD_SLOT_MAIN], KD_I_STONE_AXE);
    EXPECT_NE(log_line().find("readies the stone axe"), std::string::npos) << log_line();
    uint32_t total = g->log_total;
    for (int i = 0; i < 4; i++) kd_companion_act(g, tavi);
    for (uint32_t i = 0; i < g->log_total - total && i < 8; i++)
        EXPECT_EQ(log_line((int)i).find("readies"), std::string::npos) << log_line((int)i);
    EXPECT_EQ(tavi->equip[KD_SLOT_MAIN], KD_I_STONE_AXE);
}

// Every tactic button says under the pointer what the tactic does.
TEST(Tactics, EachHasItsOwnLine) {
    for (int i = 0; i < 5; i++) {
        std::string tip = kd_tactic_tips[i];
        EXPECT_EQ(tip.rfind(kd_tactic_names[i], 0), 0u) << tip;
        EXPECT_GT(tip.size(), strlen(kd_tactic_names[i]) + 20) << tip;
        EXPECT_EQ(tip.find('\n'), std::string::npos) << tip;
    }
}

}  // namespace

namespace {

// A fiber plant three tiles off answers a click as a berry bush does: the
// hero walks up beside it and gathers, rather than walking onto it.
TEST_F(Play, ClickingAPlantWalksUpAndGathersIt) {
    play("down down");
    MapInstance *m = kd_game_map_at(g, hero()->map);
    int px = hx() + 3, py = hy();
    kd_map_set_object(m, px, py, KD_O_FIBER_PLANT, 0);
    kd_game_update_sight(g);
    frame();
    click_tile(px, py);
    for (int i = 0; i < 20 && ui()->walking; i++) frame();
    EXPECT_EQ(kd_dist(hero()->pos, kd_pos_make(px, py)), 1);
    EXPECT_NE(hero()->pos, kd_pos_make(px, py));
    EXPECT_NE(kd_map_state(m, px, py), 0) << "gathered: " << log_line();
}

// A hostile that has seen the party from beyond the view gets a marker at the
// view's edge, on its side; one in view, or unaware, gets none. A hurt being
// in view carries a health bar, a whole one none.
TEST_F(Play, ThreatsBeyondTheViewAreMarkedAtItsEdge) {
    play("down down");
    // A tile in sight but outside the view, below or beside it.
    const MapInstance *vm = kd_game_map_at(g, hero()->map);
    kd_pos spot = hero()->pos;
    for (int d = 5; d <= 9 && spot == hero()->pos; d++)
        for (int k = 0; k < 8 && spot == hero()->pos; k++) {
            int x = hx() + d * kd_dir_dx[k], y = hy() + d * kd_dir_dy[k];
            if (kd_map_visible(vm, x, y) && !kd_view_tile_shown(x, y) && kd_game_tile_free(g, hero()->map, x, y, nullptr))
                spot = kd_pos_make(x, y);
        }
    ASSERT_NE(spot, hero()->pos);
    Entity *w = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_DIRE_WOLF, hero()->map, spot));
    ASSERT_NE(w, nullptr);
    w->attitude = KD_ATT_HOSTILE;
    w->flags |= KD_EF_AWARE;
    kd_game_update_sight(g);
    frame();
    KdEdgeMark marks[4];
    bool seen = kd_map_visible(kd_game_map_at(g, w->map), kd_pos_x(spot), kd_pos_y(spot));
    ASSERT_TRUE(seen) << "the test wants the wolf in sight beyond the view";
    ASSERT_FALSE(kd_view_tile_shown(kd_pos_x(spot), kd_pos_y(spot)));
    ASSERT_EQ(kd_view_edge_marks(marks, 4), 1);
    EXPECT_EQ(marks[0].id, kd_entity_id(g, w));
    KdRect here;
    ASSERT_TRUE(kd_view_tile_rect(hx(), hy(), &here));
    // On the side the wolf is on.
    int sx = kd_pos_x(spot) - hx(), sy = kd_pos_y(spot) - hy();
    if (sx) {
        EXPECT_EQ(marks[0].x > here.x + 32, sx > 0) << sx;
    }
    if (sy) {
        EXPECT_EQ(marks[0].y > here.y + 32, sy > 0) << sy;
    }
    EXPECT_STREQ(kd_view_way_word(9, 0), "east");
    EXPECT_STREQ(kd_view_way_word(-3, 4), "south-west");
    w->flags &= (uint16_t)~KD_EF_AWARE;
    w->move_stamp = g->act_count - 1;
    frame();
    EXPECT_EQ(kd_view_edge_marks(marks, 4), 0);
    // In view and hurt: a bar under its feet.
    kd_entity_place(g, w, kd_pos_make(hx() + 2, hy()));
    kd_game_update_sight(g);
    w->hp = w->hp_max;
    std::vector<uint8_t> whole = picture(app.clock_ms + 16);
    w->hp = (int16_t)(w->hp_max / 2);
    std::vector<uint8_t> hurt = picture(app.clock_ms + 16);
    KdRect r;
    ASSERT_TRUE(kd_view_tile_rect(hx() + 2, hy(), &r));
    int changed = 0;
    for (int y = (int)(r.y + 0.9f * 64); y < (int)(r.y + 64); y++)
        for (int x = (int)r.x; x < (int)(r.x + 64); x++) {
            size_t i = ((size_t)y * 1280 + x) * 4;
            if (hurt[i] != whole[i] || hurt[i + 1] != whole[i + 1]) changed++;
        }
    EXPECT_GT(changed, 40) << "no health bar under the hurt wolf";
}

}  // namespace
