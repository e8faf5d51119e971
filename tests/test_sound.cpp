// The synthesiser and the mixer, rendered offline through the same code the
// audio thread runs: every effect's length, level and clean ends, the voice
// slots, mute and volume, the limiter, a minute of each ambience, the combat
// drum, the cave's echo, and the device opened only when it is needed.
#include <gtest/gtest.h>
#include <SDL3/SDL.h>
#include <cmath>
#include <vector>
#include "present/kd_sound.h"
#include "kd_fixtures.h"
#include "kd_test_util.h"
#include "persist/kd_disk.h"
#include <cstdlib>
#include <string>

namespace {

const int used_voices[KD_SOUND_IDS] = {1, 2, 3, 1, 2, 2, 2, 3, 3, 2, 2, 2, 5, 6, 6, 4, 2, 1, 1, 2, 2};

std::vector<float> mixed(int samples) {
    std::vector<float> out((size_t)samples);
    kd_sound_mix(out.data(), samples);
    return out;
}

TEST(Sound, EveryEffectRendersWithItsLengthAndLevelAndStartsAndEndsAtZero) {
    kd_sound_start_offline();
    for (int id = 1; id <= KD_SOUND_IDS; id++) {
        const VoiceDef *v = kd_sound_voices(id);
        ASSERT_NE(v, nullptr);
        int used = 0;
        float longest = 0, loudest = 0;
        for (int i = 0; i < KD_SOUND_VOICES_PER; i++) {
            if (v[i].volume <= 0) continue;
            used++;
            longest = std::fmax(longest, v[i].delay_ms + v[i].attack_ms + v[i].decay_ms);
            loudest = std::fmax(loudest, v[i].volume);
        }
        EXPECT_EQ(used, used_voices[id - 1]) << "sound " << id;
        std::vector<float> s(KD_SOUND_RATE * 3);
        int len = kd_sound_render_effect(id, s.data(), (int)s.size());
        EXPECT_NEAR(len, longest * 44.1f, 2) << "sound " << id;
        ASSERT_LE(len, (int)s.size());
        float peak = 0;
        bool finite = true;
        for (int i = 0; i < len; i++) {
            finite = finite && std::isfinite(s[i]);
            peak = std::fmax(peak, std::fabs(s[i]));
        }
        EXPECT_TRUE(finite) << "sound " << id;
        // Audible, and no louder than its voices together could be.
        EXPECT_GT(peak, 0.2f * loudest) << "sound " << id;
        EXPECT_LT(peak, 6 * 0.5f) << "sound " << id;
        // No click at either end: the envelope starts and ends at zero.
        EXPECT_EQ(s[0], 0.0f) << "sound " << id;
        EXPECT_LT(std::fabs(s[len - 1]), 1e-4f) << "sound " << id;
        for (int i = 1; i < 4; i++) EXPECT_LT(std::fabs(s[i]), 0.05f) << "sound " << id << " sample " << i;
    }
    EXPECT_EQ(kd_sound_voices(0), nullptr);
    EXPECT_EQ(kd_sound_voices(22), nullptr);
}

TEST(Sound, TheThirtyThirdVoiceTakesTheSlotThatHasPlayedLongest) {
    kd_sound_start_offline();
    for (int i = 0; i < 5; i++) {
        kd_sound_play(15);  // six long voices each
        mixed(50);
    }
    kd_sound_play(21);
    EXPECT_EQ(kd_sound_active_voices(), 32);
    mixed(10);
    int oldest = -1;
    int32_t age = INT32_MIN;
    for (int i = 0; i < KD_SOUND_VOICES; i++)
        if (kd_sound_voice_counter(i) > age) age = kd_sound_voice_counter(i), oldest = i;
    ASSERT_GE(oldest, 0);
    kd_sound_play(19);
    EXPECT_EQ(kd_sound_active_voices(), 32);
    EXPECT_EQ(kd_sound_voice_counter(oldest), 0);
}

TEST(Sound, MuteAndVolumeZeroPlayNothingAndTheAmbienceIsSilent) {
    kd_sound_start_offline();
    kd_sound_mute(true);
    kd_sound_play(3);
    EXPECT_EQ(kd_sound_active_voices(), 0);
    kd_sound_mute(false);
    kd_sound_volume(0);
    kd_sound_play(3);
    EXPECT_EQ(kd_sound_active_voices(), 0);
    // The ambience runs on, at no gain.
    kd_sound_ambience(KD_AMB_DAY);
    for (float x : mixed(KD_SOUND_RATE)) ASSERT_EQ(x, 0.0f);
    kd_sound_volume(15);
    EXPECT_EQ(kd_sound_get_volume(), 10);
    kd_sound_volume(-2);
    EXPECT_EQ(kd_sound_get_volume(), 0);
}

TEST(Sound, TheLimiterKeepsEverySampleInsideTheRange) {
    kd_sound_start_offline();
    kd_sound_volume(10);
    kd_sound_ambience(KD_AMB_INDOORS);
    for (int i = 0; i < 6; i++) {
        kd_sound_play(16);
        kd_sound_play(5);
        kd_sound_play(3);
    }
    float peak = 0;
    for (float x : mixed(KD_SOUND_RATE * 2)) {
        ASSERT_TRUE(std::isfinite(x));
        peak = std::fmax(peak, std::fabs(x));
    }
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.5f);
}

