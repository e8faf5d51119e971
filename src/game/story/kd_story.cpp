// The story: the watcher, the devices of the main quest, the two endings and
// the epilogue. Every effect is kept in flags, quest stages, the keys counter
// and object states on the maps, so all of it survives a save.
#include "story/kd_story.h"
#include "story/kd_quest.h"
#include "story/kd_talk.h"
#include "skills/kd_presence.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_growth.h"
#include "rules/kd_move.h"
#include "rules/kd_needs.h"
#include "rules/kd_behave.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_story_data.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include <cstdio>
#include <cstring>

namespace {

// Size of the name buffers filled by name_cap and kd_entity_name below.
enum { NAME_BUF = 48 };

// Fixed places of the story.
constexpr int HADDA_RAFT_X = 92, HADDA_RAFT_Y = 129;
// The isle landing is one tile north of the raft mooring that use_raft places.
constexpr int ISLE_LAND_X = 100, ISLE_LAND_Y = 147, ISLE_RAFT_Y = 148;
constexpr int RAFT_YARD_X = 91, RAFT_YARD_Y = 128;
constexpr int ISLE_X0 = 99, ISLE_X1 = 104, ISLE_Y0 = 143, ISLE_Y1 = 148;
constexpr int LAKE_GOAL_X = 150, LAKE_GOAL_Y = 110;
constexpr int MEADOW_X = 182, MEADOW_Y = 100;
constexpr int SLAB_DOOR_X = 106, SLAB_DOOR_Y = 52;
constexpr int STAIR_ROCK_X = 138, STAIR_ROCK_Y = 65;
// The alarm box is the court box widened by 4 tiles on every side: 100..136 by 32..62 around
// 104..132 by 36..58.
constexpr int COURT_X0 = 104, COURT_X1 = 132, COURT_Y0 = 36, COURT_Y1 = 58;
constexpr int ALARM_X0 = 100, ALARM_X1 = 136, ALARM_Y0 = 32, ALARM_Y1 = 62;
constexpr int GATE_X = 112, GATE_Y = 48;
constexpr int HEART_DOOR_X = 24, HEART_DOOR_Y = 21;
// A 3 by 3 block of Sluice Halls tiles that doors() searches for the Sluice Heart object.
constexpr int HEART_X0 = 23, HEART_X1 = 25, HEART_Y0 = 13, HEART_Y1 = 15;
constexpr int IRREK_POST_X = 24, IRREK_POST_Y = 11;
constexpr int SKY_MIRROR_A_X = 6, SKY_MIRROR_A_Y = 15, SKY_MIRROR_B_X = 18, SKY_MIRROR_B_Y = 21;
constexpr int SKY_DOOR_X = 23, SKY_DOOR_Y = 18;
// Ashen guards on the Sky Stair with y at or below this row count as Dova Tharn's escort.
constexpr int SKY_TOP_ROWS = 11;
constexpr int CAVE_LEVER_X = 22, CAVE_LEVER_Y = 12, CAVE_DOOR_X = 18, CAVE_DOOR_Y = 6;
// Irrek's hit points are set to this when he moves to the Halls.
constexpr int IRREK_HP = 120;
constexpr int KEY_XP = 200, YIELD_XP = 500;
constexpr int FOLLOW_RANGE = 8, HONEY_RANGE = 6, FISH_RANGE = 6, HIVE_RANGE = 6;
constexpr int PELL_SNARE_TURNS = 200, CALM_TURNS = 200;
// Main-quest stage numbers. Stage 3 sits between MAIN_KEYS and MAIN_SONG and is written as a
// literal below.
constexpr int MAIN_KEYS = 2, MAIN_SONG = 4, MAIN_HALLS = 5, MAIN_YIELDED = 6, MAIN_DONE = 7;

// Mirror facings, kept in the two device bits of the object state.
const char *const facing_names[4] = {"north", "east", "south", "west"};

// --------------------------------------------------------------- helpers

bool alive(const Entity *e) { return e && e->kind && !(e->flags & KD_EF_DEAD); }

// Both corners are inclusive.
bool in_box(kd_pos p, int x0, int y0, int x1, int y1) {
    int x = kd_pos_x(p), y = kd_pos_y(p);
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Ashen guards are the creature ids from KD_C_ASHEN_RAIDER through KD_C_EMBER_CALLER inclusive, so
// the check relies on that order in the creature table.
bool is_ashen_guard(const Entity *e) {
    return alive(e) && e->kind == KD_ENT_CREATURE && e->creature >= KD_C_ASHEN_RAIDER &&
           e->creature <= KD_C_EMBER_CALLER;
}

Entity *find_creature(Game *g, int kind) {
    // Entity slot 0 is skipped. The first living match in slot order is returned.
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (alive(e) && e->kind == KD_ENT_CREATURE && e->creature == kind) return e;
    }
    return nullptr;
}

Entity *find_person(Game *g, int npc) {
    // Null when the person was never spawned, was removed or is dead.
    Entity *e = kd_entity_get(g, kd_entity_find_npc(g, npc));
    return alive(e) ? e : nullptr;
}

void name_cap(const Entity *e, char *buf) { kd_entity_name_cap(e, buf, NAME_BUF); }

// Makes the entity hostile, aware and hunting. Its calm is cleared, which is how court_truce tells
// a struck guard from a calmed one.
void rouse(Entity *e) {
    e->attitude = KD_ATT_HOSTILE;
    e->flags |= KD_EF_AWARE;
    e->ai_state = KD_AIS_HUNT;
    kd_entity_clear_status(e, KD_ST_CALMED);
}

// Stops the entity from fighting. Its behaviour setting is left as it was.
void stand_down(Entity *e) {
    e->attitude = KD_ATT_NEUTRAL;
    e->ai_state = KD_AIS_IDLE;
    e->target = KD_EID_NONE;
}

// Takes one of item from e, else from the first party member who carries it.
Entity *take_one(Game *g, Entity *e, int item) {
    if (e && kd_inv_count(e, item) > 0) {
        kd_inv_remove(e, item, 1);
        return e;
    }
    // Party members are tried in party order. The one who gave the item is returned, and null
    // means nobody had it; use_socket treats null as a refusal.
    for (int i = 0; i < g->party.count; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        if (m && kd_inv_count(m, item) > 0) {
            kd_inv_remove(m, item, 1);
            return m;
        }
    }
    return nullptr;
}

// A court guard is one the map placed in Cinder Court and who is still there:
// an Ashen an encounter brought in, or a guard who wandered out, does not
// count for the court's alarm.
bool court_guard(const Game *g, const Entity *e) {
    if (!is_ashen_guard(e) || e->map != KD_MAP_OVERWORLD) return false;
    if (!in_box(e->pos, COURT_X0, COURT_Y0, COURT_X1, COURT_Y1)) return false;
    const MapDef *d = g->world.maps[KD_MAP_OVERWORLD].def;
    if (!d) return false;
    // The guard counts only when some creature spawn of the same kind lists the guard's home tile,
    // and that home lies in the court.
    for (int s = 0; s < d->spawn_count; s++) {
        const MapSpawn *sp = &d->spawns[s];
        if (sp->kind != KD_SPAWN_CREATURE || sp->id != e->creature) continue;
        if (kd_pos_make(sp->x, sp->y) == e->home && in_box(e->home, COURT_X0, COURT_Y0, COURT_X1, COURT_Y1))
            return true;
    }
    return false;
}

// --------------------------------------------------------------- the watcher

void keys_held(Game *g) {
    // Each key is counted once, through its held flag. The flag stays set even if the key is later
    // lost, so the keys counter and the experience are given only once per key.
    for (const SluiceKey &k : kd_sluice_keys) {
        if (kd_flag(g, k.held_flag) || kd_party_count_item(g, k.item) <= 0) continue;
        kd_flag_set(g, k.held_flag, true);
        kd_counter_add(g, KD_K_KEYS, 1);
        kd_log(g, KD_LK_GOOD, "You hold the %s. Far to the north, the mountain answers.", kd_item_def(k.item)->name);
        kd_party_gain_xp(g, KEY_XP);
    }
}

// Irrek goes down to the Halls once; a dead Irrek stays dead.
void irrek_to_halls(Game *g) {
    // Acts only once the main quest is past stage 3, and stops once Irrek has yielded.
    if (kd_quest_stage(g, KD_Q_MAIN) <= 3 || kd_flag(g, KD_F_IRREK_YIELDED)) return;
    Entity *ir = find_person(g, KD_N_IRREK);
    // Once he is in the Halls or travels with the party, he is left alone, so the move happens at
    // most once.
    if (!ir || ir->map == KD_MAP_SLUICE_HALLS || (ir->flags & KD_EF_PARTY)) return;
    kd_pos at;
    // Looks for a free tile within 8 of his post. If none is found, nothing changes and the move
    // is tried again on the next watch.
    if (!kd_map_find_free(g, KD_MAP_SLUICE_HALLS, IRREK_POST_X, IRREK_POST_Y, ir, 8, &at)) return;
    ir->map = KD_MAP_SLUICE_HALLS;
    // All four position fields are reset, so he guards the post as his home.
    ir->pos = ir->prev = ir->anchor = ir->home = at;
    ir->target = KD_EID_NONE;
    ir->attitude = KD_ATT_HOSTILE;
    ir->behave = KD_BH_HUNTER;
    ir->flags |= KD_EF_AWARE;
    ir->hp = ir->hp_max = IRREK_HP;
}

void follow_leader(Game *g, Entity *beast, const Entity *leader) {
    if (!leader || beast->map != leader->map) return;
    int d = kd_dist(beast->pos, leader->pos);
    // The beast follows only from 2 to 8 tiles away. At 1 or closer it stays put rather than crowd
    // the leader.
    if (d > FOLLOW_RANGE || d <= 1) return;
    kd_ai_step_towards(g, beast, leader->pos);
}

// Calming also makes the beast passive with no target, so it stops attacking at once.
void calm_beast(Entity *e) {
    e->attitude = KD_ATT_NEUTRAL;
    e->behave = KD_BH_PASSIVE;
    e->target = KD_EID_NONE;
    e->ai_state = KD_AIS_IDLE;
    kd_entity_add_status(e, KD_ST_CALMED, CALM_TURNS);
}

void lake_neck(Game *g, const Entity *leader) {
    // Acts only while the lake quest is at stage 1.
    if (kd_quest_stage(g, KD_Q_LAKE) != 1) return;
    Entity *b = find_creature(g, KD_C_LAKE_NECK);
    if (!b) {
        // A lake-neck that is no longer found and has not reached the lake is marked dead.
        if (!kd_flag(g, KD_F_LAKE_GONE) && !kd_flag(g, KD_F_LAKE_NECK_DEAD)) kd_flag_set(g, KD_F_LAKE_NECK_DEAD, true);
        return;
    }
    // One raw fish anywhere in the party is enough.
    bool fish = kd_party_count_item(g, KD_I_RAW_FISH) > 0;
    bool near = leader && b->map == leader->map && kd_dist(b->pos, leader->pos) <= FISH_RANGE;
    // The raw fish the quest names is what calms it: it is too old and too
    // big for any song.
    if (fish && near && !kd_entity_has_status(b, KD_ST_CALMED)) {
        calm_beast(b);
        kd_log(g, KD_LK_GOOD, "%s", "The lake-neck smells the raw fish. Its long neck sways down towards you, curious now, not angry.");
    }
    // The calm is renewed on each watch while the fish is carried. Without the fish it runs out
    // after CALM_TURNS and the beast stops following.
    if (kd_entity_has_status(b, KD_ST_CALMED) && fish) {
        kd_entity_add_status(b, KD_ST_CALMED, CALM_TURNS);
        follow_leader(g, b, leader);
    }
    // Within 4 tiles of the lake goal, the flag is set and the beast is removed. The flag ends the
    // quest's checks, because the next watch finds no beast and does not mark it dead.
    if (b->map == KD_MAP_OVERWORLD && kd_dist(b->pos, kd_pos_make(LAKE_GOAL_X, LAKE_GOAL_Y)) <= 4) {
        kd_flag_set(g, KD_F_LAKE_GONE, true);
        kd_log(g, KD_LK_GOOD, "%s", "The lake-neck lifts its head once, looks back at the reeds, and sinks into the deep water.");
        kd_entity_remove(g, kd_entity_id(g, b));
    }
}

void three_horn(Game *g, const Entity *leader) {
    if (kd_quest_stage(g, KD_Q_HORN) != 1 || kd_flag(g, KD_F_HORN_MOVED)) return;
    Entity *b = find_creature(g, KD_C_OLD_THREE_HORN);
    if (!b) {
        if (!kd_flag(g, KD_F_HORN_DEAD)) kd_flag_set(g, KD_F_HORN_DEAD, true);
        return;
    }
    // At least 3 honeycombs must be carried; 2 are not enough.
    bool honey = kd_party_count_item(g, KD_I_HONEYCOMB) > 2;
    bool near = leader && b->map == leader->map && kd_dist(b->pos, leader->pos) <= HONEY_RANGE;
    if (honey && near && !kd_entity_has_status(b, KD_ST_CALMED)) {
        calm_beast(b);
        kd_log(g, KD_LK_GOOD, "%s", "Old Three-Horn lifts its great head and snuffs at the honey. It forgets to be angry.");
    }
    if (kd_entity_has_status(b, KD_ST_CALMED) && honey) {
        kd_entity_add_status(b, KD_ST_CALMED, CALM_TURNS);
        follow_leader(g, b, leader);
    }
    // Within 4 tiles of the meadow, the beast's home is moved to where it stands, so it stays
    // there as a passive creature.
    if (b->map == KD_MAP_OVERWORLD && kd_dist(b->pos, kd_pos_make(MEADOW_X, MEADOW_Y)) <= 4) {
        kd_flag_set(g, KD_F_HORN_MOVED, true);
        b->home = b->pos;
        b->attitude = KD_ATT_NEUTRAL;
        b->behave = KD_BH_PASSIVE;
        kd_log(g, KD_LK_GOOD, "%s", "Old Three-Horn snorts at the sweet grass of the meadow, and forgets you exist.");
    }
}

void pell_in_tar(Game *g) {
    Entity *p = find_person(g, KD_N_PELL);
    // Pell is left alone once he is in the party.
    if (!p || (p->flags & KD_EF_PARTY)) return;
    // Until he is freed, the snare is topped up on each watch, so it never wears off on its own.
    if (!kd_flag(g, KD_F_PELL_FREED)) kd_entity_add_status(p, KD_ST_SNARED, PELL_SNARE_TURNS);
    else if (kd_entity_has_status(p, KD_ST_SNARED)) kd_entity_clear_status(p, KD_ST_SNARED);
}

void night_howlers(Game *g) {
    // Acts only after the howl quest has started, and only once.
    if (kd_quest_stage(g, KD_Q_HOWL) < 1 || kd_flag(g, KD_F_GREYMUZZLE_DEAD)) return;
    // Greymuzzle counts as dead as soon as no living one is found, however it was lost. Every
    // living dire wolf in the dens then flees.
    if (find_creature(g, KD_C_GREYMUZZLE)) return;
    kd_flag_set(g, KD_F_GREYMUZZLE_DEAD, true);
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (!alive(e) || e->kind != KD_ENT_CREATURE || e->creature != KD_C_DIRE_WOLF || e->map != KD_MAP_DENS) continue;
        e->behave = KD_BH_SKIRMISHER;
        e->ai_state = KD_AIS_FLEE;
    }
}

