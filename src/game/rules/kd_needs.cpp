// Needs and statuses, run once a round in the upkeep; and the harm and
// healing they deal: damage, a member falling, death and what it leaves
// behind, the party's defeat, getting well.
#include "rules/kd_needs.h"
#include "rules/kd_action.h"
#include "rules/kd_behave.h"
#include "rules/kd_combat.h"
#include "rules/kd_inventory.h"
#include "rules/kd_party.h"
#include "rules/kd_move.h"
#include "rules/kd_growth.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_dress.h"
#include <cstring>

namespace {

// NAME_BUF sizes the name buffers below; XP_REACH is how close a member must be to a death to
// share its experience, UPKEEP_REACH how close to the leader a non-member must be for its cooldown
// and statuses to run, and DEFEAT_ROOM the wider radius tried when the hearth is crowded.
enum { NAME_BUF = KD_NAME_MAX + 8, XP_REACH = 12, UPKEEP_REACH = 24, DEFEAT_ROOM = 24 };

bool is_member(const Entity *e) { return e && (e->flags & KD_EF_PARTY); }
// A member at zero hit points carries this status instead of dying, and damage passes over anyone
// who has it.
bool fallen(const Entity *e) { return kd_entity_has_status(e, KD_ST_FALLEN); }

// A kill shared out among the members near it; the killer takes a quarter more.
void share_kill(Game *g, const Entity *dead, const Entity *killer) {
    // A dead being with no creature entry, or one worth no experience, gives nothing.
    const CreatureDef *d = kd_creature_def(dead->creature);
    int xp = d ? d->xp : 0;
    if (xp <= 0) return;
    bool any = false;
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        // Members on another map, members who have fallen, and members more than XP_REACH away get
        // no share.
        if (!m || m->map != dead->map || fallen(m) || kd_dist(m->pos, dead->pos) > XP_REACH) continue;
        // With a base of 10, the killer gets 10 + 10/4 = 12 and every other member in reach gets
        // 10; when the killer is null, as with poison, nobody gets the extra.
        kd_party_gain_xp(g, m == killer ? xp + xp / 4 : xp, m);
        any = true;
    }
    // The line reports the base amount, not the killer's larger share.
    if (any) kd_log(g, KD_LK_GOOD, "The party gains %d experience.", xp);
}

// Only the hunt state drops back to idle; any other ai_state is left as it is.
void forget(Entity *e) {
    e->flags &= (uint16_t)~KD_EF_AWARE;
    if (e->ai_state == KD_AIS_HUNT) e->ai_state = KD_AIS_IDLE;
    e->target = KD_EID_NONE;
}

}  // namespace


// ------------------------------------------------------------ harm and healing

