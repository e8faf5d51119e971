// The conversation script compiler: what a writer's file turns into, and how
// a mistake is reported with the file and the line.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include "kd_test_util.h"
#include "content/kd_talk_data.h"

namespace {

// A fixture that gives each test its own fresh directory under /tmp. Tests write script files into
// it, run the compiler with out.cpp in the same directory as the output, and read the generated
// source back from there.
struct TalkFiles : ::testing::Test {
    std::string dir;
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/kd_talkc_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // The directory path goes through kd_shell_quote before it reaches the shell, and the result
    // of system is ignored because a failed cleanup must not fail the test.
    void TearDown() override { (void)system(("rm -rf " + kd_shell_quote(dir)).c_str()); }
    std::string write(const std::string &name, const std::string &text) {
        std::string p = dir + "/" + name;
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete before its path is returned.
        std::ofstream(p) << text;
        return p;
    }
    RunResult compile(const std::vector<std::string> &files) {
        // The output path is always the first argument and every script file follows it, so
        // several files can be compiled into one out.cpp.
        std::vector<std::string> args{dir + "/out.cpp"};
        args.insert(args.end(), files.begin(), files.end());
        return kd_run_program(KD_TALKC_EXE, args, true);
    }
    std::string output() {
        std::stringstream s;
        // Reads the whole generated file. Each compile rewrites out.cpp, so the file has to be
        // read again after every run.
        s << std::ifstream(dir + "/out.cpp").rdbuf();
        return s.str();
    }
};

const char *elder =
    "# The keeper of the fire.\n"
    "script elder\n"
    "\n"
    "@greet\n"
    "  if not flag met_elder\n"
    "  say So the ground woke you too, runner. Sit by the {fire};\n"
    "  say the {stone} will not mend itself tonight.\n"
    "  do set met_elder\n"
    "\n"
    "stone|heartglass\n"
    "  say Split like a dropped gourd.\n"
    "  line Ask me again when I have stopped being angry about it.\n"
    "\n"
    "obsidian|glass\n"
    "  if quest placeholder = 1\n"
    "  if time night\n"
    "  say Black glass, and still sharp.\n"
    "  else You have none.\n"
    "  do take obsidian_chunk 1\n"
    "  do reputation stonefolk +5\n"
    "  do reveal 30 154 8\n"
    "  do goto @ruins\n";

// Compiles the sample and looks for exact fragments of the generated C++, so any change to the
// emitted spacing or casts changes these strings too.
TEST_F(TalkFiles, AScriptBecomesNodesWithConstantsTextsAndLineMarks) {
    RunResult r = compile({write("elder.talk", elder)});
    ASSERT_EQ(r.code, 0) << r.out;
    std::string out = output();
    // Say lines join with a space, a line line with a newline.
    EXPECT_NE(out.find("\"So the ground woke you too, runner. Sit by the {fire}; the {stone} will not mend itself tonight.\""),
              std::string::npos);
    EXPECT_NE(out.find("\"Split like a dropped gourd.\\nAsk me again when I have stopped being angry about it.\""),
              std::string::npos);
    EXPECT_NE(out.find("{KD_CND_NOT_FLAG, 0, (int16_t)(KD_F_MET_ELDER), (int16_t)(0)}"), std::string::npos);
    EXPECT_NE(out.find("{KD_CND_QUEST, 0, (int16_t)(KD_Q_PLACEHOLDER), (int16_t)(1)}"), std::string::npos);
    EXPECT_NE(out.find("{KD_CND_TIME_BLOCK, 0, (int16_t)(0), (int16_t)(3)}"), std::string::npos);
    EXPECT_NE(out.find("{KD_ACT_TAKE, (int16_t)(KD_I_OBSIDIAN_CHUNK), (int16_t)(1), nullptr}"), std::string::npos);
    // The '+5' written in the script comes out as a plain 5: a leading plus sign is accepted.
    EXPECT_NE(out.find("{KD_ACT_REPUTATION, (int16_t)(KD_P_STONEFOLK), (int16_t)(5), nullptr}"), std::string::npos);
    // Reveal packs the radius in the high byte of a.
    EXPECT_NE(out.find("{KD_ACT_REVEAL, (int16_t)(2078), (int16_t)(154), nullptr}"), std::string::npos);
    EXPECT_NE(out.find("{KD_ACT_GOTO, (int16_t)(0), (int16_t)(0), \"@ruins\"}"), std::string::npos);
    EXPECT_NE(out.find("\"You have none.\""), std::string::npos);
    // A misspelt name fails to compile at the script's own line.
    EXPECT_NE(out.find("#line 19 \"" + dir + "/elder.talk\"\n      {KD_ACT_TAKE"), std::string::npos);
    // The script's table entry holds its key, its node array and the node count, 3 for the three
    // nodes of the sample.
    EXPECT_NE(out.find("const TalkScript kd_talk_elder = {\"elder\", talk_nodes_elder, 3};"), std::string::npos);
}

// Runs the compiler on one file, killed after a while so that a compiler that
// hangs on its input fails the test instead of hanging it.
RunResult compile_bounded(const std::string &dir, const std::string &path) {
    // timeout sends SIGKILL after 30 seconds. A killed run does not exit with code 1, so a hang
    // fails the checks in the caller instead of blocking the test run.
    return kd_run_program("timeout", {"-s", "KILL", "30", KD_TALKC_EXE, dir + "/out.cpp", path}, true);
}

// Every way a script can be malformed stops the compiler itself with the file,
// the line and what is wrong: never a crash, a hang or a C++ error later.
TEST_F(TalkFiles, MistakesStopTheBuildWithFileAndLine) {
    // One malformed script, the line its message must name, and a substring the message must
    // contain.
    struct Case {
        std::string text;
        int line;
        const char *says;
    };
    const Case cases[] = {
        {"script a\nname\n  if flg met\n  say x\n", 3, "unknown condition 'flg'"},
        {"script a\nname\n  do give torch\n  say x\n", 3, "expected 'do give NAME N'"},
        {"script a\nname\n  if quest main >> 2\n  say x\n", 3, "expected a comparison"},
        {"script a\nname\n  say x\n  do take amber 1\n", 2, "takes something but has no 'else' line"},
        {"script a\nname\n  say Sit by the {fire.\n", 3, "unclosed brace"},
        {"script a\nname\n  say Sit by the {fire {stone}.\n", 3, "unclosed brace"},
        {"script a\nname\n  say the {averyveryverylongaskableword}\n", 3, "askable word too long or empty"},
        {"script a\nname\n  say the {} here\n", 3, "askable word too long or empty"},
        {"script a\nname\n  say the {a|b|c} here\n", 3, "more than one '|'"},
        {"script a\nname\n  do end\n", 2, "has no text"},
        {"name\n  say x\n", 1, "the file starts with 'script KEY'"},
        {"", 1, "the file starts with 'script KEY'"},
        {"# only a comment\n\n", 1, "the file starts with 'script KEY'"},
        {"script a\n", 1, "the script has no nodes"},
        {"script a\nscript a\n", 2, "a second 'script' line"},
        {"script a\nname\n  shout x\n", 3, "unknown line 'shout'"},
        {"script a\n  say x\n", 2, "an indented line before the first node"},
        {"script a\nname\n  say he said \"no\"\n", 3, "no double quotes"},
        {"script a\nname\n  say one\n  else two \"three\"\n  do take amber 1\n", 4, "no double quotes"},
        {"script a\nname\n  do reveal 300 1\n  say x\n", 3, "reveal: x 0..255"},
        {"script a\nname\n\tsay x\n", 3, "use spaces, not tabs"},
        // A keyword followed by nothing but blanks.
        {"script a\nname\n  say   \n", 3, "'say' with no text"},
        {"script a\nname\n  say x\n  line \n", 4, "'line' with no text"},
        {"script a\nname\n  say x\n  else \n", 4, "'else' with no text"},
        {"script a\nname\n  if \n  say x\n", 3, "empty condition"},
        {"script a\nname\n  do \n  say x\n", 3, "empty action"},
        {"script a\nname\n  hidden \n  say x\n", 3, "expected 'hidden FLAG'"},
        {"script a\nname\n  if not  \n  say x\n", 3, "empty condition"},
        // One node waits for one flag.
        {"script a\nname\n  hidden met_elder\n  hidden met_ibbe\n  say x\n", 4, "a second 'hidden' line"},
        // The key is the file's name.
        {"script b\nname\n  say x\n", 1, "the script key 'b' is not the file's name"},
        {"script a b\nname\n  say x\n", 1, "a script key is letters, digits and _"},
        // Numbers that do not fit the table's fields.
        {"script a\nname\n  do xp 40000\n  say x\n", 3, "the experience 0..32767, found '40000'"},
        {"script a\nname\n  do xp -5\n  say x\n", 3, "the experience 0..32767"},
        {"script a\nname\n  do reveal 1 70000\n  say x\n", 3, "reveal: x 0..255, y 0..255"},
        {"script a\nname\n  do reveal 1 2 99999999999999999999999\n  say x\n", 3, "reveal: x 0..255"},
        {"script a\nname\n  do counter keys 32768\n  say x\n", 3, "-32768..32767, found '32768'"},
        {"script a\nname\n  do reputation vesh -99999999999999999999\n  say x\n", 3, "-32768..32767"},
        {"script a\nname\n  do give torch 0\n  say x\n", 3, "the amount 1..32767, found '0'"},
        {"script a\nname\n  do quest main 300\n  say x\n", 3, "the stage 0..255"},
        {"script a\nname\n  if has torch 70000\n  say x\n", 3, "the count 1..32767"},
        {"script a\nname\n  if level > 65536\n  say x\n", 3, "-32768..32767"},
        {"script a\nname\n  do set 1024\n  say x\n", 3, "a flag number 1..1023"},
        {"script a\nname\n  hidden 0\n  say x\n", 3, "a flag number 1..1023"},
        {"script a\nname\n  do give 40000 1\n  say x\n", 3, "an item number 1..32767"},
        {"script a\nname\n  do xp 4-2\n  say x\n", 3, "expected a number"},
        // Words that would be written raw into the generated source.
        {"script a\nname\n  do goto @x\"y\n  say x\n", 3, "'do goto' names one key"},
        {"script a\nname\n  do goto @x\\\n  say x\n", 3, "'do goto' names one key"},
        {"script a\nname\n  do goto a|b\n  say x\n", 3, "'do goto' names one key"},
        {"script a\nname\n  do goto @\n  say x\n", 3, "'do goto' names one key"},
        {"script a\nname|\n  say x\n", 2, "an empty key"},
        {"script a\nname||job\n  say x\n", 2, "an empty key"},
        {"script a\nna@me\n  say x\n", 2, "'@' only starts an internal key"},
        {"script a\nna\"me\n  say x\n", 2, "a node starts with its keys at the left margin"},
        // Bytes that are not text.
        {std::string("script a\nname\n  say x\0y\n", 24), 3, "a control byte 0x00"},
        {"script a\nname\n  say x\x01y\n", 3, "a control byte 0x01"},
        {"script a\nname\n  say x\x7fy\n", 3, "a control byte 0x7f"},
        {"script a\nname\n  say x\ry\n", 3, "a carriage return inside a line"},
        {"script a\r\nname\r\n  say x\r\r\n", 3, "a carriage return inside a line"},
        {"script a\nname\n  say x\xff y\n", 3, "not UTF-8"},
        {"script a\nname\n  say x\xe2\x80 y\n", 3, "not UTF-8"},
        {"script a\nname\n  say x\xc0\xaf y\n", 3, "not UTF-8"},
        {"script a\nname\n  say x\xed\xa0\x80 y\n", 3, "not UTF-8"},
        {"script a\n# \x01\nname\n  say x\n", 2, "a control byte 0x01"},
        // Braces that do not pair.
        {"script a\nname\n  say the {a}} here\n", 3, "a closing brace without an opening one"},
        {"script a\nname\n  say x }{a} y\n", 3, "a closing brace without an opening one"},
        {"script a\nname\n  say Sit by\n  say the {fire}}.\n", 4, "a closing brace without an opening one"},
        // A joined text too long for the reply is found at the line it grows too long.
        {"script a\nname\n" + [] {
             std::string t;
             for (int i = 0; i < 11; i++) t += "  say " + std::string(95, 'a') + "\n";
             return t;
         }(),
         13, "longer than 999 characters"},
    };
    // Every case writes over the same a.talk, so the file's name always matches the key 'a' unless
    // a case means to break that.
    for (const Case &c : cases) {
        std::string path = write("a.talk", c.text);
        RunResult r = compile_bounded(dir, path);
        // Code 1 means the compiler itself rejected the input. A crash, a kill from timeout or
        // success would give another code.
        EXPECT_EQ(r.code, 1) << c.text;
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with 'path:line: '.
        EXPECT_EQ(r.out.rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0u) << c.text << " gave: " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.text << " gave: " << r.out;
        // Exactly one newline means the first mistake is reported alone, with no further messages
        // after it.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one line: " << r.out;
    }
}

// What is not a script file at all is refused at once, never read forever.
TEST_F(TalkFiles, WhatIsNotAFileIsRefusedWithoutHanging) {
    // Opening a FIFO for reading blocks until a writer appears, so the compiler must refuse it as
    // not a regular file without reading it.
    std::string fifo = dir + "/pipe.talk";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // 2 << 20 is 2 MiB of '#' on one comment line, so the file is refused by size before its text
    // is checked.
    std::string big = write("big.talk", "script big\nname\n  say x\n" + std::string(2 << 20, '#') + "\n");
    struct {
        std::string path;
        const char *says;
    } cases[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir, "not a regular file"},
        {dir + "/missing.talk", "cannot read the file"},
        {big, "larger than"},
        {write("a.txt", "script a\nname\n  say x\n"), "a script file is named KEY.talk"},
    };
    for (const auto &c : cases) {
        RunResult r = compile_bounded(dir, c.path);
        EXPECT_EQ(r.code, 1) << c.path << " gave: " << r.out;
        EXPECT_EQ(r.out.rfind(c.path + ":1: ", 0), 0u) << c.path << " gave: " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.path << " gave: " << r.out;
    }
}