TEST(Sound, AMinuteOfEachAmbienceStaysWithinBounds) {
    for (int kind = KD_AMB_OFF; kind <= KD_AMB_COMBAT; kind++) {
        kd_sound_start_offline();
        kd_sound_volume(10);
        kd_sound_ambience(kind);
        std::vector<float> s = mixed(KD_SOUND_RATE * 60);
        double sum = 0;
        float peak = 0;
        for (float x : s) {
            ASSERT_TRUE(std::isfinite(x)) << "kind " << kind;
            sum += (double)x * x;
            peak = std::fmax(peak, std::fabs(x));
        }
        double rms = std::sqrt(sum / (double)s.size());
        if (kind == KD_AMB_OFF) {
            EXPECT_EQ(peak, 0.0f);
            continue;
        }
        // A bed under the play, never louder than an effect.
        EXPECT_GT(rms, 0.002) << "kind " << kind;
        EXPECT_LT(rms, 0.15) << "kind " << kind;
        EXPECT_LT(peak, 0.6f) << "kind " << kind;
    }
}

TEST(Sound, SwitchingToCombatStartsTheDrumWithinOneSecond) {
    kd_sound_start_offline();
    kd_sound_ambience(KD_AMB_DAY);
    mixed(KD_SOUND_RATE * 3);
    kd_sound_ambience(KD_AMB_COMBAT);
    kd_sound_ambience(KD_AMB_COMBAT);  // unchanged: the countdown is not reset again
    int voices_before = kd_sound_active_voices();
    mixed(KD_SOUND_RATE - 10);
    mixed(20);
    EXPECT_GT(kd_sound_active_voices(), voices_before);
    EXPECT_EQ(kd_sound_ambience_kind(), KD_AMB_COMBAT);
    kd_sound_ambience(9);  // no such kind
    EXPECT_EQ(kd_sound_ambience_kind(), KD_AMB_COMBAT);
}

// The click and its echo alone: the same mix with and without it, since a
// sine sound takes nothing from the generator the wind and noise share.
double echo_energy(int kind) {
    kd_sound_start_offline();
    kd_sound_volume(10);
    kd_sound_ambience(kind);
    std::vector<float> quiet = mixed(KD_SOUND_RATE);
    kd_sound_start_offline();
    kd_sound_volume(10);
    kd_sound_ambience(kind);
    kd_sound_play(19);
    std::vector<float> click = mixed(KD_SOUND_RATE);
    double e = 0;
    for (int i = KD_SOUND_ECHO; i < KD_SOUND_ECHO + 4000; i++) e += std::pow((double)click[i] - quiet[i], 2);
    return e;
}

