// What the runner meets at a trader's table, with a bag bought there, and in
// the Save and Load dialogs: each kind of thing shown once, the trader's wants
// and a lopsided trade said plainly, names whole; a bag that carries more; and
// a glance at each saved journey (place, day, level) read without loading it.
// With KD_SHOT_DIR set, the panels are saved there as pictures.
#include <gtest/gtest.h>
#include "kd_play.h"
#include "kd_fixtures.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "persist/kd_disk.h"
#include "persist/kd_save.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "skills/kd_skills.h"
#include "story/kd_barter.h"
#include "story/kd_story.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

void shot(const char *name) {
    const char *dir = getenv("KD_SHOT_DIR");
    if (dir) kd_save_bmp((std::string(dir) + "/" + name).c_str());
}

std::string last_line(const Game *g) {
    const LogLine *l = kd_log_line(g, 0);
    return l ? l->text : "";
}

int place_of(const Entity *e, int item, int after = -1) {
    for (int s = after + 1; s < KD_INV_SLOTS; s++)
        if (e->inv[s].item == item) return s;
    return -1;
}

// ---------------------------------------------------------------- the bag

// A bag in the pack carries more: the roomiest one counts, a second does not
// add; using it says what it does instead of "Nothing happens.", and its card
// in the Items panel says how much it carries.
TEST(Bag, CarriedItCarriesMoreAndUsingItSaysSo) {
    Game *g = kd_game_new(1);
    ASSERT_NE(g, nullptr);
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(kd_inv_count(hero, KD_I_HIDE_BAG) + kd_inv_count(hero, KD_I_BASKET), 0);
    int arms = 100 + 15 * hero->attr[KD_ATTR_MIGHT];
    EXPECT_EQ(kd_inv_capacity(hero), arms);
    int hide = kd_item_defs[KD_I_HIDE_BAG].power, basket = kd_item_defs[KD_I_BASKET].power;
    EXPECT_GT(hide, kd_item_defs[KD_I_HIDE_BAG].weight) << "a bag must carry more than it weighs";
    EXPECT_GT(basket, kd_item_defs[KD_I_BASKET].weight);
    EXPECT_GT(hide, basket) << "soft hide at the hip beats a stiff basket";

    ASSERT_EQ(kd_inv_add(hero, KD_I_BASKET, 1), 1);
    EXPECT_EQ(kd_inv_capacity(hero), arms + basket);
    ASSERT_EQ(kd_inv_add(hero, KD_I_HIDE_BAG, 1), 1);
    int at_hip = 0;
    EXPECT_EQ(kd_inv_bag_room(hero, &at_hip), hide);
    EXPECT_EQ(at_hip, KD_I_HIDE_BAG);
    EXPECT_EQ(kd_inv_capacity(hero), arms + hide) << "only one bag rides at the hip";

    // Used: no "Nothing happens.", no turn, and the line says what it does.
    struct Case {
        int item;
        const char *words;
    } cases[] = {{KD_I_HIDE_BAG, "at the hip"}, {KD_I_BASKET, "only more to carry"}};
    for (const Case &c : cases) {
        uint32_t turn = g->turn;
        Action a = kd_action_at(KD_V_USE, hero->pos);
        a.slot = (int16_t)place_of(hero, c.item);
        a.actor = kd_entity_id(g, hero);
        EXPECT_EQ(kd_game_act(g, &a), KD_R_FREE) << kd_item_defs[c.item].name;
        EXPECT_NE(last_line(g).find(c.words), std::string::npos) << last_line(g);
        EXPECT_EQ(g->turn, turn);
    }
    char card[700];
    kd_item_card_text(KD_I_HIDE_BAG, 1, card, sizeof card);
    EXPECT_NE(std::string(card).find("Carries " + std::to_string(hide) + " more"), std::string::npos) << card;

    kd_inv_remove(hero, KD_I_HIDE_BAG, 1);
    EXPECT_EQ(kd_inv_capacity(hero), arms + basket);
    kd_game_free(g);
}

