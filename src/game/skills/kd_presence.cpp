// Presence and what rests on it: parley with foes who think, staring down a
// beast on its own ground, the falter at the sight of war paint; and dress,
// the colours and paints a party member puts on to be heeded.
#include "skills/kd_presence.h"
#include "rules/kd_action.h"
#include "rules/kd_growth.h"
#include "rules/kd_inventory.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "core/kd_rng.h"
#include "content/kd_creatures.h"
#include "content/kd_dress.h"
#include "content/kd_items.h"
#include "content/kd_story_data.h"
#include "content/kd_world.h"
#include <cstdio>
#include <iterator>

namespace {

// The reaches are in tiles and the chances are percents, each rolled on 1..100.
enum {
    NAME_BUF = KD_NAME_MAX + 8,
    THINKS_ABOVE_WITS = 5,   // a being that can be reasoned with
    FOLLOW_REACH = 5,        // lesser foes this near stand down with the one talked to
    XP_REACH = 12,           // members this near share the experience, as for a kill
    HINT_REACH = 8,
    FALTER_CHANCE = 30,
    FALTER_TURNS = 6,
    FALTER_LEVEL_GAP = 2,    // a foe this many levels above the wearer is not impressed
    STARE_CHANCE_MAX = 75,
    SKY_STAIR_TOP_ROWS = 11, // Dova Tharn's guard: sworn to her word
    SLUICE_INNER_ROWS = 20,  // Irrek's own
};

// What worn things add to a being's bearing.
struct ItemBonus {
    uint16_t item;
    int8_t bonus;
};

// Searched one entry at a time by kd_presence_item_bonus; an item not listed adds 0. The assert
// must change along with the table's length.
const ItemBonus item_bonuses[] = {
    {KD_I_FEATHER_CHARM, 2}, {KD_I_MIRROR_PLATE, 2},  {KD_I_SKULL_HELM, 1},
    {KD_I_WOVEN_TUNIC, 2},   {KD_I_WRAP_DRESS, 3},    {KD_I_SASH, 1},
    {KD_I_HEADBAND, 1},      {KD_I_BEADED_COLLAR, 2}, {KD_I_SANDALS, 1},
};
static_assert(std::size(item_bonuses) == 9, "nine things add to presence");

// The worn places a dye looks at, in order: the most cloth first.
const int dye_order[] = {KD_SLOT_BODY, KD_SLOT_HEAD, KD_SLOT_NECK, KD_SLOT_FEET};

// An entity with kind 0 is an empty slot, not a being.
bool alive(const Entity *e) { return e && e->kind && !(e->flags & KD_EF_DEAD); }

// A paint counts only while its turns last; once they run out, the paint field alone has no
// effect.
bool paint_on(const Entity *e, int paint) { return e && e->paint == paint && e->paint_turns > 0; }

// The part a foe's own kind gives for a kill; half of it when talked down.
int creature_xp(const Entity *e) {
    // An unknown kind is worth 0, so share_xp gives nothing for it.
    const CreatureDef *d = kd_creature_def(e->creature);
    return d ? d->xp : 0;
}

// Shared as a kill is: every standing member near it, the speaker a quarter more.
void share_xp(Game *g, const Entity *foe, const Entity *speaker, int xp) {
    // Fallen members, members on another map and members more than 12 tiles from the foe get
    // nothing. The speaker gets a quarter more: 20 becomes 25. The log line reports the base
    // amount once.
    if (xp < 1) return;
    bool any = false;
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        if (!m || m->map != foe->map || kd_entity_has_status(m, KD_ST_FALLEN) || kd_dist(m->pos, foe->pos) > XP_REACH)
            continue;
        kd_party_gain_xp(g, m == speaker ? xp + xp / 4 : xp, m);
        any = true;
    }
    if (any) kd_log(g, KD_LK_GOOD, "The party gains %d experience.", xp);
}

// Talked down: the foe lowers its weapon for good and goes about its business.
void stand_down(Game *g, Entity *foe, const Entity *speaker) {
    // Clears awareness, target and alert counters and marks the foe parleyed, so it can never be
    // talked to or stared down again. It also shares half its kind's experience: 30 becomes 15.
    foe->attitude = KD_ATT_NEUTRAL;
    foe->behave = KD_BH_PASSIVE;
    foe->flags = (uint16_t)((foe->flags & ~KD_EF_AWARE) | KD_EF_PARLEYED);
    foe->ai_state = KD_AIS_IDLE;
    foe->target = KD_EID_NONE;
    foe->alert_rounds = 0;
    foe->quiet_turns = 0;
    share_xp(g, foe, speaker, creature_xp(foe) / 2);
}

}  // namespace

