// Sound: the synthesised effects and the ambience, mixed on SDL's audio
// thread. The audio device is opened only when something is first played.
#pragma once
#include <cstdint>

enum {
    KD_SOUND_RATE = 44100,
    KD_SOUND_VOICES = 32,          // voice slots; the oldest gives way
    KD_SOUND_VOICES_PER = 6,       // voices of one sound
    KD_SOUND_IDS = 21,             // sounds 1 to 21
    KD_SOUND_ECHO = 14700,         // samples of the echo line
    KD_SOUND_BLOCK = 512,          // the mixer works in blocks of this many samples
};

// Ambience kinds: what the valley sounds like around the party.
enum {
    KD_AMB_OFF = 0,
    KD_AMB_TITLE = 1,
    KD_AMB_DAY = 2,
    KD_AMB_NIGHT = 3,
    KD_AMB_INDOORS = 4,
    KD_AMB_COMBAT = 5,
};

// One voice of a sound: a waveform swept in pitch under an attack-decay
// envelope, through optional one-pole filters.
enum { KD_WAVE_SINE = 0, KD_WAVE_TRIANGLE = 1, KD_WAVE_SAW = 2, KD_WAVE_SQUARE = 3, KD_WAVE_NOISE = 4 };
struct VoiceDef {
    uint8_t wave;
    float delay_ms;
    float f0, f1;  // Hz at the start and at the end
    float attack_ms, decay_ms;
    float volume;  // 0: an empty slot
    float lowpass, highpass;  // cutoff in Hz, 0 none
};
// The voices of sound id (1 to 21), six slots; null for other ids.
const VoiceDef *kd_sound_voices(int id);

// Clears the mixer state; muted runs (--mute, headless runs) never open audio.
void kd_sound_start(bool muted);
// Closes the audio stream and the audio subsystem if they were opened.
void kd_sound_stop(void);
// Plays sound number id (1 to 21).
void kd_sound_play(int id);
// The ambience kind (0 to 5); the UI sets it every frame.
void kd_sound_ambience(int kind);
int kd_sound_ambience_kind(void);
void kd_sound_mute(bool on);
bool kd_sound_muted(void);
void kd_sound_volume(int v);
int kd_sound_get_volume(void);
// True once the audio device stream is open.
bool kd_sound_device_open(void);

// For the checks and the benchmark: a mixer that never opens a device, the
// mixing the audio callback does (out gets samples of the final stream), and
// one sound rendered dry through the same voices (no gain, echo or limiter):
// the number of samples it lasts (at most max are written).
void kd_sound_start_offline(void);
// The mixer runs on but never opens a device, even when unmuted later (the
// screen shot runs, whose scripts may switch the sound on in the options).
void kd_sound_no_device(void);
void kd_sound_mix(float *out, int samples);
int kd_sound_render_effect(int id, float *out, int max);
// Active voice slots now, and the sample counter of slot i (how long it has played).
int kd_sound_active_voices(void);
// The sample counter of voice slot i (how long it has played), INT32_MIN when free.
int32_t kd_sound_voice_counter(int slot);
