// Sprite art: the registry and its lookup, frame choice, rasterising and
// shading, painted pictures from the art folder (counting, decoding, the
// resampler), the texture cache, and the art sheet drawn by the real program.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "kd_log_capture.h"
#include "present/kd_platform.h"
#include "present/kd_sprites.h"
#include "present/kd_text.h"
#include "kd_bmp.h"
#include "kd_test_util.h"
#include <SDL3/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// ------------------------------------------------------------ helpers

std::string temp_dir() { return kd_test_temp_dir("art"); }

void write_file(const std::string &path, const void *data, size_t n) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    fwrite(data, 1, n, f);
    fclose(f);
}

// A w x h PNG of one colour (RGBA), written with stb's encoder.
std::vector<uint8_t> solid_png(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    int len = 0;
    unsigned char *png = stbi_write_png_to_mem(px.data(), w * 4, w, h, 4, &len);
    std::vector<uint8_t> out(png, png + len);
    STBIW_FREE(png);
    return out;
}

void write_png(const std::string &path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> png = solid_png(w, h, r, g, b, 255);
    write_file(path, png.data(), png.size());
}

// The PNG signature and a header chunk claiming w x h RGBA pixels, and nothing
// else: enough for the size check, never decodable.
std::vector<uint8_t> png_header_only(uint32_t w, uint32_t h) {
    std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t x : {w, h})
        for (int s = 24; s >= 0; s -= 8) v.push_back((uint8_t)(x >> s));
    for (uint8_t b : {8, 6, 0, 0, 0}) v.push_back(b);  // 8 bits, RGBA, no interlace
    for (int i = 0; i < 4; i++) v.push_back(0);         // checksum (not checked)
    return v;
}


// Sets an environment variable for the scope, for SDL's own copy of the
// environment (what the game reads) and for the programs the tests start.
struct EnvVar {
    std::string name;
    bool had;
    std::string old;
    static void put(const char *n, const char *value) {
        if (value) {
            setenv(n, value, 1);
            SDL_SetEnvironmentVariable(SDL_GetEnvironment(), n, value, true);
        } else {
            unsetenv(n);
            SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), n);
        }
    }
    EnvVar(const char *n, const char *value) : name(n) {
        const char *o = getenv(n);
        had = o != nullptr;
        if (o) old = o;
        put(n, value);
    }
    ~EnvVar() { put(name.c_str(), had ? old.c_str() : nullptr); }
};

// Every sprite the game registers: the twelve groups' drawings and shared keys.
constexpr int kGameSprites = 557;

const char *rect_body = "<rect x='0' y='0' width='64' height='64' fill='#808080'/>";

// Pixels of the missing marker's magenta (its stroke colour #ff4fd8).
bool magenta(uint8_t r, uint8_t g, uint8_t b) { return r >= 235 && g >= 55 && g <= 105 && b >= 190 && b <= 240; }

// ------------------------------------------------------------ registry

TEST(SpriteRegistry, HashIsFnv1a) {
    EXPECT_EQ(kd_art_hash(""), 0x811c9dc5u);
    EXPECT_EQ(kd_art_hash("a"), 0xe40c292cu);
    EXPECT_EQ(kd_art_hash("foobar"), 0xbf9cf968u);
}

TEST(SpriteRegistry, SkipsBrokenRowsAndKeepsTheFirstOfTwins) {
    EnvVar art("KD_ART_DIR", nullptr);
    static const SpriteDef defs[] = {
        {"alpha", 64, 64, 0, {rect_body}},
        {"", 64, 64, 0, {rect_body}},            // no key
        {nullptr, 64, 64, 0, {rect_body}},       // no key
        {"bodiless", 64, 64, 0, {nullptr}},      // no first frame
        {"emptybody", 64, 64, 0, {""}},          // empty first frame
        {"flat", 64, 0, 0, {rect_body}},         // zero design size
        {"beta", 32, 48, 500, {rect_body, rect_body, "", rect_body}},
        {"alpha", 96, 96, 0, {rect_body}},       // twin: ignored
        {"gamma", 64, 64, 100, {rect_body, rect_body, rect_body, rect_body}},
    };
    LogCapture log;
    ASSERT_EQ(kd_art_registry_build(defs, (int)(sizeof defs / sizeof defs[0])), 3);
    EXPECT_EQ(kd_sprite_count(), 3);
    EXPECT_EQ(log.count("art: sprite key 'alpha' is defined twice; the first one is used"), 1);
    EXPECT_EQ((int)log.lines.size(), 1);
    int a = kd_sprite_find("alpha"), b = kd_sprite_find("beta"), g = kd_sprite_find("gamma");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(kd_sprite_def(a)->w, 64);  // the first alpha, not the 96-wide twin
    EXPECT_EQ(kd_sprite_frames(b), 2);   // frames stop at the first empty body
    EXPECT_EQ(kd_sprite_frames(g), 4);
    for (const char *absent : {"bodiless", "emptybody", "flat", "", "alph", "alphaa", "gamma "})
        EXPECT_EQ(kd_sprite_find(absent), -1) << absent;
    EXPECT_EQ(kd_sprite_find(nullptr), -1);
    EXPECT_EQ(kd_sprite_def(-1), nullptr);
    EXPECT_EQ(kd_sprite_def(3), nullptr);
    kd_art_registry_free();
    EXPECT_EQ(kd_sprite_find("alpha"), -1);
}

