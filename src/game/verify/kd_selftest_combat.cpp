// Fight group: the chance to hit and its edges, fumbles and telling blows,
// the order of chance in a blow and in loot, armour, bows, throws and snares,
// experience, poison and healing, what time does to bodies, falling, the
// party's defeat and getting up.
#include "verify/kd_selftest.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_combat.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_needs.h"
#include "rules/kd_party.h"
#include "rules/kd_newgame.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

enum { CX = 40, CY = 40, ARENA = 30, CLEAR = 60 };

kd_pos P(int x, int y) { return kd_pos_make(x, y); }

int act(Game *g, Action a) { return kd_game_act(g, &a); }
int pass(Game *g) { return act(g, kd_action(KD_V_PASS)); }
int at(Game *g, int verb, kd_pos t) { return act(g, kd_action_at(verb, t)); }

// The field: a square of short grass on the overworld around (40, 40), at
// noon, with nobody near but the hero standing in its middle, unarmed,
// unclad, well and fed. Every scene of the group starts from it.
struct Field {
    Game *g = nullptr;
    Entity *hero = nullptr;
    MapInstance *m = nullptr;

    bool open(uint32_t seed) {
        g = kd_game_new(seed);
        if (!g) return false;
        m = kd_game_map_at(g, KD_MAP_OVERWORLD);
        hero = kd_entity_get(g, kd_game_hero(g));
        kd_move_party(g, KD_MAP_OVERWORLD, CX, CY);
        reset();
        return hero != nullptr;
    }
    void close() { kd_game_free(g); }

    void reset() {
        for (int y = CY - ARENA; y <= CY + ARENA; y++)
            for (int x = CX - ARENA; x <= CX + ARENA; x++) {
                kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
                kd_map_set_object(m, x, y, KD_O_NONE, 0);
            }
        for (int i = 1; i < g->ent_count; i++) {
            Entity *e = &g->ents[i];
            if (!e->kind || e == hero || e->map != KD_MAP_OVERWORLD) continue;
            if (kd_dist(e->pos, P(CX, CY)) <= CLEAR) kd_entity_remove(g, (kd_eid)i);
        }
        for (int s = 0; s < g->ground_count; s++)
            if (g->ground[s].item && g->ground[s].map == KD_MAP_OVERWORLD && kd_dist(g->ground[s].pos, P(CX, CY)) <= ARENA)
                kd_ground_take(g, s, g->ground[s].count);
        hero->map = KD_MAP_OVERWORLD;
        hero->pos = hero->prev = hero->anchor = P(CX, CY);
        memset(hero->equip, 0, sizeof hero->equip);
        memset(hero->inv, 0, sizeof hero->inv);
        hero->status = 0;
        memset(hero->status_turns, 0, sizeof hero->status_turns);
        hero->attr[KD_ATTR_MIGHT] = 10;
        hero->attr[KD_ATTR_GRACE] = 14;
        hero->level = 1;
        hero->hp_max = (int16_t)kd_entity_hp_max(hero);
        hero->hp = hero->hp_max;
        hero->hunger = 0;
        hero->delay = 0;
        hero->speed_pool = 0;
        hero->xp = 0;
        hero->tactic = KD_TAC_COMMAND;
        g->minutes = 12 * 60;
        g->turn = 1;
        g->fire_target = KD_EID_NONE;
        g->party.solo = 0;
        kd_game_set_combat(g, false);
        g->combat_manual = 0;
        g->event_count = 0;
        kd_game_update_sight(g);
    }

    Entity *beast(int kind, int x, int y) {
        return kd_entity_get(g, kd_entity_spawn_creature(g, kind, KD_MAP_OVERWORLD, P(x, y)));
    }
    // A hostile beast that has seen the party.
    Entity *foe(int kind, int x, int y) {
        Entity *e = beast(kind, x, y);
        if (!e) return nullptr;
        e->attitude = KD_ATT_HOSTILE;
        e->flags = (uint16_t)((e->flags | KD_EF_AWARE) & ~KD_EF_HIDDEN);
        e->ai_state = KD_AIS_HUNT;
        return e;
    }
    Entity *companion(int npc, int x, int y) {
        Entity *e = kd_entity_get(g, kd_entity_spawn_person(g, npc, KD_MAP_OVERWORLD, P(x, y)));
        if (!e || !kd_party_add(g, kd_entity_id(g, e))) return nullptr;
        return e;
    }
    // Deep water all around (x, y): whoever stands there stays, and is seen across it.
    void moat(int x, int y) {
        for (int d = 0; d < 8; d++) kd_map_set_terrain(m, x + kd_dir_dx[d], y + kd_dir_dy[d], KD_T_WATER);
    }
    void ready(Entity *e, int item) { e->equip[KD_SLOT_MAIN] = (uint16_t)item; }
    int ground_at(kd_pos p, int item) const {
        int n = 0;
        for (int s = 0; s < g->ground_count; s++)
            if (g->ground[s].item == item && g->ground[s].map == KD_MAP_OVERWORLD && g->ground[s].pos == p)
                n += g->ground[s].count;
        return n;
    }
    int ground_near(kd_pos p, int item, int radius) const {
        int n = 0;
        for (int s = 0; s < g->ground_count; s++)
            if (g->ground[s].item == item && g->ground[s].map == KD_MAP_OVERWORLD && kd_dist(g->ground[s].pos, p) <= radius)
                n += g->ground[s].count;
        return n;
    }
};

