// The rites group: becoming a caller, the checks before a song, the chance,
// a song that falters, and what the songs do, sung through the dispatcher.
#include "kd_selftest.h"
#include "skills/kd_rites.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_story_data.h"
#include "content/kd_world.h"
#include <cstring>
#include <initializer_list>

namespace {

kd_pos P(int x, int y) { return kd_pos_make(x, y); }

int sing(Game *g, int rite, kd_pos at) {
    Action a = kd_action_at(KD_V_INVOKE, at);
    a.arg = (int16_t)rite;
    return kd_game_act(g, &a);
}

// The song alone, without the round after it: what the song spent is not
// blurred by focus coming back on the hour.
int sing_now(Game *g, Entity *e, int rite, kd_pos at) { return kd_rite_sing(g, e, rite, at); }

// The rolls of the next song are read off a copy of the generator; the game's
// own is moved on until they come out as the check needs. `held` says whether
// the first roll (the song's) is to be within `chance`; `resist`, when not 0,
// is the resistance chance the next `targets` rolls must all stay above.
void steer(Game *g, bool held, int chance, int resist = 0, int targets = 0) {
    for (int tries = 0; tries < 10000; tries++) {
        KdRng r = g->rng;
        bool ok = (kd_rng_range(&r, 1, 100) <= chance) == held;
        for (int k = 0; ok && k < targets; k++) ok = kd_rng_range(&r, 1, 100) > resist;
        if (ok) return;
        kd_rng_next(&g->rng);
    }
}

const int CX = KD_ST_CLEARING_X, CY = KD_ST_CLEARING_Y;

// The shared clearing, seen from where the hero stands.
Entity *meadow(Game *g) {
    Entity *hero = kd_st_clearing(g);
    kd_game_update_sight(g);
    return hero;
}

Entity *beast(Game *g, int kind, int x, int y, int attitude) {
    Entity *b = kd_entity_get(g, kd_entity_spawn_creature(g, kind, KD_MAP_OVERWORLD, P(x, y)));
    if (!b) return nullptr;
    // Out in the open: one that lies in wait by nature is not hiding here.
    b->flags &= (uint16_t)~KD_EF_HIDDEN;
    b->attitude = (uint8_t)attitude;
    return b;
}

// Becoming a caller, and every check before a song, first failure first.
void checks(KdTest *t, Game *g, Entity *hero) {
    char why[160];
    KD_CHECK(t, sing(g, KD_RITE_GLOW, hero->pos) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Sael is no caller."));
    KD_CHECK(t, kd_rite_check(g, hero, 0, why, sizeof why) == KD_RITE_WHY_NO_RITE && !strcmp(why, "There is no such rite."));
    KD_CHECK(t, kd_rite_check(g, hero, KD_RITE_COUNT, nullptr, 0) == KD_RITE_WHY_NO_RITE);

    hero->level = 3;
    KD_CHECK(t, kd_rite_make_caller(g, hero) && !kd_rite_make_caller(g, hero));
    KD_CHECK(t, hero->fp_max == 12 + 2 * 3 && hero->fp == hero->fp_max);
    KD_CHECK(t, kd_st_said_lately(g, "Sael can now hear the stone: Sael is a caller."));

    KD_CHECK(t, !kd_rite_can(g, hero, KD_RITE_GLOW, why, sizeof why) && !strcmp(why, "Sael has not learned Glow."));
    KD_CHECK(t, kd_rite_teach(g, KD_RITE_GLOW) == 1 && kd_rite_teach(g, KD_RITE_GLOW) == 0);
    KD_CHECK(t, kd_st_said_lately(g, "Sael learns the rite Glow."));
    KD_CHECK(t, kd_rite_check(g, hero, KD_RITE_GLOW, why, sizeof why) == KD_RITE_WHY_NO_CHIME &&
                    !strcmp(why, "A rite needs a chime-stone to strike."));
    // Struck from the off hand as well as from the bag.
    hero->equip[KD_SLOT_OFF] = KD_I_CHIME_STONE;
    KD_CHECK(t, kd_rite_check(g, hero, KD_RITE_GLOW, why, sizeof why) == KD_RITE_WHY_NO_OFFERING &&
                    !strcmp(why, "The rite needs an offering: tree resin."));
    hero->equip[KD_SLOT_OFF] = 0;
    kd_inv_add(hero, KD_I_CHIME_STONE, 1);
    kd_inv_add(hero, KD_I_TREE_RESIN, 20);
    hero->fp = 1;
    KD_CHECK(t, kd_rite_check(g, hero, KD_RITE_GLOW, why, sizeof why) == KD_RITE_WHY_NO_FOCUS &&
                    !strcmp(why, "Not enough focus (1 of 2)."));
    uint32_t turn = g->turn;
    KD_CHECK(t, sing(g, KD_RITE_GLOW, hero->pos) == KD_R_REFUSED && g->turn == turn && hero->fp == 1 &&
                    kd_inv_count(hero, KD_I_TREE_RESIN) == 20);
    hero->fp = hero->fp_max;
    KD_CHECK(t, kd_rite_can(g, hero, KD_RITE_GLOW, why, sizeof why) && why[0] == 0);

    // The chance: Wits against tier. Wits 4 at tier 3 gives 3 x (4 - 6) + 55.
    KD_CHECK(t, kd_rite_chance(hero, KD_RITE_GLOW) == 3 * (12 - 2) + 55);
    hero->attr[KD_ATTR_WITS] = 12;
    KD_CHECK(t, kd_rite_chance(hero, KD_RITE_SHATTER) == 73);
    hero->attr[KD_ATTR_WITS] = 4;
    KD_CHECK(t, kd_rite_chance(hero, KD_RITE_SHATTER) == 49);
    hero->attr[KD_ATTR_WITS] = 30;
    KD_CHECK(t, kd_rite_chance(hero, KD_RITE_GLOW) == 98 && kd_rite_chance(hero, KD_RITE_OPENING_SONG) == 100);
    hero->attr[KD_ATTR_WITS] = 12;
}

// Glow held and faltered; the light it leaves.
void glow(KdTest *t, Game *g, Entity *hero) {
    int chance = kd_rite_chance(hero, KD_RITE_GLOW);
    int fp = hero->fp;
    steer(g, false, chance);
    KD_CHECK(t, sing_now(g, hero, KD_RITE_GLOW, hero->pos) == KD_R_TURN);
    KD_CHECK(t, kd_st_said_lately(g, "Sael strikes the chime-stone and sings Glow.") && kd_st_said_lately(g, "The song falters."));
    KD_CHECK(t, hero->fp == fp - 1 && kd_inv_count(hero, KD_I_TREE_RESIN) == 20 && hero->glow_turns == 0);

    // Through the dispatcher a song takes the turn, held or not.
    uint32_t turn = g->turn;
    steer(g, false, chance);
    KD_CHECK(t, sing(g, KD_RITE_GLOW, hero->pos) == KD_R_TURN && g->turn == turn + 1);

    fp = hero->fp;
    steer(g, true, chance);
    KD_CHECK(t, sing_now(g, hero, KD_RITE_GLOW, hero->pos) == KD_R_TURN);
    KD_CHECK(t, hero->fp == fp - 2 && kd_inv_count(hero, KD_I_TREE_RESIN) == 19);
    KD_CHECK(t, hero->glow_turns >= 239 && kd_entity_light(hero) >= 6);
    KD_CHECK(t, kd_st_said_lately(g, "A steady light gathers around Sael."));
}

// Mend on a companion: the reach, the sight line, an empty tile, and the healing.
void mend(KdTest *t, Game *g, Entity *hero) {
    hero->rites |= KD_RITE_BIT(KD_RITE_MEND);
    kd_inv_add(hero, KD_I_SUNROOT, 3);
    Entity *c = kd_entity_get(g, kd_entity_spawn_person(g, KD_N_SESH_ILA, KD_MAP_OVERWORLD, P(CX + 3, CY)));
    KD_CHECK(t, c != nullptr && kd_party_add(g, kd_entity_id(g, c)));
    if (!c) return;
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    int fp = hero->fp;
    uint32_t turn = g->turn;
    // A refusal spends nothing and takes no time.
    KD_CHECK(t, sing(g, KD_RITE_MEND, P(CX + 4, CY)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "That is too far for Mend."));
    KD_CHECK(t, sing(g, KD_RITE_MEND, P(CX - 2, CY)) == KD_R_REFUSED && !strcmp(kd_st_said(g), "There is nobody there."));
    kd_map_set_object(m, CX + 2, CY, KD_O_TREE_JUNGLE, 0);
    KD_CHECK(t, sing(g, KD_RITE_MEND, c->pos) == KD_R_REFUSED && !strcmp(kd_st_said(g), "You cannot see that place."));
    kd_map_set_object(m, CX + 2, CY, KD_O_NONE, 0);
    KD_CHECK(t, hero->fp == fp && g->turn == turn && kd_inv_count(hero, KD_I_SUNROOT) == 3);

    c->hp = 3;
    kd_entity_add_status(c, KD_ST_BLEEDING, 20);
    steer(g, true, kd_rite_chance(hero, KD_RITE_MEND));
    KD_CHECK(t, sing(g, KD_RITE_MEND, c->pos) == KD_R_TURN);
    KD_CHECK(t, c->hp >= kd_min(c->hp_max, 3 + 8 + 2) && !kd_entity_has_status(c, KD_ST_BLEEDING));
    KD_CHECK(t, kd_st_said_lately(g, "Sesh-Ila is mended.") && kd_inv_count(hero, KD_I_SUNROOT) == 2);

    // A companion caller tends the wounded by itself; the whole are left alone.
    hero->hp = hero->hp_max / 2;
    KD_CHECK(t, !kd_rite_companion_heal(g, c));
    hero->hp = 2;
    int sunroot = kd_inv_count(c, KD_I_SUNROOT);
    KD_CHECK(t, kd_rite_companion_heal(g, c) && c->fp < c->fp_max);
    KD_CHECK(t, kd_st_said_lately(g, "Sesh-Ila strikes the chime-stone and sings Mend."));
    KD_CHECK(t, hero->hp > 2 || kd_inv_count(c, KD_I_SUNROOT) == sunroot);
    kd_party_leave(g, kd_entity_id(g, c));
    kd_entity_remove(g, kd_entity_id(g, c));
    hero->hp = hero->hp_max;
}

// Herd-call, Hush the Beast, Lull, Ash-curse and Sense Malice on the beasts of the meadow.
void beasts(KdTest *t, Game *g, Entity *hero) {
    hero->rites = 0x3ffe;
    hero->attr[KD_ATTR_WITS] = 30;
    for (int item : {KD_I_RAW_MEAT, KD_I_HONEYCOMB, KD_I_DREAM_MOSS, KD_I_SULFUR, KD_I_BONE}) kd_inv_add(hero, item, 3);

    hero->fp = hero->fp_max;
    steer(g, true, kd_rite_chance(hero, KD_RITE_HERD_CALL));
    KD_CHECK(t, sing(g, KD_RITE_HERD_CALL, hero->pos) == KD_R_TURN);
    Entity *boar = nullptr;
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind && g->ents[i].creature == KD_C_TUSKER_BOAR && g->ents[i].summon_turns > 0) boar = &g->ents[i];
    KD_CHECK(t, boar && boar->attitude == KD_ATT_FRIENDLY && kd_entity_is_ally(boar) && boar->summon_turns >= 39 &&
                    kd_dist(boar->pos, hero->pos) <= 3);
    KD_CHECK(t, kd_st_said_lately(g, "The tusker boar comes out of the brush to stand with you."));
    KD_CHECK(t, sing(g, KD_RITE_HERD_CALL, hero->pos) == KD_R_REFUSED &&
                    !strcmp(kd_st_said(g), "An animal already answers your call."));
    if (boar) kd_entity_remove(g, kd_entity_id(g, boar));
    // One still in service on a map the party has left keeps the call unanswered too.
    Entity *away = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_TUSKER_BOAR, KD_MAP_STARTER_CAVE, P(12, 3)));
    KD_CHECK(t, away != nullptr);
    if (away) {
        away->attitude = KD_ATT_FRIENDLY;
        away->summon_turns = 30;
    }
    hero->fp = hero->fp_max;
    int meat = kd_inv_count(hero, KD_I_RAW_MEAT);
    KD_CHECK(t, sing(g, KD_RITE_HERD_CALL, hero->pos) == KD_R_REFUSED &&
                    !strcmp(kd_st_said(g), "An animal already answers your call.") &&
                    kd_inv_count(hero, KD_I_RAW_MEAT) == meat);
    if (away) kd_entity_remove(g, kd_entity_id(g, away));

    // The great ones do not listen, nor do people.
    hero->fp = hero->fp_max;
    Entity *old = beast(g, KD_C_OLD_SCAR, CX + 2, CY + 2, KD_ATT_HOSTILE);
    KD_CHECK(t, sing(g, KD_RITE_HUSH_BEAST, P(CX + 2, CY + 2)) == KD_R_REFUSED &&
                    !strcmp(kd_st_said(g), "That one will not be hushed by a song."));
    if (old) kd_entity_remove(g, kd_entity_id(g, old));
    Entity *big = beast(g, KD_C_SABRE_TOOTH, CX + 2, CY + 2, KD_ATT_HOSTILE);
    steer(g, true, kd_rite_chance(hero, KD_RITE_HUSH_BEAST));
    KD_CHECK(t, big && sing(g, KD_RITE_HUSH_BEAST, big->pos) == KD_R_TURN && !kd_entity_has_status(big, KD_ST_CALMED));
    KD_CHECK(t, kd_st_said_lately(g, "The sabre-tooth will not be calmed.") && kd_inv_count(hero, KD_I_HONEYCOMB) == 2);
    if (big) kd_entity_remove(g, kd_entity_id(g, big));
    Entity *boar2 = beast(g, KD_C_TUSKER_BOAR, CX + 2, CY + 2, KD_ATT_HOSTILE);
    if (boar2) {
        boar2->flags |= KD_EF_AWARE;
        boar2->ai_state = KD_AIS_HUNT;
    }
    hero->fp = hero->fp_max;
    steer(g, true, kd_rite_chance(hero, KD_RITE_HUSH_BEAST), boar2 ? kd_rite_resist_chance(hero, boar2) : 0, 1);
    KD_CHECK(t, boar2 && sing(g, KD_RITE_HUSH_BEAST, boar2->pos) == KD_R_TURN);
    KD_CHECK(t, boar2 && kd_entity_has_status(boar2, KD_ST_CALMED) && !(boar2->flags & KD_EF_AWARE) &&
                    boar2->ai_state == KD_AIS_IDLE && kd_st_said_lately(g, "The tusker boar grows calm."));
    if (boar2) kd_entity_remove(g, kd_entity_id(g, boar2));

    // Lull: two standing at the place fall asleep; nobody there, nobody sleeps.
    Entity *a = beast(g, KD_C_BURROW_RAT, CX + 4, CY + 4, KD_ATT_HOSTILE);
    Entity *b = beast(g, KD_C_BURROW_RAT, CX + 5, CY + 4, KD_ATT_HOSTILE);
    hero->fp = hero->fp_max;
    int resist = a ? kd_rite_resist_chance(hero, a) : 0;
    steer(g, true, kd_rite_chance(hero, KD_RITE_LULL), resist, 2);
    KD_CHECK(t, a && b && sing(g, KD_RITE_LULL, P(CX + 4, CY + 4)) == KD_R_TURN);
    KD_CHECK(t, a && b && kd_entity_has_status(a, KD_ST_ASLEEP) && kd_entity_has_status(b, KD_ST_ASLEEP) &&
                    kd_st_said_lately(g, "2 sink into sleep."));
    hero->fp = hero->fp_max;
    steer(g, true, kd_rite_chance(hero, KD_RITE_LULL));
    KD_CHECK(t, sing(g, KD_RITE_LULL, P(CX - 4, CY - 4)) == KD_R_TURN && kd_st_said_lately(g, "Nobody there falls asleep."));

    // Sense Malice counts the two.
    hero->fp = hero->fp_max;
    steer(g, true, kd_rite_chance(hero, KD_RITE_SENSE_MALICE));
    KD_CHECK(t, sing(g, KD_RITE_SENSE_MALICE, hero->pos) == KD_R_TURN && g->sense_turns >= 89);
    KD_CHECK(t, kd_st_said_lately(g, "You feel malice nearby: 2 presences."));
    if (a) kd_entity_remove(g, kd_entity_id(g, a));
    if (b) kd_entity_remove(g, kd_entity_id(g, b));

    // Ash-curse on one who meant no harm turns it, cursed or not.
    Entity *calm = beast(g, KD_C_TUSKER_BOAR, CX - 3, CY, KD_ATT_NEUTRAL);
    hero->fp = hero->fp_max;
    steer(g, true, kd_rite_chance(hero, KD_RITE_ASH_CURSE));
    KD_CHECK(t, calm && sing(g, KD_RITE_ASH_CURSE, calm->pos) == KD_R_TURN && calm->attitude == KD_ATT_HOSTILE);
    KD_CHECK(t, calm && (kd_entity_has_status(calm, KD_ST_WITHERED) ? kd_st_said_lately(g, "The tusker boar withers.")
                                                                    : kd_st_said_lately(g, "The tusker boar resists the curse.")));
    if (calm) kd_entity_remove(g, kd_entity_id(g, calm));
    hero->fp = hero->fp_max;
    steer(g, true, kd_rite_chance(hero, KD_RITE_SENSE_MALICE));
    KD_CHECK(t, sing(g, KD_RITE_SENSE_MALICE, hero->pos) == KD_R_TURN && kd_st_said_lately(g, "Nothing nearby means you harm."));
    hero->attr[KD_ATTR_WITS] = 12;
}

