// What the story groups share: acting through the dispatcher, finding things
// in the pack, and putting the party beside a device or a person.
#pragma once
#include "core/kd_base.h"

struct Game;
struct Entity;
struct KdTest;

// One action of the verb at the tile (a pack slot, or -1; a rite or hours in arg).
int kd_sts_act(Game *g, int verb, kd_pos at, int slot = -1, int arg = 0);
// The first pack slot holding the item, or -1.
int kd_sts_slot(const Entity *e, int item);
// Every being on the map that is not in the party is taken out of the game.
void kd_sts_clear_map(Game *g, int map);
// The party on a free tile within two of (x, y) on the map; the leader.
Entity *kd_sts_beside(Game *g, int map, int x, int y);
Entity *kd_sts_person(Game *g, int npc);
// Walks the leader one step at a time by the game's own path finding until it
// stands within reach of the goal on the map; false when it does not get there.
bool kd_sts_walk_to(Game *g, int map, kd_pos goal, int reach, int steps);

void kd_st_main_quest_scripted(KdTest *t);
void kd_st_main_quest_played(KdTest *t);
void kd_st_court(KdTest *t);
void kd_st_side_quests_wired(KdTest *t);
