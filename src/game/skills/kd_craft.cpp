/*
 * Decides whether a party member can make a recipe now, and makes it. The checks run in a fixed
 * order (known recipe, inputs, tool, place, nearby enemies), and only the first unmet need is
 * reported. kd_craft_verb asks kd_craft_missing for that reason, then calls kd_craft_make once per
 * repeat and passes the recipe's rounds between repeats. kd_craft_make checks everything again
 * before it uses anything. kd_craft_check_all shares one cached enemy test across the whole recipe
 * table.
 */
#include "skills/kd_craft.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "content/kd_items.h"
#include "content/kd_recipes.h"
#include "content/kd_creatures.h"
#include <cstdarg>
#include <cstdio>

namespace {

// Two reaches: an enemy within 8 tiles stops work from starting, and one within 12 interrupts
// repeats already under way. A foe 10 tiles off therefore lets the work begin but ends it after
// the first piece.
enum { ENEMY_CHECK_REACH = 8, ENEMY_STOP_REACH = 12, NAME_BUF = KD_NAME_MAX + 8 };

void say(char *why, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// Does nothing without a buffer, so callers that only want the code pass nullptr and 0.
void say(char *why, size_t size, const char *fmt, ...) {
    if (!why || size == 0) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(why, size, fmt, ap);
    va_end(ap);
}

const char *item_name(int item) {
    const ItemDef *d = kd_item_def(item);
    return d ? d->name : "something";
}

// Terrain codes outside 1..KD_T_COUNT-1 count as dry, so the terrain table is only read in range.
bool is_water(const MapInstance *m, int x, int y) {
    int t = kd_map_terrain(m, x, y);
    return t > 0 && t < KD_T_COUNT && (kd_terrain_defs[t].flags & KD_TF_WATER);
}

// A fire for cooking: the campfire itself, or anything burning bright (a
// hearth, a brazier, a torch stand).
bool is_fire(int o) {
    // The campfire counts whatever its flags; any other object must be a light source brighter
    // than 3.
    return o == KD_O_CAMPFIRE ||
           (o > 0 && o < KD_O_COUNT && (kd_object_defs[o].flags & KD_OF_LIGHT) && kd_object_defs[o].light > 3);
}

// Looks at the 3x3 block including the crafter's own tile. Water is judged by terrain alone;
// objects on tiles marked KD_OS_GONE are ignored, and a campfire requirement is also met by any
// bright fire.
bool near_place(const MapInstance *m, kd_pos at, int place) {
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int x = kd_pos_x(at) + dx, y = kd_pos_y(at) + dy;
            if (!kd_map_inside(m, x, y)) continue;
            if (place == KD_PLACE_WATER) {
                if (is_water(m, x, y)) return true;
                continue;
            }
            if (kd_map_state(m, x, y) & KD_OS_GONE) continue;
            int o = kd_map_object(m, x, y);
            if (o == place || (place == KD_O_CAMPFIRE && is_fire(o))) return true;
        }
    return false;
}

void crafter_name(const Entity *e, char *buf, size_t size) {
    if (e && e->name[0]) kd_entity_name_cap(e, buf, size);
    else snprintf(buf, size, "Someone");
}

}  // namespace

// With no entity or no tool (0), nothing is demanded. Both inventory and every equipment slot are
// searched, and each knife is accepted in place of the other.
bool kd_craft_has_tool(const Entity *e, int tool) {
    if (!e || !tool) return true;
    auto holds = [e](int item) {
        if (kd_inv_count(e, item) > 0) return true;
        for (int s = 0; s < KD_SLOT_COUNT; s++)
            if (e->equip[s] == item) return true;
        return false;
    };
    if (holds(tool)) return true;
    if (tool == KD_I_FLINT_KNIFE) return holds(KD_I_OBSIDIAN_KNIFE);
    if (tool == KD_I_OBSIDIAN_KNIFE) return holds(KD_I_FLINT_KNIFE);
    return false;
}

