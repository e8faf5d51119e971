// Movement: stepping and bumping, travel, using what stands on a tile,
// pushing, and the ground's effects on whoever enters it.
#include "core/kd_record.h"
#include "rules/kd_move.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_itemverbs.h"
#include "rules/kd_inventory.h"
#include "rules/kd_needs.h"
#include "rules/kd_party.h"
#include "rules/kd_path.h"
#include "core/kd_game.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "content/kd_sight.h"
#include "content/kd_creatures.h"
#include <cstdio>
#include <cstring>

namespace {

enum { NAME_BUF = KD_NAME_MAX + 8, MAX_DELAY = 9, ARRIVAL_SEARCH = 4, TAR_HOLD = 3 };

int sign(int v) { return (v > 0) - (v < 0); }

void add_delay(Entity *e, int n) {
    int d = e->delay + n;
    e->delay = (uint8_t)(d > MAX_DELAY ? MAX_DELAY : d);
}

const ObjectDef *object_at(const MapInstance *m, int x, int y) {
    int o = kd_map_object(m, x, y);
    if (o <= 0 || o >= KD_O_COUNT || (kd_map_state(m, x, y) & KD_OS_GONE)) return nullptr;
    return &kd_object_defs[o];
}

// A door (or gate, slab, climb point) that stands shut, locked or not.
bool closed_door(const MapInstance *m, int x, int y) {
    const ObjectDef *d = object_at(m, x, y);
    if (!d) return false;
    return (d->flags & KD_OF_BLOCK) && (d->flags & KD_OF_DOOR) && !(kd_map_state(m, x, y) & KD_OS_OPEN);
}

// Any living being on the tile, those lying in ambush included.
bool anyone_on(const Game *g, int map, kd_pos p) {
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e->kind && e->map == map && e->pos == p && !(e->flags & KD_EF_DEAD)) return true;
    }
    return false;
}

void name_of(const Entity *e, char *buf) { kd_entity_name(e, buf, NAME_BUF); }
void cap_name_of(const Entity *e, char *buf) { kd_entity_name_cap(e, buf, NAME_BUF); }

// Lists what lies inside a container that has just been opened.
void list_contents(Game *g, int map, kd_pos pos, const char *box) {
    char line[KD_LOG_TEXT];
    int n = snprintf(line, sizeof line, "Inside:");
    int shown = 0;
    bool cut = false;
    for (int i = kd_ground_next_gettable(g, map, pos, -1); i >= 0; i = kd_ground_next_gettable(g, map, pos, i)) {
        const GroundStack *s = &g->ground[i];
        const ItemDef *d = kd_item_def(s->item);
        if (!d || !(s->flags & KD_GS_INSIDE)) continue;
        char part[96];
        if (s->count > 1) snprintf(part, sizeof part, "%s %d x %s", shown ? "," : "", s->count, d->name);
        else snprintf(part, sizeof part, "%s %s", shown ? "," : "", d->name);
        if (n + (int)strlen(part) + 5 >= (int)sizeof line) {
            cut = true;
            break;
        }
        n += snprintf(line + n, sizeof line - n, "%s", part);
        shown++;
    }
    if (!shown) {
        kd_log(g, KD_LK_PLAIN, "The %s is empty.", box);
        return;
    }
    snprintf(line + n, sizeof line - n, "%s", cut ? " ..." : ".");
    kd_log_text(g, KD_LK_PLAIN, line);
}

int use_container(Game *g, Entity *e, MapInstance *m, kd_pos pos, const ObjectDef *d) {
    int x = kd_pos_x(pos), y = kd_pos_y(pos);
    int st = kd_map_state(m, x, y);
    char who[NAME_BUF];
    cap_name_of(e, who);
    if (!(st & KD_OS_OPEN) && (st & KD_OS_LOCKED)) {
        kd_log(g, KD_LK_PLAIN, "The %s is shut fast.", d->name);
        return KD_R_REFUSED;
    }
    kd_map_set_state(m, x, y, st ^ KD_OS_OPEN);
    kd_event_sound(g, KD_SND_STONE);
    bool opened = !(st & KD_OS_OPEN);
    kd_log(g, KD_LK_PLAIN, "%s %s the %s.", who, opened ? "opens" : "closes", d->name);
    if (opened) list_contents(g, e->map, pos, d->name);
    return KD_R_TURN;
}

