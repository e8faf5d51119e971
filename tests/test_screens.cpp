// The screens around a journey, driven as the player drives them: the title
// with and without a journey to continue, the panels that return to it, the
// hero's name, defeat, and the ending that opens once with its pages.
#include <gtest/gtest.h>
#include "kd_play.h"
#include <SDL3/SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "kd_fixtures.h"
#include "content/kd_story_data.h"
#include "core/kd_game.h"
#include "persist/kd_disk.h"
#include "present/kd_sound.h"
#include <fstream>
#include <sstream>
#include "persist/kd_save.h"
#include "present/kd_app_record.h"
#include "present/kd_platform.h"
#include "present/kd_screens.h"
#include "present/kd_sprites.h"
#include "present/kd_ui.h"
#include "present/kd_view.h"
#include "rules/kd_newgame.h"
#include "story/kd_quest.h"
#include "story/kd_story.h"

namespace {

void fake_epilogue(const Game *g, char *out, size_t size) {
    if (!kd_flag(g, KD_F_ENDING_DEEP) && !kd_flag(g, KD_F_ENDING_RIFT)) {
        if (size) out[0] = 0;
        return;
    }
    snprintf(out, size, "%s\n\n\nThe Meeting Stone traded on.\nThe Vesh sang the tally of the year.",
             kd_flag(g, KD_F_ENDING_DEEP) ? "THE LONG SLEEP. The fire sank." : "THE OPEN DOOR. The fire ran south.");
}

class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kd_offscreen_start());
        dir = kd_test_temp_dir("screens");
        memset(&app, 0, sizeof app);
        app.headless = true;
        app.clock_ms = 1000;
        app.seed = 1;
        snprintf(app.quick_path, sizeof app.quick_path, "%s/quick.kds", dir.c_str());
        app.game = kd_game_new(1);
        ASSERT_NE(app.game, nullptr);
        kd_view_start(&app);
        kd_ui_start(&app);
        kd_screens_set_epilogue(fake_epilogue);
        frame();
    }
    void TearDown() override {
        kd_screens_set_epilogue(nullptr);
        kd_offscreen_stop(&app);
        kd_disk_remove_folder(dir.c_str());
    }
    void frame() { kd_offscreen_frame(&app); }
    void key(uint32_t k) {
        InputEvent ev = {};
        ev.kind = KD_IN_KEY;
        ev.key = k;
        kd_ui_input(&app, &ev);
        frame();
    }
    void type(const char *text) {
        InputEvent ev = {};
        ev.kind = KD_IN_TEXT;
        snprintf(ev.text, sizeof ev.text, "%s", text);
        kd_ui_input(&app, &ev);
        frame();
    }
    // Keeps a picture of the screen for a person to look at, when asked to.
    void keep(const char *name) {
        const char *to = getenv("KD_SCREENS_SHOTS");
        if (!to || !*to) return;
        frame();
        kd_save_bmp((std::string(to) + "/" + name + ".bmp").c_str());
    }
    App app;
    std::string dir;
};

TEST_F(Screens, WithNoSaveContinueIsGreyedAndTheKeysPassIt) {
    kd_ui_open(KD_PANEL_TITLE);
    frame();
    const UiState *ui = kd_ui_state();
    EXPECT_EQ(ui->title_choice, 1);
    key(SDLK_UP);
    EXPECT_EQ(ui->title_choice, 5);  // past Continue to Quit
    key(SDLK_DOWN);
    EXPECT_EQ(ui->title_choice, 1);  // Quit to New journey, not Continue
    // Esc without a journey on keeps the title.
    key(SDLK_ESCAPE);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_TITLE);
    keep("title");
}

TEST_F(Screens, ContinueTakesUpTheNewestSave) {
    ASSERT_TRUE(kd_save_slot(app.game, app.quick_path, 3));
    kd_ui_open(KD_PANEL_TITLE);
    frame();
    EXPECT_EQ(kd_ui_state()->title_choice, 0);
    Game *before = app.game;
    key(SDLK_RETURN);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
    EXPECT_NE(app.game, before);
    EXPECT_TRUE(kd_ui_state()->journey_on);
    // Back on the title, Continue returns to the journey being played.
    kd_ui_open(KD_PANEL_TITLE);
    frame();
    Game *now = app.game;
    key(SDLK_RETURN);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
    EXPECT_EQ(app.game, now);
}

