// The save file: "KDSAVE1" and a zero, the version, then tagged chunks, one
// for each part of the game. Writer and reader share one description of each
// chunk's fields (the *_fields templates below), so the two cannot drift
// apart; a new field of the game goes into the fields of its chunk once.
//
// The reader treats the file as hostile. Every number is checked against what
// the game can hold before the game is handed out, the game is built aside
// and only given back whole, and a file that breaks a rule is refused with
// one of the player's messages.
#include "kd_save.h"
#include "kd_disk.h"
#include "kd_journey.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "content/kd_sight.h"
#include "content/kd_story_data.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_newgame.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

const char kd_save_magic[KD_SAVE_MAGIC_LEN] = {'K', 'D', 'S', 'A', 'V', 'E', '1', 0};

const char *const KD_SAVE_ERR_NOT_SAVE = "This is not an Ettermark Deep save file.";
const char *const KD_SAVE_ERR_NEWER = "The save file was made by a newer version of the game.";
const char *const KD_SAVE_ERR_MEMORY = "Out of memory.";
const char *const KD_SAVE_ERR_CUT_SHORT = "The save file is cut short.";
const char *const KD_SAVE_ERR_DAMAGED = "The save file is damaged.";
const char *const KD_SAVE_ERR_INCOMPLETE = "The save file is incomplete.";
const char *const KD_SAVE_ERR_NO_PARTY = "The save file has no party.";
const char *const KD_SAVE_ERR_NO_SAVE = "There is no saved game.";
const char *const KD_SAVE_ERR_UNREADABLE = "Could not read the save file.";
const char *const KD_SAVE_ERR_TALKING = "Finish the conversation first.";
const char *const KD_SAVE_ERR_PREPARE = "Could not prepare the save.";
const char *const KD_SAVE_ERR_WRITE = "Could not write the save file.";
const char *const KD_SAVE_ERR_READ_ONLY = "The save folder is read-only.";
const char *const KD_SAVE_ERR_DISK_FULL = "The disk is full.";
const char *const KD_SAVE_ERR_NO_FOLDER = "The save folder is missing and could not be made.";
const char *const KD_SAVE_ERR_NOT_FOLDER = "The place for the saves is a file, not a folder.";

const char *const kd_slot_files[KD_SAVE_SLOTS] = {
    "quick.kds", "slot1.kds", "slot2.kds", "slot3.kds", "slot4.kds", "slot5.kds", "auto.kds",
};

namespace {

// Format numbers of the entity chunks.
enum {
    ENTS_VERSION = 3,
    ENT2_MIN = 18,   // attr_points .. spare
    ENT2_FULL = 27,  // .. dye, paint, paint_turns
    LOG_KEEP = 12,   // the last lines of the log that travel with a save
    LOG_TEXT_MAX = 199,
    PATH_MAX_SAVE = 1000,
    MORE_FORMAT = 1,  // the fields of play the other chunks cannot hold
};

// The clock moves two minutes a round, and a new game or a clock set by hand
// starts it within its first day. Set by hand later (the checks set it for
// day or night), it may stand some way ahead of its rounds, never by years,
// and it always leaves a lifetime of play before its count would wrap.
constexpr uint64_t CLOCK_AHEAD_MAX = 1440ull * 366;
constexpr uint64_t CLOCK_ROOM = 1440ull * 366 * 100;

// The ranges the story counters keep; one row per KD_K_* counter.
struct CounterRange {
    int16_t lo, hi;
};
const CounterRange counter_ranges[] = {
    {.lo = 0, .hi = 0},  // KD_K_NONE
    {.lo = 0, .hi = 3},  // KD_K_KEYS: the Sluice keys held
};
static_assert(sizeof counter_ranges / sizeof counter_ranges[0] == KD_K_COUNT,
              "every story counter needs the range a save may hold");

// The status and rite bits that exist.
constexpr uint32_t STATUS_BITS = (1u << KD_STATUS_COUNT) - 1;
constexpr uint32_t RITE_BITS = ((1u << KD_RITE_COUNT) - 1) & ~1u;
constexpr uint8_t GROUND_FLAGS = KD_GS_INSIDE | KD_GS_FIXED | KD_GS_OWNED;

void set_err(char *err, size_t size, const char *msg) {
    if (err && size) kd_str_copy(err, msg, size);
}

// ------------------------------------------------------------ bytes

bool buf_reserve(KdBuf *b, size_t more) {
    if (more <= b->cap - b->len) return true;
    size_t cap = b->cap ? b->cap : 4096;
    while (cap - b->len < more) {
        if (cap > ((size_t)-1) / 2) return false;
        cap *= 2;
    }
    uint8_t *p = (uint8_t *)realloc(b->data, cap);
    if (!p) return false;
    b->data = p;
    b->cap = cap;
    return true;
}

// Writes little-endian, byte by byte. Field visitors take const references:
// the same field lists drive the reader, which takes them by reference.
struct Writer {
    KdBuf *b;
    bool bad;

