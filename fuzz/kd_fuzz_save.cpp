// The save reader under libFuzzer: whatever the bytes, the reader either
// refuses them with one of the player's messages or gives back a game that
// keeps every invariant the soak run checks, saves again, and loads from that
// save to the very same bytes. Anything else stops the run with the input kept.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "core/kd_game.h"
#include "persist/kd_save.h"
#include "verify/kd_soak.h"

namespace {

const char *const *messages() {
    static const char *const all[] = {
        KD_SAVE_ERR_NOT_SAVE, KD_SAVE_ERR_NEWER,      KD_SAVE_ERR_MEMORY,   KD_SAVE_ERR_CUT_SHORT,
        KD_SAVE_ERR_DAMAGED,  KD_SAVE_ERR_INCOMPLETE, KD_SAVE_ERR_NO_PARTY, nullptr,
    };
    return all;
}

[[noreturn]] void fail(const char *what, const char *detail) {
    fprintf(stderr, "save fuzz: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    abort();
}

void report(const char *msg, int a, int b, void *) { fprintf(stderr, "  invariant: %s (%d, %d)\n", msg, a, b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char err[128] = "";
    Game *g = kd_save_from_buf(data, size, err, sizeof err);
    if (!g) {
        for (const char *const *m = messages(); *m; m++)
            if (!strcmp(err, *m)) return 0;
        fail("refused without one of the messages", err);
    }
    if (kd_soak_invariants(g, report, nullptr) != 0) fail("a loaded game breaks the invariants", nullptr);
    KdBuf once = {}, twice = {};
    if (!kd_save_to_buf(g, &once)) fail("a loaded game does not save", nullptr);
    Game *again = kd_save_from_buf(once.data, once.len, err, sizeof err);
    if (!again) fail("a loaded game's save does not load", err);
    if (!kd_save_to_buf(again, &twice)) fail("the reloaded game does not save", nullptr);
    if (twice.len != once.len || memcmp(once.data, twice.data, once.len) != 0)
        fail("save, load and save again differ", nullptr);
    kd_buf_free(&once);
    kd_buf_free(&twice);
    kd_game_free(again);
    kd_game_free(g);
    return 0;
}
