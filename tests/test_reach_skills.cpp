// A foe talked down shares its experience as a kill does: with every standing
// member near it, the farthest who still shares standing at the very edge.
// A companion who fell gets up over a night's camp even sick and starving.
// A campfire beside the leader makes the camp a warm one; one two steps off
// does not.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "core/kd_rng.h"
#include "content/kd_creatures.h"
#include "content/kd_people.h"
#include "rules/kd_action.h"
#include "skills/kd_presence.h"
#include "skills/kd_rest.h"
#include <string>
#include "core/kd_log.h"
#include "core/kd_map.h"

namespace {

// Turns the dice until the next roll of 1..100 falls as wanted.
void next_roll(Game *g, int chance, bool success) {
    for (int i = 0; i < 1000; i++) {
        KdRng r = g->rng;
        if ((kd_rng_range(&r, 1, 100) <= chance) == success) return;
        kd_rng_next(&g->rng);
    }
}

struct TalkedDown : OpenField {
    TalkedDown() : OpenField(43) {}
};

TEST_F(TalkedDown, MembersUpToTwelveTilesAwayShare) {
    Entity *raider = beast(KD_C_ASHEN_RAIDER, 32, 30);
    ASSERT_NE(raider, nullptr);
    raider->attitude = KD_ATT_HOSTILE;
    Entity *edge = person(KD_N_PELL, 44, 30);   // twelve from the raider
    Entity *beyond = person(KD_N_MIRU, 32, 43); // thirteen
    ASSERT_TRUE(edge && beyond);
    ASSERT_TRUE(kd_party_add(g.get(), id(edge)));
    ASSERT_TRUE(kd_party_add(g.get(), id(beyond)));
    uint32_t edge_xp = edge->xp, beyond_xp = beyond->xp;
    next_roll(g.get(), kd_presence_parley_chance(hero, raider), true);
    ASSERT_EQ(kd_parley(g.get(), hero, raider), KD_R_TURN);
    ASSERT_EQ(raider->attitude, KD_ATT_NEUTRAL);
    EXPECT_GT(edge->xp, edge_xp);
    EXPECT_EQ(beyond->xp, beyond_xp);
}

TEST_F(TalkedDown, AFallenCompanionMendsInCampEvenSickAndStarving) {
    Entity *pell = person(KD_N_PELL, 31, 30);
    ASSERT_NE(pell, nullptr);
    ASSERT_TRUE(kd_party_add(g.get(), id(pell)));
    pell->hp = 0;
    kd_entity_add_status(pell, KD_ST_FALLEN, 0);
    kd_entity_add_status(pell, KD_ST_SICK, 200);
    pell->hunger = 40;
    kd_rest_do(g.get(), 1, false);
    for (int i = 0; i < 4; i++) {
        const LogLine *l = kd_log_line(g.get(), i);
        ASSERT_TRUE(!l || std::string(l->text) != "Something is coming. You wake and reach for your weapons!");
    }
    EXPECT_GT(pell->hp, 0);
}

struct Camp : OpenField {
    Camp() : OpenField(43) {}
    bool said_lately(const char *text) {
        for (int i = 0; i < 8; i++) {
            const LogLine *l = kd_log_line(g.get(), i);
            if (l && std::string(l->text) == text) return true;
        }
        return false;
    }
};

TEST_F(Camp, AFireBesideTheLeaderWarmsTheCamp) {
    for (int dx : {1, 2}) {
        SCOPED_TRACE(dx);
        kd_map_set_object(m, 30 + dx, 30, KD_O_CAMPFIRE, 0);
        EXPECT_EQ(kd_rest_fire_near(g.get()), dx == 1);
        kd_rest_do(g.get(), 1, false);
        EXPECT_TRUE(said_lately(dx == 1 ? "You make camp by the fire." : "You make a cold camp."));
        kd_map_set_object(m, 30 + dx, 30, KD_O_NONE, 0);
    }
}

}  // namespace
