// The dispatcher, the verb table, the world's turn and one world round.
#include "kd_record_act.h"
#include "rules/kd_action.h"
#include "rules/kd_behave.h"
#include "rules/kd_combat.h"
#include "rules/kd_hooks.h"
#include "rules/kd_move.h"
#include "rules/kd_itemverbs.h"
#include "rules/kd_needs.h"
#include "rules/kd_party.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include <cstdio>
#include <cstring>

namespace {

enum { WORLD_TURN_PASSES = 300, ROUND_REACH = 24 };

// ------------------------------------------------------------ verbs that wait
// Conversation, crafting, rites and rest come with their own rules, reached
// through the hook table; without them their verbs are refused with the
// reason the game gives when such an action cannot be done.

int verb_pass(Game *, Entity *, Action *) { return KD_R_TURN; }

int verb_talk(Game *g, Entity *e, Action *a) {
    if (kd_dist(e->pos, a->target) > 2) {
        kd_log(g, KD_LK_PLAIN, "You are too far away to talk.");
        return KD_R_REFUSED;
    }
    Entity *q = kd_entity_get(g, kd_entity_at(g, e->map, kd_pos_x(a->target), kd_pos_y(a->target)));
    // A person answers by talk; a foe who is not a person may still be talked
    // down (parley), which the story hands to the skills.
    bool foe = q && !(q->flags & KD_EF_PARTY) && q->attitude == KD_ATT_HOSTILE;
    if (!q || q == e || (q->kind != KD_ENT_PERSON && !foe)) {
        kd_log(g, KD_LK_PLAIN, "There is nobody there to talk to.");
        return KD_R_REFUSED;
    }
    int r = kd_story_talk(g, e, q);
    if (r != KD_R_NOT_MINE) return r;
    char who[KD_NAME_MAX + 8];
    kd_entity_name_cap(q, who, sizeof who);
    kd_log(g, KD_LK_PLAIN, "%s has nothing to say.", who);
    return KD_R_REFUSED;
}

int verb_craft(Game *g, Entity *e, Action *a) { return kd_skills_craft(g, e, a); }

int verb_invoke(Game *g, Entity *e, Action *a) { return kd_skills_invoke(g, e, a); }

int verb_rest(Game *g, Entity *e, Action *a) { return kd_skills_rest(g, e, a); }

typedef int (*KdVerbFn)(Game *g, Entity *e, Action *a);

const KdVerbFn verb_handlers[KD_V_COUNT] = {
    nullptr,
    kd_verb_move,     // KD_V_MOVE
    verb_pass,        // KD_V_PASS
    kd_verb_attack,   // KD_V_ATTACK
    kd_verb_fire,     // KD_V_FIRE
    verb_talk,        // KD_V_TALK
    kd_verb_look,     // KD_V_LOOK
    kd_verb_get,      // KD_V_GET
    kd_verb_use,      // KD_V_USE
    kd_verb_push,     // KD_V_PUSH
    kd_verb_drop,     // KD_V_DROP
    kd_verb_give,     // KD_V_GIVE
    verb_craft,       // KD_V_CRAFT
    verb_invoke,      // KD_V_INVOKE
    verb_rest,        // KD_V_REST
    kd_verb_equip,    // KD_V_EQUIP
    kd_verb_unequip,  // KD_V_UNEQUIP
};

// ------------------------------------------------------------ the party's turns

Entity *member_at(Game *g, int i) {
    if (i < 0 || i >= g->party.count) return nullptr;
    return kd_entity_get(g, g->party.member[i]);
}

bool combat_turns(const Game *g) { return g->party.combat && !g->party.solo; }

// Members from index `from` on take their turns in combat mode. True when one
// of them is the player's to command: the dispatcher then waits for it.
// A leader lying fallen hands the lead, without a word, to the first member
// on its map still standing; solo ends with it.
void hand_over_fallen_lead(Game *g) {
    Entity *leader = kd_game_leader(g);
    if (!leader || !kd_entity_has_status(leader, KD_ST_FALLEN)) return;
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = member_at(g, i);
        if (!m || m->map != leader->map || kd_entity_has_status(m, KD_ST_FALLEN)) continue;
        g->party.leader = (uint8_t)i;
        g->party.solo = 0;
        return;
    }
}

