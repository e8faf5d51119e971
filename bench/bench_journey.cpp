// Playing a recorded journey again: a hundred thousand actions of a wandering
// party (steps, waits, looks, talks with words said, the party's switches)
// with a save point every five thousand, replayed from the seed with every
// save point checked, as --replay does without a window.
#include <benchmark/benchmark.h>
#include "core/kd_game.h"
#include "core/kd_record.h"
#include "core/kd_rng.h"
#include "persist/kd_journey.h"
#include "rules/kd_action.h"
#include "rules/kd_newgame.h"
#include "skills/kd_skills.h"
#include "story/kd_story.h"
#include "story/kd_talk.h"

namespace {

// Only the actions given to the game count toward the hundred thousand, so words said inside a
// talk come on top; a save point is asked for when the count reaches a multiple of five thousand.
enum { JOURNEY_ACTIONS = 100000, SAVE_EVERY = 5000 };

const Entity *someone_near(const Game *g, const Entity *l) {
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e->kind && e != l && e->map == l->map && !(e->flags & KD_EF_DEAD) && kd_dist(e->pos, l->pos) <= 2) return e;
    }
    return nullptr;
}

// The journey, recorded once.
KdJourney *recorded() {
    // Static, so the journey is recorded once per process; a set rec means it is already there and
    // is handed back as it stands.
    static KdJourney j;
    if (j.rec) return &j;
    kd_skills_install();
    kd_story_install();
    Game *g = kd_game_new(1);
    kd_record_start(g);
    kd_game_set_hero(g, false, "Sael");
    KdRng rng;
    // A fixed seed gives the same journey on every run.
    kd_rng_seed(&rng, 99);
    static const char *const words[] = {"name", "job", "news", "stone", "bye"};
    int actions = 0;
    while (actions < JOURNEY_ACTIONS) {
        // While a talk is open, each pass says a word or, at a 30 in 100 chance, ends the talk;
        // continue skips the count, so these never add to actions.
        if (g->talk.active) {
            if (kd_rng_chance(&rng, 30)) kd_talk_end(g);
            else kd_talk_say(g, words[kd_rng_range(&rng, 0, 4)]);
            continue;
        }
        const Entity *l = kd_game_leader(g);
        if (!l || g->game_over) break;
        // Picks 0 to 79 keep the step, which may be (0, 0); 80 to 87 wait, 88 to 93 look at the
        // leader's own tile, and 94 to 99 talk.
        int pick = kd_rng_range(&rng, 0, 99);
        Action a = kd_action_move(kd_rng_range(&rng, -1, 1), kd_rng_range(&rng, -1, 1));
        if (pick >= 80 && pick < 88) a = kd_action(KD_V_PASS);
        else if (pick >= 88 && pick < 94) a = kd_action_at(KD_V_LOOK, l->pos);
        else if (pick >= 94) {
            const Entity *e = someone_near(g, l);
            a = kd_action_at(KD_V_TALK, e ? e->pos : l->pos);
        }
        kd_game_act(g, &a);
        actions++;
        // A multiple that comes while a talk is open gets no save point.
        if (actions % SAVE_EVERY == 0 && !g->talk.active) kd_journey_save_point(g);
    }
    // The recording moves into the journey and the game's pointer is cleared before the game is
    // freed.
    j.rec = g->record;
    g->record = nullptr;
    j.ended = kd_journey_mark(g, &j.end);
    kd_journey_dump_line(g, j.dump, sizeof j.dump);
    kd_game_free(g);
    return &j;
}

void BM_ReplayHundredThousandActions(benchmark::State &state) {
    // Recording happens before the loop, outside the timing.
    KdJourney *j = recorded();
    for (auto _ : state) {
        KdReplay r;
        if (!kd_replay_start(&r, j)) {
            state.SkipWithError("the game could not be made");
            return;
        }
        int step = KD_REPLAY_STEP;
        while (step == KD_REPLAY_STEP) step = kd_replay_step(&r);
        bool ok = step == KD_REPLAY_DONE && kd_replay_end_ok(&r);
        state.counters["actions"] = r.actions;
        state.counters["save_points"] = r.saves;
        kd_replay_stop(&r);
        if (!ok) state.SkipWithError("the replay went otherwise");
    }
}
BENCHMARK(BM_ReplayHundredThousandActions)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
