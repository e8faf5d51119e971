// Day, night and firelight: the light map, a small texture of four texels per
// tile laid over the view with a multiplying blend, so unseen ground turns
// black, remembered ground shows dim and blue-grey, and ground in view shows
// in the map's ambient light plus the glow of fires, torches and lava.
#include "kd_view_internal.h"
#include "kd_terrain.h"
#include "core/kd_time.h"
#include "content/kd_world.h"
#include "content/kd_sight.h"
#include <SDL3/SDL.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace kdv;

namespace {

struct DayRow {
    int minute;
    float r, g, b;
};

// The colour of open-sky light through the day: blue night, a pink dawn,
// white noon, a gold and violet dusk.
const DayRow day_table[] = {
    {0, 0.17f, 0.21f, 0.38f},    {290, 0.17f, 0.21f, 0.38f},  {345, 0.62f, 0.46f, 0.48f},
    {390, 0.86f, 0.70f, 0.62f},  {440, 1.00f, 0.97f, 0.93f},  {720, 1.00f, 1.00f, 0.96f},
    {1035, 1.00f, 0.98f, 0.92f}, {1110, 1.00f, 0.80f, 0.58f}, {1170, 0.86f, 0.54f, 0.40f},
    {1215, 0.48f, 0.36f, 0.48f}, {1255, 0.17f, 0.21f, 0.38f}, {1440, 0.17f, 0.21f, 0.38f},
};

// The software renderer stretches with a smooth filter slowly, so there the
// light map is widened on the CPU to four times its texels and drawn with the
// plain pixel-repeating stretch; other renderers filter it themselves.
enum { FINE = 4 };

struct LightMap {
    SDL_Texture *tex;
    int w, h;           // texels
    bool fine;          // the texture holds FINE x FINE texels per texel
    uint8_t *px;        // w x h RGBA
    uint8_t *fine_px;   // (FINE w) x (FINE h) RGBA when fine
    float *acc;         // w x h x 4: red, green, blue light and fixed-light sum
    bool failed;        // could not be made at this size
    Light lights[MAX_LIGHTS];
    int count;
};

LightMap lm;

void add_light(float x, float y, float radius, float r, float g, float b, bool carried) {
    if (lm.count >= MAX_LIGHTS || radius <= 0) return;
    lm.lights[lm.count++] = Light{x, y, radius, r, g, b, carried};
}

// Fires, torches and glowing ground near the view; fixed lights come first so
// a lake of lava cannot crowd out the campfire.
void gather_lights(const Frame &f, float ax, float ay, float a) {
    lm.count = 0;
    float m = std::fmin(1.0f, 1.4f * (1 - a));
    add_light(ax + 0.5f, ay + 0.5f, 3.4f, m * 0.5f, m * 0.47f, m * 0.42f, true);
    const Camera &c = st.cam;
    int x0 = kd_max(c.tx0 - 6, 0), x1 = kd_min(c.tx1 + 6, f.m->w - 1);
    int y0 = kd_max(c.ty0 - 6, 0), y1 = kd_min(c.ty1 + 6, f.m->h - 1);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            int o = kd_map_object(f.m, x, y);
            if (!o) continue;
            int s = kd_map_state(f.m, x, y);
            if (s & KD_OS_GONE) continue;
            int strength = 0;
            if (o == KD_O_BRAZIER && (s & KD_OS_OPEN)) strength = 5;
            else if (o < KD_O_COUNT && (kd_object_defs[o].flags & KD_OF_LIGHT)) strength = kd_object_defs[o].light;
            if (strength <= 0) continue;
            float r = strength * (0.92f + 0.05f * std::sin(9 * f.S + x) + 0.03f * std::sin(23 * f.S + y));
            add_light(x + 0.5f, y + 0.5f, r, 1.0f, 0.7f, 0.36f, false);
        }
    // Glowing ground reaches 2.4 tiles, so only tiles near the view can show.
    x0 = kd_max(c.tx0 - 3, 0), x1 = kd_min(c.tx1 + 3, f.m->w - 1);
    y0 = kd_max(c.ty0 - 3, 0), y1 = kd_min(c.ty1 + 3, f.m->h - 1);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            int t = kd_map_terrain(f.m, x, y);
            int G = kd_terrain_paint_of(t)->glow;
            if (!G) continue;
            int o = kd_map_object(f.m, x, y);
            if (o && o < KD_O_COUNT && (kd_object_defs[o].flags & KD_OF_LIGHT)) continue;
            float e = t == KD_T_LAVA ? 1.0f : 0.45f;
            float r = 2.4f * (0.85f + 0.15f * std::sin(5.0f * y + 3.0f * x + 2 * f.S));
            add_light(x + 0.5f, y + 0.5f, r, G * e / 255.0f, 0.42f * e * G / 255.0f, 0.12f * e, false);
        }
}

