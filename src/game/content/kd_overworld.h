// The valley's generator and the design it draws from: the region chart, the
// protected circles around every designed place, the rivers and roads, and the
// hand-drawn village pieces stamped over the generated land.
#pragma once
#include <cstdint>
#include "kd_world.h"

struct MapInstance;

enum { KD_OW_CHART_SIDE = 48, KD_OW_SIZE = 192 };

// Every fixed noise seed of the valley is this plus a small offset.
constexpr uint32_t KD_OW_N0 = 189911463u;

struct OwCircle {
    int16_t x, y, r;
};

struct OwPoint {
    int16_t x, y;
};

struct OwRiver {
    uint32_t seed;
    const OwPoint *points;
    int point_count;
    const OwPoint *fords;
    int ford_count;
};

struct OwRoad {
    uint8_t terrain;
    uint32_t seed;
    const OwPoint *points;
    int point_count;
};

// A hand-drawn piece of the valley stamped at a fixed corner.
struct OwPiece {
    const char *name;
    int16_t x0, y0;
    const char *const *rows;
    int row_count;
    const LegendEntry *legend;
    int legend_count;
};

extern const char *const kd_ow_chart[KD_OW_CHART_SIDE];
extern const OwCircle kd_ow_circles[];
extern const int kd_ow_circle_count;
extern const OwRiver kd_ow_rivers[];
extern const int kd_ow_river_count;
extern const OwRoad kd_ow_roads[];
extern const int kd_ow_road_count;

extern const OwPiece kd_ow_meeting;
extern const OwPiece kd_ow_longgrass;
extern const OwPiece kd_ow_neck_pool;
extern const OwPiece kd_ow_reedmere;
extern const OwPiece kd_ow_greenroof;
extern const OwPiece kd_ow_highshelf;
extern const OwPiece kd_ow_cinder_court;

// Region letter of the chart at a tile position (fractional positions allowed).
char kd_ow_chart_at(float fx, float fy);
bool kd_ow_region_blocking(char r);
bool kd_ow_region_open(char r);

// Builds the whole valley into m (192 x 192, filled with void) from the game seed.
// When regions is given it receives the final region layer (one letter per tile).
void kd_ow_generate(MapInstance *m, uint32_t seed, uint8_t *regions);
