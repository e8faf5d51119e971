// Playing through the UI: the message history the HUD keeps, the keys and
// clicks of the world (steps, targeting, clicking to walk, looking), the panels
// opened by their keys, and the walk to the Cold Cave played by the real
// program's screen-shot script.
#include <gtest/gtest.h>
#include "app/kd_app.h"
#include "app/kd_shot.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_game.h"
#include "content/kd_sight.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_panels.h"
#include "present/kd_platform.h"
#include "present/kd_sprites.h"
#include "present/kd_ui.h"
#include "present/kd_view.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "kd_test_util.h"
#include "kd_play.h"
#include "rules/kd_newgame.h"
#include "rules/kd_hooks.h"
#include "rules/kd_move.h"
#include "skills/kd_craft.h"
#include "skills/kd_skills.h"
#include "skills/kd_rites.h"
#include "content/kd_people.h"
#include "content/kd_world.h"
#include <SDL3/SDL.h>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- the history

// A game record with nothing but its log in use.
struct LogGame {
    Game *g = (Game *)calloc(1, sizeof(Game));
    ~LogGame() { free(g); }
    void log_n(int from, int to) {
        for (int i = from; i < to; i++) kd_log(g, i % 7, "line %d", i);
    }
    // A new game taking the old one's place: an empty log again.
    void restart() {
        g->log_head = g->log_count = 0;
        g->log_total = 0;
    }
};

struct History {
    MsgHistory *h = (MsgHistory *)calloc(1, sizeof(MsgHistory));
    History() { kd_history_clear(h); }
    ~History() { free(h); }
    std::string line(int n) const {
        const HistoryLine *l = kd_history_line(h, n);
        return l ? l->text : "(none)";
    }
};

TEST(MessageHistory, TakesAtMostTheGameRingWhenManyLinesArriveAtOnce) {
    LogGame lg;
    History hi;
    lg.log_n(0, 5);
    kd_history_sync(hi.h, lg.g, 1);
    ASSERT_EQ(hi.h->count, 5);
    // 150 lines in one frame: only the 64 the game still holds can be had,
    // oldest first, and no stale ring slot is read twice.
    lg.log_n(5, 155);
    kd_history_sync(hi.h, lg.g, 1);
    EXPECT_EQ(hi.h->count, 5 + KD_LOG_LINES);
    EXPECT_EQ(hi.line(0), "line 154");
    EXPECT_EQ(hi.line(KD_LOG_LINES - 1), "line 91");
    EXPECT_EQ(hi.line(KD_LOG_LINES), "line 4");
    EXPECT_EQ(hi.h->lines[(hi.h->head + hi.h->count - 1) % KD_HISTORY_LINES].kind, 154 % 7);
    // Nothing new: nothing taken.
    kd_history_sync(hi.h, lg.g, 1);
    EXPECT_EQ(hi.h->count, 5 + KD_LOG_LINES);
}

TEST(MessageHistory, AnotherGameIsNoticedByItsGenerationNotItsAddress) {
    LogGame lg;
    History hi;
    lg.log_n(0, 3);
    kd_history_sync(hi.h, lg.g, 1);
    // The new game lives at the same address and has logged as many lines.
    lg.restart();
    kd_log(lg.g, KD_LK_SYSTEM, "a new journey");
    kd_log(lg.g, KD_LK_SYSTEM, "second");
    kd_log(lg.g, KD_LK_SYSTEM, "third");
    kd_history_sync(hi.h, lg.g, 1);
    EXPECT_EQ(hi.line(0), "line 2") << "same generation: the old history stays";
    kd_history_sync(hi.h, lg.g, 2);
    ASSERT_EQ(hi.h->count, 3);
    EXPECT_EQ(hi.line(2), "a new journey");
    EXPECT_EQ(hi.line(0), "third");
    // A total that went down also starts over.
    lg.restart();
    kd_log(lg.g, KD_LK_PLAIN, "only");
    kd_history_sync(hi.h, lg.g, 2);
    ASSERT_EQ(hi.h->count, 1);
    EXPECT_EQ(hi.line(0), "only");
}

TEST(MessageHistory, ReadingBackKeepsTheSameLinesAndFullHistoryDropsTheOldest) {
    LogGame lg;
    History hi;
    for (int i = 0; i < 600; i += 50) {
        lg.log_n(i, i + 50);
        kd_history_sync(hi.h, lg.g, 7);
    }
    EXPECT_EQ(hi.h->count, KD_HISTORY_LINES);
    EXPECT_EQ(hi.line(0), "line 599");
    EXPECT_EQ(hi.line(KD_HISTORY_LINES - 1), "line 100");
    kd_history_scroll(hi.h, 10);
    std::string bottom = hi.line(hi.h->offset);
    lg.log_n(600, 603);
    kd_history_sync(hi.h, lg.g, 7);
    EXPECT_EQ(hi.h->offset, 13);
    EXPECT_EQ(hi.line(hi.h->offset), bottom);
    EXPECT_EQ(hi.h->count, KD_HISTORY_LINES);
    EXPECT_EQ(hi.line(KD_HISTORY_LINES - 1), "line 103");
    // Scrolling stops at the oldest line and at the newest.
    kd_history_scroll(hi.h, 10000);
    EXPECT_EQ(hi.h->offset, KD_HISTORY_LINES - 1);
    kd_history_scroll(hi.h, -20000);
    EXPECT_EQ(hi.h->offset, 0);
}

TEST(MessageHistory, ScrollingAnEmptyHistoryIsSafe) {
    History hi;
    for (int n : {1, 5, -3, 1000, -1000}) {
        kd_history_scroll(hi.h, n);
        EXPECT_EQ(hi.h->offset, 0) << n;
    }
    EXPECT_EQ(kd_history_line(hi.h, 0), nullptr);
    kd_history_sync(hi.h, nullptr, 1);
    EXPECT_EQ(hi.h->count, 0);
}

// ---------------------------------------------------------------- playing

