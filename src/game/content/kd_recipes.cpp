/*
 * Looks up recipe rows by index or key and keeps the game's known set as a bit array, bit r in
 * byte r / 8, which kd_recipes_start clears and refills with the basic recipes.
 */
#include "kd_recipes.h"
#include "core/kd_game.h"
#include <cstring>

const Recipe *kd_recipe(int r) { return r >= 0 && r < KD_RC_COUNT ? &kd_recipe_defs[r] : nullptr; }

int kd_recipe_find(const char *key) {
    if (!key) return -1;
    for (int r = 0; r < KD_RC_COUNT; r++)
        if (strcmp(kd_recipe_defs[r].key, key) == 0) return r;
    return -1;
}

bool kd_recipe_known(const Game *g, int r) {
    if (!g || r < 0 || r >= KD_RC_COUNT) return false;
    // Recipe 10, for example, is bit 2 of byte 1.
    return (g->recipes_known[r / 8] >> (r % 8)) & 1;
}

void kd_recipe_learn(Game *g, int r) {
    if (!g || r < 0 || r >= KD_RC_COUNT) return;
    g->recipes_known[r / 8] = (uint8_t)(g->recipes_known[r / 8] | (1u << (r % 8)));
}

void kd_recipes_start(Game *g) {
    if (!g) return;
    memset(g->recipes_known, 0, sizeof g->recipes_known);
    for (int r = 0; r < KD_RC_COUNT; r++)
        if (kd_recipe_defs[r].basic) kd_recipe_learn(g, r);
}
