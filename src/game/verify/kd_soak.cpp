#include "rules/kd_growth.h"
#include "skills/kd_skills.h"
#include "skills/kd_rites.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "story/kd_story.h"
#include "story/kd_talk.h"
#include "content/kd_story_data.h"
#include "story/kd_quest.h"
#include "kd_soak.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_items.h"
#include "rules/kd_action.h"
#include "rules/kd_party.h"
#include "content/kd_world.h"
#include "rules/kd_newgame.h"
#include "content/kd_creatures.h"
#include "content/kd_people.h"
#include "persist/kd_journey.h"
#include "persist/kd_save.h"
#include <cstdio>
#include <cstring>

namespace {

// What no sequence of actions may bring about in the party beyond its size
// and leader: members fall, they never die; each is in the marching order
// once and knows it, and nobody else thinks it belongs; whenever the player
// is asked, the one who leads is on its feet.
template <class Bad> void party_invariants(const Game *g, Bad bad) {
    const Party *p = &g->party;
    if (p->acting >= p->count) bad("acting index", p->acting, p->count);
    for (int i = 0; i < p->count; i++) {
        const Entity *m = kd_entity_get(g, p->member[i]);
        if (!m || !m->kind || !(m->flags & KD_EF_PARTY)) {
            bad("member not marked as one", p->member[i], i);
            continue;
        }
        for (int j = 0; j < i; j++)
            if (p->member[j] == p->member[i]) bad("member twice in the order", p->member[i], j);
        if (m->flags & KD_EF_DEAD) bad("dead being in the party", p->member[i], 0);
        if (m->tactic >= KD_TAC_COUNT) bad("member with no tactic", p->member[i], m->tactic);
        if (kd_entity_has_status(m, KD_ST_FALLEN) && m->hp != 0) bad("fallen member with hit points", p->member[i], m->hp);
    }
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind && (g->ents[i].flags & KD_EF_PARTY) && !kd_game_is_party(g, (kd_eid)i))
            bad("party mark outside the party", i, 0);
    const Entity *lead = kd_game_leader(g);
    if (lead && kd_entity_has_status(lead, KD_ST_FALLEN)) bad("fallen leader", p->member[p->leader], 0);
}

}  // namespace