bool ensure_size(int w, int h) {
    if (lm.tex && lm.w == w && lm.h == h) return true;
    if (lm.failed && lm.w == w && lm.h == h) return false;
    light_free();
    lm.w = w;
    lm.h = h;
    SDL_Renderer *ren = kd_video_renderer();
    const char *name = ren ? SDL_GetRendererName(ren) : nullptr;
    lm.fine = name && !strcmp(name, SDL_SOFTWARE_RENDERER);
    int tw = lm.fine ? FINE * w : w, th = lm.fine ? FINE * h : h;
    lm.px = (uint8_t *)malloc((size_t)w * h * 4);
    lm.acc = (float *)malloc((size_t)w * h * 4 * sizeof(float));
    lm.fine_px = lm.fine ? (uint8_t *)malloc((size_t)tw * th * 4) : nullptr;
    if (lm.px && lm.acc && ren && (!lm.fine || lm.fine_px))
        lm.tex = SDL_CreateTexture(ren, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, tw, th);
    if (!lm.tex) {
        free(lm.px);
        free(lm.acc);
        free(lm.fine_px);
        lm.px = nullptr;
        lm.acc = nullptr;
        lm.fine_px = nullptr;
        lm.failed = true;
        return false;
    }
    SDL_SetTextureScaleMode(lm.tex, lm.fine ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR);
    SDL_SetTextureBlendMode(lm.tex, SDL_BLENDMODE_MOD);
    return true;
}

// Bilinear widening of the light map, texel centres where a smooth filter
// would put them, edges held.
void widen(int w, int h) {
    const int fw = FINE * w, fh = FINE * h;
    static float wt[FINE];
    static int off[FINE];
    for (int k = 0; k < FINE; k++) {
        float c = (k + 0.5f) / (float)FINE - 0.5f;  // position within the coarse texel, from its centre
        off[k] = c < 0 ? -1 : 0;
        wt[k] = c < 0 ? c + 1 : c;  // weight of the texel after
    }
    for (int fy = 0; fy < fh; fy++) {
        int cy = fy / FINE, ky = fy % FINE;
        int y0 = kd_clamp(cy + off[ky], 0, h - 1), y1 = kd_clamp(cy + off[ky] + 1, 0, h - 1);
        float wy = wt[ky];
        const uint8_t *r0 = lm.px + (size_t)y0 * w * 4, *r1 = lm.px + (size_t)y1 * w * 4;
        uint8_t *o = lm.fine_px + (size_t)fy * fw * 4;
        for (int fx = 0; fx < fw; fx++, o += 4) {
            int cx = fx / FINE, kx = fx % FINE;
            int x0 = kd_clamp(cx + off[kx], 0, w - 1), x1 = kd_clamp(cx + off[kx] + 1, 0, w - 1);
            float wx = wt[kx];
            const uint8_t *a = r0 + x0 * 4, *b = r0 + x1 * 4, *c = r1 + x0 * 4, *d = r1 + x1 * 4;
            for (int ch = 0; ch < 3; ch++) {
                float top = a[ch] + (b[ch] - a[ch]) * wx, bottom = c[ch] + (d[ch] - c[ch]) * wx;
                o[ch] = (uint8_t)(top + (bottom - top) * wy + 0.5f);
            }
            o[3] = 255;
        }
    }
}

}  // namespace

void kd_view_day_colour(int minute, float out[3]) {
    minute = kd_pos_mod(minute, 1440);
    int n = (int)(sizeof day_table / sizeof day_table[0]);
    int i = 0;
    while (i + 1 < n - 1 && day_table[i + 1].minute <= minute) i++;
    const DayRow &a = day_table[i], &b = day_table[i + 1];
    float t = b.minute > a.minute ? (float)(minute - a.minute) / (float)(b.minute - a.minute) : 0;
    out[0] = a.r + (b.r - a.r) * t;
    out[1] = a.g + (b.g - a.g) * t;
    out[2] = a.b + (b.b - a.b) * t;
}