int struggle(Game *g, Entity *e) {
    char who[NAME_BUF];
    cap_name_of(e, who);
    kd_log(g, KD_LK_DANGER, "%s is held fast and strains to get free.", who);
    return KD_R_TURN;
}

// The leader who has come onto a tile by stepping, making a companion give way
// or squeezing past one, goes through the tile's step portal.
void travel_if_portal(Game *g, Entity *e, const MapInstance *m, kd_pos at) {
    if (e != kd_game_leader(g)) return;
    const MapPortal *p = kd_map_portal_at(m, kd_pos_x(at), kd_pos_y(at));
    if (p && (p->flags & KD_PF_STEP)) kd_game_travel(g, p->to_map, kd_pos_make(p->to_x, p->to_y));
}

// Two who change places must each be able to stand where the other stood: a
// companion is never carried into deep water or onto a shut door. True (with
// the reason said) when they cannot.
bool swap_refused(Game *g, const Entity *e, const Entity *q) {
    char a[NAME_BUF], b[NAME_BUF];
    bool q_stuck = !kd_map_passable(g, e->map, kd_pos_x(e->pos), kd_pos_y(e->pos), q);
    if (!q_stuck && kd_map_passable(g, q->map, kd_pos_x(q->pos), kd_pos_y(q->pos), e)) return false;
    cap_name_of(q_stuck ? q : e, a);
    name_of(q_stuck ? e : q, b);
    kd_log(g, KD_LK_PLAIN, "%s cannot stand where %s stands.", a, b);
    return true;
}

// Arrival ground: free for the being and no portal's tile, so nobody who comes
// through stands in the way of the way back.
bool arrival_free(const Game *g, int map, int x, int y, const void *e) {
    return kd_game_tile_free(g, map, x, y, (const Entity *)e) && !kd_map_portal_at(kd_game_map_at(g, map), x, y);
}

}  // namespace

// ------------------------------------------------------------ the move verb

// The leader has just stepped onto a tile: what lies loose there is said once,
// on arrival ("You see here: a flint knife."), never again while it stands.
static void tell_ground(Game *g, const Entity *e) {
    const GroundStack *one = nullptr;
    int n = 0;
    for (int i = kd_ground_next_at(g, e->map, e->pos, -1); i >= 0; i = kd_ground_next_at(g, e->map, e->pos, i)) {
        const GroundStack *s = &g->ground[i];
        if (s->flags & (KD_GS_INSIDE | KD_GS_FIXED) || !kd_item_def(s->item)) continue;
        one = s;
        n++;
    }
    if (n == 0) return;
    if (n > 1) {
        kd_log(g, KD_LK_PLAIN, "You see here: several things.");
        return;
    }
    const ItemDef *d = kd_item_def(one->item);
    char what[96];
    if (one->count > 1) snprintf(what, sizeof what, "%d x %s", one->count, d->name);
    else snprintf(what, sizeof what, "%s%s", kd_article(d->name), d->name);
    kd_log(g, KD_LK_PLAIN, "You see here: %s.", what);
}

