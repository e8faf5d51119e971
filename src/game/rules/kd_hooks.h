// The rules' hook table: how the turn engine asks the layers above it (the
// story's watcher and devices, conversations) without knowing them. A higher
// layer installs its table once at start-up; with none installed, nothing
// reacts and every verb keeps its ordinary rule.
#pragma once
#include "core/kd_base.h"

struct Game;
struct Entity;
struct Action;

struct RulesHooks {
    // After every accepted action: the story's watcher.
    void (*story_check)(Game *g);
    // A tile that reacts to a party member's step (how 2) or a thrown lever (how 1).
    void (*tile_trigger)(Game *g, int map, int x, int y, int how);
    // Devices that may answer a use, a use of an item on a tile, or a push:
    // KD_R_NOT_MINE lets the ordinary rule apply.
    int (*use_object)(Game *g, Entity *e, kd_pos pos);
    int (*use_item)(Game *g, Entity *e, int slot, kd_pos target);
    int (*push)(Game *g, Entity *e, kd_pos pos);
    // Talking to a person: KD_R_NOT_MINE when nobody answers.
    int (*talk)(Game *g, Entity *e, Entity *who);
    // The craft and rest verbs (recipe and count, or hours, in the action):
    // the skills' rules. Without them both are refused.
    int (*craft)(Game *g, Entity *e, Action *a);
    int (*rest)(Game *g, Entity *e, Action *a);
    // After every accepted action of the player, before the story's watcher:
    // hints the skills give once.
    void (*after_action)(Game *g);
    // The invoke verb (rite and tile in the action): the skills' rites.
    // Without them every song is refused.
    int (*invoke)(Game *g, Entity *e, Action *a);
    // A being that has just noticed target, a party member, and closes in:
    // target's war paint may make it falter. The hook rolls, frightens the
    // being and says so; true when it faltered (the being then runs instead).
    // Without the skills nobody falters.
    bool (*war_paint_falters)(Game *g, Entity *e, Entity *target);
    // A territorial beast that has faced target for two rounds: target's
    // presence may stare it down. The hook rolls, marks the beast parleyed and
    // says so; true when it turns away (it then forgets the party), false
    // when it charges. Without the skills no beast is stared down.
    bool (*stares_down)(Game *g, Entity *beast, Entity *target);
    // A companion who is a caller tends a badly hurt member with a healing
    // rite it knows: true when that was its action. Without rites nobody sings.
    bool (*heal_rite)(Game *g, Entity *caller);
    // A pack item used on a being that may be a dye or a face paint (the skills'
    // dress): KD_R_NOT_MINE for any other item.
    int (*dress)(Game *g, Entity *e, int slot, kd_pos target);
};

// Installs a table (copied field by field; a null field leaves what is
// installed, so the skills and the story each install their own part).
// Null restores every default.
void kd_rules_set_hooks(const RulesHooks *hooks);
const RulesHooks *kd_rules_hooks(void);

// The calls the rules make through the table.
void kd_story_check(Game *g);
void kd_game_tile_trigger(Game *g, int map, int x, int y, int how);
int kd_story_use_object(Game *g, Entity *e, kd_pos pos);
int kd_story_use_item(Game *g, Entity *e, int slot, kd_pos target);
int kd_story_push(Game *g, Entity *e, kd_pos pos);
int kd_story_talk(Game *g, Entity *e, Entity *who);
int kd_skills_craft(Game *g, Entity *e, Action *a);
int kd_skills_rest(Game *g, Entity *e, Action *a);
void kd_skills_after_action(Game *g);
int kd_skills_invoke(Game *g, Entity *e, Action *a);
bool kd_skills_war_paint_falters(Game *g, Entity *e, Entity *target);
bool kd_skills_stares_down(Game *g, Entity *beast, Entity *target);
bool kd_skills_heal_rite(Game *g, Entity *caller);
int kd_skills_dress(Game *g, Entity *e, int slot, kd_pos target);
