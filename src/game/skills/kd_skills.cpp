#include "skills/kd_skills.h"
#include "skills/kd_craft.h"
#include "skills/kd_presence.h"
#include "skills/kd_rest.h"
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
    h.dress = kd_dress_use;
    kd_rules_set_hooks(&h);
}
