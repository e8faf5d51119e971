// Talk groups: the story's stores and the conversation engine with the
// Fire-Keeper; the conversation tables and their content rules; the side
// quests that are settled by talk alone; every named person placed and able
// to answer.
#include "verify/kd_selftest.h"
#include "verify/kd_datacheck.h"
#include "story/kd_quest.h"
#include "story/kd_talk.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "content/kd_story_data.h"
#include "content/kd_talk_data.h"
#include "content/kd_trade.h"
#include "content/kd_creatures.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "core/kd_time.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The log line `text` came before the line `later` among the last few.
bool said_before(const Game *g, const char *text, const char *later, int within = 8) {
    int a = -1, b = -1;
    for (int i = 0; i < within; i++) {
        if (a < 0 && !strcmp(kd_st_said(g, i), text)) a = i;
        if (b < 0 && !strcmp(kd_st_said(g, i), later)) b = i;
    }
    return a >= 0 && b >= 0 && a > b;
}

Entity *person(Game *g, int npc) { return kd_entity_get(g, kd_entity_find_npc(g, npc)); }

Entity *hero(Game *g) { return kd_entity_get(g, kd_game_hero(g)); }

const char *reply(const Game *g) { return g->talk.reply; }

// The leader beside the person (rings of one, then two tiles), as a player
// would walk up; false when there is no room.
bool stand_by(Game *g, const Entity *who) {
    Entity *leader = kd_game_leader(g);
    if (!leader || !who) return false;
    if (leader->map == who->map && kd_dist(leader->pos, who->pos) <= 1) return true;
    const MapInstance *m = kd_game_map_at(g, who->map);
    for (int r = 1; r <= 2; r++)
        for (int d = 0; d < 8; d++) {
            int x = kd_pos_x(who->pos) + kd_dir_dx[d] * r, y = kd_pos_y(who->pos) + kd_dir_dy[d] * r;
            if (!kd_map_walkable(m, x, y) || kd_entity_at(g, who->map, x, y)) continue;
            kd_move_party(g, who->map, x, y);
            return leader->map == who->map && kd_pos_x(leader->pos) == x && kd_pos_y(leader->pos) == y;
        }
    return false;
}

// Opens a talk with the person through the talk verb.
bool open_talk(Game *g, int npc) {
    Entity *who = person(g, npc);
    if (!stand_by(g, who)) return false;
    Action a = kd_action_at(KD_V_TALK, who->pos);
    return kd_game_act(g, &a) == KD_R_FREE && g->talk.active;
}

// The first plain key of a node ("lake" of "lake|neck"), into out.
bool plain_key(const TalkNode &n, char *out, size_t size) {
    for (const char *k = n.keys; k && *k;) {
        const char *bar = strchr(k, '|');
        size_t len = bar ? (size_t)(bar - k) : strlen(k);
        if (len > 0 && k[0] != '@' && len < size) {
            memcpy(out, k, len);
            out[len] = 0;
            return true;
        }
        k = bar ? bar + 1 : k + len;
    }
    return false;
}

bool node_acts(const TalkNode &n, int kind, int a, int b) {
    for (const TalkAction &x : n.act)
        if (x.kind == kind && x.a == a && (b < 0 || x.b == b)) return true;
    return false;
}

// The word a player says to reach the first node of s that does this (an
// internal node is reached through a node that goes to it).
bool word_for(const TalkScript *s, int kind, int a, int b, char *out, size_t size) {
    if (!s) return false;
    for (int i = 0; i < s->node_count; i++) {
        const TalkNode &n = s->nodes[i];
        if (!node_acts(n, kind, a, b)) continue;
        if (plain_key(n, out, size)) return true;
        for (int j = 0; j < s->node_count; j++)
            for (const TalkAction &x : s->nodes[j].act)
                if (x.kind == KD_ACT_GOTO && x.text && kd_talk_key_match(n.keys, x.text) &&
                    plain_key(s->nodes[j], out, size))
                    return true;
    }
    return false;
}

// ------------------------------------------------------------ group 8

