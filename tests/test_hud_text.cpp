// Text on screen, through the real program and in both fonts: the pages and
// labels of the art sheet, the map name and the party list of the HUD, the
// message log read back, the action bar's bottom line, and the Help panel;
// and a headless run whose video driver variable is set but empty.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "present/kd_sprites.h"
#include "kd_bmp.h"
#include "kd_test_util.h"
#include <SDL3/SDL.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const Rgb SHEET_BG = {0x28, 0x2a, 0x2e};

std::string temp_dir() { return kd_test_temp_dir("hudtext"); }

struct Shot {
    int code = -1;
    Bmp image;
    bool ok = false;
};

// Runs the program in a screenshot mode ("--shot" or "--sheet") and reads
// the image; the other arguments follow the file.
Shot run(const char *mode, std::vector<std::string> args, bool no_fonts) {
    static std::string dir = temp_dir();
    static int n = 0;
    std::string file = dir + "/t" + std::to_string(n++) + ".bmp";
    args.insert(args.begin(), file);
    args.insert(args.begin(), mode);
    if (no_fonts) args.push_back("--no-fonts");
    Shot s;
    s.code = kd_run_game(args).code;
    if (s.code == 0) s.ok = kd_bmp_load(file, &s.image);
    unlink(file.c_str());
    return s;
}

// The sprites the game registers, and the pages of the sheet they fill.
int game_sprites() {
    static int n = [] {
        int count = kd_art_registry_build(kd_sprite_defs, kd_sprite_def_count);
        kd_art_registry_free();
        return count;
    }();
    return n;
}
int sheet_pages() { return (game_sprites() + KD_SHEET_PER_PAGE - 1) / KD_SHEET_PER_PAGE; }

double lum(Rgb p) { return 0.3 * p.r + 0.59 * p.g + 0.11 * p.b; }

int count_if(const Bmp &b, int x0, int y0, int x1, int y1, bool (*pred)(Rgb)) {
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) n += pred(b.at(x, y));
    return n;
}

class OnScreen : public ::testing::TestWithParam<bool> {
  protected:
    bool no_fonts() const { return GetParam(); }
    const char *font() const { return GetParam() ? "built-in font" : "system font"; }
};

// ------------------------------------------------------------ the art sheet

TEST(SheetPages, APagePastTheLastIsEmptyWithItsTitle) {
    std::string past = std::to_string(sheet_pages()), last = std::to_string(sheet_pages() - 1);
    struct {
        const char *filter, *page;
        bool empty;
    } cases[] = {
        {"", "2147483647", true},     // once overflowed into a slot number
        {"", past.c_str(), true},
        {"", last.c_str(), false},
        {"", "-2147483648", false},   // below 0 counts as 0
        {"terrain", "2147483647", true},  // once wrote outside the texture cache
        {"terrain", "2", true},
        {"terrain", "1", false},
        {"no_such_key", "0", true},
    };
    for (auto &c : cases) {
        std::vector<std::string> args = {"--sheet-page", c.page};
        if (*c.filter) args.insert(args.end(), {"--sheet-filter", c.filter});
        Shot s = run("--sheet", args, false);
        ASSERT_EQ(s.code, 0) << c.filter << " page " << c.page;
        ASSERT_TRUE(s.ok);
        int below = kd_bmp_count_other(s.image, 0, 40, 1280, 720, SHEET_BG, 2);
        int title = kd_bmp_count_other(s.image, 0, 0, 1280, 40, SHEET_BG, 2);
        if (c.empty) {
            EXPECT_EQ(below, 0) << c.filter << " page " << c.page << " should be empty";
            EXPECT_GT(title, 100) << c.filter << " page " << c.page << " should say why it is empty";
        } else {
            EXPECT_GT(below, 100000) << c.filter << " page " << c.page << " should show its cells";
        }
    }
}

TEST_P(OnScreen, SheetLabelsStayInTheirCellsAndReadOnEveryGround) {
    for (int page = 0; page < sheet_pages(); page++) {
        Shot s = run("--sheet", {"--sheet-page", std::to_string(page)}, no_fonts());
        ASSERT_TRUE(s.ok);
        const Bmp &b = s.image;
        int cells = std::min((int)KD_SHEET_PER_PAGE, game_sprites() - KD_SHEET_PER_PAGE * page);
        for (int slot = 0; slot < cells; slot++) {
            int x = 80 * (slot % 16), y = 100 * (slot / 16) + 10;
            // The columns between cells stay bare: no label runs over them.
            for (int gx : {x, x + 79}) {
                EXPECT_EQ(kd_bmp_count_other(b, gx, y + 60, gx + 1, y + 100, SHEET_BG, 4), 0)
                    << font() << ": a label crosses the edge of cell " << slot << " on page " << page;
            }
            // Under the label the ground is dark whatever the cell's colour,
            // and the letters are light on it.
            std::vector<double> under;
            int letters = 0;
            for (int yy = y + 88; yy < y + 99; yy++)
                for (int xx = x + 2; xx < x + 78; xx++) {
                    double l = lum(b.at(xx, yy));
                    if (l > 170) letters++;
                    else under.push_back(l);
                }
            ASSERT_FALSE(under.empty());
            std::nth_element(under.begin(), under.begin() + under.size() / 2, under.end());
            EXPECT_LT(under[under.size() / 2], 80)
                << font() << ": the label of cell " << slot << " on page " << page << " sits on a light ground";
            EXPECT_GT(letters, 3) << font() << ": cell " << slot << " on page " << page << " has no label";
        }
    }
}

// ------------------------------------------------------------ the HUD

bool ink(Rgb p) { return lum(p) > 100; }

