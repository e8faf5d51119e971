// Cinder Court: whose alarm it is, Hesk's truce, the bar of the gate, and the
// court that stands down once the gate is opened from inside.
#include "kd_selftest.h"
#include "kd_selftest_story.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_newgame.h"
#include "content/kd_creatures.h"
#include "content/kd_people.h"
#include "content/kd_story_data.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include <cstring>

namespace {

kd_pos P(int x, int y) { return kd_pos_make(x, y); }

bool ashen(const Entity *e) {
    return e->kind == KD_ENT_CREATURE && !(e->flags & KD_EF_DEAD) && e->creature >= KD_C_ASHEN_RAIDER &&
           e->creature <= KD_C_EMBER_CALLER;
}

bool in_court(const Entity *e) {
    int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
    return e->map == KD_MAP_OVERWORLD && x >= 104 && x <= 132 && y >= 36 && y <= 58;
}

int hostile_guards(const Game *g) {
    int n = 0;
    for (int i = 1; i < g->ent_count; i++)
        if (ashen(&g->ents[i]) && in_court(&g->ents[i]) && g->ents[i].attitude == KD_ATT_HOSTILE) n++;
    return n;
}

Entity *a_guard(Game *g) {
    for (int i = 1; i < g->ent_count; i++)
        if (ashen(&g->ents[i]) && in_court(&g->ents[i])) return &g->ents[i];
    return nullptr;
}

// An Ashen band an encounter brings into the court is not the court's: its
// anger sounds no horn.
void strangers(KdTest *t) {
    Game *g = kd_game_new(24);
    if (!g) return;
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    KD_CHECK(t, kd_map_state(ow, 112, 48) & KD_OS_LOCKED);
    KD_CHECK(t, hostile_guards(g) == 0);
    // Cinder, Irrek's tyrant, is one beast, and it sleeps by the court's tents.
    int cinders = 0;
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind == KD_ENT_CREATURE && g->ents[i].creature == KD_C_CINDER) {
            cinders++;
            KD_CHECK(t, in_court(&g->ents[i]));
        }
    KD_CHECK(t, cinders == 1);
    Entity *band = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_ASHEN_RAIDER, KD_MAP_OVERWORLD, P(124, 55)));
    KD_CHECK(t, band != nullptr);
    if (band) band->attitude = KD_ATT_HOSTILE;
    KD_CHECK(t, kd_sts_act(g, KD_V_PASS, hero->pos) == KD_R_TURN);
    KD_CHECK(t, !kd_flag(g, KD_F_COURT_ATTACKED) && !kd_st_said_lately(g, "A horn blares across Cinder Court. Every ash-browed face turns towards you.", 8));
    kd_game_free(g);
}

// Under Hesk's truce a guard roused by anything but a blow settles again; a
// blow struck at one of them raises the whole court.
void truce(KdTest *t) {
    Game *g = kd_game_new(24);
    if (!g) return;
    kd_game_set_hero(g, false, "Sael");
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    kd_flag_set(g, KD_F_COURT_TRUCE, true);
    kd_sts_act(g, KD_V_PASS, hero->pos);
    Entity *guard = a_guard(g);
    KD_CHECK(t, guard != nullptr);
    if (!guard) {
        kd_game_free(g);
        return;
    }
    guard->attitude = KD_ATT_HOSTILE;  // as a guard that took the runner for an intruder
    guard->ai_state = KD_AIS_HUNT;
    kd_sts_act(g, KD_V_PASS, hero->pos);
    KD_CHECK(t, guard->attitude != KD_ATT_HOSTILE && !kd_flag(g, KD_F_COURT_ATTACKED));
    hero->hp = hero->hp_max = 500;  // the court's answer is not what is tested here
    kd_sts_beside(g, KD_MAP_OVERWORLD, kd_pos_x(guard->pos), kd_pos_y(guard->pos));
    KD_CHECK(t, kd_dist(hero->pos, guard->pos) == 1);
    KD_CHECK(t, kd_sts_act(g, KD_V_ATTACK, guard->pos) == KD_R_TURN);
    KD_CHECK(t, kd_flag(g, KD_F_COURT_ATTACKED));
    KD_CHECK(t, kd_st_said_lately(g, "A horn blares across Cinder Court. Every ash-browed face turns towards you.", 30));
    Entity *hesk = kd_sts_person(g, KD_N_HESK), *nima = kd_sts_person(g, KD_N_NIMA);
    KD_CHECK(t, hesk && hesk->attitude == KD_ATT_HOSTILE && nima && nima->attitude == KD_ATT_HOSTILE);
    int calm = 0;
    for (int i = 1; i < g->ent_count; i++)
        if (ashen(&g->ents[i]) && in_court(&g->ents[i]) && g->ents[i].attitude != KD_ATT_HOSTILE) calm++;
    KD_CHECK(t, calm == 0);
    kd_game_free(g);
}

// The bar falls when nobody standing is left within five tiles of the gate.
void gate(KdTest *t) {
    Game *g = kd_game_new(24);
    if (!g) return;
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    Entity *last = nullptr;
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (!ashen(e) || e->map != KD_MAP_OVERWORLD || kd_dist(e->pos, P(112, 48)) > 5) continue;
        if (!last) last = e;
        else kd_entity_remove(g, (kd_eid)i);
    }
    KD_CHECK(t, last != nullptr);
    kd_sts_act(g, KD_V_PASS, hero->pos);
    KD_CHECK(t, kd_map_state(ow, 112, 48) & KD_OS_LOCKED);
    // A fallen guard holds no bar.
    if (last) {
        kd_entity_place(g, last, P(113, 48));
        kd_entity_add_status(last, KD_ST_FALLEN, 50);
    }
    kd_sts_act(g, KD_V_PASS, hero->pos);
    KD_CHECK(t, !(kd_map_state(ow, 112, 48) & KD_OS_LOCKED));
    KD_CHECK(t, kd_st_said_lately(g, "Nobody is left to hold the bar of the court gate.", 8));
    kd_game_free(g);
}

// Hesk's proof opens the gate: the court and the Ashen camp below stand down.
void opened(KdTest *t) {
    Game *g = kd_game_new(24);
    if (!g) return;
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    Entity *guard = a_guard(g);
    Entity *below = nullptr;
    for (int i = 1; i < g->ent_count; i++)
        if (ashen(&g->ents[i]) && g->ents[i].map == KD_MAP_SLUICE_HALLS && kd_pos_y(g->ents[i].pos) > 20) below = &g->ents[i];
    KD_CHECK(t, guard && below);
    if (below) below->attitude = KD_ATT_HOSTILE;
    kd_flag_set(g, KD_F_COURT_OPEN, true);
    kd_sts_act(g, KD_V_PASS, hero->pos);
    KD_CHECK(t, (kd_map_state(ow, 112, 48) & KD_OS_OPEN) && !(kd_map_state(ow, 112, 48) & KD_OS_LOCKED));
    KD_CHECK(t, below && below->attitude == KD_ATT_NEUTRAL);
    // With the gate open, a guard struck still does not bring the horn: the court is open.
    if (guard) guard->attitude = KD_ATT_HOSTILE;
    kd_sts_act(g, KD_V_PASS, hero->pos);
    KD_CHECK(t, !kd_flag(g, KD_F_COURT_ATTACKED) && guard && guard->attitude == KD_ATT_NEUTRAL);
    kd_game_free(g);
}

}  // namespace

void kd_st_court(KdTest *t) {
    int start = t->failed;
    strangers(t);
    truce(t);
    gate(t);
    opened(t);
    kd_test_group_end(t, "story: Cinder Court guards, gate and the roused court", start);
}