void stores(KdTest *t) {
    Game *g = kd_game_new(8);
    KD_CHECK(t, g != NULL);
    if (!g) return;
    Entity *h = hero(g);
    kd_flag_set(g, 0, true);
    kd_flag_set(g, KD_MAX_FLAGS, true);
    KD_CHECK(t, !kd_flag(g, 0) && !kd_flag(g, KD_MAX_FLAGS) && !kd_flag(g, -1));
    kd_flag_set(g, KD_F_PARLEY_HINTED, true);
    KD_CHECK(t, kd_flag(g, KD_F_PARLEY_HINTED));
    kd_flag_set(g, KD_F_PARLEY_HINTED, false);
    KD_CHECK(t, !kd_flag(g, KD_F_PARLEY_HINTED));

    kd_reputation_add(g, KD_P_ANSURI, 95);
    kd_reputation_add(g, KD_P_ANSURI, 20);
    KD_CHECK(t, kd_reputation(g, KD_P_ANSURI) == 100);
    kd_reputation_add(g, KD_P_KORRATH, -100);
    kd_reputation_add(g, KD_P_KORRATH, -60);
    KD_CHECK(t, kd_reputation(g, KD_P_KORRATH) == -100);
    kd_counter_add(g, KD_K_KEYS, 32000);
    kd_counter_add(g, KD_K_KEYS, 1);
    KD_CHECK(t, kd_counter(g, KD_K_KEYS) == 32000);
    kd_counter_add(g, KD_K_KEYS, -70000);
    KD_CHECK(t, kd_counter(g, KD_K_KEYS) == -32000);
    kd_counter_add(g, KD_MAX_COUNTERS, 5);
    KD_CHECK(t, kd_counter(g, KD_MAX_COUNTERS) == 0 && kd_counter(g, 0) == 0);

    // The Cold Cave from its start to its end, with nothing logged for steps that are none.
    uint32_t xp = h->xp;
    kd_quest_set(g, KD_Q_PLACEHOLDER, 1);
    KD_CHECK(t, !strcmp(kd_st_said(g), "New quest: The Cold Cave."));
    KD_CHECK(t, !strcmp(kd_journal_text(g, KD_Q_PLACEHOLDER), kd_quest_defs[KD_Q_PLACEHOLDER].stage_text[0]));
    uint32_t lines = g->log_total;
    kd_quest_set(g, KD_Q_PLACEHOLDER, 1);
    kd_quest_set(g, KD_Q_PLACEHOLDER, 0);
    kd_quest_set(g, KD_Q_PLACEHOLDER, 3);
    KD_CHECK(t, g->log_total == lines && kd_quest_stage(g, KD_Q_PLACEHOLDER) == 1);
    kd_quest_set(g, KD_Q_PLACEHOLDER, 2);
    KD_CHECK(t, said_before(g, "Quest completed: The Cold Cave.", "The party gains 50 experience."));
    KD_CHECK(t, h->xp == xp + 50 && kd_quest_done(g, KD_Q_PLACEHOLDER));
    // Glass Words pays once; the main quest pays nothing on its own.
    xp = h->xp;
    kd_quest_set(g, KD_Q_TABLETS, 2);
    kd_quest_set(g, KD_Q_TABLETS, 2);
    KD_CHECK(t, h->xp == xp + 200 && kd_quest_stage(g, KD_Q_TABLETS) == 2);
    xp = h->xp;
    kd_quest_set(g, KD_Q_MAIN, 7);
    KD_CHECK(t, h->xp == xp && !strcmp(kd_st_said(g), "Quest completed: The Quiet Mountain."));
    kd_quest_set(g, KD_Q_COUNT, 1);
    KD_CHECK(t, kd_quest_stage(g, KD_Q_COUNT) == 0 && kd_quest_stage(g, 0) == 0);
    // The journal: the open quest first, then the finished ones in table order.
    kd_quest_set(g, KD_Q_HONEY, 1);
    int list[KD_Q_COUNT];
    int n = kd_journal_quests(g, list, KD_Q_COUNT);
    KD_CHECK(t, n == 4 && list[0] == KD_Q_HONEY && list[1] == KD_Q_PLACEHOLDER && list[2] == KD_Q_MAIN &&
                    list[3] == KD_Q_TABLETS);
    kd_game_free(g);
}