TEST(SpriteRegistry, CollidingKeysProbeAndTheTableStopsAt1024) {
    EnvVar art("KD_ART_DIR", nullptr);
    static std::vector<std::string> keys;
    static std::vector<SpriteDef> defs;
    keys.clear();
    defs.clear();
    for (int i = 0; i < 1100; i++) keys.push_back("key" + std::to_string(i));
    for (const auto &k : keys) defs.push_back(SpriteDef{k.c_str(), 64, 64, 0, {rect_body}});
    ASSERT_EQ(kd_art_registry_build(defs.data(), (int)defs.size()), (int)KD_SPRITE_MAX);
    // With 1024 keys in 2048 slots many share a home slot; every one is still found.
    int collisions = 0;
    std::vector<int> home(KD_SPRITE_SLOTS, 0);
    for (int i = 0; i < KD_SPRITE_MAX; i++) collisions += home[kd_art_hash(keys[i].c_str()) & (KD_SPRITE_SLOTS - 1)]++ > 0;
    EXPECT_GT(collisions, 50);
    for (int i = 0; i < KD_SPRITE_MAX; i++) ASSERT_EQ(kd_sprite_find(keys[i].c_str()), i) << keys[i];
    for (int i = KD_SPRITE_MAX; i < 1100; i++) EXPECT_EQ(kd_sprite_find(keys[i].c_str()), -1) << keys[i];
    kd_art_registry_free();
}

TEST(SpriteRegistry, TheGameRegistersEverySprite) {
    EnvVar art("KD_ART_DIR", nullptr);
    LogCapture log;
    ASSERT_EQ(kd_art_registry_build(kd_sprite_defs, kd_sprite_def_count), kGameSprites);
    EXPECT_EQ(log.count("defined twice"), 0);
    struct {
        const char *key;
        int w, h, frames, period;
    } cases[] = {
        {"person_hero", 64, 88, 2, 900},    {"portrait_ulla", 96, 96, 1, 0},     {"cr_long_neck", 192, 192, 2, 600},
        {"cr_giant_dragonfly", 64, 72, 2, 90}, {"tree_giant", 128, 192, 1, 0}, {"fish_shoal", 64, 64, 2, 600},
        {"campfire", 64, 64, 4, 120},       {"steam_vent", 64, 64, 3, 260},      {"heartglass", 64, 160, 1, 0},
        {"it_knife", 64, 64, 1, 0},         {"q_egg", 64, 64, 1, 0},             {"_stub_kd_sprites_creatures", 64, 64, 1, 0},
        {"icon_sun", 32, 32, 1, 0},         {"fx_hit", 32, 32, 2, 60},           {"fx_glow", 64, 64, 2, 160},
        {"berry_bush_open", 64, 64, 1, 0},  {"bush_open", 64, 64, 1, 0},
    };
    for (auto &c : cases) {
        int i = kd_sprite_find(c.key);
        ASSERT_GE(i, 0) << c.key;
        const SpriteDef *d = kd_sprite_def(i);
        EXPECT_EQ(d->w, c.w) << c.key;
        EXPECT_EQ(d->h, c.h) << c.key;
        EXPECT_EQ(d->period, c.period) << c.key;
        EXPECT_EQ(kd_sprite_frames(i), c.frames) << c.key;
    }
    // One icon per rite, named "rite_" and the rite's key, in the rites' order
    // between the status icons and the effects.
    static const char *const rites[13] = {"glow",      "mend",       "purge",     "hawk_sight", "sense_malice",
                                          "ward",      "blood_drum", "lull",      "hush_beast", "ash_curse",
                                          "herd_call", "shatter",    "opening_song"};
    int first = kd_sprite_find("icon_st_level") + 1;
    for (int r = 0; r < 13; r++) {
        std::string key = std::string("rite_") + rites[r];
        int i = kd_sprite_find(key.c_str());
        EXPECT_EQ(i, first + r) << key;
        if (i < 0) continue;
        EXPECT_EQ(kd_sprite_def(i)->w, 32) << key;
        EXPECT_EQ(kd_sprite_def(i)->h, 32) << key;
        EXPECT_EQ(kd_sprite_frames(i), 1) << key;
    }
    EXPECT_EQ(kd_sprite_find("fx_arrow"), first + 13);
    // Groups keep their order: people first, effects last.
    EXPECT_EQ(kd_sprite_find("person_hero"), 0);
    EXPECT_EQ(kd_sprite_find("fx_glow"), kGameSprites - 1);
    kd_art_registry_free();
}

