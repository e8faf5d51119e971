// The round group: joining and leaving, following the leader, the tactics in
// a fight, going solo and gathering again, the marching order, members who
// fall and get up, called beasts, changing places and arriving through portals.
#include "verify/kd_selftest.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_needs.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"
#include <cstring>

namespace {

enum { CX = 40, CY = 40, ARENA = 20, CLEAR = 40 };

kd_pos P(int x, int y) { return kd_pos_make(x, y); }

// Lines among the newest that name both.
int lines_with(const Game *g, const char *a, const char *b, int within = 16) {
    int n = 0;
    for (int i = 0; i < within; i++) n += strstr(kd_st_said(g, i), a) && strstr(kd_st_said(g, i), b);
    return n;
}

int act(Game *g, Action a) { return kd_game_act(g, &a); }
int pass(Game *g) { return act(g, kd_action(KD_V_PASS)); }
int step(Game *g, int dx, int dy) { return act(g, kd_action_move(dx, dy)); }

// The walk: the same ten steps over and over; a step that is refused is a pause.
const int walk_dirs[10][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {-1, 0}};

// A meadow of short grass around (40, 40) on the overworld at noon, with
// nobody near but the hero in its middle and the companions a scene asks for.
struct Meadow {
    Game *g = nullptr;
    Entity *hero = nullptr;
    MapInstance *m = nullptr;

    bool open(uint32_t seed) {
        g = kd_game_new(seed);
        if (!g) return false;
        m = kd_game_map_at(g, KD_MAP_OVERWORLD);
        hero = kd_entity_get(g, kd_game_hero(g));
        kd_move_party(g, KD_MAP_OVERWORLD, CX, CY);
        reset();
        return hero != nullptr;
    }
    void close() { kd_game_free(g); }

