// The turn engine: the dispatcher's refusals, the world's turn and combat
// mode, danger and quiet, needs and statuses, hazards, defeat, following,
// doors on a walker's path, and the verbs that wait for later rules.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_needs.h"
#include "rules/kd_party.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "rules/kd_newgame.h"
#include <cstring>
#include <memory>
#include <string>

namespace {


// Drives the turn engine through its public entry points and checks the game's turn counter,
// clock, log and entities afterwards: kd_game_act for a member's action, kd_game_pass_rounds for
// plain waiting, and direct calls to the stepping, falling, eating and status rules. Most tests
// use the Field fixture, which rebuilds a clear grass square around a lone hero at noon, so each
// test starts from the same ground and adds only the beings, terrain and objects it needs. The
// fixture's helpers build actions, so a test reads as steps, passes and verbs aimed at a tile.
// They also read the log back by recency, with said(0) as the newest line. A result is judged by
// KD_R_FREE, KD_R_TURN or KD_R_REFUSED together with the log line it leaves.
kd_pos P(int x, int y) { return kd_pos_make(x, y); }

// A field of short grass (x, y 0..60) on an otherwise built valley with no
// beings but the hero at (30, 30), at noon.
struct Field : ::testing::Test {
    // A fresh game for each test, held in GamePtr; SetUp asserts it is not null before anything
    // touches it.
    GamePtr g{kd_game_alloc(21)};
    // The overworld instance; every terrain and object edit in the tests goes through this
    // pointer.
    MapInstance *m = nullptr;
    // The leader: the first and, unless a test adds more, the only member of the party.
    Entity *hero = nullptr;
    // The ground is cleared before anyone is spawned, and sight is updated last, so it is worked
    // out over the finished field with the hero already in the party.
    void SetUp() override {
        ASSERT_NE(g, nullptr);
        m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
        // The bounds are inclusive, 61 by 61 tiles, so the hero at (30, 30) has thirty tiles of
        // open grass on every side; objects are cleared too, so no tree or door stands in the way.
        for (int y = 0; y <= 60; y++)
            for (int x = 0; x <= 60; x++) {
                kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
                kd_map_set_object(m, x, y, KD_O_NONE, 0);
            }
        // 12 * 60 = 720 minutes, the noon the fixture promises.
        g->minutes = 12 * 60;
        hero = spawn_person(KD_N_HERO, 30, 30);
        // A fatal assertion in SetUp stops it, and gtest then skips the test body.
        ASSERT_TRUE(kd_party_add(g.get(), id(hero)));
        kd_game_update_sight(g.get());
    }
    Entity *spawn_person(int npc, int x, int y) {
        return kd_entity_get(g.get(), kd_entity_spawn_person(g.get(), npc, KD_MAP_OVERWORLD, P(x, y)));
    }
    Entity *spawn_creature(int kind, int x, int y) {
        return kd_entity_get(g.get(), kd_entity_spawn_creature(g.get(), kind, KD_MAP_OVERWORLD, P(x, y)));
    }
    // Pell is added as a companion; the && keeps kd_party_add from being called if the spawn gave
    // no entity, and the EXPECT lets the test go on and report.
    Entity *companion(int x, int y) {
        Entity *e = spawn_person(KD_N_PELL, x, y);
        EXPECT_TRUE(e && kd_party_add(g.get(), id(e)));
        return e;
    }
    // Deep water all around (x, y): whoever stands there stays, and is seen across it.
    void moat(int x, int y) {
        // Sets the eight neighbours, indexed 0..7 through kd_dir_dx and kd_dir_dy; the centre tile
        // keeps its own terrain.
        for (int d = 0; d < 8; d++) kd_map_set_terrain(m, x + kd_dir_dx[d], y + kd_dir_dy[d], KD_T_WATER);
    }
    // Turns a pointer into the kd_eid handle that actions, removal and the party use.
    kd_eid id(const Entity *e) { return kd_entity_id(g.get(), e); }
    int act(Action a) { return kd_game_act(g.get(), &a); }
    int pass() { return act(kd_action(KD_V_PASS)); }
    int step(int dx, int dy) { return act(kd_action_move(dx, dy)); }
    // Builds an action aimed at tile t; slot and arg are narrowed to the int16_t fields of Action.
    int at(int verb, kd_pos t, int slot = -1, int arg = 0) {
        Action a = kd_action_at(verb, t);
        a.slot = (int16_t)slot;
        a.arg = (int16_t)arg;
        return act(a);
    }
    // back counts from the newest line, 0 being the last one written; a missing line reads as an
    // empty string, so a comparison fails instead of crashing.
    std::string said(int back = 0) {
        const LogLine *l = kd_log_line(g.get(), back);
        return l ? l->text : "";
    }
    // Looks only at the newest `within` lines, eight by default, since one action can log several
    // lines after the one a test waits for.
    bool said_lately(const std::string &text, int within = 8) {
        for (int i = 0; i < within; i++)
            if (said(i) == text) return true;
        return false;
    }
    // Scans every stored line up to log_count, so a message logged twice anywhere in the test
    // counts as 2.
    int count_said(const std::string &text) {
        int n = 0;
        for (int i = 0; i < g->log_count; i++) n += said(i) == text;
        return n;
    }
};

// ------------------------------------------------------------ the dispatcher

TEST_F(Field, RefusalsLeaveTheWorldAsItWas) {
    // Each case puts the game into a state that should refuse, or, for Look, one that acts without
    // spending time.
    struct Case {
        const char *why;
        void (*arrange)(Game *);
        int verb;
    } const cases[] = {
        {"game over", [](Game *g) { g->game_over = 1; }, KD_V_PASS},
        {"talk open", [](Game *g) { g->talk.active = 1; }, KD_V_PASS},
        {"verb 0", [](Game *) {}, 0},
        {"verb 17", [](Game *) {}, 17},
        {"look is free", [](Game *) {}, KD_V_LOOK},
    };
    // The flags set by arrange are reset at the end of each pass, so every case starts from the
    // open game.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        c.arrange(g.get());
        // A snapshot of everything a taken turn would move: turn, clock, random state and the
        // count of actions.
        uint32_t turn = g->turn, minutes = g->minutes, acts = g->act_count;
        uint64_t rng = g->rng.state;
        Action a = kd_action_at(c.verb, hero->pos);
        int r = kd_game_act(g.get(), &a);
        // Look is free instead of refused, but it must still leave turn, clock and random state
        // alone.
        EXPECT_EQ(r, c.verb == KD_V_LOOK ? KD_R_FREE : KD_R_REFUSED);
        EXPECT_EQ(g->turn, turn);
        EXPECT_EQ(g->minutes, minutes);
        EXPECT_EQ(g->rng.state, rng);
        // act_count is compared only for refusals, since a free Look may still be counted.
        if (r == KD_R_REFUSED) {
            EXPECT_EQ(g->act_count, acts);
        }
        g->game_over = 0;
        g->talk.active = 0;
    }
    // A null game or a null action is refused without being dereferenced.
    Action null_action = kd_action(KD_V_PASS);
    EXPECT_EQ(kd_game_act(nullptr, &null_action), KD_R_REFUSED);
    EXPECT_EQ(kd_game_act(g.get(), nullptr), KD_R_REFUSED);
}

