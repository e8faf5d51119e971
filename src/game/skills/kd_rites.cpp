// Singing rites: the checks, the chance, the song that holds or falters, and
// what each of the thirteen songs does.
#include "skills/kd_rites.h"
#include "rules/kd_action.h"
#include "rules/kd_growth.h"
#include "rules/kd_inventory.h"
#include "rules/kd_needs.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_sight.h"
#include "content/kd_story_data.h"
#include "content/kd_world.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Buffers for an entity name with a little spare room; every name written in this file goes into
// one of these.
enum {
    NAME_BUF = KD_NAME_MAX + 8,
    // The Sluice Heart's middle tile, and how near the song must reach it.
    HEART_X = 24,
    HEART_Y = 14,
    // A song counts as reaching the Heart when kd_dist from its target tile to the Heart's tile is
    // at most this.
    HEART_REACH = 2,
    // Herd-call looks for room this far around the singer; the beast that answers.
    CALL_ROOM = 3,
    // The same kind is used twice: its flags shape the room search, and it is the creature that
    // gets spawned.
    CALL_KIND = KD_C_TUSKER_BOAR,
    // A companion tends a member whose hit points fall below this share.
    WOUNDED_PERCENT = 40,
};

void say(char *why, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// A null buffer or a zero size makes this do nothing, so callers that want only the verdict can
// pass nullptr and 0. vsnprintf cuts long text to fit and still ends it with a terminator.
void say(char *why, size_t size, const char *fmt, ...) {
    if (!why || size == 0) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(why, size, fmt, ap);
    va_end(ap);
}

// Gives a printable name even when the item has no definition.
const char *item_name(int item) {
    const ItemDef *d = kd_item_def(item);
    return d ? d->name : "something";
}

// A singer's own name in a refusal; one without a name is "That one".
const char *own_name(const Entity *e) { return e && e->name[0] ? e->name : "That one"; }

// A chime-stone counts whether it is in either hand or in the bag.
bool holds(const Entity *e, int item) {
    return e->equip[KD_SLOT_MAIN] == item || e->equip[KD_SLOT_OFF] == item || kd_inv_count(e, item) > 0;
}

// Null, a zero kind or the dead flag each count as not alive, so every scan below skips empty and
// dead slots the same way.
bool alive(const Entity *e) { return e && e->kind && !(e->flags & KD_EF_DEAD); }

// The living being a song finds on a tile: one lying hidden is not found.
Entity *being_at(Game *g, int map, kd_pos p) {
    // Gets the id standing on the tile, then the entity. Anything not alive becomes null, which
    // target_refused reports as "There is nobody there."
    Entity *q = kd_entity_get(g, kd_entity_at(g, map, kd_pos_x(p), kd_pos_y(p)));
    return alive(q) ? q : nullptr;
}

bool resists(Game *g, const Entity *singer, const Entity *target) {
    // One roll from 1 to 100 against the target's resist chance. With a chance of 29, rolls 1
    // through 29 resist.
    return kd_rng_range(&g->rng, 1, 100) <= kd_rite_resist_chance(singer, target);
}

// The song seen: a mote from the singer and a glow where it lands.
void show_song(Game *g, const Entity *e, kd_pos at) {
    // No missile is drawn when the song lands on the singer's own tile; the glow is always shown.
    if (at != e->pos) kd_event_push(g, KD_EV_MISSILE, e->map, e->pos, at, 0, KD_SND_NONE);
    kd_event_push(g, KD_EV_HEAL, e->map, at, at, 0, KD_SND_TAKE);
}

// One beast answers at a time: one still in service anywhere, even on a map
// the party has left, keeps the next call unanswered.
bool one_serves(const Game *g) {
    // Slot 0 is skipped, as in every entity scan in this file.
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *q = &g->ents[i];
        if (alive(q) && q->summon_turns > 0) return true;
    }
    return false;
}

