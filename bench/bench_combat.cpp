// The cost of the fight: one blow resolved by the attack verb, and one whole
// attack action in combat mode (the party's turns and the world round) with
// the party of three against six dire wolves, on the overworld with every
// being of the valley placed.
#include <benchmark/benchmark.h>
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_party.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include <initializer_list>

namespace {

enum { CX = 40, CY = 40, FIELD = 12, TOUGH = 30000 };

// Nobody dies or falls here: every blow lands on a body that outlasts it, and
// the bodies are made whole again after every action.
void toughen(Entity *e) { e->hp = e->hp_max = TOUGH; }

void heal_all(Game *g) {
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind && g->ents[i].hp_max == TOUGH) g->ents[i].hp = TOUGH;
}

// The hero with two companions at (40, 40) in a field of short grass, six
// hostile wolves around them, combat mode on.
Game *fight(Entity **hero_out, Entity **wolf_out) {
    Game *g = kd_game_new(1);
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    for (int y = CY - FIELD; y <= CY + FIELD; y++)
        for (int x = CX - FIELD; x <= CX + FIELD; x++) {
            kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
            kd_map_set_object(m, x, y, KD_O_NONE, 0);
        }
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e->kind && !(e->flags & KD_EF_PARTY) && e->map == KD_MAP_OVERWORLD && kd_dist(e->pos, kd_pos_make(CX, CY)) <= 30)
            kd_entity_remove(g, (kd_eid)i);
    }
    kd_move_party(g, KD_MAP_OVERWORLD, CX, CY);
    Entity *hero = kd_game_leader(g);
    hero->pos = hero->prev = kd_pos_make(CX, CY);
    toughen(hero);
    for (int npc : {KD_N_PELL, KD_N_IBBE}) {
        kd_eid id = kd_entity_spawn_person(g, npc, KD_MAP_OVERWORLD, kd_pos_make(CX, CY + (npc == KD_N_PELL ? 1 : -1)));
        kd_party_add(g, id);
        Entity *c = kd_entity_get(g, id);
        c->tactic = KD_TAC_ASSAULT;
        toughen(c);
    }
    const int wx[6] = {1, 1, 1, -1, -1, -1}, wy[6] = {-1, 0, 1, -1, 0, 1};
    Entity *first = nullptr;
    for (int k = 0; k < 6; k++) {
        Entity *w = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_DIRE_WOLF, KD_MAP_OVERWORLD,
                                                              kd_pos_make(CX + wx[k], CY + wy[k])));
        w->attitude = KD_ATT_HOSTILE;
        w->flags |= KD_EF_AWARE;
        w->ai_state = KD_AIS_HUNT;
        toughen(w);
        if (!first) first = w;
    }
    g->minutes = 12 * 60;
    kd_game_update_sight(g);
    kd_game_set_combat(g, true);
    *hero_out = hero;
    *wolf_out = first;
    return g;
}

// One blow of the hero at the wolf east of him, by the attack verb alone.
void BM_attack_blow(benchmark::State &st) {
    Entity *hero, *wolf;
    Game *g = fight(&hero, &wolf);
    for (auto _ : st) {
        Action a = kd_action_at(KD_V_ATTACK, wolf->pos);
        a.actor = kd_entity_id(g, hero);
        benchmark::DoNotOptimize(kd_verb_run(g, hero, &a));
        wolf->hp = TOUGH;
        g->event_count = 0;
    }
    kd_game_free(g);
}
BENCHMARK(BM_attack_blow)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// One attack action through the dispatcher in combat mode: the blow, the
// companions' turns, the wolves' round, needs and statuses, the danger check
// and sight; a wolf that moved off is followed to its new tile.
void BM_fight_round(benchmark::State &st) {
    Entity *hero, *wolf;
    Game *g = fight(&hero, &wolf);
    long refused = 0;
    for (auto _ : st) {
        Action a = kd_action_at(KD_V_ATTACK, wolf->pos);
        if (kd_game_act(g, &a) == KD_R_REFUSED) {
            refused++;
            Action p = kd_action(KD_V_PASS);
            kd_game_act(g, &p);
        }
        heal_all(g);
        g->event_count = 0;
    }
    st.counters["refused"] = (double)refused;
    st.counters["defeats"] = g->defeats;
    st.counters["combat"] = g->party.combat;
    kd_game_free(g);
}
BENCHMARK(BM_fight_round)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
