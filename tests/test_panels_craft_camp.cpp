// The panels a new player reads most: the craft list (twin products told
// apart, what can be made now marked), the scrollbar every scrolling list and
// text shows, the camp's words kept inside it with the meals a rest will eat,
// the level-up's three attributes, and every panel's words inside its frame.
#include <gtest/gtest.h>
#include "kd_play.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "core/kd_game.h"
#include "rules/kd_growth.h"
#include "rules/kd_hooks.h"
#include "rules/kd_inventory.h"
#include "rules/kd_party.h"
#include "skills/kd_craft.h"
#include "skills/kd_rest.h"
#include "skills/kd_skills.h"
#include "story/kd_quest.h"
#include "story/kd_story.h"
#include "present/kd_text.h"
#include <set>
#include <string>
#include <vector>

namespace {

// A run of text a panel drew: where, in which colour, and what.
struct Word {
    KdRect r;
    uint32_t colour;
    std::string text;
};

void keep_word(void *user, KdRect r, uint32_t colour, const char *text, int n) {
    static_cast<std::vector<Word> *>(user)->push_back({r, colour, std::string(text, (size_t)n)});
}

bool inside(KdRect in, KdRect out) {
    const float slack = 0.5f;
    return in.x >= out.x - slack && in.y >= out.y - slack && in.x + in.w <= out.x + out.w + slack &&
           in.y + in.h <= out.y + out.h + slack;
}

std::string where(const Word &w) {
    char b[96];
    snprintf(b, sizeof b, " at %.0f,%.0f size %.0fx%.0f", w.r.x, w.r.y, w.r.w, w.r.h);
    return "\"" + w.text + "\"" + b;
}

// The whole game as the program plays it, with its panels drawn off screen.
class Panels : public PlayWhole {
  protected:
    // One frame of the open panel, then its own drawing once more with every
    // run of text it draws written down; *frame_rect receives its frame.
    std::vector<Word> panel_words(KdRect *frame_rect = nullptr, bool whole_frame = true) {
        if (whole_frame) frame();
        std::vector<Word> out;
        const PanelDef *d = kd_panel_def(kd_ui_screen());
        if (!d) return out;
        EXPECT_TRUE(kd_frame_begin_offscreen(1280, 720));
        kd_text_watch(keep_word, &out);
        d->draw(&app);
        kd_text_watch(nullptr, nullptr);
        if (frame_rect) *frame_rect = d->full_screen ? KdRect{0, 0, KD_CANVAS_W, KD_CANVAS_H} : kd_dialog_shown();
        return out;
    }
    // Every word of the open panel lies inside its frame; `state` names the case.
    void expect_words_inside(const std::string &state, bool whole_frame = true) {
        KdRect r;
        std::vector<Word> words = panel_words(&r, whole_frame);
        EXPECT_FALSE(words.empty()) << state << ": nothing was written";
        for (const Word &w : words) EXPECT_TRUE(inside(w.r, r)) << state << ": " << where(w) << " runs out of the panel";
    }
    // Pixels of exactly this colour (0xAABBGGRR) inside a rectangle of the last picture.
    int pixels_of(const std::vector<uint8_t> &pic, KdRect r, uint32_t colour) {
        int n = 0;
        for (int y = (int)r.y; y < (int)(r.y + r.h); y++)
            for (int x = (int)r.x; x < (int)(r.x + r.w); x++) {
                const uint8_t *p = &pic[(size_t)(y * 1280 + x) * 4];
                n += p[0] == (colour & 0xff) && p[1] == ((colour >> 8) & 0xff) && p[2] == ((colour >> 16) & 0xff);
            }
        return n;
    }
    int known_recipes() {
        int n = 0;
        for (int r = 0; r < KD_RC_COUNT; r++) n += kd_recipe_known(g, r);
        return n;
    }
    // Pell walks beside the hero and joins, so the party is two.
    Entity *companion() {
        for (int i = 1; i < g->ent_count; i++) {
            Entity *e = &g->ents[i];
            if (e->kind != KD_ENT_PERSON || e->npc != KD_N_PELL) continue;
            e->map = hero()->map;
            e->pos = kd_pos_make(hx() + 1, hy());
            if (kd_party_join(g, kd_entity_id(g, e))) return e;
        }
        return nullptr;
    }
};

// ---------------------------------------------------------------- Craft

// Three recipes make a torch and two make cord: each of their lines names
// what it is made from, so no two lines of the list read the same.
TEST_F(Panels, CraftLinesOfTwinProductsNameWhatTheyAreMadeFrom) {
    play("k");
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_CRAFT);
    int n = known_recipes();
    ASSERT_GE(n, 5);
    // Every line, seen while the choice walks down the list.
    KdRect r;
    std::set<std::string> lines;
    std::vector<std::string> torches;
    for (int k = 0; k < n; k++) {
        kd_ui_mut()->craft_choice = k;
        for (const Word &w : panel_words(&r, false)) {
            if (w.r.x > r.x + 18 + 330 || w.r.y < r.y + 58) continue;  // the list column only
            if (w.text.find(" x") == std::string::npos || !lines.insert(w.text).second) continue;
            if (w.text.rfind("torch", 0) == 0) torches.push_back(w.text);
        }
    }
    EXPECT_EQ((int)lines.size(), n) << "two lines of the list read the same";
    ASSERT_EQ(torches.size(), 3u);
    std::set<std::string> expect = {"torch  x1 - stick, vine", "torch  x1 - stick, tree resin", "torch  x1 - stick, tallow"};
    EXPECT_EQ(std::set<std::string>(torches.begin(), torches.end()), expect);
    // A product only one recipe makes keeps its short line.
    EXPECT_EQ(lines.count("fire-drill  x1"), 1u);
}

