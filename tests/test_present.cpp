// The canvas, the primitives, event conversion and text, drawn off screen with
// the software renderer and read back pixel by pixel.
#include <gtest/gtest.h>
#include "app/kd_app.h"
#include "present/kd_fontfind.h"
#include "present/kd_hud.h"
#include "present/kd_platform.h"
#include "present/kd_text.h"
#include <SDL3/SDL.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <algorithm>

namespace {

// ---------------------------------------------------------------- pure rules

TEST(Canvas, FitsWithOneScaleAndCentres) {
    // Each row gives a window size and the scale and offsets that fitting the 1280x720 canvas into
    // it must give. For 1920x1200 the scale is min(1920/1280, 1200/720) = 1.5, the canvas fills
    // 1080 rows and the 120 left over split to 60 above; for 2000x1080 the 80 spare columns split
    // to 40. The 40x30 row expects a scale of 0.05, above 40/1280, so its offsets go negative:
    // (40-64)/2 = -12. The 1000x720 row leaves (720-562.5)/2 = 78.75 and expects 78, a whole pixel
    // rounded down.
    struct {
        int w, h;
        float scale, ox, oy;
    } cases[] = {
        {1280, 720, 1.0f, 0, 0},     {1920, 1080, 1.5f, 0, 0},  {1920, 1200, 1.5f, 0, 60},
        {2000, 1080, 1.5f, 40, 0},   {40, 30, 0.05f, -12, -3},  {1000, 720, 0.78125f, 0, 78},
    };
    for (auto &c : cases) {
        // kd_canvas_fit keeps its result in shared state that kd_scale and the two offset getters
        // read back, so each check reads the fit of its own row.
        kd_canvas_fit(c.w, c.h);
        EXPECT_FLOAT_EQ(kd_scale(), c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(kd_offset_x(), c.ox) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(kd_offset_y(), c.oy) << c.w << "x" << c.h;
    }
}

// The generation must rise only when a fit yields a different scale, not on every call. 1921x1080
// still gives min(1.5008, 1.5) = 1.5; 1924x1083 gives min(1.503125, 1.5042) = 1.503125, one step;
// going back to 1280x720 at 1.0 is a second step.
TEST(Canvas, ScaleGenerationCountsRealChangesOnly) {
    // Fitting first and only then reading the generation makes the baseline independent of
    // whatever scale an earlier test left behind.
    kd_canvas_fit(1920, 1080);
    uint32_t gen = kd_scale_generation();
    kd_canvas_fit(1920, 1080);
    EXPECT_EQ(kd_scale_generation(), gen);
    kd_canvas_fit(1921, 1080);  // wider, same height: the scale stays 1.5
    EXPECT_EQ(kd_scale_generation(), gen);
    kd_canvas_fit(1924, 1083);  // a few pixels both ways: a new scale
    EXPECT_EQ(kd_scale_generation(), gen + 1);
    kd_canvas_fit(1280, 720);
    EXPECT_EQ(kd_scale_generation(), gen + 2);
}

// Each row gives a text size and window scale with the built-in font's cell height in pixels and
// its whole-pixel magnification k. In every row k is the cell divided by 8, rounded down, but at
// least 1: 16 gives 2, 15 gives 1, 93 gives 11. No row goes below a cell of 6, so size 4 and size
// 20 at scale 0.05 both get 6.
TEST(Text, BuiltInFontScalesByWholePixels) {
    struct {
        float size, scale;
        int cell, k;
    } cases[] = {
        {4, 1, 6, 1},     {10, 1, 6, 1},        {12, 1, 7, 1},  {13, 1, 8, 1},    {20, 1, 12, 1},
        {26, 1, 16, 2},   {20, 0.05f, 6, 1},    {16, 1.5f, 15, 1}, {16, 2, 20, 2}, {100, 1.5f, 93, 11},
    };
    for (auto &c : cases) {
        EXPECT_EQ(kd_text_bitmap_cell(c.size, c.scale), c.cell) << c.size << " at " << c.scale;
        EXPECT_EQ(kd_text_bitmap_scale(c.size, c.scale), c.k) << c.size << " at " << c.scale;
    }
}

// Each row is a byte string, the code point kd_utf8_next must return from position 0, and how far
// it must move pos. The last three rows are broken sequences: a lead byte whose tail is missing or
// interrupted, and a lone continuation byte. In each of them the decoder still moves forward by at
// least one byte, so a loop over bad text ends.
TEST(Text, Utf8Decoding) {
    struct {
        const char *text;
        uint32_t cp;
        int used;
    } cases[] = {
        {"A", 'A', 1},
        {"\xc3\xa9", 0xe9, 2},
        {"\xe2\x82\xac", 0x20ac, 3},
        {"\xf0\x9f\x98\x80", 0x1f600, 4},
        {"\xc3", 0x03, 1},         // cut short by the end
        {"\xe2\x82" "A", 0x82, 2}, // cut short by a byte that does not continue
        {"\x80", 0x80, 1},         // a stray continuation byte stands alone
    };
    for (auto &c : cases) {
        int pos = 0;
        EXPECT_EQ(kd_utf8_next(c.text, (int)strlen(c.text), &pos), c.cp) << c.text;
        EXPECT_EQ(pos, c.used) << c.text;
    }
    // kd_text_bitmap_bytes writes one byte per character into out and returns how many it wrote. A
    // negative length writes nothing. The six bytes of "café!" give five, with the two-byte é
    // becoming one '?'. 400 input bytes stop at 255, one short of the 256-byte buffer.
    char out[256];
    EXPECT_EQ(kd_text_bitmap_bytes("caf\xc3\xa9!", -1, out), 0);
    EXPECT_EQ(kd_text_bitmap_bytes("caf\xc3\xa9!", 6, out), 5);
    EXPECT_STREQ(out, "caf?!");
    std::string many(400, 'x');
    EXPECT_EQ(kd_text_bitmap_bytes(many.c_str(), 400, out), 255);
}

// Typed text is copied one whole character at a time. 40 ASCII bytes keep 31. Eleven three-byte
// euro signs keep ten, 30 bytes, because the eleventh would end at byte 33, past 31.
TEST(Text, TypedTextKeepsWholeCharacters) {
    char out[KD_IN_TEXT_MAX];
    kd_input_text_copy(out, "hello");
    EXPECT_STREQ(out, "hello");
    std::string ascii(40, 'a');
    kd_input_text_copy(out, ascii.c_str());
    EXPECT_EQ(strlen(out), 31u);
    std::string euros;
    for (int i = 0; i < 11; i++) euros += "\xe2\x82\xac";  // 33 bytes
    kd_input_text_copy(out, euros.c_str());
    EXPECT_EQ(strlen(out), 30u);
}

// Candidates come back in the order the names were asked for, and a name found nowhere leaves no
// entry, so the two DejaVu files are first and second. The test needs both DejaVu fonts installed
// on the machine.
TEST(Fonts, CandidatesInOrderAndFoldersThatFit) {
    const char *names[] = {"no-such-font-anywhere.ttf", "DejaVuSans.ttf", "DejaVuSerif.ttf"};
    char found[KD_FONT_FOUND_MAX][KD_FONT_PATH_MAX];
    int n = kd_font_candidates(names, 3, found, KD_FONT_FOUND_MAX);
    ASSERT_GE(n, 2);
    std::string first = found[0], second = found[1];
    EXPECT_EQ(first.substr(first.rfind('/') + 1), "DejaVuSans.ttf");
    EXPECT_EQ(second.substr(second.rfind('/') + 1), "DejaVuSerif.ttf");

    // HOME is saved and put back after the two folder checks, so the changed value does not leak
    // into later tests in this process.
    const char *home = getenv("HOME");
    std::string saved = home ? home : "";
    // A HOME longer than KD_FONT_PATH_MAX cannot form a user folder path, so only the two system
    // folders are listed.
    std::string huge = "/" + std::string(KD_FONT_PATH_MAX + 10, 'h');
    setenv("HOME", huge.c_str(), 1);
    char folders[4][KD_FONT_PATH_MAX];
    int nf = kd_font_folders(folders, 4);
    EXPECT_EQ(nf, 2);  // only the system folders: the user's cannot be named
    setenv("HOME", "/home/someone", 1);
    nf = kd_font_folders(folders, 4);
    ASSERT_EQ(nf, 4);
    EXPECT_STREQ(folders[2], "/home/someone/.local/share/fonts");
    EXPECT_STREQ(folders[3], "/home/someone/.fonts");
    if (home) setenv("HOME", saved.c_str(), 1);
    else unsetenv("HOME");
}

// Builds a throwaway home with a .fonts folder holding one empty .ttf file and a sub-folder
// holding another, then adds symbolic links that lead back round. The walker must report the loop,
// list each real file once and finish quickly rather than following links without end.
TEST(Fonts, LinkLoopsInTheFontFoldersAreWalkedOnce) {
    char tmpl[] = "/tmp/kd_fonts_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    std::string home = tmpl, fonts = home + "/.fonts";
    ASSERT_EQ(mkdir(fonts.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((fonts + "/sub").c_str(), 0755), 0);
    for (const std::string &f : {fonts + "/KdLoopTest.ttf", fonts + "/sub/KdLoopTestB.ttf"}) {
        FILE *fp = fopen(f.c_str(), "wb");
        ASSERT_TRUE(fp);
        fclose(fp);
    }
    // Six links back to the folder itself, one up to the home folder and one
    // across into the sub-folder: every way round ends where it began.
    for (int i = 0; i < 6; i++)
        ASSERT_EQ(symlink(".", (fonts + "/loop" + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(symlink("..", (fonts + "/sub/up").c_str()), 0);
    ASSERT_EQ(symlink("sub", (fonts + "/again").c_str()), 0);
    // static puts the 64-path array in static storage instead of on the stack.
    static char found[64][KD_FONT_PATH_MAX];
    Uint64 t0 = SDL_GetTicks();
    bool loop = false;
    // The count is two files, one in .fonts and one in sub, however many of the eight links reach
    // them again. The one-second bound catches a walk that keeps re-entering the loop links.
    EXPECT_EQ(kd_font_walk(fonts.c_str(), found, 64, &loop), 2);
    EXPECT_LT(SDL_GetTicks() - t0, 1000u);
    EXPECT_TRUE(loop);
    // Walked from the sub-folder, the link up reaches the folder above with
    // its file, and leads round again.
    EXPECT_EQ(kd_font_walk((fonts + "/sub").c_str(), found, 64, &loop), 2);
    EXPECT_TRUE(loop);
    // Two links to one sibling folder are no loop: its file is listed once.
    std::string plain = home + "/plain";
    ASSERT_EQ(mkdir(plain.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((plain + "/a").c_str(), 0755), 0);
    FILE *fp = fopen((plain + "/a/one.ttf").c_str(), "wb");
    ASSERT_TRUE(fp);
    fclose(fp);
    ASSERT_EQ(symlink("a", (plain + "/b").c_str()), 0);
    ASSERT_EQ(symlink("a", (plain + "/c").c_str()), 0);
    // Three routes, a, b and c, lead to the same one.ttf. It is counted once, and loop stays false
    // because no link leads back up.
    EXPECT_EQ(kd_font_walk(plain.c_str(), found, 64, &loop), 1);
    EXPECT_FALSE(loop);
    // The same through the start-up search, with these as the user's fonts.
    const char *was = getenv("HOME");
    std::string saved = was ? was : "";
    // With HOME pointed at the temporary folder, its .fonts becomes the user's font folder, so the
    // start-up search must find KdLoopTestB.ttf through the loops within five seconds.
    setenv("HOME", home.c_str(), 1);
    kd_font_forget();
    const char *names[] = {"KdLoopTestB.ttf"};
    t0 = SDL_GetTicks();
    int n = kd_font_candidates(names, 1, found, KD_FONT_FOUND_MAX);
    EXPECT_LT(SDL_GetTicks() - t0, 5000u);
    kd_font_forget();
    if (was) setenv("HOME", saved.c_str(), 1);
    else unsetenv("HOME");
    // These asserts come after HOME is restored because a failing ASSERT returns from the test at
    // once.
    ASSERT_GE(n, 1);
    EXPECT_NE(std::string(found[0]).find("KdLoopTestB.ttf"), std::string::npos);
    // The temporary tree, links included, is removed with rm -rf. This step is skipped if an
    // earlier ASSERT has already ended the test.
    std::string cmd = "rm -rf " + home;
    EXPECT_EQ(system(cmd.c_str()), 0);
}

// ---------------------------------------------------------------- drawing

class Video : public ::testing::Test {
  protected:
    // Each video test starts SDL on the offscreen driver with framebuffer acceleration off, so
    // frames are drawn by the software renderer and can be read back without a display. The last
    // VideoSettings field comes from no_fonts(), which the subclasses override to choose system
    // fonts or the built-in font.
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        VideoSettings vs = {true, false, false, true, no_fonts()};
        ASSERT_TRUE(kd_video_start(&vs)) << SDL_GetError();
    }
    // Frees the last read-back surface before stopping video and SDL.
    void TearDown() override {
        if (shot) SDL_DestroySurface(shot);
        kd_video_stop();
        SDL_Quit();
    }
    virtual bool no_fonts() { return true; }
    // Begins an offscreen frame of the given window size. The canvas is fitted to it as in the
    // Canvas tests, so 1920x1200 puts the canvas 60 rows down at scale 1.5.
    void frame(int w = 1280, int h = 720) { ASSERT_TRUE(kd_frame_begin_offscreen(w, h)); }
    // Reads the target back; pixels then come from the copy.
    void read() {
        if (shot) SDL_DestroySurface(shot);
        SDL_Surface *s = SDL_RenderReadPixels(kd_video_renderer(), nullptr);
        ASSERT_NE(s, nullptr);
        // Converting to RGBA32 fixes the byte order in memory as R, G, B, A, which px relies on
        // whatever format the renderer read back in.
        shot = SDL_ConvertSurface(s, SDL_PIXELFORMAT_RGBA32);
        SDL_DestroySurface(s);
        ASSERT_NE(shot, nullptr);
    }
    // 0xAABBGGRR like the game's colours.
    uint32_t px(int x, int y) {
        // Rows are indexed by pitch rather than width times 4, since rows may be padded. Red lands
        // in the low byte.
        const uint8_t *p = (const uint8_t *)shot->pixels + y * shot->pitch + x * 4;
        return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
    }
    int red(int x, int y) { return (int)(px(x, y) & 0xff); }
    // Counts pixels in the half-open box [x0,x1) by [y0,y1) whose colour is non-zero. Alpha is
    // masked out, so opaque black counts as unlit.
    int lit(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (px(x, y) & 0xffffff) n++;
        return n;
    }
    SDL_Surface *shot = nullptr;
};

class VideoFonts : public Video {
  protected:
    bool no_fonts() override { return false; }
};

// Both ways of drawing text: system fonts (false) and the built-in font (true).
class VideoEither : public Video, public ::testing::WithParamInterface<bool> {
  protected:
    bool no_fonts() override { return GetParam(); }
};

// At 1920x1200 the canvas becomes 1920x1080 at scale 1.5, 60 rows down. A white canvas-wide fill
// must light exactly those 1920*1080 pixels and leave the 60-row bands above and below opaque
// black.
TEST_F(Video, FrameIsBlackOutsideTheCanvas) {
    frame(1920, 1200);
    kd_fill_rect(KdRect{0, 0, 1280, 720}, 0xffffffff);
    read();
    EXPECT_EQ(lit(0, 0, 1920, 60), 0);
    EXPECT_EQ(lit(0, 1140, 1920, 1200), 0);
    EXPECT_EQ(lit(0, 60, 1920, 1140), 1920 * 1080);
    EXPECT_EQ(px(5, 5), 0xff000000u);
}

// At scale 1.5 the first rectangle spans 10.2*1.5 = 15.3 to 30.2*1.5 = 45.3 window pixels, so
// columns and rows 15 to 44 are red and 14 and 45 are not. The second rectangle is 0.3 pixels wide
// around window x 150 and must leave the box 140..170 dark.
TEST_F(Video, RectanglesSnapToPixels) {
    frame(1920, 1080);  // scale 1.5
    kd_fill_rect(KdRect{10.2f, 10.2f, 20, 20}, 0xff0000ff);
    kd_fill_rect(KdRect{100, 100, 0.2f, 20}, 0xff0000ff);  // under half a pixel wide: nothing
    read();
    EXPECT_EQ(red(14, 20), 0);
    EXPECT_EQ(red(15, 20), 255);
    EXPECT_EQ(red(44, 44), 255);
    EXPECT_EQ(red(45, 20), 0);
    EXPECT_EQ(red(20, 45), 0);
    EXPECT_EQ(lit(140, 140, 170, 190), 0);
}

// Every primitive, the texture draw and the text are given a colour whose alpha is zero. None may
// touch a pixel, so the whole frame stays black.
TEST_F(Video, ClearAlphaDrawsNothing) {
    frame();
    uint8_t white[16];
    memset(white, 255, sizeof white);
    SDL_Texture *t = kd_texture_from_rgba(white, 2, 2, false);
    const uint32_t clear = 0x00ffffff;
    kd_fill_rect(KdRect{0, 0, 1280, 720}, clear);
    kd_round_rect(KdRect{10, 10, 100, 30}, 6, clear);
    kd_round_frame(KdRect{10, 50, 100, 30}, 6, 3, clear);
    kd_gradient_rect(KdRect{10, 100, 100, 30}, clear, clear);
    kd_disc(300, 300, 40, clear);
    kd_draw_texture(t, nullptr, KdRect{400, 400, 50, 50}, clear, false);
    kd_text_draw(0, 20, 500, 500, clear, "nothing to see");
    read();
    EXPECT_EQ(lit(0, 0, 1280, 720), 0);
    SDL_DestroyTexture(t);
}

TEST_F(Video, RoundedRectangles) {
    frame();
    kd_round_rect(KdRect{100, 100, 12, 12}, 6, 0xffffffff);  // a small square keeps its radius: a disc
    kd_round_rect(KdRect{200, 100, 100, 30}, 6, 0xffffffff); // a bar gets 2-unit corners
    read();
    // The 12x12 square with radius 6 is a disc. Its corner pixels at 100,100 and 111,111 stay
    // nearly dark, while the centre 106,106 and the middle of its left edge are full white.
    EXPECT_LT(red(100, 100), 40);
    EXPECT_LT(red(111, 111), 40);
    EXPECT_EQ(red(106, 106), 255);
    EXPECT_EQ(red(100, 106), 255);
    EXPECT_LT(red(101, 101), 255);
    // The bar: only the outermost corner pixels are rounded off.
    EXPECT_LT(red(200, 100), 255);
    EXPECT_EQ(red(202, 100), 255);
    EXPECT_EQ(red(200, 102), 255);
    EXPECT_EQ(red(203, 103), 255);
    EXPECT_LT(red(299, 129), 255);
}

// The outline is 100x60 with radius 2 and thickness 3, so its top and right edges are white while
// the box six units inside stays dark. The disc of radius 20 at 400,400 lights its centre but not
// its bounding corner near 380,380. The gradient runs top to bottom from red 0xff0000ff to blue
// 0xffff0000.
TEST_F(Video, OutlinesDiscsGradientsAndMirroring) {
    frame();
    kd_round_frame(KdRect{100, 100, 100, 60}, 2, 3, 0xffffffff);
    kd_disc(400, 400, 20, 0xffffffff);
    kd_gradient_rect(KdRect{600, 100, 50, 100}, 0xff0000ff, 0xffff0000);
    // A 2x1 texture of a red pixel then a blue one. Stretched to 20x10, each half takes ten
    // columns, and mirroring swaps which half is blue.
    const uint8_t two[8] = {255, 0, 0, 255, 0, 0, 255, 255};  // red, then blue
    SDL_Texture *t = kd_texture_from_rgba(two, 2, 1, false);
    kd_draw_texture(t, nullptr, KdRect{800, 100, 20, 10}, 0xffffffff, true);
    kd_draw_texture(t, nullptr, KdRect{800, 200, 20, 10}, 0xffffffff, false);
    read();
    EXPECT_EQ(red(150, 101), 255);  // the top edge
    EXPECT_EQ(red(198, 130), 255);  // the right edge
    EXPECT_EQ(lit(106, 106, 194, 154), 0);
    EXPECT_EQ(red(400, 400), 255);
    EXPECT_EQ(lit(300, 300, 370, 370), 0);
    EXPECT_EQ(lit(379, 379, 381, 381), 0);  // the disc's bounding corner
    EXPECT_GT(red(625, 100), 240);
    EXPECT_LT(red(625, 199), 15);
    EXPECT_GT((px(625, 199) >> 16) & 0xff, 240u);
    EXPECT_EQ(px(802, 105), 0xffff0000u);  // mirrored: blue on the left
    EXPECT_EQ(px(817, 105), 0xff0000ffu);
    EXPECT_EQ(px(802, 205), 0xff0000ffu);
    SDL_DestroyTexture(t);
}

// The clip 100,100 50x50 at scale 1 must let the canvas-wide fill light exactly its 2500 pixels.
// The size-40 text starts at 90,90, outside the clip, and everything lit must lie between 90 and
// 160 on both axes.
TEST_F(Video, ClipKeepsDrawingInside) {
    frame();
    KdRect clip = {100, 100, 50, 50};
    kd_clip(&clip);
    kd_fill_rect(KdRect{0, 0, 1280, 720}, 0xffffffff);
    kd_text_draw(0, 40, 90, 90, 0xffffffff, "WWWW");
    kd_clip(nullptr);
    read();
    EXPECT_EQ(lit(100, 100, 150, 150), 50 * 50);
    // The built-in font's clip is rounded out to its own cells: at most a cell more.
    EXPECT_EQ(lit(0, 0, 1280, 720), lit(90, 90, 160, 160));
    EXPECT_EQ(lit(0, 0, 1280, 90) + lit(0, 160, 1280, 720), 0);
}

// The 1920x1200 frame sets scale 1.5 with a 60-row top offset, which the mouse conversions use:
// window 960,660 maps to canvas (960-0)/1.5 = 640 and (660-60)/1.5 = 400, and a wheel at window y
// 60 lands on canvas y 0. Each step checks whether kd_event_convert passes an InputEvent on (true)
// or keeps the event (false).
TEST_F(Video, EventsBecomeInputEvents) {
    frame(1920, 1200);
    App app;
    // App is zeroed so that app.quit starts false and the quit check means something.
    memset(&app, 0, sizeof app);
    InputEvent in;
    SDL_Event ev;
    memset(&ev, 0, sizeof ev);

    ev.type = SDL_EVENT_QUIT;
    EXPECT_FALSE(kd_event_convert(&app, &ev, &in));
    EXPECT_TRUE(app.quit);

    memset(&ev, 0, sizeof ev);
    ev.type = SDL_EVENT_KEY_DOWN;
    ev.key.key = SDLK_RETURN;
    ev.key.mod = SDL_KMOD_LALT;
    EXPECT_FALSE(kd_event_convert(&app, &ev, &in));  // Alt+Return is the window's own
    ev.key.mod = 0;
    // A held key's repeat flag is carried through to the converted key event.
    ev.key.repeat = true;
    ASSERT_TRUE(kd_event_convert(&app, &ev, &in));
    EXPECT_EQ(in.kind, KD_IN_KEY);
    EXPECT_EQ(in.key, (uint32_t)SDLK_RETURN);
    EXPECT_TRUE(in.repeat);
    // The release of the same key yields no input event.
    ev.type = SDL_EVENT_KEY_UP;
    EXPECT_FALSE(kd_event_convert(&app, &ev, &in));

    // 40 typed bytes are cut to 31, the same limit kd_input_text_copy keeps.
    std::string typed(40, 'z');
    memset(&ev, 0, sizeof ev);
    ev.type = SDL_EVENT_TEXT_INPUT;
    ev.text.text = typed.c_str();
    ASSERT_TRUE(kd_event_convert(&app, &ev, &in));
    EXPECT_EQ(in.kind, KD_IN_TEXT);
    EXPECT_EQ(strlen(in.text), 31u);

    memset(&ev, 0, sizeof ev);
    ev.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    ev.button.button = 3;
    ev.button.x = 960;
    ev.button.y = 660;
    ASSERT_TRUE(kd_event_convert(&app, &ev, &in));
    EXPECT_EQ(in.kind, KD_IN_PRESS);
    EXPECT_EQ(in.button, 3);
    EXPECT_FLOAT_EQ(in.x, 640);
    EXPECT_FLOAT_EQ(in.y, 400);
    ev.type = SDL_EVENT_MOUSE_BUTTON_UP;
    ASSERT_TRUE(kd_event_convert(&app, &ev, &in));
    EXPECT_EQ(in.kind, KD_IN_RELEASE);

    memset(&ev, 0, sizeof ev);
    ev.type = SDL_EVENT_MOUSE_WHEEL;
    ev.wheel.y = -2;
    ev.wheel.mouse_x = 0;
    ev.wheel.mouse_y = 60;
    ASSERT_TRUE(kd_event_convert(&app, &ev, &in));
    EXPECT_EQ(in.kind, KD_IN_WHEEL);
    EXPECT_FLOAT_EQ(in.wheel, -2);
    EXPECT_FLOAT_EQ(in.y, 0);

    float wx, wy;
    // kd_canvas_to_window inverts the mouse mapping above, taking 640,400 back to 960,660.
    kd_canvas_to_window(640, 400, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 960);
    EXPECT_FLOAT_EQ(wy, 660);
}

// ---------------------------------------------------------------- text

TEST_F(Video, BuiltInFontMeasuresByCells) {
    // With no system fonts, the built-in font measures each character as one glyph advance. At
    // size 20 the cell is 12 but each glyph is 8 pixels, so "abc" is 24; at size 26, k is 2 and
    // "abc" is 48. The four characters of "café" measure 32, so é counts as one character, as wide
    // as '?'.
    frame();
    EXPECT_FALSE(kd_text_system());
    EXPECT_FLOAT_EQ(kd_text_measure(0, 20, "abc"), 24);  // cell 12: glyphs of 8 pixels
    EXPECT_FLOAT_EQ(kd_text_measure(0, 26, "abc"), 48);  // cell 16: twice 8
    EXPECT_FLOAT_EQ(kd_text_measure(1, 20, "caf\xc3\xa9"), 32);
    EXPECT_FLOAT_EQ(kd_text_measure(0, 20, "\xc3\xa9"), kd_text_measure(0, 20, "?"));
    EXPECT_FLOAT_EQ(kd_text_line_height(2, 20), 24);
    kd_text_draw(0, 20, 100, 100, 0xffffffff, "Hello");
    read();
    EXPECT_GT(lit(100, 100, 160, 124), 50);
}

TEST_F(Video, TinyBuiltInTextStillDraws) {
    frame(640, 360);  // scale 0.5: a size-10 cell is 6 pixels; the glyphs keep their 8
    // At scale 0.5 each 8-pixel glyph covers 16 canvas units, so "ab" measures 32. Drawn at canvas
    // 100,100, the text appears from window pixel 50,50.
    EXPECT_FLOAT_EQ(kd_text_measure(0, 10, "ab"), 32);
    kd_text_draw(0, 10, 100, 100, 0xffffffff, "MMMM");
    read();
    EXPECT_GT(lit(50, 50, 82, 60), 20);
}

// The lit pixels of one character drawn alone, cropped to their bounding box.
struct Glyph {
    // Width and height of the bounding box; both stay 0 when nothing was lit.
    int w = 0, h = 0;
    // Row-major lit flags, w*h of them.
    std::vector<bool> on;
};

// Draws each test letter alone, first at size 13 and scale 1, where the cell is exactly 8 pixels,
// to capture the font's own bitmaps. Then, for every listed size at four window scales, each
// letter must be its own bitmap blown up by a whole factor k: width and height exactly k times the
// native ones, and each pixel equal to native pixel (x/k, y/k).
TEST_F(Video, BuiltInGlyphsKeepTheirShapeAtEverySize) {
    // Letters that lose their shape when a row or column goes missing.
    const char letters[] = "MNmnWwGCcHIil1Eeg";
    // Lays the letters out 16 to a row, 40 canvas units apart across and 60 down, starting at
    // 20,20; the 17 letters make two rows.
    auto draw_all = [&](float size, int w, int h) {
        frame(w, h);
        for (int i = 0; letters[i]; i++) {
            char one[2] = {letters[i], 0};
            kd_text_draw(0, size, 40.0f * (i % 16) + 20, 60.0f * (i / 16) + 20, 0xffffffff, one);
        }
        read();
    };
    // Maps letter i's slot from canvas to window pixels using the output's scale and vertical
    // offset, then scans a 38x58-unit box. It shrinks the box to the lit pixels and records them;
    // a box with nothing lit returns w = 0.
    auto glyph = [&](int i, float scale, float oy) {
        Glyph gl;
        int x0 = (int)((40.0f * (i % 16) + 20) * scale), y0 = (int)((60.0f * (i / 16) + 20) * scale + oy);
        int x1 = x0 + (int)(38 * scale), y1 = y0 + (int)(58 * scale);
        int bx0 = x1, by0 = y1, bx1 = x0, by1 = y0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (px(x, y) & 0xffffff) {
                    bx0 = std::min(bx0, x), by0 = std::min(by0, y);
                    bx1 = std::max(bx1, x + 1), by1 = std::max(by1, y + 1);
                }
        // With nothing lit, bx1 never rose above x0 and bx0 never fell below x1.
        if (bx1 <= bx0) return gl;
        gl.w = bx1 - bx0, gl.h = by1 - by0;
        for (int y = by0; y < by1; y++)
            for (int x = bx0; x < bx1; x++) gl.on.push_back((px(x, y) & 0xffffff) != 0);
        return gl;
    };
    // The font's own glyphs: size 13 at scale 1 is exactly 8 pixels a cell.
    draw_all(13, 1280, 720);
    std::vector<Glyph> native;
    for (int i = 0; letters[i]; i++) native.push_back(glyph(i, 1, 0));
    // Every size the HUD and panels use, at the common window scales.
    const float sizes[] = {9.5f, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 24, 30};
    // The 1000x720 output uses the 0.78125 scale and 78-row offset that the Canvas test pins down.
    const struct { int w, h; float scale, oy; } outputs[] = {
        {1280, 720, 1, 0}, {1920, 1080, 1.5f, 0}, {2560, 1440, 2, 0}, {1000, 720, 0.78125f, 78}};
    for (auto &o : outputs)
        for (float size : sizes) {
            draw_all(size, o.w, o.h);
            for (int i = 0; letters[i]; i++) {
                Glyph g = glyph(i, o.scale, o.oy);
                const Glyph &n = native[i];
                ASSERT_GT(n.w, 0);
                // k comes from the width alone; the height check that follows catches a glyph
                // stretched by a different amount up and down.
                int k = g.w / n.w;
                ASSERT_GE(k, 1) << letters[i] << " size " << size << " at " << o.scale;
                ASSERT_TRUE(g.w == k * n.w && g.h == k * n.h)
                    << "'" << letters[i] << "' size " << size << " at scale " << o.scale << " is " << g.w << "x"
                    << g.h << ", the font's own is " << n.w << "x" << n.h;
                for (int y = 0; y < g.h; y++)
                    for (int x = 0; x < g.w; x++)
                        ASSERT_EQ(g.on[y * g.w + x], n.on[(y / k) * n.w + x / k])
                            << "'" << letters[i] << "' size " << size << " at scale " << o.scale;
            }
        }
}

// With fonts allowed, every face must have a file, and the bold face 1 must measure wider than
// face 0 for the same word at the same size.
TEST_F(VideoFonts, SystemFacesAreFound) {
    frame();
    ASSERT_TRUE(kd_text_system());
    for (int f = 0; f < KD_FACE_COUNT; f++) EXPECT_STRNE(kd_text_face_file(f), "") << f;
    EXPECT_GT(kd_text_measure(0, 20, "Ettermark"), 40);
    // Bold labels are wider than body text of the same size.
    EXPECT_GT(kd_text_measure(1, 20, "Ettermark"), kd_text_measure(0, 20, "Ettermark"));
    EXPECT_GT(kd_text_line_height(0, 20), 20);
    EXPECT_LT(kd_text_line_height(0, 20), 30);
}

// Measuring "e?" first caches e and '?', so é adding exactly one glyph shows it is cached as its
// own glyph rather than as a plain e or a '?'. Drawn at size 40, é lights more of the top 18 rows
// than e does.
TEST_F(VideoFonts, AccentedLettersAreTheirOwnGlyphs) {
    frame();
    kd_text_measure(0, 20, "e?");
    int before = kd_text_cached_glyphs();
    EXPECT_GT(kd_text_measure(0, 20, "\xc3\xa9"), 0);
    EXPECT_EQ(kd_text_cached_glyphs(), before + 1);
    kd_text_draw(0, 40, 100, 100, 0xffffffff, "\xc3\xa9");
    kd_text_draw(0, 40, 200, 100, 0xffffffff, "e");
    read();
    // The accent sits above where the plain e has nothing.
    EXPECT_GT(lit(100, 100, 130, 118), lit(200, 100, 230, 118));
}

// Fills the glyph cache with KD_GLYPH_MAX distinct code points from U+4E00 up, encoded by hand as
// three-byte UTF-8: 0xE0 with the top four bits, then two continuation bytes of six bits each. One
// more glyph must leave the count at 1, and "Hello" at size 20 then adds H, e, l and o for 5. A
// new window scale empties the cache, and drawing "Hello" caches 4, with the repeated l stored
// once.
TEST_F(VideoFonts, CacheEmptiesWhenFullOrRescaled) {
    frame();
    char buf[8];
    for (uint32_t cp = 0x4e00; cp < 0x4e00 + KD_GLYPH_MAX; cp++) {
        int n = 0;
        buf[n++] = (char)(0xe0 | (cp >> 12));
        buf[n++] = (char)(0x80 | ((cp >> 6) & 63));
        buf[n++] = (char)(0x80 | (cp & 63));
        kd_text_measure_n(0, 8, buf, n);
    }
    EXPECT_EQ(kd_text_cached_glyphs(), KD_GLYPH_MAX);
    kd_text_measure(0, 8, "A");  // the 3073rd
    EXPECT_EQ(kd_text_cached_glyphs(), 1);
    kd_text_measure(0, 20, "Hello");
    EXPECT_EQ(kd_text_cached_glyphs(), 5);
    frame(1920, 1080);
    EXPECT_EQ(kd_text_cached_glyphs(), 0);
    kd_text_draw(0, 20, 0, 0, 0xffffffff, "Hello");
    EXPECT_EQ(kd_text_cached_glyphs(), 4);
}

// kd_text_wrapped returns the height it used, which must be whole lines of the size-20 line
// height. A width of 1 puts each word on its own line. A non-zero max_lines caps the count. Blank
// lines between newlines count, and empty text or text of only spaces is still one line.
TEST_P(VideoEither, WrappingLines) {
    frame();
    float lh = kd_text_line_height(0, 20);
    float wide = 1000;
    struct {
        const char *text;
        float width;
        int max_lines;
        int lines;
    } cases[] = {
        {"a b", 1, 0, 2},          // each word overflows a line of its own
        {"a b", wide, 0, 1},
        {"a\nb", wide, 0, 2},
        {"a\n\nb", wide, 0, 3},
        {"a b c d", 1, 2, 2},      // later lines are dropped
        {"a\nb\nc", wide, 1, 1},
        {"", wide, 0, 1},
        {"  spaced   out  ", wide, 0, 1},
    };
    for (auto &c : cases) {
        float h = kd_text_wrapped(0, 20, 10, 10, c.width, 0xffffffff, c.text, false, c.max_lines);
        EXPECT_FLOAT_EQ(h, c.lines * lh) << "'" << c.text << "' width " << c.width;
    }
    // A word is placed after the words before it, one space apart.
    float a = kd_text_measure(0, 20, "one"), sp = kd_text_measure(0, 20, " "), b = kd_text_measure(0, 20, "two");
    EXPECT_FLOAT_EQ(kd_text_wrapped(0, 20, 0, 0, a + sp + b, 0xffffffff, "one two", false, 0), lh);
    EXPECT_FLOAT_EQ(kd_text_wrapped(0, 20, 0, 0, a + sp + b - 0.5f, 0xffffffff, "one two", false, 0), 2 * lh);
}

// kd_text_fit cuts text to a width and returns the width of what it kept; the built-in font uses
// three dots and system fonts the single character U+2026. For each shorter width, the result must
// fit and match its own measure. It must also be a prefix of the name with no trailing space,
// followed by the ellipsis, and be as long as possible: adding one more non-space character must
// overflow.
TEST_P(VideoEither, TextThatDoesNotFitIsCutWithAnEllipsis) {
    frame();
    const bool bitmap = GetParam();
    const std::string ell = bitmap ? "..." : "\xe2\x80\xa6";
    char out[64];
    const char *name = "the Drowned Temple";
    float full = kd_text_measure(0, 13, name);
    // Fits: unchanged.
    EXPECT_FLOAT_EQ(kd_text_fit(0, 13, name, full, out, sizeof out), full);
    EXPECT_STREQ(out, name);
    // A little short: whole characters, then the ellipsis, inside the width.
    for (float width : {full - 1, full * 0.75f, full / 2, 30.0f}) {
        float w = kd_text_fit(0, 13, name, width, out, sizeof out);
        std::string got = out;
        EXPECT_LE(w, width) << got;
        EXPECT_FLOAT_EQ(w, kd_text_measure(0, 13, out));
        ASSERT_GE(got.size(), ell.size());
        EXPECT_EQ(got.substr(got.size() - ell.size()), ell) << got;
        std::string kept = got.substr(0, got.size() - ell.size());
        EXPECT_EQ(std::string(name).compare(0, kept.size(), kept), 0) << got;
        EXPECT_NE(kept.back(), ' ') << "no space before the ellipsis: " << got;
        // One more character would not have fitted.
        std::string more = std::string(name).substr(0, kept.size() + 1) + ell;
        if (kept.size() + 1 < strlen(name) && more[kept.size()] != ' ') {
            EXPECT_GT(kd_text_measure(0, 13, more.c_str()), width) << got;
        }
    }
    // Not even the ellipsis fits: nothing.
    EXPECT_FLOAT_EQ(kd_text_fit(0, 13, name, 2, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    // A two-byte letter is never split.
    const char *accented = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";
    float aw = kd_text_measure(0, 13, accented);
    for (float width = 0; width < aw; width += 1.5f) {
        kd_text_fit(0, 13, accented, width, out, sizeof out);
        std::string got = out;
        if (got.empty()) continue;
        std::string kept = got.substr(0, got.size() - ell.size());
        EXPECT_EQ(kept.size() % 2, 0u) << width;
    }
    // A narrow label keeps its first word when the whole does not fit.
    float main_w = kd_text_measure(0, 13, "Main");
    EXPECT_FLOAT_EQ(kd_text_fit_label(0, 13, "Main hand", main_w + 1, out, sizeof out), main_w);
    EXPECT_STREQ(out, "Main");
    kd_text_fit_label(0, 13, "Main hand", 1000, out, sizeof out);
    EXPECT_STREQ(out, "Main hand");
    kd_text_fit_label(0, 13, "Mainmast", main_w + 1, out, sizeof out);
    EXPECT_EQ(std::string(out).substr(strlen(out) - ell.size()), ell);
    // A buffer too small for the text still gets whole characters and the ellipsis.
    char small[8];
    kd_text_fit(0, 13, name, 1000, small, sizeof small);
    EXPECT_EQ(std::string(small).substr(strlen(small) - ell.size()), ell);
    EXPECT_LT(strlen(small), sizeof small);
}

// kd_bottom_line_split returns how many bytes go on the first of two lines, each 308 units wide,
// at size 12. For instructions with a two-space pause after a question it breaks at the pause, and
// both the first line and the rest, with leading spaces skipped, must fit. Text without a pause
// breaks at the space after the last word that fits, so taking the next word would overflow.
TEST_P(VideoEither, TheBottomLineSplitsALongInstructionIntoTwoWholeLines) {
    frame();
    const float width = 336 - 28;  // the action bar's bottom line
    struct {
        const char *text;
        const char *first;  // the first line it gets
    } cases[] = {
        {"Drop the runner's tally-cord - where?  Enter: here.", "Drop the runner's tally-cord - where?"},
        {"Use the healing salve - on whom?  Enter: yourself.", "Use the healing salve - on whom?"},
        {"Look", "Look"},
    };
    for (auto &c : cases) {
        int n = kd_bottom_line_split(c.text, width, 12);
        EXPECT_EQ(std::string(c.text, n), c.first);
        EXPECT_LE(kd_text_measure_n(0, 12, c.text, n), width);
        const char *rest = c.text + n;
        while (*rest == ' ') rest++;
        EXPECT_LE(kd_text_measure(0, 12, rest), width) << "the second line holds the rest: " << rest;
    }
    // With no pause, the break comes after the last whole word that fits.
    const char *plain = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
    int n = kd_bottom_line_split(plain, width, 12);
    ASSERT_GT(n, 0);
    EXPECT_EQ(plain[n], ' ');
    EXPECT_LE(kd_text_measure_n(0, 12, plain, n), width);
    int next = n + 1;
    while (plain[next] && plain[next] != ' ') next++;
    EXPECT_GT(kd_text_measure_n(0, 12, plain, next), width);
}

// Runs each VideoEither test twice: false uses system fonts, true the built-in font.
INSTANTIATE_TEST_SUITE_P(BothFonts, VideoEither, ::testing::Values(false, true));

}  // namespace