int kd_verb_move(Game *g, Entity *e, Action *a) {
    int dx = sign(a->dx), dy = sign(a->dy);
    if (!dx && !dy) return KD_R_REFUSED;
    e->facing = (uint8_t)kd_dir_from_delta(dx, dy);
    int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
    int tx = x + dx, ty = y + dy;
    kd_pos t = kd_pos_make(tx, ty);
    Entity *q = kd_entity_get(g, kd_entity_at(g, e->map, tx, ty));
    if (q && q->attitude == KD_ATT_HOSTILE && !kd_entity_has_status(q, KD_ST_CALMED)) {
        a->verb = KD_V_ATTACK;
        a->target = t;
        return kd_verb_run(g, e, a);
    }
    char who[NAME_BUF];
    // A snared walker spends the turn struggling, even where a companion would
    // make way for it.
    if (kd_entity_has_status(e, KD_ST_SNARED)) return struggle(g, e);
    MapInstance *m = kd_game_map_at(g, e->map);
    if (q) {
        // Companions make way, unless held fast themselves; both must be able to
        // stand where the other stood.
        if ((q->flags & KD_EF_PARTY) && !kd_entity_has_status(q, KD_ST_SNARED)) {
            if (!swap_refused(g, e, q)) {
                kd_entity_place(g, q, e->pos);
                kd_entity_place(g, e, t);
                travel_if_portal(g, e, m, t);
                return KD_R_TURN;
            }
            return KD_R_REFUSED;
        }
        cap_name_of(q, who);
        kd_log(g, KD_LK_PLAIN, "%s is in the way.", who);
        return KD_R_REFUSED;
    }
    uint32_t defeats = g->defeats;
    if (!kd_entity_step(g, e, dx, dy)) {
        if (closed_door(m, tx, ty)) return kd_game_use_tile(g, e, t);
        kd_event_sound(g, KD_SND_BUMP);
        if (e != kd_game_leader(g) || !kd_map_inside(m, tx, ty)) return KD_R_REFUSED;
        char text[KD_LOG_TEXT];
        const ObjectDef *d = object_at(m, tx, ty);
        if (d && d->name && d->name[0]) snprintf(text, sizeof text, "The %s is in the way.", d->name);
        else snprintf(text, sizeof text, "You cannot go that way.");
        // Walking into the same wall again does not fill the log.
        const LogLine *last = kd_log_line(g, 0);
        if (!last || strcmp(last->text, text) != 0) kd_log_text(g, KD_LK_PLAIN, text);
        return KD_R_REFUSED;
    }
    if (g->defeats != defeats || !e->kind || (e->flags & KD_EF_DEAD) || !kd_entity_can_act(e)) return KD_R_TURN;
    kd_event_sound(g, KD_SND_STEP);
    if (e == kd_game_leader(g) && !g->party.solo && !g->party.combat) kd_party_follow(g, e);
    int map = e->map;
    travel_if_portal(g, e, m, e->pos);
    if (e == kd_game_leader(g) && e->map == map) tell_ground(g, e);
    return KD_R_TURN;
}

bool kd_entity_step(Game *g, Entity *e, int dx, int dy) {
    if (!g || !e || !e->kind) return false;
    dx = sign(dx);
    dy = sign(dy);
    if (!dx && !dy) return false;
    // A snared being goes nowhere until it has struggled free.
    if (kd_entity_has_status(e, KD_ST_SNARED)) return false;
    int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
    int tx = x + dx, ty = y + dy;
    if (!kd_game_tile_free(g, e->map, tx, ty, e)) return false;
    // Two blocked corners cannot be squeezed between.
    if (dx && dy && !kd_map_passable(g, e->map, tx, y, e) && !kd_map_passable(g, e->map, x, ty, e)) return false;
    kd_entity_place(g, e, kd_pos_make(tx, ty));
    kd_entity_hazards(g, e);
    if (e->kind && (e->flags & KD_EF_PARTY)) kd_game_tile_trigger(g, e->map, tx, ty, 2);
    return true;
}

// ------------------------------------------------------------ the ground

