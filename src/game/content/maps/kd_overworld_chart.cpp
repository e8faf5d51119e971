// The valley as its makers drew it: the region chart, the circles that keep
// every designed place exactly as drawn, the rivers and the roads.
#include "content/kd_overworld.h"
#include "core/kd_map.h"

// One letter per 4 x 4 tiles. '#' rim, 'f' forest, '.' grassland, 'h' hot
// springs, 'a' ash slopes, '^' mountain, 'L' lava, 'm' the high Shelf, 'c'
// cliffs, 'J' jungle, '"' long grass, 's' swamp, 't' tar pits, 'd' badlands.
// '~' is the lake (grassland under the water); any other mark is a note of the
// makers and reads as the region to its left.
const char *const kd_ow_chart[KD_OW_CHART_SIDE] = {
    R"(################################################)",  // 00
    R"(################################################)",  // 01
    R"(###ffff#fff.#....#....#....#..cm#mmmm#mmmm#mmm##)",  // 02
    R"(##fffffffff...................cmmmmmmmmmmmmmmm##)",  // 03
    R"(##fffffffff............aaa....cmmmmmmmmmmmmmYm##)",  // 04
    R"(##fffffffffhhhhhhhh..aaa^aaa..cmmmmmmmmmmmmmm###)",  // 05
    R"(##fffffffffhhhhhhhh.a^^^^^^^a.cmmmmmmmmmmmmmmm##)",  // 06
    R"(###ffffffffhhhhhhhha^^^^^^^^^acmmmmmmmmmmmmmmm##)",  // 07
    R"(##fffffffffhhhhhhhha^^^^^^^^^acmmmmmmmmmmmmmmm##)",  // 08
    R"(##fffffffffhhhhhhhaa^^^LL^^^^acmmmmmmmmKmmmmmm##)",  // 09
    R"(##fffffffffhhhhVhha^^^^LL^^^^^cmmmmmmmmmmmmmm###)",  // 10
    R"(##fffffffffhhhhhhhaa^^^^^^^^^Ccmmmmmmmmmmmmmmm##)",  // 11
    R"(###ffffffffhhhhh=hha^^^^^^^^^acmmmmmmmmmmmmmmm##)",  // 12
    R"(##fffffffffhhhhh=hha^^^^^^X^^acmmmmmmmmmmmmmmm##)",  // 13
    R"(##ffffffffffffff=...a^^^^^^^a.cmmmmmmmmmmmmmmm##)",  // 14
    R"(##JJJJJJJJJJJJJJf=...aaa^aaa..cmmmmmmmmmmmmmm###)",  // 15
    R"(##JJJJJJJJJJJJJJf=.....aaa....cccc0ccccccc%ccc##)",  // 16
    R"(###JJJJJJJJJJJJJf=B.............=.............##)",  // 17
    R"(##JJJJJJJJJJJJJJff=............"="""""""""""""##)",  // 18
    R"(##JJJJJJJJJJJJJJff=............=""""""""""""""##)",  // 19
    R"(##JJJJJJJJJJJJJJff=.........7..="""""""""""""###)",  // 20
    R"(##JJJJJJJJJJJJJJff=............="""""""""""1""##)",  // 21
    R"(###JJJJJJJJJJJJJff=...........="""""""""""""""##)",  // 22
    R"(##JJJJJJJJJJJJJJff.=..........="""""""""""""""##)",  // 23
    R"(##JJJJJJJJJJJJJJff.+....S.....+"""""""""""""""##)",  // 24
    R"(##JJJJJJJJJJJJJJff.=..........=""""""D"""""""###)",  // 25
    R"(##JJJJJJJGJJJJJJff..=.........="""""""""""""""##)",  // 26
    R"(###JJJJJJJJJJJJJff..=.........="""""""""""""""##)",  // 27
    R"(##JJJJJJJJJJJJJJff..=.........="""""""""""""""##)",  // 28
    R"(##JJJJJJJJJJJJJJff..=.........="""""""""""5"""##)",  // 29
    R"(##JJ3JJJJJJJJJJJff..=.........=""""""""""""""###)",  // 30
    R"(##JJJJJJJJJJJJJJff...=R......=.""""8""""""""""##)",  // 31
    R"(###JJJJJJJJJ4JJJff...=.~~~...=................##)",  // 32
    R"(##JJJJJJJJJJJJJJff..~~~~~~~~~=.sssssssssssssss##)",  // 33
    R"(##JJJJJJJJJJJJJJff.~~~~~~~~~~~.sssssssssssssss##)",  // 34
    R"(##JJJJJJJJJJJJJJff~~~~~~~~~~~~~ssssssssssssss###)",  // 35
    R"(##JJJJJJJJJJJJJJff~~~~~~~T~~~~~sssssssssssssss##)",  // 36
    R"(###JJJJJJJJJJJJJff~~~~~~~~~~~~~sssssssssssssss##)",  // 37
    R"(##JJJJJUJJJJJJJJff.~~~~~~~~~~~.sssssssttttssss##)",  // 38
    R"(##JJJJJJJJJJJJJJff..~~~~~~~~~..sssssssttttssss##)",  // 39
    R"(##JJJJJJJJJJJJJJff.....~=~.....ssssssstt9tsss###)",  // 40
    R"(##JJJddddddddddddd......=......sssssssttttssss##)",  // 41
    R"(###JJddddddddddddd......=..2...sssssssssssssss##)",  // 42
    R"(##JJJdddddd6dddddd.fffff=fffff.sssssssssssssss##)",  // 43
    R"(##JJJddddddddddddd.fffffOfffff.sssssssssssssss##)",  // 44
    R"(##JJJ#dddd#dddd#dd.f#ffff#ffff#ssss#ssss#ssss###)",  // 45
    R"(################################################)",  // 46
    R"(################################################)",  // 47
};

