// The mixer's cost: one second of audio (44100 samples, in the callback's
// blocks) with eight sounds playing over the full ambience of a night (wind,
// insects, drone and the night's calls) and of a cave (with its long echo).
// A second of audio must cost well under half a percent of a core.
#include <benchmark/benchmark.h>
#include <vector>
#include "present/kd_sound.h"

namespace {

void BM_MixOneSecond(benchmark::State &state) {
    int kind = (int)state.range(0);
    std::vector<float> out(KD_SOUND_RATE);
    kd_sound_start_offline();
    kd_sound_volume(6);
    kd_sound_ambience(kind);
    // The ambience's levels glide in over a few seconds: start at full.
    for (int i = 0; i < 10; i++) kd_sound_mix(out.data(), KD_SOUND_RATE);
    static const int eight[8] = {3, 5, 8, 13, 14, 15, 16, 21};
    for (auto _ : state) {
        // Eight sounds with long voices, started afresh for each second.
        for (int id : eight) kd_sound_play(id);
        for (int at = 0; at < KD_SOUND_RATE; at += KD_SOUND_BLOCK) {
            int n = KD_SOUND_RATE - at < KD_SOUND_BLOCK ? KD_SOUND_RATE - at : KD_SOUND_BLOCK;
            kd_sound_mix(out.data() + at, n);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = kd_sound_active_voices();
}
BENCHMARK(BM_MixOneSecond)->Arg(KD_AMB_NIGHT)->Arg(KD_AMB_INDOORS)->Unit(benchmark::kMillisecond);

}  // namespace
