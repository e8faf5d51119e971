// The story: the watcher that looks at the valley after everything the player
// does, the devices of the main quest (raft, temple levers and wheel, stuck slab,
// climb points, great hive, mirrors, sockets, the Sluice Heart, the Great Lever,
// the Heartglass), and the two endings with their epilogue. Installed once at
// start-up into the rules' hook table, beside the skills' part.
#pragma once
#include <cstddef>
#include "core/kd_base.h"

struct Game;
struct Entity;

void kd_story_install(void);
// The talk verb once the person is found within reach: opens the talk, or says
// why not. Free when the talk opened, refused otherwise.
int kd_story_talk_to(Game *g, Entity *e, Entity *who);

// The watcher itself (the rules reach it as kd_story_check through the hook
// table): keys held, the main quest's steps, the quake, the doors, Dova Tharn,
// Cinder Court, Irrek, and the side quests that end by a beast moving.
void kd_story_watch(Game *g);

// Throws the Great Lever: DEEP (true) or RIFT (false). True when an ending was
// reached; the game is then over.
bool kd_story_ending(Game *g, bool deep);
// Whether the runner has learned what the lever's second seat does.
bool kd_story_deep_known(const Game *g);
// The ending text, one line per row; empty when no ending has been reached.
void kd_story_epilogue(const Game *g, char *out, size_t size);

// The devices, as the rules call them: KD_R_NOT_MINE lets the verb's
// ordinary rule apply.
int kd_story_device_use(Game *g, Entity *e, kd_pos pos);
int kd_story_device_use_item(Game *g, Entity *e, int slot, kd_pos target);
int kd_story_device_push(Game *g, Entity *e, kd_pos pos);
void kd_story_tile_trigger(Game *g, int map, int x, int y, int how);

// The Drowned Temple's water from its three levers (sets every temple-water
// tile and washes back anyone the deep water now covers).
void kd_story_temple_water(Game *g);