    void raw(const void *p, size_t n) {
        if (bad || n == 0) return;
        if (!buf_reserve(b, n)) {
            bad = true;
            return;
        }
        memcpy(b->data + b->len, p, n);
        b->len += n;
    }
    void put8(unsigned v) {
        uint8_t c = (uint8_t)v;
        raw(&c, 1);
    }
    void put16(unsigned v) {
        uint8_t c[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
        raw(c, 2);
    }
    void put32(uint32_t v) {
        uint8_t c[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
        raw(c, 4);
    }
    void put64(uint64_t v) {
        put32((uint32_t)v);
        put32((uint32_t)(v >> 32));
    }
    void patch32(size_t at, uint32_t v) {
        if (bad) return;
        for (int i = 0; i < 4; i++) b->data[at + i] = (uint8_t)(v >> (8 * i));
    }

    void u8(const uint8_t &v) { put8(v); }
    void i8(const int8_t &v) { put8((uint8_t)v); }
    void u16(const uint16_t &v) { put16(v); }
    void i16(const int16_t &v) { put16((uint16_t)v); }
    void u32(const uint32_t &v) { put32(v); }
    void u64(const uint64_t &v) { put64(v); }
    void flag(const uint8_t &v) { put8(v ? 1 : 0); }
    void pos(const kd_pos &p) {
        put16(p & 0xffffu);
        put16(p >> 16);
    }
    void bytes(const void *p, size_t n) { raw(p, n); }
    // A name goes out zero-padded, whatever an older, longer name left behind
    // its terminator.
    void name(const char (&s)[KD_NAME_MAX]) {
        char out[KD_NAME_MAX] = {};
        for (int i = 0; i < KD_NAME_MAX - 1 && s[i]; i++) out[i] = s[i];
        raw(out, sizeof out);
    }
};

// Reads a chunk's payload; reading past its end marks it bad and gives zeros.
struct Reader {
    const uint8_t *p;
    size_t n;
    size_t at;
    bool bad;

    bool take(size_t k) {
        if (bad || n - at < k) {
            bad = true;
            return false;
        }
        return true;
    }
    unsigned get8() {
        if (!take(1)) return 0;
        return p[at++];
    }
    unsigned get16() {
        if (!take(2)) return 0;
        unsigned v = (unsigned)p[at] | (unsigned)p[at + 1] << 8;
        at += 2;
        return v;
    }
    uint32_t get32() {
        if (!take(4)) return 0;
        uint32_t v = (uint32_t)p[at] | (uint32_t)p[at + 1] << 8 | (uint32_t)p[at + 2] << 16 | (uint32_t)p[at + 3] << 24;
        at += 4;
        return v;
    }
    void skip(size_t k) {
        if (take(k)) at += k;
    }

    void u8(uint8_t &v) { v = (uint8_t)get8(); }
    void i8(int8_t &v) { v = (int8_t)(uint8_t)get8(); }
    void u16(uint16_t &v) { v = (uint16_t)get16(); }
    void i16(int16_t &v) { v = (int16_t)(uint16_t)get16(); }
    void u32(uint32_t &v) { v = get32(); }
    void u64(uint64_t &v) {
        uint64_t lo = get32();
        v = lo | (uint64_t)get32() << 32;
    }
    void flag(uint8_t &v) { v = get8() != 0; }
    void pos(kd_pos &p) {
        unsigned x = get16();
        p = (kd_pos)x | (kd_pos)get16() << 16;
    }
    void bytes(void *d, size_t k) {
        if (!take(k)) {
            memset(d, 0, k);
            return;
        }
        memcpy(d, p + at, k);
        at += k;
    }
    // At most 23 characters, and nothing after the terminator.
    void name(char (&s)[KD_NAME_MAX]) {
        bytes(s, KD_NAME_MAX);
        s[KD_NAME_MAX - 1] = 0;
        size_t len = strlen(s);
        memset(s + len, 0, KD_NAME_MAX - len);
    }
};

// ------------------------------------------------------------ the fields of each chunk

template <class IO, class G>
void game_fields(IO &io, G *g) {
    io.u32(g->seed);
    io.u64(g->rng.state);
    io.u64(g->rng.inc);
    io.u32(g->turn);
    io.u32(g->minutes);
    io.flag(g->game_over);
}

// One ENTS record after its id, with the chunk's own counts of statuses,
// equipment slots and pack places.
template <class IO, class E>
void ent_fields(IO &io, E *e, int statuses, int slots, int places) {
    io.u8(e->kind);
    io.u8(e->map);
    io.u8(e->facing);
    io.u8(e->attitude);
    io.u16(e->flags);
    io.u16(e->creature);
    io.u16(e->npc);
    io.pos(e->pos);
    io.pos(e->home);
    for (int a = 0; a < 3; a++) io.u8(e->attr[a]);
    io.u8(e->level);
    io.i16(e->hp);
    io.i16(e->hp_max);
    io.i16(e->fp);
    io.i16(e->fp_max);
    io.u32(e->xp);
    io.u8(e->people);
    io.u8(e->behave);
    io.u8(e->ai_state);
    io.u8(e->tactic);
    io.u8(e->speed_pool);
    io.u8(e->delay);
    io.u16(e->alert_rounds);
    io.u16(e->hunger);
    io.u32(e->rites);
    io.u32(e->status);
    for (int s = 0; s < statuses; s++) io.u16(e->status_turns[s]);
    io.u16(e->target);
    for (int k = 0; k < slots; k++) io.u16(e->equip[k]);
    for (int k = 0; k < places; k++) {
        io.u16(e->inv[k].item);
        io.u16(e->inv[k].count);
    }
    io.name(e->name);
}

// The fields that came after ENTS: the first ENT2_MIN bytes always, the dress
// (dyes and paint) when the record is ENT2_FULL bytes or more.
template <class IO, class E>
void ent2_fields(IO &io, E *e, bool dress) {
    io.u8(e->attr_points);
    io.u8(e->sched_block);
    io.u16(e->light_turns);
    io.u16(e->glow_turns);
    io.u16(e->balm_turns);
    io.u16(e->hawk_turns);
    io.u16(e->quiet_turns);
    io.u16(e->cooldown);
    io.u16(e->summon_turns);
    io.u16(e->spare);
    if (!dress) return;
    for (int k = 0; k < KD_SLOT_COUNT; k++) io.u8(e->dye[k]);
    io.u8(e->paint);
    io.u16(e->paint_turns);
}

// The clock as the game could have it.
bool clock_reachable(const Game *g) {
    uint64_t by_rounds = 2ull * g->turn;
    if (by_rounds + CLOCK_AHEAD_MAX + CLOCK_ROOM > 0xffffffffull) return false;
    return (uint64_t)g->minutes <= by_rounds + CLOCK_AHEAD_MAX;
}

template <class IO, class G>
void rule_fields(IO &io, G *g) {
    io.flag(g->hearth_set);
    io.u8(g->hearth_map);
    io.pos(g->hearth_pos);
    io.flag(g->auto_combat);
    io.u8(g->bonus_actions);
    io.u16(g->quiet_rounds);
    io.u32(g->encounter_clock);
    io.u16(g->sense_turns);
    io.u16(g->fire_target);
    io.u32(g->defeats);
}

// ------------------------------------------------------------ writing

int used_entities(const Game *g) {
    int n = 0;
    for (int i = 1; i < g->ent_count && i < KD_MAX_ENTS; i++)
        if (g->ents[i].kind) n++;
    return n;
}

void put_game(Writer &w, const Game *g) { game_fields(w, g); }

void put_maps(Writer &w, const Game *g) {
    w.put8((unsigned)g->world.count);
    for (int i = 0; i < g->world.count; i++) {
        const MapInstance *m = &g->world.maps[i];
        size_t n = (size_t)m->w * (size_t)m->h;
        w.put16((unsigned)m->w);
        w.put16((unsigned)m->h);
        w.bytes(m->terrain, n);
        w.bytes(m->object, n);
        w.bytes(m->state, n);
        w.bytes(m->seen, n);
    }
}

void put_ents(Writer &w, const Game *g) {
    w.put16((unsigned)used_entities(g));
    w.put8(ENTS_VERSION);
    w.put8(KD_STATUS_COUNT);
    w.put8(KD_SLOT_COUNT);
    w.put8(KD_INV_SLOTS);
    for (int i = 1; i < g->ent_count && i < KD_MAX_ENTS; i++) {
        const Entity *e = &g->ents[i];
        if (!e->kind) continue;
        w.put16((unsigned)i);
        ent_fields(w, e, KD_STATUS_COUNT, KD_SLOT_COUNT, KD_INV_SLOTS);
    }
}

void put_party(Writer &w, const Game *g) {
    const Party *p = &g->party;
    w.put8(p->count);
    for (int i = 0; i < p->count && i < KD_MAX_PARTY; i++) w.put16(p->member[i]);
    w.put8(p->leader);
    w.put8(p->acting);
    w.flag(p->solo);
    w.flag(p->combat);
}

void put_ground(Writer &w, const Game *g) {
    int n = 0;
    for (int s = 0; s < g->ground_count && s < KD_MAX_GROUND; s++)
        if (g->ground[s].item) n++;
    w.put16((unsigned)n);
    for (int s = 0; s < g->ground_count && s < KD_MAX_GROUND; s++) {
        const GroundStack *gs = &g->ground[s];
        if (!gs->item) continue;
        w.put16(gs->item);
        w.put16(gs->count);
        w.put8(gs->map);
        w.put8(gs->flags & GROUND_FLAGS);
        w.pos(gs->pos);
    }
}

void put_story(Writer &w, const Game *g) {
    w.put16(sizeof g->flags);
    w.bytes(g->flags, sizeof g->flags);
    w.put16(KD_Q_COUNT);
    w.bytes(g->quest_stage, KD_Q_COUNT);
    w.put16(KD_K_COUNT);
    for (int k = 0; k < KD_K_COUNT; k++) w.i16(g->counters[k]);
    w.put16(KD_P_COUNT);
    for (int p = 0; p < KD_P_COUNT; p++) w.i8(g->reputation[p]);
    w.put16(sizeof g->recipes_known);
    w.bytes(g->recipes_known, sizeof g->recipes_known);
    w.put8(g->story_phase);
}

void put_logs(Writer &w, const Game *g) {
    int n = g->log_count < LOG_KEEP ? g->log_count : LOG_KEEP;
    w.put8((unsigned)n);
    for (int i = n - 1; i >= 0; i--) {
        const LogLine *l = kd_log_line(g, i);
        size_t len = strnlen(l->text, sizeof l->text);
        if (len > LOG_TEXT_MAX) len = LOG_TEXT_MAX;
        w.put8(l->kind);
        w.put32(l->turn);
        w.put8((unsigned)len);
        w.bytes(l->text, len);
    }
}

void put_ent2(Writer &w, const Game *g) {
    w.put16((unsigned)used_entities(g));
    w.put8(ENT2_FULL);
    for (int i = 1; i < g->ent_count && i < KD_MAX_ENTS; i++) {
        const Entity *e = &g->ents[i];
        if (!e->kind) continue;
        w.put16((unsigned)i);
        ent2_fields(w, e, true);
    }
}

void put_rules(Writer &w, const Game *g) { rule_fields(w, g); }

// The fields of play the chunks before it cannot hold, so that a loaded game
// goes on exactly as the saved one would: the fight begun by hand, the slot
// of each stack on the ground (the next thing laid down takes the first free
// one), where each being stood a step ago (a follower steps there), and the
// words each person let fall (the journal's second page).
void put_more(Writer &w, const Game *g) {
    w.put8(MORE_FORMAT);
    w.flag(g->combat_manual);
    int count = g->ground_count < KD_MAX_GROUND ? g->ground_count : KD_MAX_GROUND;
    int stacks = 0;
    for (int s = 0; s < count; s++)
        if (g->ground[s].item) stacks++;
    w.put16((unsigned)count);
    w.put16((unsigned)stacks);
    for (int s = 0; s < count; s++)
        if (g->ground[s].item) w.put16((unsigned)s);
    w.put16((unsigned)used_entities(g));
    for (int i = 1; i < g->ent_count && i < KD_MAX_ENTS; i++) {
        const Entity *e = &g->ents[i];
        if (!e->kind) continue;
        w.put16((unsigned)i);
        w.pos(e->prev);
    }
    int people = 0;
    for (int n = 1; n < KD_HEARD_PEOPLE; n++)
        if (g->heard[n].count) people++;
    w.put8((unsigned)people);
    for (int n = 1; n < KD_HEARD_PEOPLE; n++) {
        const HeardWords *h = &g->heard[n];
        if (!h->count) continue;
        int words = h->count < (int)KD_HEARD_WORDS_MAX ? h->count : (int)KD_HEARD_WORDS_MAX;
        w.put8((unsigned)n);
        w.put8((unsigned)words);
        for (int k = 0; k < words; k++) {
            const TalkWord *t = &h->words[k];
            size_t ll = strnlen(t->label, sizeof t->label - 1), kl = strnlen(t->key, sizeof t->key - 1);
            w.put8((unsigned)ll);
            w.bytes(t->label, ll);
            w.put8((unsigned)kl);
            w.bytes(t->key, kl);
        }
    }
}

// ------------------------------------------------------------ reading

// What the reader has met so far.
struct Load {
    bool seen_game, seen_maps, seen_ents, seen_party, seen_ground, seen_story;
    int stacks;  // the ground stacks GRND read, packed from slot 0
};

bool on_map(const Game *g, int map, kd_pos p) {
    if (map < 0 || map >= g->world.count) return false;
    return kd_map_inside(&g->world.maps[map], kd_pos_x(p), kd_pos_y(p));
}

bool get_game(Reader &r, Game *g, Load *ld) {
    game_fields(r, g);
    ld->seen_game = true;
    return !r.bad && clock_reachable(g);
}

bool get_maps(Reader &r, Game *g, Load *ld) {
    int count = (int)r.get8();
    if (r.bad || count > g->world.count) return false;
    for (int i = 0; i < count; i++) {
        MapInstance *m = &g->world.maps[i];
        int w = (int)r.get16(), h = (int)r.get16();
        if (r.bad || w != m->w || h != m->h) return false;
        size_t n = (size_t)w * (size_t)h;
        r.bytes(m->terrain, n);
        r.bytes(m->object, n);
        r.bytes(m->state, n);
        r.bytes(m->seen, n);
        if (r.bad) return false;
        // Tiles of kinds the game does not know are left bare.
        for (size_t k = 0; k < n; k++) {
            if (m->terrain[k] >= KD_T_COUNT) m->terrain[k] = KD_T_VOID;
            if (m->object[k] >= KD_O_COUNT) m->object[k] = KD_O_NONE;
        }
        m->revision++;
    }
    ld->seen_maps = true;
    return true;
}

// One being as the game could have it; false when any field is out of bounds.
bool entity_sound(const Game *g, const Entity *e) {
    if (e->kind != KD_ENT_PERSON && e->kind != KD_ENT_CREATURE) return false;
    if (e->map >= g->world.count || e->facing > 7 || e->attitude > KD_ATT_HOSTILE) return false;
    // A person may have no body of a kind; a creature always has one, and no person's place.
    if (e->creature >= KD_C_COUNT || e->npc >= KD_N_COUNT) return false;
    if (e->kind == KD_ENT_CREATURE && (e->creature == 0 || e->npc != 0)) return false;
    // Where it stands is on its map; where it came from is checked with the party known.
    if (!on_map(g, e->map, e->pos)) return false;
    if (e->level < 1) return false;
    if (e->hp < 0 || e->hp > e->hp_max || e->fp < 0 || e->fp > e->fp_max) return false;
    if (e->people >= KD_P_COUNT || e->behave > KD_BH_AMBUSH || e->ai_state > KD_AIS_FLEE) return false;
    if (e->tactic >= KD_TAC_COUNT || e->delay > 9) return false;
    if ((e->rites & ~RITE_BITS) || (e->status & ~STATUS_BITS)) return false;
    if (e->target >= KD_MAX_ENTS) return false;
    for (uint16_t it : e->equip)
        if (it >= KD_I_COUNT) return false;
    for (const InvSlot &s : e->inv) {
        if (s.item >= KD_I_COUNT) return false;
        if (s.item == 0 ? s.count != 0 : (s.count < 1 || s.count > KD_MAX_STACK)) return false;
    }
    return true;
}

bool get_ents(Reader &r, Game *g, Load *ld) {
    int count = (int)r.get16();
    int version = (int)r.get8(), statuses = (int)r.get8(), slots = (int)r.get8(), places = (int)r.get8();
    if (r.bad || version != ENTS_VERSION || statuses > KD_STATUS_COUNT || slots > KD_SLOT_COUNT ||
        places > KD_INV_SLOTS)
        return false;
    memset(g->ents, 0, sizeof g->ents);
    g->ent_count = 1;
    for (int k = 0; k < count; k++) {
        int id = (int)r.get16();
        Entity e = {};
        ent_fields(r, &e, statuses, slots, places);
        if (r.bad || id < 1 || id >= KD_MAX_ENTS) return false;
        // Two records for one slot: one of them would be lost.
        if (g->ents[id].kind || !entity_sound(g, &e)) return false;
        e.prev = e.anchor = e.pos;
        g->ents[id] = e;
        if (id >= g->ent_count) g->ent_count = id + 1;
    }
    ld->seen_ents = true;
    return true;
}

bool get_party(Reader &r, Game *g, Load *ld) {
    Party p = {};
    int count = (int)r.get8();
    if (r.bad || count > KD_MAX_PARTY) return false;
    p.count = (uint8_t)count;
    for (int i = 0; i < count; i++) {
        p.member[i] = (kd_eid)r.get16();
        if (p.member[i] < 1 || p.member[i] >= KD_MAX_ENTS) return false;
        for (int j = 0; j < i; j++)
            if (p.member[j] == p.member[i]) return false;
    }
    r.u8(p.leader);
    r.u8(p.acting);
    r.flag(p.solo);
    r.flag(p.combat);
    if (r.bad) return false;
    if (count > 0 && (p.leader >= count || p.acting >= count)) return false;
    g->party = p;
    ld->seen_party = true;
    return true;
}

bool get_ground(Reader &r, Game *g, Load *ld) {
    int count = (int)r.get16();
    if (r.bad || count > KD_MAX_GROUND) return false;
    memset(g->ground, 0, sizeof g->ground);
    g->ground_count = 0;
    for (int k = 0; k < count; k++) {
        GroundStack s = {};
        r.u16(s.item);
        r.u16(s.count);
        r.u8(s.map);
        r.u8(s.flags);
        r.pos(s.pos);
        if (r.bad || s.item < 1 || s.item >= KD_I_COUNT || s.count < 1) return false;
        if ((s.flags & ~GROUND_FLAGS) || !on_map(g, s.map, s.pos)) return false;
        g->ground[k] = s;
    }
    g->ground_count = count;
    ld->stacks = count;
    ld->seen_ground = true;
    return true;
}

// A block of the story chunk: its length (at most max), its bytes into an area
// cleared to its full size first.
bool story_block(Reader &r, void *area, size_t area_size, int unit, int max) {
    int len = (int)r.get16();
    if (r.bad || len > max) return false;
    memset(area, 0, area_size);
    uint8_t *a = (uint8_t *)area;
    for (int i = 0; i < len; i++) {
        if (unit == 1) {
            a[i] = (uint8_t)r.get8();
        } else {
            int16_t v = (int16_t)(uint16_t)r.get16();
            memcpy(a + 2 * i, &v, 2);
        }
    }
    return !r.bad;
}

bool get_story(Reader &r, Game *g, Load *ld) {
    if (!story_block(r, g->flags, sizeof g->flags, 1, (int)sizeof g->flags)) return false;
    if (!story_block(r, g->quest_stage, sizeof g->quest_stage, 1, KD_MAX_QUESTS)) return false;
    if (!story_block(r, g->counters, sizeof g->counters, 2, KD_MAX_COUNTERS)) return false;
    if (!story_block(r, g->reputation, sizeof g->reputation, 1, KD_MAX_PEOPLES)) return false;
    if (!story_block(r, g->recipes_known, sizeof g->recipes_known, 1, (int)sizeof g->recipes_known)) return false;
    r.u8(g->story_phase);
    if (r.bad) return false;
    // Only quests, counters, peoples and recipes that exist, each within its bounds.
    for (int q = 0; q < KD_MAX_QUESTS; q++) {
        const QuestDef *d = kd_quest_def(q);
        if (g->quest_stage[q] > (d ? d->stage_count : 0)) return false;
    }
    for (int k = 0; k < KD_MAX_COUNTERS; k++) {
        int lo = k < KD_K_COUNT ? counter_ranges[k].lo : 0, hi = k < KD_K_COUNT ? counter_ranges[k].hi : 0;
        if (g->counters[k] < lo || g->counters[k] > hi) return false;
    }
    for (int p = 0; p < KD_MAX_PEOPLES; p++) {
        int lim = p < KD_P_COUNT ? 100 : 0;
        if (g->reputation[p] < -lim || g->reputation[p] > lim) return false;
    }
    for (int rc = KD_RC_COUNT; rc < KD_MAX_RECIPES; rc++)
        if (g->recipes_known[rc / 8] & (1u << (rc % 8))) return false;
    ld->seen_story = true;
    return true;
}

bool get_logs(Reader &r, Game *g, Load *) {
    uint32_t total = g->log_total;
    g->log_head = g->log_count = 0;
    memset(g->log, 0, sizeof g->log);
    int n = (int)r.get8();
    for (int k = 0; k < n; k++) {
        int kind = (int)r.get8();
        uint32_t turn = r.get32();
        int len = (int)r.get8();
        if (r.bad || kind > KD_LK_SYSTEM || len > LOG_TEXT_MAX) return false;
        char text[KD_LOG_TEXT] = {};
        r.bytes(text, (size_t)len);
        if (r.bad) return false;
        kd_log_text(g, kind, text);
        g->log[(g->log_head + g->log_count - 1) % KD_LOG_LINES].turn = turn;
    }
    // A new count tells the message panel the lines are new.
    g->log_total = total + 1;
    return true;
}

// Read after every other chunk, wherever it stood: it fills in beings that
// ENTS made.
bool get_ent2(Reader &r, Game *g, Load *) {
    int count = (int)r.get16(), size = (int)r.get8();
    if (r.bad || size < ENT2_MIN) return false;
    bool dress = size >= ENT2_FULL;
    int extra = size - (dress ? ENT2_FULL : ENT2_MIN);
    for (int k = 0; k < count; k++) {
        int id = (int)r.get16();
        Entity e = {};
        ent2_fields(r, &e, dress);
        r.skip((size_t)extra);
        if (r.bad || id < 1 || id >= KD_MAX_ENTS || e.sched_block > 4 || e.paint > 3) return false;
        for (uint8_t d : e.dye)
            if (d > 5) return false;
        Entity *t = &g->ents[id];
        // A record for a slot nobody holds is dropped.
        if (!t->kind) continue;
        t->attr_points = e.attr_points;
        t->sched_block = e.sched_block;
        t->light_turns = e.light_turns;
        t->glow_turns = e.glow_turns;
        t->balm_turns = e.balm_turns;
        t->hawk_turns = e.hawk_turns;
        t->quiet_turns = e.quiet_turns;
        t->cooldown = e.cooldown;
        t->summon_turns = e.summon_turns;
        t->spare = e.spare;
        if (!dress) continue;
        memcpy(t->dye, e.dye, sizeof t->dye);
        t->paint = e.paint;
        t->paint_turns = e.paint_turns;
    }
    return true;
}

// A word as a person let it fall: its length (below the room it has), then
// printable bytes.
bool heard_text(Reader &r, char *out, size_t room) {
    size_t len = r.get8();
    if (r.bad || len >= room) return false;
    memset(out, 0, room);
    r.bytes(out, len);
    if (r.bad) return false;
    for (size_t i = 0; i < len; i++)
        if ((uint8_t)out[i] < 0x20 || out[i] == 0x7f) return false;
    return true;
}

// Read after the others: it places the stacks GRND read and the beings ENTS made.
bool get_more(Reader &r, Game *g, Load *ld) {
    // Without the ground there is nothing to place; the file is incomplete.
    if (!ld->seen_ground) return true;
    int format = (int)r.get8();
    uint8_t manual = 0;
    r.flag(manual);
    int count = (int)r.get16(), stacks = (int)r.get16();
    if (r.bad || format < MORE_FORMAT || count > KD_MAX_GROUND || stacks != ld->stacks) return false;
    static_assert(KD_MAX_GROUND <= 0xffff, "a ground slot fits its field");
    uint16_t slot[KD_MAX_GROUND];
    for (int k = 0; k < stacks; k++) {
        slot[k] = (uint16_t)r.get16();
        // In rising order, each within the count: no two stacks share a slot.
        if (r.bad || slot[k] >= count || (k > 0 && slot[k] <= slot[k - 1])) return false;
    }
    int beings = (int)r.get16();
    if (r.bad || beings >= KD_MAX_ENTS) return false;
    for (int k = 0; k < beings; k++) {
        int id = (int)r.get16();
        kd_pos prev = 0;
        r.pos(prev);
        if (r.bad || id < 1 || id >= KD_MAX_ENTS) return false;
        Entity *e = &g->ents[id];
        if (!e->kind) continue;
        // A step ago a being stood on its map, or (one who travels with the
        // party) where it came from, which the party may have left.
        int px = kd_pos_x(prev), py = kd_pos_y(prev);
        bool member = (e->flags & KD_EF_PARTY) != 0;
        if (member ? px < 0 || py < 0 || px >= KD_MAX_MAP_SIDE || py >= KD_MAX_MAP_SIDE : !on_map(g, e->map, prev))
            return false;
        e->prev = prev;
    }
    int people = (int)r.get8();
    if (r.bad || people >= KD_HEARD_PEOPLE) return false;
    HeardWords *heard = (HeardWords *)calloc(KD_HEARD_PEOPLE, sizeof(HeardWords));
    if (!heard) return false;
    bool ok = true;
    for (int k = 0; k < people && ok; k++) {
        int npc = (int)r.get8(), words = (int)r.get8();
        if (r.bad || npc < 1 || npc >= KD_HEARD_PEOPLE || heard[npc].count || words < 1 || words > KD_HEARD_WORDS_MAX) {
            ok = false;
            break;
        }
        heard[npc].count = (uint8_t)words;
        for (int w = 0; w < words && ok; w++) {
            TalkWord *t = &heard[npc].words[w];
            ok = heard_text(r, t->label, sizeof t->label) && heard_text(r, t->key, sizeof t->key);
        }
    }
    if (ok && !r.bad) {
        memcpy(g->heard, heard, sizeof g->heard);
        // The stacks, packed from slot 0 by GRND, go back to their own slots,
        // the highest first so that none is written over before it moves.
        for (int k = stacks - 1; k >= 0; k--) {
            if (slot[k] == k) continue;
            g->ground[slot[k]] = g->ground[k];
            g->ground[k] = GroundStack{};
        }
        g->ground_count = count;
        g->combat_manual = manual;
    }
    free(heard);
    return ok && !r.bad;
}

bool get_rules(Reader &r, Game *g, Load *) {
    rule_fields(r, g);
    if (r.bad || g->hearth_map >= g->world.count || g->fire_target >= KD_MAX_ENTS) return false;
    if (g->hearth_set && !on_map(g, g->hearth_map, g->hearth_pos)) return false;
    return true;
}

// ------------------------------------------------------------ the chunk table

struct ChunkDef {
    char tag[5];
    void (*put)(Writer &w, const Game *g);
    bool (*get)(Reader &r, Game *g, Load *ld);
    bool late;  // read after all the others
};

const ChunkDef chunk_defs[] = {
    {.tag = "GAME", .put = put_game, .get = get_game, .late = false},
    {.tag = "MAPS", .put = put_maps, .get = get_maps, .late = false},
    {.tag = "ENTS", .put = put_ents, .get = get_ents, .late = false},
    {.tag = "PRTY", .put = put_party, .get = get_party, .late = false},
    {.tag = "GRND", .put = put_ground, .get = get_ground, .late = false},
    {.tag = "STRY", .put = put_story, .get = get_story, .late = false},
    {.tag = "LOGS", .put = put_logs, .get = get_logs, .late = false},
    {.tag = "ENT2", .put = put_ent2, .get = get_ent2, .late = true},
    {.tag = "RULE", .put = put_rules, .get = get_rules, .late = false},
    {.tag = "MORE", .put = put_more, .get = get_more, .late = true},
};
static_assert(sizeof chunk_defs / sizeof chunk_defs[0] == 10, "the save holds ten chunks");

const ChunkDef *chunk_find(const uint8_t *tag) {
    for (const ChunkDef &c : chunk_defs)
        if (!memcmp(c.tag, tag, 4)) return &c;
    return nullptr;
}

// Walks the chunks after the header: calls fn for each; false (with err) at
// the first header that cannot be read whole.
template <class Fn>
bool each_chunk(const uint8_t *bytes, size_t len, Fn fn) {
    size_t at = 12;
    while (at < len) {
        if (len - at < 8) return false;
        const uint8_t *h = bytes + at;
        uint32_t size = (uint32_t)h[4] | (uint32_t)h[5] << 8 | (uint32_t)h[6] << 16 | (uint32_t)h[7] << 24;
        at += 8;
        if (size > len - at) return false;
        if (!fn(h, bytes + at, (size_t)size)) return true;
        at += size;
    }
    return true;
}

// A game for the reader to fill. With every map's layers in the file, the
// maps only need their room; otherwise the world is built as a new game
// builds it (from seed 0), for the file to overwrite what it holds.
Game *blank_game(int maps_in_file) {
    if (maps_in_file < KD_MAP_COUNT) return kd_game_alloc(0);
    Game *g = (Game *)calloc(1, sizeof(Game));
    if (!g) return nullptr;
    kd_rng_seed(&g->rng, 0);
    g->minutes = KD_START_MINUTES;
    g->auto_combat = 1;
    g->ent_count = 1;
    for (int i = 0; i < KD_MAP_COUNT; i++) {
        const MapDef *d = kd_map_defs[i];
        MapInstance *m = &g->world.maps[i];
        if (!d || !kd_map_alloc(m, d->w, d->h, d->fill)) {
            kd_game_free(g);
            return nullptr;
        }
        m->def = d;
        m->index = i;
        g->world.count = i + 1;
    }
    return g;
}

// The rules that tie the chunks together: the party's members are there,
// alive and marked, nobody else is marked, and no two beings share a tile.
bool game_whole(const Game *g) {
    const Party *p = &g->party;
    for (int i = 0; i < p->count; i++) {
        const Entity *m = kd_entity_get(g, p->member[i]);
        if (!m || (m->flags & KD_EF_DEAD) || !(m->flags & KD_EF_PARTY)) return false;
    }
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (!e->kind) continue;
        bool member = kd_game_is_party(g, (kd_eid)i);
        if ((e->flags & KD_EF_PARTY) && !member) return false;
        // A being's home is on its map; one who travels with the party keeps
        // the home it had where it joined, on whichever map that was.
        int hx = kd_pos_x(e->home), hy = kd_pos_y(e->home);
        if (member ? hx < 0 || hy < 0 || hx >= KD_MAX_MAP_SIDE || hy >= KD_MAX_MAP_SIDE : !on_map(g, e->map, e->home))
            return false;
    }
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (!e->kind || (e->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
        for (int j = 1; j < i; j++) {
            const Entity *o = &g->ents[j];
            if (o->kind && !(o->flags & (KD_EF_DEAD | KD_EF_HIDDEN)) && o->map == e->map && o->pos == e->pos)
                return false;
        }
    }
    return true;
}

// What the party sees is worked out afresh; what it has seen is what the file
// says, so that the game saves again to the same bytes.
void sight_after_load(Game *g) {
    const Entity *l = kd_game_leader(g);
    MapInstance *m = l ? kd_game_map_at(g, l->map) : nullptr;
    if (!m) return;
    size_t n = (size_t)m->w * (size_t)m->h;
    uint8_t *keep = (uint8_t *)malloc(n);
    if (keep) memcpy(keep, m->seen, n);
    kd_game_update_sight(g);
    if (!keep) return;
    memcpy(m->seen, keep, n);
    free(keep);
}

}  // namespace

// ------------------------------------------------------------ buffers

void kd_buf_free(KdBuf *b) {
    if (!b) return;
    free(b->data);
    *b = KdBuf{};
}

bool kd_save_to_buf(const Game *g, KdBuf *out) {
    if (!out) return false;
    out->len = 0;
    if (!g) return false;
    Writer w = {out, false};
    w.raw(kd_save_magic, KD_SAVE_MAGIC_LEN);
    w.put32(KD_SAVE_VERSION);
    for (const ChunkDef &c : chunk_defs) {
        w.raw(c.tag, 4);
        size_t at = out->len;
        w.put32(0);
        c.put(w, g);
        if (w.bad) break;
        w.patch32(at, (uint32_t)(out->len - at - 4));
    }
    // A game that records its journey carries the recording along.
    if (!w.bad && !kd_journey_put_chunk(g, out)) w.bad = true;
    if (!w.bad) return true;
    kd_buf_free(out);
    return false;
}

Game *kd_save_from_buf(const uint8_t *bytes, size_t len, char *err, size_t err_size) {
    if (!bytes || len < 12 || memcmp(bytes, kd_save_magic, KD_SAVE_MAGIC_LEN) != 0) {
        set_err(err, err_size, KD_SAVE_ERR_NOT_SAVE);
        return nullptr;
    }
    uint32_t version = (uint32_t)bytes[8] | (uint32_t)bytes[9] << 8 | (uint32_t)bytes[10] << 16 |
                       (uint32_t)bytes[11] << 24;
    // No version 0 was ever written: that is a damaged header, not a newer game.
    if (version != KD_SAVE_VERSION) {
        set_err(err, err_size, version > KD_SAVE_VERSION ? KD_SAVE_ERR_NEWER : KD_SAVE_ERR_DAMAGED);
        return nullptr;
    }
    // How many maps the file holds decides whether the world must be built first.
    int maps_in_file = 0;
    bool whole = each_chunk(bytes, len, [&](const uint8_t *tag, const uint8_t *p, size_t n) {
        if (!memcmp(tag, "MAPS", 4) && n > 0 && p[0] > maps_in_file) maps_in_file = p[0];
        return true;
    });
    if (!whole) {
        set_err(err, err_size, KD_SAVE_ERR_CUT_SHORT);
        return nullptr;
    }
    Game *g = blank_game(maps_in_file);
    if (!g) {
        set_err(err, err_size, KD_SAVE_ERR_MEMORY);
        return nullptr;
    }
    Load ld = {};
    bool ok = true;
    for (int pass = 0; pass < 2 && ok; pass++) {
        each_chunk(bytes, len, [&](const uint8_t *tag, const uint8_t *p, size_t n) {
            const ChunkDef *c = chunk_find(tag);
            if (!c || c->late != (pass == 1)) return true;
            Reader r = {p, n, 0, false};
            ok = c->get(r, g, &ld);
            return ok;
        });
    }
    const char *why = nullptr;
    if (!ok) why = KD_SAVE_ERR_DAMAGED;
    // Every chunk the writer has always written is there; the later ones
    // (LOGS, ENT2, RULE, MORE) may be missing from older files.
    else if (!ld.seen_game || !ld.seen_maps || !ld.seen_ents || !ld.seen_party || !ld.seen_ground || !ld.seen_story)
        why = KD_SAVE_ERR_INCOMPLETE;
    else if (g->party.count == 0) why = KD_SAVE_ERR_NO_PARTY;
    else if (!game_whole(g)) why = KD_SAVE_ERR_DAMAGED;
    if (why) {
        set_err(err, err_size, why);
        kd_game_free(g);
        return nullptr;
    }
    sight_after_load(g);
    kd_journey_take_chunk(bytes, len, g);
    return g;
}

int kd_save_chunks(const uint8_t *bytes, size_t len, KdChunkSpan *out, int max) {
    if (!bytes || len < 12 || memcmp(bytes, kd_save_magic, KD_SAVE_MAGIC_LEN) != 0) return -1;
    int n = 0;
    bool whole = each_chunk(bytes, len, [&](const uint8_t *tag, const uint8_t *p, size_t size) {
        if (out && n < max) {
            memcpy(out[n].tag, tag, 4);
            out[n].tag[4] = 0;
            out[n].at = (size_t)(p - bytes);
            out[n].len = size;
        }
        n++;
        return true;
    });
    return whole ? n : -1;
}

// ------------------------------------------------------------ a glance at a save

namespace {

// The clock's part of the GAME chunk, in the shape its fields are read into.
struct ClockHead {
    uint32_t seed;
    struct {
        uint64_t state, inc;
    } rng;
    uint32_t turn, minutes;
    uint8_t game_over;
};

enum { GLANCE_CHUNK_MAX = 8 << 20 };

// One chunk's payload read into a block of its own (null when too large or
// cut short); the caller frees it.
uint8_t *glance_read(int fd, uint64_t at, uint32_t len) {
    if (len > GLANCE_CHUNK_MAX) return nullptr;
    uint8_t *p = (uint8_t *)malloc(len ? len : 1);
    if (p && !kd_disk_read_piece(fd, at, p, len)) {
        free(p);
        p = nullptr;
    }
    return p;
}

// The glance's own reading of the three chunks it needs: the same fields as
// the loader, with the loader's limits on every count.
struct Glancer {
    bool clock, beings, party;
    uint32_t minutes;
    uint8_t map[KD_MAX_ENTS], level[KD_MAX_ENTS];
    int hero;
    int leader;
    unsigned required;

