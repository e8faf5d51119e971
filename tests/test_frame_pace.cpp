// How often the window is drawn: once a refresh of the display, never more
// often than the 6 ms floor allows, and a display with no known rate counts
// as 60 a second.
#include <gtest/gtest.h>
#include <cmath>
#include "present/kd_platform.h"

TEST(FramePace, OncePerRefreshNeverUnderTheFloor) {
    const uint64_t ms = 1000000;
    struct Case {
        const char *what;
        bool vsync;
        float hz;
        uint64_t lo, hi;  // nanoseconds, inclusive
    } const cases[] = {
        {"no vsync, 60 a second", false, 60, 16 * ms, 17 * ms},
        {"no vsync, rate unknown", false, 0, 16 * ms, 17 * ms},
        {"no vsync, a rate no screen has", false, 100000, 16 * ms, 17 * ms},
        {"no vsync, not a number", false, std::nanf(""), 16 * ms, 17 * ms},
        {"no vsync, a slow display", false, 30, 33 * ms, 34 * ms},
        {"no vsync, a fast display keeps the floor", false, 240, 6 * ms, 6 * ms},
        {"vsync at 60 leaves the wait to the display", true, 60, 14 * ms, 16 * ms},
        {"vsync at 144 waits for the display", true, 144, 6 * ms, 7 * ms},
        {"vsync at 240 keeps the floor", true, 240, 6 * ms, 6 * ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t ns = kd_frame_min_ns(c.vsync, c.hz);
        EXPECT_GE(ns, c.lo);
        EXPECT_LE(ns, c.hi);
    }
    // Where presenting waits, the loop never holds a frame back past one refresh.
    EXPECT_LT(kd_frame_min_ns(true, 60), kd_frame_min_ns(false, 60));
}
