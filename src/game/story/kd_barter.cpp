// Worth, price and the trade itself. A trade is worked out on copies of both
// packs first: it is made only when every piece has somewhere to go.
#include "core/kd_record.h"
#include "story/kd_barter.h"
#include "skills/kd_presence.h"
#include "rules/kd_inventory.h"
#include "core/kd_log.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include <cstring>

namespace {

// Size of the buffers that hold a capitalised trader or buyer name: eight bytes more than
// KD_NAME_MAX.
enum { NAME_BUF = KD_NAME_MAX + 8 };

// Floor division: a negative regard raises the price, never rounds towards it.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Writes the trader's capitalised name, or the fixed words "The trader" when there is no trader or
// its name is empty, so every refusal message has a subject.
void trader_name(const Entity *t, char *buf, size_t size) {
    if (t && t->name[0]) kd_entity_name_cap(t, buf, size);
    else kd_str_copy(buf, "The trader", size);
}

// The reputation recorded for the trader's people. A null trader counts as a neutral 0.
int regard(const Game *g, const Entity *trader) { return trader ? kd_reputation(g, trader->people) : 0; }

// Each owner holds, in the pack, every piece its side of the table names.
bool side_ok(const Entity *owner, const TradeLine *list, int n) {
    for (int i = 0; i < n; i++) {
        int item = list[i].item;
        // Empty lines (item 0) are skipped, so a table with gaps is still valid.
        if (!item) continue;
        // A single untradeable piece refuses the whole side.
        if (!kd_barter_tradeable(item)) return false;
        // The count is summed over every line that names the same item. Two lines of 3 arrows each
        // need 6 arrows in the pack, not 3.
        int total = 0;
        for (int j = 0; j < n; j++)
            if (list[j].item == item) total += list[j].count;
        if (kd_inv_count(owner, item) < total) return false;
    }
    return true;
}

// Total weight of the lines, weight times count. An item with no definition adds nothing. This
// weighs the stacks that spill to the ground.
int list_weight(const TradeLine *list, int n) {
    int w = 0;
    for (int i = 0; i < n; i++) {
        const ItemDef *d = kd_item_def(list[i].item);
        if (d) w += d->weight * list[i].count;
    }
    return w;
}

// Empty entries inside ground_count count as free, so the result is how many more stacks
// KD_MAX_GROUND allows on the whole ground list.
int free_ground(const Game *g) {
    int used = 0;
    for (int i = 0; i < g->ground_count; i++) used += g->ground[i].item != 0;
    return KD_MAX_GROUND - used;
}

}  // namespace

bool kd_barter_wanted(int item) {
    const ItemDef *d = kd_item_def(item);
    if (!d) return false;
    // Amber is wanted by its item id. The other wanted goods are chosen by kind. An unknown item
    // is never wanted.
    return item == KD_I_AMBER || d->kind == KD_IK_FOOD || d->kind == KD_IK_MATERIAL || d->kind == KD_IK_HERB;
}

bool kd_barter_tradeable(int item) {
    const ItemDef *d = kd_item_def(item);
    // Tradeable means the item has a definition and lacks the quest flag. kd_barter_value relies
    // on this before it dereferences the definition.
    return d && !(d->flags & KD_IF_QUEST);
}

// Sums count times value for the tradeable lines. Untradeable and empty lines add nothing, and a
// null list is worth 0.
int kd_barter_value(const Game *, const Entity *, const TradeLine *list, int n, bool wanted) {
    if (!list) return 0;
    int sum = 0;
    for (int i = 0; i < n; i++) {
        if (!kd_barter_tradeable(list[i].item)) continue;
        int v = list[i].count * kd_item_def(list[i].item)->value;
        // The markup is applied line by line with integer division. Example: 3 berries worth 7
        // each give 21, and 21 * 150 / 100 = 31, so the half is rounded down on each line.
        if (wanted && kd_barter_wanted(list[i].item)) v = v * (100 + KD_BARTER_WANTED_PCT) / 100;
        sum += v;
    }
    return sum;
}

