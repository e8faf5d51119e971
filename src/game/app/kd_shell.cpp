// Start-up and shut-down of the graphical modes: video, art, the world view,
// the UI and sound start in that order, the mode runs, and everything stops in
// the reverse order.
#include "kd_app.h"
#include "core/kd_game.h"
#include "present/kd_platform.h"
#include "present/kd_pad.h"
#include "present/kd_sprites.h"
#include "present/kd_view.h"
#include "present/kd_ui.h"
#include "present/kd_sound.h"
#include "rules/kd_newgame.h"
#include "core/kd_record.h"
#include "present/kd_journey_view.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// The subsystems that started, so shutdown stops exactly those.
struct Started {
    bool video, art, view, ui, sound;
};

bool start_graphics(App *app, const VideoSettings *vs, Started *st) {
    if (!(st->video = kd_video_start(vs))) return false;
    if (!(st->art = kd_art_start())) return false;
    if (!(st->view = kd_view_start(app))) return false;
    if (!(st->ui = kd_ui_start(app))) return false;
    return true;
}

void stop_graphics(Started *st) {
    if (st->ui) kd_ui_stop();
    if (st->view) kd_view_stop();
    if (st->art) kd_art_stop();
    if (st->video) kd_video_stop();
    *st = Started{};
}

// An environment variable that is there and says something: an empty one is
// taken as not set, as a user who cleared it meant.
bool env_given(const char *name) {
    const char *v = SDL_getenv(name);
    return v && *v;
}

// SDL would take an empty driver name as a driver called "" and fail to start.
void forget_empty(const char *name) {
    const char *v = SDL_getenv(name);
    if (v && !*v) SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name);
}

}  // namespace

int kd_run_graphical(const LaunchOptions *o) {
    bool headless = o->mapshot || o->shot;
    if (headless) kd_console_attach();
    static App app;
    memset(&app, 0, sizeof app);
    app.seed = o->seed;
    app.headless = headless;
    // Headless runs draw off screen with the software renderer, so they need no
    // display and give the same pixels everywhere, unless the user chose a
    // video driver or a renderer.
    for (const char *name : {"SDL_VIDEO_DRIVER", "SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"})
        forget_empty(name);
    if (headless && !env_given("SDL_VIDEO_DRIVER")) SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    // A hidden window is never presented: backing its surface with a GPU
    // renderer would only cost a quarter of a second of start-up.
    if (headless && !env_given("SDL_FRAMEBUFFER_ACCELERATION")) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The desktop matches the window to its entry and icon by this name.
    SDL_SetAppMetadata("Ettermark Deep", nullptr, "org.brask.EttermarkDeep");
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    VideoSettings vs;
    vs.hidden = headless;
    vs.fullscreen = o->fullscreen && !o->windowed && !headless;
    vs.interactive = !headless;
    vs.software = o->software || (headless && !env_given("SDL_RENDER_DRIVER"));
    vs.no_fonts = o->no_fonts;

    int code = 0;
    Started st = {};
    app.game = kd_game_new(o->seed);
    kd_record_start(app.game);
    if (!app.game) {
        fprintf(stderr, "could not create the game (out of memory or broken data tables)\n");
        code = 1;
    } else if (!start_graphics(&app, &vs, &st)) {
        fprintf(stderr, "could not start graphics: %s\n", SDL_GetError());
        // A player is told in a box; headless runs report on the console only.
        if (!headless)
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Ettermark Deep", "The game could not start its graphics.",
                                     nullptr);
        code = 1;
    } else {
        kd_sound_start(o->mute || headless);
        if (headless) kd_sound_no_device();
        kd_quick_path(&app, o);
        kd_apply_launch_overrides(&app, o);
        char why[160];
        if (o->replay && !o->mapshot) {
            // A journey played back in the window, or drawn by a screen shot.
            if (!kd_replay_view_start(&app, o->replay, why, sizeof why)) {
                fprintf(stdout, "replay: %s: %s\n", o->replay, why);
                code = 1;
            } else {
                code = o->shot ? kd_shot_run(&app, o) : kd_app_run(&app);
            }
            kd_replay_view_stop(&app);
        } else if (o->mapshot) {
            code = kd_mapshot_run(&app, o);
        } else if (o->shot) {
            code = kd_shot_run(&app, o);
        } else {
            kd_ui_window_start(&app);
            kd_pad_start();
            code = kd_app_run(&app);
            kd_pad_stop();
            kd_journey_view_write(&app);
        }
        kd_sound_stop();
    }
    stop_graphics(&st);
    kd_game_free(app.game);
    app.game = nullptr;
    SDL_Quit();
    fflush(stdout);
    return code;
}