bool party_turns(Game *g, int from) {
    // In a fight too the player is never left waiting on a leader who cannot rise.
    hand_over_fallen_lead(g);
    Entity *leader = kd_game_leader(g);
    for (int i = from; i < g->party.count; i++) {
        if (!combat_turns(g)) return false;
        Entity *m = member_at(g, i);
        if (!m || !leader || m->map != leader->map || !kd_entity_can_act(m)) continue;
        if (m->delay > 0) {
            m->delay--;
            continue;
        }
        int actions = kd_entity_actions(m);
        if (i == g->party.leader || m->tactic == KD_TAC_COMMAND) {
            g->party.acting = (uint8_t)i;
            g->bonus_actions = (uint8_t)(actions > 1 ? actions - 1 : 0);
            if (actions == 2) {
                char who[KD_NAME_MAX + 8];
                kd_entity_name_cap(m, who, sizeof who);
                kd_log(g, KD_LK_GOOD, "%s moves swiftly!", who);
            }
            return true;
        }
        uint32_t defeats = g->defeats;
        for (int k = 0; k < actions; k++) {
            if (!kd_entity_can_act(m)) break;
            kd_companion_act(g, m);
            if (g->defeats != defeats) return false;
        }
    }
    return false;
}

bool leader_ready(Game *g) {
    hand_over_fallen_lead(g);
    Entity *leader = kd_game_leader(g);
    if (!leader) return true;
    if (!kd_entity_can_act(leader)) return false;
    if (leader->delay > 0) {
        leader->delay--;
        return false;
    }
    g->party.acting = g->party.leader;
    return true;
}

// ------------------------------------------------------------ danger

void danger_check(Game *g) {
    const Entity *leader = kd_game_leader(g);
    if (!leader) return;
    const MapInstance *m = kd_game_map_at(g, leader->map);
    const Entity *danger = nullptr;
    for (int i = 1; i < g->ent_count && !danger; i++) {
        const Entity *e = &g->ents[i];
        // A foe asleep, stunned, calmed or lying beaten is no danger: combat can end.
        if (e->map != leader->map || !kd_entity_menaces(e) || !(e->flags & KD_EF_AWARE)) continue;
        if (kd_map_visible(m, kd_pos_x(e->pos), kd_pos_y(e->pos))) danger = e;
    }
    if (danger) {
        g->quiet_rounds = 0;
        if (!g->party.combat && g->auto_combat) {
            char who[KD_NAME_MAX + 8];
            kd_entity_name_cap(danger, who, sizeof who);
            kd_log(g, KD_LK_DANGER, "Danger! %s comes at you.", who);
            kd_game_set_combat(g, true);
            g->combat_manual = 0;
        }
        return;
    }
    if (!g->party.combat || kd_game_enemy_near(g, 12)) {
        g->quiet_rounds = 0;
        return;
    }
    if (g->quiet_rounds < 65535) g->quiet_rounds++;
    if (g->auto_combat) {
        if (g->quiet_rounds >= (g->combat_manual ? 4 : 1)) {
            kd_log(g, KD_LK_PLAIN, "All quiet.");
            kd_game_set_combat(g, false);
        }
    } else if (g->quiet_rounds == 2) {
        kd_log(g, KD_LK_PLAIN, "All quiet. Press C to regroup.");
    }
}

// The reason an actor is refused; a held key that keeps asking is answered
// once, not once a frame.
void refuse_actor(Game *g, const char *text) {
    const LogLine *last = kd_log_line(g, 0);
    if (!last || strcmp(last->text, text) != 0) kd_log_text(g, KD_LK_PLAIN, text);
}

