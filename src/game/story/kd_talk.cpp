// The conversation engine: opening and closing a talk, the word said, the
// lookup in the person's own script and then their people's, and what a node
// does when it answers.
#include "core/kd_record.h"
#include "story/kd_talk.h"
#include "skills/kd_rites.h"
#include "story/kd_quest.h"
#include "skills/kd_rest.h"
#include "rules/kd_action.h"
#include "rules/kd_growth.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_needs.h"
#include "rules/kd_party.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "content/kd_talk_data.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "core/kd_time.h"
#include <cstring>
#include <iterator>

namespace {

// ------------------------------------------------------------ the scripts

// The common script of each people, by the people constants.
const char *const common_keys[] = {
    nullptr,           "common_stonefolk", "common_ansuri", "common_korrath",
    "common_yilwe",    "common_dhunna",    "common_vesh",   "common_ashen",
};
// Row 0 is the null people and keeps a null key. Each later row is the common script's key for
// that people constant. The build loop starts at 1, so row 0 is never looked up.
static_assert(std::size(common_keys) == KD_P_COUNT, "one common script per people");

// Both tables are indexed directly by the npc and people constants, and row 0 of each stays null.
// They are filled by kd_talk_tables_build, and tables_built stays false until that has run once.
const TalkScript *personal[KD_N_COUNT];
const TalkScript *common[KD_P_COUNT];
bool tables_built;

// Every public lookup goes through here first, so the tables are built on first use even if the
// installer never built them at start-up.
void tables_ready() {
    if (!tables_built) kd_talk_tables_build();
}

// ------------------------------------------------------------ words and keys

int fold(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Digits and "@" are left out. kd_talk_word drops everything else, so a typed word can never name
// an "@" node.
bool is_word_char(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'' || c == '-'; }

bool blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One key of a "|" list (n letters at k) against the word.
bool key_matches(const char *k, size_t n, const char *word) {
    // A segment of length 0 (from "a||b" or a trailing "|") never matches. An "@" on either side
    // demands the whole key, same length, case folded: "@greet" matches "@GREET" but not
    // "@greeting".
    size_t wl = strlen(word);
    if (n == 0) return false;
    if (k[0] == '@' || word[0] == '@') {
        if (wl != n) return false;
        for (size_t i = 0; i < n; i++)
            if (fold((unsigned char)k[i]) != fold((unsigned char)word[i])) return false;
        return true;
    }
    // Four letters decide: "keep" and "keepers" both ask about keeper, and a
    // shorter key wants exactly its own letters ("job", not "jobs").
    size_t need = n < 4 ? n : 4;
    // Key "keeper" (n=6) against "keep": need=4 and wl=4, so the first four letters decide and it
    // matches; "kee" (wl=3) fails. Key "job" (n=3) against "jobs" fails on length, 4 != 3.
    if (n < 4 ? wl != n : wl < 4) return false;
    for (size_t i = 0; i < need; i++)
        if (fold((unsigned char)k[i]) != fold((unsigned char)word[i])) return false;
    return true;
}

// ------------------------------------------------------------ conditions

bool compare(int value, int op, int b) {
    // An unknown operator is false, so a condition with a bad op never holds.
    switch (op) {
    case KD_OP_EQ: return value == b;
    case KD_OP_NE: return value != b;
    case KD_OP_GE: return value >= b;
    case KD_OP_LE: return value <= b;
    case KD_OP_GT: return value > b;
    case KD_OP_LT: return value < b;
    default: return false;
    }
}

// An index outside the party gives null, and each caller checks for it.
Entity *member(Game *g, int i) { return i >= 0 && i < g->party.count ? kd_entity_get(g, g->party.member[i]) : nullptr; }

// A 0 id means the person was not found among the entities, which counts as not in the party.
bool in_party(Game *g, int npc) {
    kd_eid id = kd_entity_find_npc(g, npc);
    return id && kd_game_is_party(g, id);
}

// An unknown condition kind is false. HAS_ITEM reads b as a minimum count, with 0 and 1 both
// meaning one. LEVEL looks only at the first party member and counts an empty party as level 0.
// TIME_BLOCK ignores op and tests equality with b.
bool holds(Game *g, const TalkCond &c) {
    switch (c.kind) {
    case KD_CND_NONE: return true;
    case KD_CND_FLAG: return kd_flag(g, c.a);
    case KD_CND_NOT_FLAG: return !kd_flag(g, c.a);
    case KD_CND_QUEST: return compare(kd_quest_stage(g, c.a), c.op, c.b);
    case KD_CND_COUNTER: return compare(kd_counter(g, c.a), c.op, c.b);
    case KD_CND_HAS_ITEM: return kd_party_count_item(g, c.a) >= (c.b > 1 ? c.b : 1);
    case KD_CND_REPUTATION: return compare(kd_reputation(g, c.a), c.op, c.b);
    case KD_CND_LEVEL: {
        const Entity *first = member(g, 0);
        return compare(first ? first->level : 0, c.op, c.b);
    }
    case KD_CND_IN_PARTY: return in_party(g, c.a);
    case KD_CND_NOT_IN_PARTY: return !in_party(g, c.a);
    case KD_CND_PARTY_SIZE: return compare(g->party.count, c.op, c.b);
    case KD_CND_CALLER: {
        const Entity *s = kd_entity_get(g, g->talk.speaker);
        return s && (s->flags & KD_EF_CALLER);
    }
    case KD_CND_TIME_BLOCK: return kd_time_block_now(g) == c.b;
    case KD_CND_KNOWS_RITE: {
        // A teacher asks the one being taught, not whoever walks behind them:
        // a companion's rite is no reason to send the runner away untaught.
        if (c.a < 1 || c.a >= KD_RITE_COUNT) return false;
        const Entity *s = kd_entity_get(g, g->talk.speaker);
        return s && (s->rites & KD_RITE_BIT(c.a));
    }
    case KD_CND_KNOWS_RECIPE: return kd_recipe_known(g, c.a);
    default: return false;
    }
}

// Every entry of the cond array is tested. KD_CND_NONE entries pass, so unused slots never block a
// node.
bool all_hold(Game *g, const TalkNode &n) {
    for (const TalkCond &c : n.cond)
        if (!holds(g, c)) return false;
    return true;
}

// The first node of a script that answers the word now.
const TalkNode *scan(Game *g, const TalkScript *s, const char *word) {
    // Node order is the priority. The answer is the first node whose keys match, that is not
    // hidden behind an unset flag (a hidden_until of 0 never hides), and whose conditions all
    // hold.
    if (!s || !s->nodes) return nullptr;
    for (int i = 0; i < s->node_count; i++) {
        const TalkNode &n = s->nodes[i];
        if (!n.keys || !kd_talk_key_match(n.keys, word)) continue;
        if (n.hidden_until && !kd_flag(g, n.hidden_until)) continue;
        if (all_hold(g, n)) return &n;
    }
    return nullptr;
}

// ------------------------------------------------------------ the reply

void harvest(Game *g, const char *text) {
    // Each usable mark is remembered as heard for the person when their entity exists. It is then
    // offered as a word unless its key is already listed (compared with kd_str_ieq). Once
    // KD_TALK_WORDS_MAX words are listed, new ones are still recorded as heard but not offered.
    TalkState *t = &g->talk;
    const Entity *who = kd_entity_get(g, t->npc);
    TalkMark m;
    for (const char *p = kd_talk_next_mark(text, &m); p; p = kd_talk_next_mark(p, &m)) {
        if (!m.usable) continue;
        if (who) kd_heard_add(g, who->npc, m.shown, m.key);
        bool known = false;
        for (int i = 0; i < t->word_count && !known; i++) known = kd_str_ieq(t->words[i].key, m.key, 0) == 0;
        if (known || t->word_count >= KD_TALK_WORDS_MAX) continue;
        TalkWord *w = &t->words[t->word_count++];
        kd_str_copy(w->label, m.shown, sizeof w->label);
        kd_str_copy(w->key, m.key, sizeof w->key);
    }
}

// The newline separator is added only to a non-empty reply, and only when it leaves room for the
// terminator. When one byte is left, no newline goes in, room is 0 and nothing is copied, but
// harvest still runs.
void append(Game *g, const char *text) {
    if (!text) return;
    TalkState *t = &g->talk;
    size_t len = strlen(t->reply);
    if (len > 0 && sizeof t->reply - len >= 2) t->reply[len++] = '\n';
    size_t room = sizeof t->reply - 1 - len;
    size_t n = strlen(text);
    if (n > room) n = room;
    memcpy(t->reply + len, text, n);
    t->reply[len + n] = 0;
    // The words of the whole text are offered even when the reply had no room for it.
    harvest(g, text);
}

// ------------------------------------------------------------ before a node runs

// Whether every thing the node gives has somewhere to go: the speaker's pack,
// or the ground under the speaker. The gives are tried on a copy of the speaker.
bool gives_fit(Game *g, const TalkNode &n, const ItemDef **lost) {
    // A null speaker passes, and give does nothing for one either. The gives are added to the copy
    // in turn, so two gives in one node compete for the same pack room. What spills over either
    // merges into a matching stackable, flag-free ground stack on the speaker's tile that stays
    // below 65536, or takes a free ground slot. The free slots are counted once and used up one
    // per give. On failure *lost names the item that fit nowhere.
    const Entity *s = kd_entity_get(g, g->talk.speaker);
    if (!s) return true;
    Entity pack = *s;
    int free_ground = -1;
    for (const TalkAction &a : n.act) {
        const ItemDef *d = kd_item_def(a.a);
        if (a.kind != KD_ACT_GIVE || !d || a.b < 1) continue;
        int left = a.b;
        if (kd_inv_fits(&pack, a.a, a.b)) left -= kd_inv_add(&pack, a.a, a.b);
        if (left <= 0) continue;
        bool merges = false;
        for (int i = 0; i < g->ground_count && !merges; i++) {
            const GroundStack *gs = &g->ground[i];
            merges = (d->flags & KD_IF_STACK) && gs->item == a.a && gs->map == s->map && gs->pos == s->pos &&
                     gs->flags == 0 && (long)gs->count + left < 65536;
        }
        if (merges) continue;
        if (free_ground < 0) {
            free_ground = 0;
            for (const GroundStack &gs : g->ground) free_ground += gs.item == 0;
        }
        if (free_ground == 0) {
            *lost = d;
            return false;
        }
        free_ground--;
    }
    return true;
}

// ------------------------------------------------------------ actions

void give(Game *g, int item, int count) {
    // This follows the same path gives_fit tried: pack first, then the rest onto the ground at the
    // speaker's tile with flags 0. "(at your feet)" is added whenever any of it landed there.
    Entity *s = kd_entity_get(g, g->talk.speaker);
    const ItemDef *d = kd_item_def(item);
    if (!s || !d || count < 1) return;
    int left = count;
    if (kd_inv_fits(s, item, count)) left -= kd_inv_add(s, item, count);
    if (left > 0) kd_ground_add(g, s->map, s->pos, item, left, 0);
    kd_log(g, KD_LK_SPEECH, "You receive: %s%s.", d->name, left > 0 ? " (at your feet)" : "");
}

void take(Game *g, int item, int count) {
    const ItemDef *d = kd_item_def(item);
    if (!d || count < 1) return;
    // Packs are emptied in party order before anything worn is touched, and each matching equip
    // slot counts as one. For a take of 3 with 2 in packs and 1 worn, the packs give 2 and the
    // worn slot gives the last.
    int taken = 0;
    for (int i = 0; i < g->party.count && taken < count; i++) taken += kd_inv_remove(member(g, i), item, count - taken);
    // What the packs lack comes off the party's backs, as the count that let
    // the take go ahead included what they wear.
    for (int i = 0; i < g->party.count && taken < count; i++) {
        Entity *m = member(g, i);
        for (int s = 0; m && s < KD_SLOT_COUNT && taken < count; s++)
            if (m->equip[s] == item) {
                m->equip[s] = 0;
                taken++;
            }
    }
    kd_log(g, KD_LK_SPEECH, "You hand over: %s.", d->name);
}

void heal(Game *g) {
    const Entity *s = kd_entity_get(g, g->talk.speaker);
    if (!s) return;
    // These statuses survive tending and every other status is cleared. Only members on the
    // speaker's map are tended.
    const uint32_t keep = KD_ST_BIT(KD_ST_WARDED) | KD_ST_BIT(KD_ST_HUNGRY) | KD_ST_BIT(KD_ST_STARVING) |
                          KD_ST_BIT(KD_ST_FALLEN);
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = member(g, i);
        if (!m || m->map != s->map) continue;
        for (int st = 0; st < KD_STATUS_COUNT; st++)
            if (!(keep & KD_ST_BIT(st))) kd_entity_clear_status(m, st);
        // Healed to the full by the rule of healing, which raises the fallen:
        // a fallen member has no hit points, so one tended whole stands up.
        if (kd_entity_has_status(m, KD_ST_FALLEN) || m->hp < m->hp_max) kd_entity_heal(g, m, m->hp_max);
    }
    kd_log(g, KD_LK_GOOD, "Your wounds are tended.");
}

// a packs x in its low byte and the radius in the next byte, while b carries y. For a = 0x0414, x0
// = 20 and r = 4, so every overworld tile within distance 4 of (20, y0) is marked seen. A radius
// of 0 means 6.
void reveal(Game *g, int a, int y0) {
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    if (!m || !m->seen) return;
    int x0 = a & 0xff, r = (a >> 8) & 0xff;
    if (r == 0) r = 6;
    for (int y = y0 - r; y <= y0 + r; y++)
        for (int x = x0 - r; x <= x0 + r; x++)
            if ((x - x0) * (x - x0) + (y - y0) * (y - y0) <= r * r && kd_map_inside(m, x, y)) m->seen[y * m->w + x] = 1;
    // The revision is bumped so that anything caching the seen layer can tell it changed.
    m->revision++;
}

// Several actions only set t->closing. Nothing here ends the talk, so the rest of the node's
// actions still run after them. JOIN and LEAVE close only when the party change succeeded.
void act(Game *g, const TalkAction &a, int depth) {
    TalkState *t = &g->talk;
    switch (a.kind) {
    case KD_ACT_SET_FLAG: kd_flag_set(g, a.a, true); break;
    case KD_ACT_CLEAR_FLAG: kd_flag_set(g, a.a, false); break;
    case KD_ACT_QUEST: kd_quest_set(g, a.a, a.b); break;
    case KD_ACT_COUNTER: kd_counter_add(g, a.a, a.b); break;
    case KD_ACT_GIVE: give(g, a.a, a.b); break;
    case KD_ACT_TAKE: take(g, a.a, a.b); break;
    case KD_ACT_XP: kd_party_gain_xp(g, a.b); break;
    case KD_ACT_REPUTATION: kd_reputation_add(g, a.a, a.b); break;
    case KD_ACT_TEACH_RITE: kd_rite_teach(g, a.a); break;
    case KD_ACT_TEACH_RECIPE: kd_recipe_learn(g, a.a); break;
    case KD_ACT_MAKE_CALLER: kd_rite_make_caller(g, kd_entity_get(g, g->talk.speaker)); break;
    case KD_ACT_JOIN:
        if (kd_party_join(g, t->npc)) t->closing = 1;
        break;
    case KD_ACT_LEAVE:
        if (kd_party_leave(g, t->npc)) t->closing = 1;
        break;
    case KD_ACT_BARTER: {
        // The talk closes and the trader's goods are laid out: the Barter
        // panel takes the request.
        g->ui_request = KD_UIREQ_BARTER;
        g->ui_who = t->npc;
        t->closing = 1;
        break;
    }
    case KD_ACT_HEAL: heal(g); break;
    case KD_ACT_HEARTH:
        t->closing = 1;
        kd_rest_do(g, KD_REST_HEARTH_HOURS, true);
        break;
    // The target's text joins the same reply. Chains stop at KD_TALK_DEPTH_MAX, so gotos that loop
    // still end. An unknown target gives a null node, which kd_talk_run ignores.
    case KD_ACT_GOTO:
        if (depth < KD_TALK_DEPTH_MAX && a.text) kd_talk_run(g, kd_talk_find(g, a.text), depth + 1);
        break;
    case KD_ACT_HOSTILE:
        kd_entity_provoke(g, kd_entity_get(g, t->npc));
        t->closing = 1;
        break;
    case KD_ACT_REVEAL: reveal(g, a.a, a.b); break;
    case KD_ACT_END: t->closing = 1; break;
    default: break;
    }
}

}  // namespace