// A runner who trades the bag away may no longer carry the load: the trade
// weighs the pack as it would be after, bag gone.
TEST(Bag, TradingTheBagAwayWeighsThePackWithoutIt) {
    kd_skills_install();
    Game *g = kd_game_new(1);
    ASSERT_NE(g, nullptr);
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    Entity *gorram = kd_entity_get(g, kd_entity_find_npc(g, KD_N_GORRAM));
    ASSERT_TRUE(hero && gorram);
    ASSERT_EQ(kd_inv_add(hero, KD_I_HIDE_BAG, 1), 1);
    // Stones until the load sits between what arms carry and what the bag adds.
    int arms = kd_inv_capacity(hero) - kd_item_defs[KD_I_HIDE_BAG].power;
    while (kd_inv_weight(hero) <= arms + 5) ASSERT_GT(kd_inv_add(hero, KD_I_STONE, 1), 0);
    ASSERT_LE(kd_inv_weight(hero), kd_inv_capacity(hero));
    TradeLine give[] = {{KD_I_HIDE_BAG, 1}}, take[] = {{KD_I_CORD, 1}};
    if (!kd_inv_count(gorram, KD_I_CORD)) kd_inv_add(gorram, KD_I_CORD, 1);
    EXPECT_FALSE(kd_barter_trade(g, gorram, hero, give, 1, take, 1));
    EXPECT_EQ(last_line(g).find("cannot carry that much"), last_line(g).find("cannot")) << last_line(g);
    EXPECT_NE(last_line(g).find("cannot carry that much"), std::string::npos) << last_line(g);
    EXPECT_EQ(kd_inv_count(hero, KD_I_HIDE_BAG), 1);
    kd_game_free(g);
    kd_rules_set_hooks(nullptr);
}

// ---------------------------------------------------------------- the table

// Giving far more than one gets: at least a few worth more and over half again
// what is asked, or anything for nothing.
TEST(Barter, LopsidedMeansFarMoreThanAsked) {
    struct Case {
        int give, ask;
        bool lopsided;
    } cases[] = {
        {15, 3, true},    // an amber for a torch
        {15, 5, true},    // an amber for a dried meat
        {5, 0, true},     // a gift
        {0, 0, false},    // nothing on the table
        {0, 5, false},    // not enough is not lopsided
        {30, 23, false},  // two amber for a rope: a little over, as whole things go
        {15, 10, false},  // exactly half again is fair enough
        {16, 10, true},
        {9, 5, false},    // under the margin
        {10, 5, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kd_barter_lopsided(c.give, c.ask), c.lopsided) << c.give << " for " << c.ask;
}

class TradeTable : public PlayWhole {
  protected:
    void SetUp() override {
        PlayWhole::SetUp();
        buyer = kd_entity_get(g, kd_game_hero(g));
        trader = kd_entity_get(g, kd_entity_find_npc(g, KD_N_GORRAM));
        ASSERT_TRUE(buyer && trader);
    }
    void open() {
        g->ui_request = KD_UIREQ_BARTER;
        g->ui_who = kd_entity_id(g, trader);
        frame();
        ASSERT_EQ(kd_ui_screen(), KD_PANEL_BARTER);
    }
    void press(KdRect r, int button = 1) { pointer(KD_IN_PRESS, r.x + r.w / 2, r.y + r.h / 2, button); }
    void hover(KdRect r) { pointer(KD_IN_MOVE, r.x + r.w / 2, r.y + r.h / 2); }
    std::string said() { return kd_panel_barter_said(); }
    bool says(const std::string &line) { return ("\n" + said()).find("\n" + line + "\n") != std::string::npos; }
    std::string trader_name() {
        char n[KD_NAME_MAX + 8];
        kd_entity_name_cap(trader, n, sizeof n);
        return n;
    }
    Entity *buyer = nullptr, *trader = nullptr;
};

// Gorram keeps two flint knives, which never stack: they show as one cell
// counting two, and both can be put on the table from it, no more.
TEST_F(TradeTable, StacksOfOneKindShowTogether) {
    int first = place_of(trader, KD_I_FLINT_KNIFE), second = place_of(trader, KD_I_FLINT_KNIFE, first);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0) << "Gorram's stock has two flint knives in two places";
    // One more amber in a place of its own, the way a second find lands.
    int amber = place_of(buyer, KD_I_AMBER);
    ASSERT_GE(amber, 0);
    int free_place = place_of(buyer, 0);
    ASSERT_GE(free_place, 0);
    buyer->inv[free_place] = InvSlot{KD_I_AMBER, 2};
    open();
    KdRect a = kd_panel_barter_place(&app, true, first), b = kd_panel_barter_place(&app, true, second);
    EXPECT_TRUE(a.x == b.x && a.y == b.y) << "two cells for one kind of thing";
    EXPECT_EQ(kd_panel_barter_place(&app, false, amber).x, kd_panel_barter_place(&app, false, free_place).x);
    EXPECT_EQ(kd_panel_barter_place(&app, false, amber).y, kd_panel_barter_place(&app, false, free_place).y);
    for (int i = 0; i < 3; i++) press(a);
    EXPECT_TRUE(says("2 x flint knife")) << said();
    // All the amber from its one cell, however many places it fills.
    int total = kd_inv_count(buyer, KD_I_AMBER);
    for (int i = 0; i < total + 1; i++) press(kd_panel_barter_place(&app, false, amber));
    EXPECT_TRUE(says(std::to_string(total) + " x amber")) << said();
    shot("barter_stacks.bmp");
    press(kd_panel_barter_button(KD_BARTER_OFFER));
    EXPECT_EQ(last_line(g), "The trade is made.");
    EXPECT_EQ(kd_inv_count(trader, KD_I_FLINT_KNIFE), 0);
    EXPECT_EQ(kd_inv_count(buyer, KD_I_AMBER), 0);
}

