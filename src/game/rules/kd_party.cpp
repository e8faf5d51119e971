// The party on the move: following in a chain, going solo and regrouping,
// and the companions' own rounds.
#include "core/kd_record.h"
#include "rules/kd_party.h"
#include "rules/kd_action.h"
#include "rules/kd_behave.h"
#include "rules/kd_combat.h"
#include "rules/kd_hooks.h"
#include "rules/kd_move.h"
#include "rules/kd_needs.h"
#include "rules/kd_path.h"
#include "core/kd_game.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "rules/kd_growth.h"
#include "rules/kd_newgame.h"
#include "rules/kd_inventory.h"
#include "core/kd_log.h"
#include <cstdio>

namespace {

enum { FOLLOW_SEARCH = 40, FOE_SEARCH = 14, NEAR_LEADER = 2, GUARD_REACH = 3, SKIRMISH_GAP = 3 };
enum { ITEM_HEAL_BELOW = 35, ITEM_HEAL_COOLDOWN = 5, ITEM_HEAL_DEFAULT = 10 };

Entity *member_at(Game *g, int i) {
    if (!g || i < 0 || i >= g->party.count) return nullptr;
    return kd_entity_get(g, g->party.member[i]);
}

// The first member in marching order, other than but, who is on its feet; -1 if none.
int first_standing(Game *g, const Entity *but) {
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = member_at(g, i);
        if (m && m != but && !kd_entity_has_status(m, KD_ST_FALLEN)) return i;
    }
    return -1;
}

bool hostile(const Entity *e) {
    return e->attitude == KD_ATT_HOSTILE && !kd_entity_has_status(e, KD_ST_CALMED);
}

struct FollowCtx {
    const Game *g;
    const Entity *e;
};

bool follow_block(int x, int y, void *ctx) {
    const FollowCtx *c = (const FollowCtx *)ctx;
    return !kd_game_tile_free(c->g, c->e->map, x, y, c->e);
}

