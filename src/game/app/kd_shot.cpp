// The screen shot: a script of input tokens played through the real frame
// loop with a simulated clock, the last frame saved as a BMP file.
#include "kd_shot.h"
#include "kd_app.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "present/kd_platform.h"
#include "present/kd_sprites.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_view.h"
#include "content/kd_creatures.h"
#include <SDL3/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Script names for keys; the four diagonals are typed as the navigation keys listed beside them,
// so "upleft" presses Home.
struct KeyName {
    const char *name;
    uint32_t key;
};

// Looked up by exact, case-sensitive comparison, so "Up" is not a key name and can only be tried
// as a single character, which it is not.
const KeyName key_names[] = {
    {"up", SDLK_UP},          {"down", SDLK_DOWN},         {"left", SDLK_LEFT},       {"right", SDLK_RIGHT},
    {"upleft", SDLK_HOME},    {"upright", SDLK_PAGEUP},    {"downleft", SDLK_END},    {"downright", SDLK_PAGEDOWN},
    {"enter", SDLK_RETURN},   {"esc", SDLK_ESCAPE},        {"space", SDLK_SPACE},     {"tab", SDLK_TAB},
    {"backspace", SDLK_BACKSPACE}, {"f1", SDLK_F1},        {"f2", SDLK_F2},           {"f3", SDLK_F3},
    {"f4", SDLK_F4},          {"f5", SDLK_F5},             {"f6", SDLK_F6},           {"f7", SDLK_F7},
    {"f8", SDLK_F8},          {"f9", SDLK_F9},             {"f10", SDLK_F10},         {"f12", SDLK_F12},
};

// The run in progress: the size of the image and whether it is the sprite sheet
// (with its filter and page).
struct ShotRun {
    // Size of every off-screen frame shot_frame draws; kd_shot_run sets it from the options, and a
    // width or height of zero or less falls back to the canvas size.
    int w, h;
    bool sheet;
    const char *sheet_filter;
    int sheet_page;
};

// Shared by shot_frame and kd_shot_run; kd_shot_run sets every field before its first frame, so a
// frames: token run outside a shot draws with these defaults.
ShotRun run = {KD_CANVAS_W, KD_CANVAS_H, false, nullptr, 0};

// On a match, *rest points into s just past the prefix; on no match it is left untouched.
bool starts_with(const char *s, const char *prefix, const char **rest) {
    size_t n = strlen(prefix);
    if (strncmp(s, prefix, n) != 0) return false;
    *rest = s + n;
    return true;
}

bool key_name(const char *s, uint32_t *key) {
    for (const KeyName &k : key_names)
        if (!strcmp(s, k.name)) {
            *key = k.key;
            return true;
        }
    return false;
}

// One character (one UTF-8 sequence) as the key it types; an upper-case
// letter is its lower-case key.
bool single_char(const char *s, uint32_t *key) {
    int n = (int)strlen(s), pos = 0;
    if (n == 0) return false;
    // The one code point must use up the whole string: for "ab" pos stops at 1 of 2 and the token
    // is refused.
    uint32_t cp = kd_utf8_next(s, n, &pos);
    if (pos != n || cp == 0) return false;
    // Only ASCII capitals are lowered: "A" gives the key 'a', while other letters pass unchanged.
    if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    *key = cp;
    return true;
}

// A plain decimal count: digits only, so signs, fractions, "nan" and "inf"
// are refused. Saturates at the largest 32-bit value; *overflow tells.
bool count_value(const char *s, uint32_t *out, bool *overflow) {
    if (!*s) return false;
    uint64_t v = 0;
    *overflow = false;
    for (; *s; s++) {
        if (*s < '0' || *s > '9') return false;
        // The value is capped before the next multiply, so v * 10 + 9 always fits in 64 bits;
        // "4294967296" trips the cap, and any further digit pushes past it again and is clamped
        // again.
        v = v * 10 + (uint64_t)(*s - '0');
        if (v > 0xffffffffull) {
            v = 0xffffffffull;
            *overflow = true;
        }
    }
    *out = (uint32_t)v;
    return true;
}