TEST(SpriteFrames, ClockPicksTheFrame) {
    struct {
        int frames;
        uint32_t period, clock;
        int want;
    } cases[] = {
        {2, 900, 0, 0},       {2, 900, 899, 0},      {2, 900, 900, 1},   {2, 900, 1800, 0},
        {4, 120, 360, 3},     {4, 120, 480, 0},      {3, 260, 520, 2},   {1, 500, 999999, 0},
        {2, 0, 5000, 0},      {0, 100, 300, 0},      {4, 1, 0xffffffffu, 3},  // unsigned: no overflow
    };
    for (auto &c : cases)
        EXPECT_EQ(kd_sprite_frame_at(c.frames, c.period, c.clock), c.want)
            << c.frames << " frames, " << c.period << " ms, clock " << c.clock;
}

// ------------------------------------------------------------ rasterising and shading

TEST(SpriteRaster, FillsTheExactSizeCentred) {
    // A 64 x 32 design drawn into a square: one uniform scale, centred.
    std::vector<uint8_t> px(40 * 40 * 4, 0xee);
    ASSERT_TRUE(kd_art_rasterise("<rect x='0' y='0' width='64' height='32' fill='#ff0000'/>", 64, 32, 40, 40,
                                 px.data()));
    auto a = [&](int x, int y) { return px[(y * 40 + x) * 4 + 3]; };
    EXPECT_EQ(a(20, 0), 0);    // cleared above
    EXPECT_EQ(a(20, 39), 0);   // and below
    EXPECT_EQ(a(20, 20), 255);
    EXPECT_EQ(a(0, 20), 255);
    EXPECT_EQ(a(39, 20), 255);
    EXPECT_EQ(px[(20 * 40 + 20) * 4], 255);
}

TEST(SpriteRaster, ALongBodyIsNeverCut) {
    // Far longer than any fixed buffer a body might have been copied into: the
    // last element, a square at the bottom right, must still be drawn.
    std::string body;
    while (body.size() < 200000) body += "<circle cx='8' cy='8' r='2' fill='#102030' fill-opacity='0.01'/>";
    body += "<rect x='48' y='48' width='16' height='16' fill='#00ff00'/>";
    std::vector<uint8_t> px(64 * 64 * 4);
    ASSERT_TRUE(kd_art_rasterise(body.c_str(), 64, 64, 64, 64, px.data()));
    const uint8_t *p = &px[(56 * 64 + 56) * 4];
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[3], 255);
}

TEST(SpriteRaster, BadBodiesDrawNothing) {
    std::vector<uint8_t> px(16 * 16 * 4, 0x55);
    EXPECT_FALSE(kd_art_rasterise("", 64, 64, 16, 16, px.data()));
    EXPECT_FALSE(kd_art_rasterise(nullptr, 64, 64, 16, 16, px.data()));
    EXPECT_FALSE(kd_art_rasterise(rect_body, 0, 64, 16, 16, px.data()));
    for (uint8_t v : px) ASSERT_EQ(v, 0);
}

TEST(SpriteRaster, MissingMarkerIsMagenta) {
    // The sheet check below looks for this colour; make sure it really shows.
    std::vector<uint8_t> px(128 * 128 * 4);
    ASSERT_TRUE(kd_art_rasterise(kd_art_missing_body, 64, 64, 128, 128, px.data()));
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += px[i + 3] == 255 && magenta(px[i], px[i + 1], px[i + 2]);
    EXPECT_GT(n, 300);
}

TEST(SpriteShading, LightsUpperLeftDarkensLowerRightLeavesThinPixelsAlone) {
    const int W = 64;
    std::vector<uint8_t> px(W * W * 4, 0);
    for (int y = 8; y < 56; y++)
        for (int x = 8; x < 56; x++) {
            uint8_t *p = &px[(y * W + x) * 4];
            p[0] = p[1] = p[2] = 128;
            p[3] = 255;
        }
    // A pixel under the alpha threshold keeps its colour.
    uint8_t *thin = &px[(2 * W + 2) * 4];
    thin[0] = 10, thin[1] = 20, thin[2] = 30, thin[3] = 199;
    kd_art_shade(px.data(), W, W, 1.0f);
    auto lum = [&](int x, int y) {
        const uint8_t *p = &px[(y * W + x) * 4];
        return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
    };
    EXPECT_EQ(thin[0], 10);
    EXPECT_EQ(thin[1], 20);
    EXPECT_EQ(thin[2], 30);
    EXPECT_EQ(thin[3], 199);
    // Inside, away from every edge: only grain, a grey stays near its value.
    EXPECT_NEAR(lum(30, 30), (128 - 128) * 1.1 + 122, 14);
    // The upper-left rim is lit, the lower-right rim shaded, the outline darker still.
    EXPECT_GT(lum(9, 9) + 0, lum(54, 54) + 20);
    EXPECT_LT(lum(8, 30), lum(30, 30));
    for (int y = 8; y < 56; y++) EXPECT_EQ(px[(y * W + 8) * 4 + 3], 255);  // alpha unchanged
}

