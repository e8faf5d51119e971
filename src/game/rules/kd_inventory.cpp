/*
 * Manages a being's pack slots and equipment, and the game's shared list of item stacks on the
 * ground. Stackable pack items hold up to KD_STACK_MAX per slot, and equipped items sit one per
 * equip slot with a dye per slot. Weight and capacity are computed on demand from the pack, the
 * equipment, Might and the best carried bag. They are separate from slot room: kd_inv_fits checks
 * weight, kd_inv_has_room checks slots. Ground stacks live in a fixed array whose used prefix is
 * bounded by ground_count; an emptied stack keeps its place with item 0 and is reused by the next
 * add.
 */
#include "rules/kd_inventory.h"
#include "core/kd_game.h"
#include "content/kd_items.h"
#include "content/kd_creatures.h"

// Stackable items first top up partial stacks of the same item, then open empty slots with up to
// KD_STACK_MAX each; other items take one empty slot apiece. Weight is not checked. Returns how
// many were placed, fewer than n when slots run out: 5 arrows with one stack two short of full put
// 2 there and 3 in the first empty slot.
int kd_inv_add(Entity *e, int item, int n) {
    const ItemDef *d = kd_item_def(item);
    if (!e || !d || n <= 0) return 0;
    int added = 0;
    if (d->flags & KD_IF_STACK) {
        for (int s = 0; s < KD_INV_SLOTS && added < n; s++) {
            InvSlot *sl = &e->inv[s];
            if (sl->item != item || sl->count >= KD_STACK_MAX) continue;
            int take = kd_min(n - added, KD_STACK_MAX - sl->count);
            sl->count = (uint16_t)(sl->count + take);
            added += take;
        }
        for (int s = 0; s < KD_INV_SLOTS && added < n; s++) {
            InvSlot *sl = &e->inv[s];
            if (sl->item) continue;
            int take = kd_min(n - added, KD_STACK_MAX);
            sl->item = (uint16_t)item;
            sl->count = (uint16_t)take;
            added += take;
        }
        return added;
    }
    for (int s = 0; s < KD_INV_SLOTS && added < n; s++) {
        InvSlot *sl = &e->inv[s];
        if (sl->item) continue;
        sl->item = (uint16_t)item;
        sl->count = 1;
        added++;
    }
    return added;
}

// Works from the last slot backwards, so later stacks empty first, and clears a slot's item when
// its count reaches 0. Returns how many were found, possibly fewer than n.
int kd_inv_remove(Entity *e, int item, int n) {
    if (!e || !kd_item_valid(item) || n <= 0) return 0;
    int removed = 0;
    for (int s = KD_INV_SLOTS - 1; s >= 0 && removed < n; s--) {
        InvSlot *sl = &e->inv[s];
        if (sl->item != item) continue;
        int take = kd_min(n - removed, (int)sl->count);
        sl->count = (uint16_t)(sl->count - take);
        removed += take;
        if (sl->count == 0) sl->item = 0;
    }
    return removed;
}

int kd_inv_count(const Entity *e, int item) {
    if (!e || !kd_item_valid(item)) return 0;
    int n = 0;
    for (const InvSlot &sl : e->inv)
        if (sl.item == item) n += sl.count;
    return n;
}

// Adds one for each equip slot holding the item to the pack count.
int kd_entity_count_all(const Entity *e, int item) {
    if (!e || !kd_item_valid(item)) return 0;
    int n = kd_inv_count(e, item);
    for (uint16_t w : e->equip)
        if (w == item) n++;
    return n;
}

int kd_party_count_item(const Game *g, int item) {
    if (!g) return 0;
    int n = 0;
    // A missing member yields null, which kd_entity_count_all counts as 0.
    for (int i = 0; i < g->party.count; i++) n += kd_entity_count_all(kd_entity_get(g, g->party.member[i]), item);
    return n;
}

// A pack stack weighs item weight times count; each equipped item weighs once.
int kd_inv_weight(const Entity *e) {
    if (!e) return 0;
    int w = 0;
    for (const InvSlot &sl : e->inv) {
        const ItemDef *d = kd_item_def(sl.item);
        if (d) w += d->weight * sl.count;
    }
    for (uint16_t it : e->equip) {
        const ItemDef *d = kd_item_def(it);
        if (d) w += d->weight;
    }
    return w;
}

// A bag or basket in the pack takes the weight off the arms: the roomiest one
// carried adds what it holds (its `power`). Only one rides at the hip; a
// second is just more to carry.
int kd_inv_bag_room(const Entity *e, int *item) {
    int best = 0, best_item = 0;
    if (e)
        for (const InvSlot &sl : e->inv) {
            const ItemDef *d = kd_item_def(sl.item);
            if (d && d->kind == KD_IK_CONTAINER && d->power > best) {
                best = d->power;
                best_item = sl.item;
            }
        }
    if (item) *item = best_item;
    return best;
}

