// Sound: the synthesised effects and the ambience, mixed on SDL's audio
// thread. The audio device is opened only when something is first played.
#pragma once

// Clears the mixer state; muted runs (--mute, headless runs) never open audio.
void kd_sound_start(bool muted);
// Closes the audio stream and the audio subsystem if they were opened.
void kd_sound_stop(void);
// Plays sound number id (1 to 21).
void kd_sound_play(int id);
bool kd_sound_muted(void);
