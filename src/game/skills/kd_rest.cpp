// Rest keeps its own clock: every hour is 30 turns and 60 minutes added at
// once, with no world rounds run in between; what those rounds would have
// counted down (statuses, torches, paints, blessings, a called beast's
// service) is counted down by the hour instead. Nothing walks up on a sleeping
// camp; danger comes only as the hour's ambush, which spawns its beasts within
// the 12 tiles that stop any work and so ends the rest at once. A rest of
// eight hours is therefore exactly 480 minutes, and hunger rises once an hour
// and not once a round besides.
#include "skills/kd_rest.h"
#include "rules/kd_action.h"
#include "rules/kd_behave.h"
#include "rules/kd_growth.h"
#include "rules/kd_inventory.h"
#include "rules/kd_needs.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "core/kd_time.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_sight.h"
#include <cstdio>

namespace {

enum { TURNS_PER_HOUR = 30, MINUTES_PER_HOUR = 60, DAY_MINUTES = 1440, DAWN = 5 * 60, DUSK = 18 * 60 };
enum { REST_ENEMY_REACH = 12, MAX_MEALS_EATEN = 40, AMBUSH_KINDS = 16, AMBUSH_NEAR = 5, AMBUSH_FAR = 7 };

void say(char *why, size_t size, const char *text) {
    if (why && size) snprintf(why, size, "%s", text);
}

bool fallen(const Entity *e) { return kd_entity_has_status(e, KD_ST_FALLEN); }

bool bright_fire(int o) {
    return o > 0 && o < KD_O_COUNT && (kd_object_defs[o].flags & KD_OF_LIGHT) && kd_object_defs[o].light > 3;
}

// The members whose food and hunger a camp's meals use: the party itself, or
// copies of its members when the meals of a rest are only foreseen. `g` is
// null for the copies: they eat, but nothing else of eating happens to them.
struct Camp {
    Game *g;
    Entity *crew[KD_MAX_PARTY];
    int count;
    int eaten;  // meals eaten so far
};

// The food the camp carries that feeds the least but feeds at all; never a
// quest item. Returns the item and the member who carries it.
int least_food(const Camp &c, Entity **holder) {
    int best = 0, best_meals = 256;
    *holder = nullptr;
    for (int i = 0; i < c.count; i++) {
        Entity *m = c.crew[i];
        if (!m) continue;
        for (const InvSlot &sl : m->inv) {
            const ItemDef *d = kd_item_def(sl.item);
            if (!d || !sl.count || d->meals == 0 || (d->flags & KD_IF_QUEST)) continue;
            if (d->meals < best_meals) {
                best = sl.item;
                best_meals = d->meals;
                *holder = m;
            }
        }
    }
    return best;
}

void eat_while_hungry(Camp &c, Entity *e) {
    for (int k = 0; k < MAX_MEALS_EATEN && e->hunger > 5; k++) {
        Entity *holder;
        int item = least_food(c, &holder);
        if (!item) return;
        kd_inv_remove(holder, item, 1);
        c.eaten += kd_item_def(item)->meals;
        if (c.g) kd_entity_eat(c.g, e, item);
        else e->hunger = kd_hunger_after_meal(e->hunger, item);
    }
}

// A member's hour at camp: eats while hungry, heals when fed and well, grows
// hungrier, and the hour runs on its statuses. Copies only eat and hunger.
void camp_hour(Camp &c, Entity *m, int map) {
    if (!m || m->map != map || (m->flags & KD_EF_DEAD)) return;
    if (m->hunger > 5) eat_while_hungry(c, m);
    if (c.g) {
        bool sick = kd_entity_has_status(m, KD_ST_SICK);
        if (fallen(m) || (m->hunger <= 23 && !sick && m->hp < m->hp_max)) kd_entity_heal(c.g, m, (m->hp_max + 7) / 8);
    }
    if (m->hunger < 65535) m->hunger++;
    if (c.g) kd_entity_status_tick(c.g, m, TURNS_PER_HOUR);
}

// The hour's ambush: true when beasts came. They are drawn from the first
// sixteen kinds of the creature table, the common beasts of the valley, and
// come as a group does out of the grass: 5 to 7 tiles off, out of sight where
// the ground allows, never on hazardous ground, and hunting the camp at once.
bool ambush(Game *g, const Entity *leader, bool fire) {
    const MapInstance *m = kd_game_map_at(g, leader->map);
    int chance = fire ? 3 : 6;
    if (kd_time_block_now(g) == KD_TB_NIGHT) chance *= 2;
    int t = kd_map_terrain(m, kd_pos_x(leader->pos), kd_pos_y(leader->pos));
    if ((m->def && m->def->light == KD_ML_DARK) || t == KD_T_JUNGLE_FLOOR || t == KD_T_SWAMP) chance *= 2;
    if (kd_rng_range(&g->rng, 1, 100) > chance) return false;
    int kinds[AMBUSH_KINDS], n = 0;
    for (int c = 1; c <= AMBUSH_KINDS && c < KD_C_COUNT; c++) {
        const CreatureDef *d = kd_creature_def(c);
        if (!d || d->hp == 0 || (d->flags & (KD_EF_SWIMS | KD_EF_UNIQUE))) continue;
        if ((d->behave != KD_BH_HUNTER && d->behave != KD_BH_PACK) || d->level > 4) continue;
        kinds[n++] = c;
    }
    if (n == 0) return false;
    int kind = kinds[kd_rng_range(&g->rng, 0, n - 1)];
    int count = kd_max(1, (g->party.count + 1) / 2);
    return kd_encounter_spawn(g, kind, count, AMBUSH_NEAR, AMBUSH_FAR, true) > 0;
}

// Time runs on for what the round would have counted down: each member's
// torch, paint, balm and blessings, the waits after a dose or a rite, what
// Sense Malice shows, and the service of a called beast.
void time_passes(Game *g, int map, int rounds) {
    for (int i = 0; i < g->party.count; i++) kd_entity_effects_tick(g, kd_entity_get(g, g->party.member[i]), rounds);
    for (int i = 1; i < g->ent_count; i++)
        if (!(g->ents[i].flags & KD_EF_PARTY)) kd_entity_service_tick(g, &g->ents[i], rounds, map);
    g->sense_turns = (uint16_t)(g->sense_turns > rounds ? g->sense_turns - rounds : 0);
}

void refill_focus(Game *g, int map) {
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        if (m && m->map == map) m->fp = m->fp_max;
    }
}

}  // namespace

