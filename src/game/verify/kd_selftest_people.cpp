// People groups: the new hero and a new game's people.
#include "verify/kd_selftest.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_world.h"
#include "content/kd_items.h"
#include "rules/kd_inventory.h"
#include "content/kd_people.h"
#include "rules/kd_newgame.h"
#include <cstring>

void kd_st_new_hero(KdTest *t) {
    // start holds the failure count before this group, and kd_test_group_end gets it back so the
    // group's own failures can be told apart.
    int start = t->failed;
    Game *g = kd_game_new(14);
    KD_CHECK(t, g != NULL);
    // Every later check reads g, so a failed creation ends the group at once, under the same title
    // used at the end.
    if (!g) {
        kd_test_group_end(t, "new hero: man or woman, and a name", start);
        return;
    }
    const Entity *hero = kd_entity_get(g, kd_game_hero(g));
    KD_CHECK(t, hero != NULL && hero == kd_game_leader(g));
    if (hero) {
        KD_CHECK(t, !strcmp(hero->name, "Sael") && !(hero->flags & KD_EF_FEMALE));
        KD_CHECK(t, !strcmp(kd_entity_sprite(hero), "person_hero") && !strcmp(kd_entity_portrait(hero), "portrait_hero"));
        KD_CHECK(t, hero->hp == 32 && hero->hp_max == 32 && hero->level == 1);
        KD_CHECK(t, hero->attr[0] == 10 && hero->attr[1] == 14 && hero->attr[2] == 12);
        KD_CHECK(t, kd_entity_count_all(hero, KD_I_TALLY_CORD) == 1);
        KD_CHECK(t, kd_entity_count_all(hero, KD_I_SLING_STONE) == 20);
        KD_CHECK(t, kd_entity_count_all(hero, KD_I_AMBER) == 5);
        KD_CHECK(t, hero->equip[KD_SLOT_BODY] == KD_I_HIDE_TUNIC);
        KD_CHECK(t, hero->equip[KD_SLOT_MAIN] == KD_I_SHARPENED_STAKE);
        KD_CHECK(t, hero->map == kd_start_map && kd_pos_eq(hero->pos, kd_start_pos));
    }
    // A new game begins at turn 0 on day 1, hour 6, which falls in the dawn block.
    KD_CHECK(t, g->turn == 0 && kd_time_day(g) == 1 && kd_time_hour(g) == 6 && kd_time_block_now(g) == KD_TB_DAWN);
    KD_CHECK(t, g->party.count == 1);
    KD_CHECK(t, g->log_count == 1 && !strcmp(kd_log_line(g, 0)->text, "Day 1, first light. Ash is drifting down like snow."));
    KD_CHECK(t, kd_log_line(g, 0)->kind == KD_LK_SYSTEM);
    const MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    KD_CHECK(t, kd_map_visible(ow, 94, 94) && kd_map_walkable(ow, 94, 94));
    KD_CHECK(t, !kd_map_visible(ow, 2, 2));
    // By these checks, the seen area reaches 13 tiles each way from (94,94): 81 and 107 are inside
    // it, but 80 is not.
    KD_CHECK(t, kd_map_seen(ow, 81, 81) && kd_map_seen(ow, 107, 107) && !kd_map_seen(ow, 80, 94));

    Game *w = kd_game_new(14);
    KD_CHECK(t, w != NULL);
    if (w) {
        // The name is tidied: "  ana  maria9 ! " loses its digits, the '!' and the outer spaces,
        // has its double space made single and its first letter raised, giving "Ana maria".
        KD_CHECK(t, kd_game_set_hero(w, true, "  ana  maria9 ! "));
        const Entity *h = kd_entity_get(w, kd_game_hero(w));
        KD_CHECK(t, !strcmp(h->name, "Ana maria") && (h->flags & KD_EF_FEMALE));
        KD_CHECK(t, !strcmp(kd_entity_sprite(h), "person_hero_f") && !strcmp(kd_entity_portrait(h), "portrait_hero_f"));
        // h is still read after each later call, so the same entity is changed in place; a
        // 21-letter name is cut to its first 16.
        KD_CHECK(t, kd_game_set_hero(w, true, "Abcdefghijklmnopqrstu"));
        KD_CHECK(t, !strcmp(h->name, "Abcdefghijklmnop"));
        // A blank name is accepted, but the previous name stays.
        KD_CHECK(t, kd_game_set_hero(w, true, "  "));
        KD_CHECK(t, !strcmp(h->name, "Abcdefghijklmnop"));
        KD_CHECK(t, kd_game_set_hero(w, true, "O'Neil-Ka") && !strcmp(h->name, "O'Neil-Ka"));
        // An empty name with false changes only the sex flag and keeps the name.
        KD_CHECK(t, kd_game_set_hero(w, false, "") && !strcmp(h->name, "O'Neil-Ka") && !(h->flags & KD_EF_FEMALE));
        KD_CHECK(t, kd_game_set_hero(w, false, NULL));
        kd_game_free(w);
    }

    // Same seed, same game.
    Game *twin = kd_game_new(14);
    KD_CHECK(t, twin != NULL);
    if (twin) {
        bool same = twin->ent_count == g->ent_count && twin->ground_count == g->ground_count;
        // Slot 0 is left out of the comparison; memcmp covers whole structs, so the two games must
        // match byte for byte.
        for (int i = 1; same && i < g->ent_count; i++) same = !memcmp(&g->ents[i], &twin->ents[i], sizeof(Entity));
        for (int i = 0; same && i < g->ground_count; i++) same = !memcmp(&g->ground[i], &twin->ground[i], sizeof(GroundStack));
        KD_CHECK(t, same);
        kd_game_free(twin);
    }
    kd_game_free(g);
    kd_test_group_end(t, "new hero: man or woman, and a name", start);
}