// What can be made now carries a green mark and bright words; what cannot is
// dim and unmarked.
TEST_F(Panels, CraftMarksWhatCanBeMadeNow) {
    kd_inv_add(hero(), KD_I_STICK, 1);
    kd_inv_add(hero(), KD_I_VINE, 1);
    play("k");
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_CRAFT);
    uint8_t codes[KD_RC_COUNT];
    kd_craft_check_all(g, hero(), codes);
    ASSERT_EQ(codes[KD_RC_TORCH_VINE], KD_CRAFT_OK);
    ASSERT_NE(codes[KD_RC_TORCH_TALLOW], KD_CRAFT_OK);
    KdRect r;
    std::vector<Word> words = panel_words(&r);
    std::vector<uint8_t> pic = picture(app.clock_ms);
    int ready_rows = 0, dim_rows = 0;
    for (const Word &w : words) {
        if (w.r.x > r.x + 18 + 330 || w.text.rfind("torch  x1 - ", 0) != 0) continue;
        // The whole row of that line, to the list's right edge.
        KdRect row = {r.x + 18, w.r.y - 11, 330, 40};
        int green = pixels_of(pic, row, KD_COL_GOOD);
        if (w.text == "torch  x1 - stick, vine") {
            ready_rows++;
            EXPECT_EQ(w.colour, KD_COL_TEXT_BRIGHT);
            EXPECT_GT(green, 40) << "no mark on the line that can be made";
        } else {
            dim_rows++;
            EXPECT_NE(w.colour, KD_COL_TEXT_BRIGHT) << w.text;
            EXPECT_EQ(green, 0) << w.text << " is marked but cannot be made";
        }
    }
    EXPECT_EQ(ready_rows, 1);
    EXPECT_EQ(dim_rows, 2);
}

// ---------------------------------------------------------------- scrollbars