TEST_F(Play, PanelsOpenAndCloseByTheirKeys) {
    struct {
        const char *script;
        int screen;
    } steps[] = {
        {"i", KD_PANEL_ITEMS}, {"i", 0},        {"m", KD_PANEL_MAP},   {"m", 0},
        {"/", KD_PANEL_HELP},  {"esc", 0},      {"i", KD_PANEL_ITEMS}, {"esc", 0},
        {"m", KD_PANEL_MAP},   {"i", KD_PANEL_MAP},  // another panel's key does not reach the world
        {"esc", 0},
        // The journal opens and closes by J, the options by F9; Esc opens the menu and closes it.
        {"j", KD_PANEL_JOURNAL}, {"j", 0},      {"f9", KD_PANEL_OPTIONS}, {"f9", 0}, {"esc", KD_PANEL_MENU}, {"esc", 0},
        // Craft opens and closes by K; the camp opens by R and closes by Esc.
        {"k", KD_PANEL_CRAFT}, {"k", 0},        {"r", KD_PANEL_REST},  {"esc", 0},
    };
    for (auto &s : steps) {
        play(s.script);
        EXPECT_EQ(kd_ui_screen(), s.screen) << s.script;
    }
    EXPECT_EQ(g->turn, 0u);
}

TEST_F(Play, HelpPagesTurnAndItsButtonsWork) {
    play("/");
    EXPECT_EQ(ui()->help_page, 0);
    play("right");
    EXPECT_EQ(ui()->help_page, 1);
    play("enter");
    EXPECT_EQ(ui()->help_page, 0);
    // "More" and "Close" at the foot of the 760 x 500 dialog.
    KdRect r = {(960 - 760) / 2.0f, (576 - 500) / 2.0f, 760, 500};
    pointer(KD_IN_PRESS, r.x + r.w - 272 + 60, r.y + r.h - 56 + 18, 1);
    EXPECT_EQ(ui()->help_page, 1);
    pointer(KD_IN_PRESS, r.x + r.w - 144 + 60, r.y + r.h - 56 + 18, 1);
    EXPECT_EQ(kd_ui_screen(), 0);
}

TEST_F(Play, StepsTakeOneTurnAndBumpsCostNothing) {
    int x = hx(), y = hy();
    play("down");
    EXPECT_EQ(hy(), y + 1);
    EXPECT_EQ(g->turn, 1u);
    // Headless runs keep auto-repeated presses (there is no held key to read).
    key(SDLK_DOWN, 0, true);
    EXPECT_EQ(hy(), y + 2);
    play("up up");
    EXPECT_EQ(hy(), y);
    EXPECT_EQ(g->turn, 4u);
    // Ctrl with a direction still steps: it is no command of its own.
    play("ctrl+down ctrl+up");
    EXPECT_EQ(hy(), y);
    EXPECT_EQ(g->turn, 6u);
    // The hut's wall north of the start: the step is refused and costs nothing.
    play("up");
    EXPECT_EQ(hy(), y);
    EXPECT_EQ(hx(), x);
    EXPECT_EQ(g->turn, 6u);
}

// Held keys, as the window reads them each frame: a held arrow walks one tile
// per 130 ms, but an arrow pressed to choose a target does not also walk while
// the finger is still on it.
TEST_F(Play, HeldArrowsWalkButNotThePressThatChoseATarget) {
    bool keys[SDL_SCANCODE_COUNT] = {};
    app.headless = false;
    int x = hx(), y = hy();
    app.clock_ms += 200;
    keys[SDL_SCANCODE_DOWN] = true;
    kd_input_held(&app, keys);
    EXPECT_EQ(hy(), y + 1) << "a held arrow steps";
    frame();  // the frame that starts the step's slide
    app.clock_ms += 50;
    kd_input_held(&app, keys);
    EXPECT_EQ(hy(), y + 1) << "no second step within 130 ms";
    keys[SDL_SCANCODE_DOWN] = false;
    app.clock_ms += 200;
    play("up");
    ASSERT_EQ(hy(), y);

    // Get, then Down to take from the tile below: the same press, still down
    // on the next frames, must not carry the hero there.
    play("g");
    ASSERT_EQ(ui()->pending.verb, KD_V_GET);
    InputEvent ev = {};
    ev.kind = KD_IN_KEY;
    ev.key = SDLK_DOWN;
    kd_ui_input(&app, &ev);
    EXPECT_EQ(ui()->pending.verb, 0);
    frame();
    keys[SDL_SCANCODE_DOWN] = true;
    for (int i = 0; i < 4; i++) {
        app.clock_ms += 200;
        kd_input_held(&app, keys);
    }
    EXPECT_EQ(hy(), y);
    EXPECT_EQ(hx(), x);
    // Let go and hold it again: now it walks.
    keys[SDL_SCANCODE_DOWN] = false;
    kd_input_held(&app, keys);
    keys[SDL_SCANCODE_DOWN] = true;
    app.clock_ms += 200;
    kd_input_held(&app, keys);
    EXPECT_EQ(hy(), y + 1);
    app.headless = true;
}

// Four taps of Right arriving in one batch of events, as a quick finger
// gives them: the first steps and starts a slide, the others find it running,
// and only the last of them is kept, for when the slide ends.
TEST_F(Play, FastTapsInOneBatchTakeOneStepNowAndOneAfterTheSlide) {
    play("down down");
    app.headless = false;
    app.clock_ms += 500;
    frame();
    ASSERT_FALSE(kd_view_sliding());
    int x = hx(), y = hy();
    for (int i = 0; i < 4; i++) {
        InputEvent ev = {};
        ev.kind = KD_IN_KEY;
        ev.key = SDLK_RIGHT;
        kd_ui_input(&app, &ev);
    }
    EXPECT_EQ(hx(), x + 1) << "one step at once";
    EXPECT_TRUE(ui()->queued) << "the last tap waits for the slide";
    for (int i = 0; i < 20; i++) frame();
    EXPECT_EQ(hx(), x + 2) << "and one step when the slide ends";
    EXPECT_EQ(hy(), y);
    EXPECT_FALSE(ui()->queued);
    app.headless = true;
}