// Whether a refusal of step 3 stops the song before anything is spent.
bool target_refused(Game *g, const RiteDef *d, Entity *target) {
    // These effects need a being on the target tile. A null target stops them here, before any
    // focus or offering is spent. Area and self effects may have no target.
    switch (d->effect) {
    case KD_RITE_FX_MEND:
    case KD_RITE_FX_PURGE:
    case KD_RITE_FX_WARD:
    case KD_RITE_FX_BLOOD_DRUM:
    case KD_RITE_FX_HUSH_BEAST:
    case KD_RITE_FX_ASH_CURSE:
        if (!target) {
            kd_log(g, KD_LK_PLAIN, "There is nobody there.");
            return true;
        }
        break;
    default: break;
    }
    // target is not null here: Hush the Beast is in the list above, so an empty tile has already
    // returned. Only non-unique creatures can be hushed.
    if (d->effect == KD_RITE_FX_HUSH_BEAST && (target->kind != KD_ENT_CREATURE || (target->flags & KD_EF_UNIQUE))) {
        kd_log(g, KD_LK_PLAIN, "That one will not be hushed by a song.");
        return true;
    }
    return false;
}

// ------------------------------------------------------------ the effects

void fx_glow(Game *g, Entity *e, const RiteDef *d) {
    // Keeps the longer of the running and the new duration, so singing again never shortens the
    // light.
    if (e->glow_turns < d->turns) e->glow_turns = d->turns;
    char who[NAME_BUF];
    kd_entity_name(e, who, sizeof who);
    kd_log(g, KD_LK_GOOD, "A steady light gathers around %s.", who);
    kd_game_update_sight(g);
}

void fx_hawk_sight(Game *g, Entity *e, const RiteDef *d) {
    MapInstance *m = kd_game_map_at(g, e->map);
    // Power is the radius, with 20 used when it is zero or negative. The shown area is a square
    // clamped to the map edges, not a circle.
    int r = d->power > 0 ? d->power : 20;
    int cx = kd_pos_x(e->pos), cy = kd_pos_y(e->pos);
    // When the map is missing the loop does nothing, but the sight turns below are still granted.
    for (int y = kd_max(0, cy - r); m && y <= kd_min(m->h - 1, cy + r); y++)
        for (int x = kd_max(0, cx - r); x <= kd_min(m->w - 1, cx + r); x++) m->seen[y * m->w + x] = 1;
    if (e->hawk_turns < d->turns) e->hawk_turns = d->turns;
    kd_log(g, KD_LK_GOOD, "For a breath you see the land from above.");
    kd_game_update_sight(g);
}

void fx_sense_malice(Game *g, Entity *e, const RiteDef *d) {
    // The sense duration is kept on the game, not on the singer.
    if (g->sense_turns < d->turns) g->sense_turns = d->turns;
    int r = d->power > 0 ? d->power : 24;
    // Those lying in wait count too: that is what the bone is cast for.
    int n = 0;
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *q = &g->ents[i];
        // Counts hostile non-party beings on the singer's map within power tiles (24 when unset).
        // Hidden ones are not excluded.
        if (!alive(q) || q->map != e->map || (q->flags & KD_EF_PARTY) || q->attitude != KD_ATT_HOSTILE) continue;
        if (kd_dist(q->pos, e->pos) <= r) n++;
    }
    if (n > 0) kd_log(g, KD_LK_DANGER, "You feel malice nearby: %d %s.", n, n == 1 ? "presence" : "presences");
    else kd_log(g, KD_LK_PLAIN, "Nothing nearby means you harm.");
}

void fx_lull(Game *g, Entity *e, const RiteDef *d, kd_pos at) {
    // The sleep length is power plus the singer's level; Lull's power of 6 with a level-3 singer
    // gives 9 turns.
    int n = 0, turns = d->power + e->level;
    char who[NAME_BUF];
    for (int i = 1; i < g->ent_count; i++) {
        Entity *q = &g->ents[i];
        // The party and the hidden are spared. Only those within one tile of the target (a 3×3
        // patch) are affected, and the fallen are skipped.
        if (!alive(q) || q->map != e->map || (q->flags & (KD_EF_PARTY | KD_EF_HIDDEN))) continue;
        if (kd_dist(q->pos, at) > 1 || kd_entity_has_status(q, KD_ST_FALLEN)) continue;
        // Each one in the patch rolls its own resistance, so some may sleep while others shake the
        // song off.
        if (resists(g, e, q)) {
            kd_entity_name_cap(q, who, sizeof who);
            kd_log(g, KD_LK_PLAIN, "%s shakes off the song.", who);
            continue;
        }
        kd_entity_add_status(q, KD_ST_ASLEEP, turns);
        n++;
    }
    if (n > 0) kd_log(g, KD_LK_GOOD, "%d %s into sleep.", n, n == 1 ? "sinks" : "sink");
    else kd_log(g, KD_LK_PLAIN, "Nobody there falls asleep.");
}

