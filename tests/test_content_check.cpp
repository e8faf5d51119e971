// The content tables read against each other: every rule of the group finds a
// row broken on purpose in a copy of the shipped tables, and names it.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_people.h"
#include "content/kd_recipes.h"
#include "content/kd_story_data.h"
#include "content/kd_talk_data.h"
#include "skills/kd_rites.h"
#include "rules/kd_newgame.h"
#include "verify/kd_content_check.h"
#include "verify/kd_datacheck.h"
#include <functional>
#include <string>
#include <vector>

namespace {

// Copies of every table a case may break.
struct Tables {
    // Each vector copies one shipped table end to end, sized by its count constant. A case can
    // then damage a row without touching the shipped data.
    std::vector<ItemDef> items{kd_item_defs, kd_item_defs + KD_I_COUNT};
    std::vector<CreatureDef> creatures{kd_creature_defs, kd_creature_defs + KD_C_COUNT};
    std::vector<Recipe> recipes{kd_recipe_defs, kd_recipe_defs + KD_RC_COUNT};
    std::vector<RiteDef> rites{kd_rite_defs, kd_rite_defs + KD_RITE_COUNT};
    std::vector<QuestDef> quests{kd_quest_defs, kd_quest_defs + KD_Q_COUNT};
    std::vector<NpcDef> npcs{kd_npc_defs, kd_npc_defs + KD_N_COUNT};
    std::vector<UseOnRule> uses{kd_use_on_rules, kd_use_on_rules + KD_USE_ON_COUNT};
    // Starts from the shipped table set. The constructor repoints the copied tables at the
    // vectors, and everything else (maps, scripts, counts) stays shipped. Members initialize in
    // declaration order, so the vectors are full before this line runs.
    KdDataTables tb = kd_data_tables_shipped();
    // The repointing ties tb to this object's own vectors, so a copy of a Tables would still point
    // at the original's rows. Each case therefore builds a fresh Tables in place.
    Tables() {
        tb.items = items.data();
        tb.creatures = creatures.data();
        tb.recipes = recipes.data();
        tb.rites = rites.data();
        tb.quests = quests.data();
        tb.npcs = npcs.data();
        tb.use_rules = uses.data();
    }
};

// Collects every line a check emits through the KdTest sink. The lambda captures nothing, so the
// vector reaches it through user.
struct Lines {
    std::vector<std::string> lines;
    KdTest t{};
    Lines() {
        t.sink = [](const char *line, void *user) { ((std::vector<std::string> *)user)->push_back(line); };
        t.user = &lines;
    }
    // Matches substrings, so a case names only the part of a line that identifies the row.
    bool said(const std::string &part) const {
        for (const std::string &l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// On the shipped tables the group must report no failure. Its last line must be the ok summary,
// and any line before it is reported as a failure so it shows in the test output.
TEST(ContentCheck, ShippedTablesAndANewGameAreClean) {
    Lines r;
    kd_st_content_tables(&r.t);
    EXPECT_EQ(r.t.failed, 0);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "ok    content tables (items, creatures, recipes, rites, quests, people)");
    for (size_t i = 0; i + 1 < r.lines.size(); i++) ADD_FAILURE() << r.lines[i];
}

// One deliberately broken row. what labels the case, and brk damages a fresh copy of the tables.
// check must follow "FAIL  " in an emitted line, and detail must appear in some line.
struct BrokenRow {
    const char *what;
    std::function<void(Tables &)> brk;
    const char *check;   // the failing condition
    const char *detail;  // part of the line that names the row
};

TEST(ContentCheck, EachRuleFindsItsBrokenRow) {
    // A one-entry array holding a null pointer. The howl case copies it into stage_text[0], so
    // that quest has neither a stage count nor any stage text.
    static const char *const empty_stage[1] = {nullptr};
    // Where brk reaches a row through an enum name while detail gives its index, the case also
    // ties the two together: KD_I_WOODEN_CLUB must be item 11 and KD_N_MIRU npc 12. The two
    // "joining == 7" cases expect exactly seven joiners, one case adding an eighth and one
    // removing one. Their detail is empty because a count names no row. The torch case clears
    // basic on recipes 0, 5 and 6 together, and its check is named by the word torch.
    const BrokenRow cases[] = {
        {"item without a sprite", [](Tables &x) { x.items[5].sprite = ""; }, "sprite.bad == 0", "item 5 (dried_meat) has no sprite"},
        {"two items, one key", [](Tables &x) { x.items[7].key = x.items[6].key; }, "keys.bad == 0", "items 6 and 7 share the key flint_nodule"},
        {"weapon off the hand", [](Tables &x) { x.items[KD_I_WOODEN_CLUB].slot = KD_SLOT_BODY; }, "slots.bad == 0", "item 11 (wooden_club): slot 2"},
        {"slot past the last", [](Tables &x) { x.items[KD_I_HIDE_CAP].slot = 6; }, "slots.bad == 0", "item 39 (hide_cap): slot 6"},
        {"bow shooting a tunic", [](Tables &x) { x.items[KD_I_SHORT_BOW].ammo = KD_I_HIDE_TUNIC; }, "ammo.bad == 0", "item 22 (short_bow) shoots item 3"},
        {"bow shooting no item", [](Tables &x) { x.items[KD_I_SHORT_BOW].ammo = 200; }, "ammo.bad == 0", "shoots item 200"},
        {"arrows that do not stack", [](Tables &x) { x.items[KD_I_FLINT_ARROW].flags = 0; }, "ammo.bad == 0", "flint_arrow"},
        {"heavy quest thing", [](Tables &x) { x.items[KD_I_TABLET].weight = 5; }, "quest.bad == 0", "quest item 110 (tablet): weight 5"},
        {"quest kind without the mark", [](Tables &x) { x.items[KD_I_HERD_BELL].flags = 0; }, "quest.bad == 0", "herd_bell"},
        {"dice without sides", [](Tables &x) { x.items[KD_I_STONE_AXE].dmg_sides = 0; }, "damage.bad == 0", "weapon 15 (stone_axe): 1d0"},
        {"club that reaches nothing", [](Tables &x) { x.items[KD_I_WOODEN_CLUB].reach = 0; }, "damage.bad == 0", "wooden_club"},
        {"two-handed coat", [](Tables &x) { x.items[KD_I_THICK_HIDE_COAT].flags |= KD_IF_TWO_HANDED; }, "hands.bad == 0", "thick_hide_coat"},
        {"cure of no status", [](Tables &x) { x.items[KD_I_BITTERLEAF].power = 20; }, "uses.bad == 0", "bitterleaf"},
        {"food with no meal", [](Tables &x) { x.items[KD_I_BERRIES].meals = 0; }, "uses.bad == 0", "berries"},
        {"a light that gives none", [](Tables &x) { x.items[KD_I_TORCH].light = 0; }, "uses.bad == 0", "item 9 (torch)"},
        {"a stone that weighs nothing", [](Tables &x) { x.items[KD_I_STONE].weight = 0; }, "weight.bad == 0", "item 66 (stone): weight 0"},
        {"a priceless cap", [](Tables &x) { x.items[KD_I_HIDE_CAP].value = 5000; }, "weight.bad == 0", "value 5000"},
        {"tool use yielding no item", [](Tables &x) { x.uses[0].yield = 300; }, "tools.bad == 0", "tool use 0"},
        {"tool use on nothing", [](Tables &x) { x.uses[2].object = 0; }, "tools.bad == 0", "tool use 2"},
        {"creature without a look", [](Tables &x) { x.creatures[9].look = nullptr; }, "looks.bad == 0", "creature 9 (giant_crab)"},
        {"two creatures, one key", [](Tables &x) { x.creatures[3].key = x.creatures[2].key; }, "keys.bad == 0", "creatures 2 and 3"},
        {"level 0", [](Tables &x) { x.creatures[4].level = 0; }, "body.bad == 0", "creature 4 (giant_dragonfly): level 0"},
        {"level 11", [](Tables &x) { x.creatures[28].level = 11; }, "body.bad == 0", "creature 28 (tyrant): level 11"},
        {"no sense at all", [](Tables &x) { x.creatures[5].sense = 0; }, "body.bad == 0", "burrow_rat"},
        {"loot above certain", [](Tables &x) { x.creatures[2].loot[0].percent = 150; }, "loot.bad == 0", "creature 2 (scrub_runner) loot 0"},
        {"loot of no item", [](Tables &x) { x.creatures[8].loot[3].item = 134; }, "loot.bad == 0", "loot 3: item 134"},
        {"loot from 3 to 1", [](Tables &x) { x.creatures[30].loot[1].min = 3, x.creatures[30].loot[1].max = 1; }, "loot.bad == 0", "loot 1"},
        {"two recipes, one key", [](Tables &x) { x.recipes[2].key = x.recipes[1].key; }, "keys.bad == 0", "recipes 1 and 2"},
        {"recipe from nothing", [](Tables &x) { x.recipes[1].in[0] = {0, 0}; }, "inputs.bad == 0", "recipe 1 (cord_fiber)"},
        {"recipe from no item", [](Tables &x) { x.recipes[3].in[0].item = 400; }, "inputs.bad == 0", "recipe 3 (rope)"},
        {"input wanted none times", [](Tables &x) { x.recipes[4].in[1].count = 0; }, "inputs.bad == 0", "recipe 4 (fire_drill)"},
        {"empty slot that asks", [](Tables &x) { x.recipes[1].in[2].count = 2; }, "inputs.bad == 0", "recipe 1 (cord_fiber)"},
        {"makes what it eats", [](Tables &x) { x.recipes[26].in[0].item = KD_I_HORN_BOW; }, "inputs.bad == 0", "recipe 26 (horn_bow)"},
        {"one input twice", [](Tables &x) { x.recipes[0].in[1].item = KD_I_STICK; }, "inputs.bad == 0", "recipe 0 (torch_vine)"},
        {"tool that is no item", [](Tables &x) { x.recipes[8].tool = 999; }, "tool.bad == 0", "recipe 8 (flint_knife) needs tool 999"},
        {"beside no object", [](Tables &x) { x.recipes[7].place = 120; }, "place.bad == 0", "recipe 7 (charcoal) is made beside object 120"},
        {"work of no time", [](Tables &x) { x.recipes[5].turns = 0; }, "turns.bad == 0", "recipe 5 (torch) takes no time"},
        {"a raft anyone knows", [](Tables &x) { x.recipes[KD_RC_RAFT].basic = 1; }, "rules.bad == 0", "recipe 46 (raft)"},
        {"a recipe nobody teaches", [](Tables &x) { x.recipes[KD_RC_CORD_FIBER].basic = 0; }, "taught.bad == 0", "recipe 1 (cord_fiber) is neither basic nor taught"},
        {"no torch at the start", [](Tables &x) { for (int r : {0, 5, 6}) x.recipes[r].basic = 0; }, "torch", "recipe 0 (torch_vine)"},
        {"rite icon of another", [](Tables &x) { x.rites[3].icon = "rite_glow"; }, "row.bad == 0", "rite 3 (purge): icon rite_glow"},
        {"rite of another effect", [](Tables &x) { x.rites[4].effect = 5; }, "row.bad == 0", "rite 4 (hawk_sight)"},
        {"aimed rite that reaches nothing", [](Tables &x) { x.rites[2].range = 0; }, "row.bad == 0", "rite 2 (mend)"},
        {"rite that costs nothing", [](Tables &x) { x.rites[1].focus = 0; }, "row.bad == 0", "rite 1 (glow)"},
        {"offering of no item", [](Tables &x) { x.rites[9].needs = 0; }, "offering.bad == 0", "rite 9 (hush_beast) asks for item 0"},
        {"curse nobody sings", [](Tables &x) { x.npcs[KD_N_IRREK].rites &= ~KD_RITE_BIT(KD_RITE_ASH_CURSE); }, "taught.bad == 0", "rite 10 (ash_curse) is neither taught nor known"},
        {"quest stage without a line", [](Tables &x) { x.quests[KD_Q_BELL].stage_text[1] = nullptr; }, "stages.bad == 0", "quest 3 (bell): 2 stages"},
        {"quest done early", [](Tables &x) { x.quests[KD_Q_EGG].done_stage = 1; }, "stages.bad == 0", "quest 12 (egg)"},
        {"line past the last stage", [](Tables &x) { x.quests[KD_Q_HONEY].stage_text[2] = "more"; }, "stages.bad == 0", "quest 14 (honey)"},
        {"quest with no stage", [](Tables &x) { x.quests[KD_Q_HOWL].stage_count = 0, x.quests[KD_Q_HOWL].stage_text[0] = empty_stage[0]; }, "stages.bad == 0", "quest 13 (howl)"},
        {"two quests, one key", [](Tables &x) { x.quests[6].key = x.quests[5].key; }, "keys.bad == 0", "quests 5 and 6"},
        {"side quest for nothing", [](Tables &x) { x.quests[KD_Q_ROPE].xp = 0; }, "pay.bad == 0", "quest 6 (rope) pays 0"},
        {"main quest that pays", [](Tables &x) { x.quests[KD_Q_MAIN].xp = 10; }, "pay.bad == 0", "quest 2 (main) pays 10"},
        {"a step nobody sets", [](Tables &x) { x.quests[KD_Q_PLACEHOLDER].stage_count = x.quests[KD_Q_PLACEHOLDER].done_stage = 3, x.quests[KD_Q_PLACEHOLDER].stage_text[2] = "later"; }, "steps.bad == 0", "quest 1 (placeholder): nothing sets stage 3"},
        {"person with a stranger's portrait", [](Tables &x) { x.npcs[KD_N_WEN].portrait = "portrait_pell"; }, "art.bad == 0", "npc 7 (wen)"},
        {"person without a look", [](Tables &x) { x.npcs[KD_N_ULLA].look = ""; }, "art.bad == 0", "npc 36 (ulla)"},
        {"two people, one key", [](Tables &x) { x.npcs[KD_N_LIO].key = "venn"; }, "keys.bad == 0", "people 20 and 22 share the key venn"},
        {"body of no creature", [](Tables &x) { x.npcs[KD_N_MIRU].creature = 39; }, "body.bad == 0", "npc 12 (miru): creature 39"},
        {"people of no people", [](Tables &x) { x.npcs[KD_N_MIRU].people = 8; }, "body.bad == 0", "npc 12 (miru)"},
        {"person with no script", [](Tables &x) { x.npcs[KD_N_TOBA].key = "toba_the_silent"; }, "scripts.bad == 0", "npc 25 (toba_the_silent) answers from script none"},
        {"start item that is none", [](Tables &x) { x.npcs[KD_N_PELL].start_items[0].item = 250; }, "items.bad == 0", "npc 8 (pell) starts with"},
        {"none of an item", [](Tables &x) { x.npcs[KD_N_PELL].start_items[1].count = 0; }, "items.bad == 0", "npc 8 (pell) starts with 0"},
        {"growth of five letters", [](Tables &x) { x.npcs[KD_N_TAVI].growth = "GMGMG"; }, "joiners.bad == 0", "npc 13 (tavi)"},
        {"growth of a stranger's letter", [](Tables &x) { x.npcs[KD_N_KIRI].growth = "GGXG"; }, "joiners.bad == 0", "npc 23 (kiri)"},
        {"joiner with no tactic", [](Tables &x) { x.npcs[KD_N_HESK].tactic = KD_TAC_COUNT; }, "joiners.bad == 0", "npc 34 (hesk)"},
        {"an eighth joiner", [](Tables &x) { x.npcs[KD_N_MIRU].joins = 1, x.npcs[KD_N_MIRU].growth = "GGGG"; }, "joining == 7", ""},
        {"six joiners", [](Tables &x) { x.npcs[KD_N_PELL].joins = 0, x.npcs[KD_N_PELL].growth = nullptr; }, "joining == 7", ""},
        {"a rite that is none", [](Tables &x) { x.npcs[KD_N_NEHAL].rites |= KD_RITE_BIT(20); }, "rites.bad == 0", "npc 28 (nehal)"},
        {"rites without a caller", [](Tables &x) { x.npcs[KD_N_OMMO].flags = 0; }, "rites.bad == 0", "npc 29 (ommo)"},
    };
    // Each case gets its own Tables, so damage never carries into the next case. A case passes if
    // at least one check failed, the expected condition appears after "FAIL  ", and the row's
    // detail is printed.
    for (const BrokenRow &c : cases) {
        Tables x;
        c.brk(x);
        Lines r;
        kd_content_check_tables(&r.t, &x.tb);
        EXPECT_GE(r.t.failed, 1) << c.what;
        EXPECT_TRUE(r.said(std::string("FAIL  ") + c.check)) << c.what;
        EXPECT_TRUE(r.said(c.detail)) << c.what;
    }
}

TEST(ContentCheck, ScriptsThatTeachAndSetNothingLeaveStepsRitesAndRecipesUntaken) {
    // No scripts and a count of 0. The check must accept an empty script table, and then nothing
    // teaches, sets a stage or gives a person words.
    Tables x;
    x.tb.scripts = nullptr;
    x.tb.script_count = 0;
    Lines r;
    kd_content_check_tables(&r.t, &x.tb);
    EXPECT_TRUE(r.said("quest 4 (lake): nothing sets stage 1"));
    EXPECT_TRUE(r.said("recipe 3 (rope) is neither basic nor taught by anyone"));
    EXPECT_TRUE(r.said("rite 4 (hawk_sight) is neither taught nor known by anyone"));
    EXPECT_TRUE(r.said("npc 2 (elder) answers from script none"));
    // The main quest's steps the story sets are not asked of the scripts.
    EXPECT_FALSE(r.said("quest 2 (main): nothing sets stage 3"));
    EXPECT_TRUE(r.said("quest 2 (main): nothing sets stage 1"));
}

TEST(ContentCheck, APersonMissingTwiceOrOffTheMapIsNamed) {
    // Seed 22 builds a real new game. Three people are then made wrong in three ways: Wen dead,
    // Pell on a cell named by an x of 500, Ulla on map 40. failed stays at 1, so all placement
    // faults belong to one check, while each person still gets a line.
    GamePtr g(kd_game_new(22));
    ASSERT_TRUE(g);
    Entity *wen = kd_entity_get(g.get(), kd_entity_find_npc(g.get(), KD_N_WEN));
    Entity *pell = kd_entity_get(g.get(), kd_entity_find_npc(g.get(), KD_N_PELL));
    Entity *ulla = kd_entity_get(g.get(), kd_entity_find_npc(g.get(), KD_N_ULLA));
    ASSERT_TRUE(wen && pell && ulla);
    wen->flags |= KD_EF_DEAD;
    // The expected line prints a place as map:x,y, so Pell on map 0 at 500,3 reads "0:500,3".
    pell->pos = kd_pos_make(500, 3);
    ulla->map = 40;
    Lines r;
    kd_content_check_placed(&r.t, g.get());
    EXPECT_EQ(r.t.failed, 1);
    EXPECT_TRUE(r.said("wen stands in the new game 0 times"));
    EXPECT_TRUE(r.said("pell stands at 0:500,3"));
    EXPECT_TRUE(r.said("ulla stands at 40:"));

    // A person on a wall is not on open ground; a second Ibbe is one too many.
    GamePtr h(kd_game_new(22));
    // A second game from the same seed, so these faults are judged apart from the first three.
    Entity *ibbe = kd_entity_get(h.get(), kd_entity_find_npc(h.get(), KD_N_IBBE));
    ASSERT_TRUE(ibbe);
    // Ibbe keeps his cell, but its terrain becomes cave wall, which the check does not count as
    // open ground. The line names him at his map.
    kd_map_set_terrain(kd_game_map_at(h.get(), ibbe->map), kd_pos_x(ibbe->pos), kd_pos_y(ibbe->pos), KD_T_CAVE_WALL);
    // A second Miru on the overworld makes the check count her twice.
    kd_entity_spawn_person(h.get(), KD_N_MIRU, KD_MAP_OVERWORLD, kd_pos_make(60, 60));
    Lines s;
    kd_content_check_placed(&s.t, h.get());
    EXPECT_TRUE(s.said("ibbe stands at 0:"));
    EXPECT_TRUE(s.said("miru stands in the new game 2 times"));
}

// The data check's rows for recipes (counted from 0) and quests, in the order of its walk.
TEST(DataCheck, RecipesAndQuestsAreWalkedInTheirPlace) {
    // Faults are planted in rites, recipes, the elder npc and quests. An empty string and a null
    // both count as a missing key, name or title. Recipe outputs must lie above 0 and below
    // KD_I_COUNT, so recipe 80's KD_I_COUNT is rejected.
    Tables x;
    x.rites[2].name = "";
    x.recipes[0].key = nullptr;
    x.recipes[3].out = 0;
    x.recipes[80].out = KD_I_COUNT;
    x.npcs[KD_N_ELDER].key = "";
    x.quests[4].title = nullptr;
    x.quests[14].key = "";
    std::vector<std::string> lines;
    kd_data_check_tables(&x.tb, [](const char *line, void *user) { ((std::vector<std::string> *)user)->push_back(line); },
                         &lines);
    std::vector<std::string> want = {
        "rite 2: missing key/name",
        "recipe 0: missing key or bad output",
        "recipe 3: missing key or bad output",
        "recipe 80: missing key or bad output",
        "npc 2: missing key/name",
        "quest 4: missing key/title",
        "quest 14: missing key/title",
    };
    // Exact equality. The lines must come in walk order (rites, recipes, npcs, quests), and no
    // other row of these tables may be reported.
    EXPECT_EQ(lines, want);
}

TEST(DataCheck, MoreRecipesThanTheKnownSetHoldsAreReported) {
    std::vector<Recipe> many;
    // KD_MAX_RECIPES + 1 rows, cycling through the shipped ones with i % KD_RC_COUNT, so every row
    // is itself valid.
    for (int i = 0; i <= KD_MAX_RECIPES; i++) many.push_back(kd_recipe_defs[i % KD_RC_COUNT]);
    KdDataTables tb = kd_data_tables_shipped();
    tb.recipes = many.data();
    tb.recipe_count = (int)many.size();
    std::vector<std::string> lines;
    int n = kd_data_check_tables(&tb, [](const char *line, void *user) { ((std::vector<std::string> *)user)->push_back(line); },
                                 &lines);
    // The return value counts problems. The overflow is reported alone, as one line with a return
    // of 1.
    EXPECT_EQ(n, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "too many recipes: raise KD_MAX_RECIPES");
    // At exactly KD_MAX_RECIPES nothing is wrong. A null sink and user are accepted when only the
    // count is wanted.
    tb.recipe_count = KD_MAX_RECIPES;
    EXPECT_EQ(kd_data_check_tables(&tb, nullptr, nullptr), 0);
}

// A portal is judged against the maps the check was given, not the shipped ones.
TEST(DataCheck, APortalIntoAMapThatIsGoneLeadsNowhere) {
    // Copies the shipped map pointers, then clears the map that overworld portal 0 leads into.
    // Only the map table in tb changes, so the check must judge portals against tb.maps.
    const MapDef *maps[KD_MAP_COUNT];
    for (int i = 0; i < KD_MAP_COUNT; i++) maps[i] = kd_map_defs[i];
    int to = kd_map_defs[0]->portals[0].to_map;
    maps[to] = nullptr;
    KdDataTables tb = kd_data_tables_shipped();
    tb.maps = maps;
    std::vector<std::string> lines;
    kd_data_check_tables(&tb, [](const char *line, void *user) { ((std::vector<std::string> *)user)->push_back(line); },
                         &lines);
    // The line names the source map by its key and the portal by its index.
    std::string want = std::string("map ") + kd_map_defs[0]->key + ": portal 0 leads nowhere";
    bool found = false;
    for (const std::string &l : lines) found = found || l == want;
    EXPECT_TRUE(found) << want;
}

}  // namespace
