// The message log and the queue of presentation events: the only two ways the
// rules tell the player what happened. Also the small string helpers they share.
#pragma once
#include <cstdint>
#include <cstddef>
#include "kd_base.h"

enum {
    KD_LOG_LINES = 64,
    KD_LOG_TEXT = 200,
    KD_MAX_EVENTS = 32,
};

// Line kinds, each with its own colour in the message panel.
enum {
    KD_LK_PLAIN = 0,
    KD_LK_LOOK = 1,
    KD_LK_COMBAT = 2,
    KD_LK_SPEECH = 3,
    KD_LK_GOOD = 4,
    KD_LK_DANGER = 5,
    KD_LK_SYSTEM = 6,
};

struct LogLine {
    uint8_t kind;
    uint32_t turn;
    char text[KD_LOG_TEXT];
};

// Event kinds the world view and the sound mixer react to.
enum {
    KD_EV_SOUND = 1,
    KD_EV_HIT = 2,
    KD_EV_MISS = 3,
    KD_EV_MISSILE = 4,
    KD_EV_DAMAGE = 5,
    KD_EV_HEAL = 6,
    KD_EV_MAP = 7,
    KD_EV_DEATH = 8,
};

// Sound cues: the rules attach them to events, the presentation plays them
// for its own clicks and refusals. One list for both, numbered as the mixer's
// sound table.
enum {
    KD_SND_NONE = 0,
    KD_SND_STEP = 1,
    KD_SND_BUMP = 2,        // bumping, pushing
    KD_SND_HIT = 3,
    KD_SND_MISS = 4,
    KD_SND_FALL = 5,        // a being falls
    KD_SND_TAKE = 6,        // taking, giving, a glow
    KD_SND_DROP = 7,        // putting down
    KD_SND_STONE = 8,       // opening, heavy use
    KD_SND_MECHANISM = 9,
    KD_SND_MAP = 10,        // entering a map
    KD_SND_CLICK = 11,      // a button
    KD_SND_NOTHING = 12,    // nothing there
    KD_SND_NEWS = 13,       // joining, learning, news
    KD_SND_STRONGER = 14,   // growing stronger
    KD_SND_ENDING = 15,
    KD_SND_QUAKE = 16,      // the ground shakes
    KD_SND_USE = 17,        // paint, using an item
    KD_SND_PANEL = 18,      // a panel opens
    KD_SND_CANCEL = 19,     // cancel, refused
    KD_SND_TARGET = 20,     // choose a target
    KD_SND_SAVED = 21,
    KD_SND_COUNT = 22,
};

struct GameEvent {
    uint8_t kind;
    uint8_t map;
    uint16_t sound;
    kd_pos from;
    kd_pos to;
    int16_t value;
};

struct Game;

void kd_log(Game *g, int kind, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
// Appends a ready-made text as it is; never used as a format.
void kd_log_text(Game *g, int kind, const char *text);
const LogLine *kd_log_line(const Game *g, int n);

void kd_event_push(Game *g, int kind, int map, kd_pos from, kd_pos to, int value, int sound);
void kd_event_sound(Game *g, int cue);
int kd_events_take(Game *g, GameEvent *out, int max);

void kd_str_copy(char *dst, const char *src, size_t size);
int kd_str_ieq(const char *a, const char *b, size_t n);
