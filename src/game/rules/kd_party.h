// The party on the move: the chain of followers, solo, who leads, who is on
// the party's side, and what companions do with their rounds.
#pragma once
#include "core/kd_base.h"

struct Game;
struct Entity;

// The tactics as the player reads them, by KD_TAC_* value.
extern const char *const kd_tactic_names[5];

// A party member, or a friendly called beast still in service.
bool kd_entity_is_ally(const Entity *e);
// One is on the party's side and the other hostile and not calmed.
bool kd_entity_foes(const Entity *a, const Entity *b);

// Recruiting and parting: join refuses a full party with a line; leave keeps
// the hero and the last member, hands quest items on, and leaves the one who
// goes standing where it stands.
bool kd_party_join(Game *g, kd_eid id);
bool kd_party_leave(Game *g, kd_eid id);
// Moves the member at from to to; leader and acting keep their entities.
bool kd_party_reorder(Game *g, int from, int to);
// A member's tactic in combat mode, with the line that says so; a being
// outside the party is refused with why.
bool kd_party_set_tactic(Game *g, Entity *e, int tactic);

void kd_party_follow(Game *g, Entity *mover);
bool kd_party_set_solo(Game *g, int index);
void kd_party_set_leader(Game *g, int index);
// The hero is on their feet again: the lead a companion took when the hero
// fell comes back to the hero (not while the party goes solo).
void kd_party_stands_again(Game *g, const Entity *e);

// Outside combat mode (and in solo): a member other than the leader strikes a
// foe standing next to it, if there is one.
void kd_party_follow_tactic(Game *g, Entity *e);
// One action of a companion in combat mode, by its tactic. A called beast
// outside the party fights this way too, always on Assault.
void kd_companion_act(Game *g, Entity *e);
// Whether a member fights from afar on Skirmish: a missile range above one
// tile and no long melee weapon. A spear, lance or glaive carrier closes
// with the foe like a guard instead of backing off to shoot.
bool kd_party_shoots(const Entity *e);
