// The save reader's chunk headers: a header that names a format the game
// never wrote, or more statuses, equipment slots, pack places or maps than
// the game has, makes the file damaged, never a game half read; and a party
// as large as a party may be goes through the file whole.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "content/kd_creatures.h"
#include "content/kd_people.h"
#include "persist/kd_save.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"

namespace {

struct Edit {
    const char *what;
    const char *tag;
    size_t at;  // byte of the chunk's payload
    int add;    // added to that byte
};

TEST(ChunkHeaders, ACountBeyondTheGameIsDamage) {
    Game *g = kd_game_new(29);
    ASSERT_NE(g, nullptr);
    KdBuf buf = {};
    ASSERT_TRUE(kd_save_to_buf(g, &buf));
    const Edit edits[] = {
        {"the unchanged file", "ENTS", 2, 0},
        {"a newer format of the beings", "ENTS", 2, 1},
        {"an older format of the beings", "ENTS", 2, -1},
        {"a status more than the game has", "ENTS", 3, 1},
        {"an equipment slot more", "ENTS", 4, 1},
        {"a pack place more", "ENTS", 5, 1},
        {"a map more than the world", "MAPS", 0, 1},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.what);
        std::basic_string<uint8_t> bytes(buf.data, buf.len);
        KdChunkSpan spans[16];
        int n = kd_save_chunks(bytes.data(), bytes.size(), spans, 16);
        ASSERT_GT(n, 0);
        const KdChunkSpan *s = nullptr;
        for (int i = 0; i < n; i++)
            if (!strcmp(spans[i].tag, e.tag)) s = &spans[i];
        ASSERT_NE(s, nullptr);
        ASSERT_LT(e.at, s->len);
        bytes[s->at + e.at] = (uint8_t)(bytes[s->at + e.at] + e.add);
        char err[200] = "";
        Game *back = kd_save_from_buf(bytes.data(), bytes.size(), err, sizeof err);
        if (e.add == 0) {
            EXPECT_NE(back, nullptr) << err;
        } else {
            EXPECT_EQ(back, nullptr);
            EXPECT_STREQ(err, KD_SAVE_ERR_DAMAGED);
        }
        if (back) kd_game_free(back);
    }
    kd_buf_free(&buf);
    kd_game_free(g);
}

// The longest line the log holds comes back whole, not refused as damage.
TEST(ChunkHeaders, TheLongestLogLineComesBack) {
    Game *g = kd_game_new(37);
    ASSERT_NE(g, nullptr);
    std::string longest(KD_LOG_TEXT + 40, 'a');
    kd_log_text(g, KD_LK_PLAIN, longest.c_str());
    std::string kept = kd_log_line(g, 0)->text;
    ASSERT_EQ(kept.size(), (size_t)KD_LOG_TEXT - 1);
    KdBuf buf = {};
    ASSERT_TRUE(kd_save_to_buf(g, &buf));
    char err[200] = "";
    Game *back = kd_save_from_buf(buf.data, buf.len, err, sizeof err);
    ASSERT_NE(back, nullptr) << err;
    EXPECT_EQ(std::string(kd_log_line(back, 0)->text), kept);
    kd_game_free(back);
    kd_buf_free(&buf);
    kd_game_free(g);
}

struct FullParty : OpenField {
    FullParty() : OpenField(31) {}
};

TEST_F(FullParty, SixTravelThroughTheSaveAndNoSeventhJoins) {
    const int people[] = {KD_N_WEN, KD_N_PELL, KD_N_MIRU, KD_N_TAVI, KD_N_KIRI};
    int x = 31;
    for (int npc : people) {
        Entity *e = person(npc, x++, 31);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(kd_party_join(g.get(), id(e)));
    }
    ASSERT_EQ(g->party.count, KD_MAX_PARTY);
    // A beast that would follow is turned away, and the log says so.
    Entity *b = beast(KD_C_DIRE_WOLF, 33, 33);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(kd_party_join(g.get(), id(b)));
    EXPECT_STREQ(kd_log_line(g.get(), 0)->text, "Your party is full: that one cannot join.");
    KdBuf buf = {};
    ASSERT_TRUE(kd_save_to_buf(g.get(), &buf));
    char err[200] = "";
    Game *back = kd_save_from_buf(buf.data, buf.len, err, sizeof err);
    ASSERT_NE(back, nullptr) << err;
    EXPECT_EQ(back->party.count, KD_MAX_PARTY);
    for (int i = 0; i < KD_MAX_PARTY; i++) EXPECT_EQ(back->party.member[i], g->party.member[i]);
    kd_game_free(back);
    kd_buf_free(&buf);
}

}  // namespace