int kd_soak_invariants(const Game *g, KdSoakFail fail, void *user) {
    int n = 0;
    auto bad = [&](const char *msg, int a, int b) {
        n++;
        if (fail) fail(msg, a, b, user);
    };
    const Party *p = &g->party;
    if (p->count == 0 || p->count > KD_MAX_PARTY) {
        bad("party size", p->count, 0);
        return n;
    }
    if (p->leader >= p->count) bad("leader index", p->leader, p->count);
    if (!kd_game_leader(g)) bad("no leader", 0, 0);
    for (int mi = 0; mi < g->world.count; mi++) {
        const MapInstance *m = &g->world.maps[mi];
        if ((long)m->w * m->h > 65536) continue;
        for (int i = 1; i < g->ent_count; i++) {
            const Entity *e = &g->ents[i];
            if (!e->kind || e->map != mi || (e->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
            int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
            if (!kd_map_inside(m, x, y)) {
                bad("being off its map", i, mi);
                continue;
            }
            if (e->hp > e->hp_max || e->hp < 0) bad("hp out of range", i, e->hp);
            for (int j = 1; j < i; j++) {
                const Entity *o = &g->ents[j];
                if (!o->kind || o->map != mi || (o->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
                if (o->pos == e->pos) {
                    bad("two beings on one tile", j, i);
                    break;
                }
            }
            for (int s = 0; s < KD_INV_SLOTS; s++) {
                const InvSlot *sl = &e->inv[s];
                if (sl->item >= KD_I_COUNT) bad("bad item id in pack", i, sl->item);
                if (sl->item && sl->count == 0) bad("empty stack in pack", i, s);
                if (!sl->item && sl->count) bad("count without item", i, s);
            }
            for (int s = 0; s < KD_SLOT_COUNT; s++)
                if (e->equip[s] >= KD_I_COUNT) bad("bad equipped item", i, e->equip[s]);
        }
    }
    for (int s = 0; s < g->ground_count; s++) {
        const GroundStack *gs = &g->ground[s];
        if (!gs->item) continue;
        if (gs->item >= KD_I_COUNT || gs->map >= g->world.count) {
            bad("bad ground stack", s, gs->item);
            continue;
        }
        const MapInstance *m = &g->world.maps[gs->map];
        if (!kd_map_inside(m, kd_pos_x(gs->pos), kd_pos_y(gs->pos))) bad("ground stack off its map", s, gs->map);
    }
    party_invariants(g, bad);
    return n;
}

namespace {

// What the living carry (pack and worn things), one number per slot, -1 for
// the dead and the empty, and what lies on the ground: taken before each
// action so that a death can be checked for lost belongings after it.
struct Holdings {
    int held[KD_MAX_ENTS];
    long ground;
};

int carried(const Entity *e) {
    int n = 0;
    for (const InvSlot &s : e->inv)
        if (s.item) n += s.count;
    for (uint16_t w : e->equip)
        if (w) n++;
    return n;
}

long ground_total(const Game *g) {
    long n = 0;
    for (int s = 0; s < g->ground_count; s++)
        if (g->ground[s].item) n += g->ground[s].count;
    return n;
}

void holdings_take(const Game *g, Holdings *h) {
    for (int i = 0; i < KD_MAX_ENTS; i++) {
        const Entity *e = &g->ents[i];
        h->held[i] = i < g->ent_count && e->kind && !(e->flags & KD_EF_DEAD) ? carried(e) : -1;
    }
    h->ground = ground_total(g);
}

// Whatever those who died in this action carried is on the ground now. Only
// taking things off the ground lowers what lies there, so a get is not judged.
void deaths_check(const Game *g, const Holdings *h, int verb, KdSoakFail fail, void *user) {
    long freed = 0;
    int who = 0;
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (h->held[i] < 0 || !e->kind || !(e->flags & KD_EF_DEAD)) continue;
        freed += h->held[i];
        who = i;
        if (carried(e)) fail("dead being keeps its things", i, carried(e), user);
    }
    long gained = ground_total(g) - h->ground;
    if (who && verb != KD_V_GET && gained < freed) fail("things lost at a death", who, (int)(freed - gained), user);
}

struct SoakRun {
    KdSink sink;
    void *user;
    long action;
    int failures;
    const Game *g;
    long first_failure;  // the action the first failure came at
};

// The first time two beings share a tile, who they are and what the log said.
void describe_crowding(const SoakRun *r, int a, int b) {
    const Entity *x = kd_entity_get(r->g, (kd_eid)a), *y = kd_entity_get(r->g, (kd_eid)b);
    if (!x || !y) return;
    char nx[KD_NAME_MAX + 8], ny[KD_NAME_MAX + 8], buf[256];
    kd_entity_name(x, nx, sizeof nx);
    kd_entity_name(y, ny, sizeof ny);
    snprintf(buf, sizeof buf, "   %s (%d) and %s (%d) at %d:%d,%d; flags %x / %x", nx, x->kind, ny, y->kind, x->map,
             kd_pos_x(x->pos), kd_pos_y(x->pos), x->flags, y->flags);
    r->sink(buf, r->user);
    for (int i = 5; i >= 0; i--) {
        const LogLine *l = kd_log_line(r->g, i);
        if (l) r->sink(l->text, r->user);
    }
}

void soak_fail(const char *msg, int a, int b, void *user) {
    SoakRun *r = (SoakRun *)user;
    r->failures++;
    if (r->failures == 1) r->first_failure = r->action;
    if (r->failures > 40 || !r->sink) return;
    char buf[256];
    snprintf(buf, sizeof buf, "SOAK FAIL at action %ld: %s (%d, %d)", r->action, msg, a, b);
    r->sink(buf, r->user);
    if (r->failures == 1 && r->g && !strcmp(msg, "two beings on one tile")) describe_crowding(r, a, b);
}

// The soak's own player, which chooses every action: random, often
// nonsensical, always through the dispatcher. It draws only from its own
// generator and only in the order below, so a run is its seed.
struct Player {
    KdRng rng;
    int dx = 0, dy = -1;  // the direction it keeps walking in
};

// The stagehand: what the player's actions alone seldom bring about, done
// between actions with dice of its own so the player's draws stay as they
// are. It gathers company at the start of a game, changes tactics, sends a
// companion away and takes them back, and every so often carries the party to
// another map.
struct Stagehand {
    KdRng rng;
    kd_eid left = KD_EID_NONE;  // the last companion who left, to take back
};

void random_direction(KdRng *rng, int *dx, int *dy) {
    *dx = kd_rng_range(rng, -1, 1);
    *dy = kd_rng_range(rng, -1, 1);
}

// The soak's hero hears the stone from the start and knows every rite, so
// that its random invokes sometimes sing.
void make_singer(Game *g) {
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    if (!hero) return;
    kd_rite_make_caller(g, hero);
    for (int r = 1; r < KD_RITE_COUNT; r++) hero->rites |= KD_RITE_BIT(r);
}

// Random drops and gifts soon part a singer from its chime-stone and
// offerings; before a song it is handed what the song needs (but the
// Heartglass shard, which only the story gives), so focus and the dice decide.
void stock_singer(Game *g, kd_eid who, int rite) {
    Entity *e = kd_entity_get(g, who);
    const RiteDef *d = kd_rite_def(rite);
    if (!e || !d || !(e->flags & KD_EF_CALLER)) return;
    if (kd_inv_count(e, KD_I_CHIME_STONE) == 0) kd_inv_add(e, KD_I_CHIME_STONE, 1);
    if (d->needs != KD_I_HEARTGLASS_SHARD && kd_inv_count(e, d->needs) == 0) kd_inv_add(e, d->needs, 1);
}

// Company for the road: two or three of those who would join, brought to the
// leader's side and taken in by the party's own rule.
void recruit(Game *g, KdRng *rng) {
    Entity *leader = kd_game_leader(g);
    if (!leader) return;
    int want = kd_rng_range(rng, 2, 3), first = kd_rng_range(rng, 1, KD_N_COUNT - 1);
    for (int k = 0; k < KD_N_COUNT - 1 && g->party.count < 1 + want; k++) {
        int npc = 1 + (first + k) % (KD_N_COUNT - 1);
        const NpcDef *d = kd_npc_def(npc);
        Entity *e = kd_entity_get(g, kd_entity_find_npc(g, npc));
        if (!d || !d->joins || !e || (e->flags & (KD_EF_DEAD | KD_EF_PARTY))) continue;
        kd_pos p;
        if (!kd_map_find_free(g, leader->map, kd_pos_x(leader->pos), kd_pos_y(leader->pos), e, 3, &p)) continue;
        e->map = leader->map;
        kd_entity_place(g, e, p);
        e->prev = e->anchor = p;
        kd_party_join(g, kd_entity_id(g, e));
    }
}

// A fresh game as the soak plays it: its hero a singer, with company.
void ready_game(Game *g, Stagehand *s) {
    make_singer(g);
    recruit(g, &s->rng);
    s->left = KD_EID_NONE;
}

// The party's own changes beyond the player's: tactics, a companion leaving
// and the one who left coming back.
void stir_party(Game *g, Stagehand *s) {
    KdRng *rng = &s->rng;
    Party *party = &g->party;
    if (g->talk.active || party->count < 1) return;
    if (kd_rng_chance(rng, 2)) {
        Entity *m = kd_entity_get(g, party->member[kd_rng_range(rng, 0, party->count - 1)]);
        kd_party_set_tactic(g, m, kd_rng_range(rng, 0, KD_TAC_COUNT - 1));
    }
    if (!s->left && kd_rng_chance(rng, 1) && party->count > 1) {
        kd_eid who = party->member[kd_rng_range(rng, 1, party->count - 1)];
        if (kd_party_leave(g, who)) s->left = who;
    }
    const Entity *back = kd_entity_get(g, s->left), *leader = kd_game_leader(g);
    if (!back || (back->flags & KD_EF_DEAD)) s->left = KD_EID_NONE;
    else if (leader && back->map == leader->map && kd_rng_chance(rng, 5) && kd_party_join(g, s->left))
        s->left = KD_EID_NONE;
}

// One step of the player; returns the verb tried, 0 when none was.
int play_one(Game *g, Player *p) {
    KdRng *rng = &p->rng;
    // An open talk takes the whole step: it is ended now and then, otherwise
    // one of ten words is said, sense or nonsense.
    if (g->talk.active) {
        static const char *const words[10] = {"name", "job", "stone", "shard", "news",
                                              "trade", "join", "bye", "heal", "xyzzy"};
        if (kd_rng_chance(rng, 25)) kd_talk_end(g);
        else kd_talk_say(g, words[kd_rng_range(rng, 0, 9)]);
        return 0;
    }
    const Entity *actor = kd_game_actor(g);
    if (!actor) return 0;
    if (kd_rng_chance(rng, 2)) random_direction(rng, &p->dx, &p->dy);
    int a = kd_rng_range(rng, 0, 99);
    Action act;
    if (a > 54) {
        int v = kd_rng_range(rng, 2, 16);
        // Blows, looks and songs reach farther than hands.
        int d = (v == KD_V_ATTACK || v == KD_V_LOOK || v == KD_V_INVOKE) ? 6 : 1;
        act = kd_action(v);
        int oy = kd_rng_range(rng, -d, d);
        int ox = kd_rng_range(rng, -d, d);
        act.target = kd_pos_make(kd_pos_x(actor->pos) + ox, kd_pos_y(actor->pos) + oy);
        act.slot = (int16_t)kd_rng_range(rng, -1, 23);
        act.ground = (int16_t)(kd_rng_chance(rng, 70) ? -1 : kd_rng_range(rng, 0, g->ground_count - 1));
        act.count = (int16_t)kd_rng_range(rng, 0, 3);
        if (v == KD_V_CRAFT) act.arg = (int16_t)kd_rng_range(rng, 0, 80);
        if (v == KD_V_INVOKE) {
            act.arg = (int16_t)kd_rng_range(rng, 0, 13);
            stock_singer(g, kd_entity_id(g, actor), act.arg);
        }
        if (v == KD_V_REST) act.arg = (int16_t)(kd_rng_chance(rng, 80) ? kd_rng_range(rng, 1, 9) : 100);
        if (v == KD_V_UNEQUIP) act.arg = (int16_t)kd_rng_range(rng, 0, 5);
        // Long rests would swallow the run; most are given up.
        if (v == KD_V_REST && kd_rng_chance(rng, 95)) return 0;
    } else {
        int dx = p->dx, dy = p->dy;
        if ((dx == 0 && dy == 0) || !kd_rng_chance(rng, 70)) random_direction(rng, &dx, &dy);
        act = kd_action_move(dx, dy);
    }
    int verb = act.verb;
    kd_game_act(g, &act);
    if (kd_rng_chance(rng, 3)) kd_game_toggle_combat(g);
    if (kd_rng_chance(rng, 1) && g->party.count > 1) kd_party_set_solo(g, kd_rng_range(rng, -1, g->party.count - 1));
    return verb;
}

// Random steps seldom find a portal: every so often the party is taken, as
// a portal takes it, to a walkable tile of the next map in turn, so that the
// rules of every map are played, not only those of the first.
enum { TRAVEL_EVERY = 500 };

void travel(Game *g, KdRng *rng, int map) {
    const Entity *leader = kd_game_leader(g);
    const MapInstance *m = kd_game_map_at(g, map);
    if (!leader || !m || m->w < 1 || m->h < 1) return;
    for (int tries = 0; tries < 400; tries++) {
        int x = kd_rng_range(rng, 0, m->w - 1), y = kd_rng_range(rng, 0, m->h - 1);
        if (!kd_game_tile_free(g, map, x, y, leader)) continue;
        kd_move_party(g, map, x, y);
        return;
    }
}

// Random play never reaches the end of the story: every so often the
// stagehand brings the journey to its last step (Irrek yielded, the Heart
// sung), sets the party beside the Great Lever and throws it to RIFT, so that
// the ending, the game over and the fresh game after it are played too. Not
// on a save's action: a journey that has ended is not saved.
enum { END_EVERY = 20000, END_AT = 9875 };

void end_journey(Game *g) {
    MapInstance *m = kd_game_map_at(g, KD_MAP_SLUICE_HALLS);
    const Entity *leader = kd_game_leader(g);
    if (!m || !m->object || !leader) return;
    int lx = -1, ly = -1;
    for (int i = 0; i < m->w * m->h && lx < 0; i++)
        if (m->object[i] == KD_O_GREAT_LEVER) lx = i % m->w, ly = i / m->w;
    kd_pos at;
    if (lx < 0 || !kd_map_find_free(g, KD_MAP_SLUICE_HALLS, lx, ly, leader, 2, &at)) return;
    if (g->talk.active) kd_talk_end(g);
    kd_quest_set(g, KD_Q_MAIN, 6);
    kd_flag_set(g, KD_F_HEART_SUNG, true);
    kd_move_party(g, KD_MAP_SLUICE_HALLS, kd_pos_x(at), kd_pos_y(at));
    if (g->party.combat) kd_game_set_combat(g, false);
    // The leader readies the lever, then throws it.
    for (int k = 0; k < 2 && !g->game_over; k++) {
        Action use = kd_action_at(KD_V_USE, kd_pos_make(lx, ly));
        use.actor = g->party.member[g->party.leader];
        kd_game_act(g, &use);
    }
}

// Every 250 actions the game goes through memory: saved, loaded and saved
// again, the two files alike; the loaded game plays on.
Game *save_round_trip(Game *g, SoakRun *r) {
    KdBuf first = {}, second = {};
    if (!kd_save_to_buf(g, &first)) {
        soak_fail("save to memory", 0, 0, r);
        return g;
    }
    char err[128] = "";
    Game *loaded = kd_save_from_buf(first.data, first.len, err, sizeof err);
    if (!loaded) {
        soak_fail("load from memory", 0, 0, r);
        if (r->sink && r->failures <= 40) r->sink(err, r->user);
        kd_buf_free(&first);
        return g;
    }
    bool same = kd_save_to_buf(loaded, &second) && second.len == first.len &&
                memcmp(first.data, second.data, first.len) == 0;
    if (!same) soak_fail("save / load / save differs", (int)first.len, (int)second.len, r);
    kd_buf_free(&first);
    kd_buf_free(&second);
    kd_game_free(g);
    return loaded;
}

Game *new_game(uint32_t seed, void *) { return kd_game_new(seed); }

// A failing run is kept as a journey file: the seed and the actions up to
// the first failure, which --replay plays again to the same failure.
void keep_failure(uint32_t seed, long actions, KdSink sink, void *user) {
    char path[64], line[160];
    snprintf(path, sizeof path, "soak-%u-%ld.kdj", seed, actions);
    if (kd_journey_write_soak(seed, actions, path)) snprintf(line, sizeof line, "soak: the failing run is kept in %s", path);
    else snprintf(line, sizeof line, "soak: the failing run could not be kept in %s", path);
    if (sink) sink(line, user);
}

}  // namespace

int kd_soak_run_with(uint32_t seed, long actions, KdSink sink, void *user, KdSoakNewGame make, void *make_user) {
    kd_skills_install();
    kd_story_install();
    // Only a run of the valley's own games can be played again from its seed.
    bool replayable = !make;
    if (!make) make = new_game;
    SoakRun run = {sink, user, 0, 0, nullptr, 0};
    Game *g = make(seed, make_user);
    if (!g) {
        if (sink) sink("SOAK: could not create the game", user);
        return 1;
    }
    Player player;
    kd_rng_seed(&player.rng, (uint64_t)seed * 7919u + 17u);
    Stagehand hand;
    kd_rng_seed(&hand.rng, (uint64_t)seed * 104729u + 71u);
    ready_game(g, &hand);
    Holdings *holdings = new Holdings;
    int games = 1, visited = 1;
    uint64_t maps_seen = 1ull << (kd_start_map & 63);
    int next_map = 0;
    bool lost = false;
    long n = 1;
    for (; n <= actions; n++) {
        run.action = n;
        if (g->game_over) {
            kd_game_free(g);
            g = make(seed + (uint32_t)games, make_user);
            games++;
            // A run that cannot go on has not shown the invariants hold for
            // the actions it was asked for: it fails, and says why.
            if (!g) {
                lost = true;
                if (sink) sink("SOAK: could not create the game", user);
                break;
            }
            ready_game(g, &hand);
        }
        holdings_take(g, holdings);
        int verb = play_one(g, &player);
        stir_party(g, &hand);
        if (n % END_EVERY == END_AT) end_journey(g);
        kd_eid who;
        kd_game_ui_request_take(g, &who);
        GameEvent events[KD_MAX_EVENTS];
        while (kd_events_take(g, events, KD_MAX_EVENTS) > 0) {
        }
        for (int i = 0; i < g->party.count; i++) {
            Entity *m = kd_entity_get(g, g->party.member[i]);
            if (m && !(m->flags & KD_EF_DEAD) && m->attr_points > 0)
                kd_game_spend_attr_point(g, g->party.member[i], kd_rng_range(&player.rng, 0, 2));
        }
        run.g = g;
        kd_soak_invariants(g, soak_fail, &run);
        deaths_check(g, holdings, verb, soak_fail, &run);
        const Entity *leader = kd_game_leader(g);
        if (leader && leader->map < 64 && !(maps_seen & (1ull << leader->map))) {
            maps_seen |= 1ull << leader->map;
            visited++;
        }
        if (n % TRAVEL_EVERY == 0 && g->world.count > 0) {
            next_map = (next_map + 1) % g->world.count;
            if (leader && next_map == leader->map) next_map = (next_map + 1) % g->world.count;
            travel(g, &hand.rng, next_map);
        }
        if (n % 250 == 0) g = save_round_trip(g, &run);
        if (run.failures > 40) break;
        if (n % 5000 == 0 && sink) {
            char buf[160];
            snprintf(buf, sizeof buf, "soak: %ld actions, turn %u, day %d, games %d, maps visited %d", n, g->turn,
                     kd_time_day(g), games, visited);
            sink(buf, user);
        }
    }
    if (sink) {
        char buf[160];
        snprintf(buf, sizeof buf, "soak: %ld actions done, %d games, %d maps visited, %d invariant failures", n - 1,
                 games, visited, run.failures);
        sink(buf, user);
    }
    kd_game_free(g);
    delete holdings;
    if (run.failures && replayable) keep_failure(seed, run.first_failure > 0 ? run.first_failure : n - 1, sink, user);
    return run.failures || lost ? 1 : 0;
}

int kd_soak_run(uint32_t seed, long actions, KdSink sink, void *user) {
    return kd_soak_run_with(seed, actions, sink, user, nullptr, nullptr);
}

// The last self-test group: three thousand random actions from a fixed seed,
// every invariant checked after each; failures are printed as the soak prints them.
void kd_st_soak(KdTest *t) {
    int start = t->failed;
    struct Relay {
        KdTest *t;
        long done;
        int maps, fails;
    } relay = {t, -1, 0, -1};
    KdSink relay_sink = [](const char *line, void *user) {
        Relay *r = (Relay *)user;
        long n;
        int games, maps, fails;
        if (sscanf(line, "soak: %ld actions done, %d games, %d maps visited, %d invariant failures", &n, &games, &maps,
                   &fails) == 4) {
            r->done = n;
            r->maps = maps;
            r->fails = fails;
        }
        // Only failures are worth a line here; the progress lines stay quiet.
        if (strncmp(line, "SOAK FAIL", 9) == 0 || strncmp(line, "   ", 3) == 0) r->t->sink(line, r->t->user);
    };
    int result = kd_soak_run(3, 3000, relay_sink, &relay);
    KD_CHECK(t, result == 0);
    // Every action asked for was played, and the last line counts no failure.
    KD_CHECK(t, relay.done == 3000 && relay.fails == 0);
    // The party travels: six maps in three thousand actions, every map in a longer run.
    KD_CHECK(t, relay.maps >= 6);
    kd_test_group_end(t, "soak: 3000 random actions keep the invariants", start);
}
