/*
 * Drives automatic travel and exploring: each call to kd_travel_step makes the leader take one
 * ordinary move action, aimed either straight at the goal or at a waypoint found by walking down a
 * breadth-first distance field over seen, walkable ground. The field and its queue are file-wide
 * arrays that every flood overwrites, so dist_field always holds the distances from the last
 * flood, and callers read it right after kd_travel_next_tile. take_stock records what is in view
 * and each member's hp and hunger after a step, and must_stop compares against that record after
 * the next step. Exploring keeps a bitset of edge tiles given up on. The window layer owns one
 * KdTravel and steps it once per update while no panel is open.
 */
#include "kd_travel.h"
#include <cstring>
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "rules/kd_action.h"
#include "rules/kd_needs.h"
#include "rules/kd_path.h"
#include "kd_app_record.h"
#include "kd_hud.h"
#include "kd_ui.h"
#include "kd_view.h"

namespace {

enum {
    // UNREACHED is the largest int, so any reached distance compares below it and a strict "<"
    // search never picks an unreached tile.
    WAYPOINT_AHEAD = 20,   // how far along the remembered way the next waypoint lies
    STUCK_LIMIT = 12,      // steps without getting nearer before the party gives up
    UNREACHED = 0x7fffffff,
};

// Neighbour offsets in clockwise order from north; index n pairs ndx[n] with ndy[n], and the odd
// indices are the diagonals.
const int ndx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int ndy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The remembered way: distances over the whole map, from a start tile, over
// ground the party has seen and could walk (a closed door is a way through).
int dist_field[KD_TRAVEL_SIDE * KD_TRAVEL_SIDE];
// Each tile is queued at most once, only while its distance is still UNREACHED, so side * side
// entries always suffice.
int queue_tiles[KD_TRAVEL_SIDE * KD_TRAVEL_SIDE];

// A way out of the map is no tile to pass over: only a goal of its own.
bool remembered_way(const MapInstance *m, int x, int y) {
    // kd_map_inside is tested first so the other map queries are never asked about tiles outside
    // the map.
    if (!kd_map_inside(m, x, y) || !kd_map_seen(m, x, y) || kd_map_portal_at(m, x, y)) return false;
    return kd_map_walkable(m, x, y) || (kd_map_object_flags(m, x, y) & KD_OF_DOOR);
}

// Also rejects a null map; wider maps would index past dist_field and the KD_TRAVEL_SIDE-stride
// given_up bitset.
bool fits(const MapInstance *m) { return m && m->w > 0 && m->h > 0 && m->w <= KD_TRAVEL_SIDE && m->h <= KD_TRAVEL_SIDE; }

// A diagonal step may not squeeze between two walls.
bool corner_ok(const MapInstance *m, int x, int y, int n) {
    // Orthogonal steps always pass; a diagonal needs one of its two side tiles open, e.g. n = 1
    // from (5,5) checks (6,5) and (5,4).
    if (ndx[n] == 0 || ndy[n] == 0) return true;
    return remembered_way(m, x + ndx[n], y) || remembered_way(m, x, y + ndy[n]);
}

// Breadth-first over the remembered ground from (sx, sy); stops early when
// stop() accepts a tile, returning it (or -1).
template <class F>
int flood(const MapInstance *m, int sx, int sy, F stop) {
    // The field is packed at map width (index y * w + x), so only the first w * h entries are
    // reset; the start tile itself is never checked against remembered_way.
    for (int i = 0; i < m->w * m->h; i++) dist_field[i] = UNREACHED;
    int head = 0, tail = 0;
    dist_field[sy * m->w + sx] = 0;
    queue_tiles[tail++] = sy * m->w + sx;
    while (head < tail) {
        int i = queue_tiles[head++], x = i % m->w, y = i / m->w;
        // The stop test runs when a tile is dequeued, so the returned tile is one of the fewest
        // steps away, with ties going to queue order.
        if (stop(x, y)) return i;
        for (int n = 0; n < 8; n++) {
            int nx = x + ndx[n], ny = y + ndy[n];
            if (!remembered_way(m, nx, ny) || !corner_ok(m, x, y, n)) continue;
            int j = ny * m->w + nx;
            if (dist_field[j] != UNREACHED) continue;
            // A diagonal step counts 1, the same as an orthogonal one.
            dist_field[j] = dist_field[i] + 1;
            queue_tiles[tail++] = j;
        }
    }
    return -1;
}

// Bit i lives in byte i >> 3 at position i & 7, e.g. i = 11 is bit 3 of byte 1.
bool bit(const uint8_t *set, int i) { return (set[i >> 3] >> (i & 7)) & 1; }
void set_bit(uint8_t *set, int i) { set[i >> 3] |= (uint8_t)(1u << (i & 7)); }

bool hungry(const Entity *e) { return kd_entity_has_status(e, KD_ST_HUNGRY) || e->hunger >= KD_HUNGRY_AT; }

bool being_in_view(const Entity *leader, const MapInstance *m, const Entity *e) {
    if (!e->kind || e == leader || e->map != leader->map || (e->flags & (KD_EF_DEAD | KD_EF_HIDDEN | KD_EF_PARTY)))
        return false;
    return kd_map_visible(m, kd_pos_x(e->pos), kd_pos_y(e->pos));
}

bool stack_in_view(const Entity *leader, const MapInstance *m, const GroundStack *s) {
    if (!s->item || s->map != leader->map || (s->flags & KD_GS_INSIDE)) return false;
    return kd_map_visible(m, kd_pos_x(s->pos), kd_pos_y(s->pos));
}

// What the party sees and how it stands now, for the next step to compare with.
void take_stock(const Game *g, KdTravel *t) {
    // Cleared first, so a being that leaves view and comes back counts as newly seen.
    memset(t->beings_seen, 0, sizeof t->beings_seen);
    memset(t->stacks_seen, 0, sizeof t->stacks_seen);
    const Entity *leader = kd_game_leader(g);
    const MapInstance *m = leader ? kd_game_map_at(g, leader->map) : nullptr;
    if (!m) return;
    for (int i = 1; i < g->ent_count && i < KD_MAX_ENTS; i++)
        if (being_in_view(leader, m, &g->ents[i])) set_bit(t->beings_seen, i);
    for (int s = 0; s < g->ground_count && s < KD_MAX_GROUND; s++)
        if (stack_in_view(leader, m, &g->ground[s])) set_bit(t->stacks_seen, s);
    for (int i = 0; i < KD_MAX_PARTY; i++) {
        // Slots past the party count are stored as hp 0 and not hungry.
        const Entity *e = i < g->party.count ? kd_entity_get(g, g->party.member[i]) : nullptr;
        t->hp[i] = e ? e->hp : 0;
        t->hungry[i] = e && hungry(e);
    }
}

// Why the party must stop after a step, told in the log; false when it walks on.
bool must_stop(Game *g, KdTravel *t) {
    const Entity *leader = kd_game_leader(g);
    const MapInstance *m = leader ? kd_game_map_at(g, leader->map) : nullptr;
    if (!m) return true;
    char name[KD_NAME_MAX + 16];
    const Entity *hostile = nullptr, *other = nullptr;
    // A new hostile ends the scan at once; only the first new non-hostile is kept and reported
    // only after the party's hurt and hunger checks, which set the order of the reasons given.
    for (int i = 1; i < g->ent_count && i < KD_MAX_ENTS; i++) {
        const Entity *e = &g->ents[i];
        if (!being_in_view(leader, m, e) || bit(t->beings_seen, i)) continue;
        if (e->attitude == KD_ATT_HOSTILE) {
            hostile = e;
            break;
        }
        if (!other) other = e;
    }
    if (hostile) {
        kd_entity_name(hostile, name, sizeof name);
        kd_log(g, KD_LK_DANGER, "You stop: %s comes into view.", name);
        return true;
    }
    for (int i = 0; i < g->party.count && i < KD_MAX_PARTY; i++) {
        const Entity *e = kd_entity_get(g, g->party.member[i]);
        if (!e) continue;
        kd_entity_name_cap(e, name, sizeof name);
        // Only a drop against the hp recorded after the previous step stops travel; healing does
        // not.
        if (e->hp < t->hp[i]) {
            kd_log(g, KD_LK_DANGER, "You stop: %s is hurt.", name);
            return true;
        }
        // Only turning hungry stops travel; a member who was already hungry does not stop it
        // again.
        if (hungry(e) && !t->hungry[i]) {
            kd_log(g, KD_LK_PLAIN, "You stop: %s is hungry.", name);
            return true;
        }
    }
    if (other) {
        kd_entity_name(other, name, sizeof name);
        kd_log(g, KD_LK_PLAIN, "You stop: you see %s.", name);
        return true;
    }
    // Things lying about are news to an explorer; a traveller walks past them.
    for (int s = 0; t->explore && s < g->ground_count && s < KD_MAX_GROUND; s++) {
        const GroundStack *st = &g->ground[s];
        if (!stack_in_view(leader, m, st) || bit(t->stacks_seen, s)) continue;
        const ItemDef *d = kd_item_def(st->item);
        kd_log(g, KD_LK_PLAIN, "You stop: you see %s on the ground.", d && d->name ? d->name : "something");
        return true;
    }
    return false;
}

// The nearest edge of the unknown: remembered ground beside a tile never seen.
bool nearest_unknown(const Game *g, KdTravel *t, kd_pos *out) {
    const Entity *leader = kd_game_leader(g);
    const MapInstance *m = leader ? kd_game_map_at(g, leader->map) : nullptr;
    if (!fits(m)) return false;
    int lx = kd_pos_x(leader->pos), ly = kd_pos_y(leader->pos);
    int found = flood(m, lx, ly, [&](int x, int y) {
        // given_up uses KD_TRAVEL_SIDE as its row stride, unlike dist_field's map width.
        if (bit(t->given_up, y * KD_TRAVEL_SIDE + x)) return false;
        for (int n = 0; n < 8; n++) {
            int nx = x + ndx[n], ny = y + ndy[n];
            // A tile is an edge when any neighbour inside the map is unseen; outside-map
            // neighbours do not count.
            if (kd_map_inside(m, nx, ny) && !kd_map_seen(m, nx, ny)) return true;
        }
        return false;
    });
    if (found < 0) return false;
    *out = kd_pos_make(found % m->w, found / m->w);
    return true;
}

// In a fight every step is the fight's: nobody wanders off on their own then.
bool fighting(Game *g) {
    if (!g->party.combat) return false;
    kd_log(g, KD_LK_PLAIN, "Not in the middle of a fight.");
    return true;
}

// Expects a non-null leader (both callers check for one) and always returns true, so a caller can
// return its result directly.
bool begin(Game *g, KdTravel *t, kd_pos goal, bool explore) {
    const Entity *leader = kd_game_leader(g);
    t->on = true;
    t->explore = explore;
    t->map = leader->map;
    t->goal = goal;
    t->steps = 0;
    t->stuck = 0;
    take_stock(g, t);
    return true;
}

}  // namespace

