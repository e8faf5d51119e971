// The story's watcher runs after every action the player takes, so one look at
// a mid-game valley must cost next to nothing: two keys held, the quake done,
// the lake and horn quests open with their beasts alive, the howlers' hunt
// begun and Pell still in the tar.
#include <benchmark/benchmark.h>
#include "core/kd_game.h"
#include "content/kd_items.h"
#include "content/kd_story_data.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_newgame.h"
#include "story/kd_quest.h"
#include "story/kd_story.h"

namespace {

void BM_StoryCheckMidGame(benchmark::State &state) {
    kd_story_install();
    Game *g = kd_game_new(1);
    Entity *hero = kd_entity_get(g, kd_game_hero(g));
    kd_quest_set(g, KD_Q_MAIN, 2);
    kd_quest_set(g, KD_Q_LAKE, 1);
    kd_quest_set(g, KD_Q_HORN, 1);
    kd_quest_set(g, KD_Q_HOWL, 1);
    kd_inv_add(hero, KD_I_KEY_RIVER, 1);
    kd_inv_add(hero, KD_I_KEY_SKY, 1);
    kd_story_check(g);  // the keys and the quake happen once, outside the timing
    for (auto _ : state) {
        kd_story_check(g);
        benchmark::DoNotOptimize(g->flags);
    }
    kd_game_free(g);
    kd_rules_set_hooks(nullptr);
}
BENCHMARK(BM_StoryCheckMidGame);

}  // namespace
