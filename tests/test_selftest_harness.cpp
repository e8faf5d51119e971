// The self-test's own frame: how a failed check, a group and the map hash are
// told, whatever the groups check.
#include <gtest/gtest.h>
#include "core/kd_map.h"
#include "verify/kd_selftest.h"
#include <string>
#include <vector>

namespace {

struct Lines {
    std::vector<std::string> lines;
    KdTest t{};
    Lines() {
        t.sink = [](const char *line, void *user) { ((std::vector<std::string> *)user)->push_back(line); };
        t.user = &lines;
    }
};

TEST(SelftestHarness, AFailedCheckNamesItsConditionFileAndLine) {
    Lines r;
    kd_test_check(&r.t, true, "a == b", "src/game/verify/kd_here.cpp", 10);
    // A percent sign in the condition is printed as it stands, not read as a format.
    kd_test_check(&r.t, false, "hp % 2 == 0 && \"%s%d\"", "src/game/verify/kd_here.cpp", 42);
    kd_test_check(&r.t, false, "x", "C:\\work\\src\\kd_there.cpp", 7);
    kd_test_check(&r.t, false, "y", "plain.cpp", 1);
    EXPECT_EQ(r.t.checks, 4);
    EXPECT_EQ(r.t.failed, 3);
    std::vector<std::string> want = {
        "FAIL  hp % 2 == 0 && \"%s%d\" (kd_here.cpp:42)",
        "FAIL  x (kd_there.cpp:7)",
        "FAIL  y (plain.cpp:1)",
    };
    EXPECT_EQ(r.lines, want);
}

TEST(SelftestHarness, AGroupIsOkOnlyWhenNoneOfItsChecksFailed) {
    Lines r;
    r.t.failed = 5;  // failures of earlier groups do not count against this one
    kd_test_group_end(&r.t, "random numbers and noise", 5);
    KD_CHECK(&r.t, 1 + 1 == 3);
    kd_test_group_end(&r.t, "clock, daylight, sight", 5);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], "ok    random numbers and noise");
    EXPECT_EQ(r.lines[1].rfind("FAIL  1 + 1 == 3 (test_selftest_harness.cpp:", 0), 0u) << r.lines[1];
    EXPECT_EQ(r.lines[2], "FAIL  clock, daylight, sight");
}

TEST(SelftestHarness, MapHashInterleavesTerrainAndObjects) {
    EXPECT_EQ(kd_map_hash(nullptr), 0x811c9dc5u);
    MapInstance empty{};
    EXPECT_EQ(kd_map_hash(&empty), 0x811c9dc5u);
    uint8_t terrain[2] = {3, 1}, object[2] = {0, 7};
    MapInstance m{};
    m.w = 2;
    m.h = 1;
    m.terrain = terrain;
    m.object = object;
    uint32_t h = 0x811c9dc5u;
    for (int i = 0; i < 2; i++) h = ((h ^ terrain[i]) * 16777619u ^ object[i]) * 16777619u;
    EXPECT_EQ(kd_map_hash(&m), h);
    // Terrain and object are not interchangeable.
    uint8_t swapped_t[2] = {0, 7}, swapped_o[2] = {3, 1};
    MapInstance s = m;
    s.terrain = swapped_t;
    s.object = swapped_o;
    EXPECT_NE(kd_map_hash(&s), kd_map_hash(&m));
}

}  // namespace
