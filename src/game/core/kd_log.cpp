/*
 * Keeps the game's message log as a ring of KD_LOG_LINES lines inside Game, a flat queue of
 * presentation events, and two small string helpers. kd_log formats into a stack buffer and hands
 * the text to kd_log_text, which writes it into the ring; kd_log_line reads lines back newest
 * first. Events pile up through kd_event_push until kd_events_take copies them out and empties the
 * queue, so the reader must take them before the queue fills or later pushes are dropped.
 */
#include "kd_log.h"
#include "kd_game.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

void kd_log_text(Game *g, int kind, const char *text) {
    if (!g) return;
    int idx;
    // While the ring has room, the new line goes just past the newest: head 0 and count 5 write
    // slot 5. Once the ring is full, the oldest slot at head is overwritten and head moves on, so
    // count stays at KD_LOG_LINES.
    if (g->log_count < KD_LOG_LINES) {
        idx = (g->log_head + g->log_count) % KD_LOG_LINES;
        g->log_count++;
    } else {
        idx = g->log_head;
        g->log_head = (g->log_head + 1) % KD_LOG_LINES;
    }
    LogLine *l = &g->log[idx];
    l->kind = (uint8_t)kind;
    l->turn = g->turn;
    kd_str_copy(l->text, text, sizeof l->text);
    // log_total counts every line ever logged, unlike log_count, which stops at the ring size.
    g->log_total++;
}

void kd_log(Game *g, int kind, const char *fmt, ...) {
    if (!g || !fmt) return;
    char buf[KD_LOG_TEXT];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf cuts text longer than KD_LOG_TEXT-1 bytes and always terminates it.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    kd_log_text(g, kind, buf);
}

const LogLine *kd_log_line(const Game *g, int n) {
    if (!g || n < 0 || n >= g->log_count) return nullptr;
    // n = 0 is the newest line. With head 10 and count 64, n = 0 gives (10+63)%64 = 9, the slot
    // just before head.
    return &g->log[(g->log_head + g->log_count - 1 - n) % KD_LOG_LINES];
}

void kd_event_push(Game *g, int kind, int map, kd_pos from, kd_pos to, int value, int sound) {
    // When the queue is full, the event is dropped without notice.
    if (!g || g->event_count >= KD_MAX_EVENTS) return;
    GameEvent *e = &g->events[g->event_count++];
    e->kind = (uint8_t)kind;
    e->map = (uint8_t)map;
    e->sound = (uint16_t)sound;
    e->from = from;
    e->to = to;
    e->value = (int16_t)value;
}

void kd_event_sound(Game *g, int cue) { kd_event_push(g, KD_EV_SOUND, 0, 0, 0, 0, cue); }

int kd_events_take(Game *g, GameEvent *out, int max) {
    if (!g) return 0;
    int n = g->event_count < max ? g->event_count : max;
    if (n < 0) n = 0;
    if (out && n > 0) memcpy(out, g->events, (size_t)n * sizeof(GameEvent));
    // The queue is emptied even when out is null or max is below the count, so events past max are
    // lost.
    g->event_count = 0;
    return out ? n : 0;
}

void kd_str_copy(char *dst, const char *src, size_t size) {
    if (!dst || size == 0) return;
    if (!src) {
        dst[0] = 0;
        return;
    }
    size_t i = 0;
    // Copies at most size-1 bytes and always terminates; a longer src is cut.
    for (; i + 1 < size && src[i]; i++) dst[i] = src[i];
    dst[i] = 0;
}

static inline int fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Like strncmp with ASCII letters folded: 0 means equal.
int kd_str_ieq(const char *a, const char *b, size_t n) {
    if (!a) a = "";
    if (!b) b = "";
    // An n of 0 means no length limit: the loop runs until a terminator or a difference.
    for (size_t i = 0; n == 0 || i < n; i++) {
        int ca = fold((unsigned char)a[i]), cb = fold((unsigned char)b[i]);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}
