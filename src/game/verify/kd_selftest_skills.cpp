// Skill groups: crafting; rest and levels.
#include "kd_selftest.h"
#include "skills/kd_craft.h"
#include "skills/kd_rest.h"
#include "rules/kd_action.h"
#include "rules/kd_growth.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "core/kd_rng.h"
#include "content/kd_creatures.h"
#include "content/kd_dress.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "content/kd_world.h"
#include <cstdio>
#include <cstring>

namespace {

kd_pos P(int x, int y) { return kd_pos_make(x, y); }

int craft(Game *g, int r, int count) {
    Action a = kd_action(KD_V_CRAFT);
    a.arg = (int16_t)r;
    a.count = (int16_t)count;
    return kd_game_act(g, &a);
}

int rest(Game *g, int hours) {
    Action a = kd_action(KD_V_REST);
    a.arg = (int16_t)hours;
    return kd_game_act(g, &a);
}

const int CX = KD_ST_CLEARING_X, CY = KD_ST_CLEARING_Y;

// The shared clearing with the crafting hint already given.
Entity *clearing(Game *g) {
    Entity *hero = kd_st_clearing(g);
    kd_flag_set(g, KD_CRAFT_HINT_FLAG, true);
    return hero;
}

Entity *companion(Game *g, int npc, int x, int y) {
    kd_eid id = kd_entity_spawn_person(g, npc, KD_MAP_OVERWORLD, P(x, y));
    Entity *e = kd_entity_get(g, id);
    if (e) kd_party_add(g, id);
    return e;
}

// Eight hours of rest are 240 rounds for everything the rounds count down:
// a torch burns out, paint and Hawk-sight run on, Glow, the balm and the wait
// after a dose are over, what Sense Malice showed fades and a called beast's
// service ends.
void rest_runs_the_clock(KdTest *t) {
    Game *g = kd_game_new(23);
    KD_CHECK(t, g != nullptr);
    if (!g) return;
    Entity *hero = clearing(g);
    hero->equip[KD_SLOT_OFF] = KD_I_TORCH;
    hero->light_turns = 100;
    hero->paint = KD_PAINT_CEREMONIAL;
    hero->paint_turns = KD_PAINT_TURNS;
    hero->glow_turns = 50;
    hero->hawk_turns = 300;
    hero->balm_turns = 150;
    hero->cooldown = 5;
    g->sense_turns = 20;
    Entity *boar = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_TUSKER_BOAR, KD_MAP_OVERWORLD, P(CX + 3, CY)));
    KD_CHECK(t, boar != nullptr);
    if (!boar) return kd_game_free(g);
    boar->attitude = KD_ATT_FRIENDLY;
    boar->summon_turns = 40;
    KD_CHECK(t, kd_rest_do(g, 8, true) == KD_R_FREE);
    KD_CHECK(t, hero->light_turns == 0 && hero->equip[KD_SLOT_OFF] == 0 &&
                    kd_st_said_lately(g, "Sael's torch gutters and goes out.", 12));
    KD_CHECK(t, hero->paint == KD_PAINT_CEREMONIAL && hero->paint_turns == KD_PAINT_TURNS - 240);
    KD_CHECK(t, hero->glow_turns == 0 && hero->hawk_turns == 60 && hero->balm_turns == 0 && hero->cooldown == 0);
    KD_CHECK(t, g->sense_turns == 0);
    KD_CHECK(t, !boar->kind && kd_st_said_lately(g, "Its service done, the tusker boar slips away.", 12));
    kd_rest_do(g, 8, true);
    KD_CHECK(t, kd_rest_do(g, 8, true) == KD_R_FREE && hero->paint == 0 && hero->paint_turns == 0 &&
                    kd_st_said_lately(g, "Sael's ceremonial paint has worn off.", 12));
    kd_game_free(g);
}

