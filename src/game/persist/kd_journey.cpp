/*
 * Records and checks journeys: the list of commands a game was given, kept as a JRNY chunk in
 * saves or in a journey file of its own. A journey file is an 8-byte magic and a 32-bit version
 * followed by tagged chunks: JRNY for the recording, ENDS for the fingerprint and status line of
 * the final state, and SOAK for a seed and an action count. A fingerprint hashes the game's own
 * save bytes, leaving out the LOGS and JRNY chunks. A replay runs kd_journey_read_file,
 * kd_replay_start, kd_replay_step until it stops returning KD_REPLAY_STEP, then kd_replay_end_ok
 * and kd_replay_stop. The KdJourney must outlive the replay, which points into it.
 */
#include "kd_journey.h"
#include "kd_disk.h"
#include "content/kd_sight.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "rules/kd_action.h"
#include "rules/kd_growth.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"
#include "rules/kd_record_act.h"
#include "story/kd_barter.h"
#include "story/kd_talk.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// All 8 bytes are compared, the trailing zero included; the little-endian version follows at bytes
// 8 to 11, making up the 12-byte header that each_chunk skips.
const char kd_journey_magic[8] = {'K', 'D', 'J', 'R', 'N', 'Y', '1', 0};
const char *const kd_journey_file = "journey.kdj";
const char *const KD_JOURNEY_ERR_NOT_JOURNEY = "This is neither a journey nor a save file.";
const char *const KD_JOURNEY_ERR_CUT_SHORT = "The journey file is cut short.";
const char *const KD_JOURNEY_ERR_DAMAGED = "The journey file is damaged.";
const char *const KD_JOURNEY_ERR_NO_RECORDING = "The save holds no recording of its journey.";
const char *const KD_JOURNEY_ERR_UNREADABLE = "Could not read the journey file.";

