// The terrain paint table and the painters: each look is a seamless 256 x 256
// picture built from tileable noises over the terrain's four colours. All noise
// is stateless, so every run paints the same ground.
#include "kd_terrain_paint.h"
#include "core/kd_map.h"
#include "core/kd_rng.h"
#include <cmath>
#include <iterator>

// Splits a 0xRRGGBB literal into three bytes in red, green, blue order, so RGB(0x123456) gives
// {0x12, 0x34, 0x56}.
#define RGB(v) {(uint8_t)((v) >> 16), (uint8_t)(((v) >> 8) & 0xff), (uint8_t)((v) & 0xff)}
// One paint row in field order: base, dark, light and accent colours, then painter, hard, wall,
// water kind and glow.
#define ROW(b, d, l, a, painter, hard, wall, water, glow) \
    {RGB(b), RGB(d), RGB(l), RGB(a), painter, hard, wall, water, glow}

// Indexed by terrain number, so the rows must stay in the order of the terrain definitions. The
// chunk composer keeps hard rows inside their own tile, darkens floor beside wall rows, and gives
// shallow water 0.4 alpha and deep water 0. Glow rows skip the grade in kd_paint_procedural and
// the shade drift in the composer.
const TerrainPaint kd_terrain_paint[] = {
    ROW(0x000000, 0x000000, 0x000000, 0x000000, KD_PAINT_FLAT, 1, 0, 0, 0),          // void
    ROW(0x4a7a2e, 0x285222, 0x709c3e, 0xe2d078, KD_PAINT_GRASS, 0, 0, 0, 0),         // short grass
    ROW(0xb2a256, 0x8c7c3e, 0xd2c474, 0x78843c, KD_PAINT_SAVANNA, 0, 0, 0, 0),       // tall grass
    ROW(0x264e24, 0x122c18, 0x42702c, 0x604826, KD_PAINT_JUNGLE, 0, 0, 0, 0),        // jungle floor
    ROW(0x906c46, 0x6e5034, 0xac885e, 0x605a54, KD_PAINT_DIRT, 0, 0, 0, 0),          // packed earth
    ROW(0xe0ca94, 0xc6ae78, 0xf2e2b4, 0xfaf4e2, KD_PAINT_SAND, 0, 0, 0, 0),          // sand
    ROW(0x445034, 0x283226, 0x606c40, 0x2c4c4a, KD_PAINT_SWAMP, 0, 0, 0, 0),         // swamp
    ROW(0x78ccc4, 0x56aab0, 0xaae4d6, 0xffffff, KD_PAINT_WATER, 0, 0, KD_WATER_SHALLOW, 0),
    ROW(0x1e609c, 0x144680, 0x3c82b4, 0xffffff, KD_PAINT_WATER, 0, 0, KD_WATER_DEEP, 0),
    ROW(0x7e766c, 0x4e4844, 0xaca496, 0x606e50, KD_PAINT_CLIFF, 0, 1, 0, 0),         // cliff face
    ROW(0x58504a, 0x3c3734, 0x706860, 0x464240, KD_PAINT_BARE_ROCK, 0, 0, 0, 0),     // bare rock
    ROW(0x322d2e, 0x1c191c, 0x504846, 0x3c383c, KD_PAINT_CLIFF, 0, 1, 0, 0),         // cave wall
    ROW(0x969286, 0x5c5852, 0xb6b2a4, 0x6e7c60, KD_PAINT_PAVING, 1, 0, 0, 0),        // paved floor
    ROW(0x986e44, 0x624228, 0xb68a5a, 0x503622, KD_PAINT_PLANKS, 1, 0, 0, 0),        // plank walk
    ROW(0x46160e, 0x1e0a0a, 0xff841a, 0xffe882, KD_PAINT_LAVA, 0, 0, 0, 220),        // lava
    ROW(0xc4a878, 0xa0845c, 0xdec698, 0x8c8070, KD_PAINT_DIRT, 0, 0, 0, 0),          // trail
    ROW(0x46603a, 0x2e422c, 0x627c46, 0x705432, KD_PAINT_FOREST, 0, 0, 0, 0),        // forest floor
    ROW(0x928c54, 0x6a643a, 0xb2aa6e, 0x3e3622, KD_PAINT_THORN, 0, 0, 0, 0),         // thorn scrub
    ROW(0x685c3e, 0x48402c, 0x867a52, 0x96a85c, KD_PAINT_REEDS, 0, 0, 0, 0),         // reed bed
    ROW(0xd6ecf4, 0x8cc4e0, 0xffffff, 0xffffff, KD_PAINT_RAPIDS, 0, 0, KD_WATER_SHALLOW, 0),
    ROW(0x1e1a1c, 0x0f0d0e, 0x5a4a3a, 0x827a86, KD_PAINT_TAR, 0, 0, 0, 0),           // tar
    ROW(0x968a76, 0x625a4e, 0xbeb29c, 0x787064, KD_PAINT_SCREE, 0, 0, 0, 0),         // loose scree
    ROW(0xc7a06e, 0x9a7450, 0xe8cea4, 0xb0623e, KD_PAINT_CLAY, 0, 0, 0, 0),          // badland clay
    ROW(0x7a7472, 0x3a3638, 0xb0a8a0, 0xd6d0c8, KD_PAINT_ASH, 0, 0, 0, 0),           // ash crust
    ROW(0x3a2c2a, 0x221a1a, 0xc43c1a, 0xff8c32, KD_PAINT_HOT_GROUND, 0, 0, 0, 0),    // hot ground
    ROW(0xc8be9e, 0x9c9276, 0xe4dcbc, 0x58c7c2, KD_PAINT_STEAM_FLAT, 0, 0, 0, 0),    // steam flat
    ROW(0x24202a, 0x121018, 0x464860, 0x7c8aa8, KD_PAINT_GLASS, 0, 1, 0, 0),         // the Rim
    ROW(0x3a4658, 0x1e2634, 0x56667c, 0x9fe0e8, KD_PAINT_WORKED_WALL, 1, 1, 0, 0),   // worked wall
    ROW(0xb29262, 0x785c3a, 0xd0b482, 0xd2be8c, KD_PAINT_PLATFORM, 1, 0, 0, 0),      // platform
    ROW(0x96744c, 0x100e14, 0xba9668, 0xd2be8c, KD_PAINT_ROPE_BRIDGE, 1, 0, 0, 0),   // rope bridge
    ROW(0x423c3c, 0x2c282a, 0x585250, 0x363234, KD_PAINT_BARE_ROCK, 0, 0, 0, 0),     // cave passage
    ROW(0x0e0e14, 0x040408, 0x2c3242, 0x3c465a, KD_PAINT_CHASM, 0, 0, 0, 0),         // chasm
    ROW(0xc98a55, 0x9a5f3a, 0xe8ba86, 0xaa6c46, KD_PAINT_MESA, 0, 0, 0, 0),          // mesa rock
    ROW(0x5c5e6c, 0x32323e, 0x888ea0, 0xc4cee2, KD_PAINT_GLASS, 0, 1, 0, 0),         // the Thin Wall
};
// Stops the build if a terrain is added or removed without a matching paint row; it cannot catch
// rows that are in the wrong order.
static_assert(std::size(kd_terrain_paint) == KD_T_COUNT, "one paint per terrain, in order");

