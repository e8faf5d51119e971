// Standing and trade: the barter step of the trading group; presence, parley
// and facing down; dress (weaving, dyes, face paint).
#include "kd_selftest.h"
#include "story/kd_barter.h"
#include "skills/kd_presence.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "core/kd_rng.h"
#include "content/kd_creatures.h"
#include "content/kd_dress.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "content/kd_sight.h"
#include "content/kd_story_data.h"
#include "content/kd_trade.h"
#include "content/kd_world.h"
#include <cstring>
#include <iterator>

namespace {

kd_pos P(int x, int y) { return kd_pos_make(x, y); }

// An open field on the overworld with no beast on the map and the hero alone
// at its middle, bag and body bare, the hints already given.
const int FX = 60, FY = 60, FIELD = 12;

Entity *field(Game *g) {
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind == KD_ENT_CREATURE && g->ents[i].map == KD_MAP_OVERWORLD) kd_entity_remove(g, (kd_eid)i);
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    for (int y = FY - FIELD; y <= FY + FIELD; y++)
        for (int x = FX - FIELD; x <= FX + FIELD; x++) {
            kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
            kd_map_set_object(m, x, y, KD_O_NONE, 0);
            kd_eid who = kd_entity_at(g, KD_MAP_OVERWORLD, x, y);
            if (who && !kd_game_is_party(g, who)) kd_entity_remove(g, who);
        }
    kd_move_party(g, KD_MAP_OVERWORLD, FX, FY);
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    memset(hero->inv, 0, sizeof hero->inv);
    memset(hero->equip, 0, sizeof hero->equip);
    kd_flag_set(g, KD_F_CRAFT_HINTED, true);
    kd_flag_set(g, KD_F_PARLEY_HINTED, true);
    g->minutes = 12 * 60;
    kd_game_update_sight(g);
    return hero;
}

Entity *spawn(Game *g, int kind, int x, int y) {
    return kd_entity_get(g, kd_entity_spawn_creature(g, kind, KD_MAP_OVERWORLD, P(x, y)));
}

// Moves the generator on until its next roll of 1..100 does (or does not) come
// in at most `chance`, so a check of what follows a roll needs no lucky seed.
void next_roll(Game *g, int chance, bool success) {
    for (int i = 0; i < 1000; i++) {
        KdRng r = g->rng;
        if ((kd_rng_range(&r, 1, 100) <= chance) == success) return;
        kd_rng_next(&g->rng);
    }
}

int use_on(Game *g, Entity *e, int item, kd_pos target) {
    Action a = kd_action_at(KD_V_USE, target);
    a.actor = kd_entity_id(g, e);
    for (int s = 0; s < KD_INV_SLOTS; s++)
        if (e->inv[s].item == item) {
            a.slot = (int16_t)s;
            return kd_game_act(g, &a);
        }
    return -1;
}

bool same_pack(const Entity *a, const InvSlot *b) { return !memcmp(a->inv, b, sizeof a->inv); }

}  // namespace

// ------------------------------------------------------------ barter