    bool game(Reader &r) {
        ClockHead h = {};
        game_fields(r, &h);
        minutes = h.minutes;
        return clock = !r.bad;
    }
    bool ents(Reader &r) {
        int count = (int)r.get16();
        int version = (int)r.get8(), statuses = (int)r.get8(), slots = (int)r.get8(), places = (int)r.get8();
        if (r.bad || version != ENTS_VERSION || statuses > KD_STATUS_COUNT || slots > KD_SLOT_COUNT ||
            places > KD_INV_SLOTS || count >= KD_MAX_ENTS)
            return false;
        for (int k = 0; k < count; k++) {
            int id = (int)r.get16();
            Entity e = {};
            ent_fields(r, &e, statuses, slots, places);
            if (r.bad || id < 1 || id >= KD_MAX_ENTS || !e.kind) return false;
            map[id] = e.map;
            level[id] = e.level;
            if (e.npc == KD_N_HERO && e.kind == KD_ENT_PERSON && !(e.flags & KD_EF_DEAD)) hero = id;
        }
        return beings = true;
    }
    bool prty(Reader &r) {
        int count = (int)r.get8();
        if (r.bad || count < 1 || count > KD_MAX_PARTY) return false;
        kd_eid member[KD_MAX_PARTY] = {};
        for (int i = 0; i < count; i++) {
            member[i] = (kd_eid)r.get16();
            if (member[i] < 1 || member[i] >= KD_MAX_ENTS) return false;
        }
        int at = (int)r.get8();
        if (r.bad || at >= count) return false;
        leader = member[at];
        return party = true;
    }
};

}  // namespace

bool kd_save_glance(const char *path, SaveGlance *out) {
    if (out) *out = SaveGlance{};
    uint64_t size = 0;
    int fd = kd_disk_open_read(path, &size);
    if (fd < 0) return false;
    uint8_t head[12];
    bool ok = size >= 12 && kd_disk_read_piece(fd, 0, head, sizeof head) &&
              !memcmp(head, kd_save_magic, KD_SAVE_MAGIC_LEN) &&
              ((uint32_t)head[8] | (uint32_t)head[9] << 8 | (uint32_t)head[10] << 16 | (uint32_t)head[11] << 24) ==
                  KD_SAVE_VERSION;
    Glancer *gl = ok ? (Glancer *)calloc(1, sizeof(Glancer)) : nullptr;
    ok = gl != nullptr;
    // Chunk by chunk: the clock, the beings and the party are read, the rest
    // only stepped over by their headers, which must end with the file (a
    // save cut short is no journey to show).
    uint64_t at = 12;
    while (ok && at < size) {
        uint8_t h[8];
        if (size - at < 8 || !kd_disk_read_piece(fd, at, h, sizeof h)) {
            ok = false;
            break;
        }
        uint32_t len = (uint32_t)h[4] | (uint32_t)h[5] << 8 | (uint32_t)h[6] << 16 | (uint32_t)h[7] << 24;
        at += 8;
        if (len > size - at) {
            ok = false;
            break;
        }
        // The chunks every save has (the loader's own list) must all be there.
        static const char *const required[] = {"GAME", "MAPS", "ENTS", "PRTY", "GRND", "STRY"};
        for (int k = 0; k < 6; k++)
            if (!memcmp(h, required[k], 4)) gl->required |= 1u << k;
        bool wanted = !memcmp(h, "GAME", 4) || !memcmp(h, "ENTS", 4) || !memcmp(h, "PRTY", 4);
        if (wanted) {
            uint8_t *p = glance_read(fd, at, len);
            Reader r = {p, len, 0, p == nullptr};
            if (!memcmp(h, "GAME", 4)) ok = !gl->clock && gl->game(r);
            else if (!memcmp(h, "ENTS", 4)) ok = !gl->beings && gl->ents(r);
            else ok = !gl->party && gl->prty(r);
            free(p);
        }
        at += len;
    }
    kd_disk_close(fd);
    ok = ok && at == size && gl->required == 0x3f && gl->clock && gl->beings && gl->party && gl->level[gl->leader] && gl->map[gl->leader] < KD_MAP_COUNT;
    if (ok && out) {
        int who = gl->hero ? gl->hero : gl->leader;
        out->map = gl->map[gl->leader];
        out->day = (int)(gl->minutes / 1440u) + 1;
        out->level = gl->level[who];
    }
    free(gl);
    return ok;
}

void kd_save_glance_text(const SaveGlance *s, char *buf, size_t size) {
    if (!buf || !size) return;
    buf[0] = 0;
    if (!s || s->map < 0 || s->map >= KD_MAP_COUNT || !kd_map_defs[s->map] || !kd_map_defs[s->map]->name) return;
    snprintf(buf, size, "%s, day %d, level %d", kd_map_defs[s->map]->name, s->day, s->level);
}

// ------------------------------------------------------------ files

namespace {

// The names that go with a save: its temporary file, its backup and the
// place a file the reader refused is kept aside.
struct SavePaths {
    char tmp[PATH_MAX_SAVE], bak[PATH_MAX_SAVE], damaged[PATH_MAX_SAVE];
};

bool save_paths(const char *path, SavePaths *p) {
    if (!path || !*path) return false;
    int nt = snprintf(p->tmp, sizeof p->tmp, "%s.tmp", path);
    int nb = snprintf(p->bak, sizeof p->bak, "%s.bak", path);
    int nd = snprintf(p->damaged, sizeof p->damaged, "%s.damaged", path);
    return nt > 0 && nt < PATH_MAX_SAVE && nb > 0 && nb < PATH_MAX_SAVE && nd > 0 && nd < PATH_MAX_SAVE;
}

// One file read and judged: the game, or null with why (KD_SAVE_ERR_NO_SAVE
// when there is no such file).
Game *read_one(const char *path, char *err, size_t err_size) {
    size_t len = 0;
    int why = KD_DISK_MISSING;
    uint8_t *bytes = kd_disk_read(path, KD_SAVE_FILE_MAX, &len, &why);
    if (!bytes) {
        set_err(err, err_size, why == KD_DISK_MISSING ? KD_SAVE_ERR_NO_SAVE : KD_SAVE_ERR_UNREADABLE);
        return nullptr;
    }
    Game *g = kd_save_from_buf(bytes, len, err, err_size);
    kd_disk_free(bytes);
    return g;
}

// Whether the file at path is a whole journey the reader takes; *there when
// a file of that name is there at all.
bool whole_at(const char *path, bool *there) {
    char err[128];
    Game *g = read_one(path, err, sizeof err);
    *there = g || strcmp(err, KD_SAVE_ERR_NO_SAVE) != 0;
    kd_game_free(g);
    return g != nullptr;
}

const char *write_error(int why) {
    switch (why) {
    case KD_DISK_W_READ_ONLY: return KD_SAVE_ERR_READ_ONLY;
    case KD_DISK_W_FULL: return KD_SAVE_ERR_DISK_FULL;
    case KD_DISK_W_NO_FOLDER: return KD_SAVE_ERR_NO_FOLDER;
    case KD_DISK_W_NOT_FOLDER: return KD_SAVE_ERR_NOT_FOLDER;
    default: return KD_SAVE_ERR_WRITE;
    }
}

}  // namespace

// The save itself first. When it is missing, cannot be read or is refused, a
// save cut off before its last rename (a temporary file the reader takes
// whole, newer than the backup) and then the backup are tried, and the loaded
// game's log says which was read.
Game *kd_save_read_file(const char *path, char *err, size_t err_size) {
    if (!path || !*path) {
        set_err(err, err_size, KD_SAVE_ERR_NO_SAVE);
        return nullptr;
    }
    char first[128] = "";
    Game *g = read_one(path, first, sizeof first);
    if (g) return g;
    SavePaths p;
    if (save_paths(path, &p)) {
        bool missing = !strcmp(first, KD_SAVE_ERR_NO_SAVE);
        char other[128];
        g = read_one(p.tmp, other, sizeof other);
        if (g) {
            kd_log(g, KD_LK_SYSTEM, "%s", "The last save was cut off before it was done; it was recovered whole.");
            return g;
        }
        g = read_one(p.bak, other, sizeof other);
        if (g) {
            kd_log(g, KD_LK_SYSTEM, "%s",
                   missing ? "The save was missing; its backup copy was read instead."
                           : "The save could not be read; its backup copy was read instead.");
            return g;
        }
    }
    set_err(err, err_size, first);
    return nullptr;
}

// The order of the steps keeps a whole journey on the disk at every moment,
// whenever the program may be stopped: the new file is written and flushed
// under the temporary name; the save it replaces becomes the backup in one
// rename (a file the reader refuses is set aside as ".damaged" instead, so
// that it never pushes a good backup out); the temporary file takes the
// save's name in one more. Nothing whole is ever removed: a save cut off
// earlier whose temporary file is whole is first put in its place, and a
// failed last rename brings the previous save back.
bool kd_save_write_file(const Game *g, const char *path, char *err, size_t err_size) {
    if (g && g->talk.active) {
        set_err(err, err_size, KD_SAVE_ERR_TALKING);
        return false;
    }
    SavePaths p;
    KdBuf buf = {};
    if (!g || !save_paths(path, &p) || !kd_save_to_buf(g, &buf)) {
        kd_buf_free(&buf);
        set_err(err, err_size, KD_SAVE_ERR_PREPARE);
        return false;
    }
    int why = kd_disk_folder_ready_for(path);
    if (why != KD_DISK_W_OK) {
        kd_buf_free(&buf);
        set_err(err, err_size, write_error(why));
        return false;
    }
    bool there = false;
    bool whole = whole_at(path, &there);
    // A save cut off after its file was written: the temporary file is the
    // newest whole journey, and writing the new one would overwrite it.
    if (!whole) {
        bool tmp_there = false;
        if (whole_at(p.tmp, &tmp_there)) {
            if (there && kd_disk_rename(path, p.damaged)) there = false;
            if (!there && kd_disk_rename(p.tmp, path)) whole = there = true;
        }
    }
    bool written = kd_disk_write_synced(p.tmp, buf.data, buf.len, &why);
    kd_buf_free(&buf);
    if (!written) {
        kd_disk_remove(p.tmp);
        set_err(err, err_size, write_error(why));
        return false;
    }
    // The new file is on the disk, and so is its name, before the old one moves.
    kd_disk_sync_folder_of(p.tmp);
    bool to_backup = false;
    if (there) {
        if (whole) to_backup = kd_disk_rename(path, p.bak);
        else kd_disk_rename(path, p.damaged);
    }
    if (!kd_disk_rename(p.tmp, path, &why)) {
        bool kept = !to_backup || kd_disk_rename(p.bak, path);
        // The temporary file goes only when a whole journey stays without it.
        bool bak_there = false;
        if (kept && (whole || whole_at(p.bak, &bak_there))) kd_disk_remove(p.tmp);
        set_err(err, err_size, write_error(why));
        return false;
    }
    kd_disk_sync_folder_of(path);
    return true;
}

// ------------------------------------------------------------ the seven places

bool kd_slot_path(const char *quick_path, int slot, char *buf, size_t size) {
    if (buf && size) buf[0] = 0;
    if (!quick_path || slot < 0 || slot >= KD_SAVE_SLOTS || !buf) return false;
    const char *sep = nullptr;
    for (const char *c = quick_path; *c; c++)
        if (*c == '/' || *c == '\\') sep = c;
    if (!sep) return false;
    int folder = (int)(sep - quick_path) + 1;
    int n = snprintf(buf, size, "%.*s%s", folder, quick_path, kd_slot_files[slot]);
    if (n < 0 || (size_t)n >= size) {
        buf[0] = 0;
        return false;
    }
    return true;
}

SlotInfo kd_slot_info(const char *quick_path, int slot) {
    SlotInfo info = {};
    kd_str_copy(info.text, "empty", sizeof info.text);
    char path[PATH_MAX_SAVE + 8];
    if (!kd_slot_path(quick_path, slot, path, PATH_MAX_SAVE)) return info;
    info.exists = kd_disk_file_time(path, &info.mtime);
    // A save caught between its two renames is still there, as its
    // temporary file or its backup.
    size_t n = strlen(path);
    for (const char *ext : {".tmp", ".bak"}) {
        if (info.exists) break;
        memcpy(path + n, ext, 5);
        info.exists = kd_disk_file_time(path, &info.mtime);
    }
    if (info.exists) kd_disk_time_text(info.mtime, info.text, sizeof info.text);
    return info;
}

bool kd_slot_glance(const char *quick_path, int slot, SaveGlance *out) {
    if (out) *out = SaveGlance{};
    char path[PATH_MAX_SAVE + 8];
    if (!kd_slot_path(quick_path, slot, path, PATH_MAX_SAVE)) return false;
    // The file the loader would take: the save, a whole one cut off before
    // its last rename, then the backup.
    size_t n = strlen(path);
    for (const char *ext : {"", ".tmp", ".bak"}) {
        memcpy(path + n, ext, strlen(ext) + 1);
        if (kd_save_glance(path, out)) return true;
    }
    return false;
}

int kd_newest_slot(const char *quick_path) {
    int best = -1;
    int64_t best_time = 0;
    for (int s = 0; s < KD_SAVE_SLOTS; s++) {
        SlotInfo info = kd_slot_info(quick_path, s);
        if (!info.exists || (best >= 0 && info.mtime <= best_time)) continue;
        best = s;
        best_time = info.mtime;
    }
    return best;
}

// ------------------------------------------------------------ saving and loading from the game

namespace {

const char *foe_close(const Game *g) {
    const Entity *l = kd_game_leader(g);
    if (!l) return nullptr;
    const uint32_t out = KD_ST_BIT(KD_ST_ASLEEP) | KD_ST_BIT(KD_ST_STUNNED) | KD_ST_BIT(KD_ST_CALMED) |
                         KD_ST_BIT(KD_ST_FALLEN);
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (!e->kind || e->map != l->map || (e->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
        if (e->attitude != KD_ATT_HOSTILE || !(e->flags & KD_EF_AWARE) || (e->status & out)) continue;
        // A foe behind a wall is no reason to keep the player from saving.
        if (kd_dist(e->pos, l->pos) <= 6 && kd_game_sees(g, e)) return "You cannot save with an enemy this close.";
    }
    return nullptr;
}

bool save_to_slot(Game *g, const char *quick_path, int slot, bool foes_matter) {
    if (!g || g->game_over) return false;
    const char *why = g->talk.active ? "You cannot save in the middle of a talk." : nullptr;
    if (!why && foes_matter) why = foe_close(g);
    if (why) {
        kd_log(g, KD_LK_SYSTEM, "%s", why);
        return false;
    }
    char path[PATH_MAX_SAVE];
    if (!kd_slot_path(quick_path, slot, path, sizeof path)) {
        kd_log(g, KD_LK_SYSTEM, "%s", "Saving is switched off for this run.");
        return false;
    }
    kd_journey_save_point(g);
    char err[128];
    if (!kd_save_write_file(g, path, err, sizeof err)) {
        kd_log(g, KD_LK_DANGER, "Not saved: %s", err);
        return false;
    }
    kd_log(g, KD_LK_SYSTEM, "%s", "Game saved.");
    return true;
}

}  // namespace

const char *kd_save_refusal(const Game *g) {
    if (!g) return nullptr;
    if (g->talk.active) return "You cannot save in the middle of a talk.";
    return foe_close(g);
}

bool kd_save_slot(Game *g, const char *quick_path, int slot) { return save_to_slot(g, quick_path, slot, true); }

bool kd_autosave(Game *g, const char *quick_path) { return save_to_slot(g, quick_path, KD_SLOT_AUTO, false); }

Game *kd_load_slot(Game *g, const char *quick_path, int slot) {
    char path[PATH_MAX_SAVE];
    if (!kd_slot_path(quick_path, slot, path, sizeof path)) {
        kd_log(g, KD_LK_DANGER, "Not loaded: %s", "saving is switched off for this run.");
        return nullptr;
    }
    char err[128];
    Game *n = kd_save_read_file(path, err, sizeof err);
    if (!n) {
        kd_log(g, KD_LK_DANGER, "Not loaded: %s", err);
        return nullptr;
    }
    kd_log(n, KD_LK_SYSTEM, "%s", "Game loaded.");
    return n;
}
