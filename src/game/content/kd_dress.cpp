// Colours, paints and woven clothes, as the item table names them.
#include "kd_dress.h"
#include "kd_items.h"
#include <iterator>

// Indexed by the KD_DYE_* constants; row 0, for no colour, is the empty string.
const char *const kd_dye_names[KD_DYE_COUNT] = {"", "ochre", "indigo", "berry-red", "ash-grey", "chalk-white"};
const char *const kd_paint_names[KD_PAINT_COUNT] = {"", "ceremonial paint", "war paint", "ash-and-mud"};

namespace {

// Each pot of dye by its colour, each paint by its kind.
struct DressItem {
    uint16_t item;
    uint8_t dye;
    uint8_t paint;
};

// Each row sets exactly one of dye and paint, the other left 0, so asking for the dye of a paint
// item gives KD_DYE_NONE.
const DressItem dress_items[] = {
    {KD_I_DYE_OCHRE, KD_DYE_OCHRE, 0},
    {KD_I_DYE_INDIGO, KD_DYE_INDIGO, 0},
    {KD_I_DYE_BERRY, KD_DYE_BERRY, 0},
    {KD_I_DYE_ASH, KD_DYE_ASH, 0},
    {KD_I_DYE_CHALK, KD_DYE_CHALK, 0},
    {KD_I_PAINT_CEREMONIAL, 0, KD_PAINT_CEREMONIAL},
    {KD_I_PAINT_WAR, 0, KD_PAINT_WAR},
    {KD_I_PAINT_MUD, 0, KD_PAINT_MUD},
};
// 5 dyes plus 3 paints make 8 rows; a new colour or paint added to the enums without a row here
// stops the build.
static_assert(std::size(dress_items) == (KD_DYE_COUNT - 1) + (KD_PAINT_COUNT - 1), "one row per dye and paint");

const uint16_t woven[] = {KD_I_WOVEN_TUNIC, KD_I_WRAP_DRESS, KD_I_SASH, KD_I_HEADBAND, KD_I_SANDALS};
static_assert(std::size(woven) == 5, "five woven clothes");

}  // namespace

// Linear scan; an item not in the table gives none.
int kd_dress_dye_of(int item) {
    for (const DressItem &d : dress_items)
        if (d.item == item) return d.dye;
    return KD_DYE_NONE;
}

int kd_dress_paint_of(int item) {
    for (const DressItem &d : dress_items)
        if (d.item == item) return d.paint;
    return KD_PAINT_NONE;
}

bool kd_dress_woven(int item) {
    for (uint16_t w : woven)
        if (w == item) return true;
    return false;
}

// Zero, negative and too-large values all give "", so row 0 is never read through this.
const char *kd_dye_name(int colour) { return colour > 0 && colour < KD_DYE_COUNT ? kd_dye_names[colour] : ""; }
const char *kd_paint_name(int paint) { return paint > 0 && paint < KD_PAINT_COUNT ? kd_paint_names[paint] : ""; }
