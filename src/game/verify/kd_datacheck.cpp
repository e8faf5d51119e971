/*
 * Checks the game's content tables and conversation scripts, sending each problem as one formatted
 * line to a caller's sink and returning how many were found. kd_data_check_tables walks each table
 * row by row for missing keys and names and for out-of-range sizes and references; check_map
 * covers maps, portals, spawns and item placements. kd_talk_content_check_scripts checks every
 * node of every script (conditions, actions, marked words, plain bytes) and then adds the reach
 * checks: stray words landing on costly topics, words of one topic landing on another, and a
 * repeated walk of coloured words that must find every node that moves the game on. One Reporter
 * serves each run, so its problem count is the result; the vocabularies and the found set are
 * function statics, reset at the start of each call.
 */
#include "kd_datacheck.h"
#include "core/kd_map.h"
#include "core/kd_game.h"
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
#include <strings.h>
#include <initializer_list>

namespace {

// One run's problem tally; the sink may be null, and then only the count grows.
struct Reporter {
    KdSink sink;
    void *user;
    int problems;
};

// The format attribute lets GCC and Clang check each call's arguments against its format string.
void report(Reporter *r, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Formats into a 512-byte buffer (vsnprintf truncates longer lines), counts the problem, then
// hands the line to the sink if there is one.
void report(Reporter *r, const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    r->problems++;
    if (r->sink) r->sink(buf, r->user);
}

// A null string and an empty one count alike as missing.
bool missing(const char *s) { return !s || !s[0]; }

// The index i only names the map when its def or key is missing, since there is then no key to
// name it by.
void check_map(Reporter *r, const KdDataTables *tb, int i, const MapDef *d) {
    if (!d || missing(d->key) || missing(d->name)) {
        report(r, "map %d: missing def/key/name", i);
        return;
    }
    // Returns early because every bound below (rows, portals, spawns) is measured against w and h.
    if (d->w == 0 || d->h == 0 || d->w > KD_MAX_MAP_SIDE || d->h > KD_MAX_MAP_SIDE) {
        report(r, "map %s: bad size %dx%d", d->key, d->w, d->h);
        return;
    }
    // Rows are optional. A null row before h of them ends the walk with one report; each row of
    // the wrong width is reported on its own, e.g. w 10 and row "abc" gives "row y is 3 wide, need
    // 10".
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
        // The destination is looked up only when to_map is below map_count and maps is set; a
        // missing destination and a target off that map share one message.
        const MapDef *to = mp->to_map < tb->map_count && tb->maps ? tb->maps[mp->to_map] : nullptr;
        if (!to || mp->to_x < 0 || mp->to_y < 0 || mp->to_x >= to->w || mp->to_y >= to->h)
            report(r, "map %s: portal %d leads nowhere", d->key, p);
    }
    for (int s = 0; s < d->spawn_count; s++) {
        const MapSpawn *sp = &d->spawns[s];
        // Spawn ids start at 1 and stay below a limit that differs for person spawns and other
        // kinds; every fault of one spawn gives a single line.
        int limit = sp->kind == KD_SPAWN_PERSON ? 37 : 39;
        bool bad = sp->id == 0 || sp->id >= limit || sp->x < 0 || sp->y < 0 || sp->x >= d->w || sp->y >= d->h;
        if (bad) report(r, "map %s: spawn %d is invalid", d->key, s);
    }
    // Whether the placed item is valid is left to kd_item_valid.
    for (int k = 0; k < d->item_count; k++)
        if (!kd_item_valid(d->items[k].item)) report(r, "map %s: item placement %d is invalid", d->key, k);
}

}  // namespace

// Zeroes the struct first so any field not set below starts null or zero; the unit tests patch a
// copy of this result.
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
    t.recipes = kd_recipe_defs;
    t.recipe_count = kd_recipe_count;
    t.npcs = kd_npc_defs;
    t.npc_count = KD_N_COUNT;
    t.quests = kd_quest_defs;
    t.quest_count = KD_Q_COUNT;
    t.maps = kd_map_defs;
    t.map_count = KD_MAP_COUNT;
    t.start_map = kd_start_map;
    t.use_rules = kd_use_on_rules;
    t.use_rule_count = KD_USE_ON_COUNT;
    t.scripts = kd_talk_scripts;
    t.script_count = kd_talk_script_count;
    return t;
}

