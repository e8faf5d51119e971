// Presence: how much others heed a being. Wits and Grace, growing with level,
// and what it wears: charms, fine clothes, the colours of woven cloth and the
// paint on its face. Presence lowers a trader's price, talks a thinking foe
// out of a fight (one try each), and stares down a beast that guards its
// ground. Here too are the dyes and face paints a party member puts on.
#pragma once
#include <cstddef>
#include "core/kd_base.h"

struct Game;
struct Entity;

enum { KD_PRESENCE_MIN = 1, KD_PRESENCE_MAX = 30 };

// Presence of a being in use, 1..30 (1 for none).
int kd_presence(const Entity *e);
// What one worn item adds to presence (0 for most things).
int kd_presence_item_bonus(int item);

// A foe the talk verb could try to talk down now.
bool kd_presence_can_parley(const Game *g, const Entity *foe);
// The chance, 5..90 percent, that the speaker talks the foe down.
int kd_presence_parley_chance(const Entity *speaker, const Entity *foe);
// The talk verb on a hostile being outside the party: one try to talk it (and
// the lesser ones around it) down. KD_R_TURN after a try, KD_R_REFUSED (with
// the reason in the log) when no try is possible.
int kd_parley(Game *g, Entity *speaker, Entity *foe);

// A creature closing on a party member in war paint may falter and be
// frightened for a while. True when it faltered.
bool kd_presence_falter(Game *g, Entity *creature, Entity *target);
// The chance, 0..75 percent, that a party member faces down a territorial beast.
int kd_presence_stare_chance(const Entity *member, const Entity *beast);
// A territorial beast that has faced a party member two rounds: that member
// may stare it down with its own presence. True when the beast turned away
// (it is marked parleyed); never for one that is not a party member.
bool kd_presence_stare_down(Game *g, Entity *creature, Entity *faced);

// After every action of the player: the once-a-game hint that foes who think
// can be talked to.
void kd_presence_hint(Game *g);

// The use verb with a dye or a face paint on oneself or a companion beside one:
// KD_R_TURN when it is put on, KD_R_REFUSED with the reason, KD_R_NOT_MINE for
// any other item.
int kd_dress_use(Game *g, Entity *e, int slot, kd_pos target);
// The worn item's name with its colour ("indigo woven tunic"), the plain name
// when undyed, "" for an empty slot.
void kd_dress_worn_name(const Entity *e, int slot, char *out, size_t size);