void kd_entity_hazards(Game *g, Entity *e) {
    if (!g || !e || !e->kind) return;
    const MapInstance *m = kd_game_map_at(g, e->map);
    int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
    int t = kd_map_terrain(m, x, y);
    const TerrainDef *td = &kd_terrain_defs[t];
    bool member = (e->flags & KD_EF_PARTY) != 0;
    char who[NAME_BUF];

    if (e->kind == KD_ENT_PERSON && kd_inv_weight(e) > kd_inv_capacity(e)) add_delay(e, 1);
    if (e->flags & KD_EF_FLIES) return;
    bool water = (td->flags & KD_TF_WATER) != 0;
    if (td->cost >= 2 && !((e->flags & KD_EF_SWIMS) && water)) add_delay(e, td->cost - 1);
    if (water && kd_entity_has_status(e, KD_ST_BURNING)) {
        kd_entity_clear_status(e, KD_ST_BURNING);
        if (member) {
            name_of(e, who);
            kd_log(g, KD_LK_GOOD, "The water puts out the flames on %s.", who);
        }
    }
    if (!(td->flags & KD_TF_HAZARD)) return;

    if (t == KD_T_TAR) {
        // A large body is held until it tears itself free. Any other is held for
        // three rounds of its own, counted from when the wading is done: rounds
        // it spends on the step's delay do not use the snare up.
        kd_entity_add_status(e, KD_ST_SNARED, (e->flags & KD_EF_LARGE) ? 0 : TAR_HOLD + e->delay);
        if (member) {
            cap_name_of(e, who);
            kd_log(g, KD_LK_DANGER, "%s sinks into the tar and is stuck.", who);
        }
        return;
    }
    if (t == KD_T_SCREE) {
        if (kd_rng_chance(&g->rng, 15)) {
            add_delay(e, 1);
            if (member) {
                cap_name_of(e, who);
                kd_log(g, KD_LK_DANGER, "%s slips on the loose stones.", who);
            }
        }
        return;
    }
    if (t == KD_T_STEAM_FLAT) {
        // The flats breathe on a rhythm of their own; a balm keeps the scald off.
        if ((5 * y + 3 * x + (int)(g->turn % 6)) % 6 < 2 && e->balm_turns == 0) {
            int dmg = kd_rng_dice(&g->rng, 2, 4);
            if (member) {
                name_of(e, who);
                kd_log(g, KD_LK_DANGER, "Steam bursts from the ground and scalds %s for %d.", who, dmg);
            }
            kd_entity_damage(g, e, dmg, nullptr);
        }
        return;
    }
    if (td->hazard == 0) return;
    // Shoes keep off the small hurts; creatures' hides always do.
    bool shielded = e->kind == KD_ENT_CREATURE || (e->kind == KD_ENT_PERSON && e->equip[KD_SLOT_FEET]);
    if (td->hazard <= 2 && shielded) return;
    if (member) {
        name_of(e, who);
        kd_log(g, KD_LK_DANGER, "The %s hurts %s for %d.", td->name, who, td->hazard);
    }
    kd_entity_damage(g, e, td->hazard, nullptr);
}

// ------------------------------------------------------------ travel

bool kd_game_travel(Game *g, int to_map, kd_pos to_pos) {
    Entity *leader = kd_game_leader(g);
    MapInstance *dest = kd_game_map_at(g, to_map);
    if (!leader || !dest) return false;
    int old_map = leader->map;
    kd_pos old_pos = leader->pos;
    int ax = kd_pos_x(to_pos), ay = kd_pos_y(to_pos);
    kd_pos spot = to_pos;
    // Nobody arrives on another's tile or on a way back; with no room at all
    // around the arrival, the party stays where it is.
    kd_eid there = kd_entity_at(g, to_map, ax, ay);
    bool taken = there && there != kd_entity_id(g, leader);
    if ((taken || kd_map_portal_at(dest, ax, ay)) &&
        !kd_map_find_tile(g, to_map, ax, ay, ARRIVAL_SEARCH, arrival_free, leader, &spot)) {
        kd_log(g, KD_LK_PLAIN, "There is no room on the other side.");
        return false;
    }
    leader->map = (uint8_t)to_map;
    kd_entity_place(g, leader, spot);
    leader->prev = leader->anchor = spot;
    if (!g->party.solo) {
        int sx = kd_pos_x(spot), sy = kd_pos_y(spot);
        for (int i = 0; i < g->party.count; i++) {
            Entity *m = kd_entity_get(g, g->party.member[i]);
            if (!m || m == leader || m->map != old_map) continue;
            kd_pos p;
            // A member who finds no room at the arrival waits where it was.
            if (!kd_map_find_tile(g, to_map, sx, sy, ARRIVAL_SEARCH, arrival_free, m, &p)) continue;
            m->map = (uint8_t)to_map;
            kd_entity_place(g, m, p);
            m->prev = m->anchor = p;
        }
    }
    kd_event_push(g, KD_EV_MAP, to_map, old_pos, spot, 0, KD_SND_MAP);
    if (to_map != old_map) kd_log(g, KD_LK_PLAIN, "You enter %s.", dest->def && dest->def->name ? dest->def->name : "a new place");
    kd_game_update_sight(g);
    return true;
}

