// The cost of a whole frame with the HUD: the UI's step, the world view, the
// clock box, party list, member card, message log and action bar, drawn off
// screen at 1280 x 720 with the software renderer (as a machine without a
// graphics driver would) and flushed; and the HUD alone, with a full message
// history and an open Items panel, to show its own share.
#include <benchmark/benchmark.h>
#include "app/kd_app.h"
#include "core/kd_game.h"
#include "present/kd_hud.h"
#include "present/kd_panels.h"
#include "present/kd_platform.h"
#include "present/kd_sprites.h"
#include "present/kd_ui.h"
#include "present/kd_view.h"
#include "rules/kd_newgame.h"
#include <SDL3/SDL.h>

namespace {

// Video, art, a new game, the view and the UI, as a graphical run starts them.
struct HudScene {
    bool ok = false;
    App app = {};
    explicit HudScene(bool software) {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_Init(SDL_INIT_VIDEO)) return;
        VideoSettings vs = {true, false, false, software, false};
        if (!kd_video_start(&vs) || !kd_art_start()) return;
        app.game = kd_game_new(1);
        if (!app.game) return;
        app.headless = true;
        app.clock_ms = 1000;
        // A long history: the log region always has lines to wrap.
        for (int i = 0; i < 80; i++)
            kd_log(app.game, i % 7, "Line %d of the journey so far: the ash keeps falling on the Meeting Stone.", i);
        kd_view_start(&app);
        kd_ui_start(&app);
        ok = true;
    }
    ~HudScene() {
        kd_ui_stop();
        kd_view_stop();
        kd_art_stop();
        kd_video_stop();
        if (app.game) kd_game_free(app.game);
        SDL_Quit();
    }
    void frame() {
        app.clock_ms += 16;
        kd_app_update(&app);
        kd_frame_begin_offscreen(1280, 720);
        kd_app_draw(&app);
        SDL_FlushRenderer(kd_video_renderer());
    }
    void hud_only() {
        app.clock_ms += 16;
        kd_frame_begin_offscreen(1280, 720);
        kd_hud_frame_start();
        kd_hud_draw(&app);
        SDL_FlushRenderer(kd_video_renderer());
    }
};

void BM_frame_with_hud(benchmark::State &st) {
    HudScene s(st.range(0) != 0);
    if (!s.ok) {
        st.SkipWithError("no off-screen video");
        return;
    }
    // items 1: the Items panel open; 2: with a thing chosen, its card shown.
    if (st.range(1)) kd_ui_open(KD_PANEL_ITEMS);
    if (st.range(1) == 2) kd_ui_mut()->items_choice = 0;
    for (int i = 0; i < 40; i++) s.frame();  // glyphs, sprites and ground made
    for (auto _ : st) s.frame();
    const char *name = SDL_GetRendererName(kd_video_renderer());
    st.SetLabel(name ? name : "?");
}
BENCHMARK(BM_frame_with_hud)
    ->ArgNames({"software", "items"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

void BM_hud_alone(benchmark::State &st) {
    HudScene s(true);
    if (!s.ok) {
        st.SkipWithError("no off-screen video");
        return;
    }
    for (int i = 0; i < 10; i++) s.frame();
    for (auto _ : st) s.hud_only();
}
BENCHMARK(BM_hud_alone)->Unit(benchmark::kMillisecond);

}  // namespace