// ------------------------------------------------------------ painted pictures

TEST(PaintedPictures, ResamplerWeighsByCoverageAndAlpha) {
    // 4 x 4: left half opaque red, right half transparent blue.
    std::vector<uint8_t> src(4 * 4 * 4, 0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            uint8_t *p = &src[(y * 4 + x) * 4];
            if (x < 2) p[0] = 255, p[3] = 255;
            else p[2] = 255, p[3] = 0;
        }
    std::vector<uint8_t> one(4);
    kd_art_resample(src.data(), 4, 4, one.data(), 1, 1);
    EXPECT_EQ(one[0], 255);  // the transparent blue adds no colour
    EXPECT_EQ(one[2], 0);
    EXPECT_EQ(one[3], 128);  // but halves the alpha
    // A box cut across pixels (3 -> 2): the middle column counts half to each side.
    std::vector<uint8_t> s3 = {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255};
    std::vector<uint8_t> d2(8);
    kd_art_resample(s3.data(), 3, 1, d2.data(), 2, 1);
    EXPECT_EQ(d2[0], 30);   // (0 x 1 + 90 x 0.5) / 1.5
    EXPECT_EQ(d2[4], 150);  // (90 x 0.5 + 180 x 1) / 1.5
    EXPECT_EQ(d2[3], 255);
    // Upscaling repeats the pixel.
    std::vector<uint8_t> up(5 * 3 * 4);
    kd_art_resample(s3.data() + 4, 1, 1, up.data(), 5, 3);
    for (size_t i = 0; i < up.size(); i += 4) ASSERT_EQ(up[i], 90);
}

TEST(PaintedPictures, FullyTransparentBoxesGiveTransparentPixels) {
    std::vector<uint8_t> src(6 * 6 * 4, 0);
    for (size_t i = 0; i < src.size(); i += 4) src[i] = src[i + 1] = src[i + 2] = 200;  // colour, alpha 0
    // Odd ratios too, where box edges fall between pixels.
    for (auto [w, h] : {std::pair{3, 3}, {4, 5}, {1, 1}, {7, 2}, {13, 11}}) {
        std::vector<uint8_t> dst((size_t)w * h * 4, 0x77);
        kd_art_resample(src.data(), 6, 6, dst.data(), w, h);
        for (uint8_t v : dst) ASSERT_EQ(v, 0) << w << "x" << h;
    }
}

TEST(PaintedPictures, DecodeChecksTheSizeFirst) {
    uint8_t *px = nullptr;
    int w = 0, h = 0;
    std::vector<uint8_t> good = solid_png(5, 3, 10, 20, 30, 255);
    ASSERT_EQ(kd_art_decode(good.data(), good.size(), &px, &w, &h), KD_PNG_OK);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(px[0], 10);
    EXPECT_EQ(px[14 * 4 + 2], 30);
    free(px);
    for (auto [cw, ch] : {std::pair{5000u, 10u}, {10u, 5000u}, {100000u, 100000u}, {0x7fffffffu, 1u}}) {
        std::vector<uint8_t> huge = png_header_only(cw, ch);
        EXPECT_EQ(kd_art_decode(huge.data(), huge.size(), &px, &w, &h), KD_PNG_TOO_LARGE) << cw << "x" << ch;
        EXPECT_EQ(px, nullptr);
    }
    std::vector<uint8_t> small = png_header_only(16, 16);  // a fine size, but no pixels
    EXPECT_EQ(kd_art_decode(small.data(), small.size(), &px, &w, &h), KD_PNG_BAD);
    std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    EXPECT_EQ(kd_art_decode(cut.data(), cut.size(), &px, &w, &h), KD_PNG_BAD);
    const uint8_t junk[] = "not a picture at all";
    EXPECT_EQ(kd_art_decode(junk, sizeof junk, &px, &w, &h), KD_PNG_BAD);
    EXPECT_EQ(kd_art_decode(junk, 0, &px, &w, &h), KD_PNG_BAD);
    EXPECT_EQ(px, nullptr);
    EXPECT_EQ(kd_art_load_picture("/nonexistent/kd/picture.png", &px, &w, &h), KD_PNG_BAD);
}