// Amber is worth 10 and counts 15 on the table: the table says why, and the
// thing's tooltip says what it is worth to this trader.
TEST_F(TradeTable, TheTableSaysWhatTheTraderWants) {
    int amber = place_of(buyer, KD_I_AMBER);
    ASSERT_GE(amber, 0);
    open();
    press(kd_panel_barter_place(&app, false, amber));
    EXPECT_TRUE(says("You give: 15")) << said();
    EXPECT_TRUE(says(trader_name() + " wants amber: +50 %")) << said();
    hover(kd_panel_barter_place(&app, false, amber));
    EXPECT_TRUE(says("amber: worth 10, 15 to " + trader_name() + ", who wants it")) << said();
    shot("barter_wants.bmp");
    // The trader's own goods carry no such line.
    int torch = place_of(trader, KD_I_TORCH);
    ASSERT_GE(torch, 0);
    press(kd_panel_barter_place(&app, false, amber), 3);
    press(kd_panel_barter_place(&app, true, torch));
    EXPECT_EQ(said().find("wants"), std::string::npos) << said();
}

// An amber for a torch is fair to the trader but far more than the torch: the
// verdict warns and Offer still trades; an amber for nothing is called a gift.
TEST_F(TradeTable, TheVerdictWarnsWhenThePartyGivesFarMore) {
    int amber = place_of(buyer, KD_I_AMBER), torch = place_of(trader, KD_I_TORCH);
    ASSERT_GE(amber, 0);
    ASSERT_GE(torch, 0);
    open();
    press(kd_panel_barter_place(&app, false, amber));
    EXPECT_TRUE(says("A gift: you would get nothing back.")) << said();
    press(kd_panel_barter_place(&app, true, torch));
    EXPECT_TRUE(says("A fair trade, but you give far more than you get.")) << said();
    shot("barter_lopsided.bmp");
    // Four more torches bring it close: plainly fair again.
    for (int i = 0; i < 4; i++) press(kd_panel_barter_place(&app, true, torch));
    EXPECT_TRUE(says("A fair trade.")) << said();
    for (int i = 0; i < 4; i++) press(kd_panel_barter_place(&app, true, torch), 3);
    int amber_before = kd_inv_count(buyer, KD_I_AMBER), torches = kd_inv_count(buyer, KD_I_TORCH);
    press(kd_panel_barter_button(KD_BARTER_OFFER));
    EXPECT_EQ(last_line(g), "The trade is made.");
    EXPECT_EQ(kd_inv_count(buyer, KD_I_AMBER), amber_before - 1);
    EXPECT_EQ(kd_inv_count(buyer, KD_I_TORCH), torches + 1);
}