#undef ROW
#undef RGB

// File names, without extension, that painted_override looks for under the painted art directory's
// terrain folder. The void entry is null, and painted_override also refuses terrain 0.
const char *const kd_terrain_override_name[] = {
    nullptr,       "grass",       "savanna",     "jungle",     "dirt",        "sand",       "swamp",
    "shallows",    "water",       "rock",        "cave_floor", "cave_wall",   "stone_floor", "plank_floor",
    "lava",        "trail",       "forest",      "thorn",      "mud",         "rapids",     "tar",
    "scree",       "clay",        "ash",         "hot_ground", "steam_flat",  "rim_glass",  "worked_wall",
    "platform",    "rope_bridge", "cave_passage", "chasm",     "mesa",        "rim_thin",
};
// Same count check as the paint table, so a new terrain needs a name here too.
static_assert(std::size(kd_terrain_override_name) == KD_T_COUNT, "one override name per terrain, in order");

namespace {

// Every painter is sampled on x and y from 0 to SIDE - 1, and a repeat length that divides SIDE
// keeps the look seamless.
constexpr int SIDE = KD_LOOK_SIDE;
constexpr float PI = 3.14159265f;

// Channels stay floats in the 0..255 scale and may leave that range while painting; byte_of clamps
// them only at the end.
struct Col {
    float r, g, b;
};

inline float clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// Clamping t lets painters pass unbounded weights: lava's 0.2 * H + b or chasm's 0.5 + 1.2 * (a -
// 0.5) simply stop at either end colour.
inline Col mix(Col a, Col b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// No clamping: scaling by 1.08 can push a channel past 255, which byte_of later cuts off.
inline Col scale(Col c, float s) { return {c.r * s, c.g * s, c.b * s}; }

// With a greater than b the step runs downward. For example, smooth(0.44, 0.32, 0.38) gives u =
// (0.38 - 0.44) / -0.12 = 0.5 and returns 0.5, and it reaches 1 at 0.32 or below.
inline float smooth(float a, float b, float t) {
    float u = clamp01((t - a) / (b - a));
    return u * u * (3 - 2 * u);
}

// Built on floor, so negative input still lands in [0, 1): fract(-0.25) is 0.75.
inline float fract(float v) { return v - std::floor(v); }

// The four colours of a terrain, as floats.
struct Pal {
    Col base, dark, light, accent;
    // Converts the table's byte colours once per look, not once per pixel.
    explicit Pal(const TerrainPaint *tp)
        : base{(float)tp->base[0], (float)tp->base[1], (float)tp->base[2]},
          dark{(float)tp->dark[0], (float)tp->dark[1], (float)tp->dark[2]},
          light{(float)tp->light[0], (float)tp->light[1], (float)tp->light[2]},
          accent{(float)tp->accent[0], (float)tp->accent[1], (float)tp->accent[2]} {}
    // A two-segment ramp: t = 0 gives dark, 0.5 base and 1 light, and t = 0.25 lies halfway
    // between dark and base. Values outside 0..1 stop at dark or light because mix clamps.
    Col ramp(float t) const { return t < 0.5f ? mix(dark, base, 2 * t) : mix(base, light, 2 * t - 1); }
};

// Short integer-taking wrappers, so the painter bodies stay readable.
inline float H(int x, int y, uint32_t k) { return kd_paint_hash(x, y, k); }
inline float F(int x, int y, int cell, int oct, uint32_t k) { return kd_paint_fractal((float)x, (float)y, cell, oct, k); }
inline Worley W(int x, int y, int cell, uint32_t k) { return kd_paint_worley((float)x, (float)y, cell, k); }

// Periodic value noise with separate integer periods across and down.
float P(float x, float y, int px, int py, uint32_t k) {
    // P is value noise whose lattice indices wrap with separate periods across and down. For
    // example, planks samples x / 32 with period 8: 256 pixels span 8 lattice steps, so column 255
    // blends back toward the lattice point of column 0.
    float x0f = std::floor(x), y0f = std::floor(y);
    float fx = x - x0f, fy = y - y0f;
    int x0 = (int)x0f, y0 = (int)y0f;
    int ix0 = kd_pos_mod(x0, px), ix1 = kd_pos_mod(x0 + 1, px);
    int iy0 = kd_pos_mod(y0, py), iy1 = kd_pos_mod(y0 + 1, py);
    // Smoothstep weights make the value change without corners at lattice lines.
    float sx = (3 - 2 * fx) * fx * fx, sy = (3 - 2 * fy) * fy * fy;
    float top = H(ix0, iy0, k) + (H(ix1, iy0, k) - H(ix0, iy0, k)) * sx;
    float bottom = H(ix0, iy1, k) + (H(ix1, iy1, k) - H(ix0, iy1, k)) * sx;
    return top + (bottom - top) * sy;
}

// --- painters given exactly ------------------------------------------------

Col grass(const Pal &p, uint32_t k, int x, int y) {
    // Two fractals set the tone: a broad 64-pixel drift plus fine 8-pixel grain.
    float a = F(x, y, 64, 3, k), b = F(x, y, 8, 2, k + 5);
    Col c = p.ramp(0.42f * a + 0.14f + 0.3f * b);
    // One hash per column per 3-row strip makes short upright blades. Row 0 is lit and row 1 is
    // toned toward base on bright blades, while dark blades keep their darkest pixel at row 0.
    float h = H(x, y / 3, k + 9);
    int row = y % 3;
    if (h > 0.8f) {
        if (row == 1) c = mix(c, p.base, 0.6f);
        else if (row == 0) c = mix(c, p.light, 0.6f);
    } else if (h < 0.16f) {
        c = row != 0 ? mix(p.dark, c, 0.62f) : mix(p.dark, c, 0.25f);
    }
    // Accent dots within 1.5 pixels of the 32-pixel Worley points whose own value is above 0.8.
    Worley w = W(x, y, 32, k + 17);
    if (w.value > 0.8f && w.f1 < 1.5f) c = mix(p.accent, c, 0.85f);
    return c;
}

Col paving(const Pal &p, uint32_t k, int x, int y) {
    // Slabs are 32 pixels square, and every odd row is shifted 16 pixels to stagger the joints.
    int s = y / 32;
    int e = x + 16 * (s % 2);
    // The slab column wraps modulo 8 so the shifted row meets itself at the seam. For example, at
    // x = 250 on an odd row, e = 266 and 266 / 32 = 8, which becomes 0, the same slab as x = 0
    // with e = 16.
    float f = H((e / 32) % 8, s, k + 2);
    Col c = p.ramp(0.06f * H(x, y, k + 4) + 0.3f * f + 0.3f + 0.3f * F(x, y, 32, 3, k));
    int u = e % 32, v = y % 32;
    // Joint profile from the slab edge: 2 pixels of dark grout, then a 2-pixel lit bevel, and a
    // shaded band from 30 inward on the far sides.
    if (u < 2 || v < 2) c = mix(c, p.dark, 0.85f);
    else if (u <= 3 || v <= 3) c = mix(c, p.light, 0.35f);
    else if (u >= 30 || v >= 30) c = mix(c, p.dark, 0.35f);
    // Accent is kept to within 6 pixels of the top or left joint and only where a separate noise
    // is high.
    if (F(x, y, 32, 3, k + 31) > 0.68f && (u < 6 || v < 6)) c = mix(c, p.accent, 0.5f);
    return c;
}

Col planks(const Pal &p, uint32_t k, int x, int y) {
    // Each 16-pixel row of boards gets its own hashed shift of 0..63 pixels, so butt joints do not
    // line up from row to row.
    int r = y / 16;
    int d = x + (int)(64 * H(r, 0, k + 1));
    // Board index modulo 4 matches 256 / 64. With a shift of 63, d reaches 318, and 318 / 64 = 4
    // wraps to board 0, the board that starts column 0 of that row.
    int pl = (d / 64) % 4;
    // Grain is periodic noise stretched along the boards: 8 lattice steps across and 128 down,
    // both exact over 256 pixels. The seed includes pl, so each board has its own grain.
    Col c = p.ramp(0.3f * H(pl, r, k + 2) + 0.25f + 0.4f * P(x / 32.0f, y / 2.0f, 8, 128, k + pl + 6));
    // The first line of every row and each butt joint are drawn in accent; the row's second line
    // is lit and its last line is shaded.
    if (y % 16 == 0 || d % 64 == 0) c = mix(c, p.accent, 0.9f);
    else if (y % 16 == 1) c = mix(c, p.light, 0.3f);
    else if (y % 16 == 15) c = mix(c, p.dark, 0.4f);
    return c;
}

Col lava(const Pal &p, uint32_t k, int x, int y) {
    float a = F(x, y, 32, 3, k), b = F(x, y, 64, 2, k + 9);
    // c is 0 on the a = 0.5 contour and reaches 1 at a distance of 0.085, so the molten veins
    // follow one winding level line of the noise.
    float c = smooth(0, 0.085f, std::fabs(a - 0.5f));
    Col crust = mix(p.dark, p.base, 0.2f * H(x, y, k + 3) + b);
    // Vein colour runs from light at the edge to accent at the centre line, squared so the hot
    // core stays narrow.
    Col vein = mix(p.light, p.accent, (1 - c) * (1 - c));
    return mix(crust, vein, (0.6f * b + 0.55f) * (1 - c));
}

// A single fractal on the ramp between 0.3 and 0.7; the chunk composer controls how much of the
// water shows through.
Col water(const Pal &p, uint32_t k, int x, int y) { return p.ramp(0.4f * F(x, y, 64, 3, k) + 0.3f); }

// --- the other painters: each keeps to its noise recipe ----------------------

Col savanna(const Pal &p, uint32_t k, int x, int y) {
    // A broad 64-pixel drift plus 32-pixel patches set the base tone.
    float a = F(x, y, 64, 3, k), b = F(x, y, 32, 2, k + 3);
    Col c = p.ramp(0.5f * a + 0.28f * b + 0.1f);
    // Greener hollows where the ground stays damp.
    c = mix(c, p.accent, 0.55f * smooth(0.56f, 0.72f, b) * (1 - a));
    // Dry stalks: short vertical streaks, bleached or shadowed.
    float s = H(x, y / 5 + (x * 7 % 3), k + 7);
    // A bleached stalk fades down its length: weight 0.55 on its first row, 0.15 on its fifth.
    if (s > 0.83f) c = mix(c, p.light, 0.55f - 0.1f * (y % 5));
    else if (s < 0.12f) c = mix(c, p.dark, 0.45f);
    return c;
}

Col jungle(const Pal &p, uint32_t k, int x, int y) {
    // The ground under the leaves: a 64-pixel drift and fine 8-pixel grain.
    float a = F(x, y, 64, 4, k), b = F(x, y, 8, 2, k + 4);
    Col c = p.ramp(0.45f * a + 0.3f * b + 0.05f);
    // Fallen leaves: pointed ovals lying every which way, some fresh, some
    // brown, each with a midrib and a shaded lower edge.
    Worley w = W(x, y, 16, k + 11);
    // Cells with a value of 0.22 or less drop no leaf, leaving bare ground.
    if (w.value > 0.22f) {
        // The leaf's angle comes from its cell's value, so each leaf lies its own way but stays
        // the same from run to run.
        float ang = w.value * 37.7f;
        float ca = std::cos(ang), sa = std::sin(ang);
        // Rotates the pixel's offset from the cell point into the leaf's frame: along runs the
        // leaf's length and across its width.
        float along = -(w.dx * ca + w.dy * sa), across = -w.dx * sa + w.dy * ca;
        // Length is 6.5 plus up to 4 pixels. Width is 0.42 of the length and narrows to 0.65 of
        // that at the tip, giving the pointed ends.
        float len = 6.5f + 4.0f * fract(w.value * 7.3f), wid = len * 0.42f * (1 - 0.35f * std::fabs(along) / len);
        // q below 1 is inside the ellipse and 1 on its outline.
        float q = (along * along) / (len * len) + (across * across) / (wid * wid);
        if (q < 1) {
            float lit = clamp01(0.5f - 0.5f * (w.dx + w.dy) / len);
            // The cell value picks fresh, middle or brown leaf colours: above 0.7, above 0.42, or
            // the rest.
            Col leaf = w.value > 0.7f ? mix(p.base, p.light, 0.35f + 0.45f * lit)
                                      : (w.value > 0.42f ? mix(p.dark, p.light, 0.25f + 0.45f * lit)
                                                         : mix(p.accent, p.light, 0.1f + 0.35f * lit));
            // A midrib where the pixel lies within 0.55 pixels of the leaf's long axis.
            if (std::fabs(across) < 0.55f) leaf = mix(leaf, p.dark, 0.35f);
            // Toward the outline, q from 0.7 to 1 blends the leaf into darkened ground, giving the
            // shaded rim.
            c = mix(leaf, mix(c, p.dark, 0.5f), smooth(0.7f, 1.0f, q));
        }
    }
    return c;
}

Col dirt(const Pal &p, uint32_t k, int x, int y) {
    // Two noises set the earth tone: a broad 64-pixel drift and 16-pixel patches.
    float a = F(x, y, 64, 4, k), b = F(x, y, 16, 2, k + 3);
    Col c = p.ramp(0.5f * a + 0.3f * b + 0.1f);
    // The comparison gives 0 or 1, so single pixels with a low hash get a fixed 25% darkening.
    c = mix(c, p.dark, 0.25f * (H(x, y, k + 5) < 0.1f));
    // Pebbles, lit on the upper left and shaded on the lower right.
    Worley w = W(x, y, 16, k + 13);
    // Pebble radius grows with the cell value, from 1.3 to 3.9 pixels. Only cells above 0.45 hold
    // a pebble.
    float r = 1.3f + 2.6f * w.value;
    if (w.value > 0.45f && w.f1 < r) {
        float side = (w.dx + w.dy) / r;  // > 0 on the upper-left face
        Col stone = mix(p.accent, p.light, 0.25f + 0.3f * w.value);
        stone = side > 0.3f ? mix(stone, p.light, 0.45f) : (side < -0.35f ? mix(stone, p.dark, 0.5f) : stone);
        c = stone;
    } else if (w.value > 0.45f && w.f1 < r + 1.6f && w.dx + w.dy < 0) {
        c = mix(c, p.dark, 0.45f);  // the pebble's shadow on the ground
    }
    return c;
}

Col sand(const Pal &p, uint32_t k, int x, int y) {
    // The dune tone comes from a broad 64-pixel drift and 32-pixel patches.
    float a = F(x, y, 64, 3, k), b = F(x, y, 32, 2, k + 6);
    Col c = p.ramp(0.45f * a + 0.25f * b + 0.18f);
    // Wind ripples drawn across the drift of the large noise.
    float rip = std::sin((y + 18 * a + 6 * b) * (2 * PI / 16));
    // The highlight rises from 0 at rip = 0.75 to 0.35 at the crest; the shadow rises from 0 at
    // -0.6 to 0.18 at -1.
    if (rip > 0.75f) c = mix(c, p.light, 0.35f * (rip - 0.75f) * 4);
    else if (rip < -0.6f) c = mix(c, p.dark, 0.18f * (-rip - 0.6f) * 2.5f);
    // Single-pixel grains: a few accent sparkles and dark specks.
    float g = H(x, y, k + 8);
    if (g > 0.93f) c = mix(c, p.accent, 0.5f);
    else if (g < 0.06f) c = mix(c, p.dark, 0.35f);
    return c;
}

Col swamp(const Pal &p, uint32_t k, int x, int y) {
    // The mud tone comes from a broad 64-pixel drift and fine 8-pixel grain.
    float a = F(x, y, 64, 4, k), b = F(x, y, 8, 2, k + 4);
    Col c = p.ramp(0.5f * a + 0.32f * b + 0.04f);
    float pool = F(x, y, 32, 3, k + 21);
    // Pools fade in between pool values 0.54 and 0.6. The band from 0.5 to 0.54 just outside them
    // gets the lighter lip.
    if (pool > 0.54f) {
        // Black water standing in the mud, a muddy lip and a glint of sky.
        Col w = mix(p.accent, p.dark, 0.35f + 0.4f * b);
        c = mix(c, w, smooth(0.54f, 0.6f, pool));
        // The sky glint appears only inside a fully formed pool, where the fine noise is high.
        if (pool > 0.6f && b > 0.7f) c = mix(c, p.light, 0.25f);
    } else if (pool > 0.5f) {
        c = mix(c, p.light, 0.2f * smooth(0.5f, 0.54f, pool));
    }
    return c;
}

Col cliff(const Pal &p, uint32_t k, int x, int y) {
    // Rock tone starts from a broad 64-pixel drift.
    float a = F(x, y, 64, 4, k);
    // Two 32-pixel noises, s1 and s2, warp the strata below; s2 also adds to the rock tone.
    float s1 = F(x, y, 32, 3, k + 8), s2 = F(x, y, 32, 3, k + 8 + 57);
    // Layered rock: warped strata, each ledge lit on top and shaded below.
    float t = fract((y + 40 * s1 + 14 * s2) / 21.333f);
    Col c = p.ramp(0.45f * a + 0.3f * s2 + 0.12f);
    // The first 16% of each stratum is a lit ledge fading downward; the last 22% darkens toward
    // the next ledge.
    if (t < 0.16f) c = mix(c, p.light, 0.45f * (1 - t / 0.16f));
    else if (t > 0.78f) c = mix(c, p.dark, 0.6f * (t - 0.78f) / 0.22f);
    // Cracks trace the s1 = 0.5 contour, the same noise that bends the strata, so they run with
    // the layers.
    float crack = std::fabs(s1 - 0.5f);
    if (crack < 0.012f) c = mix(c, p.dark, 0.7f);
    float moss = F(x, y, 32, 3, k + 31);
    // Moss grows only in the upper half of a stratum, on the ledge.
    if (moss > 0.6f && t < 0.5f) c = mix(c, p.accent, 0.6f * smooth(0.6f, 0.72f, moss));
    return c;
}

Col bare_rock(const Pal &p, uint32_t k, int x, int y) {
    // Stone tone: a broad 64-pixel drift and 16-pixel patches.
    float a = F(x, y, 64, 4, k), b = F(x, y, 16, 2, k + 8);
    Worley w = W(x, y, 32, k + 15);
    // The Worley value shifts each 32-pixel block's tone so neighbouring blocks differ.
    Col c = p.ramp(0.4f * a + 0.3f * b + 0.12f + 0.16f * w.value);
    // f2 - f1 is near 0 on the boundary between two cells, so small values mark the joints between
    // blocks.
    float edge = w.f2 - w.f1;
    if (edge < 1.4f) c = mix(c, p.dark, 0.75f * (1 - edge / 1.4f) + 0.2f);
    else if (edge < 3.2f && w.dx + w.dy < 0) c = mix(c, p.light, 0.25f);
    if (H(x, y, k + 3) > 0.95f) c = mix(c, p.accent, 0.6f);
    return c;
}

Col forest(const Pal &p, uint32_t k, int x, int y) {
    // The moss tone comes from a broad 64-pixel drift and fine 8-pixel grain.
    float a = F(x, y, 64, 4, k), b = F(x, y, 8, 2, k + 4);
    Col c = p.ramp(0.45f * a + 0.32f * b + 0.08f);
    float n = F(x, y, 32, 3, k + 31);
    // Drifts of brown needles over the moss, with single needles drawn in.
    float drift = smooth(0.5f, 0.66f, n);
    // Needle drifts use accent pulled toward dark by fine noise, and cover at most 70% where the
    // 32-pixel noise is above 0.66.
    c = mix(c, mix(p.accent, p.dark, 0.3f * (1 - b)), 0.7f * drift);
    // Hashing diagonal coordinates makes thin slanted strokes 2 by 7 cells long. The + 512 keeps x
    // - y + 512 positive, since x - y is never below -255.
    float h = H((x + y) / 2, (x - y + 512) / 7, k + 40);
    if (h > 0.9f) c = mix(c, drift > 0.3f ? mix(p.accent, p.light, 0.5f) : p.light, 0.55f);
    else if (h < 0.05f) c = mix(c, p.dark, 0.5f);
    return c;
}

Col thorn(const Pal &p, uint32_t k, int x, int y) {
    // A 64-pixel drift and 8-pixel grain set the ground tone; the 64-pixel dense noise sets how
    // many bushes grow.
    float a = F(x, y, 64, 3, k), b = F(x, y, 8, 2, k + 4), dense = F(x, y, 64, 2, k + 12);
    Col c = p.ramp(0.4f * a + 0.3f * b + 0.2f);
    // Low, spiky thorn bushes, thicker where the large noise says so: a dark
    // heart, pale thorns radiating to a ragged rim, lit from the upper left.
    Worley w = W(x, y, 16, k + 19);
    // Bush radius is 4.5 to 9 pixels, and larger for higher cell values.
    float r = 4.5f + 4.5f * w.value;
    // A cell holds a bush only when its value reaches 1.15 - dense, so the higher dense is, the
    // more cells qualify; a cell without one may still be shadowed by a bush in the next cell.
    if (w.value < 1.15f - dense) {
        if (w.f1 < r + 2.5f && w.dx + w.dy < 0) c = mix(c, p.dark, 0.35f * (1 - w.f1 / (r + 2.5f)));  // its shadow
        return c;
    }
    float ang = std::atan2(w.dy, w.dx);
    // Seven spikes around the bush, each bush turned by its own value; rim then swings between
    // 0.75 r and 1.05 r.
    float spikes = std::fabs(std::sin(ang * 7 + w.value * 20));
    float rim = r * (0.75f + 0.3f * spikes);
    if (w.f1 < rim) {
        float in = w.f1 / rim;
        // Shading is judged against the full radius r, so it is the same on every spike.
        float lit = clamp01(0.5f - 0.6f * (w.dx + w.dy) / r);
        Col bush = mix(mix(p.accent, p.dark, 0.3f), mix(p.base, p.light, 0.2f), 0.2f + 0.6f * lit * in);
        if (spikes > 0.93f && in > 0.3f) bush = mix(bush, p.light, 0.6f);
        if (H(x, y, k + 6) > 0.9f) bush = mix(bush, p.dark, 0.5f);
        c = bush;
    } else if (w.f1 < rim + 2.5f && w.dx + w.dy < 0) {
        c = mix(c, p.dark, 0.45f);
    }
    return c;
}

Col reeds(const Pal &p, uint32_t k, int x, int y) {
    float a = F(x, y, 64, 4, k), b = F(x, y, 8, 2, k + 4);
    float wet = F(x, y, 32, 3, k + 21), stand = F(x, y, 32, 2, k + 9);
    Col c = p.ramp(0.45f * a + 0.3f * b + 0.1f);
    if (wet > 0.58f) c = mix(c, mix(p.dark, Col{60, 80, 78}, 0.4f), 0.7f * smooth(0.58f, 0.64f, wet));
    // Reed stems in thick stands: thin upright strokes, lighter at the tips.
    if (stand > 0.42f) {
        // Stems are 2 pixels wide. Each column pair hashes whether it holds a stem (h above 0.35),
        // a length of 10 or more pixels, and where the stem starts.
        int col = x / 2;
        float h = H(col, 0, k + 23);
        int len = 10 + (int)(14 * H(col, 1, k + 23));
        int top = (int)(256 * H(col, 2, k + 23));
        // Stems repeat every 32 rows, 8 per column down the look, which keeps the seam. For
        // example, top = 250 and y = 5 give (5 - 250) mod 32 = 11.
        int along = kd_pos_mod(y - top, 32);
        if (h > 0.35f && along < len) {
            float t = (float)along / len;
            Col stem = mix(mix(p.accent, p.light, 0.3f), mix(p.accent, p.dark, 0.5f), t);
            // Stems fade in between stand values 0.42 and 0.5, so clumps have soft edges.
            c = mix(c, stem, 0.85f * smooth(0.42f, 0.5f, stand));
        }
    }
    return c;
}

Col rapids(const Pal &p, uint32_t k, int x, int y) {
    // A single 32-pixel noise sets the water tone.
    float a = F(x, y, 32, 2, k + 6);
    Col c = p.ramp(0.45f * a + 0.2f);
    // Foam streaks drawn out along the flow (the noise squeezed across it).
    float f = kd_paint_fractal((float)x, (float)(2 * y), 16, 3, k + 9);
    c = mix(c, p.light, smooth(0.5f, 0.7f, f));
    return c;
}

Col tar(const Pal &p, uint32_t k, int x, int y) {
    // Three noises: a for the tar tone and dust, b for the tone and sheen strength, s for the
    // sheen bands.
    float a = F(x, y, 64, 3, k), b = F(x, y, 64, 2, k + 5), s = F(x, y, 32, 3, k + 9);
    Col c = p.ramp(0.45f * a + 0.3f * b + 0.12f);
    // An oily sheen in swirling bands, and dust blown over the dry crust.
    float band = std::fabs(fract(s * 6) - 0.5f);
    if (band < 0.07f) c = mix(c, p.accent, 0.45f * (1 - band / 0.07f) * smooth(0.3f, 0.6f, b));
    // The dust film is laid on before the thicker dust on high a, so the two build up.
    c = mix(c, p.light, 0.3f * smooth(0.38f, 0.62f, a));  // a film of dust dulls the gloss
    if (a > 0.52f) c = mix(c, p.light, 0.6f * smooth(0.52f, 0.68f, a) * (0.6f + 0.4f * H(x / 2, y / 2, k + 15)));
    Worley w = W(x, y, 32, k + 13);
    // Blister radius runs from 2.5 to 6 pixels. Only cells above 0.6 have one, with a 1.3-pixel
    // rim that is accent on one diagonal side and dark on the other.
    float r = 2.5f + 3.5f * w.value;
    if (w.value > 0.6f && w.f1 < r) {
        bool rim = w.f1 > r - 1.3f;
        c = rim ? (w.dx + w.dy < 0 ? mix(c, p.accent, 0.6f) : mix(c, p.dark, 0.6f)) : mix(c, p.dark, 0.4f);
        if (!rim && w.f1 < r * 0.35f && w.dx + w.dy > 0) c = mix(c, p.accent, 0.5f);
    }
    return c;
}

Col scree(const Pal &p, uint32_t k, int x, int y) {
    float a = F(x, y, 64, 3, k);
    Worley big = W(x, y, 16, k + 3), small = W(x, y, 8, k + 5);
    // Large 16-pixel stones where the big cell value is above 0.35; elsewhere the finer 8-pixel
    // gravel shows.
    bool use_big = big.value > 0.35f;
    const Worley &w = use_big ? big : small;
    float cell = use_big ? 16.0f : 8.0f;
    float edge = w.f2 - w.f1;
    Col c = p.ramp(0.3f * a + 0.25f + 0.4f * w.value);
    // Dividing by the cell size lets one pair of thresholds shade both stone sizes alike.
    float side = (w.dx + w.dy) / cell;
    if (side > 0.25f) c = mix(c, p.light, 0.35f);
    else if (side < -0.35f) c = mix(c, p.dark, 0.35f);
    // A dark gap within 1.6 pixels of a stone's edge, strongest on the edge itself.
    if (edge < 1.6f) c = mix(c, p.dark, 0.8f * (1 - edge / 1.6f));
    return c;
}

Col clay(const Pal &p, uint32_t k, int x, int y) {
    // Two Worley grids: the 32-pixel plates and finer 16-pixel cracks, which also jitter the band
    // rows.
    Worley w = W(x, y, 32, k + 3), fine = W(x, y, 16, k + 7);
    // Banded beds of clay, each plate a little different.
    float band = H(0, (y + (int)(10 * fine.value)) / 6, k + 11);
    Col c = p.ramp(0.35f + 0.3f * band + 0.18f * w.value);
    if (band > 0.78f) c = mix(c, p.accent, 0.45f);
    float e1 = w.f2 - w.f1, e2 = fine.f2 - fine.f1;
    // The first plate cracks win over the lit rim and the fine cracks, which show only inside the
    // plate.
    if (e1 < 2.2f) c = mix(c, p.dark, 0.85f * (1 - e1 / 2.2f) + 0.1f);
    else if (e1 < 4.0f && w.dx + w.dy < 0) c = mix(c, p.light, 0.3f);
    else if (e2 < 1.0f) c = mix(c, p.dark, 0.4f);
    return c;
}

Col ash(const Pal &p, uint32_t k, int x, int y) {
    // Three noises: a and b set the crust tone, s marks where the crust is broken.
    float a = F(x, y, 64, 3, k), b = F(x, y, 32, 2, k + 6), s = F(x, y, 32, 3, k + 11);
    Col c = p.ramp(0.45f * a + 0.25f * b + 0.18f);
    // Black sand where the crust has broken.
    if (s < 0.44f) c = mix(c, mix(p.dark, Col{28, 26, 28}, 0.4f + 0.4f * b), 0.6f * smooth(0.44f, 0.32f, s));
    // Single-pixel grains: a few accent flecks and dark specks.
    float g = H(x, y, k + 13);
    if (g > 0.92f) c = mix(c, p.accent, 0.55f);
    else if (g < 0.05f) c = mix(c, p.dark, 0.5f);
    return c;
}

Col hot_ground(const Pal &p, uint32_t k, int x, int y) {
    // Three noises: a and n set the crust, b traces the glowing seams.
    float a = F(x, y, 32, 3, k), b = F(x, y, 64, 2, k + 9), n = F(x, y, 16, 2, k + 4);
    // The weight 0.4 + 1.2 * a * n can exceed 1, and mix clamps it to base.
    Col c = mix(p.dark, p.base, 0.4f + 1.2f * a * n);
    // Glowing seams where the crust has split.
    float seam = std::fabs(b - 0.5f);
    // The glow is full on the b = 0.5 contour and gone within 0.03 to 0.05, widened by n. The 0.03
    // to 0.07 band outside it is darkened as the seam's edge.
    float glow = 1 - smooth(0.0f, 0.03f + 0.02f * n, seam);
    c = mix(c, mix(p.light, p.accent, glow * glow), glow * (0.5f + 0.5f * a));
    if (seam > 0.03f && seam < 0.07f) c = mix(c, p.dark, 0.5f);
    return c;
}

Col steam_flat(const Pal &p, uint32_t k, int x, int y) {
    // Three noises: a and b set the crust tone, r places the rings.
    float a = F(x, y, 64, 4, k), b = F(x, y, 8, 2, k + 4), r = F(x, y, 32, 3, k + 13);
    Col c = p.ramp(0.45f * a + 0.3f * b + 0.15f);
    // Mineral rings left by evaporated pools, tinted where they are fresh.
    float ring = std::fabs(fract(r * 9) - 0.5f);
    if (ring < 0.07f) c = mix(c, r > 0.55f ? p.accent : p.light, 0.45f * (1 - ring / 0.07f));
    // High r also tints the surrounding ground toward accent, up to 25%.
    if (r > 0.62f) c = mix(c, p.accent, 0.25f * smooth(0.62f, 0.75f, r));
    return c;
}

Col glass(const Pal &p, uint32_t k, int x, int y) {
    // Faceted plates: each 16-pixel cell split along a hashed diagonal, every
    // facet its own glossy tone, the light catching a few edges.
    int cx = x / 16, cy = y / 16, u = x % 16, v = y % 16;
    bool flip = H(cx, cy, k + 1) > 0.5f;
    bool upper = flip ? (u > v) : (u + v < 16);
    // cx * 2 + upper gives each of a cell's two facets its own hash input.
    float tone = H(cx * 2 + upper, cy, k + 2);
    float large = F(x, y, 64, 3, k);
    Col c = p.ramp(0.22f + 0.3f * tone + 0.35f * (large - 0.5f));
    // Distance is 0 on the chosen diagonal: u == v when flipped, u + v == 15 otherwise. Only
    // bright facets get the accent edge.
    int dist_edge = flip ? std::abs(u - v) : std::abs(u + v - 15);
    if (dist_edge < 1 && tone > 0.5f) c = mix(c, p.accent, 0.4f);
    if (u == 0 || v == 0) c = mix(c, p.dark, 0.5f);
    // A broad diagonal sheen advancing once per 256 pixels of x + y, bent by the large noise.
    float gloss = std::fabs(fract((x + y) / 256.0f + large * 0.35f) - 0.5f);
    if (gloss < 0.1f) c = mix(c, p.accent, 0.2f * (1 - gloss / 0.1f));
    return c;
}

Col worked_wall(const Pal &p, uint32_t k, int x, int y) {
    // Blocks are 64 by 32 pixels; odd rows shift 32 pixels to stagger joints.
    int row = y / 32;
    // The wrap keeps the seam: at x = 240 on an odd row, e = 272 % 256 = 16, so column 0 continues
    // the block that column 0 began.
    int e = (x + 32 * (row % 2)) % 256;
    int col = e / 64;
    float tone = H(col, row, k + 2);
    Col c = p.ramp(0.3f + 0.35f * tone + 0.2f * F(x, y, 32, 2, k + 5));
    int u = e % 64, v = y % 32;
    if (u < 2 || v < 2) c = mix(c, p.dark, 0.85f);
    else if (u < 4 || v < 4) c = mix(c, p.light, 0.3f);
    else if (u > 60 || v > 28) c = mix(c, p.dark, 0.35f);
    // Fine glowing veins of the Glasswrights' stone.
    float vein = std::fabs(F(x, y, 64, 3, k + 9) - 0.5f);
    // Veins are kept out of the mortar and bevel bands.
    if (vein < 0.01f && u >= 4 && v >= 4) c = mix(c, p.accent, 0.5f);
    return c;
}

Col platform(const Pal &p, uint32_t k, int x, int y) {
    // Poles are 8 pixels wide. s runs from about 0.2 at a pole's edges to nearly 1 in its middle,
    // giving the round shading.
    int pole = x / 8;
    float s = std::sin(PI * ((x % 8) + 0.5f) / 8);  // round across the pole
    float tone = H(pole, 0, k + 1);
    Col c = mix(p.dark, mix(p.base, p.light, 0.6f * tone), 0.3f + 0.7f * s);
    // Grain stretched along the poles, 4 pixels across by 24 down; it scales brightness by 0.9 to
    // 1.08.
    float grain = P(x / 4.0f, y / 24.0f, 64, 11, k + 3);
    c = scale(c, 0.9f + 0.18f * grain);
    // Lashing every 64 pixels down the poles.
    int v = y % 64;
    // Rows 28 to 35 of every 64 are the lashing, drawn over the pole colour with its own diagonal
    // two-pixel strands.
    if (v >= 28 && v < 36) {
        bool strand = ((x + v) / 2) % 2 == 0;
        c = mix(p.accent, p.dark, strand ? 0.15f : 0.45f);
        c = scale(c, 0.75f + 0.25f * s);
    }
    return c;
}

Col rope_bridge(const Pal &p, uint32_t k, int x, int y) {
    // Each 16-row period is a 12-pixel slat followed by a 4-pixel dark gap.
    int v = y % 16;
    Col c;
    if (v >= 12) {
        c = p.dark;  // the drop between the slats
    } else {
        // s rounds the slat's face: about 0.13 at its first and last rows, near 1 in the middle.
        float s = std::sin(PI * (v + 0.5f) / 12);
        int slat = y / 16;
        // Each slat has a hashed tone per 64-pixel column, so one slat's pieces vary across the
        // bridge.
        float tone = H(slat, x / 64, k + 2);
        c = mix(p.dark, mix(p.base, p.light, 0.5f * tone), 0.35f + 0.65f * s);
        c = scale(c, 0.9f + 0.15f * P(x / 16.0f, y / 16.0f, 16, 16, k + 4));
    }
    // Two ropes along each tile's edges, with ties over every slat.
    int u = x % 64;
    // Ropes cover columns 3 to 6 and 57 to 60 of each 64-pixel tile and are drawn over both slats
    // and gaps.
    if ((u >= 3 && u <= 6) || (u >= 57 && u <= 60)) {
        // u % 54 - 3 maps both ropes to 0..3: u = 4 gives 1, and u = 58 gives 58 - 54 - 3 = 1, so
        // both ropes get the same round profile.
        float rs = std::sin(PI * ((u % 54 - 3) + 0.5f) / 4);
        c = mix(p.dark, p.accent, 0.3f + 0.6f * rs);
    }
    return c;
}

Col chasm(const Pal &p, uint32_t k, int x, int y) {
    // Depth: black at the bottom of everything, a cold haze drifting over it.
    float a = F(x, y, 64, 3, k), haze = F(x, y, 32, 3, k + 5);
    // Contrast of 1.2 around a = 0.5; mix clamps the darkest parts to dark.
    Col c = mix(p.dark, p.base, 0.5f + 1.2f * (a - 0.5f));
    // The haze is layered: accent mist first, then paler light on its thickest parts.
    c = mix(c, p.accent, 0.55f * smooth(0.45f, 0.75f, haze));
    return mix(c, p.light, 0.25f * smooth(0.62f, 0.85f, haze));
}

Col mesa(const Pal &p, uint32_t k, int x, int y) {
    // a, b and the Worley value set the rock tone; band sets the accent streaks.
    float a = F(x, y, 64, 4, k), b = F(x, y, 16, 2, k + 8), band = F(x, y, 64, 3, k + 20);
    Worley w = W(x, y, 32, k + 23);
    Col c = p.ramp(0.35f * a + 0.2f * b + 0.22f * w.value + 0.1f);
    // Accent bands fade in between band values 0.55 and 0.7.
    c = mix(c, p.accent, 0.5f * smooth(0.55f, 0.7f, band));
    float edge = w.f2 - w.f1;
    // Dark joints within 1.8 pixels of a block's edge, and a lit rim up to 4 pixels in on one
    // diagonal side.
    if (edge < 1.8f) c = mix(c, p.dark, 0.8f * (1 - edge / 1.8f));
    else if (edge < 4 && w.dx + w.dy < 0) c = mix(c, p.light, 0.3f);
    return c;
}

// Every painter takes a palette, a seed and a look pixel, and returns one colour.
typedef Col (*Painter)(const Pal &, uint32_t, int, int);

// Maps a painter number from the table to its function. KD_PAINT_FLAT and any unknown number give
// null, and kd_paint_procedural then fills the look with the base colour.
Painter painter_of(int n) {
    switch (n) {
    case KD_PAINT_GRASS: return grass;
    case KD_PAINT_SAVANNA: return savanna;
    case KD_PAINT_JUNGLE: return jungle;
    case KD_PAINT_DIRT: return dirt;
    case KD_PAINT_SAND: return sand;
    case KD_PAINT_SWAMP: return swamp;
    case KD_PAINT_CLIFF: return cliff;
    case KD_PAINT_BARE_ROCK: return bare_rock;
    case KD_PAINT_PAVING: return paving;
    case KD_PAINT_PLANKS: return planks;
    case KD_PAINT_LAVA: return lava;
    case KD_PAINT_WATER: return water;
    case KD_PAINT_FOREST: return forest;
    case KD_PAINT_THORN: return thorn;
    case KD_PAINT_REEDS: return reeds;
    case KD_PAINT_RAPIDS: return rapids;
    case KD_PAINT_TAR: return tar;
    case KD_PAINT_SCREE: return scree;
    case KD_PAINT_CLAY: return clay;
    case KD_PAINT_ASH: return ash;
    case KD_PAINT_HOT_GROUND: return hot_ground;
    case KD_PAINT_STEAM_FLAT: return steam_flat;
    case KD_PAINT_GLASS: return glass;
    case KD_PAINT_WORKED_WALL: return worked_wall;
    case KD_PAINT_PLATFORM: return platform;
    case KD_PAINT_ROPE_BRIDGE: return rope_bridge;
    case KD_PAINT_CHASM: return chasm;
    case KD_PAINT_MESA: return mesa;
    default: return nullptr;
    }
}

// Clamps and rounds to nearest: 254.6 becomes 255 and -3 becomes 0.
inline uint8_t byte_of(float v) { return v <= 0 ? 0 : (v >= 255 ? 255 : (uint8_t)(v + 0.5f)); }

}  // namespace

// Exposed wrapper so tests and painters share one hash.
float kd_paint_hash(int x, int y, uint32_t k) { return kd_hash_unit(x, y, k); }

// A cell of 0 or less gives 0 rather than dividing by zero. Otherwise coordinates are scaled into
// lattice cells and SIDE / cell is passed as the period; for example, cell 64 gives 4 cells across
// a look.
float kd_paint_fractal(float x, float y, int cell, int octaves, uint32_t k) {
    if (cell <= 0) return 0;
    return kd_noise_fbm(x / cell, y / cell, k, octaves, SIDE / cell);
}

Worley kd_paint_worley(float x, float y, int cell, uint32_t k) {
    // The 1e9 distances are a start that any real point beats; a cell of 0 or less returns them
    // unchanged.
    Worley r = {1e9f, 1e9f, 0, 0, 0};
    if (cell <= 0) return r;
    int n = SIDE / cell;
    // Searches the pixel's cell and its eight neighbours for the nearest two points.
    int col = (int)std::floor(x / cell), row = (int)std::floor(y / cell);
    for (int dj = -1; dj <= 1; dj++)
        for (int di = -1; di <= 1; di++) {
            int c = col + di, rr = row + dj;
            // Hashes are taken on wrapped cell indices so the points repeat every n cells.
            // Positions use the unwrapped index, so distances stay continuous across the seam. For
            // example, with cell 32 at x = 5, neighbour column -1 uses column 7's hash but sits
            // just left of 0.
            int cw = kd_pos_mod(c, n), rw = kd_pos_mod(rr, n);
            // The points are jittered inside their cells by two hashes on consecutive seeds.
            float px = (c + kd_hash_unit(cw, rw, k)) * cell, py = (rr + kd_hash_unit(cw, rw, k + 1)) * cell;
            float dx = px - x, dy = py - y;
            float d = std::sqrt(dx * dx + dy * dy);
            // A new nearest point pushes the old nearest down to second; dx and dy point from the
            // pixel to the nearest point.
            if (d < r.f1) {
                r.f2 = r.f1;
                r.f1 = d;
                r.dx = dx;
                r.dy = dy;
                // value belongs to the nearest cell, so every pixel in a cell's region shares it.
                r.value = kd_hash_unit(cw, rw, k + 2);
            } else if (d < r.f2) {
                r.f2 = d;
            }
        }
    return r;
}

// Lets other files reach the same dark-base-light ramp; kd_background_paint uses it to paint the
// deep-water background.
void kd_paint_ramp(const TerrainPaint *tp, float t, float out[3]) {
    Col c = Pal(tp).ramp(t);
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

void kd_paint_procedural(int terrain, uint8_t *buf) {
    // Out-of-range terrain numbers fall back to the void row through kd_terrain_paint_of.
    const TerrainPaint *tp = kd_terrain_paint_of(terrain);
    const Pal pal(tp);
    // Each terrain gets its own seed: terrain 1 gives 77 + 1000 = 1077, so terrains sharing a
    // painter still differ.
    const uint32_t k = 77u * (uint32_t)terrain + 1000u;
    Painter paint = painter_of(tp->painter);
    // The void and any glowing row skip the grade, so lava keeps its full brightness.
    const bool grade = terrain != KD_T_VOID && tp->glow == 0;
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            Col c = paint ? paint(pal, k, x, y) : pal.base;
            if (grade) {
                // A touch of per-pixel grain, then the shared grade that pulls
                // every ground towards the same warm, slightly muted key.
                float g = 1 + 0.09f * (2 * kd_hash_unit(x / 2, y / 2, 77u * terrain + 1901u) - 1);
                // Luminance with weights 0.3, 0.59 and 0.11, scaled by the same grain g as the
                // colour.
                float L = (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * g;
                // Saturation drops to 92% around the luminance, then contrast of 1.14 is applied
                // about 120, which maps to 112. For example, a grey of 120 becomes 112 and a grey
                // of 200 becomes 203.2.
                c.r = ((c.r * g - L) * 0.92f + L - 120) * 1.14f + 112;
                c.g = ((c.g * g - L) * 0.92f + L - 120) * 1.14f + 112;
                c.b = ((c.b * g - L) * 0.92f + L - 120) * 1.14f + 112;
            }
            uint8_t *o = buf + ((size_t)y * SIDE + x) * 4;
            o[0] = byte_of(c.r);
            o[1] = byte_of(c.g);
            o[2] = byte_of(c.b);
            // Looks are always fully opaque; the chunk composer decides what shows through.
            o[3] = 255;
        }
}
