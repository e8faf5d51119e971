// Beasts and the ground: wandering beasts stay where they may stand; the
// behaviours (warning and charging, keeping off, fleeing, packs, ambushes)
// play out as the valley's beasts should; paths, the ground's hazards and the
// beasts that come out of the grass.
#include "verify/kd_selftest.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_behave.h"
#include "rules/kd_hooks.h"
#include "rules/kd_move.h"
#include "rules/kd_needs.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"
#include "rules/kd_path.h"
#include <cstring>
#include <initializer_list>

namespace {

enum { CX = 40, CY = 40, CLEAR = 34 };

kd_pos P(int x, int y) { return kd_pos_make(x, y); }

// How many of the remembered lines say exactly text.
int count_said(const Game *g, const char *text) {
    int n = 0;
    for (int i = 0; i < KD_LOG_LINES; i++)
        if (!strcmp(kd_st_said(g, i), text)) n++;
    return n;
}

// How many remembered lines begin with who and hold what.
int count_lines(const Game *g, const char *who, const char *what) {
    int n = 0;
    for (int i = 0; i < KD_LOG_LINES; i++) {
        const char *s = kd_st_said(g, i);
        if (!strncmp(s, who, strlen(who)) && strstr(s, what)) n++;
    }
    return n;
}

int pass(Game *g) {
    Action a = kd_action(KD_V_PASS);
    return kd_game_act(g, &a);
}

// An arranged scene: the valley with nobody in it but the hero, who stands
// at (40, 40) in a square of short grass, at noon.
struct Scene {
    Game *g = nullptr;
    Entity *hero = nullptr;
    MapInstance *m = nullptr;

    bool open(uint32_t seed) {
        g = kd_game_alloc(seed);
        if (!g) return false;
        m = kd_game_map_at(g, KD_MAP_OVERWORLD);
        fill(CX - CLEAR, CY - CLEAR, CX + CLEAR, CY + CLEAR, KD_T_SHORT_GRASS);
        hero = kd_entity_get(g, kd_entity_spawn_person(g, KD_N_HERO, KD_MAP_OVERWORLD, P(CX, CY)));
        if (!hero || !kd_party_add(g, kd_entity_id(g, hero))) return false;
        g->minutes = 12 * 60;
        g->auto_combat = 1;
        kd_game_update_sight(g);
        return true;
    }
    void close() { kd_game_free(g); }

    void fill(int x0, int y0, int x1, int y1, int terrain) {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) {
                kd_map_set_terrain(m, x, y, terrain);
                kd_map_set_object(m, x, y, KD_O_NONE, 0);
            }
    }
    // Cliffs on every tile within r of (x, y) but the open ones listed.
    void pocket(int x, int y, int r, std::initializer_list<kd_pos> open_tiles) {
        fill(x - r, y - r, x + r, y + r, KD_T_CLIFF_FACE);
        kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
        for (kd_pos p : open_tiles) kd_map_set_terrain(m, kd_pos_x(p), kd_pos_y(p), KD_T_SHORT_GRASS);
    }
    Entity *beast(int kind, int x, int y) {
        Entity *e = kd_entity_get(g, kd_entity_spawn_creature(g, kind, KD_MAP_OVERWORLD, P(x, y)));
        kd_game_update_sight(g);
        return e;
    }
    void put(Entity *e, int x, int y) {
        e->pos = e->prev = e->anchor = P(x, y);
        kd_game_update_sight(g);
    }
    void remove(Entity *e) {
        if (e) kd_entity_remove(g, kd_entity_id(g, e));
    }
    // Sturdy enough that a scene of blows never ends in the party's defeat.
    void sturdy() { hero->hp = hero->hp_max = 400; }
};

// The beings left to wander (those living on the map at the start, not lying
// hidden), checked each round for the ground they stand on, company on their
// tile and their distance from home. Newcomers out of the grass are not theirs.
struct WanderWatch {
    bool legal = true, near_home = true, off_hazards = true;
    int moves = 0;
    bool watched[KD_MAX_ENTS];
    kd_pos last[KD_MAX_ENTS];