void kd_st_barter_step(KdTest *t) {
    Game *g = kd_game_new(16);
    KD_CHECK(t, g != nullptr);
    if (!g) return;
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    Entity *gorram = kd_entity_get(g, kd_entity_find_npc(g, KD_N_GORRAM));
    KD_CHECK(t, hero && gorram);
    if (!hero || !gorram) {
        kd_game_free(g);
        return;
    }

    // Every trader stands in the valley with the whole of its stock in its pack.
    for (const TradeStock &s : kd_trade_stock) {
        const Entity *tr = kd_entity_get(g, kd_entity_find_npc(g, s.npc));
        KD_CHECK(t, tr != nullptr);
        if (!tr) continue;
        for (const NpcItem &it : s.goods)
            if (it.item) KD_CHECK(t, kd_inv_count(tr, it.item) >= it.count);
        // The price always lies within its bounds, whatever the regard.
        for (int r : {-100, -10, 0, 55, 100}) {
            g->reputation[tr->people] = (int8_t)r;
            int pct = kd_barter_percent(g, tr, hero);
            KD_CHECK(t, pct >= KD_BARTER_PCT_MIN && pct <= KD_BARTER_PCT_MAX);
        }
        g->reputation[tr->people] = 0;
    }
    // The starting runner: 120 - 12/2 - (13-10)/3; a nobody pays 115, a stranger's trader counts no regard.
    KD_CHECK(t, kd_barter_percent(g, gorram, hero) == 113);
    KD_CHECK(t, kd_barter_percent(g, gorram, nullptr) == 115);
    g->reputation[KD_P_STONEFOLK] = -1;  // floor(-1/4) is -1: a little dislike costs
    KD_CHECK(t, kd_barter_percent(g, gorram, hero) == 114);
    g->reputation[KD_P_STONEFOLK] = 0;

    // Amber is a wanted good; a flint knife (a tool of the trail) is not.
    TradeLine amber[] = {{KD_I_AMBER, 1}}, knife[] = {{KD_I_FLINT_KNIFE, 1}};
    KD_CHECK(t, kd_barter_value(g, gorram, amber, 1, true) == 15 && kd_barter_value(g, gorram, amber, 1, false) == 10);
    KD_CHECK(t, kd_barter_value(g, gorram, knife, 1, true) == 4);
    // Quest items are worth nothing on a table.
    TradeLine tally[] = {{KD_I_TALLY_CORD, 1}, {KD_I_AMBER, 2}};
    KD_CHECK(t, kd_barter_value(g, gorram, tally, 2, false) == 20);
    KD_CHECK(t, kd_barter_ask(3, 120) == 4 && kd_barter_ask(5, 100) == 5 && kd_barter_ask(0, 150) == 0);

    // A torch for dried meat: the meat goes to Gorram, the torch to the runner, nothing else changes.
    Entity h0 = *hero, g0 = *gorram;
    int load = kd_inv_weight(hero);
    uint32_t turn = g->turn;
    TradeLine meat[] = {{KD_I_DRIED_MEAT, 1}}, torch[] = {{KD_I_TORCH, 1}};
    KD_CHECK(t, kd_barter_trade(g, gorram, hero, meat, 1, torch, 1));
    KD_CHECK(t, !strcmp(kd_st_said(g), "The trade is made."));
    KD_CHECK(t, kd_inv_count(hero, KD_I_DRIED_MEAT) == kd_inv_count(&h0, KD_I_DRIED_MEAT) - 1);
    KD_CHECK(t, kd_inv_count(hero, KD_I_TORCH) == kd_inv_count(&h0, KD_I_TORCH) + 1);
    KD_CHECK(t, kd_inv_count(gorram, KD_I_DRIED_MEAT) == kd_inv_count(&g0, KD_I_DRIED_MEAT) + 1);
    KD_CHECK(t, kd_inv_count(gorram, KD_I_TORCH) == kd_inv_count(&g0, KD_I_TORCH) - 1);
    KD_CHECK(t, kd_inv_weight(hero) == load - 3 + 5 && g->turn == turn);
    KD_CHECK(t, !memcmp(hero->equip, h0.equip, sizeof h0.equip) && hero->hp == h0.hp);
    // The other way round a torch is not worth the meat: 2 against 4 x 113 %.
    h0 = *hero;
    g0 = *gorram;
    KD_CHECK(t, !kd_barter_trade(g, gorram, hero, torch, 1, meat, 1));
    KD_CHECK(t, !strcmp(kd_st_said(g), "Gorram Twice-Traded shakes their head: \"Not enough.\""));
    KD_CHECK(t, same_pack(hero, h0.inv) && same_pack(gorram, g0.inv));

    // Giving for nothing is a fair trade; an empty table is no trade and says nothing.
    uint32_t lines = g->log_total;
    KD_CHECK(t, !kd_barter_trade(g, gorram, hero, nullptr, 0, nullptr, 0) && g->log_total == lines);
    TradeLine hammer[] = {{KD_I_HAMMERSTONE, 1}};
    KD_CHECK(t, kd_barter_trade(g, gorram, hero, hammer, 1, nullptr, 0) && kd_inv_count(gorram, KD_I_HAMMERSTONE) == 1);

    // Goods that are not there, or that no one may trade.
    h0 = *hero;
    g0 = *gorram;
    TradeLine pots[] = {{KD_I_CLAY_POT, 2}};
    KD_CHECK(t, !kd_barter_trade(g, gorram, hero, amber, 1, pots, 1) && !strcmp(kd_st_said(g), "That cannot be traded."));
    TradeLine pot_twice[] = {{KD_I_CLAY_POT, 1}, {KD_I_CLAY_POT, 1}};  // lines of one item add up
    KD_CHECK(t, !kd_barter_trade(g, gorram, hero, amber, 1, pot_twice, 2) && !strcmp(kd_st_said(g), "That cannot be traded."));
    TradeLine quest[] = {{KD_I_TALLY_CORD, 1}};
    KD_CHECK(t, kd_inv_count(hero, KD_I_TALLY_CORD) == 1);
    KD_CHECK(t, !kd_barter_trade(g, gorram, hero, quest, 1, nullptr, 0) && !strcmp(kd_st_said(g), "That cannot be traded."));
    KD_CHECK(t, same_pack(hero, h0.inv) && same_pack(gorram, g0.inv));

    // 3 offered against 3 asked at 120 %: "They ask" is 4, and it is not enough.
    // (A runner of Wits 1 and presence below 11 pays the base 120.)
    hero->attr[KD_ATTR_WITS] = 1;
    KD_CHECK(t, kd_presence(hero) == 7 && kd_barter_percent(g, gorram, hero) == 120);
    kd_inv_add(hero, KD_I_WOODEN_CLUB, 1);
    TradeLine club[] = {{KD_I_WOODEN_CLUB, 1}}, torch_cord[] = {{KD_I_TORCH, 1}, {KD_I_CORD, 1}};
    KD_CHECK(t, kd_barter_value(g, gorram, club, 1, true) == 3 && kd_barter_value(g, gorram, torch_cord, 2, false) == 3);
    KD_CHECK(t, kd_barter_ask(3, kd_barter_percent(g, gorram, hero)) == 4);
    KD_CHECK(t, !kd_barter_trade(g, gorram, hero, club, 1, torch_cord, 2));
    KD_CHECK(t, !strcmp(kd_st_said(g), "Gorram Twice-Traded shakes their head: \"Not enough.\""));
    hero->attr[KD_ATTR_WITS] = 12;
    // -9 regard only raises the price (floor(-9/4) is -3); at -10 there is no trade at all.
    g->reputation[KD_P_STONEFOLK] = -9;
    KD_CHECK(t, kd_barter_percent(g, gorram, hero) == 116);
    KD_CHECK(t, kd_barter_trade(g, gorram, hero, amber, 1, nullptr, 0));
    g->reputation[KD_P_STONEFOLK] = -10;
    KD_CHECK(t, !kd_barter_trade(g, gorram, hero, amber, 1, nullptr, 0));
    KD_CHECK(t, !strcmp(kd_st_said(g), "Gorram Twice-Traded will not trade with you."));
    g->reputation[KD_P_STONEFOLK] = 0;

    // More than the runner can carry.
    kd_inv_add(gorram, KD_I_LOG, 6);
    TradeLine logs[] = {{KD_I_LOG, 6}}, much_amber[] = {{KD_I_AMBER, 4}};
    KD_CHECK(t, !kd_barter_trade(g, gorram, hero, much_amber, 1, logs, 1) && !strcmp(kd_st_said(g), "Sael cannot carry that much."));
    kd_inv_remove(gorram, KD_I_LOG, 6);

    // A trader whose pack is full takes nothing it cannot hold: the trade is
    // refused whole and no piece of either side is lost.
    Entity *ibbe = kd_entity_get(g, kd_entity_find_npc(g, KD_N_IBBE));
    KD_CHECK(t, ibbe != nullptr);
    if (ibbe) {
        while (kd_inv_add(ibbe, KD_I_SPINDLE, 1) == 1) {}
        kd_inv_add(hero, KD_I_HIDE_BAG, 1);
        TradeLine bag[] = {{KD_I_HIDE_BAG, 1}}, cord[] = {{KD_I_CORD, 1}};
        h0 = *hero;
        Entity i0 = *ibbe;
        lines = g->log_total;
        KD_CHECK(t, !kd_barter_trade(g, ibbe, hero, bag, 1, cord, 1));
        KD_CHECK(t, !strcmp(kd_st_said(g), "Ibbe has no room for that."));
        KD_CHECK(t, !kd_st_said_lately(g, "The trade is made.", (int)(g->log_total - lines)));
        KD_CHECK(t, same_pack(hero, h0.inv) && same_pack(ibbe, i0.inv));
        // With one place free the same trade goes through.
        kd_inv_remove(ibbe, KD_I_SPINDLE, 1);
        KD_CHECK(t, kd_barter_trade(g, ibbe, hero, bag, 1, cord, 1) && kd_inv_count(ibbe, KD_I_HIDE_BAG) == 1);
    }

    // The runner's full pack: what it cannot hold lies at the runner's feet; with
    // the ground of the valley full as well, the trade is refused whole.
    kd_inv_add(hero, KD_I_AMBER, 5);
    while (kd_inv_add(hero, KD_I_BONE_NEEDLE, 1) == 1) {}
    TradeLine one_amber[] = {{KD_I_AMBER, 1}}, skin[] = {{KD_I_WATER_SKIN, 1}};
    int skins = kd_inv_count(gorram, KD_I_WATER_SKIN);
    KD_CHECK(t, kd_barter_trade(g, gorram, hero, one_amber, 1, skin, 1));
    KD_CHECK(t, kd_inv_count(gorram, KD_I_WATER_SKIN) == skins - 1);
    int at = kd_ground_next_at(g, hero->map, hero->pos, -1);
    KD_CHECK(t, at >= 0 && g->ground[at].item == KD_I_WATER_SKIN && g->ground[at].count == 1);
    if (at >= 0) kd_ground_take(g, at, 1);
    GroundStack saved_ground[KD_MAX_GROUND];
    int saved_count = g->ground_count;
    memcpy(saved_ground, g->ground, sizeof saved_ground);
    for (int i = 0; i < KD_MAX_GROUND; i++)
        if (!g->ground[i].item) g->ground[i] = GroundStack{KD_I_STONE, 1, KD_MAP_DENS, 0, P(1, 1)};
    g->ground_count = KD_MAX_GROUND;
    h0 = *hero;
    g0 = *gorram;
    KD_CHECK(t, !kd_barter_trade(g, gorram, hero, one_amber, 1, skin, 1));
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael has no room for that."));
    KD_CHECK(t, same_pack(hero, h0.inv) && same_pack(gorram, g0.inv));
    memcpy(g->ground, saved_ground, sizeof saved_ground);
    g->ground_count = saved_count;

    // The runner's starting amber buys the main road's needs: Tessel's rope.
    Game *fresh = kd_game_new(16);
    KD_CHECK(t, fresh != nullptr);
    if (fresh) {
        Entity *h = kd_entity_get(fresh, kd_game_hero(fresh));
        Entity *tessel = kd_entity_get(fresh, kd_entity_find_npc(fresh, KD_N_TESSEL));
        TradeLine rope[] = {{KD_I_ROPE, 1}}, two_amber[] = {{KD_I_AMBER, 2}};
        KD_CHECK(t, h && tessel && kd_barter_trade(fresh, tessel, h, two_amber, 1, rope, 1));
        KD_CHECK(t, kd_inv_count(h, KD_I_ROPE) == 1 && kd_inv_count(h, KD_I_AMBER) == 3);
        kd_game_free(fresh);
    }
    kd_game_free(g);
}

