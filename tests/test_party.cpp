// The party in a fight and on the road: each tactic's conduct, tending wounds
// from the pack or by a rite, called beasts, leaving in the middle of a fight,
// a fallen leader, changing places and arriving through a portal.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_combat.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_needs.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"
#include <cstring>
#include <string>

namespace {

kd_pos P(int x, int y) { return kd_pos_make(x, y); }

// The open field with seed 33.
struct Band : OpenField {
    Band() : OpenField(33) {}
    // A companion already in the party, on the given tactic.
    Entity *companion(int npc, int x, int y, int tactic) {
        Entity *e = person(npc, x, y);
        EXPECT_TRUE(e && kd_party_join(g.get(), id(e)));
        e->tactic = (uint8_t)tactic;
        return e;
    }
    // A foe that takes many blows and stays where it is.
    Entity *dummy(int x, int y) {
        Entity *r = beast(KD_C_BURROW_RAT, x, y);
        r->hp = r->hp_max = 500;
        r->attitude = KD_ATT_HOSTILE;
        return r;
    }
    void arm(Entity *e, int weapon) {
        memset(e->inv, 0, sizeof e->inv);
        e->equip[KD_SLOT_MAIN] = (uint16_t)weapon;
    }
    int act(Action a) { return kd_game_act(g.get(), &a); }
    int pass() { return act(kd_action(KD_V_PASS)); }
    void hush() { g->log_count = 0; }
    std::string said(int back = 0) {
        const LogLine *l = kd_log_line(g.get(), back);
        return l ? l->text : "";
    }
    // Lines in the log that speak of both.
    int lines_with(const char *a, const char *b) {
        int n = 0;
        for (int i = 0; i < g->log_count; i++) {
            std::string s = said(i);
            n += s.find(a) != std::string::npos && s.find(b) != std::string::npos;
        }
        return n;
    }
};

// ------------------------------------------------------------ tactics

// On Skirmish only one who shoots keeps its distance. A long melee weapon is
// no bow: its carrier holds its ground and strikes the foe at the leader's side
// instead of stepping back and forth for ever.
TEST_F(Band, SkirmishersWithLongWeaponsStrikeAndArchersStandOff) {
    struct Case {
        int weapon;
        int ammo;
        bool keeps_off;
    } const cases[] = {
        {KD_I_FLINT_SPEAR, 0, false},
        {KD_I_HORN_LANCE, 0, false},
        {KD_I_GLAIVE, 0, false},
        {KD_I_SHORT_BOW, KD_I_FLINT_ARROW, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(kd_item_defs[c.weapon].key);
        Entity *tavi = companion(KD_N_TAVI, 33, 30, KD_TAC_SKIRMISH);
        arm(tavi, c.weapon);
        if (c.ammo) kd_inv_add(tavi, c.ammo, 20);
        Entity *rat = dummy(31, 30);  // at the hero's side, two tiles from Tavi
        EXPECT_EQ(kd_party_shoots(tavi), c.keeps_off);
        hush();
        for (int i = 0; i < 6; i++) kd_companion_act(g.get(), tavi);
        if (c.keeps_off) {
            EXPECT_GE(kd_dist(tavi->pos, rat->pos), 3);
        } else {
            EXPECT_EQ(tavi->pos, P(33, 30));
            EXPECT_EQ(lines_with("Tavi", "burrow rat"), 6);
        }
        kd_entity_remove(g.get(), id(rat));
        ASSERT_TRUE(kd_party_leave(g.get(), id(tavi)));
        kd_entity_remove(g.get(), id(tavi));
    }
    // A sling with nothing to sling makes nobody a shooter.
    Entity *pell = companion(KD_N_PELL, 33, 30, KD_TAC_SKIRMISH);
    EXPECT_TRUE(kd_party_shoots(pell));
    kd_inv_remove(pell, KD_I_SLING_STONE, 99);
    EXPECT_FALSE(kd_party_shoots(pell));
}

TEST_F(Band, EachTacticInAFight) {
    Entity *orrun = companion(KD_N_ORRUN, 34, 30, KD_TAC_ASSAULT);
    Entity *rat = dummy(38, 30);
    // Assault closes in, then strikes.
    kd_companion_act(g.get(), orrun);
    EXPECT_EQ(kd_dist(orrun->pos, rat->pos), 3);
    kd_entity_place(g.get(), orrun, P(37, 30));
    kd_companion_act(g.get(), orrun);
    EXPECT_EQ(lines_with("Orrun", "burrow rat"), 1);

    // Fright turns any tactic into flight; on Flee it steps away and never strikes.
    for (int tactic : {KD_TAC_ASSAULT, KD_TAC_FLEE}) {
        kd_entity_place(g.get(), orrun, P(37, 30));
        orrun->tactic = (uint8_t)tactic;
        if (tactic == KD_TAC_ASSAULT) kd_entity_add_status(orrun, KD_ST_FRIGHTENED, 5);
        int blows = lines_with("Orrun", "burrow rat");
        kd_companion_act(g.get(), orrun);
        EXPECT_EQ(kd_dist(orrun->pos, rat->pos), 2) << kd_tactic_names[tactic];
        EXPECT_EQ(lines_with("Orrun", "burrow rat"), blows);
        kd_entity_clear_status(orrun, KD_ST_FRIGHTENED);
    }

    // Command, when nobody gives it orders, only strikes a foe at its side.
    orrun->tactic = KD_TAC_COMMAND;
    kd_entity_place(g.get(), orrun, P(35, 30));
    kd_companion_act(g.get(), orrun);
    EXPECT_EQ(orrun->pos, P(35, 30));
    kd_entity_place(g.get(), orrun, P(37, 30));
    int blows = lines_with("Orrun", "burrow rat");
    kd_companion_act(g.get(), orrun);
    EXPECT_EQ(lines_with("Orrun", "burrow rat"), blows + 1);

    // Guard: a foe at the leader's side out of reach is gone after while the
    // leader is near; with no foe about, a guard far off comes back.
    orrun->tactic = KD_TAC_GUARD;
    kd_entity_place(g.get(), rat, P(31, 30));
    kd_entity_place(g.get(), orrun, P(27, 30));
    kd_companion_act(g.get(), orrun);
    EXPECT_EQ(kd_dist(orrun->pos, rat->pos), 3);
    kd_entity_remove(g.get(), id(rat));
    kd_entity_place(g.get(), orrun, P(24, 30));
    kd_companion_act(g.get(), orrun);
    EXPECT_EQ(kd_dist(orrun->pos, hero->pos), 5);
    kd_entity_place(g.get(), orrun, P(32, 30));
    kd_companion_act(g.get(), orrun);
    EXPECT_EQ(orrun->pos, P(32, 30)) << "near enough already";
}

// Badly hurt, a member tends itself from its pack once, then lets the dose work.
TEST_F(Band, AHurtMemberUsesItsSalveAndWaits) {
    Entity *kiri = companion(KD_N_KIRI, 33, 30, KD_TAC_ASSAULT);
    Entity *rat = dummy(34, 30);
    ASSERT_EQ(kd_inv_count(kiri, KD_I_HEALING_SALVE), 2);
    kiri->hp = (int16_t)(kiri->hp_max / 4);
    int hp = kiri->hp;
    kd_companion_act(g.get(), kiri);
    EXPECT_EQ(said(), "Kiri uses the healing salve.");
    EXPECT_GT(kiri->hp, hp);
    EXPECT_EQ(kd_inv_count(kiri, KD_I_HEALING_SALVE), 1);
    EXPECT_EQ(kiri->cooldown, 5);
    kiri->hp = (int16_t)hp;
    kd_companion_act(g.get(), kiri);
    EXPECT_EQ(kd_inv_count(kiri, KD_I_HEALING_SALVE), 1);
    EXPECT_EQ(lines_with("Kiri", "burrow rat"), 1) << "fights on instead";
    // At 35 percent or more nobody reaches for a salve.
    kiri->cooldown = 0;
    kiri->hp = (int16_t)((kiri->hp_max * 35 + 99) / 100);
    kd_companion_act(g.get(), kiri);
    EXPECT_EQ(kd_inv_count(kiri, KD_I_HEALING_SALVE), 1);
    (void)rat;
}

int rites_sung = 0;
bool sing(Game *, Entity *) {
    rites_sung++;
    return true;
}

// A caller's healing rite comes first, when the rites are there to sing it;
// a frightened caller only runs.
TEST_F(Band, ACallerTendsOthersBeforeFighting) {
    Entity *sesh = companion(KD_N_SESH_ILA, 33, 30, KD_TAC_GUARD);
    Entity *orrun = companion(KD_N_ORRUN, 29, 30, KD_TAC_GUARD);
    dummy(34, 30);
    dummy(28, 30);
    kd_companion_act(g.get(), sesh);
    EXPECT_EQ(lines_with("Sesh-Ila", "burrow rat"), 1) << "with no rites installed she fights";
    RulesHooks h = {};
    h.heal_rite = sing;
    kd_rules_set_hooks(&h);
    rites_sung = 0;
    kd_companion_act(g.get(), sesh);
    kd_companion_act(g.get(), orrun);
    EXPECT_EQ(rites_sung, 1) << "only the caller sings";
    EXPECT_EQ(lines_with("Sesh-Ila", "burrow rat"), 1);
    kd_entity_add_status(sesh, KD_ST_FRIGHTENED, 5);
    kd_companion_act(g.get(), sesh);
    EXPECT_EQ(rites_sung, 1);
}

// A beast called to the party's side goes for the foe like a companion on
// Assault, and its service runs out wherever it was left.
TEST_F(Band, CalledBeastsFightAndLeaveEvenFarAway) {
    Entity *wolf = beast(KD_C_DIRE_WOLF, 33, 30);
    wolf->attitude = KD_ATT_FRIENDLY;
    wolf->summon_turns = 50;
    Entity *rat = dummy(39, 30);
    kd_entity_add_status(rat, KD_ST_ASLEEP, 0);
    g->auto_combat = 0;
    for (int i = 0; i < 6; i++) pass();
    EXPECT_LE(kd_dist(wolf->pos, rat->pos), 1);
    EXPECT_GE(lines_with("dire wolf", "burrow rat"), 1);

    Entity *away = beast(KD_C_DIRE_WOLF, 5, 5, KD_MAP_STARTER_CAVE);
    Entity *far = beast(KD_C_DIRE_WOLF, 58, 58);
    for (Entity *e : {away, far}) {
        e->attitude = KD_ATT_FRIENDLY;
        e->summon_turns = 2;
    }
    kd_eid away_id = id(away), far_id = id(far);
    uint32_t lines = g->log_total;
    pass();
    EXPECT_NE(kd_entity_get(g.get(), away_id), nullptr);
    pass();
    EXPECT_EQ(kd_entity_get(g.get(), away_id), nullptr);
    EXPECT_EQ(kd_entity_get(g.get(), far_id), nullptr);
    // Only the one on the party's own map is seen to go.
    int told = 0;
    for (uint32_t i = 0; i < g->log_total - lines; i++) told += said((int)i) == "Its service done, the dire wolf slips away.";
    EXPECT_EQ(told, 1);
}

// ------------------------------------------------------------ the party's order

// One who leaves in a fight does not hand the turn to the wrong member.
TEST_F(Band, LeavingKeepsTheTurnWithTheSameMember) {
    Entity *pell = companion(KD_N_PELL, 31, 30, KD_TAC_ASSAULT);
    Entity *tavi = companion(KD_N_TAVI, 32, 30, KD_TAC_ASSAULT);
    g->party.acting = 2;
    ASSERT_TRUE(kd_party_leave(g.get(), id(pell)));
    EXPECT_EQ(g->party.member[g->party.acting], id(tavi));
    // The leader leaving ends solo and gives the lead back to the first member.
    ASSERT_TRUE(kd_party_set_solo(g.get(), 1));
    ASSERT_TRUE(kd_party_leave(g.get(), id(tavi)));
    EXPECT_EQ(kd_game_leader(g.get()), hero);
    EXPECT_EQ(g->party.acting, 0);
    EXPECT_EQ(g->party.solo, 0);
}

// The last one standing stays with the fallen; a leader who leaves hands the
// lead to the first member on its feet.
TEST_F(Band, NobodyLeavesTheFallenAlone) {
    Entity *pell = companion(KD_N_PELL, 31, 30, KD_TAC_ASSAULT);
    Entity *tavi = companion(KD_N_TAVI, 32, 30, KD_TAC_ASSAULT);
    kd_entity_fall(g.get(), hero);
    ASSERT_EQ(kd_game_leader(g.get()), pell);
    kd_entity_fall(g.get(), tavi);
    EXPECT_FALSE(kd_party_leave(g.get(), id(pell)));
    EXPECT_EQ(said(), "Pell will not leave the fallen behind.");
    EXPECT_EQ(g->party.count, 3);
    kd_entity_heal(g.get(), tavi, 5);
    ASSERT_TRUE(kd_party_leave(g.get(), id(pell)));
    EXPECT_EQ(kd_game_leader(g.get()), tavi);
    EXPECT_EQ(g->defeats, 0u);
}

// A leader lying fallen hands the lead on quietly when the next action is
// awaited, in a fight as well: the world does not run on without anybody.
TEST_F(Band, AFallenLeaderHandsOverInAFight) {
    Entity *pell = companion(KD_N_PELL, 31, 30, KD_TAC_ASSAULT);
    g->auto_combat = 0;
    kd_game_set_combat(g.get(), true);
    kd_entity_add_status(hero, KD_ST_FALLEN, 0);
    uint32_t turn = g->turn;
    EXPECT_EQ(pass(), KD_R_TURN);
    EXPECT_EQ(kd_game_leader(g.get()), pell);
    EXPECT_EQ(kd_game_actor(g.get()), pell);
    EXPECT_LE(g->turn - turn, 1u);
    EXPECT_EQ(lines_with("takes the lead", ""), 0);
}

TEST_F(Band, TacticsAreForMembers) {
    Entity *ibbe = person(KD_N_IBBE, 35, 35);
    EXPECT_FALSE(kd_party_set_tactic(g.get(), ibbe, KD_TAC_GUARD));
    EXPECT_EQ(said(), "Ibbe is not one of your party.");
    EXPECT_TRUE(kd_party_set_tactic(g.get(), hero, KD_TAC_FLEE));
    EXPECT_EQ(said(), "Sael: tactic Flee.");
    EXPECT_FALSE(kd_party_set_tactic(g.get(), hero, KD_TAC_COUNT));
}

// ------------------------------------------------------------ changing places, portals

// Changing places never carries a companion where it cannot stand.
TEST_F(Band, NoSwapOntoWaterOrAShutDoor) {
    Entity *pell = companion(KD_N_PELL, 31, 30, KD_TAC_ASSAULT);
    for (int ground : {0, 1}) {
        SCOPED_TRACE(ground ? "shut door" : "deep water");
        if (ground) kd_map_set_object(m, 30, 30, KD_O_DOOR, 0);
        else kd_map_set_terrain(m, 30, 30, KD_T_WATER);
        for (int verb : {KD_V_MOVE, KD_V_PUSH}) {
            Action a = verb == KD_V_MOVE ? kd_action_move(1, 0) : kd_action_at(KD_V_PUSH, P(31, 30));
            EXPECT_EQ(act(a), KD_R_REFUSED);
            EXPECT_EQ(said(), "Pell cannot stand where Sael stands.");
            EXPECT_EQ(hero->pos, P(30, 30));
            EXPECT_EQ(pell->pos, P(31, 30));
        }
        kd_map_set_terrain(m, 30, 30, KD_T_SHORT_GRASS);
        kd_map_set_object(m, 30, 30, KD_O_NONE, 0);
    }
    EXPECT_EQ(act(kd_action_move(1, 0)), KD_R_TURN);
    EXPECT_EQ(pell->pos, P(30, 30));
}

// Nobody arrives on a portal's tile or on somebody else; with no room at all
// the journey is refused and the party stays.
TEST_F(Band, ArrivalsFindTheirOwnGround) {
    Entity *pell = companion(KD_N_PELL, 31, 30, KD_TAC_ASSAULT);
    const MapPortal *mouth = nullptr;
    const MapDef *d = kd_map_defs[KD_MAP_OVERWORLD];
    for (int k = 0; k < d->portal_count && !mouth; k++)
        if (d->portals[k].flags & KD_PF_STEP) mouth = &d->portals[k];
    ASSERT_NE(mouth, nullptr);
    ASSERT_TRUE(kd_game_travel(g.get(), KD_MAP_OVERWORLD, P(mouth->x, mouth->y)));
    EXPECT_NE(hero->pos, P(mouth->x, mouth->y));
    EXPECT_EQ(kd_map_portal_at(m, kd_pos_x(hero->pos), kd_pos_y(hero->pos)), nullptr);
    EXPECT_LE(kd_dist(hero->pos, P(mouth->x, mouth->y)), 4);
    EXPECT_EQ(pell->map, KD_MAP_OVERWORLD);
    EXPECT_EQ(kd_map_portal_at(m, kd_pos_x(pell->pos), kd_pos_y(pell->pos)), nullptr);

    kd_move_party(g.get(), KD_MAP_OVERWORLD, 30, 30);
    kd_pos hero_at = hero->pos, pell_at = pell->pos;
    for (int y = 41; y <= 59; y++)
        for (int x = 41; x <= 59; x++) kd_map_set_terrain(m, x, y, KD_T_CLIFF_FACE);
    kd_map_set_terrain(m, 50, 50, KD_T_SHORT_GRASS);
    Entity *rat = beast(KD_C_BURROW_RAT, 50, 50);
    EXPECT_FALSE(kd_game_travel(g.get(), KD_MAP_OVERWORLD, P(50, 50)));
    EXPECT_EQ(said(), "There is no room on the other side.");
    EXPECT_EQ(hero->pos, hero_at);
    EXPECT_EQ(pell->pos, pell_at);
    EXPECT_EQ(rat->pos, P(50, 50));
    // One free tile beside the arrival: the leader takes it, the companion waits behind.
    kd_map_set_terrain(m, 51, 50, KD_T_SHORT_GRASS);
    EXPECT_TRUE(kd_game_travel(g.get(), KD_MAP_OVERWORLD, P(50, 50)));
    EXPECT_EQ(hero->pos, P(51, 50));
    EXPECT_EQ(pell->pos, pell_at);
}

}  // namespace