// Long names are not cut on the table or in the tooltip.
TEST_F(TradeTable, LongNamesShowWhole) {
    int free_place = place_of(buyer, 0);
    ASSERT_GE(free_place, 0);
    buyer->inv[free_place] = InvSlot{KD_I_KNOT_CORD_CHARM, 1};
    buyer->inv[place_of(buyer, 0)] = InvSlot{KD_I_BONE_SCALE_HARNESS, 1};
    open();
    press(kd_panel_barter_place(&app, false, free_place));
    press(kd_panel_barter_place(&app, false, place_of(buyer, KD_I_BONE_SCALE_HARNESS)));
    EXPECT_TRUE(says("1 x knot-cord charm")) << said();
    EXPECT_TRUE(says("1 x bone-scale harness")) << said();
    EXPECT_EQ(said().find("..."), std::string::npos) << said();
    hover(kd_panel_barter_place(&app, false, free_place));
    EXPECT_TRUE(says("knot-cord charm: worth 15")) << said();
    shot("barter_names.bmp");
}

// ---------------------------------------------------------------- a glance at a save

class Glance : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = kd_test_temp_dir("glance");
        g = kd_game_new(1);
        ASSERT_NE(g, nullptr);
    }
    void TearDown() override {
        kd_game_free(g);
        kd_disk_remove_folder(dir.c_str());
    }
    std::string file(const char *name) { return dir + "/" + name; }
    void write(const std::string &path, const std::vector<uint8_t> &bytes) {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        size_t wrote = bytes.empty() ? 0 : fwrite(bytes.data(), 1, bytes.size(), f);
        EXPECT_EQ(wrote, bytes.size());
        fclose(f);
    }
    std::vector<uint8_t> save_bytes() {
        KdBuf b = {};
        EXPECT_TRUE(kd_save_to_buf(g, &b));
        std::vector<uint8_t> out(b.data, b.data + b.len);
        kd_buf_free(&b);
        return out;
    }
    std::string text(const SaveGlance &s) {
        char t[96];
        kd_save_glance_text(&s, t, sizeof t);
        return t;
    }
    std::string dir;
    Game *g = nullptr;
};

// A real save: where the party stands, the day and the hero's level, the same
// whether the hero or a companion leads.
TEST_F(Glance, ReadsPlaceDayAndLevelFromARealSave) {
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    ASSERT_NE(hero, nullptr);
    hero->level = 2;
    g->minutes = 2 * 1440 + 600;
    std::string path = file("quick.kds");
    char err[128] = "";
    ASSERT_TRUE(kd_save_write_file(g, path.c_str(), err, sizeof err)) << err;
    SaveGlance s = {};
    ASSERT_TRUE(kd_save_glance(path.c_str(), &s));
    EXPECT_EQ(s.map, KD_MAP_OVERWORLD);
    EXPECT_EQ(s.day, 3);
    EXPECT_EQ(s.level, 2);
    EXPECT_EQ(text(s), "the Valley, day 3, level 2");
    // In the Cold Cave, on the first day.
    g->minutes = 700;
    hero->level = 4;
    Entity *lead = kd_game_leader(g);
    ASSERT_NE(lead, nullptr);
    lead->map = KD_MAP_STARTER_CAVE;
    std::vector<uint8_t> b = save_bytes();
    write(path, b);
    ASSERT_TRUE(kd_save_glance(path.c_str(), &s));
    EXPECT_EQ(text(s), "the Cold Cave, day 1, level 4");
    // The slot reads the file the loader would: the backup when the save is gone.
    std::string quick = file("quick.kds");
    ASSERT_TRUE(kd_disk_rename(path.c_str(), (path + ".bak").c_str()));
    ASSERT_TRUE(kd_slot_glance(quick.c_str(), KD_SLOT_QUICK, &s));
    EXPECT_EQ(text(s), "the Cold Cave, day 1, level 4");
    EXPECT_FALSE(kd_slot_glance(quick.c_str(), 1, &s));
}

