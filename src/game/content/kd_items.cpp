// The item rules that read the table's columns directly: lookups, the weapon
// text of the item panel and HUD, and carrying weight.
#include "kd_items.h"
#include <cstdio>
#include "core/kd_game.h"

const ItemDef *kd_item_def(int item) {
    if (!kd_item_valid(item)) return nullptr;
    return &kd_item_defs[item];
}

const UseOnRule *kd_use_on_find(int item, int object, int terrain) {
    if (!kd_item_valid(item)) return nullptr;
    for (const UseOnRule &u : kd_use_on_rules) {
        if (u.item != item) continue;
        if ((object != 0 && u.object == object) || (terrain != 0 && u.terrain == terrain)) return &u;
    }
    return nullptr;
}

void kd_weapon_text(const Entity *e, char *buf, size_t size) {
    if (!buf || size == 0) return;
    const ItemDef *w = e ? kd_item_def(e->equip[KD_SLOT_MAIN]) : nullptr;
    if (!w || w->kind != KD_IK_WEAPON) {
        snprintf(buf, size, "bare hands");
        return;
    }
    int n;
    // Bolas and fire pots do no dice damage: their line is the name and the throw.
    if (w->dmg_dice == 0)
        n = snprintf(buf, size, "%s", w->name);
    else
        n = snprintf(buf, size, "%s  %dd%d", w->name, w->dmg_dice, w->dmg_sides);
    if (w->dmg_dice != 0 && w->dmg_bonus != 0 && n >= 0 && (size_t)n < size)
        n += snprintf(buf + n, size - n, "%+d", w->dmg_bonus);
    if (n < 0 || (size_t)n >= size) return;
    // Range wins over reach: a spear that is also thrown shows its throw.
    if (w->range != 0)
        snprintf(buf + n, size - n, ", range %d", w->range);
    else if (w->reach >= 2)
        snprintf(buf + n, size - n, ", reach %d", w->reach);
}
