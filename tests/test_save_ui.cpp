// Saving and loading as the player does it: F5 and F8, the Save and Load
// dialogs with their seven rows, the menu's ways out, and the autosave the
// game writes when the leader comes onto another map (but not when a loaded
// game merely stands somewhere else).
#include <gtest/gtest.h>
#include "kd_play.h"
#include <SDL3/SDL.h>
#include <cstring>
#include <sstream>
#include <string>
#include "kd_fixtures.h"
#include "app/kd_shot.h"
#include "content/kd_creatures.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "core/kd_log.h"
#include "persist/kd_disk.h"
#include "persist/kd_save.h"
#include "present/kd_app_record.h"
#include "present/kd_platform.h"
#include "present/kd_sprites.h"
#include "present/kd_ui.h"
#include "present/kd_view.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"

namespace {

class SaveUi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kd_offscreen_start());
        dir = kd_test_temp_dir("saveui");
        memset(&app, 0, sizeof app);
        app.headless = true;
        app.clock_ms = 1000;
        snprintf(app.quick_path, sizeof app.quick_path, "%s/quick.kds", dir.c_str());
        app.game = kd_game_new(1);
        ASSERT_NE(app.game, nullptr);
        kd_view_start(&app);
        kd_ui_start(&app);
        frame();
    }
    void TearDown() override {
        kd_offscreen_stop(&app);
        kd_disk_remove_folder(dir.c_str());
    }
    void frame() { kd_offscreen_frame(&app); }
    void play(const char *script) {
        std::istringstream in(script);
        std::string tok;
        while (in >> tok) {
            ASSERT_EQ(kd_script_token(&app, tok.c_str()), KD_SCRIPT_DONE) << tok;
            frame();
        }
    }
    std::string said(int n = 0) {
        const LogLine *l = kd_log_line(app.game, n);
        return l ? l->text : "";
    }
    std::string place(int slot) {
        char p[KD_PATH_MAX];
        return kd_slot_path(app.quick_path, slot, p, sizeof p) ? p : "";
    }
    bool there(int slot) { return kd_disk_file_time(place(slot).c_str(), nullptr); }
    kd_pos hero_pos() { return kd_game_leader(app.game)->pos; }

    App app;
    std::string dir;
};

TEST_F(SaveUi, QuickSaveWritesTheTenChunksAndQuickLoadTakesThemBack) {
    kd_pos start = hero_pos();
    play("f5");
    EXPECT_EQ(said(), "Game saved.");
    size_t len = 0;
    uint8_t *bytes = kd_disk_read(place(KD_SLOT_QUICK).c_str(), KD_SAVE_FILE_MAX, &len, nullptr);
    ASSERT_NE(bytes, nullptr);
    KdChunkSpan spans[16];
    ASSERT_EQ(kd_save_chunks(bytes, len, spans, 16), 10);
    const char *order[10] = {"GAME", "MAPS", "ENTS", "PRTY", "GRND", "STRY", "LOGS", "ENT2", "RULE", "MORE"};
    for (int i = 0; i < 10; i++) EXPECT_STREQ(spans[i].tag, order[i]);
    kd_disk_free(bytes);
    play("down down down i");
    ASSERT_NE(hero_pos(), start);
    // F8 closes the open panel and brings the saved journey back.
    play("f8");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
    EXPECT_EQ(said(), "Game loaded.");
    EXPECT_EQ(hero_pos(), start);
}