// A file of n bytes that takes no room on the disk.
void sparse_file(const std::string &path, off_t n) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    ASSERT_EQ(ftruncate(fileno(f), n), 0);
    fclose(f);
}

long peak_kib() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

TEST(PaintedPictures, GiantsFoldersAndPipesAreRefusedUnread) {
    std::string dir = temp_dir();
    uint8_t *px = nullptr;
    int w = 0, h = 0;
    // A painted file of 2.2 GB, and one just over the bound: refused by their
    // size, without reading them, in no time and no memory.
    struct {
        off_t bytes;
        int result;
    } sizes[] = {{(off_t)2200 << 20, KD_PNG_FILE_TOO_LARGE},
                 {(off_t)KD_PAINTED_FILE_MAX + 1, KD_PNG_FILE_TOO_LARGE},
                 {(off_t)KD_PAINTED_FILE_MAX, KD_PNG_BAD}};  // read, but zeros are no picture
    for (auto &c : sizes) {
        std::string path = dir + "/giant.png";
        sparse_file(path, c.bytes);
        long before = peak_kib();
        Uint64 t0 = SDL_GetTicks();
        EXPECT_EQ(kd_art_load_picture(path.c_str(), &px, &w, &h), c.result) << c.bytes;
        EXPECT_LT(SDL_GetTicks() - t0, 2000u) << c.bytes;
        EXPECT_LT(peak_kib() - before, 64 * 1024) << c.bytes << " bytes should not be held in memory";
        EXPECT_EQ(px, nullptr);
        unlink(path.c_str());
    }
    // Only regular files are opened: a folder or a pipe named like a picture
    // is refused at once (a pipe would otherwise wait for a writer forever).
    std::string folder = dir + "/folder.png", pipe = dir + "/pipe.png";
    mkdir(folder.c_str(), 0755);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    for (const std::string &path : {folder, pipe}) {
        EXPECT_EQ(kd_art_load_picture(path.c_str(), &px, &w, &h), KD_PNG_BAD) << path;
        EXPECT_EQ(px, nullptr);
    }
    // The same rules for a font file, with its own bound, and the reasons.
    size_t len = 77;
    int why = -1;
    std::string font = dir + "/big.ttf";
    sparse_file(font, (off_t)KD_FONT_FILE_MAX + 1);
    EXPECT_EQ(kd_text_font_file_load(font.c_str(), &len, &why), nullptr);
    EXPECT_EQ(why, KD_FILE_TOO_LARGE);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(kd_text_font_file_load(pipe.c_str(), &len, &why), nullptr);
    EXPECT_EQ(why, KD_FILE_NOT_REGULAR);
    EXPECT_EQ(kd_text_font_file_load(folder.c_str(), &len, &why), nullptr);
    EXPECT_EQ(why, KD_FILE_NOT_REGULAR);
    EXPECT_EQ(kd_text_font_file_load((dir + "/none.ttf").c_str(), &len, &why), nullptr);
    EXPECT_EQ(why, KD_FILE_MISSING);
    write_file(font, "abc", 3);
    void *bytes = kd_text_font_file_load(font.c_str(), &len, &why);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(why, KD_FILE_OK);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(memcmp(bytes, "abc", 4), 0);  // with its closing zero
    SDL_free(bytes);
    unlink(pipe.c_str());
}

TEST(PaintedPictures, FramesCountFromTheFirstUntilOneIsMissing) {
    std::string dir = temp_dir();
    std::string sp = dir + "/sprites";
    mkdir(sp.c_str(), 0755);
    for (const char *f : {"person_hero.png", "person_hero.3.png", "tree_dry.png", "tree_dry.2.png", "tree_dry.3.png",
                          "tree_dry.4.png", "tree_dry.5.png", "icon_sun.png", "fx_hit.png", "stump.2.png"})
        write_png(sp + "/" + f, 4, 4, 1, 2, 3);
    mkdir((sp + "/bush.png").c_str(), 0755);  // a folder is not a picture
    struct {
        const char *key;
        int want;
    } cases[] = {{"person_hero", 1}, {"tree_dry", 4}, {"icon_sun", 0}, {"fx_hit", 0},
                 {"stump", 0},       {"bush", 0},     {"boulder", 0}};
    for (auto &c : cases) EXPECT_EQ(kd_art_count_painted(dir.c_str(), c.key), c.want) << c.key;
    EXPECT_EQ(kd_art_count_painted("", "person_hero"), 0);
    EXPECT_EQ(kd_art_count_painted(nullptr, "person_hero"), 0);
    // A path that cannot be built is reported, not cut short.
    std::string long_key(3000, 'k');
    EXPECT_EQ(kd_art_count_painted(dir.c_str(), long_key.c_str()), -1);

    // The registry takes the same count as the sprite's frames.
    EnvVar art("KD_ART_DIR", dir.c_str());
    LogCapture log;
    ASSERT_EQ(kd_art_registry_build(kd_sprite_defs, kd_sprite_def_count), kGameSprites);
    ASSERT_STREQ(kd_art_painted_dir(), dir.c_str());
    int hero = kd_sprite_find("person_hero"), tree = kd_sprite_find("tree_dry"), sun = kd_sprite_find("icon_sun");
    EXPECT_EQ(kd_sprite_painted_frames(hero), 1);
    EXPECT_EQ(kd_sprite_frames(hero), 1);
    EXPECT_EQ(kd_sprite_painted_frames(tree), 4);
    EXPECT_EQ(kd_sprite_frames(tree), 4);
    EXPECT_EQ(kd_sprite_painted_frames(sun), 0);
    EXPECT_EQ(kd_sprite_frames(kd_sprite_find("person_hero_f")), 2);
    EXPECT_EQ(log.count("art: painted folder " + dir + ": 2 sprite(s) overridden"), 1);
    kd_art_registry_free();
}

