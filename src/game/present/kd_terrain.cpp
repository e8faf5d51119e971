// The painted ground: the look cache, painted overrides, the chunk blender,
// the water that lies under the map and the ground page of the art sheet. The
// painters themselves are in kd_terrain_looks.cpp.
#include "kd_terrain.h"
#include "kd_terrain_paint.h"
#include "kd_sprites.h"
#include "kd_text.h"
#include "core/kd_map.h"
#include "core/kd_rng.h"
#include <SDL3/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int SIDE = KD_LOOK_SIDE;
constexpr size_t LOOK_BYTES = (size_t)SIDE * SIDE * 4;

struct LookCache {
    uint8_t *px[KD_T_COUNT];
    SDL_Texture *sheet_tex[KD_T_COUNT];
    uint32_t sheet_gen;
    bool warned[KD_T_COUNT];  // one size or decode message per terrain per run
};

LookCache cache;
uint8_t black_look[LOOK_BYTES];  // handed out when a look cannot be had

bool terrain_ok(int t) { return t >= 0 && t < KD_T_COUNT; }

// A painted override of a terrain, copied opaque into buf; false (with one
// message per terrain per run) when there is none or it cannot be used.
bool painted_override(int t, uint8_t *buf) {
    if (t < 1 || t >= KD_T_COUNT || t == KD_T_SHALLOWS || t == KD_T_WATER || t == KD_T_RAPIDS) return false;
    const char *dir = kd_art_painted_dir();
    const char *name = kd_terrain_override_name[t];
    if (!dir || !name) return false;
    char path[2 * KD_ART_PATH_MAX];
    int n = snprintf(path, sizeof path, "%s/terrain/%s.png", dir, name);
    if (n < 0 || n >= (int)sizeof path) return false;
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path, &info) || info.type != SDL_PATHTYPE_FILE) return false;
    uint8_t *src = nullptr;
    int w = 0, h = 0;
    int r = kd_art_load_picture(path, &src, &w, &h);
    if (r == KD_PNG_OK && w == SIDE && h == SIDE) {
        for (size_t i = 0; i < LOOK_BYTES; i += 4) {
            memcpy(buf + i, src + i, 3);
            buf[i + 3] = 255;
        }
        free(src);
        kd_art_note_painted_use();
        return true;
    }
    free(src);
    if (!cache.warned[t]) {
        cache.warned[t] = true;
        if (r == KD_PNG_OK) {
            SDL_Log("art: %s is %dx%d, not %dx%d; using the generated ground", path, w, h, SIDE, SIDE);
        } else {
            if (r == KD_PNG_FILE_TOO_LARGE)
                SDL_Log("art: %s is larger than %d MB; refused", path, (int)KD_PAINTED_FILE_MAX >> 20);
            SDL_Log("art: could not decode %s; using the generated ground", path);
        }
    }
    return false;
}

// --- chunk composition -----------------------------------------------------

constexpr int WIN = 8;  // terrain window of a chunk: 2 tiles of margin all round

struct ChunkWindow {
    int x0, y0;  // tile of window cell (0, 0)
    uint8_t t[WIN][WIN];
    int at(int tx, int ty) const {
        int i = tx - x0, j = ty - y0;
        i = i < 0 ? 0 : (i >= WIN ? WIN - 1 : i);
        j = j < 0 ? 0 : (j >= WIN ? WIN - 1 : j);
        return t[j][i];
    }
};

inline float smooth(float a, float b, float t) {
    float u = (t - a) / (b - a);
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    return u * u * (3 - 2 * u);
}

inline float hashf(int x, int y, uint32_t k) { return kd_hash_unit(x, y, k); }

inline uint8_t to_byte(float v) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return (uint8_t)(v + 0.5f);
}

// The smooth noises of a chunk, sampled on coarse grids and interpolated: the
// gentle light and shade drifting across the ground (170-pixel noise) and the
// two smooth layers that make borders wander (41- and 11-pixel noises). They
// change so slowly that a sample every few pixels gives the same picture at a
// fraction of the cost.
struct NoiseGrid {
    static constexpr int C = 4, CN = SIDE / C + 1;  // coarse: every 4 pixels
    static constexpr int F = 2, FN = SIDE / F + 1;  // fine: every 2 pixels
    float shade[CN][CN], wx41[CN][CN], wy41[CN][CN];
    float wx11[FN][FN], wy11[FN][FN];

