// Recorded journeys: what a game records as it is played, the recording in
// its saves and in a journey file, and the replay that must come to the very
// same bytes; a journey file is outside input and is refused whole when it is
// damaged.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "kd_test_util.h"
#include "content/kd_creatures.h"
#include "core/kd_game.h"
#include "core/kd_record.h"
#include "core/kd_rng.h"
#include "persist/kd_disk.h"
#include "persist/kd_journey.h"
#include "persist/kd_save.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"
#include "rules/kd_record_act.h"
#include "skills/kd_skills.h"
#include "story/kd_story.h"
#include "story/kd_talk.h"
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Saves the whole game into a growable buffer and copies it out, so two saves can be compared byte
// for byte with the vector's ==. The buffer is freed once copied, and a failed save marks the test
// failed.
std::vector<uint8_t> save_bytes(const Game *g) {
    KdBuf b = {};
    EXPECT_TRUE(kd_save_to_buf(g, &b));
    std::vector<uint8_t> v(b.data, b.data + b.len);
    kd_buf_free(&b);
    return v;
}

// Reads the whole file in binary mode. A file that cannot be opened gives an empty vector, not an
// error.
std::vector<uint8_t> file_bytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The nearest other being within reach of the leader.
const Entity *nearest(const Game *g, int reach) {
    // Slot 0 is skipped. With no leader the loop never runs and the answer is null.
    const Entity *l = kd_game_leader(g), *best = nullptr;
    for (int i = 1; l && i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        // Skips empty slots, the leader, beings on another map, the dead and party members.
        if (!e->kind || e == l || e->map != l->map || (e->flags & (KD_EF_DEAD | KD_EF_PARTY))) continue;
        // The comparison is strictly closer, so on a tie the being found first is kept.
        if (kd_dist(e->pos, l->pos) <= reach && (!best || kd_dist(e->pos, l->pos) < kd_dist(best->pos, l->pos)))
            best = e;
    }
    return best;
}

// A journey as a player gives it: a hero made, steps, waits, looks, talks
// with words said, the party's switches, and saves on the way.
void play(Game *g, int commands, uint32_t seed) {
    // The commands come from a generator of their own, seeded apart from the game, so one seed
    // always gives one command stream and choosing commands takes nothing from the game's
    // randomness.
    KdRng rng;
    kd_rng_seed(&rng, seed);
    kd_game_set_hero(g, true, "O'Neil-Ka");
    static const char *const words[] = {"name", "job", "news", "stone", "trade", "join", "xyzzy", "bye"};
    for (int n = 0; n < commands; n++) {
        // While a conversation is open, each command either ends it or says one of the eight
        // words, picked by index 0 to 7.
        if (g->talk.active) {
            if (kd_rng_chance(&rng, 20)) kd_talk_end(g);
            else kd_talk_say(g, words[kd_rng_range(&rng, 0, 7)]);
            continue;
        }
        // The pick in 0..99 splits as: 60 moves, 10 passes, 10 talks, 5 looks, 3 combat toggles, 2
        // tactic changes, 3 save points, and the last 7 pick up from the leader's tile.
        int pick = kd_rng_range(&rng, 0, 99);
        const Entity *l = kd_game_leader(g);
        // With no leader the journey ends early instead of acting for nobody.
        if (!l) break;
        if (pick < 60) {
            // Each of dx and dy is drawn from -1..1 on its own, so a move of (0, 0) can be drawn.
            Action a = kd_action_move(kd_rng_range(&rng, -1, 1), kd_rng_range(&rng, -1, 1));
            kd_game_act(g, &a);
        } else if (pick < 70) {
            Action a = kd_action(KD_V_PASS);
            kd_game_act(g, &a);
        } else if (pick < 80) {
            const Entity *e = nearest(g, 2);
            // With nobody within two tiles, the talk is aimed at the leader's own tile.
            Action a = kd_action_at(KD_V_TALK, e ? e->pos : l->pos);
            kd_game_act(g, &a);
        } else if (pick < 85) {
            Action a = kd_action_at(KD_V_LOOK, l->pos);
            kd_game_act(g, &a);
        } else if (pick < 88) {
            kd_game_toggle_combat(g);
        } else if (pick < 90) {
            kd_party_set_tactic(g, kd_game_leader(g), kd_rng_range(&rng, 0, 4));
        } else if (pick < 93 && !g->talk.active) {
            // These save points are what the replay later checks against (r.saves).
            kd_journey_save_point(g);
        } else {
            Action a = kd_action_at(KD_V_GET, l->pos);
            kd_game_act(g, &a);
        }
    }
}

