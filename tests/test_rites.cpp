// Rites beyond the self-test's group: the table's own rules, the edge of the
// chance roll, the songs on one companion, hawk-sight, the burst of Shatter
// around its place, Lull's sleep and those who shake it off, a companion
// tending the wounded, and the rules' refusal when no rites are installed.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_newgame.h"
#include "skills/kd_rites.h"
#include "skills/kd_skills.h"
#include <cstring>
#include <functional>
#include <string>

namespace {

TEST(RiteTable, EveryRowKeepsTheTablesRules) {
    for (int r = 1; r < KD_RITE_COUNT; r++) {
        const RiteDef *d = kd_rite_def(r);
        ASSERT_NE(d, nullptr) << r;
        SCOPED_TRACE(d->key);
        EXPECT_TRUE(d->name && d->name[0] && d->look && d->look[0]);
        EXPECT_EQ(d->aimed != 0, d->range > 0);
        EXPECT_EQ(d->effect, r);
        EXPECT_EQ(std::string(d->icon), std::string("rite_") + d->key);
        EXPECT_EQ(kd_rite_find(d->key), r);
        EXPECT_TRUE(kd_item_valid(d->needs));
        EXPECT_LE(d->tier, 3);
    }
    EXPECT_EQ(kd_rite_def(0), nullptr);
    EXPECT_EQ(kd_rite_def(KD_RITE_COUNT), nullptr);
    EXPECT_EQ(kd_rite_find("sing"), 0);
}

// A caller alone on open grass at noon, knowing every rite, with a
// chime-stone, a companion beside it and the skills installed.
struct Singing : ::testing::Test {
    GamePtr g{kd_game_alloc(11)};
    Entity *hero = nullptr;
    void SetUp() override {
        kd_skills_install();
        kd_test_open_field(g.get(), KD_MAP_OVERWORLD, 10, 10, 50, 50);
        g->minutes = 12 * 60;
        hero = spawn_person(KD_N_HERO, 30, 30);
        ASSERT_NE(hero, nullptr);
        ASSERT_TRUE(kd_party_add(g.get(), kd_entity_id(g.get(), hero)));
        ASSERT_TRUE(kd_rite_make_caller(g.get(), hero));
        hero->rites = 0x3ffe;
        kd_inv_add(hero, KD_I_CHIME_STONE, 1);
        kd_game_update_sight(g.get());
    }
    void TearDown() override { kd_rules_set_hooks(nullptr); }
    Entity *spawn_person(int npc, int x, int y) {
        return kd_entity_get(g.get(), kd_entity_spawn_person(g.get(), npc, KD_MAP_OVERWORLD, kd_pos_make(x, y)));
    }
    Entity *spawn_beast(int kind, int x, int y, int attitude) {
        Entity *b = kd_entity_get(g.get(), kd_entity_spawn_creature(g.get(), kind, KD_MAP_OVERWORLD, kd_pos_make(x, y)));
        if (b) {
            b->flags &= (uint16_t)~KD_EF_HIDDEN;
            b->attitude = (uint8_t)attitude;
        }
        return b;
    }
    Entity *companion(int npc, int x, int y) {
        Entity *c = spawn_person(npc, x, y);
        if (c) kd_party_add(g.get(), kd_entity_id(g.get(), c));
        return c;
    }
    // Moves the generator on until the next roll of 1..100 passes the test.
    void next_rolls(const std::function<bool(KdRng *)> &ok) {
        for (int i = 0; i < 100000; i++) {
            KdRng copy = g->rng;
            if (ok(&copy)) return;
            kd_rng_next(&g->rng);
        }
        FAIL() << "no such roll found";
    }
    void next_roll_holds(int rite, const Entity *singer = nullptr) {
        int chance = kd_rite_chance(singer ? singer : hero, rite);
        next_rolls([chance](KdRng *r) { return kd_rng_range(r, 1, 100) <= chance; });
    }
    int sing(int rite, int x, int y) {
        Action a = kd_action_at(KD_V_INVOKE, kd_pos_make(x, y));
        a.arg = (int16_t)rite;
        return kd_game_act(g.get(), &a);
    }
    std::string line(int n = 0) {
        const LogLine *l = kd_log_line(g.get(), n);
        return l ? l->text : "";
    }
    bool said(const char *text) {
        for (int i = 0; i < 10; i++)
            if (line(i) == text) return true;
        return false;
    }
};

TEST_F(Singing, TheSongHoldsOnARollUpToTheChanceAndFaltersAbove) {
    hero->attr[KD_ATTR_WITS] = 12;
    kd_inv_add(hero, KD_I_AMBER, 5);
    ASSERT_EQ(kd_rite_chance(hero, KD_RITE_SHATTER), 73);
    struct {
        int roll;
        bool held;
    } cases[] = {{73, true}, {74, false}, {1, true}, {100, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.roll);
        hero->fp = hero->fp_max = 20;
        next_rolls([&](KdRng *r) { return kd_rng_range(r, 1, 100) == c.roll; });
        int amber = kd_inv_count(hero, KD_I_AMBER);
        EXPECT_EQ(kd_rite_sing(g.get(), hero, KD_RITE_SHATTER, kd_pos_make(33, 30)), KD_R_TURN);
        // Held: all seven focus and the amber; faltered: four (half, rounded up) and no amber.
        EXPECT_EQ(hero->fp, c.held ? 13 : 16);
        EXPECT_EQ(kd_inv_count(hero, KD_I_AMBER), c.held ? amber - 1 : amber);
        EXPECT_EQ(line() == "The song falters.", !c.held);
    }
    // A faltering song never takes focus below nothing.
    hero->fp = 7;
    kd_rite_sing(g.get(), hero, KD_RITE_SHATTER, kd_pos_make(33, 30));
    EXPECT_GE(hero->fp, 0);
}

TEST_F(Singing, ResistanceWeighsWitsAndLevelsWithinItsBounds) {
    Entity *b = spawn_beast(KD_C_TUSKER_BOAR, 32, 30, KD_ATT_HOSTILE);
    ASSERT_NE(b, nullptr);
    hero->level = 1;
    b->level = 2;
    b->attr[KD_ATTR_WITS] = 3;
    EXPECT_EQ(kd_rite_resist_chance(hero, b), 3 * (3 + 2 - 1) + 20);
    hero->level = 10;
    EXPECT_EQ(kd_rite_resist_chance(hero, b), 5);
    b->attr[KD_ATTR_WITS] = 30;
    b->level = 10;
    hero->level = 1;
    EXPECT_EQ(kd_rite_resist_chance(hero, b), 90);
}

// Purge, Ward and Blood-drum on a companion two tiles off.
TEST_F(Singing, SongsOnOneCompanionLeaveTheirMark) {
    Entity *c = companion(KD_N_SESH_ILA, 32, 30);
    ASSERT_NE(c, nullptr);
    struct Case {
        int rite, offering;
        std::function<void()> before;
        std::function<bool()> after;
        const char *said;
    };
    int armour = kd_entity_armor(c);
    const Case cases[] = {
        {KD_RITE_PURGE, KD_I_BITTERLEAF,
         [&] {
             for (int s : {KD_ST_POISONED, KD_ST_SICK, KD_ST_WITHERED, KD_ST_BURNING, KD_ST_BLEEDING})
                 kd_entity_add_status(c, s, 50);
         },
         [&] {
             return !(c->status & (KD_ST_BIT(KD_ST_POISONED) | KD_ST_BIT(KD_ST_SICK) | KD_ST_BIT(KD_ST_WITHERED) |
                                   KD_ST_BIT(KD_ST_BURNING))) &&
                    kd_entity_has_status(c, KD_ST_BLEEDING);
         },
         "Sesh-Ila is cleansed."},
        {KD_RITE_WARD, KD_I_OBSIDIAN_FLAKE, [] {},
         [&] { return c->status_turns[KD_ST_WARDED] >= 39 && kd_entity_armor(c) == armour + 3; }, "Sesh-Ila is warded."},
        {KD_RITE_BLOOD_DRUM, KD_I_RED_SPORE_CAP, [] {},
         [&] { return c->status_turns[KD_ST_FRENZIED] >= 19; }, "Sesh-Ila is seized by the drum."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(kd_rite_def(k.rite)->key);
        hero->fp = hero->fp_max;
        kd_inv_add(hero, k.offering, 1);
        k.before();
        next_roll_holds(k.rite);
        EXPECT_EQ(sing(k.rite, 32, 30), KD_R_TURN);
        EXPECT_TRUE(k.after());
        EXPECT_TRUE(said(k.said)) << line();
        EXPECT_EQ(kd_inv_count(hero, k.offering), 0);
    }
}

TEST_F(Singing, HawkSightShowsTwentyTilesAroundAndWidensSightAtNight) {
    g->minutes = 0;
    kd_game_update_sight(g.get());
    int night = kd_game_sight_radius(g.get());
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    ASSERT_FALSE(kd_map_seen(m, 50, 10));
    kd_inv_add(hero, KD_I_FEATHERS, 1);
    next_roll_holds(KD_RITE_HAWK_SIGHT);
    EXPECT_EQ(sing(KD_RITE_HAWK_SIGHT, 0, 0), KD_R_TURN);
    EXPECT_TRUE(said("For a breath you see the land from above."));
    EXPECT_TRUE(kd_map_seen(m, 50, 10) && kd_map_seen(m, 10, 50));
    EXPECT_FALSE(kd_map_seen(m, 51, 30) || kd_map_seen(m, 30, 9));
    EXPECT_GE(hero->hawk_turns, 59);
    EXPECT_EQ(kd_game_sight_radius(g.get()), night + 4);
}

TEST_F(Singing, ShatterHurtsAndStunsAroundItsPlaceButSparesTheSinger) {
    hero->level = 2;
    kd_inv_add(hero, KD_I_AMBER, 1);
    // Struck one tile east of the singer: the singer stands inside the burst.
    Entity *at = spawn_beast(KD_C_TUSKER_BOAR, 31, 31, KD_ATT_NEUTRAL);
    Entity *beside = spawn_beast(KD_C_TUSKER_BOAR, 32, 31, KD_ATT_HOSTILE);
    Entity *off = spawn_beast(KD_C_TUSKER_BOAR, 33, 31, KD_ATT_HOSTILE);
    ASSERT_TRUE(at && beside && off);
    for (Entity *b : {at, beside, off}) b->hp = b->hp_max = 200;
    int hero_hp = hero->hp;
    next_roll_holds(KD_RITE_SHATTER);
    EXPECT_EQ(kd_rite_sing(g.get(), hero, KD_RITE_SHATTER, kd_pos_make(31, 30)), KD_R_TURN);
    EXPECT_EQ(hero->hp, hero_hp);
    EXPECT_TRUE(said("The ground cracks like a struck bell!"));
    for (Entity *b : {at, beside}) {
        EXPECT_GE(200 - b->hp, 2 + 2);
        EXPECT_LE(200 - b->hp, 8 + 2);
        EXPECT_TRUE(kd_entity_has_status(b, KD_ST_STUNNED));
    }
    EXPECT_EQ(off->hp, 200);
    // One that meant no harm was turned by it.
    EXPECT_EQ(at->attitude, KD_ATT_HOSTILE);
}

TEST_F(Singing, LullPutsToSleepForPowerAndLevelAndSomeShakeItOff) {
    hero->level = 4;
    kd_inv_add(hero, KD_I_DREAM_MOSS, 1);
    Entity *a = spawn_beast(KD_C_BURROW_RAT, 34, 30, KD_ATT_HOSTILE);
    Entity *b = spawn_beast(KD_C_BURROW_RAT, 35, 31, KD_ATT_HOSTILE);
    ASSERT_TRUE(a && b);
    int chance = kd_rite_chance(hero, KD_RITE_LULL), resist = kd_rite_resist_chance(hero, a);
    ASSERT_EQ(resist, kd_rite_resist_chance(hero, b));
    // The song holds; the first beast shakes it off, the second sleeps.
    next_rolls([&](KdRng *r) {
        return kd_rng_range(r, 1, 100) <= chance && kd_rng_range(r, 1, 100) <= resist &&
               kd_rng_range(r, 1, 100) > resist;
    });
    EXPECT_EQ(kd_rite_sing(g.get(), hero, KD_RITE_LULL, kd_pos_make(35, 30)), KD_R_TURN);
    EXPECT_FALSE(kd_entity_has_status(a, KD_ST_ASLEEP));
    EXPECT_TRUE(kd_entity_has_status(b, KD_ST_ASLEEP));
    EXPECT_EQ(b->status_turns[KD_ST_ASLEEP], 6 + 4);
    EXPECT_EQ(line(1), "The burrow rat shakes off the song.");
    EXPECT_EQ(line(), "1 sinks into sleep.");
}

TEST_F(Singing, ACompanionTendsTheFirstWoundedItCanReachAndSee) {
    Entity *near = companion(KD_N_ANWE, 32, 31);
    Entity *healer = companion(KD_N_SESH_ILA, 30, 31);
    ASSERT_TRUE(healer && near);
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    // Nobody below two fifths of their strength: no song.
    hero->hp = hero->hp_max / 2;
    near->hp = near->hp_max / 2;
    EXPECT_FALSE(kd_rite_companion_heal(g.get(), healer));
    // The hero comes first in marching order, but stands four tiles off; the
    // next one wounded is in reach.
    kd_entity_place(g.get(), hero, kd_pos_make(30, 35));
    hero->hp = 1;
    near->hp = 1;
    next_roll_holds(KD_RITE_MEND, healer);
    EXPECT_TRUE(kd_rite_companion_heal(g.get(), healer));
    EXPECT_GT(near->hp, 1);
    EXPECT_EQ(hero->hp, 1);
    // Within reach but out of sight behind a trunk, it is passed over and the
    // healer, last in the order, tends itself.
    kd_entity_place(g.get(), near, kd_pos_make(30, 33));
    kd_map_set_object(m, 30, 32, KD_O_TREE_JUNGLE, 0);
    near->hp = 1;
    healer->hp = 1;
    next_roll_holds(KD_RITE_MEND, healer);
    EXPECT_TRUE(kd_rite_companion_heal(g.get(), healer));
    EXPECT_EQ(near->hp, 1);
    EXPECT_GT(healer->hp, 1);
    // With no sunroot left nothing is sung, and nothing is said.
    kd_inv_remove(healer, KD_I_SUNROOT, 99);
    healer->hp = 1;
    uint32_t lines = g->log_total;
    EXPECT_FALSE(kd_rite_companion_heal(g.get(), healer));
    EXPECT_EQ(g->log_total, lines);
}

TEST_F(Singing, WithoutTheSkillsTheRulesRefuseEverySongWithAReason) {
    kd_rules_set_hooks(nullptr);
    kd_inv_add(hero, KD_I_TREE_RESIN, 1);
    EXPECT_EQ(sing(KD_RITE_GLOW, 30, 30), KD_R_REFUSED);
    EXPECT_EQ(line(), "That rite cannot be sung now.");
    EXPECT_EQ(sing(14, 30, 30), KD_R_REFUSED);
    EXPECT_EQ(line(), "There is no such rite.");
    hero->flags &= (uint16_t)~KD_EF_CALLER;
    EXPECT_EQ(sing(KD_RITE_GLOW, 30, 30), KD_R_REFUSED);
    EXPECT_EQ(line(), "Sael is no caller.");
    // Installed again, the song is the skills'.
    kd_skills_install();
    hero->flags |= KD_EF_CALLER;
    next_roll_holds(KD_RITE_GLOW);
    EXPECT_EQ(sing(KD_RITE_GLOW, 30, 30), KD_R_TURN);
}

}  // namespace
