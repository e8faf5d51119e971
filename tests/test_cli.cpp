// The command line: parsing, the usage text, exit codes and which mode wins.
#include <gtest/gtest.h>
#include "app/kd_cli.h"
#include "kd_test_util.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pairs the parser's verdict with the options it filled. Tests can then check both, and
// ModePrecedence can hand kd_cli_mode the options of a failed parse.
struct Parsed {
    bool ok;
    LaunchOptions o;
};

// Builds an argv the way a process receives one and runs the real parser on it. keep is static, so
// the characters behind argv outlive the call. Each call overwrites keep, so it holds only the
// latest command line.
Parsed parse(std::vector<std::string> args) {
    std::vector<char *> argv;
    static std::vector<std::string> keep;
    keep = args;
    // Puts a program name in argv[0], as a process would have, so the test's own words start at
    // argv[1].
    keep.insert(keep.begin(), "ettermark");
    // Pointers are taken only after the insert, so a reallocation of keep cannot leave them
    // dangling. data() on a non-const string gives the writable char* that argv needs.
    for (auto &s : keep) argv.push_back(s.data());
    Parsed p;
    p.ok = kd_cli_parse((int)argv.size(), argv.data(), &p.o);
    return p;
}

// An empty command line must parse and give seed 1, a 1280x720 window, and play mode once the
// parse has succeeded.
TEST(Cli, DefaultsWithNoArguments) {
    Parsed p = parse({});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.o.seed, 1u);
    EXPECT_EQ(p.o.width, 1280);
    EXPECT_EQ(p.o.height, 720);
    EXPECT_EQ(kd_cli_mode(true, &p.o), KD_MODE_PLAY);
}

// Each line fails for one reason. It may be a flag with no value, a size with a part missing or
// out of bounds, or an unknown spelling. Flags are case-sensitive and need two dashes, so
// -selftest and --SELFTEST are both rejected.
TEST(Cli, BadCommandLinesFail) {
    const std::vector<std::vector<std::string>> bad = {
        {"--seed"},           {"--size", "300x200"}, {"--size", "1920"}, {"--size", "x720"},
        {"--bogus"},          {"-selftest"},         {"--SELFTEST"},     {"--shot"},
        {"--size", "8000x720"}, {"--size", "1280x4400"},
    };
    // args[0] labels the case that unexpectedly parsed.
    for (const auto &args : bad) EXPECT_FALSE(parse(args).ok) << args[0];
}