// Sets the generator so that its next roll of 1..100 comes out as `roll`.
void rig(Game *g, int roll) {
    for (uint64_t s = 1; s < 100000; s++) {
        KdRng r, c;
        kd_rng_seed(&r, s);
        c = r;
        if (kd_rng_range(&c, 1, 100) != roll) continue;
        g->rng = r;
        return;
    }
}

void drain(Game *g) {
    GameEvent ev[KD_MAX_EVENTS];
    while (kd_events_take(g, ev, KD_MAX_EVENTS) > 0) {
    }
}

bool has_event(Game *g, int kind, int value) {
    for (int i = 0; i < g->event_count; i++)
        if (g->events[i].kind == kind && g->events[i].value == value) return true;
    return false;
}

// ------------------------------------------------------------ the chance to hit

void hit_chances(KdTest *t, Field &f) {
    Game *g = f.g;
    Entity *hero = f.hero;
    Entity *rat = f.beast(KD_C_BURROW_RAT, CX + 1, CY);
    struct Case {
        int a_level, a_grace, d_level, d_grace;
        uint32_t d_status;
        int expect;
    } const cases[] = {
        {1, 10, 1, 10, 0, 60},                              // equals
        {3, 12, 1, 8, 0, 74},                               // + 3 a level, + 2 a point of Grace
        {1, 10, 4, 13, 0, 45},                              // and as much less
        {1, 3, 9, 20, 0, 5},                                // never below 5
        {9, 20, 1, 3, 0, 95},                               // never above 95
        {1, 10, 1, 10, KD_ST_BIT(KD_ST_ASLEEP), 90},        // a sleeper is easy
        {3, 12, 1, 8, KD_ST_BIT(KD_ST_STUNNED), 95},        // and still no more than 95
        {1, 10, 1, 10, KD_ST_BIT(KD_ST_FALLEN), 90},
    };
    for (const Case &c : cases) {
        hero->level = (uint8_t)c.a_level;
        hero->attr[KD_ATTR_GRACE] = (uint8_t)c.a_grace;
        rat->level = (uint8_t)c.d_level;
        rat->attr[KD_ATTR_GRACE] = (uint8_t)c.d_grace;
        rat->status = c.d_status;
        KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == c.expect);
    }
    hero->level = rat->level = 1;
    hero->attr[KD_ATTR_GRACE] = rat->attr[KD_ATTR_GRACE] = 10;
    rat->status = 0;

    // The weapon's aim, a shield, the attacker's own state.
    f.ready(hero, KD_I_FLINT_KNIFE);
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 65);
    f.ready(hero, KD_I_STONE_MAUL);
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 55);
    f.ready(hero, 0);
    rat->equip[KD_SLOT_OFF] = KD_I_WICKER_SHIELD;
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 55);
    rat->equip[KD_SLOT_OFF] = KD_I_SHELL_SHIELD;
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 52);
    rat->equip[KD_SLOT_OFF] = 0;
    struct State {
        int s;
        int expect;
    } const states[] = {
        {KD_ST_FRIGHTENED, 45}, {KD_ST_HUNGRY, 55}, {KD_ST_STARVING, 45}, {KD_ST_FRENZIED, 70},
    };
    for (const State &s : states) {
        hero->status = KD_ST_BIT(s.s);
        KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == s.expect);
    }
    hero->status = KD_ST_BIT(KD_ST_HUNGRY) | KD_ST_BIT(KD_ST_STARVING);
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 45);
    hero->status = 0;

    // A shot: wilder past half the range, in cover, with a foe at one's elbow.
    f.ready(hero, KD_I_SHORT_BOW);
    kd_inv_add(hero, KD_I_FLINT_ARROW, 5);
    rat->pos = P(CX + 4, CY);
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 60);
    rat->pos = P(CX + 6, CY);
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 54);
    kd_map_set_terrain(f.m, CX + 6, CY, KD_T_TALL_GRASS);
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 44);
    Entity *elbow = f.foe(KD_C_BURROW_RAT, CX, CY + 1);
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 24);
    kd_entity_add_status(elbow, KD_ST_ASLEEP, 0);
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 44);
    // In the dark, without a light, the mark is hard to make out.
    g->minutes = 24 * 60;
    rat->pos = P(CX + 1, CY);
    KD_CHECK(t, !kd_entity_is_lit(g, rat));
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 45);
    f.reset();
}

// ------------------------------------------------------------ fumbles, telling blows, the order of chance

