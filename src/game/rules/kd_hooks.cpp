#include "rules/kd_hooks.h"
#include "rules/kd_action.h"

namespace {

void no_check(Game *) {}
void no_trigger(Game *, int, int, int, int) {}
int not_mine_pos(Game *, Entity *, kd_pos) { return KD_R_NOT_MINE; }
int not_mine_item(Game *, Entity *, int, kd_pos) { return KD_R_NOT_MINE; }
int not_mine_talk(Game *, Entity *, Entity *) { return KD_R_NOT_MINE; }

constexpr RulesHooks defaults = {no_check, no_trigger, not_mine_pos, not_mine_item, not_mine_pos, not_mine_talk};

// Set once at start-up by the layer that owns the story, read by every rule.
RulesHooks installed = defaults;

template <typename F>
void take(F *dst, F src, F fallback) {
    *dst = src ? src : fallback;
}

}  // namespace

void kd_rules_set_hooks(const RulesHooks *h) {
    if (!h) {
        installed = defaults;
        return;
    }
    take(&installed.story_check, h->story_check, defaults.story_check);
    take(&installed.tile_trigger, h->tile_trigger, defaults.tile_trigger);
    take(&installed.use_object, h->use_object, defaults.use_object);
    take(&installed.use_item, h->use_item, defaults.use_item);
    take(&installed.push, h->push, defaults.push);
    take(&installed.talk, h->talk, defaults.talk);
}

const RulesHooks *kd_rules_hooks(void) { return &installed; }

void kd_story_check(Game *g) { installed.story_check(g); }
void kd_game_tile_trigger(Game *g, int map, int x, int y, int how) { installed.tile_trigger(g, map, x, y, how); }
int kd_story_use_object(Game *g, Entity *e, kd_pos pos) { return installed.use_object(g, e, pos); }
int kd_story_use_item(Game *g, Entity *e, int slot, kd_pos target) { return installed.use_item(g, e, slot, target); }
int kd_story_push(Game *g, Entity *e, kd_pos pos) { return installed.push(g, e, pos); }
int kd_story_talk(Game *g, Entity *e, Entity *who) { return installed.talk(g, e, who); }
