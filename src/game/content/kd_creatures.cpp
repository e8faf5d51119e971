// Lookup of a creature kind's row.
#include "kd_creatures.h"

const CreatureDef *kd_creature_def(int kind) {
    if (kind < 1 || kind >= KD_C_COUNT) return nullptr;
    return &kd_creature_defs[kind];
}
