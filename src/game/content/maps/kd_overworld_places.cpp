// The hand-drawn places of the valley, stamped over the generated land: the
// Meeting Stone, the villages of four peoples and the Ashen court.
#include "kd_maps.h"
#include "content/kd_overworld.h"
#include "core/kd_map.h"

// Shared by the Meeting Stone, Longgrass and Reedmere. Objects stand on packed
// earth unless the entry says otherwise; a space leaves the land as it was.
static const LegendEntry village_legend[] = {
    {'.', KD_T_PACKED_EARTH, 0},
    {',', KD_T_SHORT_GRASS, 0},
    {'T', KD_T_TRAIL, 0},
    {'w', KD_T_PACKED_EARTH, KD_O_HUT_WALL},
    {'d', KD_T_PACKED_EARTH, KD_O_HUT_DOOR},
    {'m', KD_T_PACKED_EARTH, KD_O_SLEEPING_MAT},
    {'H', KD_T_PACKED_EARTH, KD_O_HEARTH},
    {'S', KD_T_PACKED_EARTH, KD_O_STALL_TABLE},
    {'G', KD_T_PACKED_EARTH, KD_O_HEARTGLASS},
    {'f', KD_T_PACKED_EARTH, KD_O_CAMPFIRE},
    {'c', KD_T_PACKED_EARTH, KD_O_CORD_RACK},
    {'b', KD_T_PACKED_EARTH, KD_O_BASKET},
    {'k', KD_T_PACKED_EARTH, KD_O_CHEST},
    {'r', KD_T_PACKED_EARTH, KD_O_DRYING_RACK},
    {'u', KD_T_PACKED_EARTH, KD_O_URN},
    {'L', KD_T_PACKED_EARTH, KD_O_LOOM},
    {'t', KD_T_PACKED_EARTH, KD_O_TOTEM},
    {'A', KD_T_PACKED_EARTH, KD_O_TENT},
    {'#', KD_T_PACKED_EARTH, KD_O_FENCE},
    {'=', KD_T_PACKED_EARTH, KD_O_FENCE_GATE},
    {'g', KD_T_SHORT_GRASS, KD_O_SEED_GRASS},
    {'~', KD_T_SHALLOWS, 0},
    {'p', KD_T_PLANK_FLOOR, 0},
    {'h', KD_T_SHALLOWS, KD_O_HUT_STILT},
    {'i', KD_T_SHALLOWS, KD_O_STILT_POST},
    {'R', KD_T_SHALLOWS, KD_O_RAFT},
};

// The Meeting Stone, top-left corner at (88,88); the Heartglass stands at (98,98).
static const char *const meeting_rows[] = {
    "       .......       ",
    "     ...........     ",
    "   ...............   ",
    "  .................  ",
    "  ............wwwww. ",
    "  .wwwwwww....w...w. ",
    "  .wm.m.mw....w.H.w. ",
    "  .w.....w....w..mw. ",
    "  ..f.........wwdww. ",
    "  ......S...S....... ",
    "TTTTT.S...G...S.TTTTT",
    "  ......S...S....... ",
    "  ....S.......S..... ",
    "  .................  ",
    "  .wwwww.....r.r..   ",
    "  .wc.cw..........   ",
    "  .w...d.....b.k..   ",
    "  .wm.uw..........   ",
    "  .wwwww.........    ",
    "     ...........     ",
    "       ...f...       ",
};

// Longgrass Ring, the Dhunna herders' camp, top-left corner at (140,94): the
// duck-bill corral with its gate at (147,102), eight hide tents round it, and
// seed grass along the east side.
static const char *const longgrass_rows[] = {
    "  ,,,,,,,,,,,,,,,,,,  ", // 94
    " ,,,A,,,,,A,,,,,,A,,, ", // 95
    ",,,,,,,,,,,,,,,,,,,,g,", // 96
    ",,,,,,.........,,,,,gg", // 97
    ",A,,,,.#######.,,,,,gg", // 98
    ",,,,,,.#,,,,,#.,,,,,gg", // 99
    ",,,,,,.#,,,,,#.,,,A,gg", // 100
    ",,,,,,.#,,,,,#.,,,,,gg", // 101
    "TTTTTT.=,,,,,#.,,,,,gg", // 102
    ",,,,,,.#,,,,,#.,,,,,gg", // 103
    ",,,,,,.#,,,,,#.,,,,,gg", // 104
    ",,,,,,.#######.,,,A,gg", // 105
    ",A,,,,.........,,,,,gg", // 106
    ",,,,,,,......f,,,,,,gg", // 107
    ",,,r,r,..k.b..,,r,,,g,", // 108
    " ,,,,,,,,A,,,,,,,,,,, ", // 109
    "  ,,,,,,,,,,,,,,,,,,  ", // 110
};

