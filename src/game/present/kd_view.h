// The world view: the map around the acting party member drawn into the world
// rectangle: painted ground, objects, things on the ground, beings, day and
// night, fires and torches, remembered tiles, ambience and the short effects
// of game events. It reads the game and never changes it. It also places the
// camera that input uses to find tiles, and builds the hover text.
#pragma once
#include <cstddef>
#include <cstdint>
#include "kd_platform.h"
#include "core/kd_base.h"

struct App;
struct Entity;
struct GameEvent;
struct MapInstance;

constexpr int KD_TILE = 64;

// Builds the sprite index tables and the water under the map; always succeeds.
bool kd_view_start(App *app);
// Destroys the ground chunks, the water, the light map and the looks.
void kd_view_stop(void);
// A load, a new journey, solo mode or a map change: no slide is shown.
void kd_view_reset(uint32_t now);
// The frame's presentation events from the game.
void kd_view_events(const GameEvent *ev, int count, uint32_t now);
// Draws the world into rect and places the camera for this frame.
void kd_view_draw(KdRect rect, uint32_t now);
// The sprite the view draws for an object in a state: its alternate sprite
// (open, thrown, lit, harvested) while the open bit is set, else its own; -1
// for no object, a gone one, or a key the registry lacks.
int kd_view_object_sprite(int object, int state);
// The canvas rectangle of tile (x, y) under this frame's camera; false before
// the camera has been placed (no game, no acting member).
bool kd_view_tile_rect(int x, int y, KdRect *out);
// The tile under a canvas point, false when none.
bool kd_view_tile_at(float cx, float cy, int *x, int *y);
// Whether a tile lies wholly inside the world view of the last frame.
bool kd_view_tile_shown(int x, int y);
// "north", "south-west" ...: the way from one tile to another, for the log.
const char *kd_view_way_word(int dx, int dy);
// The markers of the last frame at the edge of the view, one for each foe that
// has the party in sight but stands outside the view.
struct KdEdgeMark {
    kd_eid id;
    float x, y;  // centre of the marker on the canvas
};
int kd_view_edge_marks(KdEdgeMark *out, int max);
// True while the party's last step is still sliding; never in headless runs.
bool kd_view_sliding(void);
// Set by the UI every frame: the hovered tile, and the targeting cursor with
// its colour (amber, or grey for a target out of range).
void kd_view_hover(bool on, int x, int y);
void kd_view_cursor(bool on, int x, int y, uint32_t colour);
enum : uint32_t { KD_VIEW_CURSOR_AMBER = 0xff44a8dcu, KD_VIEW_CURSOR_GREY = 0xff8c8c8cu };
// The hover text of a seen tile on the actor's map, cut to 240 bytes; false
// (and an empty text) when the tile is not seen or there is no actor.
bool kd_view_tooltip(const Entity *actor, int x, int y, char *out, size_t size);
// Drawn over the world while a verb waits for a tile: tiles beyond range
// (Chebyshev distance from the actor; 0 = unlimited) are shaded, tiles the
// verb can take (when valid is given) are outlined, and the prompt is shown
// in a bar along the top of the world.
typedef bool (*KdTargetTest)(int x, int y, void *user);
void kd_view_target_overlay(const Entity *actor, int range, const char *prompt, KdTargetTest valid, void *user);

// Effect slots in use, and the start time of the oldest (for tests).
int kd_view_effects_live(uint32_t *oldest_start);

// Ground chunk cache, for tests and benchmarks.
enum { KD_VIEW_CHUNK_SLOTS = 72 };
// Chunks baked since the view started.
uint32_t kd_view_chunks_baked(void);
// Forgets every baked chunk (the looks stay painted).
void kd_view_chunks_flush(void);

// Colour of the light map's mood at a minute of the day on an outdoor map
// (the day table), and the shade of remembered ground for that light.
void kd_view_day_colour(int minute, float out[3]);
