// The save file's reader against files a game could never have written: each
// value out of what the game can hold is refused as damaged, whichever chunk
// it sits in. Then the places on the disk: slot paths, the newest slot, files
// that are not saves, and a failed load that leaves the game being played alone.
#include <gtest/gtest.h>
#include <utime.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>
#include "kd_fixtures.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_story_data.h"
#include "content/kd_world.h"
#include "core/kd_log.h"
#include "persist/kd_disk.h"
#include "persist/kd_save.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "rules/kd_newgame.h"

namespace {

std::vector<uint8_t> save_bytes(const Game *g) {
    KdBuf b = {};
    std::vector<uint8_t> out;
    if (kd_save_to_buf(g, &b)) out.assign(b.data, b.data + b.len);
    kd_buf_free(&b);
    return out;
}

std::string load_error(const std::vector<uint8_t> &bytes) {
    char err[128] = "";
    Game *g = kd_save_from_buf(bytes.data(), bytes.size(), err, sizeof err);
    if (!g) return err;
    kd_game_free(g);
    return "loaded";
}

std::string last_line(const Game *g) {
    const LogLine *l = kd_log_line(g, 0);
    return l ? l->text : "";
}

// A game with a little of everything: a companion, a beast, things on the ground.
struct Scene {
    GamePtr g;
    Entity *hero = nullptr, *friend_ = nullptr, *beast = nullptr;
    int stack = -1;
};

Scene make_scene() {
    Scene s;
    s.g.reset(kd_game_new(21));
    Game *g = s.g.get();
    if (!g) return s;
    kd_test_open_field(g, KD_MAP_OVERWORLD, 60, 60, 70, 70);
    s.hero = kd_entity_get(g, kd_game_hero(g));
    s.hero->pos = s.hero->prev = s.hero->home = kd_pos_make(62, 62);
    s.hero->map = KD_MAP_OVERWORLD;
    kd_eid f = kd_entity_spawn_person(g, KD_N_WEN, KD_MAP_OVERWORLD, kd_pos_make(63, 62));
    kd_party_add(g, f);
    s.friend_ = kd_entity_get(g, f);
    s.beast = kd_entity_get(g, kd_entity_spawn_creature(g, KD_C_DIRE_WOLF, KD_MAP_OVERWORLD, kd_pos_make(68, 68)));
    s.stack = kd_ground_add(g, KD_MAP_OVERWORLD, kd_pos_make(64, 64), KD_I_STICK, 2, 0);
    return s;
}

struct BadCase {
    const char *what;
    std::function<void(Scene &)> spoil;
};

TEST(SaveReader, RefusesEveryValueTheGameCannotHold) {
    const BadCase cases[] = {
        {"a slot of a third kind", [](Scene &s) { s.beast->kind = 3; }},
        {"a map beyond the world", [](Scene &s) { s.beast->map = KD_MAP_COUNT; }},
        {"a ninth direction", [](Scene &s) { s.beast->facing = 8; }},
        {"an attitude beyond hostile", [](Scene &s) { s.beast->attitude = 3; }},
        {"a creature of no kind", [](Scene &s) { s.beast->creature = 0; }},
        {"a kind beyond the table", [](Scene &s) { s.friend_->creature = KD_C_COUNT; }},
        {"a creature in a person's place", [](Scene &s) { s.beast->npc = KD_N_WEN; }},
        {"a person beyond the table", [](Scene &s) { s.friend_->npc = KD_N_COUNT; }},
        {"standing off the map", [](Scene &s) { s.beast->pos = kd_pos_make(500, 3); }},
        {"at home off the map", [](Scene &s) { s.beast->home = kd_pos_make(-2, 3); }},
        {"level 0", [](Scene &s) { s.friend_->level = 0; }},
        {"hit points below 0", [](Scene &s) { s.beast->hp = -1; }},
        {"hit points above the most", [](Scene &s) { s.friend_->hp = (int16_t)(s.friend_->hp_max + 1); }},
        {"focus above the most", [](Scene &s) { s.hero->fp = (int16_t)(s.hero->fp_max + 1); }},
        {"a ninth people", [](Scene &s) { s.friend_->people = KD_P_COUNT; }},
        {"an eighth behaviour", [](Scene &s) { s.beast->behave = 7; }},
        {"a fifth state of mind", [](Scene &s) { s.beast->ai_state = 4; }},
        {"a sixth tactic", [](Scene &s) { s.friend_->tactic = KD_TAC_COUNT; }},
        {"a delay of ten rounds", [](Scene &s) { s.beast->delay = 10; }},
        {"rite 0", [](Scene &s) { s.hero->rites = 1; }},
        {"a rite beyond the table", [](Scene &s) { s.hero->rites = KD_RITE_BIT(KD_RITE_COUNT); }},
        {"a sixteenth status", [](Scene &s) { s.hero->status = 1u << KD_STATUS_COUNT; }},
        {"a target beyond the table", [](Scene &s) { s.beast->target = KD_MAX_ENTS; }},
        {"wearing no such thing", [](Scene &s) { s.hero->equip[KD_SLOT_HEAD] = KD_I_COUNT; }},
        {"carrying no such thing", [](Scene &s) { s.hero->inv[5] = {KD_I_COUNT, 1}; }},
        {"a stack of none", [](Scene &s) { s.hero->inv[5] = {KD_I_STICK, 0}; }},
        {"a count without a thing", [](Scene &s) { s.hero->inv[5] = {0, 3}; }},
        {"a stack of a hundred", [](Scene &s) { s.hero->inv[5] = {KD_I_STICK, 100}; }},
        {"a member twice", [](Scene &s) { s.g->party.member[1] = s.g->party.member[0]; }},
        {"a dead member", [](Scene &s) { s.friend_->flags |= KD_EF_DEAD; }},
        {"a member not marked", [](Scene &s) { s.friend_->flags &= (uint16_t)~KD_EF_PARTY; }},
        {"marked but no member", [](Scene &s) { s.beast->flags |= KD_EF_PARTY; }},
        {"acting beyond the members", [](Scene &s) { s.g->party.acting = 2; }},
        {"leading beyond the members", [](Scene &s) { s.g->party.leader = 2; }},
        {"a member of no such slot", [](Scene &s) { s.g->party.member[1] = 1000; }},
        {"two beings on one tile", [](Scene &s) { s.beast->pos = s.friend_->pos; }},
        {"a ground stack of none", [](Scene &s) { s.g->ground[s.stack].count = 0; }},
        {"a ground stack off its map", [](Scene &s) { s.g->ground[s.stack].pos = kd_pos_make(3, 900); }},
        {"a ground stack of no such thing", [](Scene &s) { s.g->ground[s.stack].item = KD_I_COUNT; }},
        {"a ground stack beyond the world", [](Scene &s) { s.g->ground[s.stack].map = KD_MAP_COUNT; }},
        {"a quest past its last stage",
         [](Scene &s) { s.g->quest_stage[KD_Q_BELL] = (uint8_t)(kd_quest_def(KD_Q_BELL)->stage_count + 1); }},
        {"a stage for quest 0", [](Scene &s) { s.g->quest_stage[0] = 1; }},
        {"standing above 100", [](Scene &s) { s.g->reputation[KD_P_VESH] = 101; }},
        {"standing below -100", [](Scene &s) { s.g->reputation[KD_P_ASHEN] = -101; }},
        {"a fourth Sluice key", [](Scene &s) { s.g->counters[KD_K_KEYS] = 4; }},
        {"a recipe beyond the table", [](Scene &s) { s.g->recipes_known[15] = 0x80; }},
        {"a log line of an eighth kind", [](Scene &s) { kd_log_text(s.g.get(), 7, "x"); }},
        {"a fifth time block", [](Scene &s) { s.friend_->sched_block = 5; }},
        {"a seventh dye", [](Scene &s) { s.hero->dye[KD_SLOT_BODY] = 6; }},
        {"a fifth paint", [](Scene &s) { s.hero->paint = 4; }},
        {"a hearth beyond the world", [](Scene &s) { s.g->hearth_map = KD_MAP_COUNT; }},
        {"a hearth off its map",
         [](Scene &s) {
             s.g->hearth_set = 1;
             s.g->hearth_pos = kd_pos_make(-1, -1);
         }},
        {"a fire target beyond the table", [](Scene &s) { s.g->fire_target = KD_MAX_ENTS; }},
    };
    {
        Scene s = make_scene();
        ASSERT_TRUE(s.g && s.beast && s.friend_ && s.stack >= 0);
        EXPECT_EQ(load_error(save_bytes(s.g.get())), "loaded");
    }
    for (const BadCase &c : cases) {
        Scene s = make_scene();
        ASSERT_TRUE(s.g && s.beast && s.friend_ && s.stack >= 0);
        c.spoil(s);
        EXPECT_EQ(load_error(save_bytes(s.g.get())), KD_SAVE_ERR_DAMAGED) << c.what;
    }
}

// What the writer cannot be made to write: a slot given twice, ground flags
// of a later version, and chunks too short for what they say they hold.
TEST(SaveReader, RefusesRecordsTheWriterNeverMakes) {
    Scene s = make_scene();
    ASSERT_TRUE(s.g);
    std::vector<uint8_t> file = save_bytes(s.g.get());
    KdChunkSpan spans[16];
    int n = kd_save_chunks(file.data(), file.size(), spans, 16);
    ASSERT_EQ(n, 9);
    auto span = [&](const char *tag) -> KdChunkSpan & {
        for (int i = 0; i < n; i++)
            if (!strcmp(spans[i].tag, tag)) return spans[i];
        return spans[0];
    };
    auto set32 = [](std::vector<uint8_t> &v, size_t at, uint32_t x) {
        for (int i = 0; i < 4; i++) v[at + (size_t)i] = (uint8_t)(x >> (8 * i));
    };
    // The first being's record twice, with the count raised to match.
    {
        std::vector<uint8_t> f = file;
        KdChunkSpan &e = span("ENTS");
        size_t rec = 218, first = e.at + 6;  // id and fields
        ASSERT_EQ((e.len - 6) % rec, 0u);
        std::vector<uint8_t> copy(f.begin() + (long)first, f.begin() + (long)(first + rec));
        f.insert(f.begin() + (long)first, copy.begin(), copy.end());
        f[e.at] = (uint8_t)(f[e.at] + 1);
        set32(f, e.at - 4, (uint32_t)(e.len + rec));
        EXPECT_EQ(load_error(f), KD_SAVE_ERR_DAMAGED);
    }
    // A ground stack with a flag bit no version knows.
    {
        std::vector<uint8_t> f = file;
        KdChunkSpan &gr = span("GRND");
        ASSERT_GE(gr.len, 2u + 10u);
        f[gr.at + 2 + 5] |= 0x08;
        EXPECT_EQ(load_error(f), KD_SAVE_ERR_DAMAGED);
    }
    // Each chunk cut by a byte (its length in step): what it says it holds is not there.
    for (int i = 0; i < n; i++) {
        std::vector<uint8_t> f(file.begin(), file.begin() + (long)(spans[i].at + spans[i].len - 1));
        set32(f, spans[i].at - 4, (uint32_t)(spans[i].len - 1));
        f.insert(f.end(), file.begin() + (long)(spans[i].at + spans[i].len), file.end());
        EXPECT_EQ(load_error(f), KD_SAVE_ERR_DAMAGED) << spans[i].tag;
    }
    // The world holds nine maps; a file may not claim a tenth.
    {
        std::vector<uint8_t> f = file;
        f[span("MAPS").at] = KD_MAP_COUNT + 1;
        EXPECT_EQ(load_error(f), KD_SAVE_ERR_DAMAGED);
    }
    // Unknown terrain and objects become bare ground, as the format says.
    {
        std::vector<uint8_t> f = file;
        size_t terrain0 = span("MAPS").at + 1 + 4;
        f[terrain0] = 200;
        char err[128];
        GamePtr l(kd_save_from_buf(f.data(), f.size(), err, sizeof err));
        ASSERT_TRUE(l) << err;
        EXPECT_EQ(l->world.maps[0].terrain[0], KD_T_VOID);
    }
}

// ------------------------------------------------------------ the places on the disk

TEST(SavePlaces, SlotPathsFollowTheQuickSavesFolder) {
    char p[256];
    EXPECT_TRUE(kd_slot_path("/home/u/.local/quick.kds", 1, p, sizeof p));
    EXPECT_STREQ(p, "/home/u/.local/slot1.kds");
    EXPECT_TRUE(kd_slot_path("C:\\Users\\u\\Ettermark\\quick.kds", KD_SLOT_AUTO, p, sizeof p));
    EXPECT_STREQ(p, "C:\\Users\\u\\Ettermark\\auto.kds");
    EXPECT_TRUE(kd_slot_path("d/x\\quick.kds", 0, p, sizeof p));
    EXPECT_STREQ(p, "d/x\\quick.kds");
    // No folder, no slot, or no room: saving is off.
    EXPECT_FALSE(kd_slot_path("quick.kds", 0, p, sizeof p));
    EXPECT_FALSE(kd_slot_path("", 0, p, sizeof p));
    EXPECT_FALSE(kd_slot_path("/a/quick.kds", KD_SAVE_SLOTS, p, sizeof p));
    EXPECT_FALSE(kd_slot_path("/a/quick.kds", -1, p, sizeof p));
    EXPECT_FALSE(kd_slot_path("/a/quick.kds", 1, p, 8));
    EXPECT_STREQ(p, "");
}

TEST(SavePlaces, TheNewestSlotAndTheTimesShown) {
    std::string dir = kd_test_temp_dir("slots");
    std::string quick = dir + "/quick.kds";
    EXPECT_EQ(kd_newest_slot(quick.c_str()), -1);
    for (int s = 0; s < KD_SAVE_SLOTS; s++) EXPECT_STREQ(kd_slot_info(quick.c_str(), s).text, "empty");
    const struct {
        int slot;
        time_t when;
    } files[] = {{1, 1700000000}, {3, 1700005000}, {5, 1700005000}, {6, 1600000000}};
    for (const auto &f : files) {
        char path[512];
        ASSERT_TRUE(kd_slot_path(quick.c_str(), f.slot, path, sizeof path));
        ASSERT_TRUE(kd_disk_write_synced(path, "x", 1));
        struct utimbuf t = {f.when, f.when};
        ASSERT_EQ(utime(path, &t), 0);
    }
    // The latest wins; of two written in the same second, the lower place.
    EXPECT_EQ(kd_newest_slot(quick.c_str()), 3);
    SlotInfo info = kd_slot_info(quick.c_str(), 1);
    EXPECT_TRUE(info.exists);
    EXPECT_TRUE(std::regex_match(info.text, std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]  [0-2][0-9]:[0-5][0-9]")))
        << info.text;
    EXPECT_FALSE(kd_slot_info(quick.c_str(), 2).exists);
    // A place whose file is gone but whose backup is there still holds a journey.
    char p4[512];
    ASSERT_TRUE(kd_slot_path(quick.c_str(), 4, p4, sizeof p4));
    ASSERT_TRUE(kd_disk_write_synced((std::string(p4) + ".bak").c_str(), "x", 1));
    EXPECT_TRUE(kd_slot_info(quick.c_str(), 4).exists);
    EXPECT_EQ(kd_newest_slot(quick.c_str()), 4);
    kd_disk_remove_folder(dir.c_str());
}

TEST(SavePlaces, FilesThatHoldNoJourney) {
    std::string dir = kd_test_temp_dir("notsave");
    char err[128];
    const struct {
        const char *what;
        std::function<std::string()> make;  // the path to read
        const char *error;
    } cases[] = {
        {"no file", [&] { return dir + "/none.kds"; }, KD_SAVE_ERR_NO_SAVE},
        {"a folder", [&] {
             std::string p = dir + "/folder.kds";
             kd_disk_make_folder(p.c_str());
             return p;
         }, KD_SAVE_ERR_NO_SAVE},
        {"an empty file", [&] {
             std::string p = dir + "/empty.kds";
             kd_disk_write_synced(p.c_str(), "", 0);
             return p;
         }, KD_SAVE_ERR_UNREADABLE},
        {"a letter", [&] {
             std::string p = dir + "/letter.kds";
             kd_disk_write_synced(p.c_str(), "Dear Mara-Ohn,\n", 15);
             return p;
         }, KD_SAVE_ERR_NOT_SAVE},
    };
    for (const auto &c : cases) {
        std::string path = c.make();
        EXPECT_EQ(kd_save_read_file(path.c_str(), err, sizeof err), nullptr) << c.what;
        EXPECT_STREQ(err, c.error) << c.what;
    }
    // A folder that is not there cannot take a save.
    GamePtr g(kd_game_new(3));
    ASSERT_TRUE(g);
    EXPECT_FALSE(kd_save_write_file(g.get(), (dir + "/no/such/quick.kds").c_str(), err, sizeof err));
    EXPECT_STREQ(err, KD_SAVE_ERR_WRITE);
    g->talk.active = 1;
    EXPECT_FALSE(kd_save_write_file(g.get(), (dir + "/quick.kds").c_str(), err, sizeof err));
    EXPECT_STREQ(err, KD_SAVE_ERR_TALKING);
    kd_disk_remove_folder(dir.c_str());
}

TEST(SavePlaces, AFailedLoadLeavesTheGameBeingPlayed) {
    std::string dir = kd_test_temp_dir("failload");
    std::string quick = dir + "/quick.kds";
    GamePtr g(kd_game_new(4));
    ASSERT_TRUE(g);
    ASSERT_TRUE(kd_save_slot(g.get(), quick.c_str(), 1));
    // The place is spoiled: a party member named twice.
    std::vector<uint8_t> file = save_bytes(g.get());
    KdChunkSpan spans[16];
    ASSERT_EQ(kd_save_chunks(file.data(), file.size(), spans, 16), 9);
    file[spans[3].at] = 2;  // PRTY: two members, the second read from the leader byte on
    char p1[512];
    ASSERT_TRUE(kd_slot_path(quick.c_str(), 1, p1, sizeof p1));
    ASSERT_TRUE(kd_disk_write_synced(p1, file.data(), file.size()));
    std::vector<uint8_t> before = save_bytes(g.get());
    EXPECT_EQ(kd_load_slot(g.get(), quick.c_str(), 1), nullptr);
    EXPECT_EQ(last_line(g.get()), "Not loaded: The save file is damaged.");
    // Only the log changed; everything else is as it was.
    std::vector<uint8_t> after = save_bytes(g.get());
    KdChunkSpan a[16], b[16];
    ASSERT_EQ(kd_save_chunks(before.data(), before.size(), a, 16), 9);
    ASSERT_EQ(kd_save_chunks(after.data(), after.size(), b, 16), 9);
    for (int i = 0; i < 9; i++) {
        if (!strcmp(a[i].tag, "LOGS")) continue;
        ASSERT_EQ(a[i].len, b[i].len) << a[i].tag;
        EXPECT_EQ(memcmp(before.data() + a[i].at, after.data() + b[i].at, a[i].len), 0) << a[i].tag;
    }
    kd_disk_remove_folder(dir.c_str());
}

}  // namespace