// Cut short, the glance shows a journey only when the loader would load it;
// garbage, a foreign file, a newer version, a folder and a pipe give nothing
// and never wait or crash; random damage never yields an impossible glance.
TEST_F(Glance, DamagedAndForeignFilesGiveNothing) {
    std::vector<uint8_t> whole = save_bytes();
    std::string path = file("cut.kds");
    SaveGlance s;
    write(path, whole);
    ASSERT_TRUE(kd_save_glance(path.c_str(), &s));
    // Cut in the header, then on each side of every chunk's start and end.
    std::vector<size_t> cuts;
    for (size_t len = 0; len < 40; len++) cuts.push_back(len);
    KdChunkSpan span[16];
    int chunks = kd_save_chunks(whole.data(), whole.size(), span, 16);
    ASSERT_GE(chunks, 6);
    for (int c = 0; c < chunks && c < 16; c++)
        for (size_t at : {span[c].at - 8, span[c].at, span[c].at + span[c].len})
            for (size_t d : {(size_t)0, (size_t)1, (size_t)5})
                if (at >= d && at - d < whole.size()) cuts.push_back(at - d);
    // A save cut after the chunks every save has still loads (older saves
    // end there): the glance shows exactly the cut files the loader takes.
    int glanced = 0;
    for (size_t len : cuts) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + (long)len);
        write(path, cut);
        char err[128];
        Game *loaded = kd_save_from_buf(cut.data(), cut.size(), err, sizeof err);
        bool glance = kd_save_glance(path.c_str(), &s);
        EXPECT_EQ(glance, loaded != nullptr) << "cut at " << len << ": " << (loaded ? "" : err);
        glanced += glance;
        kd_game_free(loaded);
    }
    EXPECT_GT(glanced, 0);
    EXPECT_LT(glanced, (int)cuts.size() / 4);

    std::vector<uint8_t> newer = whole;
    newer[8] = (uint8_t)(KD_SAVE_VERSION + 1);
    std::vector<uint8_t> huge = std::vector<uint8_t>(whole.begin(), whole.begin() + 12);
    const uint8_t chunk[8] = {'G', 'A', 'M', 'E', 0xff, 0xff, 0xff, 0x7f};
    huge.insert(huge.end(), chunk, chunk + 8);
    std::vector<uint8_t> garbage(5000);
    uint32_t x = 12345;
    for (uint8_t &c : garbage) c = (uint8_t)((x = x * 1103515245u + 12345u) >> 24);
    std::vector<uint8_t> magic_garbage = garbage;
    std::copy(whole.begin(), whole.begin() + 12, magic_garbage.begin());
    const std::vector<uint8_t> bad[] = {{}, {'K', 'D'}, garbage, magic_garbage, newer, huge,
                                        std::vector<uint8_t>({'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0})};
    for (const auto &b : bad) {
        write(path, b);
        EXPECT_FALSE(kd_save_glance(path.c_str(), &s)) << b.size() << " bytes";
    }
    EXPECT_FALSE(kd_save_glance(dir.c_str(), &s)) << "a folder";
    EXPECT_FALSE(kd_save_glance(file("missing.kds").c_str(), &s));
    EXPECT_FALSE(kd_save_glance(nullptr, &s));
#if !defined(_WIN32)
    std::string fifo = file("pipe.kds");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(kd_save_glance(fifo.c_str(), &s)) << "a pipe";
#endif

    // Random damage: a glance either fails or names a place, a day and a level.
    x = 99;
    for (int round = 0; round < 100; round++) {
        std::vector<uint8_t> m = whole;
        if (round % 50 == 49) m.resize(12 + (x >> 4) % (m.size() - 12));
        int flips = 1 + round % 8;
        for (int f = 0; f < flips; f++) {
            x = x * 1103515245u + 12345u;
            size_t at = 12 + (x >> 8) % (m.size() - 12);
            m[at] ^= (uint8_t)(1u << (x >> 28 & 7));
        }
        write(path, m);
        if (!kd_save_glance(path.c_str(), &s)) continue;
        EXPECT_TRUE(s.map >= 0 && s.map < KD_MAP_COUNT && s.day >= 1 && s.level >= 0) << round;
        EXPECT_FALSE(text(s).empty()) << round;
    }
}

// The dialogs show it: a saved place reads its glance, an empty one nothing.
TEST(SaveRows, ShowWhereEachJourneyStood) {
    ASSERT_NO_FATAL_FAILURE(kd_offscreen_start());
    std::string dir = kd_test_temp_dir("saverows");
    App app;
    memset(&app, 0, sizeof app);
    app.headless = true;
    app.clock_ms = 1000;
    snprintf(app.quick_path, sizeof app.quick_path, "%s/quick.kds", dir.c_str());
    app.game = kd_game_new(1);
    ASSERT_NE(app.game, nullptr);
    kd_view_start(&app);
    kd_ui_start(&app);
    kd_offscreen_frame(&app);
    app.game->minutes += 2 * 1440;
    ASSERT_TRUE(kd_save_slot(app.game, app.quick_path, 2));
    for (int panel : {KD_PANEL_SAVE, KD_PANEL_LOAD}) {
        kd_ui_open(panel);
        kd_offscreen_frame(&app);
        ASSERT_EQ(kd_ui_screen(), panel);
        EXPECT_STREQ(kd_places_glance(2), "the Valley, day 3, level 1");
        EXPECT_STREQ(kd_places_glance(1), "");
        shot(panel == KD_PANEL_SAVE ? "save_rows.bmp" : "load_rows.bmp");
        kd_ui_close();
        kd_offscreen_frame(&app);
    }
    kd_offscreen_stop(&app);
    kd_disk_remove_folder(dir.c_str());
}

}  // namespace

namespace {

// The issue's own case: the hide bag bought from Gorram, then used from the
// Items panel, says what it does there, and the pack carries more.
TEST_F(TradeTable, TheHideBagBoughtFromGorramCarriesMore) {
    int bag = place_of(trader, KD_I_HIDE_BAG), amber = place_of(buyer, KD_I_AMBER);
    ASSERT_GE(bag, 0);
    ASSERT_GE(amber, 0);
    int before = kd_inv_capacity(buyer);
    open();
    press(kd_panel_barter_place(&app, true, bag));
    press(kd_panel_barter_place(&app, false, amber));
    press(kd_panel_barter_button(KD_BARTER_OFFER));
    ASSERT_EQ(last_line(g), "The trade is made.");
    EXPECT_EQ(kd_inv_capacity(buyer), before + kd_item_defs[KD_I_HIDE_BAG].power);
    press(kd_panel_barter_button(KD_BARTER_DONE));
    kd_ui_open(KD_PANEL_ITEMS);
    frame();
    kd_ui_mut()->items_choice = place_of(buyer, KD_I_HIDE_BAG);
    frame();
    key('u');
    EXPECT_NE(last_line(g).find("wears the hide bag at the hip"), std::string::npos) << last_line(g);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_ITEMS);
    shot("items_bag.bmp");
}

}  // namespace