void fx_hush(Game *g, Entity *e, const RiteDef *d, Entity *q) {
    char who[NAME_BUF];
    kd_entity_name_cap(q, who, sizeof who);
    // A level gate comes before the roll. Hush's power of 2 with a level-3 singer means any
    // creature above level 5 refuses without a roll.
    if (d->power + e->level < q->level || resists(g, e, q)) {
        kd_log(g, KD_LK_DANGER, "%s will not be calmed.", who);
        return;
    }
    kd_entity_add_status(q, KD_ST_CALMED, d->turns);
    // Clears awareness, target and alert counters, so the calmed creature forgets the fight
    // instead of only pausing.
    q->flags &= (uint16_t)~KD_EF_AWARE;
    q->ai_state = KD_AIS_IDLE;
    q->target = KD_EID_NONE;
    q->quiet_turns = 0;
    q->alert_rounds = 0;
    kd_log(g, KD_LK_GOOD, "%s grows calm.", who);
}

void fx_ash_curse(Game *g, Entity *e, const RiteDef *d, Entity *q) {
    char who[NAME_BUF];
    kd_entity_name_cap(q, who, sizeof who);
    if (resists(g, e, q)) {
        kd_log(g, KD_LK_PLAIN, "%s resists the curse.", who);
    } else {
        // The withering lasts for the rite's turns (30 for Ash-curse).
        kd_entity_add_status(q, KD_ST_WITHERED, d->turns);
        kd_log(g, KD_LK_COMBAT, "%s withers.", who);
    }
    // Cursed or not, it knows who sang at it.
    if (!(q->flags & KD_EF_PARTY) && q->attitude != KD_ATT_HOSTILE) kd_entity_provoke(g, q);
}

void fx_herd_call(Game *g, Entity *e, const RiteDef *d) {
    // Room is looked for with the beast's own body: a large one needs more than a narrow gap.
    const CreatureDef *cd = kd_creature_def(CALL_KIND);
    // A zeroed Entity that carries only the kind's flags goes to the room search, so the search
    // judges the space against the beast's own body.
    Entity body = {};
    body.flags = cd ? cd->flags : 0;
    kd_pos spot;
    kd_eid id = KD_EID_NONE;
    // The search covers CALL_ROOM tiles around the singer. When no spot is found nothing is
    // spawned and id stays KD_EID_NONE.
    if (kd_map_find_free(g, e->map, kd_pos_x(e->pos), kd_pos_y(e->pos), &body, CALL_ROOM, &spot))
        id = kd_entity_spawn_creature(g, CALL_KIND, e->map, spot);
    Entity *b = kd_entity_get(g, id);
    if (!b) {
        kd_log(g, KD_LK_PLAIN, "Nothing answers the call.");
        return;
    }
    // The spawned beast is made friendly, visible and unaware, with no target, and the spot it
    // appeared on becomes its home.
    b->attitude = KD_ATT_FRIENDLY;
    b->ai_state = KD_AIS_IDLE;
    b->target = KD_EID_NONE;
    b->tactic = KD_TAC_ASSAULT;
    b->flags &= (uint16_t)~(KD_EF_AWARE | KD_EF_HIDDEN);
    b->home = spot;
    // one_serves watches summon_turns; 40 is used when the rite gives no turns.
    b->summon_turns = d->turns > 0 ? d->turns : 40;
    char who[NAME_BUF];
    kd_entity_name_cap(b, who, sizeof who);
    kd_log(g, KD_LK_GOOD, "%s comes out of the brush to stand with you.", who);
}

