#include "kd_journey_view.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>
#include "core/kd_game.h"
#include "persist/kd_journey.h"
#include "kd_app_record.h"
#include "kd_hud.h"
#include "kd_platform.h"
#include "kd_text.h"
#include "kd_ui.h"

namespace {

// Commands a second at each speed; the watcher starts at the third.
constexpr int speeds[] = {1, 2, 5, 10, 25, 60, 150};
constexpr int SPEED_COUNT = (int)(sizeof speeds / sizeof speeds[0]);

struct Playback {
    bool active;
    bool paused;
    bool ended;
    bool failed;
    int speed;
    uint32_t due_ms;
    KdJourney j;
    KdReplay r;
    char status[300];
};
Playback pb;

struct Writer {
    const Game *game;  // the game whose end was written
};
Writer written;

void finish(int step) {
    if (step == KD_REPLAY_DIFFERS) {
        pb.failed = true;
        snprintf(pb.status, sizeof pb.status, "%s", pb.r.why);
        return;
    }
    pb.ended = true;
    pb.paused = true;
    if (!kd_replay_end_ok(&pb.r)) {
        pb.failed = true;
        snprintf(pb.status, sizeof pb.status, "%s", pb.r.why);
    } else {
        snprintf(pb.status, sizeof pb.status, "The journey is over: %u actions, %u save points agree.", pb.r.actions,
                 pb.r.saves);
    }
}

// One command, and whatever the game asked of the interface taken away: a
// replay opens no trade and no level-up of its own.
int one(App *) {
    int step = kd_replay_step(&pb.r);
    kd_eid who;
    kd_game_ui_request_take(pb.r.g, &who);
    if (step != KD_REPLAY_STEP) finish(step);
    return step;
}

}  // namespace

bool kd_replay_view_start(App *app, const char *path, char *err, size_t err_size) {
    if (!app) return false;
    pb = Playback{};
    if (!kd_journey_read_file(path, &pb.j, err, err_size)) return false;
    if (pb.j.soak) {
        kd_journey_free(&pb.j);
        if (err && err_size) snprintf(err, err_size, "%s", "A soak run's journey is replayed without a window.");
        return false;
    }
    if (!kd_replay_start(&pb.r, &pb.j)) {
        kd_journey_free(&pb.j);
        if (err && err_size) snprintf(err, err_size, "%s", "Out of memory.");
        return false;
    }
    Game *old = app->game;
    app->game = pb.r.g;
    kd_game_free(old);
    // A journey watched is never saved over the player's own.
    app->quick_path[0] = 0;
    pb.active = true;
    pb.speed = 2;
    pb.due_ms = app->clock_ms;
    written.game = app->game;
    kd_ui_game_replaced(app);
    return true;
}

bool kd_replay_view_active(void) { return pb.active; }

bool kd_replay_view_input(App *app, const InputEvent *ev) {
    if (!pb.active || !ev) return false;
    if (ev->kind != KD_IN_KEY || ev->repeat) return true;
    switch (ev->key) {
    case SDLK_F11: return false;  // full screen works as everywhere
    case SDLK_SPACE:
    case 'p':
        if (!pb.ended && !pb.failed) pb.paused = !pb.paused;
        if (app) pb.due_ms = app->clock_ms;
        return true;
    case SDLK_RIGHT:
    case '.':
        if (!pb.ended && !pb.failed) {
            pb.paused = true;
            one(app);
        }
        return true;
    case SDLK_UP:
    case '+':
    case '=':
        if (pb.speed < SPEED_COUNT - 1) pb.speed++;
        return true;
    case SDLK_DOWN:
    case '-':
        if (pb.speed > 0) pb.speed--;
        return true;
    case SDLK_ESCAPE:
    case 'q':
        if (app) app->quit = true;
        return true;
    default: return true;
    }
}

void kd_replay_view_update(App *app) {
    if (!pb.active || !app || pb.paused || pb.ended || pb.failed) return;
    uint32_t gap = 1000u / (uint32_t)speeds[pb.speed];
    // A frame gives what the clock owes, but never stalls the window.
    for (int n = 0; n < 200 && (int32_t)(app->clock_ms - pb.due_ms) >= 0; n++) {
        pb.due_ms += gap;
        if (one(app) != KD_REPLAY_STEP) return;
    }
    if ((int32_t)(app->clock_ms - pb.due_ms) > 1000) pb.due_ms = app->clock_ms;
}

void kd_replay_view_draw(App *app) {
    if (!pb.active) return;
    (void)app;
    const KdRecord *rec = pb.j.rec;
    char line[300];
    const char *state = pb.failed ? "went otherwise" : pb.ended ? "ended" : pb.paused ? "paused" : "playing";
    snprintf(line, sizeof line, "Replay %s - command %u of %u, action %u - %d a second", state, pb.r.next,
             rec ? rec->count : 0, pb.r.actions, speeds[pb.speed]);
    KdRect bar = {KD_RECT_WORLD.x + 12, KD_RECT_WORLD.y + KD_RECT_WORLD.h - 74, KD_RECT_WORLD.w - 24, 62};
    kd_round_rect(bar, 10, kd_col_alpha(KD_COL_PANEL, 230));
    kd_round_frame(bar, 10, 1.5f, pb.failed ? KD_COL_DANGER : KD_COL_ACCENT_DIM);
    kd_text_draw(1, 17, bar.x + 14, bar.y + 8, KD_COL_TEXT_BRIGHT, line);
    const char *keys = "Space pause   Right step   Up/Down speed   Esc leave";
    const char *second = pb.status[0] ? pb.status : keys;
    kd_text_draw(0, 15, bar.x + 14, bar.y + 34, pb.failed ? KD_COL_DANGER : KD_COL_TEXT_DIM, second);
}

void kd_replay_view_stop(App *app) {
    if (!pb.active) return;
    // The game belongs to the app now; only the journey is let go.
    if (app && app->game == pb.r.g) pb.r.g = nullptr;
    kd_replay_stop(&pb.r);
    kd_journey_free(&pb.j);
    pb = Playback{};
}

void kd_journey_view_watch(App *app) {
    if (!app || !app->game || app->headless || pb.active) return;
    Game *g = app->game;
    if (!g->game_over || !kd_record_on(g) || written.game == g) return;
    written.game = g;
    kd_journey_view_write(app);
}

void kd_journey_view_write(App *app) {
    if (!app || !app->game || app->headless || pb.active || !kd_record_on(app->game)) return;
    // A game nobody played (the title's backdrop) never replaces a journey kept before.
    if (app->game->record->count == 0) return;
    char path[KD_PATH_MAX + 32];
    if (!kd_journey_path(app->quick_path, path, sizeof path)) return;
    char err[128];
    // Not a thing the player waits on: a journey that cannot be written is told
    // only to whoever reads the program's own messages.
    if (!kd_journey_write_file(app->game, path, err, sizeof err)) SDL_Log("journey: %s: %s", path, err);
}
