// Movement: the move verb and its bumps, the one step every walker takes,
// travel through portals, using doors, levers and other objects on a tile,
// pushing things and people, and what the ground does to whoever enters it.
#pragma once
#include "core/kd_base.h"
// Walkers' steps towards a goal and wandering live with behaviour; the
// movers that use them (companions, people, beasts) find them through here too.
#include "rules/kd_behave.h"

struct Game;
struct Entity;
struct Action;

int kd_verb_move(Game *g, Entity *e, Action *a);
int kd_verb_push(Game *g, Entity *e, Action *a);

bool kd_entity_step(Game *g, Entity *e, int dx, int dy);
void kd_entity_hazards(Game *g, Entity *e);
// Takes the leader (and, unless solo, the members on its map) to another map
// or tile. One who would land on somebody or on a portal's tile goes to the
// nearest free tile instead; with none within reach the journey is refused
// with a line and false.
bool kd_game_travel(Game *g, int to_map, kd_pos to_pos);
// Moves the party to (x, y) on map the way a portal does (nearest free tiles,
// followers along unless solo, "You enter %s." on a new map, sight recomputed).
bool kd_move_party(Game *g, int map, int x, int y);
int kd_game_use_tile(Game *g, Entity *e, kd_pos pos);

// A closed door that anyone may open by hand on the way: an ordinary door, gate
// or flap (use kind toggle), not locked and not gone. Slab doors and climb
// points never open for a walker.
bool kd_map_door_opens_by_hand(const Game *g, int map, int x, int y);
