// The world view: camera, slides and event effects of the map around the party.
// The ground, objects, beings, light and ambience are drawn here as the view's
// own work lands; the camera below is what input and the screen shot's dump
// already rely on.
#include "kd_view.h"
#include "app/kd_app.h"
#include "core/kd_game.h"
#include <cmath>

namespace {

struct Camera {
    bool valid;
    float origin_x, origin_y;
    KdRect world;
    int map_w, map_h;
};

struct ViewState {
    App *app;
    Camera cam;
    uint32_t act_seen;
    uint32_t slide_start;
};

ViewState view;

enum { SLIDE_MS = 130 };

// The member whose turn it is in combat mode, otherwise the leader.
const Entity *acting_member(const Game *g) {
    if (!g) return nullptr;
    if (g->party.combat && g->party.acting < g->party.count) {
        const Entity *e = kd_entity_get(g, g->party.member[g->party.acting]);
        if (e) return e;
    }
    return kd_game_leader(g);
}

// One axis of the camera: a map narrower than the view is centred, a wider one
// follows the actor but never shows past its edge.
float camera_axis(float rect_pos, float rect_len, int map_tiles, float actor) {
    float len = (float)KD_TILE * (float)map_tiles;
    if (rect_len >= len) return rect_pos + (rect_len - len) / 2;
    float o = rect_pos + rect_len / 2 - (actor + 0.5f) * KD_TILE;
    if (o > rect_pos) o = rect_pos;
    if (o < rect_pos + rect_len - len) o = rect_pos + rect_len - len;
    return o;
}

}  // namespace

bool kd_view_start(App *app) {
    view = ViewState{};
    view.app = app;
    return true;
}

void kd_view_stop(void) {
    view = ViewState{};
}

void kd_view_reset(uint32_t now) {
    const Game *g = view.app ? view.app->game : nullptr;
    view.act_seen = g ? g->act_count : 0;
    view.slide_start = now - SLIDE_MS;
}

void kd_view_events(const GameEvent *ev, int count, uint32_t now) {
    for (int i = 0; i < count; i++)
        if (ev[i].kind == KD_EV_MAP) kd_view_reset(now);
}

void kd_view_draw(KdRect rect, uint32_t now) {
    view.cam.valid = false;
    const Game *g = view.app ? view.app->game : nullptr;
    const Entity *actor = acting_member(g);
    const MapInstance *m = actor ? kd_game_map_at(g, actor->map) : nullptr;
    if (!m) return;
    if (g->act_count != view.act_seen) {
        view.act_seen = g->act_count;
        view.slide_start = now;
    }
    // Beings are drawn at their current tiles until sliding is drawn here.
    view.cam.world = rect;
    view.cam.map_w = m->w;
    view.cam.map_h = m->h;
    view.cam.origin_x = camera_axis(rect.x, rect.w, m->w, (float)kd_pos_x(actor->pos));
    view.cam.origin_y = camera_axis(rect.y, rect.h, m->h, (float)kd_pos_y(actor->pos));
    view.cam.valid = true;
}

bool kd_view_tile_rect(int x, int y, KdRect *out) {
    if (!view.cam.valid) return false;
    *out = KdRect{view.cam.origin_x + (float)KD_TILE * x, view.cam.origin_y + (float)KD_TILE * y, (float)KD_TILE,
                  (float)KD_TILE};
    return true;
}

bool kd_view_tile_at(float cx, float cy, int *x, int *y) {
    const Camera &c = view.cam;
    if (!c.valid) return false;
    if (cx < c.world.x || cy < c.world.y || cx >= c.world.x + c.world.w || cy >= c.world.y + c.world.h) return false;
    int tx = (int)std::floor((cx - c.origin_x) / KD_TILE);
    int ty = (int)std::floor((cy - c.origin_y) / KD_TILE);
    if (tx < 0 || ty < 0 || tx >= c.map_w || ty >= c.map_h) return false;
    *x = tx;
    *y = ty;
    return true;
}

bool kd_view_sliding(void) {
    if (!view.app || view.app->headless || !view.app->game) return false;
    return view.app->game->act_count == view.act_seen && view.app->clock_ms - view.slide_start < SLIDE_MS;
}
