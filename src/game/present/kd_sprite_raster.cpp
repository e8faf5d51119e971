// Turning a sprite's SVG body into pixels: NanoSVG parses and rasterises it at
// the exact pixel size, then a painterly shading pass lights it from the upper
// left, darkens its rim and adds a little grain.
#include "kd_sprites.h"
#include "core/kd_rng.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#define NANOSVG_IMPLEMENTATION
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvg/nanosvg.h>
#include <nanosvg/nanosvgrast.h>

// The marker shown for a sprite that does not exist: a magenta diamond with a
// question mark, 64 x 64 design units.
const char kd_art_missing_body[] =
    "<path d='M32 6 L58 32 L32 58 L6 32 Z' fill='#3a0d3a' stroke='#ff4fd8' stroke-width='3'/>"
    "<path d='M24 25 Q24 16 32 16 Q41 16 41 24 Q41 30 32 33 L32 39' fill='none' stroke='#ff4fd8' "
    "stroke-width='4' stroke-linecap='round'/><circle cx='32' cy='47' r='2.6' fill='#ff4fd8'/>";

namespace {

// One document around every body; its size is measured before each use so a
// long body is never cut.
const char svg_wrap[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d' viewBox='0 0 %d %d'>%s</svg>";

NSVGrasterizer *rasteriser = nullptr;
std::vector<char> markup;       // the wrapped document (NanoSVG parses in place)
std::vector<uint8_t> alpha;     // the shading pass's copy of the alpha channel

}  // namespace

bool kd_art_rasterise(const char *body, int dw, int dh, int w, int h, uint8_t *rgba) {
    if (!rgba || w <= 0 || h <= 0) return false;
    memset(rgba, 0, (size_t)w * h * 4);
    if (!body || !*body || dw <= 0 || dh <= 0) return false;
    int n = snprintf(nullptr, 0, svg_wrap, dw, dh, dw, dh, body);
    if (n <= 0) return false;
    markup.resize((size_t)n + 1);
    snprintf(markup.data(), markup.size(), svg_wrap, dw, dh, dw, dh, body);
    NSVGimage *image = nsvgParse(markup.data(), "px", 96.0f);
    if (!image) return false;
    if (!(image->width > 0) || !(image->height > 0)) {
        nsvgDelete(image);
        return false;
    }
    if (!rasteriser) rasteriser = nsvgCreateRasterizer();
    if (!rasteriser) {
        nsvgDelete(image);
        return false;
    }
    float k = std::fmin((float)w / image->width, (float)h / image->height);
    float tx = (w - image->width * k) / 2, ty = (h - image->height * k) / 2;
    nsvgRasterize(rasteriser, image, tx, ty, k, rgba, w, h, w * 4);
    nsvgDelete(image);
    return true;
}

void kd_art_raster_free(void) {
    if (rasteriser) nsvgDeleteRasterizer(rasteriser);
    rasteriser = nullptr;
    std::vector<char>().swap(markup);
    std::vector<uint8_t>().swap(alpha);
}

void kd_art_shade(uint8_t *rgba, int w, int h, float s) {
    if (!rgba || w <= 0 || h <= 0) return;
    alpha.resize((size_t)w * h);
    for (size_t i = 0; i < alpha.size(); i++) alpha[i] = rgba[i * 4 + 3];
    auto a = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
        return alpha[(size_t)y * w + x];
    };
    const int d1 = std::max(1, (int)std::floor(0.9f * s + 0.5f));
    const int d2 = std::max(1, (int)std::floor(2.6f * s + 0.5f));
    const int cell = std::max(1, (int)std::floor(s + 0.5f));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            if (alpha[(size_t)y * w + x] <= 199) continue;
            // Light from the upper left, shade towards the lower right.
            float rim = 1 + 0.14f * (1 - a(x - d2, y - d2) / 255) - 0.3f * (1 - a(x + d2, y + d2) / 255);
            // A dark line along the silhouette.
            float m = std::min(std::min(a(x - d1, y), a(x + d1, y)), std::min(a(x, y - d1), a(x, y + d1)));
            float edge = 1 - 0.5f * (1 - m / 255);
            float grain = 1 + 0.075f * (2 * kd_hash_unit(x / cell, y / cell, 4177) - 1);
            float f = rim * edge * grain;
            uint8_t *p = rgba + ((size_t)y * w + x) * 4;
            float c[3] = {p[0] * f, p[1] * f, p[2] * f};
            float lum = 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
            for (int k = 0; k < 3; k++) {
                float v = ((c[k] - lum) * 0.9f + lum - 128) * 1.1f + 122;
                v = std::floor(v + 0.5f);
                p[k] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
}