void kd_entity_damage(Game *g, Entity *e, int amount, Entity *attacker) {
    // Nothing happens on zero or negative amounts, or to the dead or the fallen, so a fallen
    // member cannot be struck again and has its statuses cleared a second time.
    if (!g || !e || !e->kind || amount <= 0 || (e->flags & KD_EF_DEAD) || fallen(e)) return;
    // The floor keeps the subtraction inside int16_t, since hp can sink far below zero before it
    // is reset.
    e->hp = (int16_t)kd_max(-30000, e->hp - amount);
    kd_entity_clear_status(e, KD_ST_ASLEEP);
    bool member = is_member(e);
    bool ally_blow = attacker && kd_entity_is_ally(attacker);
    // A blow from an ally wakes and turns the victim even if it survives: it is provoked unless it
    // is already hostile and not calmed, and its ai_state is raised to hunt if it sits below that.
    if (ally_blow && !member) {
        if (e->attitude != KD_ATT_HOSTILE || kd_entity_has_status(e, KD_ST_CALMED)) kd_entity_provoke(g, e);
        e->flags |= KD_EF_AWARE;
        if (e->ai_state < KD_AIS_HUNT) e->ai_state = KD_AIS_HUNT;
    }
    if (e->hp > 0) return;
    // A member never dies here; at zero or less it falls and waits for healing.
    if (member) {
        kd_entity_fall(g, e);
        return;
    }
    e->hp = 0;
    char who[NAME_BUF];
    kd_entity_name_cap(e, who, sizeof who);
    // A being with this flag collapses for 60 rounds instead of dying; kd_entity_status_tick
    // counts that down and stands it up at half its hit points.
    if (e->flags & KD_EF_YIELDS) {
        kd_entity_add_status(e, KD_ST_FALLEN, 60);
        kd_log(g, KD_LK_COMBAT, "%s collapses.", who);
        return;
    }
    // The id is taken before the death is handled, because the event, the fire target check and
    // share_kill all need it.
    kd_eid id = kd_entity_id(g, e);
    e->flags |= KD_EF_DEAD;
    e->flags &= (uint16_t)~KD_EF_AWARE;
    kd_log(g, KD_LK_COMBAT, "%s %s.", who, e->kind == KD_ENT_PERSON ? "is slain" : "dies");
    kd_event_push(g, KD_EV_DEATH, e->map, e->pos, e->pos, id, KD_SND_FALL);
    kd_entity_drop_belongings(g, e);
    // Only a person slain by an ally costs reputation with its people; a death from any other
    // cause does not.
    if (ally_blow && e->kind == KD_ENT_PERSON && e->people) kd_reputation_add(g, e->people, -60);
    if (g->fire_target == id) g->fire_target = KD_EID_NONE;
    // A foe's blow earns the party nothing; poison, fire and the ground do.
    if (attacker && !ally_blow) return;
    share_kill(g, e, attacker);
}

// Healing does nothing to the dead or for amounts of zero or less, but it does reach the fallen.
void kd_entity_heal(Game *g, Entity *e, int amount) {
    if (!g || !e || !e->kind || amount <= 0 || (e->flags & KD_EF_DEAD)) return;
    // A fallen being first rises at zero, so the heal below counts from there; healing a fallen
    // member by 1 leaves it at 1 hit point.
    if (fallen(e)) {
        kd_entity_clear_status(e, KD_ST_FALLEN);
        e->hp = 0;
        e->quiet_turns = 0;
        if (e->name[0]) kd_log(g, KD_LK_GOOD, "%s stirs and gets up.", e->name);
        kd_party_stands_again(g, e);
    }
    // The event carries the amount actually restored; at 18 of 20 a heal of 5 sets hp to 20 and
    // reports 2.
    int before = e->hp;
    int hp = kd_min(e->hp_max, e->hp + amount);
    e->hp = (int16_t)kd_max(1, hp);
    kd_entity_clear_status(e, KD_ST_BLEEDING);
    kd_event_push(g, KD_EV_HEAL, e->map, e->pos, e->pos, e->hp - before, KD_SND_NONE);
}

