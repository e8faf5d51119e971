// The screen shot: the script's tokens, the driver's clock, and the images the
// real program writes, decoded and checked pixel by pixel.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "app/kd_app.h"
#include "app/kd_shot.h"
#include "present/kd_platform.h"
#include "present/kd_ui.h"
#include "kd_bmp.h"
#include "kd_test_util.h"
#include <SDL3/SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Every call returns the same folder, so files named alike in different tests land in one place
// and are removed or overwritten as they go.
std::string temp_dir() { return kd_test_temp_dir("shot"); }

// `access` with `F_OK` asks only whether the path exists. The tests use it to show that a failed
// run left no image behind.
bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// The letterbox bars must contain only this colour, and the canvas's first and last rows must
// differ from it.
const Rgb black = {0, 0, 0};
const Rgb canvas = {0x0a, 0x08, 0x06};  // the background colour, 0xff06080a

// ---------------------------------------------------------------- tokens

TEST(ScriptTokens, KnownTokens) {
    // Each case gives a script token and the kind, key code and modifier it must parse to. A
    // capital letter folds to lower case ("Q" gives 'q'), and a modifier prefix always gives the
    // left-hand key's flag.
    struct {
        const char *token;
        int kind;
        uint32_t key;
        uint16_t mod;
    } cases[] = {
        {"up", KD_TOK_KEY, SDLK_UP, 0},
        {"upleft", KD_TOK_KEY, SDLK_HOME, 0},
        {"downright", KD_TOK_KEY, SDLK_PAGEDOWN, 0},
        {"enter", KD_TOK_KEY, SDLK_RETURN, 0},
        {"backspace", KD_TOK_KEY, SDLK_BACKSPACE, 0},
        {"f1", KD_TOK_KEY, SDLK_F1, 0},
        {"f10", KD_TOK_KEY, SDLK_F10, 0},
        {"f12", KD_TOK_KEY, SDLK_F12, 0},
        {"i", KD_TOK_KEY, 'i', 0},
        {"Q", KD_TOK_KEY, 'q', 0},
        {"/", KD_TOK_KEY, '/', 0},
        {"ctrl+Q", KD_TOK_KEY, 'q', SDL_KMOD_LCTRL},
        {"ctrl+s", KD_TOK_KEY, 's', SDL_KMOD_LCTRL},
        {"shift+up", KD_TOK_KEY, SDLK_UP, SDL_KMOD_LSHIFT},
        {"shift+tab", KD_TOK_KEY, SDLK_TAB, SDL_KMOD_LSHIFT},
        {"alt+enter", KD_TOK_KEY, SDLK_RETURN, SDL_KMOD_LALT},
        {"hold", KD_TOK_HOLD, 0, 0},
        {"dump", KD_TOK_DUMP, 0, 0},
    };
    // The `ASSERT` stops the test at the first token that fails to parse, so the field checks
    // never read an unfilled token. Each message names the token.
    for (auto &c : cases) {
        ScriptToken t;
        ASSERT_TRUE(kd_script_parse(c.token, &t)) << c.token;
        EXPECT_EQ(t.kind, c.kind) << c.token;
        EXPECT_EQ(t.key, c.key) << c.token;
        EXPECT_EQ(t.mod, c.mod) << c.token;
    }
}

