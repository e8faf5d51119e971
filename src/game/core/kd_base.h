// Small shared types of the whole game: positions, directions, distances and
// the tiny integer helpers every module leans on.
#pragma once
#include <cstdint>
#include <cstddef>

typedef uint16_t kd_eid;
typedef uint32_t kd_pos;

enum { KD_EID_NONE = 0 };

// A tile position: x in the low half, y in the high half, both signed 16-bit.
constexpr kd_pos kd_pos_make(int x, int y) {
    return (uint32_t)(uint16_t)(int16_t)x | ((uint32_t)(uint16_t)(int16_t)y << 16);
}
constexpr int kd_pos_x(kd_pos p) { return (int16_t)(uint16_t)(p & 0xffffu); }
constexpr int kd_pos_y(kd_pos p) { return (int16_t)(uint16_t)(p >> 16); }
inline bool kd_pos_eq(kd_pos a, kd_pos b) { return a == b; }
constexpr kd_pos kd_pos_nowhere() { return kd_pos_make(-1, -1); }

inline int kd_min(int a, int b) { return a < b ? a : b; }
inline int kd_max(int a, int b) { return a > b ? a : b; }
inline int kd_clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int kd_abs(int v) { return v < 0 ? -v : v; }
// What an attribute adds for every `per` points above 10, and takes away below
// it, rounding toward minus infinity: a weak arm is a penalty, never nothing
// (Might 9 at 2 per point is -1).
inline int kd_attr_bonus(int value, int per, int lo, int hi) {
    int over = value - 10;
    int q = over >= 0 ? over / per : -((-over + per - 1) / per);
    return kd_clamp(q, lo, hi);
}

// Chebyshev distance: every range and adjacency in the valley counts diagonals as one step.
inline int kd_dist(kd_pos a, kd_pos b) {
    return kd_max(kd_abs(kd_pos_x(a) - kd_pos_x(b)), kd_abs(kd_pos_y(a) - kd_pos_y(b)));
}

// Directions clockwise from north: 0 N, 1 NE, 2 E, 3 SE, 4 S, 5 SW, 6 W, 7 NW.
enum { KD_DIR_N = 0, KD_DIR_NE, KD_DIR_E, KD_DIR_SE, KD_DIR_S, KD_DIR_SW, KD_DIR_W, KD_DIR_NW, KD_DIR_COUNT };
extern const int kd_dir_dx[8];
extern const int kd_dir_dy[8];
int kd_dir_from_delta(int dx, int dy);

// Programmer errors. KD_ASSERT(cond, ret...) guards what only a broken caller
// can get wrong (a null game, a being that is not there): the checked build
// (the sanitizer build) stops at once with the place, a release build returns
// ret (nothing for a void function) so a player's game goes on. KD_NEVER(ret...)
// marks a branch no caller can reach. Refusals a player can cause are never
// asserted: they are log lines.
[[noreturn]] void kd_assert_fail(const char *what, const char *file, int line);
#if defined(KD_CHECKED)
#define KD_ASSERT(cond, ...) \
    do { \
        if (!(cond)) kd_assert_fail(#cond, __FILE__, __LINE__); \
    } while (0)
#define KD_NEVER(...) kd_assert_fail("unreachable", __FILE__, __LINE__)
#else
#define KD_ASSERT(cond, ...) \
    do { \
        if (!(cond)) return __VA_ARGS__; \
    } while (0)
#define KD_NEVER(...) return __VA_ARGS__
#endif