// The order of steps matters: statuses are cleared, then experience is lost, then the party is
// searched for a member still standing, and only then does the party either lose or get a new
// leader.
void kd_entity_fall(Game *g, Entity *e) {
    if (!g || !e) return;
    // Sickness and hunger outlast a fall; every other status, burning and poison among them, is
    // cleared.
    const uint32_t keep = KD_ST_BIT(KD_ST_SICK) | KD_ST_BIT(KD_ST_HUNGRY) | KD_ST_BIT(KD_ST_STARVING);
    for (int s = 0; s < KD_STATUS_COUNT; s++)
        if (!(keep & KD_ST_BIT(s))) kd_entity_clear_status(e, s);
    e->hp = 0;
    // The fall is given no duration, so it lasts until kd_entity_heal lifts it.
    kd_entity_add_status(e, KD_ST_FALLEN, 0);
    e->quiet_turns = 0;
    e->delay = 0;
    // Falling costs a little experience, never below the level already reached.
    uint32_t need = kd_entity_xp_needed(e->level), loss = 5u * e->level;
    // At level 3 the loss is 15: an xp of need + 20 drops to need + 5, and need + 10 drops to
    // need.
    if (e->xp >= need + loss) e->xp -= loss;
    else if (e->xp > need) e->xp = need;
    char who[NAME_BUF];
    kd_entity_name_cap(e, who, sizeof who);
    kd_log(g, KD_LK_DANGER, "%s falls!", who);
    kd_event_sound(g, KD_SND_FALL);
    // idx is the fallen member's slot; standing is the first other member on the same map who is
    // still up. Members on other maps do not count.
    int idx = -1, standing = -1;
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        if (m == e) idx = i;
        else if (standing < 0 && m && m->map == e->map && !fallen(m)) standing = i;
    }
    // When nobody on this map still stands, the whole party is taken back to the hearth.
    if (standing < 0) {
        kd_game_defeat(g);
        return;
    }
    // solo is cleared so that the new leader's followers come along again.
    if (idx >= 0 && idx == g->party.leader) {
        Party *p = &g->party;
        p->leader = (uint8_t)standing;
        p->solo = 0;
        // acting is moved when it points at the fallen member or past the end of the party.
        if (p->acting == idx || p->acting >= p->count) p->acting = (uint8_t)standing;
        Entity *lead = kd_entity_get(g, p->member[standing]);
        kd_entity_name_cap(lead, who, sizeof who);
        kd_log(g, KD_LK_SYSTEM, "%s takes the lead.", who);
    }
}

// The party wakes at the start map and tile unless a hearth has been set on a map that exists.
void kd_game_defeat(Game *g) {
    Entity *leader = kd_game_leader(g);
    if (!g || !leader) return;
    int map = kd_start_map;
    kd_pos dest = kd_start_pos;
    if (g->hearth_set && g->hearth_map < g->world.count) {
        map = g->hearth_map;
        dest = g->hearth_pos;
    }
    kd_log(g, KD_LK_DANGER, "Everything goes dark...");
    kd_log(g, KD_LK_PLAIN, "Hands lift you. Smoke. A healer's song.");
    kd_pos old = leader->pos;
    // Every member is first taken off the board, so that their old places on the hearth map do not
    // count as taken while the free tiles are searched.
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        if (m) m->pos = kd_pos_nowhere();
    }
    // Members are placed one at a time, so each later member avoids the tiles taken by those
    // before it; if no free tile lies within 6 or within DEFEAT_ROOM, the member is put on the
    // hearth tile itself.
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        if (!m) continue;
        kd_pos p;
        m->map = (uint8_t)map;
        // The hearth is seldom crowded; when it is, the party wakes a little further off.
        if (!kd_map_find_free(g, map, kd_pos_x(dest), kd_pos_y(dest), m, 6, &p) &&
            !kd_map_find_free(g, map, kd_pos_x(dest), kd_pos_y(dest), m, DEFEAT_ROOM, &p))
            p = dest;
        m->pos = m->prev = m->anchor = p;
        m->move_stamp = g->act_count;
        m->status = 0;
        memset(m->status_turns, 0, sizeof m->status_turns);
        m->delay = 0;
        m->quiet_turns = 0;
        // A member with hp_max 15 wakes with 7, and one with hp_max 1 wakes with 1.
        m->hp = (int16_t)kd_max(1, m->hp_max / 2);
        // Hunger above 23 is set back to 12; at 23 or below it is kept.
        if (m->hunger > 23) m->hunger = 12;
        for (InvSlot &s : m->inv) {
            const ItemDef *d = kd_item_def(s.item);
            if (!d || d->kind != KD_IK_FOOD) continue;
            // Every food stack is halved, rounding down: 3 becomes 1, and 1 becomes 0, which
            // empties the slot.
            s.count = (uint16_t)(s.count / 2);
            if (s.count == 0) s.item = 0;
        }
    }
    // Every being outside the party loses track of the party, so nobody is still hunting it at the
    // hearth.
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (e->kind && !(e->flags & KD_EF_PARTY)) forget(e);
    }
    // The defeat counter is raised so that kd_game_upkeep can see a defeat happened during its
    // round.
    g->minutes += 720;
    g->turn += 360;
    g->defeats++;
    Party *p = &g->party;
    // Slot 0 becomes leader and acting member, so kd_game_leader now returns member 0.
    p->leader = p->acting = 0;
    p->solo = p->combat = 0;
    g->bonus_actions = 0;
    g->quiet_rounds = 0;
    kd_reputation_add(g, KD_P_STONEFOLK, -2);
    Entity *lead = kd_game_leader(g);
    // The map event runs from where the old leader stood to the new leader's tile.
    kd_event_push(g, KD_EV_MAP, map, old, lead ? lead->pos : dest, 0, KD_SND_MAP);
    kd_log(g, KD_LK_PLAIN, "You wake by the hearth, sore and hungry. Half a day has gone.");
    kd_game_update_sight(g);
}

