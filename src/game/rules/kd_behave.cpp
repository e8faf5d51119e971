// Beings outside the party: a small state machine each (idle, alert, hunting,
// fleeing), what each kind of beast does while idle, people's daily rounds,
// and the encounters of the open valley.
#include "rules/kd_behave.h"
#include "rules/kd_action.h"
#include "rules/kd_combat.h"
#include "rules/kd_hooks.h"
#include "rules/kd_move.h"
#include "rules/kd_party.h"
#include "rules/kd_path.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_creatures.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"

namespace {

enum {
    NAME_BUF = KD_NAME_MAX + 8,
    HUNT_LOST_ROUNDS = 6,      // a trail lost this long is given up
    FLEE_QUIET_ROUNDS = 10,    // calm rounds before fear passes
    ALERT_GIVE_UP = 20,        // a warning with nobody to warn
    STRAY_LIMIT = 20,          // a homebound beast hunts no farther than this
    PERSON_HUNT_RADIUS = 16,
    PERSON_NOTICE_RADIUS = 8,
    FLEE_SEARCH = 12,
    TERRITORY = 3,             // how close an intruder may come before the warning
    SKITTISH_RANGE = 5,
    AMBUSH_REACH = 2,          // a hidden beast springs on a victim this close
    PACK_CALL = 10,            // kin this near join a pack beast that notices
    UNHIDE_SEARCH = 4,
    DARK_AMBIENT = 64,
};

// Face paint of ash and mud: beasts make the wearer out two tiles later.
enum { FACE_PAINT_MUD = 3 };

// Map light: bit 0 is open sky, bit 2 keeps wandering beasts away.
enum { LIGHT_SKY_BIT = 0x01, LIGHT_NO_ENCOUNTERS_BIT = 0x04 };

bool calmed(const Entity *e) { return kd_entity_has_status(e, KD_ST_CALMED); }
bool hidden(const Entity *e) { return (e->flags & KD_EF_HIDDEN) != 0; }
bool hostile(const Entity *e) { return e->attitude == KD_ATT_HOSTILE; }

int roam_of(const Entity *e) {
    const CreatureDef *d = kd_creature_def(e->creature);
    return d ? d->roam : 0;
}

const char *kind_name(const Entity *e) {
    const CreatureDef *d = kd_creature_def(e->creature);
    return d && d->name ? d->name : "creature";
}

int ambient_on(const Game *g, int map) {
    const MapInstance *m = kd_game_map_at(g, map);
    if (!m || !m->def) return 0;
    if (m->def->light == KD_ML_DARK) return 0;
    if (m->def->light == KD_ML_SKY) return kd_time_daylight(g);
    return 180;
}

// A being on the party's side that can be perceived or fought at all.
bool standing_ally(const Entity *q, int map) {
    if (!q->kind || q->map != map || (q->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) return false;
    return kd_entity_is_ally(q) && !kd_entity_has_status(q, KD_ST_FALLEN);
}

// Calls f on every being that may stand on the party's side on map: the
// members first (a handful), then the called beasts, which only a scan finds.
template <typename F>
void each_ally(Game *g, int map, F f) {
    for (int i = 0; i < g->party.count; i++) {
        Entity *q = kd_entity_get(g, g->party.member[i]);
        if (q && standing_ally(q, map)) f(q);
    }
    for (int i = 1; i < g->ent_count; i++) {
        Entity *q = &g->ents[i];
        if (q->summon_turns == 0 || (q->flags & KD_EF_PARTY)) continue;
        if (standing_ally(q, map)) f(q);
    }
}

void strike(Game *g, Entity *e, Entity *foe) { kd_combat_attack(g, e, foe); }

void hunt(Game *g, Entity *e);

// e has made out t: it notices, may falter at t's war paint, and goes for it.
void seize(Game *g, Entity *e, Entity *t) {
    if (!kd_creature_notice(g, e)) return;
    e->target = kd_entity_id(g, t);
    kd_skills_war_paint_falters(g, e, t);
    hunt(g, e);
}

// ------------------------------------------------------------ the four states

void hunt(Game *g, Entity *e) {
    const CreatureDef *d = kd_creature_def(e->creature);
    int radius = e->kind == KD_ENT_PERSON ? PERSON_HUNT_RADIUS : 2 * kd_max(d ? d->sense : 0, 4);
    Entity *f = kd_ai_find_foe(g, e, radius, false);
    if (!f) {
        if (++e->quiet_turns >= HUNT_LOST_ROUNDS) kd_creature_forget(e);
        return;
    }
    e->quiet_turns = 0;
    e->target = kd_entity_id(g, f);
    if (kd_ai_wants_flee(g, e)) {
        e->ai_state = KD_AIS_FLEE;
        if (!kd_ai_step_away(g, e, f->pos, kd_pos_nowhere()) && kd_ai_can_strike(g, e, f)) strike(g, e, f);
        return;
    }
    if (e->kind == KD_ENT_CREATURE && e->summon_turns == 0 && roam_of(e) == 0 &&
        kd_dist(e->pos, e->home) > STRAY_LIMIT) {
        kd_creature_forget(e);
        return;
    }
    if (!kd_ai_can_strike(g, e, f)) {
        if (kd_ai_step_towards(g, e, f->pos)) return;
        // Stuck: anyone within reach along a clear line will do.
        Entity *o = kd_ai_find_foe(g, e, kd_combat_reach(e), true);
        if (o && kd_ai_can_strike(g, e, o)) strike(g, e, o);
        return;
    }
    strike(g, e, f);
}

void flee(Game *g, Entity *e) {
    Entity *f = kd_ai_find_foe(g, e, FLEE_SEARCH, false);
    if (f) {
        e->quiet_turns = 0;
        if (!kd_ai_wants_flee(g, e)) {
            e->ai_state = KD_AIS_HUNT;
            hunt(g, e);
            return;
        }
        // Cornered, it bites.
        if (!kd_ai_step_away(g, e, f->pos, kd_pos_nowhere()) && kd_ai_can_strike(g, e, f)) strike(g, e, f);
        return;
    }
    if (kd_entity_has_status(e, KD_ST_FRIGHTENED) && e->status_turns[KD_ST_FRIGHTENED] > 0) return;
    if (++e->quiet_turns >= FLEE_QUIET_ROUNDS) {
        kd_entity_clear_status(e, KD_ST_FRIGHTENED);
        kd_creature_forget(e);
    }
}

// A territorial beast has warned an intruder off: one that stays is charged,
// unless the party's bearing stares the beast down.
void alert(Game *g, Entity *e) {
    Entity *t = kd_ai_find_target(g, e, TERRITORY);
    if (e->alert_rounds < 65535) e->alert_rounds++;
    if (t && e->alert_rounds >= 2) {
        if (kd_skills_stares_down(g, e, t)) {
            kd_creature_forget(e);
            return;
        }
        e->attitude = KD_ATT_HOSTILE;
        if (!kd_creature_notice(g, e)) return;
        e->target = kd_entity_id(g, t);
        if (kd_game_sees(g, e)) kd_log(g, KD_LK_DANGER, "The %s charges!", kind_name(e));
        hunt(g, e);
        return;
    }
    if (!t && e->alert_rounds >= ALERT_GIVE_UP) kd_creature_forget(e);
}

// ------------------------------------------------------------ idle

// Home and its surroundings: a beast that strayed walks back, one at home
// wanders within its roam, one that keeps to its lair stays on it.
void go_about(Game *g, Entity *e) {
    int roam = roam_of(e);
    int away = kd_dist(e->pos, e->home);
    if (roam == 0) {
        if (away > 0 && !hidden(e)) kd_ai_step_towards(g, e, e->home);
        return;
    }
    if (away > roam + 2) {
        kd_ai_step_towards(g, e, e->home);
        return;
    }
    kd_ai_wander(g, e, e->home, roam);
}

// A hidden beast springs on a victim within two tiles.
bool spring(Game *g, Entity *e, Entity *t) {
    if (!kd_creature_notice(g, e)) return false;
    e->target = kd_entity_id(g, t);
    if (kd_game_sees(g, e)) kd_log(g, KD_LK_DANGER, "Ambush! Something bursts from hiding.");
    hunt(g, e);
    return true;
}

// A skittish beast keeps its distance; cornered with the intruder beside it, it may snap once.
bool keep_off(Game *g, Entity *e) {
    Entity *t = kd_ai_find_target(g, e, SKITTISH_RANGE);
    if (!t) return false;
    if (kd_ai_step_away(g, e, t->pos, kd_pos_nowhere())) return true;
    if (kd_dist(e->pos, t->pos) > 1 || !kd_rng_chance(&g->rng, 50)) return false;
    // Hostile for the one blow, neutral again after.
    uint8_t was = e->attitude;
    e->attitude = KD_ATT_HOSTILE;
    strike(g, e, t);
    if (!(e->flags & KD_EF_DEAD) && e->ai_state == KD_AIS_IDLE) e->attitude = was;
    return true;
}

void idle_creature(Game *g, Entity *e) {
    if (calmed(e)) {
        // A calmed beast only grazes about; it does not even walk home.
        int roam = roam_of(e);
        if (roam > 0) kd_ai_wander(g, e, e->home, roam);
        return;
    }
    // A beast that keeps to its lair does not start a chase it would give up at once.
    bool may_chase = roam_of(e) > 0 || kd_dist(e->pos, e->home) <= STRAY_LIMIT;
    switch (e->behave) {
    case KD_BH_HUNTER:
    case KD_BH_PACK:
        if (hostile(e) && may_chase) {
            Entity *t = kd_ai_find_target(g, e, 0);
            if (t) {
                seize(g, e, t);
                return;
            }
        }
        break;
    case KD_BH_TERRITORIAL:
        if (!(e->flags & KD_EF_PARLEYED)) {
            Entity *t = kd_ai_find_target(g, e, TERRITORY);
            if (t) {
                e->ai_state = KD_AIS_ALERT;
                e->alert_rounds = 0;
                if (kd_game_sees(g, e)) kd_log(g, KD_LK_DANGER, "The %s bellows a warning. Back away!", kind_name(e));
                return;
            }
        }
        break;
    case KD_BH_SKIRMISHER:
        if (keep_off(g, e)) return;
        break;
    case KD_BH_AMBUSH:
        if (hidden(e)) {
            // Lying in wait: it springs only on one who comes right up, and
            // otherwise does not stir at all.
            Entity *t = hostile(e) ? kd_ai_find_target(g, e, AMBUSH_REACH) : nullptr;
            if (t) spring(g, e, t);
            return;
        }
        if (hostile(e) && may_chase) {
            Entity *t = kd_ai_find_target(g, e, 0);
            if (t) {
                seize(g, e, t);
                return;
            }
        }
        break;
    default:
        break;
    }
    // A beast that has taken fright (a grazer whose kin was attacked) keeps
    // away from the party, towards home.
    if (kd_entity_has_status(e, KD_ST_FRIGHTENED)) {
        Entity *t = kd_ai_find_target(g, e, 0);
        if (t && kd_ai_step_away(g, e, t->pos, e->home)) return;
    }
    go_about(g, e);
}

// A person's daily round: the schedule entry of the time block, when it is on
// the person's map. Kinds 4 and 5 keep near the point, the others stand on it.
void follow_schedule(Game *g, Entity *e) {
    const NpcDef *d = kd_npc_def(e->npc);
    if (!d) return;
    int block = kd_time_block_now(g);
    if (block < 0 || block > 3) return;
    const NpcSchedule *s = &d->schedule[block];
    if (!s->kind || s->map != e->map) return;
    e->sched_block = (uint8_t)(block + 1);
    kd_pos p = kd_pos_make(s->x, s->y);
    int dist = kd_dist(e->pos, p);
    if (s->kind == 4 || s->kind == 5) {
        if (dist <= 5) kd_ai_wander(g, e, p, 3);
        else kd_ai_step_towards(g, e, p);
        return;
    }
    if (dist == 0) return;
    kd_eid there = kd_entity_at(g, e->map, s->x, s->y);
    if (dist == 1 && there && there != kd_entity_id(g, e)) return;
    kd_ai_step_towards(g, e, p);
}

void idle_person(Game *g, Entity *e) {
    if (hostile(e) && !calmed(e)) {
        Entity *t = kd_ai_find_target(g, e, PERSON_NOTICE_RADIUS);
        if (t) {
            seize(g, e, t);
            return;
        }
    }
    follow_schedule(g, e);
}

// ------------------------------------------------------------ encounters

struct EncounterRow {
    uint8_t creature;
    uint8_t lo, hi;
};

enum { DAY_ROWS = 5, NIGHT_ROWS = 3 };

const EncounterRow day_rows[] = {
    {.creature = KD_C_SCRUB_RUNNER, .lo = 2, .hi = 3},
    {.creature = KD_C_BURROW_RAT, .lo = 1, .hi = 3},
    {.creature = KD_C_TUSKER_BOAR, .lo = 1, .hi = 1},
    {.creature = KD_C_GIANT_DRAGONFLY, .lo = 1, .hi = 2},
    {.creature = KD_C_SICKLE_CLAW, .lo = 1, .hi = 2},
};
static_assert(sizeof day_rows / sizeof day_rows[0] == DAY_ROWS, "five groups by day");

const EncounterRow night_rows[] = {
    {.creature = KD_C_DIRE_WOLF, .lo = 1, .hi = 3},
    {.creature = KD_C_SICKLE_CLAW, .lo = 1, .hi = 2},
    {.creature = KD_C_BURROW_RAT, .lo = 2, .hi = 3},
};
static_assert(sizeof night_rows / sizeof night_rows[0] == NIGHT_ROWS, "three groups by night");

enum {
    ENCOUNTER_DAY_ROUNDS = 40,
    ENCOUNTER_NIGHT_ROUNDS = 20,
    ENCOUNTER_PERCENT = 10,
    ENCOUNTER_CROWD = 11,       // more beasts than this about, and none come
    ENCOUNTER_CROWD_RADIUS = 30,
    SPAWN_TRIES = 80,
    SPAWN_HIDDEN_TRIES = 50,    // after this many, a tile in view will do
};

// Where a newcomer may appear: free for a body like it, off hazardous ground
// (fliers too), far enough from the leader, and (while it must be) out of the
// party's sight.
struct SpawnTest {
    const Entity *body;
    kd_pos leader;
    int min_from_leader;
    bool unseen;
};

bool spawn_ok(const Game *g, int map, int x, int y, const void *ctx) {
    const SpawnTest *t = (const SpawnTest *)ctx;
    if (!kd_game_tile_free(g, map, x, y, t->body)) return false;
    const MapInstance *m = kd_game_map_at(g, map);
    if (kd_terrain_defs[kd_map_terrain(m, x, y)].flags & KD_TF_HAZARD) return false;
    if (kd_dist(kd_pos_make(x, y), t->leader) < t->min_from_leader) return false;
    return !t->unseen || !kd_map_visible(m, x, y);
}

// Up to SPAWN_TRIES random offsets of length lo..hi around (cx, cy).
bool spawn_tile(Game *g, int map, kd_pos centre, int lo, int hi, SpawnTest *test, int hidden_tries, kd_pos *out) {
    bool unseen = test->unseen;
    for (int k = 0; k < SPAWN_TRIES; k++) {
        test->unseen = unseen && k < hidden_tries;
        int dx = kd_rng_range(&g->rng, -hi, hi);
        int dy = kd_rng_range(&g->rng, -hi, hi);
        int len = kd_max(kd_abs(dx), kd_abs(dy));
        if (len < lo || len > hi) continue;
        int x = kd_pos_x(centre) + dx, y = kd_pos_y(centre) + dy;
        if (!spawn_ok(g, map, x, y, test)) continue;
        *out = kd_pos_make(x, y);
        return true;
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------ noticing and forgetting

bool kd_creature_unhide(Game *g, Entity *e) {
    if (!g || !e || !hidden(e)) return true;
    int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
    // Those lying in wait do not count as standing anywhere: someone may have
    // walked onto the very tile.
    kd_eid there = kd_entity_at(g, e->map, x, y);
    if (there && there != kd_entity_id(g, e)) {
        kd_pos p;
        if (!kd_map_find_free(g, e->map, x, y, e, UNHIDE_SEARCH, &p)) return false;
        kd_entity_place(g, e, p);
    }
    e->flags &= (uint16_t)~KD_EF_HIDDEN;
    return true;
}

bool kd_creature_notice(Game *g, Entity *e) {
    if (!g || !e || !e->kind) return false;
    if (!kd_creature_unhide(g, e)) return false;
    bool was_aware = (e->flags & KD_EF_AWARE) != 0;
    e->flags |= KD_EF_AWARE;
    e->ai_state = KD_AIS_HUNT;
    e->quiet_turns = 0;
    if (was_aware || e->kind != KD_ENT_CREATURE || e->behave != KD_BH_PACK) return true;
    // A pack beast that notices calls its kin.
    for (int i = 1; i < g->ent_count; i++) {
        Entity *o = &g->ents[i];
        if (o == e || o->kind != KD_ENT_CREATURE || o->creature != e->creature || o->map != e->map) continue;
        if ((o->flags & (KD_EF_DEAD | KD_EF_PARTY)) || !hostile(o)) continue;
        if (kd_dist(o->pos, e->pos) > PACK_CALL) continue;
        o->flags |= KD_EF_AWARE;
        if (o->ai_state == KD_AIS_IDLE) {
            o->ai_state = KD_AIS_HUNT;
            o->quiet_turns = 0;
        }
    }
    return true;
}

void kd_creature_forget(Entity *e) {
    if (!e) return;
    e->flags &= (uint16_t)~KD_EF_AWARE;
    e->ai_state = KD_AIS_IDLE;
    e->target = KD_EID_NONE;
    e->quiet_turns = 0;
    e->alert_rounds = 0;
    bool hunts = e->behave == KD_BH_HUNTER || e->behave == KD_BH_PACK || e->behave == KD_BH_AMBUSH;
    if (e->kind == KD_ENT_CREATURE && !hunts && e->summon_turns == 0) e->attitude = KD_ATT_NEUTRAL;
}

// ------------------------------------------------------------ perception

int kd_ai_awareness(const Game *g, const Entity *e, const Entity *foe) {
    if (!g || !e || !foe) return 1;
    const CreatureDef *d = kd_creature_def(e->creature);
    int a = d ? d->sense : 1;
    if (!(e->flags & KD_EF_DARKSIGHT) && ambient_on(g, e->map) < DARK_AMBIENT && kd_entity_light(foe) == 0)
        a = (a + 1) / 2;
    const MapInstance *m = kd_game_map_at(g, foe->map);
    int t = kd_map_terrain(m, kd_pos_x(foe->pos), kd_pos_y(foe->pos));
    if (!(e->flags & KD_EF_AWARE) && (kd_terrain_defs[t].flags & KD_TF_COVER)) a = (a + 1) / 2;
    if (foe->paint == FACE_PAINT_MUD && foe->paint_turns > 0) a -= 2;
    return a < 1 ? 1 : a;
}

Entity *kd_ai_find_target(Game *g, const Entity *e, int radius) {
    if (!g || !e) return nullptr;
    const MapInstance *m = kd_game_map_at(g, e->map);
    Entity *best = nullptr;
    int best_d = 0;
    kd_eid best_id = 0;
    each_ally(g, e->map, [&](Entity *q) {
        if (q == e) return;
        int d = kd_dist(e->pos, q->pos);
        kd_eid id = kd_entity_id(g, q);
        if (best && (d > best_d || (d == best_d && id > best_id))) return;
        int r = radius > 0 ? radius : kd_ai_awareness(g, e, q);
        if (d > r) return;
        if (d > 1 && !kd_line_clear(m, e->pos, q->pos)) return;
        best = q;
        best_d = d;
        best_id = id;
    });
    return best;
}

Entity *kd_ai_find_foe(Game *g, const Entity *e, int radius, bool need_line) {
    if (!g || !e) return nullptr;
    const MapInstance *m = kd_game_map_at(g, e->map);
    Entity *best = nullptr;
    int best_d = 0;
    kd_eid best_id = 0;
    auto consider = [&](Entity *q) {
        if (q == e || !kd_entity_foes(e, q)) return;
        int d = kd_dist(e->pos, q->pos);
        if (d > radius) return;
        kd_eid id = kd_entity_id(g, q);
        if (best) {
            if (d > best_d) return;
            if (d == best_d && (q->hp > best->hp || (q->hp == best->hp && id > best_id))) return;
        }
        if (need_line && d > 1 && !kd_line_clear(m, e->pos, q->pos)) return;
        best = q;
        best_d = d;
        best_id = id;
    };
    if (!kd_entity_is_ally(e)) {
        // Only the party's side is foe to one outside it.
        each_ally(g, e->map, consider);
        return best;
    }
    for (int i = 1; i < g->ent_count; i++) {
        Entity *q = &g->ents[i];
        if (!q->kind || q->map != e->map || (q->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
        if (kd_entity_has_status(q, KD_ST_FALLEN)) continue;
        consider(q);
    }
    return best;
}

bool kd_ai_can_strike(const Game *g, const Entity *e, const Entity *foe) {
    if (!g || !e || !foe || e->map != foe->map) return false;
    int d = kd_dist(e->pos, foe->pos);
    if (d > kd_combat_reach(e)) return false;
    return d <= 1 || kd_line_clear(kd_game_map_at(g, e->map), e->pos, foe->pos);
}

bool kd_ai_wants_flee(Game *g, Entity *e) {
    if (!g || !e) return false;
    if (kd_entity_has_status(e, KD_ST_FRIGHTENED)) return !kd_entity_has_status(e, KD_ST_FRENZIED);
    if (e->kind != KD_ENT_CREATURE) return false;
    const CreatureDef *d = kd_creature_def(e->creature);
    if (!d || d->flee == 0 || e->hp * 100 > d->flee * e->hp_max) return false;
    kd_entity_add_status(e, KD_ST_FRIGHTENED, 0);
    if (kd_game_sees(g, e)) kd_log(g, KD_LK_COMBAT, "The wounded %s turns to flee.", kind_name(e));
    return true;
}

// ------------------------------------------------------------ steps

bool kd_ai_step_away(Game *g, Entity *e, kd_pos from, kd_pos keep_near) {
    if (!g || !e || kd_entity_has_status(e, KD_ST_SNARED)) return false;
    int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
    bool near = keep_near != kd_pos_nowhere();
    int best = 16 * kd_dist(e->pos, from), best_dir = -1;
    for (int d = 0; d < 8; d++) {
        int dx = kd_dir_dx[d], dy = kd_dir_dy[d];
        if (!kd_game_tile_free(g, e->map, x + dx, y + dy, e)) continue;
        // Two blocked corners cannot be squeezed between.
        if (dx && dy && !kd_map_passable(g, e->map, x + dx, y, e) && !kd_map_passable(g, e->map, x, y + dy, e))
            continue;
        kd_pos n = kd_pos_make(x + dx, y + dy);
        int score = kd_abs(dx) + kd_abs(dy) + 16 * kd_dist(n, from) - (near ? kd_dist(n, keep_near) : 0);
        if (score > best) {
            best = score;
            best_dir = d;
        }
    }
    if (best_dir < 0) return false;
    return kd_entity_step(g, e, kd_dir_dx[best_dir], kd_dir_dy[best_dir]);
}

bool kd_ai_step_towards(Game *g, Entity *e, kd_pos goal) {
    if (!g || !e || kd_entity_has_status(e, KD_ST_SNARED)) return false;
    kd_pos first;
    if (kd_game_path_step(g, e, goal, &first) <= 0 || first == e->pos) return false;
    int fx = kd_pos_x(first), fy = kd_pos_y(first);
    kd_eid there = kd_entity_at(g, e->map, fx, fy);
    if (there && there != kd_entity_id(g, e)) return false;
    MapInstance *m = kd_game_map_at(g, e->map);
    int o = kd_map_object(m, fx, fy);
    bool shut = o > 0 && o < KD_O_COUNT && !(kd_map_state(m, fx, fy) & (KD_OS_OPEN | KD_OS_GONE)) &&
                (kd_object_defs[o].flags & KD_OF_BLOCK) && (kd_object_defs[o].flags & KD_OF_DOOR);
    if (shut) {
        // People open ordinary doors on their way; beasts and sealed doors stop them.
        if (e->kind != KD_ENT_PERSON || !kd_map_door_opens_by_hand(g, e->map, fx, fy)) return false;
        kd_map_set_state(m, fx, fy, kd_map_state(m, fx, fy) | KD_OS_OPEN);
        kd_event_sound(g, KD_SND_STONE);
        return true;
    }
    return kd_entity_step(g, e, fx - kd_pos_x(e->pos), fy - kd_pos_y(e->pos));
}

bool kd_ai_wander(Game *g, Entity *e, kd_pos centre, int radius) {
    if (!g || !e) return false;
    if (!kd_rng_chance(&g->rng, 45)) return false;
    const MapInstance *m = kd_game_map_at(g, e->map);
    bool snared = kd_entity_has_status(e, KD_ST_SNARED);
    for (int k = 0; k < 4; k++) {
        int d = kd_rng_range(&g->rng, 0, 7);
        int nx = kd_pos_x(e->pos) + kd_dir_dx[d], ny = kd_pos_y(e->pos) + kd_dir_dy[d];
        if (kd_dist(kd_pos_make(nx, ny), centre) > radius) continue;
        if (!(e->flags & KD_EF_FLIES) && (kd_terrain_defs[kd_map_terrain(m, nx, ny)].flags & KD_TF_HAZARD)) continue;
        if (snared || !kd_entity_step(g, e, kd_dir_dx[d], kd_dir_dy[d])) continue;
        return true;
    }
    return false;
}

// ------------------------------------------------------------ one action

void kd_creature_act(Game *g, Entity *e) {
    if (!g || !e || !e->kind || (e->flags & (KD_EF_DEAD | KD_EF_PARTY))) return;
    // A called beast fights beside the party, going for the nearest foe.
    if (e->summon_turns > 0 && e->attitude == KD_ATT_FRIENDLY) {
        e->tactic = KD_TAC_ASSAULT;
        kd_companion_act(g, e);
        return;
    }
    bool calm = calmed(e);
    if (e->ai_state == KD_AIS_HUNT && (!hostile(e) || calm)) e->ai_state = KD_AIS_IDLE;
    if (e->ai_state == KD_AIS_ALERT && calm) kd_creature_forget(e);
    if (hostile(e) && !calm && kd_entity_has_status(e, KD_ST_FRIGHTENED) && e->ai_state != KD_AIS_FLEE)
        e->ai_state = KD_AIS_FLEE;
    // Roused while lying hidden (struck, provoked) with nowhere to come out: it keeps still.
    if (e->ai_state != KD_AIS_IDLE && hidden(e) && !kd_creature_unhide(g, e)) return;
    switch (e->ai_state) {
    case KD_AIS_ALERT: alert(g, e); return;
    case KD_AIS_HUNT: hunt(g, e); return;
    case KD_AIS_FLEE: flee(g, e); return;
    default: break;
    }
    if (e->kind == KD_ENT_PERSON) idle_person(g, e);
    else idle_creature(g, e);
}

// ------------------------------------------------------------ encounters

int kd_encounter_spawn(Game *g, int creature, int count, int d1, int d2, bool hunting) {
    const CreatureDef *d = kd_creature_def(creature);
    Entity *leader = g ? kd_game_leader(g) : nullptr;
    if (!d || !leader || count <= 0) return 0;
    if (d1 < 1) d1 = 1;
    int far = kd_max(d1, d2);
    int map = leader->map;
    kd_eid leader_id = kd_entity_id(g, leader);
    // A body of the kind's build: what it can stand on decides where it may come.
    Entity body = {};
    body.kind = KD_ENT_CREATURE;
    body.creature = (uint16_t)creature;
    body.flags = d->flags;
    SpawnTest test = {&body, leader->pos, d1, true};
    kd_pos first;
    if (!spawn_tile(g, map, leader->pos, d1, far, &test, SPAWN_HIDDEN_TRIES, &first)) return 0;
    int placed = 0;
    for (int k = 0; k < count; k++) {
        kd_pos at = first;
        if (k > 0) {
            SpawnTest near = {&body, leader->pos, kd_min(d1, 2), false};
            if (!spawn_tile(g, map, first, 1, 2, &near, 0, &at)) continue;
        }
        Entity *e = kd_entity_get(g, kd_entity_spawn_creature(g, creature, map, at));
        if (!e) break;
        placed++;
        if (!hunting) continue;
        e->flags = (uint16_t)((e->flags | KD_EF_AWARE) & ~KD_EF_HIDDEN);
        e->attitude = KD_ATT_HOSTILE;
        e->ai_state = KD_AIS_HUNT;
        e->target = leader_id;
    }
    return placed;
}

void kd_encounter_tick(Game *g) {
    const Entity *leader = g ? kd_game_leader(g) : nullptr;
    if (!leader || g->resting) return;
    const MapInstance *m = kd_game_map_at(g, leader->map);
    if (!m || !m->def || !(m->def->light & LIGHT_SKY_BIT) || (m->def->light & LIGHT_NO_ENCOUNTERS_BIT)) return;
    bool night = kd_time_block_now(g) == KD_TB_NIGHT;
    g->encounter_clock++;
    if (g->encounter_clock < (uint32_t)(night ? ENCOUNTER_NIGHT_ROUNDS : ENCOUNTER_DAY_ROUNDS)) return;
    g->encounter_clock = 0;
    if (!kd_rng_chance(&g->rng, ENCOUNTER_PERCENT)) return;
    int beasts = 0;
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e->kind != KD_ENT_CREATURE || (e->flags & KD_EF_DEAD) || e->map != leader->map) continue;
        if (kd_dist(e->pos, leader->pos) <= ENCOUNTER_CROWD_RADIUS) beasts++;
    }
    if (beasts > ENCOUNTER_CROWD) return;
    const EncounterRow *row =
        night ? &night_rows[kd_rng_range(&g->rng, 0, NIGHT_ROWS - 1)] : &day_rows[kd_rng_range(&g->rng, 0, DAY_ROWS - 1)];
    int n = kd_rng_range(&g->rng, row->lo, row->hi);
    kd_encounter_spawn(g, row->creature, n, 9, 11, false);
}
