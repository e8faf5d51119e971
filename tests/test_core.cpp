// The game record: log ring, events, string helpers, entities, party and tiles.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "content/kd_people.h"
#include "verify/kd_datacheck.h"
#include "rules/kd_newgame.h"
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {


// A bare game record with no world, for the log and entity rules.
GamePtr bare_game() {
    // calloc zeroes the whole record: no log lines, no events, no entities, no party. Setting
    // ent_count to 1 keeps slot 0 out of use, which is why allocation starts at 1 and
    // kd_entity_get(0) is null.
    Game *g = (Game *)calloc(1, sizeof(Game));
    g->ent_count = 1;
    return GamePtr(g);
}

TEST(Log, RingKeepsNewestSixtyFour) {
    GamePtr g = bare_game();
    for (int i = 1; i <= 70; i++) kd_log(g.get(), KD_LK_PLAIN, "line %d", i);
    EXPECT_EQ(g->log_count, 64);
    EXPECT_EQ(g->log_total, 70u);
    EXPECT_STREQ(kd_log_line(g.get(), 0)->text, "line 70");
    EXPECT_STREQ(kd_log_line(g.get(), 63)->text, "line 7");
    EXPECT_EQ(kd_log_line(g.get(), 64), nullptr);
    EXPECT_EQ(kd_log_line(g.get(), -1), nullptr);
}

TEST(Log, LongLinesAreCutAndTextIsNeverAFormat) {
    GamePtr g = bare_game();
    std::string big(500, 'x');
    // A 500-character line is cut to 199 characters. kd_log_text then stores its text as it
    // stands, so "%s" and "%d" appear literally and the kind is kept.
    kd_log(g.get(), KD_LK_PLAIN, "%s", big.c_str());
    EXPECT_EQ(strlen(kd_log_line(g.get(), 0)->text), 199u);
    kd_log_text(g.get(), KD_LK_DANGER, "100%s sure %d");
    EXPECT_STREQ(kd_log_line(g.get(), 0)->text, "100%s sure %d");
    EXPECT_EQ(kd_log_line(g.get(), 0)->kind, KD_LK_DANGER);
}

TEST(Events, QueueDropsTheThirtyThirdAndDrains) {
    GamePtr g = bare_game();
    // Thirty-three pushes into a queue of 32. The last push is dropped, since out[7] holds -7, the
    // eighth push. Taking 8 leaves event_count at 0, so a take empties the queue even when asked
    // for fewer events than it holds.
    for (int i = 0; i < 33; i++) kd_event_push(g.get(), KD_EV_DAMAGE, 0, 0, 0, -i, 0);
    EXPECT_EQ(g->event_count, 32);
    GameEvent out[8];
    EXPECT_EQ(kd_events_take(g.get(), out, 8), 8);
    EXPECT_EQ(out[7].value, -7);
    EXPECT_EQ(g->event_count, 0);
}

TEST(Strings, CopyAndFoldedCompare) {
    char buf[4];
    // kd_str_copy keeps size-1 characters and terminates, so "abcdef" in 4 bytes is "abc". A null
    // source gives an empty string, and size 0 writes nothing.
    kd_str_copy(buf, "abcdef", sizeof buf);
    EXPECT_STREQ(buf, "abc");
    kd_str_copy(buf, nullptr, sizeof buf);
    EXPECT_STREQ(buf, "");
    buf[0] = 'z';
    kd_str_copy(buf, "q", 0);
    EXPECT_EQ(buf[0], 'z');
    // kd_str_ieq ignores case and returns a strcmp-style sign. A limit of 5 compares only "shard",
    // so the differing last character is ignored. A limit of 0 compares whole strings, so a prefix
    // is not equal.
    EXPECT_EQ(kd_str_ieq("Stone", "sTONE", 0), 0);
    EXPECT_LT(kd_str_ieq("abc", "abd", 0), 0);
    EXPECT_GT(kd_str_ieq("b", "A", 0), 0);
    EXPECT_EQ(kd_str_ieq("shard!", "SHARD?", 5), 0);
    EXPECT_NE(kd_str_ieq("sha", "shard", 0), 0);
}

TEST(Entities, AllocFillsLowestSlotAndFullTableFails) {
    GamePtr g = bare_game();
    // Ids are handed out in order from 1 to KD_MAX_ENTS-1, and a full table gives KD_EID_NONE.
    // After slot 500 is removed it reads as null, and the next allocation reuses it. Ids 0 and
    // 1024 give null.
    for (int i = 1; i < KD_MAX_ENTS; i++) ASSERT_EQ(kd_entity_alloc(g.get()), i);
    EXPECT_EQ(kd_entity_alloc(g.get()), KD_EID_NONE);
    kd_entity_remove(g.get(), 500);
    EXPECT_EQ(kd_entity_get(g.get(), 500), nullptr);
    EXPECT_EQ(kd_entity_alloc(g.get()), 500);
    EXPECT_EQ(kd_entity_get(g.get(), 0), nullptr);
    EXPECT_EQ(kd_entity_get(g.get(), 1024), nullptr);
}

TEST(Entities, SpawnedCreaturesTakeTheirRow) {
    GamePtr g = bare_game();
    struct {
        int kind;
        int attitude;
        bool hidden;
    } cases[] = {{KD_C_TUSKER_BOAR, KD_ATT_NEUTRAL, false},
                 {KD_C_DIRE_WOLF, KD_ATT_HOSTILE, false},
                 {KD_C_MARSH_VIPER, KD_ATT_HOSTILE, true}};
    for (auto &c : cases) {
        // A spawned creature takes its attitude, hidden flag and hp from its creature row and
        // faces east. Kind 0 and KD_C_COUNT are both rejected with KD_EID_NONE.
        kd_eid id = kd_entity_spawn_creature(g.get(), c.kind, 0, kd_pos_make(3, 4));
        const Entity *e = kd_entity_get(g.get(), id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->attitude, c.attitude) << c.kind;
        EXPECT_EQ((e->flags & KD_EF_HIDDEN) != 0, c.hidden) << c.kind;
        EXPECT_EQ(e->hp, kd_creature_defs[c.kind].hp);
        EXPECT_EQ(e->facing, KD_DIR_E);
    }
    kd_eid human = kd_entity_spawn_creature(g.get(), KD_C_HUMAN, 0, kd_pos_make(1, 1));
    EXPECT_EQ(kd_entity_get(g.get(), human)->hp, 28);
    EXPECT_EQ(kd_entity_spawn_creature(g.get(), 0, 0, 0), KD_EID_NONE);
    EXPECT_EQ(kd_entity_spawn_creature(g.get(), KD_C_COUNT, 0, 0), KD_EID_NONE);
}

// Messages name a beast "the dire wolf", but one known by its own name goes
// without the article, at the start of a sentence too.
TEST(Entities, ProperNamesTakeNoArticle) {
    GamePtr g = bare_game();
    struct {
        int kind;
        const char *name, *cap;
    } const cases[] = {
        {KD_C_DIRE_WOLF, "the dire wolf", "The dire wolf"}, {KD_C_CINDER, "Cinder", "Cinder"},
        {KD_C_GREYMUZZLE, "Greymuzzle", "Greymuzzle"},     {KD_C_OLD_SCAR, "Old Scar", "Old Scar"},
        {KD_C_OLD_THREE_HORN, "Old Three-Horn", "Old Three-Horn"},
        {KD_C_ASHEN_RAIDER, "the Ashen raider", "The Ashen raider"},
        {KD_C_EMBER_CALLER, "the ember-caller", "The ember-caller"},
    };
    for (const auto &c : cases) {
        const Entity *e = kd_entity_get(g.get(), kd_entity_spawn_creature(g.get(), c.kind, 0, kd_pos_make(3, 4)));
        ASSERT_NE(e, nullptr);
        // Eight bytes past KD_NAME_MAX leave room for the article that common names get.
        char buf[KD_NAME_MAX + 8];
        kd_entity_name(e, buf, sizeof buf);
        EXPECT_STREQ(buf, c.name);
        kd_entity_name_cap(e, buf, sizeof buf);
        EXPECT_STREQ(buf, c.cap);
    }
}

TEST(Entities, EntityAtSkipsDeadAndHidden) {
    GamePtr g = bare_game();
    // A dead wolf and a hidden viper share the cell, so at first nothing is found. Once the
    // viper's hidden flag is cleared it is found. The same cell on map 1 still gives nothing.
    kd_eid dead = kd_entity_spawn_creature(g.get(), KD_C_DIRE_WOLF, 0, kd_pos_make(5, 5));
    kd_eid viper = kd_entity_spawn_creature(g.get(), KD_C_MARSH_VIPER, 0, kd_pos_make(5, 5));
    g->ents[dead].flags |= KD_EF_DEAD;
    EXPECT_EQ(kd_entity_at(g.get(), 0, 5, 5), KD_EID_NONE);
    g->ents[viper].flags &= (uint16_t)~KD_EF_HIDDEN;
    EXPECT_EQ(kd_entity_at(g.get(), 0, 5, 5), viper);
    EXPECT_EQ(kd_entity_at(g.get(), 1, 5, 5), KD_EID_NONE);
}

TEST(Entities, RemovingLeavesNoStaleReferences) {
    GamePtr g = bare_game();
    kd_eid wolf = kd_entity_spawn_creature(g.get(), KD_C_DIRE_WOLF, 0, kd_pos_make(1, 1));
    kd_eid rat = kd_entity_spawn_creature(g.get(), KD_C_BURROW_RAT, 0, kd_pos_make(2, 1));
    g->ents[rat].target = wolf;
    g->fire_target = wolf;
    g->ui_request = KD_UIREQ_BARTER;
    g->ui_who = wolf;
    g->talk.npc = wolf;
    g->talk.speaker = wolf;
    // Removing the wolf must clear every reference to it: another entity's target, the fire
    // target, the UI subject and its request, and both talk fields. Removing id 0 or 5000 must do
    // nothing.
    kd_entity_remove(g.get(), wolf);
    EXPECT_EQ(g->ents[rat].target, KD_EID_NONE);
    EXPECT_EQ(g->fire_target, KD_EID_NONE);
    EXPECT_EQ(g->ui_who, KD_EID_NONE);
    EXPECT_EQ(g->ui_request, KD_UIREQ_NONE);
    EXPECT_EQ(g->talk.npc, KD_EID_NONE);
    EXPECT_EQ(g->talk.speaker, KD_EID_NONE);
    kd_entity_remove(g.get(), 0);
    kd_entity_remove(g.get(), 5000);
}

TEST(Entities, StatusesAttributesAndGrowth) {
    // A person with might 10 at level 1 has 32 max hp. Adding a status keeps the longer of the old
    // and new turns, so 20 stays over 5. Zero turns makes it lasting, and a later timed add leaves
    // it lasting. Status ids 15 and -1 are ignored, so only the poisoned bit is set.
    Entity e{};
    e.kind = KD_ENT_PERSON;
    e.attr[KD_ATTR_MIGHT] = 10;
    e.level = 1;
    EXPECT_EQ(kd_entity_hp_max(&e), 32);
    EXPECT_EQ(kd_entity_xp_needed(3), 300u);
    kd_entity_add_status(&e, KD_ST_POISONED, 10);
    kd_entity_add_status(&e, KD_ST_POISONED, 20);
    EXPECT_EQ(e.status_turns[KD_ST_POISONED], 20);
    kd_entity_add_status(&e, KD_ST_POISONED, 5);
    EXPECT_EQ(e.status_turns[KD_ST_POISONED], 20);
    kd_entity_add_status(&e, KD_ST_POISONED, 0);
    EXPECT_EQ(e.status_turns[KD_ST_POISONED], 0);
    kd_entity_add_status(&e, KD_ST_POISONED, 50);
    EXPECT_EQ(e.status_turns[KD_ST_POISONED], 0) << "a lasting status stays lasting";
    kd_entity_add_status(&e, 15, 5);
    kd_entity_add_status(&e, -1, 5);
    EXPECT_EQ(e.status, KD_ST_BIT(KD_ST_POISONED));
    e.attr[KD_ATTR_MIGHT] = 4;
    // While withered, an entity with might 4 reads might 1. Attribute index 7 also reads 1.
    kd_entity_add_status(&e, KD_ST_WITHERED, 10);
    EXPECT_EQ(kd_entity_attr(&e, KD_ATTR_MIGHT), 1);
    EXPECT_EQ(kd_entity_attr(&e, 7), 1);
    EXPECT_TRUE(kd_entity_can_act(&e));
    // Fallen stops the entity from acting, and clearing the status gives it back its turn.
    kd_entity_add_status(&e, KD_ST_FALLEN, 0);
    EXPECT_FALSE(kd_entity_can_act(&e));
    kd_entity_clear_status(&e, KD_ST_FALLEN);
    EXPECT_TRUE(kd_entity_can_act(&e));
}

TEST(Party, SeventhMemberFailsAndLeaderSurvivesRemovals) {
    GamePtr g = bare_game();
    kd_eid ids[7];
    // Seven humans for a party that takes six. The seventh add fails, and so does adding a member
    // again.
    for (int i = 0; i < 7; i++) ids[i] = kd_entity_spawn_creature(g.get(), KD_C_HUMAN, 0, kd_pos_make(i, 0));
    for (int i = 0; i < 6; i++) ASSERT_TRUE(kd_party_add(g.get(), ids[i]));
    EXPECT_FALSE(kd_party_add(g.get(), ids[6]));
    EXPECT_FALSE(kd_party_add(g.get(), ids[0]));
    EXPECT_EQ(g->party.count, 6);
    // The leader is an index into the party. After member 1 is removed, the index still resolves
    // to ids[3], so it follows its entity when the list shifts. Removing the leader still leaves a
    // leader, and a removed entity loses its party flag.
    g->party.leader = 3;
    kd_entity_remove(g.get(), ids[1]);
    EXPECT_EQ(g->party.count, 5);
    EXPECT_EQ(kd_game_leader(g.get()), &g->ents[ids[3]]);
    kd_entity_remove(g.get(), ids[3]);
    EXPECT_NE(kd_game_leader(g.get()), nullptr);
    EXPECT_FALSE(g->ents[ids[1]].flags & KD_EF_PARTY);
}

TEST(Game, NewGameBasics) {
    // Seed 1 starts at minute 360, 06:00, on turn 0. The party holds one member, auto combat is
    // on, every map is loaded, and the leader has 32 hp.
    GamePtr g(kd_game_new(1));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->minutes, 360u);
    EXPECT_EQ(g->turn, 0u);
    EXPECT_EQ(g->party.count, 1);
    EXPECT_EQ(g->auto_combat, 1);
    EXPECT_EQ(g->world.count, KD_MAP_COUNT);
    const Entity *hero = kd_game_leader(g.get());
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->hp, 32);
}