    void start(const Game *g, int map, bool (*which)(const Entity *)) {
        for (int i = 0; i < KD_MAX_ENTS; i++) {
            const Entity *e = &g->ents[i];
            watched[i] = i > 0 && i < g->ent_count && e->kind && e->map == map &&
                         !(e->flags & (KD_EF_DEAD | KD_EF_HIDDEN | KD_EF_PARTY)) && which(e);
            last[i] = e->pos;
        }
    }
    void look(const Game *g, int map) {
        for (int i = 1; i < g->ent_count; i++) {
            const Entity *e = &g->ents[i];
            if (!watched[i] || !e->kind || (e->flags & KD_EF_DEAD)) continue;
            int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
            if (e->map != map || !kd_map_passable(g, map, x, y, e) || kd_entity_at(g, map, x, y) != (kd_eid)i)
                legal = false;
            const CreatureDef *d = kd_creature_def(e->creature);
            int roam = d ? d->roam : 0;
            if (kd_dist(e->pos, e->home) > roam + 2) near_home = false;
            int t = kd_map_terrain(kd_game_map_at(g, map), x, y);
            if (!(e->flags & KD_EF_FLIES) && (kd_terrain_defs[t].flags & KD_TF_HAZARD) && e->pos != e->home)
                off_hazards = false;
            if (e->pos != last[i]) moves++;
            last[i] = e->pos;
        }
    }
};

bool any_creature(const Entity *e) { return e->kind == KD_ENT_CREATURE; }

int creatures_on(const Game *g) {
    int n = 0;
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind == KD_ENT_CREATURE && !(g->ents[i].flags & KD_EF_DEAD)) n++;
    return n;
}
bool anyone(const Entity *) { return true; }

// Nothing on the party's side is foe to a beast that is neither hostile nor
// hunting: it only goes about its home.
void pacify(Entity *e) {
    kd_creature_forget(e);
    e->attitude = KD_ATT_NEUTRAL;
    e->behave = KD_BH_PASSIVE;
}

// Hooks a test installs: counted, and answering as told.
int falter_calls, stare_calls;
bool falter_answer, stare_answer;
bool test_falter(Game *, Entity *e, Entity *) {
    falter_calls++;
    if (falter_answer) kd_entity_add_status(e, KD_ST_FRIGHTENED, 6);
    return falter_answer;
}
bool test_stare(Game *, Entity *beast, Entity *) {
    stare_calls++;
    if (stare_answer) beast->flags |= KD_EF_PARLEYED;
    return stare_answer;
}

}  // namespace

// ------------------------------------------------------------------ group 6

void kd_st_wandering(KdTest *t) {
    int start = t->failed;
    const char *group = "wandering creatures stay legal";

    // Arranged ground: a pond, a cliff, thorns and tar among the grass, and
    // beasts of every build about it, far enough from the hero to pay him no heed.
    Scene s;
    KD_CHECK(t, s.open(6));
    if (s.g) {
        s.fill(20, 14, 30, 20, KD_T_WATER);
        s.fill(22, 16, 28, 18, KD_T_SHALLOWS);
        s.fill(44, 12, 44, 26, KD_T_CLIFF_FACE);
        s.fill(34, 16, 36, 18, KD_T_THORN);
        s.fill(50, 20, 52, 21, KD_T_TAR);
        struct Placing {
            int kind, x, y;
        } const placings[] = {
            {KD_C_DUCK_BILL, 40, 18},   {KD_C_DUCK_BILL, 42, 20},    {KD_C_THREE_HORN, 48, 18},
            {KD_C_GROUND_SLOTH, 38, 22}, {KD_C_LONG_NECK, 50, 16},   {KD_C_GIANT_CRAB, 25, 17},
            {KD_C_GIANT_CRAB, 23, 15},  {KD_C_GIANT_DRAGONFLY, 35, 17}, {KD_C_SCRUB_RUNNER, 46, 22},
            {KD_C_SCRUB_RUNNER, 33, 21}, {KD_C_BURROW_RAT, 51, 23},  {KD_C_TUSKER_BOAR, 30, 24},
        };
        for (const Placing &p : placings) {
            Entity *e = s.beast(p.kind, p.x, p.y);
            KD_CHECK(t, e != NULL);
            if (e) pacify(e);
        }
        WanderWatch w;
        w.start(s.g, KD_MAP_OVERWORLD, any_creature);
        for (int r = 0; r < 200; r++) {
            pass(s.g);
            w.look(s.g, KD_MAP_OVERWORLD);
        }
        KD_CHECK(t, w.legal);
        KD_CHECK(t, w.near_home);
        KD_CHECK(t, w.off_hazards);
        KD_CHECK(t, w.moves > 100);
        KD_CHECK(t, s.hero->hp == s.hero->hp_max && s.g->defeats == 0);
        s.close();
    }

    // The valley as it is made, around the meeting place and by the lake
    // shore: every being there goes about its own ground for 200 rounds.
    Game *g = kd_game_new(6);
    KD_CHECK(t, g != NULL);
    if (g) {
        const kd_pos spots[] = {P(94, 94), P(70, 120)};
        for (kd_pos spot : spots) {
            kd_move_party(g, KD_MAP_OVERWORLD, kd_pos_x(spot), kd_pos_y(spot));
            Entity *leader = kd_game_leader(g);
            for (int i = 1; i < g->ent_count; i++) {
                Entity *e = &g->ents[i];
                if (e->kind && !(e->flags & KD_EF_PARTY) && e->map == KD_MAP_OVERWORLD &&
                    kd_dist(e->pos, leader->pos) <= 30)
                    pacify(e);
            }
            WanderWatch w;
            w.start(g, KD_MAP_OVERWORLD, anyone);
            for (int r = 0; r < 200; r++) {
                pass(g);
                w.look(g, KD_MAP_OVERWORLD);
            }
            KD_CHECK(t, w.legal);
            KD_CHECK(t, w.near_home);
            KD_CHECK(t, w.moves > 20);
        }
        kd_game_free(g);
    }
    kd_test_group_end(t, group, start);
}

