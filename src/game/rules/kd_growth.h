// Experience, levels and attribute points: what the whole party earns, how a
// member grows at the end of a rest, and the hero's chosen growth.
#pragma once
#include "core/kd_base.h"

struct Game;
struct Entity;

enum { KD_LEVEL_MAX = 10, KD_ATTR_GROW_MAX = 30 };

// A party member at level 1..9 with experience enough for the next level.
bool kd_entity_will_level(const Entity *e);
// Focus maximum: 2 x level + Wits for a caller, 0 otherwise.
int kd_entity_fp_max(const Entity *e);
// Recomputes the hit point and focus maxima of a person from level and attributes.
void kd_entity_refresh_maxima(Entity *e);

// Every party member gains the full amount (it is not shared out); with
// `only` set, that one member alone gains it (a kill is shared by those near
// it) and the party line is left to the caller. Members who cross into a
// level are told to rest.
void kd_party_gain_xp(Game *g, int amount, Entity *only = nullptr);

// At the end of a completed rest: every standing member who will level grows
// one level. Returns how many grew.
int kd_party_grow(Game *g);

// The hero spends one attribute point: 0 Might, 1 Grace, 2 Wits.
bool kd_game_spend_attr_point(Game *g, kd_eid eid, int attr);
extern const char *const kd_attr_names[3];