// Reedmere, the Ansuri lake village, top-left corner at (80,120): the Speaker's
// hut and the net yard on the shore, and below row 125 the stilt walks over the
// shallows, with Hadda's raft at (92,129). A stilt house is one tile but draws
// two tiles wide and two high, with its ladder on the tile to its left: houses
// stand at least four columns apart in two rows with a walk in front of each,
// and a plank under every ladder, so no house hides another.
static const char *const reedmere_rows[] = {
    "  ,,,,,,,,T,,,,,,,,,  ", // 120
    " wwwww,,,,T,rr,,,,,,, ", // 121
    ",w.H.w,,,,T.....L.r,,,", // 122
    ",wm.md....T...f...,,,,", // 123
    ",wwwww....T.......r,,,", // 124
    ",,,,,,.u..T,,,,,,,,,,,", // 125
    "        i pp i        ", // 126
    "          pp          ", // 127
    " ph  ph   pp   ph  ph ", // 128
    " pppppppppppRpppppppp ", // 129
    "i   p     pp     p   i", // 130
    " ph p ph  pp  ph pph  ", // 131
    " pppppppppppppppppppp ", // 132
};


static const LegendEntry greenroof_legend[] = {
    {'P', KD_T_PLATFORM, 0},
    {'B', KD_T_ROPE_BRIDGE, 0},
    {'O', KD_T_JUNGLE_FLOOR, KD_O_TREE_GIANT},
    {'l', KD_T_PLATFORM, KD_O_LADDER},
    {'h', KD_T_PLATFORM, KD_O_HEARTH},
    {'m', KD_T_PLATFORM, KD_O_SLEEPING_MAT},
    {'c', KD_T_PLATFORM, KD_O_CHEST},
    {'k', KD_T_PLATFORM, KD_O_BASKET},
    {'j', KD_T_JUNGLE_FLOOR, 0},
    {'v', KD_T_JUNGLE_FLOOR, KD_O_BITTERLEAF},
    {'f', KD_T_PACKED_EARTH, KD_O_CAMPFIRE},
    {'b', KD_T_JUNGLE_FLOOR, KD_O_BASKET},
    {'T', KD_T_TRAIL, 0},
};

// Greenroof, the Yilwe tree village, top-left corner at (28,98): four platforms
// in a ring of giant trunks, joined by rope bridges and climbed by the ladders
// at (42,102) and (36,110); the ground camp's fire at (38,106); the trail east.
static const char *const greenroof_rows[] = {
    "jOOOOOOOjjjjOOOOOOOOj", // 98
    "jOPPkPPOOOOOOPPPmcPOj", // 99
    "jOPmPPPBBBBBBPPPPPPOj", // 100
    "jOPPPPmOOOOOOPPPPPmOj", // 101
    "jOPPPPPOjjjjOOlOOOOOj", // 102
    "jOOBOOOOjjvjjjjjjjjjj", // 103
    "jjOBOjvjjjjjjjbjjjjjj", // 104
    "jjOBOjjjjjjjjjjjjjjjj", // 105
    "jjOBOjjjjjfjjTTTTTTTT", // 106
    "jjOBOOOOOOOOOOOOOOOOj", // 107
    "jjOPPPPPBBBBBPPPPPmOj", // 108
    "jjOPhPcPOOOOOPPkPPPOj", // 109
    "jjOmPPPPljjjOPPPPmPOj", // 110
    "jjOPmPPPOjjjOPPPPPPOj", // 111
    "jjOOOOOOOjjjOOOOOOOvj", // 112
    "jvjjjjjjjjjjjjjjjjjjj", // 113
    "jjjjjjjjjjjjjjjjjjjjj", // 114
};

// Highshelf, the Korrath town on the Shelf, top-left corner at (148,30): stone
// houses, the store with its two chests, the knapping yards, Tessel's rope walk,
// and trails leaving east to the Sky Stair and south to the Goat Stair.
static const char *const highshelf_rows[] = {
    "...........XXXXXXX...", // 30
    "XXXXXXX....X:::::Xl..", // 31
    "Xm:::HX....X:C:C:X...", // 32
    "X:::::X.K..X:::::X...", // 33
    "Xm::::XK.K.X:u::uX...", // 34
    "XXXXdXX....XXXdXXX...", // 35
    ".............z...TTTT", // 36
    "................c.c..", // 37
    "..........t..........", // 38
    "................c.c..", // 39
    ".XXXXdXX..f..........", // 40
    ".Xm::::X.....::::K:o:", // 41
    ".X:::::X.....o:K::::o", // 42
    ".Xm::::X..T...XXdXXXX", // 43
    ".X::m:HX..T...X::::HX", // 44
    ".XXXXXXXl.T...Xm::m:X", // 45
    "..........T...XXXXXXX", // 46
};

