// The clock, daylight, light and sight: what time it is and how far the party sees.
#pragma once
#include <cstdint>
#include "core/kd_base.h"

struct Game;
struct Entity;
struct MapInstance;

enum { KD_TB_DAWN = 0, KD_TB_DAY = 1, KD_TB_DUSK = 2, KD_TB_NIGHT = 3 };
enum { KD_SIGHT_MAX = 9 };

int kd_time_day(const Game *g);
int kd_time_hour(const Game *g);
int kd_time_minute(const Game *g);
int kd_time_block_now(const Game *g);
const char *kd_time_name(int hour);
int kd_time_daylight(const Game *g);
int kd_game_ambient(const Game *g);
int kd_entity_light(const Entity *e);
bool kd_map_lit(const MapInstance *m, int x, int y);
bool kd_entity_is_lit(const Game *g, const Entity *e);
int kd_game_sight_radius(const Game *g);
void kd_map_fov(MapInstance *m, kd_pos origin, int sight, int limit);
bool kd_line_clear(const MapInstance *m, kd_pos from, kd_pos to);