void great_quake(Game *g) {
    // Fires when the keys counter reaches 2, and only once.
    if (kd_counter(g, KD_K_KEYS) <= 1 || kd_flag(g, KD_F_QUAKE_DONE)) return;
    kd_flag_set(g, KD_F_QUAKE_DONE, true);
    MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    static const int falls[2][2] = {{100, 68}, {70, 60}};
    for (const auto &f : falls) {
        // A tile that already holds an object or an entity is skipped. The done flag was set
        // first, so a skipped rockfall is not retried.
        if (kd_map_object(ow, f[0], f[1]) != KD_O_NONE || kd_entity_at(g, KD_MAP_OVERWORLD, f[0], f[1])) continue;
        kd_map_set_object(ow, f[0], f[1], KD_O_ROCKFALL, 0);
    }
    kd_log(g, KD_LK_DANGER, "%s",
           "The ground bucks like a startled duck-bill. Far to the north, rock thunders down onto the trails.");
    kd_event_sound(g, KD_SND_QUAKE);
    // Sight is recomputed because the new rockfalls change what can be seen.
    kd_game_update_sight(g);
}

void doors(Game *g) {
    MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    // The stair counts as cleared once the rockfall there is gone, by whatever means.
    if (!kd_flag(g, KD_F_STAIR_CLEARED) && kd_map_object(ow, STAIR_ROCK_X, STAIR_ROCK_Y) != KD_O_ROCKFALL)
        kd_flag_set(g, KD_F_STAIR_CLEARED, true);
    // After stage 3 the slab door opens, if it is still shut.
    if (kd_quest_stage(g, KD_Q_MAIN) > 3 && kd_map_object(ow, SLAB_DOOR_X, SLAB_DOOR_Y) == KD_O_SLAB_DOOR &&
        !(kd_map_state(ow, SLAB_DOOR_X, SLAB_DOOR_Y) & KD_OS_OPEN)) {
        // Opening sets OPEN and clears LOCKED in one write. The same pattern is used for every
        // door in this file.
        kd_map_set_state(ow, SLAB_DOOR_X, SLAB_DOOR_Y,
                         (kd_map_state(ow, SLAB_DOOR_X, SLAB_DOOR_Y) | KD_OS_OPEN) & ~KD_OS_LOCKED);
        kd_log(g, KD_LK_PLAIN, "%s",
               "Far to the north, under Kesh-Tor, a slab of black stone answers the song and slides open.");
    }
    MapInstance *sh = kd_game_map_at(g, KD_MAP_SLUICE_HALLS);
    // All three socket flags must be set before the Heart door opens.
    bool all = kd_flag(g, KD_F_SOCK_RIVER) && kd_flag(g, KD_F_SOCK_SKY) && kd_flag(g, KD_F_SOCK_ROOT);
    if (all && kd_map_object(sh, HEART_DOOR_X, HEART_DOOR_Y) == KD_O_SLAB_DOOR &&
        !(kd_map_state(sh, HEART_DOOR_X, HEART_DOOR_Y) & KD_OS_OPEN)) {
        kd_map_set_state(sh, HEART_DOOR_X, HEART_DOOR_Y,
                         (kd_map_state(sh, HEART_DOOR_X, HEART_DOOR_Y) | KD_OS_OPEN) & ~KD_OS_LOCKED);
        kd_log(g, KD_LK_GOOD, "%s", "Three keys sing together. The Heart door rolls back into the rock.");
        kd_event_sound(g, KD_SND_STONE);
        kd_game_update_sight(g);
    }
    // Once the Heart has been sung, every Sluice Heart object in the 3 by 3 block is marked open.
    if (kd_flag(g, KD_F_HEART_SUNG))
        for (int y = HEART_Y0; y <= HEART_Y1; y++)
            for (int x = HEART_X0; x <= HEART_X1; x++)
                if (kd_map_object(sh, x, y) == KD_O_SLUICE_HEART && !(kd_map_state(sh, x, y) & KD_OS_OPEN))
                    kd_map_set_state(sh, x, y, kd_map_state(sh, x, y) | KD_OS_OPEN);
}