static const LegendEntry highshelf_legend[] = {
    {'.', KD_T_MESA_ROCK, 0},
    {'X', KD_T_CLIFF_FACE, 0},
    {':', KD_T_PACKED_EARTH, 0},
    {'d', KD_T_PACKED_EARTH, KD_O_HUT_DOOR},
    {'m', KD_T_PACKED_EARTH, KD_O_SLEEPING_MAT},
    {'H', KD_T_PACKED_EARTH, KD_O_HEARTH},
    {'C', KD_T_PACKED_EARTH, KD_O_STONE_CHEST},
    {'u', KD_T_PACKED_EARTH, KD_O_URN},
    {'o', KD_T_PACKED_EARTH, KD_O_OBSIDIAN_OUTCROP},
    {'l', KD_T_MESA_ROCK, KD_O_LADDER},
    {'K', KD_T_MESA_ROCK, KD_O_KNAPPING_BLOCK},
    {'c', KD_T_MESA_ROCK, KD_O_CORD_RACK},
    {'f', KD_T_MESA_ROCK, KD_O_CAMPFIRE},
    {'t', KD_T_MESA_ROCK, KD_O_TOTEM},
    {'z', KD_T_MESA_ROCK, KD_O_BRAZIER},
    {'T', KD_T_TRAIL, 0},
};

// Cinder Court, the Ashen war camp, top-left corner at (112,41). The west gate
// 'g' at (112,48) opens on the sealed way down to the Sluice.
static const LegendEntry court_legend[] = {
    {'W', KD_T_WORKED_WALL, 0},
    {'.', KD_T_STONE_FLOOR, 0},
    {'C', KD_T_STONE_FLOOR, KD_O_COLUMN_BROKEN},
    {'F', KD_T_STONE_FLOOR, KD_O_COLUMN_FALLEN},
    {'A', KD_T_STONE_FLOOR, KD_O_TENT},
    {'Z', KD_T_STONE_FLOOR, KD_O_BRAZIER},
    {'#', KD_T_STONE_FLOOR, KD_O_FENCE},
    {'=', KD_T_STONE_FLOOR, KD_O_FENCE_GATE},
    {'g', KD_T_STONE_FLOOR, KD_O_FENCE_GATE},
};

static const char *const court_rows[] = {
    "WWWWWWWWWWWWW",
    "W.C...A...C.W",
    "W...........W",
    "W.A..C.F..##W",
    "W.........#.W",
    "W....CZC..=.W",
    "W.........#.W",
    "g.A..C.C..##W",
    "W...........W",
    "W.C...A...C.W",
    "WWWWW.WWWWWWW",
};

const OwPiece kd_ow_meeting = {"meeting", 88, 88, meeting_rows, KD_COUNT_OF(meeting_rows),
                               village_legend, KD_COUNT_OF(village_legend)};
const OwPiece kd_ow_longgrass = {"longgrass", 140, 94, longgrass_rows, KD_COUNT_OF(longgrass_rows),
                                 village_legend, KD_COUNT_OF(village_legend)};
const OwPiece kd_ow_reedmere = {"reedmere", 80, 120, reedmere_rows, KD_COUNT_OF(reedmere_rows),
                                village_legend, KD_COUNT_OF(village_legend)};
const OwPiece kd_ow_greenroof = {"greenroof", 28, 98, greenroof_rows, KD_COUNT_OF(greenroof_rows),
                                 greenroof_legend, KD_COUNT_OF(greenroof_legend)};
const OwPiece kd_ow_highshelf = {"highshelf", 148, 30, highshelf_rows, KD_COUNT_OF(highshelf_rows),
                                 highshelf_legend, KD_COUNT_OF(highshelf_legend)};
const OwPiece kd_ow_cinder_court = {"cinder_court", 112, 41, court_rows, KD_COUNT_OF(court_rows),
                                    court_legend, KD_COUNT_OF(court_legend)};

// The brook from the east river to the deep pool below the Longgrass Ring,
// top-left corner at (123,111): where the lake-neck can be led with raw fish,
// and where it stays.
static const LegendEntry pool_legend[] = {
    {'~', KD_T_SHALLOWS, 0},
    {'w', KD_T_WATER, 0},
};

static const char *const pool_rows[] = {
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", // 111
    "                        ~wwwww~", // 112
    "                        ~wwwww~", // 113
    "                        ~~~~~~~", // 114
};

const OwPiece kd_ow_neck_pool = {"neck_pool", 123, 111, pool_rows, KD_COUNT_OF(pool_rows),
                                 pool_legend, KD_COUNT_OF(pool_legend)};
