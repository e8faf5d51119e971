#include "kd_datacheck.h"
#include "core/kd_map.h"
#include "content/kd_items.h"
#include "content/kd_creatures.h"
#include "content/kd_world.h"
#include "content/kd_people.h"
#include "skills/kd_rites.h"
#include "content/kd_recipes.h"
#include "content/kd_story_data.h"
#include "content/kd_talk_data.h"
#include "story/kd_talk.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct Reporter {
    KdSink sink;
    void *user;
    int problems;
};

void report(Reporter *r, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

void report(Reporter *r, const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    r->problems++;
    if (r->sink) r->sink(buf, r->user);
}

bool missing(const char *s) { return !s || !s[0]; }

void check_map(Reporter *r, int i, const MapDef *d) {
    if (!d || missing(d->key) || missing(d->name)) {
        report(r, "map %d: missing def/key/name", i);
        return;
    }
    if (d->w == 0 || d->h == 0 || d->w > KD_MAX_MAP_SIDE || d->h > KD_MAX_MAP_SIDE) {
        report(r, "map %s: bad size %dx%d", d->key, d->w, d->h);
        return;
    }
    if (d->rows) {
        for (int y = 0; y < d->h; y++) {
            const char *row = d->rows[y];
            if (!row) {
                report(r, "map %s: only %d rows, need %d", d->key, y, d->h);
                break;
            }
            int len = (int)strlen(row);
            if (len != d->w) report(r, "map %s: row %d is %d wide, need %d", d->key, y, len, d->w);
        }
    }
    for (int p = 0; p < d->portal_count; p++) {
        const MapPortal *mp = &d->portals[p];
        if (mp->x < 0 || mp->y < 0 || mp->x >= d->w || mp->y >= d->h)
            report(r, "map %s: portal %d is off the map", d->key, p);
        const MapDef *to = mp->to_map < KD_MAP_COUNT ? kd_map_defs[mp->to_map] : nullptr;
        if (!to || mp->to_x < 0 || mp->to_y < 0 || mp->to_x >= to->w || mp->to_y >= to->h)
            report(r, "map %s: portal %d leads nowhere", d->key, p);
    }
    for (int s = 0; s < d->spawn_count; s++) {
        const MapSpawn *sp = &d->spawns[s];
        int limit = sp->kind == KD_SPAWN_PERSON ? 37 : 39;
        bool bad = sp->id == 0 || sp->id >= limit || sp->x < 0 || sp->y < 0 || sp->x >= d->w || sp->y >= d->h;
        if (bad) report(r, "map %s: spawn %d is invalid", d->key, s);
    }
    for (int k = 0; k < d->item_count; k++)
        if (!kd_item_valid(d->items[k].item)) report(r, "map %s: item placement %d is invalid", d->key, k);
}

}  // namespace

KdDataTables kd_data_tables_shipped(void) {
    KdDataTables t;
    memset(&t, 0, sizeof t);
    t.terrain = kd_terrain_defs;
    t.terrain_count = KD_T_COUNT;
    t.objects = kd_object_defs;
    t.object_count = KD_O_COUNT;
    t.items = kd_item_defs;
    t.item_count = KD_I_COUNT;
    t.creatures = kd_creature_defs;
    t.creature_count = KD_C_COUNT;
    t.rites = kd_rite_defs;
    t.rite_count = KD_RITE_COUNT;
    t.npcs = kd_npc_defs;
    t.npc_count = KD_N_COUNT;
    t.maps = kd_map_defs;
    t.map_count = KD_MAP_COUNT;
    t.start_map = kd_start_map;
    return t;
}