namespace {

// REC_FORMAT opens every recording; FILE_MAX is the read limit in bytes, and a larger file is
// reported unreadable.
enum { REC_FORMAT = 1, FILE_MAX = 67108863 };

void set_err(char *err, size_t size, const char *text) {
    if (err && size) snprintf(err, size, "%s", text);
}

// ------------------------------------------------------------ bytes out

bool grow(KdBuf *b, size_t more) {
    // Capacity starts at 4096 and doubles: len 4000, cap 4096 and 200 more give 8192. When realloc
    // fails, the old block and its bytes stay.
    if (b->len + more <= b->cap) return true;
    size_t cap = b->cap ? b->cap : 4096;
    while (cap < b->len + more) cap *= 2;
    uint8_t *p = (uint8_t *)realloc(b->data, cap);
    if (!p) return false;
    b->data = p;
    b->cap = cap;
    return true;
}

// bad is sticky: after one failed growth every later write is dropped, so callers check it once at
// the end. All numbers are written little-endian.
struct Out {
    KdBuf *b;
    bool bad;
    void raw(const void *p, size_t n) {
        if (bad || !grow(b, n)) {
            bad = true;
            return;
        }
        memcpy(b->data + b->len, p, n);
        b->len += n;
    }
    void put8(unsigned v) {
        uint8_t x = (uint8_t)v;
        raw(&x, 1);
    }
    void put16(unsigned v) {
        put8(v & 0xff);
        put8((v >> 8) & 0xff);
    }
    void put32(uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    }
    void put64(uint64_t v) {
        put32((uint32_t)v);
        put32((uint32_t)(v >> 32));
    }
    // A chunk: its tag, then its length once the body is in.
    size_t open(const char *tag) {
        raw(tag, 4);
        size_t at = b->len;
        put32(0);
        return at;
    }
    void close(size_t at) {
        // When bad, the placeholder may never have been written, so nothing is patched.
        if (bad) return;
        uint32_t n = (uint32_t)(b->len - at - 4);
        for (int i = 0; i < 4; i++) b->data[at + i] = (uint8_t)(n >> (8 * i));
    }
};

void put_record(Out &o, const KdRecord *r) {
    // Layout: format byte, seed, partial flag, count, then for each entry its kind, a, b (16
    // bits), c (32 bits), a payload length byte and the payload, which makes at least 9 bytes an
    // entry.
    o.put8(REC_FORMAT);
    o.put32(r->seed);
    o.put8(r->partial);
    o.put32(r->count);
    for (uint32_t i = 0; i < r->count && !o.bad; i++) {
        const KdRecEntry *e = &r->e[i];
        o.put8(e->kind);
        o.put8(e->a);
        o.put16(e->b);
        o.put32((uint32_t)e->c);
        // Trailing zeros of the payload are left out.
        int n = KD_REC_TEXT;
        while (n > 0 && e->data[n - 1] == 0) n--;
        o.put8((unsigned)n);
        o.raw(e->data, (size_t)n);
    }
}

// ------------------------------------------------------------ bytes in

struct In {
    const uint8_t *p;
    size_t n, at;
    bool bad;
    bool take(void *dst, size_t k) {
        // The test k > n - at cannot overflow as at + k could; once bad is set, every later get
        // returns 0.
        if (bad || k > n - at) {
            bad = true;
            return false;
        }
        if (dst) memcpy(dst, p + at, k);
        at += k;
        return true;
    }
    unsigned get8() {
        uint8_t x = 0;
        take(&x, 1);
        return x;
    }
    unsigned get16() {
        unsigned lo = get8();
        return lo | get8() << 8;
    }
    uint32_t get32() {
        uint32_t lo = get16();
        return lo | (uint32_t)get16() << 16;
    }
    uint64_t get64() {
        uint64_t lo = get32();
        return lo | (uint64_t)get32() << 32;
    }
};

// Every entry is checked as it comes in: the file is outside input.
bool entry_sound(const KdRecEntry *e) {
    // Text entries must end in a zero byte because give passes their data on as a C string; trade
    // lines need side 0 or 1 and a count that is not negative.
    if (e->kind < 1 || e->kind >= KD_REC_KIND_COUNT) return false;
    if (e->kind == KD_REC_ACT && (e->a < 1 || e->a >= KD_V_COUNT)) return false;
    if ((e->kind == KD_REC_SAY || e->kind == KD_REC_HERO) && e->data[KD_REC_TEXT - 1] != 0) return false;
    if (e->kind == KD_REC_TRADE_LINE && (e->a > 1 || e->c < 0)) return false;
    if (e->kind == KD_REC_CLOCK && e->c < 0) return false;
    return true;
}

KdRecord *get_record(In &in) {
    if (in.get8() != REC_FORMAT || in.bad) return nullptr;
    uint32_t seed = in.get32();
    unsigned partial = in.get8();
    uint32_t count = in.get32();
    if (in.bad || count > KD_REC_MAX || partial > 1) return nullptr;
    // Each entry takes at least nine bytes: a count the chunk cannot hold is a lie.
    if ((uint64_t)count * 9 > in.n - in.at) return nullptr;
    // The block is zeroed, so payload bytes that were trimmed read back as zero.
    KdRecord *r = (KdRecord *)calloc(1, sizeof(KdRecord));
    if (!r) return nullptr;
    r->seed = seed;
    r->partial = (uint8_t)partial;
    for (uint32_t i = 0; i < count; i++) {
        KdRecEntry *e = &r->e[i];
        e->kind = (uint8_t)in.get8();
        e->a = (uint8_t)in.get8();
        e->b = (uint16_t)in.get16();
        e->c = (int32_t)in.get32();
        unsigned n = in.get8();
        // One unsound entry throws away the whole recording; count is only set once every entry is
        // in.
        if (n > KD_REC_TEXT || !in.take(e->data, n) || !entry_sound(e)) {
            free(r);
            return nullptr;
        }
    }
    r->count = count;
    return r;
}

// The chunks of a file after its 12-byte header; false when one runs past the end.
template <class F>
bool each_chunk(const uint8_t *bytes, size_t len, F fn) {
    // Each chunk is a 4-byte tag and a little-endian 32-bit length, then the body. When fn returns
    // false the walk stops but still returns true, so callers keep their own failure flag.
    size_t at = 12;
    while (at < len) {
        if (len - at < 8) return false;
        const uint8_t *h = bytes + at;
        size_t size = (size_t)h[4] | (size_t)h[5] << 8 | (size_t)h[6] << 16 | (size_t)h[7] << 24;
        at += 8;
        if (size > len - at) return false;
        if (!fn(h, bytes + at, size)) return true;
        at += size;
    }
    return true;
}

// What the fingerprint leaves out.
bool unmarked(const uint8_t *tag) { return !memcmp(tag, "LOGS", 4) || !memcmp(tag, "JRNY", 4); }

}  // namespace