void blows(KdTest *t, Field &f) {
    Game *g = f.g;
    Entity *hero = f.hero;
    f.ready(hero, KD_I_FLINT_KNIFE);
    Entity *rat = f.beast(KD_C_BURROW_RAT, CX + 1, CY);
    rat->attitude = KD_ATT_HOSTILE;
    kd_entity_add_status(rat, KD_ST_ASLEEP, 0);
    hero->level = 5;
    KD_CHECK(t, kd_combat_hit_chance(g, hero, rat) == 95);
    // 96 and above always go wide, however sure the blow.
    for (int roll : {96, 100}) {
        rig(g, roll);
        int hp = rat->hp;
        kd_combat_attack(g, hero, rat);
        KD_CHECK(t, rat->hp == hp && !strcmp(kd_st_said(g), "Sael fumbles against the burrow rat."));
    }
    KD_CHECK(t, (rat->flags & KD_EF_AWARE) && rat->ai_state == KD_AIS_HUNT);
    drain(g);
    rig(g, 95);
    kd_combat_attack(g, hero, rat);
    KD_CHECK(t, rat->hp < rat->hp_max && !kd_entity_has_status(rat, KD_ST_ASLEEP));
    KD_CHECK(t, g->event_count >= 2 && g->events[0].kind == KD_EV_HIT && g->events[0].sound == KD_SND_HIT &&
                    g->events[1].kind == KD_EV_DAMAGE && g->events[1].value == -g->events[0].value);

    // A telling blow: full dice, and armour turns none of it.
    rat->hp = rat->hp_max;
    kd_entity_add_status(rat, KD_ST_WARDED, 0);
    rig(g, 3);
    kd_combat_attack(g, hero, rat);
    KD_CHECK(t, rat->hp == rat->hp_max - 4);
    KD_CHECK(t, !strcmp(kd_st_said(g), "A telling blow! Sael strikes the burrow rat for 4."));
    hero->level = 1;
    f.reset();

    // The order of chance in a shot: the hit roll, whether the arrow can be
    // found again, the dice, the armour, the venom. Replayed on a copy of the
    // generator, it must come out the same and leave it in the same state.
    bool same = true;
    for (int roll : {4, 10, 30, 50}) {
        f.reset();
        f.ready(hero, KD_I_SHORT_BOW);
        kd_inv_add(hero, KD_I_POISON_ARROW, 1);
        Entity *boar = f.beast(KD_C_TUSKER_BOAR, CX + 4, CY);
        kd_entity_add_status(boar, KD_ST_WARDED, 0);  // armour 4: a roll of 2..4
        rig(g, roll);
        KdRng copy = g->rng;
        int r = kd_rng_range(&copy, 1, 100);
        bool kept = kd_rng_chance(&copy, 33);
        bool telling = r <= 5;
        int dice = telling ? 8 : kd_rng_dice(&copy, 1, 8);
        int armour = telling ? 0 : kd_rng_range(&copy, 2, 4);
        int dmg = kd_max(1, dice + 1 - armour);  // Grace 14 adds 1 to a shot
        bool venom = kd_rng_range(&copy, 1, 100) > 3 * kd_entity_attr(boar, KD_ATTR_MIGHT);
        kd_combat_attack(g, hero, boar);
        same = same && boar->hp == boar->hp_max - dmg;
        same = same && f.ground_at(boar->pos, KD_I_POISON_ARROW) == (kept ? 1 : 0);
        same = same && kd_entity_has_status(boar, KD_ST_POISONED) == venom;
        same = same && g->rng.state == copy.state && kd_inv_count(hero, KD_I_POISON_ARROW) == 0;
        same = same && boar->attitude == KD_ATT_HOSTILE && (boar->flags & KD_EF_AWARE);
    }
    KD_CHECK(t, same);

    // Loot: for each entry the chance, then the count.
    f.reset();
    Entity *raider = f.beast(KD_C_ASHEN_RAIDER, CX + 2, CY);
    const CreatureDef *rd = kd_creature_def(KD_C_ASHEN_RAIDER);
    KdRng copy = g->rng;
    int expect[KD_I_COUNT] = {};
    for (const CreatureLoot &l : rd->loot) {
        if (!kd_item_valid(l.item) || !kd_rng_chance(&copy, l.percent)) continue;
        expect[l.item] += kd_rng_range(&copy, kd_max(1, l.min), kd_max(kd_max(1, l.min), l.max));
    }
    kd_entity_drop_belongings(g, raider);
    bool loot = g->rng.state == copy.state;
    for (const CreatureLoot &l : rd->loot)
        if (kd_item_valid(l.item)) loot = loot && f.ground_at(raider->pos, l.item) == expect[l.item];
    KD_CHECK(t, loot);
    f.reset();
}

// ------------------------------------------------------------ armour, bonuses, withering

void armour_and_attributes(KdTest *t, Field &f) {
    Entity *hero = f.hero;
    KD_CHECK(t, kd_entity_armor(hero) == 0);
    hero->equip[KD_SLOT_BODY] = KD_I_HIDE_TUNIC;
    KD_CHECK(t, kd_entity_armor(hero) == kd_item_def(KD_I_HIDE_TUNIC)->armor);
    kd_entity_add_status(hero, KD_ST_WARDED, 10);
    KD_CHECK(t, kd_entity_armor(hero) == kd_item_def(KD_I_HIDE_TUNIC)->armor + 3);
    kd_entity_add_status(hero, KD_ST_FRENZIED, 10);
    KD_CHECK(t, kd_entity_armor(hero) == kd_item_def(KD_I_HIDE_TUNIC)->armor + 1);
    hero->equip[KD_SLOT_BODY] = 0;
    kd_entity_clear_status(hero, KD_ST_WARDED);
    KD_CHECK(t, kd_entity_armor(hero) == 0);  // never below nothing
    hero->status = 0;

    // Bonuses of Might (2 a point, -3..8) and Grace (4 a point, -1..4) round down.
    struct Bonus {
        int value, per, lo, hi, expect;
    } const bonuses[] = {
        {10, 2, -3, 8, 0}, {11, 2, -3, 8, 0}, {12, 2, -3, 8, 1}, {9, 2, -3, 8, -1}, {8, 2, -3, 8, -1},
        {7, 2, -3, 8, -2}, {3, 2, -3, 8, -3}, {40, 2, -3, 8, 8},  {9, 4, -1, 4, -1}, {13, 4, -1, 4, 0},
        {14, 4, -1, 4, 1}, {1, 4, -1, 4, -1}, {40, 4, -1, 4, 4},
    };
    bool all = true;
    for (const Bonus &b : bonuses) all = all && kd_attr_bonus(b.value, b.per, b.lo, b.hi) == b.expect;
    KD_CHECK(t, all);
    // A weak arm takes off a point: Might 9 with bare hands (1d3) deals 1..2 before armour.
    Entity *rat = f.beast(KD_C_BURROW_RAT, CX + 1, CY);
    hero->attr[KD_ATTR_MIGHT] = 9;
    hero->level = 5;
    int worst = 9, best = 0;
    for (int i = 0; i < 40; i++) {
        rat->hp = rat->hp_max;
        rig(f.g, 20 + i % 60);
        kd_combat_attack(f.g, hero, rat);
        int dealt = rat->hp_max - rat->hp;
        worst = kd_min(worst, dealt);
        best = kd_max(best, dealt);
    }
    KD_CHECK(t, worst == 1 && best == 2);

    // Withering takes 4 from Might and Grace, never below 1; Wits are untouched.
    hero->attr[KD_ATTR_MIGHT] = 4;
    kd_entity_add_status(hero, KD_ST_WITHERED, 20);
    KD_CHECK(t, kd_entity_attr(hero, KD_ATTR_MIGHT) == 1);
    hero->attr[KD_ATTR_MIGHT] = 14;
    KD_CHECK(t, kd_entity_attr(hero, KD_ATTR_MIGHT) == 10 && kd_entity_attr(hero, KD_ATTR_GRACE) == 10);
    KD_CHECK(t, kd_entity_attr(hero, KD_ATTR_WITS) == hero->attr[KD_ATTR_WITS]);
    f.reset();
}