// "X,Y" as two floats as "%f,%f" reads them (a sign is allowed: a point left
// of or above the window is a press outside the canvas), finite, with nothing
// after them.
bool point_value(const char *s, float *x, float *y) {
    char *end = nullptr;
    // For "10,20", strtof stops at the comma; end == s catches a token with no number before it.
    float a = strtof(s, &end);
    if (end == s || *end != ',') return false;
    const char *second = end + 1;
    float b = strtof(second, &end);
    // Trailing text such as "10,20x" is refused.
    if (end == second || *end) return false;
    // strtof accepts "inf" and "nan"; this refuses them.
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    *x = a;
    *y = b;
    return true;
}

// Runs one frame of the loop off screen; saves it when path is given.
// 0 drawn, 1 the frame could not be drawn, 2 the file could not be written.
int shot_frame(App *app, const char *path) {
    // The update runs before drawing, so a clock advance made by the caller shows in this very
    // frame.
    kd_app_update(app);
    if (!kd_frame_begin_offscreen(run.w, run.h)) return 1;
    // The sprite sheet (--sheet) is drawn in place of the game's frame.
    if (run.sheet) kd_art_sheet(run.sheet_filter, run.sheet_page, app->clock_ms);
    else kd_app_draw(app);
    // Only the saved frame is read back; every other frame flushes the renderer so its queued
    // drawing is carried out now.
    if (path) return kd_save_bmp(path) ? 0 : 2;
    SDL_FlushRenderer(kd_video_renderer());
    return 0;
}

void inject(App *app, const InputEvent &ev) { kd_ui_input(app, &ev); }

}  // namespace

bool kd_script_parse(const char *token, ScriptToken *out) {
    // Cleared first, so a refused token leaves a zeroed ScriptToken.
    memset(out, 0, sizeof *out);
    if (!token || !*token) return false;
    const char *rest = nullptr;
    bool overflow = false;
    // Key names are tried before everything else and a lone character last, so "hold", "dump" and
    // the prefixed forms never reach single_char.
    if (key_name(token, &out->key)) {
        out->kind = KD_TOK_KEY;
        return true;
    }
    if (!strcmp(token, "hold")) {
        out->kind = KD_TOK_HOLD;
        return true;
    }
    if (!strcmp(token, "dump")) {
        out->kind = KD_TOK_DUMP;
        return true;
    }
    if (starts_with(token, "text:", &rest)) {
        out->kind = KD_TOK_TEXT;
        kd_input_text_copy(out->text, rest);
        return true;
    }
    if (starts_with(token, "wait:", &rest)) {
        // A wait the 32-bit clock cannot count is refused, not wrapped.
        if (!count_value(rest, &out->amount, &overflow) || overflow) return false;
        out->kind = KD_TOK_WAIT;
        return true;
    }
    if (starts_with(token, "frames:", &rest)) {
        // Unlike wait:, an overflowing count is accepted, because it is clamped anyway:
        // "frames:99999999999" runs 2000 frames.
        if (!count_value(rest, &out->amount, &overflow)) return false;
        if (out->amount > KD_SCRIPT_FRAMES_MAX) out->amount = KD_SCRIPT_FRAMES_MAX;
        out->kind = KD_TOK_FRAMES;
        return true;
    }
    // One modifier per token: for "ctrl+shift+a" the rest "shift+a" is neither a key name nor one
    // character, so the token is refused.
    static const struct {
        const char *prefix;
        uint16_t mod;
    } mods[] = {{"ctrl+", SDL_KMOD_LCTRL}, {"shift+", SDL_KMOD_LSHIFT}, {"alt+", SDL_KMOD_LALT}};
    for (const auto &m : mods) {
        if (!starts_with(token, m.prefix, &rest)) continue;
        // The rest may be a key name ("ctrl+enter") or one character ("alt+S" gives 's').
        if (!key_name(rest, &out->key) && !single_char(rest, &out->key)) return false;
        out->kind = KD_TOK_KEY;
        out->mod = m.mod;
        return true;
    }
    static const struct {
        const char *prefix;
        int kind;
    } pointers[] = {{"click:", KD_TOK_CLICK}, {"rclick:", KD_TOK_RCLICK}, {"move:", KD_TOK_MOVE}};
    for (const auto &p : pointers) {
        if (!starts_with(token, p.prefix, &rest)) continue;
        // The point is kept in window coordinates; kd_script_token converts it to the canvas when
        // it performs the token.
        if (!point_value(rest, &out->x, &out->y)) return false;
        out->kind = p.kind;
        return true;
    }
    if (single_char(token, &out->key)) {
        out->kind = KD_TOK_KEY;
        return true;
    }
    return false;
}