// ------------------------------------------------------------ presence

int kd_presence_item_bonus(int item) {
    // Returns the first matching entry's bonus.
    for (const ItemBonus &b : item_bonuses)
        if (b.item == item) return b.bonus;
    return 0;
}

// Half of Wits plus Grace, plus (level-1)/2, plus item bonuses, plus dyed woven pieces (at most
// 2), then +3 for ceremonial paint or -2 for war paint. For example, Wits 12 and Grace 9 give 10;
// level 5 adds 2; a wrap dress and a sash add 4; two dyed pieces add 2; war paint takes 2, for 16,
// clamped to 1..30.
int kd_presence(const Entity *e) {
    if (!e || !e->kind) return KD_PRESENCE_MIN;
    int p = (kd_entity_attr(e, KD_ATTR_WITS) + kd_entity_attr(e, KD_ATTR_GRACE)) / 2;
    p += (kd_max(1, (int)e->level) - 1) / 2;
    int dyed = 0;
    for (int s = 0; s < KD_SLOT_COUNT; s++) {
        p += kd_presence_item_bonus(e->equip[s]);
        if (e->dye[s] && kd_dress_woven(e->equip[s])) dyed++;
    }
    int dress = kd_min(dyed, 2);
    if (paint_on(e, KD_PAINT_CEREMONIAL)) dress += 3;
    else if (paint_on(e, KD_PAINT_WAR)) dress -= 2;
    return kd_clamp(p + dress, KD_PRESENCE_MIN, KD_PRESENCE_MAX);
}

// ------------------------------------------------------------ parley

bool kd_presence_can_parley(const Game *g, const Entity *foe) {
    // Refused for party members, uniques, those who yield or were already parleyed, non-hostiles,
    // person NPCs, Wits of 5 or less, the guarded rows of the two named maps, and anyone asleep,
    // stunned or fallen.
    if (!g || !alive(foe)) return false;
    if (foe->flags & (KD_EF_PARTY | KD_EF_UNIQUE | KD_EF_YIELDS | KD_EF_PARLEYED)) return false;
    if (foe->attitude != KD_ATT_HOSTILE) return false;
    if (foe->kind == KD_ENT_PERSON && foe->npc) return false;
    if (kd_entity_attr(foe, KD_ATTR_WITS) <= THINKS_ABOVE_WITS) return false;
    int y = kd_pos_y(foe->pos);
    if (foe->map == KD_MAP_SKY_STAIR && y <= SKY_STAIR_TOP_ROWS) return false;
    if (foe->map == KD_MAP_SLUICE_HALLS && y <= SLUICE_INNER_ROWS) return false;
    if (kd_entity_has_status(foe, KD_ST_ASLEEP) || kd_entity_has_status(foe, KD_ST_STUNNED) ||
        kd_entity_has_status(foe, KD_ST_FALLEN))
        return false;
    return true;
}

// 6 x presence + 5 x (speaker level - foe level), minus 20 while the foe keeps at least half its
// hp. Presence 10, levels 3 and 4, foe at 30/40 hp: 60 + 15 - 20 - 20 = 35, clamped to 5..90.
int kd_presence_parley_chance(const Entity *speaker, const Entity *foe) {
    if (!speaker || !foe) return 5;
    int c = 6 * kd_presence(speaker) + 5 * speaker->level - 5 * foe->level;
    // A foe losing the fight listens more readily.
    if (!(foe->hp * 2 < foe->hp_max)) c -= 20;
    return kd_clamp(c, 5, 90);
}

