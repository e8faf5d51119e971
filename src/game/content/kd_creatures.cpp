// Lookup of a creature kind's row, spawning a being of a kind, and the
// names beings go by in messages.
#include "kd_creatures.h"
#include "core/kd_game.h"
#include <cstdio>
#include <cstring>

const CreatureDef *kd_creature_def(int kind) {
    if (kind < 1 || kind >= KD_C_COUNT) return nullptr;
    return &kd_creature_defs[kind];
}

kd_eid kd_entity_spawn_creature(Game *g, int kind, int map, kd_pos pos) {
    const CreatureDef *d = kd_creature_def(kind);
    if (!g || !d) return KD_EID_NONE;
    kd_eid id = kd_entity_alloc(g);
    Entity *e = kd_entity_get(g, id);
    if (!e) return KD_EID_NONE;
    e->kind = KD_ENT_CREATURE;
    e->map = (uint8_t)map;
    e->facing = KD_DIR_E;
    e->creature = (uint16_t)kind;
    e->behave = d->behave;
    bool hostile = d->behave == KD_BH_HUNTER || d->behave == KD_BH_PACK || d->behave == KD_BH_AMBUSH;
    e->attitude = hostile ? KD_ATT_HOSTILE : KD_ATT_NEUTRAL;
    e->flags = d->flags;
    if (d->behave == KD_BH_AMBUSH) e->flags |= KD_EF_HIDDEN;
    e->pos = e->prev = e->home = e->anchor = pos;
    for (int a = 0; a < 3; a++) e->attr[a] = d->attr[a];
    e->level = d->level;
    e->hp = e->hp_max = (int16_t)d->hp;
    return id;
}

void kd_entity_name(const Entity *e, char *buf, size_t size) {
    if (!buf || size == 0) return;
    if (!e) {
        kd_str_copy(buf, "nobody", size);
        return;
    }
    if (e->name[0]) {
        kd_str_copy(buf, e->name, size);
        return;
    }
    const CreatureDef *d = kd_creature_def(e->creature);
    const char *name = d && d->name ? d->name : "creature";
    // A one-of-a-kind beast known by a name of its own (Cinder, Old Scar) takes
    // no article; a kind named after its people ("Ashen raider") still does.
    bool proper = d && (d->flags & KD_EF_UNIQUE) && name[0] >= 'A' && name[0] <= 'Z';
    if (proper) kd_str_copy(buf, name, size);
    else snprintf(buf, size, "the %s", name);
}

void kd_entity_name_cap(const Entity *e, char *buf, size_t size) {
    kd_entity_name(e, buf, size);
    if (buf && size > 0 && buf[0] >= 'a' && buf[0] <= 'z') buf[0] = (char)(buf[0] - 32);
}