int kd_script_token(App *app, const char *token) {
    ScriptToken t;
    if (!kd_script_parse(token, &t)) return KD_SCRIPT_UNKNOWN;
    InputEvent ev;
    memset(&ev, 0, sizeof ev);
    switch (t.kind) {
    case KD_TOK_KEY:
        ev.kind = KD_IN_KEY;
        ev.key = t.key;
        ev.mod = t.mod;
        inject(app, ev);
        break;
    case KD_TOK_TEXT:
        ev.kind = KD_IN_TEXT;
        memcpy(ev.text, t.text, sizeof ev.text);
        inject(app, ev);
        break;
    // A wait only moves the clock; nothing is drawn until kd_shot_run draws its next frame.
    case KD_TOK_WAIT: app->clock_ms += t.amount; break;
    case KD_TOK_FRAMES:
        for (uint32_t i = 0; i < t.amount; i++) {
            // Each frame moves the clock 140 ms before it is drawn: frames:10 adds 1400 ms over 10
            // unsaved frames.
            app->clock_ms += 140;
            // The first frame that fails stops the rest.
            if (shot_frame(app, nullptr) != 0) return KD_SCRIPT_FAILED;
        }
        break;
    case KD_TOK_HOLD: app->hold = true; break;
    case KD_TOK_DUMP: kd_script_dump(app); break;
    case KD_TOK_CLICK:
    case KD_TOK_RCLICK:
        ev.kind = KD_IN_PRESS;
        // SDL button numbers: 1 is the left button, 3 the right.
        ev.button = t.kind == KD_TOK_CLICK ? 1 : 3;
        kd_window_to_canvas(t.x, t.y, &ev.x, &ev.y);
        inject(app, ev);
        break;
    case KD_TOK_MOVE:
        ev.kind = KD_IN_MOVE;
        kd_window_to_canvas(t.x, t.y, &ev.x, &ev.y);
        inject(app, ev);
        break;
    }
    return KD_SCRIPT_DONE;
}

