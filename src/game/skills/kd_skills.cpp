/*
 * Fills a RulesHooks table with the crafting, rest, rite, dress and presence handlers and passes
 * it to kd_rules_set_hooks; after each action the crafting hint runs, then the presence hint.
 */
#include "skills/kd_skills.h"
#include "skills/kd_craft.h"
#include "skills/kd_presence.h"
#include "skills/kd_rest.h"
#include "skills/kd_rites.h"
#include "rules/kd_hooks.h"

namespace {

void after_action(Game *g) {
    kd_craft_hint(g);
    kd_presence_hint(g);
}

}  // namespace

void kd_skills_install(void) {
    RulesHooks h = {};
    h.craft = kd_craft_verb;
    h.rest = kd_rest_verb;
    h.after_action = after_action;
    h.invoke = kd_rite_verb;
    h.heal_rite = kd_rite_companion_heal;
    h.dress = kd_dress_use;
    h.war_paint_falters = kd_presence_falter;
    h.stares_down = kd_presence_stare_down;
    kd_rules_set_hooks(&h);
}