// ------------------------------------------------------------ marks and lines

bool kd_journey_mark(const Game *g, KdStateMark *out) {
    // Hashes the 12-byte header, then the tag, length and body of each kept chunk; len counts the
    // bytes hashed, starting at 12.
    if (!g || !out) return false;
    KdBuf b = {};
    if (!kd_save_to_buf(g, &b)) return false;
    uint64_t h = kd_record_hash(b.data, 12);
    uint32_t n = 12;
    each_chunk(b.data, b.len, [&](const uint8_t *tag, const uint8_t *p, size_t size) {
        if (unmarked(tag)) return true;
        h = kd_record_hash(tag, 8, h);
        h = kd_record_hash(p, size, h);
        n += (uint32_t)(8 + size);
        return true;
    });
    kd_buf_free(&b);
    out->hash = h;
    out->len = n;
    return true;
}

void kd_journey_dump_line(const Game *g, char *buf, size_t size) {
    if (!buf || !size) return;
    buf[0] = 0;
    if (!g) return;
    const Entity *l = kd_game_leader(g);
    // Each field is -1 when there is no leader; the screen field is always 0.
    int map = -1, x = -1, y = -1, hp = -1;
    if (l) {
        map = l->map;
        x = kd_pos_x(l->pos);
        y = kd_pos_y(l->pos);
        hp = l->hp;
    }
    snprintf(buf, size, "-- turn %u  day %d %02d:%02d  map %d  pos %d,%d  hp %d  combat %d  screen %d", g->turn,
             kd_time_day(g), kd_time_hour(g), kd_time_minute(g), map, x, y, hp, (int)g->party.combat, 0);
}

// ------------------------------------------------------------ the save chunk

bool kd_journey_put_chunk(const Game *g, KdBuf *out) {
    // Having no recording is not an error: nothing is written and true is returned.
    if (!g || !g->record || !out) return true;
    Out o = {out, false};
    size_t at = o.open("JRNY");
    put_record(o, g->record);
    o.close(at);
    return !o.bad;
}

void kd_journey_take_chunk(const uint8_t *bytes, size_t len, Game *g) {
    if (!bytes || !g) return;
    KdRecord *found = nullptr;
    // The last JRNY chunk decides; when it cannot be read, the game keeps its current recording.
    each_chunk(bytes, len, [&](const uint8_t *tag, const uint8_t *p, size_t size) {
        if (memcmp(tag, "JRNY", 4)) return true;
        In in = {p, size, 0, false};
        free(found);
        found = get_record(in);
        return true;
    });
    if (!found) return;
    // The game's recording is stopped before the one that was read takes its place.
    kd_record_stop(g);
    g->record = found;
}

void kd_journey_save_point(Game *g) {
    if (!kd_record_on(g)) return;
    KdStateMark m;
    if (!kd_journey_mark(g, &m)) return;
    KdRecEntry e = {};
    e.kind = KD_REC_SAVE;
    // c holds the fingerprint's length and data[0..7] its hash, low byte first; give decodes it
    // the same way.
    e.c = (int32_t)m.len;
    for (int i = 0; i < 8; i++) e.data[i] = (uint8_t)(m.hash >> (8 * i));
    kd_record_put(g, &e, 1);
}

// ------------------------------------------------------------ journey files

void kd_journey_free(KdJourney *j) {
    if (!j) return;
    // The journey is left empty, so a second call only frees null.
    free(j->rec);
    *j = KdJourney{};
}