bool kd_rest_fire_near(const Game *g) {
    const Entity *leader = kd_game_leader(g);
    if (!leader) return false;
    const MapInstance *m = kd_game_map_at(g, leader->map);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int x = kd_pos_x(leader->pos) + dx, y = kd_pos_y(leader->pos) + dy;
            if (!kd_map_inside(m, x, y) || (kd_map_state(m, x, y) & KD_OS_GONE)) continue;
            if (bright_fire(kd_map_object(m, x, y))) return true;
        }
    return false;
}

int kd_party_meals(const Game *g) {
    int meals = 0;
    for (int i = 0; g && i < g->party.count; i++) {
        const Entity *m = kd_entity_get(g, g->party.member[i]);
        if (!m) continue;
        for (const InvSlot &sl : m->inv) {
            const ItemDef *d = kd_item_def(sl.item);
            if (d && d->meals && !(d->flags & KD_IF_QUEST)) meals += d->meals * sl.count;
        }
    }
    return meals;
}

bool kd_rest_can(const Game *g, char *why, size_t size) {
    say(why, size, "");
    const Entity *leader = kd_game_leader(g);
    if (!leader) return false;
    if (g->party.combat) {
        say(why, size, "You cannot make camp in combat mode. Press C to end it once the danger is past.");
        return false;
    }
    if (kd_game_enemy_near(g, REST_ENEMY_REACH)) {
        say(why, size, "Enemies are too near to rest.");
        return false;
    }
    const MapInstance *m = kd_game_map_at(g, leader->map);
    int x = kd_pos_x(leader->pos), y = kd_pos_y(leader->pos);
    int t = kd_map_terrain(m, x, y);
    unsigned tf = t > 0 && t < KD_T_COUNT ? kd_terrain_defs[t].flags : 0;
    if (!(tf & KD_TF_WALKABLE) || (tf & (KD_TF_WATER | KD_TF_HAZARD))) {
        say(why, size, "This is no place to lie down.");
        return false;
    }
    int room = 0;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if ((dx || dy) && kd_map_passable(g, leader->map, x + dx, y + dy, leader)) room++;
    if (room < 4) {
        say(why, size, "There is not enough room to make camp here.");
        return false;
    }
    return true;
}