bool kd_travel_next_tile(const Game *g, kd_pos goal, kd_pos *next, int *length) {
    const Entity *leader = kd_game_leader(g);
    const MapInstance *m = leader ? kd_game_map_at(g, leader->map) : nullptr;
    if (!fits(m) || !next) return false;
    int gx = kd_pos_x(goal), gy = kd_pos_y(goal), lx = kd_pos_x(leader->pos), ly = kd_pos_y(leader->pos);
    // The goal must be remembered ground or a seen way out, since remembered_way excludes ways
    // out.
    if (!remembered_way(m, gx, gy) && !(kd_map_seen(m, gx, gy) && kd_map_portal_at(m, gx, gy))) return false;
    // Distances from the goal; the leader's own tile need not be remembered ground.
    int li = ly * m->w + lx;
    // Flooded from the goal with no early stop, so every reachable tile holds its step distance to
    // the goal.
    flood(m, gx, gy, [&](int, int) { return false; });
    int best = UNREACHED, bx = lx, by = ly;
    for (int n = 0; n < 8; n++) {
        int nx = lx + ndx[n], ny = ly + ndy[n];
        bool onto_goal = nx == gx && ny == gy;
        // The goal tile is allowed even when remembered_way rejects it (a way out); every other
        // neighbour must be remembered ground.
        if ((!onto_goal && !remembered_way(m, nx, ny)) || !corner_ok(m, lx, ly, n)) continue;
        int d = dist_field[ny * m->w + nx];
        if (d < best) {
            best = d;
            bx = nx;
            by = ny;
        }
    }
    if (best == UNREACHED) return false;
    // When the leader's own tile was not reached, the length is the best neighbour plus one, e.g.
    // best 7 gives 8.
    if (length) *length = dist_field[li] != UNREACHED ? dist_field[li] : best + 1;
    *next = kd_pos_make(bx, by);
    return true;
}

