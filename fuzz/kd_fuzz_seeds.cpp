// The fuzzer's first inputs: real saves from several points of a game, from
// the first morning to a journey well under way, written into FOLDER/seeds
// (FOLDER/found, where the fuzzer keeps what it finds, is emptied).
#include <cstdio>
#include <cstring>
#include <string>
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_story_data.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_rng.h"
#include "persist/kd_disk.h"
#include "persist/kd_save.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "skills/kd_skills.h"
#include "story/kd_quest.h"

namespace {

void walk(Game *g, int steps) {
    static const int dirs[10][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0},
                                    {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {0, 1}};
    for (int i = 0; i < steps; i++) {
        Action a = kd_action_move(dirs[i % 10][0], dirs[i % 10][1]);
        if (kd_game_act(g, &a) != KD_R_REFUSED) continue;
        Action p = kd_action(KD_V_PASS);
        kd_game_act(g, &p);
    }
}

// Wandering and striking at random, as a careless player would.
void roam(Game *g, uint32_t seed, int actions) {
    KdRng rng;
    kd_rng_seed(&rng, seed);
    for (int i = 0; i < actions && !g->game_over; i++) {
        Entity *me = kd_game_actor(g);
        if (!me) break;
        Action a;
        int roll = kd_rng_range(&rng, 0, 9);
        if (roll < 7) {
            a = kd_action_move(kd_rng_range(&rng, -1, 1), kd_rng_range(&rng, -1, 1));
        } else if (roll < 9) {
            a = kd_action_at(KD_V_ATTACK, kd_pos_make(kd_pos_x(me->pos) + kd_rng_range(&rng, -1, 1),
                                                      kd_pos_y(me->pos) + kd_rng_range(&rng, -1, 1)));
        } else {
            a = kd_action(KD_V_PASS);
        }
        kd_game_act(g, &a);
        kd_events_take(g, nullptr, 0);
    }
}

// A journey well under way: two companions, the Cold Cave, a hearth, the
// story's stores filled, things on the ground of every sort, a fight on.
void journey(Game *g) {
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    kd_game_set_hero(g, true, "O'Neil-Ka");
    static const int friends[] = {KD_N_WEN, KD_N_IBBE};
    for (int npc : friends) {
        kd_pos at;
        if (!kd_map_find_free(g, hero->map, kd_pos_x(hero->pos), kd_pos_y(hero->pos), hero, 4, &at)) continue;
        kd_eid id = kd_entity_spawn_person(g, npc, hero->map, at);
        if (id) kd_party_add(g, id);
    }
    walk(g, 40);
    kd_move_party(g, KD_MAP_STARTER_CAVE, 10, 9);
    walk(g, 8);
    g->quest_stage[KD_Q_MAIN] = 3;
    kd_flag_set(g, KD_F_KNOW_RIVER, true);
    g->counters[KD_K_KEYS] = 2;
    kd_reputation_add(g, KD_P_VESH, 30);
    kd_reputation_add(g, KD_P_ASHEN, -55);
    hero->flags |= KD_EF_CALLER;
    hero->rites = KD_RITE_BIT(KD_RITE_GLOW) | KD_RITE_BIT(KD_RITE_WARD);
    hero->fp_max = (int16_t)(2 * hero->level + hero->attr[KD_ATTR_WITS]);
    hero->fp = hero->fp_max;
    hero->dye[KD_SLOT_BODY] = 3;
    hero->paint = 1;
    hero->paint_turns = 90;
    kd_entity_add_status(hero, KD_ST_WARDED, 40);
    g->hearth_set = 1;
    g->hearth_map = KD_MAP_OVERWORLD;
    g->hearth_pos = kd_pos_make(94, 94);
    kd_ground_add(g, hero->map, hero->pos, KD_I_STICK, 4, KD_GS_OWNED);
    kd_ground_add(g, hero->map, hero->pos, KD_I_TORCH, 1, KD_GS_INSIDE | KD_GS_FIXED);
    // What only the last chunk keeps: words let fall, a fight begun by hand,
    // a free slot among the ground's stacks.
    kd_heard_add(g, KD_N_WEN, "the Dens", "dens");
    kd_heard_add(g, KD_N_IBBE, "the weir", "weir");
    g->ground[0] = GroundStack{};
    kd_game_toggle_combat(g);
}

// The same journey as a file from before the later chunks: only the six
// every version wrote.
bool write_oldest(const std::string &dir, const char *name, const Game *g) {
    KdBuf b = {};
    if (!g || !kd_save_to_buf(g, &b)) return false;
    KdChunkSpan spans[32];
    int n = kd_save_chunks(b.data, b.len, spans, 32);
    std::string out((const char *)b.data, 12);
    for (int i = 0; i < n && i < 32; i++) {
        static const char *const later[] = {"LOGS", "ENT2", "RULE", "MORE"};
        bool drop = false;
        for (const char *l : later) drop = drop || !strcmp(spans[i].tag, l);
        if (!drop) out.append((const char *)b.data + spans[i].at - 8, spans[i].len + 8);
    }
    kd_buf_free(&b);
    std::string path = dir + "/" + name + ".kds";
    return kd_disk_write_synced(path.c_str(), out.data(), out.size());
}

bool write(const std::string &dir, const char *name, const Game *g) {
    KdBuf b = {};
    if (!g || !kd_save_to_buf(g, &b)) return false;
    std::string path = dir + "/" + name + ".kds";
    bool ok = kd_disk_write_synced(path.c_str(), b.data, b.len);
    kd_buf_free(&b);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: kd_fuzz_seeds FOLDER\n");
        return 2;
    }
    kd_skills_install();
    std::string root = argv[1], seeds = root + "/seeds", found = root + "/found";
    kd_disk_remove_folder(seeds.c_str());
    kd_disk_remove_folder(found.c_str());
    if (!kd_disk_make_folder(root.c_str()) || !kd_disk_make_folder(seeds.c_str()) ||
        !kd_disk_make_folder(found.c_str())) {
        fprintf(stderr, "kd_fuzz_seeds: cannot make %s\n", root.c_str());
        return 1;
    }
    int written = 0;
    Game *g = kd_game_new(1);
    written += write(seeds, "first_morning", g);
    walk(g, 300);
    written += write(seeds, "walked", g);
    kd_game_free(g);
    g = kd_game_new(2);
    roam(g, 7, 1500);
    written += write(seeds, "roamed", g);
    kd_game_free(g);
    g = kd_game_new(3);
    journey(g);
    written += write(seeds, "journey", g);
    written += write_oldest(seeds, "journey_oldest", g);
    g->game_over = 1;
    written += write(seeds, "journey_over", g);
    kd_game_free(g);
    printf("kd_fuzz_seeds: %d saves in %s\n", written, seeds.c_str());
    return written == 6 ? 0 : 1;
}