// Members are never provoked.
void kd_entity_provoke(Game *g, Entity *e) {
    if (!g || !e || !e->kind || is_member(e)) return;
    bool was_hostile = e->attitude == KD_ATT_HOSTILE;
    e->flags |= KD_EF_AWARE;
    e->attitude = KD_ATT_HOSTILE;
    e->ai_state = KD_AIS_HUNT;
    // With no free tile to come out onto it stays hidden until there is one.
    kd_creature_unhide(g, e);
    e->quiet_turns = 0;
    kd_entity_clear_status(e, KD_ST_CALMED);
    // Someone already hostile is stirred up again but raises no alarm; only the first turn against
    // the party spreads.
    if (was_hostile) return;
    // Persons of the same people on the same map, within 24 tiles, turn hostile too, if they are
    // not dead and not in the party.
    if (e->kind == KD_ENT_PERSON && e->people) {
        kd_reputation_add(g, e->people, -40);
        char who[NAME_BUF];
        kd_entity_name_cap(e, who, sizeof who);
        kd_log(g, KD_LK_DANGER, "%s cries out. The people here turn on you!", who);
        for (int i = 1; i < g->ent_count; i++) {
            Entity *o = &g->ents[i];
            if (o == e || !o->kind || o->kind != KD_ENT_PERSON || o->people != e->people) continue;
            if ((o->flags & (KD_EF_PARTY | KD_EF_DEAD)) || o->map != e->map || kd_dist(o->pos, e->pos) > 24) continue;
            o->attitude = KD_ATT_HOSTILE;
            o->flags |= KD_EF_AWARE;
            o->ai_state = KD_AIS_HUNT;
        }
        return;
    }
    // A herd beast scares the others of its kind within 12 tiles for 10 rounds, but does not make
    // them hostile.
    if (e->kind == KD_ENT_CREATURE && e->behave == KD_BH_HERD) {
        for (int i = 1; i < g->ent_count; i++) {
            Entity *o = &g->ents[i];
            if (o == e || !o->kind || o->creature != e->creature || (o->flags & KD_EF_DEAD)) continue;
            if (o->map != e->map || kd_dist(o->pos, e->pos) > 12) continue;
            kd_entity_add_status(o, KD_ST_FRIGHTENED, 10);
        }
    }
}