// Camp ambushers are the valley's common beasts, the first sixteen kinds of
// the table that may come (no swimmers, none unique, hunters of level 4 at
// most), and they come as a group out of the grass does: 5 to 7 tiles off and
// never on hazardous ground, hunting at once.
void camp_ambushers(KdTest *t) {
    Game *g = kd_game_new(31);
    KD_CHECK(t, g != nullptr);
    if (!g) return;
    Entity *hero = clearing(g);
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    // Hot ground all round the camp but to the north.
    for (int y = CY - 7; y <= CY + 7; y++)
        for (int x = CX - 7; x <= CX + 7; x++)
            if (kd_dist(P(x, y), P(CX, CY)) >= 5 && y > CY - 5) kd_map_set_terrain(m, x, y, KD_T_HOT_GROUND);
    bool common = true, off_hazard = true, at_distance = true, hunting = true;
    int ambushes = 0;
    for (uint64_t seed = 1; seed < 4000 && ambushes < 40; seed++) {
        KdRng r, probe;
        kd_rng_seed(&r, seed);
        probe = r;
        if (kd_rng_range(&probe, 1, 100) > 6) continue;  // the hour's roll of a cold camp at noon
        g->minutes = 12 * 60;
        g->rng = r;
        KD_CHECK(t, kd_rest_do(g, 1, false) == KD_R_FREE);
        if (!g->party.combat) continue;
        ambushes++;
        for (int i = 1; i < g->ent_count; i++) {
            Entity *b = &g->ents[i];
            if (b->kind != KD_ENT_CREATURE || b->map != KD_MAP_OVERWORLD || kd_dist(b->pos, hero->pos) > 12) continue;
            if (b->creature > 16) common = false;
            if (kd_terrain_defs[kd_map_terrain(m, kd_pos_x(b->pos), kd_pos_y(b->pos))].flags & KD_TF_HAZARD)
                off_hazard = false;
            int d = kd_dist(b->pos, hero->pos);
            if (d < 5 || d > 7) at_distance = false;
            if (b->attitude != KD_ATT_HOSTILE || b->ai_state != KD_AIS_HUNT || !(b->flags & KD_EF_AWARE)) hunting = false;
            kd_entity_remove(g, (kd_eid)i);
        }
        kd_game_set_combat(g, false);
    }
    KD_CHECK(t, ambushes >= 40);
    KD_CHECK(t, common);
    KD_CHECK(t, off_hazard);
    KD_CHECK(t, at_distance);
    KD_CHECK(t, hunting);
    kd_game_free(g);
}

}  // namespace

int kd_recipes_without_source(Game *g, bool *unmakeable, KdTest *t);