// A missing buyer counts as wits 10 and presence 10, and a missing game as regard 0.
int kd_barter_percent(const Game *g, const Entity *trader, const Entity *buyer) {
    int w = buyer ? kd_entity_attr(buyer, KD_ATTR_WITS) : 10;
    int p = buyer ? kd_presence(buyer) : 10;
    int r = g ? regard(g, trader) : 0;
    // Example: wits 14, presence 16, regard -5. That gives 120 - 7 - 6/3 - floor_div(-5, 4) = 120
    // - 7 - 2 + 2 = 113. Regard 40 would take off 10 instead. The result is then clamped to
    // 80..150.
    int pct = 120 - w / 2 - kd_max(0, p - 10) / 3 - floor_div(r, 4);
    return kd_clamp(pct, KD_BARTER_PCT_MIN, KD_BARTER_PCT_MAX);
}

bool kd_barter_lopsided(int give, int ask) {
    // Giving nothing is never lopsided. Asking nothing for something always is.
    if (give <= 0) return false;
    if (ask <= 0) return true;
    // Example: give 12 for ask 6 is lopsided, because 12 - 6 = 6 >= 5 and 24 > 18. Give 8 for ask
    // 5 is not, because the gap is only 3.
    return give - ask >= KD_BARTER_LOPSIDED_MARGIN && 2 * give > 3 * ask;
}

// Rounds up. Worth 21 at 113 percent gives 2373, and (2373 + 99) / 100 = 24. A worth of 0 or less
// asks 0.
int kd_barter_ask(int worth, int percent) { return worth <= 0 ? 0 : (worth * percent + 99) / 100; }

