// The save file's reader against files a game could never have written: each
// value out of what the game can hold is refused as damaged, whichever chunk
// it sits in. Then the places on the disk: slot paths, the newest slot, files
// that are not saves, and a failed load that leaves the game being played alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "kd_test_util.h"
#include "kd_fixtures.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_story_data.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "core/kd_log.h"
#include "persist/kd_disk.h"
#include "persist/kd_save.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "rules/kd_newgame.h"
#include "story/kd_quest.h"
#include "verify/kd_soak.h"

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
    ASSERT_EQ(n, 10);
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
    EXPECT_TRUE(kd_shape_match(info.text, "20{d}{d}-{d}{d}-{d}{d}  {d}{d}:{d}{d}"))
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
    // A folder that is not there is made for the save.
    GamePtr g(kd_game_new(3));
    ASSERT_TRUE(g);
    EXPECT_TRUE(kd_save_write_file(g.get(), (dir + "/no/such/quick.kds").c_str(), err, sizeof err)) << err;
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
    ASSERT_EQ(kd_save_chunks(file.data(), file.size(), spans, 16), 10);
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
    ASSERT_EQ(kd_save_chunks(before.data(), before.size(), a, 16), 10);
    ASSERT_EQ(kd_save_chunks(after.data(), after.size(), b, 16), 10);
    for (int i = 0; i < 10; i++) {
        if (!strcmp(a[i].tag, "LOGS")) continue;
        ASSERT_EQ(a[i].len, b[i].len) << a[i].tag;
        EXPECT_EQ(memcmp(before.data() + a[i].at, after.data() + b[i].at, a[i].len), 0) << a[i].tag;
    }
    kd_disk_remove_folder(dir.c_str());
}

}  // namespace

