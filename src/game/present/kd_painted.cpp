// Painted pictures from the art folder: outside input, so every file is
// measured before it is decoded, absurd sizes are refused, and the box
// resampler never divides by a zero weight.
#include "kd_sprites.h"
#include <SDL3/SDL.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace {

bool starts_with(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// The size a PNG's header claims, read straight from its first chunk; used to
// tell a refused giant from a broken file when stb declines both alike.
bool png_claimed_size(const uint8_t *d, size_t n, uint32_t *w, uint32_t *h) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n < 24 || memcmp(d, sig, 8) != 0 || memcmp(d + 12, "IHDR", 4) != 0) return false;
    *w = (uint32_t)d[16] << 24 | (uint32_t)d[17] << 16 | (uint32_t)d[18] << 8 | d[19];
    *h = (uint32_t)d[20] << 24 | (uint32_t)d[21] << 16 | (uint32_t)d[22] << 8 | d[23];
    return true;
}

bool is_file(const char *path) {
    SDL_PathInfo info;
    return SDL_GetPathInfo(path, &info) && info.type == SDL_PATHTYPE_FILE;
}

}  // namespace

int kd_art_decode(const uint8_t *data, size_t n, uint8_t **out, int *w, int *h) {
    *out = nullptr;
    *w = *h = 0;
    if (!data || n == 0 || n > (size_t)INT_MAX) return KD_PNG_BAD;
    int x = 0, y = 0, comp = 0;
    // The header alone tells the size; a file that claims a huge picture is
    // refused before a single pixel is allocated for it.
    if (!stbi_info_from_memory(data, (int)n, &x, &y, &comp)) {
        // stb declines sizes past its own limits in the header check as well.
        uint32_t cw = 0, ch = 0;
        if (png_claimed_size(data, n, &cw, &ch) && (cw > KD_PAINTED_SIDE_MAX || ch > KD_PAINTED_SIDE_MAX))
            return KD_PNG_TOO_LARGE;
        return KD_PNG_BAD;
    }
    *w = x;
    *h = y;
    if (x <= 0 || y <= 0) return KD_PNG_BAD;
    if (x > KD_PAINTED_SIDE_MAX || y > KD_PAINTED_SIDE_MAX) return KD_PNG_TOO_LARGE;
    int dx = 0, dy = 0;
    stbi_uc *px = stbi_load_from_memory(data, (int)n, &dx, &dy, &comp, 4);
    if (!px) return KD_PNG_BAD;
    if (dx != x || dy != y) {
        stbi_image_free(px);
        return KD_PNG_BAD;
    }
    *out = px;
    return KD_PNG_OK;
}

int kd_art_load_picture(const char *path, uint8_t **out, int *w, int *h) {
    *out = nullptr;
    *w = *h = 0;
    size_t n = 0;
    int why = 0;
    void *data = kd_file_load(path, KD_PAINTED_FILE_MAX, &n, &why);
    if (!data) return why == KD_FILE_TOO_LARGE ? KD_PNG_FILE_TOO_LARGE : KD_PNG_BAD;
    int r = kd_art_decode((const uint8_t *)data, n, out, w, h);
    SDL_free(data);
    return r;
}

void kd_art_resample(const uint8_t *src, int sw, int sh, uint8_t *dst, int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (!src || sw <= 0 || sh <= 0) {
        memset(dst, 0, (size_t)w * h * 4);
        return;
    }
    const double fx = (double)sw / w, fy = (double)sh / h;
    for (int j = 0; j < h; j++) {
        const double y0 = j * fy, y1 = (j + 1) * fy;
        int py0 = (int)std::floor(y0), py1 = (int)std::ceil(y1);
        if (py0 < 0) py0 = 0;
        if (py1 > sh) py1 = sh;
        for (int i = 0; i < w; i++) {
            const double x0 = i * fx, x1 = (i + 1) * fx;
            int px0 = (int)std::floor(x0), px1 = (int)std::ceil(x1);
            if (px0 < 0) px0 = 0;
            if (px1 > sw) px1 = sw;
            double area = 0, weight = 0, r = 0, g = 0, b = 0;
            for (int py = py0; py < py1; py++) {
                const double cy = std::fmin(py + 1.0, y1) - std::fmax((double)py, y0);
                const uint8_t *row = src + ((size_t)py * sw) * 4;
                for (int px = px0; px < px1; px++) {
                    const double cx = std::fmin(px + 1.0, x1) - std::fmax((double)px, x0);
                    double cover = cx * cy;
                    // Rounding can leave an edge pixel with no area at all; it still counts.
                    if (cover <= 0) cover = 1;
                    const uint8_t *p = row + px * 4;
                    const double wt = cover * p[3];
                    r += wt * p[0];
                    g += wt * p[1];
                    b += wt * p[2];
                    weight += wt;
                    area += cover;
                }
            }
            uint8_t *d = dst + ((size_t)j * w + i) * 4;
            // A box with no opaque pixel at all is simply transparent.
            if (weight <= 0 || area <= 0) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            auto clamp = [](double v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
            d[0] = clamp(std::floor(r / weight + 0.5));
            d[1] = clamp(std::floor(g / weight + 0.5));
            d[2] = clamp(std::floor(b / weight + 0.5));
            d[3] = clamp(std::floor(weight / area + 0.5));
        }
    }
}

int kd_art_count_painted(const char *folder, const char *key) {
    if (!folder || !*folder || !key || !*key) return 0;
    // Icons and effects are part of the interface's look, never painted over.
    if (starts_with(key, "icon_") || starts_with(key, "fx_")) return 0;
    char path[2 * KD_ART_PATH_MAX];
    int count = 0;
    for (int i = 0; i < KD_SPRITE_FRAMES; i++) {
        int n = i == 0 ? snprintf(path, sizeof path, "%s/sprites/%s.png", folder, key)
                       : snprintf(path, sizeof path, "%s/sprites/%s.%d.png", folder, key, i + 1);
        if (n < 0 || n >= (int)sizeof path) return -1;
        if (!is_file(path)) break;
        count++;
    }
    return count;
}
