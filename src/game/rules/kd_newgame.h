// A new game: the world built from the seed, its beings and items placed,
// the hero at the meeting place, the valley's people at their places.
#pragma once
#include <cstdint>
#include "core/kd_base.h"

struct Game;

// A game record with its clock and world, nobody in it yet; null when memory runs out.
Game *kd_game_alloc(uint32_t seed);
// A whole new game: the world, its beings and items, the hero and the people.
Game *kd_game_new(uint32_t seed);
bool kd_game_set_hero(Game *g, bool female, const char *name);
kd_eid kd_game_hero(const Game *g);
// Places a named person of the people table, with their pack and gear.
kd_eid kd_entity_spawn_person(Game *g, int npc, int map, kd_pos pos);