// Refusals run in order: arguments, recording, regard, holdings, price, then a trial move on the
// real packs. The trial is undone from snapshots if either pack or the ground cannot take the
// goods.
bool kd_barter_trade(Game *g, Entity *trader, Entity *buyer, const TradeLine *give, int give_n, const TradeLine *take,
                     int take_n) {
    // Null or kind-0 entities, trading with oneself and negative line counts all refuse without a
    // log line.
    if (!g || !trader || !trader->kind || !buyer || !buyer->kind || trader == buyer || give_n < 0 || take_n < 0)
        return false;
    // This cap also bounds the stack arrays below: rec holds 2 * KD_TRADE_LINES_MAX lines plus the
    // trade entry, and over holds one stack per take line.
    if (give_n > KD_TRADE_LINES_MAX || take_n > KD_TRADE_LINES_MAX) return false;
    if ((give_n && !give) || (take_n && !take)) return false;
    if (kd_record_on(g)) {
        // The lines first, then the trade that takes them.
        KdRecEntry rec[2 * KD_TRADE_LINES_MAX + 1];
        int n = 0;
        for (int i = 0; i < give_n; i++)
            rec[n++] = kd_record_entry(KD_REC_TRADE_LINE, 0, give[i].item, give[i].count);
        for (int i = 0; i < take_n; i++)
            rec[n++] = kd_record_entry(KD_REC_TRADE_LINE, 1, take[i].item, take[i].count);
        rec[n++] = kd_record_entry(KD_REC_TRADE, 0, kd_entity_id(g, trader), kd_entity_id(g, buyer));
        kd_record_put(g, rec, n);
    }
    KdRecGuard guard(g);
    char tname[NAME_BUF], bname[NAME_BUF];
    trader_name(trader, tname, sizeof tname);
    kd_entity_name_cap(buyer, bname, sizeof bname);
    // Regard of -10 or lower refuses outright, before any goods are checked.
    if (regard(g, trader) < -9) {
        kd_log(g, KD_LK_SPEECH, "%s will not trade with you.", tname);
        return false;
    }
    // The buyer must hold everything on the give side, and the trader must hold everything on the
    // take side.
    if (!side_ok(buyer, give, give_n) || !side_ok(trader, take, take_n)) {
        kd_log(g, KD_LK_PLAIN, "That cannot be traded.");
        return false;
    }
    int offered = kd_barter_value(g, trader, give, give_n, true);
    int asked = kd_barter_value(g, trader, take, take_n, false);
    // When both sides are worthless (empty, or only zero-value goods) the trade is refused without
    // a message.
    if (offered < 1 && asked < 1) return false;
    // The price test is cross-multiplied to avoid division. With asked 21 at 113 percent, offered
    // must reach 2373 / 100. So 24 passes and 23 fails, which matches kd_barter_ask's rounded-up
    // 24.
    if (100 * offered < asked * kd_barter_percent(g, trader, buyer)) {
        kd_log(g, KD_LK_SPEECH, "%s shakes their head: \"Not enough.\"", tname);
        return false;
    }
    // Both packs as they would be after the trade; nothing real moves yet.
    InvSlot bpack[KD_INV_SLOTS], tpack[KD_INV_SLOTS];
    static_assert(sizeof bpack == sizeof buyer->inv, "a pack is copied whole");
    Entity *b = buyer, *t = trader;
    // The snapshots are taken before anything is removed, so any later refusal puts both packs
    // back exactly as they were.
    memcpy(bpack, b->inv, sizeof bpack);
    memcpy(tpack, t->inv, sizeof tpack);
    // Both sides are removed before anything is added, so slots freed by outgoing goods can take
    // the incoming ones.
    for (int i = 0; i < give_n; i++) kd_inv_remove(b, give[i].item, give[i].count);
    for (int i = 0; i < take_n; i++) kd_inv_remove(t, take[i].item, take[i].count);
    bool trader_full = false;
    // The trader has no ground to spill onto. Any give line that does not fit whole marks the
    // trade as refused, and the loop stops there.
    for (int i = 0; i < give_n && !trader_full; i++)
        if (give[i].item && kd_inv_add(t, give[i].item, give[i].count) < give[i].count) trader_full = true;
    // What the buyer's pack cannot hold goes on the ground underfoot, one stack a line.
    TradeLine over[KD_TRADE_LINES_MAX];
    int over_n = 0;
    for (int i = 0; i < take_n; i++) {
        if (!take[i].item) continue;
        // kd_inv_add returns how many went into the pack. Example: taking 5 when 3 fit leaves 2,
        // and those 2 become one ground stack.
        int left = take[i].count - kd_inv_add(b, take[i].item, take[i].count);
        if (left > 0) over[over_n++] = TradeLine{take[i].item, (uint16_t)left};
    }
    // The load as it would be, against what the buyer could carry then: a bag
    // that changes hands changes that too.
    if (kd_inv_capacity(b) < kd_inv_weight(b) + list_weight(over, over_n)) {
        // The real packs are restored from the snapshots before the refusal is logged.
        memcpy(b->inv, bpack, sizeof bpack);
        memcpy(t->inv, tpack, sizeof tpack);
        kd_log(g, KD_LK_PLAIN, "%s cannot carry that much.", bname);
        return false;
    }
    // Each spilled line needs a ground stack of its own, so the ground must have over_n free
    // entries.
    bool ground_full = over_n > 0 && free_ground(g) < over_n;
    if (trader_full || ground_full) {
        memcpy(b->inv, bpack, sizeof bpack);
        memcpy(t->inv, tpack, sizeof tpack);
        // When both sides fail, the message names the trader.
        kd_log(g, KD_LK_PLAIN, "%s has no room for that.", trader_full ? tname : bname);
        return false;
    }
    // Spilled stacks go onto the buyer's tile only after every check has passed, so a refused
    // trade drops nothing.
    for (int i = 0; i < over_n; i++) kd_ground_add(g, b->map, b->pos, over[i].item, over[i].count, 0);
    kd_log(g, KD_LK_GOOD, "The trade is made.");
    kd_event_sound(g, KD_SND_TAKE);
    return true;
}