// ------------------------------------------------------------------ behaviours

void kd_st_behaviours(KdTest *t) {
    Scene s;
    KD_CHECK(t, s.open(12));
    if (!s.g) return;
    Game *g = s.g;
    Entity *hero = s.hero;
    s.sturdy();

    // A territorial beast warns first and stays neutral; an intruder who stays
    // is charged a round later.
    Entity *boar = s.beast(KD_C_TUSKER_BOAR, CX + 3, CY);
    KD_CHECK(t, boar && boar->attitude == KD_ATT_NEUTRAL);
    if (boar) {
        pass(g);
        KD_CHECK(t, boar->ai_state == KD_AIS_ALERT && boar->attitude == KD_ATT_NEUTRAL);
        KD_CHECK(t, count_said(g, "The tusker boar bellows a warning. Back away!") == 1);
        pass(g);
        KD_CHECK(t, boar->attitude == KD_ATT_NEUTRAL && !(boar->flags & KD_EF_AWARE));
        pass(g);
        KD_CHECK(t, boar->attitude == KD_ATT_HOSTILE && (boar->flags & KD_EF_AWARE) && boar->ai_state == KD_AIS_HUNT);
        KD_CHECK(t, count_said(g, "The tusker boar charges!") == 1);
        KD_CHECK(t, kd_dist(boar->pos, hero->pos) <= 2);
        s.remove(boar);
    }
    // One left alone after its warning calms down; one stared down by the
    // party's bearing turns away and does not warn again.
    boar = s.beast(KD_C_TUSKER_BOAR, CX + 3, CY + 3);
    if (boar) {
        pass(g);
        KD_CHECK(t, boar->ai_state == KD_AIS_ALERT);
        s.put(hero, CX - 8, CY);
        for (int r = 0; r < 20; r++) pass(g);
        KD_CHECK(t, boar->ai_state == KD_AIS_IDLE && boar->attitude == KD_ATT_NEUTRAL);
        s.remove(boar);
    }
    s.put(hero, CX, CY);
    RulesHooks saved = *kd_rules_hooks();
    RulesHooks mine = {};
    mine.stares_down = test_stare;
    mine.war_paint_falters = test_falter;
    kd_rules_set_hooks(&mine);
    stare_calls = falter_calls = 0;
    stare_answer = true;
    boar = s.beast(KD_C_TUSKER_BOAR, CX - 2, CY - 2);
    if (boar) {
        for (int r = 0; r < 3; r++) pass(g);
        KD_CHECK(t, stare_calls == 1 && boar->ai_state == KD_AIS_IDLE && boar->attitude == KD_ATT_NEUTRAL);
        for (int r = 0; r < 4; r++) pass(g);
        KD_CHECK(t, stare_calls == 1 && boar->ai_state == KD_AIS_IDLE && boar->attitude == KD_ATT_NEUTRAL);
        s.remove(boar);
    }

    // A hunter that notices a party member asks about war paint once, and one
    // that falters runs instead of closing in.
    falter_answer = true;
    Entity *wolf = s.beast(KD_C_DIRE_WOLF, CX + 5, CY);
    if (wolf) {
        wolf->speed_pool = 0;
        pass(g);
        KD_CHECK(t, falter_calls == 1 && (wolf->flags & KD_EF_AWARE));
        KD_CHECK(t, wolf->ai_state == KD_AIS_FLEE && kd_dist(wolf->pos, hero->pos) > 5);
        s.remove(wolf);
    }
    kd_rules_set_hooks(&saved);
    kd_game_set_combat(g, false);

    // A skittish beast keeps its distance and never turns on the party while
    // it has room; cornered with the hero beside it, it snaps and stays neutral.
    Entity *runner = s.beast(KD_C_SCRUB_RUNNER, CX + 5, CY);
    if (runner) {
        runner->behave = KD_BH_SKIRMISHER;
        runner->attitude = KD_ATT_NEUTRAL;
        int nearest = 99;
        for (int r = 0; r < 30; r++) {
            pass(g);
            nearest = kd_min(nearest, kd_dist(runner->pos, hero->pos));
        }
        KD_CHECK(t, nearest > 3);
        KD_CHECK(t, runner->attitude == KD_ATT_NEUTRAL && !(runner->flags & KD_EF_AWARE));
        s.pocket(CX + 20, CY, 2, {P(CX + 19, CY)});
        s.put(runner, CX + 20, CY);
        s.put(hero, CX + 19, CY);
        int hp = hero->hp;
        for (int r = 0; r < 10; r++) pass(g);
        KD_CHECK(t, runner->pos == P(CX + 20, CY));
        KD_CHECK(t, count_lines(g, "The scrub-runner", "Sael") > 0 || hero->hp < hp);
        KD_CHECK(t, runner->attitude == KD_ATT_NEUTRAL && runner->ai_state == KD_AIS_IDLE);
        s.remove(runner);
        s.fill(CX + 17, CY - 3, CX + 23, CY + 3, KD_T_SHORT_GRASS);
        s.put(hero, CX, CY);
    }

    // A wounded beast turns to flee once, with the message, and runs; it
    // strikes only when cornered.
    Entity *claw = s.beast(KD_C_SICKLE_CLAW, CX + 1, CY);
    if (claw) {
        claw->attitude = KD_ATT_HOSTILE;
        claw->flags |= KD_EF_AWARE;
        claw->ai_state = KD_AIS_HUNT;
        claw->hp = 9;  // 30 percent of 30
        int hp = hero->hp;
        pass(g);
        KD_CHECK(t, claw->ai_state == KD_AIS_FLEE && kd_entity_has_status(claw, KD_ST_FRIGHTENED));
        KD_CHECK(t, count_said(g, "The wounded sickle-claw turns to flee.") == 1);
        for (int r = 0; r < 4; r++) pass(g);
        KD_CHECK(t, count_said(g, "The wounded sickle-claw turns to flee.") == 1);
        KD_CHECK(t, hero->hp == hp && kd_dist(claw->pos, hero->pos) >= 5);
        KD_CHECK(t, count_lines(g, "The sickle-claw", "Sael") == 0);
        s.pocket(CX + 20, CY, 2, {P(CX + 19, CY)});
        s.put(claw, CX + 20, CY);
        s.put(hero, CX + 19, CY);
        for (int r = 0; r < 4; r++) pass(g);
        KD_CHECK(t, claw->pos == P(CX + 20, CY) && claw->ai_state == KD_AIS_FLEE);
        KD_CHECK(t, count_lines(g, "The sickle-claw", "Sael") > 0);
        KD_CHECK(t, count_said(g, "The wounded sickle-claw turns to flee.") == 1);
        s.remove(claw);
        s.fill(CX + 17, CY - 3, CX + 23, CY + 3, KD_T_SHORT_GRASS);
        s.put(hero, CX, CY);
    }
    kd_game_set_combat(g, false);

    // A grazer that is struck turns on the party; its herd takes fright and
    // moves off, neutral still.
    Entity *bull = s.beast(KD_C_DUCK_BILL, CX + 3, CY);
    Entity *cow = s.beast(KD_C_DUCK_BILL, CX + 4, CY + 3);
    Entity *calf = s.beast(KD_C_DUCK_BILL, CX + 6, CY - 2);
    if (bull && cow && calf) {
        kd_entity_provoke(g, bull);
        KD_CHECK(t, bull->attitude == KD_ATT_HOSTILE && !kd_entity_has_status(bull, KD_ST_FRIGHTENED));
        KD_CHECK(t, kd_entity_has_status(cow, KD_ST_FRIGHTENED) && kd_entity_has_status(calf, KD_ST_FRIGHTENED));
        int was = kd_dist(cow->pos, hero->pos) + kd_dist(calf->pos, hero->pos);
        kd_entity_remove(g, kd_entity_id(g, bull));
        for (int r = 0; r < 4; r++) pass(g);
        KD_CHECK(t, kd_dist(cow->pos, hero->pos) + kd_dist(calf->pos, hero->pos) > was);
        KD_CHECK(t, cow->attitude == KD_ATT_NEUTRAL && calf->attitude == KD_ATT_NEUTRAL);
    }
    s.remove(cow);
    s.remove(calf);
    kd_game_set_combat(g, false);

    // A pack beast that notices calls its kin within 10 tiles, not beyond,
    // and not beasts of another kind; one already aware calls nobody.
    Entity *a = s.beast(KD_C_DIRE_WOLF, CX + 6, CY);
    Entity *b = s.beast(KD_C_DIRE_WOLF, CX + 15, CY);
    Entity *c = s.beast(KD_C_DIRE_WOLF, CX + 6, CY + 11);
    Entity *other = s.beast(KD_C_SCRUB_RUNNER, CX + 7, CY + 1);
    KD_CHECK(t, a && b && c && other);
    if (a && b && c && other) {
        KD_CHECK(t, kd_creature_notice(g, a));
        KD_CHECK(t, (b->flags & KD_EF_AWARE) && b->ai_state == KD_AIS_HUNT);
        KD_CHECK(t, !(c->flags & KD_EF_AWARE) && c->ai_state == KD_AIS_IDLE);
        KD_CHECK(t, !(other->flags & KD_EF_AWARE));
        kd_creature_forget(b);
        KD_CHECK(t, kd_creature_notice(g, a) && !(b->flags & KD_EF_AWARE));
    }
    for (Entity *e : {a, b, c, other}) s.remove(e);

    // An ambusher lies still for a victim three or four tiles off, however
    // keen its senses, and springs on one within two.
    Entity *spider = s.beast(KD_C_CAVE_SPIDER, CX + 4, CY);
    Entity *viper = s.beast(KD_C_MARSH_VIPER, CX - 3, CY + 3);
    KD_CHECK(t, spider && viper && (spider->flags & KD_EF_HIDDEN) && (viper->flags & KD_EF_HIDDEN));
    if (spider && viper) {
        for (int r = 0; r < 3; r++) pass(g);
        KD_CHECK(t, (spider->flags & KD_EF_HIDDEN) && spider->pos == P(CX + 4, CY));
        KD_CHECK(t, (viper->flags & KD_EF_HIDDEN) && viper->pos == P(CX - 3, CY + 3));
        KD_CHECK(t, count_said(g, "Ambush! Something bursts from hiding.") == 0);
        s.put(hero, CX + 2, CY);
        pass(g);
        KD_CHECK(t, !(spider->flags & KD_EF_HIDDEN) && (spider->flags & KD_EF_AWARE));
        KD_CHECK(t, count_said(g, "Ambush! Something bursts from hiding.") == 1);
        KD_CHECK(t, viper->flags & KD_EF_HIDDEN);
    }
    s.remove(spider);
    s.remove(viper);
    kd_game_set_combat(g, false);
    s.put(hero, CX, CY);

    // A hidden beast roused where someone stands comes out beside them, never
    // onto them; with nowhere to come out it stays hidden until there is.
    viper = s.beast(KD_C_MARSH_VIPER, CX, CY);
    if (viper) {
        kd_entity_provoke(g, viper);
        KD_CHECK(t, !(viper->flags & KD_EF_HIDDEN) && viper->pos != hero->pos && kd_dist(viper->pos, hero->pos) == 1);
        KD_CHECK(t, kd_entity_at(g, KD_MAP_OVERWORLD, kd_pos_x(viper->pos), kd_pos_y(viper->pos)) ==
                        kd_entity_id(g, viper));
        s.remove(viper);
    }
    s.pocket(CX + 20, CY, 4, {});
    s.put(hero, CX + 20, CY);
    viper = s.beast(KD_C_MARSH_VIPER, CX + 20, CY);
    if (viper) {
        kd_entity_provoke(g, viper);
        KD_CHECK(t, (viper->flags & KD_EF_HIDDEN) && viper->pos == P(CX + 20, CY));
        KD_CHECK(t, !kd_creature_notice(g, viper));
        kd_creature_act(g, viper);
        KD_CHECK(t, (viper->flags & KD_EF_HIDDEN) && viper->pos == P(CX + 20, CY));
        kd_map_set_terrain(s.m, CX + 23, CY + 2, KD_T_SHORT_GRASS);
        kd_creature_act(g, viper);
        KD_CHECK(t, !(viper->flags & KD_EF_HIDDEN) && viper->pos == P(CX + 23, CY + 2));
        s.remove(viper);
    }
    s.fill(CX + 15, CY - 5, CX + 25, CY + 5, KD_T_SHORT_GRASS);
    s.put(hero, CX, CY);
    kd_game_set_combat(g, false);

    // Encounters placed around the hero: three hunting sickle-claws 5..7 out
    // come at once; a kind beyond the table places none.
    int before = creatures_on(g);
    KD_CHECK(t, kd_encounter_spawn(g, KD_C_COUNT, 3, 5, 7, true) == 0 && creatures_on(g) == before);
    KD_CHECK(t, kd_encounter_spawn(g, KD_C_SICKLE_CLAW, 0, 5, 7, true) == 0 && creatures_on(g) == before);
    KD_CHECK(t, kd_encounter_spawn(g, KD_C_SICKLE_CLAW, 3, 5, 7, true) == 3);
    int claws = 0;
    bool all_hunt = true, all_near = true;
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (e->kind != KD_ENT_CREATURE || e->creature != KD_C_SICKLE_CLAW) continue;
        claws++;
        all_hunt = all_hunt && (e->flags & KD_EF_AWARE) && e->attitude == KD_ATT_HOSTILE &&
                   e->ai_state == KD_AIS_HUNT && e->target == kd_entity_id(g, hero);
        int d = kd_dist(e->pos, hero->pos);
        all_near = all_near && d >= 2 && d <= 9;
        s.remove(e);
    }
    KD_CHECK(t, claws == 3 && all_hunt && all_near);
    kd_game_set_combat(g, false);

    s.close();
}