void dova_tharn(Game *g) {
    Entity *d = find_person(g, KD_N_DOVA_THARN);
    // Does nothing unless Dova Tharn is alive and on the Sky Stair.
    if (!d || d->map != KD_MAP_SKY_STAIR) return;
    // A runner showing her the burnt tally is heard out, lance or no lance;
    // if she goes, she goes as the talk closes.
    if (g->talk.active && g->talk.npc == kd_entity_id(g, d)) return;
    // When she leaves, her escort on the top rows is removed first, then she is.
    if (kd_flag(g, KD_F_DOVA_GONE)) {
        for (int i = 1; i < g->ent_count; i++) {
            Entity *e = &g->ents[i];
            if (is_ashen_guard(e) && e->map == KD_MAP_SKY_STAIR && kd_pos_y(e->pos) <= SKY_TOP_ROWS)
                kd_entity_remove(g, (kd_eid)i);
        }
        kd_entity_remove(g, kd_entity_id(g, d));
        kd_log(g, KD_LK_PLAIN, "%s", "Dova Tharn and her two guards go down the stair without a word.");
        return;
    }
    // She turns on the party only if she is already hostile or once KD_F_HELD_SKY is set.
    if (d->attitude != KD_ATT_HOSTILE && !kd_flag(g, KD_F_HELD_SKY)) return;
    // Her lance stays grounded while the runner who showed her the tally talks.
    if (d->attitude != KD_ATT_HOSTILE && kd_entity_has_status(d, KD_ST_CALMED) && kd_party_count_item(g, KD_I_BURNT_TALLY) > 0)
        return;
    // The warning line is logged only on the turn she changes sides. After that she and her escort
    // are roused again on each watch.
    bool was = d->attitude == KD_ATT_HOSTILE;
    if (!was) kd_log(g, KD_LK_DANGER, "%s", "Dova Tharn levels her lance. \"That is the one thing I was told to keep.\"");
    rouse(d);
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (is_ashen_guard(e) && e->map == KD_MAP_SKY_STAIR && kd_pos_y(e->pos) <= SKY_TOP_ROWS &&
            e->attitude != KD_ATT_HOSTILE)
            rouse(e);
    }
}

// While Hesk's truce holds, a court guard the party has not struck keeps the
// peace: striking one (which rouses it and breaks its calm) still raises the horn.
void court_truce(Game *g) {
    if (!kd_flag(g, KD_F_COURT_TRUCE) || kd_flag(g, KD_F_COURT_ATTACKED)) return;
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (!court_guard(g, e)) continue;
        // A guard that is hostile but still calmed was not struck, because rouse clears calm, so
        // it is stood down. A hostile guard without calm is left for court_alarm.
        if (e->attitude == KD_ATT_HOSTILE) {
            if (!kd_entity_has_status(e, KD_ST_CALMED)) continue;
            stand_down(e);
        }
        // The truce calm is renewed on each watch for every court guard that keeps the peace.
        kd_entity_add_status(e, KD_ST_CALMED, CALM_TURNS);
    }
}

void court_alarm(Game *g) {
    if (kd_flag(g, KD_F_COURT_ATTACKED) || kd_flag(g, KD_F_COURT_OPEN)) return;
    bool roused = false;
    // The search stops at the first hostile court guard.
    for (int i = 1; i < g->ent_count && !roused; i++)
        roused = court_guard(g, &g->ents[i]) && g->ents[i].attitude == KD_ATT_HOSTILE;
    if (!roused) return;
    kd_flag_set(g, KD_F_COURT_ATTACKED, true);
    kd_log(g, KD_LK_DANGER, "%s", "A horn blares across Cinder Court. Every ash-browed face turns towards you.");
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        // Party members and anyone outside the alarm box are skipped.
        if (!alive(e) || e->map != KD_MAP_OVERWORLD || (e->flags & KD_EF_PARTY)) continue;
        if (!in_box(e->pos, ALARM_X0, ALARM_Y0, ALARM_X1, ALARM_Y1)) continue;
        // Besides Ashen guards, only Hesk and Nima answer the horn.
        bool ours = is_ashen_guard(e) || (e->kind == KD_ENT_PERSON && (e->npc == KD_N_HESK || e->npc == KD_N_NIMA));
        if (ours) rouse(e);
    }
}

void court_gate(Game *g) {
    MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    int st = kd_map_state(ow, GATE_X, GATE_Y);
    if (!(st & KD_OS_LOCKED)) return;
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        // Fallen guards do not hold the gate. Any other Ashen guard within 5 tiles keeps it
        // barred.
        if (!is_ashen_guard(e) || e->map != KD_MAP_OVERWORLD || kd_entity_has_status(e, KD_ST_FALLEN)) continue;
        if (kd_dist(e->pos, kd_pos_make(GATE_X, GATE_Y)) <= 5) return;
    }
    // Only LOCKED is cleared. The gate is unbarred but not opened.
    kd_map_set_state(ow, GATE_X, GATE_Y, st & ~KD_OS_LOCKED);
    kd_log(g, KD_LK_PLAIN, "%s", "Nobody is left to hold the bar of the court gate.");
}

