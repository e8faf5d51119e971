/*
 * Holds the deterministic random sources of the rules: a PCG32 stepper over KdRng, with range,
 * percent and dice draws built on it, and stateless hashing of lattice points into noise.
 * kd_rng_seed must run before any draw. The hash and noise functions keep no state, so the same
 * coordinates and seed give the same value no matter what order they are called in.
 */
#include "kd_rng.h"
#include <cmath>

uint32_t kd_rng_next(KdRng *rng) {
    uint64_t old = rng->state;
    rng->state = old * 6364136223846793005ULL + rng->inc;
    // The output is taken from the state before the step: a xorshift of the high bits, rotated by
    // the top five bits. Masking with 31 keeps the left shift defined when r is 0.
    uint32_t x = (uint32_t)(((old >> 18) ^ old) >> 27);
    uint32_t r = (uint32_t)(old >> 59);
    return (x >> r) | (x << ((32u - r) & 31u));
}

// The published PCG32 seeding, with the stream selector equal to the seed.
void kd_rng_seed(KdRng *rng, uint64_t seed) {
    rng->state = 0;
    // inc must be odd; the shift and the low bit make it so.
    rng->inc = (seed << 1) | 1u;
    kd_rng_next(rng);
    rng->state += seed ^ 0x853c49e6748fea9bULL;
    kd_rng_next(rng);
}

int kd_rng_range(KdRng *rng, int lo, int hi) {
    if (hi <= lo) return lo;
    // The span is computed in 64 bits; lo 1 and hi 6 give a span of 6 and results from 1 to 6.
    uint32_t span = (uint32_t)((int64_t)hi - (int64_t)lo + 1);
    return (int)((int64_t)lo + (int64_t)(kd_rng_next(rng) % span));
}

// A percent of 0 never succeeds and 100 or more always does; 30 succeeds on rolls 1 to 30.
bool kd_rng_chance(KdRng *rng, int percent) { return kd_rng_range(rng, 1, 100) <= percent; }

int kd_rng_dice(KdRng *rng, int count, int sides) {
    // A count of zero or less also gives 0, because the loop never runs.
    if (sides <= 0) return 0;
    int total = 0;
    for (int i = 0; i < count; i++) total += kd_rng_range(rng, 1, sides);
    return total;
}

static inline uint32_t rotl32(uint32_t v, int r) { return (v << r) | (v >> (32 - r)); }

uint32_t kd_hash3(int x, int y, uint32_t seed) {
    uint32_t h = rotl32((uint32_t)x * 0x85ebca6bu ^ seed * 0x9e3779b1u, 13) ^ ((uint32_t)y * 0xc2b2ae35u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float kd_hash_unit(int x, int y, uint32_t seed) {
    // The top 24 bits, scaled by 2^-24, give a value in [0, 1).
    return (float)(kd_hash3(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

static inline int wrap_lattice(int i, int period) {
    if (period <= 0) return i;
    // Negative coordinates wrap upward: -1 with period 8 gives 7. A period of 0 or less means no
    // wrapping.
    int m = i % period;
    return m < 0 ? m + period : m;
}

float kd_noise2(float x, float y, uint32_t seed, int period) {
    float x0f = std::floor(x), y0f = std::floor(y);
    float fx = x - x0f, fy = y - y0f;
    int x0 = (int)x0f, y0 = (int)y0f;
    int ix0 = wrap_lattice(x0, period), ix1 = wrap_lattice(x0 + 1, period);
    int iy0 = wrap_lattice(y0, period), iy1 = wrap_lattice(y0 + 1, period);
    float c00 = kd_hash_unit(ix0, iy0, seed), c01 = kd_hash_unit(ix0, iy1, seed);
    float c10 = kd_hash_unit(ix1, iy0, seed), c11 = kd_hash_unit(ix1, iy1, seed);
    // The smoothstep weight 3f²-2f³ makes the blend flat at lattice points; fx = 0.5 gives 0.5.
    float sx = (3.0f - 2.0f * fx) * fx * fx;
    float sy = (3.0f - 2.0f * fy) * fy * fy;
    float top = c00 + (c10 - c00) * sx;
    float bottom = c01 + (c11 - c01) * sx;
    return top + (bottom - top) * sy;
}

float kd_noise_fbm(float x, float y, uint32_t seed, int octaves, int period) {
    if (octaves <= 0) return 0.0f;
    float total = 0.0f, weight = 0.0f, amp = 0.5f;
    for (int o = 0; o < octaves; o++) {
        total += amp * kd_noise2(x, y, seed, period);
        weight += amp;
        x *= 2.0f;
        y *= 2.0f;
        // Doubling the period along with the frequency keeps each octave tiling over the same span
        // as the first.
        period *= 2;
        // The seed shifts for each octave so that octaves do not repeat the same lattice values.
        seed += 131;
        amp *= 0.5f;
    }
    // Dividing by the summed weights keeps the result in [0, 1); two octaves weigh 0.5 + 0.25 =
    // 0.75.
    return total / weight;
}
