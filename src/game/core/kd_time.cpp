// The clock: days, hours, the blocks of the day and how bright the sky is.
#include "core/kd_time.h"
#include "core/kd_game.h"

int kd_time_day(const Game *g) { return g ? (int)(g->minutes / 1440u) + 1 : 1; }
int kd_time_hour(const Game *g) { return g ? (int)((g->minutes % 1440u) / 60u) : 0; }
int kd_time_minute(const Game *g) { return g ? (int)(g->minutes % 60u) : 0; }

int kd_time_block_now(const Game *g) {
    int h = kd_time_hour(g);
    if (h < 5) return KD_TB_NIGHT;
    if (h < 7) return KD_TB_DAWN;
    if (h < 18) return KD_TB_DAY;
    if (h < 20) return KD_TB_DUSK;
    return KD_TB_NIGHT;
}

const char *kd_time_name(int hour) {
    if (hour < 5) return "deep night";
    if (hour < 7) return "dawn";
    if (hour <= 10) return "morning";
    if (hour < 14) return "midday";
    if (hour <= 17) return "afternoon";
    if (hour < 20) return "dusk";
    return "night";
}

// A smoothstep from 0 at lo to 255 at hi, in integers so every machine agrees.
static int ramp(int a, int lo, int hi) {
    if (a <= lo) return 0;
    if (a >= hi) return 255;
    int64_t t = ((int64_t)(a - lo) * 1024) / (hi - lo);
    return (int)(((3072 - 2 * t) * t * t * 255) >> 30);
}

int kd_time_daylight(const Game *g) {
    if (!g) return 0;
    int m = (int)(g->minutes % 1440u);
    if (m < 720) return ramp(m, 300, 420);
    return 255 - ramp(m, 1080, 1200);
}
