// Input and commands: the keys and clicks of the world, the verb waiting for a
// tile (targeting), held-key walking, a step remembered while the last one
// still slides, and walking to a clicked tile. Everything the player does to
// the game goes through kd_game_act from here.
#pragma once
#include <cstdint>
#include "kd_platform.h"
#include "core/kd_base.h"

struct App;
struct Game;
struct Entity;
struct InputEvent;
struct Action;

// How a verb starts: at once, by choosing a tile, or by opening a panel.
enum { KD_VS_NOW = 0, KD_VS_TILE = 1, KD_VS_PANEL = 2 };

struct VerbInfo {
    const char *name;
    const char *label;
    uint32_t key;       // SDL key code, 0 none
    uint8_t starts;     // KD_VS_*
    uint8_t range;      // tile choice: 0 unlimited, 1 adjacent, 2 adjacent or across a counter
    const char *icon;   // sprite key, null none
    const char *prompt;
};

extern const VerbInfo kd_verb_table[];  // KD_V_COUNT rows, row 0 empty

// Pointer questions widgets ask while they are drawn. A press is taken by the
// first widget that asks about a rectangle holding it.
bool kd_ui_hover(KdRect r);
bool kd_ui_click(KdRect r, int button);
// The left press taken last was the second of a double click.
bool kd_ui_double_clicked(void);
// Clears the frame's presses, double click, movement and wheel.
void kd_ui_input_end_frame(void);

// Pointer events: presses are stored for the widgets of the frame.
void kd_input_pointer(App *app, const InputEvent *ev);
// Key presses with no panel open.
void kd_input_world_key(App *app, const InputEvent *ev);
// The world under the pointer (after the world view is drawn).
void kd_input_world_mouse(App *app);
// Held keys, the remembered step and walking to a clicked tile.
void kd_input_update(App *app);
// Held-key walking from a keyboard state indexed by scancode (SDL's array):
// one step every 130 ms while a direction is held, none for a press that
// chose a target until the direction keys are let go.
void kd_input_held(App *app, const bool *keys);
// Tells the world view the hovered tile and the targeting cursor (before it draws).
void kd_input_view_marks(App *app);
// The shading, highlights and prompt bar of a verb waiting for a tile.
void kd_input_targeting_draw(App *app);

// The four operations of the world input.
void kd_ui_verb_start(App *app, int verb);
void kd_ui_verb_at(App *app, int x, int y);
void kd_ui_step(App *app, int dx, int dy);
void kd_ui_walk_to(App *app, int x, int y);
// Enters targeting for a verb with an item (Items panel: drop, give, use).
void kd_ui_target_item(App *app, int verb, int slot, int count, const char *prompt);
// Enters targeting for a verb with an argument (Invoke: the rite and its reach).
void kd_ui_target_arg(App *app, int verb, Entity *actor, int arg, int range, const char *prompt);
// Clears the pending verb, the remembered step and walking.
void kd_ui_clear_commands(void);
void kd_ui_walk_stop(void);
// Performs an action for the UI: refusals (but of a move) play sound 19.
int kd_ui_act(App *app, int verb, kd_pos target, int slot, int count);
int kd_ui_perform(App *app, Action *a);

// The member whose turn it is in combat mode, otherwise the leader.
Entity *kd_ui_actor(Game *g);
// The shown member (falls back to the leader when the number is gone).
Entity *kd_ui_selected(Game *g);
void kd_ui_select(Game *g, int index);

// Solo and regroup, and the tactic key.
void kd_ui_solo(App *app, int index);
void kd_ui_regroup(App *app);
void kd_ui_cycle_tactic(App *app);
void kd_ui_toggle_combat(App *app);

// The hostile being in view that stops a clicked walk after the leader's
// step: one aware of the party and awake, or one that came closer during the
// step (*closing tells which); null when the walk may go on.
const Entity *kd_ui_walk_threat(const Game *g, const Entity *leader, bool *closing);

// The tile tests of targeting, one per verb.
bool kd_target_valid(const Game *g, const Entity *actor, int verb, int slot, int x, int y);
// The reach of an attack: the weapon's, at least 1.
int kd_ui_reach(const Entity *e);
