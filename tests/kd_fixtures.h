// Fixtures the unit tests share: owning a game, an open field to act on, a
// temporary folder, and the offscreen video a drawing test starts.
#pragma once
#include <memory>
#include <string>
#include "core/kd_game.h"

struct GameFree {
    void operator()(Game *g) const { kd_game_free(g); }
};
// A game the test owns; freed with its map layers when the test ends.
using GamePtr = std::unique_ptr<Game, GameFree>;

// Short grass and no objects on every tile of map from (x0, y0) to (x1, y1).
void kd_test_open_field(Game *g, int map, int x0, int y0, int x1, int y1);

// A new folder under /tmp named after tag ("/tmp" itself if none can be made).
std::string kd_test_temp_dir(const char *tag);

// SDL's offscreen video and the game's canvas at 1280 x 720, software
// rendered, with the built-in font or the system fonts; false (with SDL's
// error) when either fails. kd_test_video_down undoes both.
bool kd_test_video_up(bool no_fonts);
void kd_test_video_down(void);