// ------------------------------------------------------------ bows, throws, snares

void missiles(KdTest *t, Field &f) {
    Game *g = f.g;
    Entity *hero = f.hero;
    f.ready(hero, KD_I_SHORT_BOW);
    kd_inv_add(hero, KD_I_FLINT_ARROW, 5);
    KD_CHECK(t, kd_combat_reach(hero) == 8 && kd_combat_melee_reach(hero) == 1);
    Entity *near = f.foe(KD_C_BURROW_RAT, CX + 5, CY);
    Entity *far = f.foe(KD_C_BURROW_RAT, CX - 7, CY);
    f.moat(CX + 5, CY);
    f.moat(CX - 7, CY);
    near->hp = near->hp_max = far->hp = far->hp_max = 40;  // tough enough to outlast every shot here
    kd_game_update_sight(g);
    kd_eid near_id = kd_entity_id(g, near);
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_TURN);
    KD_CHECK(t, kd_inv_count(hero, KD_I_FLINT_ARROW) == 4 && g->fire_target == near_id);
    KD_CHECK(t, kd_st_said_lately(g, "Sael misses the burrow rat.", 12) || near->hp < near->hp_max || (near->flags & KD_EF_DEAD));
    // Out of range at 9; not even that far with the string slack.
    Entity *distant = f.beast(KD_C_TUSKER_BOAR, CX, CY + 9);
    kd_game_update_sight(g);
    uint32_t turn = g->turn;
    KD_CHECK(t, at(g, KD_V_ATTACK, distant->pos) == KD_R_REFUSED && g->turn == turn);
    KD_CHECK(t, !strcmp(kd_st_said(g), "That is out of reach."));
    // Poisoned arrows fit the bow too; the plain ones go first.
    kd_inv_add(hero, KD_I_POISON_ARROW, 2);
    g->fire_target = KD_EID_NONE;
    at(g, KD_V_FIRE, hero->pos);
    KD_CHECK(t, kd_inv_count(hero, KD_I_POISON_ARROW) == 2);
    kd_inv_remove(hero, KD_I_FLINT_ARROW, 99);
    KD_CHECK(t, kd_combat_ammo(hero) == KD_I_POISON_ARROW && kd_combat_reach(hero) == 8);
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_TURN && kd_inv_count(hero, KD_I_POISON_ARROW) == 1);
    KD_CHECK(t, kd_combat_ammo_fits(KD_I_DART, KD_I_POISON_DART) && !kd_combat_ammo_fits(KD_I_DART, KD_I_FLINT_ARROW));
    // With no arrow left the bow is a stick, and the player is told why.
    kd_inv_remove(hero, KD_I_POISON_ARROW, 99);
    KD_CHECK(t, kd_combat_reach(hero) == 1);
    KD_CHECK(t, at(g, KD_V_ATTACK, far->pos) == KD_R_REFUSED && !strcmp(kd_st_said(g), "You have no ammunition."));
    // With nobody to shoot at, the fire verb says so.
    f.reset();
    f.ready(hero, KD_I_SHORT_BOW);
    kd_inv_add(hero, KD_I_FLINT_ARROW, 5);
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_REFUSED && !strcmp(kd_st_said(g), "No enemy is within reach."));
    f.ready(hero, 0);
    kd_inv_add(hero, KD_I_SLING, 1);
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_REFUSED &&
                    !strcmp(kd_st_said(g), "No enemy is within reach. To shoot, ready the sling first (I, then Ready)."));
    // A wall between: the line is blocked.
    f.ready(hero, KD_I_SHORT_BOW);
    Entity *hid = f.foe(KD_C_BURROW_RAT, CX + 4, CY);
    f.moat(CX + 4, CY);
    kd_map_set_terrain(f.m, CX + 2, CY, KD_T_CAVE_WALL);
    KD_CHECK(t, at(g, KD_V_ATTACK, hid->pos) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Something is in the way."));
    f.reset();

    // A thrown spear lies where it fell; the spare is in hand at once.
    f.ready(hero, KD_I_FLINT_SPEAR);
    kd_inv_add(hero, KD_I_FLINT_SPEAR, 1);
    Entity *rat = f.foe(KD_C_BURROW_RAT, CX + 3, CY);
    rat->hp = rat->hp_max = 40;
    f.moat(CX + 3, CY);
    kd_game_update_sight(g);
    KD_CHECK(t, kd_combat_reach(hero) == 5);
    kd_pos spot = rat->pos;
    KD_CHECK(t, at(g, KD_V_ATTACK, spot) == KD_R_TURN);
    KD_CHECK(t, f.ground_at(spot, KD_I_FLINT_SPEAR) == 1 && hero->equip[KD_SLOT_MAIN] == KD_I_FLINT_SPEAR &&
                    kd_inv_count(hero, KD_I_FLINT_SPEAR) == 0);
    KD_CHECK(t, !kd_st_said_lately(g, "Sael has thrown the last flint spear.", 12));
    at(g, KD_V_ATTACK, spot);
    KD_CHECK(t, hero->equip[KD_SLOT_MAIN] == 0 && kd_combat_reach(hero) == 1);
    KD_CHECK(t, kd_st_said_lately(g, "Sael has thrown the last flint spear.", 12));
    f.reset();

    // A bola that lands wraps the legs.
    f.ready(hero, KD_I_BOLA);
    rat = f.foe(KD_C_BURROW_RAT, CX + 3, CY);
    rig(g, 10);
    kd_combat_attack(g, hero, rat);
    KD_CHECK(t, kd_entity_has_status(rat, KD_ST_SNARED) && rat->status_turns[KD_ST_SNARED] == 3);
    KD_CHECK(t, !kd_entity_step(g, rat, -1, 0) && !kd_ai_step_towards(g, rat, hero->pos));
    KD_CHECK(t, f.ground_near(P(CX + 3, CY), KD_I_BOLA, 0) == 1);
    // A snared member spends the turn straining, and the step routine holds it too.
    kd_entity_add_status(hero, KD_ST_SNARED, 0);
    KD_CHECK(t, !kd_entity_step(g, hero, 0, 1));
    KD_CHECK(t, act(g, kd_action_move(0, 1)) == KD_R_TURN && hero->pos == P(CX, CY));
    KD_CHECK(t, kd_st_said_lately(g, "Sael is held fast and strains to get free.", 12));
    f.reset();
}

