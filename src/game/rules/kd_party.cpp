// The party on the move: following in a chain, going solo and regrouping,
// and the companions' own rounds.
#include "rules/kd_party.h"
#include "rules/kd_action.h"
#include "rules/kd_move.h"
#include "rules/kd_path.h"
#include "core/kd_game.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "rules/kd_growth.h"
#include "rules/kd_inventory.h"
#include "core/kd_log.h"

namespace {

enum { FOLLOW_SEARCH = 40, FOE_SEARCH = 14 };

Entity *member_at(Game *g, int i) {
    if (!g || i < 0 || i >= g->party.count) return nullptr;
    return kd_entity_get(g, g->party.member[i]);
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

// The nearest foe of e within radius; equal distance prefers the weaker, then the lower id.
Entity *nearest_foe(Game *g, const Entity *e, int radius) {
    Entity *best = nullptr;
    int best_d = 0;
    for (int i = 1; i < g->ent_count; i++) {
        Entity *q = &g->ents[i];
        if (!q->kind || q == e || q->map != e->map || (q->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
        if (kd_entity_has_status(q, KD_ST_FALLEN) || !kd_entity_foes(e, q)) continue;
        int d = kd_dist(e->pos, q->pos);
        if (d > radius) continue;
        if (!best || d < best_d || (d == best_d && q->hp < best->hp)) {
            best = q;
            best_d = d;
        }
    }
    return best;
}

// A blow at a foe goes through the attack verb, so it follows the fight's rules.
void strike(Game *g, Entity *e, const Entity *foe) {
    Action a = kd_action_at(KD_V_ATTACK, foe->pos);
    a.actor = kd_entity_id(g, e);
    kd_verb_run(g, e, &a);
}

}  // namespace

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
        int item = slot->item, n = slot->count;
        int left = kd_inv_add(heir, item, n);
        if (left > 0) kd_ground_add(g, e->map, e->pos, item, left, 0);
        kd_inv_remove(e, item, n);
    }
    for (int s = 0; heir && s < KD_SLOT_COUNT; s++) {
        const ItemDef *it = kd_item_def(e->equip[s]);
        if (!it || !(it->flags & KD_IF_QUEST)) continue;
        int item = e->equip[s];
        e->equip[s] = 0;
        if (kd_inv_add(heir, item, 1) > 0) kd_ground_add(g, e->map, e->pos, item, 1, 0);
    }
    bool was_leader = kd_game_leader(g) == e;
    kd_party_remove_member(g, id);
    if (was_leader) {
        g->party.leader = 0;
        g->party.acting = 0;
        g->party.solo = 0;
    }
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
    int lead = 0;
    for (int i = 0; i < p->count; i++) {
        Entity *m = member_at(g, i);
        if (m && !kd_entity_has_status(m, KD_ST_FALLEN)) {
            lead = i;
            break;
        }
    }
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

void kd_party_set_leader(Game *g, int index) {
    if (g && index >= 0 && index < g->party.count) g->party.leader = (uint8_t)index;
}

void kd_party_follow_tactic(Game *g, Entity *e) {
    if (!g || !e || !kd_entity_can_act(e)) return;
    Entity *foe = nearest_foe(g, e, 1);
    if (foe) strike(g, e, foe);
}

// A companion's round in combat mode. With no foe about it keeps near the
// leader; a foe next to it is struck. The finer conduct of each tactic
// (closing in, keeping off to shoot, guarding the leader, fleeing, tending
// wounds) belongs with the fight.
void kd_companion_act(Game *g, Entity *e) {
    KD_ASSERT(g && e);
    if (!kd_entity_can_act(e)) return;
    Entity *leader = kd_game_leader(g);
    bool far = leader && e != leader && e->map == leader->map && kd_dist(e->pos, leader->pos) > 2;
    Entity *foe = nearest_foe(g, e, FOE_SEARCH);
    if (!foe) {
        if (far) kd_ai_step_towards(g, e, leader->pos);
        return;
    }
    if (kd_dist(e->pos, foe->pos) <= 1) {
        strike(g, e, foe);
        return;
    }
    if (e->tactic == KD_TAC_ASSAULT) {
        kd_ai_step_towards(g, e, foe->pos);
        return;
    }
    if (far) kd_ai_step_towards(g, e, leader->pos);
}
