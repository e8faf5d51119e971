// Lookups into the people table: a person's row, and the art a being is drawn with.
#include "content/kd_people.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"

// Row 0 is empty, so only 1..KD_N_COUNT-1 yield a row; anything else gives null.
const NpcDef *kd_npc_def(int npc) {
    if (npc < 1 || npc >= KD_N_COUNT) return nullptr;
    return &kd_npc_defs[npc];
}

const char *kd_entity_sprite(const Entity *e) {
    if (!e) return "";
    // A female hero gets its own key ahead of the table, whose row carries one sprite.
    if (e->npc == KD_N_HERO && (e->flags & KD_EF_FEMALE)) return "person_hero_f";
    const NpcDef *d = e->kind == KD_ENT_PERSON ? kd_npc_def(e->npc) : nullptr;
    if (d && d->sprite && d->sprite[0]) return d->sprite;
    // Beings without a usable person sprite fall back to their creature's art, else the empty
    // string.
    const CreatureDef *c = kd_creature_def(e->creature);
    return c && c->sprite ? c->sprite : "";
}

const char *kd_entity_portrait(const Entity *e) {
    if (!e) return "";
    if (e->npc == KD_N_HERO && (e->flags & KD_EF_FEMALE)) return "portrait_hero_f";
    const NpcDef *d = e->kind == KD_ENT_PERSON ? kd_npc_def(e->npc) : nullptr;
    if (d && d->portrait) return d->portrait;
    return "";
}