namespace {

// ------------------------------------------------------------ what a file must hold

// A save taken apart and put together again: the header, then the chunks named.
std::vector<uint8_t> with_chunks(const std::vector<uint8_t> &file, const std::function<bool(const char *)> &keep) {
    KdChunkSpan spans[32];
    int n = kd_save_chunks(file.data(), file.size(), spans, 32);
    std::vector<uint8_t> out(file.begin(), file.begin() + 12);
    for (int i = 0; i < n && i < 32; i++) {
        if (!keep(spans[i].tag)) continue;
        out.insert(out.end(), file.begin() + (long)spans[i].at - 8, file.begin() + (long)(spans[i].at + spans[i].len));
    }
    return out;
}

const KdChunkSpan *chunk_of(const std::vector<uint8_t> &file, const char *tag, KdChunkSpan *spans) {
    int n = kd_save_chunks(file.data(), file.size(), spans, 32);
    for (int i = 0; i < n && i < 32; i++)
        if (!strcmp(spans[i].tag, tag)) return &spans[i];
    return nullptr;
}

TEST(SaveReader, EveryChunkTheWriterAlwaysWroteMustBeThere) {
    Scene s = make_scene();
    ASSERT_TRUE(s.g);
    s.g->auto_combat = 0;
    std::vector<uint8_t> file = save_bytes(s.g.get());
    // Without any of the first six, the journey would come back with a part
    // of it quietly reset (every flag, every stack on the ground).
    for (const char *tag : {"GAME", "MAPS", "ENTS", "PRTY", "GRND", "STRY"}) {
        std::vector<uint8_t> f = with_chunks(file, [&](const char *t) { return strcmp(t, tag) != 0; });
        EXPECT_EQ(load_error(f), KD_SAVE_ERR_INCOMPLETE) << tag;
    }
    // Files of earlier versions had no later chunks: those load with their defaults.
    const char *later[] = {"LOGS", "ENT2", "RULE", "MORE"};
    for (const char *tag : later) {
        std::vector<uint8_t> f = with_chunks(file, [&](const char *t) { return strcmp(t, tag) != 0; });
        EXPECT_EQ(load_error(f), "loaded") << tag;
    }
    std::vector<uint8_t> oldest = with_chunks(file, [&](const char *t) {
        for (const char *l : later)
            if (!strcmp(t, l)) return false;
        return true;
    });
    char err[128] = "";
    GamePtr l(kd_save_from_buf(oldest.data(), oldest.size(), err, sizeof err));
    ASSERT_TRUE(l) << err;
    EXPECT_EQ(l->auto_combat, 1);
    int stacks = 0;
    for (int i = 0; i < s.g->ground_count; i++) stacks += s.g->ground[i].item != 0;
    EXPECT_EQ(l->ground_count, stacks);
}

TEST(SaveReader, ImpossibleClocksAndVersions) {
    Scene s = make_scene();
    ASSERT_TRUE(s.g);
    const struct {
        const char *what;
        uint32_t turn, minutes;
        const char *error;
    } clocks[] = {
        {"the first morning", 0, KD_START_MINUTES, "loaded"},
        {"a clock set to midnight by hand", 0, 0, "loaded"},
        {"a clock set late on a long journey", 90000, 23 * 60, "loaded"},
        {"a year on", 262800, 360 + 2 * 262800, "loaded"},
        {"minutes that wrap after a few steps", 10, 0xfffffff0u, KD_SAVE_ERR_DAMAGED},
        {"millions of days in ten rounds", 10, 0x80000000u, KD_SAVE_ERR_DAMAGED},
        {"rounds that wrap the minutes", 0xfffffff0u, 0xffffffe0u, KD_SAVE_ERR_DAMAGED},
    };
    for (const auto &c : clocks) {
        s.g->turn = c.turn;
        s.g->minutes = c.minutes;
        EXPECT_EQ(load_error(save_bytes(s.g.get())), c.error) << c.what;
    }
    s.g->turn = 0;
    s.g->minutes = KD_START_MINUTES;
    std::vector<uint8_t> file = save_bytes(s.g.get());
    const struct {
        uint32_t version;
        const char *error;
    } versions[] = {
        {0, KD_SAVE_ERR_DAMAGED},
        {1, "loaded"},
        {2, KD_SAVE_ERR_NEWER},
        {0xffffffffu, KD_SAVE_ERR_NEWER},
    };
    for (const auto &v : versions) {
        std::vector<uint8_t> f = file;
        for (int i = 0; i < 4; i++) f[8 + (size_t)i] = (uint8_t)(v.version >> (8 * i));
        EXPECT_EQ(load_error(f), v.error) << v.version;
    }
}

// ------------------------------------------------------------ what the nine chunks could not hold

// The words each person let fall, the fight begun by hand, where each being
// stood a step ago and the places of the stacks on the ground: a loaded game
// has them all, and plays on as the saved one does.
TEST(SaveReader, TheWordsHeardAndTheFieldsOfPlayComeBack) {
    Scene s = make_scene();
    ASSERT_TRUE(s.g);
    Game *g = s.g.get();
    kd_heard_add(g, KD_N_WEN, "the Dens", "dens");
    kd_heard_add(g, KD_N_WEN, "sickle-claws", "sickle");
    kd_heard_add(g, 1, "a tally", "tally");
    g->combat_manual = 1;
    s.hero->prev = kd_pos_make(61, 61);
    // A hole in the ground's slots: slot 0 is free again, the others behind it.
    ASSERT_TRUE(g->ground[0].item && g->ground_count > 3);
    g->ground[0] = GroundStack{};
    std::vector<uint8_t> file = save_bytes(g);
    char err[128] = "";
    GamePtr l(kd_save_from_buf(file.data(), file.size(), err, sizeof err));
    ASSERT_TRUE(l) << err;
    EXPECT_EQ(save_bytes(l.get()), file);
    EXPECT_EQ(kd_heard_count(l.get(), KD_N_WEN), 2);
    ASSERT_NE(kd_heard_word(l.get(), KD_N_WEN, 1), nullptr);
    EXPECT_STREQ(kd_heard_word(l.get(), KD_N_WEN, 1)->label, "sickle-claws");
    EXPECT_STREQ(kd_heard_word(l.get(), KD_N_WEN, 1)->key, "sickle");
    EXPECT_EQ(kd_heard_count(l.get(), 1), 1);
    EXPECT_EQ(l->combat_manual, 1);
    EXPECT_EQ(kd_entity_get(l.get(), kd_game_hero(l.get()))->prev, kd_pos_make(61, 61));
    ASSERT_EQ(l->ground_count, g->ground_count);
    EXPECT_EQ(memcmp(l->ground, g->ground, sizeof g->ground), 0);
    // The next thing laid down takes the same slot in both.
    EXPECT_EQ(kd_ground_add(l.get(), KD_MAP_OVERWORLD, kd_pos_make(67, 67), KD_I_STICK, 1, 0),
              kd_ground_add(g, KD_MAP_OVERWORLD, kd_pos_make(67, 67), KD_I_STICK, 1, 0));

    // The chunk trusts nothing either: format, ground count, stacks, their slots.
    KdChunkSpan spans[32];
    const KdChunkSpan *more = chunk_of(file, "MORE", spans);
    ASSERT_NE(more, nullptr);
    size_t at = more->at;
    auto u16 = [&](size_t off) { return (unsigned)file[at + off] | (unsigned)file[at + off + 1] << 8; };
    unsigned count = u16(2), stacks = u16(4), first = u16(6);
    const struct {
        const char *what;
        size_t offset;
        unsigned value;
    } bad[] = {
        {"format 0", 0, 0},
        {"a ground count beyond the table", 2, KD_MAX_GROUND + 1},
        {"a stack more than the ground holds", 4, stacks + 1},
        {"a stack slot beyond the ground count", 6, count},
        {"two stacks in one slot", 8, first},
    };
    for (const auto &c : bad) {
        std::vector<uint8_t> f = file;
        if (c.offset == 0) {
            f[at] = 0;
        } else {
            f[at + c.offset] = (uint8_t)c.value;
            f[at + c.offset + 1] = (uint8_t)(c.value >> 8);
        }
        EXPECT_EQ(load_error(f), KD_SAVE_ERR_DAMAGED) << c.what;
    }
}

// ------------------------------------------------------------ saving near a foe

// Only an aware foe the party can see keeps it from saving: one behind a
// wall, however near, does not.
TEST(SaveRefusal, CountsOnlyFoesThePartySees) {
    Scene s = make_scene();
    ASSERT_TRUE(s.g);
    Game *g = s.g.get();
    MapInstance *m = kd_game_map_at(g, KD_MAP_OVERWORLD);
    s.beast->pos = s.beast->prev = kd_pos_make(66, 62);
    s.beast->attitude = KD_ATT_HOSTILE;
    s.beast->flags |= KD_EF_AWARE;
    g->minutes = 12 * 60;
    kd_game_update_sight(g);
    ASSERT_TRUE(kd_game_sees(g, s.beast));
    EXPECT_STREQ(kd_save_refusal(g), "You cannot save with an enemy this close.");
    // A wall all round the beast: four tiles away, and out of sight.
    for (int y = 60; y <= 64; y++)
        for (int x = 64; x <= 68; x++)
            if (x == 64 || x == 68 || y == 60 || y == 64) kd_map_set_terrain(m, x, y, KD_T_CAVE_WALL);
    kd_game_update_sight(g);
    ASSERT_FALSE(kd_game_sees(g, s.beast));
    EXPECT_EQ(kd_save_refusal(g), nullptr);
}

// ------------------------------------------------------------ files under faults

struct Folder {
    std::string dir, path;
    Folder(const char *tag) {
        // Thousands of small saves: in memory where the system offers it.
        const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string tmpl = std::string(base) + "/kd_" + tag + "_XXXXXX";
        const char *d = mkdtemp(tmpl.data());
        dir = d ? d : "";
        path = dir + "/quick.kds";
    }
    ~Folder() {
        kd_disk_fault(0, 0, 0);
        if (!dir.empty()) kd_disk_remove_folder(dir.c_str());
    }
    std::string of(const char *ext) const { return path + ext; }
    bool has(const char *ext) const { return kd_disk_file_time(of(ext).c_str(), nullptr); }
    void put(const char *ext, const std::vector<uint8_t> &bytes) const {
        kd_disk_write_synced(of(ext).c_str(), bytes.data(), bytes.size());
    }
    std::vector<uint8_t> get(const char *ext) const {
        size_t len = 0;
        uint8_t *b = kd_disk_read(of(ext).c_str(), KD_SAVE_FILE_MAX, &len, nullptr);
        std::vector<uint8_t> v;
        if (b) v.assign(b, b + len);
        kd_disk_free(b);
        return v;
    }
    void clear() const {
        for (const char *ext : {"", ".bak", ".tmp", ".damaged"}) remove(of(ext).c_str());
    }
};

// Journeys told apart by their first chunk (the clock and the dice).
std::vector<uint8_t> game_chunk(const std::vector<uint8_t> &file) {
    KdChunkSpan spans[32];
    const KdChunkSpan *c = chunk_of(file, "GAME", spans);
    if (!c) return {};
    return std::vector<uint8_t>(file.begin() + (long)c->at, file.begin() + (long)(c->at + c->len));
}

// The journey a folder gives back: its number among those written, -1 when
// none loads (err says why), and the line the loaded game ends its log with.
int journey_loaded(const Folder &f, const std::vector<std::vector<uint8_t>> &journeys, std::string *line = nullptr,
                   std::string *why = nullptr) {
    char err[128] = "";
    GamePtr l(kd_save_read_file(f.path.c_str(), err, sizeof err));
    if (why) *why = err;
    if (!l) return -1;
    if (line) *line = last_line(l.get());
    std::vector<uint8_t> mine = game_chunk(save_bytes(l.get()));
    for (size_t i = 0; i < journeys.size(); i++)
        if (game_chunk(journeys[i]) == mine) return (int)i;
    return -2;
}

std::vector<std::vector<uint8_t>> four_journeys(std::vector<GamePtr> *games) {
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < 4; i++) {
        Scene s = make_scene();
        for (int k = 0; k < i * 3; k++) {
            Action a = kd_action(KD_V_PASS);
            kd_game_act(s.g.get(), &a);
        }
        out.push_back(save_bytes(s.g.get()));
        games->push_back(std::move(s.g));
    }
    return out;
}

