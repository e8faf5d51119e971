/*
 * Implements the game record's core services: a fixed table of beings addressed by id, their
 * status bits and movement, the party's marching order, map lookup, the one-shot UI request, and
 * the story's flag and standing stores. Beings live in g->ents by id: slot 0 is never handed out,
 * kind 0 marks a free slot, and ent_count is a high-water mark that bounds every scan. The party
 * stores ids, and the leader's map is taken as the current map. Removing a being clears every
 * stored id that names it, so no lookup turns up a reused slot.
 */
#include "kd_game.h"
#include "kd_record.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Same order as the direction enum; north is dy -1, so y grows southward.
const int kd_dir_dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int kd_dir_dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

void kd_assert_fail(const char *what, const char *file, int line) {
    fprintf(stderr, "%s:%d: broken caller: %s\n", file, line, what);
    abort();
}

int kd_dir_from_delta(int dx, int dy) {
    // Each delta is cut to its sign, so (5,-2) becomes (1,-1) and gives NE; (0,0) matches no entry
    // and falls back to south.
    int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    for (int d = 0; d < 8; d++)
        if (kd_dir_dx[d] == sx && kd_dir_dy[d] == sy) return d;
    return KD_DIR_S;
}

const char *const kd_status_names[KD_STATUS_COUNT] = {
    "poisoned", "sick", "bleeding", "burning", "asleep", "stunned", "snared", "frightened",
    "calmed", "withered", "warded", "frenzied", "hungry", "starving", "fallen",
};

// ---------------------------------------------------------------- entities

Entity *kd_entity_get(Game *g, kd_eid id) {
    // Id 0, out-of-range ids and free slots (kind 0) all give null.
    if (!g || id < 1 || id >= KD_MAX_ENTS) return nullptr;
    Entity *e = &g->ents[id];
    return e->kind ? e : nullptr;
}

const Entity *kd_entity_get(const Game *g, kd_eid id) {
    return kd_entity_get(const_cast<Game *>(g), id);
}

kd_eid kd_entity_id(const Game *g, const Entity *e) {
    // Only a pointer into slots 1..KD_MAX_ENTS-1 maps back to an id, namely its index.
    if (!g || !e || e < g->ents + 1 || e >= g->ents + KD_MAX_ENTS) return KD_EID_NONE;
    return (kd_eid)(e - g->ents);
}

kd_eid kd_entity_alloc(Game *g) {
    if (!g) return KD_EID_NONE;
    // First fit from slot 1. ent_count is raised past the highest slot ever taken and never
    // lowered on removal, so scans up to ent_count still reach every live being.
    for (int id = 1; id < KD_MAX_ENTS; id++) {
        Entity *e = &g->ents[id];
        if (e->kind) continue;
        memset(e, 0, sizeof *e);
        // Marked used as a person until the caller says what it is.
        e->kind = KD_ENT_PERSON;
        if (id >= g->ent_count) g->ent_count = id + 1;
        return (kd_eid)id;
    }
    return KD_EID_NONE;
}

void kd_entity_remove(Game *g, kd_eid id) {
    Entity *e = kd_entity_get(g, id);
    if (!e) return;
    // Must run before the memset: it clears KD_EF_PARTY through kd_entity_get, which finds the
    // being only while kind is still set.
    kd_party_remove_member(g, id);
    // Nothing may go on naming a being that is gone.
    if (g->fire_target == id) g->fire_target = KD_EID_NONE;
    if (g->ui_who == id) {
        g->ui_who = KD_EID_NONE;
        g->ui_request = KD_UIREQ_NONE;
    }
    if (g->talk.npc == id) g->talk.npc = KD_EID_NONE;
    if (g->talk.speaker == id) g->talk.speaker = KD_EID_NONE;
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind && g->ents[i].target == id) g->ents[i].target = KD_EID_NONE;
    memset(e, 0, sizeof *e);
}

kd_eid kd_entity_at(const Game *g, int map, int x, int y) {
    if (!g) return KD_EID_NONE;
    kd_pos p = kd_pos_make(x, y);
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (!e->kind || e->map != map || e->pos != p) continue;
        // Dead or hidden beings are passed over, so the first visible living one on the tile is
        // returned.
        if (e->flags & (KD_EF_DEAD | KD_EF_HIDDEN)) continue;
        return (kd_eid)i;
    }
    return KD_EID_NONE;
}

kd_eid kd_entity_find_npc(const Game *g, int npc) {
    if (!g || npc <= 0) return KD_EID_NONE;
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind && g->ents[i].npc == npc) return (kd_eid)i;
    return KD_EID_NONE;
}

