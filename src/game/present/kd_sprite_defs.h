// The sprite definitions compiled from art/sprites: every key with its design
// size (64 units to a tile), its frame period and up to four SVG bodies.
#pragma once
#include <cstdint>

struct SpriteDef {
    const char *key;
    uint16_t w, h;
    uint16_t period;  // milliseconds per frame; 0 for a still sprite
    const char *frames[4];
};

extern const SpriteDef kd_sprite_defs[];
extern const int kd_sprite_def_count;