// ------------------------------------------------------------ the tables

void kd_talk_tables_build(void) {
    // A person's script is the row's own talk pointer, or else the script found by the person's
    // key. A missing row leaves null.
    for (int n = 1; n < KD_N_COUNT; n++) {
        const NpcDef *d = kd_npc_def(n);
        personal[n] = !d ? nullptr : d->talk ? d->talk : kd_talk_script(d->key);
    }
    // The hero answers nobody.
    personal[KD_N_HERO] = nullptr;
    // Row 0 has a null key and is skipped.
    for (int p = 1; p < KD_P_COUNT; p++) common[p] = kd_talk_script(common_keys[p]);
    tables_built = true;
}

const TalkScript *kd_talk_personal(int npc) {
    tables_ready();
    // Out-of-range constants, including 0, give null rather than an index into the table.
    return npc > 0 && npc < KD_N_COUNT ? personal[npc] : nullptr;
}

const TalkScript *kd_talk_common(int people) {
    tables_ready();
    return people > 0 && people < KD_P_COUNT ? common[people] : nullptr;
}

// Unlike scan, this ignores hidden_until and the conditions; only the keys decide.
const TalkNode *kd_talk_script_answers(const TalkScript *s, const char *word) {
    if (!s || !s->nodes || !word) return nullptr;
    for (int i = 0; i < s->node_count; i++)
        if (s->nodes[i].keys && kd_talk_key_match(s->nodes[i].keys, word)) return &s->nodes[i];
    return nullptr;
}

