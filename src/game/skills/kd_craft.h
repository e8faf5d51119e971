// Crafting: a party member turns carried materials into things by a known
// recipe (the table is content/kd_recipes.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include "content/kd_story_data.h"

struct Game;
struct Entity;
struct Action;

// The story flag that remembers the crafting hint was given.
enum { KD_CRAFT_HINT_FLAG = KD_F_CRAFT_HINTED };

// Why a recipe cannot be made now.
enum {
    KD_CRAFT_OK = 0,
    KD_CRAFT_UNKNOWN = 1,
    KD_CRAFT_SHORT = 2,
    KD_CRAFT_TOOL = 3,
    KD_CRAFT_PLACE = 4,
    KD_CRAFT_ENEMIES = 5,
};

// The first unmet need of crafter e for recipe r, with its text in `why` when
// a buffer is given (empty when the recipe can be made).
int kd_craft_missing(const Game *g, const Entity *e, int r, char *why, size_t size);
// Same as kd_craft_missing without the text.
int kd_craft_check(const Game *g, const Entity *e, int r);
bool kd_craft_can(const Game *g, const Entity *e, int r);
// The codes of every recipe for crafter e at once (KD_RC_COUNT of them), the
// danger around looked at only once.
void kd_craft_check_all(const Game *g, const Entity *e, uint8_t *codes);
// Makes one, with no time passing; false (nothing used) when it cannot be made.
bool kd_craft_make(Game *g, Entity *e, int r);
// The craft verb: recipe a->arg, a->count times (at least once).
int kd_craft_verb(Game *g, Entity *e, Action *a);
// Once per game, after an action: tells the player the leader could make something.
void kd_craft_hint(Game *g);
// Whether a carried or worn tool answers the need for `tool` (the two knives
// stand in for each other).
bool kd_craft_has_tool(const Entity *e, int tool);
