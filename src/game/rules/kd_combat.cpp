// The fight: reach and range, the chance to hit, one blow resolved with its
// ammunition, damage, armour and venom, and the attack and fire verbs.
#include "rules/kd_combat.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "rules/kd_needs.h"
#include "rules/kd_party.h"
#include "core/kd_game.h"
#include "content/kd_sight.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"

namespace {

enum {
    NAME_BUF = KD_NAME_MAX + 8,
    DROP_REACH = 3,       // how far a dropped thing may roll to find ground
    POISON_ROUNDS = 100,  // how long venom lasts
    RECOVER_CHANCE = 33,  // percent of shots whose missile can be picked up again
};

// A shooting weapon names the plain ammunition of its family and takes every
// kind of that family; the lists follow the item table's order.
const uint16_t dart_family[] = {KD_I_DART, KD_I_POISON_DART};
const uint16_t arrow_family[] = {KD_I_FLINT_ARROW, KD_I_OBSIDIAN_ARROW, KD_I_POISON_ARROW};

struct Family {
    const uint16_t *items;
    int count;
};

template <int N> bool holds(const uint16_t (&list)[N], int item) {
    for (uint16_t i : list)
        if (i == item) return true;
    return false;
}

Family family_of(int item) {
    if (holds(dart_family, item)) return {dart_family, 2};
    if (holds(arrow_family, item)) return {arrow_family, 3};
    return {nullptr, 0};
}

bool fallen(const Entity *e) { return kd_entity_has_status(e, KD_ST_FALLEN); }

bool on_cover(const Game *g, const Entity *e) {
    const MapInstance *m = kd_game_map_at(g, e->map);
    int t = kd_map_terrain(m, kd_pos_x(e->pos), kd_pos_y(e->pos));
    return (kd_terrain_defs[t].flags & KD_TF_COVER) != 0;
}

// A foe of a standing next to it and able to strike: shooting with a blade at
// one's elbow spoils the aim.
bool foe_at_elbow(const Game *g, const Entity *a) {
    const uint32_t down = KD_ST_BIT(KD_ST_ASLEEP) | KD_ST_BIT(KD_ST_FALLEN);
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *q = &g->ents[i];
        if (!q->kind || q == a || q->map != a->map || (q->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
        if (kd_dist(q->pos, a->pos) != 1 || (q->status & down)) continue;
        if (kd_entity_foes(a, q)) return true;
    }
    return false;
}

bool lies_here(const Game *g, int map, int x, int y, const void *) {
    return kd_map_walkable(kd_game_map_at(g, map), x, y);
}

// Dice, sides and bonus of a blow: the weapon's, a beast's own, or a person's fists.
void blow_dice(const Entity *a, const ItemDef *w, bool bola, int *dice, int *sides, int *bonus) {
    const CreatureDef *c = kd_creature_def(a->creature);
    if (w) {
        *dice = w->dmg_dice;
        *sides = w->dmg_sides;
        *bonus = w->dmg_bonus;
    } else if (a->kind == KD_ENT_CREATURE && c) {
        *dice = c->dmg_dice;
        *sides = c->dmg_sides;
        *bonus = c->dmg_bonus;
    } else {
        *dice = 1;
        *sides = 3;
        *bonus = 0;
    }
    if (bola) *dice = 1, *sides = 4;
    if (*dice <= 0) *dice = 1;
    if (*sides <= 0) *sides = 1;
}

// The first weapon in the pack that shoots or flies further than a step.
const ItemDef *pack_missile_weapon(const Entity *e) {
    for (const InvSlot &s : e->inv) {
        const ItemDef *d = kd_item_def(s.item);
        if (d && d->kind == KD_IK_WEAPON && d->range > 1) return d;
    }
    return nullptr;
}

}  // namespace

// ------------------------------------------------------------ reach and ammunition

int kd_combat_melee_reach(const Entity *e) {
    const ItemDef *w = kd_entity_weapon(e);
    return w && w->reach > 1 ? w->reach : 1;
}

bool kd_combat_ammo_fits(int weapon_ammo, int item) {
    if (!kd_item_valid(weapon_ammo) || !kd_item_valid(item)) return false;
    if (weapon_ammo == item) return true;
    Family f = family_of(weapon_ammo);
    for (int i = 0; i < f.count; i++)
        if (f.items[i] == item) return true;
    return false;
}

int kd_combat_ammo(const Entity *e) {
    const ItemDef *w = kd_entity_weapon(e);
    if (!w || !kd_item_valid(w->ammo)) return 0;
    if (kd_inv_count(e, w->ammo) > 0) return w->ammo;
    Family f = family_of(w->ammo);
    for (int i = 0; i < f.count; i++)
        if (kd_inv_count(e, f.items[i]) > 0) return f.items[i];
    return 0;
}

int kd_combat_missile_range(const Entity *e) {
    const ItemDef *w = kd_entity_weapon(e);
    if (!w || w->range == 0) return 0;
    if ((w->flags & KD_IF_THROWN) || w->ammo == 0) return w->range;
    return kd_combat_ammo(e) ? w->range : 0;
}

int kd_combat_reach(const Entity *e) { return kd_max(kd_combat_melee_reach(e), kd_combat_missile_range(e)); }

bool kd_combat_can_reach(Game *g, const Entity *a, const Entity *b, bool verbose) {
    KD_ASSERT(g && a && b, false);
    int d = kd_dist(a->pos, b->pos);
    if (a->map != b->map || d > kd_combat_reach(a)) {
        if (!verbose) return false;
        const ItemDef *w = kd_entity_weapon(a);
        bool dry = w && w->ammo && !(w->flags & KD_IF_THROWN) && !kd_combat_ammo(a);
        if (a->map == b->map && d > kd_combat_melee_reach(a) && dry) kd_log(g, KD_LK_PLAIN, "You have no ammunition.");
        else kd_log(g, KD_LK_PLAIN, "That is out of reach.");
        return false;
    }
    if (d >= 2 && !kd_line_clear(kd_game_map_at(g, a->map), a->pos, b->pos)) {
        if (verbose) kd_log(g, KD_LK_PLAIN, "Something is in the way.");
        return false;
    }
    return true;
}

// ------------------------------------------------------------ the chance to hit

int kd_combat_hit_chance(const Game *g, const Entity *a, const Entity *d) {
    KD_ASSERT(g && a && d, 5);
    const ItemDef *w = kd_entity_weapon(a);
    const CreatureDef *c = kd_creature_def(a->creature);
    int acc = w ? w->aim : (a->kind == KD_ENT_CREATURE && c ? c->aim : 0);
    int chance = 60 + acc + 3 * (a->level - d->level) +
                 2 * (kd_entity_attr(a, KD_ATTR_GRACE) - kd_entity_attr(d, KD_ATTR_GRACE));
    const uint32_t helpless = KD_ST_BIT(KD_ST_ASLEEP) | KD_ST_BIT(KD_ST_STUNNED) | KD_ST_BIT(KD_ST_FALLEN);
    if (d->status & helpless) chance += 30;
    const ItemDef *off = kd_item_def(d->equip[KD_SLOT_OFF]);
    if (off && off->kind == KD_IK_WORN) chance -= off->armor < 2 ? 5 : 8;
    if (kd_entity_has_status(a, KD_ST_FRIGHTENED)) chance -= 15;
    if (kd_entity_has_status(a, KD_ST_STARVING)) chance -= 15;
    else if (kd_entity_has_status(a, KD_ST_HUNGRY)) chance -= 5;
    if (kd_entity_has_status(a, KD_ST_FRENZIED)) chance += 10;
    int dist = kd_dist(a->pos, d->pos);
    if (dist > kd_combat_melee_reach(a)) {
        // A missile: the further past half its range, the wilder.
        int range = w ? w->range : 0;
        if (dist > range / 2) chance += 3 * (range / 2) - 3 * dist;
        if (foe_at_elbow(g, a)) chance -= 20;
        if (on_cover(g, d)) chance -= 10;
    }
    if (!(a->flags & KD_EF_DARKSIGHT) && !kd_entity_is_lit(g, d)) chance -= 15;
    return kd_clamp(chance, 5, 95);
}

// ------------------------------------------------------------ one blow

kd_pos kd_combat_drop_spot(const Game *g, int map, kd_pos at) {
    kd_pos out = at;
    if (!kd_map_find_tile(g, map, kd_pos_x(at), kd_pos_y(at), DROP_REACH, lies_here, nullptr, &out)) return at;
    return out;
}

namespace {

// The chances of a blow are drawn in a fixed order, so that a game replays
// from its seed: the hit roll, whether the missile can be found again, the
// damage dice, the armour, the venom.
// One blow; *spent is set to the ammunition item when this shot used the last
// one of it the shooter carried, or to the weapon when the last one was thrown.
void resolve_blow(Game *g, Entity *a, Entity *d, int *spent) {
    const ItemDef *w = kd_entity_weapon(a);
    int weapon = w ? a->equip[KD_SLOT_MAIN] : 0;
    int dist = kd_dist(a->pos, d->pos);
    bool beyond = a->map == d->map && dist > kd_combat_melee_reach(a);
    bool thrown = beyond && w && (w->flags & KD_IF_THROWN);
    bool shot = beyond && w && !thrown && w->range > 0;
    int ammo = shot ? kd_combat_ammo(a) : 0;
    if (dist > 0) {
        a->facing = (uint8_t)kd_dir_from_delta(kd_pos_x(d->pos) - kd_pos_x(a->pos), kd_pos_y(d->pos) - kd_pos_y(a->pos));
    }

    int chance = kd_combat_hit_chance(g, a, d);
    int r = kd_rng_range(&g->rng, 1, 100);
    bool hit = r <= chance && r <= 95;
    bool telling = hit && r <= 5;

    if (thrown || shot)
        kd_event_push(g, KD_EV_MISSILE, a->map, a->pos, d->pos, thrown ? weapon : (ammo ? ammo : weapon), KD_SND_NONE);
    kd_pos landing = (thrown || shot) ? kd_combat_drop_spot(g, d->map, d->pos) : d->pos;
    if (shot && ammo) {
        kd_inv_remove(a, ammo, 1);
        if (kd_inv_count(a, ammo) == 0) *spent = ammo;
        if (kd_rng_chance(&g->rng, RECOVER_CHANCE)) kd_ground_add(g, d->map, landing, ammo, 1, 0);
    }
    if (thrown) {
        // The thrown weapon lies where it fell; a spare one from the pack is in hand at once.
        kd_ground_add(g, d->map, landing, weapon, 1, 0);
        a->equip[KD_SLOT_MAIN] = 0;
        a->dye[KD_SLOT_MAIN] = 0;
        if (kd_inv_remove(a, weapon, 1) == 1) a->equip[KD_SLOT_MAIN] = (uint16_t)weapon;
        else *spent = weapon;
    }

    char who[NAME_BUF], whom[NAME_BUF];
    kd_entity_name_cap(a, who, sizeof who);
    kd_entity_name(d, whom, sizeof whom);
    if (!hit) {
        kd_log(g, KD_LK_COMBAT, "%s %s %s.", who, r > 95 ? "fumbles against" : "misses", whom);
        kd_event_push(g, KD_EV_MISS, d->map, a->pos, d->pos, 0, KD_SND_MISS);
        // A blow that goes wide is still a blow: the target knows it now.
        if (kd_entity_is_ally(a) && !(d->flags & KD_EF_PARTY)) {
            if (d->attitude != KD_ATT_HOSTILE) {
                kd_entity_provoke(g, d);
            } else {
                d->flags |= KD_EF_AWARE;
                if (d->ai_state == KD_AIS_IDLE) d->ai_state = KD_AIS_HUNT;
            }
        }
        return;
    }

    int dice, sides, bonus;
    blow_dice(a, w, thrown && weapon == KD_I_BOLA, &dice, &sides, &bonus);
    int dmg = (telling ? dice * sides : kd_rng_dice(&g->rng, dice, sides)) + bonus;
    if (shot) {
        const ItemDef *am = kd_item_def(ammo);
        dmg += (am ? am->dmg_bonus : 0) + kd_attr_bonus(kd_entity_attr(a, KD_ATTR_GRACE), 4, -1, 4);
    } else if (a->kind == KD_ENT_PERSON || w) {
        dmg += kd_attr_bonus(kd_entity_attr(a, KD_ATTR_MIGHT), 2, -3, 8);
    }
    if (kd_entity_has_status(a, KD_ST_FRENZIED)) dmg += 4;
    int armor = kd_entity_armor(d);
    if (armor >= 1 && !telling) dmg -= kd_rng_range(&g->rng, (armor + 1) / 2, armor);
    if (dmg < 1) dmg = 1;

    const char *verb = (thrown || shot) ? "hits" : "strikes";
    if (telling) kd_log(g, KD_LK_COMBAT, "A telling blow! %s %s %s for %d.", who, verb, whom, dmg);
    else kd_log(g, KD_LK_COMBAT, "%s %s %s for %d.", who, verb, whom, dmg);
    kd_event_push(g, KD_EV_HIT, d->map, a->pos, d->pos, dmg, KD_SND_HIT);
    kd_event_push(g, KD_EV_DAMAGE, d->map, d->pos, d->pos, -dmg, KD_SND_NONE);
    if (thrown && weapon == KD_I_BOLA && !fallen(d)) kd_entity_add_status(d, KD_ST_SNARED, (d->flags & KD_EF_LARGE) ? 1 : 3);

    kd_entity_damage(g, d, dmg, a);

    bool venom = ((a->flags & KD_EF_VENOM) && !w) || ammo == KD_I_POISON_DART || ammo == KD_I_POISON_ARROW;
    if (!venom || !d->kind || (d->flags & KD_EF_DEAD) || fallen(d)) return;
    if (kd_rng_range(&g->rng, 1, 100) <= 3 * kd_entity_attr(d, KD_ATTR_MIGHT)) return;
    kd_entity_add_status(d, KD_ST_POISONED, POISON_ROUNDS);
    if (d->flags & KD_EF_PARTY) {
        kd_entity_name_cap(d, whom, sizeof whom);
        kd_log(g, KD_LK_DANGER, "%s is poisoned!", whom);
    }
}

}  // namespace

void kd_combat_attack(Game *g, Entity *a, Entity *d) {
    KD_ASSERT(g && a && d && a != d);
    int spent = 0;
    resolve_blow(g, a, d, &spent);
    // The quiver coming up empty is said once, on the shot or throw that empties it.
    if (!spent || !(a->flags & KD_EF_PARTY)) return;
    const ItemDef *last = kd_item_def(spent);
    char who[NAME_BUF];
    kd_entity_name_cap(a, who, sizeof who);
    kd_log(g, KD_LK_DANGER, "%s has %s the last %s.", who, (last->flags & KD_IF_THROWN) ? "thrown" : "shot", last->name);
}

bool kd_entity_menaces(const Entity *e) {
    const uint32_t idle = KD_ST_BIT(KD_ST_ASLEEP) | KD_ST_BIT(KD_ST_STUNNED) | KD_ST_BIT(KD_ST_CALMED) |
                          KD_ST_BIT(KD_ST_FALLEN);
    if (!e || !e->kind || (e->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) return false;
    return e->attitude == KD_ATT_HOSTILE && !(e->status & idle);
}

// ------------------------------------------------------------ the verbs

int kd_verb_attack(Game *g, Entity *e, Action *a) {
    Entity *q = kd_entity_get(g, kd_entity_at(g, e->map, kd_pos_x(a->target), kd_pos_y(a->target)));
    if (!q || q == e) {
        kd_log(g, KD_LK_PLAIN, "There is nothing there to attack.");
        return KD_R_REFUSED;
    }
    bool member = (e->flags & KD_EF_PARTY) != 0;
    if (member && kd_entity_is_ally(q)) {
        if (!fallen(q)) kd_log(g, KD_LK_PLAIN, "You will not strike a friend.");
        return KD_R_REFUSED;
    }
    if (fallen(q)) {
        // A fallen member is never struck; a foe that yielded is spared.
        if (q->flags & KD_EF_PARTY) return KD_R_REFUSED;
        char who[NAME_BUF];
        kd_entity_name_cap(q, who, sizeof who);
        kd_log(g, KD_LK_PLAIN, "%s has yielded. You will not strike one who is down.", who);
        return KD_R_REFUSED;
    }
    if (!kd_combat_can_reach(g, e, q, member)) return KD_R_REFUSED;
    if (member) g->fire_target = kd_entity_id(g, q);
    kd_combat_attack(g, e, q);
    return KD_R_TURN;
}

int kd_verb_fire(Game *g, Entity *e, Action *) {
    const MapInstance *m = kd_game_map_at(g, e->map);
    // A foe as the attack verb knows one: of the other side and not calmed,
    // awake or not. Shooting needs it in view.
    auto seen_foe = [&](const Entity *q) {
        return q && q != e && q->kind && q->map == e->map && !(q->flags & (KD_EF_DEAD | KD_EF_HIDDEN)) &&
               kd_entity_foes(e, q) && kd_map_visible(m, kd_pos_x(q->pos), kd_pos_y(q->pos));
    };
    auto fit = [&](Entity *q) { return seen_foe(q) && kd_combat_can_reach(g, e, q, false); };
    // The remembered foe first, while it still stands; else the nearest, then
    // the weaker (ids rise, so the first found wins a full tie). One lying
    // down is taken only when nobody else is there: the attack then says why
    // it is spared.
    Entity *target = kd_entity_get(g, g->fire_target);
    if (!fit(target) || fallen(target)) {
        target = nullptr;
        int best = 0;
        for (int i = 1; i < g->ent_count; i++) {
            Entity *q = &g->ents[i];
            if (!fit(q)) continue;
            int d = kd_dist(e->pos, q->pos);
            bool better = !target || (fallen(target) && !fallen(q)) ||
                          (fallen(target) == fallen(q) && (d < best || (d == best && q->hp < target->hp)));
            if (!better) continue;
            target = q;
            best = d;
        }
    }
    if (target) {
        Action at = kd_action_at(KD_V_ATTACK, target->pos);
        at.actor = kd_entity_id(g, e);
        return kd_verb_attack(g, e, &at);
    }
    // Nobody to shoot: say what is missing.
    const ItemDef *held = kd_entity_weapon(e);
    const ItemDef *spare = pack_missile_weapon(e);
    bool shoots = held && held->range > 1;
    bool in_view = false;
    for (int i = 1; i < g->ent_count && !in_view; i++) in_view = seen_foe(&g->ents[i]);
    if (shoots && held->ammo && !(held->flags & KD_IF_THROWN) && !kd_combat_ammo(e))
        kd_log(g, KD_LK_PLAIN, "You have no ammunition for the %s.", held->name);
    else if (shoots) kd_log(g, KD_LK_PLAIN, "No enemy is within reach.");
    else if (spare) kd_log(g, KD_LK_PLAIN, "No enemy is within reach. To shoot, ready the %s first (I, then Ready).", spare->name);
    else if (in_view) kd_log(g, KD_LK_PLAIN, "No enemy is within reach, and no missile weapon is readied.");
    else kd_log(g, KD_LK_PLAIN, "No enemy is within reach.");
    return KD_R_REFUSED;
}