// Most tables are walked from row 1, so row 0 is never checked; recipes start at 0. Rites, recipes
// and quests are skipped when their pointer is null, while terrain, objects, items and people are
// indexed without that test.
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
        // A creature needs at least 1 hp and a behave value of at most 6; any of the faults gives
        // one line.
        if (missing(d->key) || missing(d->name) || d->hp < 1 || d->behave > 6)
            report(&r, "creature %d: missing key/name, hp <= 0 or bad behave", i);
    }
    for (int i = 1; tb->rites && i < tb->rite_count; i++) {
        const RiteDef *d = &tb->rites[i];
        if (missing(d->key) || missing(d->name)) report(&r, "rite %d: missing key/name", i);
    }
    // Recipes count from 0: every row is one a hero may know.
    for (int i = 0; tb->recipes && i < tb->recipe_count; i++) {
        const Recipe *d = &tb->recipes[i];
        // The output must be a real item row: nonzero and below item_count.
        if (missing(d->key) || d->out == 0 || d->out >= tb->item_count) report(&r, "recipe %d: missing key or bad output", i);
    }
    // Reported once, apart from the per-row lines.
    if (tb->recipe_count > KD_MAX_RECIPES) report(&r, "too many recipes: raise KD_MAX_RECIPES");
    for (int i = 1; i < tb->npc_count; i++) {
        const NpcDef *d = &tb->npcs[i];
        if (missing(d->key) || missing(d->name)) report(&r, "npc %d: missing key/name", i);
    }
    for (int i = 1; tb->quests && i < tb->quest_count; i++) {
        const QuestDef *d = &tb->quests[i];
        if (missing(d->key) || missing(d->title)) report(&r, "quest %d: missing key/title", i);
    }
    // With no maps pointer every index is passed a null def and reported as missing.
    for (int i = 0; i < tb->map_count; i++) check_map(&r, tb, i, tb->maps ? tb->maps[i] : nullptr);
    // Measured against KD_MAP_COUNT, not the given table's map_count.
    if (tb->start_map < 0 || tb->start_map >= KD_MAP_COUNT) report(&r, "start map out of range");
    return r.problems;
}

int kd_data_check(KdSink sink, void *user) {
    KdDataTables tb = kd_data_tables_shipped();
    return kd_data_check_tables(&tb, sink, user);
}

// Each reported line becomes one failure of the test and is printed with a "FAIL  data:" prefix.
static void data_sink(const char *line, void *user) {
    KdTest *t = (KdTest *)user;
    t->failed++;
    kd_test_printf(t, "FAIL  data: %s", line);
}