int kd_data_check_tables(const KdDataTables *tb, KdSink sink, void *user) {
    Reporter r = {sink, user, 0};
    for (int i = 1; i < tb->terrain_count; i++) {
        const TerrainDef *d = &tb->terrain[i];
        if (missing(d->key) || missing(d->name) || missing(d->look)) report(&r, "terrain %d: missing key/name/look", i);
    }
    for (int i = 1; i < tb->object_count; i++) {
        const ObjectDef *d = &tb->objects[i];
        if (missing(d->key) || missing(d->name) || missing(d->look)) report(&r, "object %d: missing key/name/look", i);
    }
    for (int i = 1; i < tb->item_count; i++) {
        const ItemDef *d = &tb->items[i];
        if (missing(d->key) || missing(d->name) || missing(d->look)) report(&r, "item %d: missing key/name/look", i);
    }
    for (int i = 1; i < tb->creature_count; i++) {
        const CreatureDef *d = &tb->creatures[i];
        if (missing(d->key) || missing(d->name) || d->hp < 1 || d->behave > 6)
            report(&r, "creature %d: missing key/name, hp <= 0 or bad behave", i);
    }
    for (int i = 1; tb->rites && i < tb->rite_count; i++) {
        const RiteDef *d = &tb->rites[i];
        if (missing(d->key) || missing(d->name)) report(&r, "rite %d: missing key/name", i);
    }
    for (int i = 1; i < tb->npc_count; i++) {
        const NpcDef *d = &tb->npcs[i];
        if (missing(d->key) || missing(d->name)) report(&r, "npc %d: missing key/name", i);
    }
    for (int i = 0; i < tb->map_count; i++) check_map(&r, i, tb->maps ? tb->maps[i] : nullptr);
    if (tb->start_map < 0 || tb->start_map >= KD_MAP_COUNT) report(&r, "start map out of range");
    return r.problems;
}

int kd_data_check(KdSink sink, void *user) {
    KdDataTables tb = kd_data_tables_shipped();
    return kd_data_check_tables(&tb, sink, user);
}

static void data_sink(const char *line, void *user) {
    KdTest *t = (KdTest *)user;
    t->failed++;
    kd_test_printf(t, "FAIL  data: %s", line);
}

void kd_st_data_tables_with(KdTest *t, const KdDataTables *tables) {
    int start = t->failed;
    // The whole walk counts as one check; each problem found adds a failure.
    t->checks++;
    kd_data_check_tables(tables, data_sink, t);
    kd_test_group_end(t, "data tables are consistent", start);
}

void kd_st_data_tables(KdTest *t) {
    KdDataTables tb = kd_data_tables_shipped();
    kd_st_data_tables_with(t, &tb);
}

// ------------------------------------------------------------ conversation scripts