// A quick save spoiled on the disk beside a whole backup: F8 reads the backup
// and says so, and the next F5 keeps the backup, setting the spoiled file aside.
TEST_F(SaveUi, QuickLoadFallsBackToTheBackupAndQuickSaveKeepsIt) {
    kd_pos start = hero_pos();
    play("f5 down f5");
    ASSERT_EQ(said(), "Game saved.");
    std::string quick = place(KD_SLOT_QUICK), bak = quick + ".bak";
    size_t len = 0;
    uint8_t *good = kd_disk_read(bak.c_str(), KD_SAVE_FILE_MAX, &len, nullptr);
    ASSERT_NE(good, nullptr);
    ASSERT_TRUE(kd_disk_write_synced(quick.c_str(), "KDSAVE1", 8));
    play("down f8");
    EXPECT_EQ(said(), "Game loaded.");
    EXPECT_EQ(said(1), "The save could not be read; its backup copy was read instead.");
    EXPECT_EQ(hero_pos(), start);
    play("right f5");
    EXPECT_EQ(said(), "Game saved.");
    size_t blen = 0;
    uint8_t *still = kd_disk_read(bak.c_str(), KD_SAVE_FILE_MAX, &blen, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(blen == len && !memcmp(still, good, len));
    EXPECT_TRUE(kd_disk_file_time((quick + ".damaged").c_str(), nullptr));
    kd_disk_free(still);
    kd_disk_free(good);
}

TEST_F(SaveUi, TheSaveAndLoadDialogs) {
    play("ctrl+s");
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_SAVE);
    // Up from the quick save wraps to the autosave, which the game keeps itself.
    play("up enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_SAVE);
    EXPECT_EQ(said(), "The autosave is written by the game itself.");
    EXPECT_FALSE(there(KD_SLOT_AUTO));
    play("down down down enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
    EXPECT_EQ(said(), "Game saved.");
    EXPECT_TRUE(there(2));
    kd_pos saved = hero_pos();
    play("down down down");
    // An empty place loads nothing and keeps the dialog; a full one loads.
    play("ctrl+l down enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_LOAD);
    EXPECT_NE(hero_pos(), saved);
    play("down enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
    EXPECT_EQ(said(), "Game loaded.");
    EXPECT_EQ(hero_pos(), saved);
}

TEST_F(SaveUi, TheAutosaveFollowsTheLeaderOntoAnotherMapButNotALoadedGame) {
    app.headless = false;
    frame();
    kd_move_party(app.game, KD_MAP_STARTER_CAVE, 10, 9);
    frame();
    EXPECT_TRUE(there(KD_SLOT_AUTO));
    EXPECT_EQ(said(), "Game saved.");
    play("f5");
    EXPECT_EQ(said(), "Game saved.");
    kd_move_party(app.game, KD_MAP_OVERWORLD, 109, 90);
    frame();
    ASSERT_TRUE(kd_disk_remove(place(KD_SLOT_AUTO).c_str()));
    // The loaded game stands in the cave, the last frame's on the overworld:
    // that is no journey onto another map.
    play("f8");
    EXPECT_EQ(said(), "Game loaded.");
    EXPECT_EQ(kd_game_leader(app.game)->map, KD_MAP_STARTER_CAVE);
    EXPECT_FALSE(there(KD_SLOT_AUTO));
    // Headless runs never write it.
    app.headless = true;
    kd_move_party(app.game, KD_MAP_OVERWORLD, 109, 90);
    frame();
    EXPECT_FALSE(there(KD_SLOT_AUTO));
}

TEST_F(SaveUi, TheMenuAndItsWayOut) {
    play("esc");
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_MENU);
    play("enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
    play("esc down enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_SAVE);
    play("esc esc down down enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_LOAD);
    // Quitting the game keeps the journey in the autosave.
    play("esc esc up enter");
    EXPECT_TRUE(app.quit);
    EXPECT_TRUE(there(KD_SLOT_AUTO));
}

TEST_F(SaveUi, RefusalsSayWhy) {
    Game *g = app.game;
    Entity *hero = kd_game_leader(g);
    // A foe counts only where the party sees it: at noon, on an open tile.
    g->minutes = 12 * 60;
    kd_game_update_sight(g);
    const MapInstance *m = kd_game_map_at(g, hero->map);
    kd_pos near = 0;
    bool found = false;
    for (int d = 2; d <= 5 && !found; d++)
        for (int dy = -d; dy <= d && !found; dy++)
            for (int dx = -d; dx <= d && !found; dx++) {
                int x = kd_pos_x(hero->pos) + dx, y = kd_pos_y(hero->pos) + dy;
                if (kd_max(kd_abs(dx), kd_abs(dy)) != d || !kd_map_visible(m, x, y)) continue;
                if (!kd_game_tile_free(g, hero->map, x, y, nullptr)) continue;
                near = kd_pos_make(x, y);
                found = true;
            }
    ASSERT_TRUE(found);
    Entity *wolf = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_DIRE_WOLF, hero->map, near));
    ASSERT_NE(wolf, nullptr);
    wolf->attitude = KD_ATT_HOSTILE;
    wolf->flags |= KD_EF_AWARE;
    ASSERT_TRUE(kd_game_sees(g, wolf));
    play("f5");
    EXPECT_EQ(said(), "You cannot save with an enemy this close.");
    EXPECT_FALSE(there(KD_SLOT_QUICK));
    // The autosave is taken all the same: reloading it only brings back this moment.
    EXPECT_TRUE(kd_autosave(g, app.quick_path));
    EXPECT_TRUE(there(KD_SLOT_AUTO));
    wolf->flags |= KD_EF_DEAD;
    // No save folder for this run: saving and loading both say so.
    app.quick_path[0] = 0;
    play("f5");
    EXPECT_EQ(said(), "Saving is switched off for this run.");
    play("f8");
    EXPECT_EQ(said(), "Not loaded: saving is switched off for this run.");
    play("ctrl+l enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_LOAD);
}

}  // namespace