TEST(SaveFiles, TheLoaderTriesTheOtherCopiesAndSaysSo) {
    Folder f("fallback");
    std::vector<GamePtr> games;
    std::vector<std::vector<uint8_t>> j = four_journeys(&games);
    std::vector<uint8_t> spoiled = j[1];
    spoiled[spoiled.size() / 2] ^= 0xff;
    spoiled.resize(spoiled.size() - 3);
    std::vector<uint8_t> damaged = j[1];
    damaged[8] = 0;  // version 0
    const struct {
        const char *what;
        std::vector<uint8_t> main, tmp, bak;  // empty: no such file
        int journey;
        const char *line;
    } cases[] = {
        {"a whole save", j[1], {}, j[0], 1, nullptr},
        {"a save cut short", spoiled, {}, j[0], 0, "The save could not be read; its backup copy was read instead."},
        {"a damaged save", damaged, {}, j[0], 0, "The save could not be read; its backup copy was read instead."},
        {"an empty save", {0}, {}, j[0], 0, "The save could not be read; its backup copy was read instead."},
        {"no save", {}, {}, j[0], 0, "The save was missing; its backup copy was read instead."},
        {"cut off between the renames", {}, j[2], j[0], 2, "The last save was cut off before it was done; it was recovered whole."},
        {"only a cut-off save", {}, j[2], {}, 2, "The last save was cut off before it was done; it was recovered whole."},
        {"a half-written temporary file", {}, spoiled, j[0], 0, "The save was missing; its backup copy was read instead."},
    };
    for (const auto &c : cases) {
        f.clear();
        if (!c.main.empty()) {
            if (c.main.size() == 1) f.put("", {});
            else f.put("", c.main);
        }
        if (!c.tmp.empty()) f.put(".tmp", c.tmp);
        if (!c.bak.empty()) f.put(".bak", c.bak);
        std::string line, why;
        EXPECT_EQ(journey_loaded(f, j, &line, &why), c.journey) << c.what << ": " << why;
        if (c.line) {
            EXPECT_EQ(line, c.line) << c.what;
        }
    }
    // Nothing whole anywhere: the main file's own trouble is told.
    f.clear();
    f.put("", damaged);
    f.put(".bak", spoiled);
    std::string why;
    EXPECT_EQ(journey_loaded(f, j, nullptr, &why), -1);
    EXPECT_EQ(why, KD_SAVE_ERR_DAMAGED);
}

