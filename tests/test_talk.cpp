// The conversation engine beyond what the self-test plays with the
// Fire-Keeper: key matching and said words, markup, the word list, goto
// chains, the rule of the first answering node, what each condition and
// action does, and the content rules a writer's mistake trips.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "kd_fixtures.h"
#include "kd_test_util.h"
#include <unistd.h>
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "content/kd_story_data.h"
#include "content/kd_talk_data.h"
#include "content/kd_world.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"
#include "skills/kd_skills.h"
#include "story/kd_quest.h"
#include "story/kd_story.h"
#include "story/kd_talk.h"
#include "verify/kd_datacheck.h"

namespace {

// The rows show the rule: keys are split at '|' and compared without regard to case. A word of
// four or more letters matches a key when the two share their first four letters ("GLASSY" finds
// "glass", "keepers" finds "keeper"). A shorter word or key must match whole ("jobs" misses "job",
// "obs" misses "obsidian"). A key starting with '@' matches only the same '@' word whole, so
// "@ruin" misses "@ruins". An empty word matches nothing, not even the empty key between "||".
TEST(TalkWords, KeysMatchByTheirFirstFourLettersOrWhole) {
    struct Row {
        const char *keys, *word;
        bool match;
    } rows[] = {
        {"fire", "FIRE", true},           {"obsidian|glass", "obsi", true}, {"obsidian|glass", "obs", false},
        {"obsidian|glass", "GLASSY", true}, {"keeper", "keep", true},       {"keeper", "keepers", true},
        {"tally", "tallyho", true},       {"job", "job", true},             {"job", "jobs", false},
        {"job", "jo", false},             {"job|keeper|tally", "Keep", true}, {"@greet", "@GREET", true},
        {"@greet", "greet", false},       {"greet", "@greet", false},       {"@ruins", "@ruin", false},
        {"name", "", false},              {"a||b", "", false},
    };
    // Each row reports its keys and word on failure, so a broken row can be told from the others
    // in one run.
    for (const Row &r : rows) EXPECT_EQ(kd_talk_key_match(r.keys, r.word), r.match) << r.keys << " / " << r.word;
}

// The rows expect kd_talk_word to skip leading blanks, lower-case the word, and drop a leading
// '@'. It stops at the first character that is not a letter, apostrophe or hyphen, so "42" and ""
// both give an empty word. The 26-letter row gives 23 letters, so the word is capped at 23 even
// when the buffer is larger.
TEST(TalkWords, ASaidWordIsItsFirstWordInLettersApostrophesAndHyphens) {
    struct Row {
        const char *said, *taken;
    } rows[] = {
        {"FIRE please", "fire"},
        {"   Fire!", "fire"},
        {"@greet", "greet"},
        {"o'neil-ka", "o'neil-ka"},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvw"},
        {"42", ""},
        {"", ""},
    };
    for (const Row &r : rows) {
        // 32 bytes is more than 23 letters plus the terminator, so the cut in the long row comes
        // from kd_talk_word itself, not from this buffer.
        char out[32];
        kd_talk_word(r.said, out, sizeof out);
        EXPECT_STREQ(out, r.taken) << r.said;
    }
}

// In "{shown|key}" the text shows the first part and the topic asked is the second. In "{word}"
// both parts are the same. The plain text is cut to the buffer, and kd_talk_next_mark steps
// through the marks one at a time.
TEST(TalkWords, MarkupShowsItsFirstPartAndAsksItsSecond) {
    char out[128];
    kd_talk_plain("Call me the {keeper|job}. Sit by the {fire}.", out, sizeof out);
    EXPECT_STREQ(out, "Call me the keeper. Sit by the fire.");
    // Eight bytes hold seven characters and the terminator: "Cut " plus "sho", and the closing
    // brace of the mark never arrives.
    kd_talk_plain("Cut {short}", out, 8);
    EXPECT_STREQ(out, "Cut sho");
    TalkMark m;
    // The return value points just past the mark's closing brace, so feeding it back in walks on
    // to the next mark.
    const char *p = kd_talk_next_mark("a {keeper|job} b", &m);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(m.usable);
    EXPECT_STREQ(m.shown, "keeper");
    EXPECT_STREQ(m.key, "job");
    // Only " b" is left after the first mark, so there is no second mark and the scan ends with
    // null.
    EXPECT_EQ(kd_talk_next_mark(p, &m), nullptr);
    // A shown part of 24 letters, an empty key, a key of 20: kept in the text, never asked.
    for (const char *bad : {"{abcdefghijklmnopqrstuvwx}", "{word|}", "{|key}", "{w|abcdefghijklmnopqrst}"}) {
        // A malformed but closed mark still returns non-null, so a caller walks past it and keeps
        // scanning instead of stopping at it.
        ASSERT_NE(kd_talk_next_mark(bad, &m), nullptr) << bad;
        EXPECT_FALSE(m.usable) << bad;
    }
    // An unclosed brace returns null, which ends the scan instead of producing a mark.
    EXPECT_EQ(kd_talk_next_mark("an {open brace", &m), nullptr);
}

// ------------------------------------------------------------ a talk with a made-up script

TalkNode node(const char *keys, const char *text) {
    // Zero-initialised, so the node has no conditions, no actions, no hidden flag and no else
    // text. The helper in the content test treats kind 0 as an empty action slot.
    TalkNode n = {};
    n.keys = keys;
    n.text = text;
    return n;
}

// Each test builds its own `nodes`, then calls open(), which starts a real talk with the
// Fire-Keeper and points it at a script made from those nodes.
struct TalkFixture : ::testing::Test {
    GamePtr g;
    Entity *hero = nullptr, *elder = nullptr;
    std::vector<TalkNode> nodes;
    TalkScript script = {};

