/*
 * Manages the game's recording block: start allocates it zeroed and stores the seed, put appends
 * commands, and stop frees it. KdRecGuard raises depth for as long as it lives, and put refuses
 * entries while depth is above zero, so only the outermost command is recorded. The entry builders
 * start from zeroed entries, so unused bytes are identical on every run.
 */
#include "kd_record.h"
#include <cstdlib>
#include <cstring>
#include "kd_game.h"

bool kd_record_start(Game *g) {
    if (!g) return false;
    // Starting twice keeps the existing record and its count.
    if (g->record) return true;
    g->record = (KdRecord *)calloc(1, sizeof(KdRecord));
    if (!g->record) return false;
    g->record->seed = g->seed;
    return true;
}

void kd_record_stop(Game *g) {
    if (!g) return;
    free(g->record);
    g->record = nullptr;
}

bool kd_record_on(const Game *g) { return g && g->record; }

void kd_record_put(Game *g, const KdRecEntry *e, int n) {
    if (!g || !g->record || !e || n <= 0) return;
    KdRecord *r = g->record;
    if (r->depth > 0) return;
    // Once partial, the record takes nothing more, even entries that would fit, so what it holds
    // never has gaps.
    if (r->partial || r->count + (uint32_t)n > KD_REC_MAX) {
        r->partial = 1;
        return;
    }
    memcpy(&r->e[r->count], e, sizeof *e * (size_t)n);
    r->count += (uint32_t)n;
}

KdRecEntry kd_record_text(uint8_t kind, const char *text) {
    KdRecEntry e = {};
    e.kind = kind;
    if (text) {
        size_t n = strlen(text);
        // Text is cut to KD_REC_TEXT-1 bytes; the zeroed entry supplies the terminator.
        if (n > KD_REC_TEXT - 1) n = KD_REC_TEXT - 1;
        memcpy(e.data, text, n);
    }
    return e;
}

KdRecEntry kd_record_entry(uint8_t kind, unsigned a, unsigned b, int32_t c) {
    KdRecEntry e = {};
    e.kind = kind;
    // a and b are narrowed to the widths of their fields: b = 70000 is stored as 4464.
    e.a = (uint8_t)a;
    e.b = (uint16_t)b;
    e.c = c;
    return e;
}

KdRecGuard::KdRecGuard(Game *game) : g(game) {
    if (g && g->record) g->record->depth++;
}

KdRecGuard::~KdRecGuard() {
    // The check keeps depth from wrapping below zero when recording started while a guard was
    // already alive.
    if (g && g->record && g->record->depth > 0) g->record->depth--;
}

uint64_t kd_record_hash(const uint8_t *p, size_t n, uint64_t h) {
    for (size_t i = 0; i < n; i++) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}