TEST_F(Play, VerbKeysTargetAndCancel) {
    play("a");
    EXPECT_EQ(ui()->pending.verb, KD_V_ATTACK);
    EXPECT_STREQ(ui()->pending.prompt, "Attack - whom?");
    EXPECT_EQ(ui()->pending.range, kd_ui_reach(hero()));
    EXPECT_EQ(ui()->target, hero()->pos) << "no foe near: the target starts on the actor";
    uint32_t total = g->log_total;
    play("a");
    EXPECT_EQ(ui()->pending.verb, 0) << "the verb's own key takes it back";
    EXPECT_EQ(g->log_total, total) << "taken back, not tried on the actor's own tile";
    play("l esc");
    EXPECT_EQ(ui()->pending.verb, 0);
    // Look has no limit: the target moves with the arrows and Enter looks, for free.
    uint32_t turn = g->turn;
    play("l up up enter");
    EXPECT_EQ(ui()->pending.verb, 0);
    EXPECT_EQ(g->turn, turn);
    EXPECT_EQ(kd_log_line(g, 0)->kind, KD_LK_LOOK);
    // Get with nothing near stays on the actor's tile and is refused there.
    play("g");
    EXPECT_EQ(ui()->target, hero()->pos);
    play("enter");
    EXPECT_EQ(log_line(), "There is nothing there to take.");
}

// Look reaches any tile, but its overlay marks only the tiles in view that
// hold something to look at (the cursor marks the rest): never unseen ground,
// never the whole view.
TEST_F(Play, LookMarksOnlyTilesInViewThatHoldSomething) {
    play("down down");
    const uint32_t clock = app.clock_ms;
    std::vector<uint8_t> plain = picture(clock);
    InputEvent ev = {};
    ev.kind = KD_IN_KEY;
    ev.key = 'l';
    kd_ui_input(&app, &ev);
    std::vector<uint8_t> looking = picture(clock);
    ASSERT_EQ(ui()->pending.verb, KD_V_LOOK);
    ASSERT_EQ(plain.size(), looking.size());
    ASSERT_EQ(plain.size(), 1280u * 720u * 4u);
    const MapInstance *m = kd_game_map_at(g, hero()->map);
    int marked = 0, unseen = 0, empty = 0, holding = 0;
    for (int y = hy() - 4; y <= hy() + 4; y++)
        for (int x = hx() - 7; x <= hx() + 7; x++) {
            KdRect r;
            if (!kd_view_tile_rect(x, y, &r) || !kd_map_inside(m, x, y)) continue;
            // Tiles whole inside the world, below the prompt bar, not the cursor's.
            if (r.x < 8 || r.y < 56 || r.x + 64 > 952 || r.y + 64 > 568 || (x == hx() && y == hy())) continue;
            // The marking frame's top and left edges.
            bool differs = false;
            for (int k = 14; k < 50; k += 5)
                for (auto [px, py] : {std::pair{(int)r.x + k, (int)r.y + 5}, std::pair{(int)r.x + 5, (int)r.y + k}}) {
                    size_t at = ((size_t)py * 1280 + (size_t)px) * 4;
                    if (memcmp(&plain[at], &looking[at], 3) != 0) differs = true;
                }
            bool in_view = kd_map_visible(m, x, y);
            bool something = kd_entity_at(g, m->index, x, y) || kd_map_object(m, x, y) > 0 ||
                             kd_ground_next_at(g, m->index, kd_pos_make(x, y), -1) >= 0;
            if (!in_view) unseen++;
            else if (something) holding++;
            else empty++;
            if (differs) {
                marked++;
                EXPECT_TRUE(in_view && something) << "marked " << x << "," << y << (in_view ? " (nothing there)" : " (not in view)");
            }
        }
    EXPECT_GT(unseen + empty, 10) << "a scene with empty and unseen ground";
    EXPECT_GT(holding, 0);
    EXPECT_GT(marked, 0) << "what there is to look at is marked";
}

TEST_F(Play, ATileBeyondTheVerbsReachIsRefusedAndTheVerbWaits) {
    play("g");
    click_tile(hx() + 3, hy());
    EXPECT_EQ(log_line(), "Get: that is too far away.");
    EXPECT_EQ(ui()->pending.verb, KD_V_GET);
    // A right press cancels.
    click_tile(hx(), hy(), 3);
    EXPECT_EQ(ui()->pending.verb, 0);
    EXPECT_EQ(g->turn, 0u);
}

