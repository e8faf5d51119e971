// The clock and daylight: what time it is and how bright the sky.
#pragma once
#include <cstdint>
#include "core/kd_base.h"

struct Game;

enum { KD_TB_DAWN = 0, KD_TB_DAY = 1, KD_TB_DUSK = 2, KD_TB_NIGHT = 3 };

int kd_time_day(const Game *g);
int kd_time_hour(const Game *g);
int kd_time_minute(const Game *g);
int kd_time_block_now(const Game *g);
const char *kd_time_name(int hour);
int kd_time_daylight(const Game *g);
