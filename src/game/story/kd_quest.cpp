// Quests, counters and what the journal shows.
#include "story/kd_quest.h"
#include "rules/kd_growth.h"
#include "content/kd_people.h"
#include "content/kd_story_data.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include <cstring>

static_assert((int)KD_Q_COUNT <= (int)KD_MAX_QUESTS, "every quest has its stage byte");
static_assert((int)KD_K_COUNT <= (int)KD_MAX_COUNTERS, "every counter has its slot");
static_assert((int)KD_N_COUNT <= (int)KD_HEARD_PEOPLE, "every person has a list of words heard");

int kd_quest_stage(const Game *g, int q) {
    // An unknown quest id or a null game reads stage 0.
    if (!g || !kd_quest_def(q)) return 0;
    return g->quest_stage[q];
}

bool kd_quest_done(const Game *g, int q) {
    const QuestDef *d = kd_quest_def(q);
    return g && d && g->quest_stage[q] >= d->done_stage;
}

void kd_quest_set(Game *g, int q, int stage) {
    const QuestDef *d = kd_quest_def(q);
    if (!g || !d) return;
    int old = g->quest_stage[q];
    // Quests never move back, and a stage the quest does not have is no step.
    if (stage <= old || stage > d->stage_count) return;
    // Example: a quest at 0 set to 1 logs "New quest", set to 2 logs "Journal updated", and set to
    // done_stage logs "Quest completed".
    g->quest_stage[q] = (uint8_t)stage;
    bool done = stage >= d->done_stage;
    if (!done) kd_log(g, KD_LK_GOOD, "%s: %s.", old == 0 ? "New quest" : "Journal updated", d->title);
    else kd_log(g, KD_LK_GOOD, "Quest completed: %s.", d->title);
    kd_event_sound(g, KD_SND_NEWS);
    // Experience is paid on every step that lands at or past done_stage.
    if (done && d->xp > 0) kd_party_gain_xp(g, d->xp);
}

int kd_counter(const Game *g, int k) {
    // Slot 0 is not a counter and reads 0.
    if (!g || k < 1 || k >= KD_MAX_COUNTERS) return 0;
    return g->counters[k];
}

void kd_counter_add(Game *g, int k, int delta) {
    if (!g || k < 1 || k >= KD_MAX_COUNTERS) return;
    // The sum is taken in long so a large delta cannot wrap the 16-bit slot. Example: 31990 + 50
    // is clamped to 32000.
    long v = (long)g->counters[k] + delta;
    const long lo = KD_COUNTER_MIN, hi = KD_COUNTER_MAX;
    g->counters[k] = (int16_t)(v < lo ? lo : v > hi ? hi : v);
}

// out must hold at least max entries. Nothing is written past max, even if more quests have
// started.
int kd_journal_quests(const Game *g, int *out, int max) {
    int n = 0;
    if (!g || !out) return 0;
    // Open quests first, then the finished ones.
    for (int pass = 0; pass < 2; pass++)
        for (int q = 1; q < KD_Q_COUNT && n < max; q++) {
            int s = kd_quest_stage(g, q);
            if (s < 1) continue;
            // Pass 0 keeps the quests that are not done, and pass 1 keeps the done ones.
            if (kd_quest_done(g, q) == (pass == 1)) out[n++] = q;
        }
    return n;
}

const char *kd_journal_text(const Game *g, int q) {
    const QuestDef *d = kd_quest_def(q);
    int s = kd_quest_stage(g, q);
    // A stage beyond the quest's stage count or beyond the text table reads as null, as does a
    // quest that has not started.
    if (!d || s < 1 || s > d->stage_count || s > KD_QUEST_STAGES_MAX) return nullptr;
    // What the runner has learned since can change how the line reads.
    for (int i = 0; i < kd_journal_note_count; i++) {
        const JournalNote &n = kd_journal_notes[i];
        // The first note in table order for this quest and stage whose flag is set wins over the
        // plain stage text.
        if (n.quest == q && n.stage == s && kd_flag(g, n.flag)) return n.text;
    }
    // The stage text is stored from index 0 for stage 1.
    return d->stage_text[s - 1];
}

int kd_heard_count(const Game *g, int npc) {
    // Out-of-range person ids read as having heard nothing.
    if (!g || npc < 1 || npc >= KD_HEARD_PEOPLE) return 0;
    return g->heard[npc].count;
}

const TalkWord *kd_heard_word(const Game *g, int npc, int i) {
    if (i < 0 || i >= kd_heard_count(g, npc)) return nullptr;
    return &g->heard[npc].words[i];
}

void kd_heard_add(Game *g, int npc, const char *label, const char *key) {
    if (!g || !label || !key || npc < 1 || npc >= KD_HEARD_PEOPLE) return;
    HeardWords *h = &g->heard[npc];
    // A key that kd_str_ieq matches against one already kept is not stored again.
    for (int i = 0; i < h->count; i++)
        if (kd_str_ieq(h->words[i].key, key, sizeof h->words[i].key) == 0) return;
    // When the list is full, further words are dropped without a message.
    if (h->count >= KD_HEARD_WORDS_MAX) return;
    TalkWord *w = &h->words[h->count++];
    kd_str_copy(w->label, label, sizeof w->label);
    kd_str_copy(w->key, key, sizeof w->key);
}
