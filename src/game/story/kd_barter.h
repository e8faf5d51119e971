// Barter: there is no money in the valley. A trader and a party member each
// put goods on the table; the trade goes through when what the member offers
// is worth at least what the trader gives, times a price that falls with the
// member's wits and presence and the regard of the trader's people. Traders
// pay half again for what they need: food, materials, herbs and amber.
#pragma once
#include "core/kd_game.h"

// One line of the table: an item and how many (the same shape as a pack place).
typedef InvSlot TradeLine;

enum { KD_TRADE_LINES_MAX = KD_INV_SLOTS, KD_BARTER_PCT_MIN = 80, KD_BARTER_PCT_MAX = 150 };
// How much more than its worth a trader counts a good it wants, in percent.
enum { KD_BARTER_WANTED_PCT = 50 };
// Giving far more than one gets: at least 5 worth more and over half again
// what is asked, or anything at all for nothing. The trade is still allowed;
// the table only warns.
enum { KD_BARTER_LOPSIDED_MARGIN = 5 };
bool kd_barter_lopsided(int give, int ask);

// Food, materials, herbs and amber: goods a trader values half again.
bool kd_barter_wanted(int item);
// An item that may go on the table at all (quest items may not).
bool kd_barter_tradeable(int item);
// The worth of n lines; with wanted, wanted goods count half again.
int kd_barter_value(const Game *g, const Entity *trader, const TradeLine *list, int n, bool wanted);
// The price percentage the trader asks of the buyer, 80..150.
int kd_barter_percent(const Game *g, const Entity *trader, const Entity *buyer);
// "They ask": the worth of the trader's side times the percentage, rounded up.
int kd_barter_ask(int worth, int percent);

// The buyer gives `give` and takes `take`. Either the whole trade happens or
// nothing moves; every refusal but the silent ones says why in the log.
bool kd_barter_trade(Game *g, Entity *trader, Entity *buyer, const TradeLine *give, int give_n, const TradeLine *take,
                     int take_n);