// E.g. Might 4 with a bag of power 40: 100 + 60 + 40 = 200.
int kd_inv_capacity(const Entity *e) { return e ? 100 + 15 * e->attr[KD_ATTR_MIGHT] + kd_inv_bag_room(e) : 0; }

// Weight alone decides; a free slot is a separate question for kd_inv_has_room.
bool kd_inv_fits(const Entity *e, int item, int n) {
    const ItemDef *d = kd_item_def(item);
    if (!e || !d) return false;
    return kd_inv_weight(e) + n * d->weight <= kd_inv_capacity(e);
}

// True at the first empty slot, or at the first unfilled stack of the same stackable item.
bool kd_inv_has_room(const Entity *e, int item) {
    const ItemDef *d = kd_item_def(item);
    if (!e || !d) return false;
    for (const InvSlot &sl : e->inv) {
        if (!sl.item) return true;
        if ((d->flags & KD_IF_STACK) && sl.item == item && sl.count < KD_STACK_MAX) return true;
    }
    return false;
}

static void wearer_name(const Entity *e, char *buf, size_t size) {
    if (e->name[0]) kd_str_copy(buf, e->name, size);
    else kd_str_copy(buf, "It", size);
}

// Refused with a line when the pack has no slot for the item; the room check comes first, so the
// item never leaves its equip slot without a place to go.
bool kd_inv_unequip(Game *g, Entity *e, int slot) {
    if (!e || slot < 0 || slot >= KD_SLOT_COUNT) return false;
    int item = e->equip[slot];
    const ItemDef *d = kd_item_def(item);
    if (!d) return false;
    char who[32];
    kd_entity_name_cap(e, who, sizeof who);
    if (!kd_inv_has_room(e, item)) {
        kd_log(g, KD_LK_PLAIN, "%s has no room in the pack for the %s.", who, d->name);
        return false;
    }
    // The colour belongs to the cloth, and the pack keeps none: it goes with the item.
    e->equip[slot] = 0;
    e->dye[slot] = 0;
    kd_inv_add(e, item, 1);
    // Taking the light from the off hand ends its burning turns.
    if (slot == KD_SLOT_OFF && e->light_turns > 0) {
        e->light_turns = 0;
        kd_log(g, KD_LK_PLAIN, "%s puts out the %s.", who, d->name);
    }
    return true;
}

bool kd_inv_equip(Game *g, Entity *e, int pack_slot) {
    if (!e || pack_slot < 0 || pack_slot >= KD_INV_SLOTS) return false;
    int item = e->inv[pack_slot].item;
    const ItemDef *d = kd_item_def(item);
    if (!d || e->inv[pack_slot].count == 0) return false;
    if (d->slot >= KD_SLOT_COUNT) {
        kd_log(g, KD_LK_PLAIN, "The %s cannot be worn or readied.", d->name);
        return false;
    }
    const ItemDef *main = kd_item_def(e->equip[KD_SLOT_MAIN]);
    // An off-hand item cannot join a two-handed weapon.
    if (d->slot == KD_SLOT_OFF && main && (main->flags & KD_IF_TWO_HANDED)) {
        kd_log(g, KD_LK_PLAIN, "The %s needs both hands.", main->name);
        return false;
    }
    // Nothing is lost: if what is worn now cannot go back into the pack, the
    // whole change is refused and everything stays as it was.
    Entity saved = *e;
    InvSlot *sl = &e->inv[pack_slot];
    // The pack slot is emptied before the old item comes off, so a swap in a full pack can put the
    // old item into the slot the new one just left.
    sl->count--;
    if (sl->count == 0) sl->item = 0;
    bool ok = true;
    if (e->equip[d->slot] && !kd_inv_unequip(g, e, d->slot)) ok = false;
    // A two-handed weapon also clears the off hand, and that item must find pack room too.
    if (ok && (d->flags & KD_IF_TWO_HANDED) && e->equip[KD_SLOT_OFF] && !kd_inv_unequip(g, e, KD_SLOT_OFF)) ok = false;
    if (!ok) {
        *e = saved;
        return false;
    }
    e->equip[d->slot] = (uint16_t)item;
    // A freshly readied item starts undyed.
    e->dye[d->slot] = 0;
    char who[32];
    wearer_name(e, who, sizeof who);
    bool held = d->kind == KD_IK_WEAPON || d->slot == KD_SLOT_OFF;
    kd_log(g, KD_LK_PLAIN, "%s %s the %s.", who, held ? "readies" : "puts on", d->name);
    return true;
}

