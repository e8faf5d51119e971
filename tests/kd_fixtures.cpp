#include "kd_fixtures.h"
#include <SDL3/SDL.h>
#include <cstdlib>
#include "core/kd_map.h"
#include "present/kd_platform.h"

void kd_test_open_field(Game *g, int map, int x0, int y0, int x1, int y1) {
    MapInstance *m = kd_game_map_at(g, map);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
            kd_map_set_object(m, x, y, KD_O_NONE, 0);
        }
}

std::string kd_test_temp_dir(const char *tag) {
    std::string tmpl = std::string("/tmp/kd_") + tag + "_XXXXXX";
    const char *d = mkdtemp(tmpl.data());
    return d ? d : "/tmp";
}

bool kd_test_video_up(bool no_fonts) {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_Init(SDL_INIT_VIDEO)) return false;
    VideoSettings vs = {true, false, false, true, no_fonts};
    if (kd_video_start(&vs)) return true;
    SDL_Quit();
    return false;
}

void kd_test_video_down(void) {
    kd_video_stop();
    SDL_Quit();
}
