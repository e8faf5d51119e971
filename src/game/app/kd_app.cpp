/*
 * Runs the program in the mode the command line picks: kd_main installs the skills and story
 * first, then sends usage, soak, selftest and replay output to a console and hands every other
 * mode to kd_run_graphical. kd_quick_path and kd_apply_launch_overrides set up an App: one chooses
 * where quick saves go, the other applies --time and --at to its current game.
 */
#include "kd_app.h"
#include "core/kd_game.h"
#include "content/kd_world.h"
#include "verify/kd_selftest.h"
#include "skills/kd_skills.h"
#include "story/kd_story.h"
#include "rules/kd_move.h"
#include "core/kd_record.h"
#include "kd_replay_run.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>

static void print_line(const char *line, void *) {
    fputs(line, stdout);
    fputc('\n', stdout);
}

#include "verify/kd_soak.h"
#include "content/kd_sight.h"

void kd_quick_path(App *app, const LaunchOptions *o) {
    app->quick_path[0] = 0;
    if (o->save_dir) {
        int n = snprintf(app->quick_path, sizeof app->quick_path, "%s/quick.kds", o->save_dir);
        if (n < 0 || n >= (int)sizeof app->quick_path) {
            // A path that does not fit switches saving off rather than cutting it.
            fprintf(stderr, "--save-dir: the folder name is too long; saving is off for this run\n");
            app->quick_path[0] = 0;
        }
        return;
    }
    // Shot and map-shot runs without --save-dir leave the path empty, so saving stays off for
    // them.
    if (o->shot || o->mapshot) return;
    char *pref = SDL_GetPrefPath("Brask", "EttermarkDeep");
    if (!pref) return;
    // The pref path already ends in a separator; a path too long for the buffer is dropped rather
    // than cut short.
    int n = snprintf(app->quick_path, sizeof app->quick_path, "%squick.kds", pref);
    if (n < 0 || n >= (int)sizeof app->quick_path) app->quick_path[0] = 0;
    SDL_free(pref);
}

void kd_apply_launch_overrides(App *app, const LaunchOptions *o) {
    Game *g = app->game;
    if (!g) return;
    if (o->time) {
        int minutes = kd_cli_time(o->time);
        if (minutes >= 0) {
            // The clock change goes into the record as well as into the game, and sight is
            // recomputed for the new time.
            KdRecEntry rec = kd_record_entry(KD_REC_CLOCK, 0, 0, minutes);
            kd_record_put(g, &rec, 1);
            g->minutes = (uint32_t)minutes;
            kd_game_update_sight(g);
        }
    }
    if (o->at) {
        int map, x, y;
        const MapInstance *m = nullptr;
        // The map index is checked before maps is indexed, and the coordinates against that map's
        // size; e.g. 0:-1,5 is refused with a message and the party does not move.
        bool ok = kd_cli_at(o->at, &map, &x, &y) && map >= 0 && map < g->world.count;
        if (ok) m = &g->world.maps[map];
        if (!ok || !m || x < 0 || y < 0 || x >= m->w || y >= m->h) {
            fprintf(stderr, "--at: expected MAP:X,Y on the map\n");
            return;
        }
        kd_move_party(g, map, x, y);
    }
}

int kd_main(int argc, char **argv) {
    kd_skills_install();
    kd_story_install();
    LaunchOptions o;
    bool parsed = kd_cli_parse(argc, argv, &o);
    KdRunMode mode = kd_cli_mode(parsed, &o);
    if (mode == KD_MODE_USAGE) {
        kd_console_attach();
        fputs(kd_usage_text, stdout);
        fflush(stdout);
        // Usage asked for with --help exits with 0; usage shown after a failed parse exits with 2.
        return parsed ? 0 : 2;
    }
    if (mode == KD_MODE_SOAK) {
        kd_console_attach();
        int r = kd_soak_run(o.seed, o.soak, print_line, nullptr);
        fputs(r ? "SOAK FAILED\n" : "SOAK PASSED\n", stdout);
        fflush(stdout);
        return r ? 1 : 0;
    }
    if (mode == KD_MODE_SELFTEST) {
        kd_console_attach();
        int failed = kd_selftest(print_line, nullptr);
        fputs(failed ? "SELFTEST FAILED\n" : "SELFTEST PASSED\n", stdout);
        fflush(stdout);
        return failed ? 1 : 0;
    }
    if (mode == KD_MODE_REPLAY) {
        kd_console_attach();
        return kd_replay_run(o.replay);
    }
    return kd_run_graphical(&o);
}