TEST_P(OnScreen, TheMapNameEndsInAnEllipsisInsideItsBox) {
    Shot s = run("--shot", {"--at", "3:20,20"}, no_fonts());  // the Drowned Temple
    ASSERT_TRUE(s.ok);
    const Bmp &b = s.image;
    // The name's box in the clock region: (960 + 86, 31), 134 x 22.
    const int x0 = 1046, x1 = 1180, y0 = 31, y1 = 53;
    int right = -1, top = y1, bottom = y0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1 + 4; x++)
            if (ink(b.at(x, y))) {
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << font() << ": no map name";
    EXPECT_LT(right, x1) << font() << ": the name runs out of its box";
    // The last few columns hold the ellipsis's dots on the baseline, not a
    // letter cut through the middle.
    int cut = top + (bottom - top) * 6 / 10;
    for (int x = right - 5; x <= right; x++)
        for (int y = top; y < cut; y++)
            EXPECT_FALSE(ink(b.at(x, y))) << font() << ": a tall mark at the name's end, column " << x;
}

TEST(Hud, PartySeparatorsLeaveTheLoneTravellersLineAlone) {
    Shot s = run("--shot", {}, false);
    ASSERT_TRUE(s.ok);
    const Bmp &b = s.image;
    // Row brightness left of the centred text, where only the grain and any
    // separator line are.
    auto row = [&](int y) {
        double sum = 0;
        for (int x = 975; x < 1050; x++) sum += lum(b.at(x, y));
        return sum / 75;
    };
    auto stands_out = [&](int y) { return row(y) - (row(y - 2) + row(y + 2)) / 2 > 5; };
    // The separators are there (above rows 2, 3 and 6)...
    for (int y : {109, 161, 317}) EXPECT_TRUE(stands_out(y)) << "separator at " << y;
    // ...but none through "You travel alone." (written in 206..226).
    for (int y = 204; y < 229; y++) EXPECT_FALSE(stands_out(y)) << "a line crosses the text at " << y;
}

TEST_P(OnScreen, TheNewestButtonLeavesTheLastLineWhole) {
    // Look at a few things with long descriptions, then read back two lines.
    Shot s = run("--shot",
                 {"--script", "rclick:672,480 rclick:736,672 rclick:416,544 rclick:350,420 rclick:480,280 "
                              "rclick:672,480 rclick:736,672 rclick:416,544 shift+up shift+up move:300,300"},
                 no_fonts());
    ASSERT_TRUE(s.ok);
    const Bmp &b = s.image;
    // The button is at (532, 694), 84 x 20: beside it, in its rows, no line
    // is drawn for the button to cover.
    EXPECT_EQ(count_if(b, 14, 694, 530, 714, ink), 0) << font() << ": a line runs under the newest button";
    EXPECT_GT(count_if(b, 14, 672, 530, 692, ink), 50) << font() << ": the bottom line is missing";
    EXPECT_GT(count_if(b, 532, 694, 616, 714, ink), 30) << font() << ": no newest button";
}

bool accent(Rgb p) { return p.r > 140 && p.b < 110 && p.r > p.b + 60; }

TEST_P(OnScreen, ALongTargetingPromptShowsWholeOnTheBottomLine) {
    // The pack's last thing is the runner's tally-cord: its drop prompt is long.
    Shot s = run("--shot", {"--script", "i down down down down down down down down d"}, no_fonts());
    ASSERT_TRUE(s.ok);
    const Bmp &b = s.image;
    // The bottom line's strip is (626, 690) to (958, 720); its text is clipped
    // at the strip's edge, so a cut prompt shows letters right up to it.
    EXPECT_EQ(count_if(b, 944, 690, 958, 720, accent), 0) << font() << ": the prompt runs to the edge";
    EXPECT_GT(count_if(b, 626, 690, 958, 705, accent), 40) << font() << ": no first line";
    EXPECT_GT(count_if(b, 626, 705, 958, 720, accent), 20) << font() << ": no second line";
}

// ------------------------------------------------------------ Help

TEST_P(OnScreen, HelpTextStaysInsideItsDialog) {
    for (const char *script : {"?", "? enter"}) {
        Shot s = run("--shot", {"--script", script}, no_fonts());
        ASSERT_TRUE(s.ok);
        const Bmp &b = s.image;
        // The dialog is (100, 38) to (860, 538); right of it the world lies
        // dimmed, so any bright pixel there is text that ran out.
        EXPECT_EQ(count_if(b, 862, 40, 952, 536, [](Rgb p) { return lum(p) > 170; }), 0)
            << font() << ", " << script << ": text outside the dialog";
        // The footer ends before the More button at x 588.
        EXPECT_EQ(count_if(b, 578, 494, 588, 512, [](Rgb p) { return lum(p) > 110; }), 0)
            << font() << ", " << script << ": the footer runs into the buttons";
        EXPECT_GT(count_if(b, 128, 494, 400, 512, [](Rgb p) { return lum(p) > 110; }), 50) << "no footer";
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, OnScreen, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "BuiltIn" : "System"; });

// ------------------------------------------------------------ start-up

TEST(Headless, AnEmptyVideoDriverVariableCountsAsUnset) {
    const char *was = getenv("SDL_VIDEO_DRIVER");
    std::string saved = was ? was : "";
    setenv("SDL_VIDEO_DRIVER", "", 1);
    Shot s = run("--shot", {}, false);
    if (was) setenv("SDL_VIDEO_DRIVER", saved.c_str(), 1);
    else unsetenv("SDL_VIDEO_DRIVER");
    EXPECT_EQ(s.code, 0);
    EXPECT_TRUE(s.ok);
}

}  // namespace
