// Saving and loading: a game through memory and back to the same bytes, the
// loaded game going on exactly as the one that was saved, the files the
// reader turns away and what it says, and a journey well under way written to
// its place, with a write that fails leaving the previous save as it was.
#include "kd_selftest.h"
#include "persist/kd_disk.h"
#include "persist/kd_save.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "story/kd_quest.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "content/kd_story_data.h"
#include "content/kd_world.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The walk routine: ten directions in turn; a refused step waits instead.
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

std::vector<uint8_t> save_bytes(const Game *g) {
    KdBuf b = {};
    std::vector<uint8_t> out;
    if (kd_save_to_buf(g, &b)) out.assign(b.data, b.data + b.len);
    kd_buf_free(&b);
    return out;
}

// A save taken apart into its chunks, to be put together again with changes.
struct Chunk {
    std::string tag;
    std::vector<uint8_t> body;
};

std::vector<Chunk> split(const std::vector<uint8_t> &file) {
    std::vector<Chunk> out;
    KdChunkSpan spans[32];
    int n = kd_save_chunks(file.data(), file.size(), spans, 32);
    for (int i = 0; i < n && i < 32; i++)
        out.push_back({spans[i].tag, std::vector<uint8_t>(file.begin() + (long)spans[i].at,
                                                          file.begin() + (long)(spans[i].at + spans[i].len))});
    return out;
}

void put32(std::vector<uint8_t> &v, uint32_t x) {
    for (int i = 0; i < 4; i++) v.push_back((uint8_t)(x >> (8 * i)));
}

std::vector<uint8_t> join(const std::vector<Chunk> &chunks) {
    std::vector<uint8_t> v(kd_save_magic, kd_save_magic + KD_SAVE_MAGIC_LEN);
    put32(v, KD_SAVE_VERSION);
    for (const Chunk &c : chunks) {
        v.insert(v.end(), c.tag.begin(), c.tag.begin() + 4);
        put32(v, (uint32_t)c.body.size());
        v.insert(v.end(), c.body.begin(), c.body.end());
    }
    return v;
}

std::vector<Chunk> only(const std::vector<Chunk> &all, const char *tags) {
    std::vector<Chunk> out;
    for (const Chunk &c : all)
        if (strstr(tags, c.tag.c_str())) out.push_back(c);
    return out;
}

Chunk *find(std::vector<Chunk> &all, const char *tag) {
    for (Chunk &c : all)
        if (c.tag == tag) return &c;
    return nullptr;
}

// ENT2 again with another record size: cut back to the first 18 bytes, or
// with bytes of a later version after the known 27.
Chunk ent2_resized(const Chunk &c, int size) {
    Chunk out = {"ENT2", {}};
    const std::vector<uint8_t> &b = c.body;
    if (b.size() < 3) return out;
    int count = b[0] | b[1] << 8, old = b[2];
    out.body = {b[0], b[1], (uint8_t)size};
    for (int k = 0; k < count; k++) {
        size_t at = 3 + (size_t)k * (size_t)(2 + old);
        if (at + 2 + (size_t)old > b.size()) break;
        for (int i = 0; i < 2 + (size < old ? size : old); i++) out.body.push_back(b[at + (size_t)i]);
        for (int i = old; i < size; i++) out.body.push_back(0xa5);
    }
    return out;
}

struct LoadResult {
    Game *g;
    char err[128];
};

LoadResult load(const std::vector<uint8_t> &file) {
    LoadResult r = {};
    r.g = kd_save_from_buf(file.data(), file.size(), r.err, sizeof r.err);
    return r;
}

bool refused_with(const std::vector<uint8_t> &file, const char *msg) {
    LoadResult r = load(file);
    bool ok = !r.g && !strcmp(r.err, msg);
    kd_game_free(r.g);
    return ok;
}

const Entity *hero_of(const Game *g) { return kd_entity_get(g, kd_game_hero(g)); }