const OwCircle kd_ow_circles[] = {
    {98, 98, 20},   // the Meeting Stone
    {150, 102, 11}, // Longgrass Ring
    {90, 126, 9},   // Reedmere
    {36, 104, 9},   // Greenroof
    {62, 44, 7},    // Steamhollow's mouth
    {65, 49, 4},    // the spring pool
    {114, 82, 4},   // the west den mouth
    {142, 126, 4},  // the south den mouth
    {78, 70, 5},    // the Broken Ward
    {174, 86, 3},   // the East Ward
    {110, 170, 4},  // the South Ward
    {18, 122, 3},   // the West Ward
    {30, 154, 7},   // the Rootbound Vault's door
    {50, 130, 3},   // the honey tree
    {170, 118, 4},  // Old Three-Horn's meadow
    {182, 100, 3},  // the east meadow
    {46, 174, 5},   // the bone-picker's camp
    {162, 162, 5},  // Pell's tar
    {168, 122, 3},  // the ridge of the old bull
    {117, 47, 6},   // Cinder Court
    {100, 68, 4},   // the north trail's fork
};
const int kd_ow_circle_count = (int)(sizeof kd_ow_circles / sizeof kd_ow_circles[0]);

static const OwPoint river_west[] = {{65, 50}, {65, 58}, {69, 66}, {72, 74}, {74, 82},
                                     {78, 98}, {82, 114}, {79, 122}, {77, 130}, {76, 139}};
static const OwPoint river_west_fords[] = {{72, 74}, {78, 98}};
static const OwPoint river_east[] = {{130, 68}, {126, 82}, {122, 98}, {122, 114}, {118, 133}};
static const OwPoint river_east_fords[] = {{122, 98}, {129, 70}};
static const OwPoint river_sink[] = {{98, 161}, {98, 176}};
static const OwPoint river_sink_fords[] = {{98, 169}};

const OwRiver kd_ow_rivers[] = {
    {KD_OW_N0 + 50, river_west, 10, river_west_fords, 2},
    {KD_OW_N0 + 51, river_east, 5, river_east_fords, 2},
    {KD_OW_N0 + 52, river_sink, 2, river_sink_fords, 1},
};
const int kd_ow_river_count = 3;

static const OwPoint road_west[] = {{98, 98}, {78, 98}, {64, 100}, {48, 106}};
static const OwPoint road_east[] = {{98, 98}, {122, 98}, {140, 102}};
static const OwPoint road_south[] = {{98, 98}, {95, 110}, {90, 120}};
static const OwPoint road_north[] = {{98, 98}, {88, 82}, {79, 73}, {70, 60}, {70, 48}, {63, 44}, {62, 43}};
static const OwPoint road_kesh[] = {{98, 98}, {99, 80}, {100, 68}};
static const OwPoint road_goat[] = {{98, 98}, {118, 72}, {128, 70}, {140, 69}, {140, 68}};
static const OwPoint road_shelf[] = {{137, 62}, {150, 52}, {158, 47}, {158, 46}};
static const OwPoint road_sky[] = {{168, 36}, {174, 28}, {178, 24}, {178, 23}};
static const OwPoint road_court[] = {{100, 68}, {110, 65}, {117, 60}, {117, 52}};

const OwRoad kd_ow_roads[] = {
    {KD_T_TRAIL, KD_OW_N0 + 60, road_west, 4},
    {KD_T_TRAIL, KD_OW_N0 + 61, road_east, 3},
    {KD_T_TRAIL, KD_OW_N0 + 62, road_south, 3},
    {KD_T_TRAIL, KD_OW_N0 + 63, road_north, 7},
    {KD_T_TRAIL, KD_OW_N0 + 64, road_kesh, 3},
    {KD_T_TRAIL, KD_OW_N0 + 65, road_goat, 5},
    {KD_T_TRAIL, KD_OW_N0 + 66, road_shelf, 4},
    {KD_T_TRAIL, KD_OW_N0 + 67, road_sky, 4},
    {KD_T_STONE_FLOOR, KD_OW_N0 + 68, road_court, 4},
};
const int kd_ow_road_count = (int)(sizeof kd_ow_roads / sizeof kd_ow_roads[0]);