void elder_talk(KdTest *t) {
    Game *g = kd_game_new(8);
    KD_CHECK(t, g != NULL);
    if (!g) return;
    g->minutes = 12 * 60;
    Entity *h = hero(g);
    uint32_t turn = g->turn, xp = h->xp;
    KD_CHECK(t, open_talk(g, KD_N_ELDER));
    KD_CHECK(t, g->turn == turn);
    KD_CHECK(t, !strcmp(reply(g), "So the ground woke you too, runner. Sit by the {fire}; the {stone} will not mend "
                                  "itself tonight."));
    KD_CHECK(t, kd_flag(g, KD_F_MET_ELDER));
    KD_CHECK(t, g->talk.word_count == 5 && !strcmp(g->talk.words[3].key, "fire") &&
                    !strcmp(g->talk.words[4].key, "stone"));
    kd_talk_say(g, "name");
    KD_CHECK(t, !strcmp(reply(g), "Names are for people who stay. Call me the {keeper|job}."));
    KD_CHECK(t, g->talk.word_count == 5);
    kd_talk_say(g, "FIRE please");
    KD_CHECK(t, !strncmp(reply(g), "It has not gone out in my lifetime.", 35));
    KD_CHECK(t, g->talk.word_count == 6 && !strcmp(g->talk.words[5].key, "cave"));
    kd_talk_say(g, "stone");
    KD_CHECK(t, !strcmp(reply(g), "Split like a dropped gourd.\nAsk me again when I have stopped being angry about it."));
    kd_talk_say(g, "obs");
    KD_CHECK(t, !strcmp(reply(g), "The cords say nothing of that."));
    // Typing never reaches an internal node.
    kd_talk_say(g, "@greet");
    KD_CHECK(t, !strcmp(reply(g), "The cords say nothing of that."));
    kd_talk_say(g, "cave");
    KD_CHECK(t, !strcmp(reply(g), "Go and look, if you must. Take this. Bring me a piece of what glitters in there: "
                                  "{obsidian}."));
    KD_CHECK(t, said_before(g, "New quest: The Cold Cave.", "You receive: torch."));
    KD_CHECK(t, kd_quest_stage(g, KD_Q_PLACEHOLDER) == 1 && kd_inv_count(h, KD_I_TORCH) == 1);
    kd_inv_remove(h, KD_I_OBSIDIAN_CHUNK, 99);
    kd_talk_say(g, "obsi");
    KD_CHECK(t, !strcmp(reply(g), "You have none. It is black, and it cuts. You will know it."));
    KD_CHECK(t, kd_quest_stage(g, KD_Q_PLACEHOLDER) == 1);
    kd_inv_add(h, KD_I_OBSIDIAN_CHUNK, 1);
    kd_talk_say(g, "obsidian");
    KD_CHECK(t, !strcmp(reply(g), "Black glass, and still sharp. So the old seams are open again."));
    KD_CHECK(t, said_before(g, "You hand over: obsidian chunk.", "Quest completed: The Cold Cave."));
    KD_CHECK(t, kd_quest_done(g, KD_Q_PLACEHOLDER) && kd_reputation(g, KD_P_STONEFOLK) == 5);
    KD_CHECK(t, h->xp == xp + 50 && kd_inv_count(h, KD_I_OBSIDIAN_CHUNK) == 0);
    kd_talk_say(g, "cave");
    KD_CHECK(t, !strcmp(reply(g), "You know the way. East, past the outcrop."));
    kd_talk_say(g, "xyzzy");
    KD_CHECK(t, !strcmp(reply(g), "The cords say nothing of that."));
    kd_talk_say(g, "bye");
    KD_CHECK(t, !strcmp(reply(g), "Go lightly.") && g->talk.closing);
    kd_talk_end(g);
    KD_CHECK(t, !g->talk.active && g->turn == turn + 1);
    // Later greetings: by day, and in the night.
    KD_CHECK(t, open_talk(g, KD_N_ELDER) && !strcmp(reply(g), "You again. Sit by the {fire} if you are cold."));
    kd_talk_end(g);
    g->minutes = 23 * 60;
    KD_CHECK(t, open_talk(g, KD_N_ELDER) && !strcmp(reply(g), "Still awake? The ash keeps me up as well."));
    kd_talk_end(g);
    kd_game_free(g);
}

// A pack of 24 knives, so no other thing finds a place in it.
void fill_pack(Entity *e) {
    for (InvSlot &s : e->inv) {
        s.item = KD_I_FLINT_KNIFE;
        s.count = 1;
    }
}

void refusals(KdTest *t) {
    Game *g = kd_game_new(8);
    KD_CHECK(t, g != NULL);
    if (!g) return;
    Entity *h = hero(g), *elder = person(g, KD_N_ELDER);
    // A full pack: the torch lies at the runner's feet.
    fill_pack(h);
    KD_CHECK(t, open_talk(g, KD_N_ELDER));
    kd_talk_say(g, "cave");
    KD_CHECK(t, kd_st_said_lately(g, "You receive: torch (at your feet)."));
    int stack = kd_ground_next_at(g, h->map, h->pos, -1);
    KD_CHECK(t, stack >= 0 && g->ground[stack].item == KD_I_TORCH);
    kd_talk_end(g);
    kd_game_free(g);

    // A full pack and not a free place left on the ground: the gift, and
    // everything else the answer would do, is refused.
    g = kd_game_new(8);
    if (!g) return;
    h = hero(g);
    fill_pack(h);
    KD_CHECK(t, open_talk(g, KD_N_ELDER));
    for (GroundStack &s : g->ground)
        if (!s.item) s = GroundStack{KD_I_STICK, 1, KD_MAP_OVERWORLD, 0, kd_pos_make(1, 1)};
    g->ground_count = KD_MAX_GROUND;
    kd_talk_say(g, "cave");
    KD_CHECK(t, kd_quest_stage(g, KD_Q_PLACEHOLDER) == 0);
    KD_CHECK(t, kd_st_said_lately(g, "Sael has no room for the torch, and the ground here can hold nothing more."));
    KD_CHECK(t, strstr(reply(g), "no room") != NULL);
    kd_talk_end(g);
    kd_game_free(g);

    // Words with a person who turned on the party are a parley, never a talk,
    // and the valley's named people are past parley: refused, no time passes.
    g = kd_game_new(8);
    if (!g) return;
    elder = person(g, KD_N_ELDER);
    KD_CHECK(t, stand_by(g, elder));
    elder->attitude = KD_ATT_HOSTILE;
    uint32_t turn = g->turn;
    Action a = kd_action_at(KD_V_TALK, elder->pos);
    KD_CHECK(t, kd_game_act(g, &a) == KD_R_REFUSED && !g->talk.active && g->turn == turn);
    KD_CHECK(t, !strcmp(kd_st_said(g), "Fire-Keeper will not hear you now."));
    // One asleep has nothing to say.
    elder->attitude = KD_ATT_FRIENDLY;
    kd_entity_add_status(elder, KD_ST_ASLEEP, 10);
    KD_CHECK(t, kd_game_act(g, &a) == KD_R_REFUSED && !strcmp(kd_st_said(g), "Fire-Keeper has nothing to say."));
    kd_game_free(g);
}

