// The maps of the valley: the registry's promises, the Cold Cave exactly as
// drawn, the fixed facts of the generated valley, the designed-world check
// catching a broken world, and the map shot decoded pixel by pixel.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "content/kd_overworld.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "content/kd_people.h"
#include "present/kd_sprite_defs.h"
#include "verify/kd_mapgen_check.h"
#include "verify/kd_selftest.h"
#include "kd_bmp.h"
#include "kd_test_util.h"
#include "rules/kd_newgame.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {


// Gives both map-shot tests a scratch folder from the shared test helper, tagged "maps", into
// which the game writes its bitmap.
std::string temp_dir() { return kd_test_temp_dir("maps"); }

// ---------------------------------------------------------------- registry

TEST(MapRegistry, EveryMapHasItsSizeLightAndLists) {
    // One expected registry entry per map: its key and display name, its size in tiles, light and
    // fill, then how many legend entries, portals, spawns and items it lists. The valley's legend
    // count is 0 because it has no drawn rows to read.
    struct Row {
        int index;
        const char *key, *name;
        int w, h, light, fill, legend, portals, spawns, items;
    } rows[] = {
        {KD_MAP_OVERWORLD, "overworld", "the Valley", 192, 192, KD_ML_SKY, KD_T_VOID, 0, 9, 87, 24},
        {KD_MAP_STARTER_CAVE, "starter_cave", "the Cold Cave", 24, 14, KD_ML_DARK, KD_T_CAVE_WALL, 12, 1, 1, 2},
        {KD_MAP_STEAMHOLLOW, "steamhollow", "Steamhollow", 48, 48, KD_ML_LIT, KD_T_CAVE_WALL, 28, 2, 5, 3},
        {KD_MAP_DROWNED_TEMPLE, "drowned_temple", "the Drowned Temple", 40, 40, KD_ML_DARK, KD_T_WORKED_WALL, 14, 1, 9,
         11},
        {KD_MAP_SKY_STAIR, "sky_stair", "the Sky Stair", 32, 48, KD_ML_LIT, KD_T_WORKED_WALL, 21, 7, 10, 8},
        {KD_MAP_ROOT_VAULT, "root_vault", "the Rootbound Vault", 40, 40, KD_ML_DARK, KD_T_WORKED_WALL, 20, 1, 5, 7},
        {KD_MAP_DENS, "dens", "the Dens", 48, 32, KD_ML_DARK, KD_T_CAVE_WALL, 10, 2, 13, 14},
        {KD_MAP_BROKEN_WARD, "broken_ward", "the Broken Ward", 24, 24, KD_ML_DARK, KD_T_WORKED_WALL, 15, 1, 5, 10},
        {KD_MAP_SLUICE_HALLS, "sluice_halls", "the Sluice Halls", 48, 48, KD_ML_LIT, KD_T_WORKED_WALL, 22, 2, 14, 8},
    };
    // Each row looks its map up by index; the ASSERT stops this test before a null definition is
    // read field by field.
    for (const Row &r : rows) {
        const MapDef *d = kd_map_defs[r.index];
        ASSERT_NE(d, nullptr) << r.key;
        EXPECT_STREQ(d->key, r.key);
        EXPECT_STREQ(d->name, r.name);
        EXPECT_EQ(d->w, r.w) << r.key;
        EXPECT_EQ(d->h, r.h) << r.key;
        EXPECT_EQ(d->light, r.light) << r.key;
        EXPECT_EQ(d->fill, r.fill) << r.key;
        EXPECT_EQ(d->legend_count, r.legend) << r.key;
        EXPECT_EQ(d->portal_count, r.portals) << r.key;
        EXPECT_EQ(d->spawn_count, r.spawns) << r.key;
        EXPECT_EQ(d->item_count, r.items) << r.key;
        // Only the valley is generated; every other map is drawn, row for row.
        EXPECT_EQ(d->gen != nullptr, r.index == KD_MAP_OVERWORLD) << r.key;
        // Rows are null exactly for the valley, so the strlen loop below runs only on drawn maps
        // and proves each of their rows is exactly w characters long, e.g. 14 rows of 24 for the
        // Cold Cave.
        EXPECT_EQ(d->rows == nullptr, r.index == KD_MAP_OVERWORLD) << r.key;
        // The d->rows test in the loop condition is what skips the generated valley.
        for (int y = 0; d->rows && y < d->h; y++)
            ASSERT_EQ((int)strlen(d->rows[y]), d->w) << r.key << " row " << y;
    }
    // The party begins in the valley at (94,94); the Overworld test checks that this tile is
    // walkable.
    EXPECT_EQ(kd_start_map, KD_MAP_OVERWORLD);
    EXPECT_TRUE(kd_pos_eq(kd_start_pos, kd_pos_make(94, 94)));
}

// Every legend character of a drawn map is used, and none is defined twice.
TEST(MapRegistry, LegendsAreUsedAndUnique) {
    // Starts at 1 to pass over the valley at index 0, whose rows are null and could not be
    // searched.
    for (int i = 1; i < KD_MAP_COUNT; i++) {
        const MapDef *d = kd_map_defs[i];
        // Two checks per legend entry: its character appears in some row (the search stops at the
        // first row holding it), and no earlier entry uses the same character, so a duplicate is
        // reported once for each earlier copy.
        for (int k = 0; k < d->legend_count; k++) {
            char ch = (char)d->legend[k].ch;
            bool used = false;
            for (int y = 0; y < d->h && !used; y++) used = strchr(d->rows[y], ch) != nullptr;
            EXPECT_TRUE(used) << d->key << " never draws '" << ch << "'";
            for (int j = 0; j < k; j++) EXPECT_NE(d->legend[j].ch, d->legend[k].ch) << d->key;
        }
        // The reverse check: every character drawn in every row has a legend entry, so no tile can
        // be left to the fill by a typo.
        for (int y = 0; y < d->h; y++)
            for (int x = 0; x < d->w; x++) {
                bool known = false;
                for (int k = 0; k < d->legend_count && !known; k++) known = d->legend[k].ch == (uint8_t)d->rows[y][x];
                EXPECT_TRUE(known) << d->key << " (" << x << "," << y << ") '" << d->rows[y][x] << "'";
            }
    }
}

// ---------------------------------------------------------------- stamping

