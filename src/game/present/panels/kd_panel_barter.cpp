// The Barter panel: the runner's pack on the left, the trader's on the right,
// and between them the table where each side's goods are put forward. A click
// puts one more on the table, a right click takes one back; Offer makes the
// trade when it is fair. Only the mouse works here.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_sound.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_app_record.h"
#include "story/kd_barter.h"
#include "rules/kd_inventory.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "core/kd_game.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>

namespace {

enum { COLS = 6, ROWS = 4, NAME_BUF = KD_NAME_MAX + 8, TABLE_LINES = 7 };
constexpr float SLOT = 34, PITCH = 37, COLUMN_W = (float)COLS * PITCH - 3;

// What each side has put forward, by pack place (the item is kept with the
// count so a pack that changed underneath is noticed).
struct Side {
    kd_eid who;
    uint16_t item[KD_INV_SLOTS];
    uint16_t count[KD_INV_SLOTS];
};

struct Table {
    Side buyer, trader;
    uint32_t game_gen;
};

Table table;

// Where things sit: the two packs under their names (lower down when the
// party's member buttons need a row), the buttons at the foot.
KdRect place_rect(bool trader, int p, int members) {
    KdRect r = KD_RECT_LARGE_PANEL;
    float x = trader ? r.x + r.w - 22 - COLUMN_W : r.x + 22, y = r.y + 64 + (members > 1 ? 48 : 26);
    return KdRect{x + (p % COLS) * PITCH, y + (p / COLS) * PITCH, SLOT, SLOT};
}

KdRect button_rect(int which) {
    KdRect r = KD_RECT_LARGE_PANEL;
    float y = r.y + r.h - 62;
    if (which == KD_BARTER_DONE) return KdRect{r.x + r.w - 22 - 120, y, 120, 36};
    return KdRect{r.x + 22 + 132 * which, y, 120, 36};
}

Entity *side_entity(App *app, const Side &s) {
    if (!app || !app->game) return nullptr;
    Entity *e = kd_entity_get(app->game, s.who);
    return e && e->kind && !(e->flags & KD_EF_DEAD) ? e : nullptr;
}

void clear_side(Side &s) {
    memset(s.item, 0, sizeof s.item);
    memset(s.count, 0, sizeof s.count);
}

// Drops what no longer lies in the pack place it was taken from.
void settle(Side &s, const Entity *e) {
    for (int p = 0; p < KD_INV_SLOTS; p++) {
        if (!e || e->inv[p].item != s.item[p]) s.count[p] = 0;
        else if (s.count[p] > e->inv[p].count) s.count[p] = e->inv[p].count;
        if (!s.count[p]) s.item[p] = 0;
    }
}

int lines_of(const Side &s, TradeLine *out) {
    int n = 0;
    for (int p = 0; p < KD_INV_SLOTS; p++)
        if (s.count[p]) out[n++] = TradeLine{s.item[p], s.count[p]};
    return n;
}

// A column's head: a long name shrinks before it is cut short.
void draw_head(float x, float y, const char *text) {
    float size = 15;
    while (size > 12 && kd_text_measure(1, size, text) > COLUMN_W) size -= 1;
    kd_text_draw_fit(1, size, x, y + (15 - size) / 2, COLUMN_W, KD_COL_TEXT_BRIGHT, text);
}

void side_name(const Entity *e, char *buf, size_t size, const char *none) {
    if (e && e->name[0]) kd_entity_name_cap(e, buf, size);
    else snprintf(buf, size, "%s", none);
}

// Both sides' worth as the panel shows them, and whether the trade is fair.
struct Offer {
    int give, ask, percent;
    bool empty, fair;
};

Offer reckon(App *app, const Entity *buyer, const Entity *trader) {
    TradeLine give[KD_INV_SLOTS], take[KD_INV_SLOTS];
    int gn = lines_of(table.buyer, give), tn = lines_of(table.trader, take);
    Offer o = {};
    o.percent = kd_barter_percent(app->game, trader, buyer);
    o.give = kd_barter_value(app->game, trader, give, gn, true);
    o.ask = kd_barter_ask(kd_barter_value(app->game, trader, take, tn, false), o.percent);
    o.empty = gn == 0 && tn == 0;
    int worth = o.give + kd_barter_value(app->game, trader, take, tn, false);
    o.fair = !o.empty && o.give >= o.ask && worth >= 1;
    return o;
}

void make_offer(App *app, Entity *buyer, Entity *trader) {
    TradeLine give[KD_INV_SLOTS], take[KD_INV_SLOTS];
    int gn = lines_of(table.buyer, give), tn = lines_of(table.trader, take);
    if (kd_barter_trade(app->game, trader, buyer, give, gn, take, tn)) {
        clear_side(table.buyer);
        clear_side(table.trader);
    } else {
        kd_sound_play(KD_SND_CANCEL);
    }
}

// One pack as a grid of places; returns the place hovered (-1 none). Clicks
// put one more on the table or take one back.
int draw_pack(App *app, Side &s, const Entity *e, bool trader) {
    int hovered = -1;
    for (int p = 0; p < KD_INV_SLOTS; p++) {
        KdRect r = place_rect(trader, p, app->game->party.count);
        const InvSlot &in = e->inv[p];
        bool hov = kd_ui_hover(r);
        if (hov && in.item) hovered = p;
        kd_item_slot(r, in.item, in.count, s.count[p] > 0, hov && in.item);
        if (s.count[p] > 0) {
            char n[8];
            snprintf(n, sizeof n, "%d", s.count[p]);
            KdRect b = {r.x + 2, r.y + 2, kd_text_measure(1, 11, n) + 6, 13};
            kd_round_rect(b, 4, KD_COL_ACCENT);
            kd_text_centred(1, 11, b, 0xffffffffu, n);
        }
        if (!in.item) continue;
        if (hov) kd_cursor_want(KD_CURSOR_HAND);
        if (kd_ui_click(r, 1)) {
            if (!kd_barter_tradeable(in.item) || s.count[p] >= in.count) {
                kd_sound_play(KD_SND_CANCEL);
            } else {
                s.item[p] = in.item;
                s.count[p]++;
                kd_sound_play(KD_SND_CLICK);
            }
        }
        if (kd_ui_click(r, 3) && s.count[p] > 0) {
            if (--s.count[p] == 0) s.item[p] = 0;
            kd_sound_play(KD_SND_CLICK);
        }
    }
    (void)app;
    return hovered;
}

// The line under a pack: what the hovered thing is and what it is worth.
void draw_card(const Side &s, const Entity *e, int place, float x, float y) {
    if (place < 0) return;
    const ItemDef *d = kd_item_def(e->inv[place].item);
    if (!d) return;
    kd_text_draw_fit(0, 14, x, y, COLUMN_W, KD_COL_TEXT_BRIGHT, d->name);
    char text[64];
    if (kd_barter_tradeable(e->inv[place].item)) snprintf(text, sizeof text, "worth %d", d->value);
    else snprintf(text, sizeof text, "not for trade");
    kd_text_draw(0, 13, x, y + 18, KD_COL_TEXT_DIM, text);
    if (s.count[place] > 0) {
        snprintf(text, sizeof text, "%d on the table", s.count[place]);
        kd_text_right(0, 13, x + COLUMN_W, y + 18, KD_COL_ACCENT, text);
    }
}

// One side of the table in the middle: its worth line, then its goods.
float draw_table_side(const Side &s, const char *head, int worth, float x, float y, float w) {
    char text[96];
    snprintf(text, sizeof text, head, worth);
    kd_text_draw(1, 15, x, y, KD_COL_TEXT_BRIGHT, text);
    y += 22;
    int shown = 0, more = 0;
    for (int p = 0; p < KD_INV_SLOTS; p++) {
        if (!s.count[p]) continue;
        if (shown == TABLE_LINES) {
            more++;
            continue;
        }
        const ItemDef *d = kd_item_def(s.item[p]);
        snprintf(text, sizeof text, "%d on the table: %s", s.count[p], d ? d->name : "?");
        kd_text_draw_fit(0, 13, x + 6, y, w - 6, KD_COL_TEXT, text);
        y += 17;
        shown++;
    }
    if (more) {
        snprintf(text, sizeof text, "and %d more", more);
        kd_text_draw(0, 13, x + 6, y, KD_COL_TEXT_DIM, text);
        y += 17;
    }
    if (!shown) {
        kd_text_draw(0, 13, x + 6, y, KD_COL_TEXT_DIM, "nothing yet");
        y += 17;
    }
    return y;
}

void barter_draw(App *app) {
    KdRect r = KD_RECT_LARGE_PANEL;
    Game *g = app->game;
    Entity *buyer = side_entity(app, table.buyer), *trader = side_entity(app, table.trader);
    char tname[NAME_BUF], bname[NAME_BUF], text[160];
    if (trader && trader->name[0]) kd_entity_name(trader, tname, sizeof tname);
    else snprintf(tname, sizeof tname, "the trader");
    snprintf(text, sizeof text, "Barter with %s", tname);
    kd_dialog_frame(r, text);
    if (!g || !buyer || !trader || table.game_gen != kd_ui_state()->game_gen) {
        kd_ui_close();
        return;
    }
    settle(table.buyer, buyer);
    settle(table.trader, trader);

    float lx = r.x + 22, rx = r.x + r.w - 22 - COLUMN_W, top = r.y + 64;
    // The party: one list per member, the one shown is the one who trades.
    side_name(buyer, bname, sizeof bname, "You");
    snprintf(text, sizeof text, "%s carries", bname);
    draw_head(lx, top, text);
    float bx = lx;
    for (int i = 0; i < g->party.count && g->party.count > 1; i++) {
        Entity *m = kd_entity_get(g, g->party.member[i]);
        if (!m) continue;
        char label[8] = {m->name[0] ? m->name[0] : '?', 0};
        KdRect b = {bx, top + 22, 24, 20};
        if (kd_text_button(b, label, nullptr, m == buyer, 0) && m != buyer) {
            table.buyer.who = g->party.member[i];
            clear_side(table.buyer);
            buyer = m;
        }
        bx += 28;
    }
    int bh = draw_pack(app, table.buyer, buyer, false);
    side_name(trader, tname, sizeof tname, "The trader");
    snprintf(text, sizeof text, "%s offers", tname);
    draw_head(rx, top, text);
    int th = draw_pack(app, table.trader, trader, true);
    float card_y = place_rect(false, 0, g->party.count).y + (float)ROWS * PITCH + 6;
    draw_card(table.buyer, buyer, bh, lx, card_y);
    draw_card(table.trader, trader, th, rx, card_y);

    // The table between them.
    Offer o = reckon(app, buyer, trader);
    float mx = lx + COLUMN_W + 18, mw = rx - 18 - mx;
    kd_round_rect(KdRect{mx - 8, top - 4, mw + 16, 300}, 8, KD_COL_PANEL_LIGHT);
    float y = draw_table_side(table.buyer, "You give: %d", o.give, mx, top + 4, mw);
    y += 10;
    draw_table_side(table.trader, "They ask: %d", o.ask, mx, y, mw);

    // The verdict, the load of the one who receives, the buttons.
    float fy = r.y + r.h - 118;
    const char *verdict = o.empty ? "Put things on the table from either side." : o.fair ? "A fair trade." : "Not enough yet.";
    kd_text_draw(1, 16, lx, fy, o.empty ? KD_COL_TEXT_DIM : o.fair ? KD_COL_GOOD : KD_COL_DANGER, verdict);
    snprintf(text, sizeof text, "Price %d%%", o.percent);
    kd_text_draw(0, 13, lx, fy + 26, KD_COL_TEXT_DIM, text);
    kd_text_draw_fit(0, 13, lx + 100, fy + 26, r.w - 44 - 100, KD_COL_TEXT_DIM,
                     "Click: one more on the table.  Right click: take one back.");
    int load = kd_inv_weight(buyer), cap = kd_inv_capacity(buyer);
    snprintf(text, sizeof text, "Load %d / %d", load, cap);
    float lw = kd_text_draw(0, 13, rx, fy + 4, KD_COL_TEXT, text);
    kd_bar(KdRect{rx + lw + 10, fy + 9, COLUMN_W - lw - 10, 7}, cap > 0 ? (float)load / cap : 1,
           load > cap ? KD_COL_DANGER : KD_COL_ACCENT_DIM);
    if (kd_button(button_rect(KD_BARTER_OFFER), "Offer", o.fair, 0) && o.fair) make_offer(app, buyer, trader);
    if (kd_button(button_rect(KD_BARTER_CLEAR), "Clear", false, 0)) {
        clear_side(table.buyer);
        clear_side(table.trader);
    }
    if (kd_button(button_rect(KD_BARTER_DONE), "Done", false, 0)) {
        kd_ui_close();
        return;
    }
}

// Only the mouse trades: every typed key but Esc is swallowed.
bool barter_input(App *, const InputEvent *ev) {
    if (ev->kind == KD_IN_TEXT) return true;
    if (ev->kind != KD_IN_KEY) return false;
    return ev->key != SDLK_ESCAPE;
}

}  // namespace

