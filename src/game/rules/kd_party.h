// The party on the move: the chain of followers, solo, who leads, who is on
// the party's side, and what companions do with their rounds.
#pragma once
#include "core/kd_base.h"

struct Game;
struct Entity;

// A party member, or a friendly called beast still in service.
bool kd_entity_is_ally(const Entity *e);
// One is on the party's side and the other hostile and not calmed.
bool kd_entity_foes(const Entity *a, const Entity *b);

void kd_party_follow(Game *g, Entity *mover);
bool kd_party_set_solo(Game *g, int index);
void kd_party_set_leader(Game *g, int index);

// Outside combat mode (and in solo): a member other than the leader strikes a
// foe standing next to it, if there is one.
void kd_party_follow_tactic(Game *g, Entity *e);
// One action of a companion in combat mode, by its tactic.
void kd_companion_act(Game *g, Entity *e);