// The nearest foe of e within radius of another's tile (the leader a guard
// watches over), among those standing and in the open; equal distance prefers
// the weaker, then the lower id. Around e itself, kd_ai_find_foe answers.
Entity *foe_near(Game *g, const Entity *e, kd_pos centre, int radius, bool need_line) {
    const MapInstance *m = kd_game_map_at(g, e->map);
    Entity *best = nullptr;
    int best_d = 0;
    for (int i = 1; i < g->ent_count; i++) {
        Entity *q = &g->ents[i];
        if (!q->kind || q == e || q->map != e->map || (q->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
        if (kd_entity_has_status(q, KD_ST_FALLEN) || !kd_entity_foes(e, q)) continue;
        int d = kd_dist(centre, q->pos);
        if (d > radius || (best && (d > best_d || (d == best_d && q->hp >= best->hp)))) continue;
        if (need_line && kd_dist(e->pos, q->pos) > 1 && !kd_line_clear(m, e->pos, q->pos)) continue;
        best = q;
        best_d = d;
    }
    return best;
}

// Within reach, and beyond one tile along a clear line.
bool can_strike(Game *g, const Entity *e, const Entity *foe) { return kd_combat_can_reach(g, e, foe, false); }

// A companion's blow goes straight to the fight: it does not take over the
// target the player's own shots remember.
void strike(Game *g, Entity *e, Entity *foe) { kd_combat_attack(g, e, foe); }

// Any foe the member can reach from where it stands along a clear line.
bool strike_any(Game *g, Entity *e) {
    Entity *q = kd_ai_find_foe(g, e, kd_combat_reach(e), true);
    if (!q || !can_strike(g, e, q)) return false;
    strike(g, e, q);
    return true;
}

// A member whose bow or sling has nothing left to shoot does not keep drawing
// an empty string: it readies the best hand weapon in its pack (the readying
// is said once, by the pack) and fights by its tactic with that.
bool ready_melee(Game *g, Entity *e) {
    const ItemDef *w = kd_entity_weapon(e);
    if (!w || w->range == 0 || w->ammo == 0 || (w->flags & KD_IF_THROWN) || kd_combat_ammo(e)) return false;
    int best = -1, best_hit = 0;
    for (int s = 0; s < KD_INV_SLOTS; s++) {
        const ItemDef *d = kd_item_def(e->inv[s].item);
        if (!e->inv[s].count || !d || d->kind != KD_IK_WEAPON || d->slot != KD_SLOT_MAIN || d->range > 0) continue;
        int hit = d->dmg_dice * (d->dmg_sides + 1) + 2 * d->dmg_bonus;
        if (best < 0 || hit > best_hit) {
            best = s;
            best_hit = hit;
        }
    }
    return best >= 0 && kd_inv_equip(g, e, best);
}

// A member badly hurt and free of the last dose tends itself from its pack.
bool heal_from_pack(Game *g, Entity *e) {
    if (e->cooldown > 0 || e->hp_max <= 0 || e->hp * 100 >= ITEM_HEAL_BELOW * e->hp_max) return false;
    for (InvSlot &s : e->inv) {
        const ItemDef *d = kd_item_def(s.item);
        if (!s.count || !d || d->use != KD_IU_HEAL) continue;
        char who[KD_NAME_MAX + 8], what[64];
        kd_entity_name_cap(e, who, sizeof who);
        snprintf(what, sizeof what, "the %s", d->name);
        kd_log(g, KD_LK_GOOD, "%s uses %s.", who, what);
        kd_entity_heal(g, e, d->power > 0 ? (int)d->power : (int)ITEM_HEAL_DEFAULT);
        if (--s.count == 0) s.item = 0;
        e->cooldown = ITEM_HEAL_COOLDOWN;
        return true;
    }
    return false;
}

// Guard: a foe at one's side is struck; one at the leader's side is struck
// from here or gone after while the leader is near; with none, keep close.
void guard(Game *g, Entity *e, Entity *leader, bool far) {
    Entity *foe = kd_ai_find_foe(g, e, 1, false);
    if (foe) {
        strike(g, e, foe);
        return;
    }
    if (leader && leader != e && leader->map == e->map) {
        Entity *at_leader = foe_near(g, e, leader->pos, 1, false);
        if (at_leader) {
            if (can_strike(g, e, at_leader)) {
                strike(g, e, at_leader);
                return;
            }
            if (kd_dist(e->pos, leader->pos) <= GUARD_REACH && kd_ai_step_towards(g, e, at_leader->pos)) return;
        }
    }
    if (far) kd_ai_step_towards(g, e, leader->pos);
}

// A quest thing the leaver hands to the heir: what the heir's pack cannot
// take is laid at the leaver's feet, and the log says so. Returns how many the
// leaver still holds (only when even the ground has no room).
int hand_on(Game *g, const Entity *from, Entity *heir, int item, int n) {
    int given = kd_inv_add(heir, item, n);
    int rest = n - given;
    if (rest <= 0 || kd_ground_add(g, from->map, from->pos, item, rest, 0) < 0) return rest;
    char who[KD_NAME_MAX + 8], whose[KD_NAME_MAX + 8];
    kd_entity_name_cap(from, who, sizeof who);
    kd_entity_name(heir, whose, sizeof whose);
    const char *name = kd_item_def(item)->name;
    if (rest == 1) kd_log(g, KD_LK_PLAIN, "%s sets the %s down here: %s has no room for it.", who, name, whose);
    else kd_log(g, KD_LK_PLAIN, "%s sets %d x %s down here: %s has no room for them.", who, rest, name, whose);
    return 0;
}

}  // namespace

const char *const kd_tactic_names[5] = {"Assault", "Skirmish", "Guard", "Flee", "Command"};
static_assert(sizeof kd_tactic_names / sizeof kd_tactic_names[0] == KD_TAC_COUNT, "one name per tactic");

bool kd_entity_is_ally(const Entity *e) {
    if (!e || !e->kind) return false;
    return (e->flags & KD_EF_PARTY) || (e->attitude == KD_ATT_FRIENDLY && e->summon_turns > 0);
}

bool kd_entity_foes(const Entity *a, const Entity *b) {
    if (!a || !b || !a->kind || !b->kind) return false;
    return (kd_entity_is_ally(a) && hostile(b)) || (kd_entity_is_ally(b) && hostile(a));
}

bool kd_party_join(Game *g, kd_eid id) {
    Entity *e = g ? kd_entity_get(g, id) : nullptr;
    if (!e || !e->kind || (e->flags & (KD_EF_DEAD | KD_EF_PARTY))) return false;
    char who[KD_NAME_MAX + 8];
    if (g->party.count >= KD_MAX_PARTY) {
        if (e->name[0]) kd_entity_name(e, who, sizeof who);
        else kd_str_copy(who, "that one", sizeof who);
        kd_log(g, KD_LK_PLAIN, "Your party is full: %s cannot join.", who);
        return false;
    }
    if (!kd_party_add(g, id)) return false;
    const NpcDef *d = kd_npc_def(e->npc);
    if (d && d->tactic < KD_TAC_COUNT) e->tactic = d->tactic;
    if (e->tactic == KD_TAC_COMMAND) e->tactic = KD_TAC_ASSAULT;
    e->sched_block = 0;
    e->target = KD_EID_NONE;
    e->flags &= (uint16_t)~KD_EF_AWARE;
    kd_entity_refresh_maxima(e);
    if (e->name[0]) kd_entity_name_cap(e, who, sizeof who);
    else kd_str_copy(who, "A companion", sizeof who);
    kd_log(g, KD_LK_GOOD, "%s joins you.", who);
    kd_event_sound(g, KD_SND_NEWS);
    return true;
}

bool kd_party_leave(Game *g, kd_eid id) {
    Entity *e = g ? kd_entity_get(g, id) : nullptr;
    if (!e || !(e->flags & KD_EF_PARTY)) return false;
    char who[KD_NAME_MAX + 8];
    kd_entity_name_cap(e, who, sizeof who);
    if (e->npc == KD_N_HERO || g->party.count <= 1) {
        kd_log(g, KD_LK_PLAIN, "%s cannot leave the party.", who);
        return false;
    }
    // Nobody walks off and leaves the rest lying where they fell.
    if (first_standing(g, e) < 0) {
        kd_log(g, KD_LK_PLAIN, "%s will not leave the fallen behind.", who);
        return false;
    }
    // The party's errand goes on without the one who leaves: quest things are handed on.
    Entity *heir = nullptr;
    for (int i = 0; i < g->party.count && !heir; i++) {
        Entity *m = member_at(g, i);
        if (m && m != e) heir = m;
    }
    for (int s = 0; heir && s < KD_INV_SLOTS; s++) {
        InvSlot *slot = &e->inv[s];
        const ItemDef *it = kd_item_def(slot->item);
        if (!slot->count || !it || !(it->flags & KD_IF_QUEST)) continue;
        int kept = hand_on(g, e, heir, slot->item, slot->count);
        slot->count = (uint16_t)kept;
        if (kept == 0) slot->item = 0;
    }
    for (int s = 0; heir && s < KD_SLOT_COUNT; s++) {
        const ItemDef *it = kd_item_def(e->equip[s]);
        if (!it || !(it->flags & KD_IF_QUEST)) continue;
        if (hand_on(g, e, heir, e->equip[s], 1) > 0) continue;
        e->equip[s] = 0;
        e->dye[s] = 0;
    }
    Party *p = &g->party;
    bool was_leader = kd_game_leader(g) == e;
    kd_eid acting = p->acting < p->count ? p->member[p->acting] : (kd_eid)KD_EID_NONE;
    kd_party_remove_member(g, id);
    if (was_leader) {
        p->leader = (uint8_t)kd_max(0, first_standing(g, nullptr));
        p->solo = 0;
    }
    // Whose action is awaited stays the same one, unless it was the one who left.
    p->acting = p->leader;
    for (int i = 0; i < p->count; i++)
        if (p->member[i] == acting) p->acting = (uint8_t)i;
    g->bonus_actions = acting == id ? 0 : g->bonus_actions;
    e->home = e->pos;
    e->attitude = KD_ATT_FRIENDLY;
    e->ai_state = KD_AIS_IDLE;
    e->sched_block = 0;
    kd_log(g, KD_LK_PLAIN, "%s leaves the party and will wait here.", who);
    return true;
}

bool kd_party_reorder(Game *g, int from, int to) {
    if (!g) return false;
    Party *p = &g->party;
    if (from < 0 || to < 0 || from >= p->count || to >= p->count) return false;
    kd_eid leader = p->member[p->leader], acting = p->member[p->acting];
    kd_eid moved = p->member[from];
    int step = from < to ? 1 : -1;
    for (int i = from; i != to; i += step) p->member[i] = p->member[i + step];
    p->member[to] = moved;
    for (int i = 0; i < p->count; i++) {
        if (p->member[i] == leader) p->leader = (uint8_t)i;
        if (p->member[i] == acting) p->acting = (uint8_t)i;
    }
    return true;
}

bool kd_party_set_tactic(Game *g, Entity *e, int tactic) {
    if (!g || !e || !e->kind || tactic < 0 || tactic >= KD_TAC_COUNT) return false;
    KdRecEntry rec = kd_record_entry(KD_REC_TACTIC, (unsigned)tactic, kd_entity_id(g, e));
    kd_record_put(g, &rec, 1);
    KdRecGuard guard(g);
    char who[KD_NAME_MAX + 8];
    kd_entity_name_cap(e, who, sizeof who);
    if (!(e->flags & KD_EF_PARTY)) {
        kd_log(g, KD_LK_PLAIN, "%s is not one of your party.", who);
        return false;
    }
    e->tactic = (uint8_t)tactic;
    kd_log(g, KD_LK_SYSTEM, "%s: tactic %s.", who, kd_tactic_names[tactic]);
    return true;
}

void kd_party_follow(Game *g, Entity *mover) {
    KD_ASSERT(g && mover);
    const Entity *ahead = mover;
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = member_at(g, i);
        if (!m || m == mover || m->map != mover->map || !kd_entity_can_act(m)) continue;
        // One held fast stays behind; the next in line follows whoever went before.
        if (kd_entity_has_status(m, KD_ST_SNARED)) continue;
        if (kd_dist(m->pos, ahead->pos) > 1) {
            kd_pos p = ahead->prev;
            int px = kd_pos_x(p), py = kd_pos_y(p);
            if (p != m->pos && kd_dist(m->pos, p) <= 1 && kd_game_tile_free(g, m->map, px, py, m)) {
                kd_entity_place(g, m, p);
            } else {
                FollowCtx c = {g, m};
                kd_pos first;
                int steps = kd_path_first_step(kd_game_map_at(g, m->map), m->pos, ahead->pos, FOLLOW_SEARCH,
                                               follow_block, &c, &first);
                if (steps > 1 && kd_game_tile_free(g, m->map, kd_pos_x(first), kd_pos_y(first), m))
                    kd_entity_place(g, m, first);
            }
        }
        ahead = m;
    }
}

