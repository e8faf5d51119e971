// Turn groups: moving, bumping, Look and portals; the pack and the ground;
// the item verbs with doors, chests, pushing, levers and giving.
#include "skills/kd_craft.h"
#include "verify/kd_selftest.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_party.h"
#include "rules/kd_path.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "rules/kd_newgame.h"
#include <cstdio>
#include <cstring>

namespace {

kd_pos P(int x, int y) { return kd_pos_make(x, y); }

int step(Game *g, int dx, int dy) {
    Action a = kd_action_move(dx, dy);
    return kd_game_act(g, &a);
}

int pass(Game *g) {
    Action a = kd_action(KD_V_PASS);
    return kd_game_act(g, &a);
}

int act_at(Game *g, int verb, kd_pos target, int slot = -1, int count = 0, int ground = -1) {
    Action a = kd_action_at(verb, target);
    a.slot = (int16_t)slot;
    a.count = (int16_t)count;
    a.ground = (int16_t)ground;
    return kd_game_act(g, &a);
}

// Sets a being down on a tile directly, as a scene is arranged, not as it walks.
void put(Game *g, Entity *e, int map, int x, int y) {
    e->map = (uint8_t)map;
    e->pos = e->prev = e->anchor = P(x, y);
    kd_game_update_sight(g);
}

int slot_of(const Entity *e, int item) {
    for (int s = 0; s < KD_INV_SLOTS; s++)
        if (e->inv[s].item == item) return s;
    return -1;
}

int hand(Entity *e, int item, int n) {
    kd_inv_add(e, item, n);
    return slot_of(e, item);
}

// Clears the beasts of a map so that a scene there goes only as arranged.
void empty_of_beasts(Game *g, int map) {
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind == KD_ENT_CREATURE && g->ents[i].map == map) kd_entity_remove(g, (kd_eid)i);
}

// A being that stays exactly where it is put: asleep until woken.
Entity *sleeper(Game *g, bool person, int kind, int map, int x, int y) {
    kd_eid id = person ? kd_entity_spawn_person(g, kind, map, P(x, y)) : kd_entity_spawn_creature(g, kind, map, P(x, y));
    Entity *e = kd_entity_get(g, id);
    if (e) kd_entity_add_status(e, KD_ST_ASLEEP, 0);
    return e;
}

Entity *companion(Game *g, int map, int x, int y) {
    Entity *e = kd_entity_get(g, kd_entity_spawn_person(g, KD_N_PELL, map, P(x, y)));
    if (e && kd_party_add(g, kd_entity_id(g, e))) return e;
    return nullptr;
}

// Walks the leader with move actions along the path to goal until it stands
// on another map (or the goal); a step that is refused waits a turn instead.
bool walk_until_map(Game *g, kd_pos goal, int to_map, int limit) {
    for (int i = 0; i < limit; i++) {
        Entity *l = kd_game_leader(g);
        if (!l) return false;
        if (l->map == to_map) return true;
        kd_pos first;
        if (kd_game_path_step(g, l, goal, &first) <= 0 ||
            step(g, kd_pos_x(first) - kd_pos_x(l->pos), kd_pos_y(first) - kd_pos_y(l->pos)) == KD_R_REFUSED)
            pass(g);
    }
    Entity *l = kd_game_leader(g);
    return l && l->map == to_map;
}

