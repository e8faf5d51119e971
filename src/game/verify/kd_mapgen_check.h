// The designed world's own check: named sites across the valley and the maps
// below it, a reachability fill that walks like the party does, and the gates
// that must hold until their one obstacle is cleared.
#pragma once
#include <cstdint>
#include "core/kd_base.h"

struct Game;
struct MapInstance;
struct KdTest;

struct MapSite {
    const char *name;
    uint8_t map;
    int16_t x, y;
};

enum { KD_MAP_SITE_COUNT = 102 };
extern const MapSite kd_map_sites[KD_MAP_SITE_COUNT];

// Sites behind a gate (the Shelf, the Sky Stair, the isle, the vault, the Sluice)
// are named with one of the gated prefixes.
bool kd_map_site_gated(const MapSite *s);

// How the fill walks: which one object kind counts as cleared (0: none), whether
// deep water may be crossed (a raft), and whether a diagonal step needs both of
// its side tiles open as well.
struct ReachRules {
    int cleared;
    bool raft;
    bool strict;
};

bool kd_reach_enterable(const MapInstance *m, int x, int y, const ReachRules *r);
// Breadth-first over the 8 neighbours from the starts; out gets 1 per reached
// tile (m->w * m->h bytes). Step portals that lead elsewhere on the same map are
// followed, so the floors of a stair count as joined.
void kd_reach_fill(const MapInstance *m, const kd_pos *starts, int start_count, const ReachRules *r, uint8_t *out);
// The starts of a map's fill: the hero's start on the start map, otherwise every
// arrival tile of a portal from another map.
int kd_reach_starts(const Game *g, int map, kd_pos *out, int max);

// Group 18's checks on a freshly made game.
void kd_mapgen_check(KdTest *t, Game *g);