void kd_script_dump(App *app) {
    Game *g = app->game;
    if (!g) return;
    const Entity *leader = kd_game_leader(g);
    // Left at -1 when there is no leader.
    int map = -1, x = -1, y = -1, hp = -1;
    if (leader) {
        map = leader->map;
        x = kd_pos_x(leader->pos);
        y = kd_pos_y(leader->pos);
        hp = leader->hp;
    }
    printf("-- turn %u  day %d %02d:%02d  map %d  pos %d,%d  hp %d  combat %d  screen %d\n", g->turn, kd_time_day(g),
           kd_time_hour(g), kd_time_minute(g), map, x, y, hp, (int)g->party.combat, kd_ui_screen());
    if (leader) {
        for (int i = 1; i < g->ent_count && i < KD_MAX_ENTS; i++) {
            const Entity *e = &g->ents[i];
            // Only living, non-empty beings on the leader's map within distance 8 of the leader
            // are listed.
            if (e == leader || e->kind == KD_ENT_EMPTY || (e->flags & KD_EF_DEAD) || e->map != leader->map) continue;
            if (kd_dist(e->pos, leader->pos) > 8) continue;
            char name[KD_NAME_MAX + 16];
            kd_entity_name(e, name, sizeof name);
            // A tile the view does not show prints as screen -1,-1; otherwise the tile's centre is
            // turned back into window coordinates, the same kind of point a click: token takes.
            float sx = -1, sy = -1;
            KdRect r;
            if (kd_view_tile_rect(kd_pos_x(e->pos), kd_pos_y(e->pos), &r))
                kd_canvas_to_window(r.x + r.w / 2, r.y + r.h / 2, &sx, &sy);
            printf("   near: %s at %d,%d (screen %.0f,%.0f) att %d hp %d\n", name, kd_pos_x(e->pos), kd_pos_y(e->pos), sx,
                   sy, (int)e->attitude, (int)e->hp);
        }
    }
    // At most 8 log lines, printed from index lines-1 down to index 0.
    int lines = g->log_count < 8 ? g->log_count : 8;
    for (int i = lines - 1; i >= 0; i--) {
        const LogLine *l = kd_log_line(g, i);
        if (l) printf("   %s\n", l->text);
    }
}

int kd_shot_run(App *app, const LaunchOptions *o) {
    app->headless = true;
    // A fixed start clock and a cleared hold make each run with the same script and seed start
    // alike.
    app->clock_ms = 1000;
    app->hold = false;
    run.w = o->width > 0 ? o->width : KD_CANVAS_W;
    run.h = o->height > 0 ? o->height : KD_CANVAS_H;
    run.sheet = o->sheet;
    run.sheet_filter = o->sheet_filter;
    run.sheet_page = o->sheet_page;
    // With no script the loop draws one frame, finds no token and goes straight to the saved
    // frame.
    const char *p = o->script ? o->script : "";
    // A frame is drawn before each token and once after the last, each token followed by 16 ms:
    // for "a b" frames fall at 1000, 1016 and 1032, and the saved one at 2032 (1152 after "hold").
    for (;;) {
        if (shot_frame(app, nullptr) != 0) {
            fprintf(stderr, "could not draw a frame: %s\n", SDL_GetError());
            return 1;
        }
        while (*p == ' ') p++;
        if (!*p) break;
        const char *end = p;
        while (*end && *end != ' ') end++;
        size_t len = (size_t)(end - p);
        // A token must leave room for its terminator in the 64-byte buffer, so 64 characters or
        // more is refused.
        if (len >= KD_SCRIPT_TOKEN_MAX) {
            fprintf(stderr, "script: token too long\n");
            return 1;
        }
        char token[KD_SCRIPT_TOKEN_MAX];
        memcpy(token, p, len);
        token[len] = 0;
        p = end;
        int r = kd_script_token(app, token);
        if (r == KD_SCRIPT_UNKNOWN) {
            fprintf(stderr, "script: unknown token '%s'\n", token);
            return 1;
        }
        if (r == KD_SCRIPT_FAILED) {
            fprintf(stderr, "could not draw a frame: %s\n", SDL_GetError());
            return 1;
        }
        app->clock_ms += 16;
    }
    // The gap before the saved frame is 1000 ms, or 120 ms once a hold token has been read.
    app->clock_ms += app->hold ? 120 : 1000;
    int r = shot_frame(app, o->shot);
    if (r == 1) {
        fprintf(stderr, "could not draw a frame: %s\n", SDL_GetError());
        return 1;
    }
    if (r == 2) {
        fprintf(stderr, "could not write %s: %s\n", o->shot, SDL_GetError());
        return 1;
    }
    // The report goes to stdout; every failure above goes to stderr.
    printf("wrote %s (%dx%d, fonts: %s)\n", o->shot, run.w, run.h, kd_text_system() ? "system" : "built-in bitmap");
    return 0;
}