bool kd_travel_start(Game *g, KdTravel *t, int x, int y) {
    if (!g || !t) return false;
    // Cleared first so a failed start leaves no journey running.
    t->on = false;
    const Entity *leader = kd_game_leader(g);
    const MapInstance *m = leader ? kd_game_map_at(g, leader->map) : nullptr;
    if (!m || fighting(g)) return false;
    if (!kd_map_inside(m, x, y) || !kd_map_seen(m, x, y)) {
        kd_log(g, KD_LK_PLAIN, "You do not know the way to a place you have never seen.");
        return false;
    }
    kd_pos goal = kd_pos_make(x, y), next;
    // Already standing on the goal returns false without a log line.
    if (leader->pos == goal) return false;
    if (!kd_travel_next_tile(g, goal, &next, nullptr)) {
        kd_log(g, KD_LK_PLAIN, "You know no way there.");
        return false;
    }
    return begin(g, t, goal, false);
}

bool kd_explore_start(Game *g, KdTravel *t) {
    if (!g || !t) return false;
    t->on = false;
    const Entity *leader = kd_game_leader(g);
    if (!leader || fighting(g)) return false;
    // Given-up edges carry over when exploring resumes on the same map; they are cleared after
    // plain travel or on a new map.
    if (!t->explore || t->map != leader->map) memset(t->given_up, 0, sizeof t->given_up);
    t->map = leader->map;
    t->explore = true;
    kd_pos goal;
    if (!nearest_unknown(g, t, &goal)) {
        kd_log(g, KD_LK_PLAIN, "There is nothing more here that you can reach and have not seen.");
        return false;
    }
    return begin(g, t, goal, true);
}