TEST(MapStamp, LegendFirstEntryWinsAndUnknownCharactersKeepTheFill) {
    // A 4 by 3 map filled with cave wall; it is zeroed first so kd_map_alloc starts from empty
    // fields.
    MapInstance m{};
    ASSERT_TRUE(kd_map_alloc(&m, 4, 3, KD_T_CAVE_WALL));
    // Two entries for 'a': the stamp must take the first (sand with a fern) and ignore the second
    // (lava).
    const LegendEntry legend[] = {
        {'a', KD_T_SAND, KD_O_FERN}, {'a', KD_T_LAVA, 0}, {'b', KD_T_TRAIL, KD_O_CHEST}};
    // Three rows are promised but the third is null, and the second is only one character long;
    // the stamp must cope with both.
    const char *rows[] = {"ab?a", "b", nullptr};
    // Taken before stamping to show that one stamp raises the revision by exactly one, not once
    // per tile.
    int rev = m.revision;
    // The open state set here is cleared by the stamp, as the state check after it shows: a
    // stamped object starts closed.
    kd_map_set_state(&m, 1, 0, KD_OS_OPEN);
    // Placed at (1,0), "ab?a" covers x 1 to 4: sand and fern at (1,0), trail and chest at (2,0),
    // '?' leaves (3,0) as wall, and the last 'a' falls at x 4, off the 4-wide map. Row "b" puts
    // trail at (1,1).
    kd_map_stamp(&m, 1, 0, rows, 3, legend, 3);
    EXPECT_EQ(m.revision, rev + 1);
    EXPECT_EQ(kd_map_terrain(&m, 0, 0), KD_T_CAVE_WALL);
    EXPECT_EQ(kd_map_terrain(&m, 1, 0), KD_T_SAND);
    EXPECT_EQ(kd_map_object(&m, 1, 0), KD_O_FERN);
    // State 0 is the reset the stamp makes over the open state set before it.
    EXPECT_EQ(kd_map_state(&m, 1, 0), 0);
    EXPECT_EQ(kd_map_object(&m, 2, 0), KD_O_CHEST);
    EXPECT_EQ(kd_map_terrain(&m, 3, 0), KD_T_CAVE_WALL); // '?' has no entry
    EXPECT_EQ(kd_map_terrain(&m, 1, 1), KD_T_TRAIL);
    // Row 2 is the null row, so (2,2) keeps the cave-wall fill.
    EXPECT_EQ(kd_map_terrain(&m, 2, 2), KD_T_CAVE_WALL); // the missing row stops the stamp
    // Tiles off the map are skipped.
    const char *wide[] = {"bbbbbbbb"};
    // Covering x -2 to 5 on row 2, only x 0 to 3 land on the map; the four off-map tiles are
    // skipped rather than wrapped or written past the row.
    kd_map_stamp(&m, -2, 2, wide, 1, legend, 3);
    EXPECT_EQ(kd_map_terrain(&m, 0, 2), KD_T_TRAIL);
    EXPECT_EQ(kd_map_terrain(&m, 3, 2), KD_T_TRAIL);
    // Frees the tiles taken by kd_map_alloc.
    kd_map_release(&m);
}

// The Cold Cave, character for character, read with its own legend here.
TEST(MapStamp, TheColdCaveIsExactlyAsDrawn) {
    // The test's own copy of the drawing, so a change to the cave's rows in the registry must be
    // made here too.
    static const char *const drawn[] = {
        "########################", "#####......#####...#####", "###..........##.....####",
        "##....f..............###", "##......o.....##..c..###", "###..........###.....###",
        "####....~~....####D#####", "#####..~~~~....###.#####", "######..~~....####.....#",
        "#######......#####.sss.#", "########..<..####..sTs.#", "#########...#####..sss.#",
        "##########.###ll##....L#", "########################",
    };
    // The test's own legend: the terrain and object each character stands for. Unlisted characters
    // fail the ASSERT in the loop below.
    struct Key {
        char ch;
        int t, o;
    } keys[] = {
        {'#', KD_T_CAVE_WALL, 0}, {'.', KD_T_BARE_ROCK, 0}, {'~', KD_T_SHALLOWS, 0},
        {'s', KD_T_STONE_FLOOR, 0}, {'l', KD_T_LAVA, 0}, {'<', KD_T_BARE_ROCK, KD_O_LADDER_UP},
        {'f', KD_T_BARE_ROCK, KD_O_CAMPFIRE}, {'c', KD_T_BARE_ROCK, KD_O_CHEST}, {'D', KD_T_BARE_ROCK, KD_O_DOOR},
        {'T', KD_T_STONE_FLOOR, KD_O_TOTEM}, {'L', KD_T_BARE_ROCK, KD_O_LEVER}, {'o', KD_T_BARE_ROCK, KD_O_BOULDER},
    };
    // A whole new game, so the cave is read as the game builds it, not straight from its
    // definition.
    GamePtr g(kd_game_new(3));
    ASSERT_TRUE(g);
    const MapInstance *m = kd_game_map_at(g.get(), KD_MAP_STARTER_CAVE);
    // Asserted before the loops, which read every tile of the 24 by 14 grid.
    ASSERT_TRUE(m && m->w == 24 && m->h == 14);
    for (int y = 0; y < 14; y++)
        for (int x = 0; x < 24; x++) {
            // The loop keeps the last matching key; the characters in the table are distinct, so
            // there is at most one.
            const Key *k = nullptr;
            for (const Key &c : keys)
                if (c.ch == drawn[y][x]) k = &c;
            // A character missing from the table would leave k null, so the test stops here rather
            // than read through it.
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(kd_map_terrain(m, x, y), k->t) << x << "," << y;
            EXPECT_EQ(kd_map_object(m, x, y), k->o) << x << "," << y;
        }
    // (10,10) is the '<' ladder on row 10. Its portal leads to (110,91) in the valley, one tile
    // south of the cave mouth the Overworld test finds at (110,90).
    const MapPortal *p = kd_map_portal_at(m, 10, 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->to_map, KD_MAP_OVERWORLD);
    EXPECT_EQ(p->to_x, 110);
    EXPECT_EQ(p->to_y, 91);
}

// ---------------------------------------------------------------- drawn maps