void court_open(Game *g) {
    // Acts only while the court is open to the party and has not been attacked.
    if (!kd_flag(g, KD_F_COURT_OPEN) || kd_flag(g, KD_F_COURT_ATTACKED)) return;
    MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    int st = kd_map_state(ow, GATE_X, GATE_Y);
    // The gate is rewritten only when it is barred or shut, so sight is not recomputed on every
    // watch.
    if ((st & KD_OS_LOCKED) || !(st & KD_OS_OPEN)) {
        kd_map_set_state(ow, GATE_X, GATE_Y, (st | KD_OS_OPEN) & ~KD_OS_LOCKED);
        kd_game_update_sight(g);
    }
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (!is_ashen_guard(e) || e->attitude != KD_ATT_HOSTILE) continue;
        bool court = e->map == KD_MAP_OVERWORLD && in_box(e->pos, COURT_X0, COURT_Y0, COURT_X1, COURT_Y1);
        // In the Halls, only guards below row 20 stand down.
        bool halls = e->map == KD_MAP_SLUICE_HALLS && kd_pos_y(e->pos) > 20;
        if (court || halls) stand_down(e);
    }
}

void irrek_yields(Game *g) {
    // Acts only at the Halls stage, before Irrek has yielded.
    if (kd_quest_stage(g, KD_Q_MAIN) != MAIN_HALLS) return;
    Entity *ir = kd_entity_get(g, kd_entity_find_npc(g, KD_N_IRREK));
    bool gone = !alive(ir);
    // gone is tested first, so ir is not read when it is null.
    bool beaten = gone || kd_entity_has_status(ir, KD_ST_FALLEN) || ir->hp <= 0;
    // Irrek is beaten when he is gone, fallen or at 0 hit points.
    if (!beaten && !kd_flag(g, KD_F_IRREK_YIELDED)) return;
    kd_flag_set(g, KD_F_IRREK_YIELDED, true);
    if (!gone) {
        stand_down(ir);
        ir->behave = KD_BH_PASSIVE;
        kd_entity_clear_status(ir, KD_ST_FALLEN);
        // A living Irrek is left with at least 1 hit point, so the yield does not kill him.
        if (ir->hp < 1) ir->hp = 1;
    }
    kd_log(g, KD_LK_GOOD, "%s", "Irrek lets the glaive fall. \"Enough,\" he says. \"Enough.\"");
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (!alive(e) || e == ir || e->map != KD_MAP_SLUICE_HALLS || (e->flags & KD_EF_PARTY)) continue;
        // Everyone else in this part of the Halls stands down too, except party members.
        if (!in_box(e->pos, 17, 7, 30, 20)) continue;
        stand_down(e);
        e->behave = KD_BH_PASSIVE;
    }
    // The quest moves to MAIN_YIELDED. This ends the stage check above, so the yield happens only
    // once.
    kd_quest_set(g, KD_Q_MAIN, MAIN_YIELDED);
    kd_party_gain_xp(g, YIELD_XP);
}

// ------------------------------------------------------------ the temple

enum { LEVER_W = 0, LEVER_E = 1, LEVER_N = 2 };
// Tile coordinates of the west, east and north levers, indexed by the LEVER_ values.
const int temple_levers[3][2] = {{1, 17}, {38, 17}, {20, 1}};

bool temple_lever_on(const MapInstance *m, int which) {
    // A lever is thrown when its tile has the OPEN bit set.
    return (kd_map_state(m, temple_levers[which][0], temple_levers[which][1]) & KD_OS_OPEN) != 0;
}

bool temple_inner(int x, int y) {
    // The inner court is the block 12..27 by 11..25, plus the three gap tiles that lead into it.
    if (x >= 12 && x <= 27 && y >= 11 && y <= 25) return true;
    return (x == 11 && y == 18) || (x == 28 && y == 18) || (x == 20 && y == 26);
}

// Reads the drawn map rows through the legend. Only tiles drawn as water or shallows are
// rewritten, whatever terrain they hold now.
bool drawn_as_temple_water(const MapInstance *m, int x, int y) {
    const MapDef *d = m->def;
    if (!d || !d->rows || y < 0 || y >= d->h || x < 0 || x >= d->w) return false;
    char c = d->rows[y][x];
    for (int i = 0; i < d->legend_count; i++)
        if (d->legend[i].ch == (uint8_t)c)
            return d->legend[i].terrain == KD_T_WATER || d->legend[i].terrain == KD_T_SHALLOWS;
    return false;
}

// Worked cases: west alone gives outer shallows and inner water. West and east give a dry outer
// ring and inner shallows. All three levers leave only the sunken patch as shallows. North without
// east floods everything. East alone floods everything too.
int temple_terrain(bool w, bool e, bool n, int x, int y) {
    bool inner = temple_inner(x, y);
    if (n && !e) return KD_T_WATER;
    if (w && e) {
        if (!inner) return KD_T_STONE_FLOOR;
        if (!n) return KD_T_SHALLOWS;
        // The sunken floor by the basin isle keeps a hand's depth of water.
        if (x >= 14 && x <= 17 && y >= 17 && y <= 19) return KD_T_SHALLOWS;
        return KD_T_STONE_FLOOR;
    }
    if (inner) return KD_T_WATER;
    return w ? KD_T_SHALLOWS : KD_T_WATER;
}

void washed_back(Game *g, Entity *e) {
    // Tries the 3 by 2 block at rows 31..32 and columns 19..21, row by row, and places the member
    // on the first free tile. If all six are taken, the member stays where it is.
    for (int y = 31; y <= 32; y++)
        for (int x = 19; x <= 21; x++) {
            if (!kd_game_tile_free(g, KD_MAP_DROWNED_TEMPLE, x, y, e)) continue;
            kd_entity_place(g, e, kd_pos_make(x, y));
            char who[NAME_BUF];
            kd_entity_name(e, who, NAME_BUF);
            kd_log(g, KD_LK_PLAIN, "The water rises, and %s is washed back to the outer ring.", who);
            return;
        }
}

void temple_lever(Game *g, int which) {
    MapInstance *m = kd_game_map_at(g, KD_MAP_DROWNED_TEMPLE);
    // Reads the levers as they now stand, so the flip from the tile trigger is already in place.
    bool w = temple_lever_on(m, LEVER_W), e = temple_lever_on(m, LEVER_E), n = temple_lever_on(m, LEVER_N);
    if (which == LEVER_W) {
        kd_log(g, KD_LK_PLAIN, "%s",
               w ? "Far off, water drains away with a long, sucking sigh." : "Water pours back into the outer channels.");
    } else if (which == LEVER_E) {
        // Throwing east while west is off does nothing, and the east lever is set back to off.
        if (e && !w) {
            kd_log(g, KD_LK_PLAIN, "%s", "The lever moves, and nothing answers. The water is too high for it to bite.");
            int x = temple_levers[LEVER_E][0], y = temple_levers[LEVER_E][1];
            kd_map_set_state(m, x, y, kd_map_state(m, x, y) & ~KD_OS_OPEN);
            return;
        }
        kd_log(g, KD_LK_PLAIN, "%s", e ? "The court drains with a roar. The middle ring steams dry." : "Water rises in the court again.");
    } else {
        // North on with east on drains the court. North on with east off is the wrong order and
        // logs a warning. The water is still recomputed from the levers either way.
        if (!n || e)
            kd_log(g, KD_LK_PLAIN, "%s",
                   n ? "The last of the water runs out of the court. The basin isle stands dry." : "Water creeps back into the court.");
        else kd_log(g, KD_LK_DANGER, "%s", "Wrong! Gates slam somewhere below, and the middle ring floods again.");
    }
    // The terrain is rebuilt from the levers after every pull, and party members left standing in
    // deep water are washed back.
    kd_story_temple_water(g);
    kd_game_update_sight(g);
}

// ------------------------------------------------------------ the Sky Stair

int mirror_facing(const MapInstance *m, int x, int y) { return (kd_map_state(m, x, y) >> 1) & 3; }

void sky_door(Game *g) {
    MapInstance *m = kd_game_map_at(g, KD_MAP_SKY_STAIR);
    if (kd_map_object(m, SKY_DOOR_X, SKY_DOOR_Y) != KD_O_SLAB_DOOR) return;
    // The door opens when mirror A faces east (facing 1) and mirror B faces west (facing 3), by
    // the order of facing_names.
    bool lit = kd_map_object(m, SKY_MIRROR_A_X, SKY_MIRROR_A_Y) == KD_O_MIRROR &&
               kd_map_object(m, SKY_MIRROR_B_X, SKY_MIRROR_B_Y) == KD_O_MIRROR &&
               mirror_facing(m, SKY_MIRROR_A_X, SKY_MIRROR_A_Y) == 1 && mirror_facing(m, SKY_MIRROR_B_X, SKY_MIRROR_B_Y) == 3;
    int st = kd_map_state(m, SKY_DOOR_X, SKY_DOOR_Y);
    bool open = (st & KD_OS_OPEN) != 0;
    // Nothing happens when the door already matches the light.
    if (lit == open) return;
    if (!lit && kd_entity_at(g, KD_MAP_SKY_STAIR, SKY_DOOR_X, SKY_DOOR_Y)) return;  // held open by whoever stands in it
    // Opening also clears LOCKED. Closing clears only OPEN.
    kd_map_set_state(m, SKY_DOOR_X, SKY_DOOR_Y, lit ? (st | KD_OS_OPEN) & ~KD_OS_LOCKED : st & ~KD_OS_OPEN);
    if (lit) kd_log(g, KD_LK_GOOD, "%s", "Light leaps from glass to glass and strikes the pillar. The slab door to the east grinds open.");
    else kd_log(g, KD_LK_PLAIN, "%s", "The light breaks. The slab door slides shut.");
    kd_event_sound(g, KD_SND_STONE);
    kd_game_update_sight(g);
}