// ------------------------------------------------------------------ group 17

namespace {

// Walks e along its path to goal, one step a time, at most limit steps.
// False if it does not get there; dry is cleared if it ever stands on swamp.
bool walk_path(Game *g, Entity *e, kd_pos goal, int limit, bool *dry) {
    for (int i = 0; i < limit && e->pos != goal; i++) {
        kd_pos first;
        if (kd_game_path_step(g, e, goal, &first) <= 0) return false;
        e->pos = e->prev = first;
        if (dry && kd_map_terrain(kd_game_map_at(g, e->map), kd_pos_x(first), kd_pos_y(first)) == KD_T_SWAMP)
            *dry = false;
    }
    return e->pos == goal;
}

void paths(KdTest *t, Scene &s) {
    Game *g = s.g;
    Entity *hero = s.hero;
    const MapInstance *m = s.m;
    kd_pos first;
    s.put(hero, 28, 30);
    KD_CHECK(t, kd_game_path_step(g, hero, P(32, 30), &first) == 4 && first == P(29, 30));
    KD_CHECK(t, kd_path_first_step(m, P(28, 30), P(32, 30), 0, nullptr, nullptr, &first) == 4);
    KD_CHECK(t, kd_game_path_step(g, hero, P(28, 30), &first) == 0 && first == P(28, 30));

    // A cliff across the way: longer, still one step at a time, and out of
    // reach for a search of three steps.
    s.fill(30, 20, 30, 39, KD_T_CLIFF_FACE);
    int cost = kd_game_path_step(g, hero, P(32, 30), &first);
    KD_CHECK(t, cost > 4 && kd_dist(first, hero->pos) == 1);
    KD_CHECK(t, kd_path_first_step(m, P(28, 30), P(32, 30), 3, nullptr, nullptr, &first) == -1);
    KD_CHECK(t, walk_path(g, hero, P(32, 30), 60, nullptr));
    s.fill(30, 20, 30, 39, KD_T_SHORT_GRASS);

    // A swamp wall with one dry gap: the way goes through the gap.
    s.fill(30, 20, 30, 40, KD_T_SWAMP);
    kd_map_set_terrain(s.m, 30, 24, KD_T_SHORT_GRASS);
    s.put(hero, 28, 30);
    bool dry = true;
    KD_CHECK(t, walk_path(g, hero, P(32, 30), 40, &dry) && dry);
    s.fill(30, 20, 30, 40, KD_T_SHORT_GRASS);

    // Someone in the way is walked around; asked for their own tile, the path ends there.
    s.put(hero, 28, 30);
    Entity *rat = s.beast(KD_C_BURROW_RAT, 29, 30);
    if (rat) {
        rat->attitude = KD_ATT_NEUTRAL;
        KD_CHECK(t, kd_game_path_step(g, hero, P(32, 30), &first) >= 4 && first != P(29, 30));
        KD_CHECK(t, kd_game_path_step(g, hero, P(29, 30), &first) == 1 && first == P(29, 30));
        s.remove(rat);
    }

    // Walled in on all eight sides: no step at all.
    s.pocket(28, 30, 1, {});
    KD_CHECK(t, kd_game_path_step(g, hero, P(32, 30), &first) == -1 && first == P(28, 30));
    KD_CHECK(t, kd_path_first_step(m, P(28, 30), P(32, 30), 0, nullptr, nullptr, &first) == -1);
    s.fill(27, 29, 29, 31, KD_T_SHORT_GRASS);
    s.put(hero, CX, CY);
}

void hazards(KdTest *t, Scene &s) {
    Game *g = s.g;
    Entity *hero = s.hero;
    // Tar holds a walker three rounds, a large body until it tears free.
    s.put(hero, 20, 50);
    kd_map_set_terrain(s.m, 21, 50, KD_T_TAR);
    KD_CHECK(t, kd_entity_step(g, hero, 1, 0) && kd_entity_has_status(hero, KD_ST_SNARED));
    KD_CHECK(t, hero->status_turns[KD_ST_SNARED] == 3 + hero->delay);  // held three rounds after the wading
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael sinks into the tar and is stuck."));
    kd_entity_clear_status(hero, KD_ST_SNARED);
    hero->delay = 0;
    Entity *bill = s.beast(KD_C_DUCK_BILL, 22, 52);
    if (bill) {
        kd_map_set_terrain(s.m, 22, 51, KD_T_TAR);
        KD_CHECK(t, kd_entity_step(g, bill, 0, -1) && kd_entity_has_status(bill, KD_ST_SNARED));
        KD_CHECK(t, bill->status_turns[KD_ST_SNARED] == 0);
        s.remove(bill);
    }

    // Hot ground burns bare feet for 2; shoes and a beast's hide keep it off.
    s.put(hero, 20, 54);
    kd_map_set_terrain(s.m, 21, 54, KD_T_HOT_GROUND);
    kd_map_set_terrain(s.m, 22, 54, KD_T_HOT_GROUND);
    int hp = hero->hp;
    KD_CHECK(t, kd_entity_step(g, hero, 1, 0) && hero->hp == hp - 2 && hero->delay == 1);
    KD_CHECK(t, !strcmp(kd_st_said(g), "The hot ground hurts Sael for 2."));
    hero->delay = 0;
    hero->equip[KD_SLOT_FEET] = KD_I_HIDE_BOOTS;
    KD_CHECK(t, kd_entity_step(g, hero, 1, 0) && hero->hp == hp - 2);
    hero->equip[KD_SLOT_FEET] = 0;
    hero->delay = 0;
    Entity *rat = s.beast(KD_C_BURROW_RAT, 20, 56);
    if (rat) {
        kd_map_set_terrain(s.m, 21, 56, KD_T_HOT_GROUND);
        int rhp = rat->hp;
        KD_CHECK(t, kd_entity_step(g, rat, 1, 0) && rat->hp == rhp);
        s.remove(rat);
    }

    // Shallow water slows a walker but not a swimmer; swamp does not slow a flier.
    s.put(hero, 20, 58);
    kd_map_set_terrain(s.m, 21, 58, KD_T_SHALLOWS);
    KD_CHECK(t, kd_entity_step(g, hero, 1, 0) && hero->delay == 1);
    hero->delay = 0;
    Entity *crab = s.beast(KD_C_GIANT_CRAB, 22, 58);
    kd_map_set_terrain(s.m, 22, 58, KD_T_SHALLOWS);
    kd_map_set_terrain(s.m, 23, 58, KD_T_SHALLOWS);
    KD_CHECK(t, crab && kd_entity_step(g, crab, 1, 0) && crab->delay == 0);
    s.remove(crab);
    Entity *fly = s.beast(KD_C_GIANT_DRAGONFLY, 20, 60);
    kd_map_set_terrain(s.m, 21, 60, KD_T_SWAMP);
    KD_CHECK(t, fly && kd_entity_step(g, fly, 1, 0) && fly->delay == 0);
    s.remove(fly);
    s.fill(18, 48, 26, 62, KD_T_SHORT_GRASS);
    s.put(hero, CX, CY);
}

// The beasts that came in (the only ones in the scene), removed again; true
// when every one stood where a beast of its build may stand, near the leader.
bool sweep_newcomers(Game *g, int *count, int *kinds_wrong, const int *allowed, int n_allowed) {
    bool fine = true;
    const Entity *leader = kd_game_leader(g);
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (e->kind != KD_ENT_CREATURE) continue;
        (*count)++;
        int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
        if (!kd_map_passable(g, e->map, x, y, e) || kd_entity_at(g, e->map, x, y) != (kd_eid)i) fine = false;
        if (kd_terrain_defs[kd_map_terrain(kd_game_map_at(g, e->map), x, y)].flags & KD_TF_HAZARD) fine = false;
        int d = kd_dist(e->pos, leader->pos);
        if (d < 2 || d > 13) fine = false;
        bool ok = false;
        for (int k = 0; k < n_allowed; k++) ok = ok || allowed[k] == e->creature;
        if (!ok) (*kinds_wrong)++;
        kd_entity_remove(g, (kd_eid)i);
    }
    return fine;
}

