// The soak run: the same seed plays the same game, failures are reported and
// capped as they should be, an ended game is replaced by the next seed's, and
// a run that cannot go on says so and fails.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "rules/kd_newgame.h"
#include "verify/kd_soak.h"
#include <string>
#include <vector>

namespace {

std::vector<std::string> *lines_of(void *user) { return (std::vector<std::string> *)user; }
void keep(const char *line, void *user) { lines_of(user)->push_back(line); }

int count_prefix(const std::vector<std::string> &lines, const std::string &prefix) {
    int n = 0;
    for (const std::string &l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// Makes the games of a run as a test wants them, and remembers the seeds asked for.
struct Maker {
    std::vector<uint32_t> seeds;
    int over = 0;     // this many games come already ended
    int fail_at = -1; // the call (from 0) that makes no game
    void (*spoil)(Game *) = nullptr;
};

Game *make(uint32_t seed, void *user) {
    Maker *m = (Maker *)user;
    int call = (int)m->seeds.size();
    m->seeds.push_back(seed);
    if (call == m->fail_at) return nullptr;
    Game *g = kd_game_new(seed);
    if (!g) return nullptr;
    if (call < m->over) g->game_over = 1;
    if (m->spoil) m->spoil(g);
    return g;
}

TEST(Soak, TheSameSeedPrintsTheSameLines) {
    std::vector<std::string> a, b, c;
    EXPECT_EQ(kd_soak_run(5, 5000, keep, &a), 0);
    EXPECT_EQ(kd_soak_run(5, 5000, keep, &b), 0);
    EXPECT_EQ(kd_soak_run(6, 5000, keep, &c), 0);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a, b);
    // The progress line tells the turn and the day: another seed plays another game.
    EXPECT_EQ(a[0].rfind("soak: 5000 actions, turn ", 0), 0u) << a[0];
    EXPECT_NE(a[0], c[0]);
    EXPECT_EQ(a[1].rfind("soak: 5000 actions done, 1 games, ", 0), 0u) << a[1];
    EXPECT_NE(a[1].find(", 0 invariant failures"), std::string::npos) << a[1];
}

TEST(Soak, AnEndedGameMakesWayForTheNextSeedAndIsCounted) {
    Maker m;
    m.over = 3;
    std::vector<std::string> lines;
    EXPECT_EQ(kd_soak_run_with(40, 12, keep, &lines, make, &m), 0);
    EXPECT_EQ(m.seeds, (std::vector<uint32_t>{40, 41, 42, 43}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("soak: 12 actions done, 4 games, ", 0), 0u) << lines[0];
}

// Random play never reaches the end of the story; the run brings one journey
// to the Great Lever before its ten-thousandth action, the lever ends it, and
// the next action begins the game of the next seed.
TEST(Soak, AJourneyPlayedToItsEndingIsFollowedByTheNextSeed) {
    Maker m;
    std::vector<std::string> lines;
    EXPECT_EQ(kd_soak_run_with(11, 9876, keep, &lines, make, &m), 0);
    EXPECT_EQ(m.seeds, (std::vector<uint32_t>{11, 12}));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("soak: 9876 actions done, 2 games, ", 0), 0u) << lines.back();
}

TEST(Soak, NoGameToPlayFailsTheRun) {
    Maker first;
    first.fail_at = 0;
    std::vector<std::string> lines;
    EXPECT_EQ(kd_soak_run_with(7, 100, keep, &lines, make, &first), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"SOAK: could not create the game"}));

    // The next game after an ending cannot be made: the run stops there and
    // fails, rather than passing actions it never played.
    Maker next;
    next.over = 1;
    next.fail_at = 1;
    lines.clear();
    EXPECT_EQ(kd_soak_run_with(7, 100, keep, &lines, make, &next), 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "SOAK: could not create the game");
    EXPECT_EQ(lines[1], "soak: 0 actions done, 2 games, 1 maps visited, 0 invariant failures");
}

// Forty-five broken stacks on a map that does not exist: every one is
// counted, forty are told, and the run stops after the first action.
void bad_ground(Game *g) {
    for (int i = 0; i < 45; i++) {
        GroundStack *s = &g->ground[g->ground_count++];
        s->item = KD_I_STONE;
        s->count = 1;
        s->map = 99;
        s->pos = kd_pos_make(1, 1);
    }
}

TEST(Soak, FortyFailuresAreToldAndMoreStopTheRun) {
    Maker m;
    m.spoil = bad_ground;
    std::vector<std::string> lines;
    EXPECT_EQ(kd_soak_run_with(9, 3000, keep, &lines, make, &m), 1);
    EXPECT_EQ(count_prefix(lines, "SOAK FAIL"), 40);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("SOAK FAIL at action 1: bad ground stack (", 0), 0u) << lines[0];
    EXPECT_EQ(lines.back(), "soak: 0 actions done, 1 games, 1 maps visited, 45 invariant failures");

    // Without a sink the failures still count.
    Maker quiet;
    quiet.spoil = bad_ground;
    EXPECT_EQ(kd_soak_run_with(9, 3000, nullptr, nullptr, make, &quiet), 1);
}

// Two beasts on one tile far from the party, where nothing moves them: the
// first failure of the run says who they are and what the log said last.
void crowd(Game *g) {
    kd_pos p = kd_pos_make(20, 20);
    kd_entity_spawn_creature(g, KD_C_GROUND_SLOTH, KD_MAP_OVERWORLD, p);
    kd_eid b = kd_entity_spawn_creature(g, KD_C_GROUND_SLOTH, KD_MAP_OVERWORLD, kd_pos_make(21, 20));
    kd_entity_get(g, b)->pos = p;
}

TEST(Soak, TheFirstCrowdedTileIsDescribedOnce) {
    Maker m;
    m.spoil = crowd;
    std::vector<std::string> lines;
    EXPECT_EQ(kd_soak_run_with(12, 3000, keep, &lines, make, &m), 1);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind("SOAK FAIL at action 1: two beings on one tile (", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("   the ground sloth (2) and the ground sloth (2) at 0:20,20; flags ", 0), 0u) << lines[1];
    EXPECT_EQ(count_prefix(lines, "   "), 1);
    // The same two share the tile after every action: the run ends after the 41st.
    EXPECT_EQ(count_prefix(lines, "SOAK FAIL"), 40);
    EXPECT_EQ(lines.back(), "soak: 40 actions done, 1 games, 1 maps visited, 41 invariant failures");
}

}  // namespace
