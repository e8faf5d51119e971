// The program's entry: hands the real argument vector to SDL, which calls kd_main.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include "kd_app.h"

int main(int argc, char **argv) {
    // SDL_RunApp with a zero count would drop the command line on this system.
    return SDL_RunApp(argc, argv, kd_main, nullptr);
}
