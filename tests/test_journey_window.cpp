// Journeys in the window: a journey watched with its pause, step and speed
// keys, whose keys never reach the game; the explore key and a click on the
// Map panel set the party walking, and any key stops it.
#include <gtest/gtest.h>
#include "kd_play.h"
#include "kd_fixtures.h"
#include "core/kd_record.h"
#include "persist/kd_disk.h"
#include "persist/kd_journey.h"
#include "present/kd_journey_view.h"
#include "present/kd_travel.h"
#include "rules/kd_action.h"

namespace {

class JourneyWindow : public Play {};

TEST_F(JourneyWindow, AJourneyIsWatchedPausedAndSteppedAndItsKeysAreItsOwn) {
    // A short journey: twenty steps and waits.
    Game *source = kd_game_new(1);
    ASSERT_TRUE(source);
    kd_record_start(source);
    for (int i = 0; i < 20; i++) {
        Action a = i % 3 ? kd_action_move(i % 2 ? 1 : -1, 0) : kd_action(KD_V_PASS);
        kd_game_act(source, &a);
    }
    std::string dir = kd_test_temp_dir("jwin");
    std::string path = dir + "/journey.kdj";
    char err[160];
    ASSERT_TRUE(kd_journey_write_file(source, path.c_str(), err, sizeof err)) << err;
    uint32_t end_turn = source->turn;
    kd_game_free(source);
    ASSERT_TRUE(kd_replay_view_start(&app, path.c_str(), err, sizeof err)) << err;
    g = app.game;
    EXPECT_TRUE(kd_replay_view_active());
    EXPECT_EQ(g->turn, 0u);
    // It plays by the clock: five commands a second at the start.
    for (int i = 0; i < 6; i++) {
        app.clock_ms += 100;
        frame();
    }
    uint32_t played = g->turn;
    EXPECT_GT(played, 0u);
    EXPECT_LT(played, end_turn);
    // Paused, nothing moves; a step gives one command; a walking key is the replay's.
    key(SDLK_SPACE);
    uint32_t paused = g->turn;
    app.clock_ms += 2000;
    frame();
    EXPECT_EQ(g->turn, paused);
    key('c');
    EXPECT_FALSE(g->party.combat) << "the watcher's keys never reach the game";
    uint32_t acts = g->act_count;
    key(SDLK_RIGHT);
    EXPECT_EQ(g->act_count, acts + 1);
    // Faster, and to the end: the end agrees.
    key(SDLK_SPACE);
    for (int i = 0; i < 4; i++) key(SDLK_UP);
    for (int i = 0; i < 20; i++) {
        app.clock_ms += 500;
        frame();
    }
    EXPECT_EQ(g->turn, end_turn);
    kd_replay_view_stop(&app);
    EXPECT_FALSE(kd_replay_view_active());
    EXPECT_EQ(app.game, g) << "the game stays with the app";
    kd_disk_remove_folder(dir.c_str());
}

TEST_F(JourneyWindow, TheExploreKeySetsThePartyWalkingAndAnyKeyStopsIt) {
    // Nobody about to stop the walk at once.
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (e->kind && !(e->flags & KD_EF_PARTY)) kd_entity_remove(g, (kd_eid)i);
    }
    uint32_t turn = g->turn;
    key('x');
    EXPECT_TRUE(kd_travel_view_on());
    for (int i = 0; i < 8; i++) {
        app.clock_ms += 140;
        frame();
    }
    EXPECT_GT(g->turn, turn) << "the party walked on its own";
    EXPECT_EQ(g->act_count, g->turn) << "only move actions, one a turn";
    key('[');
    EXPECT_FALSE(kd_travel_view_on());
    uint32_t stopped = g->turn;
    app.clock_ms += 1000;
    frame();
    EXPECT_EQ(g->turn, stopped);
}

}  // namespace
