// Fixtures the unit tests share: owning a game, an open field to act on, a
// temporary folder, and the offscreen video a drawing test starts.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include "core/kd_game.h"
#include "content/kd_world.h"

struct GameFree {
    void operator()(Game *g) const { kd_game_free(g); }
};
// A game the test owns; freed with its map layers when the test ends.
using GamePtr = std::unique_ptr<Game, GameFree>;

// Short grass and no objects on every tile of map from (x0, y0) to (x1, y1).
void kd_test_open_field(Game *g, int map, int x0, int y0, int x1, int y1);

// Short grass from (0, 0) to (60, 60) on the overworld at noon, the hero at
// (30, 30) in the party and nobody else about: the ground the behaviour and
// the party tests play on. Each suite passes its own seed, so the dice fall
// as they did when its cases were written. Rule hooks a test installs are
// taken away again when it ends.
struct OpenField : ::testing::Test {
    explicit OpenField(uint32_t seed);
    GamePtr g;
    MapInstance *m = nullptr;
    Entity *hero = nullptr;
    void SetUp() override;
    void TearDown() override;
    kd_eid id(const Entity *e) { return kd_entity_id(g.get(), e); }
    Entity *person(int npc, int x, int y);
    Entity *beast(int kind, int x, int y, int map = KD_MAP_OVERWORLD);
};

// A new folder under /tmp named after tag ("/tmp" itself if none can be made).
std::string kd_test_temp_dir(const char *tag);

// SDL's offscreen video and the game's canvas at 1280 x 720, software
// rendered, with the built-in font or the system fonts; false (with SDL's
// error) when either fails. kd_test_video_down undoes both.
bool kd_test_video_up(bool no_fonts);
void kd_test_video_down(void);
