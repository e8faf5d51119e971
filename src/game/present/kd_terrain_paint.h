// Between the look cache and the painters: what kd_terrain.cpp needs from
// kd_terrain_looks.cpp.
#pragma once
#include "kd_terrain.h"

// Paints terrain's look from its recipe (no override), graded, alpha 255.
void kd_paint_procedural(int terrain, uint8_t *buf);
// The terrain's colour ramp: dark at 0, base at 0.5, light at 1 (clamped).
void kd_paint_ramp(const TerrainPaint *tp, float t, float out[3]);