// ------------------------------------------------------------ words and markup

bool kd_talk_key_match(const char *keys, const char *word) {
    // For "keeper|job|work", the word "jobs" fails "job" on length but matches "work"? No, it
    // matches nothing. The word "works" matches "work", since four letters decide and wl=5 is at
    // least 4.
    if (!keys || !word) return false;
    const char *k = keys;
    while (true) {
        const char *bar = strchr(k, '|');
        size_t n = bar ? (size_t)(bar - k) : strlen(k);
        if (key_matches(k, n, word)) return true;
        if (!bar) return false;
        k = bar + 1;
    }
}

// Only the first blank-delimited run is read. At most KD_TALK_SAID_MAX characters of it are
// scanned, dropped ones included, and the result is truncated to size-1. "  Keeper's-Hut! now"
// becomes "keeper's-hut".
void kd_talk_word(const char *said, char *out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    if (!said) return;
    const char *p = said;
    while (*p && blank((unsigned char)*p)) p++;
    size_t n = 0;
    int taken = 0;
    for (; *p && !blank((unsigned char)*p) && taken < KD_TALK_SAID_MAX; p++, taken++)
        if (is_word_char((unsigned char)*p) && n + 1 < size) out[n++] = (char)fold((unsigned char)*p);
    out[n] = 0;
}

