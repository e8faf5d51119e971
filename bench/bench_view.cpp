// The world view's costs: one whole frame of the map at 1280 x 720, drawn off
// screen with the software renderer and with the renderer SDL picks itself, on
// the overworld at noon and in the Cold Cave at night (ground chunks and
// sprites warm, as in play); and painting the ground from a cold cache.
#include <benchmark/benchmark.h>
#include "app/kd_app.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "present/kd_platform.h"
#include "present/kd_sprites.h"
#include "present/kd_terrain.h"
#include "present/kd_view.h"
#include "rules/kd_move.h"
#include "content/kd_sight.h"
#include "rules/kd_newgame.h"
#include <SDL3/SDL.h>
#include <string>
#include <vector>

namespace {

const KdRect world_rect = {0, 0, 960, 576};

// Video, art, a new game and the view, as a graphical run starts them.
struct Scene {
    bool ok = false;
    App app = {};
    Scene(bool software, int map, int x, int y, int minutes) {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_Init(SDL_INIT_VIDEO)) return;
        VideoSettings vs = {true, false, false, software, true};
        if (!kd_video_start(&vs) || !kd_art_start()) return;
        app.game = kd_game_new(1);
        if (!app.game) return;
        app.headless = true;
        app.clock_ms = 1000;
        app.game->minutes = (uint32_t)minutes;
        if (map != KD_MAP_OVERWORLD) kd_move_party(app.game, map, x, y);
        kd_game_update_sight(app.game);
        kd_view_start(&app);
        ok = true;
    }
    ~Scene() {
        kd_view_stop();
        kd_art_stop();
        kd_video_stop();
        if (app.game) kd_game_free(app.game);
        SDL_Quit();
    }
    void frame() {
        app.clock_ms += 16;
        kd_frame_begin_offscreen(1280, 720);
        kd_view_draw(world_rect, app.clock_ms);
        SDL_FlushRenderer(kd_video_renderer());
    }
};

void view_frame(benchmark::State &st, bool software, int map, int x, int y, int minutes) {
    Scene s(software, map, x, y, minutes);
    if (!s.ok) {
        st.SkipWithError("no off-screen video");
        return;
    }
    for (int i = 0; i < 40; i++) s.frame();  // chunks, sprites and the light map made
    for (auto _ : st) s.frame();
    const char *name = SDL_GetRendererName(kd_video_renderer());
    st.SetLabel(name ? name : "?");
}

void BM_view_frame_overworld_noon(benchmark::State &st) {
    view_frame(st, st.range(0) != 0, KD_MAP_OVERWORLD, 0, 0, 12 * 60);
}
BENCHMARK(BM_view_frame_overworld_noon)->ArgName("software")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_view_frame_cave_night(benchmark::State &st) {
    view_frame(st, st.range(0) != 0, KD_MAP_STARTER_CAVE, 10, 9, 23 * 60);
}
BENCHMARK(BM_view_frame_cave_night)->ArgName("software")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Every ground chunk the opening view of the overworld needs, from nothing:
// the looks painted and the chunks composed (no textures).
void BM_ground_overworld_view_cold(benchmark::State &st) {
    Game *g = kd_game_new(1);
    const MapInstance *m = g ? kd_game_map(g) : nullptr;
    if (!m) {
        st.SkipWithError("no game");
        return;
    }
    const Entity *e = kd_game_leader(g);
    int cx0 = kd_floor_div(kd_pos_x(e->pos) - 8, 4), cx1 = kd_floor_div(kd_pos_x(e->pos) + 8, 4);
    int cy0 = kd_floor_div(kd_pos_y(e->pos) - 5, 4), cy1 = kd_floor_div(kd_pos_y(e->pos) + 5, 4);
    std::vector<uint8_t> buf(256 * 256 * 4);
    int chunks = 0;
    for (auto _ : st) {
        kd_terrain_free();
        chunks = 0;
        for (int cy = cy0; cy <= cy1; cy++)
            for (int cx = cx0; cx <= cx1; cx++, chunks++) kd_chunk_compose(m, cx, cy, buf.data());
        benchmark::DoNotOptimize(buf.data());
    }
    st.SetLabel(std::to_string(chunks) + " chunks");
    kd_terrain_free();
    kd_game_free(g);
}
BENCHMARK(BM_ground_overworld_view_cold)->Unit(benchmark::kMillisecond);

// The whole overworld, 48 x 48 chunks, looks already painted: what walking
// all of it bakes in the end.
void BM_ground_overworld_all_chunks(benchmark::State &st) {
    Game *g = kd_game_new(1);
    const MapInstance *m = g ? kd_game_map(g) : nullptr;
    if (!m) {
        st.SkipWithError("no game");
        return;
    }
    std::vector<uint8_t> buf(256 * 256 * 4);
    for (int t = 0; t < KD_T_COUNT; t++) kd_look_pixels(t);
    for (auto _ : st) {
        for (int cy = 0; cy * 4 < m->h; cy++)
            for (int cx = 0; cx * 4 < m->w; cx++) kd_chunk_compose(m, cx, cy, buf.data());
        benchmark::DoNotOptimize(buf.data());
    }
    kd_terrain_free();
    kd_game_free(g);
}
BENCHMARK(BM_ground_overworld_all_chunks)->Unit(benchmark::kMillisecond)->Iterations(1);

// Painting all 34 looks once.
void BM_looks_paint_all(benchmark::State &st) {
    for (auto _ : st) {
        kd_terrain_free();
        for (int t = 0; t < KD_T_COUNT; t++) benchmark::DoNotOptimize(kd_look_pixels(t));
    }
    kd_terrain_free();
}
BENCHMARK(BM_looks_paint_all)->Unit(benchmark::kMillisecond);

}  // namespace
