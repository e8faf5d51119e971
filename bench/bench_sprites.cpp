// Sprite art: what a texture costs to make (parse, rasterise and shade one
// frame) at the sizes the world view draws, and what building the registry
// costs at start (textures themselves are made lazily, on first draw).
#include <benchmark/benchmark.h>
#include "present/kd_sprites.h"
#include <SDL3/SDL.h>
#include <cstring>
#include <vector>

namespace {

const SpriteDef *def_of(const char *key) {
    for (int i = 0; i < kd_sprite_def_count; i++)
        if (!strcmp(kd_sprite_defs[i].key, key)) return &kd_sprite_defs[i];
    return nullptr;
}

// One frame of a sprite at a window scale, as a cache miss makes it.
void frame_at_scale(benchmark::State &st, const char *key) {
    const SpriteDef *d = def_of(key);
    if (!d) {
        st.SkipWithError("sprite not in the table");
        return;
    }
    const int scale = (int)st.range(0);
    const int w = d->w * scale, h = d->h * scale;
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (auto _ : st) {
        kd_art_rasterise(d->frames[0], d->w, d->h, w, h, px.data());
        kd_art_shade(px.data(), w, h, (float)w / d->w);
        benchmark::DoNotOptimize(px.data());
    }
    st.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

void BM_sprite_person_frame(benchmark::State &st) { frame_at_scale(st, "person_hero"); }
BENCHMARK(BM_sprite_person_frame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_sprite_creature_frame(benchmark::State &st) { frame_at_scale(st, "cr_long_neck"); }
BENCHMARK(BM_sprite_creature_frame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_sprite_registry_build(benchmark::State &st) {
    SDL_SetLogPriorities(SDL_LOG_PRIORITY_CRITICAL);  // no per-run chatter
    for (auto _ : st) benchmark::DoNotOptimize(kd_art_registry_build(kd_sprite_defs, kd_sprite_def_count));
    kd_art_registry_free();
    SDL_ResetLogPriorities();
}
BENCHMARK(BM_sprite_registry_build)->Unit(benchmark::kMicrosecond);

}  // namespace