// ------------------------------------------------------------ devices

int use_raft(Game *g, Entity *e, kd_pos pos) {
    // Rafts work only on the overworld.
    if (e->map != KD_MAP_OVERWORLD) {
        kd_log(g, KD_LK_PLAIN, "%s", "There is no water here worth a raft.");
        return KD_R_REFUSED;
    }
    // Hadda's own raft can be used only once the loan flag is set.
    if (pos == kd_pos_make(HADDA_RAFT_X, HADDA_RAFT_Y) && !kd_flag(g, KD_F_RAFT_LOAN)) {
        kd_log(g, KD_LK_PLAIN, "%s", "Hadda's raft. A cord ties it to her post with a knot only she can undo.");
        return KD_R_REFUSED;
    }
    // From the isle, the raft takes the party back to the raft yard.
    if (in_box(e->pos, ISLE_X0, ISLE_Y0, ISLE_X1, ISLE_Y1)) {
        kd_log(g, KD_LK_PLAIN, "%s", "You pole the raft back across the lake to the raft yard of Reedmere.");
        kd_move_party(g, KD_MAP_OVERWORLD, RAFT_YARD_X, RAFT_YARD_Y);
        return KD_R_TURN;
    }
    kd_log(g, KD_LK_PLAIN, "%s", "You pole the raft out over deep water. The isle comes up out of the haze.");
    MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    // A raft is left at the isle mooring, if that tile is empty, so there is one there to come
    // back with.
    if (kd_map_object(ow, ISLE_LAND_X, ISLE_RAFT_Y) == KD_O_NONE) kd_map_set_object(ow, ISLE_LAND_X, ISLE_RAFT_Y, KD_O_RAFT, 0);
    kd_move_party(g, KD_MAP_OVERWORLD, ISLE_LAND_X, ISLE_LAND_Y);
    return KD_R_TURN;
}

int use_wheel(Game *g) {
    MapInstance *m = kd_game_map_at(g, KD_MAP_DROWNED_TEMPLE);
    // The wheel turns every lever off, which floods the temple back to its unthrown state.
    for (const auto &l : temple_levers) kd_map_set_state(m, l[0], l[1], kd_map_state(m, l[0], l[1]) & ~KD_OS_OPEN);
    kd_story_temple_water(g);
    kd_log(g, KD_LK_PLAIN, "%s", "The wheel turns with a groan. Every channel in the temple fills again.");
    kd_event_sound(g, KD_SND_MECHANISM);
    kd_game_update_sight(g);
    return KD_R_TURN;
}

int use_stuck_slab(Game *g, Entity *e, MapInstance *m, int x, int y) {
    int st = kd_map_state(m, x, y);
    // Looking at an open slab takes no turn.
    if (st & KD_OS_OPEN) {
        kd_log(g, KD_LK_PLAIN, "%s", "The slab stands open on its groove.");
        return KD_R_FREE;
    }
    if (kd_party_count_item(g, KD_I_PRY_BAR) <= 0) {
        kd_log(g, KD_LK_PLAIN, "%s", "It is jammed in its groove. You need something to lever it with.");
        return KD_R_REFUSED;
    }
    kd_map_set_state(m, x, y, (st | KD_OS_OPEN) & ~KD_OS_LOCKED);
    char who[NAME_BUF];
    name_cap(e, who);
    kd_log(g, KD_LK_GOOD, "%s sets the pry-bar in the groove and heaves. The slab grinds aside.", who);
    kd_event_sound(g, KD_SND_STONE);
    kd_game_update_sight(g);
    return KD_R_TURN;
}

// Orrun's promise below the Goat Stair: "You point, I hit." A rockfall the
// runner points at, with Orrun up and in the company close enough to see it,
// is broken by his fists as a maul would break it. Without him a bare hand
// does nothing here.
int use_rockfall(Game *g, Entity *e, MapInstance *m, int x, int y) {
    Entity *o = kd_entity_get(g, kd_entity_find_npc(g, KD_N_ORRUN));
    // KD_R_NOT_MINE hands the rockfall back to ordinary handling unless Orrun is in the party, on
    // the same map, not fallen, and within 8 tiles of it.
    if (!o || !kd_game_is_party(g, kd_entity_id(g, o)) || o->map != e->map || kd_entity_has_status(o, KD_ST_FALLEN) ||
        kd_dist(o->pos, kd_pos_make(x, y)) > 8)
        return KD_R_NOT_MINE;
    kd_map_set_object(m, x, y, KD_O_NONE, 0);
    // The cleared rockfall leaves 3 stones on its tile.
    kd_ground_add(g, e->map, kd_pos_make(x, y), KD_I_STONE, 3, 0);
    kd_log(g, KD_LK_GOOD, "%s",
           "Orrun looks where you point, spits on his hands and hits the rockfall. Then he hits it again. The stones roll aside.");
    kd_event_sound(g, KD_SND_STONE);
    kd_game_update_sight(g);
    return KD_R_TURN;
}

int use_climb(Game *g, Entity *e, MapInstance *m, int x, int y) {
    int st = kd_map_state(m, x, y);
    // OPEN on a climb point means a rope is already tied there.
    bool tied = (st & KD_OS_OPEN) != 0;
    if (!tied && kd_party_count_item(g, KD_I_ROPE) <= 0) {
        kd_log(g, KD_LK_PLAIN, "%s", "The holds run out halfway up. Without a rope, nobody climbs this.");
        return KD_R_REFUSED;
    }
    char who[NAME_BUF];
    name_cap(e, who);
    const MapPortal *portal = kd_map_portal_at(m, x, y);
    // A climb with a portal moves the whole party and does not use up the rope.
    if (portal) {
        kd_log(g, KD_LK_PLAIN, "%s throws the rope over a horn of rock and climbs. The others follow.", who);
        kd_game_travel(g, portal->to_map, kd_pos_make(portal->to_x, portal->to_y));
        return KD_R_TURN;
    }
    if (tied) {
        kd_log(g, KD_LK_PLAIN, "%s", "The rope hangs where you tied it. It will hold.");
        return KD_R_FREE;
    }
    // Without a portal, the first climb uses up one rope from the climber or the party and marks
    // the point as tied.
    take_one(g, e, KD_I_ROPE);
    kd_map_set_state(m, x, y, st | KD_OS_OPEN);
    kd_log(g, KD_LK_GOOD, "%s ties the rope off at the top of the cleft. The climb is open now, both ways.", who);
    kd_game_update_sight(g);
    return KD_R_TURN;
}

// Swarms within HIVE_RANGE of the tile are provoked, or stood down when provoke is false.
// Provoking skips swarms that are already hostile.
void bees_near(Game *g, int map, kd_pos at, bool provoke) {
    for (int i = 1; i < g->ent_count; i++) {
        Entity *b = &g->ents[i];
        if (!alive(b) || b->kind != KD_ENT_CREATURE || b->creature != KD_C_BEE_SWARM || b->map != map) continue;
        if (kd_dist(b->pos, at) > HIVE_RANGE) continue;
        if (provoke) {
            if (b->attitude != KD_ATT_HOSTILE) kd_entity_provoke(g, b);
        } else {
            stand_down(b);
        }
    }
}