bool kd_entity_can_act(const Entity *e) {
    if (!e || !e->kind || (e->flags & KD_EF_DEAD)) return false;
    const uint32_t down = KD_ST_BIT(KD_ST_ASLEEP) | KD_ST_BIT(KD_ST_STUNNED) | KD_ST_BIT(KD_ST_FALLEN);
    return (e->status & down) == 0;
}

int kd_entity_hp_max(const Entity *e) {
    if (!e) return 0;
    // Reads the raw Might, not kd_entity_attr: Might 12 at level 3 gives 8 + 24 + 12 = 44.
    return 8 + 2 * e->attr[KD_ATTR_MIGHT] + 4 * e->level;
}

uint32_t kd_entity_xp_needed(int level) {
    if (level <= 1) return 0;
    // Level 2 needs 100, level 3 needs 300, level 5 needs 1000; level 1 and below need none.
    return 50u * (uint32_t)level * (uint32_t)(level - 1);
}

int kd_entity_attr(const Entity *e, int a) {
    // An unknown attribute reads as 1. Sickness and withering stack and the result never drops
    // below 1: Might 4, sick and withered, gives 4 - 2 - 4 = -2, read as 1.
    if (!e || a < 0 || a > 2) return 1;
    int v = e->attr[a];
    if (a == KD_ATTR_MIGHT && (e->status & KD_ST_BIT(KD_ST_SICK))) v -= 2;
    if ((a == KD_ATTR_MIGHT || a == KD_ATTR_GRACE) && (e->status & KD_ST_BIT(KD_ST_WITHERED))) v -= 4;
    return v < 1 ? 1 : v;
}

void kd_entity_add_status(Entity *e, int s, int turns) {
    if (!e || s < 0 || s >= KD_STATUS_COUNT) return;
    bool had = (e->status & KD_ST_BIT(s)) != 0;
    e->status |= KD_ST_BIT(s);
    // Zero or negative turns make the status lasting (a count of 0), even over a timed one already
    // held.
    if (turns <= 0) {
        e->status_turns[s] = 0;
        return;
    }
    // Capped so the count fits the 16-bit field.
    if (turns > 65535) turns = 65535;
    if (!had) {
        e->status_turns[s] = (uint16_t)turns;
        return;
    }
    if (e->status_turns[s] == 0) return;  // lasting stays lasting
    // A timed status re-added keeps the longer time: 3 left plus 5 gives 5, plus 2 stays 3.
    if (turns > e->status_turns[s]) e->status_turns[s] = (uint16_t)turns;
}

void kd_entity_clear_status(Entity *e, int s) {
    if (!e || s < 0 || s >= KD_STATUS_COUNT) return;
    e->status &= ~KD_ST_BIT(s);
    e->status_turns[s] = 0;
}

bool kd_entity_has_status(const Entity *e, int s) {
    if (!e || s < 0 || s >= KD_STATUS_COUNT) return false;
    return (e->status & KD_ST_BIT(s)) != 0;
}

void kd_entity_place(Game *g, Entity *e, kd_pos pos) {
    KD_ASSERT(g && e);
    // Facing changes only on a real move. Several steps in one act keep the anchor until the being
    // strays more than 2 tiles from it; the first step of a new act anchors it where it stood.
    if (pos != e->pos) e->facing = (uint8_t)kd_dir_from_delta(kd_pos_x(pos) - kd_pos_x(e->pos), kd_pos_y(pos) - kd_pos_y(e->pos));
    if (e->move_stamp == g->act_count) {
        if (kd_dist(e->anchor, pos) > 2) e->anchor = e->pos;
    } else {
        e->anchor = e->pos;
    }
    e->prev = e->pos;
    e->pos = pos;
    e->move_stamp = g->act_count;
}

// ---------------------------------------------------------------- party

Entity *kd_game_leader(Game *g) {
    // A leader index at or past count gives null, as an empty party does.
    if (!g || g->party.count == 0 || g->party.leader >= g->party.count) return nullptr;
    return kd_entity_get(g, g->party.member[g->party.leader]);
}

const Entity *kd_game_leader(const Game *g) { return kd_game_leader(const_cast<Game *>(g)); }

Entity *kd_game_actor(Game *g) {
    if (!g) return nullptr;
    // In combat the acting member is used while that being still exists; otherwise the leader.
    if (g->party.combat && g->party.acting < g->party.count) {
        Entity *e = kd_entity_get(g, g->party.member[g->party.acting]);
        if (e) return e;
    }
    return kd_game_leader(g);
}

