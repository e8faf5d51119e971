// Get, drop, give, use, look, equip and unequip.
#include "rules/kd_itemverbs.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_needs.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include <cstdio>
#include <cstring>

namespace {

// NAME_BUF leaves room past KD_NAME_MAX. THIEF_WATCH is the furthest distance at which a witness
// notices a theft. ANNOUNCED is how many taken stacks get their own log line before get sums up
// the rest.
enum { NAME_BUF = KD_NAME_MAX + 8, THIEF_WATCH = 9, ANNOUNCED = 3 };

// The pack slot of an action, when it holds an item; else null.
InvSlot *pack_slot(Entity *e, int slot) {
    // Rejects a null entity and an out-of-range slot before e->inv is indexed.
    if (!e || slot < 0 || slot >= KD_INV_SLOTS) return nullptr;
    InvSlot *s = &e->inv[slot];
    // A slot with an invalid item or a zero count is treated as empty, so callers never act on a
    // stale item id.
    if (!kd_item_valid(s->item) || s->count == 0) return nullptr;
    return s;
}

// "n if 0 < n < held, else all of it".
int amount_of(int n, int held) { return (n > 0 && n < held) ? n : held; }

// How many of the item e can still carry by weight.
int carry_room(const Entity *e, const ItemDef *d, int want) {
    // Weightless items never limit the amount, which also keeps the division below from dividing
    // by zero.
    if (d->weight == 0) return want;
    // Integer division rounds down: capacity 175, load 160 and item weight 4 give 15 / 4 = 3. An
    // overloaded carrier gets a negative room, which the clamp turns into 0.
    int room = (kd_inv_capacity(e) - kd_inv_weight(e)) / d->weight;
    return kd_clamp(room, 0, want);
}

// A target of (0,0) counts the same as e's own tile, so actions with that target act where e
// stands.
bool own_tile(const Entity *e, kd_pos t) { return t == kd_pos_make(0, 0) || t == e->pos; }

void announce_take(Game *g, const Entity *e, const ItemDef *d, int n) {
    char who[NAME_BUF];
    kd_entity_name_cap(e, who, sizeof who);
    // One item reads "takes the X"; several read "takes N x X".
    if (n == 1) kd_log(g, KD_LK_PLAIN, "%s takes the %s.", who, d->name);
    else kd_log(g, KD_LK_PLAIN, "%s takes %d x %s.", who, n, d->name);
}

// Somebody of the people living here sees the theft and cries out.
void thief_alarm(Game *g, const Entity *e) {
    // The map is needed for the line-of-sight test below.
    const MapInstance *m = kd_game_map_at(g, e->map);
    // Scans every entity slot from index 1 upward, skipping empty ones.
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *w = &g->ents[i];
        // Only living people outside the party can witness.
        if (!w->kind || w->kind != KD_ENT_PERSON || (w->flags & (KD_EF_PARTY | KD_EF_DEAD))) continue;
        // Hostile people, people with no people group, and people on another map do not count.
        if (w->attitude == KD_ATT_HOSTILE || !w->people || w->map != e->map) continue;
        // The witness must be within THIEF_WATCH tiles and have a clear line to the thief.
        if (kd_dist(w->pos, e->pos) > THIEF_WATCH || !kd_line_clear(m, w->pos, e->pos)) continue;
        // Only the first witness found costs reputation and shouts, so one theft never costs more
        // than 15.
        kd_reputation_add(g, w->people, -15);
        char who[NAME_BUF];
        kd_entity_name_cap(w, who, sizeof who);
        kd_log(g, KD_LK_DANGER, "%s shouts: \"Thief!\"", who);
        return;
    }
}

// Puts n of an item into e's pack as far as weight and places allow, and the
// rest on the ground at e's feet. Returns how many went to the ground.
int stow_or_drop(Game *g, Entity *e, int item, int n) {
    const ItemDef *d = kd_item_def(item);
    if (!d || n <= 0) return 0;
    // kd_inv_add may take fewer than it is offered. For example, if 10 are wanted, weight allows 6
    // and the pack takes all 6, then 4 go to the ground.
    int in = kd_inv_add(e, item, carry_room(e, d, n));
    int rest = n - in;
    if (rest > 0) kd_ground_add(g, e->map, e->pos, item, rest, 0);
    return rest;
}

