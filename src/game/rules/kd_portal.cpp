// Carrying the party to another place: portals, the --at option and the hearth.
#include "core/kd_game.h"
#include "content/kd_world.h"
#include "kd_rules.h"
#include "kd_move.h"

// One rule for every way of arriving somewhere: the travel of the move rules.
void kd_game_move_party(Game *g, int map, int x, int y) { kd_game_travel(g, map, kd_pos_make(x, y)); }

void kd_game_teleport_party(Game *g, int map, int x, int y) { kd_game_move_party(g, map, x, y); }