TEST_F(Screens, OptionsLoadAndHelpFromTheTitleReturnToIt) {
    struct {
        int downs;
        int panel;
    } rows[] = {{1, KD_PANEL_LOAD}, {2, KD_PANEL_OPTIONS}, {3, KD_PANEL_HELP}};
    for (auto &r : rows) {
        kd_ui_open(KD_PANEL_TITLE);
        frame();
        for (int i = 0; i < r.downs; i++) key(SDLK_DOWN);
        key(SDLK_RETURN);
        EXPECT_EQ(kd_ui_screen(), r.panel);
        key(SDLK_ESCAPE);
        EXPECT_EQ(kd_ui_screen(), KD_PANEL_TITLE) << "from panel " << r.panel;
    }
    // Opened from the menu, they go back to the world.
    kd_ui_close();
    kd_ui_open(KD_PANEL_MENU);
    kd_ui_open(KD_PANEL_OPTIONS);
    key(SDLK_ESCAPE);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
}

TEST_F(Screens, AHeroNamedAndBegunGoesThroughTheIntroIntoPlay) {
    kd_ui_open(KD_PANEL_TITLE);
    frame();
    key(SDLK_RETURN);  // New journey
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_NEW_HERO);
    // No quick save of the journey being left behind while a hero is chosen.
    key(SDLK_F5);
    EXPECT_FALSE(kd_slot_info(app.quick_path, KD_SLOT_QUICK).exists);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NEW_HERO);
    key(SDLK_RIGHT);
    type(" Ama  Ket!7");
    keep("new_hero");
    EXPECT_STREQ(kd_ui_state()->hero_name, "Ama Ket");
    key(SDLK_RETURN);
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_INTRO);
    keep("intro");
    key(SDLK_RETURN);
    key(SDLK_LEFT);
    EXPECT_EQ(kd_ui_state()->intro_page, 0);
    key(SDLK_RETURN);
    key(SDLK_RETURN);
    key(SDLK_RETURN);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
    const Entity *hero = kd_entity_get(app.game, kd_game_hero(app.game));
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->name, "Ama Ket");
}

TEST_F(Screens, EveryChangeInTheOptionsIsWrittenAtOnce) {
    // As a window run: the options file is this run's.
    app.headless = false;
    std::string file = dir + "/options.txt";
    auto text = [&] {
        std::ifstream f(file, std::ios::binary);
        std::stringstream t;
        t << f.rdbuf();
        return t.str();
    };
    kd_sound_volume(4);
    kd_ui_open(KD_PANEL_OPTIONS);
    frame();
    key(SDLK_DOWN);   // Volume
    key(SDLK_RIGHT);
    EXPECT_EQ(kd_sound_get_volume(), 5);
    EXPECT_EQ(text(), "mute=0\nvolume=5\nambience=1\nhints=1\ntooltips=1\n");
    key(SDLK_LEFT);
    key(SDLK_LEFT);
    EXPECT_EQ(text(), "mute=0\nvolume=3\nambience=1\nhints=1\ntooltips=1\n");
    for (int i = 0; i < 4; i++) key(SDLK_DOWN);  // Tooltips
    key(SDLK_RETURN);
    EXPECT_FALSE(kd_ui_state()->tooltips);
    EXPECT_EQ(text(), "mute=0\nvolume=3\nambience=1\nhints=1\ntooltips=0\n");
    // The journey's own switch is saved with the journey, not in the file.
    key(SDLK_DOWN);
    bool before = app.game->auto_combat;
    key(SDLK_RETURN);
    EXPECT_NE((bool)app.game->auto_combat, before);
    EXPECT_EQ(text(), "mute=0\nvolume=3\nambience=1\nhints=1\ntooltips=0\n");
    // F9 closes; Ctrl+M mutes from anywhere and is remembered too.
    key(SDLK_F9);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
    InputEvent ev = {};
    ev.kind = KD_IN_KEY;
    ev.key = 'm';
    ev.mod = SDL_KMOD_LCTRL;
    kd_ui_input(&app, &ev);
    EXPECT_TRUE(kd_sound_muted());
    EXPECT_EQ(text(), "mute=1\nvolume=3\nambience=1\nhints=1\ntooltips=0\n");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);  // not the map
    kd_ui_input(&app, &ev);
    EXPECT_FALSE(kd_sound_muted());
    // A later window run reads it back on its first frame.
    kd_ui_stop();
    kd_ui_start(&app);
    kd_sound_volume(4);
    kd_ui_window_start(&app);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_TITLE);
    EXPECT_EQ(kd_sound_get_volume(), 3);
    EXPECT_FALSE(kd_ui_state()->tooltips);
    kd_ui_stop();
    kd_ui_start(&app);
    kd_sound_volume(4);
}