void encounters(KdTest *t, Scene &s) {
    Game *g = s.g;
    s.put(s.hero, CX, CY);
    // The clock runs only under open sky and not while the party rests.
    g->encounter_clock = 0;
    g->resting = 1;
    kd_encounter_tick(g);
    KD_CHECK(t, g->encounter_clock == 0);
    g->resting = 0;
    kd_encounter_tick(g);
    KD_CHECK(t, g->encounter_clock == 1);

    // The clock strikes after 40 rounds by day and 20 by night.
    g->minutes = 12 * 60;
    g->encounter_clock = 38;
    kd_encounter_tick(g);
    KD_CHECK(t, g->encounter_clock == 39);
    kd_encounter_tick(g);
    KD_CHECK(t, g->encounter_clock == 0);
    g->minutes = 23 * 60;
    g->encounter_clock = 19;
    kd_encounter_tick(g);
    KD_CHECK(t, g->encounter_clock == 0);
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind == KD_ENT_CREATURE) kd_entity_remove(g, (kd_eid)i);

    // By day a group comes now and then, of the day's kinds, out of the grass
    // around the hero; never onto another being or ground it cannot stand on.
    static const int day_kinds[] = {KD_C_SCRUB_RUNNER, KD_C_BURROW_RAT, KD_C_TUSKER_BOAR, KD_C_GIANT_DRAGONFLY,
                                    KD_C_SICKLE_CLAW};
    static const int night_kinds[] = {KD_C_DIRE_WOLF, KD_C_SICKLE_CLAW, KD_C_BURROW_RAT};
    // Thorns and tar about: no newcomer stands on them.
    s.fill(CX - 12, CY - 12, CX - 2, CY + 12, KD_T_THORN);
    s.fill(CX + 2, CY - 12, CX + 12, CY - 2, KD_T_TAR);
    int groups = 0, count = 0, wrong = 0;
    bool fine = true;
    g->encounter_clock = 0;
    for (int r = 0; r < 40 * 60; r++) {
        g->minutes = 12 * 60;
        int n = creatures_on(g);
        kd_encounter_tick(g);
        if (creatures_on(g) == n) continue;
        groups++;
        fine = sweep_newcomers(g, &count, &wrong, day_kinds, 5) && fine;
    }
    KD_CHECK(t, groups >= 2 && groups <= 20 && count >= groups && wrong == 0 && fine);
    groups = count = wrong = 0;
    for (int r = 0; r < 20 * 60; r++) {
        g->minutes = 23 * 60;
        int n = creatures_on(g);
        kd_encounter_tick(g);
        if (creatures_on(g) == n) continue;
        groups++;
        fine = sweep_newcomers(g, &count, &wrong, night_kinds, 3) && fine;
    }
    KD_CHECK(t, groups >= 2 && count >= groups && wrong == 0 && fine);
    s.fill(CX - 12, CY - 12, CX + 12, CY + 12, KD_T_SHORT_GRASS);

    // A valley already crowded with beasts about sends no more.
    Entity *crowd[12];
    for (int k = 0; k < 12; k++) {
        crowd[k] = s.beast(KD_C_DUCK_BILL, CX - 20 + 3 * k, CY - 20);
        if (crowd[k]) pacify(crowd[k]);
    }
    int n = creatures_on(g);
    for (int r = 0; r < 40 * 30; r++) {
        g->minutes = 12 * 60;
        kd_encounter_tick(g);
    }
    KD_CHECK(t, creatures_on(g) == n);
    for (Entity *e : crowd) s.remove(e);

    // A swimmer finds no place on dry land, a walker none on open water.
    s.fill(CX - 12, CY - 12, CX + 12, CY + 12, KD_T_WATER);
    kd_map_set_terrain(s.m, CX, CY, KD_T_SHORT_GRASS);
    KD_CHECK(t, kd_encounter_spawn(g, KD_C_SICKLE_CLAW, 2, 5, 7, true) == 0 && creatures_on(g) == 0);
    int crabs = kd_encounter_spawn(g, KD_C_GIANT_CRAB, 2, 5, 7, true);
    KD_CHECK(t, crabs == 2);
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (e->kind != KD_ENT_CREATURE) continue;
        KD_CHECK(t, kd_map_terrain(s.m, kd_pos_x(e->pos), kd_pos_y(e->pos)) == KD_T_WATER);
        kd_entity_remove(g, (kd_eid)i);
    }
    s.fill(CX - 12, CY - 12, CX + 12, CY + 12, KD_T_SHORT_GRASS);

    // Underground nothing comes out of the grass.
    kd_move_party(g, KD_MAP_STARTER_CAVE, 5, 5);
    g->encounter_clock = 0;
    for (int r = 0; r < 100; r++) kd_encounter_tick(g);
    KD_CHECK(t, g->encounter_clock == 0);
}

}  // namespace

void kd_st_paths_hazards_encounters(KdTest *t) {
    int start = t->failed;
    const char *group = "path finding, hazards, encounters, phase-2 save";
    Scene s;
    KD_CHECK(t, s.open(17));
    if (s.g) {
        paths(t, s);
        hazards(t, s);
        encounters(t, s);
        s.close();
    }
    kd_st_phase2_save(t);
    kd_test_group_end(t, group, start);
}

// Until the round's group takes them in, the behaviours report on their own.