bool kd_journey_from_bytes(const uint8_t *bytes, size_t len, KdJourney *j, char *err, size_t err_size) {
    if (!j) return false;
    *j = KdJourney{};
    if (!bytes || len < 12) {
        // With no bytes or fewer than 12, a length of 0 reads as cut short and any other length as
        // not a journey.
        set_err(err, err_size, len >= 1 ? KD_JOURNEY_ERR_NOT_JOURNEY : KD_JOURNEY_ERR_CUT_SHORT);
        return false;
    }
    bool save = !memcmp(bytes, kd_save_magic, KD_SAVE_MAGIC_LEN);
    if (!save && memcmp(bytes, kd_journey_magic, sizeof kd_journey_magic)) {
        set_err(err, err_size, KD_JOURNEY_ERR_NOT_JOURNEY);
        return false;
    }
    uint32_t version = (uint32_t)bytes[8] | (uint32_t)bytes[9] << 8 | (uint32_t)bytes[10] << 16 |
                       (uint32_t)bytes[11] << 24;
    // The version must match exactly; any other is called damaged.
    if (version != (save ? (uint32_t)KD_SAVE_VERSION : (uint32_t)KD_JOURNEY_VERSION)) {
        set_err(err, err_size, KD_JOURNEY_ERR_DAMAGED);
        return false;
    }
    if (save) {
        // A save: its recording, and its own state as the end.
        Game *g = kd_save_from_buf(bytes, len, err, err_size);
        if (!g) return false;
        if (!g->record) {
            kd_game_free(g);
            set_err(err, err_size, KD_JOURNEY_ERR_NO_RECORDING);
            return false;
        }
        j->rec = g->record;
        g->record = nullptr;
        j->ended = kd_journey_mark(g, &j->end);
        kd_journey_dump_line(g, j->dump, sizeof j->dump);
        kd_game_free(g);
        return true;
    }
    // Chunks other than JRNY, ENDS and SOAK are skipped, and the first damaged one stops the walk.
    // A later JRNY replaces an earlier one.
    bool damaged = false, seen_end = false;
    bool whole = each_chunk(bytes, len, [&](const uint8_t *tag, const uint8_t *p, size_t size) {
        In in = {p, size, 0, false};
        if (!memcmp(tag, "JRNY", 4)) {
            free(j->rec);
            j->rec = get_record(in);
            if (!j->rec) damaged = true;
        } else if (!memcmp(tag, "ENDS", 4)) {
            j->end.hash = in.get64();
            j->end.len = in.get32();
            unsigned n = in.get8();
            // n must leave room for the closing zero in dump.
            if (n >= sizeof j->dump || !in.take(j->dump, n)) damaged = true;
            else j->dump[n] = 0;
            seen_end = !damaged;
        } else if (!memcmp(tag, "SOAK", 4)) {
            j->soak_seed = in.get32();
            j->soak_actions = (int32_t)in.get32();
            // A soak needs a positive action count.
            j->soak = !in.bad && j->soak_actions > 0;
            if (!j->soak) damaged = true;
        }
        return !damaged;
    });
    j->ended = seen_end;
    const char *why = nullptr;
    // A chunk running past the end outranks damage, and a file needs at least a recording or a
    // soak.
    if (!whole) why = KD_JOURNEY_ERR_CUT_SHORT;
    else if (damaged || (!j->rec && !j->soak)) why = KD_JOURNEY_ERR_DAMAGED;
    if (why) {
        kd_journey_free(j);
        set_err(err, err_size, why);
        return false;
    }
    return true;
}

bool kd_journey_read_file(const char *path, KdJourney *j, char *err, size_t err_size) {
    if (j) *j = KdJourney{};
    size_t len = 0;
    int why = 0;
    uint8_t *bytes = path ? kd_disk_read(path, FILE_MAX, &len, &why) : nullptr;
    if (!bytes) {
        // An empty file reads as cut short; every other read failure, a file over FILE_MAX
        // included, reads as unreadable.
        set_err(err, err_size, why == KD_DISK_EMPTY ? KD_JOURNEY_ERR_CUT_SHORT : KD_JOURNEY_ERR_UNREADABLE);
        return false;
    }
    bool ok = kd_journey_from_bytes(bytes, len, j, err, err_size);
    kd_disk_free(bytes);
    return ok;
}

namespace {

// The bytes are written in full and synced under path.tmp, then renamed over path, so the old file
// stays whole until the rename; the temporary file is removed on failure.
bool write_through_tmp(const char *path, const KdBuf &b) {
    char tmp[1100];
    if (!path || snprintf(tmp, sizeof tmp, "%s.tmp", path) >= (int)sizeof tmp) return false;
    if (!kd_disk_write_synced(tmp, b.data, b.len)) {
        kd_disk_remove(tmp);
        return false;
    }
    if (!kd_disk_rename(tmp, path)) {
        kd_disk_remove(tmp);
        return false;
    }
    return true;
}

void put_header(Out &o) {
    o.raw(kd_journey_magic, sizeof kd_journey_magic);
    o.put32(KD_JOURNEY_VERSION);
}

}  // namespace