TEST_F(Screens, TheHintsCloseMarkHidesItForThisJourney) {
    app.headless = false;
    frame();
    EXPECT_EQ(kd_hint_number(app.game), 1);
    // The card is 640 wide at the top of the world; its mark at the right.
    InputEvent ev = {};
    ev.kind = KD_IN_MOVE;
    ev.x = 773;
    ev.y = 33;
    kd_ui_input(&app, &ev);
    frame();
    ev.kind = KD_IN_PRESS;
    ev.button = 1;
    kd_ui_input(&app, &ev);
    frame();
    ev.kind = KD_IN_RELEASE;
    kd_ui_input(&app, &ev);
    frame();
    EXPECT_TRUE(kd_ui_state()->hint_dismissed[0]);
    // The next hint is still to come, and a new journey brings them back.
    EXPECT_FALSE(kd_ui_state()->hint_dismissed[1]);
    kd_ui_new_journey(&app, 2);
    EXPECT_FALSE(kd_ui_state()->hint_dismissed[0]);
}

TEST(HeroName, TypedTextKeepsTheNamesRules) {
    struct {
        const char *typed;
        const char *want;
    } cases[] = {
        {" Ama", "Ama"},                           // never starts with a space
        {"Ama  Ket", "Ama Ket"},                   // a doubled space is one
        {"O'Neil-Ka", "O'Neil-Ka"},
        {"Ama3 K\xc3\xa9t!", "Ama Kt"},            // digits, marks and other letters are not taken
        {"Abcdefghijklmnopqrstu", "Abcdefghijklmnop"},  // 16 at most
    };
    for (auto &c : cases) {
        char name[17] = {};
        kd_hero_name_type(name, sizeof name, c.typed);
        EXPECT_STREQ(name, c.want) << c.typed;
    }
}

TEST(EndingPages, CutAtLineBreaksSkippingEmptyLines) {
    int start[KD_ENDING_PAGES], len[KD_ENDING_PAGES];
    const char *t = "\n\nOne.\r\n\n\nTwo two.\nThree";
    ASSERT_EQ(kd_ending_cut(t, start, len, KD_ENDING_PAGES), 3);
    EXPECT_EQ(std::string(t + start[0], len[0]), "One.");
    EXPECT_EQ(std::string(t + start[1], len[1]), "Two two.");
    EXPECT_EQ(std::string(t + start[2], len[2]), "Three");
    EXPECT_EQ(kd_ending_cut("", start, len, KD_ENDING_PAGES), 0);
    std::string many;
    for (int i = 0; i < 40; i++) many += "line\n";
    EXPECT_EQ(kd_ending_cut(many.c_str(), start, len, KD_ENDING_PAGES), KD_ENDING_PAGES);
}

