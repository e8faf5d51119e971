// The Barter panel: the runner's pack on the left, the trader's on the right,
// and between them the table where each side's goods are put forward. Each
// kind of thing shows once in a pack, however many places it fills. A click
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
#include "story/kd_talk.h"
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

// What each side has put forward, by kind of thing (the owner's pack is
// asked again every frame, so a pack that changed underneath is noticed).
struct Side {
    kd_eid who;
    int n;
    TradeLine line[KD_INV_SLOTS];
};

struct Table {
    Side buyer, trader;
    uint32_t game_gen;
};

Table table;

// What the panel said in its last frame, one line each (for the checks).
char said[2048];
size_t said_len;

void say(const char *text) {
    int n = snprintf(said + said_len, sizeof said - said_len, "%s\n", text);
    if (n > 0) said_len = said_len + (size_t)n < sizeof said ? said_len + (size_t)n : sizeof said - 1;
}

// The kinds of thing in a pack, in the order they first appear: one cell each.
int cells_of(const Entity *e, int *item) {
    int n = 0;
    for (int p = 0; e && p < KD_INV_SLOTS; p++) {
        int it = e->inv[p].item;
        if (!it) continue;
        bool seen = false;
        for (int k = 0; k < n && !seen; k++) seen = item[k] == it;
        if (!seen) item[n++] = it;
    }
    return n;
}

int on_table(const Side &s, int item) {
    for (int i = 0; i < s.n; i++)
        if (s.line[i].item == item) return s.line[i].count;
    return 0;
}

void put(Side &s, int item, int delta) {
    for (int i = 0; i < s.n; i++) {
        if (s.line[i].item != item) continue;
        s.line[i].count = (uint16_t)kd_max(0, s.line[i].count + delta);
        if (!s.line[i].count) s.line[i] = s.line[--s.n];
        return;
    }
    if (delta > 0 && s.n < KD_INV_SLOTS) s.line[s.n++] = TradeLine{(uint16_t)item, (uint16_t)delta};
}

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
    s.n = 0;
    memset(s.line, 0, sizeof s.line);
}

// Keeps no more on the table than the owner still holds.
void settle(Side &s, const Entity *e) {
    for (int i = s.n - 1; i >= 0; i--) {
        int have = e ? kd_inv_count(e, s.line[i].item) : 0;
        if (s.line[i].count > have) put(s, s.line[i].item, have - s.line[i].count);
    }
}