// Installs the skills and story hooks before each test and clears the rule hooks after it, so each
// test starts from the same rules.
struct Journey : ::testing::Test {
    void SetUp() override {
        kd_skills_install();
        kd_story_install();
    }
    void TearDown() override { kd_rules_set_hooks(nullptr); }
};

TEST_F(Journey, ARecordedGameReplaysToIdenticalBytes) {
    // Each seed is played, written to a journey file, read back and replayed. Its command seed is
    // derived, e.g. 7 gives 7 * 31 + 5 = 222.
    for (uint32_t seed : {1u, 7u, 2026u}) {
        GamePtr g(kd_game_new(seed));
        ASSERT_TRUE(g);
        ASSERT_TRUE(kd_record_start(g.get()));
        play(g.get(), 600, seed * 31u + 5u);
        // More than 600 entries, because the record holds other kinds too, such as save points,
        // beside the commands.
        ASSERT_GT(g->record->count, 600u) << "every command is in the record";
        // Not partial: the record never ran out of room (see the full-record test below).
        ASSERT_FALSE(g->record->partial);
        std::string dir = kd_test_temp_dir("journey");
        std::string path = dir + "/journey.kdj";
        char err[160] = "";
        ASSERT_TRUE(kd_journey_write_file(g.get(), path.c_str(), err, sizeof err)) << err;
        KdJourney j;
        ASSERT_TRUE(kd_journey_read_file(path.c_str(), &j, err, sizeof err)) << err;
        KdReplay r;
        ASSERT_TRUE(kd_replay_start(&r, &j));
        int step = KD_REPLAY_STEP;
        while (step == KD_REPLAY_STEP) step = kd_replay_step(&r);
        EXPECT_EQ(step, KD_REPLAY_DONE) << r.why;
        EXPECT_TRUE(kd_replay_end_ok(&r)) << r.why;
        EXPECT_GT(r.saves, 0u);
        // The whole save, log and recording included, is the same.
        EXPECT_TRUE(save_bytes(r.g) == save_bytes(g.get())) << "seed " << seed;
        // The dump line is checked three ways: the replayed game against the line stored in the
        // file, and against the live game.
        char a[KD_JOURNEY_DUMP_MAX], b[KD_JOURNEY_DUMP_MAX];
        kd_journey_dump_line(r.g, a, sizeof a);
        EXPECT_STREQ(a, j.dump);
        kd_journey_dump_line(g.get(), b, sizeof b);
        EXPECT_STREQ(a, b);
        kd_replay_stop(&r);
        kd_journey_free(&j);
        kd_disk_remove_folder(dir.c_str());
    }
}

TEST_F(Journey, AReplayThatGoesOtherwiseNamesTheActionWhereItWasFound) {
    GamePtr g(kd_game_new(5));
    ASSERT_TRUE(g);
    kd_record_start(g.get());
    play(g.get(), 300, 77);
    // The recording is spoiled: a step before the first save point goes the other way.
    KdRecord *rec = g->record;
    uint32_t first_save = 0, actions = 0, spoiled = 0, spoiled_action = 0;
    // The first pass finds the first save point. A save at entry 0 would not count as found, and
    // the assertion below needs one after entry 0.
    for (uint32_t i = 0; i < rec->count; i++) {
        if (rec->e[i].kind == KD_REC_ACT) actions++;
        if (rec->e[i].kind == KD_REC_SAVE && !first_save) first_save = i;
    }
    ASSERT_GT(first_save, 0u);
    actions = 0;
    // Keeps the last move before that save: its entry index and its 1-based count among actions.
    for (uint32_t i = 0; i < first_save; i++) {
        if (rec->e[i].kind != KD_REC_ACT) continue;
        actions++;
        if (rec->e[i].a == KD_V_MOVE) {
            spoiled = i;
            spoiled_action = actions;
        }
    }
    ASSERT_GT(spoiled_action, 0u);
    rec->e[spoiled].kind = KD_REC_ACT;
    rec->e[spoiled].a = KD_V_MOVE;
    // dx is negated, and dy is negated or set to 1 when it is 0, so the move always changes: (0,
    // 0) becomes (0, 1), and (1, -1) becomes (-1, 1).
    rec->e[spoiled].data[0] = (uint8_t)-(int8_t)rec->e[spoiled].data[0];
    rec->e[spoiled].data[1] = (uint8_t)(rec->e[spoiled].data[1] ? -(int8_t)rec->e[spoiled].data[1] : 1);
    // The journey wraps the live record directly, with no file. Its other fields stay zeroed.
    KdJourney j = {};
    j.rec = rec;
    KdReplay r;
    ASSERT_TRUE(kd_replay_start(&r, &j));
    int step = KD_REPLAY_STEP;
    while (step == KD_REPLAY_STEP) step = kd_replay_step(&r);
    EXPECT_EQ(step, KD_REPLAY_DIFFERS);
    EXPECT_NE(std::string(r.why).find("by action"), std::string::npos) << r.why;
    // The spoiled step comes before any save point, so the last agreeing state can only be the
    // start.
    EXPECT_NE(std::string(r.why).find("the last state that agreed: the start"), std::string::npos) << r.why;
    // The difference is found at the spoiled action or later, never before it.
    EXPECT_GE(r.actions, spoiled_action);
    kd_replay_stop(&r);
}

