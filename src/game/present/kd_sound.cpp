// Sound: every effect is synthesised while it plays from a small table of
// voices, over a continuous ambience of wind, insects, a cave drone and the
// odd bell, bird, call, drip or drum, all mixed into one mono float stream
// with a short echo and a soft limiter.
//
// The mixer runs on SDL's audio thread. The main thread touches the voices
// and the ambience only while it holds the stream's lock (SDL calls the mixer
// with that lock held); mute and volume are atomics the mixer reads once a
// block. The mixer itself never allocates and never waits on anything else.
#include "kd_sound.h"
#include <SDL3/SDL.h>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

constexpr float RATE = (float)KD_SOUND_RATE;
constexpr float MS = RATE / 1000.0f;  // samples per millisecond
constexpr float TWO_PI = 6.28318530718f;
// The envelope falls to about -60 dB over its decay, and is then lowered by
// that last bit so it ends exactly at zero: a voice never stops with a click.
constexpr float DECAY_K = 6.9f;

// ------------------------------------------------------------ the sound table

using V = VoiceDef;
constexpr uint8_t SI = KD_WAVE_SINE, TR = KD_WAVE_TRIANGLE, SA = KD_WAVE_SAW, SQ = KD_WAVE_SQUARE,
                  NO = KD_WAVE_NOISE;

const VoiceDef sounds[KD_SOUND_IDS][KD_SOUND_VOICES_PER] = {
    // 1 a step
    {V{NO, 0, 0, 0, 2, 70, 0.16f, 900, 150}},
    // 2 bumping, pushing
    {V{SI, 0, 110, 60, 1, 120, 0.4f, 0, 0}, V{NO, 0, 0, 0, 1, 50, 0.1f, 500, 0}},
    // 3 a hit
    {V{NO, 0, 0, 0, 1, 110, 0.38f, 1400, 120}, V{SI, 0, 150, 70, 1, 150, 0.45f, 0, 0},
     V{SI, 8, 2900, 2500, 1, 90, 0.07f, 0, 0}},
    // 4 a miss
    {V{NO, 0, 0, 0, 40, 160, 0.16f, 2600, 900}},
    // 5 a being falls
    {V{SI, 0, 130, 45, 2, 380, 0.5f, 0, 0}, V{NO, 30, 0, 0, 4, 260, 0.2f, 600, 0}},
    // 6 taking, giving, a glow
    {V{NO, 0, 0, 0, 6, 90, 0.18f, 3200, 1200}, V{SI, 40, 880, 1320, 2, 120, 0.1f, 0, 0}},
    // 7 putting down
    {V{NO, 0, 0, 0, 4, 110, 0.2f, 1800, 500}, V{SI, 20, 180, 110, 1, 110, 0.22f, 0, 0}},
    // 8 opening, heavy use
    {V{NO, 0, 0, 0, 60, 420, 0.22f, 420, 90}, V{SA, 0, 62, 48, 50, 380, 0.1f, 300, 0},
     V{SI, 330, 95, 70, 1, 160, 0.34f, 0, 0}},
    // 9 a mechanism
    {V{SQ, 0, 210, 150, 1, 60, 0.14f, 900, 0}, V{SI, 70, 120, 80, 1, 160, 0.36f, 0, 0},
     V{NO, 70, 0, 0, 1, 50, 0.14f, 2200, 0}},
    // 10 entering a map
    {V{NO, 0, 0, 0, 220, 520, 0.14f, 1200, 300}, V{SI, 0, 220, 440, 160, 520, 0.1f, 0, 0}},
    // 11 button click
    {V{SI, 0, 1250, 900, 1, 45, 0.16f, 0, 0}, V{NO, 0, 0, 0, 1, 18, 0.07f, 5000, 1500}},
    // 12 nothing there
    {V{SI, 0, 140, 95, 1, 170, 0.38f, 0, 0}, V{NO, 0, 0, 0, 1, 60, 0.08f, 400, 0}},
    // 13 joining, learning, news
    {V{SI, 0, 784, 784, 2, 520, 0.16f, 0, 0}, V{SI, 0, 2110, 2110, 1, 160, 0.04f, 0, 0},
     V{SI, 150, 988, 988, 2, 520, 0.16f, 0, 0}, V{SI, 300, 1175, 1175, 2, 800, 0.17f, 0, 0},
     V{SI, 300, 3170, 3170, 1, 220, 0.03f, 0, 0}},
    // 14 growing stronger
    {V{TR, 0, 523, 523, 2, 320, 0.15f, 0, 0}, V{TR, 100, 659, 659, 2, 320, 0.15f, 0, 0},
     V{TR, 200, 784, 784, 2, 320, 0.15f, 0, 0}, V{TR, 300, 1047, 1047, 2, 700, 0.17f, 0, 0},
     V{SI, 300, 2794, 2794, 1, 420, 0.04f, 0, 0}, V{SI, 300, 1568, 1568, 2, 900, 0.07f, 0, 0}},
    // 15 an ending
    {V{SI, 0, 620, 620, 1, 1500, 0.16f, 0, 0}, V{SI, 0, 1483, 1483, 1, 900, 0.1f, 0, 0},
     V{SI, 0, 2351, 2351, 1, 600, 0.07f, 0, 0}, V{SI, 0, 3407, 3401, 1, 380, 0.05f, 0, 0},
     V{SI, 0, 4733, 4733, 1, 220, 0.03f, 0, 0}, V{SA, 260, 207, 207, 260, 1300, 0.06f, 900, 0}},
    // 16 the ground shakes
    {V{SA, 0, 96, 52, 120, 1300, 0.26f, 520, 0}, V{SA, 0, 143, 77, 140, 1200, 0.14f, 700, 0},
     V{NO, 0, 0, 0, 160, 1100, 0.22f, 800, 180}, V{SI, 0, 58, 38, 80, 1500, 0.4f, 0, 0}},
    // 17 paint, using an item
    {V{SA, 0, 90, 150, 40, 200, 0.1f, 700, 0}, V{NO, 0, 0, 0, 30, 170, 0.12f, 1500, 400}},
    // 18 a panel opens
    {V{NO, 0, 0, 0, 50, 150, 0.09f, 2400, 700}},
    // 19 cancel, refused
    {V{SI, 0, 520, 380, 1, 70, 0.14f, 0, 0}},
    // 20 choose a target
    {V{SI, 0, 1320, 1320, 1, 160, 0.1f, 0, 0}, V{SI, 70, 1760, 1760, 1, 220, 0.1f, 0, 0}},
    // 21 saved
    {V{SI, 0, 880, 880, 1, 700, 0.14f, 0, 0}, V{SI, 0, 2217, 2217, 1, 260, 0.04f, 0, 0}},
};