// ------------------------------------------------------------ group 21

struct Quest {
    int npc;
    int quest;
};

// Starts the quest with the person by the word that offers it.
bool start_quest(KdTest *t, Game *g, const Quest &q) {
    const TalkScript *s = kd_talk_personal(q.npc);
    char word[32] = "";
    KD_CHECK(t, word_for(s, KD_ACT_QUEST, q.quest, 1, word, sizeof word));
    if (!word[0]) return false;
    KD_CHECK(t, kd_st_talk(g, q.npc, word));
    KD_CHECK(t, kd_quest_stage(g, q.quest) == 1);
    return kd_quest_stage(g, q.quest) == 1;
}

// The Lake-Neck: begun with Speaker Olu-Wen, ended by talk once the beast is
// gone one way or the other; the raft is lent and the shield given.
void lake(KdTest *t) {
    const Quest q = {KD_N_OLU_WEN, KD_Q_LAKE};
    const TalkScript *s = kd_talk_personal(q.npc);
    KD_CHECK(t, s != NULL);
    if (!s) return;
    const int endings[2][2] = {{KD_F_LAKE_GONE, 30}, {KD_F_LAKE_NECK_DEAD, 20}};
    for (const auto &end : endings) {
        Game *g = kd_game_new(21);
        KD_CHECK(t, g != NULL);
        if (!g) return;
        if (start_quest(t, g, q)) {
            kd_flag_set(g, end[0], true);
            char word[32] = "";
            KD_CHECK(t, word_for(s, KD_ACT_QUEST, q.quest, 2, word, sizeof word));
            int rep = kd_reputation(g, KD_P_ANSURI);
            KD_CHECK(t, kd_st_talk(g, q.npc, word));
            KD_CHECK(t, kd_quest_done(g, q.quest) && kd_flag(g, KD_F_RAFT_LOAN));
            KD_CHECK(t, kd_party_count_item(g, KD_I_SHELL_SHIELD) >= 1);
            KD_CHECK(t, kd_reputation(g, KD_P_ANSURI) - rep == end[1]);
        }
        kd_game_free(g);
    }
}

// The Rope-Master's Test: nothing happens without 6 cord and 2 sinew; with
// them, a rope, the rope-maker's craft and the Korrath's regard.
void rope(KdTest *t) {
    const Quest q = {KD_N_TESSEL, KD_Q_ROPE};
    const TalkScript *s = kd_talk_personal(q.npc);
    KD_CHECK(t, s != NULL);
    if (!s) return;
    Game *g = kd_game_new(21);
    KD_CHECK(t, g != NULL);
    if (!g) return;
    Entity *h = hero(g);
    if (start_quest(t, g, q)) {
        char word[32] = "";
        KD_CHECK(t, word_for(s, KD_ACT_TAKE, KD_I_CORD, 6, word, sizeof word));
        KD_CHECK(t, kd_st_talk(g, q.npc, word));
        KD_CHECK(t, kd_quest_stage(g, q.quest) == 1 && !kd_recipe_known(g, KD_RC_ROPE));
        kd_inv_add(h, KD_I_CORD, 6);
        kd_inv_add(h, KD_I_SINEW, 2);
        int ropes = kd_party_count_item(g, KD_I_ROPE), rep = kd_reputation(g, KD_P_KORRATH);
        uint32_t xp = h->xp;
        KD_CHECK(t, kd_st_talk(g, q.npc, word));
        KD_CHECK(t, kd_quest_done(g, q.quest) && h->xp >= xp + 80);
        KD_CHECK(t, kd_party_count_item(g, KD_I_CORD) == 0 && kd_party_count_item(g, KD_I_SINEW) == 0);
        KD_CHECK(t, kd_party_count_item(g, KD_I_ROPE) == ropes + 1 && kd_recipe_known(g, KD_RC_ROPE));
        KD_CHECK(t, kd_reputation(g, KD_P_KORRATH) - rep == 10);
    }
    kd_game_free(g);
}