// The Ashen start at peace only inside their war camp and in Dova Tharn's
// guard at the top of the Sky Stair; the camp's gate starts shut and locked.
TEST(Game, NewGameAshenPeaceAndTheLockedCampGate) {
    GamePtr g(kd_game_new(1));
    ASSERT_NE(g, nullptr);
    const MapInstance *ow = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    EXPECT_EQ(kd_map_object(ow, 112, 48), KD_O_FENCE_GATE);
    EXPECT_EQ(kd_map_state(ow, 112, 48) & (KD_OS_OPEN | KD_OS_LOCKED), KD_OS_LOCKED);
    int in_camp = 0, guard = 0, others = 0;
    // Only creatures in the Ashen range KD_C_ASHEN_RAIDER..KD_C_EMBER_CALLER are counted. The camp
    // is the overworld box x 104..132, y 36..58, and the guard is on the Sky Stair at y 11 or
    // less. Those start neutral and all others hostile. Each bucket must be non-empty, so all
    // three cases are exercised.
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e->kind != KD_ENT_CREATURE || e->creature < KD_C_ASHEN_RAIDER || e->creature > KD_C_EMBER_CALLER) continue;
        int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
        bool camp = e->map == KD_MAP_OVERWORLD && x >= 104 && x <= 132 && y >= 36 && y <= 58;
        bool top = e->map == KD_MAP_SKY_STAIR && y <= 11;
        (camp ? in_camp : top ? guard : others)++;
        EXPECT_EQ(e->attitude, camp || top ? KD_ATT_NEUTRAL : KD_ATT_HOSTILE) << "entity " << i << " on map " << (int)e->map
                                                                              << " at " << x << "," << y;
    }
    EXPECT_GT(in_camp, 0);
    EXPECT_GT(guard, 0);
    EXPECT_GT(others, 0);
}