int kd_rest_hours(const Game *g, int length) {
    if (length >= 1 && length <= 9) return length;
    if (length != KD_REST_UNTIL_DAWN && length != KD_REST_UNTIL_DUSK) return 0;
    int target = length == KD_REST_UNTIL_DAWN ? DAWN : DUSK;
    int now = (int)(g->minutes % DAY_MINUTES);
    int wait = (target - now + DAY_MINUTES) % DAY_MINUTES;
    if (wait == 0) return 24;
    return (wait + MINUTES_PER_HOUR - 1) / MINUTES_PER_HOUR;
}

int kd_rest_do(Game *g, int length, bool hearth) {
    Entity *leader = kd_game_leader(g);
    if (!leader) return KD_R_REFUSED;
    char why[128];
    if (!hearth && !kd_rest_can(g, why, sizeof why)) {
        kd_log(g, KD_LK_PLAIN, "%s", why);
        return KD_R_REFUSED;
    }
    int hours = kd_rest_hours(g, length);
    if (hours == 0) {
        kd_log(g, KD_LK_PLAIN, "Rest for how long?");
        return KD_R_REFUSED;
    }
    bool fire = kd_rest_fire_near(g);
    if (!fire && !hearth && kd_party_count_item(g, KD_I_FIRE_DRILL) > 0) {
        for (int i = 0; i < g->party.count && !fire; i++) {
            Entity *m = kd_entity_get(g, g->party.member[i]);
            if (m && kd_inv_remove(m, KD_I_STICK, 1) == 1) fire = true;
        }
    }
    g->resting = 1;
    kd_log(g, KD_LK_PLAIN, "%s",
           hearth ? "You are given a place by the hearth." : fire ? "You make camp by the fire." : "You make a cold camp.");
    int map = leader->map;
    Camp camp = {g, {}, 0, 0};
    for (int i = 0; i < g->party.count; i++) camp.crew[camp.count++] = kd_entity_get(g, g->party.member[i]);
    for (int h = 0; h < hours; h++) {
        if (!hearth && ambush(g, leader, fire)) {
            kd_log(g, KD_LK_DANGER, "Something is coming. You wake and reach for your weapons!");
            kd_game_set_combat(g, true);
            g->resting = 0;
            kd_game_update_sight(g);
            return KD_R_FREE;
        }
        for (int i = 0; i < camp.count; i++) camp_hour(camp, camp.crew[i], map);
        time_passes(g, map, TURNS_PER_HOUR);
        g->turn += TURNS_PER_HOUR;
        g->minutes += MINUTES_PER_HOUR;
        if (h == 3) refill_focus(g, map);
    }
    if (hearth) {
        for (int i = 0; i < g->party.count; i++) {
            Entity *m = kd_entity_get(g, g->party.member[i]);
            if (!m || m->map != map || (m->flags & KD_EF_DEAD)) continue;
            kd_entity_clear_status(m, KD_ST_POISONED);
            kd_entity_clear_status(m, KD_ST_SICK);
            if (fallen(m) || m->hp < m->hp_max) kd_entity_heal(g, m, m->hp_max);
            m->hp = m->hp_max;
            m->fp = m->fp_max;
        }
        g->hearth_set = 1;
        g->hearth_map = (uint8_t)leader->map;
        g->hearth_pos = leader->pos;
    }
    kd_log(g, KD_LK_PLAIN, "You rest for %d %s. It is day %d, %02d:%02d.", hours, hours == 1 ? "hour" : "hours",
           kd_time_day(g), kd_time_hour(g), kd_time_minute(g));
    kd_party_grow(g);
    g->resting = 0;
    kd_game_update_sight(g);
    return KD_R_FREE;
}

int kd_rest_verb(Game *g, Entity *, Action *a) { return kd_rest_do(g, a->arg, false); }

int kd_rest_meals(const Game *g, int length) {
    const Entity *leader = g ? kd_game_leader(g) : nullptr;
    if (!leader) return 0;
    // The same hours on copies of the members: what they eat is what the rest
    // would eat, unless beasts break it off first.
    Entity copies[KD_MAX_PARTY];
    Camp camp = {nullptr, {}, 0, 0};
    for (int i = 0; i < g->party.count && camp.count < KD_MAX_PARTY; i++) {
        const Entity *m = kd_entity_get(g, g->party.member[i]);
        if (!m) continue;
        copies[camp.count] = *m;
        camp.crew[camp.count] = &copies[camp.count];
        camp.count++;
    }
    int hours = kd_rest_hours(g, length);
    for (int h = 0; h < hours; h++)
        for (int i = 0; i < camp.count; i++) camp_hour(camp, camp.crew[i], leader->map);
    return camp.eaten;
}