// Wind, insects and drone level targets per ambience kind.
const float amb_levels[6][3] = {
    {0, 0, 0}, {0.014f, 0, 0.006f}, {0.02f, 0, 0.006f}, {0.012f, 0.007f, 0.006f}, {0.006f, 0, 0.012f}, {0.012f, 0, 0.006f},
};

// ------------------------------------------------------------ the mixer state

struct Voice {
    bool active;
    uint8_t wave;
    int32_t n;          // samples played; negative while the delay runs
    int32_t len;        // attack + decay in samples
    int32_t attack;     // in samples
    float f0, df;       // Hz at the start, and its change per sample
    float volume;
    float phase;
    float env_decay;    // the envelope's fall per sample after the attack
    float env;          // the decaying part, from 1 down to its floor
    float env_floor;    // exp(-6.9): what the decay would end at
    float lp_a, hp_k;   // filter coefficients (0: no filter)
    float lp_y, hp_y, hp_x;
};

struct Mixer {
    SDL_AudioStream *stream;
    bool started;       // kd_sound_start has run: before it nothing opens a device
    bool open_tried;
    bool offline;       // checks and benchmarks: mixed by hand, never a device
    int kind;
    float target[3], level[3];
    int64_t countdown;
    float echo[KD_SOUND_ECHO];
    int echo_pos;
    uint64_t count;
    uint32_t chirp_k, chirp_seg, chirp_pulse, chirp_tone;  // the insects' sample counters (see below)
    int block_at;       // the sample of the block the ambience has reached
    float drone_phase;
    double wind_time;
    float wind_a, wind_b;
    uint32_t rng;
    int drum_beat;
    Voice voices[KD_SOUND_VOICES];
};