namespace {

// The check, with the enemy test (the same for every recipe at one moment)
// remembered in *enemies across calls: -1 not yet made, else its answer.
int missing(const Game *g, const Entity *e, int r, char *why, size_t size, int *enemies) {
    // The text is cleared first, so a recipe that can be made leaves `why` empty.
    say(why, size, "%s", "");
    const Recipe *rc = kd_recipe(r);
    if (!g || !e || !rc || !kd_recipe_known(g, r)) {
        say(why, size, "%s", "You do not know how to make that.");
        return KD_CRAFT_UNKNOWN;
    }
    // A count of 0 means one is needed. For example, a need of 3 against 2 carried gives "Needs 3
    // x ... (you have 2)." and KD_CRAFT_SHORT.
    for (int i = 0; i < 3; i++) {
        const RecipeInput &in = rc->in[i];
        if (!in.item && i > 0) continue;
        int have = kd_inv_count(e, in.item);
        int need = in.count ? in.count : 1;
        if (have < need) {
            say(why, size, "Needs %d x %s (you have %d).", need, item_name(in.item), have);
            return KD_CRAFT_SHORT;
        }
    }
    if (rc->tool && !kd_craft_has_tool(e, rc->tool)) {
        say(why, size, "Needs a tool: %s.", item_name(rc->tool));
        return KD_CRAFT_TOOL;
    }
    const MapInstance *m = kd_game_map_at(g, e->map);
    // A raft with no place of its own still needs water in the 3x3 block; a raft with a place set
    // goes through the branches below like any other recipe.
    if (rc->out == KD_I_RAFT && rc->place == KD_PLACE_NONE) {
        if (!near_place(m, e->pos, KD_PLACE_WATER)) {
            say(why, size, "%s", "A raft must be built at the water's edge.");
            return KD_CRAFT_PLACE;
        }
    } else if (rc->place == KD_PLACE_WATER) {
        if (!near_place(m, e->pos, KD_PLACE_WATER)) {
            say(why, size, "%s", "You must stand beside water.");
            return KD_CRAFT_PLACE;
        }
    } else if (rc->place >= 1 && rc->place < KD_O_COUNT) {
        if (!near_place(m, e->pos, rc->place)) {
            say(why, size, "You must stand beside a %s.", kd_object_defs[rc->place].name);
            return KD_CRAFT_PLACE;
        }
    } else if (rc->place != KD_PLACE_NONE) {
        say(why, size, "%s", "You are not in the right place for that.");
        return KD_CRAFT_PLACE;
    }
    // The enemy test runs only for recipes that pass every other check. Across a whole table it
    // runs at most once, because the answer is stored in *enemies.
    if (*enemies < 0) *enemies = kd_game_enemy_near(g, ENEMY_CHECK_REACH) ? 1 : 0;
    if (*enemies) {
        say(why, size, "%s", "Not with enemies this close.");
        return KD_CRAFT_ENEMIES;
    }
    return KD_CRAFT_OK;
}

}  // namespace

// A fresh cache for each call, so a single check always looks at the danger now.
int kd_craft_missing(const Game *g, const Entity *e, int r, char *why, size_t size) {
    int enemies = -1;
    return missing(g, e, r, why, size, &enemies);
}

// codes must hold KD_RC_COUNT bytes, one result code per recipe index.
void kd_craft_check_all(const Game *g, const Entity *e, uint8_t *codes) {
    int enemies = -1;
    for (int r = 0; r < KD_RC_COUNT; r++) codes[r] = (uint8_t)missing(g, e, r, nullptr, 0, &enemies);
}

int kd_craft_check(const Game *g, const Entity *e, int r) { return kd_craft_missing(g, e, r, nullptr, 0); }

bool kd_craft_can(const Game *g, const Entity *e, int r) { return kd_craft_check(g, e, r) == KD_CRAFT_OK; }

