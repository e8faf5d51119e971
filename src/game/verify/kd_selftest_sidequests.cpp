// The side quests wired end to end: each begun by talk, its deed done in the
// valley (a beast led with the food its quest names, a wolf killed, a runner
// pulled from the tar, a hive smoked, a tally fetched from behind the stuck
// slab, or the things asked for carried back), and each ended by talk with
// its reward.
#include "kd_selftest.h"
#include "kd_selftest_story.h"
#include "story/kd_quest.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "rules/kd_path.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_story_data.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include <cstring>

namespace {

kd_pos P(int x, int y) { return kd_pos_make(x, y); }

Entity *hero_of(Game *g) { return kd_entity_get(g, kd_game_hero(g)); }

// Walks the leader towards the tile one step at a time by the game's own path
// finding; true once it stands within reach of it.
bool walk_to(Game *g, kd_pos goal, int reach, int steps) {
    for (int i = 0; i < steps; i++) {
        Entity *l = kd_game_leader(g);
        if (!l) return false;
        if (kd_dist(l->pos, goal) <= reach) return true;
        kd_pos first;
        if (kd_game_path_step(g, l, goal, &first) < 0 || first == l->pos) return false;
        Action a = kd_action_move(kd_pos_x(first) - kd_pos_x(l->pos), kd_pos_y(first) - kd_pos_y(l->pos));
        if (kd_game_act(g, &a) == KD_R_REFUSED) kd_sts_act(g, KD_V_PASS, l->pos);
    }
    Entity *l = kd_game_leader(g);
    return l && kd_dist(l->pos, goal) <= reach;
}

Entity *creature(Game *g, int kind) {
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind == KD_ENT_CREATURE && g->ents[i].creature == kind && !(g->ents[i].flags & KD_EF_DEAD))
            return &g->ents[i];
    return nullptr;
}

// A strong runner: the errands are tested here, not the fights on the way.
Entity *sturdy(Game *g) {
    Entity *h = hero_of(g);
    h->hp = h->hp_max = 900;
    h->attr[KD_ATTR_MIGHT] = 30;
    return h;
}

struct Fetch {
    int npc, quest;
    int item1, n1, item2, n2;
    const char *word;
};

// The errands that end by carrying things back.
void fetches(KdTest *t) {
    static const Fetch rows[] = {
        {KD_N_ANWE, KD_Q_BELL, KD_I_HERD_BELL, 1, 0, 0, "bell"},
        {KD_N_OMMO, KD_Q_SPRINGS, KD_I_SULFUR, 3, KD_I_BITTERLEAF, 2, "springs"},
        {KD_N_VENN, KD_Q_VENOM, KD_I_VENOM_SAC, 3, 0, 0, "sacs"},
        {KD_N_SORREL, KD_Q_EGG, KD_I_GLIDER_EGG, 1, 0, 0, "egg"},
    };
    for (const Fetch &f : rows) {
        Game *g = kd_game_new(26);
        if (!g) return;
        Entity *h = hero_of(g);
        bool begun = kd_st_start_quest(t, g, f.npc, f.quest);
        kd_inv_add(h, f.item1, f.n1);
        if (f.item2) kd_inv_add(h, f.item2, f.n2);
        uint32_t xp = h->xp;
        KD_CHECK(t, begun && kd_st_talk(g, f.npc, f.word));
        KD_CHECK(t, kd_quest_done(g, f.quest) && h->xp > xp && kd_inv_count(h, f.item1) == 0);
        if (!kd_quest_done(g, f.quest)) kd_test_printf(t, "  quest %d not done by \"%s\"", f.quest, f.word);
        kd_game_free(g);
    }
}