TEST(SaveFiles, ADamagedSaveIsKeptAsideAndTheBackupStays) {
    Folder f("damaged");
    std::vector<GamePtr> games;
    std::vector<std::vector<uint8_t>> j = four_journeys(&games);
    std::vector<uint8_t> damaged = j[1];
    damaged[8] = 0;
    f.put("", damaged);
    f.put(".bak", j[0]);
    char err[128] = "";
    ASSERT_TRUE(kd_save_write_file(games[2].get(), f.path.c_str(), err, sizeof err)) << err;
    EXPECT_EQ(f.get(""), j[2]);
    EXPECT_EQ(f.get(".bak"), j[0]);
    EXPECT_EQ(f.get(".damaged"), damaged);
    EXPECT_FALSE(f.has(".tmp"));
    // The next save moves the whole one into the backup place, as always.
    ASSERT_TRUE(kd_save_write_file(games[3].get(), f.path.c_str(), err, sizeof err)) << err;
    EXPECT_EQ(f.get(""), j[3]);
    EXPECT_EQ(f.get(".bak"), j[2]);
}

TEST(SaveFiles, AFailedSaveNeverRemovesTheLastWholeCopy) {
    Folder f("lastcopy");
    std::vector<GamePtr> games;
    std::vector<std::vector<uint8_t>> j = four_journeys(&games);
    // Only the backup is there, and every step of the save fails in turn.
    for (int step = 1; step <= 4; step++) {
        f.clear();
        f.put(".bak", j[0]);
        kd_disk_fault(step, KD_FAULT_FAIL, EIO);
        char err[128] = "";
        bool saved = kd_save_write_file(games[1].get(), f.path.c_str(), err, sizeof err);
        int steps = kd_disk_fault_steps();
        kd_disk_fault(0, 0, 0);
        if (steps < step) break;  // every step has been tried
        EXPECT_FALSE(saved) << step;
        EXPECT_EQ(journey_loaded(f, j), 0) << step;
    }
}