void kd_st_data_tables_with(KdTest *t, const KdDataTables *tables) {
    // The failure count before the walk lets the group end tell whether this group added any.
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

// The reporter plus the script list every lookup searches; null slots in the list are skipped.
struct TalkCheck {
    Reporter r;
    const TalkScript *const *scripts;
    int count;
};

// Linear search by exact key; the first match wins, and a null key finds nothing.
const TalkScript *script_named(const TalkCheck *c, const char *key) {
    for (int i = 0; i < c->count; i++)
        if (c->scripts[i] && c->scripts[i]->key && key && !strcmp(c->scripts[i]->key, key)) return c->scripts[i];
    return nullptr;
}

// The person a personal script answers for (the people table's row), or 0.
int person_of(const TalkScript *s) {
    // Row 0 is skipped, so 0 means the script's key names no person.
    for (int n = 1; n < KD_N_COUNT; n++)
        if (s->key && kd_npc_defs[n].key && !strcmp(kd_npc_defs[n].key, s->key)) return n;
    return 0;
}

// Common scripts are the ones whose key begins "common_"; they have no script after them.
bool is_common(const TalkScript *s) { return s->key && !strncmp(s->key, "common_", 7); }

// The script that answers after s: the common script of the person's people.
const TalkScript *next_of(const TalkCheck *c, const TalkScript *s) {
    if (is_common(s)) return nullptr;
    // Index 0 has no name; the range test below keeps it from being used.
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
    // The script's own nodes come first; a word starting with '@' never falls through to the
    // people's script.
    if (kd_talk_script_answers(s, word)) return true;
    return word[0] != '@' && kd_talk_script_answers(next_of(c, s), word);
}

// Whether some node answering the word can match while the node that let it
// fall is showing: not hidden, or hidden by a flag that node itself needs.
bool answered_open(const TalkCheck *c, const TalkScript *s, const TalkNode &from, const char *word) {
    // A matching node is open when it has no hidden flag, an out-of-range one (reported
    // elsewhere), the same one as from, or one that from requires as a condition or sets by an
    // action.
    const TalkScript *chain[2] = {s, word[0] == '@' ? nullptr : next_of(c, s)};
    for (const TalkScript *t : chain) {
        if (!t || !t->nodes) continue;
        for (int i = 0; i < t->node_count; i++) {
            const TalkNode &n = t->nodes[i];
            if (!n.keys || !kd_talk_key_match(n.keys, word)) continue;
            if (!n.hidden_until || n.hidden_until >= KD_F_COUNT || n.hidden_until == from.hidden_until) return true;
            for (const TalkCond &k : from.cond)
                if (k.kind == KD_CND_FLAG && k.a == n.hidden_until) return true;
            for (const TalkAction &a : from.act)
                if (a.kind == KD_ACT_SET_FLAG && a.a == n.hidden_until) return true;
        }
    }
    return false;
}

// lo lets conditions test stage 0 while actions must set at least 1; the top stage is stage_count
// itself, and an unknown quest fails.
bool quest_stage_ok(int q, int stage, int lo) {
    const QuestDef *d = kd_quest_def(q);
    return d && stage >= lo && stage <= d->stage_count;
}

// Only people whose row joins may be tested for being in the party.
bool joiner(int npc) { return npc >= 1 && npc < KD_N_COUNT && kd_npc_defs[npc].joins; }

// The op field is tested only for quest conditions; each kind keeps its own range for a and b, and
// an unknown kind fails.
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

// Each kind checks only the fields it uses; kinds with no argument always pass and unknown kinds
// fail.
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
    // A recipe may be taught only if its row is not marked basic.
    case KD_ACT_TEACH_RECIPE: return a.a >= 1 && a.a < KD_RC_COUNT && !kd_recipe(a.a)->basic;
    case KD_ACT_MAKE_CALLER:
    case KD_ACT_JOIN:
    case KD_ACT_LEAVE:
    case KD_ACT_BARTER:
    case KD_ACT_HEAL:
    case KD_ACT_HEARTH:
    case KD_ACT_HOSTILE:
    case KD_ACT_END: return true;
    // A goto must name a word that the script, or its people's script, answers.
    case KD_ACT_GOTO: return a.text && a.text[0] && answered(c, s, a.text);
    // The low byte of a and the value of b share one upper bound; b may not be negative.
    case KD_ACT_REVEAL: return (a.a & 0xff) <= 191 && a.b >= 0 && a.b <= 191;
    default: return false;
    }
}

// Names the script and the node's keys, using "?" and "-" when either is null; detail may be null.
void content(TalkCheck *c, const TalkScript *s, const char *keys, const char *what, const char *detail) {
    report(&c->r, "  content: %s / %s: %s %s", s->key ? s->key : "?", keys ? keys : "-", what, detail ? detail : "");
}

// Rule of the marked words: closed braces, parts of the right length, and a
// question that somebody answers.
void check_marks(TalkCheck *c, const TalkScript *s, const TalkNode &n, const char *text) {
    // Walks each '{' in turn. A mark is unclosed when kd_talk_next_mark finds none or another '{'
    // opens before its end, and the first such ends the scan of this text. A usable mark's word
    // must be answered in the chain and open from this node.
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
            // Shows at most 50 characters from inside the braces.
            snprintf(what, sizeof what, "{%.*s}", (int)(m.end - open - 2 > 50 ? 50 : m.end - open - 2), open + 1);
            content(c, s, n.keys, "hint too long or empty", what);
        } else {
            char word[KD_TALK_SAID_MAX + 1];
            kd_talk_word(m.key, word, sizeof word);
            if (!word[0] || !answered(c, s, word)) content(c, s, n.keys, "hint leads nowhere:", m.key);
            else if (!answered_open(c, s, n, word)) content(c, s, n.keys, "hint leads only to a hidden topic:", m.key);
        }
        // The scan goes on from the end of this mark.
        p = m.end;
    }
}

// The built-in bitmap font draws only plain ASCII: anything above it (an en
// dash, a curled quote) shows as '?'.
void check_plain_bytes(TalkCheck *c, const TalkScript *s, const TalkNode &n, const char *text) {
    // Only the first byte above 127 of each text is reported, shown with up to 30 characters
    // starting up to 10 before it.
    for (const char *p = text; p && *p; p++) {
        if ((unsigned char)*p < 128) continue;
        char what[48];
        snprintf(what, sizeof what, "%.30s", p > text + 10 ? p - 10 : text);
        content(c, s, n.keys, "a letter the built-in font cannot draw:", what);
        return;
    }
}