TEST(PaintedPictures, FolderChoiceFallsBackQuietlyOrSwitchesOffLoudly) {
    {
        // A folder that does not exist: the default beside the tests (none) and no word.
        EnvVar art("KD_ART_DIR", "/nonexistent/kd_art_folder");
        LogCapture log;
        kd_art_registry_build(kd_sprite_defs, kd_sprite_def_count);
        EXPECT_EQ(kd_art_painted_dir(), nullptr);
        EXPECT_EQ(log.lines.size(), 0u);
        kd_art_registry_free();
    }
    {
        std::string huge(1500, 'd');
        EnvVar art("KD_ART_DIR", ("/tmp/" + huge).c_str());
        LogCapture log;
        kd_art_registry_build(kd_sprite_defs, kd_sprite_def_count);
        EXPECT_EQ(kd_art_painted_dir(), nullptr);
        EXPECT_EQ(log.count("painted art is off"), 1);
        kd_art_registry_free();
    }
    {
        // A key whose file names cannot fit switches the painted art off for all.
        std::string dir = temp_dir();
        mkdir((dir + "/sprites").c_str(), 0755);
        write_png(dir + "/sprites/alpha.png", 4, 4, 1, 2, 3);
        static std::string long_key;
        long_key.assign(2100, 'z');
        static SpriteDef defs[2];
        defs[0] = SpriteDef{"alpha", 64, 64, 0, {rect_body}};
        defs[1] = SpriteDef{long_key.c_str(), 64, 64, 0, {rect_body}};
        EnvVar art("KD_ART_DIR", dir.c_str());
        LogCapture log;
        ASSERT_EQ(kd_art_registry_build(defs, 2), 2);
        EXPECT_EQ(kd_art_painted_dir(), nullptr);
        EXPECT_EQ(kd_sprite_painted_frames(0), 0);
        EXPECT_EQ(log.count("painted art is off"), 1);
        EXPECT_EQ(log.count("sprite(s) overridden"), 0);
        kd_art_registry_free();
    }
}

// ------------------------------------------------------------ textures, with a renderer

class SpriteTextures : public ::testing::Test {
protected:
    static bool up;
    static void SetUpTestSuite() {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        // The software renderer alone: the window's GL framebuffer is not needed.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_Init(SDL_INIT_VIDEO)) return;
        VideoSettings vs = {true, false, false, true, true};
        up = kd_video_start(&vs);
    }
    static void TearDownTestSuite() {
        kd_video_stop();
        SDL_Quit();
        up = false;
    }
    void SetUp() override {
        if (!up) GTEST_SKIP() << "no renderer";
        ASSERT_TRUE(kd_frame_begin_offscreen(1280, 720));
    }
    void TearDown() override { kd_art_stop(); }
};
bool SpriteTextures::up = false;

TEST_F(SpriteTextures, ThreeSizesPerFrameOldestOutAndCappedAt1024) {
    EnvVar art("KD_ART_DIR", nullptr);
    ASSERT_TRUE(kd_art_start());
    int i = kd_sprite_find("boulder");
    ASSERT_GE(i, 0);
    int w[3], h[3];
    for (float side : {10.0f, 20.0f, 30.0f, 20.0f, 40.0f})  // 20 is used again, so 10 goes
        kd_sprite_draw(i, KdRect{0, 0, side, side}, 0xffffffff, false, 0);
    int n = kd_sprite_cached_sizes(i, 0, w, h);
    ASSERT_EQ(n, 3);
    std::vector<int> sizes(w, w + n);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{20, 30, 40}));
    kd_sprite_draw(i, KdRect{0, 0, 3000, 1500}, 0xffffffff, false, 0);
    n = kd_sprite_cached_sizes(i, 0, w, h);
    bool capped = false;
    for (int k = 0; k < n; k++) capped |= w[k] == 1024 && h[k] == 1024;
    EXPECT_TRUE(capped);
    // A frame of its own for each clock: the hero's second frame has its own slots.
    int hero = kd_sprite_find("person_hero");
    kd_sprite_draw(hero, KdRect{0, 0, 64, 88}, 0xffffffff, false, 0);
    kd_sprite_draw(hero, KdRect{0, 0, 64, 88}, 0xffffffff, false, 900);
    EXPECT_EQ(kd_sprite_cached_sizes(hero, 0, w, h), 1);
    EXPECT_EQ(kd_sprite_cached_sizes(hero, 1, w, h), 1);
}

