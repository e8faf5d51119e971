// Path finding and the pack: the edge cases the self-test does not walk.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "core/kd_game.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "rules/kd_inventory.h"
#include "rules/kd_path.h"
#include "content/kd_people.h"
#include "rules/kd_newgame.h"
#include <memory>

namespace {


// An empty valley of short grass (no beings), with one walker at (28, 30).
struct OpenGround : ::testing::Test {
    GamePtr g{kd_game_alloc(9)};
    MapInstance *m = nullptr;
    Entity *walker = nullptr;
    // Paints the whole 80 by 80 corner of the overworld as short grass with no objects before
    // spawning, so every test starts from the same flat, empty ground. The hero spawned here joins
    // the party and is the only walker.
    void SetUp() override {
        ASSERT_NE(g, nullptr);
        m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
        for (int y = 0; y < 80; y++)
            for (int x = 0; x < 80; x++) {
                kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
                kd_map_set_object(m, x, y, KD_O_NONE, 0);
            }
        kd_eid id = kd_entity_spawn_person(g.get(), KD_N_HERO, KD_MAP_OVERWORLD, kd_pos_make(28, 30));
        ASSERT_TRUE(kd_party_add(g.get(), id));
        walker = kd_entity_get(g.get(), id);
    }
    // Moves the walker one planned step at a time, up to limit steps. It returns how many steps it
    // took to stand on goal, or -1 if a step is refused or the limit runs out. For a clear
    // four-tile line, it returns 4.
    int walk_to(kd_pos goal, int limit, bool *touched_swamp = nullptr) {
        for (int i = 1; i <= limit; i++) {
            kd_pos step;
            // A result of 0 means the walker already stands on the goal, and a negative result
            // means there is no way. Both end the walk with -1, so a walk that starts on its goal
            // counts as failed.
            if (kd_game_path_step(g.get(), walker, goal, &step) <= 0) return -1;
            kd_entity_place(g.get(), walker, step);
            if (touched_swamp && kd_map_terrain(m, kd_pos_x(step), kd_pos_y(step)) == KD_T_SWAMP) *touched_swamp = true;
            // This is checked after placing, so i counts the steps actually taken.
            if (walker->pos == goal) return i;
        }
        return -1;
    }
};

TEST_F(OpenGround, StraightLine) {
    kd_pos first;
    // Short grass costs 1 a step, so four steps east cost 4.
    EXPECT_EQ(kd_game_path_step(g.get(), walker, kd_pos_make(32, 30), &first), 4);
    EXPECT_EQ(first, kd_pos_make(29, 30));
    // The map-only search returns its step count, which here equals the cost. A max_steps of 0
    // sets no step limit.
    EXPECT_EQ(kd_path_first_step(m, kd_pos_make(28, 30), kd_pos_make(32, 30), 0, nullptr, nullptr, &first), 4);
    // A goal equal to the walker's own tile answers 0 and leaves the first step on that tile.
    EXPECT_EQ(kd_game_path_step(g.get(), walker, walker->pos, &first), 0);
    EXPECT_EQ(first, walker->pos);
}

TEST_F(OpenGround, AroundACliff) {
    // The cliff runs from y 20 to 39, so from y 30 any way round takes at least ten steps north or
    // south.
    for (int y = 20; y <= 39; y++) kd_map_set_terrain(m, 30, y, KD_T_CLIFF_FACE);
    kd_pos first;
    int cost = kd_game_path_step(g.get(), walker, kd_pos_make(32, 30), &first);
    EXPECT_GT(cost, 4);
    EXPECT_EQ(kd_dist(first, walker->pos), 1);
    // With a cap of 3 steps, no way round fits, so the map-only search gives -1.
    EXPECT_EQ(kd_path_first_step(m, walker->pos, kd_pos_make(32, 30), 3, nullptr, nullptr, &first), -1);
    EXPECT_GT(walk_to(kd_pos_make(32, 30), 60), 0);
}

TEST_F(OpenGround, ThroughTheOneDryGap) {
    // Only y 25 stays dry. The test only checks that no swamp tile was stepped on, whichever way
    // the walker went.
    for (int y = 20; y <= 40; y++)
        if (y != 25) kd_map_set_terrain(m, 30, y, KD_T_SWAMP);
    bool wet = false;
    EXPECT_GT(walk_to(kd_pos_make(32, 30), 40, &wet), 0);
    EXPECT_FALSE(wet);
}

TEST_F(OpenGround, AroundAnotherBeing) {
    kd_entity_spawn_creature(g.get(), KD_C_TUSKER_BOAR, KD_MAP_OVERWORLD, kd_pos_make(29, 30));
    kd_pos first;
    // The boar stands on the straight line, so the path bends around it and costs at least 4.
    EXPECT_GE(kd_game_path_step(g.get(), walker, kd_pos_make(32, 30), &first), 4);
    EXPECT_NE(first, kd_pos_make(29, 30));
    // A being's tile is still reachable when it is the goal itself, at cost 1.
    EXPECT_EQ(kd_game_path_step(g.get(), walker, kd_pos_make(29, 30), &first), 1);
    EXPECT_EQ(first, kd_pos_make(29, 30));
}

TEST_F(OpenGround, WalledIn) {
    // The eight direction offsets ring the walker with cliff, so no first step exists. The step is
    // left on the walker's own tile.
    for (int d = 0; d < 8; d++) kd_map_set_terrain(m, 28 + kd_dir_dx[d], 30 + kd_dir_dy[d], KD_T_CLIFF_FACE);
    kd_pos first;
    EXPECT_EQ(kd_game_path_step(g.get(), walker, kd_pos_make(32, 30), &first), -1);
    EXPECT_EQ(first, walker->pos);
    EXPECT_EQ(kd_path_first_step(m, walker->pos, kd_pos_make(32, 30), 0, nullptr, nullptr, &first), -1);
}

TEST_F(OpenGround, ClosedDoorsArePlannedThroughByPeopleOnly) {
    for (int y = 0; y < 80; y++) kd_map_set_terrain(m, 30, y, KD_T_CLIFF_FACE);
    kd_map_set_terrain(m, 30, 30, KD_T_PACKED_EARTH);
    kd_map_set_object(m, 30, 30, KD_O_DOOR, 0);
    kd_pos first;
    // There are four steps. The door tile counts as 1 + 2, and the other three count 1 each, so
    // the total is 6.
    EXPECT_EQ(kd_game_path_step(g.get(), walker, kd_pos_make(32, 30), &first), 1 + (1 + 2) + 1 + 1);
    // A beast finds no way through; the best it can do is press against the wall.
    kd_eid boar_id = kd_entity_spawn_creature(g.get(), KD_C_TUSKER_BOAR, KD_MAP_OVERWORLD, kd_pos_make(28, 34));
    Entity *boar = kd_entity_get(g.get(), boar_id);
    // Each planned step is taken until the search gives up or 12 steps pass.
    for (int i = 0; i < 12; i++) {
        if (kd_game_path_step(g.get(), boar, kd_pos_make(32, 34), &first) <= 0) break;
        kd_entity_place(g.get(), boar, first);
    }
    // The boar never gets past the wall at x 30.
    EXPECT_LE(kd_pos_x(boar->pos), 29);
    kd_map_set_state(m, 30, 30, KD_OS_LOCKED);
    // Once the door is locked no path exists, yet the call still returns 4 and steps straight
    // toward the goal.
    EXPECT_EQ(kd_game_path_step(g.get(), walker, kd_pos_make(32, 30), &first), 4) << "no path: a greedy step";
    EXPECT_EQ(first, kd_pos_make(29, 30));
}

TEST(Pack, StacksAndRemoval) {
    Entity e{};
    e.kind = KD_ENT_PERSON;
    e.attr[KD_ATTR_MIGHT] = 10;
    // A bare entity with Might 10 is enough for pack rules that need no game.
    EXPECT_EQ(kd_inv_add(&e, KD_I_BERRIES, 3), 3);
    int w0 = kd_inv_weight(&e);
    EXPECT_EQ(kd_inv_add(&e, KD_I_BERRIES, 5), 5);
    EXPECT_EQ(kd_inv_count(&e, KD_I_BERRIES), 8);
    EXPECT_EQ(kd_inv_weight(&e), w0 + 5 * kd_item_defs[KD_I_BERRIES].weight);
    // Asking for more than is held removes only what is there, 8, and empties the slot.
    EXPECT_EQ(kd_inv_remove(&e, KD_I_BERRIES, 8 + 9), 8);
    EXPECT_EQ(e.inv[0].item, 0);
    EXPECT_EQ(kd_inv_add(&e, KD_I_COUNT, 1), 0);
    // Stacks hold at most 99, so 120 vines split into 99 in slot 0 and 21 in slot 1.
    EXPECT_EQ(kd_inv_add(&e, KD_I_VINE, 120), 120);
    EXPECT_EQ(e.inv[0].count, 99);
    EXPECT_EQ(e.inv[1].count, 21);
    // Removing 119 leaves 1 in slot 0 and empties slot 1. So removal drains the later stack first:
    // all 21 from slot 1, then 98 from slot 0.
    EXPECT_EQ(kd_inv_remove(&e, KD_I_VINE, 119), 119);
    EXPECT_EQ(e.inv[0].count, 1);
    EXPECT_EQ(e.inv[1].item, 0);
    EXPECT_EQ(kd_inv_capacity(&e), 250);
    // Fifty tunics are refused while a single tunic fits.
    EXPECT_FALSE(kd_inv_fits(&e, KD_I_HIDE_TUNIC, 50));
    EXPECT_TRUE(kd_inv_fits(&e, KD_I_HIDE_TUNIC, 1));
    // Some of these adds may be refused once the pack is full. The checks below only require that
    // no stack passes 99 and that a log no longer has room.
    for (int i = 0; i < 30; i++) kd_inv_add(&e, KD_I_HIDE_TUNIC, 1);
    for (const InvSlot &s : e.inv) EXPECT_LE(s.count, 99);
    EXPECT_FALSE(kd_inv_has_room(&e, KD_I_LOG));
}

// The use-on table answers by tool and object (or terrain): the first rule
// wins, and a tool without a rule for the thing, or item 0, finds none.
TEST(UseOn, RulesAreFoundByToolAndObject) {
    struct {
        int item, object, terrain;
        int becomes, keep, yield, consume;
        // A null text marks a tool and object pair that must find no rule.
        const char *text;  // null: no rule
    } const cases[] = {
        {KD_I_FLINT_KNIFE, KD_O_FERN, 0, KD_O_NONE, 0, KD_I_VINE, 0,
         "You cut the fern back and keep a length of its stem."},
        {KD_I_STONE_MAUL, KD_O_CRACKED_WALL, 0, KD_O_NONE, 0, KD_I_STONE, 0,
         "The maul finds the crack. The wall comes down in a rush of grit, and cold air breathes out."},
        {KD_I_TORCH, KD_O_THICKET, 0, KD_O_NONE, 0, KD_I_NONE, 1,
         "The thicket catches with a crackle and burns down to black stalks. The torch is spent."},
        {KD_I_DIGGING_STICK, KD_O_REED_BED, KD_T_REED_BED, KD_O_NONE, 1, KD_I_INDIGO_ROOT, 0,
         "You dig among the reed roots and pull up two roots stained blue to the core."},
        {KD_I_TORCH, KD_O_FERN, KD_T_SHORT_GRASS, 0, 0, 0, 0, nullptr},
        {KD_I_NONE, KD_O_FERN, 0, 0, 0, 0, 0, nullptr},
    };
    for (const auto &c : cases) {
        const UseOnRule *u = kd_use_on_find(c.item, c.object, c.terrain);
        if (!c.text) {
            EXPECT_EQ(u, nullptr) << c.item;
            continue;
        }
        ASSERT_NE(u, nullptr) << c.item;
        EXPECT_EQ(u->object, c.object);
        EXPECT_EQ(u->becomes, c.becomes);
        EXPECT_EQ(u->keep, c.keep);
        EXPECT_EQ(u->yield, c.yield);
        EXPECT_EQ(u->consume, c.consume);
        EXPECT_STREQ(u->text, c.text);
    }
    // The rockfall rule yields three stones per use.
    EXPECT_EQ(kd_use_on_find(KD_I_STONE_MAUL, KD_O_ROCKFALL, 0)->yield_count, 3);
    // This pins the table at 16 rules, so adding or dropping one fails here.
    EXPECT_EQ((int)(sizeof kd_use_on_rules / sizeof kd_use_on_rules[0]), 16);
}

struct Wearer : ::testing::Test {
    GamePtr g{kd_game_alloc(4)};
    Entity *e = nullptr;
    void SetUp() override {
        kd_eid id = kd_entity_spawn_creature(g.get(), KD_C_HUMAN, 0, kd_pos_make(5, 5));
        e = kd_entity_get(g.get(), id);
        // The name is set so log lines read with "Tavi".
        kd_str_copy(e->name, "Tavi", sizeof e->name);
    }
    // Returns the first slot holding item, or -1 if it is not carried.
    int slot_of(int item) {
        for (int s = 0; s < KD_INV_SLOTS; s++)
            if (e->inv[s].item == item) return s;
        return -1;
    }
};

TEST_F(Wearer, TwoHandsAndTheTorch) {
    kd_inv_add(e, KD_I_TORCH, 1);
    kd_inv_add(e, KD_I_SHORT_BOW, 1);
    ASSERT_TRUE(kd_inv_equip(g.get(), e, slot_of(KD_I_TORCH)));
    EXPECT_STREQ(kd_log_line(g.get(), 0)->text, "Tavi readies the torch.");
    e->light_turns = 300;
    // The two-handed bow empties the off hand. The torch goes out (light_turns 0) and returns to
    // the pack.
    ASSERT_TRUE(kd_inv_equip(g.get(), e, slot_of(KD_I_SHORT_BOW)));
    EXPECT_EQ(e->equip[KD_SLOT_OFF], 0);
    EXPECT_EQ(e->light_turns, 0);
    EXPECT_EQ(kd_inv_count(e, KD_I_TORCH), 1);
    EXPECT_FALSE(kd_inv_equip(g.get(), e, slot_of(KD_I_TORCH)));
    EXPECT_STREQ(kd_log_line(g.get(), 0)->text, "The short bow needs both hands.");
    kd_inv_add(e, KD_I_STONE, 1);
    EXPECT_FALSE(kd_inv_equip(g.get(), e, slot_of(KD_I_STONE)));
    EXPECT_STREQ(kd_log_line(g.get(), 0)->text, "The stone cannot be worn or readied.");
    // Slot 24 lies past the last index the pack is filled to below (0 to 23), and -1 is before the
    // first. Both are refused.
    EXPECT_FALSE(kd_inv_equip(g.get(), e, 24));
    EXPECT_FALSE(kd_inv_equip(g.get(), e, -1));
}

TEST_F(Wearer, AFullPackRefusesAndLosesNothing) {
    kd_inv_add(e, KD_I_SHORT_BOW, 1);
    ASSERT_TRUE(kd_inv_equip(g.get(), e, slot_of(KD_I_SHORT_BOW)));
    // Swap for a two-handed lance while both hands must empty into a full pack.
    e->equip[KD_SLOT_MAIN] = KD_I_STONE_AXE;
    e->equip[KD_SLOT_OFF] = KD_I_WICKER_SHIELD;
    for (int i = 0; i < 24; i++) e->inv[i] = {KD_I_LOG, 1};
    e->inv[23] = {KD_I_HORN_LANCE, 1};
    Entity before = *e;
    // Readying the lance frees only slot 23, but two held items need places. The call is refused,
    // and memcmp shows the entity is byte for byte as before.
    EXPECT_FALSE(kd_inv_equip(g.get(), e, 23));
    EXPECT_EQ(memcmp(&before, e, sizeof before), 0);
    // With one more free place both hands empty into the pack and the lance is readied.
    e->inv[0] = {0, 0};
    EXPECT_TRUE(kd_inv_equip(g.get(), e, 23));
    EXPECT_EQ(e->equip[KD_SLOT_MAIN], KD_I_HORN_LANCE);
    EXPECT_EQ(e->equip[KD_SLOT_OFF], 0);
    EXPECT_EQ(kd_inv_count(e, KD_I_STONE_AXE) + kd_inv_count(e, KD_I_WICKER_SHIELD), 2);
}

TEST(Ground, StacksMergeAndFree) {
    GamePtr g(kd_game_alloc(2));
    kd_pos p = kd_pos_make(3, 3);
    // Same map, tile, item and flags merge into one stack, so a and b are the same index holding
    // 5.
    int a = kd_ground_add(g.get(), 0, p, KD_I_BERRIES, 2, 0);
    int b = kd_ground_add(g.get(), 0, p, KD_I_BERRIES, 3, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(g->ground[a].count, 5);
    // Different flags, here KD_GS_INSIDE, keep a separate stack on the same tile.
    EXPECT_NE(kd_ground_add(g.get(), 0, p, KD_I_BERRIES, 1, KD_GS_INSIDE), a);
    // Item 0 or a count of 0 is rejected with -1.
    EXPECT_EQ(kd_ground_add(g.get(), 0, p, 0, 1, 0), -1);
    EXPECT_EQ(kd_ground_add(g.get(), 0, p, KD_I_BERRIES, 0, 0), -1);
    kd_ground_take(g.get(), a, 5);
    EXPECT_EQ(g->ground[a].item, 0);
    // Passing -1 starts the scan from the beginning. Only the inside stack remains.
    int rest = kd_ground_next_at(g.get(), 0, p, -1);
    EXPECT_GE(rest, 0);
    kd_ground_take(g.get(), rest, 99);
    EXPECT_EQ(kd_ground_next_at(g.get(), 0, p, -1), -1);
}

TEST(Ground, InsideAClosedContainerIsNotGettable) {
    GamePtr g(kd_game_alloc(2));
    MapInstance *m = kd_game_map_at(g.get(), 1);
    kd_map_set_terrain(m, 4, 4, KD_T_BARE_ROCK);
    // The chest starts in state 0, which this test treats as closed.
    kd_map_set_object(m, 4, 4, KD_O_CHEST, 0);
    kd_pos p = kd_pos_make(4, 4);
    kd_ground_add(g.get(), 1, p, KD_I_OBSIDIAN_CHUNK, 2, KD_GS_INSIDE);
    kd_ground_add(g.get(), 1, p, KD_I_STONE, 1, KD_GS_FIXED);
    // Nothing is gettable while the chest is shut. The fixed stone is not returned even after
    // opening, as the last check shows.
    EXPECT_EQ(kd_ground_next_gettable(g.get(), 1, p, -1), -1);
    kd_map_set_state(m, 4, 4, KD_OS_OPEN);
    int i = kd_ground_next_gettable(g.get(), 1, p, -1);
    ASSERT_GE(i, 0);
    EXPECT_EQ(g->ground[i].item, KD_I_OBSIDIAN_CHUNK);
    EXPECT_EQ(kd_ground_next_gettable(g.get(), 1, p, i), -1);
}

}  // namespace