TEST(Maps, AccessorsOutsideTheGridAnswerVoid) {
    GamePtr g(kd_game_new(3));
    ASSERT_NE(g, nullptr);
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_STARTER_CAVE);
    ASSERT_NE(m, nullptr);
    // Cells outside the grid read as void terrain, opaque, not walkable and with no object. A null
    // map gives object flags 0.
    EXPECT_EQ(kd_map_terrain(m, -1, 0), KD_T_VOID);
    EXPECT_TRUE(kd_map_opaque(m, -1, 0));
    EXPECT_FALSE(kd_map_walkable(m, m->w, 0));
    EXPECT_EQ(kd_map_object(m, 0, m->h), KD_O_NONE);
    EXPECT_EQ(kd_map_object_flags(nullptr, 0, 0), 0u);

    kd_map_set_terrain(m, 2, 2, KD_T_STONE_FLOOR);
    int rev = m->revision;
    // Placing an object leaves revision alone. A closed door blocks and is opaque, while an open
    // one lets walkers and sight through. A boulder marked gone does not block.
    kd_map_set_object(m, 2, 2, KD_O_DOOR, 0);
    EXPECT_EQ(m->revision, rev);
    EXPECT_FALSE(kd_map_walkable(m, 2, 2));
    EXPECT_TRUE(kd_map_opaque(m, 2, 2));
    kd_map_set_state(m, 2, 2, KD_OS_OPEN);
    EXPECT_TRUE(kd_map_walkable(m, 2, 2));
    EXPECT_FALSE(kd_map_opaque(m, 2, 2));
    kd_map_set_object(m, 2, 2, KD_O_BOULDER, KD_OS_GONE);
    EXPECT_TRUE(kd_map_walkable(m, 2, 2));
    // Terrain 34 is rejected, so the cell keeps stone floor and revision does not move. Setting
    // another cell's terrain then raises revision by one.
    kd_map_set_terrain(m, 2, 2, 34);
    EXPECT_EQ(kd_map_terrain(m, 2, 2), KD_T_STONE_FLOOR);
    EXPECT_EQ(m->revision, rev);
    kd_map_set_terrain(m, 3, 2, KD_T_STONE_FLOOR);
    EXPECT_EQ(m->revision, rev + 1);
}