// The lake-neck, calmed by the raw fish it smells and led up the brook to the
// deep pool below the Longgrass Ring.
void lake(KdTest *t) {
    Game *g = kd_game_new(26);
    if (!g) return;
    Entity *h = sturdy(g);
    KD_CHECK(t, kd_st_start_quest(t, g, KD_N_OLU_WEN, KD_Q_LAKE));
    Entity *neck = creature(g, KD_C_LAKE_NECK);
    KD_CHECK(t, neck != nullptr);
    if (!neck) {
        kd_game_free(g);
        return;
    }
    // Up the east river already: it waits where the brook leaves the river.
    kd_entity_place(g, neck, P(124, 111));
    neck->home = neck->pos;
    kd_move_party(g, KD_MAP_OVERWORLD, 126, 110);
    kd_inv_add(h, KD_I_RAW_FISH, 2);
    kd_sts_act(g, KD_V_PASS, h->pos);
    KD_CHECK(t, kd_entity_has_status(neck, KD_ST_CALMED) && neck->attitude != KD_ATT_HOSTILE);
    for (int i = 0; i < 80 && !kd_flag(g, KD_F_LAKE_GONE); i++) {
        Entity *l = kd_game_leader(g);
        // Keep a step or two ahead of it along the bank.
        if (kd_dist(l->pos, neck->pos) > 2 || kd_pos_x(l->pos) >= 150) kd_sts_act(g, KD_V_PASS, l->pos);
        else walk_to(g, P(kd_pos_x(l->pos) + 1, 110), 0, 1);
    }
    KD_CHECK(t, kd_flag(g, KD_F_LAKE_GONE) && !creature(g, KD_C_LAKE_NECK));
    KD_CHECK(t, kd_st_talk(g, KD_N_OLU_WEN, "lake"));
    KD_CHECK(t, kd_quest_done(g, KD_Q_LAKE) && kd_flag(g, KD_F_RAFT_LOAN));
    kd_game_free(g);
}

// Old Three-Horn, soothed by honey and led to the east meadow.
void horn(KdTest *t) {
    Game *g = kd_game_new(26);
    if (!g) return;
    Entity *h = sturdy(g);
    KD_CHECK(t, kd_st_start_quest(t, g, KD_N_RUUN, KD_Q_HORN));
    Entity *bull = creature(g, KD_C_OLD_THREE_HORN);
    KD_CHECK(t, bull != nullptr);
    if (!bull) {
        kd_game_free(g);
        return;
    }
    kd_move_party(g, KD_MAP_OVERWORLD, kd_pos_x(bull->pos) + 3, kd_pos_y(bull->pos));
    kd_inv_add(h, KD_I_HONEYCOMB, 3);
    kd_sts_act(g, KD_V_PASS, h->pos);
    KD_CHECK(t, kd_entity_has_status(bull, KD_ST_CALMED) && bull->attitude == KD_ATT_NEUTRAL);
    KD_CHECK(t, kd_st_said_lately(g, "Old Three-Horn lifts its great head and snuffs at the honey. It forgets to be angry.", 8));
    for (int i = 0; i < 200 && !kd_flag(g, KD_F_HORN_MOVED); i++) {
        Entity *l = kd_game_leader(g);
        if (kd_dist(l->pos, bull->pos) > 3) kd_sts_act(g, KD_V_PASS, l->pos);
        else walk_to(g, P(184, 100), 0, 1);
    }
    KD_CHECK(t, kd_flag(g, KD_F_HORN_MOVED) && kd_dist(bull->home, P(182, 100)) <= 4);
    KD_CHECK(t, kd_st_talk(g, KD_N_RUUN, "grain") && kd_quest_done(g, KD_Q_HORN));
    kd_game_free(g);
}

// The Night Howlers: Greymuzzle killed in the Dens, and the pack scatters.
void howl(KdTest *t) {
    Game *g = kd_game_new(26);
    if (!g) return;
    Entity *h = sturdy(g);
    KD_CHECK(t, kd_st_start_quest(t, g, KD_N_WEN, KD_Q_HOWL));
    Entity *grey = creature(g, KD_C_GREYMUZZLE);
    KD_CHECK(t, grey && grey->map == KD_MAP_DENS);
    for (int i = 0; i < 200 && grey && !(grey->flags & KD_EF_DEAD) && grey->kind; i++) {
        if (h->map != grey->map || kd_dist(h->pos, grey->pos) > 1) kd_sts_beside(g, grey->map, kd_pos_x(grey->pos), kd_pos_y(grey->pos));
        if (kd_sts_act(g, KD_V_ATTACK, grey->pos) == KD_R_REFUSED) kd_sts_act(g, KD_V_PASS, h->pos);
        h->hp = h->hp_max;
    }
    KD_CHECK(t, !creature(g, KD_C_GREYMUZZLE) && kd_flag(g, KD_F_GREYMUZZLE_DEAD));
    int fleeing = 0, wolves = 0;
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e->kind != KD_ENT_CREATURE || e->creature != KD_C_DIRE_WOLF || e->map != KD_MAP_DENS || (e->flags & KD_EF_DEAD)) continue;
        wolves++;
        fleeing += e->behave == KD_BH_SKIRMISHER;
    }
    KD_CHECK(t, wolves == 0 || fleeing == wolves);
    KD_CHECK(t, kd_st_talk(g, KD_N_WEN, "howl") && kd_quest_done(g, KD_Q_HOWL));
    kd_game_free(g);
}