Mixer mix;
std::atomic<bool> muted{false};
std::atomic<int> volume{4};

// sin(2 pi phase) for a phase in [0, 1): a parabola with one correction,
// within 0.1 % of the true sine (the distortion lies 60 dB down) at a
// fraction of the cost of sinf, which matters at 44100 samples a second.
inline float fast_sin(float phase) {
    float q = phase < 0.5f ? phase : phase - 1;  // -0.5..0.5, a whole turn
    float y = 8 * q * (1 - 2 * fabsf(q));        // the parabola through the sine's zeros and peaks
    return 0.225f * (y * fabsf(y) - y) + y;      // pulled onto the curve
}

// The sound's own random numbers: they never touch the game's generator.
float rnd(void) {
    mix.rng = mix.rng * 1664525u + 1013904223u;
    return (float)(mix.rng >> 8) / 16777216.0f;
}

// Mixer changes from the main thread happen under the stream's lock, which
// SDL also holds while it runs the mixer.
struct Locked {
    SDL_AudioStream *s;
    Locked() : s(mix.stream) {
        if (s) SDL_LockAudioStream(s);
    }
    ~Locked() {
        if (s) SDL_UnlockAudioStream(s);
    }
};

void voice_start(const VoiceDef &d, float gain) {
    if (d.volume <= 0) return;
    int slot = -1;
    int32_t oldest = INT32_MIN;
    for (int i = 0; i < KD_SOUND_VOICES; i++) {
        if (!mix.voices[i].active) {
            slot = i;
            break;
        }
        if (mix.voices[i].n > oldest) {
            oldest = mix.voices[i].n;
            slot = i;
        }
    }
    Voice &v = mix.voices[slot];
    v = Voice{};
    v.active = true;
    v.wave = d.wave;
    // A voice started by the ambience part-way through a block waits for
    // its sample, as the block's voices are rendered from its start.
    v.n = -(int32_t)(d.delay_ms * MS) - mix.block_at;
    v.attack = (int32_t)(d.attack_ms * MS);
    v.len = (int32_t)((d.attack_ms + d.decay_ms) * MS);
    if (v.len < 1) v.len = 1;
    v.f0 = d.f0;
    v.df = (d.f1 - d.f0) / (float)v.len;
    v.volume = d.volume * gain;
    float decay = d.decay_ms * MS;
    v.env_decay = decay > 0 ? expf(-DECAY_K / decay) : 0;
    v.env = 1;
    v.env_floor = expf(-DECAY_K);
    v.lp_a = d.lowpass > 0 ? 1 - expf(-TWO_PI * d.lowpass / RATE) : 0;
    v.hp_k = d.highpass > 0 ? expf(-TWO_PI * d.highpass / RATE) : 0;
}

// A voice added into a block of n samples; it ends when its envelope has run
// out. Its state stays in locals for the length of the block.
void voice_render(Voice &v, float *c, int count) {
    // Everything the loop reads is a local: the block's samples could
    // otherwise be taken for the voice's own fields and reloaded each time.
    int32_t n = v.n;
    float phase = v.phase, env = v.env, lp_y = v.lp_y, hp_y = v.hp_y, hp_x = v.hp_x;
    const int wave = v.wave;
    const int32_t len = v.len, attack = v.attack;
    const float attack_inv = attack > 0 ? 1.0f / (float)attack : 0, env_floor = v.env_floor,
                floor_k = 1 / (1 - env_floor), env_decay = v.env_decay, f0 = v.f0 * (1 / RATE),
                df = v.df * (1 / RATE), lp_a = v.lp_a, hp_k = v.hp_k, volume = v.volume;
    bool active = true;
    for (int i = 0; i < count; i++) {
        if (n < 0) {
            n++;
            continue;
        }
        if (n >= len) {
            active = false;
            break;
        }
        float e;
        if (n < attack) {
            e = (float)n * attack_inv;
        } else {
            e = (env - env_floor) * floor_k;
            env *= env_decay;
        }
        float x;
        if (wave == KD_WAVE_NOISE) {
            x = rnd() * 2 - 1;
        } else {
            phase += f0 + df * (float)n;
            phase -= (float)(int)phase;
            switch (wave) {
            case KD_WAVE_TRIANGLE: x = 4 * fabsf(phase - 0.5f) - 1; break;
            case KD_WAVE_SAW: x = 2 * phase - 1; break;
            case KD_WAVE_SQUARE: x = phase < 0.5f ? 0.6f : -0.6f; break;
            default: x = fast_sin(phase); break;
            }
        }
        if (lp_a > 0) {
            lp_y += (x - lp_y) * lp_a;
            x = lp_y;
        }
        if (hp_k > 0) {
            float y = hp_k * (hp_y + x - hp_x);
            hp_x = x;
            hp_y = y;
            x = y;
        }
        n++;
        c[i] += x * e * volume;
    }
    v.active = active;
    v.n = n;
    v.phase = phase;
    v.env = env;
    v.lp_y = lp_y;
    v.hp_y = hp_y;
    v.hp_x = hp_x;
}