TEST(Maps, PassableByBody) {
    GamePtr g(kd_game_new(3));
    ASSERT_NE(g, nullptr);
    MapInstance *m = kd_game_map_at(g.get(), KD_MAP_STARTER_CAVE);
    // A row of test cells: plank, water, cliff face, chasm, open door, stone floor. A large body
    // is stopped by plank and by an open door, and a null body walks both. A swimmer takes water
    // but not stone floor. A flier crosses water and chasm but not cliff face. Nothing passes off
    // the grid.
    kd_map_set_terrain(m, 1, 1, KD_T_PLANK_FLOOR);
    kd_map_set_terrain(m, 2, 1, KD_T_WATER);
    kd_map_set_terrain(m, 3, 1, KD_T_CLIFF_FACE);
    kd_map_set_terrain(m, 4, 1, KD_T_CHASM);
    kd_map_set_terrain(m, 5, 1, KD_T_STONE_FLOOR);
    kd_map_set_object(m, 5, 1, KD_O_DOOR, KD_OS_OPEN);
    kd_map_set_terrain(m, 6, 1, KD_T_STONE_FLOOR);
    Entity large{}, swimmer{}, flier{};
    large.flags = KD_EF_LARGE;
    swimmer.flags = KD_EF_SWIMS;
    flier.flags = KD_EF_FLIES;
    const int map = KD_MAP_STARTER_CAVE;
    EXPECT_FALSE(kd_map_passable(g.get(), map, 1, 1, &large));
    EXPECT_TRUE(kd_map_passable(g.get(), map, 1, 1, nullptr));
    EXPECT_FALSE(kd_map_passable(g.get(), map, 5, 1, &large)) << "an open door is still too narrow";
    EXPECT_TRUE(kd_map_passable(g.get(), map, 5, 1, nullptr));
    EXPECT_TRUE(kd_map_passable(g.get(), map, 2, 1, &swimmer));
    EXPECT_FALSE(kd_map_passable(g.get(), map, 6, 1, &swimmer));
    EXPECT_TRUE(kd_map_passable(g.get(), map, 2, 1, &flier));
    EXPECT_TRUE(kd_map_passable(g.get(), map, 4, 1, &flier));
    EXPECT_FALSE(kd_map_passable(g.get(), map, 3, 1, &flier));
    EXPECT_FALSE(kd_map_passable(g.get(), map, 2, 1, nullptr));
    EXPECT_FALSE(kd_map_passable(g.get(), map, -1, 1, &flier));
}