// Out of combat any member may act: the items panel gives, wears, drops and
// looks for a companion, and a companion may even walk on its own.
TEST_F(Field, OutOfCombatAnyMemberActs) {
    // Pell stands beside the hero, within reach for Give.
    Entity *pell = companion(31, 30);
    kd_inv_add(pell, KD_I_STONE, 3);
    kd_inv_add(pell, KD_I_HIDE_CAP, 1);
    // Returns the first slot that holds the item, or -1 when Pell carries none.
    auto slot_of = [&](int item) {
        for (int i = 0; i < KD_INV_SLOTS; i++)
            if (pell->inv[i].item == item) return i;
        return -1;
    };
    // Every action here names Pell as actor, not the leader.
    auto by_pell = [&](int verb, kd_pos t, int slot, int count) {
        Action a = kd_action_at(verb, t);
        a.actor = id(pell);
        a.slot = (int16_t)slot;
        a.count = (int16_t)count;
        return act(a);
    };
    // Giving is free; one of Pell's three stones goes to the hero, who had none before.
    EXPECT_EQ(by_pell(KD_V_GIVE, hero->pos, slot_of(KD_I_STONE), 1), KD_R_FREE);
    EXPECT_EQ(said(), "Pell hands 1 x stone to Sael.");
    EXPECT_EQ(kd_inv_count(hero, KD_I_STONE), 1);
    EXPECT_EQ(by_pell(KD_V_EQUIP, P(0, 0), slot_of(KD_I_HIDE_CAP), 0), KD_R_FREE);
    EXPECT_EQ(pell->equip[KD_SLOT_HEAD], KD_I_HIDE_CAP);
    // Unlike Give and Equip, dropping spends a turn.
    EXPECT_EQ(by_pell(KD_V_DROP, P(0, 0), slot_of(KD_I_STONE), 1), KD_R_TURN);
    EXPECT_TRUE(said_lately("Pell drops the stone."));
    EXPECT_EQ(by_pell(KD_V_LOOK, hero->pos, -1, 0), KD_R_FREE);
    // rfind at position 0 tests only that the line starts with the hero's name.
    EXPECT_EQ(said().rfind("Sael: ", 0), 0u);
    // Out of combat a companion walks on its own order: from (31, 30) one tile south.
    Action walk = kd_action_move(0, 1);
    walk.actor = id(pell);
    EXPECT_EQ(act(walk), KD_R_TURN);
    EXPECT_EQ(pell->pos, P(31, 31));
    EXPECT_EQ(walk.actor, id(pell));
}

// People are described in a few lower-case words that fit Look's line; a
// beast's own look is a sentence after the line.
TEST_F(Field, LookDescribesPeopleInTheLinesOwnWords) {
    // The elder stands diagonally beside the hero and the beast on the other side; Look only needs
    // each one's tile.
    Entity *elder = spawn_person(KD_N_ELDER, 31, 31);
    Entity *cinder = spawn_creature(KD_C_CINDER, 29, 31);
    EXPECT_EQ(at(KD_V_LOOK, elder->pos), KD_R_FREE);
    // A person's description is set into the Look line itself, followed by the state of health in
    // brackets.
    EXPECT_EQ(said(), "Fire-Keeper: an old woman wrapped in a feathered cloak (unhurt)");
    EXPECT_EQ(at(KD_V_LOOK, cinder->pos), KD_R_FREE);
    // A beast gets the line with its health and then its own look text from kd_creature_defs.
    EXPECT_EQ(said(), std::string("You see Cinder (unhurt). ") + kd_creature_defs[KD_C_CINDER].look);
}

// In combat mode only the member whose action is awaited acts.
TEST_F(Field, InAFightOnlyTheAwaitedMemberActs) {
    Entity *pell = companion(31, 30);
    // With auto_combat off, combat begins only when it is set by hand; here that is the call on
    // the next line.
    g->auto_combat = 0;
    kd_game_set_combat(g.get(), true);
    Action a = kd_action_move(0, 1);
    a.actor = id(pell);
    // The leader's action is awaited, so Pell is refused, the log names whose turn it is, and Pell
    // does not move.
    EXPECT_EQ(act(a), KD_R_REFUSED);
    EXPECT_EQ(said(), "It is Sael's turn to act.");
    EXPECT_EQ(pell->pos, P(31, 30));
    a.actor = id(hero);
    EXPECT_EQ(act(a), KD_R_TURN);
    EXPECT_EQ(a.actor, id(hero));
}

