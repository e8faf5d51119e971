// Start-up and shut-down of the graphical modes.
#include "kd_app.h"
#include "core/kd_game.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>

int kd_run_graphical(const LaunchOptions *o) {
    bool headless = o->mapshot || o->shot;
    if (headless) kd_console_attach();
    static App app;
    memset(&app, 0, sizeof app);
    app.seed = o->seed;
    app.headless = headless;
    // Headless runs draw offscreen with the software renderer so they need no
    // display and give the same pixels everywhere, unless the user chose a driver.
    if (headless && !SDL_getenv("SDL_VIDEO_DRIVER")) SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    int code = 0;
    app.game = kd_game_new(o->seed);
    if (!app.game) {
        fprintf(stderr, "could not create the game (out of memory or broken data tables)\n");
        code = 1;
    } else {
        kd_quick_path(&app, o);
        kd_apply_launch_overrides(&app, o);
        fprintf(stderr, "graphics are not available yet in this build\n");
        code = 1;
    }
    kd_game_free(app.game);
    app.game = nullptr;
    SDL_Quit();
    fflush(stdout);
    return code;
}
