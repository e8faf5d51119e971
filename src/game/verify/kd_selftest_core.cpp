// Core groups: random numbers and noise.
#include "kd_selftest.h"
#include "core/kd_rng.h"
#include <cstring>
#include <initializer_list>
#include <cstring>

// The published PCG32 seeding step, written out independently of kd_rng_seed so
// that the generator is checked against the reference and not against itself.
static void reference_srandom(KdRng *r, uint64_t initstate, uint64_t initseq) {
    // The increment is forced odd by shifting the sequence left and setting bit 0, and the state
    // is advanced once before and once after adding the initial state.
    r->state = 0;
    r->inc = (initseq << 1u) | 1u;
    kd_rng_next(r);
    r->state += initstate;
    kd_rng_next(r);
}

static uint32_t reference_next(KdRng *r) {
    uint64_t old = r->state;
    // The next state comes from the old state by one 64-bit multiply-add step, but the output
    // below is computed from the old state.
    r->state = old * 6364136223846793005ULL + r->inc;
    uint32_t xorshifted = (uint32_t)(((old >> 18u) ^ old) >> 27u);
    // The top five bits of the old state give a rotation of 0 to 31.
    uint32_t rot = (uint32_t)(old >> 59u);
    // This rotates right by rot. Masking (-rot) with 31 keeps the left shift within 0 to 31, so a
    // rotation of 0 never shifts a 32-bit value by 32.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

void kd_st_random(KdTest *t) {
    // Failures counted before the group starts, so kd_test_group_end can report only this group's
    // failures.
    int start = t->failed;

    // The reference demo stream (initstate 42, sequence 54).
    KdRng demo;
    reference_srandom(&demo, 42u, 54u);
    static const uint32_t demo_out[6] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                         0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    bool demo_ok = true;
    // Once one value differs, the && stops calling reference_next, and the result stays false.
    for (uint32_t v : demo_out) demo_ok = demo_ok && reference_next(&demo) == v;
    KD_CHECK(t, demo_ok);

    // Our seeding equals the reference with state = seed ^ constant and sequence = seed.
    for (uint64_t seed : {0ull, 1ull, 42ull, 7919ull, 0xffffffffull}) {
        KdRng a, b;
        kd_rng_seed(&a, seed);
        reference_srandom(&b, seed ^ 0x853c49e6748fea9bULL, seed);
        bool same = a.state == b.state && a.inc == b.inc;
        // Compares 100 draws after the seeded state and increment match, stopping at the first
        // mismatch.
        for (int i = 0; i < 100 && same; i++) same = kd_rng_next(&a) == reference_next(&b);
        KD_CHECK(t, same);
    }

    KdRng a, b;
    kd_rng_seed(&a, 42);
    kd_rng_seed(&b, 42);
    bool same = true, in_range = true;
    // a and b take the same calls in the same order, so they must stay in step; the range 3 to 7
    // is inclusive.
    for (int i = 0; i < 1000; i++) {
        if (kd_rng_next(&a) != kd_rng_next(&b)) same = false;
        int v = kd_rng_range(&a, 3, 7);
        kd_rng_range(&b, 3, 7);
        if (v < 3 || v > 7) in_range = false;
    }
    KD_CHECK(t, same);
    KD_CHECK(t, in_range);

    // Saved state, used to show that the degenerate calls below draw nothing.
    KdRng before = a;
    KD_CHECK(t, kd_rng_range(&a, 5, 5) == 5);
    // When lo is above hi, the first bound (7) comes back and no number is drawn.
    KD_CHECK(t, kd_rng_range(&a, 7, 3) == 7);
    KD_CHECK(t, a.state == before.state);
    // Zero sides gives 0 without drawing.
    KD_CHECK(t, kd_rng_dice(&a, 3, 0) == 0 && a.state == before.state);
    int dice = kd_rng_dice(&a, 3, 6);
    // Three six-sided dice: 3 at least, 18 at most.
    KD_CHECK(t, dice >= 3 && dice <= 18);

    // Chance draws one number every time, even for 0 and 100.
    before = a;
    bool never = !kd_rng_chance(&a, 0);
    bool always = kd_rng_chance(&a, 100);
    // Advancing a copy of the saved state twice must match a after one chance call at 0 and one at
    // 100.
    KdRng two = before;
    kd_rng_next(&two);
    kd_rng_next(&two);
    KD_CHECK(t, never && always && a.state == two.state);

    float n = kd_noise2(3.7f, 9.2f, 5, 0);
    KD_CHECK(t, n >= 0.0f && n <= 1.0f);
    float p1 = kd_noise2(0.25f, 0.5f, 9, 4), p2 = kd_noise2(4.25f, 8.5f, 9, 4);
    // The value must repeat when the point moves by (4, 8) with last argument 4. memcmp demands
    // bit-identical floats, which is stricter than ==.
    KD_CHECK(t, memcmp(&p1, &p2, sizeof p1) == 0);
    // With the fourth argument 0, the result must be exactly 0.0.
    KD_CHECK(t, kd_noise_fbm(1.5f, 2.5f, 3, 0, 8) == 0.0f);
    bool fbm_ok = true;
    for (int i = 0; i < 200; i++) {
        float f = kd_noise_fbm(i * 0.37f, i * 0.11f, 77, 4, 16);
        // The negated test also catches NaN, which fails every comparison.
        if (!(f >= 0.0f && f <= 1.0f)) fbm_ok = false;
    }
    KD_CHECK(t, fbm_ok);
    bool unit_ok = true;
    for (int i = -50; i < 50; i++) {
        float u = kd_hash_unit(i, i * 3, 1234);
        // The range is half-open, so 1.0 itself counts as a failure; negative coordinates are
        // included.
        if (!(u >= 0.0f && u < 1.0f)) unit_ok = false;
    }
    KD_CHECK(t, unit_ok);

    kd_test_group_end(t, "random numbers and noise", start);
}

// ------------------------------------------------------------------ group 5

#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_world.h"
#include "content/kd_items.h"
#include "rules/kd_move.h"
#include "rules/kd_inventory.h"
#include "content/kd_sight.h"
#include "rules/kd_newgame.h"

static void set_clock(Game *g, int day, int hh, int mm) {
    // Day 1 at 00:00 is minute 0; for example, day 3 at 00:00 gives 2 × 1440 = 2880.
    g->minutes = (uint32_t)((day - 1) * 1440 + hh * 60 + mm);
    // Sight is recomputed so the radius checks after each clock change see the new time.
    kd_game_update_sight(g);
}

void kd_st_sight(KdTest *t) {
    int start = t->failed;
    Game *g = kd_game_new(5);
    KD_CHECK(t, g != NULL);
    // Still closes the group, so the failed creation is reported.
    if (!g) {
        kd_test_group_end(t, "clock, daylight, sight", start);
        return;
    }
    // A new game starts on day 1 at 06:00, at dawn.
    KD_CHECK(t, kd_time_day(g) == 1 && kd_time_hour(g) == 6 && kd_time_block_now(g) == KD_TB_DAWN);
    KD_CHECK(t, kd_time_daylight(g) > 0 && kd_time_daylight(g) < 255);
    set_clock(g, 1, 12, 0);
    KD_CHECK(t, kd_time_daylight(g) == 255 && kd_time_block_now(g) == KD_TB_DAY);
    KD_CHECK(t, kd_game_sight_radius(g) == 9);
    int day_sight = kd_game_sight_radius(g);
    set_clock(g, 1, 0, 0);
    KD_CHECK(t, kd_time_daylight(g) == 0 && kd_time_block_now(g) == KD_TB_NIGHT);
    KD_CHECK(t, kd_game_sight_radius(g) == 2);
    KD_CHECK(t, kd_game_sight_radius(g) < day_sight);
    set_clock(g, 3, 0, 0);
    KD_CHECK(t, kd_game_sight_radius(g) == 4);
    set_clock(g, 1, 19, 0);
    KD_CHECK(t, kd_time_block_now(g) == KD_TB_DUSK);
    // 1501 = 1440 + 60 + 1, which reads as day 2, 01:01.
    g->minutes = 1501;
    KD_CHECK(t, kd_time_day(g) == 2 && kd_time_hour(g) == 1 && kd_time_minute(g) == 1);
    KD_CHECK(t, !strcmp(kd_time_name(12), "midday") && !strcmp(kd_time_name(3), "deep night"));

    // The hero sees out of the dark of the Cold Cave only by its fire.
    Entity *hero = kd_game_leader(g);
    kd_move_party(g, KD_MAP_STARTER_CAVE, 12, 3);
    const MapInstance *cave = kd_game_map(g);
    KD_CHECK(t, hero->map == KD_MAP_STARTER_CAVE && kd_pos_eq(hero->pos, kd_pos_make(12, 3)));
    // The radius is 1, yet (6, 3) is visible and (7, 3) is lit, so lit tiles are seen beyond the
    // radius.
    KD_CHECK(t, kd_game_sight_radius(g) == 1);
    KD_CHECK(t, kd_map_visible(cave, 12, 3));
    KD_CHECK(t, kd_map_visible(cave, 6, 3));
    KD_CHECK(t, kd_map_lit(cave, 7, 3));
    KD_CHECK(t, !kd_map_visible(cave, 22, 9) && !kd_map_lit(cave, 22, 9));
    KD_CHECK(t, !kd_map_visible(cave, 14, 8));
    // A coordinate off the map reads as not visible.
    KD_CHECK(t, !kd_map_visible(cave, -1, 3));

    // A burning torch pushes the dark back.
    int slot = -1;
    kd_inv_add(hero, KD_I_TORCH, 1);
    // Keeps the last slot that holds a torch.
    for (int s = 0; s < KD_INV_SLOTS; s++)
        if (hero->inv[s].item == KD_I_TORCH) slot = s;
    KD_CHECK(t, kd_inv_equip(g, hero, slot));
    // Burning turns are given, and sight is recomputed, so the torch's light counts.
    hero->light_turns = 300;
    kd_game_update_sight(g);
    KD_CHECK(t, kd_entity_light(hero) == kd_item_defs[KD_I_TORCH].light);
    KD_CHECK(t, kd_game_sight_radius(g) >= kd_entity_light(hero));
    KD_CHECK(t, kd_entity_is_lit(g, hero));

    // Lines of sight: walls stop them, the end tiles do not count.
    KD_CHECK(t, kd_line_clear(cave, kd_pos_make(12, 3), kd_pos_make(6, 3)));
    KD_CHECK(t, !kd_line_clear(cave, kd_pos_make(12, 3), kd_pos_make(12, 12)));
    // A line from a tile to itself counts as clear.
    KD_CHECK(t, kd_line_clear(cave, kd_pos_make(12, 3), kd_pos_make(12, 3)));
    kd_game_free(g);
    kd_test_group_end(t, "clock, daylight, sight", start);
}