TEST(ScriptTokens, NumbersAndPoints) {
    ScriptToken t;
    ASSERT_TRUE(kd_script_parse("wait:500", &t));
    EXPECT_EQ(t.kind, KD_TOK_WAIT);
    EXPECT_EQ(t.amount, 500u);
    ASSERT_TRUE(kd_script_parse("wait:0", &t));
    EXPECT_EQ(t.amount, 0u);
    ASSERT_TRUE(kd_script_parse("frames:12", &t));
    EXPECT_EQ(t.kind, KD_TOK_FRAMES);
    EXPECT_EQ(t.amount, 12u);
    // Above the limit the count is clamped, however large it is written.
    for (const char *big : {"frames:2000", "frames:2001", "frames:5000", "frames:99999999999999999999"}) {
        // A twenty-digit count is still read and clamped to 2000 here, while "wait:99999999999" is
        // refused in `UnknownTokens`: frames clamp, waits do not.
        ASSERT_TRUE(kd_script_parse(big, &t)) << big;
        EXPECT_EQ(t.amount, 2000u) << big;
    }
    // Points are floats, so fractions are kept, and `EXPECT_FLOAT_EQ` allows only a few units of
    // rounding.
    ASSERT_TRUE(kd_script_parse("click:640.5,360", &t));
    EXPECT_EQ(t.kind, KD_TOK_CLICK);
    EXPECT_FLOAT_EQ(t.x, 640.5f);
    EXPECT_FLOAT_EQ(t.y, 360.0f);
    ASSERT_TRUE(kd_script_parse("rclick:0,0", &t));
    EXPECT_EQ(t.kind, KD_TOK_RCLICK);
    ASSERT_TRUE(kd_script_parse("move:10,20", &t));
    EXPECT_EQ(t.kind, KD_TOK_MOVE);
    EXPECT_FLOAT_EQ(t.y, 20.0f);
    // Numbers as "%f,%f" reads them: a sign is part of a number, so a point
    // left of or above the window is a press outside the canvas.
    ASSERT_TRUE(kd_script_parse("click:-1,5", &t));
    EXPECT_EQ(t.kind, KD_TOK_CLICK);
    EXPECT_FLOAT_EQ(t.x, -1.0f);
    ASSERT_TRUE(kd_script_parse("rclick:1,-0.5", &t));
    EXPECT_FLOAT_EQ(t.y, -0.5f);
    // Point numbers take a plus sign and an exponent, so "-2e2" reads as -200, while "wait:+4" is
    // refused: counts and points are read by different rules.
    ASSERT_TRUE(kd_script_parse("move:+3,-2e2", &t));
    EXPECT_FLOAT_EQ(t.x, 3.0f);
    EXPECT_FLOAT_EQ(t.y, -200.0f);
}

TEST(ScriptTokens, TextIsCutWithoutSplittingACharacter) {
    ScriptToken t;
    ASSERT_TRUE(kd_script_parse("text:fire", &t));
    EXPECT_EQ(t.kind, KD_TOK_TEXT);
    EXPECT_STREQ(t.text, "fire");
    // Forty ASCII letters are cut to 31 bytes. With one-byte characters, no letter can be split.
    std::string long_ascii = "text:" + std::string(40, 'a');
    ASSERT_TRUE(kd_script_parse(long_ascii.c_str(), &t));
    EXPECT_EQ(strlen(t.text), 31u);
    // Twenty two-byte letters: 31 bytes would end inside the sixteenth.
    std::string accents = "text:";
    for (int i = 0; i < 20; i++) accents += "\xc3\xa9";
    ASSERT_TRUE(kd_script_parse(accents.c_str(), &t));
    // Fifteen whole two-byte letters make 30 bytes, one short of the 31-byte cut.
    EXPECT_EQ(strlen(t.text), 30u);
}

TEST(ScriptTokens, UnknownTokens) {
    // The cases cover case sensitivity ("F1" and "Up" fail though "Q" passes), "f11" (refused
    // though f10 and f12 are known), bad or missing numbers, trailing junk, and names that only
    // begin like a known token ("hold2", "dumps"). The empty string is also refused.
    for (const char *bad : {"click:nan,5", "click:5,nan", "click:inf,2", "click:-inf,2", "click:5", "click:5,5x",
                            "click:,5", "click:5,-", "move:infinity,1", "wait:-3", "wait:nan", "wait:1.5",
                            "wait:", "wait:+4", "wait:99999999999", "frames:-1", "frames:", "frames:2.5",
                            "frames:inf", "f11", "F1", "ctrl+", "ctrl+ab", "ctrl+f11", "meta+a", "Up", "ab",
                            "hold2", "dumps", ""}) {
        ScriptToken t;
        EXPECT_FALSE(kd_script_parse(bad, &t)) << "'" << bad << "'";
    }
}

// ---------------------------------------------------------------- the driver's clock

class ShotDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        // The offscreen driver lets SDL run with no display. SDL, then video, then the UI are
        // started in that order, and `TearDown` stops them in reverse.
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        VideoSettings vs = {true, false, false, true, true};
        ASSERT_TRUE(kd_video_start(&vs)) << SDL_GetError();
        // `App` is zeroed before `kd_ui_start` sees it, so no field holds stale memory.
        memset(&app, 0, sizeof app);
        kd_ui_start(&app);
        dir = temp_dir();
    }
    void TearDown() override {
        kd_ui_stop();
        kd_video_stop();
        SDL_Quit();
    }
    // `path` is a member, so the pointer kept in `o.shot` stays valid through the whole run. Every
    // call writes the same s.bmp and returns `kd_shot_run`'s exit code: 0 when the image was
    // written, 1 after a bad token.
    int shot(const char *script, int w = 1280, int h = 720) {
        LaunchOptions o;
        memset(&o, 0, sizeof o);
        path = dir + "/s.bmp";
        o.shot = path.c_str();
        o.script = script;
        o.width = w;
        o.height = h;
        return kd_shot_run(&app, &o);
    }
    App app;
    std::string dir, path;
};

// Worked sums: "wait:500 hold" is 1000+500+16+16+120 = 1652, the same total as "hold  wait:500",
// since the order of tokens moves the wait but not the sum. "frames:3" is 1000+420+16+1000 = 2436.
// An empty or blank script ends at 2000, as no script does.
TEST_F(ShotDriver, ClockAdvancesByTheScript) {
    struct {
        const char *script;
        uint32_t clock;
    } cases[] = {
        {nullptr, 2000},
        {"", 2000},
        {"   ", 2000},
        {"wait:500 hold", 1000 + 500 + 16 + 16 + 120},
        {"hold  wait:500", 1000 + 16 + 500 + 16 + 120},
        {"frames:3", 1000 + 3 * 140 + 16 + 1000},
        {"up down", 1000 + 16 + 16 + 1000},
    };
    // `app` is not cleared between cases, so each absolute clock value holds only if a run starts
    // its clock from its own beginning. Every run also marks the app headless.
    for (auto &c : cases) {
        ASSERT_EQ(shot(c.script), 0) << (c.script ? c.script : "(none)");
        EXPECT_EQ(app.clock_ms, c.clock) << (c.script ? c.script : "(none)");
        EXPECT_TRUE(app.headless);
    }
}

TEST_F(ShotDriver, ClicksArriveInCanvasUnits) {
    // 1920 x 1200: scale 1.5 with 60-pixel bars above and below.
    ASSERT_EQ(shot("move:960,660", 1920, 1200), 0);
    EXPECT_NEAR(kd_ui_state()->in.px, 640.0f, 0.01f);
    EXPECT_NEAR(kd_ui_state()->in.py, 400.0f, 0.01f);
    ASSERT_EQ(shot("click:0,60", 1920, 1200), 0);
    EXPECT_NEAR(kd_ui_state()->in.px, 0.0f, 0.01f);
    EXPECT_NEAR(kd_ui_state()->in.py, 0.0f, 0.01f);
    // Left of and above the window: a press outside the canvas, which nothing takes.
    ASSERT_EQ(shot("click:-30,15 rclick:-1,-1", 1920, 1200), 0);
    // Only the last event is checked: rclick at (-1,-1) gives x = -1/1.5 and y = (-1-60)/1.5 =
    // -61/1.5. The screen stays at 0, so neither press opened anything.
    EXPECT_NEAR(kd_ui_state()->in.px, -1 / 1.5f, 0.01f);
    EXPECT_NEAR(kd_ui_state()->in.py, -61 / 1.5f, 0.01f);
    EXPECT_EQ(kd_ui_screen(), 0);
}

TEST_F(ShotDriver, BadTokensStopTheRunBeforeAnythingIsWritten) {
    // A bad token anywhere in the script stops the run before it starts, even when good tokens
    // come before it.
    EXPECT_EQ(shot("up wait:-3 down"), 1);
    EXPECT_FALSE(exists(path));
    // "text:" plus 58 letters is 63 characters and is accepted; one more letter (64) is refused.
    // The file is removed in between so the last check sees only that run's output.
    std::string tok63 = "text:" + std::string(58, 'x');
    EXPECT_EQ(shot(tok63.c_str()), 0);
    EXPECT_TRUE(exists(path));
    remove(path.c_str());
    std::string tok64 = "text:" + std::string(59, 'x');
    EXPECT_EQ(shot(tok64.c_str()), 1);
    EXPECT_FALSE(exists(path));
}