int use_hive(Game *g, Entity *e, MapInstance *m, int x, int y) {
    int st = kd_map_state(m, x, y);
    // OPEN on a hive means its comb has been taken.
    if (st & KD_OS_OPEN) {
        kd_log(g, KD_LK_PLAIN, "%s", "The comb is gone. The bees will build again, slowly.");
        return KD_R_REFUSED;
    }
    // An unsmoked hive provokes the nearby swarms and still costs a turn.
    if (!kd_flag(g, KD_F_HIVE_SMOKED)) {
        kd_log(g, KD_LK_DANGER, "%s", "You reach for the comb and the whole hive roars. Smoke it first, with a lit torch.");
        bees_near(g, m->index, kd_pos_make(x, y), true);
        return KD_R_TURN;
    }
    // The yield comes from the object table. 0 or less falls back to 2.
    int n = kd_object_defs[KD_O_WILD_HIVE].yield_count;
    if (n <= 0) n = 2;
    int kept = kd_inv_add(e, KD_I_HONEYCOMB, n);
    // Comb that does not fit in the user's pack is dropped on the user's tile.
    if (kept < n) kd_ground_add(g, e->map, e->pos, KD_I_HONEYCOMB, n - kept, 0);
    kd_map_set_state(m, x, y, st | KD_OS_OPEN);
    char who[NAME_BUF];
    name_cap(e, who);
    kd_log(g, KD_LK_GOOD, "%s cuts out %d slabs of honeycomb, dripping gold. Not one sting.", who, n);
    return KD_R_TURN;
}

int use_mirror(Game *g, Entity *e, MapInstance *m, int x, int y) {
    int st = kd_map_state(m, x, y);
    // The facing is a two-bit number stored one bit up in the state and turned clockwise. Example:
    // west (3) becomes (3 + 1) & 3 = 0, north.
    int f = (((st >> 1) & 3) + 1) & 3;
    kd_map_set_state(m, x, y, (st & ~(KD_OS_DEV1 | KD_OS_DEV2)) | (f << 1));
    char who[NAME_BUF];
    name_cap(e, who);
    kd_log(g, KD_LK_PLAIN, "%s turns the mirror. It now faces %s.", who, facing_names[f]);
    kd_event_sound(g, KD_SND_MECHANISM);
    // Only mirrors on the Sky Stair drive a door.
    if (m->index == KD_MAP_SKY_STAIR) sky_door(g);
    return KD_R_TURN;
}

const SluiceKey *key_of_socket(int object) {
    for (const SluiceKey &k : kd_sluice_keys)
        if (k.socket == object) return &k;
    return nullptr;
}

int use_socket(Game *g, Entity *e, MapInstance *m, int x, int y, bool with_key) {
    // KD_R_NOT_MINE when the object is not one of the sluice key sockets.
    const SluiceKey *k = key_of_socket(kd_map_object(m, x, y));
    if (!k) return KD_R_NOT_MINE;
    const char *key_name = kd_item_def(k->item)->name;
    int st = kd_map_state(m, x, y);
    // A socket counts as filled when either its flag or its OPEN bit is set.
    if (kd_flag(g, k->socket_flag) || (st & KD_OS_OPEN)) {
        kd_log(g, KD_LK_PLAIN, "The %s sits in its socket, warm and humming.", key_name);
        return KD_R_FREE;
    }
    // A plain use only describes the socket. Using a key takes it from the user or, failing that,
    // from the party.
    if (!with_key || !take_one(g, e, k->item)) {
        kd_log(g, KD_LK_PLAIN, "The socket is empty. Its lines would fit the %s.", key_name);
        return KD_R_REFUSED;
    }
    kd_map_set_state(m, x, y, st | KD_OS_OPEN);
    kd_flag_set(g, k->socket_flag, true);
    kd_log(g, KD_LK_GOOD, "%s", k->set_line);
    kd_event_sound(g, KD_SND_NEWS);
    // The watch runs again at once, so the Heart door can open on the same turn as the last key.
    kd_story_watch(g);
    return KD_R_TURN;
}

int use_heart(Game *g) {
    // Only reports the Heart's state. Waking it is done elsewhere, so this never takes a turn.
    if (kd_flag(g, KD_F_HEART_SUNG))
        kd_log(g, KD_LK_PLAIN, "%s", "The Heart is awake. Light swims slowly through it, like fish under ice.");
    else if (kd_quest_stage(g, KD_Q_MAIN) < MAIN_YIELDED)
        kd_log(g, KD_LK_PLAIN, "%s", "The Heart hums in your teeth. Something here still stands between you and it.");
    else
        kd_log(g, KD_LK_PLAIN, "%s", "The Heart hums, but it does not wake. It is waiting for a song: invoke the Opening Song on it.");
    return KD_R_FREE;
}

// The lever rule: use readies it and then throws it to RIFT; push throws it DEEP.
int great_lever(Game *g, MapInstance *m, int x, int y, bool push) {
    // After the ending the lever does not move.
    if (kd_quest_stage(g, KD_Q_MAIN) >= MAIN_DONE) {
        kd_log(g, KD_LK_PLAIN, "%s", "The Great Lever rests in its seat. It will not move again in your lifetime.");
        return KD_R_REFUSED;
    }
    if (kd_quest_stage(g, KD_Q_MAIN) < MAIN_YIELDED || !kd_flag(g, KD_F_HEART_SUNG)) {
        kd_log(g, KD_LK_PLAIN, "%s", "The Great Lever will not move. The Sluice Heart is still asleep.");
        return KD_R_REFUSED;
    }
    int st = kd_map_state(m, x, y);
    if (!push) {
        // The first use only raises the lever, marked by DEV1, and takes no turn. The next use
        // throws it.
        if (!(st & KD_OS_DEV1)) {
            kd_map_set_state(m, x, y, st | KD_OS_DEV1);
            // The message names DEEP only when the party knows of it.
            if (kd_story_deep_known(g))
                kd_log(g, KD_LK_PLAIN, "%s",
                       "The Great Lever stands between two seats. South is RIFT: the fire is bled out under the Rim. "
                       "Down is DEEP: the fire sleeps, and the springs die. Use the lever again to throw it to RIFT; "
                       "Push it to throw it DEEP.");
            else
                kd_log(g, KD_LK_PLAIN, "%s",
                       "The Great Lever stands upright, ready. Its seat points south, to the Rim: RIFT. Use it again to throw it.");
            return KD_R_FREE;
        }
        // If the ending refuses, DEV1 stays set, so the next use tries to throw the lever again.
        if (!kd_story_ending(g, false)) return KD_R_REFUSED;
        // OPEN marks the lever as thrown. kd_story_ending has already set game_over.
        kd_map_set_state(m, x, y, kd_map_state(m, x, y) | KD_OS_OPEN);
        return KD_R_TURN;
    }
    // Pushing without knowing DEEP is refused before kd_story_ending, which repeats the check.
    if (!kd_story_deep_known(g)) {
        kd_log(g, KD_LK_PLAIN, "%s", "The lever has a second seat, low down, but nothing you know says what it does.");
        return KD_R_REFUSED;
    }
    if (!kd_story_ending(g, true)) return KD_R_REFUSED;
    kd_map_set_state(m, x, y, kd_map_state(m, x, y) | KD_OS_OPEN);
    return KD_R_TURN;
}

int use_heartglass(Game *g) {
    if (kd_quest_stage(g, KD_Q_MAIN) < MAIN_DONE)
        kd_log(g, KD_LK_PLAIN, "%s", "You lay a hand on the Heartglass. Warm, and trembling, like a hound before a storm.");
    else kd_log(g, KD_LK_PLAIN, "%s", "The two halves of the Heartglass are cool to the touch now. They hum, very softly, together.");
    return KD_R_FREE;
}

// The order a carried thing is tried against the tiles around its target.
kd_pos around(kd_pos at, int k) {
    // k = 0 is the target itself, and k = 1..8 are its neighbours in the order of kd_dir_dx and
    // kd_dir_dy.
    if (k == 0) return at;
    return kd_pos_make(kd_pos_x(at) + kd_dir_dx[k - 1], kd_pos_y(at) + kd_dir_dy[k - 1]);
}

bool item_fits_object(int item, int o) {
    switch (o) {
    case KD_O_STUCK_SLAB_DOOR: return item == KD_I_PRY_BAR;
    case KD_O_CLIMB_POINT: return item == KD_I_ROPE;
    case KD_O_SOCKET_RIVER:
    case KD_O_SOCKET_SKY:
    // Any of the three keys fits any socket here. kd_story_device_use_item then refuses a wrong
    // key with its own message.
    case KD_O_SOCKET_ROOT: return item == KD_I_KEY_RIVER || item == KD_I_KEY_SKY || item == KD_I_KEY_ROOT;
    case KD_O_SLUICE_HEART: return item == KD_I_HEARTGLASS_SHARD;
    case KD_O_WILD_HIVE: return item == KD_I_TORCH || item == KD_I_FIRE_POT;
    default: return false;
    }
}