// The fire verb and the attack verb agree on what a foe is: asleep, stunned or
// lying down it can be shot, and one that yielded is spared with the same
// words. When nothing can be shot the player hears what is missing.
void firing(KdTest *t, Field &f) {
    Game *g = f.g;
    Entity *hero = f.hero;
    auto lines_with = [&](const char *text) {
        int n = 0;
        for (int i = 0; i < 40; i++) n += strstr(kd_st_said(g, i), text) != nullptr;
        return n;
    };
    f.ready(hero, KD_I_SHORT_BOW);
    Entity *rat = f.foe(KD_C_BURROW_RAT, CX + 4, CY);
    f.moat(CX + 4, CY);
    rat->hp = rat->hp_max = 200;
    kd_game_update_sight(g);
    uint32_t turn = g->turn;
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_REFUSED && g->turn == turn &&
                    !strcmp(kd_st_said(g), "You have no ammunition for the short bow."));
    f.ready(hero, 0);
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_REFUSED &&
                    !strcmp(kd_st_said(g), "No enemy is within reach, and no missile weapon is readied."));

    // The shot that empties the quiver says so, once.
    f.ready(hero, KD_I_SHORT_BOW);
    kd_inv_add(hero, KD_I_FLINT_ARROW, 2);
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_TURN && lines_with("has shot the last") == 0);
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_TURN && kd_inv_count(hero, KD_I_FLINT_ARROW) == 0);
    KD_CHECK(t, kd_st_said_lately(g, "Sael has shot the last flint arrow.", 12));
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_REFUSED && lines_with("has shot the last") == 1);

    // Asleep or stunned, the foe is shot all the same; calmed, it is no foe.
    kd_inv_add(hero, KD_I_FLINT_ARROW, 20);
    const int helpless[] = {KD_ST_ASLEEP, KD_ST_STUNNED};
    for (int st : helpless) {
        rat->status = 0;
        kd_entity_add_status(rat, st, 50);
        g->fire_target = KD_EID_NONE;
        int arrows = kd_inv_count(hero, KD_I_FLINT_ARROW);
        KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_TURN && kd_inv_count(hero, KD_I_FLINT_ARROW) == arrows - 1);
        KD_CHECK(t, g->fire_target == kd_entity_id(g, rat));
    }
    rat->status = 0;
    kd_entity_add_status(rat, KD_ST_CALMED, 50);
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_REFUSED && !strcmp(kd_st_said(g), "No enemy is within reach."));

    // One that yielded is spared, by F as by a click on it ...
    rat->status = 0;
    rat->flags |= KD_EF_YIELDS;
    kd_entity_add_status(rat, KD_ST_FALLEN, 60);
    const char *spared = "The burrow rat has yielded. You will not strike one who is down.";
    turn = g->turn;
    KD_CHECK(t, at(g, KD_V_ATTACK, rat->pos) == KD_R_REFUSED && !strcmp(kd_st_said(g), spared));
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_REFUSED && !strcmp(kd_st_said(g), spared) && g->turn == turn);
    // ... and a foe still standing further off is shot instead.
    Entity *other = f.foe(KD_C_BURROW_RAT, CX - 6, CY);
    f.moat(CX - 6, CY);
    other->hp = other->hp_max = 200;
    kd_game_update_sight(g);
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_TURN && g->fire_target == kd_entity_id(g, other));
    f.reset();
}