// The first "{" pairs with the first "}" after it, so a "{" inside a mark is kept as text. Without
// a "|", shown and key are the same letters. "{keeper|job}" gives shown "keeper" and key "job".
// "{}" is returned unusable, so callers still skip past it. The memset keeps both copies
// terminated when they are truncated to their buffers.
const char *kd_talk_next_mark(const char *p, TalkMark *m) {
    if (!p || !m) return nullptr;
    const char *open = strchr(p, '{');
    if (!open) return nullptr;
    const char *close = strchr(open + 1, '}');
    if (!close) return nullptr;
    memset(m, 0, sizeof *m);
    m->at = open;
    m->end = close + 1;
    const char *bar = (const char *)memchr(open + 1, '|', (size_t)(close - open - 1));
    const char *shown_end = bar ? bar : close;
    const char *key_at = bar ? bar + 1 : open + 1;
    size_t shown_n = (size_t)(shown_end - open - 1), key_n = (size_t)(close - key_at);
    // The limits are checked on the full lengths, so a part too long to ask is never offered, even
    // though a truncated copy is kept.
    m->usable = shown_n > 0 && shown_n <= KD_TALK_SHOWN_MAX && key_n > 0 && key_n <= KD_TALK_KEY_MAX;
    size_t sn = shown_n < sizeof m->shown - 1 ? shown_n : sizeof m->shown - 1;
    size_t kn = key_n < sizeof m->key - 1 ? key_n : sizeof m->key - 1;
    memcpy(m->shown, open + 1, sn);
    memcpy(m->key, key_at, kn);
    return m->end;
}