int launch_raft(Game *g, Entity *e, int slot) {
    MapInstance *m = kd_game_map_at(g, e->map);
    // The raft goes onto the first neighbour, in direction order, that is water or shallows with
    // no object on it.
    for (int k = 1; k <= 8; k++) {
        kd_pos p = around(e->pos, k);
        int x = kd_pos_x(p), y = kd_pos_y(p);
        int t = kd_map_terrain(m, x, y);
        if ((t != KD_T_SHALLOWS && t != KD_T_WATER) || kd_map_object(m, x, y) != KD_O_NONE) continue;
        kd_map_set_object(m, x, y, KD_O_RAFT, 0);
        InvSlot *s = &e->inv[slot];
        // The slot is decremented in place and emptied when it reaches 0.
        if (--s->count == 0) s->item = 0;
        char who[NAME_BUF];
        name_cap(e, who);
        kd_log(g, KD_LK_GOOD, "%s slides the raft into the water. Use it to cross.", who);
        kd_event_sound(g, KD_SND_DROP);
        return KD_R_TURN;
    }
    // No open water next to the user: the raft stays in the pack.
    kd_log(g, KD_LK_PLAIN, "%s", "A raft is launched from the shore, beside open water.");
    return KD_R_REFUSED;
}

}  // namespace

// ------------------------------------------------------------ public

void kd_story_watch(Game *g) {
    // The checks run in a set order. Keys come first, so the counter is current for stage 3 and
    // the quake. court_truce stands calmed guards down before court_alarm looks for hostile ones.
    // Stage 5 is reached just before irrek_yields checks it.
    if (!g) return;
    Entity *leader = kd_game_leader(g);
    keys_held(g);
    // A keys counter above 2 means all three keys are held. The quest moves from MAIN_KEYS to 3.
    if (kd_counter(g, KD_K_KEYS) > 2 && kd_quest_stage(g, KD_Q_MAIN) == MAIN_KEYS) kd_quest_set(g, KD_Q_MAIN, 3);
    irrek_to_halls(g);
    lake_neck(g, leader);
    three_horn(g, leader);
    pell_in_tar(g);
    night_howlers(g);
    great_quake(g);
    doors(g);
    dova_tharn(g);
    court_truce(g);
    court_alarm(g);
    court_gate(g);
    court_open(g);
    // The leader entering the Halls at the song stage starts the Halls stage.
    if (leader && leader->map == KD_MAP_SLUICE_HALLS && kd_quest_stage(g, KD_Q_MAIN) == MAIN_SONG)
        kd_quest_set(g, KD_Q_MAIN, MAIN_HALLS);
    irrek_yields(g);
}

bool kd_story_deep_known(const Game *g) { return g && kd_flag(g, KD_F_KNOW_DEEP); }

bool kd_story_ending(Game *g, bool deep) {
    // Once the main quest is done, further attempts fail without a message.
    if (!g || kd_quest_stage(g, KD_Q_MAIN) >= MAIN_DONE) return false;
    if (kd_quest_stage(g, KD_Q_MAIN) < MAIN_YIELDED || !kd_flag(g, KD_F_HEART_SUNG)) {
        kd_log(g, KD_LK_PLAIN, "%s", "The Great Lever will not move. The Sluice Heart is still asleep.");
        return false;
    }
    if (deep && !kd_story_deep_known(g)) {
        kd_log(g, KD_LK_PLAIN, "%s", "The lever has a second seat, but nothing you know says what it does.");
        return false;
    }
    // The ending flag is set before the quest completes. kd_story_epilogue reads that flag to
    // choose its text.
    kd_flag_set(g, deep ? KD_F_ENDING_DEEP : KD_F_ENDING_RIFT, true);
    kd_log(g, KD_LK_GOOD, "%s",
           deep ? "You throw the Great Lever to DEEP. The hum under your feet sinks, and sinks, and is gone."
                : "You throw the Great Lever to RIFT. The whole mountain leans south, like a runner at the start.");
    kd_quest_set(g, KD_Q_MAIN, MAIN_DONE);
    kd_event_sound(g, KD_SND_ENDING);
    // The journey is over: nothing acts and nothing is saved after this.
    g->game_over = 1;
    return true;
}

void kd_story_epilogue(const Game *g, char *out, size_t size) {
    // out is emptied first, so every early return leaves an empty string.
    if (!out || size == 0) return;
    out[0] = 0;
    if (!g) return;
    bool deep = kd_flag(g, KD_F_ENDING_DEEP);
    // With neither ending flag set, the epilogue stays empty.
    if (!deep && !kd_flag(g, KD_F_ENDING_RIFT)) return;
    size_t used = 0;
    // Appends one line, with a newline before every line but the first. On truncation, used stops
    // at size - 1. Example: size 10 and a 20-character first line leave used at 9, so every later
    // line is skipped.
    auto line = [&](const char *text) {
        if (used + 1 >= size) return;
        int n = snprintf(out + used, size - used, "%s%s", used ? "\n" : "", text);
        if (n < 0) return;
        used += (size_t)n < size - used ? (size_t)n : size - used - 1;
    };
    line(deep ? kd_epilogue_deep : kd_epilogue_rift);
    for (int p = 1; p <= KD_EPILOGUE_PEOPLES; p++) {
        int r = kd_reputation(g, p);
        // Bands: -40 or lower gives 0, -39..29 gives 1, 30..59 gives 2, and 60 or more gives 3.
        // Example: 45 gives band 2.
        int band = r < -39 ? 0 : r < 30 ? 1 : r < 60 ? 2 : 3;
        line(kd_epilogue_people[p - 1][band]);
    }
    for (const EpilogueCompanion &c : kd_epilogue_companions) {
        const Entity *e = kd_entity_get(g, kd_entity_find_npc(g, c.npc));
        // A companion gets a line only if still in the party when the epilogue is written.
        if (e && (e->flags & KD_EF_PARTY)) line(c.line);
    }
    line(kd_flag(g, KD_F_IRREK_SPARED) ? kd_epilogue_irrek_spared : kd_epilogue_irrek_gone);
}

int kd_story_device_use(Game *g, Entity *e, kd_pos pos) {
    // KD_R_NOT_MINE leaves the tile to the ordinary use handling.
    if (!g || !e) return KD_R_NOT_MINE;
    MapInstance *m = kd_game_map_at(g, e->map);
    int x = kd_pos_x(pos), y = kd_pos_y(pos);
    int o = kd_map_object(m, x, y);
    // Objects marked GONE are ignored.
    if (kd_map_state(m, x, y) & KD_OS_GONE) return KD_R_NOT_MINE;
    switch (o) {
    case KD_O_RAFT: return use_raft(g, e, pos);
    // The floor wheel works only in the Drowned Temple.
    case KD_O_FLOOR_WHEEL: return e->map == KD_MAP_DROWNED_TEMPLE ? use_wheel(g) : KD_R_NOT_MINE;
    case KD_O_STUCK_SLAB_DOOR: return use_stuck_slab(g, e, m, x, y);
    case KD_O_CLIMB_POINT: return use_climb(g, e, m, x, y);
    case KD_O_ROCKFALL: return use_rockfall(g, e, m, x, y);
    case KD_O_WILD_HIVE: return use_hive(g, e, m, x, y);
    case KD_O_MIRROR: return use_mirror(g, e, m, x, y);
    case KD_O_SOCKET_RIVER:
    case KD_O_SOCKET_SKY:
    // A plain use of a socket only reports its state. A key has to be used on it.
    case KD_O_SOCKET_ROOT: return use_socket(g, e, m, x, y, false);
    case KD_O_SLUICE_HEART: return use_heart(g);
    case KD_O_GREAT_LEVER: return great_lever(g, m, x, y, false);
    case KD_O_HEARTGLASS: return use_heartglass(g);
    default: return KD_R_NOT_MINE;
    }
}