TEST(Cli, ValuesAndFlags) {
    // Every value flag and switch at once. Both --windowed and --fullscreen end up set, so the
    // parser does not treat them as exclusive.
    Parsed p = parse({"--seed", "77", "--size", "1920x1200", "--shot", "a.bmp", "--script", "wait:3 dump",
                      "--time", "06:30", "--at", "1:10,9", "--mute", "--software", "--no-fonts", "--windowed",
                      "--fullscreen", "--save-dir", "/tmp/x", "--sheet-page", "3", "--sheet-filter", "cr_"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.o.seed, 77u);
    EXPECT_EQ(p.o.width, 1920);
    EXPECT_EQ(p.o.height, 1200);
    EXPECT_STREQ(p.o.shot, "a.bmp");
    EXPECT_STREQ(p.o.script, "wait:3 dump");
    EXPECT_STREQ(p.o.time, "06:30");
    EXPECT_STREQ(p.o.at, "1:10,9");
    EXPECT_STREQ(p.o.save_dir, "/tmp/x");
    EXPECT_STREQ(p.o.sheet_filter, "cr_");
    EXPECT_EQ(p.o.sheet_page, 3);
    EXPECT_TRUE(p.o.mute && p.o.software && p.o.no_fonts && p.o.windowed && p.o.fullscreen);
    // --shot alone leaves sheet off. The second parse shows that --sheet sets sheet and also
    // stores its file in shot.
    EXPECT_FALSE(p.o.sheet);
    Parsed s = parse({"--sheet", "s.bmp"});
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(s.o.sheet);
    EXPECT_STREQ(s.o.shot, "s.bmp");
}

// Numbers read like strtol. Leading digits count and trailing junk is dropped ("12abc" is 12). No
// digits gives 0, and a leading sign is accepted. Overflow clamps, to 2147483647 for kd_cli_int
// and 4294967295 for kd_cli_u32. --seed reads the same way, so "42x" seeds 42.
TEST(Cli, NumbersReadLikeStrtol) {
    struct {
        const char *text;
        int value;
    } cases[] = {{"12abc", 12}, {"abc", 0}, {"", 0}, {"-5", -5}, {"+7", 7}, {"99999999999999", 2147483647}};
    for (auto &c : cases) EXPECT_EQ(kd_cli_int(c.text), c.value) << c.text;
    EXPECT_EQ(kd_cli_u32("4294967295"), 4294967295u);
    EXPECT_EQ(kd_cli_u32("99999999999999"), 4294967295u);
    EXPECT_EQ(kd_cli_u32("x1"), 0u);
    EXPECT_EQ(parse({"--seed", "42x"}).o.seed, 42u);
}

TEST(Cli, TimeAndPlace) {
    // Times are minutes after midnight: 06:30 is 6*60+30 = 390 and 23:59 is 1439. The hour must be
    // 0 to 23 and the minute 0 to 59, and both parts are required. Anything else gives -1.
    EXPECT_EQ(kd_cli_time("06:30"), 390);
    EXPECT_EQ(kd_cli_time("0:0"), 0);
    EXPECT_EQ(kd_cli_time("23:59"), 1439);
    for (const char *bad : {"24:00", "7", "12:60", "-1:00", ":30", "ab:cd"}) EXPECT_EQ(kd_cli_time(bad), -1) << bad;
    int m, x, y;
    // kd_cli_at reads map:x,y into its three outputs. It returns false when y is missing or the
    // map is not a number.
    EXPECT_TRUE(kd_cli_at("0:5,5", &m, &x, &y));
    EXPECT_EQ(m, 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    EXPECT_FALSE(kd_cli_at("0:5", &m, &x, &y));
    EXPECT_FALSE(kd_cli_at("a:1,2", &m, &x, &y));
}

// The table pins the order. Help beats everything. A positive soak count beats selftest, and a
// soak of 0 or less is ignored. Selftest beats mapshot, which beats shot. --sheet runs as a shot.
TEST(Cli, ModePrecedence) {
    struct {
        std::vector<std::string> args;
        KdRunMode mode;
    } cases[] = {
        {{"--help", "--soak", "5"}, KD_MODE_USAGE},
        {{"--soak", "5", "--selftest"}, KD_MODE_SOAK},
        {{"--soak", "0", "--selftest"}, KD_MODE_SELFTEST},
        {{"--selftest", "--mapshot", "m.bmp", "--shot", "s.bmp"}, KD_MODE_SELFTEST},
        {{"--mapshot", "m.bmp", "--shot", "s.bmp"}, KD_MODE_MAPSHOT},
        {{"--shot", "s.bmp"}, KD_MODE_SHOT},
        {{"--sheet", "s.bmp"}, KD_MODE_SHOT},
        {{"--soak", "-3"}, KD_MODE_PLAY},
    };
    for (auto &c : cases) {
        Parsed p = parse(c.args);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(kd_cli_mode(true, &p.o), c.mode) << c.args[0];
    }
    // A failed parse gives usage mode whatever the options hold.
    Parsed bad = parse({"--nope"});
    EXPECT_EQ(kd_cli_mode(bad.ok, &bad.o), KD_MODE_USAGE);
}

// The real program, as a process.
TEST(CliProcess, HelpPrintsUsageExactly) {
    // All three spellings of help print exactly the usage text and exit 0.
    for (const char *flag : {"--help", "-h", "/?"}) {
        RunResult r = kd_run_game({flag});
        EXPECT_EQ(r.code, 0) << flag;
        EXPECT_EQ(r.out, kd_usage_text) << flag;
    }
    // 15 is the length of the title line with its newline, so the usage text must open with that
    // line.
    EXPECT_EQ(std::string(kd_usage_text).substr(0, 15), "Ettermark Deep\n");
}

TEST(CliProcess, BadArgumentsExitTwoWithUsage) {
    // A command line that does not parse prints the same usage text as help but exits 2 instead of
    // 0.
    for (auto args : std::vector<std::vector<std::string>>{{"--seed"}, {"--size", "300x200"}, {"--what"}}) {
        RunResult r = kd_run_game(args);
        EXPECT_EQ(r.code, 2) << args[0];
        EXPECT_EQ(r.out, kd_usage_text);
    }
}

TEST(CliProcess, HelpWinsOverSoak) {
    // Checks at process level that --help wins even when it comes after --soak.
    RunResult r = kd_run_game({"--soak", "5", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kd_usage_text);
}

TEST(CliProcess, SoakZeroFallsThroughToSelftest) {
    // Exit 0 and the selftest verdict show that the run fell through to selftest.
    RunResult r = kd_run_game({"--soak", "0", "--selftest"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("SELFTEST PASSED"), std::string::npos);
    // No soak run: none of its progress or verdict lines.
    EXPECT_EQ(r.out.find("actions done"), std::string::npos);
    EXPECT_EQ(r.out.find("SOAK "), std::string::npos);
}

TEST(CliProcess, SelftestOutputShape) {
    // The searched substrings pin the report format: "ok" padded to six columns before each
    // check's name, then a count of checks and failures, then the verdict line.
    RunResult r = kd_run_game({"--selftest"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("ok    data tables are consistent\n"), std::string::npos);
    EXPECT_NE(r.out.find("ok    random numbers and noise\n"), std::string::npos);
    EXPECT_NE(r.out.find(" checks, 0 failed\nSELFTEST PASSED\n"), std::string::npos);
}

}  // namespace
