/*
 * Looks up person definitions and turns one into a live entity. The spawn builds a creature body,
 * then makes it a friendly, passive person with its people, flags, rites, stats, name and starting
 * pack. The sprite and portrait lookups read the same table, with their own images for a female
 * hero.
 */
#include "story/kd_people.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "rules/kd_inventory.h"

// The common scripts of the peoples are filled in by the conversation content.
const TalkScript *kd_common_scripts[KD_P_COUNT] = {};

const NpcDef *kd_npc_def(int npc) {
    // Valid ids run from 1 to KD_N_COUNT - 1. Id 0 and anything else give null.
    if (npc < 1 || npc >= KD_N_COUNT) return nullptr;
    return &kd_npc_defs[npc];
}

kd_eid kd_entity_spawn_person(Game *g, int npc, int map, kd_pos pos) {
    const NpcDef *d = kd_npc_def(npc);
    if (!g || !d) return KD_EID_NONE;
    // A definition with creature 0 gets a human body.
    kd_eid id = kd_entity_spawn_creature(g, d->creature ? (int)d->creature : (int)KD_C_HUMAN, map, pos);
    Entity *e = kd_entity_get(g, id);
    if (!e) return KD_EID_NONE;
    e->kind = KD_ENT_PERSON;
    e->npc = (uint16_t)npc;
    e->people = d->people;
    e->attitude = KD_ATT_FRIENDLY;
    e->behave = KD_BH_PASSIVE;
    // The definition's flags are added to the creature's, and the hidden flag is cleared in every
    // case.
    e->flags = (uint16_t)((e->flags | d->flags) & ~KD_EF_HIDDEN);
    e->tactic = d->tactic;
    e->rites = d->rites;
    // A zero attribute or level in the definition keeps the creature's own value.
    for (int a = 0; a < 3; a++)
        if (d->attr[a]) e->attr[a] = d->attr[a];
    if (d->level) e->level = d->level;
    // Hit points are recomputed after the level and attributes are set, so the maximum reflects
    // them.
    e->hp = e->hp_max = (int16_t)kd_entity_hp_max(e);
    // Callers get focus of twice their level plus wits. Example: level 3 and wits 12 give 18.
    if (e->flags & KD_EF_CALLER) e->fp = e->fp_max = (int16_t)(2 * e->level + e->attr[KD_ATTR_WITS]);
    kd_str_copy(e->name, d->name, sizeof e->name);
    for (const NpcItem &it : d->start_items)
        if (it.item) kd_inv_add(e, it.item, it.count);
    kd_inv_auto_equip(e);
    return id;
}

const char *kd_entity_sprite(const Entity *e) {
    if (!e) return "";
    if (e->npc == KD_N_HERO && (e->flags & KD_EF_FEMALE)) return "person_hero_f";
    const NpcDef *d = e->kind == KD_ENT_PERSON ? kd_npc_def(e->npc) : nullptr;
    // Falls back to the creature's sprite, and to "" when neither table has one.
    if (d && d->sprite && d->sprite[0]) return d->sprite;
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