// A rule for a standing, not-gone object on the tile wins. Only when there is none is a rule for
// the bare terrain looked up, with object 0.
const UseOnRule *use_on_at(const MapInstance *m, int item, int x, int y) {
    int o = kd_map_object(m, x, y);
    if (o > 0 && o < KD_O_COUNT && !(kd_map_state(m, x, y) & KD_OS_GONE)) {
        const UseOnRule *u = kd_use_on_find(item, o, 0);
        if (u) return u;
    }
    return kd_use_on_find(item, 0, kd_map_terrain(m, x, y));
}

int use_on(Game *g, Entity *e, int slot, kd_pos t, bool self) {
    MapInstance *m = kd_game_map_at(g, e->map);
    int item = e->inv[slot].item;
    // Holds up to nine tiles: the target first and, when used on oneself, the eight neighbours in
    // kd_dir order.
    kd_pos tiles[9];
    int n = 0;
    tiles[n++] = t;
    if (self)
        for (int d = 0; d < 8; d++) tiles[n++] = kd_pos_make(kd_pos_x(e->pos) + kd_dir_dx[d], kd_pos_y(e->pos) + kd_dir_dy[d]);
    // The first tile with a matching rule is the only one used, so a single use never fires two
    // rules.
    for (int k = 0; k < n; k++) {
        int x = kd_pos_x(tiles[k]), y = kd_pos_y(tiles[k]);
        const UseOnRule *u = use_on_at(m, item, x, y);
        if (!u) continue;
        bool on_object = u->object != 0;
        // Object rules replace the object with u->becomes unless keep is set. Terrain rules leave
        // the map alone here.
        if (on_object && !u->keep) kd_map_set_object(m, x, y, u->becomes, 0);
        if (u->consume) {
            InvSlot *s = &e->inv[slot];
            // The consumed item comes out of the slot that was used, and the slot is cleared when
            // it reaches zero.
            if (--s->count == 0) s->item = 0;
        }
        // A yield_count of 0 means one; whatever cannot be carried lands at e's feet.
        if (kd_item_valid(u->yield)) stow_or_drop(g, e, u->yield, u->yield_count ? u->yield_count : 1);
        kd_log_text(g, KD_LK_PLAIN, u->text && u->text[0] ? u->text : "Done.");
        kd_event_sound(g, KD_SND_TAKE);
        // Sight is refreshed because a changed object can open or block the view.
        kd_game_update_sight(g);
        return KD_R_TURN;
    }
    // Tells kd_verb_use to try its next handler.
    return KD_R_NOT_MINE;
}

// People use their NPC's look text when it is non-empty; otherwise the creature's look is used,
// and "" if neither has one.
const char *person_look(const Entity *e) {
    if (e->kind == KD_ENT_PERSON) {
        const NpcDef *n = kd_npc_def(e->npc);
        if (n && n->look && n->look[0]) return n->look;
    }
    const CreatureDef *c = kd_creature_def(e->creature);
    return c && c->look ? c->look : "";
}

}  // namespace

const char *kd_health_word(const Entity *e) {
    // Integer percent of full health. For example, 7 of 20 hp gives 35, which reads "badly hurt".
    // A null entity or an hp_max of 0 gives 0 and reads "near death", and hp above the maximum
    // reads "unhurt".
    int pct = (e && e->hp_max > 0) ? e->hp * 100 / e->hp_max : 0;
    if (pct >= 100) return "unhurt";
    if (pct >= 75) return "scratched";
    if (pct >= 50) return "wounded";
    if (pct >= 25) return "badly hurt";
    return "near death";
}

const char *kd_article(const char *name) {
    // Capitalised names and names that already begin with "the " get no article. The empty-name
    // test also matters because strchr would match the terminator.
    if (!name || !name[0] || (name[0] >= 'A' && name[0] <= 'Z') || strncmp(name, "the ", 4) == 0) return "";
    // Only a lowercase leading vowel gives "an ": "owl" gives "an ", "flint knife" gives "a ".
    return strchr("aeiou", name[0]) ? "an " : "a ";
}