void event_voice(uint8_t wave, float delay, float f0, float f1, float attack, float decay, float vol, float lp) {
    voice_start(VoiceDef{wave, delay, f0, f1, attack, decay, vol, lp, 0}, 1);
}

// The ambience's occasional event, and the countdown to the next one.
void ambient_event(void) {
    float r = rnd();
    switch (mix.kind) {
    case KD_AMB_TITLE: {
        static const float notes[5] = {293.7f, 349.2f, 392.0f, 440.0f, 523.3f};
        int i = (int)(r * 5);
        float f = notes[i > 4 ? 4 : i];
        if (rnd() < 0.3f) f *= 2;
        event_voice(SI, 0, f, f, 3, 2400, 0.05f, 0);
        event_voice(SI, 0, 2.76f * f, 2.76f * f, 3, 500, 0.012f, 0);
        mix.countdown = (int64_t)((1.1f + 2.2f * rnd()) * RATE);
        return;
    }
    case KD_AMB_DAY: {
        int chirps = 2 + (int)(3 * r);
        float f = 2200 + 2200 * rnd();
        float rise = 1.1f + 0.25f * rnd(), gap = 70 + 40 * rnd(), vol = 0.012f + 0.016f * rnd();
        for (int i = 0; i < chirps; i++) {
            event_voice(SI, i * gap, f, rise * f, 8, 70, vol, 0);
            f *= 0.94f + 0.14f * rnd();
        }
        mix.countdown = (int64_t)((2.5f + 7 * rnd()) * RATE);
        return;
    }
    case KD_AMB_NIGHT: {
        float f = 420 + 80 * r;
        event_voice(SI, 0, f, 0.8f * f, 400, 1800, 0.01f, 0);
        mix.countdown = (int64_t)((14 + 22 * rnd()) * RATE);
        return;
    }
    case KD_AMB_INDOORS: {
        float f = 900 + 1100 * r;
        event_voice(TR, 0, f, 0.55f * f, 1, 90, 0.05f + 0.03f * rnd(), 0);
        mix.countdown = (int64_t)((1.5f + 5.5f * rnd()) * RATE);
        return;
    }
    case KD_AMB_COMBAT: {
        static const float beat[4] = {98.0f, 98.0f, 116.5f, 98.0f};
        float f = beat[mix.drum_beat++ & 3];
        event_voice(TR, 0, f, f, 4, 300, 0.07f, 700);
        mix.countdown = 18522;
        return;
    }
    default: mix.countdown = (int64_t)RATE; return;
    }
}

