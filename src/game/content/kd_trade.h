// What the valley's nine traders carry when a game begins. Their scripts name
// the goods; this table puts them in their packs. Anything the main road needs
// (rope, an axe or torches for the thorn, horn and cord for a pry-bar, obsidian
// for the Ward) can be had from someone for the amber a runner starts with.
#pragma once
#include <cstdint>
#include "kd_people.h"

enum { KD_TRADER_COUNT = 9, KD_TRADE_GOODS_MAX = 12 };

struct TradeStock {
    uint8_t npc;
    NpcItem goods[KD_TRADE_GOODS_MAX];
};

extern const TradeStock kd_trade_stock[KD_TRADER_COUNT];

// The stock of the person, or null for someone who does not trade.
const TradeStock *kd_trade_stock_of(int npc);
// Pack places the stock fills (every piece of an item that does not stack takes one).
int kd_trade_stock_places(const TradeStock *s);