// ------------------------------------------------------------ get

int kd_ground_take_into(Game *g, Entity *e, int stack, int n) {
    // A bad stack index takes nothing.
    if (!g || !e || stack < 0 || stack >= g->ground_count) return 0;
    GroundStack *s = &g->ground[stack];
    const ItemDef *d = kd_item_def(s->item);
    if (!d || s->count == 0) return 0;
    // The party carries one of each story token; a second copy found later is
    // the same thing, and it vanishes. Tokens that come in sets (the glass
    // tablets) stack instead and are all kept.
    if ((d->flags & KD_IF_QUEST) && !(d->flags & KD_IF_STACK) && (e->flags & KD_EF_PARTY)) {
        // The first party member who carries a copy anywhere causes the whole ground stack to be
        // removed, and nothing is taken.
        for (int i = 0; i < g->party.count; i++) {
            Entity *m = kd_entity_get(g, g->party.member[i]);
            if (!m || kd_entity_count_all(m, s->item) == 0) continue;
            char who[NAME_BUF];
            kd_entity_name_cap(m, who, sizeof who);
            kd_log(g, KD_LK_PLAIN, "%s already carries the %s.", who, d->name);
            kd_ground_take(g, stack, s->count);
            return 0;
        }
    }
    // An n of 0, or one at or above the stack size, means the whole stack, cut down by weight
    // room.
    int want = carry_room(e, d, amount_of(n, s->count));
    if (want < 1) return 0;
    int took = kd_inv_add(e, s->item, want);
    if (took < 1) return 0;
    // The alarm is raised only when a party member actually took something from an owned stack.
    if ((s->flags & KD_GS_OWNED) && (e->flags & KD_EF_PARTY)) thief_alarm(g, e);
    // Only the amount taken leaves the stack; the rest stays on the ground.
    kd_ground_take(g, stack, took);
    return took;
}

int kd_game_gather(Game *g, Entity *e, kd_pos pos) {
    MapInstance *m = kd_game_map_at(g, e->map);
    int x = kd_pos_x(pos), y = kd_pos_y(pos);
    int o = kd_map_object(m, x, y);
    // A tile without an object refuses without a message.
    if (o <= 0 || o >= KD_O_COUNT) return KD_R_REFUSED;
    const ObjectDef *od = &kd_object_defs[o];
    const ItemDef *d = kd_item_def(od->yield);
    // KD_OS_OPEN marks an object that has already been gathered, so each object yields once.
    if (!d || (kd_map_state(m, x, y) & KD_OS_OPEN)) {
        kd_log(g, KD_LK_PLAIN, "There is nothing left to gather from the %s.", od->name);
        return KD_R_REFUSED;
    }
    int n = od->yield_count ? od->yield_count : 1;
    int dropped = stow_or_drop(g, e, od->yield, n);
    // The mark is set after stowing, whether the yield went to the pack or the ground.
    kd_map_set_state(m, x, y, kd_map_state(m, x, y) | KD_OS_OPEN);
    char who[NAME_BUF];
    kd_entity_name_cap(e, who, sizeof who);
    // n counts everything gathered, including what fell to the ground.
    kd_log(g, KD_LK_GOOD, "%s gathers %d x %s from the %s%s.", who, n, d->name, od->name,
           dropped > 0 ? " (some lie at your feet)" : "");
    kd_event_sound(g, KD_SND_TAKE);
    return KD_R_TURN;
}

