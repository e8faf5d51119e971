// The traders' wares, one row each. Each keeps to its own trade and people and
// leaves at least a third of the pack free for what it takes in.
#include "kd_trade.h"
#include "kd_items.h"
#include <iterator>

const TradeStock kd_trade_stock[KD_TRADER_COUNT] = {
    // The tally-reader of the Meeting Stone works in cord and thread and marks with charcoal.
    {KD_N_IBBE,
     {{KD_I_CORD, 12}, {KD_I_THREAD, 8}, {KD_I_SPINDLE, 2}, {KD_I_BONE_NEEDLE, 2}, {KD_I_CHARCOAL, 6},
      {KD_I_KNOT_CORD_CHARM, 1}}},
    // Gorram's table: everything for the trail, nothing fancy.
    {KD_N_GORRAM,
     {{KD_I_DRIED_MEAT, 8}, {KD_I_SEEDCAKE, 8}, {KD_I_TORCH, 6}, {KD_I_CORD, 8}, {KD_I_FIBER_BANDAGE, 6},
      {KD_I_WATER_SKIN, 2}, {KD_I_CLAY_POT, 1}, {KD_I_FLINT_KNIFE, 2}, {KD_I_HIDE_BAG, 1}, {KD_I_HONEYCOMB, 3}}},
    // Reedmere's nets bring in fish and shell; Miru trades the plate she shapes shields from.
    {KD_N_MIRU,
     {{KD_I_RAW_FISH, 6}, {KD_I_GRILLED_FISH, 4}, {KD_I_SHELL_PLATE, 3}, {KD_I_REED_BUNDLE, 6}, {KD_I_CORD, 6},
      {KD_I_SHELL_SHIELD, 1}}},
    // The Ropemaster of Highshelf: rope for the cliffs, and what rope is made from.
    {KD_N_TESSEL, {{KD_I_ROPE, 2}, {KD_I_CORD, 12}, {KD_I_SINEW, 8}}},
    // Yan sells what a Korrath knapper strikes from black glass.
    {KD_N_YAN,
     {{KD_I_OBSIDIAN_KNIFE, 2}, {KD_I_OBSIDIAN_AXE, 1}, {KD_I_OBSIDIAN_SPEAR, 1}, {KD_I_OBSIDIAN_FLAKE, 10},
      {KD_I_OBSIDIAN_ARROW, 20}, {KD_I_OBSIDIAN_CHUNK, 2}}},
    // The Dhunna hide-scraper: hides of every weight, horn and bone from the herds.
    {KD_N_TOBA,
     {{KD_I_CURED_HIDE, 4}, {KD_I_THICK_HIDE, 2}, {KD_I_THICK_HIDE_COAT, 1}, {KD_I_LARGE_HORN, 2}, {KD_I_BONE, 10},
      {KD_I_SINEW, 6}, {KD_I_RAW_HIDE, 2}}},
    // Dreska's carving: chimes, wards and the glass they are cut from.
    {KD_N_DRESKA,
     {{KD_I_CHIME_STONE, 2}, {KD_I_WARD_AMULET, 1}, {KD_I_OBSIDIAN_FLAKE, 12}, {KD_I_OBSIDIAN_CHUNK, 4}}},
    // The court's cook fills a runner's pack.
    {KD_N_NIMA, {{KD_I_SEEDCAKE, 10}, {KD_I_DRIED_MEAT, 8}, {KD_I_ROAST_MEAT, 6}, {KD_I_STEW, 4}}},
    // What the bone-picker takes from the dead of the valley, and the fire she seals in clay.
    {KD_N_ULLA,
     {{KD_I_BONE, 12}, {KD_I_GREAT_FANG, 3}, {KD_I_LARGE_HORN, 2}, {KD_I_SCALE_PLATE, 4}, {KD_I_HORNED_SKULL, 1},
      {KD_I_TALLOW, 6}, {KD_I_SULFUR, 6}, {KD_I_FIRE_POT, 3}}},
};
static_assert(std::size(kd_trade_stock) == KD_TRADER_COUNT, "one row per trader");

const TradeStock *kd_trade_stock_of(int npc) {
    if (npc <= 0) return nullptr;
    for (const TradeStock &s : kd_trade_stock)
        if (s.npc == npc) return &s;
    return nullptr;
}

int kd_trade_stock_places(const TradeStock *s) {
    if (!s) return 0;
    int n = 0;
    for (const NpcItem &it : s->goods) {
        const ItemDef *d = kd_item_def(it.item);
        if (!d || it.count == 0) continue;
        n += (d->flags & KD_IF_STACK) ? (it.count + 98) / 99 : it.count;
    }
    return n;
}