// The fields only the later chunks carry, set to values a new game never has.
void mark_late_fields(Game *g) {
    Entity *h = kd_entity_get(g, kd_game_hero(g));
    h->attr_points = 2;
    h->sched_block = 3;
    h->light_turns = 17;
    h->glow_turns = 5;
    h->balm_turns = 9;
    h->hawk_turns = 3;
    h->quiet_turns = 4;
    h->cooldown = 6;
    h->summon_turns = 8;
    h->dye[KD_SLOT_BODY] = 4;
    h->paint = 2;
    h->paint_turns = 40;
    g->hearth_set = 1;
    g->hearth_map = (uint8_t)h->map;
    g->hearth_pos = h->pos;
    g->auto_combat = 0;
    g->bonus_actions = 1;
    g->quiet_rounds = 3;
    g->encounter_clock = 77;
    g->sense_turns = 12;
    g->fire_target = 5;
    g->defeats = 2;
}

bool late_fields_alike(const Game *a, const Game *b) {
    const Entity *x = hero_of(a), *y = hero_of(b);
    if (!x || !y) return false;
    return x->attr_points == y->attr_points && x->sched_block == y->sched_block &&
           x->light_turns == y->light_turns && x->glow_turns == y->glow_turns && x->balm_turns == y->balm_turns &&
           x->hawk_turns == y->hawk_turns && x->quiet_turns == y->quiet_turns && x->cooldown == y->cooldown &&
           x->summon_turns == y->summon_turns && !memcmp(x->dye, y->dye, sizeof x->dye) && x->paint == y->paint &&
           x->paint_turns == y->paint_turns && a->hearth_set == b->hearth_set && a->hearth_map == b->hearth_map &&
           a->hearth_pos == b->hearth_pos && a->auto_combat == b->auto_combat &&
           a->bonus_actions == b->bonus_actions && a->quiet_rounds == b->quiet_rounds &&
           a->encounter_clock == b->encounter_clock && a->sense_turns == b->sense_turns &&
           a->fire_target == b->fire_target && a->defeats == b->defeats;
}

// What only the last chunk carries, set as play sets it: a companion at the
// hero's side, a fight begun by hand, words let fall in talk, a stack taken
// from the ground's first slot. Saved, loaded and played on, the game is the
// one that was never saved: the fight ends after as many quiet rounds, the
// next thing dropped lands in the same slot, the journal holds the same words.
void kd_st_save_play_on(KdTest *t) {
    Game *g = kd_game_new(12);
    KD_CHECK(t, g != NULL);
    if (!g) return;
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    g->minutes = 12 * 60;
    kd_pos beside;
    if (kd_map_find_free(g, hero->map, kd_pos_x(hero->pos), kd_pos_y(hero->pos), hero, 3, &beside))
        kd_party_add(g, kd_entity_spawn_person(g, KD_N_WEN, hero->map, beside));
    walk(g, 7);
    kd_heard_add(g, KD_N_WEN, "the Dens", "dens");
    kd_heard_add(g, KD_N_WEN, "sickle-claws", "sickle");
    kd_game_toggle_combat(g);
    KD_CHECK(t, g->party.count == 2 && g->party.combat && g->combat_manual);
    int first = -1;
    for (int s = 0; s < g->ground_count && first < 0; s++)
        if (g->ground[s].item) first = s;
    KD_CHECK(t, first >= 0 && first + 1 < g->ground_count);
    if (first >= 0) g->ground[first] = GroundStack{};
    LoadResult r = load(save_bytes(g));
    KD_CHECK(t, r.g != NULL);
    if (r.g) {
        Game *l = r.g;
        KD_CHECK(t, kd_heard_count(l, KD_N_WEN) == 2 && kd_heard_word(l, KD_N_WEN, 1) &&
                        !strcmp(kd_heard_word(l, KD_N_WEN, 1)->key, "sickle"));
        for (Game *x : {g, l}) {
            walk(x, 3);
            const Entity *h = hero_of(x);
            kd_ground_add(x, h->map, h->pos, KD_I_STICK, 1, 0);
            walk(x, 3);
        }
        KD_CHECK(t, g->party.combat == l->party.combat && l->quiet_rounds == g->quiet_rounds);
        KD_CHECK(t, l->ground[first].item == KD_I_STICK && g->ground[first].item == KD_I_STICK);
        KD_CHECK(t, kd_heard_count(l, KD_N_WEN) == kd_heard_count(g, KD_N_WEN));
        KD_CHECK(t, save_bytes(l) == save_bytes(g));
        kd_game_free(l);
    }
    kd_game_free(g);
}

}  // namespace