// The Missing Runner: Pell stays stuck in the tar until a salve frees him.
void runner(KdTest *t) {
    Game *g = kd_game_new(26);
    if (!g) return;
    Entity *h = sturdy(g);
    KD_CHECK(t, kd_st_start_quest(t, g, KD_N_WEN, KD_Q_RUNNER));
    Entity *pell = kd_sts_person(g, KD_N_PELL);
    kd_sts_act(g, KD_V_PASS, h->pos);
    KD_CHECK(t, pell && kd_entity_has_status(pell, KD_ST_SNARED));
    kd_inv_add(h, KD_I_HEALING_SALVE, 1);
    KD_CHECK(t, kd_st_talk(g, KD_N_PELL, "salve") && kd_flag(g, KD_F_PELL_FREED));
    KD_CHECK(t, pell && !kd_entity_has_status(pell, KD_ST_SNARED));
    KD_CHECK(t, kd_st_talk(g, KD_N_WEN, "pell") && kd_quest_done(g, KD_Q_RUNNER));
    kd_game_free(g);
}

// The Honey Tree: the great hive smoked with a torch, its comb cut and carried to Lio.
void honey(KdTest *t) {
    Game *g = kd_game_new(26);
    if (!g) return;
    Entity *h = sturdy(g);
    KD_CHECK(t, kd_st_start_quest(t, g, KD_N_LIO, KD_Q_HONEY));
    MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    kd_pos hive = kd_pos_nowhere();
    for (int y = 0; y < ow->h && hive == kd_pos_nowhere(); y++)
        for (int x = 0; x < ow->w; x++)
            if (kd_map_object(ow, x, y) == KD_O_WILD_HIVE) {
                hive = P(x, y);
                break;
            }
    KD_CHECK(t, hive != kd_pos_nowhere());
    kd_sts_beside(g, KD_MAP_OVERWORLD, kd_pos_x(hive), kd_pos_y(hive));
    kd_inv_add(h, KD_I_TORCH, 1);
    KD_CHECK(t, kd_sts_act(g, KD_V_USE, hive, kd_sts_slot(h, KD_I_TORCH)) == KD_R_TURN && kd_flag(g, KD_F_HIVE_SMOKED));
    KD_CHECK(t, kd_sts_act(g, KD_V_USE, hive) == KD_R_TURN && kd_inv_count(h, KD_I_HONEYCOMB) >= 2);
    KD_CHECK(t, kd_st_talk(g, KD_N_LIO, "honey") && kd_quest_done(g, KD_Q_HONEY));
    kd_game_free(g);
}

// The Breaker's Mark: the pry-bar opens Irrek's study, the burnt tally comes
// out of its chest, and Hesk, shown it, opens Cinder Court.
void proof(KdTest *t) {
    Game *g = kd_game_new(26);
    if (!g) return;
    Entity *h = sturdy(g);
    const int W = KD_MAP_BROKEN_WARD;
    kd_sts_clear_map(g, W);
    kd_move_party(g, W, 12, 20);
    KD_CHECK(t, walk_to(g, P(12, 5), 1, 60));
    kd_inv_add(h, KD_I_PRY_BAR, 1);
    KD_CHECK(t, kd_sts_act(g, KD_V_USE, P(12, 5)) == KD_R_TURN);
    KD_CHECK(t, walk_to(g, P(11, 11), 1, 30));
    Action get = kd_action_at(KD_V_GET, P(11, 11));
    get.ground = -1;
    kd_game_act(g, &get);
    KD_CHECK(t, kd_inv_count(h, KD_I_BURNT_TALLY) == 1);
    int rep = kd_reputation(g, KD_P_ASHEN);
    KD_CHECK(t, kd_st_talk(g, KD_N_HESK, "proof"));
    KD_CHECK(t, kd_quest_done(g, KD_Q_PROOF) && kd_flag(g, KD_F_COURT_OPEN) && kd_reputation(g, KD_P_ASHEN) > rep);
    kd_sts_act(g, KD_V_PASS, h->pos);
    KD_CHECK(t, kd_map_state(kd_game_map_at(g, KD_MAP_OVERWORLD), 112, 48) & KD_OS_OPEN);
    kd_game_free(g);
}

}  // namespace

void kd_st_side_quests_wired(KdTest *t) {
    int start = t->failed;
    fetches(t);
    lake(t);
    horn(t);
    howl(t);
    runner(t);
    honey(t);
    proof(t);
    kd_test_group_end(t, "story: side quests S1-S3, S5-S7, S9-S12 wired", start);
}
