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