// Glass Words: Ibbe reads three tablets and the valley learns what the
// Wardstones were.
void tablets(KdTest *t) {
    const Quest q = {KD_N_IBBE, KD_Q_TABLETS};
    const TalkScript *s = kd_talk_personal(q.npc);
    KD_CHECK(t, s != NULL);
    if (!s) return;
    Game *g = kd_game_new(21);
    KD_CHECK(t, g != NULL);
    if (!g) return;
    Entity *h = hero(g);
    if (start_quest(t, g, q)) {
        char word[32] = "";
        KD_CHECK(t, word_for(s, KD_ACT_TAKE, KD_I_TABLET, 3, word, sizeof word));
        kd_inv_add(h, KD_I_TABLET, 2);
        KD_CHECK(t, kd_st_talk(g, q.npc, word));
        KD_CHECK(t, kd_quest_stage(g, q.quest) == 1 && kd_party_count_item(g, KD_I_TABLET) == 2);
        kd_inv_add(h, KD_I_TABLET, 1);
        uint32_t xp = h->xp;
        KD_CHECK(t, kd_st_talk(g, q.npc, word));
        KD_CHECK(t, kd_quest_done(g, q.quest) && h->xp >= xp + 200 && kd_party_count_item(g, KD_I_TABLET) == 0);
        KD_CHECK(t, kd_flag(g, KD_F_KNOW_DEEP) && kd_flag(g, KD_F_KNOW_GAUGE));
        KD_CHECK(t, kd_party_count_item(g, KD_I_KNOT_CORD_CHARM) >= 1 && kd_recipe_known(g, KD_RC_KNOT_CORD_CHARM));
    }
    kd_game_free(g);
}

// ------------------------------------------------------------ group 25

void people_talk(KdTest *t) {
    Game *g = kd_game_new(25);
    KD_CHECK(t, g != NULL);
    if (!g) return;
    int placed = 0;
    for (int n = KD_N_ELDER; n < KD_N_COUNT; n++) {
        if (!person(g, n)) continue;
        placed++;
        const TalkScript *s = kd_talk_personal(n);
        if (!s) {
            kd_test_printf(t, "  no script answers for %s", kd_npc_defs[n].key);
            KD_CHECK(t, s != NULL);
            continue;
        }
        bool talked = kd_st_talk(g, n, "name job bye");
        if (!talked) kd_test_printf(t, "  %s would not answer name, job and bye", kd_npc_defs[n].key);
        KD_CHECK(t, talked);
    }
    if (placed < 34) kd_test_printf(t, "  only %d named people are placed", placed);
    KD_CHECK(t, placed >= 34);
    kd_game_free(g);

    // Mara-Ohn's word sequence sends the runner north with the shard.
    g = kd_game_new(25);
    if (!g) return;
    Entity *h = hero(g);
    uint32_t xp = h->xp;
    KD_CHECK(t, kd_talk_personal(KD_N_MARA_OHN) != NULL);
    KD_CHECK(t, kd_st_talk(g, KD_N_MARA_OHN, "name job stone shard singers next"));
    KD_CHECK(t, kd_quest_stage(g, KD_Q_MAIN) == 1 && kd_party_count_item(g, KD_I_HEARTGLASS_SHARD) == 1);
    KD_CHECK(t, h->xp == xp + 50);
    const char *line = kd_journal_text(g, KD_Q_MAIN);
    KD_CHECK(t, line && !strcmp(line, kd_quest_defs[KD_Q_MAIN].stage_text[0]));
    kd_game_free(g);
}

// ------------------------------------------------------------ the words agree with the valley

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where the item's name stands in the text as a word of its own (a plural
// "s" allowed), or null.
const char *names_at(const char *text, const char *name) {
    size_t n = strlen(name);
    for (const char *p = text; *p; p++) {
        if (p > text && letter(p[-1])) continue;
        if (strncasecmp(p, name, n)) continue;
        const char *end = p + n;
        if (*end == 's') end++;
        if (!letter(*end)) return p;
    }
    return nullptr;
}

bool stocks(const TradeStock *st, int item) {
    for (const NpcItem &g : st->goods)
        if (g.item == item) return true;
    return false;
}

// The answer the person gives to the word, read before the talk closes.
bool answer(Game *g, int npc, const char *word, char *out, size_t size) {
    out[0] = 0;
    if (!open_talk(g, npc)) return false;
    kd_talk_say(g, word);
    snprintf(out, size, "%s", g->talk.reply);
    kd_talk_end(g);
    return out[0] != 0;
}

