// Trading: the traders' stock fits their packs and the road they serve; the
// Barter panel opened by the game's request, worked by the mouse alone. With
// KD_SHOT_DIR set, the panel and the member card are saved there as
// barter.bmp and presence.bmp.
#include <gtest/gtest.h>
#include "app/kd_app.h"
#include "app/kd_shot.h"
#include "content/kd_dress.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_trade.h"
#include "core/kd_game.h"
#include "present/kd_input.h"
#include "present/kd_panels.h"
#include "present/kd_platform.h"
#include "present/kd_sprites.h"
#include "present/kd_ui.h"
#include "present/kd_view.h"
#include "rules/kd_inventory.h"
#include "rules/kd_newgame.h"
#include "skills/kd_presence.h"
#include "skills/kd_skills.h"
#include "story/kd_barter.h"
#include <SDL3/SDL.h>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// ---------------------------------------------------------------- the stock

TEST(TradeStock, NineTradersEachWithRoomLeftForWhatTheyTakeIn) {
    std::set<int> traders;
    for (const TradeStock &s : kd_trade_stock) {
        const NpcDef *d = kd_npc_def(s.npc);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(traders.insert(s.npc).second) << d->key << " has two rows";
        EXPECT_EQ(kd_trade_stock_of(s.npc), &s);
        // A third of the pack at least stays free for the runner's goods.
        EXPECT_LE(kd_trade_stock_places(&s), KD_INV_SLOTS - 8) << d->key;
        for (const NpcItem &it : s.goods) {
            if (!it.item) continue;
            EXPECT_TRUE(kd_barter_tradeable(it.item)) << d->key << " item " << it.item;
            EXPECT_GT(it.count, 0) << d->key;
            EXPECT_GT(kd_item_def(it.item)->value, 0) << d->key << " sells " << kd_item_def(it.item)->name << " for nothing";
        }
    }
    const int nine[] = {KD_N_IBBE, KD_N_GORRAM, KD_N_MIRU,   KD_N_TESSEL, KD_N_YAN,
                        KD_N_TOBA, KD_N_DRESKA, KD_N_NIMA, KD_N_ULLA};
    for (int npc : nine) EXPECT_TRUE(traders.count(npc)) << kd_npc_def(npc)->key;
    EXPECT_EQ(kd_trade_stock_of(KD_N_HERO), nullptr);
    EXPECT_EQ(kd_trade_stock_of(KD_N_ELDER), nullptr);
}

// What the main road asks for can be bought: rope for the cliff, an axe or
// torches for the thorn, horn and cord for a pry-bar, obsidian for the Ward.
TEST(TradeStock, TheMainRoadsToolsAreForSale) {
    auto sold = [](int item) {
        for (const TradeStock &s : kd_trade_stock)
            for (const NpcItem &it : s.goods)
                if (it.item == item && it.count > 0) return true;
        return false;
    };
    EXPECT_TRUE(sold(KD_I_ROPE));
    EXPECT_TRUE(sold(KD_I_OBSIDIAN_AXE) || sold(KD_I_STONE_AXE));
    EXPECT_TRUE(sold(KD_I_TORCH));
    EXPECT_TRUE(sold(KD_I_LARGE_HORN) && sold(KD_I_CORD));
    EXPECT_TRUE(sold(KD_I_OBSIDIAN_CHUNK));
    EXPECT_TRUE(sold(KD_I_CHIME_STONE));
    EXPECT_TRUE(sold(KD_I_SULFUR) && sold(KD_I_SINEW));
}

// A trader placed anywhere (a test, a story device) carries its stock; it
// wears none of it, so all of it can go on the table.
TEST(TradeStock, SpawnedTradersCarryItAllUnworn) {
    Game *g = kd_game_alloc(3);
    ASSERT_NE(g, nullptr);
    Entity *gorram = kd_entity_get(g, kd_entity_spawn_person(g, KD_N_GORRAM, 0, kd_pos_make(10, 10)));
    ASSERT_NE(gorram, nullptr);
    EXPECT_EQ(kd_inv_count(gorram, KD_I_FLINT_KNIFE), 2);
    EXPECT_EQ(gorram->equip[KD_SLOT_MAIN], 0);
    EXPECT_EQ(kd_inv_count(gorram, KD_I_TORCH), 6);
    kd_game_free(g);
}