bool kd_party_set_solo(Game *g, int index) {
    if (!g) return false;
    KdRecEntry rec = kd_record_entry(KD_REC_SOLO, 0, 0, index);
    kd_record_put(g, &rec, 1);
    KdRecGuard guard(g);
    Party *p = &g->party;
    char who[KD_NAME_MAX + 8];
    if (index >= 0) {
        Entity *m = member_at(g, index);
        if (!m || !kd_entity_can_act(m)) {
            if (m) kd_entity_name_cap(m, who, sizeof who);
            else kd_str_copy(who, "That one", sizeof who);
            kd_log(g, KD_LK_PLAIN, "%s cannot act now.", who);
            return false;
        }
        p->solo = 1;
        p->leader = p->acting = (uint8_t)index;
        g->bonus_actions = 0;
        kd_entity_name_cap(m, who, sizeof who);
        kd_log(g, KD_LK_SYSTEM, "%s goes on alone. The others wait.", who);
        kd_game_update_sight(g);
        return true;
    }
    if (!p->solo) return true;
    int lead = kd_max(0, first_standing(g, nullptr));
    Entity *now = kd_game_leader(g), *next = member_at(g, lead);
    if (now && next && now->map != next->map) {
        kd_log(g, KD_LK_PLAIN, "Your friends are elsewhere.");
        return false;
    }
    p->solo = 0;
    p->leader = p->acting = (uint8_t)lead;
    kd_log(g, KD_LK_SYSTEM, "The party travels together again.");
    kd_game_update_sight(g);
    return true;
}