// Fills each empty equip slot with the first pack item that fits it, in pack order, without
// logging. Earlier choices constrain later ones: an off-hand item found before a two-handed weapon
// keeps the weapon in the pack.
void kd_inv_auto_equip(Entity *e) {
    if (!e) return;
    for (int s = 0; s < KD_INV_SLOTS; s++) {
        const ItemDef *d = kd_item_def(e->inv[s].item);
        if (!d || d->slot >= KD_SLOT_COUNT || e->equip[d->slot]) continue;
        if ((d->flags & KD_IF_TWO_HANDED) && e->equip[KD_SLOT_OFF]) continue;
        const ItemDef *main = kd_item_def(e->equip[KD_SLOT_MAIN]);
        if (d->slot == KD_SLOT_OFF && main && (main->flags & KD_IF_TWO_HANDED)) continue;
        e->equip[d->slot] = e->inv[s].item;
        if (--e->inv[s].count == 0) e->inv[s].item = 0;
    }
}

// Only a weapon in the main hand counts; anything else held there, or nothing, gives null.
const ItemDef *kd_entity_weapon(const Entity *e) {
    if (!e) return nullptr;
    const ItemDef *d = kd_item_def(e->equip[KD_SLOT_MAIN]);
    return d && d->kind == KD_IK_WEAPON ? d : nullptr;
}

// Creature base armour plus all equipment, +3 while warded and -2 while frenzied, never below 0:
// base 1, no gear and frenzied gives 0.
int kd_entity_armor(const Entity *e) {
    if (!e) return 0;
    const CreatureDef *c = kd_creature_def(e->creature);
    int a = c ? c->armor : 0;
    for (uint16_t it : e->equip) {
        const ItemDef *d = kd_item_def(it);
        if (d) a += d->armor;
    }
    if (kd_entity_has_status(e, KD_ST_WARDED)) a += 3;
    if (kd_entity_has_status(e, KD_ST_FRENZIED)) a -= 2;
    return a < 0 ? 0 : a;
}

int kd_ground_add(Game *g, int map, kd_pos pos, int item, int n, int flags) {
    const ItemDef *d = kd_item_def(item);
    if (!g || !d || n <= 0) return -1;
    // A stackable item merges into a stack with the same item, map, position and flags unless the
    // total would reach 65536; otherwise it takes the first free entry, where a new stack holds at
    // most 65535.
    if (d->flags & KD_IF_STACK) {
        for (int i = 0; i < g->ground_count; i++) {
            GroundStack *s = &g->ground[i];
            if (s->item != item || s->map != map || s->flags != flags || s->pos != pos) continue;
            if ((long)s->count + n >= 65536) continue;
            s->count = (uint16_t)(s->count + n);
            return i;
        }
    }
    for (int i = 0; i < KD_MAX_GROUND; i++) {
        GroundStack *s = &g->ground[i];
        if (s->item) continue;
        s->item = (uint16_t)item;
        s->count = (uint16_t)kd_min(n, 65535);
        s->map = (uint8_t)map;
        s->flags = (uint8_t)flags;
        s->pos = pos;
        // ground_count is the high-water mark of used entries, and the scans below stop there.
        if (i >= g->ground_count) g->ground_count = i + 1;
        return i;
    }
    // -1 when every entry is taken.
    return -1;
}

// Iterate by passing -1 first and then each returned index, until -1 comes back.
int kd_ground_next_at(const Game *g, int map, kd_pos pos, int after) {
    if (!g) return -1;
    for (int i = after < 0 ? 0 : after + 1; i < g->ground_count; i++) {
        const GroundStack *s = &g->ground[i];
        if (s->item && s->map == map && s->pos == pos) return i;
    }
    return -1;
}

int kd_ground_next_gettable(const Game *g, int map, kd_pos pos, int after) {
    const MapInstance *m = kd_game_map_at(g, map);
    int x = kd_pos_x(pos), y = kd_pos_y(pos);
    // Stacks inside a closed container on this tile cannot be taken until it is opened; fixed
    // stacks never can.
    bool closed_box = (kd_map_object_flags(m, x, y) & KD_OF_CONTAINER) && !(kd_map_state(m, x, y) & KD_OS_OPEN);
    for (int i = kd_ground_next_at(g, map, pos, after); i >= 0; i = kd_ground_next_at(g, map, pos, i)) {
        const GroundStack *s = &g->ground[i];
        if (s->flags & KD_GS_FIXED) continue;
        if ((s->flags & KD_GS_INSIDE) && closed_box) continue;
        return i;
    }
    return -1;
}

void kd_ground_take(Game *g, int index, int n) {
    if (!g || index < 0 || index >= g->ground_count) return;
    GroundStack *s = &g->ground[index];
    if (!s->item || n <= 0) return;
    // An emptied stack keeps its entry with item 0; ground_count is not lowered, and kd_ground_add
    // reuses the entry.
    if (n >= s->count) {
        s->item = 0;
        s->count = 0;
        return;
    }
    s->count = (uint16_t)(s->count - n);
}