int kd_story_device_use_item(Game *g, Entity *e, int slot, kd_pos target) {
    // An out-of-range or empty slot is not handled here.
    if (!g || !e || slot < 0 || slot >= KD_INV_SLOTS) return KD_R_NOT_MINE;
    int item = e->inv[slot].item;
    if (!item) return KD_R_NOT_MINE;
    MapInstance *m = kd_game_map_at(g, e->map);
    // Tries the target, then its neighbours, taking only tiles within 1 of the user. The first
    // object the item fits decides the result.
    for (int k = 0; k <= 8; k++) {
        kd_pos p = around(target, k);
        int x = kd_pos_x(p), y = kd_pos_y(p);
        if (!kd_map_inside(m, x, y) || kd_dist(p, e->pos) > 1) continue;
        // GONE objects are skipped on neighbouring tiles but not on the target itself.
        if (k > 0 && (kd_map_state(m, x, y) & KD_OS_GONE)) continue;
        int o = kd_map_object(m, x, y);
        if (!item_fits_object(item, o)) continue;
        switch (o) {
        case KD_O_STUCK_SLAB_DOOR: return use_stuck_slab(g, e, m, x, y);
        case KD_O_CLIMB_POINT: return use_climb(g, e, m, x, y);
        case KD_O_SLUICE_HEART:
            kd_log(g, KD_LK_PLAIN, "%s", "The shard sings faintly against the Heart. A caller could make it sing aloud: the Opening Song.");
            return KD_R_FREE;
        case KD_O_WILD_HIVE: {
            if (kd_flag(g, KD_F_HIVE_SMOKED)) {
                kd_log(g, KD_LK_PLAIN, "%s", "The hive is already drowsy with smoke.");
                return KD_R_FREE;
            }
            kd_flag_set(g, KD_F_HIVE_SMOKED, true);
            bees_near(g, e->map, p, false);
            char who[NAME_BUF];
            name_cap(e, who);
            kd_log(g, KD_LK_GOOD, "%s holds the smoking brand under the hive. The angry hum sinks to a drowse.", who);
            return KD_R_TURN;
        }
        default: {
            const SluiceKey *k2 = key_of_socket(o);
            // A wrong key on an empty socket is refused here. On a filled socket it falls through
            // to use_socket, which says the socket is filled.
            if (k2 && k2->item != item && !kd_flag(g, k2->socket_flag)) {
                kd_log(g, KD_LK_PLAIN, "The %s does not fit the lines of this socket.", kd_item_def(item)->name);
                return KD_R_REFUSED;
            }
            return use_socket(g, e, m, x, y, true);
        }
        }
    }
    // A raft item with no matching object nearby is launched onto the water instead.
    if (item == KD_I_RAFT && e->map == KD_MAP_OVERWORLD) return launch_raft(g, e, slot);
    return KD_R_NOT_MINE;
}

int kd_story_device_push(Game *g, Entity *e, kd_pos pos) {
    if (!g || !e) return KD_R_NOT_MINE;
    MapInstance *m = kd_game_map_at(g, e->map);
    int x = kd_pos_x(pos), y = kd_pos_y(pos);
    int o = kd_map_object(m, x, y);
    // Pushing the Great Lever throws it DEEP.
    if (o == KD_O_GREAT_LEVER) return great_lever(g, m, x, y, true);
    // Only push blocks can be pushed otherwise, and only by a user with might of 14 or more.
    if (o != KD_O_PUSH_BLOCK || kd_entity_attr(e, KD_ATTR_MIGHT) <= 13) return KD_R_NOT_MINE;
    // The block moves one more step in the push direction. Example: a user at (10, 5) pushing a
    // block at (11, 5) sends it to (12, 5).
    int nx = x + (x - kd_pos_x(e->pos)), ny = y + (y - kd_pos_y(e->pos));
    // The block moves only onto an empty chasm tile with no entity on it.
    if (kd_map_terrain(m, nx, ny) != KD_T_CHASM || kd_map_object(m, nx, ny) != KD_O_NONE ||
        kd_entity_at(g, e->map, nx, ny))
        return KD_R_NOT_MINE;
    kd_map_set_object(m, x, y, KD_O_NONE, 0);
    // The block fills the chasm as floor. The revision is bumped because the terrain changed.
    kd_map_set_terrain(m, nx, ny, KD_T_STONE_FLOOR);
    m->revision++;
    char who[NAME_BUF];
    name_cap(e, who);
    kd_log(g, KD_LK_GOOD, "%s heaves the block over the edge. It drops into the pit and wedges fast: a step of stone where the dark was.", who);
    kd_event_sound(g, KD_SND_BUMP);
    kd_game_update_sight(g);
    return KD_R_TURN;
}

void kd_story_tile_trigger(Game *g, int map, int x, int y, int how) {
    // Only trigger kind 1 is handled.
    if (!g || how != 1) return;
    if (map == KD_MAP_STARTER_CAVE && x == CAVE_LEVER_X && y == CAVE_LEVER_Y) {
        MapInstance *m = kd_game_map_at(g, map);
        int st = kd_map_state(m, CAVE_DOOR_X, CAVE_DOOR_Y);
        // Each trigger flips the cave door's OPEN bit and clears LOCKED, so stepping on the lever
        // again shuts the door.
        kd_map_set_state(m, CAVE_DOOR_X, CAVE_DOOR_Y, (st & ~KD_OS_LOCKED) ^ KD_OS_OPEN);
        kd_log(g, KD_LK_PLAIN, "%s", "Stone grinds somewhere to the north.");
        kd_event_sound(g, KD_SND_STONE);
        return;
    }
    if (map != KD_MAP_DROWNED_TEMPLE) return;
    for (int k = 0; k < 3; k++)
        if (x == temple_levers[k][0] && y == temple_levers[k][1]) temple_lever(g, k);
}

void kd_story_temple_water(Game *g) {
    MapInstance *m = kd_game_map_at(g, KD_MAP_DROWNED_TEMPLE);
    // Without a terrain layer for the temple, nothing changes.
    if (!m || !m->terrain) return;
    bool w = temple_lever_on(m, LEVER_W), e = temple_lever_on(m, LEVER_E), n = temple_lever_on(m, LEVER_N);
    for (int y = 0; y < m->h; y++)
        for (int x = 0; x < m->w; x++)
            if (drawn_as_temple_water(m, x, y)) kd_map_set_terrain(m, x, y, temple_terrain(w, e, n, x, y));
    // The revision is bumped after the terrain rewrite.
    m->revision++;
    // Any party member in the temple who now stands on deep water is washed back to the outer
    // ring.
    for (int i = 0; i < g->party.count; i++) {
        Entity *p = kd_entity_get(g, g->party.member[i]);
        if (p && p->map == KD_MAP_DROWNED_TEMPLE && kd_map_terrain(m, kd_pos_x(p->pos), kd_pos_y(p->pos)) == KD_T_WATER)
            washed_back(g, p);
    }
}

int kd_story_talk_to(Game *g, Entity *e, Entity *who) {
    if (!g || !e || !who) return KD_R_REFUSED;
    // Dova Tharn lowers her lance for a runner who carries Irrek's burnt tally:
    // she will hear what it says before she fights.
    if (who->attitude == KD_ATT_HOSTILE && who->kind == KD_ENT_PERSON && who->npc == KD_N_DOVA_THARN &&
        kd_party_count_item(g, KD_I_BURNT_TALLY) > 0 && !kd_entity_has_status(who, KD_ST_FALLEN)) {
        stand_down(who);
        // The 20-turn calm is what dova_tharn checks to keep her lance down while the tally is
        // carried.
        kd_entity_add_status(who, KD_ST_CALMED, 20);
        kd_log(g, KD_LK_PLAIN, "%s", "Dova Tharn sees the burnt tally in your hand, and grounds her lance.");
    }
    // Words with a foe are a parley: one try to talk it down, or a refusal
    // that says why and takes no time.
    if (who->attitude == KD_ATT_HOSTILE && !(who->flags & KD_EF_PARTY)) return kd_parley(g, e, who);
    // Starting a conversation takes no turn. If it cannot start, the talk is refused.
    return kd_talk_begin(g, kd_entity_id(g, e), kd_entity_id(g, who)) ? KD_R_FREE : KD_R_REFUSED;
}

void kd_story_install(void) {
    // The conversation tables are built before the talk hook is installed.
    kd_talk_tables_build();
    RulesHooks h = {};
    h.talk = kd_story_talk_to;
    h.story_check = kd_story_watch;
    h.use_object = kd_story_device_use;
    h.use_item = kd_story_device_use_item;
    h.push = kd_story_device_push;
    h.tile_trigger = kd_story_tile_trigger;
    kd_rules_set_hooks(&h);
}