    void fill(int X0, int Y0) {
        for (int j = 0; j < CN; j++)
            for (int i = 0; i < CN; i++) {
                float X = (float)(X0 + C * i), Y = (float)(Y0 + C * j);
                shade[j][i] = 0.93f + 0.14f * kd_noise2(X / 170, Y / 170, 77, 0);
                wx41[j][i] = kd_noise2(X / 41, Y / 41, 91, 0);
                wy41[j][i] = kd_noise2(X / 41, Y / 41, 92, 0);
            }
        for (int j = 0; j < FN; j++)
            for (int i = 0; i < FN; i++) {
                float X = (float)(X0 + F * i), Y = (float)(Y0 + F * j);
                wx11[j][i] = kd_noise2(X / 11, Y / 11, 93, 0);
                wy11[j][i] = kd_noise2(X / 11, Y / 11, 94, 0);
            }
    }
    template <int N, int STEP>
    static float at(const float (&g)[N][N], int px, int py) {
        int i = px / STEP, j = py / STEP;
        float fx = (float)(px % STEP) / STEP, fy = (float)(py % STEP) / STEP;
        int i1 = i + 1 < N ? i + 1 : i, j1 = j + 1 < N ? j + 1 : j;
        float top = g[j][i] + (g[j][i1] - g[j][i]) * fx;
        float bottom = g[j1][i] + (g[j1][i1] - g[j1][i]) * fx;
        return top + (bottom - top) * fy;
    }
    float E(int px, int py) const { return at<CN, C>(shade, px, py); }
};

// A pixel of a hard tile: its own look, shaded by walls around it. walls
// holds the wall flags of the tiles above, left, right and below.
inline void hard_pixel(int t0, const uint8_t *look, const bool walls[4], int X, int Y, float E, uint8_t *out) {
    int lx = kd_pos_mod(X, 64), ly = kd_pos_mod(Y, 64);
    float g = 1;
    if (walls[0] && ly < 14) g *= 0.62f + 0.38f * ly / 14.0f;
    if (walls[1] && lx < 14) g *= 0.62f + 0.38f * lx / 14.0f;
    if (walls[2] && lx > 53) g *= 0.8f + 0.2f * (63 - lx) / 10.0f;
    if (walls[3] && ly > 53) g *= 0.8f + 0.2f * (63 - ly) / 10.0f;
    if (t0 != KD_T_VOID) g *= E;
    const uint8_t *p = look + ((size_t)kd_pos_mod(Y, SIDE) * SIDE + kd_pos_mod(X, SIDE)) * 4;
    out[0] = to_byte(p[0] * g);
    out[1] = to_byte(p[1] * g);
    out[2] = to_byte(p[2] * g);
    out[3] = 255;
}

