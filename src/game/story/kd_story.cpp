// The story's installer: the talk verb and the tables the story reads.
#include "story/kd_story.h"
#include "story/kd_talk.h"
#include "skills/kd_presence.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "content/kd_creatures.h"
#include "core/kd_game.h"
#include "core/kd_log.h"

int kd_story_talk_to(Game *g, Entity *e, Entity *who) {
    if (!g || !e || !who) return KD_R_REFUSED;
    // Words with a foe are a parley: one try to talk it down, or a refusal
    // that says why and takes no time.
    if (who->attitude == KD_ATT_HOSTILE && !(who->flags & KD_EF_PARTY)) return kd_parley(g, e, who);
    return kd_talk_begin(g, kd_entity_id(g, e), kd_entity_id(g, who)) ? KD_R_FREE : KD_R_REFUSED;
}

void kd_story_install(void) {
    kd_talk_tables_build();
    RulesHooks h = {};
    h.talk = kd_story_talk_to;
    kd_rules_set_hooks(&h);
}