TEST(Sound, ACaveTurnsTheEchoUp) {
    double cave = echo_energy(KD_AMB_INDOORS), day = echo_energy(KD_AMB_DAY);
    EXPECT_GT(day, 0);
    EXPECT_GT(cave, 4 * day);
}

// The real audio thread (SDL's dummy device) mixing while the main thread
// plays, switches the ambience and turns the volume: every change is made
// under the stream's lock, so nothing tears.
TEST(Sound, TheDeviceOpensOnlyWhenNeededAndTakesChangesWhileItMixes) {
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    kd_sound_start(true);
    kd_sound_play(11);
    kd_sound_ambience(KD_AMB_DAY);
    EXPECT_FALSE(kd_sound_device_open());  // --mute: never opened
    kd_sound_mute(false);                  // unmuting with an ambience opens it
    ASSERT_TRUE(kd_sound_device_open());
    for (int i = 0; i < 3000; i++) {
        kd_sound_play(1 + i % KD_SOUND_IDS);
        if (i % 7 == 0) kd_sound_ambience(1 + i % 5);
        if (i % 11 == 0) kd_sound_volume(i % 11);
        if (i % 13 == 0) kd_sound_mute(i % 2);
        if (i % 100 == 0) SDL_Delay(5);
    }
    kd_sound_stop();
    EXPECT_FALSE(kd_sound_device_open());
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
}

}  // namespace

namespace {

// The mixer's sine is a cheap curve: it must stay on the true one.
TEST(Sound, TheMixersSineStaysOnTheTrueSine) {
    kd_sound_start_offline();
    // A pure sine voice rendered dry, against sin() of the same phase under
    // the same envelope: sound 19 is one voice, 520 Hz falling, attack 1 ms.
    std::vector<float> s(KD_SOUND_RATE);
    VoiceDef one = kd_sound_voices(19)[0];
    ASSERT_EQ(one.wave, KD_WAVE_SINE);
    int len = kd_sound_render_effect(19, s.data(), (int)s.size());
    ASSERT_GT(len, 1000);
    // Within the attack the envelope is n / attack: undo it to see the wave.
    int attack = (int)(one.attack_ms * 44.1f);
    double phase = 0;
    float worst = 0;
    for (int n = 0; n < attack; n++) {
        double f = one.f0 + (one.f1 - one.f0) * n / (double)len;
        phase += f / 44100.0;
        if (n == 0) continue;
        float wave = s[n] / (one.volume * (float)n / (float)attack);
        worst = std::fmax(worst, std::fabs(wave - (float)std::sin(2 * M_PI * phase)));
    }
    EXPECT_LT(worst, 0.01f);
}

}  // namespace

namespace {

// A screen shot run is muted and draws off screen: a script that switches the
// sound on in the options must still open no audio device.
TEST(Sound, AScreenShotThatSwitchesTheSoundOnOpensNoDevice) {
    std::string dir = kd_test_temp_dir("sound_shot");
    std::string raw = dir + "/sound.raw";
    setenv("SDL_AUDIO_DRIVER", "disk", 1);
    setenv("SDL_AUDIO_DISK_OUTPUT_FILE", raw.c_str(), 1);
    RunResult r = kd_run_game({"--shot", dir + "/a.bmp", "--script", "f9 right f5 right right"});
    unsetenv("SDL_AUDIO_DRIVER");
    unsetenv("SDL_AUDIO_DISK_OUTPUT_FILE");
    EXPECT_EQ(r.code, 0) << r.out;
    int64_t t;
    EXPECT_FALSE(kd_disk_file_time(raw.c_str(), &t));
    kd_disk_remove_folder(dir.c_str());
}

}  // namespace
