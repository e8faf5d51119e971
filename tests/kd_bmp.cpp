/*
 * Reads a BMP file whole into memory, checks its header and unpacks its rows, stored bottom-up or
 * top-down, into a top-row-first Rgb array; a second function counts the pixels of a rectangle
 * that stray from a colour.
 */
#include "kd_bmp.h"
#include <cstdio>
#include <cstdlib>

namespace {

// Little-endian read with no bounds check, so the caller keeps at + 3 inside d.
uint32_t u32(const std::vector<uint8_t> &d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | (uint32_t)d[at + 3] << 24;
}
uint16_t u16(const std::vector<uint8_t> &d, size_t at) { return (uint16_t)(d[at] | d[at + 1] << 8); }

bool fail(std::string *why, const char *text) {
    if (why) *why = text;
    return false;
}

}  // namespace

bool kd_bmp_load(const std::string &path, Bmp *out, std::string *why) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return fail(why, "cannot open the file");
    std::vector<uint8_t> d;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    fclose(f);
    // Fifty-four bytes hold the 14-byte file header and a 40-byte info header, so every header
    // field read below lies in range.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return fail(why, "not a BMP file");
    uint32_t offset = u32(d, 10);
    int32_t w = (int32_t)u32(d, 18), h = (int32_t)u32(d, 22);
    int bpp = u16(d, 28);
    uint32_t compression = u32(d, 30);
    if (bpp != 24 && bpp != 32) return fail(why, "only 24- and 32-bit images are read");
    if (compression != 0 && !(compression == 3 && bpp == 32)) return fail(why, "compressed image");
    bool top_down = h < 0;
    if (top_down) h = -h;
    if (w <= 0 || h <= 0) return fail(why, "empty image");
    // Each row is padded to a multiple of four bytes: a 24-bit image 5 wide has 15 bytes of
    // pixels, rounded up to 16.
    size_t stride = ((size_t)w * (bpp / 8) + 3) / 4 * 4;
    if (offset + stride * (size_t)h > d.size()) return fail(why, "the pixel data is cut short");
    out->w = w;
    out->h = h;
    out->px.assign((size_t)w * h, Rgb{0, 0, 0});
    for (int y = 0; y < h; y++) {
        // A negative height means the top row is stored first; otherwise file row 0 is the bottom,
        // so output row y reads file row h - 1 - y.
        int row = top_down ? y : h - 1 - y;
        const uint8_t *p = d.data() + offset + stride * (size_t)row;
        // Bytes are stored blue, green, red; in 32-bit images the step of four skips the fourth
        // byte.
        for (int x = 0; x < w; x++, p += bpp / 8) out->px[(size_t)y * w + x] = Rgb{p[2], p[1], p[0]};
    }
    return true;
}

// The rectangle is half-open and not clipped, so the caller keeps it inside the image.
int kd_bmp_count_other(const Bmp &b, int x0, int y0, int x1, int y1, Rgb c, int tolerance) {
    int count = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            Rgb p = b.at(x, y);
            if (abs(p.r - c.r) > tolerance || abs(p.g - c.g) > tolerance || abs(p.b - c.b) > tolerance) count++;
        }
    return count;
}