// Whether the action's actor may act now; a refusal says why. Out of combat any
// member of the party may act (hand things over, change clothes, look about);
// in combat mode only the member whose action is awaited. A Pass by the leader
// is always taken, so a party whose members all lie asleep or stunned still
// lets time run on instead of locking up.
bool actor_may_act(Game *g, const Action *a) {
    Entity *awaited = kd_game_actor(g);
    Entity *e = a->actor ? kd_entity_get(g, a->actor) : awaited;
    char text[KD_LOG_TEXT], who[KD_NAME_MAX + 8];
    if (!e || !awaited) {
        refuse_actor(g, "There is nobody to act.");
        return false;
    }
    kd_entity_name_cap(e, who, sizeof who);
    if (!(e->flags & KD_EF_PARTY)) {
        snprintf(text, sizeof text, "%s is not one of your party.", who);
        refuse_actor(g, text);
        return false;
    }
    bool leader_pass = a->verb == KD_V_PASS && e == kd_game_leader(g);
    if (g->party.combat && e != awaited && !(leader_pass && !kd_entity_can_act(awaited))) {
        char turn[KD_NAME_MAX + 8];
        kd_entity_name_cap(awaited, turn, sizeof turn);
        snprintf(text, sizeof text, "It is %s's turn to act.", turn);
        refuse_actor(g, text);
        return false;
    }
    if ((e->flags & KD_EF_DEAD) || (!kd_entity_can_act(e) && !leader_pass)) {
        snprintf(text, sizeof text, "%s cannot act now.", who);
        refuse_actor(g, text);
        return false;
    }
    return true;
}

// One action of a being in the round: a delay point is spent instead.
void creature_action(Game *g, Entity *e) {
    if (e->delay > 0) {
        e->delay--;
        return;
    }
    // A beast called to the party's side fights beside it until its service ends.
    if (e->summon_turns > 0 && e->attitude == KD_ATT_FRIENDLY) kd_companion_act(g, e);
    else kd_creature_act(g, e);
}

}  // namespace

// ------------------------------------------------------------ actions

Action kd_action(int verb) {
    Action a = {};
    a.verb = (uint8_t)verb;
    a.slot = -1;
    a.other = -1;
    a.ground = -1;
    return a;
}

Action kd_action_move(int dx, int dy) {
    Action a = kd_action(KD_V_MOVE);
    a.dx = (int8_t)dx;
    a.dy = (int8_t)dy;
    return a;
}

Action kd_action_at(int verb, kd_pos target) {
    Action a = kd_action(verb);
    a.target = target;
    return a;
}

int kd_result_free_or_turn(const Game *g) { return g && g->party.combat ? KD_R_TURN : KD_R_FREE; }

int kd_verb_run(Game *g, Entity *e, Action *a) {
    if (!g || !e || !a || a->verb < 1 || a->verb >= KD_V_COUNT) return KD_R_REFUSED;
    return verb_handlers[a->verb](g, e, a);
}

int kd_game_act(Game *g, Action *a) {
    if (!g || !a || g->game_over || g->talk.active) return KD_R_REFUSED;
    if (a->verb < 1 || a->verb >= KD_V_COUNT) return KD_R_REFUSED;
    if (!actor_may_act(g, a)) return KD_R_REFUSED;
    Entity *e = a->actor ? kd_entity_get(g, a->actor) : kd_game_actor(g);
    KdRecEntry rec = kd_record_action(a);
    kd_record_put(g, &rec, 1);
    KdRecGuard guard(g);
    g->act_count++;
    a->actor = kd_entity_id(g, e);
    int r = verb_handlers[a->verb](g, e, a);
    if (r == KD_R_NOT_MINE) r = KD_R_REFUSED;
    if (r == KD_R_TURN) kd_world_turn(g);
    if (r != KD_R_REFUSED) {
        kd_skills_after_action(g);
        kd_story_check(g);
    }
    return r;
}

// ------------------------------------------------------------ the world's turn

void kd_world_turn(Game *g) {
    if (!g) return;
    // A swift member acts again before anything else moves, unless its first
    // action left it unable to: then the turn passes on as if it were done.
    if (g->bonus_actions > 0) {
        if (kd_entity_can_act(kd_game_actor(g))) {
            g->bonus_actions--;
            kd_game_update_sight(g);
            return;
        }
        g->bonus_actions = 0;
    }
    for (int pass = 0; pass < WORLD_TURN_PASSES; pass++) {
        if (pass == 0 && combat_turns(g) && party_turns(g, g->party.acting + 1)) return;
        kd_game_round(g);
        if (g->game_over) return;
        if (combat_turns(g)) {
            if (party_turns(g, 0)) return;
            if (combat_turns(g)) {
                g->party.acting = (uint8_t)(g->party.count ? g->party.count - 1 : 0);
                continue;
            }
        }
        if (leader_ready(g)) return;
    }
    g->party.acting = g->party.leader;
}