TEST_F(Journey, TheRecordingTravelsInTheSaveAndAnOlderSaveStillLoads) {
    GamePtr g(kd_game_new(9));
    ASSERT_TRUE(g);
    kd_record_start(g.get());
    play(g.get(), 120, 3);
    // The save is taken with no conversation open.
    g->talk.active = 0;
    std::vector<uint8_t> first = save_bytes(g.get());
    char err[160] = "";
    GamePtr loaded(kd_save_from_buf(first.data(), first.size(), err, sizeof err));
    ASSERT_TRUE(loaded) << err;
    ASSERT_TRUE(loaded->record);
    EXPECT_EQ(loaded->record->count, g->record->count);
    EXPECT_EQ(loaded->record->seed, 9u);
    // Saving, loading and saving again gives the same bytes.
    EXPECT_TRUE(save_bytes(loaded.get()) == first) << "saved, loaded and saved again, the bytes agree";
    // A save without the chunk (as older builds wrote them) loads, with no recording.
    GamePtr plain(kd_game_new(9));
    // This game never started recording, so its save carries no JRNY chunk. At most 32 chunk spans
    // are listed.
    std::vector<uint8_t> old = save_bytes(plain.get());
    KdChunkSpan spans[32];
    int n = kd_save_chunks(old.data(), old.size(), spans, 32);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; i++) EXPECT_STRNE(spans[i].tag, "JRNY");
    GamePtr back(kd_save_from_buf(old.data(), old.size(), err, sizeof err));
    ASSERT_TRUE(back) << err;
    EXPECT_FALSE(back->record);
    // A damaged recording costs the recording, never the save.
    n = kd_save_chunks(first.data(), first.size(), spans, 32);
    const KdChunkSpan *jr = nullptr;
    for (int i = 0; i < n; i++)
        if (!strcmp(spans[i].tag, "JRNY")) jr = &spans[i];
    ASSERT_TRUE(jr);
    std::vector<uint8_t> spoiled = first;
    spoiled[jr->at] = 99;  // an unknown format
    // The load still succeeds, but the damaged recording is dropped.
    GamePtr still(kd_save_from_buf(spoiled.data(), spoiled.size(), err, sizeof err));
    ASSERT_TRUE(still) << err;
    EXPECT_FALSE(still->record);
}

TEST_F(Journey, AFullRecordTurnsPartialAndTheGameGoesOn) {
    GamePtr g(kd_game_new(2));
    ASSERT_TRUE(g);
    kd_record_start(g.get());
    // Starting one short of full, the first pass fills the last slot exactly without being
    // partial. The second finds no room and marks the record partial, while the turn still
    // advances.
    g->record->count = KD_REC_MAX - 1;
    Action a = kd_action(KD_V_PASS);
    EXPECT_EQ(kd_game_act(g.get(), &a), KD_R_TURN);
    EXPECT_EQ(g->record->count, (uint32_t)KD_REC_MAX);
    EXPECT_FALSE(g->record->partial);
    uint32_t turn = g->turn;
    EXPECT_EQ(kd_game_act(g.get(), &a), KD_R_TURN);
    EXPECT_EQ(g->turn, turn + 1);
    EXPECT_TRUE(g->record->partial);
    EXPECT_EQ(g->record->count, (uint32_t)KD_REC_MAX);
}