int kd_verb_get(Game *g, Entity *e, Action *a) {
    kd_pos t = a->target;
    // Only e's own tile or an adjacent one can be reached.
    if (kd_dist(e->pos, t) > 1) {
        kd_log(g, KD_LK_PLAIN, "That is too far away.");
        return KD_R_REFUSED;
    }
    int map = e->map;
    // A ground index of 0 or more picks one stack, -1 means everything gettable on the tile, and
    // any other value is refused.
    if (a->ground >= 0) {
        // The stack is checked before anything is touched.
        bool there = a->ground < g->ground_count && g->ground[a->ground].item && g->ground[a->ground].map == map &&
                     g->ground[a->ground].pos == t && !(g->ground[a->ground].flags & KD_GS_FIXED);
        if (!there) {
            kd_log(g, KD_LK_PLAIN, "That is not there.");
            return KD_R_REFUSED;
        }
    } else if (a->ground != -1) {
        return KD_R_REFUSED;
    }
    MapInstance *m = kd_game_map_at(g, map);
    int x = kd_pos_x(t), y = kd_pos_y(t);
    bool opened = false;
    unsigned of = kd_map_object_flags(m, x, y);
    int st = kd_map_state(m, x, y);
    // box is set only when the object is a container; it names the object in later messages.
    const char *box = (of & KD_OF_CONTAINER) ? kd_object_defs[kd_map_object(m, x, y)].name : nullptr;
    // Getting from a shut container opens it first, unless it is locked.
    if (box && !(st & KD_OS_OPEN)) {
        if (st & KD_OS_LOCKED) {
            kd_log(g, KD_LK_PLAIN, "The %s is shut fast.", box);
            return KD_R_REFUSED;
        }
        kd_map_set_state(m, x, y, st | KD_OS_OPEN);
        kd_event_sound(g, KD_SND_STONE);
        // Remembers that opening used the turn, even if nothing is taken afterwards.
        opened = true;
    }
    int stacks = 0, items = 0;
    if (a->ground >= 0) {
        const ItemDef *d = kd_item_def(g->ground[a->ground].item);
        // a->count is passed as n, so 0 takes the whole stack.
        int took = kd_ground_take_into(g, e, a->ground, a->count);
        if (took > 0) {
            announce_take(g, e, d, took);
            stacks = 1;
            items = took;
        }
    } else {
        // With nothing gettable, a gatherable object is gathered instead. A container just opened
        // and found empty still costs the turn.
        if (kd_ground_next_gettable(g, map, t, -1) < 0) {
            int o = kd_map_object(m, x, y);
            if (o > 0 && o < KD_O_COUNT && !(st & KD_OS_GONE) && kd_object_defs[o].use == KD_OU_GATHER)
                return kd_game_gather(g, e, t);
            if (opened) {
                kd_log(g, KD_LK_PLAIN, "The %s is empty.", box);
                return KD_R_TURN;
            }
            kd_log(g, KD_LK_PLAIN, "There is nothing there to take.");
            return KD_R_REFUSED;
        }
        // Each call continues after the previous index, so stacks emptied by the take are simply
        // passed over.
        for (int i = kd_ground_next_gettable(g, map, t, -1); i >= 0; i = kd_ground_next_gettable(g, map, t, i)) {
            const ItemDef *d = kd_item_def(g->ground[i].item);
            int took = kd_ground_take_into(g, e, i, 0);
            if (took <= 0) continue;
            // With five stacks taken, three get their own line and the summary counts the items of
            // all five.
            if (stacks < ANNOUNCED) announce_take(g, e, d, took);
            stacks++;
            items += took;
        }
        if (stacks > ANNOUNCED) kd_log(g, KD_LK_PLAIN, "... and more: %d things in all.", items);
    }
    if (stacks > 0) {
        kd_event_sound(g, KD_SND_TAKE);
        return KD_R_TURN;
    }
    // Nothing was taken. If something is still there, the carrier is full rather than the tile
    // empty.
    bool left = a->ground >= 0 ? g->ground[a->ground].item != 0 : kd_ground_next_gettable(g, map, t, -1) >= 0;
    if (left) {
        char who[NAME_BUF];
        kd_entity_name_cap(e, who, sizeof who);
        kd_log(g, KD_LK_PLAIN, "%s cannot carry any more.", who);
        // Opening a container still costs the turn even when nothing fits.
        return opened ? KD_R_TURN : KD_R_REFUSED;
    }
    // Reached when the only stack vanished as a duplicate story token; this still costs a turn.
    return KD_R_TURN;
}

// ------------------------------------------------------------ drop and give