// ------------------------------------------------------------ using a tile

bool kd_map_door_opens_by_hand(const Game *g, int map, int x, int y) {
    const MapInstance *m = kd_game_map_at(g, map);
    int o = kd_map_object(m, x, y);
    if (o <= 0 || o >= KD_O_COUNT) return false;
    const ObjectDef *d = &kd_object_defs[o];
    if (!(d->flags & KD_OF_DOOR) || !(d->flags & KD_OF_BLOCK) || d->use != KD_OU_TOGGLE) return false;
    return !(kd_map_state(m, x, y) & (KD_OS_OPEN | KD_OS_LOCKED | KD_OS_GONE));
}

int kd_game_use_tile(Game *g, Entity *e, kd_pos pos) {
    if (!g || !e) return KD_R_REFUSED;
    if (kd_dist(e->pos, pos) > 1) {
        kd_log(g, KD_LK_PLAIN, "That is too far away.");
        return KD_R_REFUSED;
    }
    MapInstance *m = kd_game_map_at(g, e->map);
    int x = kd_pos_x(pos), y = kd_pos_y(pos);
    const MapPortal *portal = kd_map_portal_at(m, x, y);
    // Only the leader takes the party through a portal.
    bool leads = e == kd_game_leader(g);
    const ObjectDef *d = object_at(m, x, y);
    if (!d) {
        if (portal && (portal->flags & KD_PF_USE) && leads)
            return kd_game_travel(g, portal->to_map, kd_pos_make(portal->to_x, portal->to_y)) ? KD_R_TURN : KD_R_REFUSED;
        kd_log(g, KD_LK_PLAIN, "There is nothing there to use.");
        return KD_R_REFUSED;
    }
    if (d->use == KD_OU_DEVICE) {
        int r = kd_story_use_object(g, e, pos);
        if (r != KD_R_NOT_MINE) return r;
    }
    char who[NAME_BUF];
    cap_name_of(e, who);
    int st = kd_map_state(m, x, y);
    switch (d->use) {
    case KD_OU_TOGGLE:
        if (d->flags & KD_OF_DOOR) {
            if (st & KD_OS_LOCKED) {
                kd_log(g, KD_LK_PLAIN, "The %s will not move. Something holds it shut.", d->name);
                return KD_R_REFUSED;
            }
            if ((st & KD_OS_OPEN) && anyone_on(g, e->map, pos)) {
                kd_log(g, KD_LK_PLAIN, "Somebody is standing in the %s.", d->name);
                return KD_R_REFUSED;
            }
            kd_map_set_state(m, x, y, st ^ KD_OS_OPEN);
            kd_log(g, KD_LK_PLAIN, "%s %s the %s.", who, (st & KD_OS_OPEN) ? "closes" : "opens", d->name);
            kd_event_sound(g, KD_SND_STONE);
            kd_game_update_sight(g);
            return KD_R_TURN;
        }
        kd_map_set_state(m, x, y, st ^ KD_OS_OPEN);
        kd_log(g, KD_LK_PLAIN, "%s throws the %s.", who, d->name);
        kd_event_sound(g, KD_SND_MECHANISM);
        kd_game_tile_trigger(g, e->map, x, y, 1);
        kd_game_update_sight(g);
        return KD_R_TURN;
    case KD_OU_CONTAINER:
        return use_container(g, e, m, pos, d);
    case KD_OU_PORTAL:
        if (portal && leads)
            return kd_game_travel(g, portal->to_map, kd_pos_make(portal->to_x, portal->to_y)) ? KD_R_TURN : KD_R_REFUSED;
        if (!portal) {
            kd_log(g, KD_LK_PLAIN, "The %s leads nowhere yet.", d->name);
            return KD_R_REFUSED;
        }
        break;
    case KD_OU_GATHER:
        return kd_game_gather(g, e, pos);
    default:
        break;
    }
    // A name that brings its own article ("the Heartglass") is not given a second.
    kd_log(g, KD_LK_PLAIN, "You find no use for %s%s.", strncmp(d->name, "the ", 4) == 0 ? "" : "the ", d->name);
    return KD_R_REFUSED;
}