// ------------------------------------------------------------ deaths, loot, experience

void deaths(KdTest *t, Field &f) {
    Game *g = f.g;
    Entity *hero = f.hero;
    Entity *pell = f.companion(KD_N_PELL, CX - 5, CY);
    Entity *ibbe = f.companion(KD_N_IBBE, CX - 13, CY);
    Entity *fly = f.foe(KD_C_GIANT_DRAGONFLY, CX + 1, CY);
    KD_CHECK(t, pell && ibbe && fly);
    if (!pell || !ibbe || !fly) return;
    kd_eid fly_id = kd_entity_id(g, fly);
    g->fire_target = fly_id;
    drain(g);
    kd_entity_damage(g, fly, 100, hero);
    KD_CHECK(t, (fly->flags & KD_EF_DEAD) && !(fly->flags & KD_EF_AWARE) && g->fire_target == KD_EID_NONE);
    KD_CHECK(t, hero->xp == 7 && pell->xp == 6 && ibbe->xp == 0);
    KD_CHECK(t, kd_st_said_lately(g, "The giant dragonfly dies.") && !strcmp(kd_st_said(g), "The party gains 6 experience."));
    KD_CHECK(t, has_event(g, KD_EV_DEATH, fly_id));
    // Poison, fire and the ground kill for the party too.
    Entity *fly2 = f.foe(KD_C_GIANT_DRAGONFLY, CX + 2, CY + 2);
    kd_entity_add_status(fly2, KD_ST_BURNING, 5);
    fly2->hp = 3;
    kd_entity_status_tick(g, fly2, 1);
    KD_CHECK(t, (fly2->flags & KD_EF_DEAD) && hero->xp == 13 && pell->xp == 12);
    // A foe's blow earns nothing.
    Entity *fly3 = f.foe(KD_C_GIANT_DRAGONFLY, CX + 3, CY + 3);
    kd_entity_damage(g, fly3, 100, fly);
    KD_CHECK(t, hero->xp == 13);

    // What a beast carried and its loot reach dry ground, also from deep water.
    f.reset();
    kd_map_set_terrain(f.m, CX + 6, CY, KD_T_WATER);
    Entity *jaw = f.foe(KD_C_RIVER_JAW, CX + 6, CY);
    kd_inv_add(jaw, KD_I_BONE, 3);
    jaw->equip[KD_SLOT_NECK] = KD_I_TOOTH_NECKLACE;
    kd_entity_damage(g, jaw, 1000, hero);
    KD_CHECK(t, (jaw->flags & KD_EF_DEAD) && kd_inv_count(jaw, KD_I_BONE) == 0 && jaw->equip[KD_SLOT_NECK] == 0);
    kd_pos dry = kd_combat_drop_spot(g, KD_MAP_OVERWORLD, jaw->pos);
    KD_CHECK(t, dry != jaw->pos && kd_dist(dry, jaw->pos) == 1 && kd_map_walkable(f.m, kd_pos_x(dry), kd_pos_y(dry)));
    KD_CHECK(t, f.ground_at(dry, KD_I_BONE) == 3 && f.ground_at(dry, KD_I_TOOTH_NECKLACE) == 1 &&
                    f.ground_at(dry, KD_I_SCALE_PLATE) == 3 && f.ground_at(jaw->pos, KD_I_BONE) == 0);

    // A miss is still a blow: a neutral beast turns on the party.
    f.reset();
    Entity *boar = f.beast(KD_C_TUSKER_BOAR, CX + 1, CY);
    KD_CHECK(t, boar->attitude == KD_ATT_NEUTRAL);
    rig(g, 99);
    kd_combat_attack(g, hero, boar);
    KD_CHECK(t, boar->attitude == KD_ATT_HOSTILE && (boar->flags & KD_EF_AWARE) && boar->ai_state == KD_AIS_HUNT);
    f.reset();
}

// ------------------------------------------------------------ poison, healing, yielding