void words_match_world(KdTest *t) {
    Game *g = kd_game_new(20);
    KD_CHECK(t, g != NULL);
    if (!g) return;
    char said[KD_TALK_REPLY_MAX + 1];
    // A trader's wares are what the trader has: every item the first sentence
    // of the barter topic names is in the pack (the longest name wins: "clay
    // pot" is not "clay"). What follows is what the trader takes in return.
    for (const TradeStock &st : kd_trade_stock) {
        const TalkScript *s = kd_talk_personal(st.npc);
        for (int i = 0; s && i < s->node_count; i++) {
            const TalkNode &n = s->nodes[i];
            if (!node_acts(n, KD_ACT_BARTER, 0, -1) || !n.text) continue;
            const char *stop = strchr(n.text, '.');
            for (const char *p = n.text; *p && (!stop || p < stop); p++) {
                int best = 0;
                size_t best_len = 0;
                for (int it = 1; it < KD_I_COUNT; it++) {
                    const char *name = kd_item_defs[it].name;
                    if (name && names_at(p, name) == p && strlen(name) > best_len) best = it, best_len = strlen(name);
                }
                if (!best) continue;
                if (!stocks(&st, best))
                    kd_test_printf(t, "  %s offers %s and has none", kd_npc_defs[st.npc].key, kd_item_defs[best].name);
                KD_CHECK(t, stocks(&st, best));
                p += best_len - 1;
            }
            break;
        }
    }
    // The herd bell is the bone bell of the journal.
    const char *bell = kd_item_defs[KD_I_HERD_BELL].look;
    KD_CHECK(t, strstr(kd_quest_defs[KD_Q_BELL].stage_text[0], "bone bell") && strstr(bell, "bone") &&
                    !strstr(bell, "wood"));
    // Tavi stands on the shore beside the plank walk, and says so.
    Entity *tavi = person(g, KD_N_TAVI);
    KD_CHECK(t, tavi && kd_map_terrain(kd_game_map_at(g, tavi->map), kd_pos_x(tavi->pos), kd_pos_y(tavi->pos)) !=
                            KD_T_PLANK_FLOOR);
    KD_CHECK(t, answer(g, KD_N_TAVI, "job", said, sizeof said) && strstr(said, "shore"));
    // The sickle-claws' nests lie by the east mouth of the Dens, as Wen tells it.
    const MapDef *dens = kd_map_defs[KD_MAP_DENS];
    int east = -1, west = -1, nests_east = 0, nests = 0;
    for (int i = 0; i < dens->portal_count; i++) (dens->portals[i].x > dens->w / 2 ? east : west) = i;
    MapInstance *dm = kd_game_map_at(g, KD_MAP_DENS);
    for (int y = 0; dm && east >= 0 && west >= 0 && y < dm->h; y++)
        for (int x = 0; x < dm->w; x++) {
            if (kd_map_object(dm, x, y) != KD_O_NEST) continue;
            nests++;
            kd_pos at = kd_pos_make(x, y);
            nests_east += kd_dist(at, kd_pos_make(dens->portals[east].x, dens->portals[east].y)) <
                          kd_dist(at, kd_pos_make(dens->portals[west].x, dens->portals[west].y));
        }
    KD_CHECK(t, nests > 0 && nests_east == nests);
    KD_CHECK(t, answer(g, KD_N_WEN, "dens", said, sizeof said) && strstr(said, "east mouth") &&
                    !strstr(said, "in the middle"));
    // Every beast that gives tallow is one Ishaya names.
    KD_CHECK(t, answer(g, KD_N_ISHAYA, "fat", said, sizeof said));
    for (int c = 1; c < KD_C_COUNT; c++)
        for (const auto &l : kd_creature_defs[c].loot)
            if (l.item == KD_I_TALLOW && !strstr(said, kd_creature_defs[c].name)) {
                kd_test_printf(t, "  Ishaya's tallow leaves out the %s", kd_creature_defs[c].name);
                KD_CHECK(t, strstr(said, kd_creature_defs[c].name) != NULL);
            }
    // A raft is launched by using it at the water, not shoved in.
    KD_CHECK(t, answer(g, KD_N_HADDA, "build", said, sizeof said) && strstr(said, "use it") && !strstr(said, "push"));
    // All four Wardstones lie broken, and the Ashen wear their ash on the brow:
    // no line of any script says otherwise.
    static const char *const untrue[] = {"a few more Wardstones", "another Wardstone", "breaks them",
                                         "is breaking the old", "in their hair", "into their hair"};
    for (int i = 0; i < kd_talk_script_count; i++) {
        const TalkScript *s = kd_talk_scripts[i];
        for (int j = 0; s && j < s->node_count; j++) {
            char plain[KD_TALK_REPLY_MAX + 1];
            kd_talk_plain(s->nodes[j].text, plain, sizeof plain);
            // Lines are joined with single spaces, so a phrase may run over one.
            for (const char *u : untrue)
                if (strstr(plain, u)) {
                    kd_test_printf(t, "  %s / %s: '%s'", s->key, s->nodes[j].keys, u);
                    KD_CHECK(t, strstr(plain, u) == NULL);
                }
        }
    }
    kd_game_free(g);
}

