// The conversation script compiler: what a writer's file turns into, and how
// a mistake is reported with the file and the line.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include "kd_test_util.h"
#include "content/kd_talk_data.h"

namespace {

struct TalkFiles : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/kd_talkc_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { (void)system(("rm -rf " + kd_shell_quote(dir)).c_str()); }
    std::string write(const std::string &name, const std::string &text) {
        std::string p = dir + "/" + name;
        std::ofstream(p) << text;
        return p;
    }
    RunResult compile(const std::vector<std::string> &files) {
        std::vector<std::string> args{dir + "/out.cpp"};
        args.insert(args.end(), files.begin(), files.end());
        return kd_run_program(KD_TALKC_EXE, args, true);
    }
    std::string output() {
        std::stringstream s;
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
    EXPECT_NE(out.find("{KD_ACT_REPUTATION, (int16_t)(KD_P_STONEFOLK), (int16_t)(5), nullptr}"), std::string::npos);
    // Reveal packs the radius in the high byte of a.
    EXPECT_NE(out.find("{KD_ACT_REVEAL, (int16_t)(2078), (int16_t)(154), nullptr}"), std::string::npos);
    EXPECT_NE(out.find("{KD_ACT_GOTO, (int16_t)(0), (int16_t)(0), \"@ruins\"}"), std::string::npos);
    EXPECT_NE(out.find("\"You have none.\""), std::string::npos);
    // A misspelt name fails to compile at the script's own line.
    EXPECT_NE(out.find("#line 19 \"" + dir + "/elder.talk\"\n      {KD_ACT_TAKE"), std::string::npos);
    EXPECT_NE(out.find("const TalkScript kd_talk_elder = {\"elder\", talk_nodes_elder, 3};"), std::string::npos);
}

TEST_F(TalkFiles, MistakesStopTheBuildWithFileAndLine) {
    struct {
        const char *text;
        int line;
        const char *says;
    } cases[] = {
        {"script a\nname\n  if flg met\n  say x\n", 3, "unknown condition 'flg'"},
        {"script a\nname\n  do give torch\n  say x\n", 3, "expected 'do give NAME N'"},
        {"script a\nname\n  if quest main >> 2\n  say x\n", 3, "expected a comparison"},
        {"script a\nname\n  say x\n  do take amber 1\n", 2, "takes something but has no 'else' line"},
        {"script a\nname\n  say Sit by the {fire.\n", 2, "unclosed brace"},
        {"script a\nname\n  say the {averyveryverylongaskableword}\n", 2, "askable word too long or empty"},
        {"script a\nname\n  do end\n", 2, "has no text"},
        {"name\n  say x\n", 1, "the file starts with 'script KEY'"},
        {"script a\nname\n  shout x\n", 3, "unknown line 'shout'"},
        {"script a\nname\n  say he said \"no\"\n", 2, "no double quotes"},
        {"script a\nname\n  do reveal 300 1\n  say x\n", 3, "reveal: x 0..255"},
    };
    for (const auto &c : cases) {
        std::string path = write("bad.talk", c.text);
        RunResult r = compile({path});
        EXPECT_EQ(r.code, 1) << c.text;
        EXPECT_EQ(r.out.rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0u) << c.text << " gave: " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.text << " gave: " << r.out;
    }
}

TEST_F(TalkFiles, TwoScriptsWithOneKeyAreRefused) {
    RunResult r = compile({write("a.talk", "script same\nname\n  say a\n"), write("b.talk", "script same\nname\n  say b\n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("the script key 'same' is also used by"), std::string::npos) << r.out;
}

TEST(TalkTables, ScriptsAreFoundByKey) {
    EXPECT_EQ(kd_talk_script(nullptr), nullptr);
    EXPECT_EQ(kd_talk_script("nobody_at_all"), nullptr);
    for (int i = 0; i < kd_talk_script_count; i++) EXPECT_EQ(kd_talk_script(kd_talk_scripts[i]->key), kd_talk_scripts[i]);
}

}  // namespace
