// Beings outside the party, piece by piece: how far a beast notices, whom it
// picks, which way it runs, when it gives up a chase or gets over its fear,
// calmed and called beasts, hostile people.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_behave.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"

namespace {

kd_pos P(int x, int y) { return kd_pos_make(x, y); }

// The open field with seed 35.
struct Beasts : OpenField {
    Beasts() : OpenField(35) {}
    Entity *hunter(int kind, int x, int y) {
        Entity *e = beast(kind, x, y);
        e->attitude = KD_ATT_HOSTILE;
        e->flags = (uint16_t)((e->flags | KD_EF_AWARE) & ~KD_EF_HIDDEN);
        e->ai_state = KD_AIS_HUNT;
        return e;
    }
    Entity *member(int npc, int x, int y) {
        Entity *e = person(npc, x, y);
        EXPECT_TRUE(e && kd_party_add(g.get(), id(e)));
        return e;
    }
};

TEST_F(Beasts, AwarenessShrinksInTheDarkInCoverAndUnderMud) {
    // A dire wolf senses 8 and sees in the dark; a sickle-claw senses 8 and does not.
    struct Case {
        const char *what;
        int kind;
        int hour;
        bool torch, cover, aware, mud;
        int want;
    } const cases[] = {
        {"noon", KD_C_SICKLE_CLAW, 12, false, false, false, false, 8},
        {"night", KD_C_SICKLE_CLAW, 0, false, false, false, false, 4},
        {"night, the hero carries a torch", KD_C_SICKLE_CLAW, 0, true, false, false, false, 8},
        {"night, a beast that sees in the dark", KD_C_DIRE_WOLF, 0, false, false, false, false, 8},
        {"in tall grass", KD_C_SICKLE_CLAW, 12, false, true, false, false, 4},
        {"in tall grass, once it is aware", KD_C_SICKLE_CLAW, 12, false, true, true, false, 8},
        {"night in tall grass", KD_C_SICKLE_CLAW, 0, false, true, false, false, 2},
        {"ash-and-mud paint", KD_C_SICKLE_CLAW, 12, false, false, false, true, 6},
        {"every cover at once never goes below 1", KD_C_BEE_SWARM, 0, false, true, false, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Entity *e = beast(c.kind, 36, 30);
        g->minutes = c.hour * 60;
        hero->equip[KD_SLOT_OFF] = c.torch ? KD_I_TORCH : 0;
        hero->light_turns = c.torch ? 100 : 0;
        kd_map_set_terrain(m, 30, 30, c.cover ? KD_T_TALL_GRASS : KD_T_SHORT_GRASS);
        if (c.aware) e->flags |= KD_EF_AWARE;
        hero->paint = c.mud ? 3 : 0;
        hero->paint_turns = c.mud ? 720 : 0;
        EXPECT_EQ(kd_ai_awareness(g.get(), e, hero), c.want);
        kd_entity_remove(g.get(), id(e));
    }
}

TEST_F(Beasts, ATargetIsTheNearestStandingAllyInSightTiesToTheLowerId) {
    Entity *wolf = beast(KD_C_DIRE_WOLF, 30, 36);
    Entity *pell = member(KD_N_PELL, 34, 36);  // 4 off, as the hero would be after stepping
    EXPECT_EQ(kd_ai_find_target(g.get(), wolf, 0), pell);
    hero->pos = P(26, 36);                      // 4 off the other way: the lower id wins
    EXPECT_EQ(kd_ai_find_target(g.get(), wolf, 0), hero);
    hero->pos = P(30, 30);
    // Beyond one tile only along a clear line; a fallen member is no target.
    kd_map_set_terrain(m, 32, 36, KD_T_CLIFF_FACE);
    EXPECT_EQ(kd_ai_find_target(g.get(), wolf, 0), hero);
    kd_entity_add_status(hero, KD_ST_FALLEN, 0);
    EXPECT_EQ(kd_ai_find_target(g.get(), wolf, 0), nullptr);
    kd_entity_clear_status(hero, KD_ST_FALLEN);
    // A called beast of the party's is a target too; a radius bounds the search.
    Entity *boar = beast(KD_C_TUSKER_BOAR, 30, 38);
    boar->attitude = KD_ATT_FRIENDLY;
    boar->summon_turns = 20;
    EXPECT_EQ(kd_ai_find_target(g.get(), wolf, 0), boar);
    EXPECT_EQ(kd_ai_find_target(g.get(), wolf, 1), nullptr);
}

TEST_F(Beasts, AFoeAtEqualDistanceIsTheWeakerThenTheLowerId) {
    Entity *rat = hunter(KD_C_BURROW_RAT, 30, 40);
    Entity *pell = member(KD_N_PELL, 32, 42);
    hero->pos = P(28, 42);
    EXPECT_EQ(kd_ai_find_foe(g.get(), rat, 8, false), hero);
    pell->hp = 3;
    EXPECT_EQ(kd_ai_find_foe(g.get(), rat, 8, false), pell);
    EXPECT_EQ(kd_ai_find_foe(g.get(), rat, 1, false), nullptr);
    // With a line needed, a foe behind a cliff does not count.
    kd_map_set_terrain(m, 31, 41, KD_T_CLIFF_FACE);
    EXPECT_EQ(kd_ai_find_foe(g.get(), rat, 8, true), hero);
    // A called beast's foes are the hostile ones.
    Entity *boar = beast(KD_C_TUSKER_BOAR, 30, 36);
    boar->attitude = KD_ATT_FRIENDLY;
    boar->summon_turns = 20;
    EXPECT_EQ(kd_ai_find_foe(g.get(), boar, 8, false), rat);
}

TEST_F(Beasts, SteppingAwayGainsTheMostGroundFirstInDirectionOrder) {
    Entity *rat = beast(KD_C_BURROW_RAT, 31, 30);
    // Straight east gains a tile, and so do north-east and south-east, which
    // score a little more; north-east comes first.
    ASSERT_TRUE(kd_ai_step_away(g.get(), rat, hero->pos, kd_pos_nowhere()));
    EXPECT_EQ(rat->pos, P(32, 29));
    // Kept near a point to the south, the south-east step wins.
    rat->pos = P(31, 30);
    ASSERT_TRUE(kd_ai_step_away(g.get(), rat, hero->pos, P(31, 40)));
    EXPECT_EQ(rat->pos, P(32, 31));
    // Against a wall it slips by, no farther off but moving on: a diagonal
    // scores more than a straight step, south-west comes before north-west.
    rat->pos = P(31, 30);
    for (int y = 28; y <= 32; y++) kd_map_set_terrain(m, 32, y, KD_T_CLIFF_FACE);
    ASSERT_TRUE(kd_ai_step_away(g.get(), rat, hero->pos, kd_pos_nowhere()));
    EXPECT_EQ(rat->pos, P(30, 31));
    // Hemmed in but for the hero's side: no step. Snared: no step at all.
    rat->pos = P(31, 30);
    kd_map_set_terrain(m, 31, 29, KD_T_CLIFF_FACE);
    kd_map_set_terrain(m, 31, 31, KD_T_CLIFF_FACE);
    kd_map_set_terrain(m, 30, 29, KD_T_CLIFF_FACE);
    kd_map_set_terrain(m, 30, 31, KD_T_CLIFF_FACE);
    EXPECT_FALSE(kd_ai_step_away(g.get(), rat, hero->pos, kd_pos_nowhere()));
    EXPECT_EQ(rat->pos, P(31, 30));
    kd_test_open_field(g.get(), KD_MAP_OVERWORLD, 30, 28, 32, 32);
    kd_entity_add_status(rat, KD_ST_SNARED, 3);
    EXPECT_FALSE(kd_ai_step_away(g.get(), rat, hero->pos, kd_pos_nowhere()));
}

TEST_F(Beasts, AHunterGivesUpALostTrailAfterSixRounds) {
    Entity *wolf = hunter(KD_C_DIRE_WOLF, 55, 30);  // 25 off: beyond its search of 16
    for (int i = 0; i < 5; i++) kd_creature_act(g.get(), wolf);
    EXPECT_EQ(wolf->ai_state, KD_AIS_HUNT);
    EXPECT_EQ(wolf->quiet_turns, 5);
    kd_creature_act(g.get(), wolf);
    EXPECT_EQ(wolf->ai_state, KD_AIS_IDLE);
    EXPECT_FALSE(wolf->flags & KD_EF_AWARE);
    EXPECT_EQ(wolf->attitude, KD_ATT_HOSTILE);  // a pack beast stays what it is
    // A territorial beast that forgets turns neutral again.
    Entity *boar = hunter(KD_C_TUSKER_BOAR, 5, 55);
    for (int i = 0; i < 6; i++) kd_creature_act(g.get(), boar);
    EXPECT_EQ(boar->attitude, KD_ATT_NEUTRAL);
}

TEST_F(Beasts, ABeastOfTheLairStopsFarFromHomeOneThatRoamsDoesNot) {
    // A sabre-tooth keeps to its lair (roam 0): 21 tiles out it turns back.
    Entity *cat = hunter(KD_C_SABRE_TOOTH, 33, 30);
    cat->home = P(54, 30);
    kd_creature_act(g.get(), cat);
    EXPECT_EQ(cat->ai_state, KD_AIS_IDLE);
    EXPECT_EQ(cat->pos, P(33, 30));
    // Idle, it does not take the chase up again so far out; it walks home.
    kd_creature_act(g.get(), cat);
    EXPECT_EQ(cat->ai_state, KD_AIS_IDLE);
    EXPECT_EQ(cat->pos, P(34, 30));
    // A sickle-claw roams: as far out, it keeps coming.
    Entity *claw = hunter(KD_C_SICKLE_CLAW, 30, 34);
    claw->home = P(30, 58);
    kd_creature_act(g.get(), claw);
    EXPECT_EQ(claw->ai_state, KD_AIS_HUNT);
    EXPECT_EQ(claw->pos, P(30, 33));
}

TEST_F(Beasts, FearPassesTenQuietRoundsAfterItsTimeIsUp) {
    Entity *rat = hunter(KD_C_BURROW_RAT, 55, 55);
    rat->ai_state = KD_AIS_FLEE;
    kd_entity_add_status(rat, KD_ST_FRIGHTENED, 3);
    // While the fright has rounds left it only waits (the rounds run in the upkeep).
    for (int i = 0; i < 12; i++) kd_creature_act(g.get(), rat);
    EXPECT_EQ(rat->ai_state, KD_AIS_FLEE);
    EXPECT_EQ(rat->quiet_turns, 0);
    // A lasting fright (a wounded beast's) wears off after ten quiet rounds.
    kd_entity_add_status(rat, KD_ST_FRIGHTENED, 0);
    for (int i = 0; i < 9; i++) kd_creature_act(g.get(), rat);
    EXPECT_EQ(rat->ai_state, KD_AIS_FLEE);
    kd_creature_act(g.get(), rat);
    EXPECT_EQ(rat->ai_state, KD_AIS_IDLE);
    EXPECT_FALSE(kd_entity_has_status(rat, KD_ST_FRIGHTENED));
    // One that is no longer afraid with a foe about turns to hunt again.
    rat->ai_state = KD_AIS_FLEE;
    rat->pos = P(33, 30);
    kd_creature_act(g.get(), rat);
    EXPECT_EQ(rat->ai_state, KD_AIS_HUNT);
    EXPECT_EQ(kd_dist(rat->pos, hero->pos), 2);
}

TEST_F(Beasts, ACalmedBeastOnlyGrazesAndALairBeastStaysPut) {
    Entity *cat = beast(KD_C_SABRE_TOOTH, 33, 30);
    cat->flags &= (uint16_t)~KD_EF_HIDDEN;
    cat->home = P(40, 30);
    kd_entity_add_status(cat, KD_ST_CALMED, 0);
    for (int i = 0; i < 20; i++) kd_creature_act(g.get(), cat);
    EXPECT_EQ(cat->pos, P(33, 30));
    EXPECT_EQ(hero->hp, hero->hp_max);
    Entity *bill = beast(KD_C_DUCK_BILL, 40, 40);
    kd_entity_add_status(bill, KD_ST_CALMED, 0);
    for (int i = 0; i < 40; i++) {
        kd_creature_act(g.get(), bill);
        EXPECT_LE(kd_dist(bill->pos, bill->home), 5);
    }
}

TEST_F(Beasts, ACalledBeastGoesForTheNearestFoe) {
    Entity *rat = hunter(KD_C_BURROW_RAT, 40, 30);
    Entity *boar = beast(KD_C_TUSKER_BOAR, 36, 30);
    boar->attitude = KD_ATT_FRIENDLY;
    boar->summon_turns = 20;
    g->party.combat = 1;
    kd_creature_act(g.get(), boar);
    EXPECT_EQ(boar->pos, P(37, 30));
    for (int i = 0; i < 12 && rat->hp == rat->hp_max; i++) kd_creature_act(g.get(), boar);
    EXPECT_EQ(kd_dist(boar->pos, rat->pos), 1);
    EXPECT_LT(rat->hp, rat->hp_max);
}

TEST_F(Beasts, AHostilePersonNoticesWithinEightTiles) {
    Entity *ibbe = kd_entity_get(g.get(), kd_entity_spawn_person(g.get(), KD_N_IBBE, KD_MAP_OVERWORLD, P(39, 30)));
    ibbe->attitude = KD_ATT_HOSTILE;
    kd_creature_act(g.get(), ibbe);
    EXPECT_EQ(ibbe->ai_state, KD_AIS_IDLE);
    EXPECT_EQ(ibbe->pos, P(39, 30));
    ibbe->pos = P(38, 30);
    kd_creature_act(g.get(), ibbe);
    EXPECT_EQ(ibbe->ai_state, KD_AIS_HUNT);
    EXPECT_TRUE(ibbe->flags & KD_EF_AWARE);
    EXPECT_EQ(ibbe->target, id(hero));
    EXPECT_EQ(ibbe->pos, P(37, 30));
}

TEST_F(Beasts, KinAlreadyFleeingIsCalledButKeepsRunning) {
    Entity *a = beast(KD_C_SCRUB_RUNNER, 36, 30);
    Entity *b = beast(KD_C_SCRUB_RUNNER, 40, 30);
    b->ai_state = KD_AIS_FLEE;
    Entity *neutral = beast(KD_C_SCRUB_RUNNER, 38, 30);
    neutral->attitude = KD_ATT_NEUTRAL;
    ASSERT_TRUE(kd_creature_notice(g.get(), a));
    EXPECT_TRUE(b->flags & KD_EF_AWARE);
    EXPECT_EQ(b->ai_state, KD_AIS_FLEE);
    EXPECT_FALSE(neutral->flags & KD_EF_AWARE);
}

TEST_F(Beasts, NoEncounterWhereTheValleyIsCrowdedOrUnderground) {
    g->encounter_clock = 39;
    for (int i = 0; i < 12; i++) beast(KD_C_DUCK_BILL, 2 + 4 * i, 5);  // within 30 of the hero
    int before = g->ent_count;
    // However often the clock strikes, a crowded valley sends nobody.
    for (int i = 0; i < 4000; i++) kd_encounter_tick(g.get());
    EXPECT_EQ(g->ent_count, before);
    EXPECT_LT(g->encounter_clock, 40u);
}

}  // namespace
