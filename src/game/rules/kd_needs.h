// What time does to bodies: hunger, slow healing, focus, torches burning down,
// statuses that hurt and wear off, fallen companions getting up, called beasts
// leaving. And the harm and healing those rules (and the ground) deal out:
// damage, falling, death, the whole party's defeat, getting well.
#pragma once
#include <cstdint>

struct Game;
struct Entity;

// Hunger grows by one every hour (30 rounds) on the move, and by one for each
// hour of rest: hungry from 24, starving from 48. A meal point takes off three.
enum { KD_HUNGER_ROUNDS = 30, KD_HUNGRY_AT = 24, KD_STARVING_AT = 48 };

void kd_game_upkeep(Game *g);
void kd_entity_needs(Game *g, Entity *e);
void kd_entity_status_tick(Game *g, Entity *e, int rounds);
// A member's timed effects run down by that many rounds, as each round runs
// them down by one: the wait after a dose or a rite, Glow, Hawk-sight, the
// steam-balm, face paint (which says when it wears off) and a burning torch
// (which is used up when it gutters, and says so).
void kd_entity_effects_tick(Game *g, Entity *e, int rounds);
// A called beast's service runs down by that many rounds wherever it is; when
// it is over the beast slips away (said when it is on party_map) and is
// removed. True when it went.
bool kd_entity_service_tick(Game *g, Entity *e, int rounds, int party_map);
void kd_entity_eat(Game *g, Entity *e, int item);
// The hunger left after eating one of an item (what eating takes off it).
uint16_t kd_hunger_after_meal(uint16_t hunger, int item);

// attacker may be null (poison, burning, the ground).
void kd_entity_damage(Game *g, Entity *e, int amount, Entity *attacker);
void kd_entity_heal(Game *g, Entity *e, int amount);
void kd_entity_fall(Game *g, Entity *e);
void kd_game_defeat(Game *g);
void kd_entity_provoke(Game *g, Entity *e);
void kd_entity_drop_belongings(Game *g, Entity *e);
