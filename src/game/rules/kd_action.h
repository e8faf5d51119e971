// Actions and the turn. Every change to a game is one Action passed to
// kd_game_act, which refuses it, performs it without time, or performs it and
// lets the world take its turn: companions, creatures, needs and the clock.
#pragma once
#include <cstdint>
#include "core/kd_base.h"

struct Game;
struct Entity;

enum {
    KD_V_MOVE = 1,
    KD_V_PASS = 2,
    KD_V_ATTACK = 3,
    KD_V_FIRE = 4,
    KD_V_TALK = 5,
    KD_V_LOOK = 6,
    KD_V_GET = 7,
    KD_V_USE = 8,
    KD_V_PUSH = 9,
    KD_V_DROP = 10,
    KD_V_GIVE = 11,
    KD_V_CRAFT = 12,
    KD_V_INVOKE = 13,
    KD_V_REST = 14,
    KD_V_EQUIP = 15,
    KD_V_UNEQUIP = 16,
    KD_V_COUNT = 17,
};

// Results of an action. KD_R_NOT_MINE is only ever returned by a story device
// that lets the ordinary rule of the verb apply; kd_game_act never returns it.
enum { KD_R_NOT_MINE = -1, KD_R_REFUSED = 0, KD_R_FREE = 1, KD_R_TURN = 2 };

// What a being outside the party is about: idle, warning intruders off,
// hunting, fleeing.
enum { KD_AIS_IDLE = 0, KD_AIS_ALERT = 1, KD_AIS_HUNT = 2, KD_AIS_FLEE = 3 };


struct Action {
    uint8_t verb;
    kd_eid actor;    // 0: whoever is awaited; the dispatcher fills in the real id
    int8_t dx, dy;   // the step of a move
    kd_pos target;   // the tile aimed at
    int16_t slot;    // a pack slot 0..23, -1 none
    int16_t other;
    int16_t ground;  // a ground stack for get, -1 everything on the tile
    int16_t count;   // how many; 0 or more than held means all
    int16_t arg;     // equipment slot, recipe, hours or rite
};

// An action of the verb with every other field at its default.
Action kd_action(int verb);
Action kd_action_move(int dx, int dy);
Action kd_action_at(int verb, kd_pos target);

int kd_game_act(Game *g, Action *a);
// Runs the handler of a->verb for e, without the dispatcher's checks and
// without the world's turn (the move verb turns into an attack or a use this way).
int kd_verb_run(Game *g, Entity *e, Action *a);
// FREE outside combat mode, TURN in it: verbs that cost time only in a fight.
int kd_result_free_or_turn(const Game *g);

void kd_world_turn(Game *g);
void kd_game_round(Game *g);
int kd_game_pass_rounds(Game *g, int n);
bool kd_game_enemy_near(const Game *g, int radius);
void kd_game_set_combat(Game *g, bool on);
// The player's own switch: also remembers that the player chose it.
void kd_game_toggle_combat(Game *g);
// The speed rule: how many actions e gets this round (0, 1 or 2).
int kd_entity_actions(Entity *e);