    // The skills and story are installed before the game is made, as the game-building code
    // expects them in place. The watcher test at the end installs them again after clearing the
    // hooks.
    void SetUp() override {
        kd_skills_install();
        kd_story_install();
        g.reset(kd_game_new(8));
        ASSERT_TRUE(g);
        // 12 * 60 minutes fixes a daytime clock. The night condition in the condition table holds
        // only after it moves the clock to 23 * 60.
        g->minutes = 12 * 60;
        hero = kd_entity_get(g.get(), kd_game_hero(g.get()));
        elder = kd_entity_get(g.get(), kd_entity_find_npc(g.get(), KD_N_ELDER));
        ASSERT_TRUE(hero && elder);
        // The party stands one tile west of the Fire-Keeper, on her map, so kd_talk_begin in
        // open() is called from beside her.
        kd_move_party(g.get(), elder->map, kd_pos_x(elder->pos) - 1, kd_pos_y(elder->pos));
        // Only the made-up script answers: no common script behind it.
        elder->people = 0;
    }
    // Opens a talk with the Fire-Keeper and puts the made-up script in her mouth.
    void open() {
        // A real kd_talk_begin fills the talk state (speaker, partner, opening words) before the
        // script pointer is swapped. Without it, `g->talk` would not be active.
        ASSERT_TRUE(kd_talk_begin(g.get(), kd_entity_id(g.get(), hero), kd_entity_id(g.get(), elder)));
        // The script lives in the fixture and holds nodes.data(), so `nodes` must be complete
        // before open(). Growing the vector afterwards could move its storage. The long-reply test
        // pushes its last node before calling open() for this reason.
        script = TalkScript{"made_up", nodes.data(), (int)nodes.size()};
        g->talk.script = &script;
        // Her own greeting has spoken already: start the made-up talk afresh.
        g->talk.word_count = 3;
        g->talk.reply[0] = 0;
        // Clearing her heard words makes the journal count in the word-list test start from zero.
        g->heard[KD_N_ELDER] = HeardWords{};
    }
    // Returns a copy of the reply buffer, so the text outlives the next call.
    std::string say(const char *word) {
        kd_talk_say(g.get(), word);
        return g->talk.reply;
    }
    // Index 0 is the newest log line. An empty string stands in when the log is empty, so
    // comparisons never touch null.
    std::string last() const {
        const LogLine *l = kd_log_line(g.get(), 0);
        return l ? l->text : "";
    }
};

// Three nodes share the key "stone". The first waits on KD_F_KNOW_SKY, so at first the second
// answers and the third never does. Once the flag is set, the first wins, because the search stops
// at the first node whose conditions hold.
TEST_F(TalkFixture, TheFirstNodeWhoseConditionsHoldAnswersAndHiddenNodesWaitForTheirFlag) {
    TalkNode first = node("stone", "first");
    first.cond[0] = TalkCond{KD_CND_FLAG, 0, KD_F_KNOW_SKY, 0};
    TalkNode secret = node("river", "the river");
    secret.hidden_until = KD_F_KNOW_RIVER;
    nodes = {first, node("stone", "second"), node("stone", "third"), secret, node("@default", "what?")};
    open();
    EXPECT_EQ(say("stone"), "second");
    // The river node stays out of the search until KD_F_KNOW_RIVER is set, so "river" falls
    // through to the @default node.
    EXPECT_EQ(say("river"), "what?");
    kd_flag_set(g.get(), KD_F_KNOW_SKY, true);
    kd_flag_set(g.get(), KD_F_KNOW_RIVER, true);
    EXPECT_EQ(say("stone"), "first");
    EXPECT_EQ(say("river"), "the river");
}

// kd_talk_word turns both "42" and "   " into an empty word, yet the replies differ. kd_talk_say
// tells blank input (goodbye) apart from input that holds no letters (not understood).
TEST_F(TalkFixture, NothingSaidIsGoodbyeAndAWordWithoutLettersIsNotUnderstood) {
    nodes = {node("name", "a name")};
    open();
    EXPECT_EQ(say("42"), "I know nothing of that.");
    EXPECT_FALSE(g->talk.closing);
    // Only the blank input sets `closing`. The "42" reply above left it false.
    EXPECT_EQ(say("   "), "Farewell.");
    EXPECT_TRUE(g->talk.closing);
    // Still answered while closing; the panel only offers to close.
    EXPECT_EQ(say("name"), "a name");
}

// Each goto appends the target node's text to the same reply, joined by a newline.
TEST_F(TalkFixture, AGotoChainAppendsToOneReplyAndStopsAtDepthFour) {
    // The goto's target is the fourth field of TalkAction; the two numbers are unused here.
    auto link = [](const char *keys, const char *text, const char *to) {
        TalkNode n = node(keys, text);
        n.act[0] = TalkAction{KD_ACT_GOTO, 0, 0, to};
        return n;
    };
    nodes = {link("deep", "A", "@b"), link("@b", "B", "@c"), link("@c", "C", "@d"), link("@d", "D", "@e"),
             link("@e", "E", "@f"),   link("@f", "F", "@g"), link("lost", "L", "@nowhere")};
    open();
    // A answers, then four jumps add B, C, D and E. The fifth jump, to @f, is not taken, so F and
    // G never appear.
    EXPECT_EQ(say("deep"), "A\nB\nC\nD\nE");
    // @nowhere matches no node, so the jump adds nothing and the reply stays just "L", with no
    // error text.
    EXPECT_EQ(say("lost"), "L");
}

// Words are added once each, compared without case, in order of first sight, until
// KD_TALK_WORDS_MAX is reached. The journal's heard list is kept apart and goes on counting past
// that limit.
TEST_F(TalkFixture, AskableWordsAreKeptOnceEachAndNoMoreThanSixteen) {
    std::string many;
    // Builds "{wa} {wb} … {wt} ": twenty one-part marks whose key equals the shown word.
    for (int i = 0; i < 20; i++) many += "{w" + std::string(1, (char)('a' + i)) + "} ";
    nodes = {node("many", "Call me the {keeper|job}, or the {Keeper|JOB}, by the {fire}."), node("more", many.c_str())};
    open();
    // Three words stay on offer from the opening after open() cut the list back.
    ASSERT_EQ(g->talk.word_count, 3);
    say("many");
    // job was there from the start; fire is new.
    EXPECT_EQ(g->talk.word_count, 4);
    EXPECT_STREQ(g->talk.words[3].key, "fire");
    say("more");
    // Four words plus the first twelve of the twenty new ones fill the sixteen slots. Slot 15 is
    // the twelfth new word, "w" + ('a' + 11) = "wl", and the rest are dropped.
    EXPECT_EQ(g->talk.word_count, KD_TALK_WORDS_MAX);
    EXPECT_STREQ(g->talk.words[KD_TALK_WORDS_MAX - 1].key, "wl");
    // The journal keeps what she let fall, past the talk's sixteen.
    EXPECT_EQ(kd_heard_count(g.get(), KD_N_ELDER), 22);
}

// Two 990-letter texts chained by gotos overflow the reply, so it is cut to KD_TALK_REPLY_MAX - 1
// characters. The tail's {tail} still reaches the word list, which shows the words are collected
// from every node in the chain, whether or not its text fits.
TEST_F(TalkFixture, ALongReplyIsCutButItsWordsAreStillOffered) {
    std::string big(990, 'x');
    nodes = {node("big", big.c_str()), node("@tail", "end {tail}")};
    // The goto is put on the vector's copy of the node, not on a temporary, so the script sees it.
    nodes[0].act[0] = TalkAction{KD_ACT_GOTO, 0, 0, "@b1"};
    TalkNode b1 = node("@b1", big.c_str());
    b1.act[0] = TalkAction{KD_ACT_GOTO, 0, 0, "@tail"};
    // Pushed before open(), so the script's pointer to nodes.data() stays valid.
    nodes.push_back(b1);
    open();
    std::string r = say("big");
    EXPECT_EQ(r.size(), (size_t)KD_TALK_REPLY_MAX - 1);
    EXPECT_STREQ(g->talk.words[g->talk.word_count - 1].key, "tail");
}

// A take that cannot be paid stops the whole node. No action runs, including the flag set placed
// before the take. With no else text, the reply is the default refusal.
TEST_F(TalkFixture, ATakeThatCannotBeMetShowsOnlyTheElseTextAndDoesNothing) {
    TalkNode n = node("trade", "Thank you.");
    n.act[0] = TalkAction{KD_ACT_SET_FLAG, KD_F_DALU_EGG, 0, nullptr};
    n.act[1] = TalkAction{KD_ACT_TAKE, KD_I_AMBER, 6, nullptr};
    nodes = {n};
    open();
    // The runner carries five amber.
    EXPECT_EQ(say("trade"), "You do not have what I need.");
    // The flag set comes before the take in the action list yet did not happen, so every take is
    // checked before any action runs.
    EXPECT_FALSE(kd_flag(g.get(), KD_F_DALU_EGG));
    EXPECT_EQ(kd_party_count_item(g.get(), KD_I_AMBER), 5);
    // Five plus one makes the six the take asks for, so this time the whole node runs.
    kd_inv_add(hero, KD_I_AMBER, 1);
    EXPECT_EQ(say("trade"), "Thank you.");
    EXPECT_TRUE(kd_flag(g.get(), KD_F_DALU_EGG));
    EXPECT_EQ(kd_party_count_item(g.get(), KD_I_AMBER), 0);
    // The newest log line is the hand-over notice that the take wrote.
    EXPECT_EQ(last(), "You hand over: amber.");
}

// What "has" counts is what a take removes: worn things and a companion's
// pack as well as the speaker's own, so a topic never promises a gift it then
// cannot collect.
TEST_F(TalkFixture, ATakeRemovesWhatTheHasCountCounted) {
    // The else text here is shown only when the condition holds but the take fails. A failed
    // condition means the node does not answer at all, as the last reply shows.
    TalkNode n = node("tunic", "Thank you.");
    n.else_text = "You have none.";
    n.cond[0] = TalkCond{KD_CND_HAS_ITEM, 0, KD_I_HIDE_TUNIC, 2};
    n.act[0] = TalkAction{KD_ACT_TAKE, KD_I_HIDE_TUNIC, 2, nullptr};
    nodes = {n};
    open();
    // The Fire-Keeper joins so that her pack counts toward the party's holdings.
    ASSERT_TRUE(kd_party_add(g.get(), kd_entity_id(g.get(), elder)));
    // One worn by the runner, one in the Fire-Keeper's pack.
    ASSERT_EQ(hero->equip[KD_SLOT_BODY], KD_I_HIDE_TUNIC);
    ASSERT_EQ(kd_inv_count(hero, KD_I_HIDE_TUNIC), 0);
    kd_inv_add(elder, KD_I_HIDE_TUNIC, 1);
    // One tunic worn plus one in her pack is 2, which both the condition and the take ask for.
    ASSERT_EQ(kd_party_count_item(g.get(), KD_I_HIDE_TUNIC), 2);
    EXPECT_EQ(say("tunic"), "Thank you.");
    EXPECT_EQ(kd_party_count_item(g.get(), KD_I_HIDE_TUNIC), 0);
    // The take emptied the runner's body slot, so worn things are removed as well as counted.
    EXPECT_EQ(hero->equip[KD_SLOT_BODY], 0);
    // With no tunics the condition fails and the node does not answer. Its else text is skipped,
    // and with no other node the default line is given.
    EXPECT_EQ(say("tunic"), "I know nothing of that.");
}

// A teacher asks whether the one being taught knows the rite, not whether
// someone walking behind them does.
TEST_F(TalkFixture, KnowingARiteIsAskedOfTheSpeakerAlone) {
    // The "known" node comes first, so once the speaker knows the rite it answers before the
    // lesson.
    TalkNode known = node("mend", "You know it already.");
    known.cond[0] = TalkCond{KD_CND_KNOWS_RITE, 0, KD_RITE_MEND, 0};
    TalkNode lesson = node("mend", "Listen.");
    lesson.act[0] = TalkAction{KD_ACT_TEACH_RITE, KD_RITE_MEND, 0, nullptr};
    nodes = {known, lesson};
    open();
    // Both are made callers, so the only difference between them is who knows the rite. The
    // Fire-Keeper knowing it in the party does not stop the lesson.
    hero->flags |= KD_EF_CALLER;
    ASSERT_TRUE(kd_party_add(g.get(), kd_entity_id(g.get(), elder)));
    elder->flags |= KD_EF_CALLER;
    elder->rites |= KD_RITE_BIT(KD_RITE_MEND);
    EXPECT_EQ(say("mend"), "Listen.");
    EXPECT_TRUE(hero->rites & KD_RITE_BIT(KD_RITE_MEND));
    // The lesson gave the speaker the rite, so the first node now holds and answers.
    EXPECT_EQ(say("mend"), "You know it already.");
}

// Each row builds a fresh game, checks that the condition fails there, applies its change and
// checks that it holds. The rows cover every condition kind, plus one unknown kind that never
// holds.
TEST_F(TalkFixture, EachConditionReadsTheGame) {
    struct Row {
        const char *what;
        TalkCond cond;
        std::function<void(Game *)> make_true;
    };
    Game *gp = g.get();
    std::vector<Row> rows = {
        {"flag", {KD_CND_FLAG, 0, KD_F_KNOW_ROOT, 0}, [](Game *x) { kd_flag_set(x, KD_F_KNOW_ROOT, true); }},
        {"quest", {KD_CND_QUEST, KD_OP_GE, KD_Q_MAIN, 2}, [](Game *x) { kd_quest_set(x, KD_Q_MAIN, 2); }},
        {"counter", {KD_CND_COUNTER, KD_OP_GT, KD_K_KEYS, 1}, [](Game *x) { kd_counter_add(x, KD_K_KEYS, 2); }},
        {"has", {KD_CND_HAS_ITEM, 0, KD_I_AMBER, 7}, [](Game *x) { kd_inv_add(kd_game_leader(x), KD_I_AMBER, 2); }},
        {"reputation", {KD_CND_REPUTATION, KD_OP_LT, KD_P_VESH, -5},
         [](Game *x) { kd_reputation_add(x, KD_P_VESH, -6); }},
        {"level", {KD_CND_LEVEL, KD_OP_EQ, 0, 3}, [](Game *x) { kd_game_leader(x)->level = 3; }},
        {"in party", {KD_CND_IN_PARTY, 0, KD_N_ELDER, 0},
         [](Game *x) { kd_party_add(x, kd_entity_find_npc(x, KD_N_ELDER)); }},
        {"party size", {KD_CND_PARTY_SIZE, KD_OP_NE, 0, 1},
         [](Game *x) { kd_party_add(x, kd_entity_find_npc(x, KD_N_ELDER)); }},
        {"caller", {KD_CND_CALLER, 0, 0, 0}, [](Game *x) { kd_game_leader(x)->flags |= KD_EF_CALLER; }},
        {"night", {KD_CND_TIME_BLOCK, 0, 0, 3}, [](Game *x) { x->minutes = 23 * 60; }},
        {"rite", {KD_CND_KNOWS_RITE, 0, KD_RITE_LULL, 0},
         [](Game *x) { kd_game_leader(x)->rites |= KD_RITE_BIT(KD_RITE_LULL); }},
        {"recipe", {KD_CND_KNOWS_RECIPE, 0, KD_RC_RAFT, 0}, [](Game *x) { kd_recipe_learn(x, KD_RC_RAFT); }},
        {"unknown kind", {15, 0, 0, 0}, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh game per row keeps one row's change from making a later row's condition hold
        // early.
        GamePtr fresh(kd_game_new(8));
        ASSERT_TRUE(fresh);
        fresh->minutes = 12 * 60;
        TalkNode n = node("ask", "yes");
        n.cond[0] = r.cond;
        // kd_talk_find needs only the script and the speaker, so no talk is begun in the fresh
        // game.
        TalkScript s = {"made_up", &n, 1};
        fresh->talk.script = &s;
        // Conditions that read the speaker, such as knowing a rite, need the hero here.
        fresh->talk.speaker = kd_game_hero(fresh.get());
        EXPECT_EQ(kd_talk_find(fresh.get(), "ask"), nullptr);
        // Only the unknown-kind row has no change, and it only checks that the condition never
        // holds.
        if (!r.make_true) continue;
        r.make_true(fresh.get());
        EXPECT_EQ(kd_talk_find(fresh.get(), "ask"), &n);
        // Not-flag and not-in-party are the other side of the same coin.
        if (r.cond.kind == KD_CND_FLAG || r.cond.kind == KD_CND_IN_PARTY) {
            // Adding 1 to the kind assumes each negated kind is numbered right after its plain one
            // (FLAG then NOT_FLAG, IN_PARTY then NOT_IN_PARTY). Flipping it must make the node
            // stop answering.
            n.cond[0].kind = (uint8_t)(r.cond.kind + 1);
            EXPECT_EQ(kd_talk_find(fresh.get(), "ask"), nullptr);
        }
    }
    (void)gp;
}

// The lesson's six actions run in list order on the speaker and the game. The other two nodes
// cover healing, revealing the map and clearing a flag.
TEST_F(TalkFixture, ActionsChangeTheGameInOrder) {
    TalkNode lesson = node("lesson", "Listen.");
    lesson.act[0] = TalkAction{KD_ACT_MAKE_CALLER, 0, 0, nullptr};
    lesson.act[1] = TalkAction{KD_ACT_TEACH_RITE, KD_RITE_GLOW, 0, nullptr};
    lesson.act[2] = TalkAction{KD_ACT_TEACH_RECIPE, KD_RC_RAFT, 0, nullptr};
    lesson.act[3] = TalkAction{KD_ACT_COUNTER, KD_K_KEYS, 2, nullptr};
    lesson.act[4] = TalkAction{KD_ACT_REPUTATION, KD_P_YILWE, -7, nullptr};
    lesson.act[5] = TalkAction{KD_ACT_XP, 0, 1, nullptr};
    TalkNode tend = node("tend", "There.");
    tend.act[0] = TalkAction{KD_ACT_HEAL, 0, 0, nullptr};
    TalkNode map = node("map", "Here.");
    // `a` packs 30 in its low eight bits and 3 in the bits above, with 154 in `b`. The test
    // expects the three cells listed below to be seen afterwards and the two beyond them not.
    map.act[0] = TalkAction{KD_ACT_REVEAL, 30 | (3 << 8), 154, nullptr};
    map.act[1] = TalkAction{KD_ACT_CLEAR_FLAG, KD_F_MET_ELDER, 0, nullptr};
    nodes = {lesson, tend, map};
    open();
    // The experience before the lesson, so the single point it gives can be checked exactly.
    uint32_t xp = hero->xp;
    say("lesson");
    EXPECT_TRUE(hero->flags & KD_EF_CALLER);
    // Becoming a caller gives the hero a non-zero pool of that resource and fills it to the top.
    EXPECT_GT(hero->fp_max, 0);
    EXPECT_EQ(hero->fp, hero->fp_max);
    EXPECT_TRUE(hero->rites & KD_RITE_BIT(KD_RITE_GLOW));
    EXPECT_TRUE(kd_recipe_known(g.get(), KD_RC_RAFT));
    EXPECT_EQ(kd_counter(g.get(), KD_K_KEYS), 2);
    EXPECT_EQ(kd_reputation(g.get(), KD_P_YILWE), -7);
    EXPECT_EQ(hero->xp, xp + 1);
    bool caller_line = false, rite_line = false;
    // Later actions may write lines after these two, so the six newest are searched rather than
    // only the last.
    for (int i = 0; i < 6; i++) {
        const LogLine *l = kd_log_line(g.get(), i);
        caller_line = caller_line || (l && !strcmp(l->text, "Sael can now hear the stone: Sael is a caller."));
        rite_line = rite_line || (l && !strcmp(l->text, "Sael learns the rite Glow."));
    }
    EXPECT_TRUE(caller_line && rite_line);
    // A second lesson teaches nobody twice and makes no second caller.
    uint32_t lines = g->log_total;
    say("lesson");
    // The second lesson only adds experience. Re-teaching, making a caller again, the recipe, the
    // counter and the reputation write no lines.
    EXPECT_EQ(g->log_total, lines + 1);  // the experience line only

    // Three statuses at 1 hp show that tending fills hp and clears poison but leaves the warding
    // and the hunger.
    hero->hp = 1;
    kd_entity_add_status(hero, KD_ST_POISONED, 20);
    kd_entity_add_status(hero, KD_ST_WARDED, 20);
    kd_entity_add_status(hero, KD_ST_HUNGRY, 20);
    say("tend");
    EXPECT_EQ(hero->hp, hero->hp_max);
    EXPECT_FALSE(kd_entity_has_status(hero, KD_ST_POISONED));
    EXPECT_TRUE(kd_entity_has_status(hero, KD_ST_WARDED) && kd_entity_has_status(hero, KD_ST_HUNGRY));
    EXPECT_EQ(last(), "Your wounds are tended.");

    MapInstance *ow = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    int rev = ow->revision;
    say("map");
    EXPECT_TRUE(kd_map_seen(ow, 30, 154) && kd_map_seen(ow, 33, 154) && kd_map_seen(ow, 32, 156));
    EXPECT_FALSE(kd_map_seen(ow, 34, 154) || kd_map_seen(ow, 33, 157));
    // The revision rises once for the whole reveal, not once per cell.
    EXPECT_EQ(ow->revision, rev + 1);
    // The last action of the map node cleared the Fire-Keeper's met flag.
    EXPECT_FALSE(kd_flag(g.get(), KD_F_MET_ELDER));
}

// Tending puts a fallen companion back on its feet: healed to the full, it
// cannot go on lying there as one fallen, with no hit points.
TEST_F(TalkFixture, TendingRaisesAFallenCompanion) {
    // Tending reaches companions as well as the speaker: Tavi is fallen, poisoned and at 0 hp
    // before the node runs.
    TalkNode tend = node("tend", "There.");
    tend.act[0] = TalkAction{KD_ACT_HEAL, 0, 0, nullptr};
    nodes = {tend};
    Entity *tavi = kd_entity_get(g.get(), kd_entity_find_npc(g.get(), KD_N_TAVI));
    ASSERT_TRUE(tavi);
    // Tavi is put beside the hero on the hero's map before joining the party.
    kd_entity_place(g.get(), tavi, kd_pos_make(kd_pos_x(hero->pos), kd_pos_y(hero->pos) + 1));
    tavi->map = hero->map;
    ASSERT_TRUE(kd_party_join(g.get(), kd_entity_id(g.get(), tavi)));
    kd_entity_add_status(tavi, KD_ST_FALLEN, 0);
    kd_entity_add_status(tavi, KD_ST_POISONED, 20);
    tavi->hp = 0;
    hero->hp = 3;
    // open() comes after the join, so the talk starts with Tavi already in the party.
    open();
    say("tend");
    EXPECT_FALSE(kd_entity_has_status(tavi, KD_ST_FALLEN));
    EXPECT_FALSE(kd_entity_has_status(tavi, KD_ST_POISONED));
    EXPECT_EQ(tavi->hp, tavi->hp_max);
    EXPECT_EQ(hero->hp, hero->hp_max);
    bool stirs = false;
    for (int i = 0; i < 6; i++) {
        const LogLine *l = kd_log_line(g.get(), i);
        // The "stirs" line is written before the tending line, which is the newest, so several
        // recent lines are searched.
        stirs = stirs || (l && !strcmp(l->text, "Tavi stirs and gets up."));
    }
    EXPECT_TRUE(stirs);
    EXPECT_EQ(last(), "Your wounds are tended.");
}

// Each of these four actions must set `closing` and leave its own effect behind.
TEST_F(TalkFixture, JoiningBarterHearthAndHostilityCloseTheTalk) {
    struct Row {
        const char *what;
        int kind;
    } rows[] = {{"join", KD_ACT_JOIN}, {"barter", KD_ACT_BARTER}, {"hearth", KD_ACT_HEARTH}, {"hostile", KD_ACT_HOSTILE}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // A second SetUp() replaces the game through g.reset and finds the hero and the
        // Fire-Keeper again, so each row starts from a fresh game.
        SetUp();
        TalkNode n = node("go", "So be it.");
        n.act[0] = TalkAction{(uint8_t)r.kind, 0, 0, nullptr};
        nodes = {n};
        open();
        uint32_t minutes = g->minutes;
        say("go");
        EXPECT_TRUE(g->talk.closing);
        kd_eid who = kd_entity_id(g.get(), elder);
        switch (r.kind) {
        case KD_ACT_JOIN: EXPECT_TRUE(kd_game_is_party(g.get(), who)); break;
        case KD_ACT_BARTER:
            EXPECT_EQ(g->ui_request, KD_UIREQ_BARTER);
            EXPECT_EQ(g->ui_who, who);
            break;
        // The hearth action moves the clock forward 8 * 60 = 480 minutes.
        case KD_ACT_HEARTH: EXPECT_EQ(g->minutes, minutes + 8 * 60); break;
        case KD_ACT_HOSTILE:
            EXPECT_EQ(elder->attitude, KD_ATT_HOSTILE);
            EXPECT_EQ(kd_reputation(g.get(), KD_P_STONEFOLK), 0);  // she has no people in this fixture
            break;
        }
    }
}

// A plain counter, because the hook is a bare function pointer with no room for user data.
int watcher_runs = 0;
void count_watcher(Game *) { watcher_runs++; }

// Talk opened through kd_game_act is free; the single turn is charged when the talk ends. The
// story watcher runs both on opening and on closing.
TEST_F(TalkFixture, OpeningAndClosingRunTheWatcherAndTheTalkCostsOneTurn) {
    RulesHooks h = {};
    h.story_check = count_watcher;
    kd_rules_set_hooks(&h);
    watcher_runs = 0;
    nodes = {node("name", "None of yours.")};
    uint32_t turn = g->turn;
    Action a = kd_action_at(KD_V_TALK, elder->pos);
    EXPECT_EQ(kd_game_act(g.get(), &a), KD_R_FREE);
    // As in open(), the script is swapped only after the talk is already open.
    script = TalkScript{"made_up", nodes.data(), (int)nodes.size()};
    g->talk.script = &script;
    EXPECT_GE(watcher_runs, 1);
    // Nothing else is done while the talk is open.
    Action pass = kd_action(KD_V_PASS);
    // While a talk is open, every other action is refused.
    EXPECT_EQ(kd_game_act(g.get(), &pass), KD_R_REFUSED);
    // Two questions are asked, yet the turn still rises by only one when the talk ends.
    say("name");
    say("name");
    int before = watcher_runs;
    kd_talk_end(g.get());
    EXPECT_EQ(watcher_runs, before + 1);
    EXPECT_EQ(g->turn, turn + 1);
    EXPECT_FALSE(g->talk.active);
    // Clearing the hooks removes the counting watcher, and the two installs run again so the
    // following tests get the same hooks SetUp gave them.
    kd_rules_set_hooks(nullptr);
    kd_skills_install();
    kd_story_install();
}

TEST_F(TalkFixture, APersonWithoutAScriptOrUnableHasNothingToSay) {
    Entity *e = hero;
    (void)e;
    kd_eid sp = kd_entity_id(g.get(), hero), ee = kd_entity_id(g.get(), elder);
    // A mute person refuses the talk and logs their name with the refusal line.
    elder->flags |= KD_EF_MUTE;
    EXPECT_FALSE(kd_talk_begin(g.get(), sp, ee));
    EXPECT_EQ(last(), "Fire-Keeper has nothing to say.");
    // Mute is cleared so that the second refusal comes only from the missing script.
    elder->flags &= (uint16_t)~KD_EF_MUTE;
    elder->npc = KD_N_HERO;  // the hero's row has no script
    EXPECT_FALSE(kd_talk_begin(g.get(), sp, ee));
    EXPECT_FALSE(g->talk.active);
}

// ------------------------------------------------------------ the content rules

std::vector<std::string> problems_of(const std::vector<TalkNode> &nodes, const char *key = "elder") {
    // Static, because the callback is a lambda with no captures and can reach only a static. It is
    // cleared on each call and returned by copy.
    static std::vector<std::string> lines;
    lines.clear();
    TalkScript s = {key, nodes.data(), (int)nodes.size()};
    const TalkScript *list[] = {&s};
    kd_talk_content_check_scripts(list, 1, [](const char *l, void *) { lines.push_back(l); }, nullptr, nullptr);
    return lines;
}

// Four nodes give name, job, bye, people and news, and the one hint, {fire}, leads to the "fire"
// node, so the checker finds nothing to report.
std::vector<TalkNode> sound_script() {
    return {node("name|job", "I am nobody. See the {fire}."), node("fire", "Warm."), node("bye", "Go."),
            node("people|news", "Nothing new.")};
}

// Each row spoils the "fire" node in one way and expects the exact first problem line and the
// number of lines.
TEST(TalkContent, ASoundScriptPassesAndEachMistakeIsNamed) {
    EXPECT_TRUE(problems_of(sound_script()).empty());
    struct Row {
        const char *what;
        std::function<void(TalkNode &)> spoil;
        const char *line;
        // Most mistakes produce one line. The take row sets 2, as the take also draws a second
        // problem.
        size_t found = 1;
    } rows[] = {
        {"no text", [](TalkNode &n) { n.text = nullptr; }, "  content: elder / fire: no keys / text, or text too long "},
        {"hidden flag", [](TalkNode &n) { n.hidden_until = 76; }, "  content: elder / fire: bad hidden_until flag 76"},
        {"flag 0", [](TalkNode &n) { n.cond[1] = TalkCond{KD_CND_FLAG, 0, 0, 0}; },
         "  content: elder / fire: bad condition kind 1 op 0 a 0 b 0"},
        {"quest stage", [](TalkNode &n) { n.cond[0] = TalkCond{KD_CND_QUEST, 0, KD_Q_BELL, 3}; },
         "  content: elder / fire: bad condition kind 3 op 0 a 3 b 3"},
        {"in party of one who never joins", [](TalkNode &n) { n.cond[0] = TalkCond{KD_CND_IN_PARTY, 0, KD_N_ELDER, 0}; },
         "  content: elder / fire: bad condition kind 8 op 0 a 2 b 0"},
        {"basic recipe", [](TalkNode &n) { n.act[0] = TalkAction{KD_ACT_TEACH_RECIPE, KD_RC_TORCH, 0, nullptr}; },
         "  content: elder / fire: bad action kind 10 a 5 b 0"},
        {"kind 20", [](TalkNode &n) { n.act[2] = TalkAction{20, 0, 0, nullptr}; },
         "  content: elder / fire: bad action kind 20 a 0 b 0"},
        {"goto nowhere", [](TalkNode &n) { n.act[0] = TalkAction{KD_ACT_GOTO, 0, 0, "@ruins"}; },
         "  content: elder / fire: bad action kind 17 a 0 b 0 @ruins"},
        {"reveal off the map", [](TalkNode &n) { n.act[0] = TalkAction{KD_ACT_REVEAL, 192, 4, nullptr}; },
         "  content: elder / fire: bad action kind 19 a 192 b 4"},
        {"take, no else",
         [](TalkNode &n) { n.act[0] = TalkAction{KD_ACT_TAKE, KD_I_AMBER, 1, nullptr}; },
         "  content: elder / fire: take without an else line ",
         // and, a take being costly, the Fire-Keeper's own name would reach it
         2},
        {"open brace", [](TalkNode &n) { n.text = "Warm {fire"; }, "  content: elder / fire: unclosed brace {fire"},
        {"empty hint", [](TalkNode &n) { n.text = "Warm {|fire}"; },
         "  content: elder / fire: hint too long or empty {|fire}"},
        {"long hint", [](TalkNode &n) { n.else_text = "Cold {abcdefghijklmnopqrstuvwxyz}"; },
         "  content: elder / fire: hint too long or empty {abcdefghijklmnopqrstuvwxyz}"},
        {"hint to nowhere", [](TalkNode &n) { n.text = "Ask about the {old seams|seams of it}."; },
         "  content: elder / fire: hint leads nowhere: seams of it"},
    };
    for (const Row &r : rows) {
        std::vector<TalkNode> nodes = sound_script();
        // nodes[1] is the "fire" node, which is why every expected line names "fire".
        r.spoil(nodes[1]);
        std::vector<std::string> got = problems_of(nodes);
        // On a count mismatch, the first line found is printed to show what the checker saw
        // instead.
        ASSERT_EQ(got.size(), r.found) << r.what << (got.empty() ? "" : ": " + got[0]);
        EXPECT_EQ(got[0], r.line) << r.what;
    }
    // A personal script that cannot say its name, job or goodbye.
    std::vector<TalkNode> mute = {node("people|news", "Hm.")};
    std::vector<std::string> got = problems_of(mute);
    // Three topics are missing; only the first and last lines are compared.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "  content: elder / -: topic missing name");
    EXPECT_EQ(got[2], "  content: elder / -: topic missing bye");
}

// The words a player meets everywhere (coloured words, topic keys, names, the
// screens' own words) never reach a topic that costs something unless they
// are that topic's own keys; every quest step, companion and lesson is found
// by coloured words; only letters the built-in font draws. Each row is one of
// the faults the valley's scripts once had, in a script of its own.
TEST(TalkContent, CostlyTopicsAnswerOnlyTheirOwnWordsAndEveryStepCanBeFound) {
    // Fills the first empty slot (kind 0), so chained calls put actions in act[0], then act[1].
    // With no free slot, nothing is added.
    auto with_act = [](TalkNode n, int kind, int a, int b) {
        for (TalkAction &x : n.act)
            if (!x.kind) {
                x = TalkAction{(uint8_t)kind, (int16_t)a, (int16_t)b, nullptr};
                break;
            }
        return n;
    };
    // The four required topics, with the job text left open so each row can place its coloured
    // words there.
    auto base = [](const char *job) {
        return std::vector<TalkNode>{node("name", "Me."), node("job", job), node("bye", "Go."),
                                     node("people|news", "Nothing new.")};
    };
    struct Row {
        const char *what;
        std::vector<TalkNode> nodes;
        const char *expect;  // a part of the one problem found, or null for none
    };
    // "heartglass" shares its first four letters with "hearth", and this node sits before the
    // heartglass node. So by the four-letter rule the word lands on a topic that sends the party
    // to sleep.
    TalkNode sleep = with_act(node("rest|hearth|sleep", "Lie down."), KD_ACT_HEARTH, 0, 0);
    // None of these keys shares four letters with "heartglass", so the same script passes.
    TalkNode sleep_own = with_act(node("rest|sleep|bed", "Lie down."), KD_ACT_HEARTH, 0, 0);
    TalkNode glass = node("heartglass|shard", "Split.");
    // "wardstones" begins with the four-letter key "ward", so it reaches the node that takes two
    // chunks.
    TalkNode ward = with_act(with_act(node("ward", "Two chunks."), KD_ACT_TAKE, KD_I_OBSIDIAN_CHUNK, 2),
                             KD_ACT_TEACH_RITE, KD_RITE_WARD, 0);
    ward.else_text = "Chunks.";
    TalkNode stones = node("wardstones|stones", "Broken.");
    // "part" matches the word "party" by its first four letters, so the party screen's word would
    // send a companion away.
    TalkNode part = with_act(node("leave|part|wait", "I stay."), KD_ACT_LEAVE, 0, 0);
    TalkNode hunt = with_act(node("hunt|hunting|track", "Lead on."), KD_ACT_JOIN, 0, 0);
    TalkNode quest = with_act(node("shard", "Go north."), KD_ACT_QUEST, KD_Q_MAIN, 1);
    // This node is skipped until KD_F_IRREK_KILN is set, so a {kiln} hint finds only a hidden
    // topic.
    TalkNode secret = node("kiln", "The fire.");
    secret.hidden_until = KD_F_IRREK_KILN;
    // Each row's `expect` must appear in some problem line. For a null `expect`, nothing may be
    // found.
    std::vector<Row> rows = {
        {"a sound script", base("I keep count."), nullptr},
        {"the heartglass sends the party to sleep",
         [&] { auto v = base("Ask me of the {Heartglass|heartglass}, or {rest}."); v.insert(v.begin() + 2, sleep); v.push_back(glass); return v; }(),
         "costly topic answers a stray word: 'heartglass'"},
        {"a rest keyed apart from the heartglass",
         [&] { auto v = base("Ask me of the {Heartglass|heartglass}, or {rest}."); v.insert(v.begin() + 2, sleep_own); v.push_back(glass); return v; }(),
         nullptr},
        {"the wardstones buy a rite",
         [&] { auto v = base("The {Wardstones|wardstones}; the {ward}."); v.insert(v.begin() + 2, ward); v.push_back(stones); return v; }(),
         "costly topic answers a stray word: 'wardstones'"},
        {"the party panel's own word sends a companion off",
         [&] { auto v = base("I {wait}."); v.push_back(part); return v; }(), "costly topic answers a stray word: 'party'"},
        {"a hunter's word asks her along",
         [&] { auto v = base("I {hunt}. Ask the {hunters}."); v.push_back(hunt); return v; }(),
         "costly topic answers a stray word: 'hunters'"},
        {"a quest step no coloured word leads to", [&] { auto v = base("Nothing."); v.push_back(quest); return v; }(),
         "no coloured word leads here"},
        {"a quest step behind a coloured word", [&] { auto v = base("Take the {shard}."); v.push_back(quest); return v; }(),
         nullptr},
        {"a coloured word that meets only a hidden topic",
         [&] { auto v = base("A {kiln}?"); v.push_back(secret); return v; }(), "hint leads only to a hidden topic: kiln"},
        {"an en dash", base("I keep \xe2\x80\x93 count."), "a letter the built-in font cannot draw"},
        {"the shelf answered as the shell",
         [&] { auto v = base("The {Shelf|shelf} is high."); v.push_back(node("shield|shell", "Crab backs."));
               // "shelf" and "shell" share "shel", and the shell node comes first, so the coloured
               // {shelf} is answered by the crab backs.
               v.push_back(node("shelf|highshelf", "Up there.")); return v; }(),
         "a word of another topic lands here: 'shelf'"},
    };
    for (const Row &r : rows) {
        std::vector<std::string> got = problems_of(r.nodes);
        if (!r.expect) {
            EXPECT_TRUE(got.empty()) << r.what << ": " << (got.empty() ? "" : got[0]);
            continue;
        }
        bool found = false;
        // A row passes if any line contains the expected text, so extra problems in the same
        // script do not fail it.
        for (const std::string &l : got) found = found || l.find(r.expect) != std::string::npos;
        EXPECT_TRUE(found) << r.what << (got.empty() ? ": nothing found" : ": " + got[0]);
    }
    // The valley's own scripts hold none of it.
    EXPECT_EQ(kd_talk_reach_check_scripts(kd_talk_scripts, kd_talk_script_count, nullptr, nullptr), 0);
}

// A companion is asked along by a word they let fall themselves: a "join" in
// somebody else's mouth does not find Orrun's.
TEST(TalkContent, ACompanionsJoinIsColouredInTheirOwnTalk) {
    // Orrun's join node is the costly one. Only Kiri's text colours "join", and that does not
    // count for Orrun.
    std::vector<TalkNode> own = {node("name", "Orrun."), node("job", "I carry."), node("bye", "Hm."),
                                 node("people|news", "Hm."), node("join|come", "I come.")};
    own.back().act[0] = TalkAction{KD_ACT_JOIN, 0, 0, nullptr};
    std::vector<TalkNode> other = {node("name", "Kiri. {come along|join}"), node("job", "I hunt."),
                                   node("bye", "Go."), node("people|news", "Nothing."), node("join", "Yes.")};
    TalkScript orrun = {"orrun", own.data(), (int)own.size()};
    TalkScript kiri = {"kiri", other.data(), (int)other.size()};
    const TalkScript *both[] = {&orrun, &kiri};
    static std::vector<std::string> lines;
    lines.clear();
    // Both scripts are checked together, so Kiri's hint is visible to the checker and is still not
    // accepted for Orrun.
    kd_talk_content_check_scripts(both, 2, [](const char *l, void *) { lines.push_back(l); }, nullptr, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "  content: orrun / join|come: no coloured word leads here: quest step, companion or lesson");
    // Once Orrun's own job line colours "join", his join node can be found and nothing is
    // reported.
    own[1].text = "I carry. {Take me along|join}.";
    lines.clear();
    kd_talk_content_check_scripts(both, 2, [](const char *l, void *) { lines.push_back(l); }, nullptr, nullptr);
    EXPECT_TRUE(lines.empty()) << lines[0];
}

// A person's script may leave shared topics and hint targets to the common script passed beside
// it. The count filled in covers both scripts.
TEST(TalkContent, TheCommonScriptOfThePeopleAnswersSharedTopicsAndHints) {
    // One node carries all three personal keys, and its hint {mountain} points into the common
    // script.
    std::vector<TalkNode> own = {node("name|job|bye", "Ask about the {mountain}.")};
    std::vector<TalkNode> shared = {node("people|stonefolk", "Us."), node("news", "None."), node("mountain|kesh", "Hot.")};
    TalkScript elder = {"elder", own.data(), (int)own.size()};
    TalkScript common = {"common_stonefolk", shared.data(), (int)shared.size()};
    const TalkScript *both[] = {&elder, &common};
    KdTalkCounts counts = {};
    EXPECT_EQ(kd_talk_content_check_scripts(both, 2, nullptr, nullptr, &counts), 0);
    EXPECT_EQ(counts.scripts, 2);
    // One node in the elder script plus three in the common one makes 4.
    EXPECT_EQ(counts.nodes, 4);
    // Alone, the elder misses people, news and the mountain.
    EXPECT_EQ(kd_talk_content_check_scripts(both, 1, nullptr, nullptr, &counts), 3);
}

// ------------------------------------------------------------ a talk played by the screen-shot script

TEST(TalkShot, AWholeTalkIsPlayedByKeysTypedWordsAndEnter) {
    // Runs the whole game with a scripted key sequence and reads its printed output. The shot file
    // and its folder are temporary.
    std::string dir = kd_test_temp_dir("talkshot");
    std::string file = dir + "/talk.bmp";
    // Beside the Fire-Keeper: T and a direction open the talk, typed words and
    // Enter ask (the panel keeps letters only, in lower case), Enter on the
    // closed talk ends it, J opens the journal.
    RunResult r = kd_run_game({"--shot", file, "--seed", "8", "--time", "12:00", "--at", "0:96,97", "--script",
                               "t right dump text:Cave! enter dump text:bye enter enter j dump"});
    // The file and folder are removed before any assertion, so a failing run leaves nothing
    // behind.
    unlink(file.c_str());
    rmdir(dir.c_str());
    ASSERT_EQ(r.code, 0) << r.out;
    // The three markers must all be found and must appear in this order: the talk screen, the
    // quest and torch lines the asked word brought, then the turn-one journal entry.
    size_t first = r.out.find("screen 5");
    size_t quest = r.out.find("   New quest: The Cold Cave.\n   You receive: torch.\n");
    size_t journal = r.out.find("-- turn 1 ");
    ASSERT_NE(first, std::string::npos) << r.out;
    ASSERT_NE(quest, std::string::npos) << r.out;
    ASSERT_NE(journal, std::string::npos) << r.out;
    EXPECT_LT(first, quest);
    EXPECT_LT(quest, journal);
    // The talk cost its one turn, and the journal is the screen open at the end.
    EXPECT_NE(r.out.find("screen 4", journal), std::string::npos) << r.out;
}

}  // namespace