// The places the story's devices, portals and placements name, on every map.
TEST(DrawnMaps, ObjectsStandWhereTheStoryLooksForThem) {
    // One expected object at one tile of one map.
    struct Fact {
        int map, x, y, object;
    } facts[] = {
        {KD_MAP_STARTER_CAVE, 6, 3, KD_O_CAMPFIRE}, {KD_MAP_STARTER_CAVE, 18, 6, KD_O_DOOR},
        {KD_MAP_STARTER_CAVE, 22, 12, KD_O_LEVER},
        {KD_MAP_STEAMHOLLOW, 3, 24, KD_O_CAVE_MOUTH}, {KD_MAP_STEAMHOLLOW, 45, 24, KD_O_STAIR_DOWN},
        {KD_MAP_STEAMHOLLOW, 43, 24, KD_O_CRACKED_WALL}, {KD_MAP_STEAMHOLLOW, 15, 6, KD_O_HEARTH},
        {KD_MAP_STEAMHOLLOW, 12, 8, KD_O_TOTEM}, {KD_MAP_STEAMHOLLOW, 18, 8, KD_O_TOTEM},
        {KD_MAP_STEAMHOLLOW, 11, 5, KD_O_TORCH_STAND}, {KD_MAP_STEAMHOLLOW, 19, 5, KD_O_TORCH_STAND},
        {KD_MAP_STEAMHOLLOW, 10, 36, KD_O_HEARTH}, {KD_MAP_STEAMHOLLOW, 14, 36, KD_O_BASKET},
        {KD_MAP_STEAMHOLLOW, 21, 36, KD_O_KNAPPING_BLOCK}, {KD_MAP_STEAMHOLLOW, 11, 10, KD_O_CORD_RACK},
        {KD_MAP_STEAMHOLLOW, 23, 35, KD_O_CORD_RACK}, {KD_MAP_STEAMHOLLOW, 35, 42, KD_O_BONE_PILE},
        {KD_MAP_DROWNED_TEMPLE, 20, 18, KD_O_PEDESTAL}, {KD_MAP_DROWNED_TEMPLE, 18, 16, KD_O_STATUE},
        {KD_MAP_DROWNED_TEMPLE, 21, 16, KD_O_STATUE}, {KD_MAP_DROWNED_TEMPLE, 20, 1, KD_O_LEVER},
        {KD_MAP_DROWNED_TEMPLE, 1, 17, KD_O_LEVER}, {KD_MAP_DROWNED_TEMPLE, 38, 17, KD_O_LEVER},
        {KD_MAP_DROWNED_TEMPLE, 17, 36, KD_O_FLOOR_WHEEL}, {KD_MAP_DROWNED_TEMPLE, 23, 36, KD_O_STATUE},
        {KD_MAP_DROWNED_TEMPLE, 20, 37, KD_O_STAIR_UP}, {KD_MAP_DROWNED_TEMPLE, 38, 35, KD_O_STONE_CHEST},
        {KD_MAP_SKY_STAIR, 4, 45, KD_O_STAIR_DOWN}, {KD_MAP_SKY_STAIR, 16, 42, KD_O_CAMPFIRE},
        {KD_MAP_SKY_STAIR, 13, 40, KD_O_SLEEPING_MAT}, {KD_MAP_SKY_STAIR, 19, 40, KD_O_SLEEPING_MAT},
        {KD_MAP_SKY_STAIR, 27, 39, KD_O_STAIR_UP}, {KD_MAP_SKY_STAIR, 27, 35, KD_O_STAIR_DOWN},
        {KD_MAP_SKY_STAIR, 4, 27, KD_O_STAIR_UP}, {KD_MAP_SKY_STAIR, 4, 22, KD_O_STAIR_DOWN},
        {KD_MAP_SKY_STAIR, 6, 15, KD_O_MIRROR}, {KD_MAP_SKY_STAIR, 18, 21, KD_O_MIRROR},
        {KD_MAP_SKY_STAIR, 12, 18, KD_O_LENS_PILLAR}, {KD_MAP_SKY_STAIR, 12, 21, KD_O_PRESSURE_SLAB},
        {KD_MAP_SKY_STAIR, 23, 18, KD_O_SLAB_DOOR}, {KD_MAP_SKY_STAIR, 28, 18, KD_O_STAIR_UP},
        {KD_MAP_SKY_STAIR, 28, 10, KD_O_STAIR_DOWN}, {KD_MAP_SKY_STAIR, 15, 4, KD_O_PEDESTAL},
        {KD_MAP_SKY_STAIR, 2, 6, KD_O_TORCH_STAND}, {KD_MAP_SKY_STAIR, 29, 6, KD_O_TORCH_STAND},
        {KD_MAP_ROOT_VAULT, 20, 37, KD_O_STAIR_UP}, {KD_MAP_ROOT_VAULT, 20, 32, KD_O_DRY_ROOTS},
        {KD_MAP_ROOT_VAULT, 5, 20, KD_O_DRY_ROOTS}, {KD_MAP_ROOT_VAULT, 23, 14, KD_O_DRY_ROOTS},
        {KD_MAP_ROOT_VAULT, 18, 10, KD_O_PEDESTAL}, {KD_MAP_ROOT_VAULT, 14, 8, KD_O_STATUE},
        {KD_MAP_ROOT_VAULT, 22, 8, KD_O_STATUE}, {KD_MAP_ROOT_VAULT, 32, 24, KD_O_PUSH_BLOCK},
        {KD_MAP_ROOT_VAULT, 36, 27, KD_O_PUSH_BLOCK}, {KD_MAP_ROOT_VAULT, 3, 12, KD_O_STONE_CHEST},
        {KD_MAP_DENS, 4, 16, KD_O_CAVE_MOUTH}, {KD_MAP_DENS, 43, 16, KD_O_CAVE_MOUTH},
        {KD_MAP_DENS, 18, 5, KD_O_CORPSE}, {KD_MAP_DENS, 14, 4, KD_O_BONE_PILE},
        {KD_MAP_DENS, 19, 25, KD_O_BONE_PILE}, {KD_MAP_DENS, 41, 25, KD_O_BONE_PILE},
        {KD_MAP_DENS, 33, 9, KD_O_NEST}, {KD_MAP_DENS, 30, 11, KD_O_NEST}, {KD_MAP_DENS, 27, 14, KD_O_NEST},
        {KD_MAP_DENS, 34, 16, KD_O_NEST}, {KD_MAP_DENS, 29, 17, KD_O_NEST},
        {KD_MAP_BROKEN_WARD, 12, 21, KD_O_STAIR_UP}, {KD_MAP_BROKEN_WARD, 12, 5, KD_O_STUCK_SLAB_DOOR},
        {KD_MAP_BROKEN_WARD, 5, 7, KD_O_DOOR}, {KD_MAP_BROKEN_WARD, 18, 7, KD_O_DOOR},
        {KD_MAP_BROKEN_WARD, 5, 14, KD_O_DOOR}, {KD_MAP_BROKEN_WARD, 18, 14, KD_O_DOOR},
        {KD_MAP_BROKEN_WARD, 10, 6, KD_O_STATUE}, {KD_MAP_BROKEN_WARD, 13, 6, KD_O_BRAZIER},
        {KD_MAP_BROKEN_WARD, 11, 13, KD_O_PEDESTAL}, {KD_MAP_BROKEN_WARD, 11, 11, KD_O_STONE_CHEST},
        {KD_MAP_SLUICE_HALLS, 24, 45, KD_O_STAIR_UP}, {KD_MAP_SLUICE_HALLS, 2, 24, KD_O_STAIR_UP},
        {KD_MAP_SLUICE_HALLS, 24, 21, KD_O_SLAB_DOOR}, {KD_MAP_SLUICE_HALLS, 24, 8, KD_O_GREAT_LEVER},
        {KD_MAP_SLUICE_HALLS, 22, 9, KD_O_TORCH_STAND}, {KD_MAP_SLUICE_HALLS, 26, 9, KD_O_TORCH_STAND},
        {KD_MAP_SLUICE_HALLS, 9, 7, KD_O_SOCKET_RIVER}, {KD_MAP_SLUICE_HALLS, 34, 9, KD_O_SOCKET_SKY},
        {KD_MAP_SLUICE_HALLS, 7, 40, KD_O_SOCKET_ROOT}, {KD_MAP_SLUICE_HALLS, 38, 30, KD_O_DOOR},
        {KD_MAP_SLUICE_HALLS, 37, 36, KD_O_CAMPFIRE}, {KD_MAP_SLUICE_HALLS, 3, 36, KD_O_CRACKED_WALL},
        {KD_MAP_SLUICE_HALLS, 21, 36, KD_O_CRACKED_WALL}, {KD_MAP_SLUICE_HALLS, 12, 43, KD_O_CRACKED_WALL},
    };
    // Every fact is read from a single game built from seed 5.
    GamePtr g(kd_game_new(5));
    ASSERT_TRUE(g);
    // A mismatch names the map by its key and gives the tile.
    for (const Fact &f : facts)
        EXPECT_EQ(kd_map_object(kd_game_map_at(g.get(), f.map), f.x, f.y), f.object)
            << kd_map_defs[f.map]->key << " (" << f.x << "," << f.y << ")";
    // The Sluice Heart fills its 3 x 3 block.
    const MapInstance *halls = kd_game_map_at(g.get(), KD_MAP_SLUICE_HALLS);
    // The Sluice Heart is the one object here that takes more than one tile: all nine tiles from
    // (23,13) to (25,15) must read as it.
    for (int y = 13; y <= 15; y++)
        for (int x = 23; x <= 25; x++) EXPECT_EQ(kd_map_object(halls, x, y), KD_O_SLUICE_HEART);
}