namespace kdv {

void light_ambient(const Frame &f, float out[3]) {
    if (f.light_mode == KD_ML_DARK) {
        out[0] = 0.05f, out[1] = 0.055f, out[2] = 0.08f;
    } else if (f.light_mode == KD_ML_SKY) {
        kd_view_day_colour((int)(f.g->minutes % 1440u), out);
    } else {
        out[0] = 0.6f, out[1] = 0.57f, out[2] = 0.56f;
    }
}

void light_draw(const Frame &f) {
    const Camera &c = st.cam;
    int cols = c.tx1 - c.tx0 + 1, rows = c.ty1 - c.ty0 + 1;
    int w = 4 * (cols - 1) + 12, h = 4 * (rows - 1) + 12;
    if (w <= 0 || h <= 0 || !ensure_size(w, h)) return;
    const float a = (f.ambient[0] + f.ambient[1] + f.ambient[2]) / 3;
    float ax, ay;
    drawn_pos(f, f.actor, &ax, &ay);
    memset(lm.acc, 0, (size_t)w * h * 4 * sizeof(float));
    lm.count = 0;
    if (a < 0.95f) gather_lights(f, ax, ay, a);
    const float u0 = (float)(c.tx0 - 1), w0 = (float)(c.ty0 - 1);  // tile of texel (0, 0)'s corner
    // Each light adds into the texels its circle covers.
    for (int i = 0; i < lm.count; i++) {
        const Light &L = lm.lights[i];
        int i0 = kd_max(0, (int)std::floor((L.x - L.radius - u0) * 4)), i1 = kd_min(w - 1, (int)std::ceil((L.x + L.radius - u0) * 4));
        int j0 = kd_max(0, (int)std::floor((L.y - L.radius - w0) * 4)), j1 = kd_min(h - 1, (int)std::ceil((L.y + L.radius - w0) * 4));
        float inv = 1 / (L.radius * L.radius);
        for (int j = j0; j <= j1; j++) {
            float dy = w0 + (j + 0.5f) / 4 - L.y;
            float *row = lm.acc + (size_t)j * w * 4;
            for (int ii = i0; ii <= i1; ii++) {
                float dx = u0 + (ii + 0.5f) / 4 - L.x;
                float K = (dx * dx + dy * dy) * inv;
                if (K >= 1) continue;
                float q = (1 - K) * (1 - K);
                float *t = row + ii * 4;
                t[0] += q * L.r;
                t[1] += q * L.g;
                t[2] += q * L.b;
                if (!L.carried) t[3] += q;
            }
        }
    }
    // In the dark a short sight radius is what bounds the ground in view.
    int v = 0;
    if (f.light_mode == KD_ML_DARK || a < 0.5f) {
        int r = kd_game_sight_radius(f.g);
        if (r <= 3) v = r;
    }
    // The tiles' visible and seen marks, with a ring of one tile for sampling.
    const int gx0 = c.tx0 - 2, gy0 = c.ty0 - 2, gw = cols + 4, gh = rows + 4;
    static uint8_t vis[256 * 256], seen[256 * 256];
    if (gw > 256 || gh > 256) return;
    for (int j = 0; j < gh; j++)
        for (int i = 0; i < gw; i++) {
            vis[j * gw + i] = kd_map_visible(f.m, gx0 + i, gy0 + j);
            seen[j * gw + i] = kd_map_seen(f.m, gx0 + i, gy0 + j);
        }
    const float cr = 0.2f * a + 0.16f;
    const float mem[3] = {cr * 0.92f, cr * 0.96f, cr * 1.12f};
    for (int j = 0; j < h; j++) {
        float tv = w0 + (j + 0.5f) / 4;
        float sy = tv - 0.5f - gy0;  // tile centres sit at +0.5
        int y0 = (int)std::floor(sy);
        float fy = sy - y0;
        for (int i = 0; i < w; i++) {
            float tu = u0 + (i + 0.5f) / 4;
            float sx = tu - 0.5f - gx0;
            int x0 = (int)std::floor(sx);
            float fx = sx - x0;
            int k00 = y0 * gw + x0;
            float I = (vis[k00] * (1 - fx) + vis[k00 + 1] * fx) * (1 - fy) +
                      (vis[k00 + gw] * (1 - fx) + vis[k00 + gw + 1] * fx) * fy;
            float R = (seen[k00] * (1 - fx) + seen[k00 + 1] * fx) * (1 - fy) +
                      (seen[k00 + gw] * (1 - fx) + seen[k00 + gw + 1] * fx) * fy;
            const float *t = lm.acc + ((size_t)j * w + i) * 4;
            if (v) {
                float dx = tu - (ax + 0.5f), dy = tv - (ay + 0.5f);
                float d = (v + 0.8f - std::sqrt(dx * dx + dy * dy)) / 0.9f;
                d = d < 0 ? 0 : (d > 1 ? 1 : d);
                I *= std::fmax(d, std::fmin(1.0f, 3 * t[3]));
            }
            uint8_t *o = lm.px + ((size_t)j * w + i) * 4;
            for (int ch = 0; ch < 3; ch++) {
                float lit = t[ch] > 0 ? (1 - std::exp(-1.25f * t[ch])) * 0.92f : 0;
                float val = R * (1 - I) * mem[ch] + I * (lit + f.ambient[ch]);
                o[ch] = (uint8_t)(val >= 1 ? 255 : (val <= 0 ? 0 : val * 255 + 0.5f));
            }
            o[3] = 255;
        }
    }
    if (lm.fine) {
        widen(w, h);
        SDL_UpdateTexture(lm.tex, nullptr, lm.fine_px, FINE * w * 4);
    } else {
        SDL_UpdateTexture(lm.tex, nullptr, lm.px, w * 4);
    }
    kd_draw_texture(lm.tex, nullptr, KdRect{tile_cx(u0), tile_cy(w0), 64.0f * (cols + 2), 64.0f * (rows + 2)},
                    0xffffffffu, false);
}

void light_free(void) {
    if (lm.tex) SDL_DestroyTexture(lm.tex);
    free(lm.px);
    free(lm.acc);
    free(lm.fine_px);
    lm = LightMap{};
}

}  // namespace kdv