// A fixture that copies the shipped tables so one row can be broken.
TEST(DataCheck, MissingItemNameFailsGroupOne) {
    // A copied item table with one name nulled, run through group one. The result is two lines,
    // the row's detail and then the group's FAIL verdict, counted as one check and one failure.
    std::vector<ItemDef> items(kd_item_defs, kd_item_defs + KD_I_COUNT);
    items[5].name = nullptr;
    KdDataTables tb = kd_data_tables_shipped();
    tb.items = items.data();
    std::vector<std::string> lines;
    KdTest t{};
    t.sink = [](const char *line, void *user) { ((std::vector<std::string> *)user)->push_back(line); };
    t.user = &lines;
    kd_st_data_tables_with(&t, &tb);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "FAIL  data: item 5: missing key/name/look");
    EXPECT_EQ(lines[1], "FAIL  data tables are consistent");
    EXPECT_EQ(t.failed, 1);
    EXPECT_EQ(t.checks, 1);
}

TEST(DataCheck, ShippedTablesAreClean) {
    std::vector<std::string> lines;
    // The shipped tables give 0 problems, and any line emitted is reported as a failure.
    int n = kd_data_check([](const char *line, void *user) { ((std::vector<std::string> *)user)->push_back(line); },
                          &lines);
    EXPECT_EQ(n, 0);
    for (auto &l : lines) ADD_FAILURE() << l;
}