bool kd_journey_write_file(const Game *g, const char *path, char *err, size_t err_size) {
    if (!g || !g->record) {
        set_err(err, err_size, KD_JOURNEY_ERR_NO_RECORDING);
        return false;
    }
    KdStateMark m;
    // The fingerprint is taken before the file is built; KD_SAVE_ERR_PREPARE below means building
    // the bytes failed, KD_SAVE_ERR_WRITE that the disk did.
    if (!kd_journey_mark(g, &m)) {
        set_err(err, err_size, KD_SAVE_ERR_PREPARE);
        return false;
    }
    char line[KD_JOURNEY_DUMP_MAX];
    kd_journey_dump_line(g, line, sizeof line);
    KdBuf b = {};
    Out o = {&b, false};
    put_header(o);
    size_t at = o.open("JRNY");
    put_record(o, g->record);
    o.close(at);
    at = o.open("ENDS");
    o.put64(m.hash);
    o.put32(m.len);
    size_t n = strlen(line);
    o.put8((unsigned)n);
    o.raw(line, n);
    o.close(at);
    bool ok = !o.bad && write_through_tmp(path, b);
    kd_buf_free(&b);
    if (!ok) set_err(err, err_size, o.bad ? KD_SAVE_ERR_PREPARE : KD_SAVE_ERR_WRITE);
    return ok;
}

bool kd_journey_write_soak(uint32_t seed, long actions, const char *path) {
    // actions must lie between 1 and 0x7fffffff so that it reads back as a positive int32, as
    // kd_journey_from_bytes requires.
    if (actions <= 0 || actions > 0x7fffffffL) return false;
    KdBuf b = {};
    Out o = {&b, false};
    put_header(o);
    size_t at = o.open("SOAK");
    o.put32(seed);
    o.put32((uint32_t)actions);
    o.close(at);
    bool ok = !o.bad && write_through_tmp(path, b);
    kd_buf_free(&b);
    return ok;
}

bool kd_journey_path(const char *quick_path, char *buf, size_t size) {
    if (!quick_path || !quick_path[0] || !buf || !size) return false;
    const char *cut = nullptr;
    for (const char *p = quick_path; *p; p++)
        if (*p == '/' || *p == '\\') cut = p;
    // The journey sits in the quick save's folder: "saves/quick.kds" gives "saves/journey.kdj",
    // and a bare name gives "journey.kdj". The result is false when buf is too small.
    size_t folder = cut ? (size_t)(cut - quick_path) + 1 : 0;
    int n = snprintf(buf, size, "%.*s%s", (int)folder, quick_path, kd_journey_file);
    return n > 0 && (size_t)n < size;
}

// ------------------------------------------------------------ the replay

bool kd_replay_start(KdReplay *r, const KdJourney *j) {
    if (!r) return false;
    *r = KdReplay{};
    if (!j || !j->rec) return false;
    r->j = j;
    // A new game starts from the recorded seed; r->j points into j, which must outlive the replay.
    r->g = kd_game_new(j->rec->seed);
    if (!r->g) return false;
    // The replayed game records too: its saves then hold the same journey.
    kd_record_start(r->g);
    return true;
}