// Text between marks is copied as is, and each mark contributes its shown part only. "Ask the
// {keeper|job}." becomes "Ask the keeper.". A "{" left unclosed is copied with the tail. The
// output is truncated at size-1.
void kd_talk_plain(const char *text, char *out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    if (!text) return;
    size_t n = 0;
    auto put = [&](const char *s, size_t len) {
        for (size_t i = 0; i < len && n + 1 < size; i++) out[n++] = s[i];
    };
    const char *p = text;
    TalkMark m;
    for (const char *next = kd_talk_next_mark(p, &m); next; next = kd_talk_next_mark(p, &m)) {
        put(p, (size_t)(m.at - p));
        // The search covers only the inside of the braces (end - at - 2 bytes), so a "|" after the
        // mark is never taken for its split.
        const char *bar = (const char *)memchr(m.at + 1, '|', (size_t)(m.end - m.at - 2));
        const char *shown_end = bar ? bar : m.end - 1;
        put(m.at + 1, (size_t)(shown_end - m.at - 1));
        p = next;
    }
    put(p, strlen(p));
    out[n] = 0;
}

// Dead or mute flags, a hostile attitude, or being asleep, stunned or fallen each refuse a talk.
bool kd_talk_able(const Entity *e) {
    if (!e || e->kind == KD_ENT_EMPTY || (e->flags & (KD_EF_DEAD | KD_EF_MUTE))) return false;
    if (e->attitude == KD_ATT_HOSTILE) return false;
    const uint32_t down = KD_ST_BIT(KD_ST_ASLEEP) | KD_ST_BIT(KD_ST_STUNNED) | KD_ST_BIT(KD_ST_FALLEN);
    return !(e->status & down);
}