void bodies(KdTest *t, Field &f) {
    Game *g = f.g;
    Entity *hero = f.hero;
    hero->hp = 3;
    kd_entity_add_status(hero, KD_ST_POISONED, 100);
    KD_CHECK(t, kd_game_pass_rounds(g, 100) == 100);
    KD_CHECK(t, hero->hp == 1 && !kd_entity_has_status(hero, KD_ST_POISONED));
    KD_CHECK(t, kd_st_said_lately(g, "Sael is no longer poisoned.", 12));
    kd_entity_add_status(hero, KD_ST_BLEEDING, 0);
    kd_entity_heal(g, hero, 5);
    KD_CHECK(t, hero->hp == 6 && !kd_entity_has_status(hero, KD_ST_BLEEDING));
    // A beast is not spared by poison.
    Entity *rat = f.beast(KD_C_BURROW_RAT, CX + 8, CY);
    rat->hp = 1;
    kd_entity_add_status(rat, KD_ST_POISONED, 5);
    kd_entity_status_tick(g, rat, 1);
    KD_CHECK(t, (rat->flags & KD_EF_DEAD) != 0);
    f.reset();

    // A foe that yields lies beaten: it is not struck again, it is no danger,
    // the fire verb looks past it, and combat mode can end while it lies there.
    Entity *raider = f.foe(KD_C_ASHEN_RAIDER, CX + 1, CY);
    raider->flags |= KD_EF_YIELDS;
    kd_game_update_sight(g);
    pass(g);
    KD_CHECK(t, g->party.combat);
    kd_entity_damage(g, raider, 1000, hero);
    KD_CHECK(t, !(raider->flags & KD_EF_DEAD) && kd_entity_has_status(raider, KD_ST_FALLEN) && raider->hp == 0);
    char who[KD_NAME_MAX + 8], line[KD_LOG_TEXT];
    kd_entity_name_cap(raider, who, sizeof who);
    snprintf(line, sizeof line, "%s collapses.", who);
    KD_CHECK(t, !strcmp(kd_st_said(g), line));
    uint32_t turn = g->turn;
    KD_CHECK(t, at(g, KD_V_ATTACK, raider->pos) == KD_R_REFUSED && g->turn == turn);
    snprintf(line, sizeof line, "%s has yielded. You will not strike one who is down.", who);
    KD_CHECK(t, !strcmp(kd_st_said(g), line));
    KD_CHECK(t, act(g, kd_action_move(1, 0)) == KD_R_REFUSED && raider->hp == 0);
    f.ready(hero, KD_I_SHORT_BOW);
    kd_inv_add(hero, KD_I_FLINT_ARROW, 3);
    KD_CHECK(t, at(g, KD_V_FIRE, hero->pos) == KD_R_REFUSED && kd_inv_count(hero, KD_I_FLINT_ARROW) == 3);
    KD_CHECK(t, !kd_game_enemy_near(g, 12) && !kd_entity_menaces(raider));
    pass(g);
    KD_CHECK(t, !g->party.combat && kd_st_said_lately(g, "All quiet."));
    // After its sixty rounds it stands again, with half its strength.
    for (int i = 0; i < 70 && kd_entity_has_status(raider, KD_ST_FALLEN); i++) kd_entity_status_tick(g, raider, 1);
    KD_CHECK(t, !kd_entity_has_status(raider, KD_ST_FALLEN) && raider->hp == kd_max(1, raider->hp_max / 2));
    // Asleep, stunned or calmed, a foe in plain view is no danger either.
    f.reset();
    for (int s : {KD_ST_ASLEEP, KD_ST_STUNNED, KD_ST_CALMED}) {
        Entity *wolf = f.foe(KD_C_DIRE_WOLF, CX + 3, CY);
        kd_entity_add_status(wolf, s, 0);
        pass(g);
        KD_CHECK(t, !g->party.combat);
        kd_entity_remove(g, kd_entity_id(g, wolf));
    }
    f.reset();
}

// ------------------------------------------------------------ what time does to bodies

void needs(KdTest *t, Field &f) {
    Game *g = f.g;
    Entity *hero = f.hero;

    // A torch burns its rounds and is gone.
    hero->equip[KD_SLOT_OFF] = KD_I_TORCH;
    hero->light_turns = 300;
    kd_game_pass_rounds(g, 299);
    KD_CHECK(t, hero->equip[KD_SLOT_OFF] == KD_I_TORCH && hero->light_turns == 1);
    kd_game_pass_rounds(g, 1);
    KD_CHECK(t, hero->equip[KD_SLOT_OFF] == 0 && hero->light_turns == 0);
    KD_CHECK(t, kd_st_said_lately(g, "Sael's torch gutters and goes out."));
    f.reset();

    // Blessings and waits run down a round at a time; a caller's focus comes back by the hour.
    hero->glow_turns = 3;
    hero->hawk_turns = 2;
    hero->balm_turns = 1;
    hero->cooldown = 2;
    hero->flags |= KD_EF_CALLER;
    hero->fp_max = 10;
    hero->fp = 0;
    g->turn = 0;
    kd_game_pass_rounds(g, 1);
    KD_CHECK(t, hero->glow_turns == 2 && hero->hawk_turns == 1 && hero->balm_turns == 0 && hero->cooldown == 1);
    kd_game_pass_rounds(g, 89);
    KD_CHECK(t, hero->fp == 3 && hero->glow_turns == 0 && hero->cooldown == 0);
    hero->flags &= (uint16_t)~KD_EF_CALLER;
    f.reset();

    // Raw food sits badly one time in four.
    rig(g, 25);
    kd_entity_eat(g, hero, KD_I_RAW_MEAT);
    KD_CHECK(t, kd_entity_has_status(hero, KD_ST_SICK) && hero->status_turns[KD_ST_SICK] == 200);
    KD_CHECK(t, !strcmp(kd_st_said(g), "The raw food sits badly. Sael feels sick."));
    KD_CHECK(t, kd_entity_attr(hero, KD_ATTR_MIGHT) == hero->attr[KD_ATTR_MIGHT] - 2);
    kd_entity_clear_status(hero, KD_ST_SICK);
    rig(g, 26);
    kd_entity_eat(g, hero, KD_I_RAW_MEAT);
    KD_CHECK(t, !kd_entity_has_status(hero, KD_ST_SICK));
    rig(g, 1);
    kd_entity_eat(g, hero, KD_I_ROAST_MEAT);
    KD_CHECK(t, !kd_entity_has_status(hero, KD_ST_SICK));

    // Bleeding hurts every other round; a snare gives way to strength.
    Entity *boar = f.beast(KD_C_TUSKER_BOAR, CX + 5, CY);  // it minds its own ground
    kd_entity_add_status(boar, KD_ST_BLEEDING, 4);
    kd_entity_status_tick(g, boar, 4);
    KD_CHECK(t, boar->hp == boar->hp_max - 2 && !kd_entity_has_status(boar, KD_ST_BLEEDING));
    hero->attr[KD_ATTR_MIGHT] = 1;
    kd_entity_add_status(hero, KD_ST_SNARED, 0);
    rig(g, 5);
    kd_entity_status_tick(g, hero, 1);
    KD_CHECK(t, kd_entity_has_status(hero, KD_ST_SNARED));
    rig(g, 4);
    kd_entity_status_tick(g, hero, 1);
    KD_CHECK(t, !kd_entity_has_status(hero, KD_ST_SNARED) && !strcmp(kd_st_said(g), "Sael tears free."));
    hero->attr[KD_ATTR_MIGHT] = 10;

    // A sleeper wakes when the sleep has run, or at the first blow.
    kd_entity_add_status(hero, KD_ST_ASLEEP, 2);
    kd_game_pass_rounds(g, 2);
    KD_CHECK(t, kd_entity_can_act(hero) && kd_st_said_lately(g, "Sael is no longer asleep."));
    kd_entity_add_status(boar, KD_ST_ASLEEP, 0);
    kd_entity_damage(g, boar, 1, nullptr);
    KD_CHECK(t, !kd_entity_has_status(boar, KD_ST_ASLEEP));

    // Beings far from the party are frozen in time; near ones are not.
    Entity *far = f.beast(KD_C_TUSKER_BOAR, CX + 28, CY);
    kd_entity_add_status(far, KD_ST_STUNNED, 10);
    kd_entity_add_status(boar, KD_ST_STUNNED, 10);
    kd_game_pass_rounds(g, 5);
    KD_CHECK(t, far->status_turns[KD_ST_STUNNED] == 10 && boar->status_turns[KD_ST_STUNNED] == 5);
    f.reset();
}

