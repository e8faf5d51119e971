// The gamepad, played through SDL's virtual joystick: the pad's events come
// the way a real pad's do (SDL's event queue), into the real UI, one frame at
// a time as the window draws them.
#include "kd_play.h"
#include "present/kd_pad.h"
#include "present/kd_sound.h"
#include "content/kd_people.h"
#include "content/kd_story_data.h"
#include "content/kd_sight.h"
#include "core/kd_map.h"
#include "rules/kd_move.h"
#include "skills/kd_skills.h"
#include "story/kd_story.h"

namespace {

class PadPlay : public Play {
  protected:
    void SetUp() override {
        // The talks and the skills answer as in the game.
        kd_skills_install();
        kd_story_install();
        ASSERT_NO_FATAL_FAILURE(Play::SetUp());
        // The off-screen window never has the focus, and SDL keeps a pad
        // quiet for a game in the background.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_TRUE(kd_pad_start()) << SDL_GetError();
        kd_sound_start_offline();
        plug_in();
        ASSERT_TRUE(kd_pad_connected());
    }
    void TearDown() override {
        unplug();
        kd_pad_stop();
        kd_sound_stop();
        Play::TearDown();
    }
    void plug_in() {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "Test pad";
        id = SDL_AttachVirtualJoystick(&desc);
        ASSERT_NE(id, 0u) << SDL_GetError();
        joy = SDL_OpenJoystick(id);
        ASSERT_NE(joy, nullptr) << SDL_GetError();
        pump();
    }
    void unplug() {
        if (joy) SDL_CloseJoystick(joy);
        if (id) SDL_DetachVirtualJoystick(id);
        joy = nullptr;
        id = 0;
        pump();
    }
    // The frame loop's events, then one frame.
    void pump() {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (kd_pad_event(&app, &ev)) continue;
            InputEvent in;
            if (kd_event_convert(&app, &ev, &in)) kd_ui_input(&app, &in);
        }
        frame();
    }
    void hold(int button) {
        SDL_SetJoystickVirtualButton(joy, button, true);
        pump();
    }
    void let_go(int button) {
        SDL_SetJoystickVirtualButton(joy, button, false);
        pump();
    }
    void press(int button) {
        hold(button);
        let_go(button);
    }
    // A trigger from 0 (let go) to 32767 (pulled): the virtual joystick's
    // axis runs the whole range and the pad's trigger is its upper part.
    void trigger(int axis, int v) {
        SDL_SetJoystickVirtualAxis(joy, axis, (Sint16)(v * 2 - 32768 < -32768 ? -32768 : v * 2 - 32768 > 32767 ? 32767 : v * 2 - 32768));
        pump();
    }
    void stick(int x, int y) {
        SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFTX, (Sint16)x);
        SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFTY, (Sint16)y);
        pump();
    }
    // Puts the party on a walkable tile with `free` walkable tiles east of it.
    void stand_in_the_open(int free) {
        const MapInstance *m = kd_game_map(g);
        for (int y = 80; y < 120; y++)
            for (int x = 80; x < 120; x++) {
                bool ok = true;
                for (int i = 0; i <= free && ok; i++) ok = kd_map_walkable(m, x + i, y);
                if (ok && kd_move_party(g, 0, x, y)) {
                    frame();
                    return;
                }
            }
        FAIL() << "no open ground";
    }
    int sounding() { return kd_sound_active_voices(); }
    void key_page() { key(SDLK_RIGHT); }
    SDL_JoystickID id = 0;
    SDL_Joystick *joy = nullptr;
};

