// Sound: the mixer state the frame loop and the UI talk to. The voices, the
// ambience and the audio stream are built here by the sound module's own work.
#include "kd_sound.h"

namespace {

struct SoundState {
    bool muted;
    int volume;
};

SoundState snd;

}  // namespace

void kd_sound_start(bool muted) {
    snd = SoundState{};
    snd.muted = muted;
    snd.volume = 4;
}

void kd_sound_stop(void) {
    snd = SoundState{};
}

void kd_sound_play(int id) {
    // Ids outside 1..21, a muted mixer or a volume below 1 play nothing; no
    // sound is synthesised yet, so nothing opens the audio device either.
    if (id < 1 || id > 21 || snd.muted || snd.volume < 1) return;
}

bool kd_sound_muted(void) { return snd.muted; }