// Counts and areas the descriptions give: sulfur and vents in Steamhollow,
// vents in the Sluice's vent room, the temple's rings of water.
TEST(DrawnMaps, CountsAndWaterAreAsDescribed) {
    // The counts and water below are all read from one game built from seed 5.
    GamePtr g(kd_game_new(5));
    ASSERT_TRUE(g);
    // Counts tiles holding one object in a box whose bounds are inclusive on both ends, adding
    // each comparison as 0 or 1. E.g. (24,0) to (47,15) is 24 by 16, 384 tiles, the east half of
    // Steamhollow's top third.
    auto count = [&](int map, int object, int x0, int y0, int x1, int y1) {
        const MapInstance *m = kd_game_map_at(g.get(), map);
        int n = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) n += kd_map_object(m, x, y) == object;
        return n;
    };
    // Eight sulfur crusts in that box, whatever lies west or south of it.
    EXPECT_EQ(count(KD_MAP_STEAMHOLLOW, KD_O_SULFUR_CRUST, 24, 0, 47, 15), 8);
    // Fourteen vents anywhere in Steamhollow's east half, rows 0 to 47.
    EXPECT_EQ(count(KD_MAP_STEAMHOLLOW, KD_O_STEAM_VENT, 24, 0, 47, 47), 14);
    // The vent room's box, x 4 to 14 and y 6 to 17, is 11 by 12, 132 tiles, of which exactly 38
    // hold vents.
    EXPECT_EQ(count(KD_MAP_SLUICE_HALLS, KD_O_STEAM_VENT, 4, 6, 14, 17), 38);
    const MapInstance *temple = kd_game_map_at(g.get(), KD_MAP_DROWNED_TEMPLE);
    // The moat and the walled pool are deep; the island and the washing-back tiles are dry.
    for (int x = 8; x <= 31; x++) {
        EXPECT_EQ(kd_map_terrain(temple, x, 7), KD_T_WATER) << x;
        EXPECT_EQ(kd_map_terrain(temple, x, 29), KD_T_WATER) << x;
    }
    // The first element's std::pair fixes the list's type; the bare braces after it become the
    // same pair of ints.
    for (auto xy : {std::pair{9, 8}, {15, 15}, {15, 12}, {13, 12}, {11, 18}, {28, 18}, {20, 26}})
        EXPECT_EQ(kd_map_terrain(temple, xy.first, xy.second), KD_T_WATER) << xy.first << "," << xy.second;
    // The river-jaw keeps to the shallows beside the island.
    EXPECT_EQ(kd_map_terrain(temple, 15, 18), KD_T_SHALLOWS);
    // Only the ground is tested: the pedestal at (20,18) and the statues at (18,16) and (21,16)
    // stand inside this 4 by 5 box.
    for (int y = 16; y <= 20; y++)
        for (int x = 18; x <= 21; x++) EXPECT_TRUE(kd_terrain_defs[kd_map_terrain(temple, x, y)].flags & KD_TF_WALKABLE);
    // Six tiles, x 19 to 21 on rows 31 and 32, just south of the row-29 water, must be walkable.
    for (int y = 31; y <= 32; y++)
        for (int x = 19; x <= 21; x++) EXPECT_TRUE(kd_map_walkable(temple, x, y));
    // The Sky Stair's ledge has its drop along the north edge.
    const MapInstance *sky = kd_game_map_at(g.get(), KD_MAP_SKY_STAIR);
    // Chasm at (15,26) and mesa rock at (15,31) put the drop on the ledge's north side.
    EXPECT_EQ(kd_map_terrain(sky, 15, 26), KD_T_CHASM);
    EXPECT_EQ(kd_map_terrain(sky, 15, 31), KD_T_MESA_ROCK);
}