// Blanks at the end of a line, Windows line ends and a byte-order mark are
// how editors save files, not mistakes: they change nothing.
TEST_F(TalkFiles, WhatEditorsAddChangesNothing) {
    // Covers trailing blanks, CRLF line ends, a UTF-8 byte-order mark and spaces around the key.
    // Leading zeros read as decimal: '010' is 10 and '+007' is 7. Multi-byte UTF-8 text such as an
    // en dash is copied through byte for byte.
    struct {
        std::string text;
        const char *wants;
    } cases[] = {
        {"script a\nname  \n  say Sit by the fire.   \n  say Go on.  \n", "{\"name\", \"Sit by the fire. Go on.\","},
        {"script a\r\nname\r\n  say Sit by the fire.\r\n  line Go on.\r\n",
         "{\"name\", \"Sit by the fire.\\nGo on.\","},
        {"\xEF\xBB\xBFscript a\nname\n  say Sit.\n", "{\"name\", \"Sit.\","},
        {"script   a  \nname\n  say Sit.\n", "{\"name\", \"Sit.\","},
        // A number is the number it reads as, never an octal one.
        {"script a\nname\n  say x\n  do xp 010\n", "{KD_ACT_XP, (int16_t)(0), (int16_t)(10), nullptr}"},
        {"script a\nname\n  say x\n  do counter keys +007\n",
         "{KD_ACT_COUNTER, (int16_t)(KD_K_KEYS), (int16_t)(7), nullptr}"},
        {"script a\nname\n  say The dash \xe2\x80\x93 and more.\n", "\"The dash \xe2\x80\x93 and more.\""},
    };
    for (const auto &c : cases) {
        RunResult r = compile_bounded(dir, write("a.talk", c.text));
        // ASSERT here stops the test at the first case that fails to compile, since its output
        // would be stale.
        ASSERT_EQ(r.code, 0) << c.text << " gave: " << r.out;
        EXPECT_NE(output().find(c.wants), std::string::npos) << c.text << "\n" << output();
    }
}

TEST_F(TalkFiles, TwoScriptsWithOneKeyAreRefused) {
    // A subdirectory lets both files be named same.talk, so each passes the key-equals-file-name
    // check and only the duplicate remains.
    ASSERT_EQ(mkdir((dir + "/b").c_str(), 0700), 0);
    RunResult r = compile({write("same.talk", "script same\nname\n  say a\n"),
                           write("b/same.talk", "script same\nname\n  say b\n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.rfind(dir + "/b/same.talk:1: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("the script key 'same' is also used by"), std::string::npos) << r.out;
}

// Checks the lookup over the compiled-in table. A null key and an unknown key both give nullptr,
// and each entry's own key returns that very entry.
TEST(TalkTables, ScriptsAreFoundByKey) {
    EXPECT_EQ(kd_talk_script(nullptr), nullptr);
    EXPECT_EQ(kd_talk_script("nobody_at_all"), nullptr);
    for (int i = 0; i < kd_talk_script_count; i++) EXPECT_EQ(kd_talk_script(kd_talk_scripts[i]->key), kd_talk_scripts[i]);
}

}  // namespace