// ------------------------------------------------------------ the talk

bool kd_talk_begin(Game *g, kd_eid speaker, kd_eid npc) {
    if (!g) return false;
    Entity *s = kd_entity_get(g, speaker);
    Entity *e = kd_entity_get(g, npc);
    if (!s || !e || !s->kind || !e->kind) return false;
    // Only persons have scripts. Anything else, or a person with no script, gets "has nothing to
    // say."
    const TalkScript *script = e->kind == KD_ENT_PERSON ? kd_talk_personal(e->npc) : nullptr;
    if (!script || !kd_talk_able(e)) {
        char who[KD_NAME_MAX + 8];
        kd_entity_name_cap(e, who, sizeof who);
        kd_log(g, KD_LK_PLAIN, "%s has nothing to say.", who);
        return false;
    }
    kd_story_check(g);
    TalkState *t = &g->talk;
    // Opening wipes the previous talk whole, reply and offered words included. script and npc are
    // set before the greeting is looked up, because kd_talk_find reads them.
    memset(t, 0, sizeof *t);
    t->npc = npc;
    t->speaker = speaker;
    t->active = 1;
    t->script = script;
    static const char *const first[] = {"name", "job", "bye"};
    for (const char *w : first) {
        kd_str_copy(t->words[t->word_count].label, w, sizeof t->words[0].label);
        kd_str_copy(t->words[t->word_count].key, w, sizeof t->words[0].key);
        t->word_count++;
    }
    // An "@" word never falls back to the common script, so only the person's own script can
    // greet.
    const TalkNode *greet = kd_talk_find(g, "@greet");
    if (greet) kd_talk_run(g, greet, 0);
    else append(g, "Yes?");
    return true;
}