int kd_verb_drop(Game *g, Entity *e, Action *a) {
    InvSlot *s = pack_slot(e, a->slot);
    if (!s) return KD_R_REFUSED;
    const ItemDef *d = kd_item_def(s->item);
    // Story items can never be dropped.
    if (d->flags & KD_IF_QUEST) {
        kd_log(g, KD_LK_PLAIN, "The %s is too important to leave behind.", d->name);
        return KD_R_REFUSED;
    }
    // Items go on e's own tile or on an adjacent walkable tile.
    kd_pos t = own_tile(e, a->target) ? e->pos : a->target;
    if (t != e->pos &&
        (kd_dist(e->pos, t) > 1 || !kd_map_walkable(kd_game_map_at(g, e->map), kd_pos_x(t), kd_pos_y(t)))) {
        kd_log(g, KD_LK_PLAIN, "You cannot put it there.");
        return KD_R_REFUSED;
    }
    int n = amount_of(a->count, s->count);
    // A negative index means the ground has no room; the pack is left untouched.
    if (kd_ground_add(g, e->map, t, s->item, n, 0) < 0) {
        kd_log(g, KD_LK_PLAIN, "There is no room on the ground.");
        return KD_R_REFUSED;
    }
    // amount_of never returns more than the slot holds, so the count cannot wrap.
    s->count = (uint16_t)(s->count - n);
    if (s->count == 0) s->item = 0;
    char who[NAME_BUF];
    kd_entity_name_cap(e, who, sizeof who);
    if (n == 1) kd_log(g, KD_LK_PLAIN, "%s drops the %s.", who, d->name);
    else kd_log(g, KD_LK_PLAIN, "%s drops %d x %s.", who, n, d->name);
    kd_event_sound(g, KD_SND_DROP);
    return KD_R_TURN;
}

int kd_verb_give(Game *g, Entity *e, Action *a) {
    InvSlot *s = pack_slot(e, a->slot);
    if (!s) return KD_R_REFUSED;
    Entity *q = kd_entity_get(g, kd_entity_at(g, e->map, kd_pos_x(a->target), kd_pos_y(a->target)));
    // Party members can be handed items from two tiles away; anyone else must be adjacent.
    int reach = q && (q->flags & KD_EF_PARTY) ? 2 : 1;
    if (!q || q == e || kd_dist(e->pos, q->pos) > reach) {
        kd_log(g, KD_LK_PLAIN, "There is nobody close enough to give it to.");
        return KD_R_REFUSED;
    }
    const ItemDef *d = kd_item_def(s->item);
    char giver[NAME_BUF], taker[NAME_BUF];
    kd_entity_name_cap(q, taker, sizeof taker);
    // Only party members accept items.
    if (!(q->flags & KD_EF_PARTY)) {
        kd_log(g, KD_LK_PLAIN, "%s does not want the %s.", taker, d->name);
        return KD_R_REFUSED;
    }
    // The receiver's weight room limits the amount handed over.
    int took = kd_inv_add(q, s->item, carry_room(q, d, amount_of(a->count, s->count)));
    if (took < 1) {
        kd_log(g, KD_LK_PLAIN, "%s cannot carry any more.", taker);
        return KD_R_REFUSED;
    }
    // The giver loses only what the receiver actually took.
    s->count = (uint16_t)(s->count - took);
    if (s->count == 0) s->item = 0;
    kd_entity_name_cap(e, giver, sizeof giver);
    // The name is fetched again without a capital, since it now sits mid-sentence.
    kd_entity_name(q, taker, sizeof taker);
    kd_log(g, KD_LK_PLAIN, "%s hands %d x %s to %s.", giver, took, d->name, taker);
    kd_event_sound(g, KD_SND_TAKE);
    return kd_result_free_or_turn(g);
}

// ------------------------------------------------------------ use