TEST(SaveFiles, EveryFailureToSaveSaysWhy) {
    Folder f("why");
    std::vector<GamePtr> games;
    four_journeys(&games);
    Game *g = games[0].get();
    char err[128] = "";
    const struct {
        const char *what;
        int err;
        const char *said;
    } faults[] = {
        {"a full disk", ENOSPC, KD_SAVE_ERR_DISK_FULL},
        {"a read-only folder", EACCES, KD_SAVE_ERR_READ_ONLY},
        {"a read-only disk", EROFS, KD_SAVE_ERR_READ_ONLY},
        {"an error of the device", EIO, KD_SAVE_ERR_WRITE},
    };
    for (const auto &c : faults) {
        kd_disk_fault(1, KD_FAULT_FAIL, c.err);
        EXPECT_FALSE(kd_save_write_file(g, f.path.c_str(), err, sizeof err)) << c.what;
        kd_disk_fault(0, 0, 0);
        EXPECT_STREQ(err, c.said) << c.what;
        EXPECT_FALSE(f.has(".tmp")) << c.what;
    }
    // A real read-only folder, where the run may not write anywhere it likes.
    if (geteuid() != 0 && chmod(f.dir.c_str(), 0555) == 0) {
        EXPECT_FALSE(kd_save_write_file(g, f.path.c_str(), err, sizeof err));
        EXPECT_STREQ(err, KD_SAVE_ERR_READ_ONLY);
        chmod(f.dir.c_str(), 0755);
    }
    // A file where the folder should be.
    std::string file = f.dir + "/letter";
    kd_disk_write_synced(file.c_str(), "x", 1);
    EXPECT_FALSE(kd_save_write_file(g, (file + "/quick.kds").c_str(), err, sizeof err));
    EXPECT_STREQ(err, KD_SAVE_ERR_NOT_FOLDER);
    EXPECT_FALSE(kd_save_write_file(g, (file + "/deeper/quick.kds").c_str(), err, sizeof err));
    EXPECT_STREQ(err, KD_SAVE_ERR_NOT_FOLDER);
    // A folder not made yet is made, with the folders above it.
    std::string fresh = f.dir + "/new/saves/quick.kds";
    EXPECT_TRUE(kd_save_write_file(g, fresh.c_str(), err, sizeof err)) << err;
    EXPECT_TRUE(kd_disk_file_time(fresh.c_str(), nullptr));
    // From the game: the reason follows "Not saved:".
    kd_disk_fault(1, KD_FAULT_FAIL, ENOSPC);
    EXPECT_FALSE(kd_save_slot(g, f.path.c_str(), 1));
    kd_disk_fault(0, 0, 0);
    EXPECT_EQ(last_line(g), std::string("Not saved: ") + KD_SAVE_ERR_DISK_FULL);
}