void kd_party_stands_again(Game *g, const Entity *e) {
    if (!g || !e || e->kind == KD_ENT_EMPTY || kd_game_hero(g) != kd_entity_id(g, e)) return;
    Party *p = &g->party;
    int idx = -1;
    for (int i = 0; i < p->count; i++)
        if (p->member[i] == kd_entity_id(g, e)) idx = i;
    if (idx < 0 || idx == p->leader || p->solo) return;
    const Entity *now = member_at(g, p->leader);
    if (now && now->map != e->map) return;
    // The hero leads again; in a fight the turn order goes on as it was.
    p->leader = (uint8_t)idx;
    if (!p->combat) p->acting = (uint8_t)idx;
    char who[KD_NAME_MAX + 8];
    kd_entity_name_cap(e, who, sizeof who);
    kd_log(g, KD_LK_SYSTEM, "%s takes the lead again.", who);
    kd_game_update_sight(g);
}

void kd_party_set_leader(Game *g, int index) {
    if (g && index >= 0 && index < g->party.count) g->party.leader = (uint8_t)index;
}

void kd_party_follow_tactic(Game *g, Entity *e) {
    if (!g || !e || !kd_entity_can_act(e)) return;
    Entity *foe = kd_ai_find_foe(g, e, 1, false);
    if (foe) strike(g, e, foe);
}

