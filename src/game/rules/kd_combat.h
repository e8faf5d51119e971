// The fight: one blow at a time through one routine. Reach and range, the
// chance to hit, damage from dice and strength, armour, ammunition and what
// becomes of it, venom, and the attack and fire verbs.
#pragma once
#include "core/kd_base.h"

struct Game;
struct Entity;
struct Action;

// Melee reach of the readied weapon, at least 1; 1 with bare hands.
int kd_combat_melee_reach(const Entity *e);
// The readied weapon's missile range: thrown weapons always, shooting weapons
// only while some ammunition of theirs is in the pack; else 0.
int kd_combat_missile_range(const Entity *e);
// The larger of the melee reach and the missile range.
int kd_combat_reach(const Entity *e);

// Whether a shooting weapon takes this ammunition: the item it names and the
// rest of that item's family (darts: dart, poison dart; arrows: flint,
// obsidian and poisoned arrows).
bool kd_combat_ammo_fits(int weapon_ammo, int item);
// The ammunition e would shoot next: the plain kind the weapon names if any is
// carried, else the first of its family in the item table that is. 0 when the
// weapon needs none or none is carried.
int kd_combat_ammo(const Entity *e);

// Within reach, and beyond one tile with a clear line. Verbose: a failure tells
// the player why ("You have no ammunition.", "That is out of reach.",
// "Something is in the way.").
bool kd_combat_can_reach(Game *g, const Entity *a, const Entity *b, bool verbose);
// The chance in percent (5..95) that a's blow lands on d.
int kd_combat_hit_chance(const Game *g, const Entity *a, const Entity *d);
// Resolves one blow of a at d: the hit roll, the ammunition's fate, damage,
// armour and venom, in that order of chance.
void kd_combat_attack(Game *g, Entity *a, Entity *d);

// A foe that can fight now: living, not hidden, hostile, and neither asleep,
// stunned, calmed nor fallen. The danger check, the fire verb's choice of
// target and the end of combat mode all ask this one question.
bool kd_entity_menaces(const Entity *e);

// Where things a being lets go of come to rest: its own tile if things can lie
// there, else the nearest tile within 3 that can take them.
kd_pos kd_combat_drop_spot(const Game *g, int map, kd_pos at);

int kd_verb_attack(Game *g, Entity *e, Action *a);
int kd_verb_fire(Game *g, Entity *e, Action *a);
