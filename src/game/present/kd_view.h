// The world view: the map around the acting party member drawn into the world
// rectangle, the camera that places it, and the short effects of game events.
#pragma once
#include <cstdint>
#include "kd_platform.h"

struct App;
struct GameEvent;

constexpr int KD_TILE = 64;

// Remembers the application whose current game is drawn; always succeeds.
bool kd_view_start(App *app);
// Destroys the view's textures and forgets the game.
void kd_view_stop(void);
// A load, a new journey, solo mode or a map change: no slide is shown.
void kd_view_reset(uint32_t now);
// The frame's presentation events from the game.
void kd_view_events(const GameEvent *ev, int count, uint32_t now);
// Draws the world into rect and places the camera for this frame.
void kd_view_draw(KdRect rect, uint32_t now);
// The canvas rectangle of tile (x, y) under this frame's camera; false before
// the camera has been placed (no game, no acting member).
bool kd_view_tile_rect(int x, int y, KdRect *out);
// The tile under a canvas point, false when none.
bool kd_view_tile_at(float cx, float cy, int *x, int *y);
// True while the party's last step is still sliding; never in headless runs.
bool kd_view_sliding(void);