// ------------------------------------------------------------ presence, parley, facing down

void kd_st_presence(KdTest *t) {
    int start = t->failed;
    Game *g = kd_game_new(27);
    KD_CHECK(t, g != nullptr);
    if (!g) return;
    Entity *hero = field(g);

    // The starting runner, and a villager with 10 in everything.
    KD_CHECK(t, kd_presence(hero) == 13);
    Entity *villager = spawn(g, KD_C_HUMAN, FX - 10, FY - 10);
    villager->attr[0] = villager->attr[1] = villager->attr[2] = 10;
    villager->level = 1;
    KD_CHECK(t, kd_presence(villager) == 10);
    villager->level = 0;  // a level of 0 counts as 1
    KD_CHECK(t, kd_presence(villager) == 10);
    villager->level = 5;
    KD_CHECK(t, kd_presence(villager) == 12);
    villager->attr[1] = villager->attr[2] = 60;
    KD_CHECK(t, kd_presence(villager) == KD_PRESENCE_MAX);
    KD_CHECK(t, kd_presence(nullptr) == 1);
    // Withered grace weighs on bearing.
    kd_entity_add_status(hero, KD_ST_WITHERED, 5);
    KD_CHECK(t, kd_presence(hero) == 11);
    kd_entity_clear_status(hero, KD_ST_WITHERED);
    // Worn things: what adds, what does not; carried things count for nothing.
    static const struct {
        int item, bonus;
    } bonuses[] = {{KD_I_FEATHER_CHARM, 2}, {KD_I_MIRROR_PLATE, 2}, {KD_I_SKULL_HELM, 1}, {KD_I_WOVEN_TUNIC, 2},
                   {KD_I_WRAP_DRESS, 3},    {KD_I_SASH, 1},         {KD_I_HEADBAND, 1},   {KD_I_BEADED_COLLAR, 2},
                   {KD_I_SANDALS, 1},       {KD_I_FLINT_KNIFE, 0},  {KD_I_HIDE_TUNIC, 0}, {KD_I_WARD_AMULET, 0}};
    for (const auto &b : bonuses) KD_CHECK(t, kd_presence_item_bonus(b.item) == b.bonus);
    kd_inv_add(hero, KD_I_FEATHER_CHARM, 1);
    KD_CHECK(t, kd_presence(hero) == 13);
    hero->equip[KD_SLOT_NECK] = KD_I_FEATHER_CHARM;
    KD_CHECK(t, kd_presence(hero) == 15);
    hero->equip[KD_SLOT_NECK] = 0;

    // A raider at level 3 against the starting runner: 48; once it is below half its health, 68.
    Entity *raider = spawn(g, KD_C_ASHEN_RAIDER, FX + 2, FY);
    KD_CHECK(t, raider && raider->attitude == KD_ATT_HOSTILE && raider->level == 3);
    KD_CHECK(t, kd_presence_parley_chance(hero, raider) == 48);
    int hp = raider->hp;
    raider->hp = (int16_t)(raider->hp_max / 2);  // exactly half is not below half
    KD_CHECK(t, kd_presence_parley_chance(hero, raider) == 48);
    raider->hp = (int16_t)((raider->hp_max - 1) / 2);
    KD_CHECK(t, kd_presence_parley_chance(hero, raider) == 68);
    raider->hp = (int16_t)hp;
    hero->level = 10;
    KD_CHECK(t, kd_presence_parley_chance(hero, raider) == 90);
    hero->level = 1;
    raider->level = 20;
    KD_CHECK(t, kd_presence_parley_chance(hero, raider) == 5);
    raider->level = 3;

    // The hint comes once, when a foe who can think is in sight.
    kd_game_update_sight(g);
    kd_flag_set(g, KD_F_PARLEY_HINTED, false);
    kd_presence_hint(g);
    KD_CHECK(t, kd_flag(g, KD_F_PARLEY_HINTED) && strstr(kd_st_said(g), "Not every fight has to be fought.") == kd_st_said(g));
    uint32_t lines = g->log_total;
    kd_presence_hint(g);
    KD_CHECK(t, g->log_total == lines);

    // A wolf does not reason: refused, no try used, no time.
    Entity *wolf = spawn(g, KD_C_DIRE_WOLF, FX, FY + 2);
    wolf->attitude = KD_ATT_HOSTILE;
    KD_CHECK(t, kd_parley(g, hero, wolf) == KD_R_REFUSED && !strcmp(kd_st_said(g), "The dire wolf is in no mood for words."));
    KD_CHECK(t, !(wolf->flags & KD_EF_PARLEYED));
    kd_entity_remove(g, kd_entity_id(g, wolf));

    // Who cannot be talked to: the unique, the yielding, the sleeping, the named,
    // Dova Tharn's sworn guard, a friend.
    Entity *irrek = spawn(g, KD_C_IRREK, FX - 8, FY + 8);
    irrek->attitude = KD_ATT_HOSTILE;
    KD_CHECK(t, !kd_presence_can_parley(g, irrek));
    KD_CHECK(t, kd_parley(g, hero, irrek) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Irrek Cinder-Tongue will not hear you now."));
    Entity *sleeper = spawn(g, KD_C_ASHEN_RAIDER, FX - 8, FY - 8);
    KD_CHECK(t, kd_presence_can_parley(g, sleeper));
    kd_entity_add_status(sleeper, KD_ST_ASLEEP, 10);
    KD_CHECK(t, !kd_presence_can_parley(g, sleeper));
    kd_entity_remove(g, kd_entity_id(g, sleeper));
    Entity *guard = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_ASHEN_RAIDER, KD_MAP_SKY_STAIR, P(15, 11)));
    guard->attitude = KD_ATT_HOSTILE;
    KD_CHECK(t, !kd_presence_can_parley(g, guard));
    guard->pos = P(15, 12);
    KD_CHECK(t, kd_presence_can_parley(g, guard));
    kd_entity_remove(g, kd_entity_id(g, guard));
    Entity *hesk = kd_entity_get(g, kd_entity_find_npc(g, KD_N_HESK));
    if (hesk) {
        uint8_t att = hesk->attitude;
        hesk->attitude = KD_ATT_HOSTILE;
        KD_CHECK(t, !kd_presence_can_parley(g, hesk));
        hesk->attitude = att;
    }
    raider->attitude = KD_ATT_NEUTRAL;
    KD_CHECK(t, !kd_presence_can_parley(g, raider));
    raider->attitude = KD_ATT_HOSTILE;

    // Talked down: the raider and the one beside it stand down; one twenty
    // tiles off and a stronger one beside it stay as they were.
    Entity *mate = spawn(g, KD_C_ASHEN_RAIDER, FX + 3, FY + 1);
    Entity *far_one = spawn(g, KD_C_ASHEN_RAIDER, FX + 22, FY);
    Entity *bruiser = spawn(g, KD_C_ASHEN_BRUISER, FX + 3, FY - 1);
    KD_CHECK(t, bruiser->level > raider->level);
    uint32_t xp = hero->xp;
    next_roll(g, kd_presence_parley_chance(hero, raider), true);
    KD_CHECK(t, kd_parley(g, hero, raider) == KD_R_TURN);
    KD_CHECK(t, kd_st_said_lately(g, "Sael speaks, and the Ashen raider lowers their weapon."));
    KD_CHECK(t, kd_st_said_lately(g, "The one beside them follows suit."));
    KD_CHECK(t, raider->attitude == KD_ATT_NEUTRAL && raider->behave == KD_BH_PASSIVE && raider->target == 0);
    KD_CHECK(t, (raider->flags & KD_EF_PARLEYED) && !(raider->flags & KD_EF_AWARE) && raider->ai_state == KD_AIS_IDLE);
    KD_CHECK(t, mate->attitude == KD_ATT_NEUTRAL && mate->behave == KD_BH_PASSIVE && (mate->flags & KD_EF_PARLEYED));
    KD_CHECK(t, far_one->attitude == KD_ATT_HOSTILE && !(far_one->flags & KD_EF_PARLEYED));
    KD_CHECK(t, bruiser->attitude == KD_ATT_HOSTILE && !(bruiser->flags & KD_EF_PARLEYED));
    // Half of each raider's 30 experience, the speaker's share a quarter more.
    KD_CHECK(t, hero->xp == xp + 2 * (15 + 3));
    KD_CHECK(t, kd_st_said_lately(g, "The party gains 15 experience."));
    // One try each.
    raider->attitude = KD_ATT_HOSTILE;
    KD_CHECK(t, kd_parley(g, hero, raider) == KD_R_REFUSED &&
                    !strcmp(kd_st_said(g), "The Ashen raider will not listen to you again."));

    // A failed word: the foe sneers and comes on, at the speaker.
    next_roll(g, kd_presence_parley_chance(hero, far_one), false);
    KD_CHECK(t, kd_parley(g, hero, far_one) == KD_R_TURN);
    KD_CHECK(t, !strcmp(kd_st_said(g), "The Ashen raider hears Sael out, then sneers and comes on."));
    KD_CHECK(t, (far_one->flags & KD_EF_PARLEYED) && (far_one->flags & KD_EF_AWARE));
    KD_CHECK(t, far_one->target == kd_entity_id(g, hero) && far_one->ai_state == KD_AIS_HUNT);

    // Alone, a hunter talked down takes nobody with it.
    Entity *other = spawn(g, KD_C_ASHEN_HUNTER, FX - 2, FY);
    next_roll(g, kd_presence_parley_chance(hero, other), true);
    KD_CHECK(t, kd_parley(g, hero, other) == KD_R_TURN && other->attitude == KD_ATT_NEUTRAL);
    KD_CHECK(t, !strcmp(kd_st_said(g, 1), "Sael speaks, and the Ashen hunter lowers their weapon."));

    // Staring down a beast on its own ground: 5 x (level + 2 x presence - beast's level - 24), 0..75.
    Entity *horn = spawn(g, KD_C_THREE_HORN, FX, FY - 5);
    horn->target = kd_entity_id(g, hero);
    int lv = horn->level;
    KD_CHECK(t, kd_presence_stare_chance(hero, horn) == kd_clamp(5 * (1 + 26 - lv - 24), 0, 75));
    hero->level = 9;
    hero->attr[KD_ATTR_WITS] = hero->attr[KD_ATTR_GRACE] = 30;
    KD_CHECK(t, kd_presence_stare_chance(hero, horn) == 75);
    Entity *scar = spawn(g, KD_C_OLD_SCAR, FX + 8, FY + 8);
    KD_CHECK(t, kd_presence_stare_chance(hero, scar) == 0 && !kd_presence_stare_down(g, scar, hero));
    next_roll(g, 75, true);
    KD_CHECK(t, kd_presence_stare_down(g, horn, hero) && (horn->flags & KD_EF_PARLEYED));
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael stands its ground. The three-horn snorts, then turns away."));
    hero->level = 1;
    hero->attr[KD_ATTR_WITS] = 12;
    hero->attr[KD_ATTR_GRACE] = 14;
    Entity *horn2 = spawn(g, KD_C_THREE_HORN, FX - 5, FY - 5);
    horn2->target = kd_entity_id(g, hero);
    if (kd_presence_stare_chance(hero, horn2) == 0) {
        KdRng before = g->rng;
        KD_CHECK(t, !kd_presence_stare_down(g, horn2, hero) && !memcmp(&before, &g->rng, sizeof before));
    }
    // The beast stares at the member it faces, whoever it went after before:
    // a companion of fine bearing holds a beast the hero could not, and the
    // hero faced in its stead does not borrow the companion's bearing.
    Entity *pell = kd_entity_get(g, kd_entity_spawn_person(g, KD_N_PELL, KD_MAP_OVERWORLD, P(FX + 1, FY - 1)));
    KD_CHECK(t, pell && kd_party_add(g, kd_entity_id(g, pell)));
    if (pell) {
        pell->level = 9;
        pell->attr[KD_ATTR_WITS] = pell->attr[KD_ATTR_GRACE] = 30;
        Entity *horn3 = spawn(g, KD_C_THREE_HORN, FX + 5, FY - 5);
        KD_CHECK(t, kd_presence_stare_chance(hero, horn3) == 0 && kd_presence_stare_chance(pell, horn3) == 75);
        horn3->target = kd_entity_id(g, hero);
        next_roll(g, 75, true);
        KD_CHECK(t, kd_skills_stares_down(g, horn3, pell) && (horn3->flags & KD_EF_PARLEYED));
        KD_CHECK(t, !strcmp(kd_st_said(g), "Pell stands its ground. The three-horn snorts, then turns away."));
        Entity *horn4 = spawn(g, KD_C_THREE_HORN, FX - 5, FY + 5);
        horn4->target = kd_entity_id(g, pell);
        next_roll(g, 75, true);
        KD_CHECK(t, !kd_skills_stares_down(g, horn4, hero) && !(horn4->flags & KD_EF_PARLEYED));
        kd_party_remove_member(g, kd_entity_id(g, pell));
        kd_entity_remove(g, kd_entity_id(g, pell));
        kd_entity_remove(g, kd_entity_id(g, horn3));
        kd_entity_remove(g, kd_entity_id(g, horn4));
    }

    // War paint: a lesser foe closing in may falter (30 %) and be frightened for 6 rounds.
    Entity *brute = spawn(g, KD_C_ASHEN_RAIDER, FX + 1, FY + 1);
    KD_CHECK(t, !kd_presence_falter(g, brute, hero));  // no paint, no falter
    hero->paint = KD_PAINT_WAR;
    hero->paint_turns = 100;
    hero->level = 2;  // the raider (3) is below 2 + 2
    next_roll(g, 30, true);
    KD_CHECK(t, kd_presence_falter(g, brute, hero) && kd_entity_has_status(brute, KD_ST_FRIGHTENED));
    KD_CHECK(t, brute->status_turns[KD_ST_FRIGHTENED] == 6);
    KD_CHECK(t, !strcmp(kd_st_said(g), "The Ashen raider falters at the sight of Sael's war paint."));
    next_roll(g, 30, true);
    KD_CHECK(t, !kd_presence_falter(g, brute, hero));  // already frightened
    kd_entity_clear_status(brute, KD_ST_FRIGHTENED);
    next_roll(g, 30, false);
    KD_CHECK(t, !kd_presence_falter(g, brute, hero));
    hero->level = 1;  // 3 is at least 1 + 2
    next_roll(g, 30, true);
    KD_CHECK(t, !kd_presence_falter(g, brute, hero));
    hero->level = 9;
    next_roll(g, 30, true);
    KD_CHECK(t, !kd_presence_falter(g, irrek, hero));  // the unique never
    hero->paint_turns = 0;                              // worn off: nothing to fear
    KD_CHECK(t, !kd_presence_falter(g, brute, hero));
    hero->paint = 0;
    hero->level = 1;

    kd_game_free(g);
    kd_test_group_end(t, "presence, parley, facing down", start);
}