// The people of the valley find their own tiles free and open, except where
// a beast of the war camp already stands on one.
TEST(DrawnMaps, PeopleStandOnTheirOwnTiles) {
    // Maps are given by index; map 0 is the valley, as the coordinates up to 165 need.
    struct Place {
        int npc, map, x, y;
    } places[] = {
        {KD_N_MARA_OHN, 0, 98, 100}, {KD_N_IBBE, 0, 103, 98},    {KD_N_GORRAM, 0, 93, 98},
        {KD_N_SHULA, 0, 103, 94},    {KD_N_WEN, 0, 98, 107},     {KD_N_PELL, 0, 162, 162},
        {KD_N_OLU_WEN, 0, 93, 122},  {KD_N_HADDA, 0, 91, 129},   {KD_N_OLD_FEN, 0, 90, 131},
        {KD_N_MIRU, 0, 88, 122},     {KD_N_TAVI, 0, 86, 123},    {KD_N_BRAKKA, 0, 164, 42},
        {KD_N_TESSEL, 0, 165, 38},   {KD_N_YAN, 0, 156, 35},     {KD_N_DALU, 0, 152, 36},
        {KD_N_ORRUN, 0, 140, 68},    {KD_N_ISHAYA, 0, 34, 108},  {KD_N_VENN, 0, 37, 104},
        {KD_N_SORREL, 0, 33, 100},   {KD_N_LIO, 0, 39, 106},     {KD_N_KIRI, 0, 43, 100},
        {KD_N_ANWE, 0, 154, 102},    {KD_N_TOBA, 0, 148, 106},   {KD_N_RUUN, 0, 146, 102},
        {KD_N_MADDEK, 0, 150, 107},  {KD_N_NEHAL, 2, 15, 8},     {KD_N_OMMO, 2, 12, 37},
        {KD_N_DRESKA, 2, 20, 36},    {KD_N_SESH_ILA, 2, 11, 27}, {KD_N_IRREK, 0, 120, 44},
        {KD_N_HESK, 0, 117, 47},     {KD_N_DOVA_THARN, 4, 15, 5}, {KD_N_ULLA, 0, 46, 175},
        {KD_N_ELDER, 0, 97, 97},
    };
    // One game built from seed 9 supplies every person checked below.
    GamePtr g(kd_game_new(9));
    ASSERT_TRUE(g);
    for (const Place &p : places) {
        // The tile itself must be walkable on its map before the person's placement is checked.
        EXPECT_TRUE(kd_map_walkable(kd_game_map_at(g.get(), p.map), p.x, p.y)) << kd_npc_defs[p.npc].key;
        // Finds the person's entity by its npc id; the ASSERT stops on a null before its map and
        // position are read.
        const Entity *e = kd_entity_get(g.get(), kd_entity_find_npc(g.get(), p.npc));
        ASSERT_NE(e, nullptr) << kd_npc_defs[p.npc].key;
        EXPECT_EQ(e->map, p.map) << kd_npc_defs[p.npc].key;
        EXPECT_TRUE(kd_pos_eq(e->pos, kd_pos_make(p.x, p.y))) << kd_npc_defs[p.npc].key;
    }
}

// ---------------------------------------------------------------- the valley

TEST(Overworld, FixedFactsAndEdges) {
    // The valley as a new game built from seed 1 holds it.
    GamePtr g(kd_game_new(1));
    ASSERT_TRUE(g);
    const MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    ASSERT_TRUE(m && m->w == 192 && m->h == 192);
    // The start position from the registry test must be a tile one can stand on.
    EXPECT_TRUE(kd_map_walkable(m, 94, 94));
    EXPECT_EQ(kd_map_object(m, 98, 98), KD_O_HEARTGLASS);
    EXPECT_EQ(kd_map_terrain(m, 78, 98), KD_T_PLANK_FLOOR);
    EXPECT_EQ(kd_map_terrain(m, 122, 98), KD_T_SHALLOWS);
    EXPECT_EQ(kd_map_terrain(m, 72, 74), KD_T_SHALLOWS);
    EXPECT_EQ(kd_map_terrain(m, 98, 150), KD_T_WATER);
    EXPECT_EQ(kd_map_terrain(m, 2, 96), KD_T_RIM_GLASS);
    EXPECT_EQ(kd_map_terrain(m, 98, 189), KD_T_RIM_THIN);
    // edge is the distance to the nearest border: e.g. (2,96) gives min(2,96,189,95) = 2. Every
    // tile with edge at most 3, the outer four rings, must be rim.
    for (int y = 0; y < 192; y++)
        for (int x = 0; x < 192; x++) {
            int edge = std::min(std::min(x, y), std::min(191 - x, 191 - y));
            if (edge > 3) continue;
            int t = kd_map_terrain(m, x, y);
            ASSERT_TRUE(t == KD_T_RIM_GLASS || t == KD_T_RIM_THIN) << x << "," << y;
            // Thin rim is allowed only in a strip along the south edge: y from 180 and x 94 to
            // 102. (98,189) has edge min(98,189,93,2) = 2, inside it.
            if (t == KD_T_RIM_THIN) {
                ASSERT_TRUE(y >= 180 && x >= 94 && x <= 102) << x << "," << y;
            }
        }
    // The designed places and devices.
    struct Fact {
        // One expected object at one valley tile.
        int x, y, object;
    } facts[] = {
        {110, 90, KD_O_CAVE_MOUTH},  {62, 42, KD_O_CAVE_MOUTH},      {114, 82, KD_O_CAVE_MOUTH},
        {142, 126, KD_O_CAVE_MOUTH}, {78, 70, KD_O_STAIR_DOWN},      {78, 69, KD_O_WARDSTONE_BROKEN},
        {102, 146, KD_O_STAIR_DOWN}, {30, 154, KD_O_STAIR_DOWN},     {106, 56, KD_O_STAIR_DOWN},
        {106, 52, KD_O_SLAB_DOOR},   {112, 48, KD_O_FENCE_GATE},     {178, 22, KD_O_CLIMB_POINT},
        {170, 66, KD_O_CLIMB_POINT}, {138, 65, KD_O_ROCKFALL},       {141, 69, KD_O_SIGN_POST},
        {92, 129, KD_O_RAFT},        {50, 130, KD_O_WILD_HIVE},      {50, 129, KD_O_TREE_GIANT},
        {174, 86, KD_O_WARDSTONE_BROKEN}, {175, 86, KD_O_STONE_CHEST}, {110, 170, KD_O_WARDSTONE_BROKEN},
        {111, 170, KD_O_STONE_CHEST}, {18, 122, KD_O_WARDSTONE_BROKEN}, {19, 122, KD_O_STONE_CHEST},
        {130, 66, KD_O_WATERFALL},   {147, 102, KD_O_FENCE_GATE},    {42, 102, KD_O_LADDER},
        {36, 110, KD_O_LADDER},      {38, 106, KD_O_CAMPFIRE},       {46, 174, KD_O_HUT_DOOR},
        {47, 172, KD_O_BASKET},      {96, 134, KD_O_FISH_SHOAL},     {161, 32, KD_O_STONE_CHEST},
        {163, 32, KD_O_STONE_CHEST},
    };
    // A mismatch names the tile.
    for (const Fact &f : facts) EXPECT_EQ(kd_map_object(m, f.x, f.y), f.object) << f.x << "," << f.y;
    // The isle is bare rock in a ring of deep water; Pell stands in tar.
    EXPECT_EQ(kd_map_terrain(m, 100, 147), KD_T_BARE_ROCK);
    EXPECT_EQ(kd_map_terrain(m, 99, 143), KD_T_WATER);
    EXPECT_EQ(kd_map_terrain(m, 98, 146), KD_T_WATER);
    EXPECT_EQ(kd_map_terrain(m, 162, 162), KD_T_TAR);
    EXPECT_EQ(kd_map_terrain(m, 98, 178), KD_T_CHASM);
}