bool kd_party_shoots(const Entity *e) {
    return kd_combat_missile_range(e) > 1 && kd_combat_melee_reach(e) < 2;
}

void kd_companion_act(Game *g, Entity *e) {
    KD_ASSERT(g && e);
    if (!kd_entity_can_act(e)) return;
    // A called beast is no member: it knows only how to go for the foe.
    int tactic = (e->flags & KD_EF_PARTY) ? (int)e->tactic : (int)KD_TAC_ASSAULT;
    if (kd_entity_has_status(e, KD_ST_FRIGHTENED) && !kd_entity_has_status(e, KD_ST_FRENZIED)) tactic = KD_TAC_FLEE;
    if (tactic != KD_TAC_FLEE) {
        if ((e->flags & KD_EF_CALLER) && kd_skills_heal_rite(g, e)) return;
        if (heal_from_pack(g, e)) return;
    }
    Entity *leader = kd_game_leader(g);
    bool far = leader && e != leader && e->map == leader->map && kd_dist(e->pos, leader->pos) > NEAR_LEADER;
    Entity *foe = kd_ai_find_foe(g, e, FOE_SEARCH, false);
    if (!foe) {
        if (far) kd_ai_step_towards(g, e, leader->pos);
        return;
    }
    if ((e->flags & KD_EF_PARTY) && ready_melee(g, e)) return;
    int d = kd_dist(e->pos, foe->pos);
    if (tactic == KD_TAC_SKIRMISH && !kd_party_shoots(e)) tactic = KD_TAC_GUARD;
    switch (tactic) {
    case KD_TAC_ASSAULT:
        if (d <= 1 || (d <= 2 && kd_combat_reach(e) >= d && can_strike(g, e, foe))) {
            strike(g, e, foe);
            return;
        }
        if (!kd_ai_step_towards(g, e, foe->pos)) strike_any(g, e);
        return;
    case KD_TAC_SKIRMISH:
        // Keep the foe at a bowshot: back off from one too close, shoot the rest.
        if (d < SKIRMISH_GAP && kd_ai_step_away(g, e, foe->pos, kd_pos_nowhere())) return;
        if (can_strike(g, e, foe)) {
            strike(g, e, foe);
            return;
        }
        if (!strike_any(g, e)) kd_ai_step_towards(g, e, foe->pos);
        return;
    case KD_TAC_GUARD:
        guard(g, e, leader, far);
        return;
    case KD_TAC_FLEE:
        // Away from the foe, and back towards the leader when strayed.
        kd_ai_step_away(g, e, foe->pos, far ? leader->pos : kd_pos_nowhere());
        return;
    default:
        // One left on Command when nobody gives it orders only defends itself.
        if (d <= 1) strike(g, e, foe);
        return;
    }
}