void fx_shatter(Game *g, Entity *e, const RiteDef *d, kd_pos at) {
    kd_log(g, KD_LK_COMBAT, "The ground cracks like a struck bell!");
    // Damage top defaults to 8 and stun to 1 turn when the row leaves them unset.
    int top = d->power > 0 ? d->power : 8, stun = d->turns > 0 ? d->turns : 1;
    // Who stands there is settled before anyone is hurt: the dead drop their
    // things, and nobody moves in between.
    kd_eid hit[9];
    int n = 0;
    for (int i = 1; i < g->ent_count && n < 9; i++) {
        Entity *q = &g->ents[i];
        // Only the singer is spared. Party members standing in the patch are hit too, unlike with
        // Lull.
        if (q == e || !alive(q) || q->map != e->map || (q->flags & KD_EF_HIDDEN)) continue;
        if (kd_dist(q->pos, at) > 1 || kd_entity_has_status(q, KD_ST_FALLEN)) continue;
        hit[n++] = (kd_eid)i;
    }
    for (int k = 0; k < n; k++) {
        Entity *q = kd_entity_get(g, hit[k]);
        // Each victim is looked up again by id and checked again before it is hit.
        if (!alive(q)) continue;
        if (!(q->flags & KD_EF_PARTY) && q->attitude != KD_ATT_HOSTILE) kd_entity_provoke(g, q);
        // Damage is a roll from 2 to max(2, top) plus the singer's level. With power 8 and level 4
        // that is 6 to 12.
        int dmg = kd_rng_range(&g->rng, 2, kd_max(2, top)) + e->level;
        kd_event_push(g, KD_EV_DAMAGE, q->map, q->pos, q->pos, -dmg, KD_SND_NONE);
        kd_entity_damage(g, q, dmg, e);
        // Only victims still standing and not fallen are stunned.
        if (alive(q) && !kd_entity_has_status(q, KD_ST_FALLEN)) kd_entity_add_status(q, KD_ST_STUNNED, stun);
    }
    MapInstance *m = kd_game_map_at(g, e->map);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int x = kd_pos_x(at) + dx, y = kd_pos_y(at) + dy;
            int o = kd_map_object(m, x, y);
            // Only rockfalls and cracked walls break, and a tile already marked gone is passed
            // over.
            if ((o != KD_O_ROCKFALL && o != KD_O_CRACKED_WALL) || (kd_map_state(m, x, y) & KD_OS_GONE)) continue;
            kd_map_set_object(m, x, y, KD_O_NONE, 0);
            kd_log(g, KD_LK_GOOD, "The %s bursts apart.", kd_object_defs[o].name);
            kd_event_push(g, KD_EV_SOUND, e->map, kd_pos_make(x, y), kd_pos_make(x, y), 0, KD_SND_STONE);
        }
    // Sight is refreshed once, after all tiles are cleared, because broken walls open new lines of
    // view.
    kd_game_update_sight(g);
}

void fx_opening_song(Game *g, const Entity *e, kd_pos at) {
    // The story's devices watch the flag: they wake the Heart and move the lever's story on.
    bool heart = e->map == KD_MAP_SLUICE_HALLS && kd_dist(at, kd_pos_make(HEART_X, HEART_Y)) <= HEART_REACH;
    // The Heart will not open to a song while its keeper still holds the floor
    // before it: Irrek must yield first, and the lever waits for both.
    if (heart && !kd_flag(g, KD_F_IRREK_YIELDED)) {
        kd_log(g, KD_LK_PLAIN, "The shard sings, and the Heart hums in your teeth. Something here still stands between you and it.");
        return;
    }
    if (heart) {
        // Setting this flag is the song's whole effect here; nothing else in this function changes
        // state.
        kd_flag_set(g, KD_F_HEART_SUNG, true);
        kd_log(g, KD_LK_GOOD, "The shard sings back. Deep below, something heavy unlocks.");
        kd_event_sound(g, KD_SND_QUAKE);
        return;
    }
    kd_log(g, KD_LK_PLAIN, "The shard hums along, and the song rolls away into nothing. It wants the Sluice Heart.");
}