// ------------------------------------------------------------ falling, defeat, getting up

void falling(KdTest *t, Field &f) {
    Game *g = f.g;
    Entity *hero = f.hero;

    // A fallen companion with the hero standing is no defeat, and gets up.
    Entity *pell = f.companion(KD_N_PELL, CX - 1, CY);
    Entity *wolf = f.foe(KD_C_DIRE_WOLF, CX - 2, CY);
    pell->hp = 2;
    kd_entity_damage(g, pell, 5, wolf);
    KD_CHECK(t, kd_entity_has_status(pell, KD_ST_FALLEN) && pell->hp == 0 && g->defeats == 0);
    KD_CHECK(t, kd_st_said_lately(g, "Pell falls!") && !kd_entity_can_act(pell));
    KD_CHECK(t, kd_game_leader(g) == hero);
    kd_entity_remove(g, kd_entity_id(g, wolf));
    for (int i = 0; i < 40 && kd_entity_has_status(pell, KD_ST_FALLEN); i++) pass(g);
    KD_CHECK(t, !kd_entity_has_status(pell, KD_ST_FALLEN) && pell->hp >= 1);
    KD_CHECK(t, kd_st_said_lately(g, "Pell stirs and gets up.", 12));

    // The member whose turn it is falls in its own action: the turn passes on.
    kd_game_set_combat(g, true);
    pell->tactic = KD_TAC_COMMAND;
    pell->attr[KD_ATTR_GRACE] = 40;  // swift: a second action is owed
    pell->hp = 2;
    pell->equip[KD_SLOT_FEET] = 0;
    pell->pos = P(CX + 1, CY);
    kd_map_set_terrain(f.m, CX + 2, CY, KD_T_HOT_GROUND);
    pass(g);
    KD_CHECK(t, kd_game_actor(g) == pell && g->bonus_actions == 1);
    KD_CHECK(t, act(g, kd_action_move(1, 0)) == KD_R_TURN && kd_entity_has_status(pell, KD_ST_FALLEN));
    KD_CHECK(t, kd_game_actor(g) == hero && kd_entity_can_act(kd_game_actor(g)) && g->defeats == 0);
    KD_CHECK(t, pass(g) == KD_R_TURN);
    f.reset();

    // The whole party falls: half a day later it wakes by the hearth.
    hero->hp = 1;
    wolf = f.foe(KD_C_DIRE_WOLF, CX + 2, CY);
    kd_game_update_sight(g);
    uint32_t turn = g->turn, minutes = g->minutes;
    for (int i = 0; i < 200 && g->defeats == 0; i++) pass(g);
    KD_CHECK(t, g->defeats == 1 && !g->game_over);
    KD_CHECK(t, kd_st_said_lately(g, "Sael falls!", 12) && kd_st_said_lately(g, "You wake by the hearth, sore and hungry. Half a day has gone.", 4));
    KD_CHECK(t, hero->hp == kd_max(1, hero->hp_max / 2) && !kd_entity_has_status(hero, KD_ST_FALLEN));
    KD_CHECK(t, g->turn >= turn + 360 && g->minutes >= minutes + 720 && !g->party.combat);
    KD_CHECK(t, hero->map == kd_start_map && kd_dist(hero->pos, kd_start_pos) <= 6);
    KD_CHECK(t, !(wolf->flags & KD_EF_AWARE) && wolf->target == KD_EID_NONE);
    KD_CHECK(t, kd_entity_can_act(hero) && pass(g) == KD_R_TURN);
}

}  // namespace

// ------------------------------------------------------------------ group 10

void kd_st_combat(KdTest *t) {
    int start = t->failed;
    const char *group = "combat: attack, armour, bow, statuses, defeat";
    Field f;
    bool made = f.open(10);
    KD_CHECK(t, made);
    if (!made) {
        if (f.g) f.close();
        kd_test_group_end(t, group, start);
        return;
    }
    hit_chances(t, f);
    blows(t, f);
    armour_and_attributes(t, f);
    missiles(t, f);
    firing(t, f);
    deaths(t, f);
    bodies(t, f);
    needs(t, f);
    falling(t, f);
    f.close();
    kd_test_group_end(t, group, start);
}
