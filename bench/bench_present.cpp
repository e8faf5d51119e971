// Drawing costs of the presentation: a text-heavy frame drawn off screen at
// 1280 x 720 with the software renderer, and looking glyphs up in the cache.
#include <benchmark/benchmark.h>
#include "present/kd_platform.h"
#include "present/kd_text.h"
#include <SDL3/SDL.h>
#include <cstdio>

namespace {

// Video for one benchmark: a hidden window on the off-screen driver.
struct Video {
    bool ok = false;
    explicit Video(bool no_fonts) {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_Init(SDL_INIT_VIDEO)) return;
        VideoSettings vs = {true, false, false, true, no_fonts};
        ok = kd_video_start(&vs);
    }
    ~Video() {
        kd_video_stop();
        SDL_Quit();
    }
};

const char *const lines[] = {
    "Day 1, first light. Ash is drifting down like snow.",
    "The scrub-runner bites Sael for 3 damage.",
    "Mara-Ohn says: \"The Heartglass split in the night; the mountain has not slept since.\"",
    "You pick up 4 flint nodules.",
    "Danger! The dire wolf comes at you.",
    "Ibbe: tactic Skirmish.",
};

// A frame of the kind panels and the message log make: panels, bars and some
// 60 lines of text in the three faces.
void text_frame(int frame) {
    kd_frame_begin_offscreen(1280, 720);
    kd_fill_rect(KdRect{0, 0, 1280, 720}, 0xff06080a);
    kd_round_rect(KdRect{120, 48, 720, 480}, 6, 0xff1b242a);
    kd_round_frame(KdRect{120, 48, 720, 480}, 6, 1.5f, 0xff3c505e);
    kd_text_draw(2, 26, 142, 62, 0xff7cc4e6, "Journal");
    float y = 110;
    for (int i = 0; i < 24; i++) {
        const char *t = lines[(i + frame) % 6];
        y += kd_text_wrapped(0, 15, 140, y, 680, 0xffc6e2ee, t, true, 2) * 0.5f;
    }
    for (int i = 0; i < 30; i++) {
        kd_text_draw(1, 13, 968, 8 + 23 * i, 0xff44a8dc, "Sael  hp 32 / 32");
        kd_text_right(0, 12, 1270, 8 + 23 * i, 0xff82a0ae, "level 2");
    }
    kd_text_centred(1, 17, KdRect{400, 600, 200, 40}, 0xffc6e2ee, "Farewell");
    SDL_FlushRenderer(kd_video_renderer());
}

void BM_text_frame(benchmark::State &st, bool no_fonts) {
    Video v(no_fonts);
    if (!v.ok) {
        st.SkipWithError("no off-screen video");
        return;
    }
    int frame = 0;
    text_frame(frame);  // the glyphs are made once, outside the timing
    for (auto _ : st) text_frame(++frame);
}
BENCHMARK_CAPTURE(BM_text_frame, system_fonts, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_text_frame, built_in_font, true)->Unit(benchmark::kMillisecond);

// Measuring an already cached line: one hash probe per character.
void BM_glyph_cache_hit(benchmark::State &st) {
    Video v(false);
    if (!v.ok || !kd_text_system()) {
        st.SkipWithError("no system fonts");
        return;
    }
    kd_frame_begin_offscreen(1280, 720);
    const char *text = "Mara-Ohn says: the Heartglass split in the night; the mountain has not slept.";
    int n = 0;
    while (text[n]) n++;
    kd_text_measure(0, 15, text);
    for (auto _ : st) benchmark::DoNotOptimize(kd_text_measure(0, 15, text));
    st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_glyph_cache_hit);

}  // namespace