int kd_parley(Game *g, Entity *speaker, Entity *foe) {
    if (!g || !alive(speaker) || !alive(foe)) return KD_R_REFUSED;
    char name[NAME_BUF], who[NAME_BUF];
    kd_entity_name_cap(foe, name, sizeof name);
    kd_entity_name_cap(speaker, who, sizeof who);
    // The Wits and parleyed tests come before can_parley only so that the log gives their
    // particular reasons; can_parley would refuse both.
    if (kd_entity_attr(foe, KD_ATTR_WITS) <= THINKS_ABOVE_WITS) {
        kd_log(g, KD_LK_PLAIN, "%s is in no mood for words.", name);
        return KD_R_REFUSED;
    }
    if (foe->flags & KD_EF_PARLEYED) {
        kd_log(g, KD_LK_PLAIN, "%s will not listen to you again.", name);
        return KD_R_REFUSED;
    }
    if (!kd_presence_can_parley(g, foe)) {
        kd_log(g, KD_LK_PLAIN, "%s will not hear you now.", name);
        return KD_R_REFUSED;
    }
    int chance = kd_presence_parley_chance(speaker, foe);
    // The one try is spent before the roll, so a failed parley cannot be repeated.
    foe->flags |= KD_EF_PARLEYED;
    // A roll above the chance fails: with chance 35, rolls 36..100 fail. A failed foe turns on the
    // speaker and hunts them.
    if (kd_rng_range(&g->rng, 1, 100) > chance) {
        kd_log(g, KD_LK_DANGER, "%s hears %s out, then sneers and comes on.", name, who);
        foe->flags |= KD_EF_AWARE;
        foe->target = kd_entity_id(g, speaker);
        foe->ai_state = KD_AIS_HUNT;
        foe->quiet_turns = 0;
        return KD_R_TURN;
    }
    char lower[NAME_BUF];
    kd_entity_name(foe, lower, sizeof lower);
    kd_log(g, KD_LK_GOOD, "%s speaks, and %s lowers their weapon.", who, lower);
    // The lesser ones around it follow its lead; judged before it stands down.
    int followed = 0;
    // Slot 0 is never examined. Foes of equal level follow, and higher ones do not. Each follower
    // shares its own half experience, so the gain line is logged once per follower.
    for (int i = 1; i < g->ent_count; i++) {
        Entity *o = &g->ents[i];
        if (o == foe || o->map != foe->map || kd_dist(o->pos, foe->pos) > FOLLOW_REACH) continue;
        if (o->level > foe->level || !kd_presence_can_parley(g, o)) continue;
        stand_down(g, o, speaker);
        followed++;
    }
    stand_down(g, foe, speaker);
    if (followed == 1) kd_log(g, KD_LK_GOOD, "The one beside them follows suit.");
    else if (followed > 1) kd_log(g, KD_LK_GOOD, "The others follow suit.");
    kd_event_sound(g, KD_SND_NEWS);
    return KD_R_TURN;
}

// ------------------------------------------------------------ paint and staring

bool kd_presence_falter(Game *g, Entity *creature, Entity *target) {
    // War paint on the target, a creature neither unique nor yielding nor already frightened, and
    // a creature less than 2 levels above the target; then 30 percent.
    if (!g || !alive(creature) || !alive(target)) return false;
    if (!paint_on(target, KD_PAINT_WAR)) return false;
    if (creature->flags & (KD_EF_UNIQUE | KD_EF_YIELDS)) return false;
    if (kd_entity_has_status(creature, KD_ST_FRIGHTENED)) return false;
    if (creature->level >= target->level + FALTER_LEVEL_GAP) return false;
    if (kd_rng_range(&g->rng, 1, 100) > FALTER_CHANCE) return false;
    // Frightened for 6 turns, which also blocks another falter until it wears off. The message
    // appears only when the creature can be seen.
    kd_entity_add_status(creature, KD_ST_FRIGHTENED, FALTER_TURNS);
    if (kd_game_sees(g, creature)) {
        char name[NAME_BUF], wearer[NAME_BUF];
        kd_entity_name_cap(creature, name, sizeof name);
        kd_entity_name(target, wearer, sizeof wearer);
        kd_log(g, KD_LK_GOOD, "%s falters at the sight of %s's war paint.", name, wearer);
    }
    return true;
}

int kd_presence_stare_chance(const Entity *member, const Entity *beast) {
    if (!member || !beast || (beast->flags & KD_EF_UNIQUE)) return 0;
    // 5 x (member level + 2 x presence - beast level - 24), clamped to 0..75. Level 6, presence 16
    // against a level 3 beast: 5 x 11 = 55. Presence 10 at level 3 against level 2 gives -15, so
    // 0. Unique beasts always give 0.
    int c = 5 * (member->level + 2 * kd_presence(member) - beast->level - 24);
    return kd_clamp(c, 0, STARE_CHANCE_MAX);
}

bool kd_presence_stare_down(Game *g, Entity *creature, Entity *faced) {
    if (!g || !alive(creature)) return false;
    // Only a member of the party can hold a beast's eye; a called animal it
    // faces has no bearing to stare with.
    Entity *m = alive(faced) && (faced->flags & KD_EF_PARTY) ? faced : nullptr;
    if (!m) return false;
    int chance = kd_presence_stare_chance(m, creature);
    // No roll is made at 0, so the RNG is not advanced.
    if (chance <= 0) return false;
    if (kd_rng_range(&g->rng, 1, 100) > chance) return false;
    // Marked parleyed, the beast cannot be stared down or talked to again.
    creature->flags |= KD_EF_PARLEYED;
    if (kd_game_sees(g, creature)) {
        const CreatureDef *d = kd_creature_def(creature->creature);
        char who[NAME_BUF];
        kd_entity_name_cap(m, who, sizeof who);
        kd_log(g, KD_LK_GOOD, "%s stands its ground. The %s snorts, then turns away.", who,
               d && d->name ? d->name : "beast");
    }
    return true;
}