// Sends each effect to its handler. q is the being on the target tile and may be null for
// untargeted effects, so who is filled only when q exists.
void song_effect(Game *g, Entity *e, const RiteDef *d, kd_pos at, Entity *q) {
    char who[NAME_BUF];
    if (q) kd_entity_name_cap(q, who, sizeof who);
    switch (d->effect) {
    case KD_RITE_FX_GLOW: fx_glow(g, e, d); return;
    case KD_RITE_FX_MEND:
        // Heals power plus the singer's Wits. Mend's 8 with Wits 5 heals 13.
        kd_entity_heal(g, q, d->power + kd_entity_attr(e, KD_ATTR_WITS));
        kd_log(g, KD_LK_GOOD, "%s is mended.", who);
        return;
    case KD_RITE_FX_PURGE:
        // Each of the four statuses is cleared in turn.
        for (int s : {KD_ST_POISONED, KD_ST_SICK, KD_ST_WITHERED, KD_ST_BURNING}) kd_entity_clear_status(q, s);
        kd_log(g, KD_LK_GOOD, "%s is cleansed.", who);
        return;
    case KD_RITE_FX_HAWK_SIGHT: fx_hawk_sight(g, e, d); return;
    case KD_RITE_FX_SENSE_MALICE: fx_sense_malice(g, e, d); return;
    case KD_RITE_FX_WARD:
        kd_entity_add_status(q, KD_ST_WARDED, d->turns);
        kd_log(g, KD_LK_GOOD, "%s is warded.", who);
        return;
    case KD_RITE_FX_BLOOD_DRUM:
        kd_entity_add_status(q, KD_ST_FRENZIED, d->turns);
        kd_log(g, KD_LK_GOOD, "%s is seized by the drum.", who);
        return;
    case KD_RITE_FX_LULL: fx_lull(g, e, d, at); return;
    case KD_RITE_FX_HUSH_BEAST: fx_hush(g, e, d, q); return;
    case KD_RITE_FX_ASH_CURSE: fx_ash_curse(g, e, d, q); return;
    case KD_RITE_FX_HERD_CALL: fx_herd_call(g, e, d); return;
    case KD_RITE_FX_SHATTER: fx_shatter(g, e, d, at); return;
    case KD_RITE_FX_OPENING_SONG: fx_opening_song(g, e, at); return;
    default: kd_log(g, KD_LK_PLAIN, "The song fades and nothing changes."); return;
    }
}

}  // namespace

// ------------------------------------------------------------ the table

int kd_rite_find(const char *key) {
    // The scan starts at 1, so the empty row 0, whose key is null, is never compared. A null or
    // unknown key gives 0.
    if (!key) return 0;
    for (int r = 1; r < KD_RITE_COUNT; r++)
        if (!strcmp(kd_rite_defs[r].key, key)) return r;
    return 0;
}

// ------------------------------------------------------------ checks

int kd_rite_offerings(const Entity *e, int rite) {
    const RiteDef *d = kd_rite_def(rite);
    if (!e || !d) return 0;
    int n = kd_inv_count(e, d->needs);
    // For the Opening Song, a shard worn at the neck also counts as an offering. kd_rite_sing
    // never removes it.
    if (d->effect == KD_RITE_FX_OPENING_SONG && e->equip[KD_SLOT_NECK] == d->needs) n++;
    return n;
}

int kd_rite_check(const Game *g, const Entity *e, int rite, char *why, size_t size) {
    (void)g;
    // The buffer is emptied first, so a rite that can be sung leaves an empty reason.
    say(why, size, "%s", "");
    const RiteDef *d = kd_rite_def(rite);
    if (!d) {
        say(why, size, "There is no such rite.");
        return KD_RITE_WHY_NO_RITE;
    }
    // Checks run in the order of the KD_RITE_WHY_* codes, and the first one that fails is
    // reported.
    if (!e || !(e->flags & KD_EF_CALLER)) {
        say(why, size, "%s is no caller.", own_name(e));
        return KD_RITE_WHY_NOT_CALLER;
    }
    if (!(e->rites & KD_RITE_BIT(rite))) {
        say(why, size, "%s has not learned %s.", own_name(e), d->name);
        return KD_RITE_WHY_NOT_LEARNED;
    }
    if (!holds(e, KD_I_CHIME_STONE)) {
        say(why, size, "A rite needs a chime-stone to strike.");
        return KD_RITE_WHY_NO_CHIME;
    }
    // With 3 focus, Ward (focus 4) is refused with "Not enough focus (3 of 4)."
    if (e->fp < d->focus) {
        say(why, size, "Not enough focus (%d of %d).", e->fp, d->focus);
        return KD_RITE_WHY_NO_FOCUS;
    }
    if (kd_rite_offerings(e, rite) < 1) {
        say(why, size, "The rite needs an offering: %s.", item_name(d->needs));
        return KD_RITE_WHY_NO_OFFERING;
    }
    return KD_RITE_WHY_OK;
}