// Every list or text that scrolls shows the shared scrollbar inside its panel,
// visible on screen; a panel that does not scroll shows none. A click at the
// foot of the craft list's track brings its last lines into view.
TEST_F(Panels, ScrollingListsAndTextsShowAScrollbar) {
    Entity *h = hero();
    for (int r = 0; r < KD_RC_COUNT; r++) kd_recipe_learn(g, r);
    h->flags |= KD_EF_CALLER;
    for (int rite = 1; rite < KD_RITE_COUNT; rite++) h->rites |= KD_RITE_BIT(rite);
    for (int q = 1; q < KD_Q_COUNT; q++) kd_quest_set(g, q, 1);
    struct Case {
        const char *name, *script;
        int panel;
        bool scrolls;
    } cases[] = {
        {"craft", "k", KD_PANEL_CRAFT, true},
        {"invoke", "v", KD_PANEL_INVOKE, true},
        {"journal", "j", KD_PANEL_JOURNAL, true},
        {"talk", "down down t enter text:job enter text:news enter text:fire enter", KD_PANEL_TALK, true},
        {"camp", "r", KD_PANEL_REST, false},
        {"help", "?", KD_PANEL_HELP, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        while (kd_ui_screen()) play("esc");
        play(c.script);
        ASSERT_EQ(kd_ui_screen(), c.panel);
        std::vector<uint8_t> pic = picture(app.clock_ms);
        KdRect tracks[4];
        int n = kd_scrollbars_drawn(tracks, 4);
        if (!c.scrolls) {
            EXPECT_EQ(n, 0);
            continue;
        }
        ASSERT_EQ(n, 1);
        EXPECT_TRUE(inside(tracks[0], kd_dialog_shown()));
        EXPECT_GT(pixels_of(pic, tracks[0], KD_COL_ACCENT_DIM) + pixels_of(pic, tracks[0], KD_COL_ACCENT), 20)
            << "no thumb to be seen";
    }
    while (kd_ui_screen()) play("esc");
    play("k");
    KdRect track[1];
    ASSERT_EQ(kd_scrollbars_drawn(track, 1), 1);
    ASSERT_EQ(ui()->craft_scroll, 0);
    pointer(KD_IN_PRESS, track[0].x + track[0].w / 2, track[0].y + track[0].h - 2, 1);
    frame();
    EXPECT_GT(ui()->craft_scroll, KD_RC_COUNT / 2) << "the click on the track's foot did not scroll the list down";
    EXPECT_EQ(ui()->craft_choice, 0) << "scrolling moves the view, not the choice";

    // The message log shows it too while it is read back, and only then.
    while (kd_ui_screen()) play("esc");
    play("c c c c c c");
    ASSERT_EQ(kd_scrollbars_drawn(track, 1), 0);
    play("shift+up shift+up");
    ASSERT_EQ(kd_scrollbars_drawn(track, 1), 1);
    EXPECT_TRUE(inside(track[0], KD_RECT_LOG));
}

// ---------------------------------------------------------------- camp

// In combat mode the camp's refusal is the longest line it has: it wraps
// inside the panel, as every other line of it does.
TEST_F(Panels, CampKeepsItsRefusalInsideThePanel) {
    ASSERT_NE(companion(), nullptr);
    hero()->xp = kd_entity_xp_needed(hero()->level + 1);
    play("c r");
    ASSERT_TRUE(g->party.combat);
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_REST);
    KdRect r;
    std::vector<Word> words = panel_words(&r);
    std::string said;
    for (const Word &w : words) {
        said += w.text + " ";
        EXPECT_TRUE(inside(w.r, r)) << where(w) << " runs out of the camp panel";
    }
    EXPECT_NE(said.find("combat"), std::string::npos) << said;
    EXPECT_NE(said.find("danger is past."), std::string::npos) << "the refusal is cut short: " << said;
}