// ------------------------------------------------------------ pushing

int kd_verb_push(Game *g, Entity *e, Action *a) {
    kd_pos t = a->target;
    if (kd_dist(e->pos, t) != 1) {
        kd_log(g, KD_LK_PLAIN, "Push what? It must be next to you.");
        return KD_R_REFUSED;
    }
    MapInstance *m = kd_game_map_at(g, e->map);
    int x = kd_pos_x(t), y = kd_pos_y(t);
    char who[NAME_BUF], other[NAME_BUF];
    cap_name_of(e, who);
    Entity *q = kd_entity_get(g, kd_entity_at(g, e->map, x, y));
    if (q) {
        if (kd_entity_has_status(e, KD_ST_SNARED)) return struggle(g, e);
        if (q->attitude != KD_ATT_HOSTILE && kd_entity_can_act(q) && !kd_entity_has_status(q, KD_ST_SNARED)) {
            if (swap_refused(g, e, q)) return KD_R_REFUSED;
            name_of(q, other);
            kd_entity_place(g, q, e->pos);
            kd_entity_place(g, e, t);
            kd_log(g, KD_LK_PLAIN, "%s squeezes past %s.", who, other);
            travel_if_portal(g, e, m, t);
            return KD_R_TURN;
        }
        cap_name_of(q, other);
        kd_log(g, KD_LK_PLAIN, "%s will not budge.", other);
        return KD_R_REFUSED;
    }
    const ObjectDef *d = object_at(m, x, y);
    if (!d) {
        kd_log(g, KD_LK_PLAIN, "There is nothing there to push.");
        return KD_R_REFUSED;
    }
    if (d->use == KD_OU_TOGGLE && !(d->flags & KD_OF_DOOR)) return kd_game_use_tile(g, e, t);
    int r = kd_story_push(g, e, t);
    if (r != KD_R_NOT_MINE) return r;
    if (d->push == 0) {
        kd_log(g, KD_LK_PLAIN, "The %s cannot be moved.", d->name);
        return KD_R_REFUSED;
    }
    if (kd_entity_attr(e, KD_ATTR_MIGHT) < d->push) {
        name_of(e, other);
        kd_log(g, KD_LK_PLAIN, "The %s is too heavy for %s (Might %d needed).", d->name, other, d->push);
        return KD_R_REFUSED;
    }
    int nx = x + (x - kd_pos_x(e->pos)), ny = y + (y - kd_pos_y(e->pos));
    kd_pos np = kd_pos_make(nx, ny);
    bool room = kd_map_walkable(m, nx, ny) && kd_map_object(m, nx, ny) == KD_O_NONE && !anyone_on(g, e->map, np) &&
                kd_ground_next_at(g, e->map, np, -1) < 0 && !kd_map_portal_at(m, nx, ny);
    if (!room) {
        kd_log(g, KD_LK_PLAIN, "The %s has nowhere to go.", d->name);
        return KD_R_REFUSED;
    }
    kd_map_set_object(m, nx, ny, kd_map_object(m, x, y), kd_map_state(m, x, y));
    kd_map_set_object(m, x, y, KD_O_NONE, 0);
    kd_log(g, KD_LK_PLAIN, "%s heaves the %s aside.", who, d->name);
    kd_event_sound(g, KD_SND_BUMP);
    kd_game_update_sight(g);
    return KD_R_TURN;
}

// The --at option and the story's own journeys arrive the way a portal does.
bool kd_move_party(Game *g, int map, int x, int y) {
    KdRecEntry rec = kd_record_entry(KD_REC_PLACE, (unsigned)map, 0, (int32_t)kd_pos_make(x, y));
    if (map >= 0 && map < 256) kd_record_put(g, &rec, 1);
    KdRecGuard guard(g);
    return kd_game_travel(g, map, kd_pos_make(x, y));
}