bool kd_rite_can(const Game *g, const Entity *e, int rite, char *why, size_t size) {
    return kd_rite_check(g, e, rite, why, size) == KD_RITE_WHY_OK;
}

int kd_rite_chance(const Entity *e, int rite) {
    const RiteDef *d = kd_rite_def(rite);
    if (!d || !e) return 0;
    if (d->effect == KD_RITE_FX_OPENING_SONG) return 100;
    // Wits 6 on a tier-2 rite gives 3*(6-4)+55 = 61%. Wits 17 on tier 1 would give 100, which is
    // clamped to 98, so an ordinary song can always fail.
    return kd_clamp(3 * (kd_entity_attr(e, KD_ATTR_WITS) - 2 * d->tier) + 55, 20, 98);
}

int kd_rite_resist_chance(const Entity *singer, const Entity *target) {
    if (!singer || !target) return 0;
    int wits = kd_entity_attr(target, KD_ATTR_WITS);
    // Target Wits 4 and level 2 against a level-3 singer gives 3*(4+2-3)+20 = 29%.
    return kd_clamp(3 * (wits + target->level - singer->level) + 20, 5, 90);
}

// ------------------------------------------------------------ singing

int kd_rite_sing(Game *g, Entity *e, int rite, kd_pos target) {
    if (!g) return KD_R_REFUSED;
    char why[160];
    // A refusal returns before anything is spent and takes no turn.
    if (!kd_rite_can(g, e, rite, why, sizeof why)) {
        kd_log(g, KD_LK_PLAIN, "%s", why);
        return KD_R_REFUSED;
    }
    const RiteDef *d = kd_rite_def(rite);
    // When range is 0 the song is sung on the singer's own tile and the given target is ignored.
    kd_pos at = e->pos;
    Entity *q = e;
    if (d->range > 0) {
        const MapInstance *m = kd_game_map_at(g, e->map);
        at = target;
        // The tile must be on the map and within range. Line of sight is checked only when the
        // tile is not the singer's own.
        if (!kd_map_inside(m, kd_pos_x(at), kd_pos_y(at)) || kd_dist(e->pos, at) > d->range) {
            kd_log(g, KD_LK_PLAIN, "That is too far for %s.", d->name);
            return KD_R_REFUSED;
        }
        if (at != e->pos && !kd_line_clear(m, e->pos, at)) {
            kd_log(g, KD_LK_PLAIN, "You cannot see that place.");
            return KD_R_REFUSED;
        }
        // Aiming at one's own tile targets the singer. Any other tile gives the living being
        // there, or null.
        q = at == e->pos ? e : being_at(g, e->map, at);
    }
    if (target_refused(g, d, q)) return KD_R_REFUSED;
    // Herd-call is refused while any summoned beast lives, on any map. This check comes after the
    // target checks and still before anything is spent.
    if (d->effect == KD_RITE_FX_HERD_CALL && one_serves(g)) {
        kd_log(g, KD_LK_PLAIN, "An animal already answers your call.");
        return KD_R_REFUSED;
    }

    kd_log(g, KD_LK_PLAIN, "%s strikes the chime-stone and sings %s.", e->name[0] ? e->name : "The caller", d->name);
    // The Opening Song never rolls; every other rite rolls 1 to 100 against kd_rite_chance.
    bool holds_song = d->effect == KD_RITE_FX_OPENING_SONG || kd_rng_range(&g->rng, 1, 100) <= kd_rite_chance(e, rite);
    if (!holds_song) {
        // A faltered song costs half the focus, rounded up (5 costs 3). The offering is kept, and
        // a turn still passes.
        e->fp = (int16_t)kd_max(0, e->fp - (d->focus + 1) / 2);
        kd_log(g, KD_LK_DANGER, "The song falters.");
        return KD_R_TURN;
    }
    // Clamped at zero, although the check above has already ensured fp is at least focus.
    e->fp = (int16_t)kd_max(0, e->fp - d->focus);
    // Only the bag is drawn from. This matches kd_rite_offerings, which counts only the bag for
    // every rite except the Opening Song.
    if (d->effect != KD_RITE_FX_OPENING_SONG) kd_inv_remove(e, d->needs, 1);
    show_song(g, e, at);
    // The effect runs only after focus and offering are spent and the song has been shown.
    song_effect(g, e, d, at, q);
    return KD_R_TURN;
}