// Two saves in a row, each failed or killed at any one of its steps (writing
// the temporary file, each rename, each removal), from every state a folder
// can be left in: after each, the folder gives back a whole journey, never
// one older than the last save reported done, and a third save then goes
// through cleanly.
TEST(SaveFiles, KillsAtEveryStepTwiceInARowNeverLoseAJourney) {
    Folder f("kills");
    ASSERT_FALSE(f.dir.empty());
    std::vector<GamePtr> games;
    std::vector<std::vector<uint8_t>> j = four_journeys(&games);
    std::vector<uint8_t> damaged = j[0];
    damaged[8] = 0;
    std::vector<uint8_t> cut(j[0].begin(), j[0].begin() + (long)(j[0].size() / 2));
    const struct {
        const char *what;
        std::vector<uint8_t> main, tmp, bak;
    } starts[] = {
        {"a save", j[0], {}, {}},
        {"a save and its backup", j[0], {}, damaged},
        {"a damaged save and a whole backup", damaged, {}, j[0]},
        {"a backup alone", {}, {}, j[0]},
        {"a cut-off save and a spoiled backup", {}, j[0], cut},
        {"a cut-off save alone", {}, j[0], {}},
        {"a half-written temporary file and a save", j[0], cut, {}},
    };
    struct Fault {
        int at, mode;
    };
    auto setup = [&](const auto &st) {
        f.clear();
        if (!st.main.empty()) f.put("", st.main);
        if (!st.tmp.empty()) f.put(".tmp", st.tmp);
        if (!st.bak.empty()) f.put(".bak", st.bak);
    };
    // Runs one save under a fault; the steps it took; whether it said "saved".
    auto save = [&](int journey, Fault fl, bool *saved) {
        kd_disk_fault(fl.at, fl.mode, EIO);
        char err[128] = "";
        *saved = kd_save_write_file(games[(size_t)journey].get(), f.path.c_str(), err, sizeof err);
        int steps = kd_disk_fault_steps();
        kd_disk_fault(0, 0, 0);
        return steps;
    };
    // The faults to try for a save from the folder as it stands: none, and
    // each mode at each of its steps.
    auto faults_for = [&](int journey) {
        std::vector<Fault> out = {{0, 0}};
        bool saved;
        // Count the steps of a clean save without changing the folder.
        std::vector<std::vector<uint8_t>> keep = {f.get(""), f.get(".tmp"), f.get(".bak"), f.get(".damaged")};
        bool had[4] = {f.has(""), f.has(".tmp"), f.has(".bak"), f.has(".damaged")};
        int steps = save(journey, {1000, KD_FAULT_FAIL}, &saved);
        f.clear();
        const char *ext[4] = {"", ".tmp", ".bak", ".damaged"};
        for (int i = 0; i < 4; i++)
            if (had[i]) f.put(ext[i], keep[(size_t)i]);
        for (int k = 1; k <= steps + 1; k++) {
            out.push_back({k, KD_FAULT_FAIL});
            out.push_back({k, KD_FAULT_KILL});
        }
        return out;
    };
    int orders = 0, loadable = 0, lost = 0;
    for (const auto &st : starts) {
        setup(st);
        bool start_whole = journey_loaded(f, j) >= 0;
        std::vector<Fault> first = faults_for(1);
        for (Fault a : first) {
            setup(st);
            bool saved1 = false;
            save(1, a, &saved1);
            int after1 = journey_loaded(f, j);
            bool whole1 = after1 >= 0;
            std::string where1 = std::string(st.what) + " / " + std::to_string(a.at) + ":" + std::to_string(a.mode);
            if (start_whole) {
                EXPECT_GE(after1, 0) << where1;
            }
            if (saved1) {
                EXPECT_EQ(after1, 1) << where1;
            }
            // The folder as the first fault left it, kept to start each second save from.
            std::vector<std::vector<uint8_t>> keep = {f.get(""), f.get(".tmp"), f.get(".bak"), f.get(".damaged")};
            bool had[4] = {f.has(""), f.has(".tmp"), f.has(".bak"), f.has(".damaged")};
            const char *ext[4] = {"", ".tmp", ".bak", ".damaged"};
            auto restore = [&] {
                f.clear();
                for (int i = 0; i < 4; i++)
                    if (had[i]) f.put(ext[i], keep[(size_t)i]);
            };
            std::vector<Fault> second = faults_for(2);
            for (Fault b : second) {
                restore();
                bool saved2 = false;
                save(2, b, &saved2);
                int after2 = journey_loaded(f, j);
                orders++;
                if (after2 >= 0) loadable++;
                if ((start_whole || whole1) && after2 < 0) lost++;
                std::string where = std::string(st.what) + " / " + std::to_string(a.at) + ":" +
                                    std::to_string(a.mode) + " / " + std::to_string(b.at) + ":" +
                                    std::to_string(b.mode);
                if (start_whole || whole1) {
                    EXPECT_GE(after2, 0) << where;
                }
                if (saved2) {
                    EXPECT_EQ(after2, 2) << where;
                } else if (saved1) {
                    EXPECT_TRUE(after2 == 1 || after2 == 2) << where;
                }
                // And a clean save after all that.
                bool saved3 = false;
                save(3, {0, 0}, &saved3);
                EXPECT_TRUE(saved3) << where;
                EXPECT_EQ(journey_loaded(f, j), 3) << where;
                EXPECT_FALSE(f.has(".tmp")) << where;
            }
        }
    }
    printf("[ kills    ] %d orders of two faulted saves, %d left a loadable journey, %d lost one\n", orders,
           loadable, lost);
    EXPECT_GT(orders, 200);
    EXPECT_EQ(lost, 0);
}

}  // namespace

