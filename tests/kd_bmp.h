// A small BMP reader for the screenshot tests: the images the game writes are
// decoded here independently of SDL, so the checks look at real pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Bmp {
    int w = 0, h = 0;
    std::vector<Rgb> px;  // top row first
    Rgb at(int x, int y) const { return px[(size_t)y * w + x]; }
};

// Reads an uncompressed 24- or 32-bit BMP; false with a reason otherwise.
bool kd_bmp_load(const std::string &path, Bmp *out, std::string *why = nullptr);
// Pixels inside [x0, x1) x [y0, y1) that are not the given colour (each
// channel may differ by up to tolerance).
int kd_bmp_count_other(const Bmp &b, int x0, int y0, int x1, int y1, Rgb colour, int tolerance = 0);