int kd_verb_use(Game *g, Entity *e, Action *a) {
    // A slot of -1 means using the tile itself rather than an item.
    if (a->slot == -1) return kd_game_use_tile(g, e, a->target);
    InvSlot *s = pack_slot(e, a->slot);
    if (!s) return KD_R_REFUSED;
    bool self = own_tile(e, a->target);
    kd_pos t = self ? e->pos : a->target;
    if (!self && kd_dist(e->pos, t) > 1) {
        kd_log(g, KD_LK_PLAIN, "That is too far away.");
        return KD_R_REFUSED;
    }
    // The story, tool-on-object rules and dressing get the first chance in that order; the first
    // answer other than NOT_MINE ends the verb.
    int r = kd_story_use_item(g, e, a->slot, t);
    if (r != KD_R_NOT_MINE) return r;
    r = use_on(g, e, a->slot, t, self);
    if (r != KD_R_NOT_MINE) return r;
    r = kd_skills_dress(g, e, a->slot, t);
    if (r != KD_R_NOT_MINE) return r;
    int item = s->item;
    const ItemDef *d = kd_item_def(item);
    char who[NAME_BUF], other[NAME_BUF];
    kd_entity_name_cap(e, who, sizeof who);
    if (d->use == KD_IU_EAT || d->use == KD_IU_HEAL || d->use == KD_IU_CURE) {
        Entity *q = self ? e : kd_entity_get(g, kd_entity_at(g, e->map, kd_pos_x(t), kd_pos_y(t)));
        // The target must exist and be e, a party member, or not hostile.
        if (!q || !(q == e || (q->flags & KD_EF_PARTY) || q->attitude != KD_ATT_HOSTILE)) {
            kd_log(g, KD_LK_PLAIN, "There is nobody there to give it to.");
            return KD_R_REFUSED;
        }
        if (d->use == KD_IU_EAT) {
            // A fallen target cannot eat, and the item is kept.
            if (kd_entity_has_status(q, KD_ST_FALLEN)) return KD_R_REFUSED;
            kd_entity_eat(g, q, item);
            kd_log(g, KD_LK_PLAIN, "%s eats the %s.", q->name[0] ? q->name : "It", d->name);
            // Food with positive power also heals by that amount.
            if (d->power > 0) kd_entity_heal(g, q, d->power);
        } else if (d->use == KD_IU_HEAL) {
            kd_entity_name(q, other, sizeof other);
            kd_log(g, KD_LK_GOOD, "%s uses the %s%s%s.", who, d->name, q != e ? " on " : "", q != e ? other : "");
            // Healing items without a power heal 10.
            kd_entity_heal(g, q, d->power > 0 ? d->power : 10);
        } else {
            // A power from 0 to 13 is passed on as a status to clear.
            if (d->power >= 0 && d->power <= 13) kd_entity_clear_status(q, d->power);
            // Herbs also clear poison and sickness, whatever their power.
            if (d->kind == KD_IK_HERB) {
                kd_entity_clear_status(q, KD_ST_POISONED);
                kd_entity_clear_status(q, KD_ST_SICK);
            }
            kd_log(g, KD_LK_GOOD, "%s uses the %s. It helps.", who, d->name);
            kd_event_push(g, KD_EV_HEAL, q->map, q->pos, q->pos, 0, KD_SND_NONE);
        }
        // One is used up, from the very slot it was taken from.
        if (--s->count == 0) s->item = 0;
        return KD_R_TURN;
    }
    if (d->use == KD_IU_LIGHT) {
        // A light must be equipped before it burns; if it cannot be, nothing is lit.
        if (!kd_inv_equip(g, e, a->slot)) return KD_R_REFUSED;
        // The light lasts power turns, or 300 when power is not set.
        e->light_turns = (uint16_t)(d->power > 0 ? d->power : 300);
        kd_log(g, KD_LK_PLAIN, "%s lights the %s.", who, d->name);
        kd_game_update_sight(g);
        return KD_R_TURN;
    }
    // Any item with a wearable slot is equipped.
    if (d->slot < KD_SLOT_COUNT) return kd_inv_equip(g, e, a->slot) ? kd_result_free_or_turn(g) : KD_R_REFUSED;
    // A bag works by being carried: using it says what it does for its carrier.
    if (d->kind == KD_IK_CONTAINER && d->power > 0) {
        int at_hip = 0;
        // kd_inv_bag_room reports the roomiest bag, and only that one adds room, so the message
        // says whether this bag is it.
        int room = kd_inv_bag_room(e, &at_hip);
        const ItemDef *hip = kd_item_def(at_hip);
        if (at_hip == item)
            kd_log(g, KD_LK_PLAIN, "%s wears the %s at the hip: it holds %d more than arms can carry.", who, d->name,
                   room);
        else
            kd_log(g, KD_LK_PLAIN, "%s already wears the roomier %s at the hip; the %s is only more to carry.", who,
                   hip ? hip->name : "bag", d->name);
        // Describing a bag costs no turn.
        return KD_R_FREE;
    }
    kd_log(g, KD_LK_PLAIN, "Nothing happens.");
    return KD_R_REFUSED;
}

