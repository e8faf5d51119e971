// Populating a freshly built world: the hero at the start.
#include "core/kd_game.h"
#include "kd_world.h"
#include "kd_creatures.h"

bool kd_game_populate(Game *g) {
    if (!g) return false;
    kd_eid id = kd_entity_spawn_creature(g, KD_C_HUMAN, kd_start_map, kd_start_pos);
    Entity *e = kd_entity_get(g, id);
    // A failed spawn shows up as a null lookup, so the function returns false before any field is
    // written or the party changes.
    if (!e) return false;
    e->kind = KD_ENT_PERSON;
    e->npc = 1;
    e->people = 1;
    e->attitude = KD_ATT_FRIENDLY;
    e->attr[0] = 10;
    e->attr[1] = 14;
    e->attr[2] = 12;
    e->level = 1;
    // Worked out only after level and attributes are set, so the maximum comes from the finished
    // hero, and hp starts at that maximum.
    e->hp = e->hp_max = (int16_t)kd_entity_hp_max(e);
    kd_str_copy(e->name, "Sael", sizeof e->name);
    kd_party_add(g, id);
    kd_log(g, KD_LK_SYSTEM, "%s", "Day 1, first light. Ash is drifting down like snow.");
    return true;
}
