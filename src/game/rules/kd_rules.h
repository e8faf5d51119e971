// Rules shared across the turn engine's modules.
#pragma once
struct Game;

// Moves the party to (x, y) on map the way a portal does (nearest free tiles,
// followers along unless solo, "You enter %s." on a new map, sight recomputed).
void kd_game_move_party(Game *g, int map, int x, int y);
