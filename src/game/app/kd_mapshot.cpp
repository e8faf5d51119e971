// The map shot: the leader's map as a chart of 4 x 4 pixel tiles in a BMP file,
// for looking at a whole map at once without a window.
#include "kd_app.h"
#include "core/kd_game.h"
#include "content/kd_world.h"
#include <SDL3/SDL.h>
#include <cstdio>

namespace {

// One chart colour; fill writes it into the surface in blue, green, red byte order.
struct Rgb {
    uint8_t r, g, b;
};

// The chart colour of every terrain, in terrain order.
const Rgb terrain_colours[KD_T_COUNT] = {
    {0, 0, 0},       {74, 122, 46},   {178, 162, 86},  {38, 78, 36},    {144, 108, 70},  {224, 202, 148},
    {68, 80, 52},    {120, 204, 196}, {30, 96, 156},   {126, 118, 108}, {88, 80, 74},    {50, 45, 46},
    {150, 146, 134}, {152, 110, 68},  {70, 22, 14},    {196, 168, 120}, {70, 96, 58},    {146, 140, 84},
    {104, 92, 62},   {214, 236, 244}, {30, 26, 28},    {150, 138, 118}, {199, 160, 110}, {122, 116, 114},
    {58, 44, 42},    {200, 190, 158}, {36, 32, 42},    {58, 70, 88},    {178, 146, 98},  {150, 116, 76},
    {66, 60, 60},    {14, 14, 20},    {201, 138, 85},  {92, 94, 108},
};

// Colours of the 2 by 2 dot inside a tile that holds an object: dark when the object's flags say
// it blocks, pale otherwise.
const Rgb object_block = {20, 44, 24};
const Rgb object_open = {250, 240, 200};
// Portals cover their whole tile and the leader is drawn last, so both stay visible over terrain
// and objects.
const Rgb portal_colour = {255, 0, 255};
const Rgb leader_colour = {255, 40, 40};

// Fills a rectangle of a BGR24 surface, clipped to it.
void fill(SDL_Surface *s, int x0, int y0, int w, int h, Rgb c) {
    for (int y = y0; y < y0 + h; y++) {
        // Pixels outside the surface are skipped one by one, which lets the leader's mark run over
        // a map edge.
        if (y < 0 || y >= s->h) continue;
        uint8_t *row = (uint8_t *)s->pixels + (size_t)y * (size_t)s->pitch;
        for (int x = x0; x < x0 + w; x++) {
            if (x < 0 || x >= s->w) continue;
            uint8_t *p = row + x * 3;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
}

} // namespace

int kd_mapshot_run(App *app, const LaunchOptions *o) {
    Game *g = app ? app->game : nullptr;
    const MapInstance *m = g ? kd_game_map(g) : nullptr;
    const char *file = o && o->mapshot ? o->mapshot : "";
    // Without a game, a current map or its terrain there is nothing to chart, and the run exits
    // with 1.
    if (!m || !m->terrain) return 1;
    // Each tile becomes 4 by 4 pixels, so a 100 by 60 map makes a 400 by 240 picture.
    SDL_Surface *s = SDL_CreateSurface(4 * m->w, 4 * m->h, SDL_PIXELFORMAT_BGR24);
    if (!s) return 1;
    bool locked = SDL_MUSTLOCK(s) ? SDL_LockSurface(s) : false;
    for (int y = 0; y < m->h; y++)
        for (int x = 0; x < m->w; x++) {
            int t = kd_map_terrain(m, x, y);
            // A terrain value past the table falls back to the first colour instead of reading
            // beyond it.
            fill(s, 4 * x, 4 * y, 4, 4, terrain_colours[t < KD_T_COUNT ? t : 0]);
            if (kd_map_object(m, x, y) != KD_O_NONE) {
                bool blocks = (kd_map_object_flags(m, x, y) & KD_OF_BLOCK) != 0;
                fill(s, 4 * x + 1, 4 * y + 1, 2, 2, blocks ? object_block : object_open);
            }
            if (kd_map_portal_at(m, x, y)) fill(s, 4 * x, 4 * y, 4, 4, portal_colour);
        }
    const Entity *leader = kd_game_leader(g);
    // The 8 by 8 mark starts 2 pixels up and left of the leader's tile, e.g. tile (10,5) fills
    // pixels 38..45 across and 18..25 down.
    if (leader) fill(s, 4 * kd_pos_x(leader->pos) - 2, 4 * kd_pos_y(leader->pos) - 2, 8, 8, leader_colour);
    if (locked) SDL_UnlockSurface(s);
    bool ok = SDL_SaveBMP(s, file);
    SDL_DestroySurface(s);
    if (!ok) {
        printf("could not write %s\n", file);
        return 1;
    }
    printf("wrote %s (%s, %dx%d tiles)\n", file, m->def && m->def->key ? m->def->key : "?", m->w, m->h);
    return 0;
}