TEST_F(SpriteTextures, ANewScaleRemakesEverySprite) {
    EnvVar art("KD_ART_DIR", nullptr);
    ASSERT_TRUE(kd_art_start());
    int i = kd_sprite_find("bush");
    int w[3], h[3];
    kd_sprite_draw(i, KdRect{0, 0, 64, 64}, 0xffffffff, false, 0);
    ASSERT_EQ(kd_sprite_cached_sizes(i, 0, w, h), 1);
    EXPECT_EQ(w[0], 64);
    ASSERT_TRUE(kd_frame_begin_offscreen(1920, 1080));  // scale 1.5
    kd_sprite_draw(i, KdRect{0, 0, 64, 64}, 0xffffffff, false, 0);
    ASSERT_EQ(kd_sprite_cached_sizes(i, 0, w, h), 1);  // the old size is gone
    EXPECT_EQ(w[0], 96);
}

TEST_F(SpriteTextures, AGiantPaintingIsRefusedWithTheUsualFallback) {
    std::string dir = temp_dir();
    mkdir((dir + "/sprites").c_str(), 0755);
    std::string giant = dir + "/sprites/person_hero.png";
    sparse_file(giant, (off_t)2200 << 20);
    EnvVar art("KD_ART_DIR", dir.c_str());
    LogCapture log;
    ASSERT_TRUE(kd_art_start());
    int hero = kd_sprite_find("person_hero");
    ASSERT_EQ(kd_sprite_painted_frames(hero), 1);
    Uint64 t0 = SDL_GetTicks();
    kd_sprite_draw(hero, KdRect{0, 0, 64, 88}, 0xffffffff, false, 0);
    EXPECT_LT(SDL_GetTicks() - t0, 2000u);
    EXPECT_EQ(log.count("art: " + giant + " is larger than 16 MB; refused"), 1);
    EXPECT_EQ(log.count("art: could not decode " + giant + "; using the generated sprite"), 1);
    EXPECT_EQ(kd_sprite_painted_frames(hero), 0);
    int w[3], h[3];
    EXPECT_EQ(kd_sprite_cached_sizes(hero, 0, w, h), 1);  // drawn from its own frames
    unlink(giant.c_str());
}

TEST_F(SpriteTextures, AnUndecodablePaintingFallsBackToTheDrawing) {
    std::string dir = temp_dir();
    mkdir((dir + "/sprites").c_str(), 0755);
    const char junk[] = "\x89PNG but not really";
    write_file(dir + "/sprites/person_hero.png", junk, sizeof junk);
    write_png(dir + "/sprites/boulder.png", 8, 8, 0, 0, 255);
    EnvVar art("KD_ART_DIR", dir.c_str());
    LogCapture log;
    ASSERT_TRUE(kd_art_start());
    int hero = kd_sprite_find("person_hero"), boulder = kd_sprite_find("boulder");
    ASSERT_EQ(kd_sprite_painted_frames(hero), 1);
    kd_sprite_draw(boulder, KdRect{0, 0, 64, 64}, 0xffffffff, false, 0);
    kd_sprite_draw(boulder, KdRect{0, 0, 32, 32}, 0xffffffff, false, 0);
    EXPECT_EQ(log.count("art: using painted overrides from " + dir), 1);
    kd_sprite_draw(hero, KdRect{0, 0, 64, 88}, 0xffffffff, false, 0);
    EXPECT_EQ(log.count("art: could not decode " + dir + "/sprites/person_hero.png; using the generated sprite"), 1);
    EXPECT_EQ(kd_sprite_painted_frames(hero), 0);
    EXPECT_EQ(kd_sprite_frames(hero), 2);  // its drawn frames are back
    int w[3], h[3];
    EXPECT_EQ(kd_sprite_cached_sizes(hero, 0, w, h), 1);
    kd_sprite_draw(hero, KdRect{0, 0, 64, 88}, 0xffffffff, false, 0);
    EXPECT_EQ(log.count("could not decode"), 1);  // said once
    EXPECT_EQ(kd_sprite_painted_frames(boulder), 1);
}

// ------------------------------------------------------------ the sheet, through the program