// A house's sprite is wider and taller than its tile: two houses set too close
// pile their roofs on each other. Every hut, tent and stilt house of the valley
// must draw clear of every other, and a stilt house's ladder (on the tile to its
// left) must come down on something one can stand on.
TEST(Overworld, VillageHousesStandClear) {
    GamePtr g(kd_game_new(1));
    ASSERT_TRUE(g);
    const MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    ASSERT_TRUE(m);
    // A linear search of the sprite table by key; it gives null when no sprite has the key.
    auto design = [](const char *key) -> const SpriteDef * {
        for (int i = 0; i < kd_sprite_def_count; i++)
            if (!strcmp(kd_sprite_defs[i].key, key)) return &kd_sprite_defs[i];
        return nullptr;
    };
    // The drawn rectangle in tiles: bottom-centred on the object's tile.
    struct Box {
        // The object's tile, kept for the failure message.
        int x, y;
        // The sprite's drawn rectangle in tile units: left, top, right, bottom.
        float x0, y0, x1, y1;
    };
    std::vector<Box> houses;
    int stilts = 0;
    for (int y = 0; y < m->h; y++)
        for (int x = 0; x < m->w; x++) {
            int o = kd_map_object(m, x, y);
            if (o != KD_O_HUT && o != KD_O_TENT && o != KD_O_HUT_STILT) continue;
            const SpriteDef *d = design(kd_object_defs[o].sprite);
            ASSERT_NE(d, nullptr) << kd_object_defs[o].sprite;
            // Counts 64 sprite pixels to a tile each way, so w/128 is half the width in tiles. A
            // 128 by 96 sprite at (10,20) gives hw 1 and h 1.5, drawn from x 9.5 to 11.5 and y
            // 19.5 to 21.
            float hw = d->w / 128.0f, h = d->h / 64.0f;
            // Centred on x + 0.5 and resting on the tile's bottom edge, y + 1, rising h tiles
            // above it.
            houses.push_back(Box{x, y, x + 0.5f - hw, y + 1 - h, x + 0.5f + hw, (float)y + 1});
            if (o == KD_O_HUT_STILT) {
                stilts++;
                // The ladder is on the tile to the left, x - 1, and must be walkable.
                EXPECT_TRUE(kd_map_walkable(m, x - 1, y)) << "ladder of the stilt house at " << x << "," << y;
            }
        }
    // At least six stilt houses must appear anywhere on the valley map.
    EXPECT_GE(stilts, 6) << "Reedmere is a village of stilt houses";
    // Tests each pair once (j after i). The comparisons are strict, so two boxes that only share
    // an edge do not count as overlapping.
    for (size_t i = 0; i < houses.size(); i++)
        for (size_t j = i + 1; j < houses.size(); j++) {
            const Box &a = houses[i], &b = houses[j];
            bool overlap = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            EXPECT_FALSE(overlap) << "houses at " << a.x << "," << a.y << " and " << b.x << "," << b.y;
        }
}

// The ground of the designed places is as drawn, whoever is listed to start
// on it: the South Ward's paved square with its crabs and river-jaw around it,
// Pell's tar and the earth leading to it, and both stepping stones of the east
// ford, which the trail crosses.
TEST(Overworld, DesignedGroundStaysAsDrawn) {
    // Two seeds, so the designed ground must come out the same whatever the generator does around
    // it.
    for (uint32_t seed : {1u, 18u}) {
        GamePtr g(kd_game_new(seed));
        ASSERT_TRUE(g);
        const MapInstance *m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
        // The 3 by 3 paved square around (110,170), where the broken wardstone stands.
        for (int y = 169; y <= 171; y++)
            for (int x = 109; x <= 111; x++) EXPECT_EQ(kd_map_terrain(m, x, y), KD_T_STONE_FLOOR) << x << "," << y;
        // The 3 by 3 tar around (162,162), Pell's tile.
        for (int y = 161; y <= 163; y++)
            for (int x = 161; x <= 163; x++) EXPECT_EQ(kd_map_terrain(m, x, y), KD_T_TAR) << x << "," << y;
        // The two earth tiles just west of the tar, at x 159 and 160 on Pell's row.
        EXPECT_EQ(kd_map_terrain(m, 159, 162), KD_T_PACKED_EARTH);
        EXPECT_EQ(kd_map_terrain(m, 160, 162), KD_T_PACKED_EARTH);
        // The two stepping stones of the east ford, at (121,97) and (124,99).
        EXPECT_EQ(kd_map_object(m, 121, 97), KD_O_ROCK_SMALL);
        EXPECT_EQ(kd_map_object(m, 124, 99), KD_O_ROCK_SMALL);
    }
}