    // Everybody else gone, the grass back, the party the hero alone and at peace.
    void reset() {
        while (g->party.count > 1) kd_entity_remove(g, g->party.member[g->party.count - 1]);
        g->party.leader = g->party.acting = 0;
        g->party.solo = 0;
        kd_game_set_combat(g, false);
        g->combat_manual = 0;
        g->auto_combat = 1;
        for (int y = CY - ARENA; y <= CY + ARENA; y++)
            for (int x = CX - ARENA; x <= CX + ARENA; x++) {
                kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
                kd_map_set_object(m, x, y, KD_O_NONE, 0);
            }
        for (int i = 1; i < g->ent_count; i++) {
            Entity *e = &g->ents[i];
            if (!e->kind || e == hero) continue;
            if (e->map != KD_MAP_OVERWORLD || kd_dist(e->pos, P(CX, CY)) <= CLEAR) kd_entity_remove(g, (kd_eid)i);
        }
        hero->map = KD_MAP_OVERWORLD;
        kd_entity_place(g, hero, P(CX, CY));
        hero->status = 0;
        memset(hero->status_turns, 0, sizeof hero->status_turns);
        hero->hp = hero->hp_max;
        hero->delay = 0;
        hero->hunger = 0;
        g->minutes = 12 * 60;
        g->turn = 1;
        kd_game_update_sight(g);
    }
    kd_eid id(const Entity *e) const { return kd_entity_id(g, e); }
    Entity *person(int npc, int x, int y) {
        return kd_entity_get(g, kd_entity_spawn_person(g, npc, KD_MAP_OVERWORLD, P(x, y)));
    }
    Entity *beast(int kind, int x, int y, int map = KD_MAP_OVERWORLD) {
        return kd_entity_get(g, kd_entity_spawn_creature(g, kind, map, P(x, y)));
    }
    // A person who has joined by the party's own rule, on the tactic given.
    Entity *companion(int npc, int x, int y, int tactic) {
        Entity *e = person(npc, x, y);
        if (!e || !kd_party_join(g, id(e))) return nullptr;
        e->tactic = (uint8_t)tactic;
        return e;
    }
    // A hostile beast that has seen the party.
    Entity *foe(int kind, int x, int y) {
        Entity *e = beast(kind, x, y);
        if (!e) return nullptr;
        e->attitude = KD_ATT_HOSTILE;
        e->flags = (uint16_t)((e->flags | KD_EF_AWARE) & ~KD_EF_HIDDEN);
        e->ai_state = KD_AIS_HUNT;
        return e;
    }
};

// ------------------------------------------------------------ joining and leaving

void joining(KdTest *t, Meadow &f) {
    Game *g = f.g;
    Entity *pell = f.person(KD_N_PELL, CX + 1, CY);
    KD_CHECK(t, pell && kd_party_join(g, f.id(pell)));
    if (!pell) return;
    KD_CHECK(t, g->party.count == 2 && (pell->flags & KD_EF_PARTY));
    KD_CHECK(t, !strcmp(kd_st_said(g), "Pell joins you.") && kd_log_line(g, 0)->kind == KD_LK_GOOD);
    KD_CHECK(t, pell->tactic == KD_TAC_SKIRMISH && pell->attitude == KD_ATT_FRIENDLY);
    // Joining twice is refused without a word.
    uint32_t lines = g->log_total;
    KD_CHECK(t, !kd_party_join(g, f.id(pell)) && g->party.count == 2 && g->log_total == lines);
    KD_CHECK(t, !kd_party_leave(g, f.id(f.hero)) && !strcmp(kd_st_said(g), "Sael cannot leave the party."));
    KD_CHECK(t, g->party.count == 2 && (f.hero->flags & KD_EF_PARTY));
    KD_CHECK(t, kd_party_leave(g, f.id(pell)));
    KD_CHECK(t, !strcmp(kd_st_said(g), "Pell leaves the party and will wait here."));
    KD_CHECK(t, g->party.count == 1 && !(pell->flags & KD_EF_PARTY));
    KD_CHECK(t, pell->home == pell->pos && pell->attitude == KD_ATT_FRIENDLY && pell->ai_state == KD_AIS_IDLE);
    // The last member never leaves either, and one outside the party cannot leave it.
    KD_CHECK(t, !kd_party_leave(g, f.id(pell)));

    // A person whose people's ways say Command starts on Assault; the sixth is the last.
    Entity *twin = f.person(KD_N_HERO, CX - 1, CY);
    KD_CHECK(t, twin && kd_npc_def(KD_N_HERO)->tactic == KD_TAC_COMMAND);
    KD_CHECK(t, twin && kd_party_join(g, f.id(twin)) && twin->tactic == KD_TAC_ASSAULT);
    const int more[] = {KD_N_PELL, KD_N_TAVI, KD_N_ORRUN, KD_N_KIRI};
    for (int k = 0; k < 4; k++) {
        Entity *e = more[k] == KD_N_PELL ? pell : f.person(more[k], CX + 2, CY + k);
        KD_CHECK(t, e && kd_party_join(g, f.id(e)));
    }
    Entity *maddek = f.person(KD_N_MADDEK, CX - 2, CY);
    KD_CHECK(t, g->party.count == KD_MAX_PARTY && maddek && !kd_party_join(g, f.id(maddek)));
    KD_CHECK(t, !strcmp(kd_st_said(g), "Your party is full: Maddek Longstride cannot join."));
    KD_CHECK(t, maddek && !(maddek->flags & KD_EF_PARTY));
}

// A member who leaves hands the party's errand on: every quest thing it
// carries or wears goes to the first other member, and what that one's pack
// cannot hold lies at the leaver's feet, with a line that says so. Nothing is
// doubled and nothing is lost.
void handing_on(KdTest *t, Meadow &f) {
    Game *g = f.g;
    Entity *hero = f.hero;
    const int quest[] = {KD_I_TABLET, KD_I_HERD_BELL, KD_I_HEARTGLASS_SHARD, KD_I_KEY_RIVER};
    auto ground = [&](kd_pos p, int item) {
        int n = 0;
        for (int s = 0; s < g->ground_count; s++)
            if (g->ground[s].item == item && g->ground[s].map == KD_MAP_OVERWORLD && g->ground[s].pos == p)
                n += g->ground[s].count;
        return n;
    };
    auto everywhere = [&](int item) {
        int n = 0;
        for (int i = 1; i < g->ent_count; i++) n += kd_entity_count_all(&g->ents[i], item);
        for (int s = 0; s < g->ground_count; s++)
            if (g->ground[s].item == item) n += g->ground[s].count;
        return n;
    };
    auto empty_handed = [](Entity *e) {
        memset(e->inv, 0, sizeof e->inv);
        memset(e->equip, 0, sizeof e->equip);
    };
    // The hero's own things are put back at the end: later scenes fight with them.
    InvSlot kit[KD_INV_SLOTS];
    uint16_t worn[KD_SLOT_COUNT];
    memcpy(kit, hero->inv, sizeof kit);
    memcpy(worn, hero->equip, sizeof worn);
    empty_handed(hero);

    // Room to spare: the tablets (in two places), the bell and the shard worn all go over.
    Entity *pell = f.companion(KD_N_PELL, CX + 1, CY, KD_TAC_ASSAULT);
    KD_CHECK(t, pell != nullptr);
    if (!pell) return;
    empty_handed(pell);
    pell->inv[3] = InvSlot{KD_I_TABLET, 2};
    pell->inv[7] = InvSlot{KD_I_TABLET, 3};
    pell->inv[9] = InvSlot{KD_I_HERD_BELL, 1};
    pell->equip[KD_SLOT_NECK] = KD_I_HEARTGLASS_SHARD;
    int before[4];
    for (int k = 0; k < 4; k++) before[k] = everywhere(quest[k]);
    KD_CHECK(t, kd_party_leave(g, f.id(pell)));
    KD_CHECK(t, kd_inv_count(hero, KD_I_TABLET) == 5 && kd_inv_count(hero, KD_I_HERD_BELL) == 1 &&
                    kd_inv_count(hero, KD_I_HEARTGLASS_SHARD) == 1);
    for (int k = 0; k < 4; k++) {
        KD_CHECK(t, kd_entity_count_all(pell, quest[k]) == 0 && ground(pell->pos, quest[k]) == 0);
        KD_CHECK(t, everywhere(quest[k]) == before[k]);
    }
    KD_CHECK(t, !strcmp(kd_st_said(g), "Pell leaves the party and will wait here."));

    // No room: with the hero's pack full, the key and the shard lie where Tavi leaves.
    empty_handed(hero);
    for (InvSlot &s : hero->inv) s = InvSlot{KD_I_STONE, 1};
    Entity *tavi = f.companion(KD_N_TAVI, CX - 1, CY, KD_TAC_ASSAULT);
    KD_CHECK(t, tavi != nullptr);
    if (!tavi) return;
    empty_handed(tavi);
    kd_inv_add(tavi, KD_I_KEY_RIVER, 1);
    tavi->equip[KD_SLOT_NECK] = KD_I_HEARTGLASS_SHARD;
    for (int k = 0; k < 4; k++) before[k] = everywhere(quest[k]);
    kd_pos spot = tavi->pos;
    KD_CHECK(t, kd_party_leave(g, f.id(tavi)));
    KD_CHECK(t, ground(spot, KD_I_KEY_RIVER) == 1 && ground(spot, KD_I_HEARTGLASS_SHARD) == 1);
    KD_CHECK(t, kd_entity_count_all(tavi, KD_I_KEY_RIVER) == 0 && kd_entity_count_all(tavi, KD_I_HEARTGLASS_SHARD) == 0);
    KD_CHECK(t, kd_entity_count_all(hero, KD_I_KEY_RIVER) == 0 && kd_inv_count(hero, KD_I_STONE) == KD_INV_SLOTS);
    for (int k = 0; k < 4; k++) KD_CHECK(t, everywhere(quest[k]) == before[k]);
    KD_CHECK(t, kd_st_said_lately(g, "Tavi sets the River Key down here: Sael has no room for it.", 4));
    KD_CHECK(t, kd_st_said_lately(g, "Tavi sets the Heartglass shard down here: Sael has no room for it.", 4));
    for (int s = 0; s < g->ground_count; s++)
        if (g->ground[s].item && g->ground[s].pos == spot) kd_ground_take(g, s, g->ground[s].count);
    memcpy(hero->inv, kit, sizeof kit);
    memcpy(hero->equip, worn, sizeof worn);
}

// After every step of the leader each companion is close behind, never on
// the leader's own tile; in a fight nobody follows.
void following(KdTest *t, Meadow &f) {
    Game *g = f.g;
    Entity *pell = f.companion(KD_N_PELL, CX - 1, CY, KD_TAC_ASSAULT);
    Entity *tavi = f.companion(KD_N_TAVI, CX - 2, CY, KD_TAC_ASSAULT);
    KD_CHECK(t, pell && tavi);
    if (!pell || !tavi) return;
    KD_CHECK(t, step(g, 1, 0) == KD_R_TURN);
    KD_CHECK(t, kd_dist(pell->pos, f.hero->pos) <= 2 && pell->pos != f.hero->pos);
    bool close = true, apart = true;
    for (int i = 0; i < 60; i++) {
        const int *d = walk_dirs[i % 10];
        if (step(g, d[0], d[1]) != KD_R_TURN) pass(g);
        close = close && kd_dist(pell->pos, f.hero->pos) <= 2 && kd_dist(tavi->pos, pell->pos) <= 2;
        apart = apart && pell->pos != f.hero->pos && tavi->pos != f.hero->pos && tavi->pos != pell->pos;
    }
    KD_CHECK(t, close && apart);
    // Bumping a companion trades places with it.
    kd_pos hero_at = f.hero->pos, pell_at = pell->pos;
    if (kd_dist(hero_at, pell_at) == 1) {
        KD_CHECK(t, step(g, kd_pos_x(pell_at) - kd_pos_x(hero_at), kd_pos_y(pell_at) - kd_pos_y(hero_at)) == KD_R_TURN);
        KD_CHECK(t, f.hero->pos == pell_at && pell->pos == hero_at);
    }
    g->auto_combat = 0;
    kd_game_set_combat(g, true);
    kd_pos before = pell->pos;
    step(g, 1, 0);
    KD_CHECK(t, pell->pos == before);
}

// ------------------------------------------------------------ the fight

// A companion on Assault goes for the rat and strikes it; once the rat is
// dead and nothing else is in view, the fight is over by itself.
void assault(KdTest *t, Meadow &f) {
    Game *g = f.g;
    Entity *orrun = f.companion(KD_N_ORRUN, CX + 1, CY, KD_TAC_ASSAULT);
    Entity *rat = f.foe(KD_C_BURROW_RAT, CX + 5, CY + 2);
    KD_CHECK(t, orrun && rat);
    if (!orrun || !rat) return;
    rat->hp = rat->hp_max = 30;
    pass(g);
    KD_CHECK(t, g->party.combat && kd_st_said_lately(g, "Danger! The burrow rat comes at you.", 12));
    kd_pos start = orrun->pos;
    pass(g);
    KD_CHECK(t, kd_dist(orrun->pos, rat->pos) <= 1 || orrun->pos != start);
    for (int i = 0; i < 40 && !(rat->flags & KD_EF_DEAD); i++) pass(g);
    KD_CHECK(t, rat->flags & KD_EF_DEAD);
    for (int i = 0; i < 3 && g->party.combat; i++) pass(g);
    KD_CHECK(t, !g->party.combat && kd_st_said_lately(g, "All quiet.", 4));
    KD_CHECK(t, g->defeats == 0);
}

// The other tactics, one scene each, with the companion's own action.
void tactics(KdTest *t, Meadow &f) {
    Game *g = f.g;
    Entity *tavi = f.companion(KD_N_TAVI, CX + 3, CY, KD_TAC_SKIRMISH);
    Entity *rat = f.foe(KD_C_BURROW_RAT, CX + 1, CY);
    KD_CHECK(t, tavi && rat && tavi->equip[KD_SLOT_MAIN] == KD_I_FLINT_SPEAR);
    if (!tavi || !rat) return;
    rat->hp = rat->hp_max = 300;
    // A spear carrier on Skirmish holds its ground and strikes the rat at the
    // leader's side: a long spear is no bow to keep a foe off with.
    KD_CHECK(t, !kd_party_shoots(tavi));
    for (int i = 0; i < 4; i++) kd_companion_act(g, tavi);
    KD_CHECK(t, tavi->pos == P(CX + 3, CY) && lines_with(g, "Tavi", "burrow rat") == 4);
    // With a bow and arrows the skirmisher backs off to three tiles and shoots.
    tavi->equip[KD_SLOT_MAIN] = KD_I_SHORT_BOW;
    tavi->equip[KD_SLOT_OFF] = 0;
    kd_inv_add(tavi, KD_I_FLINT_ARROW, 10);
    KD_CHECK(t, kd_party_shoots(tavi));
    kd_companion_act(g, tavi);
    KD_CHECK(t, kd_dist(tavi->pos, rat->pos) == 3);
    kd_companion_act(g, tavi);
    KD_CHECK(t, kd_inv_count(tavi, KD_I_FLINT_ARROW) == 9);
    // Guard strikes a foe at the leader's side within its reach, else keeps near.
    tavi->tactic = KD_TAC_GUARD;
    tavi->equip[KD_SLOT_MAIN] = KD_I_FLINT_SPEAR;
    kd_entity_place(g, tavi, P(CX + 2, CY + 1));
    kd_companion_act(g, tavi);
    KD_CHECK(t, tavi->pos == P(CX + 2, CY + 1) && lines_with(g, "Tavi", "burrow rat", 1) == 1);
    // Flee steps away and strikes nobody.
    tavi->tactic = KD_TAC_FLEE;
    kd_companion_act(g, tavi);
    KD_CHECK(t, kd_dist(tavi->pos, rat->pos) == 2 && lines_with(g, "Tavi", "burrow rat", 1) == 1);
    // Hurt below a third, a member tends itself from its pack and waits five rounds for the next.
    tavi->tactic = KD_TAC_ASSAULT;
    kd_inv_add(tavi, KD_I_HEALING_SALVE, 2);
    tavi->hp = 3;
    kd_companion_act(g, tavi);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Tavi uses the healing salve.") && tavi->hp > 3 && tavi->cooldown == 5);
    KD_CHECK(t, kd_inv_count(tavi, KD_I_HEALING_SALVE) == 1);
}

// ------------------------------------------------------------ solo and the marching order

void solo(KdTest *t, Meadow &f) {
    Game *g = f.g;
    Entity *pell = f.companion(KD_N_PELL, CX + 1, CY, KD_TAC_ASSAULT);
    KD_CHECK(t, pell != nullptr);
    if (!pell) return;
    KD_CHECK(t, kd_party_set_solo(g, 1) && g->party.solo && kd_game_leader(g) == pell);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Pell goes on alone. The others wait."));
    kd_pos hero_at = f.hero->pos;
    for (int i = 0; i < 3; i++) KD_CHECK(t, step(g, 1, 0) == KD_R_TURN);
    KD_CHECK(t, f.hero->pos == hero_at && pell->pos == P(CX + 4, CY));
    KD_CHECK(t, kd_party_set_solo(g, -1) && !g->party.solo && kd_game_leader(g) == f.hero);
    KD_CHECK(t, !strcmp(kd_st_said(g), "The party travels together again."));
    KD_CHECK(t, kd_party_set_solo(g, -1));
    // A member lying asleep cannot be sent on alone.
    kd_entity_add_status(pell, KD_ST_ASLEEP, 5);
    KD_CHECK(t, !kd_party_set_solo(g, 1) && !strcmp(kd_st_said(g), "Pell cannot act now.") && !g->party.solo);
    kd_entity_clear_status(pell, KD_ST_ASLEEP);

    // The marching order changes; the leader stays who it was.
    KD_CHECK(t, kd_party_reorder(g, 1, 0));
    KD_CHECK(t, g->party.member[0] == f.id(pell) && kd_game_leader(g) == f.hero && g->party.leader == 1);
    KD_CHECK(t, kd_party_reorder(g, 0, 1));
    KD_CHECK(t, g->party.member[0] == f.id(f.hero) && g->party.leader == 0);
    KD_CHECK(t, !kd_party_reorder(g, 0, 2) && !kd_party_reorder(g, -1, 0));
}

// ------------------------------------------------------------ falling and getting up

void fallen(KdTest *t, Meadow &f) {
    Game *g = f.g;
    Entity *pell = f.companion(KD_N_PELL, CX + 1, CY, KD_TAC_ASSAULT);
    KD_CHECK(t, pell != nullptr);
    if (!pell) return;
    kd_entity_damage(g, pell, pell->hp + 5, nullptr);
    KD_CHECK(t, kd_entity_has_status(pell, KD_ST_FALLEN) && pell->hp == 0 && kd_st_said_lately(g, "Pell falls!", 3));
    KD_CHECK(t, !kd_entity_can_act(pell) && g->defeats == 0 && kd_game_leader(g) == f.hero);
    kd_pos lies = pell->pos;
    for (int i = 0; i < 29; i++) pass(g);
    KD_CHECK(t, kd_entity_has_status(pell, KD_ST_FALLEN) && pell->pos == lies);
    pass(g);
    KD_CHECK(t, !kd_entity_has_status(pell, KD_ST_FALLEN) && pell->hp >= 1 && kd_entity_can_act(pell));
    KD_CHECK(t, kd_st_said_lately(g, "Pell stirs and gets up."));

    // The leader falling: the first one standing takes the lead, with a word.
    kd_entity_damage(g, f.hero, f.hero->hp + 5, nullptr);
    KD_CHECK(t, kd_game_leader(g) == pell && !strcmp(kd_st_said(g), "Pell takes the lead.") && g->defeats == 0);
    KD_CHECK(t, step(g, 0, 1) == KD_R_TURN);
    KD_CHECK(t, kd_game_actor(g) == pell);
    kd_entity_heal(g, f.hero, 10);
    KD_CHECK(t, !kd_entity_has_status(f.hero, KD_ST_FALLEN) && f.hero->hp >= 1);
    // A leader struck down some other way hands over without a word when the
    // next action is awaited.
    g->party.leader = 0;
    kd_entity_add_status(f.hero, KD_ST_FALLEN, 0);
    uint32_t lines = g->log_total;
    pass(g);
    KD_CHECK(t, kd_game_leader(g) == pell && lines_with(g, "takes the lead", "", (int)(g->log_total - lines)) == 0);
}

// ------------------------------------------------------------ called beasts, places, portals

void edges(KdTest *t, Meadow &f) {
    Game *g = f.g;
    // A called beast fights for the party, and its service runs out even where
    // the party left it behind.
    Entity *wolf = f.beast(KD_C_DIRE_WOLF, CX + 2, CY);
    Entity *rat = f.foe(KD_C_BURROW_RAT, CX + 6, CY);
    Entity *left = f.beast(KD_C_DIRE_WOLF, 5, 5, KD_MAP_STARTER_CAVE);
    KD_CHECK(t, wolf && rat && left);
    if (!wolf || !rat || !left) return;
    wolf->attitude = left->attitude = KD_ATT_FRIENDLY;
    wolf->summon_turns = 20;
    left->summon_turns = 3;
    kd_entity_add_status(rat, KD_ST_ASLEEP, 0);
    g->auto_combat = 0;
    kd_eid left_id = f.id(left);
    for (int i = 0; i < 3; i++) pass(g);
    KD_CHECK(t, kd_dist(wolf->pos, P(CX + 6, CY)) <= 2);
    KD_CHECK(t, kd_entity_get(g, left_id) == nullptr);
    f.reset();

    // Nobody is carried onto ground it cannot stand on by changing places.
    Entity *pell = f.companion(KD_N_PELL, CX + 1, CY, KD_TAC_ASSAULT);
    KD_CHECK(t, pell != nullptr);
    if (!pell) return;
    kd_map_set_terrain(f.m, CX, CY, KD_T_WATER);
    KD_CHECK(t, step(g, 1, 0) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Pell cannot stand where Sael stands."));
    KD_CHECK(t, f.hero->pos == P(CX, CY) && pell->pos == P(CX + 1, CY));
    kd_map_set_terrain(f.m, CX, CY, KD_T_SHORT_GRASS);

    // Through the cave mouth and back: nobody lands on a portal's tile or on another.
    const MapDef *d = kd_map_defs[KD_MAP_OVERWORLD];
    const MapPortal *mouth = nullptr;
    for (int k = 0; k < d->portal_count && !mouth; k++)
        if (d->portals[k].to_map == KD_MAP_STARTER_CAVE) mouth = &d->portals[k];
    KD_CHECK(t, mouth != nullptr);
    if (!mouth) return;
    KD_CHECK(t, kd_game_travel(g, mouth->to_map, P(mouth->to_x, mouth->to_y)));
    KD_CHECK(t, f.hero->map == KD_MAP_STARTER_CAVE && pell->map == KD_MAP_STARTER_CAVE && pell->pos != f.hero->pos);
    KD_CHECK(t, kd_game_travel(g, KD_MAP_OVERWORLD, P(mouth->x, mouth->y)));
    KD_CHECK(t, !kd_map_portal_at(f.m, kd_pos_x(f.hero->pos), kd_pos_y(f.hero->pos)));
    KD_CHECK(t, !kd_map_portal_at(f.m, kd_pos_x(pell->pos), kd_pos_y(pell->pos)) && pell->pos != f.hero->pos);
    kd_move_party(g, KD_MAP_OVERWORLD, CX, CY);
}

}  // namespace

// ------------------------------------------------------------------ group 12

void kd_st_round(KdTest *t) {
    int start = t->failed;
    const char *group = "the round: following, tactics, solo, fallen, behaviours";
    Meadow f;
    bool made = f.open(12);
    KD_CHECK(t, made);
    if (!made) {
        if (f.g) f.close();
        kd_test_group_end(t, group, start);
        return;
    }
    void (*const scenes[])(KdTest *, Meadow &) = {joining, handing_on, following, assault, tactics, solo, fallen, edges};
    for (auto scene : scenes) {
        f.reset();
        scene(t, f);
    }
    f.close();
    kd_st_behaviours(t);
    kd_test_group_end(t, group, start);
}