void kd_entity_drop_belongings(Game *g, Entity *e) {
    KD_ASSERT(g && e);
    // Things fall where they can be picked up again: beside a body in deep water, not under it.
    kd_pos spot = kd_combat_drop_spot(g, e->map, e->pos);
    // Loot is rolled for creatures, and for any being whose npc is 0.
    if (e->kind == KD_ENT_CREATURE || e->npc == 0) {
        const CreatureDef *d = kd_creature_def(e->creature);
        for (int k = 0; d && k < 4; k++) {
            const CreatureLoot *l = &d->loot[k];
            if (!kd_item_valid(l->item) || !kd_rng_chance(&g->rng, l->percent)) continue;
            // The count is kept at 1 or more, and the upper bound is never below the lower one; a
            // loot entry with min 0 and max 0 drops exactly 1.
            int lo = kd_max(1, l->min), hi = kd_max(lo, l->max);
            kd_ground_add(g, e->map, spot, l->item, kd_rng_range(&g->rng, lo, hi), 0);
        }
    }
    // What finds no room on the ground stays with the remains rather than vanish.
    for (InvSlot &s : e->inv) {
        // A slot is emptied when it was already empty or invalid, or when the ground took its
        // items; a stack the ground refused stays in the slot.
        if (!kd_item_valid(s.item) || s.count == 0 || kd_ground_add(g, e->map, spot, s.item, s.count, 0) >= 0) {
            s.item = 0;
            s.count = 0;
        }
    }
    for (int k = 0; k < KD_SLOT_COUNT; k++) {
        uint16_t w = e->equip[k];
        // If the ground refuses an equipped item and kd_inv_add then returns 0, the slot is left
        // as it is; in every other case the slot and its dye are cleared.
        if (kd_item_valid(w) && kd_ground_add(g, e->map, spot, w, 1, 0) < 0 && kd_inv_add(e, w, 1) == 0) continue;
        e->equip[k] = 0;
        e->dye[k] = 0;
    }
    e->light_turns = 0;
}

// ------------------------------------------------------------ the upkeep

void kd_game_upkeep(Game *g) {
    KD_ASSERT(g);
    // kd_entity_needs can lead to kd_game_defeat; once the counter changes, the round stops at
    // once, and the rest of the party and the other beings are not ticked this round.
    uint32_t defeats = g->defeats;
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        if (m) kd_entity_needs(g, m);
        if (g->defeats != defeats) return;
    }
    const Entity *leader = kd_game_leader(g);
    if (leader) {
        int map = leader->map;
        kd_pos at = leader->pos;
        for (int i = 1; i < g->ent_count; i++) {
            Entity *e = &g->ents[i];
            if (!e->kind || (e->flags & (KD_EF_DEAD | KD_EF_PARTY))) continue;
            // Beings far off are frozen in time, but a called beast's service
            // runs out wherever the party left it.
            if (e->map == map && kd_dist(e->pos, at) <= UPKEEP_REACH) {
                kd_tick_down(&e->cooldown);
                if (e->status) kd_entity_status_tick(g, e, 1);
            }
            // The leader's map is passed so that a departure message is shown only where the party
            // is.
            kd_entity_service_tick(g, e, 1, map);
        }
    }
    // The sense counter and encounters run even when there is no leader.
    kd_tick_down(&g->sense_turns);
    kd_encounter_tick(g);
}

void kd_entity_needs(Game *g, Entity *e) {
    if (!g || !e || !e->kind) return;
    bool down = fallen(e);
    char who[NAME_BUF];
    kd_entity_name_cap(e, who, sizeof who);
    kd_entity_effects_tick(g, e, 1);
    // Hunger rises once every KD_HUNGER_ROUNDS turns and stops at 65535. Starving is checked
    // first, so a starving being never gains Hungry as well.
    if (g->turn % KD_HUNGER_ROUNDS == 0) {
        if (e->hunger < 65535) e->hunger++;
        if (e->hunger >= KD_STARVING_AT) {
            if (!kd_entity_has_status(e, KD_ST_STARVING)) {
                kd_entity_add_status(e, KD_ST_STARVING, 0);
                kd_log(g, KD_LK_DANGER, "%s is starving.", who);
            }
        } else if (e->hunger >= KD_HUNGRY_AT) {
            if (!kd_entity_has_status(e, KD_ST_HUNGRY) && !kd_entity_has_status(e, KD_ST_STARVING)) {
                kd_entity_add_status(e, KD_ST_HUNGRY, 0);
                kd_log(g, KD_LK_DANGER, "%s is hungry.", who);
            }
        }
    }
    // Starving wears a body down by the hour, but never takes the last breath.
    if (g->turn % 30 == 0 && kd_entity_has_status(e, KD_ST_STARVING) && !down && e->hp > 1) e->hp--;
    if (!down) {
        const uint32_t no_mend = KD_ST_BIT(KD_ST_SICK) | KD_ST_BIT(KD_ST_HUNGRY) | KD_ST_BIT(KD_ST_STARVING);
        // A standing being that is not sick, hungry or starving regains 1 hit point every 60
        // turns.
        if (g->turn % 60 == 0 && !(e->status & no_mend) && e->hp < e->hp_max) e->hp++;
        if ((e->flags & KD_EF_CALLER) && g->turn % 30 == 0 && e->fp < e->fp_max) e->fp++;
        kd_entity_status_tick(g, e, 1);
        return;
    }
    // A fallen member's statuses do not tick. With an enemy within 12 tiles its count of quiet
    // turns restarts.
    if (kd_game_enemy_near(g, 12)) {
        e->quiet_turns = 0;
        return;
    }
    // After 30 quiet rounds in a row, a heal of 1 stands the member up with 1 hit point.
    if (++e->quiet_turns >= 30) {
        kd_entity_heal(g, e, 1);
        e->quiet_turns = 0;
    }
}