void check_script(TalkCheck *c, const TalkScript *s) {
    // Without key and nodes no other rule can be checked, so the script gets this one line.
    if (!(s->key && s->nodes && s->node_count > 0)) {
        content(c, s, "-", "s->key && s->nodes && s->node_count > 0", "");
        return;
    }
    // Personal scripts must answer name, job and bye with their own nodes, while people and news
    // may come from their people's script.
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
        // Text must stay under 1000 bytes.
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
        // A node that takes items needs an else line for when the player lacks them.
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
        // Keys, text and else line are all held to plain ASCII.
        check_plain_bytes(c, s, n, n.keys);
        check_plain_bytes(c, s, n, n.text);
        check_plain_bytes(c, s, n, n.else_text);
    }
}

}  // namespace

// Counts non-null scripts and their positive node counts; counts may be null. The result adds the
// reach checks' own problem count, and they report through the same sink.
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
    return c.r.problems + kd_talk_reach_check_scripts(scripts, count, sink, user);
}

int kd_talk_content_check(KdSink sink, void *user, KdTalkCounts *counts) {
    return kd_talk_content_check_scripts(kd_talk_scripts, kd_talk_script_count, sink, user, counts);
}

// ------------------------------------------------------------ stray words and lost topics

namespace {

// A word as the player can say it: letters, "'" and "-", lower case.
struct Word {
    // Sized to the longest word the player can say.
    char w[KD_TALK_SAID_MAX + 1];
};

// Words past this many are dropped without a report.
enum { VOCAB_MAX = 4096 };

struct Vocab {
    Word words[VOCAB_MAX];
    int count;
};

// Fragments that are empty or 64 bytes or longer are ignored; the rest is normalised by
// kd_talk_word. '@' words, empty results and duplicates are skipped.
void vocab_add(Vocab *v, const char *text, size_t len) {
    char raw[64];
    if (len == 0 || len >= sizeof raw) return;
    memcpy(raw, text, len);
    raw[len] = 0;
    Word w;
    kd_talk_word(raw, w.w, sizeof w.w);
    if (!w.w[0] || w.w[0] == '@') return;
    for (int i = 0; i < v->count; i++)
        if (!strcmp(v->words[i].w, w.w)) return;
    if (v->count < VOCAB_MAX) v->words[v->count++] = w;
}

// Every word of a name, whole and split at its hyphens ("Mara-Ohn", "mara", "ohn").
void vocab_add_name(Vocab *v, const char *name) {
    if (!name) return;
    for (const char *p = name; *p;) {
        while (*p == ' ') p++;
        // Each space-separated word is added whole, then its hyphen parts.
        size_t n = strcspn(p, " ");
        if (n == 0) break;
        vocab_add(v, p, n);
        // Parts are added only when shorter than the word, so a word without hyphens goes in once.
        // For "Mara-Ohn" (n 8): part 4 adds "Mara", q moves 5 on, part 3 adds "Ohn", and q then
        // passes the end.
        for (const char *q = p; q < p + n;) {
            size_t part = strcspn(q, "- ");
            // Keeps the part from running past the end of this word.
            if (part > n - (size_t)(q - p)) part = n - (size_t)(q - p);
            if (part < n) vocab_add(v, q, part);
            q += part + 1;
        }
        p += n;
    }
}

// Keys are '|'-separated; keys starting with '@' are not words a player says.
void vocab_add_keys(Vocab *v, const char *keys) {
    for (const char *k = keys; k && *k;) {
        size_t n = strcspn(k, "|");
        if (k[0] != '@') vocab_add(v, k, n);
        k += n;
        if (*k == '|') k++;
    }
}

// Both the shown text and the key of each usable mark become words.
void vocab_add_marks(Vocab *v, const char *text) {
    TalkMark m;
    for (const char *p = kd_talk_next_mark(text, &m); p; p = kd_talk_next_mark(p, &m)) {
        if (!m.usable) continue;
        vocab_add_name(v, m.shown);
        vocab_add(v, m.key, strlen(m.key));
    }
}

bool node_does(const TalkNode &n, int kind) {
    for (const TalkAction &a : n.act)
        if (a.kind == kind) return true;
    return false;
}

// A node is costly if it has any of these actions; teaching a recipe is not one of them.
bool costs(const TalkNode &n) {
    static const int costly[] = {KD_ACT_HEARTH,     KD_ACT_JOIN,        KD_ACT_LEAVE,  KD_ACT_TAKE,
                                 KD_ACT_BARTER,     KD_ACT_TEACH_RITE,  KD_ACT_MAKE_CALLER,
                                 KD_ACT_HOSTILE,    KD_ACT_QUEST};
    for (int k : costly)
        if (node_does(n, k)) return true;
    return false;
}

// Only a node with no hidden flag and no live condition always answers.
bool unconditional(const TalkNode &n) {
    if (n.hidden_until) return false;
    for (const TalkCond &k : n.cond)
        if (k.kind != KD_CND_NONE) return false;
    return true;
}

// The word is one of the node's own keys, or a key with "s" or "es" after it.
bool own_word(const TalkNode &n, const char *word) {
    size_t wl = strlen(word);
    for (const char *k = n.keys; k && *k;) {
        size_t kl = strcspn(k, "|");
        if (wl >= kl && !strncasecmp(k, word, kl)) {
            const char *rest = word + kl;
            if (!*rest || !strcmp(rest, "s") || !strcmp(rest, "es") || !strcmp(rest, "'s")) return true;
        }
        k += kl;
        if (*k == '|') k++;
    }
    return false;
}

// The nodes a word is looked up in, in the order the engine scans them: the
// person's own script, then their people's (for words not starting with "@").
struct Chain {
    const TalkScript *s[2];
};

// The second slot is null for common scripts or when no people's script is found.
Chain chain_of(const TalkCheck *c, const TalkScript *s) { return Chain{{s, next_of(c, s)}}; }

// Calls f(script, node) for every node the word may reach in the chain: each
// matching node up to and including the first that always answers.
template <class F> void reach(const Chain &ch, const char *word, F f) {
    for (const TalkScript *s : ch.s) {
        if (!s || !s->nodes) continue;
        for (int i = 0; i < s->node_count; i++) {
            const TalkNode &n = s->nodes[i];
            if (!n.keys || !kd_talk_key_match(n.keys, word)) continue;
            f(s, n);
            if (unconditional(n)) return;
        }
        if (word[0] == '@') return;
    }
}

// Words every talk offers before anything is said.
const char *const first_words[] = {"name", "job", "news", "bye"};

// Words the game's own screens put before the player.
const char *const screen_words[] = {"party", "items", "journal", "camp",  "rest",   "craft", "crafting",
                                    "rites", "rite",  "map",     "trade", "barter", "look",  "talk",
                                    "quest", "quests", "people", "save",  "options", "leader", "follow"};

void check_crossed_words(TalkCheck *c);

// The vocabulary is static and reset here, not built afresh on the stack per call. It gathers
// every word the player could meet: node keys, coloured words, people and map names, and screen
// words.
void check_stray_words(TalkCheck *c) {
    static Vocab v;
    v.count = 0;
    for (const char *w : first_words) vocab_add(&v, w, strlen(w));
    for (int i = 0; i < c->count; i++) {
        const TalkScript *s = c->scripts[i];
        if (!s || !s->nodes) continue;
        for (int j = 0; j < s->node_count; j++) {
            vocab_add_keys(&v, s->nodes[j].keys);
            vocab_add_marks(&v, s->nodes[j].text);
            vocab_add_marks(&v, s->nodes[j].else_text);
        }
    }
    for (int n = 1; n < KD_N_COUNT; n++) vocab_add_name(&v, kd_npc_defs[n].name);
    for (int m = 0; m < KD_MAP_COUNT; m++)
        if (kd_map_defs[m]) vocab_add_name(&v, kd_map_defs[m]->name);
    for (const char *w : screen_words) vocab_add(&v, w, strlen(w));

    // Runs with its own, narrower vocabulary before this check's own pass.
    check_crossed_words(c);
    for (int i = 0; i < c->count; i++) {
        const TalkScript *s = c->scripts[i];
        if (!s || !s->nodes || is_common(s)) continue;
        Chain ch = chain_of(c, s);
        for (int w = 0; w < v.count; w++) {
            const char *word = v.words[w].w;
            // A costly node reached by a word that is not its own key is reported against the
            // script that owns it, naming the person who was asked.
            reach(ch, word, [&](const TalkScript *owner, const TalkNode &n) {
                if (!costs(n) || own_word(n, word)) return;
                char detail[96];
                snprintf(detail, sizeof detail, "'%s' (asked of %s)", word, s->key);
                content(c, owner, n.keys, "costly topic answers a stray word:", detail);
            });
        }
    }
}

// A word that is a topic of its own somewhere in the valley ("shelf", "tallow",
// "speaker") never lands on another topic that only shares its first letters
// ("shell", "tally", "spear"): the person would answer about the wrong thing.
bool own_anywhere(const TalkCheck *c, const char *word) {
    for (int i = 0; i < c->count; i++) {
        const TalkScript *s = c->scripts[i];
        for (int j = 0; s && s->nodes && j < s->node_count; j++)
            if (s->nodes[j].keys && own_word(s->nodes[j], word)) return true;
    }
    return false;
}

// The word grows out of one of the node's keys or a key out of it ("knot",
// "knots"; "glass", "glasswrights"): one family of words, not a crossing.
bool kin_word(const TalkNode &n, const char *word) {
    size_t wl = strlen(word);
    for (const char *k = n.keys; k && *k;) {
        size_t kl = strcspn(k, "|");
        size_t m = kl < wl ? kl : wl;
        if (!strncasecmp(k, word, m)) return true;
        k += kl;
        if (*k == '|') k++;
    }
    return false;
}

// Each word of four letters or more is tested against every personal chain: skipped if a node
// reached here owns it or no node anywhere does, otherwise each reached node not of its family is
// reported.
void check_crossed_words(TalkCheck *c) {
    // The words a player carries from one talk to the next: what the coloured
    // words ask, kept in the journal and clicked to ask anyone.
    static Vocab v;
    v.count = 0;
    for (int i = 0; i < c->count; i++) {
        const TalkScript *s = c->scripts[i];
        for (int j = 0; s && s->nodes && j < s->node_count; j++)
            for (const char *text : {s->nodes[j].text, s->nodes[j].else_text}) {
                TalkMark m;
                for (const char *p = kd_talk_next_mark(text, &m); p; p = kd_talk_next_mark(p, &m))
                    if (m.usable) vocab_add(&v, m.key, strlen(m.key));
            }
    }
    // and the names of the people they meet.
    for (int n = 1; n < KD_N_COUNT; n++) vocab_add_name(&v, kd_npc_defs[n].name);
    for (int i = 0; i < c->count; i++) {
        const TalkScript *s = c->scripts[i];
        if (!s || !s->nodes || is_common(s)) continue;
        Chain ch = chain_of(c, s);
        for (int w = 0; w < v.count; w++) {
            const char *word = v.words[w].w;
            // Words shorter than four letters are skipped.
            if (strlen(word) < 4) continue;
            bool own_here = false;
            // First pass only learns whether the word is a topic of this person.
            reach(ch, word, [&](const TalkScript *, const TalkNode &n) { own_here = own_here || own_word(n, word); });
            if (own_here || !own_anywhere(c, word)) continue;
            reach(ch, word, [&](const TalkScript *owner, const TalkNode &n) {
                if (kin_word(n, word)) return;
                char detail[96];
                snprintf(detail, sizeof detail, "'%s' (asked of %s)", word, s->key);
                content(c, owner, n.keys, "a word of another topic lands here:", detail);
            });
        }
    }
}

// ---- every quest step, companion and lesson can be found by coloured words

// The quest stages and flags the world itself brings about (the devices, the
// fights, the rites), beside what the scripts do.
const int world_flags[] = {
    KD_F_SOCK_RIVER,     KD_F_SOCK_SKY,       KD_F_SOCK_ROOT,       KD_F_HEART_SUNG,   KD_F_ENDING_RIFT,
    KD_F_ENDING_DEEP,    KD_F_IRREK_YIELDED,  KD_F_STAIR_CLEARED,   KD_F_LAKE_GONE,    KD_F_LAKE_NECK_DEAD,
    KD_F_HORN_MOVED,     KD_F_HORN_DEAD,      KD_F_PELL_FREED,      KD_F_GREYMUZZLE_DEAD, KD_F_COURT_OPEN,
    KD_F_COURT_ATTACKED, KD_F_HIVE_SMOKED,    KD_F_HELD_RIVER,      KD_F_HELD_SKY,     KD_F_HELD_ROOT,
    KD_F_QUAKE_DONE,     KD_F_CRAFT_HINTED,   KD_F_PARLEY_HINTED,
};

// What the walk has made possible: flags set and, for each quest, the highest stage set.
struct Reached {
    bool flag[KD_F_COUNT];
    uint8_t stage_max[KD_Q_COUNT];  // highest stage something reachable sets
};

// Tries each stage from 0 to the highest set. E.g. stage_max 2 with GE 3: stages 0, 1 and 2 all
// fail. Any op not named falls to "less than".
bool stage_can_be(const Reached &r, int q, int op, int b) {
    if (q == KD_Q_MAIN) return true;  // the story moves the main quest on by itself
    // Stages run 0 up to the highest one something can set.
    for (int s = 0; s <= r.stage_max[q]; s++) {
        // Any op other than the five named is treated as less-than.
        bool ok = op == KD_OP_EQ ? s == b : op == KD_OP_NE ? s != b : op == KD_OP_GE ? s >= b
                : op == KD_OP_LE ? s <= b : op == KD_OP_GT ? s > b : s < b;
        if (ok) return true;
    }
    return false;
}

// Whether every condition of the node can hold, given what has been found so far.
bool can_hold(const Reached &r, const TalkNode &n) {
    if (n.hidden_until && (n.hidden_until >= KD_F_COUNT || !r.flag[n.hidden_until])) return false;
    for (const TalkCond &k : n.cond) {
        if (k.kind == KD_CND_FLAG && (k.a < 1 || k.a >= KD_F_COUNT || !r.flag[k.a])) return false;
        if (k.kind == KD_CND_QUEST && (k.a < 1 || k.a >= KD_Q_COUNT || !stage_can_be(r, k.a, k.op, k.b)))
            return false;
        for (const TalkCond &o : n.cond) {
            if (k.kind == KD_CND_FLAG && o.kind == KD_CND_NOT_FLAG && k.a == o.a) return false;
            if (k.kind == KD_CND_IN_PARTY && o.kind == KD_CND_NOT_IN_PARTY && k.a == o.a) return false;
            if (k.kind == KD_CND_QUEST && o.kind == KD_CND_QUEST && k.a == o.a && k.op == KD_OP_EQ &&
                o.op == KD_OP_EQ && k.b != o.b)
                return false;
        }
    }
    return true;
}

// An earlier node that answers whenever this one would: it matches the same
// word and asks nothing this one does not.
bool shadows(const TalkNode &earlier, const TalkNode &n) {
    if (earlier.hidden_until && earlier.hidden_until != n.hidden_until) return false;
    for (const TalkCond &k : earlier.cond) {
        if (k.kind == KD_CND_NONE) continue;
        bool shared = false;
        for (const TalkCond &o : n.cond)
            shared = shared || (o.kind == k.kind && o.op == k.op && o.a == k.a && o.b == k.b);
        if (!shared) return false;
    }
    return true;
}

bool advances(const TalkNode &n) {
    return node_does(n, KD_ACT_QUEST) || node_does(n, KD_ACT_JOIN) || node_does(n, KD_ACT_TEACH_RITE) ||
           node_does(n, KD_ACT_TEACH_RECIPE) || node_does(n, KD_ACT_MAKE_CALLER);
}

// Once this many nodes are found, no more are taken in.
enum { NODES_MAX = 2048 };

struct Found {
    Reached r;
    // Reached nodes, by their address (every node of every script walked).
    const TalkNode *node[NODES_MAX];
    int count;
    Vocab words;
};

// Compares addresses, so the same node met through two chains counts once.
bool found(const Found &f, const TalkNode *n) {
    for (int i = 0; i < f.count; i++)
        if (f.node[i] == n) return true;
    return false;
}

// Reaches the node with the word in the chain if nothing before it always
// answers instead; true when that was news.
bool reach_node(TalkCheck *c, Found *f, const Chain &ch, const char *word);

// Records the node, adds its coloured words for later rounds, sets the flags it sets and raises
// stage maxima; the caller ensures there is room.
void take_in(Found *f, const TalkNode &n) {
    f->node[f->count++] = &n;
    vocab_add_marks(&f->words, n.text);
    vocab_add_marks(&f->words, n.else_text);
    for (const TalkAction &a : n.act) {
        if ((a.kind == KD_ACT_SET_FLAG) && a.a >= 1 && a.a < KD_F_COUNT) f->r.flag[a.a] = true;
        if (a.kind == KD_ACT_QUEST && a.a >= 1 && a.a < KD_Q_COUNT && a.b > f->r.stage_max[a.a])
            f->r.stage_max[a.a] = (uint8_t)a.b;
    }
}

// A pointer range test over the script's node array.
bool in_script(const TalkScript *s, const TalkNode *n) {
    return s && s->nodes && n >= s->nodes && n < s->nodes + s->node_count;
}

// Whether the person (the chain's own script or their people's) has let the
// word fall in a topic found so far, or offers it at every talk.
bool let_fall(const Found &f, const Chain &ch, const char *word) {
    for (const char *w : first_words)
        if (!strcmp(w, word)) return true;
    for (int i = 0; i < f.count; i++) {
        if (!in_script(ch.s[0], f.node[i]) && !in_script(ch.s[1], f.node[i])) continue;
        for (const char *text : {f.node[i]->text, f.node[i]->else_text}) {
            TalkMark m;
            for (const char *p = kd_talk_next_mark(text, &m); p; p = kd_talk_next_mark(p, &m))
                if (m.usable && !strcasecmp(m.key, word)) return true;
        }
    }
    return false;
}

// Unlike reach, does not stop at an always-answering node; a node is skipped when an earlier
// matching node of the same script shadows it. Gotos are followed at once; the recursion ends
// because each node is taken only once.
bool reach_node(TalkCheck *c, Found *f, const Chain &ch, const char *word) {
    bool news = false;
    for (const TalkScript *s : ch.s) {
        if (!s || !s->nodes) continue;
        for (int i = 0; i < s->node_count; i++) {
            const TalkNode &n = s->nodes[i];
            if (!n.keys || !kd_talk_key_match(n.keys, word) || !can_hold(f->r, n)) continue;
            bool hidden_by = false;
            for (int j = 0; j < i && !hidden_by; j++) {
                const TalkNode &e = s->nodes[j];
                hidden_by = e.keys && kd_talk_key_match(e.keys, word) && shadows(e, n);
            }
            if (hidden_by || found(*f, &n) || f->count >= NODES_MAX) continue;
            // A companion is asked along by a word they say themselves.
            if (node_does(n, KD_ACT_JOIN) && word[0] != '@' && !let_fall(*f, ch, word)) continue;
            take_in(f, n);
            news = true;
            for (const TalkAction &a : n.act)
                if (a.kind == KD_ACT_GOTO && a.text) reach_node(c, f, ch, a.text);
        }
        if (word[0] == '@') break;
    }
    return news;
}

// The person-met flags from KD_F_MET_ELDER to KD_F_MET_ULLA and the world flags start as set;
// every advancing node, common scripts included, still unfound at the end is reported.
void check_lost_topics(TalkCheck *c) {
    static Found f;
    memset(&f, 0, sizeof f);
    for (int n = KD_F_MET_ELDER; n <= KD_F_MET_ULLA; n++) f.r.flag[n] = true;
    for (int fl : world_flags) f.r.flag[fl] = true;
    for (const char *w : first_words) vocab_add(&f.words, w, strlen(w));
    // Keep asking every person every coloured word until nothing new turns up.
    for (bool more = true; more;) {
        more = false;
        for (int i = 0; i < c->count; i++) {
            const TalkScript *s = c->scripts[i];
            if (!s || !s->nodes || is_common(s)) continue;
            Chain ch = chain_of(c, s);
            more |= reach_node(c, &f, ch, "@greet");
            for (int w = 0; w < f.words.count; w++) more |= reach_node(c, &f, ch, f.words.words[w].w);
        }
    }
    for (int i = 0; i < c->count; i++) {
        const TalkScript *s = c->scripts[i];
        if (!s || !s->nodes) continue;
        for (int j = 0; j < s->node_count; j++) {
            const TalkNode &n = s->nodes[j];
            if (advances(n) && !found(f, &n))
                content(c, s, n.keys, "no coloured word leads here:", "quest step, companion or lesson");
        }
    }
}

}  // namespace

// Stray words (which run the crossed-word check first), then lost topics; returns only these
// checks' problems.
int kd_talk_reach_check_scripts(const TalkScript *const *scripts, int count, KdSink sink, void *user) {
    TalkCheck c = {{sink, user, 0}, scripts, count};
    check_stray_words(&c);
    check_lost_topics(&c);
    return c.r.problems;
}
