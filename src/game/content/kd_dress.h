// What can be worn for show: the colours a pot of dye gives woven cloth, the
// three face paints, and which clothes are woven (only those take a colour).
// The rules that put them on and what others make of them are the skills'.
#pragma once
#include <cstdint>

enum {
    KD_DYE_NONE = 0,
    KD_DYE_OCHRE = 1,
    KD_DYE_INDIGO = 2,
    KD_DYE_BERRY = 3,
    KD_DYE_ASH = 4,
    KD_DYE_CHALK = 5,
    KD_DYE_COUNT = 6,
};

enum {
    KD_PAINT_NONE = 0,
    KD_PAINT_CEREMONIAL = 1,
    KD_PAINT_WAR = 2,
    KD_PAINT_MUD = 3,
    KD_PAINT_COUNT = 4,
};

// A face paint lasts one day of rounds.
enum { KD_PAINT_TURNS = 720 };

// "ochre" .. "chalk-white"; row 0 is empty.
extern const char *const kd_dye_names[KD_DYE_COUNT];
// "ceremonial paint", "war paint", "ash-and-mud"; row 0 is empty.
extern const char *const kd_paint_names[KD_PAINT_COUNT];

// The colour a dye item gives, or KD_DYE_NONE for any other item.
int kd_dress_dye_of(int item);
// The paint a paint item gives, or KD_PAINT_NONE for any other item.
int kd_dress_paint_of(int item);
// Woven from cloth: the tunic, the long wrap, the sash, the headband, the sandals.
bool kd_dress_woven(int item);
// The name of a colour or a paint; "" outside the table.
const char *kd_dye_name(int colour);
const char *kd_paint_name(int paint);