TEST_F(Play, DroppingAndGettingThroughItemsAndTheGetPanel) {
    Entity *e = hero();
    int before = kd_inv_count(e, KD_I_DRIED_MEAT);
    ASSERT_GT(before, 0);
    int slot = -1;
    for (int i = KD_INV_SLOTS - 1; i >= 0; i--)
        if (e->inv[i].item == KD_I_DRIED_MEAT) slot = i;
    play("d");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_ITEMS);
    EXPECT_EQ(ui()->items_mode, KD_ITEMS_DROP);
    // Choosing in drop mode goes straight to the tile, the actor's own chosen.
    kd_ui_mut()->items_choice = slot;
    play("d");
    EXPECT_EQ(kd_ui_screen(), 0);
    EXPECT_EQ(ui()->pending.verb, KD_V_DROP);
    EXPECT_EQ(ui()->target, e->pos);
    EXPECT_NE(std::string(ui()->pending.prompt).find("- where?  Enter: here."), std::string::npos);
    play("enter");
    EXPECT_EQ(kd_inv_count(e, KD_I_DRIED_MEAT), 0);
    // A second thing on the same tile: Get there opens the Get panel.
    ASSERT_GE(kd_ground_add(g, e->map, e->pos, KD_I_STONE, 2, 0), 0);
    play("g enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_GET);
    play("down enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_GET) << "one line taken, the rest stays";
    EXPECT_EQ((kd_inv_count(e, KD_I_DRIED_MEAT) == before) + (kd_inv_count(e, KD_I_STONE) == 2), 1);
    play("up enter");
    EXPECT_EQ(kd_ui_screen(), 0) << "everything that fits: the panel closes";
    EXPECT_EQ(kd_inv_count(e, KD_I_DRIED_MEAT), before);
    EXPECT_EQ(kd_inv_count(e, KD_I_STONE), 2);
    EXPECT_LT(kd_ground_next_at(g, e->map, e->pos, -1), 0);
}

// In each chooser mode of the Items panel, Enter on the chosen thing does
// what the mode says, as a click on it does: food chosen to be dropped is
// dropped, never eaten.
TEST_F(Play, EnterInAChooserModeDoesWhatTheModeSays) {
    Entity *e = hero();
    int meat = -1;
    for (int i = 0; i < KD_INV_SLOTS; i++)
        if (e->inv[i].item == KD_I_DRIED_MEAT) meat = i;
    ASSERT_GE(meat, 0);
    const int count = e->inv[meat].count;
    struct {
        const char *open;
        int mode, verb;
    } modes[] = {{"d", KD_ITEMS_DROP, KD_V_DROP}, {"h", KD_ITEMS_GIVE, KD_V_GIVE}, {"u i", KD_ITEMS_USE, KD_V_USE}};
    for (auto &m : modes) {
        play(m.open);
        ASSERT_EQ(kd_ui_screen(), KD_PANEL_ITEMS) << m.open;
        ASSERT_EQ(ui()->items_mode, m.mode) << m.open;
        for (int i = 0; i < KD_INV_SLOTS && ui()->items_choice != meat; i++) play("down");
        ASSERT_EQ(ui()->items_choice, meat) << m.open;
        play("enter");
        EXPECT_EQ(kd_ui_screen(), 0) << m.open;
        EXPECT_EQ(ui()->pending.verb, m.verb) << m.open;
        EXPECT_EQ(ui()->pending.slot, meat) << m.open;
        EXPECT_EQ(e->inv[meat].count, count) << m.open << ": nothing eaten";
        play("esc");
        EXPECT_EQ(ui()->pending.verb, 0);
    }
    EXPECT_EQ(g->turn, 0u);
    // Plain Items: Enter uses the thing, and food is eaten.
    play("i");
    for (int i = 0; i < KD_INV_SLOTS && ui()->items_choice != meat; i++) play("down");
    play("enter");
    EXPECT_EQ(e->inv[meat].item == KD_I_DRIED_MEAT ? e->inv[meat].count : 0, count - 1);
}

// A torch chosen in the Items panel is lit, not just held: by Enter, by its
// use key and from the use chooser alike it burns in the off hand.
TEST_F(Play, ATorchChosenInItemsIsLitNotJustHeld) {
    Entity *e = hero();
    struct {
        const char *open, *go;
    } ways[] = {{"i", "enter"}, {"i", "u"}, {"u i", "enter"}};
    for (auto &w : ways) {
        e->equip[KD_SLOT_OFF] = 0;
        e->light_turns = 0;
        kd_inv_remove(e, KD_I_TORCH, KD_STACK_MAX);
        ASSERT_EQ(kd_inv_add(e, KD_I_TORCH, 1), 1);
        int torch = -1;
        for (int i = 0; i < KD_INV_SLOTS; i++)
            if (e->inv[i].item == KD_I_TORCH) torch = i;
        play(w.open);
        ASSERT_EQ(kd_ui_screen(), KD_PANEL_ITEMS) << w.open;
        for (int i = 0; i < KD_INV_SLOTS && ui()->items_choice != torch; i++) play("down");
        ASSERT_EQ(ui()->items_choice, torch) << w.open;
        play(w.go);
        EXPECT_EQ(e->equip[KD_SLOT_OFF], KD_I_TORCH) << w.open << " " << w.go;
        EXPECT_EQ(e->light_turns, 299) << w.open << " " << w.go << ": lit for 300 rounds, one gone since";
        bool said = false;
        for (int n = 0; n < 4; n++) said = said || log_line(n) == "Sael lights the torch.";
        EXPECT_TRUE(said) << w.open << " " << w.go << ": " << log_line();
        while (kd_ui_screen()) play("esc");
    }
}

// The member card's Pack tab: a click on a place chooses its thing (the
// Items panel then opens on it), a double click opens the panel on it at once.
TEST_F(Play, PackGridClickChoosesAndDoubleClickOpensItemsOnIt) {
    Entity *e = hero();
    int meat = -1, stone = -1;
    for (int i = 0; i < KD_INV_SLOTS; i++) {
        if (e->inv[i].item == KD_I_DRIED_MEAT) meat = i;
        if (e->inv[i].item == KD_I_SLING_STONE) stone = i;
    }
    ASSERT_GE(meat, 0);
    ASSERT_GE(stone, 0);
    // The card's tabs, then the places: six to a row, 49 x 43 apart, centred.
    pointer(KD_IN_PRESS, 960 + 14 + 62 + 29, 368 + 8 + 12, 1);
    ASSERT_EQ(ui()->card_tab, KD_TAB_PACK);
    auto place = [&](int i, float *x, float *y) {
        *x = 974 + (294 - (5 * 49 + 44)) / 2.0f + 49 * (i % 6) + 22;
        *y = 410 + 70 + 43 * (i / 6) + 20;
    };
    float x, y;
    place(stone, &x, &y);
    pointer(KD_IN_PRESS, x, y, 1);
    EXPECT_EQ(kd_ui_screen(), 0) << "one click chooses, nothing opens";
    EXPECT_EQ(ui()->items_choice, stone);
    app.clock_ms += 1000;
    place(meat, &x, &y);
    pointer(KD_IN_PRESS, x, y, 1);
    EXPECT_EQ(ui()->items_choice, meat) << "another click, another choice";
    pointer(KD_IN_PRESS, x, y, 1);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_ITEMS) << "a double click opens Items";
    EXPECT_EQ(ui()->items_choice, meat) << "on the thing clicked";
    EXPECT_EQ(ui()->items_mode, KD_ITEMS_PLAIN);
    play("esc");
    // A choice made on the card is what I shows too.
    app.clock_ms += 1000;
    place(stone, &x, &y);
    pointer(KD_IN_PRESS, x, y, 1);
    play("i");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_ITEMS);
    EXPECT_EQ(ui()->items_choice, stone);
    EXPECT_EQ(g->turn, 0u);
}