int kd_entity_actions(Entity *e) {
    if (!kd_entity_can_act(e)) return 0;
    int pool = e->speed_pool + kd_entity_attr(e, KD_ATTR_GRACE);
    if (pool >= 40) {
        e->speed_pool = (uint8_t)(pool - 40);
        return 2;
    }
    e->speed_pool = (uint8_t)pool;
    return 1;
}

void kd_game_round(Game *g) {
    Entity *leader = kd_game_leader(g);
    if (!leader) return;
    g->turn++;
    g->minutes += KD_MINUTES_PER_TURN;
    uint32_t defeats = g->defeats;

    if (!combat_turns(g)) {
        for (int i = 0; i < g->party.count; i++) {
            Entity *m = member_at(g, i);
            if (!m || m == leader || !kd_entity_can_act(m)) continue;
            if (m->delay > 0) m->delay--;
            else kd_party_follow_tactic(g, m);
        }
    }

    // Beings near the leader act, the most graceful first.
    kd_eid order[KD_MAX_ENTS];
    int n = 0;
    int map = leader->map;
    kd_pos at = leader->pos;
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (!e->kind || (e->flags & (KD_EF_PARTY | KD_EF_DEAD)) || e->map != map) continue;
        if (kd_dist(e->pos, at) > ROUND_REACH) continue;
        order[n++] = (kd_eid)i;
    }
    // Insertion keeps equal Grace in id order and needs no scratch memory.
    for (int k = 1; k < n; k++) {
        kd_eid id = order[k];
        int grace = g->ents[id].attr[KD_ATTR_GRACE];
        int j = k;
        for (; j > 0 && g->ents[order[j - 1]].attr[KD_ATTR_GRACE] < grace; j--) order[j] = order[j - 1];
        order[j] = id;
    }
    for (int k = 0; k < n; k++) {
        if (g->defeats != defeats) {
            kd_game_update_sight(g);
            return;
        }
        Entity *e = kd_entity_get(g, order[k]);
        if (!e || (e->flags & (KD_EF_DEAD | KD_EF_PARTY))) continue;
        if (e->flags & KD_EF_SLOW) {
            if (g->turn % 2 == 0 && kd_entity_can_act(e)) creature_action(g, e);
            continue;
        }
        int actions = kd_entity_actions(e);
        for (int j = 0; j < actions; j++) {
            if (!kd_entity_can_act(e) || (e->flags & KD_EF_PARTY)) break;
            creature_action(g, e);
        }
    }

    if (g->defeats == defeats) {
        kd_game_upkeep(g);
        if (g->defeats == defeats) danger_check(g);
    }
    kd_game_update_sight(g);
}

int kd_game_pass_rounds(Game *g, int n) {
    int run = 0;
    while (g && run < n && kd_game_leader(g)) {
        uint32_t defeats = g->defeats;
        kd_game_round(g);
        run++;
        if (g->game_over || g->defeats != defeats || kd_game_enemy_near(g, 12)) break;
    }
    return run;
}

bool kd_game_enemy_near(const Game *g, int radius) {
    const Entity *leader = kd_game_leader(g);
    if (!leader) return false;
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e->map != leader->map || !kd_entity_menaces(e) || !(e->flags & KD_EF_AWARE)) continue;
        if (kd_dist(e->pos, leader->pos) <= radius) return true;
    }
    return false;
}

void kd_game_set_combat(Game *g, bool on) {
    if (!g || (g->party.combat != 0) == on) return;
    g->party.combat = on ? 1 : 0;
    g->party.acting = g->party.leader;
    g->quiet_rounds = 0;
    g->bonus_actions = 0;
    if (g->party.count > 1)
        kd_log(g, KD_LK_SYSTEM, "%s",
               on ? "Combat mode: each companion acts by their tactic." : "Combat mode off: the party follows you.");
    else
        kd_log(g, KD_LK_SYSTEM, "%s",
               on ? "Combat mode: one action per turn. A or a click on a foe attacks; C ends it." : "Combat mode off.");
}

void kd_game_toggle_combat(Game *g) {
    if (!g) return;
    KdRecEntry rec = kd_record_entry(KD_REC_COMBAT);
    kd_record_put(g, &rec, 1);
    KdRecGuard guard(g);
    bool on = !g->party.combat;
    kd_game_set_combat(g, on);
    g->combat_manual = on ? 1 : 0;
}