// The full check is repeated here, so when any need is unmet nothing is removed. Inputs are taken
// before the output is placed.
bool kd_craft_make(Game *g, Entity *e, int r) {
    if (!kd_craft_can(g, e, r)) return false;
    const Recipe *rc = kd_recipe(r);
    for (int i = 0; i < 3; i++)
        if (rc->in[i].item) kd_inv_remove(e, rc->in[i].item, rc->in[i].count ? rc->in[i].count : 1);
    char who[NAME_BUF];
    crafter_name(e, who, sizeof who);

    // The raft becomes a map object on the first free water tile, searching clockwise from north;
    // a tile whose object is gone counts as free. When no neighbour qualifies, control falls
    // through and the raft is given out as an item like any other output.
    if (rc->out == KD_I_RAFT) {
        // The eight neighbours from the north, clockwise.
        static const int8_t dirs[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
        MapInstance *m = kd_game_map_at(g, e->map);
        for (const auto &d : dirs) {
            int x = kd_pos_x(e->pos) + d[0], y = kd_pos_y(e->pos) + d[1];
            if (!kd_map_inside(m, x, y) || !is_water(m, x, y)) continue;
            if (kd_map_object(m, x, y) && !(kd_map_state(m, x, y) & KD_OS_GONE)) continue;
            kd_map_set_object(m, x, y, KD_O_RAFT, 0);
            kd_log(g, KD_LK_GOOD, "%s lashes the logs together and pushes the raft onto the water.", who);
            kd_event_push(g, KD_EV_SOUND, e->map, kd_pos_make(x, y), kd_pos_make(x, y), 0, KD_SND_STONE);
            return true;
        }
    }
    // Stew hands back a water skin; if the crafter cannot hold it, it goes on the ground.
    if (rc->out == KD_I_STEW && kd_inv_add(e, KD_I_WATER_SKIN, 1) < 1)
        kd_ground_add(g, e->map, e->pos, KD_I_WATER_SKIN, 1, 0);

    // Items are added one at a time so a pack with partial room keeps what fits. With an output of
    // 4 and room for 1, one is carried, three are dropped, and the log says "(some lie at their
    // feet)".
    int n = kd_recipe_out_count(rc), carried = 0;
    for (int k = 0; k < n; k++) {
        if (!kd_inv_fits(e, rc->out, 1) || kd_inv_add(e, rc->out, 1) < 1) break;
        carried++;
    }
    if (carried < n) kd_ground_add(g, e->map, e->pos, rc->out, n - carried, 0);
    const ItemDef *od = kd_item_def(rc->out);
    if (n == 1)
        kd_log(g, KD_LK_GOOD, "%s makes: %s%s.", who, od->name, carried < n ? " (it lies at their feet)" : "");
    else
        kd_log(g, KD_LK_GOOD, "%s makes %d x %s%s.", who, n, od->name, carried < n ? " (some lie at their feet)" : "");
    // The use sound plays at the crafter's own tile.
    kd_event_push(g, KD_EV_SOUND, e->map, e->pos, e->pos, 0, KD_SND_USE);
    return true;
}

// a->arg names the recipe and a->count the repeats. The reason is logged and KD_R_REFUSED returned
// before anything is used.
int kd_craft_verb(Game *g, Entity *e, Action *a) {
    int r = a->arg;
    char why[160];
    if (kd_craft_missing(g, e, r, why, sizeof why) != KD_CRAFT_OK) {
        kd_log(g, KD_LK_PLAIN, "%s", why);
        return KD_R_REFUSED;
    }
    const Recipe *rc = kd_recipe(r);
    // A count or turn cost below 1 is treated as 1.
    int times = a->count < 1 ? 1 : a->count;
    int turns = rc->turns < 1 ? 1 : rc->turns;
    for (int k = 0; k < times; k++) {
        if (!kd_craft_make(g, e, r)) break;
        // The verb's own turn closes the last piece of work.
        int rounds = k + 1 < times ? turns : turns - 1;
        if (rounds <= 0) break;
        // If the defeats counter changes while the rounds pass, or an enemy comes within 12 tiles,
        // the remaining repeats are abandoned.
        uint32_t defeats = g->defeats;
        kd_game_pass_rounds(g, rounds);
        // When the game ends during the rounds, the loop stops there and KD_R_TURN is returned.
        if (g->game_over) return KD_R_TURN;
        if (g->defeats != defeats || kd_game_enemy_near(g, ENEMY_STOP_REACH)) {
            kd_log(g, KD_LK_DANGER, "You stop working.");
            break;
        }
        // A crafter who died or cannot act gets no further repeats.
        if ((e->flags & KD_EF_DEAD) || !kd_entity_can_act(e)) break;
    }
    return KD_R_TURN;
}

// Skipped in combat, during talk, or once the flag is set. The first recipe the leader can make
// sets the flag before logging, so the hint appears once per game.
void kd_craft_hint(Game *g) {
    if (!g || g->game_over || g->party.combat || g->talk.active || kd_flag(g, KD_CRAFT_HINT_FLAG)) return;
    const Entity *leader = kd_game_leader(g);
    if (!leader) return;
    for (int r = 0; r < KD_RC_COUNT; r++) {
        if (!kd_craft_can(g, leader, r)) continue;
        kd_flag_set(g, KD_CRAFT_HINT_FLAG, true);
        kd_log(g, KD_LK_SYSTEM,
               "You could make a %s from what you carry. Press K (or the Craft button) to see everything you know "
               "how to make.",
               item_name(kd_recipe_defs[r].out));
        return;
    }
}