// A dialog dims the world around it and casts its shadow to the right and
// below; under its body nothing of the world shows.
TEST_F(Play, ADialogDimsTheWorldAroundItAndShadowsItsEdges) {
    const uint32_t clock = app.clock_ms;
    std::vector<uint8_t> plain = picture(clock);
    kd_ui_open(KD_PANEL_ITEMS);
    std::vector<uint8_t> items = picture(clock);
    ASSERT_EQ(plain.size(), 1280u * 720u * 4u);
    ASSERT_EQ(items.size(), plain.size());
    auto at = [](const std::vector<uint8_t> &p, int x, int y) { return &p[((size_t)y * 1280 + x) * 4]; };
    // Source over destination, as the renderer blends, to within rounding.
    auto over = [](int dst, uint32_t colour, int channel) {
        int a = (int)(colour >> 24), src = (int)((colour >> (8 * channel)) & 0xff);
        return (src * a + dst * (255 - a)) / 255;
    };
    const uint32_t dim = 0x99080506u, shade = 0x8c000000u;
    const KdRect r = KD_RECT_LARGE_PANEL;
    struct {
        int x, y;
        bool shadow;
    } points[] = {{60, 300, false},
                  {60, 550, false},
                  {900, 100, false},
                  {500, 40, false},
                  {500, 545, false},
                  {(int)(r.x + r.w) + 3, 300, true},
                  {500, (int)(r.y + r.h) + 6, true},
                  {(int)r.x - 1, 300, true}};
    for (auto &p : points) {
        const uint8_t *a = at(plain, p.x, p.y), *b = at(items, p.x, p.y);
        for (int c = 0; c < 3; c++) {
            int want = over(a[c], dim, c);
            if (p.shadow) want = over(want, shade, c);
            EXPECT_NEAR(b[c], want, 2) << p.x << "," << p.y << " channel " << c;
        }
    }
    // Inside the body the picture is the dialog's whatever the world was.
    app.clock_ms = clock;
    play("esc down down");
    std::vector<uint8_t> moved = picture(clock);
    kd_ui_open(KD_PANEL_ITEMS);
    std::vector<uint8_t> items_moved = picture(clock);
    EXPECT_NE(memcmp(at(plain, 400, 300), at(moved, 400, 300), 3), 0) << "the world under it changed";
    for (int y : {60, 200, 400, 520})
        for (int x : {130, 300, 700, 830})
            EXPECT_EQ(memcmp(at(items, x, y), at(items_moved, x, y), 3), 0) << x << "," << y;
}

TEST_F(Play, ItemsRefusesWhatCannotBeDoneWithTheReason) {
    Entity *e = hero();
    play("i d");
    EXPECT_EQ(log_line(), "Choose something from the pack first.");
    int worn = -1;
    for (int k = 0; k < KD_SLOT_COUNT; k++)
        if (e->equip[k]) worn = k;
    ASSERT_GE(worn, 0);
    kd_ui_mut()->items_choice = 100 + worn;
    play("h");
    EXPECT_EQ(log_line(), "Take it off first.");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_ITEMS);
    // Enter takes a worn thing off, and a second Enter on it in the pack wears it again.
    int item = e->equip[worn];
    play("enter");
    EXPECT_EQ(e->equip[worn], 0);
    EXPECT_GT(kd_inv_count(e, item), 0);
}

TEST_F(Play, ClickingWalksThereAndClickingTheActorWaits) {
    int x0 = hx(), y0 = hy();
    // Out of the hut by its south side, then a click four tiles east.
    play("down down");
    int tx = hx() + 4, ty = hy();
    click_tile(tx, ty);
    EXPECT_TRUE(ui()->walking);
    for (int i = 0; i < 20 && ui()->walking; i++) frame();
    EXPECT_FALSE(ui()->walking);
    EXPECT_EQ(hx(), tx);
    EXPECT_EQ(hy(), ty);
    uint32_t turn = g->turn;
    click_tile(hx(), hy());
    EXPECT_EQ(g->turn, turn + 1) << "a click on the actor passes a turn";
    // A key press stops a walk at once.
    click_tile(x0, y0 + 2);
    play("space");
    EXPECT_FALSE(ui()->walking);
}

TEST_F(Play, AClickOnAFoeInRangeShootsItAndFFiresAtTheNearest) {
    play("down down");
    Entity *h = hero();
    int sling = -1;
    for (int s = 0; s < KD_INV_SLOTS; s++)
        if (h->inv[s].item == KD_I_SLING) sling = s;
    ASSERT_GE(sling, 0);
    ASSERT_TRUE(kd_inv_equip(g, h, sling));
    int stones = kd_inv_count(h, KD_I_SLING_STONE);
    ASSERT_GT(stones, 3);
    // A foe four tiles off, in plain view, tough enough to take every stone.
    kd_pos spot = h->pos;
    for (int d = 4; d >= 3 && spot == h->pos; d--)
        for (int k = 0; k < 8 && spot == h->pos; k++) {
            int x = hx() + d * kd_dir_dx[k], y = hy() + d * kd_dir_dy[k];
            const MapInstance *m = kd_game_map_at(g, h->map);
            if (kd_game_tile_free(g, h->map, x, y, nullptr) && kd_map_visible(m, x, y) &&
                kd_line_clear(m, h->pos, kd_pos_make(x, y)))
                spot = kd_pos_make(x, y);
        }
    ASSERT_NE(spot, h->pos);
    Entity *rat = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_BURROW_RAT, h->map, spot));
    ASSERT_NE(rat, nullptr);
    rat->attitude = KD_ATT_HOSTILE;
    rat->hp = rat->hp_max = 500;
    frame();
    EXPECT_EQ(kd_ui_reach(h), 6) << "the sling reaches as far as it shoots";
    click_tile(kd_pos_x(spot), kd_pos_y(spot));
    EXPECT_FALSE(ui()->walking) << "a foe in range is shot, not walked to";
    EXPECT_EQ(kd_inv_count(h, KD_I_SLING_STONE), stones - 1);
    EXPECT_EQ(g->fire_target, kd_entity_id(g, rat));
    play("f");
    EXPECT_EQ(kd_inv_count(h, KD_I_SLING_STONE), stones - 2) << log_line();
    play("a");
    EXPECT_EQ(ui()->pending.range, 6);
    play("esc");
}