// A pixel of soft ground: up to four tiles' looks blended across a warped,
// narrow border; shade near walls, a wet band and a foam line along shores.
void soft_pixel(const ChunkWindow &w, const NoiseGrid &ng, int t0, int X, int Y, int px, int py, uint8_t *out) {
    int hx = kd_floor_div(X, 2), hy = kd_floor_div(Y, 2);
    // The smooth wander of the border, and a little ragged grain on top.
    float sx = X + 44 * (NoiseGrid::at<NoiseGrid::CN, NoiseGrid::C>(ng.wx41, px, py) - 0.5f) +
               14 * (NoiseGrid::at<NoiseGrid::FN, NoiseGrid::F>(ng.wx11, px, py) - 0.5f);
    float sy = Y + 44 * (NoiseGrid::at<NoiseGrid::CN, NoiseGrid::C>(ng.wy41, px, py) - 0.5f) +
               14 * (NoiseGrid::at<NoiseGrid::FN, NoiseGrid::F>(ng.wy11, px, py) - 0.5f);
    float wx = sx + 7 * (hashf(hx, hy, 96) - 0.5f), wy = sy + 7 * (hashf(hx, hy, 97) - 0.5f);
    size_t lpix = ((size_t)kd_pos_mod(Y, SIDE) * SIDE + kd_pos_mod(X, SIDE)) * 4;
    float cr = 0, cg = 0, cb = 0, alpha = 0, land = 0, wall = 0, glow = 0;
    // The four tiles around a warped point and their weights.
    auto blend = [&](float bx, float by, auto &&take) {
        float u = bx / 64 - 0.5f, v = by / 64 - 0.5f;
        float i0f = std::floor(u), j0f = std::floor(v);
        int i0 = (int)i0f, j0 = (int)j0f;
        float fx = smooth(0.41f, 0.59f, u - i0f), fy = smooth(0.41f, 0.59f, v - j0f);
        for (int b = 0; b < 2; b++)
            for (int a = 0; a < 2; a++) {
                float wt = (a ? fx : 1 - fx) * (b ? fy : 1 - fy);
                if (wt <= 0.001f) continue;
                int t = w.at(i0 + a, j0 + b);
                if (kd_terrain_paint_of(t)->hard) t = t0;  // hard ground never bleeds into its neighbours
                take(t, kd_terrain_paint_of(t), wt);
            }
    };
    blend(wx, wy, [&](int t, const TerrainPaint *tp, float wt) {
        float e = tp->water == KD_WATER_DEEP ? 0.0f : (tp->water == KD_WATER_SHALLOW ? 0.4f : 1.0f);
        if (e > 0) {
            const uint8_t *p = kd_look_pixels(t) + lpix;
            cr += p[0] * e * wt;
            cg += p[1] * e * wt;
            cb += p[2] * e * wt;
            alpha += e * wt;
        }
        if (tp->glow) glow += wt;
    });
    // Shore and wall shares follow the smooth border: with the grain in them
    // the foam line and the crease along a wall would break into specks.
    blend(sx, sy, [&](int, const TerrainPaint *tp, float wt) {
        if (!tp->water) land += wt;
        if (tp->wall) wall += wt;
    });
    if (alpha > 0.0001f) {
        cr /= alpha;
        cg /= alpha;
        cb /= alpha;
    }
    if (glow < 0.5f) {
        float E = ng.E(px, py);
        cr *= E;
        cg *= E;
        cb *= E;
    }
    if (wall > 0 && wall < 1) {
        float s = 1 - (1 - wall) * 4 * wall * (wall < 0.5f ? 0.5f : 0.28f);
        cr *= s;
        cg *= s;
        cb *= s;
    }
    if (land > 0 && land < 1) {
        float wet = smooth(0.95f, 0.55f, land) * smooth(0.3f, 0.55f, land);
        cr *= 1 - 0.22f * wet;
        cg *= 1 - 0.18f * wet;
        cb *= 1 - 0.12f * wet;
        float m = 1 - std::fabs(land - 0.3f) / 0.13f;
        if (m > 0) {
            m *= 0.55f + 0.45f * kd_noise2(X / 5.0f, Y / 5.0f, 95, 0);
            cr += (245 - cr) * m;
            cg += (250 - cg) * m;
            cb += (248 - cb) * m;
            if (alpha < 0.8f * m) alpha = 0.8f * m;
        }
    }
    out[0] = to_byte(cr);
    out[1] = to_byte(cg);
    out[2] = to_byte(cb);
    out[3] = to_byte(alpha * 255);
}

NoiseGrid noise_grid;

}  // namespace

const TerrainPaint *kd_terrain_paint_of(int terrain) {
    return &kd_terrain_paint[terrain_ok(terrain) ? terrain : 0];
}

const uint8_t *kd_look_pixels(int terrain) {
    if (!terrain_ok(terrain)) terrain = 0;
    if (cache.px[terrain]) return cache.px[terrain];
    uint8_t *buf = (uint8_t *)malloc(LOOK_BYTES);
    if (!buf) return black_look;
    kd_look_paint(terrain, buf);
    cache.px[terrain] = buf;
    return buf;
}

void kd_look_paint(int terrain, uint8_t *buf) {
    if (!terrain_ok(terrain)) terrain = 0;
    if (painted_override(terrain, buf)) return;
    kd_paint_procedural(terrain, buf);
}