namespace {

// Gorram offers to "trade" with a coloured word that asks his barter topic:
// typed as shown, it opens the barter as a click on it does.
TEST_F(TradeTable, TypingTheColouredWordTradeOpensTheBarter) {
    play("down down t enter");
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_TALK) << log_line();
    ASSERT_EQ(g->talk.npc, kd_entity_id(g, trader));
    for (const char *c = "trade"; *c; c++) {
        InputEvent ev = {};
        ev.kind = KD_IN_TEXT;
        ev.text[0] = *c;
        kd_ui_input(&app, &ev);
        frame();
    }
    key(SDLK_RETURN);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_BARTER) << g->talk.reply;
}

}  // namespace

namespace {

// The barter word ends the talk: Done at the table goes back to the valley,
// and the next key walks, instead of a finished talk that swallows keys
// until it is dismissed.
TEST_F(TradeTable, DoneAtTheTableLeavesTheTraderToo) {
    play("down down t enter");
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_TALK);
    kd_talk_panel_say(&app, "barter", "trade");
    frame();
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_BARTER);
    press(kd_panel_barter_button(KD_BARTER_DONE));
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
    EXPECT_FALSE(g->talk.active);
    int x = hx();
    key(SDLK_RIGHT);
    EXPECT_EQ(hx(), x + 1) << log_line();
}

}  // namespace