// ------------------------------------------------------------ mends played by talk

// Every word said must get this answer's start, else the routine prints the
// reply it got.
bool replies(KdTest *t, Game *g, int npc, const char *word, const char *start) {
    char said[KD_TALK_REPLY_MAX + 1];
    bool ok = answer(g, npc, word, said, sizeof said) && !strncmp(said, start, strlen(start));
    if (!ok) kd_test_printf(t, "  %s, asked '%s', said: %.120s", kd_npc_defs[npc].key, word, said);
    return ok;
}

void mends_by_talk(KdTest *t) {
    Game *g = kd_game_new(20);
    KD_CHECK(t, g != NULL);
    if (!g) return;
    Entity *h = hero(g);
    // Ommo teaches the runner Mend although Sesh-Ila, who knows it, walks along.
    h->flags |= KD_EF_CALLER;
    kd_eid sesh = kd_entity_find_npc(g, KD_N_SESH_ILA);
    KD_CHECK(t, sesh && kd_party_add(g, sesh));
    KD_CHECK(t, replies(t, g, KD_N_OMMO, "mend", "Mend: burn a sunroot"));
    KD_CHECK(t, (h->rites & KD_RITE_BIT(KD_RITE_MEND)) != 0);
    KD_CHECK(t, replies(t, g, KD_N_OMMO, "mend", "You know it already"));
    // Ommo's hearth answers its own words; the Heartglass and the heart are no
    // reason to sleep eight hours.
    uint32_t minutes = g->minutes;
    KD_CHECK(t, kd_st_talk(g, KD_N_OMMO, "heartglass heart hearth"));
    KD_CHECK(t, g->minutes - minutes < 60);
    // Dreska's Ward costs two chunks only when the rite is asked for.
    kd_inv_add(h, KD_I_OBSIDIAN_CHUNK, 2);
    KD_CHECK(t, kd_st_talk(g, KD_N_DRESKA, "wardstones warden ward"));
    KD_CHECK(t, kd_party_count_item(g, KD_I_OBSIDIAN_CHUNK) >= 2 && !(h->rites & KD_RITE_BIT(KD_RITE_WARD)));
    KD_CHECK(t, kd_st_talk(g, KD_N_DRESKA, "rite"));
    KD_CHECK(t, (h->rites & KD_RITE_BIT(KD_RITE_WARD)) != 0);
    // "party" sends nobody home; "stay" does.
    KD_CHECK(t, kd_st_talk(g, KD_N_SESH_ILA, "party waiting"));
    KD_CHECK(t, kd_game_is_party(g, sesh));
    KD_CHECK(t, kd_st_talk(g, KD_N_SESH_ILA, "stay"));
    KD_CHECK(t, !kd_game_is_party(g, sesh));
    // Kiri hears about hunters without joining, and joins when asked to track.
    kd_eid kiri = kd_entity_find_npc(g, KD_N_KIRI);
    KD_CHECK(t, kd_st_talk(g, KD_N_KIRI, "hunters hunter"));
    KD_CHECK(t, !kd_game_is_party(g, kiri));
    KD_CHECK(t, kd_st_talk(g, KD_N_KIRI, "hunt track"));
    KD_CHECK(t, kd_game_is_party(g, kiri));
    // The Stonefolk are no errand: Mara-Ohn starts it when asked for the shard.
    KD_CHECK(t, kd_st_talk(g, KD_N_MARA_OHN, "stonefolk stonehand stone"));
    KD_CHECK(t, kd_quest_stage(g, KD_Q_MAIN) == 0);
    KD_CHECK(t, kd_st_talk(g, KD_N_MARA_OHN, "shard"));
    KD_CHECK(t, kd_quest_stage(g, KD_Q_MAIN) == 1);

    // Brakka hears of the egg by the quest's stage: sent after it, or after it
    // is back with Sorrel; before Sorrel asks, he knows of no theft.
    KD_CHECK(t, replies(t, g, KD_N_BRAKKA, "egg", "Eggs? The cliff-gliders"));
    KD_CHECK(t, !kd_flag(g, KD_F_EGG_TOLD_BRAKKA));
    kd_quest_set(g, KD_Q_EGG, 2);
    KD_CHECK(t, replies(t, g, KD_N_BRAKKA, "egg", "Dalu took an egg from the Yilwe, and it is back"));
    KD_CHECK(t, kd_flag(g, KD_F_EGG_TOLD_BRAKKA));
    // Nehal answers a kiln before Irrek has told of it.
    KD_CHECK(t, replies(t, g, KD_N_NEHAL, "kiln", "A kiln? That is Irrek's word"));
    kd_game_free(g);

    // Hesk's doubt is found by coloured words: the cook lets his name fall,
    // the captain his doubts, and the proof lies behind the stuck slab.
    g = kd_game_new(20);
    if (!g) return;
    KD_CHECK(t, open_talk(g, KD_N_NIMA));
    kd_talk_say(g, "job");
    bool hesk_word = false;
    for (int i = 0; i < g->talk.word_count; i++) hesk_word |= !strcmp(g->talk.words[i].key, "hesk");
    KD_CHECK(t, hesk_word);
    kd_talk_say(g, "hesk");
    kd_talk_end(g);
    KD_CHECK(t, kd_flag(g, KD_F_HESK_DOUBTS));
    KD_CHECK(t, kd_st_talk(g, KD_N_HESK, "parley irrek doubt"));
    KD_CHECK(t, kd_quest_stage(g, KD_Q_PROOF) == 1);
    KD_CHECK(t, replies(t, g, KD_N_HESK, "proof", "His cord, runner. It lies in his old study"));
    char said[KD_TALK_REPLY_MAX + 1];
    KD_CHECK(t, answer(g, KD_N_HESK, "proof", said, sizeof said) && strstr(said, "slab") && strstr(said, "pry-bar"));
    KD_CHECK(t, strstr(kd_quest_defs[KD_Q_PROOF].stage_text[0], "behind a stuck slab") != NULL);
    kd_game_free(g);

    // Dova Tharn: her first greeting notices a carried tally, and showing it
    // while she still talks stands her down.
    g = kd_game_new(20);
    if (!g) return;
    kd_inv_add(hero(g), KD_I_BURNT_TALLY, 1);
    KD_CHECK(t, open_talk(g, KD_N_DOVA_THARN) && strstr(reply(g), "burnt tally") && kd_flag(g, KD_F_MET_DOVA_THARN));
    kd_talk_say(g, "proof");
    KD_CHECK(t, kd_flag(g, KD_F_DOVA_GONE) && g->talk.closing);
    kd_talk_end(g);
    kd_game_free(g);
}

