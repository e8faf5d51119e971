// The one random generator of the rules (PCG32) and the stateless lattice noise
// that map building and the painted ground use.
#pragma once
#include <cstdint>

struct KdRng {
    uint64_t state;
    uint64_t inc;
};

void kd_rng_seed(KdRng *rng, uint64_t seed);
uint32_t kd_rng_next(KdRng *rng);
int kd_rng_range(KdRng *rng, int lo, int hi);
bool kd_rng_chance(KdRng *rng, int percent);
int kd_rng_dice(KdRng *rng, int count, int sides);

uint32_t kd_hash3(int x, int y, uint32_t seed);
float kd_hash_unit(int x, int y, uint32_t seed);
float kd_noise2(float x, float y, uint32_t seed, int period);
float kd_noise_fbm(float x, float y, uint32_t seed, int octaves, int period);