bool kd_chunk_compose(const MapInstance *m, int cx, int cy, uint8_t *buf) {
    ChunkWindow w;
    w.x0 = KD_CHUNK_TILES * cx - 2;
    w.y0 = KD_CHUNK_TILES * cy - 2;
    for (int j = 0; j < WIN; j++)
        for (int i = 0; i < WIN; i++) w.t[j][i] = (uint8_t)kd_map_terrain(m, w.x0 + i, w.y0 + j);
    const int X0 = SIDE * cx, Y0 = SIDE * cy;
    NoiseGrid &ng = noise_grid;
    ng.fill(X0, Y0);
    bool opaque = true;
    for (int tj = 0; tj < KD_CHUNK_TILES; tj++)
        for (int ti = 0; ti < KD_CHUNK_TILES; ti++) {
            const int wi = ti + 2, wj = tj + 2;
            const int t0 = w.t[wj][wi];
            const TerrainPaint *tp = kd_terrain_paint_of(t0);
            const uint8_t *look = kd_look_pixels(t0);
            // Borders wander by at most half a tile, so a tile whose eight
            // neighbours are all its own terrain is just its look.
            bool uniform = true;
            for (int dj = -1; dj <= 1 && uniform; dj++)
                for (int di = -1; di <= 1; di++)
                    if (w.t[wj + dj][wi + di] != t0) {
                        uniform = false;
                        break;
                    }
            bool walls[4] = {kd_terrain_paint_of(w.t[wj - 1][wi])->wall != 0, kd_terrain_paint_of(w.t[wj][wi - 1])->wall != 0,
                             kd_terrain_paint_of(w.t[wj][wi + 1])->wall != 0, kd_terrain_paint_of(w.t[wj + 1][wi])->wall != 0};
            float e = tp->water == KD_WATER_DEEP ? 0.0f : (tp->water == KD_WATER_SHALLOW ? 0.4f : 1.0f);
            uint8_t a = to_byte(e * 255);
            if (!tp->hard && uniform && a != 255) opaque = false;
            for (int ly = 0; ly < 64; ly++) {
                const int py = 64 * tj + ly, Y = Y0 + py;
                uint8_t *o = buf + ((size_t)py * SIDE + 64 * ti) * 4;
                for (int lx = 0; lx < 64; lx++, o += 4) {
                    const int px = 64 * ti + lx, X = X0 + px;
                    if (tp->hard) {
                        hard_pixel(t0, look, walls, X, Y, ng.E(px, py), o);
                    } else if (uniform) {
                        const uint8_t *p = look + ((size_t)kd_pos_mod(Y, SIDE) * SIDE + kd_pos_mod(X, SIDE)) * 4;
                        float E = tp->glow ? 1.0f : ng.E(px, py);
                        o[0] = to_byte(p[0] * E);
                        o[1] = to_byte(p[1] * E);
                        o[2] = to_byte(p[2] * E);
                        o[3] = a;
                    } else {
                        soft_pixel(w, ng, t0, X, Y, px, py, o);
                        if (o[3] != 255) opaque = false;
                    }
                }
            }
        }
    return opaque;
}

void kd_background_paint(int which, uint8_t *buf) {
    const TerrainPaint *wp = kd_terrain_paint_of(KD_T_WATER);
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            uint8_t *o = buf + ((size_t)y * SIDE + x) * 4;
            if (which == 0) {
                float t = 0.5f * kd_paint_fractal((float)x, (float)y, 64, 4, 501) + 0.2f +
                          0.15f * kd_paint_fractal((float)x, (float)y, 16, 2, 502);
                float c[3];
                kd_paint_ramp(wp, t, c);
                o[0] = to_byte(c[0]);
                o[1] = to_byte(c[1]);
                o[2] = to_byte(c[2]);
                o[3] = 255;
            } else {
                float a = kd_paint_fractal((float)x, (float)y, 16, 3, 601);
                float b = kd_paint_fractal((float)x, (float)y, 64, 3, 602);
                float al = (1 - smooth(0, 0.045f, std::fabs(a - 0.5f))) * smooth(0.42f, 0.7f, b) * 105;
                o[0] = 214;
                o[1] = 240;
                o[2] = 250;
                o[3] = to_byte(al);
            }
        }
}

void kd_look_sheet(int page) {
    if (page < 0) page = 0;
    // Checked before any arithmetic: a page far past the last must not
    // overflow into a look number.
    const int pages = ((int)KD_T_COUNT + (int)KD_LOOKS_PER_SHEET_PAGE - 1) / (int)KD_LOOKS_PER_SHEET_PAGE;
    if (page >= pages) {
        kd_sheet_empty_page("ground looks", page, pages, KD_T_COUNT);
        return;
    }
    // The textures follow the window scale like every other cached picture.
    if (cache.sheet_gen != kd_scale_generation()) {
        for (SDL_Texture *&t : cache.sheet_tex)
            if (t) {
                SDL_DestroyTexture(t);
                t = nullptr;
            }
        cache.sheet_gen = kd_scale_generation();
    }
    for (int i = 0; i < KD_LOOKS_PER_SHEET_PAGE; i++) {
        int t = KD_LOOKS_PER_SHEET_PAGE * page + i;
        if (t >= KD_T_COUNT) break;
        float x = 212.0f * (i % 6) + 4, y = 236.0f * (i / 6) + 4;
        if (!cache.sheet_tex[t]) cache.sheet_tex[t] = kd_texture_from_rgba(kd_look_pixels(t), SIDE, SIDE, true);
        kd_draw_texture(cache.sheet_tex[t], nullptr, KdRect{x, y, 204, 204}, 0xffffffff, false);
        const char *key = kd_terrain_defs[t].key;
        kd_text_draw_fit(KD_FACE_BODY, 15, x + 2, y + 208, 200, 0xffe6e6e6, key && *key ? key : "?");
    }
}

void kd_terrain_free(void) {
    for (int t = 0; t < KD_T_COUNT; t++) {
        free(cache.px[t]);
        cache.px[t] = nullptr;
        if (cache.sheet_tex[t]) SDL_DestroyTexture(cache.sheet_tex[t]);
        cache.sheet_tex[t] = nullptr;
    }
}
