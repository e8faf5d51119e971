// Rest: the party camps for whole hours (or until dawn or dusk), eats,
// heals, restores a caller's focus, may be ambushed, and grows.
#pragma once
#include <cstddef>

struct Game;
struct Entity;
struct Action;

enum { KD_REST_UNTIL_DAWN = 100, KD_REST_UNTIL_DUSK = 101, KD_REST_HEARTH_HOURS = 8 };

// Whether the party may camp here now; the reason in `why` when not.
bool kd_rest_can(const Game *g, char *why, size_t size);
// Hours 1..9, KD_REST_UNTIL_DAWN or KD_REST_UNTIL_DUSK. `hearth`: a host's
// place by the fire, with no checks and no ambush.
int kd_rest_do(Game *g, int hours, bool hearth);
// The hours a length stands for now (0 for a length that is none).
int kd_rest_hours(const Game *g, int length);
// The meals a rest of that length would eat (by the rest's own rules, on
// copies of the party), told before it starts.
int kd_rest_meals(const Game *g, int length);
// How many meals the party's food makes, and whether a fire is at hand.
int kd_party_meals(const Game *g);
bool kd_rest_fire_near(const Game *g);
int kd_rest_verb(Game *g, Entity *e, Action *a);