TEST(Barter, WantedGoodsAreFoodMaterialsHerbsAndAmber) {
    struct {
        int item;
        bool wanted;
    } cases[] = {{KD_I_AMBER, true},      {KD_I_DRIED_MEAT, true}, {KD_I_CORD, true},   {KD_I_SUNROOT, true},
                 {KD_I_DYE_INDIGO, true}, {KD_I_ROPE, false},      {KD_I_TORCH, false}, {KD_I_FLINT_KNIFE, false},
                 {KD_I_SASH, false},      {KD_I_TABLET, false},    {0, false},          {KD_I_COUNT, false}};
    for (auto &c : cases) EXPECT_EQ(kd_barter_wanted(c.item), c.wanted) << c.item;
    // Quest things never go on the table; nothing outside the table does either.
    EXPECT_FALSE(kd_barter_tradeable(KD_I_HEARTGLASS_SHARD));
    EXPECT_FALSE(kd_barter_tradeable(0));
    EXPECT_FALSE(kd_barter_tradeable(KD_I_COUNT));
    EXPECT_TRUE(kd_barter_tradeable(KD_I_RAFT));
}

// ---------------------------------------------------------------- the panel

class BarterPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        VideoSettings vs = {true, false, false, true, getenv("KD_SHOT_DIR") == nullptr};
        ASSERT_TRUE(kd_video_start(&vs)) << SDL_GetError();
        ASSERT_TRUE(kd_art_start());
        kd_skills_install();
        memset(&app, 0, sizeof app);
        app.headless = true;
        app.clock_ms = 1000;
        app.game = kd_game_new(1);
        ASSERT_NE(app.game, nullptr);
        g = app.game;
        hero = kd_entity_get(g, kd_game_hero(g));
        gorram = kd_entity_get(g, kd_entity_find_npc(g, KD_N_GORRAM));
        ASSERT_TRUE(hero && gorram);
        kd_view_start(&app);
        kd_ui_start(&app);
        frame();
    }
    void TearDown() override {
        kd_ui_stop();
        kd_view_stop();
        kd_art_stop();
        kd_game_free(app.game);
        kd_video_stop();
        SDL_Quit();
    }
    void frame() {
        kd_app_update(&app);
        ASSERT_TRUE(kd_frame_begin_offscreen(1280, 720));
        kd_app_draw(&app);
        app.clock_ms += 16;
    }
    void press(KdRect r, int button) {
        InputEvent ev = {};
        ev.kind = KD_IN_PRESS;
        ev.x = r.x + r.w / 2;
        ev.y = r.y + r.h / 2;
        ev.button = (uint8_t)button;
        kd_ui_input(&app, &ev);
        frame();
    }
    void key(uint32_t k) {
        InputEvent ev = {};
        ev.kind = KD_IN_KEY;
        ev.key = k;
        kd_ui_input(&app, &ev);
        frame();
    }
    int place_of(const Entity *e, int item) {
        for (int s = 0; s < KD_INV_SLOTS; s++)
            if (e->inv[s].item == item) return s;
        return -1;
    }
    void save(const char *name) {
        const char *dir = getenv("KD_SHOT_DIR");
        if (dir) kd_save_bmp((std::string(dir) + "/" + name).c_str());
    }
    // What the talk engine does for a trader's barter topic.
    void request_barter() {
        g->ui_request = KD_UIREQ_BARTER;
        g->ui_who = kd_entity_id(g, gorram);
        frame();
    }
    App app;
    Game *g = nullptr;
    Entity *hero = nullptr, *gorram = nullptr;
};

