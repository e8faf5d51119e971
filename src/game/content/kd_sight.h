// Light and sight: what lights a tile or a being, how far the party sees,
// and the field of view that marks what is in view and remembered.
#pragma once
#include <cstdint>
#include "core/kd_base.h"

struct Game;
struct Entity;
struct MapInstance;

enum { KD_SIGHT_MAX = 9 };

int kd_game_ambient(const Game *g);
int kd_entity_light(const Entity *e);
bool kd_map_lit(const MapInstance *m, int x, int y);
bool kd_entity_is_lit(const Game *g, const Entity *e);
int kd_game_sight_radius(const Game *g);
void kd_map_fov(MapInstance *m, kd_pos origin, int sight, int limit);
bool kd_line_clear(const MapInstance *m, kd_pos from, kd_pos to);
// Recomputes what the party sees (time, light and sight).
void kd_game_update_sight(Game *g);