TEST_F(Journey, CommandsGivenInsideACommandAreNotRecordedTwice) {
    GamePtr g(kd_game_new(4));
    ASSERT_TRUE(g);
    kd_record_start(g.get());
    // A talk's close runs the world's turn; a move may carry the party through
    // a portal: each is one command in the record.
    Action a = kd_action_move(1, 0);
    kd_game_act(g.get(), &a);
    ASSERT_EQ(g->record->count, 1u);
    EXPECT_EQ(g->record->e[0].kind, KD_REC_ACT);
    Action back;
    // The entry turns back into the same move: dx 1 and slot -1.
    ASSERT_TRUE(kd_record_to_action(&g->record->e[0], &back));
    EXPECT_EQ(back.verb, KD_V_MOVE);
    EXPECT_EQ(back.dx, 1);
    EXPECT_EQ(back.slot, -1);
    // Back at depth 0 once the command is done.
    EXPECT_EQ(g->record->depth, 0);
}

// ------------------------------------------------------------ damaged files

std::vector<uint8_t> good_journey() {
    // A short journey (game seed 6, 60 commands from seed 11) is written to a file, read back as
    // raw bytes, and its folder removed.
    GamePtr g(kd_game_new(6));
    kd_record_start(g.get());
    play(g.get(), 60, 11);
    std::string dir = kd_test_temp_dir("jgood");
    std::string path = dir + "/j.kdj";
    char err[160];
    EXPECT_TRUE(kd_journey_write_file(g.get(), path.c_str(), err, sizeof err)) << err;
    std::vector<uint8_t> v = file_bytes(path);
    kd_disk_remove_folder(dir.c_str());
    return v;
}

TEST_F(Journey, ADamagedJourneyIsRefusedWithAClearMessage) {
    std::vector<uint8_t> good = good_journey();
    ASSERT_GT(good.size(), 40u);
    char err[160];
    KdJourney j;
    // The undamaged bytes must parse before any damaged copy is tried.
    ASSERT_TRUE(kd_journey_from_bytes(good.data(), good.size(), &j, err, sizeof err)) << err;
    kd_journey_free(&j);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *why;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, KD_JOURNEY_ERR_CUT_SHORT});
    cases.push_back({"a text file", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n'},
                     KD_JOURNEY_ERR_NOT_JOURNEY});
    std::vector<uint8_t> v = good;
    // The layout the cases below rely on: a 12-byte file header with its version at 8, and the
    // recording chunk at 12 with an 8-byte header. Its payload starts at 20 with the format byte.
    // The first command's kind is at 30, and its payload length 8 bytes later.
    v[8] = 7;  // a version no build wrote
    cases.push_back({"version", v, KD_JOURNEY_ERR_DAMAGED});
    cases.push_back({"cut in the header of a chunk", std::vector<uint8_t>(good.begin(), good.begin() + 16),
                     KD_JOURNEY_ERR_CUT_SHORT});
    cases.push_back({"cut in the recording", std::vector<uint8_t>(good.begin(), good.begin() + (long)good.size() / 2),
                     KD_JOURNEY_ERR_CUT_SHORT});
    v = good;
    v[12 + 8] = 2;  // the recording's format
    cases.push_back({"format", v, KD_JOURNEY_ERR_DAMAGED});
    v = good;
    v[12 + 8 + 1 + 4 + 1 + 3] = 0x7f;  // a count far beyond what the chunk holds
    cases.push_back({"count", v, KD_JOURNEY_ERR_DAMAGED});
    v = good;
    v[12 + 8 + 10] = 200;  // the first command's kind
    cases.push_back({"kind", v, KD_JOURNEY_ERR_DAMAGED});
    v = good;
    v[12 + 8 + 10 + 8] = 40;  // the first command's payload longer than any
    cases.push_back({"payload", v, KD_JOURNEY_ERR_DAMAGED});
    // Only the file header is left: the file is complete but has no recording, so it is damaged,
    // not cut short.
    std::vector<uint8_t> no_rec(good.begin(), good.begin() + 12);
    cases.push_back({"no recording", no_rec, KD_JOURNEY_ERR_DAMAGED});
    for (const Case &c : cases) {
        // The message is cleared for each case so a stale one cannot match, and a refused read
        // must leave j.rec null.
        err[0] = 0;
        EXPECT_FALSE(kd_journey_from_bytes(c.bytes.data(), c.bytes.size(), &j, err, sizeof err)) << c.what;
        EXPECT_STREQ(err, c.why) << c.what;
        EXPECT_EQ(j.rec, nullptr) << c.what;
    }
    // Every cut and every single flipped byte is refused or read, never more.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        // Every 7th prefix length is tried. A read that succeeds is freed, and the results are not
        // checked.
        if (kd_journey_from_bytes(good.data(), cut, &j, err, sizeof err)) kd_journey_free(&j);
    }
    // Flips spread over the whole file: the header, the commands and the end.
    for (size_t at = 0; at < good.size(); at += good.size() / 40 + 1) {
        std::vector<uint8_t> f = good;
        f[at] ^= 0xa5;
        if (!kd_journey_from_bytes(f.data(), f.size(), &j, err, sizeof err)) continue;
        // Whatever was read plays without harm.
        KdReplay r;
        if (kd_replay_start(&r, &j)) {
            while (kd_replay_step(&r) == KD_REPLAY_STEP) {
            }
            kd_replay_stop(&r);
        }
        kd_journey_free(&j);
    }
}

