// The save reader's chunk headers: a header that names a format the game
// never wrote, or more statuses, equipment slots, pack places or maps than
// the game has, makes the file damaged, never a game half read.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "core/kd_game.h"
#include "persist/kd_save.h"
#include "rules/kd_newgame.h"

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

}  // namespace