namespace {

// ------------------------------------------------------------ mutated files

// Saves spoiled at random the ways a disk or a meddler spoils them: bits
// flipped, bytes and numbers overwritten inside a chunk, chunk lengths
// changed, chunks dropped, doubled or swapped, the file cut short. Each one
// is refused with one of the player's messages, or loads a game that keeps
// every invariant and saves again to bytes that load to the same bytes.
// KD_SAVE_MUTANTS sets how many (400 by default).
TEST(SaveReader, MutatedFilesAreRefusedOrLoadWhole) {
    Scene s = make_scene();
    ASSERT_TRUE(s.g);
    Game *g = s.g.get();
    kd_heard_add(g, KD_N_WEN, "the Dens", "dens");
    g->ground[0] = GroundStack{};
    kd_game_toggle_combat(g);
    std::vector<uint8_t> file = save_bytes(g);
    KdChunkSpan spans[32];
    int chunks = kd_save_chunks(file.data(), file.size(), spans, 32);
    ASSERT_EQ(chunks, 10);
    const char *env = getenv("KD_SAVE_MUTANTS");
    int total = env ? atoi(env) : 400;
    const char *known[] = {KD_SAVE_ERR_NOT_SAVE, KD_SAVE_ERR_NEWER,      KD_SAVE_ERR_MEMORY,
                           KD_SAVE_ERR_CUT_SHORT, KD_SAVE_ERR_DAMAGED, KD_SAVE_ERR_INCOMPLETE,
                           KD_SAVE_ERR_NO_PARTY};
    KdRng rng;
    kd_rng_seed(&rng, 2799);
    int loaded = 0, refused = 0;
    for (int n = 0; n < total; n++) {
        std::vector<uint8_t> f = file;
        const KdChunkSpan &c = spans[kd_rng_range(&rng, 0, chunks - 1)];
        size_t in_chunk = c.at + (size_t)kd_rng_range(&rng, 0, (int)(c.len > 0 ? c.len - 1 : 0));
        int how = kd_rng_range(&rng, 0, 7);
        switch (how) {
        case 0:  // a bit anywhere
            f[(size_t)kd_rng_range(&rng, 0, (int)f.size() - 1)] ^= (uint8_t)(1u << kd_rng_range(&rng, 0, 7));
            break;
        case 1:  // a bit in a chunk (the maps would take most of them otherwise)
            f[in_chunk] ^= (uint8_t)(1u << kd_rng_range(&rng, 0, 7));
            break;
        case 2: {  // a byte or a number in a chunk set to an edge
            static const uint32_t edges[] = {0, 1, 0x7f, 0x80, 0xff, 0xffff, 0x8000, 0xffffffffu, 0x7fffffff};
            uint32_t v = edges[kd_rng_range(&rng, 0, 8)];
            int width = 1 << kd_rng_range(&rng, 0, 2);
            for (int i = 0; i < width && in_chunk + (size_t)i < f.size(); i++) f[in_chunk + (size_t)i] = (uint8_t)(v >> (8 * i));
            break;
        }
        case 3:  // a chunk's length
            f[c.at - 4 + (size_t)kd_rng_range(&rng, 0, 3)] ^= (uint8_t)kd_rng_range(&rng, 1, 255);
            break;
        case 4:  // cut short
            f.resize((size_t)kd_rng_range(&rng, 0, (int)f.size() - 1));
            break;
        case 5: {  // a chunk dropped
            f.erase(f.begin() + (long)c.at - 8, f.begin() + (long)(c.at + c.len));
            break;
        }
        case 6: {  // a chunk doubled, at the end
            std::vector<uint8_t> copy(f.begin() + (long)c.at - 8, f.begin() + (long)(c.at + c.len));
            f.insert(f.end(), copy.begin(), copy.end());
            break;
        }
        default: {  // a random byte in a chunk
            f[in_chunk] = (uint8_t)kd_rng_range(&rng, 0, 255);
            break;
        }
        }
        char err[128] = "";
        GamePtr l(kd_save_from_buf(f.data(), f.size(), err, sizeof err));
        if (!l) {
            refused++;
            bool ok = false;
            for (const char *k : known) ok = ok || !strcmp(err, k);
            EXPECT_TRUE(ok) << n << ": " << err;
            continue;
        }
        loaded++;
        EXPECT_EQ(kd_soak_invariants(l.get(), nullptr, nullptr), 0) << n << " (" << how << ")";
        std::vector<uint8_t> once = save_bytes(l.get());
        GamePtr again(kd_save_from_buf(once.data(), once.size(), err, sizeof err));
        ASSERT_TRUE(again) << n << " (" << how << "): " << err;
        EXPECT_EQ(save_bytes(again.get()), once) << n << " (" << how << ")";
    }
    printf("[ mutants  ] %d spoiled files: %d loaded whole, %d refused with the player's messages\n", total, loaded,
           refused);
    EXPECT_EQ(loaded + refused, total);
}

}  // namespace