struct Cell {
    int x0, y0, x1, y1;
    Rgb ground;
};

Cell sheet_cell(int slot) {
    static const Rgb grounds[4] = {{98, 146, 66}, {150, 114, 76}, {214, 194, 142}, {84, 78, 74}};
    int col = slot % 16, row = slot / 16;
    int x = 80 * col, y = 100 * row + 10;
    return Cell{x + 1, y + 1, x + 79, y + 83, grounds[(col + row) % 4]};
}

TEST(ArtSheet, EveryPageShowsEverySpriteAndNoMissingMarker) {
    EnvVar art("KD_ART_DIR", nullptr);
    ASSERT_EQ(kd_art_registry_build(kd_sprite_defs, kd_sprite_def_count), kGameSprites);
    kd_art_registry_free();
    const int total = kGameSprites, pages = (total + KD_SHEET_PER_PAGE - 1) / KD_SHEET_PER_PAGE;
    std::string dir = temp_dir();
    for (int page = 0; page < pages; page++) {
        std::string file = dir + "/sheet" + std::to_string(page) + ".bmp";
        RunResult r = kd_run_game({"--sheet", file, "--sheet-page", std::to_string(page)});
        ASSERT_EQ(r.code, 0) << r.out;
        Bmp b;
        std::string why;
        ASSERT_TRUE(kd_bmp_load(file, &b, &why)) << why;
        ASSERT_EQ(b.w, 1280);
        ASSERT_EQ(b.h, 720);
        int on_page = std::min((int)KD_SHEET_PER_PAGE, total - page * KD_SHEET_PER_PAGE);
        for (int slot = 0; slot < on_page; slot++) {
            Cell c = sheet_cell(slot);
            // The sprite's part of the cell (above its key) must hold a picture.
            int drawn = kd_bmp_count_other(b, c.x0, c.y0, c.x1, c.y1, c.ground, 24);
            EXPECT_GE(drawn, 12) << "page " << page << " slot " << slot << " looks empty";
        }
        if (on_page < KD_SHEET_PER_PAGE) {
            // After the last sprite the page is bare background.
            Cell c = sheet_cell(on_page);
            EXPECT_EQ(kd_bmp_count_other(b, c.x0, c.y0, c.x1, c.y1 + 15, Rgb{0x28, 0x2a, 0x2e}), 0);
        }
        int pink = 0;
        for (const Rgb &p : b.px) pink += magenta(p.r, p.g, p.b);
        EXPECT_EQ(pink, 0) << "missing-sprite marker on page " << page;
    }
}

TEST(ArtSheet, FilterPicksKeysAndPaintedFilesShow) {
    std::string dir = temp_dir();
    mkdir((dir + "/sprites").c_str(), 0755);
    write_png(dir + "/sprites/person_hero.png", 16, 22, 0, 0, 255);  // pure blue
    EnvVar art("KD_ART_DIR", dir.c_str());
    std::string file = dir + "/heroes.bmp";
    RunResult r = kd_run_game({"--sheet", file, "--sheet-filter", "person_hero"});
    ASSERT_EQ(r.code, 0) << r.out;
    Bmp b;
    ASSERT_TRUE(kd_bmp_load(file, &b));
    // Two keys hold "person_hero": the painted hero (blue) and the drawn heroine.
    Cell c0 = sheet_cell(0), c1 = sheet_cell(1), c2 = sheet_cell(2);
    int blue0 = 0, blue1 = 0;
    for (int y = c0.y0; y < c0.y1; y++)
        for (int x = c0.x0; x < c1.x1; x++) {
            Rgb p = b.at(x, y);
            if (p.r < 10 && p.g < 10 && p.b > 240) (x < c0.x1 ? blue0 : blue1)++;
        }
    EXPECT_GT(blue0, 1000);  // 50 x 69 units of painted blue
    EXPECT_EQ(blue1, 0);
    EXPECT_GE(kd_bmp_count_other(b, c1.x0, c1.y0, c1.x1, c1.y1, c1.ground, 24), 40);
    EXPECT_EQ(kd_bmp_count_other(b, c2.x0, c2.y0, c2.x1, c2.y1, Rgb{0x28, 0x2a, 0x2e}), 0);
    // A page past the end is bare but for its title.
    file = dir + "/empty.bmp";
    r = kd_run_game({"--sheet", file, "--sheet-page", "9"});
    ASSERT_EQ(r.code, 0);
    ASSERT_TRUE(kd_bmp_load(file, &b));
    EXPECT_EQ(kd_bmp_count_other(b, 0, 40, 1280, 720, Rgb{0x28, 0x2a, 0x2e}), 0);
    EXPECT_GT(kd_bmp_count_other(b, 0, 0, 1280, 40, Rgb{0x28, 0x2a, 0x2e}), 0);
}

}  // namespace