TEST_F(BarterPanel, TheRequestOpensItOverAnyPanelAndIsTakenOnce) {
    kd_ui_open(KD_PANEL_ITEMS);
    request_barter();
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_BARTER);
    EXPECT_EQ(g->ui_request, KD_UIREQ_NONE);
    EXPECT_EQ(g->ui_who, KD_EID_NONE);
    // Typed keys do nothing here (not even the Items key); Esc closes.
    uint32_t turn = g->turn;
    key('i');
    key(SDLK_DOWN);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_BARTER);
    EXPECT_EQ(g->turn, turn);
    key(SDLK_ESCAPE);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
}

TEST_F(BarterPanel, ClicksPutThingsOnTheTableAndOfferMakesAFairTrade) {
    request_barter();
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_BARTER);
    int amber = place_of(hero, KD_I_AMBER), torches = place_of(gorram, KD_I_TORCH), meat = place_of(gorram, KD_I_DRIED_MEAT);
    ASSERT_GE(amber, 0);
    ASSERT_GE(torches, 0);
    ASSERT_GE(meat, 0);
    int hero_amber = kd_inv_count(hero, KD_I_AMBER), hero_torches = kd_inv_count(hero, KD_I_TORCH);
    // Six torches and a meat (16 worth, 19 asked at 113 %) against one amber (15): not enough, Offer does nothing.
    for (int i = 0; i < 7; i++) press(kd_panel_barter_place(&app, true, torches), 1);  // one more than there is
    press(kd_panel_barter_place(&app, true, meat), 1);
    press(kd_panel_barter_place(&app, false, amber), 1);
    press(kd_panel_barter_button(KD_BARTER_OFFER), 1);
    EXPECT_EQ(kd_inv_count(hero, KD_I_AMBER), hero_amber);
    // A second amber makes it fair; a right click takes one torch back first.
    press(kd_panel_barter_place(&app, true, torches), 3);
    press(kd_panel_barter_place(&app, false, amber), 1);
    save("barter.bmp");
    press(kd_panel_barter_button(KD_BARTER_OFFER), 1);
    EXPECT_EQ(kd_inv_count(hero, KD_I_AMBER), hero_amber - 2);
    EXPECT_EQ(kd_inv_count(hero, KD_I_TORCH), hero_torches + 5);
    EXPECT_EQ(kd_inv_count(gorram, KD_I_TORCH), 1);
    EXPECT_EQ(kd_inv_count(gorram, KD_I_AMBER), 2);
    const LogLine *l = kd_log_line(g, 0);
    EXPECT_STREQ(l ? l->text : "", "The trade is made.");
    // The table is cleared: Offer again moves nothing.
    press(kd_panel_barter_button(KD_BARTER_OFFER), 1);
    EXPECT_EQ(kd_inv_count(hero, KD_I_AMBER), hero_amber - 2);
    // Quest things cannot be put on the table; Clear empties it; Done closes.
    int tally = place_of(hero, KD_I_TALLY_CORD);
    ASSERT_GE(tally, 0);
    press(kd_panel_barter_place(&app, false, tally), 1);
    press(kd_panel_barter_place(&app, false, amber), 1);
    press(kd_panel_barter_button(KD_BARTER_CLEAR), 1);
    press(kd_panel_barter_button(KD_BARTER_OFFER), 1);
    EXPECT_EQ(kd_inv_count(hero, KD_I_AMBER), hero_amber - 2);
    EXPECT_EQ(kd_inv_count(hero, KD_I_TALLY_CORD), 1);
    press(kd_panel_barter_button(KD_BARTER_DONE), 1);
    EXPECT_EQ(kd_ui_screen(), KD_PANEL_NONE);
}

// The member card's sheet with Presence; painted and dressed, for the picture.
TEST_F(BarterPanel, TheMemberCardShowsPresence) {
    hero->equip[KD_SLOT_BODY] = KD_I_WOVEN_TUNIC;
    hero->dye[KD_SLOT_BODY] = KD_DYE_INDIGO;
    hero->equip[KD_SLOT_NECK] = KD_I_FEATHER_CHARM;
    hero->paint = KD_PAINT_CEREMONIAL;
    hero->paint_turns = 700;
    EXPECT_EQ(kd_presence(hero), 13 + 2 + 2 + 1 + 3);
    frame();
    save("presence.bmp");
}

}  // namespace
