// What beings outside the party do with their rounds: beasts wander near
// home, lie in ambush, warn intruders off, notice the party and hunt it, and
// run when badly hurt; people keep their daily rounds. And the beasts that come
// out of the grass on the open valley: the encounter clock and the placing of
// a group out of sight.
#pragma once
#include "core/kd_base.h"

struct Game;
struct Entity;

// One action of a being outside the party (the world round calls it in order of Grace).
void kd_creature_act(Game *g, Entity *e);

// e becomes aware, comes out of hiding and hunts; a pack beast that had not
// yet noticed calls its kin within 10 tiles. False (and nothing changes) when
// a hidden one finds no free tile to come out onto.
bool kd_creature_notice(Game *g, Entity *e);
// Back to idle and unaware; a beast that does not hunt by nature turns neutral again.
void kd_creature_forget(Entity *e);
// A hidden being comes out. If another stands on its tile it moves to the
// nearest tile free for it (within 4); with none free it stays hidden and the
// answer is false.
bool kd_creature_unhide(Game *g, Entity *e);

// How far e notices foe: its senses, halved in the dark against one carrying
// no light, halved again against one in cover until e is aware, less against
// ash-and-mud paint; at least 1.
int kd_ai_awareness(const Game *g, const Entity *e, const Entity *foe);
// The nearest standing being on the party's side that e perceives: within
// radius, or within its awareness when radius is 0, and beyond one tile only
// along a clear line. Ties go to the lower id.
Entity *kd_ai_find_target(Game *g, const Entity *e, int radius);
// The nearest foe of e within radius (with need_line: adjacent or along a
// clear line); equal distance prefers fewer hit points, then the lower id.
Entity *kd_ai_find_foe(Game *g, const Entity *e, int radius, bool need_line);
// Within e's reach, and beyond one tile along a clear line.
bool kd_ai_can_strike(const Game *g, const Entity *e, const Entity *foe);
// A frightened being wants to run unless it is in a frenzy; a beast hurt to
// its flee threshold takes fright for good (said once) and wants to as well.
bool kd_ai_wants_flee(Game *g, Entity *e);
// One step that puts the most ground between e and from (the neighbour tile
// scoring |dx| + |dy| + 16 x distance from `from`, less the distance to
// keep_near when that is somewhere); false when no free tile gains ground.
bool kd_ai_step_away(Game *g, Entity *e, kd_pos from, kd_pos keep_near);
// A walker's step along a path towards goal; a person opens an ordinary door
// in the way instead of stepping. False when it cannot (snared, no way, taken).
bool kd_ai_step_towards(Game *g, Entity *e, kd_pos goal);
// With 45 percent chance, a step in a random direction that keeps within
// radius of centre and off hazardous ground (fliers do not care).
bool kd_ai_wander(Game *g, Entity *e, kd_pos centre, int radius);

// Places up to count beings of a kind around the leader, the first d1..d2
// tiles away out of sight, the rest beside it; hunting ones come for the
// leader at once. The number placed.
int kd_encounter_spawn(Game *g, int creature, int count, int d1, int d2, bool hunting);
// The encounter clock, once a round in the upkeep: on the open valley a group
// may come out of the grass now and then.
void kd_encounter_tick(Game *g);