// The ambience of a block of n samples into c. The state lives in locals
// for the block and goes back to the mixer around each ambient event, which
// draws on the same random numbers and starts voices at its sample.
void ambience_block(float *c, int n, float wind_mod) {
    float l0 = mix.level[0], l1 = mix.level[1], l2 = mix.level[2];
    const float t0 = mix.target[0], t1 = mix.target[1], t2 = mix.target[2];
    float wa = mix.wind_a, wb = mix.wind_b, drone = mix.drone_phase;
    uint32_t rng = mix.rng, ck = mix.chirp_k, cseg = mix.chirp_seg, cpulse = mix.chirp_pulse, ctone = mix.chirp_tone;
    int64_t countdown = mix.countdown;
    const bool events = mix.kind != KD_AMB_OFF;
    int wind_samples = 0;
    const float wind_gain = wind_mod * 4;
    for (int i = 0; i < n; i++) {
        float out = 0;
        l0 += (t0 - l0) * 2e-5f;
        l1 += (t1 - l1) * 2e-5f;
        l2 += (t2 - l2) * 2e-5f;
        if (l0 > 0.0005f) {
            rng = rng * 1664525u + 1013904223u;
            float x = (float)(rng >> 8) * (2.0f / 16777216.0f) - 1;
            wa += 0.045f * (x - wa);
            wb += 0.045f * (wa - wb);
            out += wb * l0 * wind_gain;
            wind_samples++;
        }
        // The insects count in whole samples: a 4-second cycle, a chirp for
        // half a second of every 1.3, pulsing 26 times a second, at 4350 Hz.
        if (l1 > 0.0005f && cseg < 22050u) {
            float pulse = (float)cpulse * (1 / RATE), tone = (float)ctone * (1 / RATE);
            if (fast_sin(pulse) > 0.2f) out += fast_sin(tone) * l1;
        }
        if (++ck == 176400u) {
            ck = cseg = cpulse = ctone = 0;
        } else {
            if (++cseg == 57330u) cseg = 0;
            if ((cpulse += 26u) >= 44100u) cpulse -= 44100u;
            if ((ctone += 4350u) >= 44100u) ctone -= 44100u;
        }
        if (l2 > 0.0005f) {
            drone += 55 / RATE;
            drone -= (float)(int)drone;
            out += fast_sin(drone) * l2;
        }
        c[i] = out;
        if (events && --countdown <= 0) {
            mix.rng = rng;
            mix.block_at = i;  // the event's voices sound from this sample on
            ambient_event();
            rng = mix.rng;
            countdown = mix.countdown;
        }
    }
    mix.block_at = 0;
    mix.level[0] = l0, mix.level[1] = l1, mix.level[2] = l2;
    mix.wind_a = wa, mix.wind_b = wb, mix.drone_phase = drone;
    mix.rng = rng, mix.chirp_k = ck, mix.chirp_seg = cseg, mix.chirp_pulse = cpulse, mix.chirp_tone = ctone;
    mix.countdown = countdown;
    mix.wind_time += wind_samples / (double)RATE;
    mix.count += (uint64_t)n;
}

// Mixes one block (at most KD_SOUND_BLOCK samples) into out.
void mix_block(float *out, int n) {
    bool quiet = muted.load(std::memory_order_relaxed);
    int vol = volume.load(std::memory_order_relaxed);
    float gain = quiet ? 0 : (float)(vol * vol) * 0.012f;
    bool cave = mix.kind == KD_AMB_INDOORS;
    float g1 = cave ? 0.55f : 0.25f, g2 = cave ? 0.5f : 0.18f;
    // The wind's slow swell changes little over a block.
    double s = mix.wind_time;
    float wind_mod = (float)(0.55 + 0.3 * sin(0.43 * s) + 0.15 * sin(1.07 * s + 1.3));
    float c[KD_SOUND_BLOCK];
    ambience_block(c, n, wind_mod);
    for (Voice &v : mix.voices)
        if (v.active) voice_render(v, c, n);
    for (int i = 0; i < n; i++) {
        float e = mix.echo[mix.echo_pos];
        mix.echo[mix.echo_pos] = g1 * e + 0.5f * c[i];
        if (++mix.echo_pos == KD_SOUND_ECHO) mix.echo_pos = 0;
        float o = (g2 * e + c[i]) * gain;
        if (!(o == o)) o = 0;  // never hand the device a NaN
        out[i] = o / (fabsf(o) + 1);
    }
}

void SDLCALL audio_callback(void *, SDL_AudioStream *stream, int additional, int) {
    // SDL holds the stream's lock while it calls this.
    static float block[KD_SOUND_BLOCK];
    int samples = additional / (int)sizeof(float);
    while (samples > 0) {
        int n = samples < KD_SOUND_BLOCK ? samples : KD_SOUND_BLOCK;
        mix_block(block, n);
        SDL_PutAudioStreamData(stream, block, n * (int)sizeof(float));
        samples -= n;
    }
}