TEST(DataCheck, BrokenMapsAndCreaturesAreReported) {
    // Two creatures, two people and a map are broken. Map 1 becomes a 2x3 map whose second row is
    // 3 wide and whose third row is null. Map 2 is removed, and the start map is set to 9. The
    // expected list runs creatures, npcs, maps by index, then the start map. Overworld's portals
    // fail because their targets are now gone or wrong.
    std::vector<CreatureDef> cr(kd_creature_defs, kd_creature_defs + KD_C_COUNT);
    cr[3].hp = 0;
    cr[4].behave = 7;
    std::vector<NpcDef> npcs(kd_npc_defs, kd_npc_defs + KD_N_COUNT);
    npcs[KD_N_PELL].name = "";
    npcs[KD_N_ULLA].key = nullptr;
    static const char *const rows[] = {"ab", "abc", nullptr};  // the third row is missing
    static const MapPortal portals[] = {{5, 0, 1, 1, 1, 1}, {0, 0, 12, 0, 0, 1}};
    static const MapSpawn spawns[] = {{KD_SPAWN_PERSON, 37, 0, 0}, {KD_SPAWN_CREATURE, 38, 1, 1}};
    static const MapItemPlacement items[] = {{0, 0, 134, 1, 0}};
    MapDef bad = *kd_map_defs[1];
    bad.key = "tiny";
    bad.w = 2;
    bad.h = 3;
    bad.rows = rows;
    bad.portals = portals;
    bad.portal_count = 2;
    bad.spawns = spawns;
    bad.spawn_count = 2;
    bad.items = items;
    bad.item_count = 1;
    const MapDef *maps[KD_MAP_COUNT];
    for (int i = 0; i < KD_MAP_COUNT; i++) maps[i] = kd_map_defs[i];
    maps[1] = &bad;
    maps[2] = nullptr;
    KdDataTables tb = kd_data_tables_shipped();
    tb.creatures = cr.data();
    tb.npcs = npcs.data();
    tb.maps = maps;
    tb.start_map = 9;
    std::vector<std::string> lines;
    kd_data_check_tables(&tb, [](const char *line, void *user) { ((std::vector<std::string> *)user)->push_back(line); },
                         &lines);
    std::vector<std::string> want = {
        "creature 3: missing key/name, hp <= 0 or bad behave",
        "creature 4: missing key/name, hp <= 0 or bad behave",
        "npc 8: missing key/name",
        "npc 36: missing key/name",
        // Portals into the cold cave now arrive off the tiny map standing in
        // its place, and those into Steamhollow find no map at all.
        "map overworld: portal 0 leads nowhere",
        "map overworld: portal 1 leads nowhere",
        "map tiny: row 1 is 3 wide, need 2",
        "map tiny: only 2 rows, need 3",
        "map tiny: portal 0 is off the map",
        "map tiny: portal 1 leads nowhere",
        "map tiny: spawn 0 is invalid",
        "map tiny: item placement 0 is invalid",
        "map 2: missing def/key/name",
        "map sluice_halls: portal 1 leads nowhere",
        "start map out of range",
    };
    // Exact equality, so this is the complete report, in order, with no extra lines.
    EXPECT_EQ(lines, want);
}

}  // namespace