// Shatter at a rockfall, and at nothing at all.
void shatter(KdTest *t, Game *g, Entity *hero) {
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    kd_map_set_object(m, CX, CY - 3, KD_O_ROCKFALL, 0);
    kd_inv_add(hero, KD_I_AMBER, 2);
    hero->fp = hero->fp_max;
    steer(g, true, kd_rite_chance(hero, KD_RITE_SHATTER));
    KD_CHECK(t, sing(g, KD_RITE_SHATTER, P(CX, CY - 3)) == KD_R_TURN);
    KD_CHECK(t, kd_map_object(m, CX, CY - 3) == KD_O_NONE && kd_st_said_lately(g, "The rockfall bursts apart.") &&
                    kd_st_said_lately(g, "The ground cracks like a struck bell!"));
    int fp = hero->fp = hero->fp_max;
    steer(g, true, kd_rite_chance(hero, KD_RITE_SHATTER));
    KD_CHECK(t, sing_now(g, hero, KD_RITE_SHATTER, P(CX + 3, CY + 3)) == KD_R_TURN && hero->fp == fp - 7 &&
                    kd_inv_count(hero, KD_I_AMBER) == 0);
}

// The Opening Song: the shard at the neck serves and stays; only the Heart answers.
void opening_song(KdTest *t, Game *g, Entity *hero) {
    hero->rites |= KD_RITE_BIT(KD_RITE_OPENING_SONG);
    hero->equip[KD_SLOT_NECK] = KD_I_HEARTGLASS_SHARD;
    KD_CHECK(t, kd_inv_count(hero, KD_I_HEARTGLASS_SHARD) == 0 && kd_rite_can(g, hero, KD_RITE_OPENING_SONG, nullptr, 0));
    hero->fp = hero->fp_max;
    KD_CHECK(t, sing(g, KD_RITE_OPENING_SONG, P(CX + 1, CY)) == KD_R_TURN && !kd_flag(g, KD_F_HEART_SUNG));
    KD_CHECK(t, kd_st_said_lately(g, "The shard hums along, and the song rolls away into nothing. It wants the Sluice Heart."));

    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].map == KD_MAP_SLUICE_HALLS && !kd_game_is_party(g, (kd_eid)i)) kd_entity_remove(g, (kd_eid)i);
    kd_move_party(g, KD_MAP_SLUICE_HALLS, 24, 17);
    kd_flag_set(g, KD_F_IRREK_YIELDED, true);  // the Heart opens to the song once Irrek has yielded
    hero->fp = hero->fp_max;
    kd_pos at = kd_pos_make(kd_pos_x(hero->pos), kd_pos_y(hero->pos) - 1);
    KD_CHECK(t, hero->map == KD_MAP_SLUICE_HALLS && kd_dist(at, P(24, 14)) <= 2);
    KD_CHECK(t, sing_now(g, hero, KD_RITE_OPENING_SONG, at) == KD_R_TURN && kd_flag(g, KD_F_HEART_SUNG));
    KD_CHECK(t, kd_st_said_lately(g, "The shard sings back. Deep below, something heavy unlocks."));
    KD_CHECK(t, hero->equip[KD_SLOT_NECK] == KD_I_HEARTGLASS_SHARD && hero->fp == hero->fp_max - 10);
}

}  // namespace

void kd_st_rites(KdTest *t) {
    int start = t->failed;
    Game *g = kd_game_new(15);
    KD_CHECK(t, g != nullptr);
    if (g) {
        Entity *hero = meadow(g);
        checks(t, g, hero);
        glow(t, g, hero);
        mend(t, g, hero);
        beasts(t, g, hero);
        shatter(t, g, hero);
        opening_song(t, g, hero);
        kd_game_free(g);
    }
    kd_test_group_end(t, "rites", start);
}
