// What the disk itself refuses, told in the player's terms: a full disk, a
// device that will not keep the bytes, a folder that is gone or cannot be
// made, a file that gives fewer bytes than it claims, a file time beyond the
// calendar; and a failed options write that leaves the old file whole and no
// stray temporary file behind.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "persist/kd_disk.h"
#include "persist/kd_options.h"
#include "persist/kd_save.h"
#include "rules/kd_newgame.h"

namespace {

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string read_all(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(DiskRefusals, EachNamesItsCause) {
    std::string dir = kd_test_temp_dir("reach_disk");
    int why = -1;
    // A folder taken away under the game.
    EXPECT_FALSE(kd_disk_write_synced((dir + "/gone/quick.kds").c_str(), "x", 1, &why));
    EXPECT_EQ(why, KD_DISK_W_NO_FOLDER);
#if defined(__linux__)
    // No room left: every write to this device says so.
    if (exists("/dev/full")) {
        why = -1;
        EXPECT_FALSE(kd_disk_write_synced("/dev/full", "abc", 3, &why));
        EXPECT_EQ(why, KD_DISK_W_FULL);
    }
    // A device that takes the bytes but cannot put them on a disk is no save.
    if (exists("/dev/null")) {
        why = -1;
        EXPECT_FALSE(kd_disk_write_synced("/dev/null", "abc", 3, &why));
        EXPECT_EQ(why, KD_DISK_W_OTHER);
    }
    // A folder that cannot be made where the system keeps its own.
    if (exists("/proc/self")) {
        EXPECT_EQ(kd_disk_folder_ready_for("/proc/kd_no_saves_here/deeper/quick.kds"), KD_DISK_W_NO_FOLDER);
    }
#endif
    kd_disk_remove_folder(dir.c_str());
}

#if defined(__linux__)
TEST(DiskRefusals, AFileShorterThanItClaimsIsNeverHalfRead) {
    // The kernel's settings files claim a page and give a line.
    const char *path = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat st;
    if (stat(path, &st) != 0 || st.st_size <= 0) GTEST_SKIP() << "no such settings file here";
    size_t len = 99;
    int why = -1;
    uint8_t *bytes = kd_disk_read(path, 1 << 20, &len, &why);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(why, KD_DISK_UNREADABLE);
    EXPECT_EQ(len, 0u);
    kd_disk_free(bytes);
}
#endif

// The limit is the largest file read, not the first refused.
TEST(DiskRefusals, AFileAtTheLimitIsReadOneByteMoreIsNot) {
    std::string dir = kd_test_temp_dir("reach_limit");
    std::string path = dir + "/quick.kds";
    ASSERT_TRUE(kd_disk_write_synced(path.c_str(), "0123456789", 10));
    struct Case {
        size_t max;
        int why;
    } const cases[] = {{11, KD_DISK_OK}, {10, KD_DISK_OK}, {9, KD_DISK_TOO_LARGE}};
    for (const Case &c : cases) {
        size_t len = 0;
        int why = -1;
        uint8_t *bytes = kd_disk_read(path.c_str(), c.max, &len, &why);
        EXPECT_EQ(why, c.why) << "limit " << c.max;
        EXPECT_EQ(len, c.why == KD_DISK_OK ? 10u : 0u) << "limit " << c.max;
        EXPECT_EQ(bytes != nullptr, c.why == KD_DISK_OK) << "limit " << c.max;
        kd_disk_free(bytes);
    }
    kd_disk_remove_folder(dir.c_str());
}

TEST(DiskRefusals, ATimeBeyondTheCalendarIsAQuestionMark) {
    char buf[40] = "unchanged";
    kd_disk_time_text(INT64_MAX, buf, sizeof buf);
    EXPECT_STREQ(buf, "?");
    // A time the calendar holds has the date first.
    kd_disk_time_text(86400 * (365 + 180), buf, sizeof buf);
    EXPECT_EQ(strlen(buf), strlen("1971-06-30  00:00"));
    EXPECT_EQ(std::string(buf).substr(0, 4), "1971");
}

// A save whose folder vanishes between the check and the write says the
// folder is missing.
TEST(DiskRefusals, ASaveWhoseFolderVanishesSaysSo) {
    std::string dir = kd_test_temp_dir("reach_save");
    Game *g = kd_game_new(11);
    ASSERT_NE(g, nullptr);
    char err[200] = "";
    kd_disk_fault(1, KD_FAULT_FAIL, ENOENT);
    EXPECT_FALSE(kd_save_write_file(g, (dir + "/quick.kds").c_str(), err, sizeof err));
    kd_disk_fault(0, 0, 0);
    EXPECT_STREQ(err, KD_SAVE_ERR_NO_FOLDER);
    EXPECT_FALSE(exists(dir + "/quick.kds.tmp"));
    kd_game_free(g);
    kd_disk_remove_folder(dir.c_str());
}

// Whichever step of writing the options fails, the old file stays as it was
// and the temporary file is gone.
TEST(DiskRefusals, AFailedOptionsWriteKeepsTheOldFile) {
    std::string dir = kd_test_temp_dir("reach_options");
    std::string quick = dir + "/quick.kds", file = dir + "/options.txt";
    KdOptions o = {false, 7, true, false, true};
    ASSERT_TRUE(kd_options_save(quick.c_str(), &o));
    std::string before = read_all(file);
    ASSERT_FALSE(before.empty());
    KdOptions changed = {true, 2, false, true, false};
    for (int step = 1; step <= 2; step++) {  // writing the new file, then renaming it
        kd_disk_fault(step, KD_FAULT_FAIL, EIO);
        EXPECT_FALSE(kd_options_save(quick.c_str(), &changed)) << "step " << step;
        kd_disk_fault(0, 0, 0);
        EXPECT_EQ(read_all(file), before) << "step " << step;
        EXPECT_FALSE(exists(file + ".tmp")) << "step " << step;
    }
    kd_disk_remove_folder(dir.c_str());
}

}  // namespace