void kd_entity_effects_tick(Game *g, Entity *e, int rounds) {
    if (!g || !e || !e->kind || rounds <= 0) return;
    // run_down lowers a counter by rounds, stopping at 0, and reports true only when it goes from
    // positive to zero: 3 with 5 rounds gives 0 and true, while 0 gives false.
    auto run_down = [rounds](uint16_t *v) {
        bool was = *v > 0;
        *v = (uint16_t)(*v > rounds ? *v - rounds : 0);
        return was && *v == 0;
    };
    char who[NAME_BUF];
    kd_entity_name_cap(e, who, sizeof who);
    run_down(&e->cooldown);
    run_down(&e->glow_turns);
    run_down(&e->hawk_turns);
    run_down(&e->balm_turns);
    if (run_down(&e->paint_turns)) {
        if (e->paint) kd_log(g, KD_LK_PLAIN, "%s's %s has worn off.", who, kd_paint_name(e->paint));
        e->paint = 0;
    }
    if (run_down(&e->light_turns)) {
        const ItemDef *held = kd_item_def(e->equip[KD_SLOT_OFF]);
        // When the light runs out, the off-hand item is removed only if it gives light. The
        // message is logged even when no light is held.
        if (held && held->light > 0) e->equip[KD_SLOT_OFF] = 0;
        kd_log(g, KD_LK_PLAIN, "%s's torch gutters and goes out.", who);
    }
}

bool kd_entity_service_tick(Game *g, Entity *e, int rounds, int party_map) {
    // Only beings with a service counter running are handled; the function returns true just when
    // the being was removed.
    if (!g || !e || !e->kind || e->summon_turns == 0 || rounds <= 0) return false;
    e->summon_turns = (uint16_t)(e->summon_turns > rounds ? e->summon_turns - rounds : 0);
    if (e->summon_turns > 0) return false;
    // The name is taken in lower case because it falls in the middle of the sentence.
    if (e->map == party_map) {
        char who[NAME_BUF];
        kd_entity_name(e, who, sizeof who);
        kd_log(g, KD_LK_PLAIN, "Its service done, %s slips away.", who);
    }
    kd_entity_remove(g, kd_entity_id(g, e));
    return true;
}