void kd_talk_say(Game *g, const char *word) {
    if (!g || !word || !g->talk.active) return;
    // The word is recorded as typed, before it is reduced.
    KdRecEntry rec = kd_record_text(KD_REC_SAY, word);
    kd_record_put(g, &rec, 1);
    KdRecGuard guard(g);
    TalkState *t = &g->talk;
    char said[KD_TALK_SAID_MAX + 1];
    kd_talk_word(word, said, sizeof said);
    // Nothing said is goodbye; a word with no letters at all is simply not understood.
    const char *p = word;
    while (*p && blank((unsigned char)*p)) p++;
    // Only blanks, or a word that reduces to "bye", means goodbye. "!!!" is not blank but reduces
    // to nothing, so it finds no node and goes to "@default".
    bool bye = !*p || strcmp(said, "bye") == 0;
    // Each word replaces the previous reply.
    t->reply[0] = 0;
    const TalkNode *n = nullptr;
    if (bye) n = kd_talk_find(g, "bye");
    else if (said[0]) n = kd_talk_find(g, said);
    if (!n && !bye) n = kd_talk_find(g, "@default");
    if (n) kd_talk_run(g, n, 0);
    else append(g, bye ? "Farewell." : "I know nothing of that.");
    // Goodbye closes even when the bye node itself set no closing.
    if (bye) t->closing = 1;
}

void kd_talk_end(Game *g) {
    if (!g || !g->talk.active) return;
    KdRecEntry rec = kd_record_entry(KD_REC_END_TALK);
    kd_record_put(g, &rec, 1);
    KdRecGuard guard(g);
    // Zeroing clears active, so a second end does nothing.
    memset(&g->talk, 0, sizeof g->talk);
    kd_story_check(g);
    // The whole conversation costs one turn, charged as it closes.
    kd_world_turn(g);
}

const TalkNode *kd_talk_find(Game *g, const char *word) {
    // An empty word answers nothing.
    if (!g || !word || !word[0]) return nullptr;
    const TalkNode *n = scan(g, g->talk.script, word);
    if (n || word[0] == '@') return n;
    const Entity *e = kd_entity_get(g, g->talk.npc);
    // The common script is chosen by the person entity's people, and a vanished person gets no
    // fallback.
    return e ? scan(g, kd_talk_common(e->people), word) : nullptr;
}

void kd_talk_run(Game *g, const TalkNode *n, int depth) {
    if (!g || !n) return;
    // A take that cannot be met answers with the else text alone.
    for (const TalkAction &a : n->act) {
        // The count is compared with b, so a take of 0 always passes.
        if (a.kind != KD_ACT_TAKE || kd_party_count_item(g, a.a) >= a.b) continue;
        append(g, n->else_text ? n->else_text : "You do not have what I need.");
        return;
    }
    // A gift with nowhere to go is refused before anything of the node happens,
    // rather than lost.
    const ItemDef *lost = nullptr;
    // When this fails, lost was set, so lost->name below is always valid.
    if (!gives_fit(g, *n, &lost)) {
        const Entity *s = kd_entity_get(g, g->talk.speaker);
        char who[KD_NAME_MAX + 8];
        kd_entity_name_cap(s, who, sizeof who);
        kd_log(g, KD_LK_PLAIN, "%s has no room for the %s, and the ground here can hold nothing more.", who,
               lost->name);
        append(g, "You have no room for what I would give you. Make some, and ask me again.");
        return;
    }
    append(g, n->text);
    // The actions run in node order, and depth is passed on so a goto can count its chain.
    for (const TalkAction &a : n->act) act(g, a, depth);
}