void kd_st_crafting(KdTest *t) {
    int start = t->failed;
    Game *g = kd_game_new(21);
    KD_CHECK(t, g != nullptr);
    if (!g) return;
    Entity *hero = clearing(g);
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    char why[160];

    // A new game knows the basic recipes and none of the taught ones.
    bool known_basic = kd_recipe_known(g, KD_RC_TORCH_VINE);
    for (int r = 0; r < KD_RC_COUNT; r++) known_basic = known_basic && kd_recipe_known(g, r) == (kd_recipe_defs[r].basic != 0);
    KD_CHECK(t, known_basic && kd_recipe_defs[KD_RC_TORCH].basic && !kd_recipe_defs[KD_RC_RAFT].basic);
    KD_CHECK(t, kd_recipe_find("torch") == KD_RC_TORCH && kd_recipe_find("raft") == KD_RC_RAFT);

    // The codes and their texts, first unmet need first.
    KD_CHECK(t, kd_craft_missing(g, hero, KD_RC_COUNT, why, sizeof why) == KD_CRAFT_UNKNOWN &&
                    !strcmp(why, "You do not know how to make that."));
    KD_CHECK(t, kd_craft_check(g, hero, -1) == KD_CRAFT_UNKNOWN && kd_craft_check(g, hero, KD_RC_RAFT) == KD_CRAFT_UNKNOWN);
    kd_inv_add(hero, KD_I_STICK, 1);
    KD_CHECK(t, kd_craft_missing(g, hero, KD_RC_TORCH, why, sizeof why) == KD_CRAFT_SHORT &&
                    !strcmp(why, "Needs 1 x tree resin (you have 0)."));
    KD_CHECK(t, kd_craft_missing(g, hero, KD_RC_JAVELIN, why, sizeof why) == KD_CRAFT_SHORT &&
                    !strcmp(why, "Needs 3 x stick (you have 1)."));
    kd_inv_add(hero, KD_I_CLOTH, 6);
    kd_inv_add(hero, KD_I_CORD, 1);
    KD_CHECK(t, kd_craft_missing(g, hero, KD_RC_WOVEN_TUNIC, why, sizeof why) == KD_CRAFT_TOOL &&
                    !strcmp(why, "Needs a tool: bone needle."));
    kd_inv_add(hero, KD_I_THREAD, 4);
    KD_CHECK(t, kd_craft_missing(g, hero, KD_RC_CLOTH, why, sizeof why) == KD_CRAFT_PLACE &&
                    !strcmp(why, "You must stand beside a loom frame."));
    kd_map_set_object(m, CX + 1, CY + 1, KD_O_LOOM, 0);
    KD_CHECK(t, kd_craft_check(g, hero, KD_RC_CLOTH) == KD_CRAFT_OK);
    kd_map_set_object(m, CX + 1, CY + 1, KD_O_NONE, 0);
    kd_inv_add(hero, KD_I_RAW_MEAT, 1);
    KD_CHECK(t, kd_craft_missing(g, hero, KD_RC_ROAST_MEAT, why, sizeof why) == KD_CRAFT_PLACE &&
                    !strcmp(why, "You must stand beside a campfire."));
    kd_map_set_object(m, CX - 1, CY, KD_O_HEARTH, 0);  // a hearth cooks as well as a campfire
    KD_CHECK(t, kd_craft_check(g, hero, KD_RC_ROAST_MEAT) == KD_CRAFT_OK);
    kd_map_set_object(m, CX - 1, CY, KD_O_NONE, 0);
    kd_inv_add(hero, KD_I_BERRIES, 3);
    KD_CHECK(t, kd_craft_missing(g, hero, KD_RC_DYE_BERRY, why, sizeof why) == KD_CRAFT_PLACE &&
                    !strcmp(why, "You must stand beside water."));
    // An aware beast within eight tiles stops any work.
    kd_inv_add(hero, KD_I_VINE, 1);
    Entity *wolf = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_DIRE_WOLF, KD_MAP_OVERWORLD, P(CX + 6, CY)));
    wolf->attitude = KD_ATT_HOSTILE;
    wolf->flags |= KD_EF_AWARE;
    KD_CHECK(t, kd_craft_missing(g, hero, KD_RC_TORCH_VINE, why, sizeof why) == KD_CRAFT_ENEMIES &&
                    !strcmp(why, "Not with enemies this close."));
    // The table-wide check answers as the single one does, with and without danger.
    for (int pass = 0; pass < 2; pass++) {
        uint8_t codes[KD_RC_COUNT];
        kd_craft_check_all(g, hero, codes);
        bool same = true;
        for (int r = 0; r < KD_RC_COUNT; r++) same = same && codes[r] == kd_craft_check(g, hero, r);
        KD_CHECK(t, same && codes[KD_RC_TORCH_VINE] == (pass ? KD_CRAFT_OK : KD_CRAFT_ENEMIES));
        if (!pass) wolf->attitude = KD_ATT_NEUTRAL;
    }
    wolf->attitude = KD_ATT_HOSTILE;
    uint32_t turn = g->turn;
    KD_CHECK(t, craft(g, KD_RC_TORCH_VINE, 1) == KD_R_REFUSED && g->turn == turn &&
                    !strcmp(kd_st_said(g), "Not with enemies this close.") && kd_inv_count(hero, KD_I_VINE) == 1);
    kd_entity_remove(g, kd_entity_id(g, wolf));
    memset(hero->inv, 0, sizeof hero->inv);

    // Two torches, count 2: four turns, the inputs of both used.
    kd_inv_add(hero, KD_I_STICK, 2);
    kd_inv_add(hero, KD_I_TREE_RESIN, 2);
    turn = g->turn;
    KD_CHECK(t, craft(g, KD_RC_TORCH, 2) == KD_R_TURN);
    KD_CHECK(t, g->turn == turn + 4 && kd_inv_count(hero, KD_I_TORCH) == 2 && kd_inv_count(hero, KD_I_STICK) == 0 &&
                    kd_inv_count(hero, KD_I_TREE_RESIN) == 0);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael makes: torch."));
    // A third asked for with nothing left is refused without time.
    turn = g->turn;
    KD_CHECK(t, craft(g, KD_RC_TORCH, 1) == KD_R_REFUSED && g->turn == turn);

    // The obsidian knife serves where a flint knife is asked for.
    kd_recipe_learn(g, KD_RC_SHORT_BOW);
    kd_inv_add(hero, KD_I_STICK, 1);
    kd_inv_add(hero, KD_I_SINEW, 1);
    KD_CHECK(t, kd_craft_check(g, hero, KD_RC_SHORT_BOW) == KD_CRAFT_TOOL);
    kd_inv_add(hero, KD_I_OBSIDIAN_KNIFE, 1);
    KD_CHECK(t, kd_craft_check(g, hero, KD_RC_SHORT_BOW) == KD_CRAFT_OK);
    memset(hero->inv, 0, sizeof hero->inv);

    // A taught recipe is learned; a basic one cannot be unlearned by teaching.
    KD_CHECK(t, kd_recipe_known(g, KD_RC_SHORT_BOW) && !kd_recipe_known(g, KD_RC_ROPE));

    // The raft: no water, no raft; by the lake, on the first free water
    // neighbour from the north clockwise, and no raft item carried.
    kd_recipe_learn(g, KD_RC_RAFT);
    kd_inv_add(hero, KD_I_LOG, 4);
    kd_inv_add(hero, KD_I_ROPE, 1);
    KD_CHECK(t, kd_craft_missing(g, hero, KD_RC_RAFT, why, sizeof why) == KD_CRAFT_PLACE &&
                    !strcmp(why, "A raft must be built at the water's edge."));
    kd_map_set_terrain(m, CX, CY - 1, KD_T_WATER);
    kd_map_set_object(m, CX, CY - 1, KD_O_REEDS, 0);  // north: water, but taken
    kd_map_set_terrain(m, CX + 1, CY - 1, KD_T_WATER);  // north-east: the first free one
    kd_map_set_terrain(m, CX + 1, CY, KD_T_WATER);
    turn = g->turn;
    KD_CHECK(t, craft(g, KD_RC_RAFT, 1) == KD_R_TURN && g->turn == turn + 30);
    KD_CHECK(t, kd_map_object(m, CX + 1, CY - 1) == KD_O_RAFT && kd_map_object(m, CX + 1, CY) == KD_O_NONE);
    KD_CHECK(t, kd_inv_count(hero, KD_I_LOG) == 0 && kd_inv_count(hero, KD_I_ROPE) == 0 &&
                    kd_inv_count(hero, KD_I_RAFT) == 0);
    KD_CHECK(t, kd_st_said_lately(g, "Sael lashes the logs together and pushes the raft onto the water."));
    // Water beside: berry dye now has its place.
    kd_inv_add(hero, KD_I_BERRIES, 3);
    KD_CHECK(t, kd_craft_check(g, hero, KD_RC_DYE_BERRY) == KD_CRAFT_OK);
    memset(hero->inv, 0, sizeof hero->inv);

    // A full bag: what is made lies under the crafter, and the log says so.
    kd_inv_add(hero, KD_I_STICK, 2);
    kd_inv_add(hero, KD_I_TREE_RESIN, 2);
    while (kd_inv_has_room(hero, KD_I_FLINT_KNIFE)) kd_inv_add(hero, KD_I_FLINT_KNIFE, 1);
    KD_CHECK(t, kd_craft_make(g, hero, KD_RC_TORCH));
    int stack = kd_ground_next_at(g, KD_MAP_OVERWORLD, hero->pos, -1);
    KD_CHECK(t, stack >= 0 && g->ground[stack].item == KD_I_TORCH && g->ground[stack].count == 1);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael makes: torch (it lies at their feet)."));
    KD_CHECK(t, kd_inv_count(hero, KD_I_STICK) == 1 && kd_inv_count(hero, KD_I_TREE_RESIN) == 1);
    // Several at once: the sling stones that do not fit lie there too.
    memset(hero->inv, 0, sizeof hero->inv);
    if (stack >= 0) kd_ground_take(g, stack, 1);

    // A beast waking within twelve tiles stops a repeated making after the
    // piece in hand, with nothing of the rest used.
    kd_inv_add(hero, KD_I_STICK, 3);
    kd_inv_add(hero, KD_I_TREE_RESIN, 3);
    wolf = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_DIRE_WOLF, KD_MAP_OVERWORLD, P(CX - 10, CY)));
    wolf->attitude = KD_ATT_HOSTILE;
    wolf->flags |= KD_EF_AWARE;
    kd_entity_add_status(wolf, KD_ST_ASLEEP, 2);
    KD_CHECK(t, craft(g, KD_RC_TORCH, 3) == KD_R_TURN);
    KD_CHECK(t, kd_inv_count(hero, KD_I_TORCH) == 1 && kd_inv_count(hero, KD_I_STICK) == 2 &&
                    kd_inv_count(hero, KD_I_TREE_RESIN) == 2);
    KD_CHECK(t, kd_st_said_lately(g, "You stop working."));
    kd_entity_remove(g, kd_entity_id(g, wolf));
    kd_game_set_combat(g, false);
    memset(hero->inv, 0, sizeof hero->inv);

    // The hint: once a game, naming the first thing the leader could make.
    kd_flag_set(g, KD_CRAFT_HINT_FLAG, false);
    kd_inv_add(hero, KD_I_STICK, 1);
    kd_inv_add(hero, KD_I_VINE, 1);
    Action pass = kd_action(KD_V_PASS);
    kd_game_act(g, &pass);
    KD_CHECK(t, kd_flag(g, KD_CRAFT_HINT_FLAG) &&
                    kd_st_said_lately(g, "You could make a torch from what you carry. Press K (or the Craft button) to see "
                                   "everything you know how to make."));
    uint32_t lines = g->log_total;
    kd_game_act(g, &pass);
    KD_CHECK(t, !kd_st_said_lately(g, "You could make a torch from what you carry. Press K (or the Craft button) to see "
                                "everything you know how to make.",
                             (int)(g->log_total - lines)));

    // A ring of spore caps gives a red spore cap, the rite's need.
    memset(hero->inv, 0, sizeof hero->inv);
    kd_map_set_object(m, CX - 1, CY, KD_O_SPORE_RING, 0);
    Action use = kd_action_at(KD_V_USE, P(CX - 1, CY));
    kd_game_act(g, &use);
    KD_CHECK(t, kd_inv_count(hero, KD_I_RED_SPORE_CAP) == 1);

    kd_game_free(g);

    // Every recipe can be made from what the world offers (the raft from the
    // logs on Reedmere's walk, the indigo dye from reed roots dug with the
    // stick in the Reedmere urn); a recipe losing its source is named here.
    g = kd_game_new(21);
    bool unmakeable[KD_RC_COUNT];
    int missing = kd_recipes_without_source(g, unmakeable, t);
    KD_CHECK(t, missing == 0);
    kd_game_free(g);
    kd_test_group_end(t, "crafting", start);
}