MapInstance *kd_game_map_at(Game *g, int index) {
    if (!g || index < 0 || index >= g->world.count) return nullptr;
    return &g->world.maps[index];
}

const MapInstance *kd_game_map_at(const Game *g, int index) { return kd_game_map_at(const_cast<Game *>(g), index); }

MapInstance *kd_game_map(Game *g) {
    Entity *l = kd_game_leader(g);
    // With no leader, map 0 is used.
    return kd_game_map_at(g, l ? l->map : 0);
}

const MapInstance *kd_game_map(const Game *g) { return kd_game_map(const_cast<Game *>(g)); }

bool kd_game_is_party(const Game *g, kd_eid id) {
    if (!g || id == KD_EID_NONE) return false;
    for (int i = 0; i < g->party.count && i < KD_MAX_PARTY; i++)
        if (g->party.member[i] == id) return true;
    return false;
}

// Hands the pending request out once and clears it, so the next call returns none.
int kd_game_ui_request_take(Game *g, kd_eid *who) {
    if (!g) return KD_UIREQ_NONE;
    int req = g->ui_request;
    if (who) *who = g->ui_who;
    g->ui_request = KD_UIREQ_NONE;
    g->ui_who = KD_EID_NONE;
    return req;
}

bool kd_party_add(Game *g, kd_eid id) {
    Entity *e = kd_entity_get(g, id);
    // Refused for a missing being, a full party or an existing member; joining makes the being
    // friendly and resets its AI state.
    if (!e || g->party.count >= KD_MAX_PARTY || kd_game_is_party(g, id)) return false;
    g->party.member[g->party.count++] = id;
    e->flags |= KD_EF_PARTY;
    e->attitude = KD_ATT_FRIENDLY;
    e->ai_state = 0;
    return true;
}

bool kd_party_remove_member(Game *g, kd_eid id) {
    if (!g) return false;
    Party *p = &g->party;
    int idx = -1;
    for (int i = 0; i < p->count; i++)
        if (p->member[i] == id) idx = i;
    if (idx < 0) return false;
    // Later members shift down one, keeping the marching order.
    for (int i = idx; i + 1 < p->count; i++) p->member[i] = p->member[i + 1];
    p->count--;
    p->member[p->count] = KD_EID_NONE;
    Entity *e = kd_entity_get(g, id);
    if (e) e->flags &= (uint16_t)~KD_EF_PARTY;
    // Keeps the leader index on the same being: with A B C led by C (2), removing A leaves C at 1;
    // removing C itself moves the lead to the new last member, 1.
    if ((idx < p->leader || p->leader >= p->count) && p->leader > 0) p->leader--;
    if (p->acting >= p->count) p->acting = 0;
    return true;
}

// ---------------------------------------------------------------- lifecycle

void kd_game_free(Game *g) {
    if (!g) return;
    // The recording is stopped before free(g), since g holds the only pointer to it.
    kd_world_free(&g->world);
    kd_record_stop(g);
    free(g);
}

void kd_world_free(World *world) {
    if (!world) return;
    // Every map slot is released, not only the first count, then the world is zeroed.
    for (int i = 0; i < KD_MAX_WORLD_MAPS; i++) kd_map_release(&world->maps[i]);
    memset(world, 0, sizeof *world);
}

// ------------------------------------------------------------ story stores
// Flags and standing are plain stores of the game record: the rules, the
// skills and the story all read and write them through these.

bool kd_flag(const Game *g, int flag) {
    if (!g || flag < 1 || flag >= KD_MAX_FLAGS) return false;
    // Flag 10 is bit 2 of byte 1; flag 0 and flags from 1024 up read false and are ignored on set.
    return (g->flags[flag >> 3] >> (flag & 7)) & 1;
}

void kd_flag_set(Game *g, int flag, bool on) {
    if (!g || flag < 1 || flag >= KD_MAX_FLAGS) return;
    uint8_t bit = (uint8_t)(1u << (flag & 7));
    if (on)
        g->flags[flag >> 3] |= bit;
    else
        g->flags[flag >> 3] &= (uint8_t)~bit;
}

int kd_reputation(const Game *g, int people) {
    if (!g || people < 1 || people >= KD_MAX_PEOPLES) return 0;
    return g->reputation[people];
}

void kd_reputation_add(Game *g, int people, int delta) {
    if (!g || people < 1 || people >= KD_MAX_PEOPLES) return;
    // The change is bounded first, so no sum can overflow on its way to the clamp.
    g->reputation[people] = (int8_t)kd_clamp(g->reputation[people] + kd_clamp(delta, -200, 200), -100, 100);
}