void kd_travel_stop(KdTravel *t) {
    if (t) t->on = false;
}

int kd_travel_step(Game *g, KdTravel *t) {
    if (!g || !t || !t->on) return KD_TRAVEL_STOPPED;
    Entity *leader = kd_game_leader(g);
    const MapInstance *m = leader ? kd_game_map_at(g, leader->map) : nullptr;
    if (!m || leader->map != t->map) {
        t->on = false;
        return KD_TRAVEL_STOPPED;
    }
    if (t->explore) {
        // Standing on the edge (or unable to see past it from there): the next one.
        int gx = kd_pos_x(t->goal), gy = kd_pos_y(t->goal);
        // Reaching the goal while it is still an edge means nothing more is seen from there, so it
        // is given up.
        if (leader->pos == t->goal) set_bit(t->given_up, gy * KD_TRAVEL_SIDE + gx);
        bool still_edge = false;
        for (int n = 0; n < 8 && !still_edge; n++)
            still_edge = kd_map_inside(m, gx + ndx[n], gy + ndy[n]) && !kd_map_seen(m, gx + ndx[n], gy + ndy[n]);
        if (!still_edge || bit(t->given_up, gy * KD_TRAVEL_SIDE + gx)) {
            kd_pos goal;
            if (!nearest_unknown(g, t, &goal)) {
                t->on = false;
                kd_log(g, KD_LK_PLAIN, "There is nothing more here that you can reach and have not seen.");
                // Nothing left to explore reports ARRIVED rather than STOPPED.
                return KD_TRAVEL_ARRIVED;
            }
            t->goal = goal;
            t->stuck = 0;
        }
    } else if (leader->pos == t->goal) {
        t->on = false;
        return KD_TRAVEL_ARRIVED;
    }
    // The way: straight for the goal when the path finder reaches it, else
    // for a waypoint along the remembered way.
    kd_pos aim = t->goal, next;
    int length = 0;
    bool known = kd_travel_next_tile(g, t->goal, &next, &length);
    // A goal at a kd_dist of KD_PATH_RADIUS - 4 or more is aimed at through a waypoint; nearer
    // goals go straight to kd_game_walk_step.
    if (known && kd_dist(leader->pos, t->goal) >= KD_PATH_RADIUS - 4) {
        aim = next;
        int x = kd_pos_x(next), y = kd_pos_y(next);
        // Walks down the goal-distance field from next for up to WAYPOINT_AHEAD - 1 more tiles,
        // halting early when no neighbour is nearer, as at the goal's distance 0.
        for (int k = 1; k < WAYPOINT_AHEAD; k++) {
            int best = dist_field[y * m->w + x], bx = x, by = y;
            for (int n = 0; n < 8; n++) {
                int nx = x + ndx[n], ny = y + ndy[n];
                if (!kd_map_inside(m, nx, ny) || !corner_ok(m, x, y, n)) continue;
                int d = dist_field[ny * m->w + nx];
                if (d < best) {
                    best = d;
                    bx = nx;
                    by = ny;
                }
            }
            if (bx == x && by == y) break;
            x = bx;
            y = by;
        }
        aim = kd_pos_make(x, y);
    }
    kd_pos first;
    // A result of zero or less means the path finder gave no first step; the remembered next tile
    // is used instead when there is one.
    if (kd_game_walk_step(g, leader, aim, &first) <= 0) {
        if (!known) {
            if (t->explore) {
                // Reports GOING without moving; on the next call the given-up bit makes the step
                // pick a new edge.
                set_bit(t->given_up, kd_pos_y(t->goal) * KD_TRAVEL_SIDE + kd_pos_x(t->goal));
                return KD_TRAVEL_GOING;
            }
            t->on = false;
            kd_log(g, KD_LK_PLAIN, "You stop: you know no way on from here.");
            return KD_TRAVEL_STOPPED;
        }
        first = next;
    }
    // The path finder may cut across a way out; the party keeps to the remembered way.
    if (first != t->goal && kd_map_portal_at(m, kd_pos_x(first), kd_pos_y(first))) {
        // Stops when there is no remembered step, or when that step is itself a way out.
        if (!known || kd_map_portal_at(m, kd_pos_x(next), kd_pos_y(next))) {
            t->on = false;
            kd_log(g, KD_LK_PLAIN, "You stop: you know no way on from here.");
            return KD_TRAVEL_STOPPED;
        }
        first = next;
    }
    // before is the remembered length from the lookup above, 0 when no way was known.
    int map = leader->map, before = length;
    bool combat = g->party.combat;
    // first is a neighbour of the leader, so the move is a delta of -1, 0 or 1 on each axis.
    Action a = kd_action_move(kd_pos_x(first) - kd_pos_x(leader->pos), kd_pos_y(first) - kd_pos_y(leader->pos));
    a.actor = kd_entity_id(g, leader);
    int r = kd_game_act(g, &a);
    t->steps++;
    // The leader is looked up again after acting, and a result other than a turn or a change of
    // map ends the journey.
    leader = kd_game_leader(g);
    if (r != KD_R_TURN || !leader || leader->map != map) {
        t->on = false;
        return KD_TRAVEL_STOPPED;
    }
    // A fight that began during this step also stops travel.
    if (must_stop(g, t) || (g->party.combat && !combat)) {
        t->on = false;
        return KD_TRAVEL_STOPPED;
    }
    take_stock(g, t);
    // A way that never gets shorter is blocked (somebody stands in it for good).
    int after = before;
    kd_pos again;
    // Only a shorter remembered length resets stuck; with before at 0 it can never shrink, so
    // after STUCK_LIMIT (12) such steps an explorer gives up that edge and a traveller stops.
    if (kd_travel_next_tile(g, t->goal, &again, &after) && after < before) t->stuck = 0;
    else if (++t->stuck >= STUCK_LIMIT) {
        if (t->explore) {
            set_bit(t->given_up, kd_pos_y(t->goal) * KD_TRAVEL_SIDE + kd_pos_x(t->goal));
            t->stuck = 0;
            return KD_TRAVEL_GOING;
        }
        t->on = false;
        kd_log(g, KD_LK_PLAIN, "You stop: the way there is blocked.");
        return KD_TRAVEL_STOPPED;
    }
    if (!t->explore && leader->pos == t->goal) {
        t->on = false;
        return KD_TRAVEL_ARRIVED;
    }
    return KD_TRAVEL_GOING;
}