void kd_entity_status_tick(Game *g, Entity *e, int rounds) {
    KD_ASSERT(g && e);
    char who[NAME_BUF];
    for (int r = 0; r < rounds; r++) {
        // The loop stops once the being is gone, dead or free of all statuses, since damage can
        // kill it partway through.
        if (!e->kind || (e->flags & KD_EF_DEAD) || !e->status) return;
        for (int s = 0; s < KD_STATUS_COUNT; s++) {
            if (!kd_entity_has_status(e, s)) continue;
            bool member = is_member(e);
            // A status with no countdown is timed by the game turn instead, so poison with no
            // countdown still hurts on every fifth turn.
            uint32_t c = e->status_turns[s] ? e->status_turns[s] : (uint32_t)r + g->turn;
            switch (s) {
            case KD_ST_POISONED:
                // Poison weakens a member but never kills one.
                if (c % 5 == 0) kd_entity_damage(g, e, member && e->hp <= 1 ? 0 : 1, nullptr);
                break;
            case KD_ST_BLEEDING:
                if (c % 2 == 0) kd_entity_damage(g, e, 1, nullptr);
                break;
            case KD_ST_BURNING:
                kd_entity_damage(g, e, 3, nullptr);
                break;
            case KD_ST_SNARED:
                if (kd_rng_range(&g->rng, 1, 100) <= 4 * kd_entity_attr(e, KD_ATTR_MIGHT)) {
                    kd_entity_clear_status(e, KD_ST_SNARED);
                    if (member) {
                        kd_entity_name_cap(e, who, sizeof who);
                        kd_log(g, KD_LK_PLAIN, "%s tears free.", who);
                    }
                }
                break;
            default:
                break;
            }
            // After the effect runs, the status is checked again, since damage or a roll may have
            // cleared it.
            if (!e->kind || (e->flags & KD_EF_DEAD)) return;
            if (!kd_entity_has_status(e, s)) continue;
            // A being outside the party that has a countdown stands up at half its hit points when
            // the countdown ends; a member's fall is never counted down.
            if (s == KD_ST_FALLEN) {
                if (!is_member(e) && e->status_turns[s] > 0 && --e->status_turns[s] == 0) {
                    kd_entity_clear_status(e, KD_ST_FALLEN);
                    e->hp = (int16_t)kd_max(1, e->hp_max / 2);
                }
                continue;
            }
            // Poison with 7 rounds left hurts only when the count reads 5, then ends after the
            // round that reads 1; a countdown of 0 lasts until something clears it.
            if (e->status_turns[s] == 0 || --e->status_turns[s] > 0) continue;
            kd_entity_clear_status(e, s);
            // The end of hunger or starving is not reported here.
            if (is_member(e) && s != KD_ST_HUNGRY && s != KD_ST_STARVING) {
                kd_entity_name_cap(e, who, sizeof who);
                kd_log(g, KD_LK_PLAIN, "%s is no longer %s.", who, kd_status_names[s]);
            }
        }
    }
}

// Each meal an item gives takes 3 off hunger, never below 0: hunger 20 with a 4-meal item becomes
// 8. An unknown item leaves hunger as it was.
uint16_t kd_hunger_after_meal(uint16_t hunger, int item) {
    const ItemDef *d = kd_item_def(item);
    return d ? (uint16_t)kd_max(0, (int)hunger - 3 * d->meals) : hunger;
}

void kd_entity_eat(Game *g, Entity *e, int item) {
    const ItemDef *d = kd_item_def(item);
    if (!g || !e || !d) return;
    e->hunger = kd_hunger_after_meal(e->hunger, item);
    // Above the hungry line the being is marked Hungry again unless it is still starving.
    if (e->hunger < KD_STARVING_AT) kd_entity_clear_status(e, KD_ST_STARVING);
    if (e->hunger < KD_HUNGRY_AT) kd_entity_clear_status(e, KD_ST_HUNGRY);
    else if (!kd_entity_has_status(e, KD_ST_STARVING)) kd_entity_add_status(e, KD_ST_HUNGRY, 0);
    // Any item whose key starts with "raw" has a 1 in 4 chance to make the eater sick for 200
    // turns, and while sick, kd_entity_needs gives no slow healing.
    if (strncmp(d->key, "raw", 3) == 0 && kd_rng_chance(&g->rng, 25)) {
        kd_entity_add_status(e, KD_ST_SICK, 200);
        if (e->name[0]) kd_log(g, KD_LK_DANGER, "The raw food sits badly. %s feels sick.", e->name);
    }
}