// A hostile beast in view that has not noticed the party and keeps its place
// (asleep here) lets a clicked walk go on; once it has seen the party, or comes closer,
// the walk stops after a step and the log says why.
TEST_F(Play, ClickedWalkGoesOnPastAnUnawareHostileAndSaysWhyItStops) {
    play("down down");
    kd_eid id = kd_entity_spawn_creature(g, KD_C_DIRE_WOLF, hero()->map, kd_pos_make(hx() + 3, hy() + 3));
    Entity *w = kd_entity_get(g, id);
    ASSERT_NE(w, nullptr);
    w->attitude = KD_ATT_HOSTILE;
    w->flags &= (uint16_t)~KD_EF_AWARE;
    // Asleep, it keeps its place and notices nobody.
    kd_entity_add_status(w, KD_ST_ASLEEP, 500);
    kd_game_update_sight(g);
    frame();
    const MapInstance *m = kd_game_map_at(g, hero()->map);
    ASSERT_TRUE(kd_map_visible(m, kd_pos_x(w->pos), kd_pos_y(w->pos)));
    EXPECT_EQ(kd_ui_walk_threat(g, hero(), nullptr), nullptr);
    int tx = hx() + 4, ty = hy();
    click_tile(tx, ty);
    for (int i = 0; i < 20 && ui()->walking; i++) frame();
    EXPECT_EQ(hx(), tx) << "walked all the way";
    EXPECT_EQ(hy(), ty);

    // Awake and aware of the party: one step, and the reason.
    w->status &= ~KD_ST_BIT(KD_ST_ASLEEP);
    w->flags |= KD_EF_AWARE;
    g->auto_combat = 0;
    click_tile(tx - 4, ty);
    for (int i = 0; i < 20 && ui()->walking; i++) frame();
    EXPECT_EQ(hx(), tx - 1);
    EXPECT_EQ(log_line(), "You stop: the dire wolf has seen you.");
    w->flags &= (uint16_t)~KD_EF_AWARE;

    // Unaware but closing in during the step: the same stop, another reason.
    bool closing = false;
    w->prev = kd_pos_make(kd_pos_x(w->pos) + 1, kd_pos_y(w->pos) + 1);
    w->move_stamp = g->act_count;
    EXPECT_EQ(kd_ui_walk_threat(g, hero(), &closing), w);
    EXPECT_TRUE(closing);
    // Moving away, or having moved in an earlier action, is no threat.
    w->prev = kd_pos_make(kd_pos_x(w->pos) - 1, kd_pos_y(w->pos) - 1);
    EXPECT_EQ(kd_ui_walk_threat(g, hero(), &closing), nullptr);
    w->prev = kd_pos_make(kd_pos_x(w->pos) + 1, kd_pos_y(w->pos) + 1);
    w->move_stamp = g->act_count - 1;
    EXPECT_EQ(kd_ui_walk_threat(g, hero(), &closing), nullptr);
}

// A click on something in the way beyond reach walks up beside it and stops
// there, without bumping into it; something usable is then used.
TEST_F(Play, ClickingABlockingThingBeyondReachWalksBesideIt) {
    play("down down");
    ASSERT_EQ(hx(), 94);
    ASSERT_EQ(hy(), 96);
    // The stall table two tiles south.
    MapInstance *m = kd_game_map_at(g, hero()->map);
    ASSERT_TRUE(kd_map_object_flags(m, 94, 98) & KD_OF_BLOCK);
    uint32_t turn = g->turn, total = g->log_total;
    click_tile(94, 98);
    for (int i = 0; i < 20 && ui()->walking; i++) frame();
    EXPECT_FALSE(ui()->walking);
    EXPECT_EQ(kd_dist(hero()->pos, kd_pos_make(94, 98)), 1);
    EXPECT_EQ(g->turn, turn + 1) << "one step, no bump";
    EXPECT_EQ(g->log_total, total) << log_line();
    // A chest three tiles east, on open ground: walked up to and opened.
    play("up");
    int cx = hx() + 3, cy = hy();
    kd_map_set_object(m, cx, cy, KD_O_CHEST, 0);
    kd_game_update_sight(g);
    frame();
    click_tile(cx, cy);
    for (int i = 0; i < 20 && ui()->walking; i++) frame();
    EXPECT_EQ(kd_dist(hero()->pos, kd_pos_make(cx, cy)), 1);
    EXPECT_TRUE(kd_map_state(m, cx, cy) & KD_OS_OPEN) << log_line();
    for (int i = 0; i < 3; i++) EXPECT_EQ(log_line(i).find("in the way"), std::string::npos) << log_line(i);
}

TEST_F(Play, RightClickLooksForFree) {
    click_tile(hx(), hy(), 3);
    EXPECT_EQ(log_line().rfind("That is you, Sael", 0), 0u) << log_line();
    EXPECT_EQ(g->turn, 0u);
}

TEST_F(Play, TacticKeyCyclesAndSoloNeedsCompany) {
    Entity *e = hero();
    int t = e->tactic;
    play("`");
    EXPECT_EQ(e->tactic, (t + 1) % 5);
    EXPECT_EQ(log_line(), std::string("Sael: tactic ") + kd_tactic_names[(t + 1) % 5] + ".");
    uint32_t total = g->log_total;
    play("1 0");
    EXPECT_EQ(g->party.solo, 0) << "a party of one does not go on alone";
    EXPECT_EQ(g->log_total, total);
}