TEST_F(Screens, TheEndingOpensOnceWithItsTitleAndPages) {
    struct {
        int flag;
        const char *first;
    } endings[] = {{KD_F_ENDING_DEEP, "THE LONG SLEEP"}, {KD_F_ENDING_RIFT, "THE OPEN DOOR"}};
    for (auto &e : endings) {
        kd_ui_new_journey(&app, 1);
        frame();
        kd_flag_set(app.game, e.flag, true);
        app.game->game_over = 1;
        frame();
        ASSERT_EQ(kd_ui_screen(), KD_PANEL_ENDING);
        keep(e.flag == KD_F_ENDING_DEEP ? "ending_deep" : "ending_rift");
        // Three pages: the third ends it and opens the title.
        key(SDLK_RETURN);
        key(SDLK_LEFT);
        EXPECT_EQ(kd_ui_state()->ending_page, 0);
        key(SDLK_SPACE);
        key(SDLK_RIGHT);
        EXPECT_EQ(kd_ui_state()->ending_page, 2);
        key(SDLK_RETURN);
        EXPECT_EQ(kd_ui_screen(), KD_PANEL_TITLE);
        // Not again for the same journey, and no defeat over an ending.
        kd_ui_close();
        frame();
        frame();
        EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
    }
    // A journey saved after its ending and loaded again does not reopen it.
    app.game->game_over = 0;
    ASSERT_TRUE(kd_save_slot(app.game, app.quick_path, 2));
    kd_ui_new_journey(&app, 1);
    frame();
    ASSERT_TRUE(kd_ui_quick_load(&app, 2));
    EXPECT_TRUE(kd_flag(app.game, KD_F_ENDING_RIFT));
    frame();
    frame();
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
}

TEST_F(Screens, DefeatOffersTheLastSaveAnotherOrTheTitle) {
    app.game->game_over = 1;
    frame();
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_DEFEAT);
    keep("defeat");
    const UiState *ui = kd_ui_state();
    key(SDLK_UP);
    EXPECT_EQ(ui->defeat_choice, 2);
    key(SDLK_DOWN);
    EXPECT_EQ(ui->defeat_choice, 0);
    key('i');  // swallowed
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_DEFEAT);
    // No save: the last save gives the title.
    key(SDLK_RETURN);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_TITLE);
    // From the title nothing reopens it; Options from the title stays open.
    frame();
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_TITLE);
    key(SDLK_DOWN);
    key(SDLK_DOWN);
    key(SDLK_RETURN);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_OPTIONS);
    frame();
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_OPTIONS);
}

TEST_F(Screens, TheHintFollowsTheFirstQuest) {
    EXPECT_EQ(kd_hint_number(app.game), 1);
    kd_flag_set(app.game, 2, true);
    EXPECT_EQ(kd_hint_number(app.game), 2);
    app.game->talk.active = 1;
    EXPECT_EQ(kd_hint_number(app.game), 0);
    app.game->talk.active = 0;
    EXPECT_EQ(kd_hint_number(nullptr), 0);
}

}  // namespace

// Without a stand-in, the Ending shows the story's own telling: the ending's
// paragraph, then a page for each people and the fates that follow.
TEST_F(Screens, TheEndingPagesAreTheStorysEpilogue) {
    kd_screens_set_epilogue(nullptr);
    for (bool deep : {true, false}) {
        kd_ui_new_journey(&app, 1);
        frame();
        // The set-up of the lever's last moment: Irrek has yielded, the Heart
        // is sung awake and the deep way is known.
        kd_quest_set(app.game, KD_Q_MAIN, 6);
        kd_flag_set(app.game, KD_F_HEART_SUNG, true);
        kd_flag_set(app.game, KD_F_KNOW_DEEP, true);
        ASSERT_TRUE(kd_story_ending(app.game, deep));
        char text[2400];
        kd_story_epilogue(app.game, text, sizeof text);
        EXPECT_EQ(strncmp(text, deep ? "THE LONG SLEEP." : "THE OPEN DOOR.", deep ? 15 : 14), 0) << text;
        int start[KD_ENDING_PAGES], len[KD_ENDING_PAGES];
        int pages = kd_ending_cut(text, start, len, KD_ENDING_PAGES);
        EXPECT_GE(pages, 8) << text;  // the ending and the seven peoples at least
        frame();
        ASSERT_EQ(kd_ui_screen(), KD_PANEL_ENDING);
        for (int p = 1; p < pages; p++) key(SDLK_RIGHT);
        EXPECT_EQ(kd_ui_state()->ending_page, pages - 1);
        key(SDLK_RETURN);
        EXPECT_EQ(kd_ui_screen(), KD_PANEL_TITLE);
        kd_ui_close();
        frame();
    }
}
