/*
 * Runs the self-test: the skill and story hooks are installed, then each group in the array below
 * runs in order against one shared KdTest tally. Every check is counted, and each failure is
 * printed through the caller's sink. The run ends with a summary line. The helpers here are shared
 * by the groups: a map fingerprint, lookups of recent log lines and a cleared stage on the
 * overworld.
 */
#include "kd_selftest.h"
#include "kd_selftest_story.h"
#include "kd_content_check.h"
#include "core/kd_map.h"
#include "content/kd_world.h"
#include "rules/kd_newgame.h"
#include "rules/kd_move.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "skills/kd_skills.h"
#include "story/kd_story.h"
#include "rules/kd_hooks.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Keeps what follows the last slash or backslash, so "src/a/b.cpp" gives "b.cpp"; a path with no
// separator comes back whole.
static const char *base_name(const char *path) {
    const char *b = path;
    for (const char *p = path; p && *p; p++)
        if (*p == '/' || *p == '\\') b = p + 1;
    return b;
}

void kd_test_printf(KdTest *t, const char *fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf cuts a longer message to fit the 1024-byte buffer instead of writing past it.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (t && t->sink) t->sink(buf, t->user);
}

void kd_test_check(KdTest *t, bool cond, const char *text, const char *file, int line) {
    // t is used without a null test, unlike in kd_test_printf.
    t->checks++;
    if (cond) return;
    t->failed++;
    // The condition text is an argument, never a format: it may hold percent signs.
    kd_test_printf(t, "FAIL  %s (%s:%d)", text, base_name(file), line);
}

void kd_test_group_end(KdTest *t, const char *name, int failed_at_start) {
    // A group reads "ok" only if t->failed has not moved since the caller took failed_at_start
    // before the group began.
    kd_test_printf(t, "%-5s %s", t->failed == failed_at_start ? "ok" : "FAIL", name);
}

unsigned kd_map_hash(const MapInstance *m) {
    uint32_t h = 0x811c9dc5u;
    // A null map or one without terrain yields the starting value unchanged.
    if (!m || !m->terrain) return h;
    int n = m->w * m->h;
    for (int i = 0; i < n; i++) {
        // Each tile mixes in its terrain and then its object, so any change to either alters the
        // result.
        h = ((h ^ m->terrain[i]) * 16777619u ^ m->object[i]) * 16777619u;
    }
    return h;
}

const char *kd_st_said(const Game *g, int back) {
    const LogLine *l = kd_log_line(g, back);
    // A missing line reads as an empty string, so callers can strcmp without a null test.
    return l ? l->text : "";
}

bool kd_st_said_lately(const Game *g, const char *text, int within) {
    // Looks at the newest `within` lines; a within of 0 never matches.
    for (int i = 0; i < within; i++)
        if (!strcmp(kd_st_said(g, i), text)) return true;
    return false;
}

Entity *kd_st_clearing(Game *g) {
    const int CX = KD_ST_CLEARING_X, CY = KD_ST_CLEARING_Y, CLEAR = KD_ST_CLEARING_R;
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind == KD_ENT_CREATURE && g->ents[i].map == KD_MAP_OVERWORLD) kd_entity_remove(g, (kd_eid)i);
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    // Clears a square of side 2*CLEAR+1 centred on the clearing and removes every non-party entity
    // standing in it.
    for (int y = CY - CLEAR; y <= CY + CLEAR; y++)
        for (int x = CX - CLEAR; x <= CX + CLEAR; x++) {
            kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
            kd_map_set_object(m, x, y, KD_O_NONE, 0);
            kd_eid who = kd_entity_at(g, KD_MAP_OVERWORLD, x, y);
            if (who && !kd_game_is_party(g, who)) kd_entity_remove(g, who);
        }
    kd_move_party(g, KD_MAP_OVERWORLD, CX, CY);
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    memset(hero->inv, 0, sizeof hero->inv);
    memset(hero->equip, 0, sizeof hero->equip);
    g->minutes = 12 * 60;  // noon of day 1
    // With every beast gone the story settles now (the court's bar falls for
    // want of guards), not in the middle of the first action a group checks.
    kd_story_check(g);
    return hero;
}

typedef void (*KdGroupFn)(KdTest *t);

// Run order of the groups. Each later subsystem adds its group here.
static const KdGroupFn groups[] = {
    kd_st_data_tables,
    kd_st_random,
    kd_st_world,
    kd_st_moving,
    kd_st_sight,
    kd_st_wandering,
    kd_st_inventory,
    kd_st_conversation,
    kd_st_save,
    kd_st_combat,
    kd_st_items,
    kd_st_round,
    kd_st_crafting,
    kd_st_new_hero,
    kd_st_rites,
    kd_st_rest,
    kd_st_paths_hazards_encounters,
    kd_st_designed_world,
    kd_st_main_quest_scripted,
    kd_st_talk_tables,
    kd_st_side_quests_talk,
    kd_st_content_tables,
    kd_st_main_quest_played,
    kd_st_court,
    kd_st_people_talk,
    kd_st_side_quests_wired,
    kd_st_presence,
    kd_st_dress,
    kd_st_soak,
};

int kd_selftest(KdSink sink, void *user) {
    kd_skills_install();
    kd_story_install();
    KdTest t;
    memset(&t, 0, sizeof t);
    t.sink = sink;
    t.user = user;
    for (KdGroupFn fn : groups) fn(&t);
    kd_test_printf(&t, "%d checks, %d failed", t.checks, t.failed);
    // Zero means every check passed.
    return t.failed;
}