// 1 to 6 and 0 send a member on alone and gather the party again, in the
// party rules' own words, and a member who cannot act is refused with why.
TEST_F(Play, SoloAndRegroupSpeakTheRulesLines) {
    kd_eid id = KD_EID_NONE;
    for (int i = 1; i < g->ent_count && !id; i++)
        if (g->ents[i].kind == KD_ENT_PERSON && !(g->ents[i].flags & KD_EF_PARTY) && g->ents[i].map == hero()->map)
            id = (kd_eid)i;
    ASSERT_NE(id, KD_EID_NONE);
    ASSERT_TRUE(kd_party_add(g, id));
    Entity *c = kd_entity_get(g, id);
    char name[KD_NAME_MAX + 8];
    kd_entity_name_cap(c, name, sizeof name);
    for (uint16_t down : {(uint16_t)0, (uint16_t)KD_EF_DEAD}) {
        c->flags |= down;
        if (!down) c->status |= KD_ST_BIT(KD_ST_ASLEEP);
        uint32_t before = g->log_total;
        play("2");
        EXPECT_EQ(g->party.solo, 0);
        EXPECT_EQ(g->log_total, before + 1) << (down ? "dead" : "asleep");
        EXPECT_EQ(log_line(), std::string(name) + " cannot act now.") << (down ? "dead" : "asleep");
        c->flags &= (uint16_t)~down;
        c->status &= ~KD_ST_BIT(KD_ST_ASLEEP);
    }
    uint32_t total = g->log_total;
    play("2");
    EXPECT_EQ(g->party.solo, 1);
    EXPECT_EQ(kd_game_leader(g), c);
    EXPECT_EQ(g->log_total, total + 1);
    EXPECT_EQ(log_line(), std::string(name) + " goes on alone. The others wait.");
    EXPECT_EQ(kd_log_line(g, 0)->kind, KD_LK_SYSTEM);
    play("0");
    EXPECT_EQ(g->party.solo, 0);
    EXPECT_EQ(g->log_total, total + 2);
    EXPECT_EQ(log_line(), "The party travels together again.");
    EXPECT_EQ(kd_log_line(g, 0)->kind, KD_LK_SYSTEM);
}

TEST_F(Play, TheLogReadsBackByKeysAndWheel) {
    for (int i = 0; i < 20; i++) kd_log(g, KD_LK_PLAIN, "news %d", i);
    frame();
    MsgHistory *h = kd_hud_history();
    play("shift+up");
    EXPECT_EQ(h->offset, 1);
    play("[");
    EXPECT_EQ(h->offset, 4);
    pointer(KD_IN_WHEEL, 300, 650, 0, 1);
    EXPECT_EQ(h->offset, 6);
    play("shift+upright");
    EXPECT_EQ(h->offset, 11);
    pointer(KD_IN_WHEEL, 300, 650, 0, -1);
    EXPECT_EQ(h->offset, 9);
    // The "newest" button at the log's lower right.
    pointer(KD_IN_PRESS, 624 - 92 + 40, 720 - 26 + 10, 1);
    EXPECT_EQ(h->offset, 0);
}

TEST_F(Play, AReplacedGameStartsTheHistoryAndCommandsAfresh) {
    play("l");
    kd_log(g, KD_LK_PLAIN, "from the first journey");
    frame();
    Game *second = kd_game_new(2);
    ASSERT_NE(second, nullptr);
    kd_game_free(app.game);
    app.game = g = second;
    kd_ui_game_replaced(&app);
    // More lines than the first journey ever logged: only the generation tells.
    for (int i = 0; i < 40; i++) kd_log(g, KD_LK_PLAIN, "second journey %d", i);
    frame();
    EXPECT_EQ(ui()->pending.verb, 0);
    MsgHistory *h = kd_hud_history();
    ASSERT_EQ(h->count, g->log_count);
    for (int i = 0; i < h->count; i++)
        EXPECT_STRNE(kd_history_line(h, i)->text, "from the first journey");
}

TEST_F(Play, NoGameDrawsTheFrameAndIgnoresCommands) {
    kd_game_free(app.game);
    app.game = g = nullptr;
    play("right a enter i m / esc click:400,300 rclick:400,300");
    EXPECT_EQ(ui()->pending.verb, 0);
}

// ---------------------------------------------------------------- the walk, played by the program

// Lines of the dumps, split at each "-- turn" header.
std::vector<std::string> dumps(const std::string &out) {
    std::vector<std::string> d;
    size_t at = 0;
    while ((at = out.find("-- turn", at)) != std::string::npos) {
        size_t next = out.find("-- turn", at + 1);
        d.push_back(out.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next == std::string::npos ? out.size() : next;
    }
    return d;
}

TEST(WalkToTheColdCave, TheScriptTakesTheFlintAndTheObsidian) {
    char tmpl[] = "/tmp/kd_ui_XXXXXX";
    const char *dir = mkdtemp(tmpl);
    ASSERT_NE(dir, nullptr);
    std::string shot = std::string(dir) + "/walk.bmp";
    // Out of the hut, north-east round the market to the cave mouth at
    // (110, 90), in; round the pool to the flint at (5, 4); across to the
    // chest at (18, 4); then the panels by their keys.
    const char *script =
        "down down right right right right upright upright upright up upright "
        "right right right right right right right right up dump "
        "upright up up upleft upleft upleft downleft left g left dump "
        "right upright right right right right right right right right right u downright dump g downright dump "
        "i dump i dump m dump esc / dump right esc dump d down d enter d down d enter dump g enter dump";
    RunResult r = kd_run_game({"--shot", shot, "--script", script});
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<std::string> d = dumps(r.out);
    ASSERT_EQ(d.size(), 11u) << r.out;
    EXPECT_NE(d[0].find("map 1  pos 10,9"), std::string::npos) << d[0];
    EXPECT_NE(d[0].find("You enter the Cold Cave."), std::string::npos) << d[0];
    EXPECT_NE(d[1].find("map 1  pos 6,4"), std::string::npos) << d[1];
    EXPECT_NE(d[1].find("Sael takes 3 x flint nodule."), std::string::npos) << d[1];
    EXPECT_NE(d[2].find("map 1  pos 17,3"), std::string::npos) << d[2];
    EXPECT_NE(d[2].find("Sael opens the chest."), std::string::npos) << d[2];
    EXPECT_NE(d[2].find("Inside: 2 x obsidian chunk."), std::string::npos) << d[2];
    EXPECT_NE(d[3].find("Sael takes 2 x obsidian chunk."), std::string::npos) << d[3];
    const int screens[] = {0, 0, 0, 0, KD_PANEL_ITEMS, 0, KD_PANEL_MAP, KD_PANEL_HELP, 0, 0, KD_PANEL_GET};
    for (size_t i = 0; i < d.size(); i++) {
        std::string want = "screen " + std::to_string(screens[i]) + "\n";
        EXPECT_NE(d[i].find(want), std::string::npos) << "dump " << i << ": " << d[i].substr(0, 90);
    }
    EXPECT_NE(r.out.find("wrote " + shot), std::string::npos);
    remove(shot.c_str());
    rmdir(dir);
}


// Crafting from the panel, camping by the fire until dawn with R and D, and
// the level-up the rest brings, spent with M. With KD_SHOT_DIR set the three
// panels are saved there as craft.bmp, camp.bmp and level.bmp.
TEST_F(Play, CraftCampAndGrowThroughThePanels) {
    kd_skills_install();
    const char *dir = getenv("KD_SHOT_DIR");
    auto save = [dir](const char *name) {
        if (dir) kd_save_bmp((std::string(dir) + "/" + name).c_str());
    };
    Entity *h = hero();
    kd_move_party(g, 0, 91, 95);  // beside the campfire at the Meeting Stone
    kd_flag_set(g, KD_CRAFT_HINT_FLAG, true);
    kd_inv_add(h, KD_I_STICK, 3);
    kd_inv_add(h, KD_I_VINE, 6);
    kd_inv_add(h, KD_I_STONE, 2);
    frame();
    // K, then Enter makes the first known recipe (a torch from stick and vine) twice.
    play("k right enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_CRAFT);
    EXPECT_EQ(kd_inv_count(h, KD_I_TORCH), 2);
    EXPECT_EQ(kd_inv_count(h, KD_I_STICK), 1);
    // Two cords from four vines, then the stone maul, chosen by Up/Down.
    play("down down enter enter");
    EXPECT_EQ(kd_inv_count(h, KD_I_CORD), 2);
    while (ui()->craft_choice < 13) play("down");
    play("enter");
    EXPECT_EQ(kd_inv_count(h, KD_I_STONE_MAUL), 1) << log_line();
    save("craft.bmp");
    play("esc");
    // Camp at 03:00 by the fire: until dawn is two hours; the hero had learned much.
    g->minutes = 3 * 60;
    h->xp = 100;
    play("r");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_REST);
    save("camp.bmp");
    play("d");
    EXPECT_EQ(g->minutes, 5u * 60u);
    EXPECT_EQ(h->level, 2);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_LEVEL);
    save("level.bmp");
    int might = h->attr[KD_ATTR_MIGHT], hp_max = h->hp_max;
    play("m");
    EXPECT_EQ(h->attr[KD_ATTR_MIGHT], might + 1);
    EXPECT_EQ(h->hp_max, hp_max + 2);
    EXPECT_EQ(h->attr_points, 0);
    EXPECT_EQ(kd_ui_screen(), 0);
    kd_rules_set_hooks(nullptr);
}