void kd_st_save(KdTest *t) {
    int start = t->failed;
    Game *g = kd_game_new(9);
    KD_CHECK(t, g != NULL);
    if (!g) {
        kd_test_group_end(t, "save, load, replay", start);
        return;
    }
    kd_game_set_hero(g, true, "O'Neil-Ka");
    walk(g, 60);
    mark_late_fields(g);
    kd_flag_set(g, KD_F_ROUTE_SINGERS, true);
    const Entity *hero = hero_of(g);
    int owned = kd_ground_add(g, hero->map, hero->pos, KD_I_STICK, 3, KD_GS_OWNED | KD_GS_INSIDE);

    // Saved, loaded and saved again: the same bytes, and everything in them.
    std::vector<uint8_t> file = save_bytes(g);
    KD_CHECK(t, file.size() > 12 && split(file).size() == 10);
    LoadResult r = load(file);
    KD_CHECK(t, r.g != NULL);
    if (r.g) {
        Game *l = r.g;
        KD_CHECK(t, save_bytes(l) == file);
        KD_CHECK(t, l->turn == g->turn && l->turn > 0 && kd_flag(l, KD_F_ROUTE_SINGERS));
        KD_CHECK(t, !strcmp(hero_of(l)->name, "O'Neil-Ka") && (hero_of(l)->flags & KD_EF_FEMALE));
        KD_CHECK(t, late_fields_alike(g, l));
        KD_CHECK(t, owned >= 0 && kd_ground_next_at(l, hero->map, hero->pos, -1) >= 0);
        int s = kd_ground_next_at(l, hero->map, hero->pos, -1);
        KD_CHECK(t, s >= 0 && l->ground[s].flags == (KD_GS_OWNED | KD_GS_INSIDE));
        KD_CHECK(t, hero_of(l)->prev == hero_of(g)->prev);
        // What the hero sees is there at once.
        const MapInstance *m = kd_game_map_at(l, hero->map);
        KD_CHECK(t, kd_map_visible(m, kd_pos_x(hero->pos), kd_pos_y(hero->pos)));
        // Replay: the same steps from here leave the two games alike.
        walk(g, 40);
        walk(l, 40);
        KD_CHECK(t, save_bytes(l) == save_bytes(g));
        KD_CHECK(t, l->turn == g->turn && l->rng.state == g->rng.state);
        kd_game_free(l);
        file = save_bytes(g);
    }

    // The files the reader turns away, and those it takes.
    std::vector<Chunk> all = split(file);
    std::vector<uint8_t> f;
    f = file;
    f[0] = 'X';
    KD_CHECK(t, refused_with(f, KD_SAVE_ERR_NOT_SAVE));
    f.assign(file.begin(), file.begin() + 11);
    KD_CHECK(t, refused_with(f, KD_SAVE_ERR_NOT_SAVE));
    f = file;
    f[8] = 2;
    KD_CHECK(t, refused_with(f, KD_SAVE_ERR_NEWER));
    // No version 0 was ever written: that header is damaged, not newer.
    f[8] = 0;
    KD_CHECK(t, refused_with(f, KD_SAVE_ERR_DAMAGED));
    // Ending in the middle of a chunk header, or in a chunk's payload.
    f.assign(file.begin(), file.begin() + 12 + 8 + (long)all[0].body.size() + 5);
    KD_CHECK(t, refused_with(f, KD_SAVE_ERR_CUT_SHORT));
    f.assign(file.begin(), file.end() - 1);
    KD_CHECK(t, refused_with(f, KD_SAVE_ERR_CUT_SHORT));
    KD_CHECK(t, refused_with(join(only(all, "GAME MAPS")), KD_SAVE_ERR_INCOMPLETE));
    // Without the maps a file would load the world of seed 0 and look whole.
    KD_CHECK(t, refused_with(join(only(all, "GAME ENTS PRTY GRND STRY LOGS ENT2 RULE MORE")), KD_SAVE_ERR_INCOMPLETE));
    // Nor without the ground or the story: every stack or every flag would be gone.
    KD_CHECK(t, refused_with(join(only(all, "GAME MAPS ENTS PRTY STRY LOGS ENT2 RULE MORE")), KD_SAVE_ERR_INCOMPLETE));
    KD_CHECK(t, refused_with(join(only(all, "GAME MAPS ENTS PRTY GRND LOGS ENT2 RULE MORE")), KD_SAVE_ERR_INCOMPLETE));
    // A file from before the later chunks loads, with their fields at rest.
    r = load(join(only(all, "GAME MAPS ENTS PRTY GRND STRY")));
    KD_CHECK(t, r.g != NULL && r.g->auto_combat == 1 && hero_of(r.g)->cooldown == 0);
    kd_game_free(r.g);
    std::vector<Chunk> c = all;
    find(c, "PRTY")->body = {0, 0, 0, 0, 0};
    KD_CHECK(t, refused_with(join(c), KD_SAVE_ERR_NO_PARTY));
    // A chunk of a later version between known ones is passed over.
    c = all;
    c.insert(c.begin() + 3, Chunk{"XTRA", {1, 2, 3}});
    r = load(join(c));
    KD_CHECK(t, r.g != NULL && save_bytes(r.g) == file);
    kd_game_free(r.g);
    // ENT2 of 18 bytes a record: no dyes or paint; of 30: the known fields, the rest passed over.
    c = all;
    *find(c, "ENT2") = ent2_resized(*find(all, "ENT2"), 18);
    r = load(join(c));
    KD_CHECK(t, r.g != NULL && hero_of(r.g)->cooldown == hero_of(g)->cooldown && hero_of(r.g)->paint == 0 &&
                    hero_of(r.g)->dye[KD_SLOT_BODY] == 0);
    kd_game_free(r.g);
    c = all;
    *find(c, "ENT2") = ent2_resized(*find(all, "ENT2"), 30);
    r = load(join(c));
    KD_CHECK(t, r.g != NULL && save_bytes(r.g) == file);
    kd_game_free(r.g);
    // ENT2 ahead of ENTS still fills in the beings ENTS makes.
    c = only(all, "ENT2");
    for (const Chunk &k : all)
        if (k.tag != "ENT2") c.push_back(k);
    r = load(join(c));
    KD_CHECK(t, r.g != NULL && save_bytes(r.g) == file);
    kd_game_free(r.g);
    kd_game_free(g);
    kd_st_save_play_on(t);
    kd_test_group_end(t, "save, load, replay", start);
}