namespace {

struct TalkCheck {
    Reporter r;
    const TalkScript *const *scripts;
    int count;
};

const TalkScript *script_named(const TalkCheck *c, const char *key) {
    for (int i = 0; i < c->count; i++)
        if (c->scripts[i] && c->scripts[i]->key && key && !strcmp(c->scripts[i]->key, key)) return c->scripts[i];
    return nullptr;
}

// The person a personal script answers for (the people table's row), or 0.
int person_of(const TalkScript *s) {
    for (int n = 1; n < KD_N_COUNT; n++)
        if (s->key && kd_npc_defs[n].key && !strcmp(kd_npc_defs[n].key, s->key)) return n;
    return 0;
}

bool is_common(const TalkScript *s) { return s->key && !strncmp(s->key, "common_", 7); }

// The script that answers after s: the common script of the person's people.
const TalkScript *next_of(const TalkCheck *c, const TalkScript *s) {
    if (is_common(s)) return nullptr;
    static const char *const peoples[KD_P_COUNT] = {nullptr, "stonefolk", "ansuri", "korrath",
                                                    "yilwe", "dhunna", "vesh", "ashen"};
    int n = person_of(s);
    int p = n ? kd_npc_defs[n].people : 0;
    if (p < 1 || p >= KD_P_COUNT) return nullptr;
    char key[32];
    snprintf(key, sizeof key, "common_%s", peoples[p]);
    return script_named(c, key);
}

// Whether a word leads to a node of s or of the script after it, as the
// engine looks it up ("@" words only in s).
bool answered(const TalkCheck *c, const TalkScript *s, const char *word) {
    if (kd_talk_script_answers(s, word)) return true;
    return word[0] != '@' && kd_talk_script_answers(next_of(c, s), word);
}

bool quest_stage_ok(int q, int stage, int lo) {
    const QuestDef *d = kd_quest_def(q);
    return d && stage >= lo && stage <= d->stage_count;
}

bool joiner(int npc) { return npc >= 1 && npc < KD_N_COUNT && kd_npc_defs[npc].joins; }

bool cond_ok(const TalkCond &k) {
    bool op = k.op <= KD_OP_LT;
    switch (k.kind) {
    case KD_CND_NONE: return true;
    case KD_CND_FLAG:
    case KD_CND_NOT_FLAG: return k.a >= 1 && k.a < KD_F_COUNT;
    case KD_CND_QUEST: return op && quest_stage_ok(k.a, k.b, 0);
    case KD_CND_COUNTER: return k.a == KD_K_KEYS;
    case KD_CND_HAS_ITEM: return k.a >= 1 && k.a < KD_I_COUNT;
    case KD_CND_REPUTATION: return k.a >= 1 && k.a < KD_P_COUNT;
    case KD_CND_LEVEL:
    case KD_CND_PARTY_SIZE:
    case KD_CND_CALLER: return true;
    case KD_CND_IN_PARTY:
    case KD_CND_NOT_IN_PARTY: return joiner(k.a);
    case KD_CND_TIME_BLOCK: return k.b >= 0 && k.b <= 3;
    case KD_CND_KNOWS_RITE: return k.a >= 1 && k.a < KD_RITE_COUNT;
    case KD_CND_KNOWS_RECIPE: return k.a >= 0 && k.a < KD_RC_COUNT;
    default: return false;
    }
}

bool act_ok(const TalkCheck *c, const TalkScript *s, const TalkAction &a) {
    switch (a.kind) {
    case KD_ACT_NONE: return true;
    case KD_ACT_SET_FLAG:
    case KD_ACT_CLEAR_FLAG: return a.a >= 1 && a.a < KD_F_COUNT;
    case KD_ACT_QUEST: return quest_stage_ok(a.a, a.b, 1);
    case KD_ACT_COUNTER: return a.a == KD_K_KEYS;
    case KD_ACT_GIVE:
    case KD_ACT_TAKE: return a.a >= 1 && a.a < KD_I_COUNT && a.b >= 1;
    case KD_ACT_XP: return a.b >= 1;
    case KD_ACT_REPUTATION: return a.a >= 1 && a.a < KD_P_COUNT && a.b != 0;
    case KD_ACT_TEACH_RITE: return a.a >= 1 && a.a < KD_RITE_COUNT;
    case KD_ACT_TEACH_RECIPE: return a.a >= 1 && a.a < KD_RC_COUNT && !kd_recipe(a.a)->basic;
    case KD_ACT_MAKE_CALLER:
    case KD_ACT_JOIN:
    case KD_ACT_LEAVE:
    case KD_ACT_BARTER:
    case KD_ACT_HEAL:
    case KD_ACT_HEARTH:
    case KD_ACT_HOSTILE:
    case KD_ACT_END: return true;
    case KD_ACT_GOTO: return a.text && a.text[0] && answered(c, s, a.text);
    case KD_ACT_REVEAL: return (a.a & 0xff) <= 191 && a.b >= 0 && a.b <= 191;
    default: return false;
    }
}

void content(TalkCheck *c, const TalkScript *s, const char *keys, const char *what, const char *detail) {
    report(&c->r, "  content: %s / %s: %s %s", s->key ? s->key : "?", keys ? keys : "-", what, detail ? detail : "");
}

// Rule of the marked words: closed braces, parts of the right length, and a
// question that somebody answers.
void check_marks(TalkCheck *c, const TalkScript *s, const TalkNode &n, const char *text) {
    if (!text) return;
    const char *p = text;
    while (const char *open = strchr(p, '{')) {
        TalkMark m;
        const char *next = kd_talk_next_mark(open, &m);
        const char *nested = strchr(open + 1, '{');
        if (!next || (nested && nested < m.end)) {
            char what[48];
            snprintf(what, sizeof what, "%.40s", open);
            content(c, s, n.keys, "unclosed brace", what);
            return;
        }
        if (!m.usable) {
            char what[64];
            snprintf(what, sizeof what, "{%.*s}", (int)(m.end - open - 2 > 50 ? 50 : m.end - open - 2), open + 1);
            content(c, s, n.keys, "hint too long or empty", what);
        } else {
            char word[KD_TALK_SAID_MAX + 1];
            kd_talk_word(m.key, word, sizeof word);
            if (!word[0] || !answered(c, s, word)) content(c, s, n.keys, "hint leads nowhere:", m.key);
        }
        p = m.end;
    }
}

void check_script(TalkCheck *c, const TalkScript *s) {
    if (!(s->key && s->nodes && s->node_count > 0)) {
        content(c, s, "-", "s->key && s->nodes && s->node_count > 0", "");
        return;
    }
    if (!is_common(s)) {
        static const char *const own[] = {"name", "job", "bye"};
        for (const char *w : own)
            if (!kd_talk_script_answers(s, w)) content(c, s, "-", "topic missing", w);
        static const char *const shared[] = {"people", "news"};
        for (const char *w : shared)
            if (!answered(c, s, w)) content(c, s, "-", "topic missing", w);
    }
    char detail[64];
    for (int i = 0; i < s->node_count; i++) {
        const TalkNode &n = s->nodes[i];
        if (!n.keys || !n.keys[0] || !n.text || strlen(n.text) >= 1000)
            content(c, s, n.keys, "no keys / text, or text too long", "");
        if (n.hidden_until >= KD_F_COUNT) {
            snprintf(detail, sizeof detail, "%d", n.hidden_until);
            content(c, s, n.keys, "bad hidden_until flag", detail);
        }
        for (const TalkCond &k : n.cond)
            if (!cond_ok(k)) {
                snprintf(detail, sizeof detail, "kind %d op %d a %d b %d", k.kind, k.op, k.a, k.b);
                content(c, s, n.keys, "bad condition", detail);
            }
        bool takes = false;
        for (const TalkAction &a : n.act) {
            takes = takes || a.kind == KD_ACT_TAKE;
            if (act_ok(c, s, a)) continue;
            snprintf(detail, sizeof detail, "kind %d a %d b %d%s%s", a.kind, a.a, a.b, a.text ? " " : "",
                     a.text ? a.text : "");
            content(c, s, n.keys, "bad action", detail);
        }
        if (takes && !n.else_text) content(c, s, n.keys, "take without an else line", "");
        check_marks(c, s, n, n.text);
        check_marks(c, s, n, n.else_text);
    }
}

}  // namespace

int kd_talk_content_check_scripts(const TalkScript *const *scripts, int count, KdSink sink, void *user,
                                  KdTalkCounts *counts) {
    TalkCheck c = {{sink, user, 0}, scripts, count};
    KdTalkCounts n = {0, 0};
    for (int i = 0; i < count; i++) {
        const TalkScript *s = scripts[i];
        if (!s) continue;
        n.scripts++;
        n.nodes += s->node_count > 0 ? s->node_count : 0;
        check_script(&c, s);
    }
    if (counts) *counts = n;
    return c.r.problems;
}

int kd_talk_content_check(KdSink sink, void *user, KdTalkCounts *counts) {
    return kd_talk_content_check_scripts(kd_talk_scripts, kd_talk_script_count, sink, user, counts);
}