// Every refusal of an actor says why, once however often it is asked.
TEST_F(Field, RefusedActorsAreToldWhy) {
    Entity *pell = companion(31, 30);
    Entity *ibbe = spawn_person(KD_N_IBBE, 29, 30);
    // A duration of 0, like the sleep "for good" below, leaves the status in place until it is
    // cleared.
    kd_entity_add_status(pell, KD_ST_STUNNED, 0);
    struct Case {
        kd_eid actor;
        int verb;
        const char *text;
    } const cases[] = {
        {999, KD_V_PASS, "There is nobody to act."},
        {id(ibbe), KD_V_LOOK, "Ibbe is not one of your party."},
        {id(pell), KD_V_DROP, "Pell cannot act now."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Action a = kd_action_at(c.verb, P(0, 0));
        a.actor = c.actor;
        a.slot = 0;
        uint32_t turn = g->turn, acts = g->act_count;
        EXPECT_EQ(act(a), KD_R_REFUSED);
        EXPECT_EQ(said(), c.text);
        EXPECT_EQ(g->turn, turn);
        EXPECT_EQ(g->act_count, acts);
    }
    kd_entity_add_status(hero, KD_ST_ASLEEP, 0);
    // Three refused steps produce one line, not three.
    for (int i = 0; i < 3; i++) EXPECT_EQ(step(1, 0), KD_R_REFUSED);
    EXPECT_EQ(said(), "Sael cannot act now.");
    EXPECT_EQ(count_said("Sael cannot act now."), 1);
}

TEST_F(Field, AnAsleepLeaderStillLetsTimePass) {
    // Five rounds asleep: a step is refused, but a Pass runs the world until the hero wakes, turn
    // + 5.
    kd_entity_add_status(hero, KD_ST_ASLEEP, 5);
    EXPECT_EQ(step(1, 0), KD_R_REFUSED);
    uint32_t turn = g->turn;
    EXPECT_EQ(pass(), KD_R_TURN);
    EXPECT_EQ(g->turn, turn + 5);
    EXPECT_FALSE(kd_entity_has_status(hero, KD_ST_ASLEEP));
    EXPECT_TRUE(said_lately("Sael is no longer asleep."));

    // Asleep for good: the turn gives up after its bound, and a Pass is still taken.
    // (Six hundred rounds asleep in the open would draw beasts out of the grass;
    // the bound is what is tested here, so none come.)
    g->resting = 1;
    kd_entity_add_status(hero, KD_ST_ASLEEP, 0);
    turn = g->turn;
    EXPECT_EQ(pass(), KD_R_TURN);
    // One Pass gives up after 300 turns and still counts as taken; the second brings the total to
    // 600.
    EXPECT_EQ(g->turn, turn + 300);
    // After the bound the leader is awaited again, not some other member.
    EXPECT_EQ(g->party.acting, g->party.leader);
    EXPECT_EQ(pass(), KD_R_TURN);
    EXPECT_EQ(g->turn, turn + 600);
}

TEST_F(Field, ALeaderPassIsTakenWhileTheAwaitedMemberCannotAct) {
    // Commanded, Pell gets a turn of its own in combat mode, and acting = 1 points at Pell as the
    // awaited member.
    Entity *pell = companion(31, 30);
    pell->tactic = KD_TAC_COMMAND;
    g->auto_combat = 0;
    kd_game_set_combat(g.get(), true);
    g->party.acting = 1;
    kd_entity_add_status(pell, KD_ST_STUNNED, 0);
    Action a = kd_action(KD_V_PASS);
    a.actor = id(hero);
    // Pell is stunned, so the leader's Pass is taken in Pell's place instead of being refused.
    EXPECT_EQ(act(a), KD_R_TURN);
    kd_entity_clear_status(pell, KD_ST_STUNNED);
    // With the stun cleared and Pell awaited once more, the same Pass from the leader is refused.
    g->party.acting = 1;
    EXPECT_EQ(act(a), KD_R_REFUSED);
}

TEST_F(Field, ASwiftMemberActsTwiceBeforeTheWorldMoves) {
    Entity *pell = companion(31, 30);
    pell->tactic = KD_TAC_COMMAND;
    // Grace 30 is high enough that Pell's speed pool fills and earns a second action in a later
    // round.
    pell->attr[KD_ATTR_GRACE] = 30;
    g->auto_combat = 0;
    kd_game_set_combat(g.get(), true);
    uint32_t turn = g->turn;
    // The leader acts; the commanded companion is next in the same round.
    EXPECT_EQ(pass(), KD_R_TURN);
    EXPECT_EQ(g->party.acting, 1);
    EXPECT_EQ(g->turn, turn);
    // Only after every member awaited has acted does the world run its round and the turn count
    // rise.
    EXPECT_EQ(pass(), KD_R_TURN);  // Pell, once: the round runs
    EXPECT_EQ(g->turn, turn + 1);
    EXPECT_EQ(g->party.acting, 0);
    EXPECT_EQ(pass(), KD_R_TURN);  // the leader again; now Pell's pool is full
    EXPECT_EQ(g->party.acting, 1);
    // bonus_actions holds the extra action still owed to Pell in this round, and the swift message
    // is logged once, when it is earned.
    EXPECT_EQ(g->bonus_actions, 1);
    EXPECT_EQ(said(), "Pell moves swiftly!");
    EXPECT_EQ(pass(), KD_R_TURN);  // first of two: nothing else moves
    EXPECT_EQ(g->turn, turn + 1);
    EXPECT_EQ(g->party.acting, 1);
    EXPECT_EQ(pass(), KD_R_TURN);  // second: the round runs
    EXPECT_EQ(g->turn, turn + 2);
    EXPECT_EQ(count_said("Pell moves swiftly!"), 1);
}

// A bare creature with grace 14 and nothing else set is enough to call kd_entity_actions on.
TEST(Speed, GraceFillsThePool) {
    Entity e = {};
    e.kind = KD_ENT_CREATURE;
    e.attr[KD_ATTR_GRACE] = 14;
    int got[6];
    for (int &n : got) n = kd_entity_actions(&e);
    // Every third call yields two actions; after six calls, four points are left in the pool.
    const int want[6] = {1, 1, 2, 1, 1, 2};
    for (int i = 0; i < 6; i++) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(e.speed_pool, 4);
    // Stunned, it gets no actions at all, whatever is in its pool.
    kd_entity_add_status(&e, KD_ST_STUNNED, 0);
    EXPECT_EQ(kd_entity_actions(&e), 0);
}

// ------------------------------------------------------------ combat mode, danger, quiet

TEST_F(Field, CombatModeSaysWhoActs) {
    // Turning combat on by hand marks it manual and logs the one-action-per-turn hint.
    kd_game_toggle_combat(g.get());
    EXPECT_EQ(said(), "Combat mode: one action per turn. A or a click on a foe attacks; C ends it.");
    EXPECT_TRUE(g->party.combat && g->combat_manual);
    // Setting combat on when it is already on logs nothing new.
    kd_game_set_combat(g.get(), true);
    EXPECT_EQ(count_said("Combat mode: one action per turn. A or a click on a foe attacks; C ends it."), 1);
    kd_game_toggle_combat(g.get());
    EXPECT_EQ(said(), "Combat mode off.");
    EXPECT_FALSE(g->combat_manual);
    // With a companion in the party, both messages change: companions act by their tactic, and
    // ending the fight says the party follows again.
    companion(31, 31);
    kd_game_set_combat(g.get(), true);
    EXPECT_EQ(said(), "Combat mode: each companion acts by their tactic.");
    kd_game_set_combat(g.get(), false);
    EXPECT_EQ(said(), "Combat mode off: the party follows you.");
}

TEST_F(Field, DangerStartsAFightAndQuietEndsIt) {
    // The rat starts aware, so it counts as danger at once.
    Entity *rat = spawn_creature(KD_C_BURROW_RAT, 33, 30);
    rat->flags |= KD_EF_AWARE;
    // Water all round holds the rat in place while the hero can still see it.
    moat(33, 30);  // it cannot come, but it is seen coming
    EXPECT_EQ(pass(), KD_R_TURN);
    EXPECT_TRUE(g->party.combat);
    EXPECT_FALSE(g->combat_manual);
    EXPECT_TRUE(said_lately("Danger! The burrow rat comes at you."));
    // Danger is announced once per fight, not again each round.
    pass();
    EXPECT_EQ(count_said("Danger! The burrow rat comes at you."), 1);
    kd_entity_remove(g.get(), id(rat));
    // Once the rat is gone, the next round ends the fight and logs "All quiet.".
    pass();
    EXPECT_FALSE(g->party.combat);
    EXPECT_TRUE(said_lately("All quiet."));

    // Switched on by hand, the fight lasts four quiet rounds (a swift leader
    // may act twice in one of them).
    kd_game_toggle_combat(g.get());
    // The loop follows the turn count, not the number of passes, because a swift leader may pass
    // twice within one round.
    uint32_t turn = g->turn;
    while (g->turn < turn + 3) pass();
    EXPECT_TRUE(g->party.combat);
    while (g->turn < turn + 4) pass();
    EXPECT_FALSE(g->party.combat);
}

TEST_F(Field, HostileBeastsThatSeeThePartyCloseInAndStrike) {
    // The near wolf is six tiles east; the far one is twenty tiles south.
    Entity *wolf = spawn_creature(KD_C_DIRE_WOLF, 36, 30);
    Entity *far = spawn_creature(KD_C_DIRE_WOLF, 30, 50);  // beyond its senses
    wolf->attitude = far->attitude = KD_ATT_HOSTILE;
    // Stops as soon as the hero is hurt, and after at most eight passes.
    for (int i = 0; i < 8 && hero->hp == hero->hp_max; i++) pass();
    EXPECT_LE(kd_dist(wolf->pos, hero->pos), 1);
    EXPECT_TRUE(wolf->flags & KD_EF_AWARE);
    EXPECT_TRUE(g->party.combat);
    EXPECT_TRUE(said_lately("Danger! The dire wolf comes at you.", 40));
    EXPECT_LE(kd_dist(far->pos, P(30, 50)), 8);  // it only goes about its home
    EXPECT_FALSE(far->flags & KD_EF_AWARE);

    // One lying in ambush waits for a victim within two tiles, then springs.
    Entity *viper = spawn_creature(KD_C_MARSH_VIPER, 30, 27);
    // A marsh viper comes out of the spawn already hidden; three tiles away, it stays still.
    ASSERT_TRUE(viper->flags & KD_EF_HIDDEN);
    kd_entity_remove(g.get(), id(wolf));
    kd_entity_remove(g.get(), id(far));
    hero->hp = hero->hp_max;
    pass();
    EXPECT_TRUE(viper->flags & KD_EF_HIDDEN);
    EXPECT_EQ(viper->pos, P(30, 27));
    // Moved by hand to two tiles from the viper, so sight has to be updated before the next round.
    hero->pos = P(30, 29);
    kd_game_update_sight(g.get());
    pass();
    EXPECT_FALSE(viper->flags & KD_EF_HIDDEN);
    EXPECT_TRUE(said_lately("Ambush! Something bursts from hiding.", 12));
}

TEST_F(Field, WithoutAutoCombatQuietIsOnlyAHint) {
    // Without auto_combat, danger does not start a fight, and quiet does not end one that was
    // started by hand.
    g->auto_combat = 0;
    Entity *rat = spawn_creature(KD_C_BURROW_RAT, 33, 30);
    rat->flags |= KD_EF_AWARE;
    moat(33, 30);
    pass();
    EXPECT_FALSE(g->party.combat);
    kd_entity_remove(g.get(), id(rat));
    kd_game_toggle_combat(g.get());
    // Five quiet rounds, one more than would end a fight under auto_combat; the mode stays, and
    // the regroup hint is logged only once.
    for (int i = 0; i < 5; i++) pass();
    EXPECT_TRUE(g->party.combat);
    EXPECT_EQ(count_said("All quiet. Press C to regroup."), 1);
}

TEST_F(Field, PassingRoundsStopsWhenAFoeComesNear) {
    uint32_t turn = g->turn;
    // pass_rounds returns how many rounds it actually ran: all ten when nothing is near.
    EXPECT_EQ(kd_game_pass_rounds(g.get(), 10), 10);
    EXPECT_EQ(g->turn, turn + 10);
    // The rat is ten tiles east: near within twelve, not within nine.
    Entity *rat = spawn_creature(KD_C_BURROW_RAT, 40, 30);
    rat->flags |= KD_EF_AWARE;
    EXPECT_TRUE(kd_game_enemy_near(g.get(), 12));
    EXPECT_FALSE(kd_game_enemy_near(g.get(), 9));
    // With an aware foe near, passing stops after the first round.
    EXPECT_EQ(kd_game_pass_rounds(g.get(), 10), 1);
    // A calmed beast no longer counts as a foe nearby.
    kd_entity_add_status(rat, KD_ST_CALMED, 0);
    EXPECT_FALSE(kd_game_enemy_near(g.get(), 12));
}

// ------------------------------------------------------------ verbs that wait for their rules

TEST_F(Field, VerbsOfLaterRulesAreRefusedWithTheirReason) {
    // The rules alone, as before the skills and the story install their parts:
    // a test run in the same process may have installed them.
    kd_rules_set_hooks(nullptr);
    Entity *ibbe = spawn_person(KD_N_IBBE, 31, 31);
    // Each case is a verb, a target tile, an arg and the line its refusal logs; none of them may
    // advance the turn.
    struct Case {
        int verb;
        kd_pos target;
        int arg;
        const char *text;
    } const cases[] = {
        {KD_V_ATTACK, P(30, 28), 0, "There is nothing there to attack."},
        {KD_V_FIRE, P(0, 0), 0, "No enemy is within reach. To shoot, ready the sling first (I, then Ready)."},
        {KD_V_TALK, P(30, 34), 0, "You are too far away to talk."},
        {KD_V_TALK, P(30, 31), 0, "There is nobody there to talk to."},
        {KD_V_TALK, P(31, 31), 0, "Ibbe has nothing to say."},
        {KD_V_CRAFT, P(0, 0), 5, "You do not know how to make that."},
        {KD_V_INVOKE, P(0, 0), 0, "There is no such rite."},
        {KD_V_INVOKE, P(0, 0), 1, "Sael is no caller."},
        {KD_V_REST, P(0, 0), 0, "Rest for how long?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t turn = g->turn;
        EXPECT_EQ(at(c.verb, c.target, -1, c.arg), KD_R_REFUSED);
        EXPECT_EQ(said(), c.text);
        EXPECT_EQ(g->turn, turn);
    }
    // In combat mode Rest is refused even with a length given, and the line says how to end the
    // fight.
    kd_game_set_combat(g.get(), true);
    EXPECT_EQ(at(KD_V_REST, P(0, 0), -1, 8), KD_R_REFUSED);
    EXPECT_EQ(said(), "You cannot make camp in combat mode. Press C to end it once the danger is past.");
    (void)ibbe;
}

// ------------------------------------------------------------ the ground

TEST_F(Field, GroundCostsAndHurts) {
    // Each case steps one tile east from (20, 20) onto the terrain and records the delay, the hit
    // points lost and whether the walker ends up snared.
    struct Case {
        const char *why;
        int terrain;
        int feet;
        int creature;  // 0: the hero steps
        int delay;
        int hurt;
        bool snared;
    } const cases[] = {
        {"swamp", KD_T_SWAMP, 0, 0, 1, 0, false},
        {"tar", KD_T_TAR, 0, 0, 2, 0, true},
        {"thorns unshod", KD_T_THORN, 0, 0, 1, 1, false},
        {"thorns shod", KD_T_THORN, KD_I_HIDE_BOOTS, 0, 1, 0, false},
        {"hot ground shod", KD_T_HOT_GROUND, KD_I_SANDALS, 0, 1, 0, false},
        {"hot ground unshod", KD_T_HOT_GROUND, 0, 0, 1, 2, false},
        {"thorns on a hide", KD_T_THORN, 0, KD_C_TUSKER_BOAR, 1, 0, false},
        {"swamp under wings", KD_T_SWAMP, 0, KD_C_GIANT_DRAGONFLY, 0, 0, false},
        {"water for a swimmer", KD_T_SHALLOWS, 0, KD_C_GIANT_CRAB, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A creature case uses a new beast; the hero cases reuse the hero, moved and healed each
        // time.
        Entity *e = c.creature ? spawn_creature(c.creature, 20, 20) : hero;
        ASSERT_NE(e, nullptr);
        if (!c.creature) {
            e->pos = e->prev = P(20, 20);
            e->hp = e->hp_max;
            // The feet slot holds the item tested as footwear, 0 for bare feet.
            e->equip[KD_SLOT_FEET] = (uint16_t)c.feet;
        }
        // A swimmer starts in shallows, so it can stand on its first tile.
        kd_map_set_terrain(m, 20, 20, (e->flags & KD_EF_SWIMS) ? KD_T_SHALLOWS : KD_T_SHORT_GRASS);
        kd_map_set_terrain(m, 21, 20, c.terrain);
        e->delay = 0;
        int hp = e->hp;
        ASSERT_TRUE(kd_entity_step(g.get(), e, 1, 0));
        EXPECT_EQ(e->delay, c.delay);
        EXPECT_EQ(e->hp, hp - c.hurt);
        EXPECT_EQ(kd_entity_has_status(e, KD_ST_SNARED), c.snared);
        if (c.snared) {
            // For tar the snare lasts 3 turns plus the step's own delay: with a delay of 2, that
            // is 5.
            EXPECT_EQ(e->status_turns[KD_ST_SNARED], 3 + e->delay);
        }
        // Snare, beast, position and the tile ahead are undone, so the next case starts from the
        // same ground.
        kd_entity_clear_status(e, KD_ST_SNARED);
        if (c.creature) kd_entity_remove(g.get(), id(e));
        else e->pos = e->prev = P(30, 30);
        kd_map_set_terrain(m, 21, 20, KD_T_SHORT_GRASS);
    }
    EXPECT_TRUE(said_lately("The hot ground hurts Sael for 2.", 40));
    EXPECT_TRUE(said_lately("Sael sinks into the tar and is stuck.", 40));

    // The tar holds a large body until it tears free; a load too heavy slows.
    Entity *sloth = spawn_creature(KD_C_GROUND_SLOTH, 20, 20);
    kd_map_set_terrain(m, 21, 20, KD_T_TAR);
    ASSERT_TRUE(kd_entity_step(g.get(), sloth, 1, 0));
    EXPECT_TRUE(kd_entity_has_status(sloth, KD_ST_SNARED));
    EXPECT_EQ(sloth->status_turns[KD_ST_SNARED], 0);
    hero->pos = P(30, 30);
    hero->delay = 0;
    // Five logs put the hero over capacity, which costs a delay of 1 even on grass.
    kd_inv_add(hero, KD_I_LOG, 5);
    ASSERT_GT(kd_inv_weight(hero), kd_inv_capacity(hero));
    ASSERT_TRUE(kd_entity_step(g.get(), hero, 1, 0));
    EXPECT_EQ(hero->delay, 1);
}

// The tar holds a wader for three rounds it would act in, not only while it
// wades: the step's own delay does not use the snare up. Breaking free is a
// roll each round, so the hold is counted over twenty tries of a weak wader.
TEST_F(Field, TarHoldsTheWaderAfterTheWading) {
    // Twenty seeds give twenty independent tries of the break-free roll.
    hero->attr[KD_ATTR_MIGHT] = 1;  // tears free on a roll of 4 or less
    kd_map_set_terrain(m, 31, 30, KD_T_TAR);
    int held = 0, freed = 0;
    for (uint64_t seed = 1; seed <= 20; seed++) {
        kd_rng_seed(&g->rng, seed);
        hero->pos = hero->prev = P(30, 30);
        hero->delay = 0;
        kd_entity_clear_status(hero, KD_ST_SNARED);
        // The first step wades into the tar; the step after it is the first round in which the
        // snare can hold.
        ASSERT_EQ(step(1, 0), KD_R_TURN);
        ASSERT_EQ(hero->pos, P(31, 30));
        EXPECT_EQ(step(1, 0), KD_R_TURN);
        held += hero->pos == P(31, 30);
        // And it lets go in time.
        for (int i = 0; i < 3 && hero->pos == P(31, 30); i++) step(1, 0);
        freed += hero->pos == P(32, 30);
    }
    // At least 15 of the 20 tries are held on that first step out, and within three more steps
    // every one gets free.
    EXPECT_GE(held, 15);
    EXPECT_EQ(freed, 20);
}

// A snared walker does not get away by trading places with a companion or
// squeezing past one, and a companion held fast neither gives way nor follows.
TEST_F(Field, TheSnaredStayWhereTheyAre) {
    Entity *pell = companion(31, 30);
    pell->attr[KD_ATTR_MIGHT] = 1;
    // A snared hero tries to step onto Pell's tile, which would otherwise swap them; instead both
    // stay put and the turn is spent straining.
    kd_entity_add_status(hero, KD_ST_SNARED, 0);
    EXPECT_EQ(step(1, 0), KD_R_TURN);
    EXPECT_TRUE(said_lately("Sael is held fast and strains to get free."));
    EXPECT_EQ(hero->pos, P(30, 30));
    EXPECT_EQ(pell->pos, P(31, 30));
    kd_entity_add_status(hero, KD_ST_SNARED, 0);
    // Pushing past Pell is held back the same way.
    EXPECT_EQ(at(KD_V_PUSH, pell->pos), KD_R_TURN);
    EXPECT_TRUE(said_lately("Sael is held fast and strains to get free.", 2));
    EXPECT_EQ(hero->pos, P(30, 30));
    EXPECT_EQ(pell->pos, P(31, 30));

    kd_entity_clear_status(hero, KD_ST_SNARED);
    kd_entity_add_status(pell, KD_ST_SNARED, 0);
    // A snared Pell neither gives way to a step nor budges for a push, and both are refused, so no
    // turn is spent.
    EXPECT_EQ(step(1, 0), KD_R_REFUSED);
    EXPECT_EQ(said(), "Pell is in the way.");
    EXPECT_EQ(at(KD_V_PUSH, pell->pos), KD_R_REFUSED);
    EXPECT_EQ(said(), "Pell will not budge.");
    for (int i = 0; i < 2; i++) {
        // The snare is put back each time, since Pell's struggle in the round just gone may have
        // freed it.
        kd_entity_add_status(pell, KD_ST_SNARED, 0);  // whatever its struggling did
        EXPECT_EQ(step(-1, 0), KD_R_TURN);
    }
    // The hero walks two tiles west while Pell, held fast, stays where it was.
    EXPECT_EQ(hero->pos, P(28, 30));
    EXPECT_EQ(pell->pos, P(31, 30));
}

TEST_F(Field, TheWholePartyFallingWakesAtTheHearth) {
    // Hot ground hurts the unshod for 2, enough to fell a hero on 2 hit points; with no other
    // member standing, that is a defeat.
    kd_map_set_terrain(m, 31, 30, KD_T_HOT_GROUND);
    hero->hp = 2;
    uint32_t turn = g->turn, minutes = g->minutes;
    int standing = g->reputation[KD_P_STONEFOLK];
    EXPECT_EQ(step(1, 0), KD_R_TURN);
    EXPECT_EQ(g->defeats, 1u);
    EXPECT_FALSE(g->game_over);
    EXPECT_EQ(hero->map, kd_start_map);
    EXPECT_LE(kd_dist(hero->pos, kd_start_pos), 6);
    // The hero wakes on half of the maximum hit points, at least 1, and at least 360 turns and 720
    // minutes later.
    EXPECT_EQ(hero->hp, kd_max(1, hero->hp_max / 2));
    EXPECT_FALSE(kd_entity_has_status(hero, KD_ST_FALLEN));
    EXPECT_GE(g->turn, turn + 360);
    EXPECT_GE(g->minutes, minutes + 720);
    EXPECT_FALSE(g->party.combat);
    EXPECT_EQ(g->reputation[KD_P_STONEFOLK], standing - 2);
    EXPECT_TRUE(said_lately("Sael falls!", 12));
    EXPECT_TRUE(said_lately("You wake by the hearth, sore and hungry. Half a day has gone.", 12));
    // The game goes on after a defeat.
    EXPECT_NE(pass(), KD_R_REFUSED);

    // With a hearth of one's own, that is where the party wakes.
    g->hearth_set = 1;
    g->hearth_map = KD_MAP_OVERWORLD;
    g->hearth_pos = P(15, 15);
    hero->map = KD_MAP_OVERWORLD;
    hero->pos = P(30, 30);
    hero->hp = 1;
    // The tile east is still hot ground, so a hero on 1 hit point falls again.
    step(1, 0);
    EXPECT_EQ(g->defeats, 2u);
    EXPECT_LE(kd_dist(hero->pos, P(15, 15)), 6);
}

TEST_F(Field, AFallenCompanionIsNoDefeatAndGetsUp) {
    Entity *pell = companion(31, 30);
    // A companion falling is not a defeat while the leader stands.
    kd_entity_fall(g.get(), pell);
    EXPECT_EQ(said(), "Pell falls!");
    EXPECT_EQ(g->defeats, 0u);
    EXPECT_FALSE(kd_entity_can_act(pell));
    // Pell is still down after 29 rounds and gets up on the 30th, with 1 hit point.
    for (int i = 0; i < 29; i++) pass();
    EXPECT_TRUE(kd_entity_has_status(pell, KD_ST_FALLEN));
    pass();
    EXPECT_FALSE(kd_entity_has_status(pell, KD_ST_FALLEN));
    EXPECT_EQ(pell->hp, 1);
    EXPECT_TRUE(said_lately("Pell stirs and gets up."));

    // The leader falling hands the lead to the first member standing.
    kd_entity_fall(g.get(), hero);
    EXPECT_EQ(kd_game_leader(g.get()), pell);
    EXPECT_EQ(said(), "Pell takes the lead.");
    EXPECT_EQ(g->defeats, 0u);
}

// ------------------------------------------------------------ needs and statuses

TEST_F(Field, PoisonWeakensButNeverKillsAMember) {
    hero->hp = 3;
    // A hundred rounds of poison from 3 hit points leave 1, and the status then runs out.
    kd_entity_add_status(hero, KD_ST_POISONED, 100);
    kd_game_pass_rounds(g.get(), 100);
    EXPECT_EQ(hero->hp, 1);
    EXPECT_FALSE(kd_entity_has_status(hero, KD_ST_POISONED));
    EXPECT_TRUE(said_lately("Sael is no longer poisoned.", 40));
    // Poisoned again at 1 hit point, the hero stays on 1.
    kd_entity_add_status(hero, KD_ST_POISONED, 50);
    kd_game_pass_rounds(g.get(), 50);
    EXPECT_EQ(hero->hp, 1);
}

// Hunger grows a point an hour (30 rounds): hungry after a day without food,
// starving after two; starving costs a hit point an hour.
TEST_F(Field, HungryAfterADayStarvingAfterTwo) {
    g->resting = 1;  // days in the open without beasts coming out of the grass
    // Turn 0 puts the hour marks at multiples of 30 rounds.
    g->turn = 0;
    hero->hunger = 0;
    // 24 * 30 - 1 = 719 rounds crosses 23 hour marks: hunger 23, not yet hungry; the next round
    // makes it 24.
    kd_game_pass_rounds(g.get(), 24 * 30 - 1);
    EXPECT_FALSE(kd_entity_has_status(hero, KD_ST_HUNGRY));
    EXPECT_EQ(hero->hunger, 23);
    kd_game_pass_rounds(g.get(), 1);
    EXPECT_TRUE(kd_entity_has_status(hero, KD_ST_HUNGRY));
    EXPECT_EQ(hero->hunger, 24);
    // The next 719 rounds bring hunger to 47, and the following round to 48 and starving.
    kd_game_pass_rounds(g.get(), 24 * 30 - 1);
    EXPECT_FALSE(kd_entity_has_status(hero, KD_ST_STARVING));
    kd_game_pass_rounds(g.get(), 1);
    EXPECT_TRUE(kd_entity_has_status(hero, KD_ST_STARVING));
    EXPECT_EQ(hero->hunger, 48);
    hero->hp = 10;
    // Two hours starving cost two hit points: 10 to 8.
    kd_game_pass_rounds(g.get(), 2 * 30);
    EXPECT_EQ(hero->hp, 8);
}

TEST_F(Field, HungerGrowsByTheHourAndStarvingSparesTheLastBreath) {
    g->turn = 0;
    hero->hunger = 23;
    // From turn 0, 29 rounds reach no hour mark; the 30th does.
    kd_game_pass_rounds(g.get(), 29);
    EXPECT_EQ(hero->hunger, 23);
    kd_game_pass_rounds(g.get(), 1);
    EXPECT_EQ(hero->hunger, 24);
    EXPECT_TRUE(kd_entity_has_status(hero, KD_ST_HUNGRY));
    EXPECT_TRUE(said_lately("Sael is hungry."));

    // A hungry body does not mend.
    hero->hp = 20;
    // Four hours hungry, and the hit points do not rise.
    kd_game_pass_rounds(g.get(), 120);
    EXPECT_EQ(hero->hp, 20);

    // One hour to starving, then four starving hours from 3 hit points; the loss stops at 1, and
    // starving is announced once.
    hero->hunger = 47;
    hero->hp = 3;
    kd_game_pass_rounds(g.get(), 30 * 5);
    EXPECT_TRUE(kd_entity_has_status(hero, KD_ST_STARVING));
    EXPECT_EQ(count_said("Sael is starving."), 1);
    EXPECT_EQ(hero->hp, 1);

    // Eating enough ends both; then the body mends once an hour.
    kd_entity_eat(g.get(), hero, KD_I_STEW);
    kd_entity_eat(g.get(), hero, KD_I_STEW);
    kd_entity_eat(g.get(), hero, KD_I_STEW);
    kd_entity_eat(g.get(), hero, KD_I_STEW);
    kd_entity_eat(g.get(), hero, KD_I_STEW);
    EXPECT_FALSE(kd_entity_has_status(hero, KD_ST_STARVING));
    EXPECT_FALSE(kd_entity_has_status(hero, KD_ST_HUNGRY));
    // At turn 59 the one round lands on the hour, and the mending adds one hit point.
    g->turn = 59;
    kd_game_pass_rounds(g.get(), 1);
    EXPECT_EQ(hero->hp, 2);
}

TEST_F(Field, TimedStatusesEndWithAWord) {
    // Sick for 3 rounds: still sick after 2, and the third ends it with a line.
    kd_entity_add_status(hero, KD_ST_SICK, 3);
    kd_game_pass_rounds(g.get(), 2);
    EXPECT_TRUE(kd_entity_has_status(hero, KD_ST_SICK));
    kd_game_pass_rounds(g.get(), 1);
    EXPECT_FALSE(kd_entity_has_status(hero, KD_ST_SICK));
    EXPECT_EQ(said(), "Sael is no longer sick.");
}

TEST_F(Field, FireKillsABeastAndThePartyLearnsFromIt) {
    Entity *runner = spawn_creature(KD_C_SCRUB_RUNNER, 34, 30);
    runner->hp = 3;
    kd_entity_add_status(runner, KD_ST_ASLEEP, 0);
    // Burning takes the 3 hit points of the sleeping runner within one round.
    kd_entity_add_status(runner, KD_ST_BURNING, 10);
    uint32_t xp = hero->xp;
    kd_game_pass_rounds(g.get(), 1);
    EXPECT_TRUE(runner->flags & KD_EF_DEAD);
    // The party gains exactly the xp in the creature's definition, and that line comes after the
    // death line.
    EXPECT_EQ(hero->xp, xp + kd_creature_defs[KD_C_SCRUB_RUNNER].xp);
    EXPECT_TRUE(said_lately("The scrub-runner dies."));
    EXPECT_EQ(said(), "The party gains 6 experience.");
}

TEST_F(Field, ACalledBeastLeavesWhenItsServiceIsDone) {
    Entity *wolf = spawn_creature(KD_C_DIRE_WOLF, 33, 33);
    wolf->attitude = KD_ATT_FRIENDLY;
    // One turn of service left, so a single Pass removes the wolf.
    wolf->summon_turns = 1;
    kd_eid wid = id(wolf);
    pass();
    // The id no longer resolves once the wolf is gone.
    EXPECT_EQ(kd_entity_get(g.get(), wid), nullptr);
    EXPECT_TRUE(said_lately("Its service done, the dire wolf slips away."));
}

// ------------------------------------------------------------ the party and walkers

TEST_F(Field, TheCompanionFollowsAndSwaps) {
    Entity *pell = companion(29, 30);
    for (int i = 0; i < 6; i++) {
        // i % 2 alternates east and south-east steps; Pell keeps within two tiles and never shares
        // the hero's tile.
        ASSERT_EQ(step(1, i % 2), KD_R_TURN);
        EXPECT_LE(kd_dist(pell->pos, hero->pos), 2);
        EXPECT_NE(pell->pos, hero->pos);
    }
    // Nobody follows in a fight: a companion near enough holds its ground.
    g->auto_combat = 0;
    // With combat set on by hand, a companion already near holds its ground.
    kd_game_set_combat(g.get(), true);
    kd_pos before = pell->pos;
    step(1, 0);
    EXPECT_EQ(pell->pos, before);
}

TEST_F(Field, WalkersOpenOnlyDoorsMadeForHands) {
    // A cliff wall at x = 40 with a single opening at y = 30, where each case puts its door.
    for (int y = 0; y <= 60; y++) kd_map_set_terrain(m, 40, y, KD_T_CLIFF_FACE);
    kd_map_set_terrain(m, 40, 30, KD_T_PACKED_EARTH);
    struct Case {
        int door;
        bool person;
        bool opens;
    } const cases[] = {
        {KD_O_DOOR, true, true},         {KD_O_FENCE_GATE, true, true},  {KD_O_TENT_FLAP, true, true},
        {KD_O_SLAB_DOOR, true, false},   {KD_O_CLIMB_POINT, true, false}, {KD_O_STUCK_SLAB_DOOR, true, false},
        {KD_O_DOOR, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(kd_object_defs[c.door].key);
        kd_map_set_object(m, 40, 30, c.door, 0);
        Entity *w = c.person ? spawn_person(KD_N_IBBE, 39, 30) : spawn_creature(KD_C_BURROW_RAT, 39, 30);
        // Four tries toward (45, 30) from x = 39 can reach at most x = 43.
        for (int i = 0; i < 4; i++) kd_ai_step_towards(g.get(), w, P(45, 30));
        EXPECT_EQ((kd_map_state(m, 40, 30) & KD_OS_OPEN) != 0, c.opens);
        // A walker stays west of the wall when the door holds, and gets past it when the door
        // opens.
        EXPECT_LT(kd_pos_x(w->pos), c.opens ? 46 : 40);
        if (c.opens) {
            EXPECT_GT(kd_pos_x(w->pos), 40);
        }
        kd_entity_remove(g.get(), id(w));
    }
}

TEST_F(Field, SoloLeavesTheOthersWaiting) {
    Entity *pell = companion(31, 30);
    // Member 3 does not exist in this party of two, so solo is refused.
    EXPECT_FALSE(kd_party_set_solo(g.get(), 3));
    EXPECT_EQ(said(), "That one cannot act now.");
    // Solo on member 1 makes Pell the leader; three steps take Pell from x = 31 to 34 while the
    // hero waits.
    ASSERT_TRUE(kd_party_set_solo(g.get(), 1));
    EXPECT_EQ(kd_game_leader(g.get()), pell);
    kd_pos hero_at = hero->pos;
    for (int i = 0; i < 3; i++) EXPECT_EQ(step(1, 0), KD_R_TURN);
    EXPECT_EQ(hero->pos, hero_at);
    EXPECT_EQ(pell->pos, P(34, 30));
    // -1 ends solo and gives the lead back; asking again when not solo is accepted as well.
    EXPECT_TRUE(kd_party_set_solo(g.get(), -1));
    EXPECT_EQ(kd_game_leader(g.get()), hero);
    EXPECT_TRUE(kd_party_set_solo(g.get(), -1));
}

// A party of six coming through any portal finds room beside the way back,
// never on a portal's tile; and the leader who comes onto a portal's tile by
// making a companion give way, or squeezing past one, goes through it.
TEST(Portals, ArrivalsLeaveTheWayBackFree) {
    // A game of its own, not the Field fixture, so the party arrives on real map ground.
    GamePtr g{kd_game_alloc(5)};
    ASSERT_NE(g, nullptr);
    const int people[] = {KD_N_HERO, KD_N_PELL, KD_N_TAVI, KD_N_ORRUN, KD_N_KIRI, KD_N_MADDEK};
    Entity *party[6];
    for (int i = 0; i < 6; i++) {
        // Six members in a row at (94..99, 94), each added to the party as it is spawned.
        kd_eid id = kd_entity_spawn_person(g.get(), people[i], KD_MAP_OVERWORLD, P(94 + i, 94));
        ASSERT_TRUE(kd_party_add(g.get(), id));
        party[i] = kd_entity_get(g.get(), id);
    }
    // The party travels to the far end of every portal on every map, and no member may end up on a
    // portal's tile there.
    for (int mi = 0; mi < KD_MAP_COUNT; mi++) {
        const MapDef *d = kd_map_defs[mi];
        for (int k = 0; k < d->portal_count; k++) {
            const MapPortal &p = d->portals[k];
            kd_game_travel(g.get(), p.to_map, P(p.to_x, p.to_y));
            const MapInstance *to = kd_game_map_at(g.get(), p.to_map);
            for (const Entity *e : party) {
                EXPECT_EQ(e->map, p.to_map) << d->key << " portal " << k << ": " << e->name;
                EXPECT_EQ(kd_map_portal_at(to, kd_pos_x(e->pos), kd_pos_y(e->pos)), nullptr)
                    << d->key << " portal " << k << ": " << e->name << " at " << kd_pos_x(e->pos) << ","
                    << kd_pos_y(e->pos);
            }
        }
    }

    // Pell stands in the Cold Cave's mouth; the leader steps there all the same.
    Entity *hero = party[0], *pell = party[1];
    for (int way = 0; way < 2; way++) {
        SCOPED_TRACE(way ? "squeezing past" : "stepping");
        // Each way starts from the same tile, with Pell placed on the tile north of the leader.
        kd_game_travel(g.get(), KD_MAP_OVERWORLD, P(110, 91));
        ASSERT_EQ(hero->pos, P(110, 91));
        kd_entity_place(g.get(), pell, P(110, 90));
        ASSERT_EQ(kd_entity_at(g.get(), KD_MAP_OVERWORLD, 110, 91), kd_entity_id(g.get(), hero));
        // Way 0 steps north into Pell, way 1 pushes past Pell; either one is expected to take both
        // of them into the cave.
        Action a = way ? kd_action_at(KD_V_PUSH, P(110, 90)) : kd_action_move(0, -1);
        EXPECT_EQ(kd_game_act(g.get(), &a), KD_R_TURN);
        EXPECT_EQ(hero->map, KD_MAP_STARTER_CAVE);
        EXPECT_EQ(pell->map, KD_MAP_STARTER_CAVE);
    }
}

// ------------------------------------------------------------ item verbs at their edges

TEST_F(Field, ManyStacksAreSummedUp) {
    const int items[] = {KD_I_STICK, KD_I_VINE, KD_I_AMBER, KD_I_BONE, KD_I_FEATHERS};
    // Five stacks of 2, ten things in all, on the tile east of the hero.
    for (int it : items) kd_ground_add(g.get(), KD_MAP_OVERWORLD, P(31, 30), it, 2, 0);
    EXPECT_EQ(at(KD_V_GET, P(31, 30)), KD_R_TURN);
    // Read newest first: the summary, then amber, with stick three lines back, so three stacks are
    // named before the summary and the rest are folded into it.
    EXPECT_EQ(said(), "... and more: 10 things in all.");
    EXPECT_EQ(said(3), "Sael takes 2 x stick.");
    EXPECT_EQ(said(1), "Sael takes 2 x amber.");
    // Nothing is left on the tile: every stack was taken, not only those named.
    EXPECT_EQ(kd_ground_next_at(g.get(), KD_MAP_OVERWORLD, P(31, 30), -1), -1);
}

TEST_F(Field, GatheringTooMuchLeavesSomeAtYourFeet) {
    kd_map_set_object(m, 31, 30, KD_O_FLINT_OUTCROP, 0);
    kd_inv_add(hero, KD_I_LOG, 3);
    // With might 6 and three logs, there is room for less than two flint nodules, as the assertion
    // below checks.
    hero->attr[KD_ATTR_MIGHT] = 6;  // a weak back already bent under three logs
    ASSERT_LT(kd_inv_capacity(hero) - kd_inv_weight(hero), 2 * kd_item_defs[KD_I_FLINT_NODULE].weight);
    EXPECT_EQ(at(KD_V_USE, P(31, 30)), KD_R_TURN);
    // The gathering still takes place, and what does not fit is left on the hero's tile.
    EXPECT_EQ(said(), "Sael gathers 2 x flint nodule from the flint outcrop (some lie at your feet).");
    EXPECT_GE(kd_ground_next_at(g.get(), KD_MAP_OVERWORLD, hero->pos, -1), 0);
}

TEST_F(Field, AFullCompanionTakesNothing) {
    Entity *pell = companion(31, 30);
    // Four logs leave Pell no room for one more stone.
    kd_inv_add(pell, KD_I_LOG, 4);
    int s = -1;
    kd_inv_add(hero, KD_I_STONE, 3);
    // s ends as the last slot holding stones.
    for (int i = 0; i < KD_INV_SLOTS; i++)
        if (hero->inv[i].item == KD_I_STONE) s = i;
    // A refused Give leaves all three stones with the hero.
    EXPECT_EQ(at(KD_V_GIVE, pell->pos, s), KD_R_REFUSED);
    EXPECT_EQ(said(), "Pell cannot carry any more.");
    EXPECT_EQ(kd_inv_count(hero, KD_I_STONE), 3);
}

TEST_F(Field, EventsCarryTheirSounds) {
    // Each check is preceded by kd_events_take, and events[0] is read as the first event of the
    // action that follows.
    kd_events_take(g.get(), nullptr, 0);
    // A cliff east of the hero: walking into it is a bump.
    kd_map_set_terrain(m, 31, 30, KD_T_CLIFF_FACE);
    step(1, 0);
    ASSERT_EQ(g->event_count, 1);
    EXPECT_EQ(g->events[0].sound, KD_SND_BUMP);
    kd_events_take(g.get(), nullptr, 0);
    step(0, 1);
    ASSERT_GE(g->event_count, 1);
    EXPECT_EQ(g->events[0].sound, KD_SND_STEP);
    // After the step south the hero is at (30, 31), next to the lever placed at (30, 32).
    kd_map_set_object(m, 30, 32, KD_O_LEVER, 0);
    kd_events_take(g.get(), nullptr, 0);
    EXPECT_EQ(at(KD_V_USE, P(30, 32)), KD_R_TURN);
    EXPECT_EQ(g->events[0].sound, KD_SND_MECHANISM);
}

}  // namespace
