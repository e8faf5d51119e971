// The verbs that move items and read the world: get (and gathering), drop,
// give, use (eating, medicine, torches, tools on objects), look, equip, unequip.
#pragma once
#include <cstddef>
#include "core/kd_base.h"

struct Game;
struct Entity;
struct Action;

int kd_verb_get(Game *g, Entity *e, Action *a);
int kd_verb_drop(Game *g, Entity *e, Action *a);
int kd_verb_give(Game *g, Entity *e, Action *a);
int kd_verb_use(Game *g, Entity *e, Action *a);
int kd_verb_look(Game *g, Entity *e, Action *a);
int kd_verb_equip(Game *g, Entity *e, Action *a);
int kd_verb_unequip(Game *g, Entity *e, Action *a);

int kd_ground_take_into(Game *g, Entity *e, int stack, int n);
int kd_game_gather(Game *g, Entity *e, kd_pos pos);

// "unhurt", "scratched", "wounded", "badly hurt" or "near death".
const char *kd_health_word(const Entity *e);
// "", "a " or "an " in front of a name.
const char *kd_article(const char *name);