struct TalkRelay {
    KdTest *t;
};

void content_sink(const char *line, void *user) {
    KdTest *t = ((TalkRelay *)user)->t;
    t->failed++;
    kd_test_printf(t, "%s", line);
}

}  // namespace

bool kd_st_talk(Game *g, int npc, const char *words) {
    Entity *who = g ? person(g, npc) : nullptr;
    if (!who || !open_talk(g, npc)) return false;
    bool shown = getenv("KD_W_TALK") != nullptr;
    const char *key = kd_npc_defs[npc].key;
    bool ok = true;
    char word[64];
    for (const char *p = words ? words : ""; *p && !g->talk.closing;) {
        while (*p == ' ') p++;
        size_t n = strcspn(p, " ");
        if (n == 0) break;
        snprintf(word, sizeof word, "%.*s", (int)n, p);
        p += n;
        kd_talk_say(g, word);
        if (shown) printf("  [%s] %s: %.150s\n", key, word, g->talk.reply);
        if (!g->talk.reply[0]) ok = false;
    }
    if (g->talk.active) kd_talk_end(g);
    return ok;
}

void kd_st_conversation(KdTest *t) {
    int start = t->failed;
    stores(t);
    elder_talk(t);
    refusals(t);
    mends_by_talk(t);
    kd_test_group_end(t, "flags, quests, conversation", start);
}

void kd_st_talk_tables(KdTest *t) {
    int start = t->failed;
    TalkRelay relay = {t};
    KdTalkCounts n = {0, 0};
    t->checks++;
    kd_talk_content_check(content_sink, &relay, &n);
    words_match_world(t);
    // The size of the valley's dialogue comes last: a short count says
    // scripts are missing, whatever else the rules found.
    int scripts = n.scripts, nodes = n.nodes;
    KD_CHECK(t, scripts >= 41 && nodes >= 800);
    char name[96];
    snprintf(name, sizeof name, "conversation tables (%d scripts, %d topics)", scripts, nodes);
    kd_test_group_end(t, name, start);
}

void kd_st_side_quests_talk(KdTest *t) {
    int start = t->failed;
    lake(t);
    rope(t);
    tablets(t);
    kd_test_group_end(t, "side quests S2, S4, S8 by talk", start);
}

void kd_st_people_talk(KdTest *t) {
    int start = t->failed;
    people_talk(t);
    kd_test_group_end(t, "story: all 34 named people placed and talkable", start);
}

// The story groups start quests the same way the talk groups do.
bool kd_st_start_quest(KdTest *t, Game *g, int npc, int quest) { return start_quest(t, g, Quest{npc, quest}); }
