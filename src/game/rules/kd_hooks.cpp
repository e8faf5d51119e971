/*
 * Holds the installed rules hook table and the forwarding calls the rules make through it. Each
 * kd_story_* and kd_skills_* wrapper calls the matching pointer in the installed table, which
 * starts as the default table. kd_rules_set_hooks merges a caller's table into it field by field,
 * so several layers can each install their part in turn. Every field stays non-null at all times,
 * which is why the wrappers call without checking. The defaults decline: position, item and talk
 * hooks answer KD_R_NOT_MINE, the predicates answer false, and craft, rest and invoke log why they
 * refuse.
 */
#include "rules/kd_hooks.h"
#include "rules/kd_action.h"
#include "core/kd_log.h"
#include "core/kd_game.h"

namespace {

void no_check(Game *) {}
void no_trigger(Game *, int, int, int, int) {}
int not_mine_pos(Game *, Entity *, kd_pos) { return KD_R_NOT_MINE; }
int not_mine_item(Game *, Entity *, int, kd_pos) { return KD_R_NOT_MINE; }
int not_mine_talk(Game *, Entity *, Entity *) { return KD_R_NOT_MINE; }
bool never(Game *, Entity *, Entity *) { return false; }
bool no_rite(Game *, Entity *) { return false; }

// Crafting without the skills is always refused with one plain line.
int no_craft(Game *g, Entity *, Action *) {
    kd_log(g, KD_LK_PLAIN, "You do not know how to make that.");
    return KD_R_REFUSED;
}

// Always refuses; the checks only choose the message. Combat mode is tested before enemies within
// 12, so the player is told to end it first. An hour count outside 1..9 that is not 100 or 101
// gets a question, while a valid one is refused without a word.
int no_rest(Game *g, Entity *, Action *a) {
    if (g->party.combat) {
        kd_log(g, KD_LK_PLAIN, "You cannot make camp in combat mode. Press C to end it once the danger is past.");
        return KD_R_REFUSED;
    }
    if (kd_game_enemy_near(g, 12)) {
        kd_log(g, KD_LK_PLAIN, "Enemies are too near to rest.");
        return KD_R_REFUSED;
    }
    if ((a->arg < 1 || a->arg > 9) && a->arg != 100 && a->arg != 101) kd_log(g, KD_LK_PLAIN, "Rest for how long?");
    return KD_R_REFUSED;
}

// Without the rites nobody can sing: a caller is told so as plainly as one who is none.
int no_invoke(Game *g, Entity *e, Action *a) {
    // Rite numbers 1..13 are the recognised ones; anything else is reported as no rite before the
    // caller check is made.
    if (a->arg < 1 || a->arg > 13) {
        kd_log(g, KD_LK_PLAIN, "There is no such rite.");
        return KD_R_REFUSED;
    }
    if (!(e->flags & KD_EF_CALLER)) {
        kd_log(g, KD_LK_PLAIN, "%s is no caller.", e->name[0] ? e->name : "That one");
        return KD_R_REFUSED;
    }
    kd_log(g, KD_LK_PLAIN, "That rite cannot be sung now.");
    return KD_R_REFUSED;
}

// Positional: the order must follow the fields of RulesHooks exactly. Push shares not_mine_pos
// with use_object, dress shares not_mine_item with use_item, and after_action reuses no_check.
constexpr RulesHooks defaults = {no_check,      no_trigger, not_mine_pos, not_mine_item, not_mine_pos,
                                 not_mine_talk, no_craft,   no_rest,      no_check,      no_invoke,
                                 never,         never,        no_rite,
                                 not_mine_item};

// Set once at start-up by the layer that owns the story, read by every rule.
RulesHooks installed = defaults;

// Copies src into dst only when it is set, so a null field in a partial table leaves whatever an
// earlier install put there.
template <typename F>
void take(F *dst, F src, F) {
    if (src) *dst = src;
}

}  // namespace

// Null resets every field to its default; otherwise each non-null field overrides and the rest
// persist. E.g. installing a table with only talk set, then one with only invoke set, leaves both
// active.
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
    take(&installed.craft, h->craft, defaults.craft);
    take(&installed.rest, h->rest, defaults.rest);
    take(&installed.after_action, h->after_action, defaults.after_action);
    take(&installed.invoke, h->invoke, defaults.invoke);
    take(&installed.war_paint_falters, h->war_paint_falters, defaults.war_paint_falters);
    take(&installed.stares_down, h->stares_down, defaults.stares_down);
    take(&installed.heal_rite, h->heal_rite, defaults.heal_rite);
    take(&installed.dress, h->dress, defaults.dress);
}

// Points at the live table, which later installs change in place.
const RulesHooks *kd_rules_hooks(void) { return &installed; }

void kd_story_check(Game *g) { installed.story_check(g); }
void kd_game_tile_trigger(Game *g, int map, int x, int y, int how) { installed.tile_trigger(g, map, x, y, how); }
int kd_story_use_object(Game *g, Entity *e, kd_pos pos) { return installed.use_object(g, e, pos); }
int kd_story_use_item(Game *g, Entity *e, int slot, kd_pos target) { return installed.use_item(g, e, slot, target); }
int kd_story_push(Game *g, Entity *e, kd_pos pos) { return installed.push(g, e, pos); }
int kd_story_talk(Game *g, Entity *e, Entity *who) { return installed.talk(g, e, who); }
int kd_skills_craft(Game *g, Entity *e, Action *a) { return installed.craft(g, e, a); }
int kd_skills_rest(Game *g, Entity *e, Action *a) { return installed.rest(g, e, a); }
void kd_skills_after_action(Game *g) { installed.after_action(g); }
int kd_skills_invoke(Game *g, Entity *e, Action *a) { return installed.invoke(g, e, a); }
bool kd_skills_war_paint_falters(Game *g, Entity *e, Entity *target) {
    return installed.war_paint_falters(g, e, target);
}
bool kd_skills_stares_down(Game *g, Entity *beast, Entity *target) { return installed.stares_down(g, beast, target); }
bool kd_skills_heal_rite(Game *g, Entity *caller) { return installed.heal_rite(g, caller); }
int kd_skills_dress(Game *g, Entity *e, int slot, kd_pos target) { return installed.dress(g, e, slot, target); }