// ---------------------------------------------------------------- the real program

struct Shot {
    RunResult run;
    Bmp image;
    // Set only when the file could be read back as an image. `image` is meaningful only then.
    bool decoded;
};

// The program is run with `--shot` and the file first, then any extra arguments. The image is
// loaded whatever the exit code, and the reason for a failed load is dropped.
Shot run_shot(const std::string &file, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--shot", file};
    args.insert(args.end(), extra.begin(), extra.end());
    Shot s;
    s.run = kd_run_game(args);
    std::string why;
    s.decoded = kd_bmp_load(file, &s.image, &why);
    return s;
}

// Text present: enough bright pixels in the canvas rectangle (in canvas
// units); the panels under the HUD's text are dark.
int ink(const Bmp &b, float scale, int oy, int x0, int y0, int x1, int y1) {
    // Canvas coordinates are multiplied by `scale`, and the bar height `oy` is added to rows only,
    // since bars lie above and below. A pixel counts as ink when its channels sum above 330. For
    // example, at scale 1.5 the clock box spans x 1569 to 1860.
    int n = 0;
    for (int y = oy + (int)(y0 * scale); y < oy + (int)(y1 * scale); y++)
        for (int x = (int)(x0 * scale); x < (int)(x1 * scale); x++) {
            Rgb p = b.at(x, y);
            if (p.r + p.g + p.b > 330) n++;
        }
    return n;
}

// Where the HUD writes: the day and time in the clock box, the newest line of
// the message log.
const int clock_text[4] = {1046, 6, 1240, 30};
// Each rectangle is x0, y0, x1, y1 in 1280x720 canvas units, with the far edges excluded.
const int log_text[4] = {14, 686, 600, 716};

TEST(ShotProcess, WritesTheCanvasLetterboxedAtEverySize) {
    std::string dir = temp_dir();
    struct {
        const char *size;
        int w, h;
        float scale;
        int bar;  // black rows above and below
    } cases[] = {
        {nullptr, 1280, 720, 1.0f, 0},
        {"1920x1200", 1920, 1200, 1.5f, 60},
        {"1920x1080", 1920, 1080, 1.5f, 0},
        {"640x480", 640, 480, 0.5f, 60},
    };
    for (auto &c : cases) {
        // Each case writes the same file and removes it at the end, so a case whose run writes
        // nothing fails to decode rather than reading the last case's image.
        std::string file = dir + "/shot.bmp";
        std::vector<std::string> extra;
        if (c.size) extra = {"--size", c.size};
        Shot s = run_shot(file, extra);
        SCOPED_TRACE(c.size ? c.size : "default");
        ASSERT_EQ(s.run.code, 0);
        EXPECT_EQ(s.run.out, "wrote " + file + " (" + std::to_string(c.w) + "x" + std::to_string(c.h) +
                                 ", fonts: system)\n");
        ASSERT_TRUE(s.decoded);
        ASSERT_EQ(s.image.w, c.w);
        ASSERT_EQ(s.image.h, c.h);
        const Bmp &b = s.image;
        if (c.bar) {
            // `kd_bmp_count_other` must find no pixel that differs from black in either bar.
            EXPECT_EQ(kd_bmp_count_other(b, 0, 0, c.w, c.bar, black), 0);
            EXPECT_EQ(kd_bmp_count_other(b, 0, c.h - c.bar, c.w, c.h, black), 0);
            // The first and last rows of the canvas itself are not black.
            EXPECT_FALSE(b.at(c.w / 2, c.bar) == black);
            EXPECT_FALSE(b.at(c.w / 2, c.h - c.bar - 1) == black);
        }
        // The member card reaches the lower right corner; the clock and the
        // message log are drawn as text.
        EXPECT_FALSE(b.at(c.w - 2, c.h - c.bar - 2) == black);
        EXPECT_FALSE(b.at(c.w - 2, c.h - c.bar - 2) == canvas);
        // The ink thresholds scale with area: 100 pixels at scale 1 becomes 225 at 1.5 and 25 at
        // 0.5.
        EXPECT_GT(ink(b, c.scale, c.bar, clock_text[0], clock_text[1], clock_text[2], clock_text[3]),
                  100 * c.scale * c.scale);
        EXPECT_GT(ink(b, c.scale, c.bar, log_text[0], log_text[1], log_text[2], log_text[3]), 300 * c.scale * c.scale);
        remove(file.c_str());
    }
}