int lines_of(const Side &s, TradeLine *out) {
    for (int i = 0; i < s.n; i++) out[i] = s.line[i];
    return s.n;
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
    bool empty, fair, lopsided;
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
    o.lopsided = o.fair && kd_barter_lopsided(o.give, o.ask);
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

// The name of a thing with its worth, and what this trader makes of it when
// it comes from the party: the pack's tooltip and the line under a pack.
void worth_text(const Entity *trader, int item, bool from_party, char *buf, size_t size) {
    const ItemDef *d = kd_item_def(item);
    if (!d) {
        buf[0] = 0;
        return;
    }
    if (!kd_barter_tradeable(item)) {
        snprintf(buf, size, "%s: not for trade", d->name);
        return;
    }
    int n = snprintf(buf, size, "%s: worth %d", d->name, d->value);
    if (from_party && kd_barter_wanted(item) && n > 0 && (size_t)n < size) {
        char tname[NAME_BUF];
        side_name(trader, tname, sizeof tname, "The trader");
        snprintf(buf + n, size - (size_t)n, ", %d to %s, who wants it", d->value * (100 + KD_BARTER_WANTED_PCT) / 100,
                 tname);
    }
}

// One pack as a grid of cells, one for each kind of thing with all of it
// counted; returns the item hovered (0 none). Clicks put one more on the
// table or take one back.
int draw_pack(App *app, Side &s, const Entity *e, const Entity *trader, bool is_trader) {
    int hovered = 0, item[KD_INV_SLOTS];
    int n = cells_of(e, item);
    for (int c = 0; c < KD_INV_SLOTS; c++) {
        KdRect r = place_rect(is_trader, c, app->game->party.count);
        int it = c < n ? item[c] : 0, have = it ? kd_inv_count(e, it) : 0, put_n = it ? on_table(s, it) : 0;
        bool hov = kd_ui_hover(r);
        if (hov && it) hovered = it;
        kd_item_slot(r, it, have, put_n > 0, hov && it);
        if (put_n > 0) {
            char t[16];
            snprintf(t, sizeof t, "%d", put_n);
            KdRect b = {r.x + 2, r.y + 2, kd_text_measure(1, 11, t) + 6, 13};
            kd_round_rect(b, 4, KD_COL_ACCENT);
            kd_text_centred(1, 11, b, 0xffffffffu, t);
        }
        if (!it) continue;
        if (hov) {
            char tip[160];
            kd_cursor_want(KD_CURSOR_HAND);
            worth_text(trader, it, !is_trader, tip, sizeof tip);
            kd_tooltip_set(tip);
            say(tip);
        }
        if (kd_ui_click(r, 1)) {
            if (!kd_barter_tradeable(it) || put_n >= have) {
                kd_sound_play(KD_SND_CANCEL);
            } else {
                put(s, it, 1);
                kd_sound_play(KD_SND_CLICK);
            }
        }
        if (kd_ui_click(r, 3) && put_n > 0) {
            put(s, it, -1);
            kd_sound_play(KD_SND_CLICK);
        }
    }
    return hovered;
}

// The lines under a pack: what the hovered thing is and what it is worth,
// the name whole on as many lines as it needs.
void draw_card(const Side &s, const Entity *trader, int item, bool from_party, float x, float y) {
    const ItemDef *d = kd_item_def(item);
    if (!d) return;
    float h = kd_text_wrapped(0, 14, x, y, COLUMN_W, KD_COL_TEXT_BRIGHT, d->name, true, 2);
    y += h > 18 ? h : 18;
    char text[96];
    if (!kd_barter_tradeable(item)) {
        snprintf(text, sizeof text, "not for trade");
    } else if (from_party && kd_barter_wanted(item)) {
        snprintf(text, sizeof text, "worth %d, wanted: %d", d->value, d->value * (100 + KD_BARTER_WANTED_PCT) / 100);
    } else {
        snprintf(text, sizeof text, "worth %d", d->value);
    }
    kd_text_draw(0, 13, x, y, KD_COL_TEXT_DIM, text);
    int put_n = on_table(s, item);
    if (put_n > 0) {
        snprintf(text, sizeof text, "%d on the table", put_n);
        kd_text_draw(0, 13, x, y + 17, KD_COL_ACCENT, text);
    }
    (void)trader;
}

// One side of the table in the middle: its worth line, then its goods, each
// name whole (wrapped when long), then on the party's side a line for each
// good the trader wants and counts above its worth.
float draw_table_side(const Side &s, const Entity *trader, bool from_party, const char *head, int worth, float x,
                      float y, float w) {
    char text[160];
    snprintf(text, sizeof text, head, worth);
    kd_text_draw(1, 15, x, y, KD_COL_TEXT_BRIGHT, text);
    say(text);
    y += 22;
    int shown = 0, more = 0;
    for (int i = 0; i < s.n; i++) {
        if (shown == TABLE_LINES) {
            more++;
            continue;
        }
        const ItemDef *d = kd_item_def(s.line[i].item);
        snprintf(text, sizeof text, "%d x %s", s.line[i].count, d ? d->name : "?");
        y += kd_text_wrapped(0, 13, x + 6, y, w - 6, KD_COL_TEXT, text, true, 2);
        say(text);
        shown++;
    }
    if (more) {
        snprintf(text, sizeof text, "and %d more", more);
        kd_text_draw(0, 13, x + 6, y, KD_COL_TEXT_DIM, text);
        say(text);
        y += 17;
    }
    if (!shown) {
        kd_text_draw(0, 13, x + 6, y, KD_COL_TEXT_DIM, "nothing yet");
        y += 17;
    }
    if (!from_party) return y;
    char tname[NAME_BUF];
    side_name(trader, tname, sizeof tname, "The trader");
    for (int i = 0; i < s.n; i++) {
        const ItemDef *d = kd_item_def(s.line[i].item);
        if (!d || !kd_barter_wanted(s.line[i].item) || !kd_barter_tradeable(s.line[i].item)) continue;
        snprintf(text, sizeof text, "%s wants %s: +%d %%", tname, d->name, (int)KD_BARTER_WANTED_PCT);
        y += kd_text_wrapped(0, 13, x + 6, y, w - 6, KD_COL_ACCENT, text, true, 2);
        say(text);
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
    said_len = 0;
    said[0] = 0;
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
    int bh = draw_pack(app, table.buyer, buyer, trader, false);
    side_name(trader, tname, sizeof tname, "The trader");
    snprintf(text, sizeof text, "%s offers", tname);
    draw_head(rx, top, text);
    int th = draw_pack(app, table.trader, trader, trader, true);
    float card_y = place_rect(false, 0, g->party.count).y + (float)ROWS * PITCH + 6;
    draw_card(table.buyer, trader, bh, true, lx, card_y);
    draw_card(table.trader, trader, th, false, rx, card_y);

    // The table between them.
    Offer o = reckon(app, buyer, trader);
    float mx = lx + COLUMN_W + 18, mw = rx - 18 - mx;
    kd_round_rect(KdRect{mx - 8, top - 4, mw + 16, 300}, 8, KD_COL_PANEL_LIGHT);
    KdRect middle = {mx - 8, top - 4, mw + 16, 300};
    kd_clip(&middle);
    float y = draw_table_side(table.buyer, trader, true, "You give: %d", o.give, mx, top + 4, mw);
    y += 10;
    draw_table_side(table.trader, trader, false, "They ask: %d", o.ask, mx, y, mw);
    kd_clip(nullptr);

    // The verdict, the load of the one who receives, the buttons.
    float fy = r.y + r.h - 118;
    // A fair trade may still give far more than it takes: the table says so,
    // and Offer still makes it.
    const char *verdict = o.empty      ? "Put things on the table from either side."
                          : !o.fair    ? "Not enough yet."
                          : !o.lopsided ? "A fair trade."
                          : o.ask == 0 ? "A gift: you would get nothing back."
                                       : "A fair trade, but you give far more than you get.";
    uint32_t vcol = o.empty ? KD_COL_TEXT_DIM : !o.fair ? KD_COL_DANGER : o.lopsided ? KD_COL_GOLD : KD_COL_GOOD;
    kd_text_wrapped(1, 16, lx, fy, rx - 12 - lx, vcol, verdict, true, 1);
    say(verdict);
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

// The barter word ended the talk that opened the table: leaving the table
// leaves the trader too, without a finished talk to dismiss first.
void barter_close(App *app) {
    Game *g = app ? app->game : nullptr;
    if (g && g->talk.active && g->talk.closing) kd_talk_end(g);
}

}  // namespace

const PanelDef kd_panel_barter = {"Barter", nullptr, barter_draw, barter_input, barter_close, false};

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

// The cell that shows what lies in a pack place (all of that kind share it).
KdRect kd_panel_barter_place(App *app, bool trader, int place) {
    int members = app && app->game ? app->game->party.count : 1;
    const Entity *e = app ? side_entity(app, trader ? table.trader : table.buyer) : nullptr;
    if (!e || place < 0 || place >= KD_INV_SLOTS || !e->inv[place].item) return place_rect(trader, place, members);
    int item[KD_INV_SLOTS];
    int n = cells_of(e, item);
    for (int c = 0; c < n; c++)
        if (item[c] == e->inv[place].item) return place_rect(trader, c, members);
    return place_rect(trader, place, members);
}

const char *kd_panel_barter_said() { return said; }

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