void kd_st_rest(KdTest *t) {
    int start = t->failed;
    Game *g = kd_game_new(23);
    KD_CHECK(t, g != nullptr);
    if (!g) return;
    Entity *hero = clearing(g);
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    char why[160];

    // A length that is none is refused, even by a host's hearth.
    uint32_t minutes = g->minutes;
    KD_CHECK(t, kd_rest_do(g, 0, true) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Rest for how long?") && g->minutes == minutes);
    KD_CHECK(t, rest(g, 10) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Rest for how long?"));

    // Where a camp cannot be made.
    kd_game_set_combat(g, true);
    KD_CHECK(t, !kd_rest_can(g, why, sizeof why) &&
                    !strcmp(why, "You cannot make camp in combat mode. Press C to end it once the danger is past."));
    kd_game_set_combat(g, false);
    Entity *wolf = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_DIRE_WOLF, KD_MAP_OVERWORLD, P(CX + 11, CY)));
    wolf->attitude = KD_ATT_HOSTILE;
    wolf->flags |= KD_EF_AWARE;
    KD_CHECK(t, rest(g, 2) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Enemies are too near to rest.") && g->minutes == minutes);
    kd_entity_remove(g, kd_entity_id(g, wolf));
    kd_map_set_terrain(m, CX, CY, KD_T_SHALLOWS);
    KD_CHECK(t, !kd_rest_can(g, why, sizeof why) && !strcmp(why, "This is no place to lie down."));
    kd_map_set_terrain(m, CX, CY, KD_T_SHORT_GRASS);
    for (int dx = -1; dx <= 1; dx++) {
        kd_map_set_terrain(m, CX + dx, CY - 1, KD_T_CAVE_WALL);
        kd_map_set_terrain(m, CX + dx, CY + 1, KD_T_CAVE_WALL);
    }
    KD_CHECK(t, !kd_rest_can(g, why, sizeof why) && !strcmp(why, "There is not enough room to make camp here."));
    for (int dx = -1; dx <= 1; dx++) {
        kd_map_set_terrain(m, CX + dx, CY - 1, KD_T_SHORT_GRASS);
        kd_map_set_terrain(m, CX + dx, CY + 1, KD_T_SHORT_GRASS);
    }
    KD_CHECK(t, kd_rest_can(g, why, sizeof why));

    // Lengths: until dawn from 13:00 is sixteen hours; until dusk from 18:00 a whole day.
    g->minutes = 13 * 60;
    KD_CHECK(t, kd_rest_hours(g, KD_REST_UNTIL_DAWN) == 16 && kd_rest_hours(g, KD_REST_UNTIL_DUSK) == 5);
    g->minutes = 18 * 60;
    KD_CHECK(t, kd_rest_hours(g, KD_REST_UNTIL_DUSK) == 24);
    g->minutes = 13 * 60 + 1;
    KD_CHECK(t, kd_rest_hours(g, KD_REST_UNTIL_DAWN) == 16);

    // The hearth: exactly 480 minutes, everyone whole, the waking place set,
    // and a hero with 100 experience grows to level 2 with a point to spend.
    Entity *pell = companion(g, KD_N_PELL, CX + 1, CY);
    KD_CHECK(t, pell && g->party.count == 2);
    hero->xp = 100;
    hero->level = 1;
    hero->hp = 3;
    pell->hp = 1;
    kd_entity_add_status(hero, KD_ST_POISONED, 0);
    g->minutes = 20 * 60;
    minutes = g->minutes;
    uint32_t turn = g->turn;
    KD_CHECK(t, kd_rest_do(g, KD_REST_HEARTH_HOURS, true) == KD_R_FREE);
    KD_CHECK(t, g->minutes == minutes + 480 && g->turn == turn + 240 && !g->resting);
    KD_CHECK(t, hero->hp == hero->hp_max && pell->hp == pell->hp_max && !kd_entity_has_status(hero, KD_ST_POISONED));
    KD_CHECK(t, g->hearth_set && g->hearth_map == KD_MAP_OVERWORLD && g->hearth_pos == hero->pos);
    KD_CHECK(t, hero->level == 2 && hero->attr_points == 1 && hero->hp_max == kd_entity_hp_max(hero));
    kd_eid who = KD_EID_NONE;
    KD_CHECK(t, kd_game_ui_request_take(g, &who) == KD_UIREQ_LEVEL_UP && who == kd_game_hero(g));
    KD_CHECK(t, kd_st_said_lately(g, "Sael wakes stronger. (Level 2)") &&
                    kd_st_said_lately(g, "You rest for 8 hours. It is day 2, 04:00."));

    // Until dawn at 13:00: sixteen hours, waking at 05:00.
    g->minutes = 1440 + 13 * 60;
    KD_CHECK(t, kd_rest_do(g, KD_REST_UNTIL_DAWN, true) == KD_R_FREE && g->minutes == 2 * 1440 + 5 * 60);

    // Spending points: Might raises the maximum by two and the hit points with it.
    int hp_max = hero->hp_max, might = hero->attr[KD_ATTR_MIGHT];
    hero->hp = (int16_t)(hp_max - 5);
    KD_CHECK(t, kd_game_spend_attr_point(g, kd_game_hero(g), KD_ATTR_MIGHT));
    KD_CHECK(t, hero->attr[KD_ATTR_MIGHT] == might + 1 && hero->hp_max == hp_max + 2 && hero->hp == hp_max - 3 &&
                    hero->attr_points == 0);
    KD_CHECK(t, !kd_game_spend_attr_point(g, kd_game_hero(g), KD_ATTR_GRACE) && hero->attr[KD_ATTR_GRACE] > 0);
    hero->attr_points = 1;
    KD_CHECK(t, !kd_game_spend_attr_point(g, kd_game_hero(g), 3) && hero->attr_points == 1);
    uint8_t wits = hero->attr[KD_ATTR_WITS];
    hero->attr[KD_ATTR_WITS] = 30;
    KD_CHECK(t, !kd_game_spend_attr_point(g, kd_game_hero(g), KD_ATTR_WITS) &&
                    !strcmp(kd_st_said(g), "Wits cannot grow any further.") && hero->attr_points == 1);
    hero->attr[KD_ATTR_WITS] = wits;
    hero->attr_points = 0;

    // Experience: each member gains the full amount, not a share.
    uint32_t hx = hero->xp, px = pell->xp;
    kd_party_gain_xp(g, 40);
    KD_CHECK(t, hero->xp == hx + 40 && pell->xp == px + 40 && !strcmp(kd_st_said(g), "The party gains 40 experience."));

    // One level per rest however much is earned; none past ten.
    hero->level = 1;
    hero->xp = 4500;
    pell->level = 10;
    pell->xp = 100000;
    KD_CHECK(t, kd_entity_will_level(hero) && !kd_entity_will_level(pell));
    KD_CHECK(t, kd_rest_do(g, 1, true) == KD_R_FREE && hero->level == 2 && pell->level == 10);
    KD_CHECK(t, kd_rest_do(g, 1, true) == KD_R_FREE && hero->level == 3);
    for (int k = 0; k < 9; k++) kd_rest_do(g, 1, true);
    KD_CHECK(t, hero->level == 10 && !kd_entity_will_level(hero));
    // A companion grows by the letters of its pattern: Pell's third level is Grace.
    pell->level = 2;
    pell->xp = kd_entity_xp_needed(3);
    int grace = pell->attr[KD_ATTR_GRACE], p_might = pell->attr[KD_ATTR_MIGHT];
    KD_CHECK(t, kd_rest_do(g, 1, true) == KD_R_FREE && pell->level == 3 && pell->attr[KD_ATTR_GRACE] == grace + 1 &&
                    pell->attr[KD_ATTR_MIGHT] == p_might);
    kd_game_ui_request_take(g, &who);

    // Eating during rest: a member at hunger 20 with food is below 18 after
    // eight hours, and the food that feeds least (but feeds) goes first.
    memset(hero->inv, 0, sizeof hero->inv);
    memset(pell->inv, 0, sizeof pell->inv);
    kd_inv_add(hero, KD_I_DRIED_MEAT, 4);
    kd_inv_add(hero, KD_I_STICK, 2);  // feeds nothing
    kd_inv_add(pell, KD_I_BERRIES, 1);
    hero->hunger = 20;
    pell->hunger = 0;
    KD_CHECK(t, kd_party_meals(g) == 4 * 3 + 1);
    KD_CHECK(t, kd_rest_do(g, 8, true) == KD_R_FREE);
    KD_CHECK(t, hero->hunger < 18 && kd_inv_count(pell, KD_I_BERRIES) == 0 && kd_inv_count(hero, KD_I_STICK) == 2 &&
                    kd_inv_count(hero, KD_I_DRIED_MEAT) < 4);

    // A camp without a fire lights one with a fire-drill and a stick.
    kd_inv_add(hero, KD_I_FIRE_DRILL, 1);
    g->minutes = 3 * 1440 + 12 * 60;
    kd_rest_do(g, 1, false);
    KD_CHECK(t, kd_inv_count(hero, KD_I_STICK) == 1 &&
                    (kd_st_said_lately(g, "You make camp by the fire.") ||
                     kd_st_said_lately(g, "Something is coming. You wake and reach for your weapons!")));

    // An ambush ends the rest early: combat on, no one grows.
    hero->xp = kd_entity_xp_needed(10);
    hero->level = 9;
    pell->xp = kd_entity_xp_needed(4);
    bool ambushed = false;
    for (int k = 0; k < 60 && !ambushed; k++) {
        for (int i = 1; i < g->ent_count; i++)
            if (g->ents[i].kind == KD_ENT_CREATURE && g->ents[i].map == KD_MAP_OVERWORLD) kd_entity_remove(g, (kd_eid)i);
        kd_game_set_combat(g, false);
        int level = hero->level;
        uint32_t before = g->minutes;
        if (kd_rest_do(g, 9, false) != KD_R_FREE) break;
        if (g->party.combat) {
            ambushed = true;
            KD_CHECK(t, !g->resting && hero->level == level && g->minutes < before + 9 * 60 &&
                            kd_st_said_lately(g, "Something is coming. You wake and reach for your weapons!"));
            KD_CHECK(t, kd_game_enemy_near(g, 12));
        }
        hero->level = 9;
        pell->level = 3;
    }
    KD_CHECK(t, ambushed);
    kd_game_free(g);

    // Recruiting by talk: Tavi joins on her word and waits where she is told.
    g = kd_game_new(16);
    if (g) {
        Entity *tavi = kd_entity_get(g, kd_entity_find_npc(g, KD_N_TAVI));
        KD_CHECK(t, tavi && kd_st_talk(g, KD_N_TAVI, "join"));
        KD_CHECK(t, tavi && (tavi->flags & KD_EF_PARTY) && g->party.count == 2 &&
                        kd_st_said_lately(g, "Tavi joins you."));
        KD_CHECK(t, kd_st_talk(g, KD_N_TAVI, "join") && g->party.count == 2);
        KD_CHECK(t, tavi && kd_st_talk(g, KD_N_TAVI, "leave") && !(tavi->flags & KD_EF_PARTY) &&
                        g->party.count == 1 && tavi->home == tavi->pos);
        kd_game_free(g);
    }

    rest_runs_the_clock(t);
    camp_ambushers(t);
    kd_st_barter_step(t);
    kd_test_group_end(t, "rest, levels, recruiting, barter", start);
}

// ---------------------------------------------------------------- sources

// Whether every recipe can be made in the world a new game builds: each input
// and tool must come from somewhere (a thing lying on a map or in a chest, a
// gatherable object standing on some map, a tool used on such an object, what
// a being of the new game carries or a beast leaves, or another recipe that
// can itself be made) and each work place must stand on some map. The walk
// runs to a fixed point; the recipes left over are named in `out`.
int kd_recipes_without_source(Game *g, bool *unmakeable, KdTest *t) {
    bool have[KD_I_COUNT] = {};
    bool object_present[KD_O_COUNT] = {}, water = false;
    for (int mi = 0; mi < g->world.count; mi++) {
        const MapInstance *m = &g->world.maps[mi];
        for (int i = 0; i < m->w * m->h; i++) {
            if (m->object[i] < KD_O_COUNT) object_present[m->object[i]] = true;
            if (m->terrain[i] < KD_T_COUNT && (kd_terrain_defs[m->terrain[i]].flags & KD_TF_WATER)) water = true;
        }
    }
    for (int i = 0; i < g->ground_count; i++)
        if (g->ground[i].count && g->ground[i].item < KD_I_COUNT) have[g->ground[i].item] = true;
    for (int o = 1; o < KD_O_COUNT; o++)
        if (object_present[o] && (kd_object_defs[o].use == KD_OU_GATHER || kd_object_defs[o].use == KD_OU_DEVICE) &&
            kd_object_defs[o].yield < KD_I_COUNT)
            have[kd_object_defs[o].yield] = true;
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (!e->kind) continue;
        for (const InvSlot &sl : e->inv)
            if (sl.count && sl.item < KD_I_COUNT) have[sl.item] = true;
        for (uint16_t it : e->equip)
            if (it < KD_I_COUNT) have[it] = true;
        const CreatureDef *d = kd_creature_def(e->creature);
        if (d)
            for (const CreatureLoot &l : d->loot)
                if (l.item && l.item < KD_I_COUNT) have[l.item] = true;
    }
    have[0] = false;
    bool made[KD_RC_COUNT] = {};
    for (bool grew = true; grew;) {
        grew = false;
        for (const UseOnRule &u : kd_use_on_rules) {
            if (!have[u.item] || !u.yield || have[u.yield]) continue;
            if (u.object && !object_present[u.object]) continue;
            have[u.yield] = true;
            grew = true;
        }
        for (int r = 0; r < KD_RC_COUNT; r++) {
            const Recipe *rc = &kd_recipe_defs[r];
            if (made[r]) continue;
            bool ok = !rc->tool || have[rc->tool] || (rc->tool == KD_I_FLINT_KNIFE && have[KD_I_OBSIDIAN_KNIFE]);
            for (const RecipeInput &in : rc->in) ok = ok && (!in.item || have[in.item]);
            if (rc->place == KD_PLACE_WATER || rc->out == KD_I_RAFT) ok = ok && water;
            else if (rc->place == KD_O_CAMPFIRE) {
                bool fire = false;
                for (int o = 1; o < KD_O_COUNT; o++)
                    fire = fire || (object_present[o] && (o == KD_O_CAMPFIRE || ((kd_object_defs[o].flags & KD_OF_LIGHT) &&
                                                                                 kd_object_defs[o].light > 3)));
                ok = ok && fire;
            } else if (rc->place) ok = ok && rc->place < KD_O_COUNT && object_present[rc->place];
            if (!ok) continue;
            made[r] = true;
            have[rc->out] = true;
            if (rc->out == KD_I_STEW) have[KD_I_WATER_SKIN] = true;
            grew = true;
        }
    }
    int missing = 0;
    for (int r = 0; r < KD_RC_COUNT; r++) {
        unmakeable[r] = !made[r];
        if (made[r]) continue;
        missing++;
        const Recipe *rc = &kd_recipe_defs[r];
        char needs[200] = "";
        auto add = [&](int item) {
            const ItemDef *d = kd_item_def(item);
            if (!d || have[item]) return;
            size_t n = strlen(needs);
            snprintf(needs + n, sizeof needs - n, "%s%s", n ? ", " : "", d->name);
        };
        for (const RecipeInput &in : rc->in)
            if (in.item) add(in.item);
        if (rc->tool) add(rc->tool);
        if (t) kd_test_printf(t, "      no source in the world for recipe %s: %s", rc->key, needs[0] ? needs : "its place");
    }
    return missing;
}