// ------------------------------------------------------------ in the window

namespace {

// The window's one journey; as a namespace-scope object it starts zeroed, so on is false.
KdTravel view_travel;

}  // namespace

void kd_travel_view_begin(App *app, int x, int y) {
    Game *g = app ? app->game : nullptr;
    if (!g) return;
    // Closes any open panel first, because updates do not step while a panel is open.
    kd_ui_close();
    kd_travel_start(g, &view_travel, x, y);
}

void kd_travel_view_explore(App *app) {
    Game *g = app ? app->game : nullptr;
    if (!g) return;
    kd_explore_start(g, &view_travel);
}

void kd_travel_view_update(App *app) {
    Game *g = app ? app->game : nullptr;
    if (!g || !view_travel.on) return;

    // Waits while a panel is open or the view is sliding; each update takes at most one step.
    if (kd_ui_screen() != 0 || kd_view_sliding()) return;
    kd_travel_step(g, &view_travel);
}

void kd_travel_view_hint(void) {
    if (!view_travel.on) return;
    // The hint names the explore key in both modes, since pressing it starts exploring afresh.
    kd_hint_set(view_travel.explore ? "Exploring - any key stops.  X explores again."
                                    : "Travelling - any key stops.  X explores.");
}

void kd_travel_view_stop(void) { view_travel.on = false; }

bool kd_travel_view_on(void) { return view_travel.on; }