// Walks to the elder, asks about a word, says goodbye and opens and closes
// the menu, all by the pad.
TEST_F(PadPlay, WalksTalksToTheElderAndOpensTheMenuByPadAlone) {
    Entity *elder = kd_entity_get(g, kd_entity_find_npc(g, KD_N_ELDER));
    ASSERT_NE(elder, nullptr);
    // Midday: the Fire-Keeper is awake.
    g->minutes = 12 * 60;
    kd_game_update_sight(g);
    // From the lean-to round the wall to the elder beside the Heartglass:
    // down twice and right twice.
    int sx = hx();
    for (int b : {SDL_GAMEPAD_BUTTON_DPAD_DOWN, SDL_GAMEPAD_BUTTON_DPAD_DOWN, SDL_GAMEPAD_BUTTON_DPAD_RIGHT,
                  SDL_GAMEPAD_BUTTON_DPAD_RIGHT})
        press(b);
    // Should he have stepped about meanwhile, after him.
    for (int tries = 0; tries < 8 && kd_dist(hero()->pos, elder->pos) > 1; tries++) {
        int dx = kd_pos_x(elder->pos) - hx(), dy = kd_pos_y(elder->pos) - hy();
        int button = abs(dx) >= abs(dy) ? (dx > 0 ? SDL_GAMEPAD_BUTTON_DPAD_RIGHT : SDL_GAMEPAD_BUTTON_DPAD_LEFT)
                                        : (dy > 0 ? SDL_GAMEPAD_BUTTON_DPAD_DOWN : SDL_GAMEPAD_BUTTON_DPAD_UP);
        press(button);
    }
    ASSERT_LE(kd_dist(hero()->pos, elder->pos), 1);
    EXPECT_NE(hx(), sx);

    // A talks to the one beside.
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_EQ(ui()->panel, KD_PANEL_TALK);
    ASSERT_TRUE(g->talk.active);
    EXPECT_EQ(g->talk.npc, kd_entity_id(g, elder));

    // The d-pad chooses a word, A asks it: the first words are name, job.
    TalkChip chips[KD_TALK_CHIPS_MAX];
    ASSERT_GE(kd_talk_chip_list(g, chips, KD_TALK_CHIPS_MAX), 2);
    EXPECT_EQ(kd_pad_talk_choice(), 0);
    press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(kd_pad_talk_choice(), 1);
    std::string before = g->talk.reply;
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_NE(before, g->talk.reply) << "asking about job changed nothing";
    EXPECT_TRUE(kd_flag(g, KD_F_MET_ELDER));

    // B says goodbye; the talk ends with A or B as it ends with Enter.
    for (int i = 0; i < 3 && ui()->panel == KD_PANEL_TALK; i++) press(SDL_GAMEPAD_BUTTON_EAST);
    EXPECT_EQ(ui()->panel, KD_PANEL_NONE);
    EXPECT_FALSE(g->talk.active);

    // Start opens the menu, the d-pad moves in it, B closes it; Start again
    // opens it, and Start closes it too.
    press(SDL_GAMEPAD_BUTTON_START);
    ASSERT_EQ(ui()->panel, KD_PANEL_MENU);
    press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    EXPECT_EQ(ui()->panel, KD_PANEL_MENU);
    press(SDL_GAMEPAD_BUTTON_EAST);
    EXPECT_EQ(ui()->panel, KD_PANEL_NONE);
    press(SDL_GAMEPAD_BUTTON_START);
    ASSERT_EQ(ui()->panel, KD_PANEL_MENU);
    press(SDL_GAMEPAD_BUTTON_START);
    EXPECT_EQ(ui()->panel, KD_PANEL_NONE);
    // The menu's "How to play" (five rows down) with A shows the pad's page.
    press(SDL_GAMEPAD_BUTTON_START);
    for (int i = 0; i < 4; i++) press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_EQ(ui()->panel, KD_PANEL_HELP);
    EXPECT_EQ(ui()->help_page, 2);
    press(SDL_GAMEPAD_BUTTON_EAST);
    EXPECT_EQ(ui()->panel, KD_PANEL_NONE);
}

