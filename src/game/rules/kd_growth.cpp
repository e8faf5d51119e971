/*
 * Tracks experience and turns it into levels: kd_party_gain_xp adds experience and announces
 * members who have just become ready to level, kd_party_grow raises each ready member who has not
 * fallen by one level at the end of a rest, and kd_game_spend_attr_point lets the hero spend the
 * points that growth hands out. Companions grow an attribute by their definition's growth string,
 * while the hero gains a point and a level-up request to the interface. After any attribute change
 * the maxima are recomputed through kd_entity_refresh_maxima.
 */
#include "core/kd_record.h"
#include "rules/kd_growth.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "content/kd_creatures.h"
#include "content/kd_people.h"
#include <cstring>

const char *const kd_attr_names[3] = {"Might", "Grace", "Wits"};

namespace {

enum { NAME_BUF = KD_NAME_MAX + 8 };

bool fallen(const Entity *e) { return kd_entity_has_status(e, KD_ST_FALLEN); }

// Asks the interface to open the level-up choice for e; one request and one entity id are held at
// a time, so a later request replaces an earlier one.
void post_level_up(Game *g, const Entity *e) {
    g->ui_request = KD_UIREQ_LEVEL_UP;
    g->ui_who = kd_entity_id(g, e);
}

// Growth stops at KD_ATTR_GROW_MAX; an attribute already at the cap simply does not grow that
// level.
void grow_attr(Entity *e, int a) {
    if (e->attr[a] < KD_ATTR_GROW_MAX) e->attr[a]++;
}

}  // namespace

bool kd_entity_will_level(const Entity *e) {
    return e && (e->flags & KD_EF_PARTY) && e->level >= 1 && e->level < KD_LEVEL_MAX &&
           e->xp >= kd_entity_xp_needed(e->level + 1);
}

int kd_entity_fp_max(const Entity *e) {
    if (!e || !(e->flags & KD_EF_CALLER)) return 0;
    return 2 * e->level + e->attr[KD_ATTR_WITS];
}

// Only persons get derived maxima; current hit points and focus are cut down to the new maxima but
// never raised here, which callers do themselves.
void kd_entity_refresh_maxima(Entity *e) {
    if (!e || e->kind != KD_ENT_PERSON) return;
    e->hp_max = (int16_t)kd_entity_hp_max(e);
    e->fp_max = (int16_t)kd_entity_fp_max(e);
    if (e->hp > e->hp_max) e->hp = e->hp_max;
    if (e->fp > e->fp_max) e->fp = e->fp_max;
}

void kd_party_gain_xp(Game *g, int amount, Entity *only) {
    if (!g || amount <= 0) return;
    bool any = false;
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        if (!m || (only && m != only)) continue;
        bool before = kd_entity_will_level(m);
        // Summed in 64 bits and held at the 32-bit ceiling, so a large award cannot wrap
        // experience back to a small number.
        uint64_t xp = (uint64_t)m->xp + (uint64_t)amount;
        m->xp = xp > 0xffffffffu ? 0xffffffffu : (uint32_t)xp;
        any = true;
        // The rest reminder is logged only on the award that first makes the member ready, not on
        // every award after it.
        if (!before && kd_entity_will_level(m)) {
            char who[NAME_BUF];
            kd_entity_name_cap(m, who, sizeof who);
            kd_log(g, KD_LK_GOOD, "%s has learned much. Rest to grow stronger.", who);
        }
    }
    // With only set, the caller writes the party-wide line, so it is skipped here.
    if (any && !only) kd_log(g, KD_LK_GOOD, "The party gains %d experience.", amount);
}

int kd_party_grow(Game *g) {
    if (!g) return 0;
    int grew = 0;
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        // Fallen members keep their experience and can grow at a later rest.
        if (!m || !kd_entity_will_level(m) || fallen(m)) continue;
        m->level++;
        const NpcDef *nd = kd_npc_def(m->npc);
        if (m->npc == KD_N_HERO) {
            if (m->attr_points < 255) m->attr_points++;
            post_level_up(g, m);
        } else if (nd && nd->growth && nd->growth[0]) {
            size_t len = strlen(nd->growth);
            // The level was just raised, so it is at least 2 and the index starts at 0: with
            // growth "MGW", reaching level 2 grows Might, 3 Grace, 4 Wits, 5 Might again. Any
            // letter other than G or W counts as Might.
            char c = nd->growth[(size_t)(m->level - 2) % len];
            grow_attr(m, c == 'G' ? KD_ATTR_GRACE : c == 'W' ? KD_ATTR_WITS : KD_ATTR_MIGHT);
        } else {
            grow_attr(m, KD_ATTR_MIGHT);
        }
        // Maxima are recomputed after growth and then both pools are filled, so growing a level is
        // also a full heal.
        kd_entity_refresh_maxima(m);
        m->hp = m->hp_max;
        m->fp = m->fp_max;
        char who[NAME_BUF];
        kd_entity_name_cap(m, who, sizeof who);
        kd_log(g, KD_LK_GOOD, "%s wakes stronger. (Level %d)", who, m->level);
        kd_event_push(g, KD_EV_HEAL, m->map, m->pos, m->pos, 0, KD_SND_NONE);
        grew++;
    }
    if (grew) kd_event_sound(g, KD_SND_STRONGER);
    return grew;
}

bool kd_game_spend_attr_point(Game *g, kd_eid eid, int attr) {
    KdRecEntry rec = kd_record_entry(KD_REC_ATTR, (uint8_t)attr, eid);
    // Only attributes 0..2 are written to the record, and the entry is made before the checks
    // below.
    if (attr >= 0 && attr <= 2) kd_record_put(g, &rec, 1);
    KdRecGuard guard(g);
    Entity *e = kd_entity_get(g, eid);
    if (!g || !e || !e->kind || e->attr_points == 0 || attr < 0 || attr > 2) return false;
    char who[NAME_BUF];
    kd_entity_name_cap(e, who, sizeof who);
    if (e->attr[attr] >= KD_ATTR_GROW_MAX) {
        kd_log(g, KD_LK_PLAIN, "%s cannot grow any further.", kd_attr_names[attr]);
        return false;
    }
    e->attr[attr]++;
    e->attr_points--;
    // Hit points rise by as much as the maximum rose, capped at it; a fallen hero gains only the
    // higher maximum. E.g. a maximum going from 20 to 23 takes hp 12 to 15.
    int hp_before = e->hp_max;
    kd_entity_refresh_maxima(e);
    int rose = e->hp_max - hp_before;
    if (rose > 0 && !fallen(e)) e->hp = (int16_t)(e->hp + rose > e->hp_max ? e->hp_max : e->hp + rose);
    kd_log(g, KD_LK_GOOD, "%s: %s is now %d.", who, kd_attr_names[attr], e->attr[attr]);
    // While points remain, the level-up choice is requested again, so the hero can spend them one
    // after another.
    if (e->attr_points > 0) post_level_up(g, e);
    return true;
}