// Opens the device once; a failed attempt is not repeated.
void open_audio(void) {
    if (mix.open_tried || mix.offline || !mix.started) return;
    mix.open_tried = true;
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) return;
    SDL_AudioSpec format = {SDL_AUDIO_F32, 1, KD_SOUND_RATE};
    SDL_AudioStream *s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &format, audio_callback, nullptr);
    if (!s) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mix.stream = s;
    SDL_ResumeAudioStreamDevice(s);
}

void reset(bool quiet) {
    memset(&mix, 0, sizeof mix);
    mix.started = true;
    mix.rng = 0x1234567u;
    mix.countdown = 88200;
    muted.store(quiet);
    volume.store(4);
}

}  // namespace

const VoiceDef *kd_sound_voices(int id) {
    if (id < 1 || id > KD_SOUND_IDS) return nullptr;
    return sounds[id - 1];
}

void kd_sound_start(bool quiet) {
    if (mix.stream) kd_sound_stop();
    reset(quiet);
}

void kd_sound_no_device(void) { mix.offline = true; }

void kd_sound_start_offline(void) {
    kd_sound_start(false);
    kd_sound_no_device();
}

void kd_sound_stop(void) {
    if (mix.stream) {
        SDL_DestroyAudioStream(mix.stream);
        mix.stream = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    mix.open_tried = false;
}

void kd_sound_play(int id) {
    if (id < 1 || id > KD_SOUND_IDS || muted.load() || volume.load() < 1) return;
    open_audio();
    Locked lock;
    for (const VoiceDef &d : sounds[id - 1]) voice_start(d, 1);
}

void kd_sound_ambience(int kind) {
    if (kind < 0 || kind > 5) return;
    {
        Locked lock;
        if (kind == mix.kind) return;
        mix.kind = kind;
        mix.countdown = 44100;
        for (int i = 0; i < 3; i++) mix.target[i] = amb_levels[kind][i];
    }
    if (!muted.load() && kind != KD_AMB_OFF) open_audio();
}

int kd_sound_ambience_kind(void) { return mix.kind; }

void kd_sound_mute(bool on) {
    muted.store(on);
    if (!on && mix.kind != KD_AMB_OFF) open_audio();
}

bool kd_sound_muted(void) { return muted.load(); }

void kd_sound_volume(int v) { volume.store(v < 0 ? 0 : v > 10 ? 10 : v); }

int kd_sound_get_volume(void) { return volume.load(); }

bool kd_sound_device_open(void) { return mix.stream != nullptr; }

void kd_sound_mix(float *out, int samples) {
    Locked lock;
    while (samples > 0) {
        int n = samples < KD_SOUND_BLOCK ? samples : KD_SOUND_BLOCK;
        mix_block(out, n);
        out += n;
        samples -= n;
    }
}

int kd_sound_render_effect(int id, float *out, int max) {
    const VoiceDef *defs = kd_sound_voices(id);
    if (!defs) return 0;
    Voice vs[KD_SOUND_VOICES_PER];
    int len = 0;
    Voice saved[KD_SOUND_VOICES];
    memcpy(saved, mix.voices, sizeof saved);
    for (int i = 0; i < KD_SOUND_VOICES_PER; i++) {
        memset(mix.voices, 0, sizeof mix.voices);
        voice_start(defs[i], 1);
        vs[i] = mix.voices[0];
        int end = vs[i].active ? -vs[i].n + vs[i].len : 0;
        if (end > len) len = end;
    }
    memcpy(mix.voices, saved, sizeof saved);
    int count = len < max ? len : max;
    for (int s = 0; s < count; s++) out[s] = 0;
    for (Voice &v : vs)
        if (v.active) voice_render(v, out, count);
    return len;
}

int kd_sound_active_voices(void) {
    int n = 0;
    for (const Voice &v : mix.voices) n += v.active;
    return n;
}

int32_t kd_sound_voice_counter(int slot) {
    if (slot < 0 || slot >= KD_SOUND_VOICES || !mix.voices[slot].active) return INT32_MIN;
    return mix.voices[slot].n;
}
