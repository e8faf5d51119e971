// The options file: where it lives, how each line is read (clamped numbers,
// words, Windows line ends, a run started muted), the five lines it is
// written as, the round trip through the disk, and the screen shot runs that
// must never touch it.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include "kd_fixtures.h"
#include "kd_test_util.h"
#include "persist/kd_disk.h"
#include "persist/kd_options.h"

namespace {

std::string read_all(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_all(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

KdOptions parsed(const std::string &text, bool muted = false) {
    KdOptions o = kd_options_defaults(muted);
    kd_options_parse(&o, text.data(), text.size());
    return o;
}

bool same(const KdOptions &a, const KdOptions &b) {
    return a.mute == b.mute && a.volume == b.volume && a.ambience == b.ambience && a.hints == b.hints &&
           a.tooltips == b.tooltips;
}

TEST(Options, ThePathIsTheSaveFolderWithOptionsTxt) {
    char buf[64];
    EXPECT_TRUE(kd_options_path("/home/a/saves/quick.kds", buf, sizeof buf));
    EXPECT_STREQ(buf, "/home/a/saves/options.txt");
    EXPECT_TRUE(kd_options_path("C:\\Users\\a\\quick.kds", buf, sizeof buf));
    EXPECT_STREQ(buf, "C:\\Users\\a\\options.txt");
    // No folder: no file.
    EXPECT_FALSE(kd_options_path("", buf, sizeof buf));
    EXPECT_FALSE(kd_options_path("quick.kds", buf, sizeof buf));
    EXPECT_FALSE(kd_options_path(nullptr, buf, sizeof buf));
    // A folder too long for the buffer is no path, rather than a cut one.
    EXPECT_FALSE(kd_options_path("/a/very/long/folder/name/that/does/not/fit/at/all/quick.kds", buf, 24));
    EXPECT_STREQ(buf, "");
}

TEST(Options, EachLineIsReadByTheFilesRules) {
    const KdOptions def = kd_options_defaults(false);
    struct {
        const char *text;
        KdOptions want;
    } cases[] = {
        // A lone volume of 15 is clamped; the rest keep their defaults.
        {"volume=15\n", {false, 10, true, true, true}},
        {"volume=-3\n", {false, 0, true, true, true}},
        // A number far past any integer saturates instead of overflowing.
        {"volume=99999999999999999999999\n", {false, 10, true, true, true}},
        {"volume=-99999999999999999999999\n", {false, 0, true, true, true}},
        // Leading blanks and a sign; reading stops at the first non-digit.
        {"volume=  +7x\n", {false, 7, true, true, true}},
        // A bare word is no setting; "yes" is no number, so it reads as 0.
        {"tooltips\n", def},
        {"tooltips=yes\n", {false, 4, true, true, false}},
        // Windows line ends, empty lines and a last line without an end.
        {"mute=1\r\nvolume=2\r\n\r\nambience=0\r\nhints=0\r\ntooltips=0", {true, 2, false, false, false}},
        // Keys are exact: another case or an unknown key changes nothing.
        {"Volume=9\nvolume =9\ncolour=3\n", def},
        // The first "=" splits; the value is what follows it.
        {"hints=0=1\n", {false, 4, true, false, true}},
        {"", def},
        {"\n\n\r\r", def},
    };
    for (auto &c : cases) {
        KdOptions o = parsed(c.text);
        EXPECT_TRUE(same(o, c.want)) << "\"" << c.text << "\" gave mute " << o.mute << " volume " << o.volume
                                     << " ambience " << o.ambience << " hints " << o.hints << " tooltips " << o.tooltips;
    }
}

TEST(Options, AFileSayingMuteZeroNeverUnmutesAMutedRun) {
    KdOptions o = parsed("mute=0\nvolume=6\n", true);
    EXPECT_TRUE(o.mute);
    EXPECT_EQ(o.volume, 6);
    // And what is then written says muted.
    char text[128];
    kd_options_format(&o, text, sizeof text);
    EXPECT_STREQ(text, "mute=1\nvolume=6\nambience=1\nhints=1\ntooltips=1\n");
    // A file can mute a run that was not started muted.
    EXPECT_TRUE(parsed("mute=2\n").mute);
}

TEST(Options, ALongLineOrBinaryGarbageIsPassedOver) {
    std::string text(5000, 'x');
    text += "=1\nvolume=3\n";
    text += std::string("\0\xff\xfe=\x01", 5);
    text += "\ntooltips=0\n";
    KdOptions o = parsed(text);
    EXPECT_EQ(o.volume, 3);
    EXPECT_FALSE(o.tooltips);
    EXPECT_TRUE(o.hints);
}

TEST(Options, WrittenInFiveLinesAndReadBackTheSame) {
    std::string dir = kd_test_temp_dir("options");
    std::string quick = dir + "/quick.kds", file = dir + "/options.txt";
    KdOptions o = {true, 7, false, true, false};
    ASSERT_TRUE(kd_options_save(quick.c_str(), &o));
    EXPECT_EQ(read_all(file), "mute=1\nvolume=7\nambience=0\nhints=1\ntooltips=0\n");
    // No temporary file is left beside it.
    int64_t t;
    EXPECT_FALSE(kd_disk_file_time((file + ".tmp").c_str(), &t));
    KdOptions back = kd_options_defaults(false);
    ASSERT_TRUE(kd_options_load(quick.c_str(), &back));
    EXPECT_TRUE(same(back, o));
    // Writing again replaces the file whole.
    o = {false, 0, true, false, true};
    ASSERT_TRUE(kd_options_save(quick.c_str(), &o));
    EXPECT_EQ(read_all(file), "mute=0\nvolume=0\nambience=1\nhints=0\ntooltips=1\n");
    // A missing file leaves the settings as they are.
    kd_disk_remove(file.c_str());
    KdOptions kept = {false, 9, false, false, false};
    EXPECT_FALSE(kd_options_load(quick.c_str(), &kept));
    EXPECT_TRUE(same(kept, (KdOptions{false, 9, false, false, false})));
    // Without a folder nothing is read or written.
    EXPECT_FALSE(kd_options_save("", &o));
    EXPECT_FALSE(kd_options_load("quick.kds", &kept));
    kd_disk_remove_folder(dir.c_str());
}

TEST(Options, AFolderThatCannotBeWrittenKeepsTheOldFile) {
    std::string dir = kd_test_temp_dir("options_ro");
    std::string quick = dir + "/quick.kds", file = dir + "/options.txt";
    write_all(file, "volume=2\n");
    ASSERT_TRUE(kd_disk_folder_writable(dir.c_str(), false));
    KdOptions o = {false, 8, true, true, true};
    bool wrote = kd_options_save(quick.c_str(), &o);
    kd_disk_folder_writable(dir.c_str(), true);
    // Running as the superuser may write anyway; then the new file is whole.
    if (wrote) EXPECT_EQ(read_all(file), "mute=0\nvolume=8\nambience=1\nhints=1\ntooltips=1\n");
    else EXPECT_EQ(read_all(file), "volume=2\n");
    kd_disk_remove_folder(dir.c_str());
}

TEST(Options, AScreenShotRunNeverTouchesTheFile) {
    std::string dir = kd_test_temp_dir("options_shot");
    std::string file = dir + "/options.txt";
    // Neither made where there is none...
    RunResult r = kd_run_game({"--shot", dir + "/a.bmp", "--save-dir", dir, "--script", "f9 right right ctrl+m"});
    EXPECT_EQ(r.code, 0) << r.out;
    int64_t t;
    EXPECT_FALSE(kd_disk_file_time(file.c_str(), &t));
    // ...nor changed where there is one.
    write_all(file, "volume=1\ntooltips=0\n");
    r = kd_run_game({"--shot", dir + "/b.bmp", "--save-dir", dir, "--script", "f9 right right ctrl+m"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(read_all(file), "volume=1\ntooltips=0\n");
    kd_disk_remove_folder(dir.c_str());
}

}  // namespace
