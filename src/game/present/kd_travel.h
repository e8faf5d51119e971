// Travel and exploring: the party walks on its own over many turns, tile by
// tile through the ordinary move action, towards a place chosen on the map or
// towards the nearest ground not yet explored, and stops at once when a
// hostile comes into view, when the party is hurt or grows hungry, when
// something new comes into sight, or when the player presses anything.
// Beyond the path finder's reach the way is found over the tiles the party
// remembers, and followed from waypoint to waypoint.
#pragma once
#include <cstdint>
#include "core/kd_base.h"
#include "core/kd_game.h"

struct App;

enum { KD_TRAVEL_SIDE = 256 };  // the largest map a journey is planned over

enum {
    KD_TRAVEL_GOING = 0,    // one more step taken
    KD_TRAVEL_ARRIVED = 1,  // at the place (or, exploring, nothing more to explore)
    KD_TRAVEL_STOPPED = 2,  // stopped on the way; the log says why
};

struct KdTravel {
    bool on;
    bool explore;
    uint8_t map;
    kd_pos goal;           // the place, or the edge of the unknown being walked to
    int steps;
    int stuck;             // steps in a row that found no way
    // What the party saw and how it stood after the last step.
    uint8_t beings_seen[KD_MAX_ENTS / 8];
    uint8_t stacks_seen[KD_MAX_GROUND / 8];
    int hp[KD_MAX_PARTY];
    bool hungry[KD_MAX_PARTY];
    // Edges of the unknown given up on (somebody stood there, no way in).
    uint8_t given_up[KD_TRAVEL_SIDE * KD_TRAVEL_SIDE / 8];
};

// Starts travelling to (x, y) on the leader's map. False (with a log line
// saying why) when the place was never seen or no remembered way leads there.
bool kd_travel_start(Game *g, KdTravel *t, int x, int y);
// Starts walking towards the nearest unexplored ground; false (with a line)
// when there is none the party can reach.
bool kd_explore_start(Game *g, KdTravel *t);
// One step on the way: KD_TRAVEL_*. A stop says why in the log.
int kd_travel_step(Game *g, KdTravel *t);
void kd_travel_stop(KdTravel *t);
// The next tile on the remembered way from the leader to the goal (over
// seen ground, through doors); false when there is none.
bool kd_travel_next_tile(const Game *g, kd_pos goal, kd_pos *next, int *length);

// The window's own travel: started from the Map panel or the explore key,
// stepped each frame like a walk, stopped by any key or press.
void kd_travel_view_begin(App *app, int x, int y);
void kd_travel_view_explore(App *app);
void kd_travel_view_update(App *app);
void kd_travel_view_stop(void);
// While the party travels or explores, the hint line says how to stop.
void kd_travel_view_hint(void);
bool kd_travel_view_on(void);