int kd_rite_verb(Game *g, Entity *e, Action *a) {
    if (!g || !a) return KD_R_REFUSED;
    // A null e is refused by the check inside kd_rite_sing.
    return kd_rite_sing(g, e, a->arg, a->target);
}

// ------------------------------------------------------------ companions

bool kd_rite_companion_heal(Game *g, Entity *caller) {
    if (!g || !alive(caller) || !(caller->flags & KD_EF_CALLER)) return false;
    int rite = 0;
    for (int r = 1; r < KD_RITE_COUNT && !rite; r++)
        if (kd_rite_defs[r].effect == KD_RITE_FX_MEND && (caller->rites & KD_RITE_BIT(r))) rite = r;
    // Asks only for the verdict, with no reason buffer, so a caller short of focus or sunroot
    // stays silent.
    if (!rite || !kd_rite_can(g, caller, rite, nullptr, 0)) return false;
    const RiteDef *d = kd_rite_def(rite);
    const MapInstance *m = kd_game_map_at(g, caller->map);
    for (int i = 0; i < g->party.count; i++) {
        Entity *w = kd_entity_get(g, g->party.member[i]);
        if (!alive(w) || w->map != caller->map || w->hp_max <= 0) continue;
        // Below 40% means hp*100 < 40*hp_max. With 25 max hit points, 9 hp qualifies (900 < 1000)
        // but 10 does not.
        if (w->hp * 100 >= WOUNDED_PERCENT * w->hp_max) continue;
        // The caller tends itself without range or sight checks, since that song lands on its own
        // tile.
        if (w != caller && (kd_dist(w->pos, caller->pos) > d->range || !kd_line_clear(m, caller->pos, w->pos))) continue;
        // Only the first wounded member in marching order is tried. A faltered song still returns
        // true, because it took the turn.
        return kd_rite_sing(g, caller, rite, w->pos) == KD_R_TURN;
    }
    return false;
}

// ------------------------------------------------------------ learning

int kd_rite_teach(Game *g, int rite) {
    const RiteDef *d = kd_rite_def(rite);
    if (!g || !d) return 0;
    int n = 0;
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        // Dead members, non-callers and those who already know the rite are skipped, so teaching
        // the same rite twice reports 0 the second time.
        if (!alive(m) || !(m->flags & KD_EF_CALLER) || (m->rites & KD_RITE_BIT(rite))) continue;
        m->rites |= KD_RITE_BIT(rite);
        char who[NAME_BUF];
        kd_entity_name_cap(m, who, sizeof who);
        kd_log(g, KD_LK_GOOD, "%s learns the rite %s.", who, d->name);
        n++;
    }
    return n;
}

bool kd_rite_make_caller(Game *g, Entity *e) {
    // A member who is already a caller is left untouched, and its focus is not refilled.
    if (!g || !alive(e) || (e->flags & KD_EF_CALLER)) return false;
    e->flags |= KD_EF_CALLER;
    // The maximum is computed after the caller flag is set, and focus is then filled to it.
    e->fp_max = (int16_t)kd_entity_fp_max(e);
    e->fp = e->fp_max;
    char who[NAME_BUF], name[NAME_BUF];
    // Two forms of the name: a capitalized one to start the sentence and a plain one in its
    // middle.
    kd_entity_name_cap(e, who, sizeof who);
    kd_entity_name(e, name, sizeof name);
    kd_log(g, KD_LK_GOOD, "%s can now hear the stone: %s is a caller.", who, name);
    kd_event_sound(g, KD_SND_NEWS);
    return true;
}