// A journey well under way, written to its place: the quest past its
// opening, a companion in the marching order, a fight on, a caller with
// rites, the story's stores filled. A write that cannot be done leaves the
// previous save as it was.
void kd_st_phase2_save(KdTest *t) {
    Game *g = kd_game_new(17);
    KD_CHECK(t, g != NULL);
    if (!g) return;
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    g->quest_stage[KD_Q_MAIN] = 3;
    g->quest_stage[KD_Q_BELL] = kd_quest_def(KD_Q_BELL)->stage_count;
    kd_flag_set(g, KD_F_KNOW_RIVER, true);
    kd_flag_set(g, KD_F_HEART_SUNG, true);
    g->counters[KD_K_KEYS] = 1;
    kd_reputation_add(g, KD_P_VESH, 25);
    kd_reputation_add(g, KD_P_ASHEN, -40);
    kd_recipe_learn(g, KD_RC_COUNT - 1);
    hero->flags |= KD_EF_CALLER;
    hero->rites = KD_RITE_BIT(KD_RITE_GLOW) | KD_RITE_BIT(KD_RITE_MEND);
    hero->fp_max = (int16_t)(2 * hero->level + hero->attr[KD_ATTR_WITS]);
    hero->fp = 1;
    kd_entity_add_status(hero, KD_ST_WARDED, 500);
    kd_pos beside;
    kd_eid friend_id = KD_EID_NONE;
    if (kd_map_find_free(g, hero->map, kd_pos_x(hero->pos), kd_pos_y(hero->pos), hero, 3, &beside))
        friend_id = kd_entity_spawn_person(g, KD_N_WEN, hero->map, beside);
    KD_CHECK(t, friend_id && kd_party_add(g, friend_id));
    walk(g, 30);
    // Down in the Cold Cave, far from where either of them stood at first.
    kd_move_party(g, KD_MAP_STARTER_CAVE, 10, 9);
    KD_CHECK(t, hero->map == KD_MAP_STARTER_CAVE);
    walk(g, 6);
    // The cave's beasts come for newcomers; nobody may save with a foe this
    // close, so the ones that noticed are sent off. The fight mode stays on.
    for (int i = 1; i < g->ent_count; i++) {
        Entity *q = &g->ents[i];
        if (q->kind == KD_ENT_CREATURE && q->map == KD_MAP_STARTER_CAVE && !(q->flags & KD_EF_PARTY))
            kd_entity_remove(g, (kd_eid)i);
    }
    kd_game_set_combat(g, true);
    mark_late_fields(g);

    char dir[512];
    bool have_dir = kd_disk_temp_folder("save", dir, sizeof dir);
    KD_CHECK(t, have_dir);
    char quick[600], slot2[640];
    snprintf(quick, sizeof quick, "%s/quick.kds", dir);
    KD_CHECK(t, kd_slot_path(quick, 2, slot2, sizeof slot2));
    KD_CHECK(t, kd_slot_info(quick, 2).exists == false && !strcmp(kd_slot_info(quick, 2).text, "empty"));

    // Written, read back, and the file is the game's bytes (as they were
    // before "Game saved." joined the log).
    std::vector<uint8_t> first = save_bytes(g);
    KD_CHECK(t, kd_save_slot(g, quick, 2) && !strcmp(kd_st_said(g), "Game saved."));
    size_t len = 0;
    uint8_t *on_disk = kd_disk_read(slot2, KD_SAVE_FILE_MAX, &len, nullptr);
    KD_CHECK(t, on_disk && len == first.size() && !memcmp(on_disk, first.data(), len));
    kd_disk_free(on_disk);
    KD_CHECK(t, kd_slot_info(quick, 2).exists && kd_newest_slot(quick) == 2);
    Game *l = kd_load_slot(g, quick, 2);
    KD_CHECK(t, l != NULL);
    if (l) {
        KD_CHECK(t, !strcmp(kd_st_said(l), "Game loaded."));
        KD_CHECK(t, l->party.count == 2 && l->party.combat && l->quest_stage[KD_Q_MAIN] == 3);
        KD_CHECK(t, kd_reputation(l, KD_P_ASHEN) == -40 && kd_recipe_known(l, KD_RC_COUNT - 1));
        KD_CHECK(t, hero_of(l)->rites == hero->rites && kd_entity_has_status(hero_of(l), KD_ST_WARDED));
        KD_CHECK(t, late_fields_alike(g, l));
        kd_game_free(l);
    }
    // A later journey is written over it; the earlier one waits in the backup.
    walk(g, 10);
    std::vector<uint8_t> second = save_bytes(g);
    KD_CHECK(t, kd_save_slot(g, quick, 2));
    std::string bak = std::string(slot2) + ".bak";
    on_disk = kd_disk_read(bak.c_str(), KD_SAVE_FILE_MAX, &len, nullptr);
    KD_CHECK(t, on_disk && len == first.size() && !memcmp(on_disk, first.data(), len));
    kd_disk_free(on_disk);

    // The temporary file cannot be made (a folder stands in its way, which
    // stops even the all-powerful user): "Not saved", and the save stays.
    std::string tmp = std::string(slot2) + ".tmp";
    kd_disk_make_folder(tmp.c_str());
    walk(g, 5);
    KD_CHECK(t, !kd_save_slot(g, quick, 2) && !strcmp(kd_st_said(g), "Not saved: Could not write the save file."));
    char err[128] = "";
    l = kd_save_read_file(slot2, err, sizeof err);
    KD_CHECK(t, l != NULL && save_bytes(l) == second);
    kd_game_free(l);
    kd_disk_remove_folder(tmp.c_str());
    // A read-only folder: the write is refused (unless the run may write
    // anywhere), and whatever happened, the place still holds a whole journey.
    if (kd_disk_folder_writable(dir, false)) {
        bool saved = kd_save_slot(g, quick, 2);
        l = kd_save_read_file(slot2, err, sizeof err);
        KD_CHECK(t, l != NULL);
        if (!saved) KD_CHECK(t, l && save_bytes(l) == second && strstr(kd_st_said(g), "Not saved: "));
        kd_game_free(l);
        kd_disk_folder_writable(dir, true);
    }
    // Lost between the two renames of a write: the backup is read, and says so.
    KD_CHECK(t, kd_disk_remove(slot2));
    l = kd_load_slot(g, quick, 2);
    KD_CHECK(t, l != NULL && !strcmp(kd_st_said(l, 1), "The save was missing; its backup copy was read instead."));
    kd_game_free(l);
    kd_disk_remove(bak.c_str());
    l = kd_load_slot(g, quick, 2);
    KD_CHECK(t, l == NULL && !strcmp(kd_st_said(g), "Not loaded: There is no saved game."));
    // Saving is refused in a talk, near an awake foe, and quietly once the journey is over.
    g->talk.active = 1;
    KD_CHECK(t, !kd_save_slot(g, quick, 3) && !strcmp(kd_st_said(g), "You cannot save in the middle of a talk."));
    g->talk.active = 0;
    kd_pos near;
    kd_eid foe = KD_EID_NONE;
    if (kd_map_find_free(g, hero->map, kd_pos_x(hero->pos) + 4, kd_pos_y(hero->pos), nullptr, 2, &near))
        foe = kd_entity_spawn_creature(g, KD_C_DIRE_WOLF, hero->map, near);
    Entity *wolf = kd_entity_get(g, foe);
    KD_CHECK(t, wolf != NULL && kd_dist(wolf->pos, hero->pos) <= 6);
    if (wolf) {
        wolf->attitude = KD_ATT_HOSTILE;
        wolf->flags |= KD_EF_AWARE;
        KD_CHECK(t, !kd_save_slot(g, quick, 3) && !strcmp(kd_st_said(g), "You cannot save with an enemy this close."));
        kd_entity_add_status(wolf, KD_ST_ASLEEP, 0);
        KD_CHECK(t, kd_save_refusal(g) == NULL);
        kd_entity_remove(g, foe);
    }
    g->game_over = 1;
    uint32_t lines = g->log_total;
    KD_CHECK(t, !kd_save_slot(g, quick, 3) && g->log_total == lines);
    g->game_over = 0;
    KD_CHECK(t, !kd_save_slot(g, "", 3) && !strcmp(kd_st_said(g), "Saving is switched off for this run."));
    KD_CHECK(t, kd_load_slot(g, "", 3) == NULL && !strcmp(kd_st_said(g), "Not loaded: saving is switched off for this run."));
    if (have_dir) kd_disk_remove_folder(dir);
    kd_game_free(g);
}