// The generator alone: the same seed gives the same valley and region layer, and
// no tile near the edge belongs to any region but the Rim.
TEST(Overworld, GeneratorIsRepeatableAndRimmed) {
    // Two maps generated apart from the same seed, 77, with no game around them.
    MapInstance a{}, b{};
    ASSERT_TRUE(kd_map_alloc(&a, 192, 192, KD_T_VOID));
    ASSERT_TRUE(kd_map_alloc(&b, 192, 192, KD_T_VOID));
    // One region byte per tile, row after row: tile (x,y) is byte y * 192 + x.
    std::vector<uint8_t> ra(192 * 192), rb(192 * 192);
    kd_ow_generate(&a, 77, ra.data());
    kd_ow_generate(&b, 77, rb.data());
    // The same tiles (by hash) and the same region layer, byte for byte.
    EXPECT_EQ(kd_map_hash(&a), kd_map_hash(&b));
    EXPECT_EQ(ra, rb);
    for (int y = 0; y < 192; y++)
        for (int x = 0; x < 192; x++) {
            // Same distance-to-border measure as the edge test above, but here the outer six
            // rings, edge 0 to 5, must all be region '#', the Rim.
            int edge = std::min(std::min(x, y), std::min(191 - x, 191 - y));
            if (edge <= 5) {
                ASSERT_EQ(ra[(size_t)y * 192 + x], '#') << x << "," << y;
            }
        }
    // The chart reads markers as the region to their left and the lake as grassland.
    EXPECT_EQ(kd_ow_chart_at(4 * 39 + 1, 4 * 9 + 2), 'm'); // 'K' in the mesa
    EXPECT_EQ(kd_ow_chart_at(4 * 24, 4 * 36), '.');        // 'T' in the lake
    // A point far off the chart on both axes reads as '#'.
    EXPECT_EQ(kd_ow_chart_at(-50, 300), '#');
    // Both maps are released; the region vectors free themselves.
    kd_map_release(&a);
    kd_map_release(&b);
}

// ---------------------------------------------------------------- the check

struct Captured {
    // Every line the check reported, in order.
    std::vector<std::string> lines;
};

// The check's report callback: the user pointer is the Captured it appends each line to.
void capture(const char *line, void *user) { ((Captured *)user)->lines.push_back(line); }

// Counts reported lines that contain the text anywhere; a line counts once even if the text
// appears in it twice.
int failures_matching(const Captured &c, const std::string &text) {
    int n = 0;
    for (const auto &l : c.lines) n += l.find(text) != std::string::npos;
    return n;
}

// The designed-world check passes on the shipped world and notices each kind
// of breakage: an open gate, a missing container, a portal into a wall.
TEST(DesignedWorld, CheckCatchesBrokenWorlds) {
    {
        // The shipped world from seed 18, untouched.
        GamePtr g(kd_game_new(18));
        Captured c;
        // Reports go through capture into c; the two zeros start its counts.
        KdTest t{capture, &c, 0, 0};
        kd_mapgen_check(&t, g.get());
        EXPECT_EQ(t.failed, 0);
        // Each line reported on the untouched world becomes a failure of its own, so its text
        // shows in the test output.
        for (const auto &l : c.lines) ADD_FAILURE() << l;
        // More than 200 checks must run, so a check that does nothing cannot pass.
        EXPECT_GT(t.checks, 200);
    }
    {
        GamePtr g(kd_game_new(18));
        MapInstance *ow = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
        // (138,65) is the rockfall in the valley facts; clearing it must open the highshelf.store
        // and sky_stair.foot gates.
        kd_map_set_object(ow, 138, 65, KD_O_NONE, 0); // the Goat Stair cleared
        // (47,172) is Ulla's basket; without it exactly two items are reported as no longer lying
        // in a container there.
        kd_map_set_object(ow, 47, 172, KD_O_NONE, 0); // Ulla's basket gone
        Captured c;
        KdTest t{capture, &c, 0, 0};
        kd_mapgen_check(&t, g.get());
        EXPECT_GT(failures_matching(c, "gate holds: highshelf.store"), 0);
        EXPECT_GT(failures_matching(c, "gate holds: sky_stair.foot"), 0);
        // The isle's gates must not fail, so the check blames only the gates this change opens.
        EXPECT_EQ(failures_matching(c, "gate holds: isle."), 0);
        EXPECT_EQ(failures_matching(c, "lies in a container (47,172)"), 2);
    }
    {
        GamePtr g(kd_game_new(18));
        MapInstance *cave = kd_game_map_at(g.get(), KD_MAP_STARTER_CAVE);
        // (10,9) is the tile the map shot below puts the leader on in the cave; walling it must
        // give exactly one failed arrival.
        kd_map_set_terrain(cave, 10, 9, KD_T_CAVE_WALL);  // the arrival walled up
        // (106,52) is the slab door in the valley facts; removing it must fail exactly one gate,
        // sluice.gate.
        kd_map_set_object(kd_game_map_at(g.get(), KD_MAP_OVERWORLD), 106, 52, KD_O_NONE, 0); // no slab door
        Captured c;
        KdTest t{capture, &c, 0, 0};
        kd_mapgen_check(&t, g.get());
        EXPECT_EQ(failures_matching(c, "arrives on open ground"), 1);
        // The walled arrival also leaves parts of the Cold Cave unreachable on foot.
        EXPECT_GT(failures_matching(c, "reachable on foot: coldcave."), 0);
        EXPECT_EQ(failures_matching(c, "gate holds: sluice.gate"), 1);
    }
}

// Each named site must be unique, on a real map and inside that map's size.
TEST(DesignedWorld, SitesAreNamedOnceAndStandOnTheirMaps) {
    // For each site: a name, a map index below the map count, a position within that map's width
    // and height, and a name no earlier site has.
    for (int i = 0; i < KD_MAP_SITE_COUNT; i++) {
        const MapSite &s = kd_map_sites[i];
        ASSERT_NE(s.name, nullptr);
        ASSERT_LT(s.map, KD_MAP_COUNT) << s.name;
        EXPECT_TRUE(s.x >= 0 && s.y >= 0 && s.x < kd_map_defs[s.map]->w && s.y < kd_map_defs[s.map]->h) << s.name;
        for (int j = 0; j < i; j++) EXPECT_STRNE(kd_map_sites[j].name, s.name);
    }
    // Sites the code looks up by name; each must be present.
    const char *named[] = {"meeting.hero_start", "meeting.heartglass_foot", "highshelf.brakka_work", "sky_stair.foot",
                           "vault.door", "sluice.gate", "isle.stair"};
    for (const char *n : named) {
        bool found = false;
        // A linear search over the whole site table.
        for (const MapSite &s : kd_map_sites) found = found || !strcmp(s.name, n);
        EXPECT_TRUE(found) << n;
    }
}