// ------------------------------------------------------------ dress

void kd_st_dress(KdTest *t) {
    int start = t->failed;
    Game *g = kd_game_new(28);
    KD_CHECK(t, g != nullptr);
    if (!g) return;
    Entity *hero = field(g);
    kd_pos here = hero->pos;

    // Weaving: a sash from a bolt of cloth with a bone needle.
    kd_inv_add(hero, KD_I_CLOTH, 1);
    kd_inv_add(hero, KD_I_BONE_NEEDLE, 1);
    Action craft = kd_action(KD_V_CRAFT);
    craft.arg = KD_RC_SASH;
    craft.count = 1;
    KD_CHECK(t, kd_game_act(g, &craft) == KD_R_TURN && kd_inv_count(hero, KD_I_SASH) == 1);

    // A woven tunic adds 2; indigo adds 1 more; indigo again finds nothing to take it.
    int bare = kd_presence(hero);
    kd_inv_add(hero, KD_I_WOVEN_TUNIC, 1);
    for (int s = 0; s < KD_INV_SLOTS; s++)
        if (hero->inv[s].item == KD_I_WOVEN_TUNIC) kd_inv_equip(g, hero, s);
    KD_CHECK(t, hero->equip[KD_SLOT_BODY] == KD_I_WOVEN_TUNIC && kd_presence(hero) == bare + 2);
    kd_inv_add(hero, KD_I_DYE_INDIGO, 2);
    uint32_t turn = g->turn;
    KD_CHECK(t, use_on(g, hero, KD_I_DYE_INDIGO, here) == KD_R_TURN && g->turn == turn + 1);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael's woven tunic is now indigo."));
    KD_CHECK(t, hero->dye[KD_SLOT_BODY] == KD_DYE_INDIGO && kd_presence(hero) == bare + 3);
    KD_CHECK(t, kd_inv_count(hero, KD_I_DYE_INDIGO) == 1);
    char name[64];
    kd_dress_worn_name(hero, KD_SLOT_BODY, name, sizeof name);
    KD_CHECK(t, !strcmp(name, "indigo woven tunic"));
    kd_dress_worn_name(hero, KD_SLOT_HEAD, name, sizeof name);
    KD_CHECK(t, name[0] == 0);
    KD_CHECK(t, use_on(g, hero, KD_I_DYE_INDIGO, here) == KD_R_REFUSED && g->turn == turn + 1);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael wears nothing woven that could take this colour."));
    KD_CHECK(t, kd_inv_count(hero, KD_I_DYE_INDIGO) == 1);

    // The sash at the neck takes the next colour; a third dyed thing adds nothing more.
    for (int s = 0; s < KD_INV_SLOTS; s++)
        if (hero->inv[s].item == KD_I_SASH) kd_inv_equip(g, hero, s);
    KD_CHECK(t, use_on(g, hero, KD_I_DYE_INDIGO, here) == KD_R_TURN && !strcmp(kd_st_said(g), "Sael's sash is now indigo."));
    KD_CHECK(t, kd_presence(hero) == bare + 2 + 1 + 2);
    kd_inv_add(hero, KD_I_HEADBAND, 1);
    for (int s = 0; s < KD_INV_SLOTS; s++)
        if (hero->inv[s].item == KD_I_HEADBAND) kd_inv_equip(g, hero, s);
    kd_inv_add(hero, KD_I_DYE_OCHRE, 1);
    // Body first: the tunic is indigo, so ochre goes to it, not to the headband.
    KD_CHECK(t, use_on(g, hero, KD_I_DYE_OCHRE, here) == KD_R_TURN && hero->dye[KD_SLOT_BODY] == KD_DYE_OCHRE);
    kd_inv_add(hero, KD_I_DYE_CHALK, 1);
    KD_CHECK(t, use_on(g, hero, KD_I_DYE_CHALK, here) == KD_R_TURN && hero->dye[KD_SLOT_BODY] == KD_DYE_CHALK);
    KD_CHECK(t, kd_presence(hero) == bare + 2 + 1 + 1 + 2);
    // Leather takes no dye, and a colour goes with the cloth it is on.
    KD_CHECK(t, kd_inv_unequip(g, hero, KD_SLOT_BODY) && hero->dye[KD_SLOT_BODY] == 0);
    kd_inv_add(hero, KD_I_HIDE_TUNIC, 1);
    for (int s = 0; s < KD_INV_SLOTS; s++)
        if (hero->inv[s].item == KD_I_HIDE_TUNIC) kd_inv_equip(g, hero, s);
    kd_inv_unequip(g, hero, KD_SLOT_NECK);
    kd_inv_unequip(g, hero, KD_SLOT_HEAD);
    kd_inv_add(hero, KD_I_DYE_BERRY, 1);
    KD_CHECK(t, use_on(g, hero, KD_I_DYE_BERRY, here) == KD_R_REFUSED && hero->dye[KD_SLOT_BODY] == 0);
    kd_dress_worn_name(hero, KD_SLOT_BODY, name, sizeof name);
    KD_CHECK(t, !strcmp(name, "hide tunic"));
    KD_CHECK(t, kd_presence(hero) == bare);

    // Face paint: ceremonial adds 3 and lasts a day; war paint after it is 2 below bare.
    kd_inv_add(hero, KD_I_PAINT_CEREMONIAL, 1);
    kd_inv_add(hero, KD_I_PAINT_WAR, 1);
    kd_inv_add(hero, KD_I_PAINT_MUD, 2);
    KD_CHECK(t, use_on(g, hero, KD_I_PAINT_CEREMONIAL, here) == KD_R_TURN);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael puts on ceremonial paint. It will last a day."));
    // The round the painting took is the first of its 720.
    KD_CHECK(t, hero->paint == KD_PAINT_CEREMONIAL && hero->paint_turns == KD_PAINT_TURNS - 1);
    KD_CHECK(t, kd_presence(hero) == bare + 3);
    KD_CHECK(t, use_on(g, hero, KD_I_PAINT_WAR, here) == KD_R_TURN);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Sael wipes off the old paint and puts on war paint. It will last a day."));
    KD_CHECK(t, hero->paint == KD_PAINT_WAR && kd_presence(hero) == bare - 2);
    // Paint wears off with the day, and says so.
    hero->paint_turns = 1;
    Action pass = kd_action(KD_V_PASS);
    kd_game_act(g, &pass);
    KD_CHECK(t, hero->paint == 0 && hero->paint_turns == 0 && kd_st_said_lately(g, "Sael's war paint has worn off."));
    KD_CHECK(t, kd_presence(hero) == bare);
    // Ash-and-mud hides; it does not change bearing.
    KD_CHECK(t, use_on(g, hero, KD_I_PAINT_MUD, here) == KD_R_TURN && kd_presence(hero) == bare);

    // On a companion beside: paints their face; on a stranger: refused.
    kd_eid pid = kd_entity_spawn_person(g, KD_N_PELL, KD_MAP_OVERWORLD, P(FX + 1, FY));
    Entity *pell = kd_entity_get(g, pid);
    kd_pos stranger_at = P(FX, FY + 1);
    Entity *stranger = spawn(g, KD_C_HUMAN, FX, FY + 1);
    KD_CHECK(t, pell && stranger);
    if (pell && stranger) {
        turn = g->turn;
        KD_CHECK(t, use_on(g, hero, KD_I_PAINT_MUD, stranger_at) == KD_R_REFUSED && g->turn == turn);
        KD_CHECK(t, !strcmp(kd_st_said(g), "Use it on yourself or on a companion beside you."));
        kd_party_add(g, pid);
        KD_CHECK(t, use_on(g, hero, KD_I_PAINT_MUD, pell->pos) == KD_R_TURN);
        KD_CHECK(t, !strcmp(kd_st_said(g), "Sael paints Pell's face with ash-and-mud. It will last a day."));
        KD_CHECK(t, pell->paint == KD_PAINT_MUD && pell->paint_turns == KD_PAINT_TURNS - 1 && kd_inv_count(hero, KD_I_PAINT_MUD) == 0);
    }
    kd_game_free(g);
    kd_test_group_end(t, "dress: weaving, dyes, face paint", start);
}
