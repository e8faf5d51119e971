// The cost of answering one word in a talk (the lookup in the person's own
// script and then their people's, the conditions, the actions and the words
// harvested from the text), and of building the story's lookup tables at
// start-up.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>
#include "core/kd_game.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_story_data.h"
#include "content/kd_talk_data.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "skills/kd_skills.h"
#include "story/kd_story.h"
#include "story/kd_talk.h"

namespace {

// A talk with the Fire-Keeper, opened beside her.
Game *talk_with_elder() {
    kd_skills_install();
    kd_story_install();
    Game *g = kd_game_new(1);
    kd_eid elder = kd_entity_find_npc(g, KD_N_ELDER);
    Entity *e = kd_entity_get(g, elder);
    kd_move_party(g, e->map, kd_pos_x(e->pos) - 1, kd_pos_y(e->pos));
    kd_talk_begin(g, kd_game_hero(g), elder);
    return g;
}

// Her words in turn: plain answers, one with a take that cannot be met, and
// words only the common script of her people (or her default) answers.
void BM_TalkSayElderWords(benchmark::State &state) {
    Game *g = talk_with_elder();
    static const char *const words[] = {"name", "job", "fire", "stone", "obsidian", "news", "mountain", "xyzzy"};
    size_t i = 0;
    for (auto _ : state) {
        kd_talk_say(g, words[i++ % 8]);
        benchmark::DoNotOptimize(g->talk.reply[0]);
    }
    kd_game_free(g);
}
BENCHMARK(BM_TalkSayElderWords);

// The worst a word can cost: as many topics as the longest personal script
// and a common script together (44 and 9) scanned to the last one, which
// answers under four conditions with six actions and a text of marked words
// to harvest.
void BM_TalkSayLastTopicOfLongScripts(benchmark::State &state) {
    Game *g = talk_with_elder();
    static char keys[53][48];
    std::vector<TalkNode> nodes(53);
    for (int i = 0; i < 53; i++) {
        snprintf(keys[i], sizeof keys[i], "topic%02d|other%02d|third%02d", i, i, i);
        nodes[i] = TalkNode{};
        nodes[i].keys = keys[i];
        nodes[i].text = "Ask about the {fire}, the {stone|heartglass} and the {keeper|job}.";
        nodes[i].cond[0] = TalkCond{KD_CND_NOT_FLAG, 0, KD_F_DOVA_GONE, 0};
        nodes[i].cond[1] = TalkCond{KD_CND_QUEST, KD_OP_LE, KD_Q_MAIN, 6};
        nodes[i].cond[2] = TalkCond{KD_CND_COUNTER, KD_OP_GE, KD_K_KEYS, 0};
        nodes[i].cond[3] = TalkCond{KD_CND_HAS_ITEM, 0, KD_I_AMBER, 1};
        nodes[i].act[0] = TalkAction{KD_ACT_SET_FLAG, KD_F_KNOW_RIVER, 0, nullptr};
        nodes[i].act[1] = TalkAction{KD_ACT_COUNTER, KD_K_KEYS, 0, nullptr};
        nodes[i].act[2] = TalkAction{KD_ACT_REPUTATION, KD_P_STONEFOLK, 1, nullptr};
        nodes[i].act[3] = TalkAction{KD_ACT_CLEAR_FLAG, KD_F_KNOW_SKY, 0, nullptr};
        nodes[i].act[4] = TalkAction{KD_ACT_QUEST, KD_Q_MAIN, 1, nullptr};
        nodes[i].act[5] = TalkAction{KD_ACT_SET_FLAG, KD_F_KNOW_ROOT, 0, nullptr};
    }
    TalkScript script = {"long", nodes.data(), (int)nodes.size()};
    g->talk.script = &script;
    for (auto _ : state) {
        kd_talk_say(g, "topic52");
        benchmark::DoNotOptimize(g->talk.reply[0]);
    }
    kd_game_free(g);
}
BENCHMARK(BM_TalkSayLastTopicOfLongScripts);

// The lookup tables of persons and peoples to their scripts, as the story's
// installer builds them once.
void BM_TalkTablesBuild(benchmark::State &state) {
    for (auto _ : state) kd_story_install();
    state.counters["scripts"] = kd_talk_script_count;
}
BENCHMARK(BM_TalkTablesBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