// A held d-pad walks one tile at once and one every 130 ms after, as a held
// arrow key does; letting go stops it. The stick walks the same way, slanted
// for a diagonal, and a pad pulled out while held walks no further.
TEST_F(PadPlay, HeldDirectionWalksWithTheKeysPacing) {
    ASSERT_NO_FATAL_FAILURE(stand_in_the_open(6));
    int x0 = hx(), y0 = hy();
    hold(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);  // one frame: the press steps
    EXPECT_EQ(hx(), x0 + 1);
    for (int i = 0; i < 29; i++) pump();  // 30 frames of 16 ms: steps at 0, 144, 288 and 432 ms
    EXPECT_EQ(hx(), x0 + 4);
    EXPECT_EQ(hy(), y0);
    let_go(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    for (int i = 0; i < 12; i++) pump();
    EXPECT_EQ(hx(), x0 + 4) << "walked on after the d-pad was let go";

    // The stick: pushed down and left, one diagonal step; a nudge inside the
    // dead zone does nothing.
    ASSERT_NO_FATAL_FAILURE(stand_in_the_open(2));
    x0 = hx(), y0 = hy();
    stick(3000, -3000);
    EXPECT_EQ(hx(), x0);
    EXPECT_EQ(hy(), y0);
    const MapInstance *m = kd_game_map(g);
    int dx = kd_map_walkable(m, x0 + 1, y0 + 1) ? 1 : -1;
    ASSERT_TRUE(kd_map_walkable(m, x0 + dx, y0 + 1)) << "no open diagonal here";
    stick(dx * 30000, 30000);
    EXPECT_EQ(hx(), x0 + dx);
    EXPECT_EQ(hy(), y0 + 1);
    stick(0, 0);

    // Pulled out while held: no more steps; plugged in again, it walks.
    x0 = hx();
    hold(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    int walked = hx();
    unplug();
    EXPECT_FALSE(kd_pad_connected());
    for (int i = 0; i < 20; i++) pump();
    EXPECT_EQ(hx(), walked);
    ASSERT_NO_FATAL_FAILURE(plug_in());
    EXPECT_TRUE(kd_pad_connected());
    ASSERT_NO_FATAL_FAILURE(stand_in_the_open(2));
    x0 = hx();
    press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(hx(), x0 + 1);
}

// Every button the pad uses answers where it has nothing to do: with the
// refusal sound, or by what it does. B waits a turn; the shoulders of a
// party of one refuse; in Help the face buttons it does not use refuse.
TEST_F(PadPlay, EveryButtonItUsesAnswers) {
    ASSERT_NO_FATAL_FAILURE(stand_in_the_open(2));
    uint32_t turn = g->turn;
    press(SDL_GAMEPAD_BUTTON_EAST);
    EXPECT_EQ(g->turn, turn + 1) << "B waits one turn";
    ASSERT_EQ(g->party.count, 1);
    kd_sound_start_offline();
    press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
    EXPECT_GT(sounding(), 0) << "a shoulder with nobody else to show said nothing";

    struct Case {
        int panel, button;
        const char *what;
    } cases[] = {
        {KD_PANEL_HELP, SDL_GAMEPAD_BUTTON_WEST, "X in Help"},
        {KD_PANEL_HELP, SDL_GAMEPAD_BUTTON_NORTH, "Y in Help"},
        {KD_PANEL_HELP, SDL_GAMEPAD_BUTTON_BACK, "Back in Help"},
        {KD_PANEL_HELP, SDL_GAMEPAD_BUTTON_DPAD_UP, "up in Help"},
        {KD_PANEL_MENU, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, "LB in the menu"},
        {KD_PANEL_JOURNAL, SDL_GAMEPAD_BUTTON_NORTH, "Y in the journal"},
    };
    for (const Case &c : cases) {
        kd_ui_open(c.panel);
        frame();
        kd_sound_start_offline();
        press(c.button);
        EXPECT_GT(sounding(), 0) << c.what << " said nothing";
        EXPECT_EQ(ui()->panel, c.panel) << c.what << " closed the panel";
    }
    // The buttons that open a panel close it.
    kd_ui_close();
    for (int b : {(int)SDL_GAMEPAD_BUTTON_BACK}) {
        press(b);
        EXPECT_EQ(ui()->panel, KD_PANEL_MAP);
        press(b);
        EXPECT_EQ(ui()->panel, KD_PANEL_NONE);
    }
}

// The triggers are buttons: pulled, they open the pack and the journal and
// close them again; a trigger resting half-way does not fire twice.
TEST_F(PadPlay, TriggersOpenThePackAndTheJournal) {
    struct Case {
        int axis, panel;
    } cases[] = {{SDL_GAMEPAD_AXIS_LEFT_TRIGGER, KD_PANEL_ITEMS}, {SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, KD_PANEL_JOURNAL}};
    for (const Case &c : cases) {
        trigger(c.axis, 0);
        trigger(c.axis, 32767);
        EXPECT_EQ(ui()->panel, c.panel);
        trigger(c.axis, 12000);  // eased off, not let go
        trigger(c.axis, 32767);
        EXPECT_EQ(ui()->panel, c.panel) << "a trigger never let go fired again";
        trigger(c.axis, 0);
        trigger(c.axis, 32767);
        EXPECT_EQ(ui()->panel, KD_PANEL_NONE);
        trigger(c.axis, 0);
    }
}

// The hint card and the Help panel follow the device: the pad's names after
// the pad, the keys' after a key press; Help opens on the pad's page while a
// pad is plugged in, and keeps its two pages without one.
TEST_F(PadPlay, KeyNamesFollowTheDeviceLastUsed) {
    EXPECT_FALSE(kd_pad_last_used());
    press(SDL_GAMEPAD_BUTTON_EAST);
    EXPECT_TRUE(kd_pad_last_used());
    SDL_Event key = {};
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.key = SDLK_LSHIFT;
    EXPECT_FALSE(kd_pad_event(&app, &key));
    EXPECT_FALSE(kd_pad_last_used());
    press(SDL_GAMEPAD_BUTTON_EAST);
    EXPECT_TRUE(kd_pad_last_used());
    for (int h = 1; h <= 3; h++) {
        const char *t = kd_pad_hint_text(h);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(strstr(t, " T "), nullptr) << t;
    }
    EXPECT_NE(strstr(kd_pad_hint_text(1), "press A"), nullptr);

    kd_ui_open(KD_PANEL_HELP);
    frame();
    EXPECT_EQ(ui()->help_page, 2);
    for (int i = 0; i < 3; i++) key_page();
    EXPECT_EQ(ui()->help_page, 2) << "three pages go round";
    kd_ui_close();
    unplug();
    EXPECT_FALSE(kd_pad_last_used());
    kd_ui_open(KD_PANEL_HELP);
    frame();
    EXPECT_EQ(ui()->help_page, 0);
    key_page();
    key_page();
    EXPECT_EQ(ui()->help_page, 0) << "without a pad Help has two pages";
    kd_ui_close();
}

}  // namespace
