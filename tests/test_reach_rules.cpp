// Rules a player meets that no other test walked through: a bitter herb that
// draws out both poison and sickness, a thing used on a tile out of reach, and the words a
// look gives for how hurt a being is.
#include <gtest/gtest.h>
#include <string>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_growth.h"
#include "rules/kd_inventory.h"
#include "rules/kd_itemverbs.h"
#include "rules/kd_needs.h"
#include "rules/kd_newgame.h"
#include "rules/kd_path.h"
#include "core/kd_map.h"

namespace {

std::string last_line(const Game *g) {
    const LogLine *l = kd_log_line(g, 0);
    return l ? l->text : "";
}

int pack_slot_of(const Entity *e, int item) {
    for (int i = 0; i < KD_INV_SLOTS; i++)
        if (e->inv[i].item == item && e->inv[i].count > 0) return i;
    return -1;
}

struct Reach : OpenField {
    Reach() : OpenField(61) {}
};

TEST_F(Reach, ABitterHerbDrawsOutPoisonAndSickness) {
    ASSERT_GT(kd_inv_add(hero, KD_I_BITTERLEAF, 2), 0);
    kd_entity_add_status(hero, KD_ST_POISONED, 20);
    kd_entity_add_status(hero, KD_ST_SICK, 20);
    Action a = kd_action_at(KD_V_USE, hero->pos);
    a.slot = (int16_t)pack_slot_of(hero, KD_I_BITTERLEAF);
    ASSERT_GE(a.slot, 0);
    EXPECT_NE(kd_game_act(g.get(), &a), KD_R_REFUSED) << last_line(g.get());
    EXPECT_FALSE(kd_entity_has_status(hero, KD_ST_POISONED));
    EXPECT_FALSE(kd_entity_has_status(hero, KD_ST_SICK));
    EXPECT_EQ(kd_inv_count(hero, KD_I_BITTERLEAF), 1);
}

TEST_F(Reach, AThingUsedOutOfReachIsRefusedAndKept) {
    ASSERT_GT(kd_inv_add(hero, KD_I_BITTERLEAF, 1), 0);
    for (int dx : {1, 2, 5}) {
        SCOPED_TRACE(dx);
        Action a = kd_action_at(KD_V_USE, kd_pos_make(30 + dx, 30));
        a.slot = (int16_t)pack_slot_of(hero, KD_I_BITTERLEAF);
        int r = kd_game_act(g.get(), &a);
        if (dx == 1) {
            // Next to the hero, but nobody stands there to take it.
            EXPECT_EQ(r, KD_R_REFUSED);
            EXPECT_EQ(last_line(g.get()), "There is nobody there to give it to.");
        } else {
            EXPECT_EQ(r, KD_R_REFUSED);
            EXPECT_EQ(last_line(g.get()), "That is too far away.");
        }
        EXPECT_EQ(kd_inv_count(hero, KD_I_BITTERLEAF), 1);
    }
}

// Walking into a hostile beast strikes it where it stands.
TEST_F(Reach, AStepIntoAFoeIsABlow) {
    Entity *wolf = beast(KD_C_DIRE_WOLF, 31, 30);
    ASSERT_NE(wolf, nullptr);
    wolf->attitude = KD_ATT_HOSTILE;
    g->auto_combat = 0;
    Action a = kd_action_move(1, 0);
    EXPECT_EQ(kd_game_act(g.get(), &a), KD_R_TURN) << last_line(g.get());
    EXPECT_EQ(hero->pos, kd_pos_make(30, 30));
    bool struck = false;
    for (int i = 0; i < 6; i++) {
        const LogLine *l = kd_log_line(g.get(), i);
        if (l && std::string(l->text).find("dire wolf") != std::string::npos) struck = true;
    }
    EXPECT_TRUE(struck) << last_line(g.get());
}

// In a fight the player is offered only members who can act where the leader
// is: a commanded companion stunned beside the leader, or left on another
// map, is passed over and the round runs.
TEST_F(Reach, AFightSkipsAMemberWhoCannotActOrIsElsewhere) {
    for (int where = 0; where < 2; where++) {
        SCOPED_TRACE(where == 0 ? "stunned beside the leader" : "on another map");
        Entity *pell = where == 0 ? person(KD_N_PELL, 31, 30)
                                  : kd_entity_get(g.get(), kd_entity_spawn_person(g.get(), KD_N_PELL, KD_MAP_STEAMHOLLOW,
                                                                                  kd_pos_make(30, 30)));
        ASSERT_NE(pell, nullptr);
        ASSERT_TRUE(kd_party_add(g.get(), id(pell)));
        pell->tactic = KD_TAC_COMMAND;
        if (where == 0) kd_entity_add_status(pell, KD_ST_STUNNED, 0);
        g->auto_combat = 0;
        kd_game_set_combat(g.get(), true);
        g->party.acting = 0;
        uint32_t turn = g->turn;
        Action a = kd_action(KD_V_PASS);
        EXPECT_EQ(kd_game_act(g.get(), &a), KD_R_TURN);
        EXPECT_EQ(g->party.acting, 0);
        EXPECT_EQ(g->turn, turn + 1);
        kd_game_set_combat(g.get(), false);
        kd_party_remove_member(g.get(), id(pell));
        kd_entity_remove(g.get(), id(pell));
    }
}

// The party's own walk goes round ground it knows to hurt, and across it
// when it is ringed in with no way round.
TEST_F(Reach, AWalkRingedByHotGroundStillCrossesIt) {
    for (int y = 26; y <= 34; y++)
        for (int x = 26; x <= 34; x++) {
            if (x == 26 || x == 34 || y == 26 || y == 34) kd_map_set_terrain(m, x, y, KD_T_HOT_GROUND);
            m->seen[y * m->w + x] = 1;
        }
    kd_pos first = kd_pos_make(0, 0);
    int steps = kd_game_walk_step(g.get(), hero, kd_pos_make(38, 30), &first);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(kd_dist(first, hero->pos), 1);
    // With a gap in the ring, the way round it is taken instead.
    kd_map_set_terrain(m, 34, 26, KD_T_SHORT_GRASS);
    EXPECT_GT(kd_game_walk_step(g.get(), hero, kd_pos_make(38, 30), &first), 0);
    EXPECT_EQ(first, kd_pos_make(31, 29));
}

// A point spent on might raises a standing member's hit points with the most
// they may have; one lying fallen stays down at none.
TEST_F(Reach, MightSpentLiftsTheStandingNotTheFallen) {
    for (bool down : {false, true}) {
        SCOPED_TRACE(down ? "fallen" : "standing");
        hero->attr_points = 1;
        kd_entity_refresh_maxima(hero);
        hero->hp = down ? 0 : (int16_t)(hero->hp_max - 5);
        if (down) kd_entity_add_status(hero, KD_ST_FALLEN, 0);
        int hp = hero->hp, most = hero->hp_max;
        ASSERT_TRUE(kd_game_spend_attr_point(g.get(), id(hero), KD_ATTR_MIGHT));
        ASSERT_GT(hero->hp_max, most);
        EXPECT_EQ(hero->hp, down ? 0 : hp + (hero->hp_max - most));
        kd_entity_clear_status(hero, KD_ST_FALLEN);
    }
}

// A herd beast provoked frightens its kin up to twelve tiles off.
TEST_F(Reach, AProvokedHerdBeastFrightensItsKinNearby) {
    Entity *bull = beast(KD_C_DUCK_BILL, 30, 40);
    Entity *edge = beast(KD_C_DUCK_BILL, 42, 40);    // twelve off
    Entity *beyond = beast(KD_C_DUCK_BILL, 30, 53);  // thirteen
    ASSERT_TRUE(bull && edge && beyond);
    kd_entity_provoke(g.get(), bull);
    EXPECT_TRUE(kd_entity_has_status(edge, KD_ST_FRIGHTENED));
    EXPECT_FALSE(kd_entity_has_status(beyond, KD_ST_FRIGHTENED));
}

// A being that falls for good leaves what it wore on the ground, once.
TEST_F(Reach, WhatTheDeadWoreLiesWhereTheyFell) {
    Entity *raider = beast(KD_C_HUMAN, 35, 35);
    ASSERT_NE(raider, nullptr);
    raider->equip[KD_SLOT_MAIN] = KD_I_FLINT_SPEAR;
    kd_entity_drop_belongings(g.get(), raider);
    EXPECT_EQ(raider->equip[KD_SLOT_MAIN], 0);
    // Laid down once: no second spear is left in the pack of the dead.
    EXPECT_EQ(kd_inv_count(raider, KD_I_FLINT_SPEAR), 0);
    bool lying = false;
    for (int i = 0; i < g->ground_count; i++)
        if (g->ground[i].item == KD_I_FLINT_SPEAR && g->ground[i].count > 0 && g->ground[i].map == raider->map &&
            kd_dist(g->ground[i].pos, raider->pos) <= 1)
            lying = true;
    EXPECT_TRUE(lying);
}

// Hunger is told once, when it comes, not every time it grows.
TEST_F(Reach, HungerIsToldOnce) {
    hero->hunger = KD_HUNGRY_AT - 1;
    int told = 0;
    for (int k = 0; k < 3; k++) {
        g->turn = (uint32_t)(KD_HUNGER_ROUNDS * (100 + k));
        kd_entity_needs(g.get(), hero);
        const LogLine *l = kd_log_line(g.get(), 0);
        if (l && std::string(l->text).find("is hungry.") != std::string::npos) told++;
        kd_log(g.get(), KD_LK_PLAIN, "%s", "-");
    }
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(kd_entity_has_status(hero, KD_ST_HUNGRY));
}

TEST_F(Reach, HowHurtABeingLooks) {
    struct Case {
        int hp, max;
        const char *word;
    } const cases[] = {
        {40, 40, "unhurt"},     {30, 40, "scratched"}, {29, 40, "wounded"}, {20, 40, "wounded"},
        {19, 40, "badly hurt"}, {10, 40, "badly hurt"}, {9, 40, "near death"}, {0, 40, "near death"},
        {5, 0, "near death"},
    };
    for (const Case &c : cases) {
        hero->hp = (int16_t)c.hp;
        hero->hp_max = (int16_t)c.max;
        EXPECT_STREQ(kd_health_word(hero), c.word) << c.hp << "/" << c.max;
    }
    EXPECT_STREQ(kd_health_word(nullptr), "near death");
}

}  // namespace