void kd_presence_hint(Game *g) {
    // The first foe in sight within 8 tiles that could be parleyed sets the flag before the log,
    // so the hint shows once per game.
    if (!g || g->game_over || g->talk.active || kd_flag(g, KD_F_PARLEY_HINTED)) return;
    const Entity *leader = kd_game_leader(g);
    if (!leader) return;
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e->map != leader->map || kd_dist(e->pos, leader->pos) > HINT_REACH) continue;
        if (!kd_presence_can_parley(g, e) || !kd_game_sees(g, e)) continue;
        kd_flag_set(g, KD_F_PARLEY_HINTED, true);
        kd_log(g, KD_LK_SYSTEM,
               "Not every fight has to be fought. Walk close and Talk (T) to a foe who can think, and your Presence "
               "may talk them down. You get one try each.");
        return;
    }
}

// ------------------------------------------------------------ dress

int kd_dress_use(Game *g, Entity *e, int slot, kd_pos target) {
    // Codes: KD_R_NOT_MINE for a bad slot or an item that is neither dye nor paint; a dye is used
    // even when the same item is also a paint.
    if (!g || !e || slot < 0 || slot >= KD_INV_SLOTS) return KD_R_NOT_MINE;
    InvSlot *s = &e->inv[slot];
    int colour = kd_dress_dye_of(s->item), paint = kd_dress_paint_of(s->item);
    if (!colour && !paint) return KD_R_NOT_MINE;
    // Aiming at one's own tile means oneself; otherwise the being on that tile of the user's map
    // must be the user or a party member.
    Entity *q = target == e->pos ? e : kd_entity_get(g, kd_entity_at(g, e->map, kd_pos_x(target), kd_pos_y(target)));
    if (!q || !(q == e || (q->flags & KD_EF_PARTY))) {
        kd_log(g, KD_LK_PLAIN, "Use it on yourself or on a companion beside you.");
        return KD_R_REFUSED;
    }
    char user[NAME_BUF], them[NAME_BUF];
    kd_entity_name_cap(e, user, sizeof user);
    kd_entity_name_cap(q, them, sizeof them);
    if (colour) {
        int k = -1;
        // The first woven piece in dye_order not already this colour takes it, so re-dyeing moves
        // on to the next piece; when all woven pieces already have the colour, the dye is refused
        // and not used up.
        for (int sl : dye_order)
            if (kd_dress_woven(q->equip[sl]) && q->dye[sl] != colour) {
                k = sl;
                break;
            }
        if (k < 0) {
            kd_log(g, KD_LK_PLAIN, "%s wears nothing woven that could take this colour.", them);
            return KD_R_REFUSED;
        }
        q->dye[k] = (uint8_t)colour;
        kd_log(g, KD_LK_GOOD, "%s's %s is now %s.", them, kd_item_def(q->equip[k])->name, kd_dye_name(colour));
    } else {
        const char *pname = kd_paint_name(paint);
        if (q != e) {
            char lower[NAME_BUF];
            kd_entity_name(q, lower, sizeof lower);
            kd_log(g, KD_LK_GOOD, "%s paints %s's face with %s. It will last a day.", user, lower, pname);
        } else {
            // Only paint on oneself mentions wiping off the old paint; either way the new paint
            // replaces the old and its time restarts at KD_PAINT_TURNS.
            bool old = e->paint && e->paint_turns > 0;
            kd_log(g, KD_LK_GOOD, "%s %sputs on %s. It will last a day.", user,
                   old ? "wipes off the old paint and " : "", pname);
        }
        q->paint = (uint8_t)paint;
        q->paint_turns = KD_PAINT_TURNS;
    }
    // One unit is used per application; the slot empties when the last one goes.
    if (--s->count == 0) s->item = 0;
    kd_event_sound(g, KD_SND_USE);
    return KD_R_TURN;
}

void kd_dress_worn_name(const Entity *e, int slot, char *out, size_t size) {
    if (!out || size == 0) return;
    // The output is cleared first, so every early return leaves "".
    out[0] = 0;
    if (!e || slot < 0 || slot >= KD_SLOT_COUNT) return;
    const ItemDef *d = kd_item_def(e->equip[slot]);
    if (!d) return;
    // A dye on unwoven gear is not named, matching kd_presence, which counts it only on woven
    // pieces.
    if (e->dye[slot] && kd_dress_woven(e->equip[slot])) snprintf(out, size, "%s %s", kd_dye_name(e->dye[slot]), d->name);
    else snprintf(out, size, "%s", d->name);
}