// The Invoke panel by V: a hero who is no caller is told so; made a caller
// with Nehal's rites in the dark of the Cold Cave, Enter sings Glow at once,
// Mend asks for its tile, and a rite without its offering says why not. With
// KD_SHOT_DIR set the panel and the glowing caller are saved there as
// invoke.bmp and glow.bmp.
TEST_F(Play, InvokeSingsGlowAtOnceAndAsksMendForItsTile) {
    kd_skills_install();
    const char *dir = getenv("KD_SHOT_DIR");
    auto save = [dir](const char *name) {
        if (dir) kd_save_bmp((std::string(dir) + "/" + name).c_str());
    };
    // The next song holds: the generator is moved on until its roll does.
    auto holds = [this](int rite) {
        int chance = kd_rite_chance(hero(), rite);
        for (int i = 0; i < 10000; i++) {
            KdRng r = g->rng;
            if (kd_rng_range(&r, 1, 100) <= chance) return;
            kd_rng_next(&g->rng);
        }
    };
    Entity *h = hero();
    play("v");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_INVOKE);
    play("enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_INVOKE);
    play("v");
    EXPECT_EQ(kd_ui_screen(), 0);

    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].map == KD_MAP_STARTER_CAVE && !kd_game_is_party(g, (kd_eid)i)) kd_entity_remove(g, (kd_eid)i);
    kd_move_party(g, KD_MAP_STARTER_CAVE, 17, 3);
    ASSERT_TRUE(kd_rite_make_caller(g, h));
    h->rites = kd_npc_def(KD_N_NEHAL)->rites;
    kd_inv_add(h, KD_I_CHIME_STONE, 1);
    kd_inv_add(h, KD_I_TREE_RESIN, 3);
    kd_inv_add(h, KD_I_SUNROOT, 2);
    frame();
    play("v");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_INVOKE);
    save("invoke.bmp");

    // Glow is sung on the singer at once, and the panel gives way to the light.
    int fp = h->fp;
    holds(KD_RITE_GLOW);
    play("enter");
    EXPECT_EQ(kd_ui_screen(), 0);
    EXPECT_GT(h->glow_turns, 0) << log_line();
    EXPECT_LE(h->fp, fp - 2);
    EXPECT_EQ(kd_inv_count(h, KD_I_TREE_RESIN), 2);
    for (int i = 0; i < 20; i++) frame();
    save("glow.bmp");

    // Mend reaches three tiles: it waits for its tile, the singer's own by default.
    play("v down enter");
    EXPECT_EQ(kd_ui_screen(), 0);
    EXPECT_EQ(ui()->pending.verb, KD_V_INVOKE);
    EXPECT_EQ(ui()->pending.arg, KD_RITE_MEND);
    EXPECT_EQ(ui()->pending.range, 3);
    EXPECT_STREQ(ui()->pending.prompt, "Mend - on whom?");
    h->hp = 5;
    holds(KD_RITE_MEND);
    play("enter");
    EXPECT_EQ(ui()->pending.verb, 0);
    EXPECT_GT(h->hp, 5) << log_line();
    EXPECT_EQ(kd_inv_count(h, KD_I_SUNROOT), 1);

    // Purge wants bitterleaf the hero does not have: refused with the reason, the panel stays.
    play("v down down enter");
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_INVOKE);
    EXPECT_EQ(log_line(1), "That rite cannot be sung now.");
    EXPECT_EQ(log_line(), "The rite needs an offering: bitterleaf.");
    // All thirteen: eight lines show, and the list scrolls to keep the choice in view.
    h->rites = 0x3ffe;
    for (int i = 0; i < 14; i++) play("down");
    EXPECT_EQ(ui()->invoke_choice, 12);
    EXPECT_EQ(ui()->invoke_scroll, 5);
    save("invoke_all.bmp");
    play("esc");
    kd_rules_set_hooks(nullptr);
}

}  // namespace