// Before the rest starts the camp says what it will eat: under each length
// and in words for a night until dawn, by the rest's own reckoning.
TEST_F(Panels, CampSaysTheMealsARestWillEat) {
    hero()->hunger = 20;
    play("r");
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_REST);
    std::string said;
    for (const Word &w : panel_words()) said += w.text + " ";
    int dawn = kd_rest_meals(g, KD_REST_UNTIL_DAWN), nine = kd_rest_meals(g, 9);
    ASSERT_GT(dawn, 0);
    char line[160];
    snprintf(line, sizeof line, "Resting until dawn (%d hours) eats %d meal%s of the %d carried.",
             kd_rest_hours(g, KD_REST_UNTIL_DAWN), dawn, dawn == 1 ? "" : "s", kd_party_meals(g));
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_NE(said.find(" 9 " + std::to_string(nine) + " Until dawn"), std::string::npos) << "no count under the 9: " << said;
}

// The meals foreseen are the meals eaten: a table of hungers, lengths and
// larders, each rest run for real afterwards (by the hearth, so no beast
// breaks it off) on the same game.
TEST(CampMeals, TheForecastIsWhatTheRestEats) {
    struct Case {
        int hunger, length;
        int meat;        // dried meat the hero carries (the start gives 3)
        bool two;        // Pell in the party, carrying a roast
        int pell_hunger;
    } cases[] = {
        {0, 1, 3, false, 0},   {0, 8, 3, false, 0},  {6, 1, 3, false, 0},     {20, 9, 3, false, 0},
        {40, 9, 3, false, 0},  {90, 9, 0, false, 0}, {30, KD_REST_UNTIL_DAWN, 3, false, 0},
        {30, KD_REST_UNTIL_DUSK, 3, false, 0},       {12, 9, 1, true, 40},    {60, 5, 0, true, 70},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "hunger " << c.hunger << ", length " << c.length << ", meat " << c.meat
                                        << (c.two ? ", with Pell" : ""));
        Game *g = kd_game_new(7);
        ASSERT_NE(g, nullptr);
        Entity *h = kd_game_leader(g);
        h->hunger = (uint16_t)c.hunger;
        kd_inv_remove(h, KD_I_DRIED_MEAT, 3);
        if (c.meat) kd_inv_add(h, KD_I_DRIED_MEAT, c.meat);
        if (c.two) {
            for (int i = 1; i < g->ent_count; i++) {
                Entity *e = &g->ents[i];
                if (e->kind != KD_ENT_PERSON || e->npc != KD_N_PELL) continue;
                e->map = h->map;
                e->pos = kd_pos_make(kd_pos_x(h->pos) + 1, kd_pos_y(h->pos));
                ASSERT_TRUE(kd_party_join(g, kd_entity_id(g, e)));
                e->hunger = (uint16_t)c.pell_hunger;
                kd_inv_add(e, KD_I_ROAST_MEAT, 1);
            }
            ASSERT_EQ(g->party.count, 2);
        }
        int foreseen = kd_rest_meals(g, c.length);
        int carried = kd_party_meals(g);
        EXPECT_EQ(kd_party_meals(g), carried) << "foreseeing ate something";
        kd_rest_do(g, c.length, true);
        EXPECT_EQ(foreseen, carried - kd_party_meals(g));
        kd_game_free(g);
    }
}

// ---------------------------------------------------------------- level

// The level-up says in one line each what Might, Grace and Wits do.
TEST_F(Panels, LevelUpSaysWhatEachAttributeDoes) {
    hero()->attr_points = 1;
    kd_ui_open(KD_PANEL_LEVEL);
    kd_ui_mut()->level_who = kd_entity_id(g, hero());
    KdRect r;
    std::vector<Word> words = panel_words(&r);
    // Each attribute's line as drawn, by the height it starts at.
    struct Use {
        const char *attr;
        std::vector<const char *> says;  // words that name what the rules do with it
    } uses[] = {
        {"Might", {"health", "blows", "load"}},
        {"Grace", {"hit", "shots", "second action"}},
        {"Wits", {"rites", "focus", "bargains"}},
    };
    for (const Use &u : uses) {
        SCOPED_TRACE(u.attr);
        const Word *head = nullptr;
        for (const Word &w : words)
            if (w.text == u.attr) head = &w;
        ASSERT_NE(head, nullptr) << "no line for " << u.attr;
        std::string line;
        for (const Word &w : words)
            if (w.r.y >= head->r.y - 1 && w.r.y < head->r.y + 2 * head->r.h && w.r.x > head->r.x) line += w.text + " ";
        for (const char *s : u.says) EXPECT_NE(line.find(s), std::string::npos) << line;
    }
    for (const Word &w : words) EXPECT_TRUE(inside(w.r, r)) << where(w);
}