// A free, walkable tile next to (x, y) that is not a portal itself.
bool side_of(const Game *g, int map, int x, int y, kd_pos *out) {
    const MapInstance *m = kd_game_map_at(g, map);
    for (int d = 0; d < 8; d++) {
        int nx = x + kd_dir_dx[d], ny = y + kd_dir_dy[d];
        if (!kd_game_tile_free(g, map, nx, ny, nullptr) || kd_map_portal_at(m, nx, ny)) continue;
        *out = P(nx, ny);
        return true;
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------------ group 4

void kd_st_moving(KdTest *t) {
    int start = t->failed;
    const char *group = "moving, bumping, Look, portals";
    Game *g = kd_game_new(4);
    KD_CHECK(t, g != NULL);
    if (!g) {
        kd_test_group_end(t, group, start);
        return;
    }
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    const int CAVE = KD_MAP_STARTER_CAVE;
    MapInstance *cave = kd_game_map_at(g, CAVE);

    // One step is one round of two minutes; Look costs nothing.
    uint32_t turn = g->turn, minutes = g->minutes;
    kd_pos first;
    KD_CHECK(t, kd_game_path_step(g, hero, P(110, 90), &first) > 0);
    KD_CHECK(t, step(g, kd_pos_x(first) - 94, kd_pos_y(first) - 94) == KD_R_TURN);
    KD_CHECK(t, g->turn == turn + 1 && g->minutes == minutes + 2);
    KD_CHECK(t, hero->pos == first && hero->facing == kd_dir_from_delta(kd_pos_x(first) - 94, kd_pos_y(first) - 94));
    turn = g->turn;
    KD_CHECK(t, act_at(g, KD_V_LOOK, hero->pos) == KD_R_FREE && g->turn == turn);
    KD_CHECK(t, !strcmp(kd_st_said(g), "That is you, Sael (unhurt)."));
    KD_CHECK(t, pass(g) == KD_R_TURN && g->turn == turn + 1);

    // From the meeting place into the Cold Cave and back out through its portals.
    KD_CHECK(t, walk_until_map(g, P(110, 90), CAVE, 80));
    KD_CHECK(t, kd_st_said_lately(g, "You enter the Cold Cave."));
    KD_CHECK(t, hero->map == CAVE && hero->pos == P(10, 9));
    KD_CHECK(t, step(g, 0, 1) == KD_R_TURN);
    KD_CHECK(t, kd_st_said_lately(g, "You enter the Valley."));
    KD_CHECK(t, hero->map == KD_MAP_OVERWORLD && hero->pos == P(110, 91));
    KD_CHECK(t, step(g, 0, -1) == KD_R_TURN && hero->map == CAVE && hero->pos == P(10, 9));

    // The scenes below go only as arranged: no beast roams the cave.
    empty_of_beasts(g, CAVE);

    // A wall refuses without time; the same refusal is not logged twice.
    put(g, hero, CAVE, 11, 11);
    turn = g->turn;
    minutes = g->minutes;
    KdRng rng = g->rng;
    uint32_t lines = g->log_total;
    KD_CHECK(t, step(g, 1, 0) == KD_R_REFUSED);
    KD_CHECK(t, !strcmp(kd_st_said(g), "You cannot go that way.") && g->log_total == lines + 1);
    KD_CHECK(t, step(g, 1, 0) == KD_R_REFUSED && g->log_total == lines + 1);
    KD_CHECK(t, g->turn == turn && g->minutes == minutes && g->rng.state == rng.state);
    KD_CHECK(t, hero->pos == P(11, 11));

    put(g, hero, CAVE, 7, 4);
    KD_CHECK(t, step(g, 1, 0) == KD_R_REFUSED && !strcmp(kd_st_said(g), "The boulder is in the way."));

    // Two blocked corners cannot be squeezed between.
    put(g, hero, CAVE, 11, 9);
    kd_map_set_object(cave, 12, 9, KD_O_STALAGMITE, 0);
    kd_map_set_object(cave, 11, 10, KD_O_STALAGMITE, 0);
    KD_CHECK(t, step(g, 1, 1) == KD_R_REFUSED && hero->pos == P(11, 9));
    kd_map_set_object(cave, 11, 10, KD_O_NONE, 0);
    KD_CHECK(t, step(g, 1, 1) == KD_R_TURN && hero->pos == P(12, 10));
    kd_map_set_object(cave, 12, 9, KD_O_NONE, 0);

    // Bumping a closed door opens it and leaves the walker in place.
    put(g, hero, CAVE, 18, 5);
    KD_CHECK(t, step(g, 0, 1) == KD_R_TURN && !strcmp(kd_st_said(g), "Sael opens the door."));
    KD_CHECK(t, hero->pos == P(18, 5) && (kd_map_state(cave, 18, 6) & KD_OS_OPEN));
    KD_CHECK(t, step(g, 0, 1) == KD_R_TURN && hero->pos == P(18, 6));

    // A companion makes way; a stranger is in the way; a foe is attacked, not walked past.
    put(g, hero, CAVE, 11, 9);
    Entity *pell = companion(g, CAVE, 12, 9);
    KD_CHECK(t, pell != NULL);
    if (pell) {
        KD_CHECK(t, step(g, 1, 0) == KD_R_TURN && hero->pos == P(12, 9) && pell->pos == P(11, 9));
        // In a fight only the member whose action is awaited acts.
        kd_game_set_combat(g, true);
        Action by_pell = kd_action_move(0, 1);
        by_pell.actor = kd_entity_id(g, pell);
        KD_CHECK(t, kd_game_act(g, &by_pell) == KD_R_REFUSED && pell->pos == P(11, 9));
        KD_CHECK(t, !strcmp(kd_st_said(g), "It is Sael's turn to act."));
        kd_game_set_combat(g, false);
    }
    Entity *ibbe = sleeper(g, true, KD_N_IBBE, CAVE, 12, 8);
    Entity *fly = sleeper(g, false, KD_C_GIANT_DRAGONFLY, CAVE, 13, 10);
    KD_CHECK(t, ibbe && fly);
    if (ibbe && fly) {
        char want[KD_LOG_TEXT];
        const NpcDef *nd = kd_npc_def(KD_N_IBBE);
        KD_CHECK(t, act_at(g, KD_V_LOOK, P(12, 8)) == KD_R_FREE);
        snprintf(want, sizeof want, "Ibbe: %s (unhurt)", nd->look);
        KD_CHECK(t, !strcmp(kd_st_said(g), want));
        const CreatureDef *cd = kd_creature_def(KD_C_GIANT_DRAGONFLY);
        KD_CHECK(t, act_at(g, KD_V_LOOK, P(13, 10)) == KD_R_FREE);
        snprintf(want, sizeof want, "You see a %s (unhurt). %s", cd->name, cd->look);
        KD_CHECK(t, !strcmp(kd_st_said(g), want));

        KD_CHECK(t, step(g, 0, -1) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Ibbe is in the way."));
        lines = g->log_total;
        step(g, 1, 1);
        KD_CHECK(t, hero->pos == P(12, 9));
        bool in_the_way = false;
        for (uint32_t i = 0; i < g->log_total - lines && i < KD_LOG_LINES; i++)
            in_the_way = in_the_way || strstr(kd_st_said(g, (int)i), "in the way") != NULL;
        KD_CHECK(t, !in_the_way);
        kd_entity_remove(g, kd_entity_id(g, ibbe));
        kd_entity_remove(g, kd_entity_id(g, fly));
        // The fly may have lived through the blow and started a fight; the
        // scenes below walk at peace whichever way the blow went.
        kd_game_set_combat(g, false);
    }

    // Look at objects, at a place remembered out of view, and at one never seen.
    put(g, hero, CAVE, 18, 5);
    char want[KD_LOG_TEXT];
    snprintf(want, sizeof want, "You see a chest. %s", kd_object_defs[KD_O_CHEST].look);
    KD_CHECK(t, act_at(g, KD_V_LOOK, P(18, 4)) == KD_R_FREE && !strcmp(kd_st_said(g), want));
    KD_CHECK(t, kd_map_seen(cave, 10, 9) && !kd_map_visible(cave, 10, 9));
    snprintf(want, sizeof want, "(from memory) %s", kd_terrain_defs[KD_T_BARE_ROCK].look);
    KD_CHECK(t, act_at(g, KD_V_LOOK, P(10, 9)) == KD_R_FREE && !strcmp(kd_st_said(g), want));
    KD_CHECK(t, !kd_map_seen(cave, 22, 9));
    KD_CHECK(t, act_at(g, KD_V_LOOK, P(22, 9)) == KD_R_FREE && !strcmp(kd_st_said(g), "You have not seen that place."));
    KD_CHECK(t, act_at(g, KD_V_LOOK, P(-1, 3)) == KD_R_FREE && !strcmp(kd_st_said(g), "You have not seen that place."));

    // A snared walker spends the turn straining.
    put(g, hero, CAVE, 19, 9);
    kd_entity_add_status(hero, KD_ST_SNARED, 0);
    turn = g->turn;
    KD_CHECK(t, step(g, 1, 0) == KD_R_TURN && g->turn > turn && hero->pos == P(19, 9));
    KD_CHECK(t, kd_st_said_lately(g, "Sael is held fast and strains to get free."));
    kd_entity_clear_status(hero, KD_ST_SNARED);

    // Water costs a round more and puts out a burning walker; thorns hurt the unshod.
    put(g, hero, CAVE, 10, 6);
    kd_entity_add_status(hero, KD_ST_BURNING, 5);
    int hp = hero->hp;
    turn = g->turn;
    KD_CHECK(t, step(g, -1, 0) == KD_R_TURN && hero->pos == P(9, 6));
    KD_CHECK(t, !kd_entity_has_status(hero, KD_ST_BURNING) && hero->hp == hp);
    KD_CHECK(t, kd_st_said_lately(g, "The water puts out the flames on Sael."));
    KD_CHECK(t, g->turn == turn + 2 && hero->delay == 0);
    put(g, hero, CAVE, 11, 6);
    kd_map_set_terrain(cave, 12, 6, KD_T_SWAMP);
    KD_CHECK(t, kd_entity_step(g, hero, 1, 0) && hero->delay == 1);
    hero->delay = 0;
    kd_map_set_terrain(cave, 13, 6, KD_T_THORN);
    hp = hero->hp;
    KD_CHECK(t, kd_entity_step(g, hero, 1, 0) && hero->hp == hp - 1 && hero->delay == 1);
    KD_CHECK(t, !strcmp(kd_st_said(g), "The thorn scrub hurts Sael for 1."));
    hero->delay = 0;
    put(g, hero, CAVE, 12, 6);
    hero->equip[KD_SLOT_FEET] = KD_I_HIDE_BOOTS;
    KD_CHECK(t, kd_entity_step(g, hero, 1, 0) && hero->hp == hp - 1 && hero->delay == 1);
    hero->equip[KD_SLOT_FEET] = 0;
    hero->delay = 0;
    kd_map_set_terrain(cave, 12, 6, KD_T_BARE_ROCK);
    kd_map_set_terrain(cave, 13, 6, KD_T_BARE_ROCK);

    // Travelling: the party arrives around the arrival tile; a being on it moves
    // the leader aside; alone, only the leader goes.
    if (pell) {
        put(g, hero, CAVE, 10, 9);
        put(g, pell, CAVE, 11, 9);
        Entity *guard = sleeper(g, true, KD_N_IBBE, KD_MAP_OVERWORLD, 110, 91);
        KD_CHECK(t, step(g, 0, 1) == KD_R_TURN && hero->map == KD_MAP_OVERWORLD);
        KD_CHECK(t, hero->pos != P(110, 91) && kd_dist(hero->pos, P(110, 91)) == 1);
        KD_CHECK(t, pell->map == KD_MAP_OVERWORLD && pell->pos != hero->pos && kd_dist(pell->pos, P(110, 91)) <= 4);
        if (guard) kd_entity_remove(g, kd_entity_id(g, guard));
        // Alone, a member goes on and the others wait; regrouping needs them near.
        put(g, hero, KD_MAP_OVERWORLD, 111, 92);
        put(g, pell, KD_MAP_OVERWORLD, 110, 91);
        KD_CHECK(t, kd_party_set_solo(g, 1) && g->party.solo && kd_game_leader(g) == pell);
        KD_CHECK(t, !strcmp(kd_st_said(g), "Pell goes on alone. The others wait."));
        KD_CHECK(t, step(g, 0, -1) == KD_R_TURN && pell->map == CAVE && hero->map == KD_MAP_OVERWORLD);
        KD_CHECK(t, hero->pos == P(111, 92));
        KD_CHECK(t, !kd_party_set_solo(g, -1) && !strcmp(kd_st_said(g), "Your friends are elsewhere."));
        put(g, pell, KD_MAP_OVERWORLD, 110, 91);
        KD_CHECK(t, kd_party_set_solo(g, -1) && !g->party.solo && kd_game_leader(g) == hero);
        KD_CHECK(t, !strcmp(kd_st_said(g), "The party travels together again."));
        kd_entity_remove(g, kd_entity_id(g, pell));
    }

    // A portal used by hand is not taken by walking onto it.
    MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    const MapPortal *climb = kd_map_portal_at(ow, 178, 22);
    KD_CHECK(t, climb != NULL && climb->to_map == KD_MAP_SKY_STAIR && !(climb->flags & KD_PF_STEP));
    if (climb) {
        // The climbing gear of the story is left out of it: the way itself is open.
        kd_map_set_state(ow, 178, 22, kd_map_state(ow, 178, 22) | KD_OS_GONE);
        put(g, hero, KD_MAP_OVERWORLD, 178, 23);
        KD_CHECK(t, step(g, 0, -1) == KD_R_TURN && hero->map == KD_MAP_OVERWORLD && hero->pos == P(178, 22));
        put(g, hero, KD_MAP_OVERWORLD, 178, 23);
        KD_CHECK(t, act_at(g, KD_V_USE, P(178, 22)) == KD_R_TURN);
        KD_CHECK(t, hero->map == KD_MAP_SKY_STAIR && hero->pos == P(4, 44));
        KD_CHECK(t, kd_st_said_lately(g, "You enter the Sky Stair."));
    }

    // Stairs within the Sky Stair move the party and say nothing.
    const MapInstance *sky = kd_game_map_at(g, KD_MAP_SKY_STAIR);
    const MapPortal *up = kd_map_portal_at(sky, 27, 39);
    kd_pos beside;
    KD_CHECK(t, up != NULL && side_of(g, KD_MAP_SKY_STAIR, 27, 39, &beside));
    if (up && side_of(g, KD_MAP_SKY_STAIR, 27, 39, &beside)) {
        put(g, hero, KD_MAP_SKY_STAIR, kd_pos_x(beside), kd_pos_y(beside));
        lines = g->log_total;
        kd_events_take(g, nullptr, 0);
        KD_CHECK(t, step(g, 27 - kd_pos_x(beside), 39 - kd_pos_y(beside)) == KD_R_TURN);
        KD_CHECK(t, hero->map == KD_MAP_SKY_STAIR && hero->pos == P(26, 35));
        bool entered = false;
        for (uint32_t i = 0; i < g->log_total - lines && i < KD_LOG_LINES; i++)
            if (!strncmp(kd_st_said(g, (int)i), "You enter", 9)) entered = true;
        KD_CHECK(t, !entered);
        bool map_event = false;
        for (int i = 0; i < g->event_count; i++) map_event = map_event || g->events[i].kind == KD_EV_MAP;
        KD_CHECK(t, map_event);
        KD_CHECK(t, step(g, 1, 0) == KD_R_TURN && hero->pos == P(26, 39));
    }
    kd_game_free(g);
    kd_test_group_end(t, group, start);
}

// ------------------------------------------------------------------ group 7

void kd_st_inventory(KdTest *t) {
    int start = t->failed;
    const char *group = "inventory and ground items";
    Game *g = kd_game_new(7);
    KD_CHECK(t, g != NULL);
    if (!g) {
        kd_test_group_end(t, group, start);
        return;
    }
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    Entity pack = *hero;
    memset(pack.inv, 0, sizeof pack.inv);
    memset(pack.equip, 0, sizeof pack.equip);
    Entity *e = &pack;

    // Adding tops up stacks; removing takes only what is there.
    kd_inv_add(e, KD_I_BERRIES, 3);
    int w = kd_inv_weight(e);
    KD_CHECK(t, kd_inv_add(e, KD_I_BERRIES, 5) == 5 && kd_inv_count(e, KD_I_BERRIES) == 8);
    KD_CHECK(t, kd_inv_weight(e) == w + 5 * kd_item_defs[KD_I_BERRIES].weight);
    KD_CHECK(t, kd_inv_remove(e, KD_I_BERRIES, 8 + 9) == 8 && slot_of(e, KD_I_BERRIES) < 0);
    KD_CHECK(t, kd_inv_add(e, KD_I_COUNT, 1) == 0 && kd_inv_add(e, 0, 1) == 0 && kd_inv_count(e, KD_I_COUNT) == 0);
    KD_CHECK(t, kd_inv_add(e, KD_I_VINE, 120) == 120);
    KD_CHECK(t, e->inv[0].item == KD_I_VINE && e->inv[0].count == 99 && e->inv[1].count == 21);
    KD_CHECK(t, kd_inv_remove(e, KD_I_VINE, 119) == 119 && e->inv[0].count == 1 && e->inv[1].item == 0);
    kd_inv_remove(e, KD_I_VINE, 1);

    // Carrying: capacity by raw Might; 50 hide tunics are too heavy, one is not.
    KD_CHECK(t, kd_inv_capacity(e) == 100 + 15 * e->attr[KD_ATTR_MIGHT]);
    KD_CHECK(t, kd_inv_fits(e, KD_I_HIDE_TUNIC, 1) && !kd_inv_fits(e, KD_I_HIDE_TUNIC, 50));

    // Worn armour and the weapon text.
    int s = hand(e, KD_I_HIDE_TUNIC, 1);
    int bare = kd_entity_armor(e);
    KD_CHECK(t, kd_inv_equip(g, e, s) && kd_entity_armor(e) == bare + kd_item_defs[KD_I_HIDE_TUNIC].armor);
    KD_CHECK(t, kd_item_defs[KD_I_HIDE_TUNIC].armor == 1);
    s = hand(e, KD_I_WOVEN_TUNIC, 1);
    KD_CHECK(t, kd_inv_equip(g, e, s) && kd_entity_armor(e) == bare);
    char text[64];
    kd_weapon_text(e, text, sizeof text);
    KD_CHECK(t, !strcmp(text, "bare hands"));
    struct WeaponCase {
        int item;
        const char *text;
    } const weapons[] = {
        {KD_I_HORN_BOW, "horn bow  1d10+1, range 10"},
        {KD_I_FLINT_SPEAR, "flint spear  1d8, range 5"},
        {KD_I_HORN_LANCE, "horn lance  2d6+1, reach 2"},
    };
    for (const WeaponCase &wc : weapons) {
        Entity armed = pack;
        armed.equip[KD_SLOT_MAIN] = (uint16_t)wc.item;
        kd_weapon_text(&armed, text, sizeof text);
        KD_CHECK(t, !strcmp(text, wc.text));
    }

    // The torch and the two-handed bow share the hands badly.
    KD_CHECK(t, kd_item_defs[KD_I_TORCH].light == 5 && kd_item_defs[KD_I_TORCH].power == 300);
    s = hand(e, KD_I_TORCH, 1);
    KD_CHECK(t, kd_inv_equip(g, e, s) && e->equip[KD_SLOT_OFF] == KD_I_TORCH);
    e->light_turns = 300;
    s = hand(e, KD_I_SHORT_BOW, 1);
    KD_CHECK(t, kd_inv_equip(g, e, s) && e->equip[KD_SLOT_MAIN] == KD_I_SHORT_BOW && e->equip[KD_SLOT_OFF] == 0);
    KD_CHECK(t, e->light_turns == 0 && kd_inv_count(e, KD_I_TORCH) == 1);
    KD_CHECK(t, kd_st_said_lately(g, "Sael puts out the torch."));
    KD_CHECK(t, !kd_inv_equip(g, e, slot_of(e, KD_I_TORCH)) && !strcmp(kd_st_said(g), "The short bow needs both hands."));
    KD_CHECK(t, e->equip[KD_SLOT_OFF] == 0 && kd_inv_count(e, KD_I_TORCH) == 1);

    // A full pack cannot take back what is worn: the change is refused whole
    // (a javelin from a bundle leaves its slot taken, so the bow has nowhere to go).
    Entity full = *e;
    for (int k = 0; k < KD_INV_SLOTS; k++)
        if (!full.inv[k].item) full.inv[k] = {KD_I_LOG, 1};
    full.inv[0] = {KD_I_JAVELIN, 5};
    Entity before = full;
    KD_CHECK(t, !kd_inv_equip(g, &full, 0));
    KD_CHECK(t, !memcmp(&before, &full, sizeof full));
    KD_CHECK(t, !kd_inv_unequip(g, &full, KD_SLOT_BODY) && full.equip[KD_SLOT_BODY] == KD_I_WOVEN_TUNIC);

    // Ground stacks: two drops of one item make one stack; taking all frees it.
    kd_pos spot = P(95, 95);
    int a = kd_ground_add(g, 0, spot, KD_I_FLINT_NODULE, 2, 0);
    int b = kd_ground_add(g, 0, spot, KD_I_FLINT_NODULE, 3, 0);
    KD_CHECK(t, a >= 0 && a == b && g->ground[a].count == 5);
    KD_CHECK(t, kd_ground_next_at(g, 0, spot, -1) == a && kd_ground_next_at(g, 0, spot, a) < 0);
    kd_ground_take(g, a, 5);
    KD_CHECK(t, kd_ground_next_at(g, 0, spot, -1) < 0 && g->ground[a].item == 0);
    KD_CHECK(t, kd_ground_add(g, 0, spot, KD_I_COUNT, 1, 0) < 0 && kd_ground_add(g, 0, spot, KD_I_STONE, 0, 0) < 0);

    // Through the dispatcher: out-of-range pack slots and stacks are refused untouched.
    Entity saved = *hero;
    int ground = g->ground_count;
    struct BadCase {
        int verb, slot, ground;
    } const bad[] = {
        {KD_V_DROP, 24, -1}, {KD_V_DROP, -1, -1}, {KD_V_DROP, -7, -1}, {KD_V_GIVE, 24, -1},
        {KD_V_GIVE, -1, -1}, {KD_V_USE, 24, -1},  {KD_V_USE, -2, -1},  {KD_V_EQUIP, 24, -1},
        {KD_V_EQUIP, -1, -1}, {KD_V_GET, -1, 5000}, {KD_V_GET, -1, -3},
    };
    for (const BadCase &c : bad) {
        uint32_t turn = g->turn;
        KD_CHECK(t, act_at(g, c.verb, hero->pos, c.slot, 1, c.ground) == KD_R_REFUSED && g->turn == turn);
    }
    Action off = kd_action(KD_V_UNEQUIP);
    off.arg = 6;
    KD_CHECK(t, kd_game_act(g, &off) == KD_R_REFUSED);
    KD_CHECK(t, !memcmp(saved.inv, hero->inv, sizeof hero->inv) && !memcmp(saved.equip, hero->equip, sizeof hero->equip));
    KD_CHECK(t, g->ground_count == ground);

    // Equipping is free outside a fight and takes the turn in one.
    s = hand(hero, KD_I_HIDE_CAP, 1);
    uint32_t turn = g->turn;
    KD_CHECK(t, act_at(g, KD_V_EQUIP, hero->pos, s) == KD_R_FREE && g->turn == turn);
    KD_CHECK(t, hero->equip[KD_SLOT_HEAD] == KD_I_HIDE_CAP && !strcmp(kd_st_said(g), "Sael puts on the hide cap."));
    kd_game_set_combat(g, true);
    off.arg = KD_SLOT_HEAD;
    KD_CHECK(t, kd_game_act(g, &off) == KD_R_TURN && g->turn > turn && hero->equip[KD_SLOT_HEAD] == 0);
    kd_game_set_combat(g, false);
    kd_game_free(g);
    kd_test_group_end(t, group, start);
}

// ------------------------------------------------------------------ group 11

void kd_st_items(KdTest *t) {
    int start = t->failed;
    const char *group = "items: get, weight, equip, eat, door, chest, push, lever, give";
    Game *g = kd_game_new(11);
    KD_CHECK(t, g != NULL);
    if (!g) {
        kd_test_group_end(t, group, start);
        return;
    }
    const int CAVE = KD_MAP_STARTER_CAVE;
    MapInstance *cave = kd_game_map_at(g, CAVE);
    empty_of_beasts(g, CAVE);
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    kd_move_party(g, CAVE, 5, 5);
    KD_CHECK(t, hero->map == CAVE && hero->pos == P(5, 5));
    // The crafting hint (its own group checks it) would follow the first flint taken.
    kd_flag_set(g, KD_CRAFT_HINT_FLAG, true);

    // The flint by the fire: a handful, then the rest, then nothing.
    int stack = kd_ground_next_at(g, CAVE, P(5, 4), -1);
    KD_CHECK(t, stack >= 0 && g->ground[stack].count == 3);
    KD_CHECK(t, act_at(g, KD_V_GET, P(5, 4), -1, 1, stack) == KD_R_TURN);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael takes the flint nodule.") && kd_inv_count(hero, KD_I_FLINT_NODULE) == 1);
    KD_CHECK(t, act_at(g, KD_V_GET, P(5, 4)) == KD_R_TURN && kd_inv_count(hero, KD_I_FLINT_NODULE) == 3);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael takes 2 x flint nodule."));
    uint32_t turn = g->turn;
    KD_CHECK(t, act_at(g, KD_V_GET, P(5, 4)) == KD_R_REFUSED && g->turn == turn);
    KD_CHECK(t, !strcmp(kd_st_said(g), "There is nothing there to take."));
    KD_CHECK(t, act_at(g, KD_V_GET, P(5, 2)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "That is too far away."));
    KD_CHECK(t, act_at(g, KD_V_GET, P(5, 4), -1, 0, stack) == KD_R_REFUSED && !strcmp(kd_st_said(g), "That is not there."));

    // Dropping and taking back; one stack per item and tile.
    int s = slot_of(hero, KD_I_FLINT_NODULE);
    KD_CHECK(t, act_at(g, KD_V_DROP, P(5, 4), s, 2) == KD_R_TURN && !strcmp(kd_st_said(g), "Sael drops 2 x flint nodule."));
    KD_CHECK(t, act_at(g, KD_V_DROP, P(0, 0), s, 0) == KD_R_TURN && !strcmp(kd_st_said(g), "Sael drops the flint nodule."));
    KD_CHECK(t, slot_of(hero, KD_I_FLINT_NODULE) < 0 && kd_ground_next_at(g, CAVE, P(5, 5), -1) >= 0);
    KD_CHECK(t, act_at(g, KD_V_DROP, P(5, 2), hand(hero, KD_I_STONE, 1)) == KD_R_REFUSED);
    KD_CHECK(t, !strcmp(kd_st_said(g), "You cannot put it there."));
    KD_CHECK(t, act_at(g, KD_V_DROP, P(4, 4), slot_of(hero, KD_I_TALLY_CORD)) == KD_R_REFUSED);
    KD_CHECK(t, !strcmp(kd_st_said(g), "The runner's tally-cord is too important to leave behind."));
    KD_CHECK(t, act_at(g, KD_V_GET, P(5, 5)) == KD_R_TURN && act_at(g, KD_V_GET, P(5, 4)) == KD_R_TURN);
    KD_CHECK(t, kd_inv_count(hero, KD_I_FLINT_NODULE) == 3);

    // A heavy pile: the pack stops at the carrying limit.
    kd_ground_add(g, CAVE, P(4, 4), KD_I_STONE, 60, 0);
    KD_CHECK(t, act_at(g, KD_V_GET, P(4, 4)) == KD_R_TURN && kd_inv_weight(hero) <= kd_inv_capacity(hero));
    KD_CHECK(t, kd_inv_weight(hero) + kd_item_defs[KD_I_STONE].weight > kd_inv_capacity(hero));
    KD_CHECK(t, act_at(g, KD_V_GET, P(4, 4)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Sael cannot carry any more."));
    int stones = kd_inv_count(hero, KD_I_STONE);
    KD_CHECK(t, act_at(g, KD_V_DROP, P(4, 4), slot_of(hero, KD_I_STONE), 0) == KD_R_TURN);
    while (slot_of(hero, KD_I_STONE) >= 0) act_at(g, KD_V_DROP, P(4, 4), slot_of(hero, KD_I_STONE), 0);
    KD_CHECK(t, stones > 0 && kd_inv_count(hero, KD_I_STONE) == 0);

    // The chest: what lies in it is hidden and out of reach until it opens;
    // the get verb opens it and takes in one turn; an empty one still costs it.
    put(g, hero, CAVE, 18, 5);
    int inside = kd_ground_next_at(g, CAVE, P(18, 4), -1);
    KD_CHECK(t, inside >= 0 && (g->ground[inside].flags & KD_GS_INSIDE));
    KD_CHECK(t, kd_ground_next_gettable(g, CAVE, P(18, 4), -1) < 0);
    act_at(g, KD_V_LOOK, P(18, 4));
    KD_CHECK(t, !strncmp(kd_st_said(g), "You see a chest.", 16));
    turn = g->turn;
    KD_CHECK(t, act_at(g, KD_V_GET, P(18, 4)) == KD_R_TURN && g->turn > turn);
    KD_CHECK(t, kd_inv_count(hero, KD_I_OBSIDIAN_CHUNK) == 2 && !strcmp(kd_st_said(g), "Sael takes 2 x obsidian chunk."));
    KD_CHECK(t, (kd_map_state(cave, 18, 4) & KD_OS_OPEN) != 0);
    KD_CHECK(t, act_at(g, KD_V_USE, P(18, 4)) == KD_R_TURN && !strcmp(kd_st_said(g), "Sael closes the chest."));
    turn = g->turn;
    KD_CHECK(t, act_at(g, KD_V_GET, P(18, 4)) == KD_R_TURN && g->turn > turn && !strcmp(kd_st_said(g), "The chest is empty."));
    kd_map_set_state(cave, 18, 4, KD_OS_LOCKED);
    KD_CHECK(t, act_at(g, KD_V_GET, P(18, 4)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "The chest is shut fast."));
    kd_map_set_state(cave, 18, 4, 0);
    kd_ground_add(g, CAVE, P(18, 4), KD_I_AMBER, 2, KD_GS_INSIDE);
    KD_CHECK(t, act_at(g, KD_V_USE, P(18, 4)) == KD_R_TURN && kd_st_said_lately(g, "Sael opens the chest."));
    KD_CHECK(t, !strcmp(kd_st_said(g), "Inside: 2 x amber."));

    // The door: used, closed, held by somebody in it, locked.
    KD_CHECK(t, act_at(g, KD_V_USE, P(18, 6)) == KD_R_TURN && !strcmp(kd_st_said(g), "Sael opens the door."));
    KD_CHECK(t, kd_map_walkable(cave, 18, 6) && !kd_map_opaque(cave, 18, 6));
    Entity *pell = companion(g, CAVE, 18, 6);
    KD_CHECK(t, pell != NULL);
    KD_CHECK(t, act_at(g, KD_V_USE, P(18, 6)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Somebody is standing in the door."));
    if (pell) put(g, pell, CAVE, 17, 5);
    KD_CHECK(t, act_at(g, KD_V_USE, P(18, 6)) == KD_R_TURN && !strcmp(kd_st_said(g), "Sael closes the door."));
    kd_map_set_state(cave, 18, 6, KD_OS_LOCKED);
    KD_CHECK(t, step(g, 0, 1) == KD_R_REFUSED && !strcmp(kd_st_said(g), "The door will not move. Something holds it shut."));
    KD_CHECK(t, hero->pos == P(18, 5));
    kd_map_set_state(cave, 18, 6, 0);
    KD_CHECK(t, act_at(g, KD_V_USE, P(18, 7)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "That is too far away."));
    KD_CHECK(t, act_at(g, KD_V_USE, P(19, 5)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "There is nothing there to use."));

    // Giving: to a companion two steps off, free; to a stranger, refused.
    if (pell) {
        put(g, pell, CAVE, 20, 5);
        s = hand(hero, KD_I_BERRIES, 3);
        int had = kd_inv_count(pell, KD_I_BERRIES);
        turn = g->turn;
        KD_CHECK(t, act_at(g, KD_V_GIVE, P(20, 5), s, 2) == KD_R_FREE && g->turn == turn);
        KD_CHECK(t, kd_inv_count(hero, KD_I_BERRIES) == 1 && kd_inv_count(pell, KD_I_BERRIES) == had + 2);
        KD_CHECK(t, !strcmp(kd_st_said(g), "Sael hands 2 x berries to Pell."));
        put(g, pell, CAVE, 20, 8);
        KD_CHECK(t, act_at(g, KD_V_GIVE, P(20, 8), s, 1) == KD_R_REFUSED);
        KD_CHECK(t, !strcmp(kd_st_said(g), "There is nobody close enough to give it to."));
        put(g, pell, CAVE, 17, 5);
    }
    Entity *ibbe = sleeper(g, true, KD_N_IBBE, CAVE, 19, 5);
    KD_CHECK(t, ibbe != NULL);
    if (ibbe) {
        KD_CHECK(t, act_at(g, KD_V_GIVE, P(19, 5), slot_of(hero, KD_I_BERRIES), 1) == KD_R_REFUSED);
        KD_CHECK(t, !strcmp(kd_st_said(g), "Ibbe does not want the berries."));
    }

    // Taking what belongs to the people here, in sight of one of them.
    if (ibbe) {
        kd_ground_add(g, CAVE, P(17, 4), KD_I_AMBER, 1, KD_GS_OWNED);
        int standing = g->reputation[KD_P_STONEFOLK];
        KD_CHECK(t, act_at(g, KD_V_GET, P(17, 4)) == KD_R_TURN);
        KD_CHECK(t, kd_st_said_lately(g, "Ibbe shouts: \"Thief!\"") && g->reputation[KD_P_STONEFOLK] == standing - 15);
        kd_entity_remove(g, kd_entity_id(g, ibbe));
    }

    // Eating: hunger falls by three a meal; raw food may sicken, roasted never.
    // (The clock is set where no hour strikes in the round that follows.)
    g->turn = 1000;
    s = slot_of(hero, KD_I_DRIED_MEAT);
    hero->hunger = 30;
    kd_entity_add_status(hero, KD_ST_HUNGRY, 0);
    KD_CHECK(t, act_at(g, KD_V_USE, P(0, 0), s) == KD_R_TURN && !strcmp(kd_st_said(g), "Sael eats the dried meat."));
    KD_CHECK(t, hero->hunger == 30 - 3 * kd_item_defs[KD_I_DRIED_MEAT].meals && hero->hunger == 21);
    KD_CHECK(t, !kd_entity_has_status(hero, KD_ST_HUNGRY));
    int sick = 0, roast_sick = 0;
    for (int i = 0; i < 40; i++) {
        kd_entity_clear_status(hero, KD_ST_SICK);
        act_at(g, KD_V_USE, P(0, 0), hand(hero, KD_I_RAW_MEAT, 1));
        sick += kd_entity_has_status(hero, KD_ST_SICK);
        kd_entity_clear_status(hero, KD_ST_SICK);
        act_at(g, KD_V_USE, P(0, 0), hand(hero, KD_I_ROAST_MEAT, 1));
        roast_sick += kd_entity_has_status(hero, KD_ST_SICK);
    }
    KD_CHECK(t, sick > 0 && sick < 40 && roast_sick == 0);
    kd_entity_clear_status(hero, KD_ST_SICK);

    // Medicine: a bandage on a friend, a paste against poison.
    if (pell) {
        g->turn = 2000;
        pell->hp = (int16_t)(pell->hp_max - 6);
        KD_CHECK(t, act_at(g, KD_V_USE, pell->pos, hand(hero, KD_I_FIBER_BANDAGE, 1)) == KD_R_TURN);
        KD_CHECK(t, !strcmp(kd_st_said(g), "Sael uses the fiber bandage on Pell."));
        KD_CHECK(t, pell->hp == pell->hp_max - 6 + kd_item_defs[KD_I_FIBER_BANDAGE].power);
    }
    kd_entity_add_status(hero, KD_ST_POISONED, 50);
    KD_CHECK(t, act_at(g, KD_V_USE, P(0, 0), hand(hero, KD_I_ANTIVENOM_PASTE, 1)) == KD_R_TURN);
    KD_CHECK(t, !kd_entity_has_status(hero, KD_ST_POISONED) && !strcmp(kd_st_said(g), "Sael uses the antivenom paste. It helps."));
    KD_CHECK(t, act_at(g, KD_V_USE, P(0, 0), slot_of(hero, KD_I_AMBER)) == KD_R_REFUSED);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Nothing happens."));

    // A torch used from the pack is lit in the off hand, and lights the dark;
    // neither the story's devices nor the dress rules take it for theirs.
    int torch = hand(hero, KD_I_TORCH, 1);
    KD_CHECK(t, kd_story_use_item(g, hero, torch, hero->pos) == KD_R_NOT_MINE);
    KD_CHECK(t, kd_skills_dress(g, hero, torch, hero->pos) == KD_R_NOT_MINE);
    turn = g->turn;
    KD_CHECK(t, act_at(g, KD_V_USE, P(0, 0), torch) == KD_R_TURN && g->turn == turn + 1);
    KD_CHECK(t, kd_st_said_lately(g, "Sael lights the torch.", 4) && hero->equip[KD_SLOT_OFF] == KD_I_TORCH);
    KD_CHECK(t, hero->light_turns == 299 && kd_entity_light(hero) == kd_item_defs[KD_I_TORCH].light);

    // Tools on the things of the map.
    put(g, hero, CAVE, 20, 9);
    kd_map_set_object(cave, 21, 8, KD_O_FERN, 0);
    int vines = kd_inv_count(hero, KD_I_VINE);
    KD_CHECK(t, act_at(g, KD_V_USE, P(0, 0), hand(hero, KD_I_FLINT_KNIFE, 1)) == KD_R_TURN);
    KD_CHECK(t, kd_map_object(cave, 21, 8) == KD_O_NONE && kd_inv_count(hero, KD_I_VINE) == vines + 1);
    KD_CHECK(t, !strcmp(kd_st_said(g), "You cut the fern back and keep a length of its stem."));
    kd_map_set_object(cave, 19, 9, KD_O_CRACKED_WALL, 0);
    KD_CHECK(t, act_at(g, KD_V_USE, P(19, 9), hand(hero, KD_I_STONE_MAUL, 1)) == KD_R_TURN);
    KD_CHECK(t, kd_map_object(cave, 19, 9) == KD_O_NONE && kd_inv_count(hero, KD_I_STONE) == 2);
    kd_map_set_object(cave, 21, 10, KD_O_REED_BED, 0);
    KD_CHECK(t, act_at(g, KD_V_USE, P(21, 10), hand(hero, KD_I_DIGGING_STICK, 1)) == KD_R_TURN);
    KD_CHECK(t, kd_map_object(cave, 21, 10) == KD_O_REED_BED && kd_inv_count(hero, KD_I_INDIGO_ROOT) == 2);

    // Gathering once, then nothing is left.
    kd_map_set_object(cave, 21, 9, KD_O_BUSH, 0);
    int berries = kd_inv_count(hero, KD_I_BERRIES);
    KD_CHECK(t, act_at(g, KD_V_GET, P(21, 9)) == KD_R_TURN && kd_inv_count(hero, KD_I_BERRIES) == berries + 3);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael gathers 3 x berries from the bush."));
    KD_CHECK(t, act_at(g, KD_V_USE, P(21, 9)) == KD_R_REFUSED);
    KD_CHECK(t, !strcmp(kd_st_said(g), "There is nothing left to gather from the bush."));

    // Story tokens: sets of tablets stack, a second copy of a single one vanishes.
    int tab = 0;
    for (int k = 0; k < 3; k++) kd_ground_add(g, CAVE, P(19 + k, 10), KD_I_TABLET, 1, 0);
    for (int k = 0; k < 3; k++) tab += act_at(g, KD_V_GET, P(19 + k, 10)) == KD_R_TURN;
    KD_CHECK(t, tab == 3 && kd_party_count_item(g, KD_I_TABLET) == 3 && slot_of(hero, KD_I_TABLET) >= 0);
    hand(hero, KD_I_KEY_RIVER, 1);
    int key = kd_ground_add(g, CAVE, P(21, 10), KD_I_KEY_RIVER, 1, 0);
    KD_CHECK(t, act_at(g, KD_V_GET, P(21, 10)) == KD_R_TURN && g->ground[key].item == 0);
    KD_CHECK(t, kd_st_said_lately(g, "Sael already carries the River Key.") && kd_party_count_item(g, KD_I_KEY_RIVER) == 1);

    // Pushing the boulder: too heavy for a runner, easy for a strong back.
    put(g, hero, CAVE, 7, 4);
    KD_CHECK(t, act_at(g, KD_V_PUSH, P(8, 4)) == KD_R_REFUSED);
    KD_CHECK(t, !strcmp(kd_st_said(g), "The boulder is too heavy for Sael (Might 16 needed)."));
    hero->attr[KD_ATTR_MIGHT] = 22;
    KD_CHECK(t, act_at(g, KD_V_PUSH, P(8, 4)) == KD_R_TURN && !strcmp(kd_st_said(g), "Sael heaves the boulder aside."));
    KD_CHECK(t, kd_map_object(cave, 9, 4) == KD_O_BOULDER && kd_map_object(cave, 8, 4) == KD_O_NONE);
    KD_CHECK(t, act_at(g, KD_V_PUSH, P(9, 4)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Push what? It must be next to you."));
    KD_CHECK(t, act_at(g, KD_V_PUSH, P(7, 3)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "There is nothing there to push."));
    kd_map_set_object(cave, 6, 3, KD_O_CAMPFIRE, 0);
    KD_CHECK(t, act_at(g, KD_V_PUSH, P(6, 3)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "The campfire cannot be moved."));
    kd_ground_add(g, CAVE, P(10, 4), KD_I_STONE, 1, 0);
    put(g, hero, CAVE, 8, 4);
    KD_CHECK(t, act_at(g, KD_V_PUSH, P(9, 4)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "The boulder has nowhere to go."));
    hero->attr[KD_ATTR_MIGHT] = 10;
    if (pell) {
        put(g, pell, CAVE, 9, 5);
        KD_CHECK(t, act_at(g, KD_V_PUSH, P(9, 5)) == KD_R_TURN && !strcmp(kd_st_said(g), "Sael squeezes past Pell."));
        KD_CHECK(t, hero->pos == P(9, 5) && pell->pos == P(8, 4));
    }

    // The lever by the shrine: thrown, and thrown back by pushing it.
    put(g, hero, CAVE, 21, 12);
    KD_CHECK(t, act_at(g, KD_V_USE, P(22, 12)) == KD_R_TURN && kd_st_said_lately(g, "Sael throws the lever.", 2));
    // It works the door of the north passage, locked or not.
    KD_CHECK(t, !strcmp(kd_st_said(g), "Stone grinds somewhere to the north.") && (kd_map_state(cave, 18, 6) & KD_OS_OPEN));
    KD_CHECK(t, (kd_map_state(cave, 22, 12) & KD_OS_OPEN) != 0);
    KD_CHECK(t, act_at(g, KD_V_PUSH, P(22, 12)) == KD_R_TURN && !(kd_map_state(cave, 22, 12) & KD_OS_OPEN));

    // A torch lit from the pack burns three hundred rounds, then is gone.
    s = hand(hero, KD_I_TORCH, 1);
    KD_CHECK(t, act_at(g, KD_V_USE, P(0, 0), s) == KD_R_TURN && !strcmp(kd_st_said(g), "Sael lights the torch."));
    KD_CHECK(t, hero->equip[KD_SLOT_OFF] == KD_I_TORCH && hero->light_turns == 299);
    KD_CHECK(t, kd_game_sight_radius(g) >= kd_item_defs[KD_I_TORCH].light);
    for (int i = 0; i < 298; i++) pass(g);
    KD_CHECK(t, hero->light_turns == 1 && hero->equip[KD_SLOT_OFF] == KD_I_TORCH);
    pass(g);
    KD_CHECK(t, hero->light_turns == 0 && hero->equip[KD_SLOT_OFF] == 0);
    KD_CHECK(t, kd_st_said_lately(g, "Sael's torch gutters and goes out.", 3));
    kd_game_free(g);
    kd_test_group_end(t, group, start);
}