// ---------------------------------------------------------------- map shot

TEST(MapShot, ValleyImageAndLeaderSquare) {
    // Writes the valley shot into the scratch folder.
    std::string dir = temp_dir(), file = dir + "/valley.bmp";
    // Runs the game with --mapshot and no --at, so the shot shows the valley.
    RunResult r = kd_run_game({"--mapshot", file});
    EXPECT_EQ(r.code, 0);
    // The game prints exactly this line on success.
    EXPECT_EQ(r.out, "wrote " + file + " (overworld, 192x192 tiles)\n");
    Bmp b;
    std::string why;
    ASSERT_TRUE(kd_bmp_load(file, &b, &why)) << why;
    // 768 = 192 tiles times four pixels a tile, each way.
    ASSERT_EQ(b.w, 768);
    ASSERT_EQ(b.h, 768);
    // The leader's marker colour.
    const Rgb red = {255, 40, 40};
    // The leader at the start tile (94,94) covers pixels 376 to 379; the red square reaches two
    // pixels past that, 374 up to but not including 382, which the not-red checks at 373 and 382
    // just below bear out.
    EXPECT_EQ(kd_bmp_count_other(b, 374, 374, 382, 382, red), 0);
    EXPECT_FALSE(b.at(373, 378) == red);
    EXPECT_FALSE(b.at(382, 378) == red);
    EXPECT_FALSE(b.at(378, 373) == red);
    EXPECT_FALSE(b.at(378, 382) == red);
    // Portals are magenta tiles, blocking objects dark dots, open ones pale dots.
    EXPECT_EQ(kd_bmp_count_other(b, 440, 360, 444, 364, Rgb{255, 0, 255}), 0); // the Cold Cave (110,90)
    // The Heartglass at (98,98): its dot is at pixel 4*98+1 = 393, while the tile's corner pixel,
    // 392, still shows the ground beneath.
    EXPECT_TRUE(b.at(393, 393) == (Rgb{20, 44, 24}));                          // the Heartglass
    EXPECT_TRUE(b.at(392, 392) == (Rgb{144, 108, 70}));                        // on packed earth
    // Each box is one tile's four by four pixels: here the bridge at (78,98), from pixel
    // (312,392).
    EXPECT_EQ(kd_bmp_count_other(b, 312, 392, 316, 396, Rgb{152, 110, 68}), 0); // the bridge (78,98)
    EXPECT_EQ(kd_bmp_count_other(b, 392, 600, 396, 604, Rgb{30, 96, 156}), 0);  // deep water (98,150)
    // The Rim at (2,96), from pixel (8,384).
    EXPECT_EQ(kd_bmp_count_other(b, 8, 384, 12, 388, Rgb{36, 32, 42}), 0);      // the Rim (2,96)
    // The Thin Wall at (98,189), from pixel (392,756).
    EXPECT_EQ(kd_bmp_count_other(b, 392, 756, 396, 760, Rgb{92, 94, 108}), 0);  // the Thin Wall (98,189)
}

// The Cold Cave's shot shows every tile of the drawing in its colour.
TEST(MapShot, ColdCaveAsDrawn) {
    std::string dir = temp_dir(), file = dir + "/cave.bmp";
    // --at 1:10,9 shoots map 1, the Cold Cave, with the leader at (10,9).
    RunResult r = kd_run_game({"--mapshot", file, "--at", "1:10,9"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "wrote " + file + " (starter_cave, 24x14 tiles)\n");
    Bmp b;
    ASSERT_TRUE(kd_bmp_load(file, &b));
    // 96 by 56 pixels is the cave's 24 by 14 tiles at four pixels a tile.
    ASSERT_EQ(b.w, 96);
    ASSERT_EQ(b.h, 56);
    const MapDef *d = kd_map_defs[KD_MAP_STARTER_CAVE];
    // Terrain colours by drawing character. The ladder is magenta because it is a portal; the
    // objects on bare rock or stone floor show the ground's colour at the tile's corner.
    struct Colour {
        char ch;
        Rgb c;
    } colours[] = {{'#', {50, 45, 46}}, {'.', {88, 80, 74}}, {'~', {120, 204, 196}}, {'s', {150, 146, 134}},
                   {'l', {70, 22, 14}}, {'<', {255, 0, 255}}, {'f', {88, 80, 74}}, {'c', {88, 80, 74}},
                   {'D', {88, 80, 74}}, {'T', {150, 146, 134}}, {'L', {88, 80, 74}}, {'o', {88, 80, 74}}};
    // The corner pixel, (4x,4y), of every tile gives its colour.
    for (int y = 0; y < 14; y++)
        for (int x = 0; x < 24; x++) {
            // Tiles under the leader's square are painted over.
            if (x >= 9 && x <= 11 && y >= 8 && y <= 10) continue;
            char ch = d->rows[y][x];
            for (const Colour &c : colours) {
                if (c.ch != ch) continue;
                EXPECT_TRUE(b.at(4 * x, 4 * y) == c.c) << x << "," << y << " '" << ch << "'";
            }
            // Each of the six object characters draws its dot at pixel offset (1,1) in the same
            // dark colour as the Heartglass in the valley shot.
            if (strchr("fcDTLo", ch)) {
                EXPECT_TRUE(b.at(4 * x + 1, 4 * y + 1) == (Rgb{20, 44, 24})) << x << "," << y;
            }
        }
    // The leader at (10,9) covers pixels 40 to 43 by 36 to 39; its square reaches two pixels past
    // that on each side, as in the valley shot.
    EXPECT_EQ(kd_bmp_count_other(b, 38, 34, 46, 42, Rgb{255, 40, 40}), 0); // the leader at (10,9)
}

// A shot whose folder cannot be written fails with exit code 1.
TEST(MapShot, UnwritableFileFails) {
    RunResult r = kd_run_game({"--mapshot", "/nonexistent-dir/x.bmp"});
    EXPECT_EQ(r.code, 1);
    // The failure message names the path it could not write.
    EXPECT_EQ(r.out, "could not write /nonexistent-dir/x.bmp\n");
}

} // namespace