// ---------------------------------------------------------------- every panel

// Every panel in its most crowded state keeps every word inside its frame.
TEST_F(Panels, EveryPanelKeepsItsWordsInside) {
    Entity *h = hero();
    ASSERT_NE(companion(), nullptr);
    for (int r = 0; r < KD_RC_COUNT; r++) kd_recipe_learn(g, r);
    h->flags |= KD_EF_CALLER;
    for (int rite = 1; rite < KD_RITE_COUNT; rite++) h->rites |= KD_RITE_BIT(rite);
    for (int q = 1; q < KD_Q_COUNT; q++) kd_quest_set(g, q, 1);
    h->xp = kd_entity_xp_needed(h->level + 1);

    // The panels that open by their key.
    struct Case {
        const char *name, *script;
        int panel;
    } cases[] = {
        {"menu", "esc", KD_PANEL_MENU},       {"help", "?", KD_PANEL_HELP},
        {"help, second page", "? enter", KD_PANEL_HELP},
        {"items", "i", KD_PANEL_ITEMS},       {"journal", "j", KD_PANEL_JOURNAL},
        {"journal, people", "j right", KD_PANEL_JOURNAL},
        {"map", "m", KD_PANEL_MAP},           {"options", "f9", KD_PANEL_OPTIONS},
        {"save", "ctrl+s", KD_PANEL_SAVE},    {"load", "ctrl+l", KD_PANEL_LOAD},
        {"camp", "r", KD_PANEL_REST},         {"camp in combat", "c r", KD_PANEL_REST},
        {"talk", "down down t enter text:job enter text:news enter", KD_PANEL_TALK},
    };
    for (const Case &c : cases) {
        while (kd_ui_screen()) play("esc");
        if (g->party.combat) play("c");
        play(c.script);
        ASSERT_EQ(kd_ui_screen(), c.panel) << c.name;
        expect_words_inside(c.name);
        if (c.panel == KD_PANEL_JOURNAL) {
            play("downright downright downright downright downright");
            expect_words_inside(std::string(c.name) + ", at its end");
        }
    }
    while (kd_ui_screen()) play("esc");
    if (g->party.combat) play("c");

    // Craft and Invoke with every line chosen in turn.
    play("k");
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_CRAFT);
    for (int k = 0; k < known_recipes(); k++) {
        kd_ui_mut()->craft_choice = k;
        expect_words_inside("craft, recipe line " + std::to_string(k), false);
    }
    play("esc v");
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_INVOKE);
    for (int k = 0; k < KD_RITE_COUNT - 1; k++) {
        kd_ui_mut()->invoke_choice = k;
        expect_words_inside("invoke, rite line " + std::to_string(k), false);
    }
    play("esc");

    // Barter with the trader, the whole party's packs on show.
    for (int i = 1; i < g->ent_count; i++)
        if (g->ents[i].kind == KD_ENT_PERSON && g->ents[i].npc == KD_N_GORRAM)
            kd_panel_barter_open(&app, kd_entity_id(g, &g->ents[i]), KD_EID_NONE);
    ASSERT_EQ(kd_ui_screen(), KD_PANEL_BARTER);
    expect_words_inside("barter");
    play("esc");

    // The level-up with points to spend.
    h->attr_points = 3;
    kd_ui_open(KD_PANEL_LEVEL);
    kd_ui_mut()->level_who = kd_entity_id(g, h);
    expect_words_inside("level");
}

}  // namespace