TEST(ShotProcess, BuiltInFontWhenAskedForNone) {
    std::string file = temp_dir() + "/plain.bmp";
    // `--no-fonts` switches the report to "built-in bitmap" and must still draw a readable log
    // line.
    Shot s = run_shot(file, {"--no-fonts"});
    ASSERT_EQ(s.run.code, 0);
    EXPECT_EQ(s.run.out, "wrote " + file + " (1280x720, fonts: built-in bitmap)\n");
    ASSERT_TRUE(s.decoded);
    EXPECT_GT(ink(s.image, 1, 0, log_text[0], log_text[1], log_text[2], log_text[3]), 300);
    // The system fonts draw the same log line differently.
    Shot sys = run_shot(temp_dir() + "/sys.bmp", {});
    ASSERT_TRUE(sys.decoded);
    // Both images are compared at 1280x720 within the log rectangle, 586x30 = 17580 pixels, of
    // which more than 1000 must differ.
    int differ = 0;
    for (int y = log_text[1]; y < log_text[3]; y++)
        for (int x = log_text[0]; x < log_text[2]; x++)
            if (!(s.image.at(x, y) == sys.image.at(x, y))) differ++;
    EXPECT_GT(differ, 1000);
}

TEST(ShotProcess, ScriptErrorsAreOneLineAndExitOne) {
    std::string dir = temp_dir();
    struct {
        std::string script;
        std::string message;
    } cases[] = {
        {"click:nan,5", "script: unknown token 'click:nan,5'\n"},
        {"up wait:-3", "script: unknown token 'wait:-3'\n"},
        {"f11", "script: unknown token 'f11'\n"},
        {"text:" + std::string(59, 'a'), "script: token too long\n"},
    };
    for (auto &c : cases) {
        std::string file = dir + "/err.bmp";
        // Each case must print exactly the one error line, exit with 1, and leave no file. An
        // overlong token is reported without being echoed.
        RunResult r = kd_run_game({"--shot", file, "--script", c.script}, true);
        EXPECT_EQ(r.code, 1) << c.script;
        EXPECT_EQ(r.out, c.message) << c.script;
        EXPECT_FALSE(exists(file)) << c.script;
    }
    RunResult r = kd_run_game({"--shot", dir + "/no/such/folder/x.bmp"}, true);
    EXPECT_EQ(r.code, 1);
    // `rfind` at position 0 tests for a prefix: the message names the path, and the system's
    // reason follows the colon. The newline count shows it is a single line.
    EXPECT_EQ(r.out.rfind("could not write " + dir + "/no/such/folder/x.bmp: ", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

TEST(ShotProcess, DumpPrintsTheStateLines) {
    std::string file = temp_dir() + "/dump.bmp";
    RunResult r = kd_run_game({"--shot", file, "--time", "06:30", "--at", "0:100,100", "--script", "dump"});
    ASSERT_EQ(r.code, 0) << r.out;
    // In these shapes, {d} is one digit, {n} a number without a sign, {i} a number that may be
    // negative, and {*} any non-empty text. The fixed parts must match the `--time` and `--at`
    // options given.
    const char *head = "-- turn {n}  day 1 06:30  map 0  pos 100,100  hp {n}  combat 0  screen 0";
    const char *near = "   near: {*} at {n},{n} (screen {i},{i}) att {d} hp {i}";
    std::vector<std::string> lines;
    size_t start = 0;
    // The output is split at each newline. Text after the last newline, if any, is not kept.
    for (size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(r.out.substr(start, nl - start));
    // The header, at least one log line and the closing "wrote" line make three.
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_TRUE(kd_shape_match(lines[0], head)) << lines[0];
    EXPECT_EQ(lines.back(), "wrote " + file + " (1280x720, fonts: system)");
    int log_lines = 0;
    // Every line between the header and the last line is indented three spaces. All "near" lines
    // come before the first log line, and there are from 1 to 8 log lines.
    for (size_t i = 1; i + 1 < lines.size(); i++) {
        ASSERT_EQ(lines[i].rfind("   ", 0), 0u) << lines[i];
        if (lines[i].rfind("   near: ", 0) == 0) {
            EXPECT_EQ(log_lines, 0) << "beings come before the log lines";
            EXPECT_TRUE(kd_shape_match(lines[i], near)) << lines[i];
        } else {
            log_lines++;
        }
    }
    EXPECT_GE(log_lines, 1);
    EXPECT_LE(log_lines, 8);
}

TEST(ShotProcess, DumpPlacesBeingsOnTheScreen) {
    // The leader stands in the middle of the 960 x 576 world view; at 1920 x 1200
    // a tile is 96 pixels and the canvas starts 60 pixels down.
    std::string file = temp_dir() + "/near.bmp";
    RunResult r = kd_run_game({"--shot", file, "--size", "1920x1200", "--at", "0:100,100", "--script", "dump"});
    ASSERT_EQ(r.code, 0);
    int checked = 0;
    size_t start = 0;
    for (size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = r.out.substr(start, nl - start);
        size_t at = line.rfind(" at ");
        // `rfind` takes the last " at ", so a being whose name contains " at " still splits at its
        // coordinates. Lines that are not "near" lines are skipped.
        if (line.rfind("   near: ", 0) != 0 || at == std::string::npos) continue;
        int x = 0, y = 0, sx = 0, sy = 0;
        ASSERT_EQ(sscanf(line.c_str() + at, " at %d,%d (screen %d,%d)", &x, &y, &sx, &sy), 4) << line;
        // Worked: a being at 101,99 must be drawn at screen 720+96 = 816 across and 60+432-96 =
        // 396 down.
        EXPECT_EQ(sx, 720 + (x - 100) * 96) << line;
        EXPECT_EQ(sy, 60 + 432 + (y - 100) * 96) << line;
        checked++;
    }
    // At least one being must stand near the start spot, or the placement checks above would pass
    // vacuously.
    EXPECT_GT(checked, 0) << r.out;
}

}  // namespace

// The line shapes the checks above lean on: a shape that matched anything
// would let a broken dump through.
TEST(LineShapes, MatchOnlyTheirShape) {
    // The cases pin the shape rules: the whole line must match (a trailing space fails), {d} takes
    // one digit only ("att 12" fails), {n} refuses a minus that {i} accepts, and {*} and {n}
    // refuse empty text.
    struct Case {
        const char *line, *shape;
        bool match;
    } cases[] = {
        {"2026-12-16  07:30", "20{d}{d}-{d}{d}-{d}{d}  {d}{d}:{d}{d}", true},
        {"2026-12-16  7:30", "20{d}{d}-{d}{d}-{d}{d}  {d}{d}:{d}{d}", false},
        {"2026-12-16  07:30 ", "20{d}{d}-{d}{d}-{d}{d}  {d}{d}:{d}{d}", false},
        {"   near: the scrub-runner at 3,4 (screen -96,60) att 1 hp 7", "   near: {*} at {n},{n} (screen {i},{i}) att {d} hp {i}", true},
        {"   near:  at 3,4 (screen 1,2) att 1 hp 7", "   near: {*} at {n},{n} (screen {i},{i}) att {d} hp {i}", false},
        {"   near: x at 3,4 (screen 1,2) att 12 hp 7", "   near: {*} at {n},{n} (screen {i},{i}) att {d} hp {i}", false},
        {"   near: x at ,4 (screen 1,2) att 1 hp -7", "   near: {*} at {n},{n} (screen {i},{i}) att {d} hp {i}", false},
        {"hp 12", "hp {n}", true},
        {"hp -12", "hp {n}", false},
        {"hp -12", "hp {i}", true},
    };
    for (const Case &c : cases) EXPECT_EQ(kd_shape_match(c.line, c.shape), c.match) << c.line << " / " << c.shape;
}