// ------------------------------------------------------------ look

int kd_verb_look(Game *g, Entity *e, Action *a) {
    const MapInstance *m = kd_game_map_at(g, e->map);
    int x = kd_pos_x(a->target), y = kd_pos_y(a->target);
    // Tiles outside the map or never seen give no description.
    if (!kd_map_inside(m, x, y) || !kd_map_seen(m, x, y)) {
        kd_log(g, KD_LK_LOOK, "You have not seen that place.");
        return KD_R_FREE;
    }
    // Beings and loose items are described only on visible tiles; remembered tiles fall through to
    // the object or terrain.
    bool visible = kd_map_visible(m, x, y);
    if (visible) {
        const Entity *q = kd_entity_get(g, kd_entity_at(g, e->map, x, y));
        if (q) {
            char name[NAME_BUF];
            kd_entity_name(q, name, sizeof name);
            if (q == e) {
                kd_log(g, KD_LK_LOOK, "That is you, %s (%s).", name, kd_health_word(q));
            } else if (!q->name[0]) {
                const CreatureDef *c = kd_creature_def(q->creature);
                const char *cn = c && c->name ? c->name : "creature";
                kd_log(g, KD_LK_LOOK, "You see %s%s (%s). %s", kd_article(cn), cn, kd_health_word(q), person_look(q));
            } else {
                kd_log(g, KD_LK_LOOK, "%s: %s (%s)", name, person_look(q), kd_health_word(q));
            }
            return KD_R_FREE;
        }
        for (int i = kd_ground_next_at(g, e->map, a->target, -1); i >= 0; i = kd_ground_next_at(g, e->map, a->target, i)) {
            const GroundStack *s = &g->ground[i];
            // Stacks inside containers and fixed stacks are skipped, and only the first remaining
            // stack is described.
            if (s->flags & (KD_GS_INSIDE | KD_GS_FIXED)) continue;
            const ItemDef *d = kd_item_def(s->item);
            if (s->count > 1) kd_log(g, KD_LK_LOOK, "You see %d x %s. %s", s->count, d->name, d->look);
            else kd_log(g, KD_LK_LOOK, "You see %s%s. %s", kd_article(d->name), d->name, d->look);
            return KD_R_FREE;
        }
    }
    int o = kd_map_object(m, x, y);
    // Objects are described even on tiles seen only from memory, without the memory prefix.
    if (o > 0 && o < KD_O_COUNT && !(kd_map_state(m, x, y) & KD_OS_GONE)) {
        const ObjectDef *d = &kd_object_defs[o];
        kd_log(g, KD_LK_LOOK, "You see %s%s. %s", kd_article(d->name), d->name, d->look);
        return KD_R_FREE;
    }
    // The terrain text is prefixed with "(from memory) " when the tile is not currently visible.
    kd_log(g, KD_LK_LOOK, "%s%s", visible ? "" : "(from memory) ", kd_terrain_defs[kd_map_terrain(m, x, y)].look);
    return KD_R_FREE;
}

// ------------------------------------------------------------ equip

int kd_verb_equip(Game *g, Entity *e, Action *a) {
    // a->slot is the pack slot to wear from.
    return kd_inv_equip(g, e, a->slot) ? kd_result_free_or_turn(g) : KD_R_REFUSED;
}

int kd_verb_unequip(Game *g, Entity *e, Action *a) {
    // Unequipping reads the worn slot from a->arg, not from a->slot.
    return kd_inv_unequip(g, e, a->arg) ? kd_result_free_or_turn(g) : KD_R_REFUSED;
}