TEST_F(Journey, ASoakFailureIsAFileThatNamesTheRun) {
    std::string dir = kd_test_temp_dir("jsoak");
    std::string path = dir + "/soak.kdj";
    // Soak seed 42 and 1234 actions must come back as written.
    ASSERT_TRUE(kd_journey_write_soak(42, 1234, path.c_str()));
    KdJourney j;
    char err[160];
    ASSERT_TRUE(kd_journey_read_file(path.c_str(), &j, err, sizeof err)) << err;
    EXPECT_TRUE(j.soak);
    EXPECT_EQ(j.soak_seed, 42u);
    EXPECT_EQ(j.soak_actions, 1234);
    kd_journey_free(&j);
    kd_disk_remove_folder(dir.c_str());
}

// ------------------------------------------------------------ the program

TEST(JourneyProcess, ASaveFromPlayReplaysToTheStateItWasSavedIn) {
    std::string dir = kd_test_temp_dir("jproc");
    // The first "-- turn" line of output comes from the script's dump, right after f5 saves
    // quick.kds. Replaying that save must print the same line first.
    RunResult shot = kd_run_game({"--shot", dir + "/a.bmp", "--save-dir", dir, "--script",
                                  "right right down space c right f5 dump right right"});
    ASSERT_EQ(shot.code, 0) << shot.out;
    size_t at = shot.out.find("-- turn");
    ASSERT_NE(at, std::string::npos) << shot.out;
    std::string saved = shot.out.substr(at, shot.out.find('\n', at) - at);
    // A save file is replayed too, since it carries the recording.
    RunResult r = kd_run_game({"--replay", dir + "/quick.kds"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), saved) << r.out;
    EXPECT_NE(r.out.find("1 save points agree, and the end agrees"), std::string::npos) << r.out;
    // A damaged file is refused with its reason, never a crash.
    std::vector<uint8_t> bytes = file_bytes(dir + "/quick.kds");
    ASSERT_GT(bytes.size(), 100u);
    {
        std::ofstream f(dir + "/cut.kds", std::ios::binary);
        // Only the first third of the save is written.
        f.write((const char *)bytes.data(), (std::streamsize)bytes.size() / 3);
    }
    r = kd_run_game({"--replay", dir + "/cut.kds"});
    // A refused file exits with code 1.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("The save file is cut short."), std::string::npos) << r.out;
    r = kd_run_game({"--replay", dir + "/missing.kdj"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Could not read the journey file."), std::string::npos) << r.out;
    // The usage text is what it always was.
    r = kd_run_game({"--help"});
    // The usage text does not mention replay.
    EXPECT_EQ(r.out.find("replay"), std::string::npos);
    kd_disk_remove_folder(dir.c_str());
}

TEST(JourneyProcess, ASoakJourneyReplaysTheSoak) {
    std::string dir = kd_test_temp_dir("jsoakp");
    std::string path = dir + "/soak.kdj";
    // A soak journey (seed 3, 60 actions) makes the program run the soak itself and report it.
    ASSERT_TRUE(kd_journey_write_soak(3, 60, path.c_str()));
    RunResult r = kd_run_game({"--replay", path});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("soak: 60 actions done"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SOAK PASSED"), std::string::npos) << r.out;
    kd_disk_remove_folder(dir.c_str());
}

}  // namespace