const PanelDef kd_panel_barter = {"Barter", nullptr, barter_draw, barter_input, nullptr, false};

void kd_panel_barter_open(App *app, kd_eid trader, kd_eid buyer) {
    Game *g = app ? app->game : nullptr;
    if (!g || !kd_entity_get(g, trader)) return;
    if (!kd_game_is_party(g, buyer)) {
        const Entity *lead = kd_game_leader(g);
        buyer = lead ? kd_entity_id(g, lead) : (kd_eid)KD_EID_NONE;
    }
    kd_ui_open(KD_PANEL_BARTER);
    if (kd_ui_screen() != KD_PANEL_BARTER) return;
    memset(&table, 0, sizeof table);
    table.trader.who = trader;
    table.buyer.who = buyer;
    table.game_gen = kd_ui_state()->game_gen;
}

KdRect kd_panel_barter_place(App *app, bool trader, int place) {
    return place_rect(trader, place, app && app->game ? app->game->party.count : 1);
}

KdRect kd_panel_barter_button(int which) { return button_rect(which); }

// The game's request to trade: Barter opens with the trader named, whatever
// is open; the one who spoke to the trader is the one who trades.
void kd_panel_barter_request(App *app) {
    Game *g = app ? app->game : nullptr;
    if (!g || g->ui_request != KD_UIREQ_BARTER) return;
    kd_eid who = KD_EID_NONE;
    kd_game_ui_request_take(g, &who);
    kd_eid buyer = g->talk.npc == who ? g->talk.speaker : (kd_eid)KD_EID_NONE;
    kd_panel_barter_open(app, who, buyer);
}