namespace {

bool differs(KdReplay *r, const char *what) {
    char since[48];
    // The reason names the action count and the last SAVE entry that matched; false is returned so
    // give can pass it straight on.
    if (r->last_good) snprintf(since, sizeof since, "after action %u", r->last_good);
    else snprintf(since, sizeof since, "the start");
    snprintf(r->why, sizeof r->why, "the journey went otherwise by action %u: %s (the last state that agreed: %s)",
             r->actions, what, since);
    return false;
}

// One command, given to the game as it was given the first time.
bool give(KdReplay *r, const KdRecEntry *e) {
    Game *g = r->g;
    switch (e->kind) {
    case KD_REC_ACT: {
        Action a;
        if (!kd_record_to_action(e, &a)) return differs(r, "an action the game does not know");
        // Only actions are counted; the messages and last_good use this count.
        r->actions++;
        kd_game_act(g, &a);
        return true;
    }
    case KD_REC_SAY: kd_talk_say(g, (const char *)e->data); return true;
    case KD_REC_END_TALK: kd_talk_end(g); return true;
    case KD_REC_COMBAT: kd_game_toggle_combat(g); return true;
    case KD_REC_SOLO: kd_party_set_solo(g, e->c); return true;
    case KD_REC_TACTIC: kd_party_set_tactic(g, kd_entity_get(g, e->b), e->a); return true;
    case KD_REC_ATTR: kd_game_spend_attr_point(g, e->b, e->a); return true;
    case KD_REC_TRADE_LINE: {
        // Trade lines gather per side until a KD_REC_TRADE entry spends and clears them; a count
        // above 0xffff is clamped to 0xffff.
        int side = e->a ? 1 : 0;
        if (r->trade_n[side] >= KD_TRADE_LINES_MAX) return differs(r, "a trade of more lines than a pack holds");
        r->trade[side][r->trade_n[side]++] = InvSlot{e->b, (uint16_t)(e->c > 0xffff ? 0xffff : e->c)};
        return true;
    }
    case KD_REC_TRADE: {
        Entity *trader = kd_entity_get(g, e->b), *buyer = kd_entity_get(g, (kd_eid)e->c);
        kd_barter_trade(g, trader, buyer, r->trade[0], r->trade_n[0], r->trade[1], r->trade_n[1]);
        r->trade_n[0] = r->trade_n[1] = 0;
        return true;
    }
    case KD_REC_PLACE: {
        const MapInstance *m = kd_game_map_at(g, e->a);
        int x = kd_pos_x((kd_pos)e->c), y = kd_pos_y((kd_pos)e->c);
        // The position is checked against the map before the party is moved.
        if (!m || x < 0 || y < 0 || x >= m->w || y >= m->h) return differs(r, "the party set down off the map");
        kd_move_party(g, e->a, x, y);
        return true;
    }
    case KD_REC_CLOCK:
        // CLOCK and SAVE entries are put into the replay's own recording here.
        kd_record_put(g, e, 1);
        g->minutes = (uint32_t)e->c;
        kd_game_update_sight(g);
        return true;
    case KD_REC_HERO: kd_game_set_hero(g, e->a != 0, (const char *)e->data); return true;
    case KD_REC_SAVE: {
        KdStateMark m;
        if (!kd_journey_mark(g, &m)) return differs(r, "the state could not be taken");
        uint64_t want = 0;
        for (int i = 0; i < 8; i++) want |= (uint64_t)e->data[i] << (8 * i);
        // The entry is recorded before the comparison, so the replay's recording holds even an
        // entry that differs.
        kd_record_put(g, e, 1);
        if (m.hash != want || m.len != (uint32_t)e->c) {
            char what[96];
            snprintf(what, sizeof what, "the state saved then (%u bytes) is not the state replayed (%u bytes)",
                     (unsigned)e->c, m.len);
            return differs(r, what);
        }
        r->saves++;
        // A match becomes the last state known to agree.
        r->last_good = r->actions;
        return true;
    }
    default: return differs(r, "a command the game does not know");
    }
}

}  // namespace

int kd_replay_step(KdReplay *r) {
    if (!r || !r->g || !r->j || !r->j->rec) return KD_REPLAY_DONE;
    if (r->next >= r->j->rec->count) return KD_REPLAY_DONE;
    // next advances before the entry is given, so an entry that differs is not given again.
    const KdRecEntry *e = &r->j->rec->e[r->next++];
    return give(r, e) ? KD_REPLAY_STEP : KD_REPLAY_DIFFERS;
}

bool kd_replay_end_ok(KdReplay *r) {
    if (!r || !r->g || !r->j) return false;
    // Without an end mark, or with a partial recording, there is nothing to compare, so the end
    // counts as agreeing.
    if (!r->j->ended || r->j->rec->partial) return true;
    KdStateMark m;
    if (!kd_journey_mark(r->g, &m)) return differs(r, "the state could not be taken");
    if (m.hash == r->j->end.hash && m.len == r->j->end.len) return true;
    return differs(r, "the journey's end is not the end replayed");
}

void kd_replay_stop(KdReplay *r) {
    if (!r) return;
    // Only the game is freed; the journey stays the caller's. With g null, later steps return
    // KD_REPLAY_DONE.
    kd_game_free(r->g);
    r->g = nullptr;
}
