// The Items panel: the shown member's worn things and pack, the chosen item's
// card, and the ways to use, wear, drop and give it.
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_panels.h"
#include "present/kd_sound.h"
#include "present/kd_sprites.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_app_record.h"
#include "content/kd_items.h"
#include "core/kd_game.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include "content/kd_creatures.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>

namespace {

// Draws the Items panel for the party member the UI has selected and turns its clicks and keys
// into game actions. The chosen thing lives in shared UI state as items_choice, which holds either
// a pack slot index, WORN plus an equipment slot, or CHOICE_NONE, together with items_count, where
// 0 means all of a stack. fix_choice clears a choice that no longer names an item each time the
// panel opens or draws. Clicks, Enter and the card's buttons pass through choose_done, primary,
// with_target or give_to, which either build an Action for kd_ui_perform or hand off to a
// targeting prompt, and items_mode decides whether Enter uses, drops or gives.
enum { WORN = KD_ITEMS_WORN, CHOICE_NONE = KD_ITEMS_NONE, LIST_ROWS = 12 };

// Labels drawn above the worn slots, indexed by equipment slot number, so their order must follow
// the slot numbering.
const char *const slot_names[KD_SLOT_COUNT] = {"Head", "Neck", "Body", "Main hand", "Off hand", "Feet"};

UiState &U() { return *kd_ui_mut(); }

// Whether the card lists people to give to; each new choice, each give, and opening or closing the
// panel shut it.
bool give_list_open;

// The chosen item of the shown member: its id and how many are held there.
int chosen_item(const Entity *e, int *count) {
    int c = U().items_choice;
    *count = 0;
    if (!e) return 0;
    // A filled worn slot reports a count of 1, so the card never shows a How many row for it.
    if (c >= WORN && c < WORN + (int)KD_SLOT_COUNT) {
        *count = e->equip[c - WORN] ? 1 : 0;
        return e->equip[c - WORN];
    }
    if (c >= 0 && c < KD_INV_SLOTS) {
        *count = e->inv[c].count;
        return e->inv[c].item;
    }
    // Any other choice, such as CHOICE_NONE, yields item 0 with a count of 0.
    return 0;
}

// Pack places in use, in slot order.
int used_places(const Entity *e, int *out) {
    int n = 0;
    // out must hold KD_INV_SLOTS entries; empty places are skipped, so things in slots 0 and 3
    // give out = {0, 3} and a result of 2.
    for (int i = 0; i < KD_INV_SLOTS; i++)
        if (e->inv[i].item) out[n++] = i;
    return n;
}

void fix_choice(const Entity *e) {
    // Clears a choice whose slot has been emptied (used up, dropped or given) and resets a count
    // that no longer fits: with 5 held and items_count 5, the count goes back to 0, meaning all.
    UiState &ui = U();
    int count;
    if (!e || !chosen_item(e, &count)) ui.items_choice = CHOICE_NONE;
    if (ui.items_count < 0 || ui.items_count >= count) ui.items_count = 0;
}

void choose(int c) {
    // Moving to another thing forgets the count picked for the previous one.
    UiState &ui = U();
    if (ui.items_choice != c) ui.items_count = 0;
    ui.items_choice = c;
    give_list_open = false;
}

// A thing's own use comes before wearing it: a torch is lit (which readies
// it), never just held unlit.
bool has_use(const ItemDef *d) { return d->use != KD_IU_NONE; }

const char *use_label(const ItemDef *d, bool worn) {
    // Labels the card's first button to match what primary does: Take off for worn things, the
    // use's own verb where it has one, Ready for weapons and off-hand things, and Wear for
    // anything else with a slot.
    if (worn) return "Take off";
    switch (d->use) {
    case KD_IU_EAT: return "Eat";
    case KD_IU_LIGHT: return "Light";
    case KD_IU_NONE: break;
    default: return "Use";
    }
    if (d->slot < KD_SLOT_COUNT) return d->kind == KD_IK_WEAPON || d->slot == KD_SLOT_OFF ? "Ready" : "Wear";
    return "Use";
}

void log_plain(App *app, const char *text) {
    // Used for each refusal on this panel; the cancel sound plays even when there is no game to
    // log to.
    if (app && app->game) kd_log_text(app->game, KD_LK_PLAIN, text);
    kd_sound_play(KD_SND_CANCEL);
}

// Enter, a double click or the use button: take off; use on oneself what has
// a use (eat, light, apply); else wear or ready.
void primary(App *app, Entity *e) {
    UiState &ui = U();
    int count;
    int item = chosen_item(e, &count);
    const ItemDef *d = kd_item_def(item);
    if (!d) {
        log_plain(app, "Choose something from the pack first.");
        return;
    }
    Game *g = app->game;
    Action a;
    // Worn choices are taken off by slot number. Pack things that have a slot and no use of their
    // own are equipped from their pack slot. Everything else is used at the member's own position.
    if (ui.items_choice >= WORN) {
        a = kd_action(KD_V_UNEQUIP);
        a.arg = (int16_t)(ui.items_choice - WORN);
    } else if (d->slot < KD_SLOT_COUNT && !has_use(d)) {
        a = kd_action(KD_V_EQUIP);
        a.slot = (int16_t)ui.items_choice;
    } else {
        a = kd_action_at(KD_V_USE, e->pos);
        a.slot = (int16_t)ui.items_choice;
    }
    a.actor = kd_entity_id(g, e);
    int r = kd_ui_perform(app, &a);
    // The use sound plays unless the action was refused.
    if (a.verb == KD_V_USE && r != KD_R_REFUSED) kd_sound_play(KD_SND_USE);
    // The action may have emptied the slot, so the choice is checked again.
    fix_choice(e);
}

// Drop, give or use the chosen item on a tile chosen next.
void with_target(App *app, Entity *e, int verb);

// The chosen thing taken as the open mode says, for a click on it and for
// Enter alike: a thing chosen to be dropped is dropped, never eaten.
void choose_done(App *app, Entity *e) {
    // In plain mode this falls through to primary, so Enter and a double click behave the same.
    switch (U().items_mode) {
    case KD_ITEMS_DROP: with_target(app, e, KD_V_DROP); return;
    case KD_ITEMS_GIVE: with_target(app, e, KD_V_GIVE); return;
    case KD_ITEMS_USE: with_target(app, e, KD_V_USE); return;
    default: primary(app, e); return;
    }
}

void with_target(App *app, Entity *e, int verb) {
    UiState &ui = U();
    int count;
    int item = chosen_item(e, &count);
    const ItemDef *d = kd_item_def(item);
    if (!d) {
        log_plain(app, "Choose something from the pack first.");
        return;
    }
    // Worn things cannot be dropped or given; using a worn thing takes it off through primary.
    if (ui.items_choice >= WORN) {
        if (verb == KD_V_USE) {
            primary(app, e);
            return;
        }
        log_plain(app, "Take it off first.");
        return;
    }
    // A long name is cut short by snprintf rather than overrunning the 96 bytes.
    char prompt[96];
    if (verb == KD_V_DROP) snprintf(prompt, sizeof prompt, "Drop the %s - where?  Enter: here.", d->name);
    else if (verb == KD_V_GIVE) snprintf(prompt, sizeof prompt, "Give the %s - to whom?", d->name);
    else if (d->flags & KD_IF_TOOL) snprintf(prompt, sizeof prompt, "Use the %s - on what?", d->name);
    else if (d->use == KD_IU_EAT || d->use == KD_IU_HEAL || d->use == KD_IU_CURE || (d->flags & KD_IF_CONSUME))
        snprintf(prompt, sizeof prompt, "Use the %s - on whom?  Enter: yourself.", d->name);
    else {
        // Things that are neither tools nor food, healing, cures or consumables need no target, so
        // U and E act on them at once through primary.
        primary(app, e);
        return;
    }
    // Targeting takes over from here with the verb, the pack slot, the count as it stands and the
    // prompt.
    kd_ui_target_item(app, verb, ui.items_choice, ui.items_count, prompt);
}

void give_to(App *app, Entity *e, const Entity *q) {
    UiState &ui = U();
    Game *g = app->game;
    // The give is aimed at the receiver's position and carries items_count unchanged.
    Action a = kd_action_at(KD_V_GIVE, q->pos);
    a.actor = kd_entity_id(g, e);
    a.slot = (int16_t)ui.items_choice;
    a.count = (int16_t)ui.items_count;
    kd_ui_perform(app, &a);
    give_list_open = false;
    fix_choice(e);
}

void step_choice(const Entity *e, int delta) {
    UiState &ui = U();
    int places[KD_INV_SLOTS];
    int n = used_places(e, places);
    if (!n) return;
    int at = -1;
    for (int i = 0; i < n; i++)
        if (places[i] == ui.items_choice) at = i;
    // With no choice in the list, starting just outside it makes the first step land on the first
    // place going down or the last place going up: with 4 places and delta -1, at starts at 4 and
    // becomes 3.
    if (at < 0) at = delta > 0 ? -1 : n;
    at += delta;
    // Steps stop at either end instead of wrapping around.
    if (at < 0) at = 0;
    if (at >= n) at = n - 1;
    choose(places[at]);
}

void draw_card(App *app, Entity *e, KdRect c) {
    UiState &ui = U();
    Game *g = app->game;
    int count;
    int item = chosen_item(e, &count);
    const ItemDef *d = kd_item_def(item);
    if (!d) {
        // What choosing does depends on the mode the panel was opened in.
        const char *how = ui.items_mode == KD_ITEMS_DROP   ? "Choose something.\n\nEnter or a click drops it."
                          : ui.items_mode == KD_ITEMS_GIVE ? "Choose something.\n\nEnter or a click gives it."
                          : ui.items_mode == KD_ITEMS_USE
                              ? "Choose something.\n\nEnter or a click uses it."
                              : "Choose something.\n\nEnter or a double click uses, wears or readies it.";
        kd_text_wrapped(0, 14, c.x, c.y + 8, c.w, KD_COL_TEXT_DIM, how, true, 0);
        return;
    }
    kd_item_slot(KdRect{c.x, c.y, 56, 56}, item, 1, false, false);
    kd_text_wrapped(1, 16, c.x + 66, c.y + 4, c.w - 66, KD_COL_TEXT_BRIGHT, d->name, true, 2);
    char text[700];
    kd_item_card_text(item, count, text, sizeof text);
    // The card text is clipped to 196 pixels so a long description cannot run into the count row
    // and buttons, which start at c.y + 264.
    KdRect clip = {c.x, c.y + 64, c.w, 196};
    kd_clip(&clip);
    kd_text_wrapped(0, 13, c.x, c.y + 66, c.w, KD_COL_TEXT, text, true, 0);
    kd_clip(nullptr);
    float y = c.y + 264;
    bool worn = ui.items_choice >= WORN;
    if (count > 1) {
        kd_text_draw(0, 13, c.x, y + 5, KD_COL_TEXT_DIM, "How many");
        float x = c.x + 72;
        if (kd_button(KdRect{x, y, 26, 26}, "-", false, 0))
            ui.items_count = ui.items_count <= 1 ? (ui.items_count == 0 ? count - 1 : 1) : ui.items_count - 1;
        char n[16];
        snprintf(n, sizeof n, "%d", ui.items_count ? ui.items_count : count);
        kd_text_centred(1, 15, KdRect{x + 28, y, 36, 26}, KD_COL_TEXT, n);
        if (kd_button(KdRect{x + 66, y, 26, 26}, "+", false, 0))
            ui.items_count = ui.items_count && ui.items_count + 1 < count ? ui.items_count + 1 : 0;
        if (kd_button(KdRect{x + 96, y, 40, 26}, "all", ui.items_count == 0, 0)) ui.items_count = 0;
        y += 34;
    }
    // The three buttons share the width left after two 6-pixel gaps.
    float bw = (c.w - 12) / 3;
    if (kd_button(KdRect{c.x, y, bw, 32}, use_label(d, worn), false, 'u')) primary(app, e);
    if (kd_button(KdRect{c.x + bw + 6, y, bw, 32}, "Drop", false, 'd')) with_target(app, e, KD_V_DROP);
    if (kd_button(KdRect{c.x + 2 * (bw + 6), y, bw, 32}, "Give", give_list_open, 'h')) {
        if (worn) log_plain(app, "Take it off first.");
        else give_list_open = !give_list_open;
    }
    if (!give_list_open || worn) return;
    // Everyone the holder can hand it to: the party, and beings next to it.
    y += 38;
    int shown = 0;
    // Entity 0 is skipped, and at most six receivers are listed, two per row.
    for (int i = 1; i < g->ent_count && i < KD_MAX_ENTS && shown < 6; i++) {
        const Entity *q = &g->ents[i];
        if (!q->kind || q == e || q->map != e->map || (q->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
        // Party members on the same map qualify at any distance; anyone else must be within
        // distance 1 of the holder.
        if (!(q->flags & KD_EF_PARTY) && kd_dist(q->pos, e->pos) > 1) continue;
        char name[KD_NAME_MAX + 8], label[48];
        kd_entity_name(q, name, sizeof name);
        snprintf(label, sizeof label, "to %s", name);
        KdRect b = {c.x + (shown % 2) * (c.w / 2 + 2), y + (shown / 2) * 30, c.w / 2 - 2, 26};
        if (kd_button(b, label, false, 0)) give_to(app, e, q);
        shown++;
    }
}

}  // namespace

void kd_item_card_text(int item, int count, char *buf, int size) {
    const ItemDef *d = kd_item_def(item);
    // A missing item leaves an empty string.
    buf[0] = 0;
    if (!d || size <= 0) return;
    int n = snprintf(buf, (size_t)size, "%s", d->look ? d->look : "");
    // Each line is appended only while the text so far leaves room. Because snprintf returns the
    // length it wanted, a cut-off pushes n past size - 1 and every later add is skipped.
    auto add = [&](const char *fmt, int a, int b) {
        if (n >= 0 && n < size - 1) n += snprintf(buf + n, (size_t)(size - n), fmt, a, b);
    };
    if (d->dmg_dice) {
        add("\nDamage %dd%d", d->dmg_dice, d->dmg_sides);
        // %+d shows the sign, so an aim of 2 reads +2.
        if (d->aim) add(", aim %+d", d->aim, 0);
    }
    if (d->range) add("\nRange %d", d->range, 0);
    // Reach is listed only from 2 upward.
    if (d->reach >= 2) add("\nReach %d", d->reach, 0);
    if (d->flags & KD_IF_TWO_HANDED) add("\nTwo-handed", 0, 0);
    if (d->armor) add("\nArmour %d", d->armor, 0);
    if (d->light) add("\nLight %d", d->light, 0);
    if (d->meals) add("\nFood for %d", d->meals, 0);
    if (d->kind == KD_IK_CONTAINER && d->power > 0) add("\nCarries %d more (the roomiest bag counts)", d->power, 0);
    if (d->flags & KD_IF_QUEST) add("\nCannot be dropped or traded.", 0, 0);
    // A stack of 3 at weight 2 reads Weight 2 each, 6 in all.
    if (count > 1) add("\nWeight %d each, %d in all", d->weight, d->weight * count);
    else add("\nWeight %d", d->weight, 0);
    if (d->value) add("\nTrade value %d", d->value, 0);
}

void kd_items_open(App *app) {
    UiState &ui = U();
    // Each opening starts in plain mode with the give list shut, so any other mode has to be set
    // after this runs.
    ui.items_mode = KD_ITEMS_PLAIN;
    give_list_open = false;
    Game *g = app ? app->game : nullptr;
    fix_choice(kd_ui_selected(g));
}

void kd_items_close(App *) {
    give_list_open = false;
    U().items_mode = KD_ITEMS_PLAIN;
}

void kd_items_draw(App *app) {
    UiState &ui = U();
    Game *g = app->game;
    KdRect r = KD_RECT_LARGE_PANEL;
    const char *title = ui.items_mode == KD_ITEMS_USE    ? "Use - what?"
                        : ui.items_mode == KD_ITEMS_GIVE ? "Give - what?"
                        : ui.items_mode == KD_ITEMS_DROP ? "Drop - what?"
                                                         : "Items";
    kd_dialog_frame(r, title);
    Entity *e = kd_ui_selected(g);
    // The frame and title are drawn even when there is no game or member.
    if (!g || !e) return;
    // Things can change outside the panel between frames, so the choice is checked on every draw.
    fix_choice(e);
    char text[128];

    // One tab per member.
    float tx = r.x + 22;
    for (int i = 0; i < g->party.count; i++) {
        const Entity *m = kd_entity_get(g, g->party.member[i]);
        if (!m) continue;
        char name[KD_NAME_MAX + 8];
        kd_entity_name_cap(m, name, sizeof name);
        float w = kd_text_measure(1, 13, name) + 24;
        KdRect t = {tx, r.y + 60, w, 26};
        bool hov = kd_ui_hover(t);
        kd_round_rect(t, 6, m == e ? KD_COL_ACCENT_DIM : hov ? KD_COL_BORDER : KD_COL_PANEL_LIGHT);
        kd_text_centred(1, 13, t, m == e ? KD_COL_TEXT : KD_COL_TEXT_DIM, name);
        // Choosing another member's tab clears the choice, because slot numbers refer to the
        // previous member's things.
        if (kd_ui_click(t, 1) && m != e) {
            kd_sound_play(KD_SND_CLICK);
            ui.selected = i;
            choose(CHOICE_NONE);
        }
        tx += w + 6;
    }

    // Worn and readied.
    float lx = r.x + 22;
    kd_text_draw(1, 14, lx, r.y + 94, KD_COL_TEXT_DIM, "Worn and readied");
    // Stays -2 unless a worn slot or a pack row was clicked this frame.
    int clicked = -2;
    for (int k = 0; k < KD_SLOT_COUNT; k++) {
        KdRect s = {lx + 70 * k + 8, r.y + 132, 44, 44};
        char label[24];
        kd_text_fit_label(0, 11, slot_names[k], 60, label, sizeof label);
        kd_text_centred(0, 11, KdRect{lx + 70 * k, r.y + 114, 60, 16}, KD_COL_TEXT_DIM, label);
        bool hov = kd_ui_hover(s);
        kd_item_slot(s, e->equip[k], 1, ui.items_choice == WORN + k, hov);
        if (hov && e->equip[k]) kd_cursor_want(KD_CURSOR_HAND);
        // Only filled worn slots respond to clicks.
        if (e->equip[k] && kd_ui_click(s, 1)) clicked = WORN + k;
    }
    int load = kd_inv_weight(e), cap = kd_inv_capacity(e);
    snprintf(text, sizeof text, "Load %d / %d", load, cap);
    float w = kd_text_draw(0, 13, lx, r.y + 184, KD_COL_TEXT, text);
    // The bar shows load over capacity, is drawn full when capacity is 0, and turns to the danger
    // colour when overloaded.
    kd_bar(KdRect{lx + w + 10, r.y + 189, 200, 7}, cap > 0 ? (float)load / cap : 1,
           load > cap ? KD_COL_DANGER : KD_COL_ACCENT_DIM);
    // Returns the extra room and writes the bag's item id into bag; with no bag, bag_def is null
    // and no bag line is drawn.
    int bag = 0, room = kd_inv_bag_room(e, &bag);
    const ItemDef *bag_def = kd_item_def(bag);
    if (load > cap) {
        kd_text_draw(0, 13, lx + w + 220, r.y + 184, KD_COL_DANGER, "overloaded");
    } else if (bag_def) {
        snprintf(text, sizeof text, "%s +%d", bag_def->name, room);
        // The bag text is fitted to what remains of the 440-pixel load line.
        kd_text_draw_fit(0, 13, lx + w + 220, r.y + 184, 440 - (w + 220), KD_COL_TEXT_DIM, text);
    }
    if (kd_ui_hover(KdRect{lx, r.y + 182, 440, 18})) {
        if (bag_def)
            snprintf(text, sizeof text, "Arms carry %d; the %s at the hip carries %d more.", cap - room, bag_def->name,
                     room);
        else
            snprintf(text, sizeof text, "Arms carry %d (more with Might). A bag in the pack carries more.", cap);
        kd_tooltip_set(text);
    }

    // The pack.
    int places[KD_INV_SLOTS];
    int n = used_places(e, places);
    snprintf(text, sizeof text, "Pack  (%d of %d places)", n, KD_INV_SLOTS);
    kd_text_draw(1, 14, lx, r.y + 208, KD_COL_TEXT_DIM, text);
    if (!n) kd_text_draw(0, 14, lx, r.y + 232, KD_COL_TEXT_DIM, "The pack is empty.");
    for (int i = 0; i < n; i++) {
        int s = places[i];
        const ItemDef *d = kd_item_def(e->inv[s].item);
        if (!d) continue;
        // Rows fill columns of 12, each column 212 pixels to the right of the last, so the 13th
        // thing starts the second column.
        KdRect row = {lx + (i / LIST_ROWS) * 212, r.y + 230 + 18 * (i % LIST_ROWS), 206, 18};
        bool hov = kd_ui_hover(row);
        if (ui.items_choice == s) kd_round_rect(row, 4, KD_COL_ACCENT_DIM);
        else if (hov) kd_round_rect(row, 4, KD_COL_HOVER_ROW);
        if (hov) kd_cursor_want(KD_CURSOR_HAND);
        int sp = d->sprite ? kd_sprite_find(d->sprite) : -1;
        if (sp >= 0) kd_sprite_draw(sp, KdRect{row.x + 2, row.y + 1, 16, 16}, 0xffffffffu, false, app->clock_ms);
        if (e->inv[s].count > 1) snprintf(text, sizeof text, "%s  x%d", d->name, e->inv[s].count);
        else snprintf(text, sizeof text, "%s", d->name);
        // The name is clipped to leave 34 pixels for the weight on the right.
        KdRect clip = {row.x, row.y, row.w - 34, row.h};
        kd_clip(&clip);
        kd_text_draw(0, 13, row.x + 22, row.y + 1, KD_COL_TEXT, text);
        kd_clip(nullptr);
        // The weight shown is for the whole stack.
        snprintf(text, sizeof text, "%d", d->weight * e->inv[s].count);
        kd_text_right(0, 12, row.x + row.w - 4, row.y + 2, KD_COL_TEXT_DIM, text);
        if (kd_ui_click(row, 1)) clicked = s;
    }
    if (clicked != -2) {
        // twice is judged before choose changes the choice, so a double click acts only on the row
        // already chosen, as it is after the pair's first click.
        bool twice = kd_ui_double_clicked() && clicked == ui.items_choice;
        choose(clicked);
        // In drop, give or use mode a single click acts at once; in plain mode only a double click
        // does.
        if (ui.items_mode != KD_ITEMS_PLAIN || twice) choose_done(app, e);
        // The action may have closed or replaced the panel, so drawing stops.
        if (ui.panel != KD_PANEL_ITEMS) return;
    }

    draw_card(app, e, KdRect{r.x + 462, r.y + 94, 236, 340});
    if (ui.panel != KD_PANEL_ITEMS) return;
    const char *foot = ui.items_mode == KD_ITEMS_DROP   ? "Enter drop   H give   Tab next"
                       : ui.items_mode == KD_ITEMS_GIVE ? "Enter give   D drop   Tab next"
                                                        : "Enter use   D drop   H give   Tab next";
    kd_text_draw(0, 13, r.x + 22, r.y + r.h - 30, KD_COL_TEXT_DIM, foot);
}

bool kd_items_input(App *app, const InputEvent *ev) {
    if (ev->kind != KD_IN_KEY || ev->repeat) return false;
    Game *g = app ? app->game : nullptr;
    Entity *e = kd_ui_selected(g);
    if (!g || !e) return false;
    UiState &ui = U();
    uint32_t key = ev->key;
    // Ctrl combinations are left for other handlers.
    if (ev->mod & SDL_KMOD_CTRL) return false;
    switch (key) {
    case SDLK_TAB: {
        int c = g->party.count;
        // Tab wraps forward through the party and Shift+Tab goes back. Adding c before the second
        // modulo keeps the result non-negative: with 3 members, going back from 0 gives (-1 % 3 +
        // 3) % 3 = 2.
        if (c > 0) ui.selected = ((ui.selected + ((ev->mod & SDL_KMOD_SHIFT) ? -1 : 1)) % c + c) % c;
        choose(CHOICE_NONE);
        return true;
    }
    case SDLK_UP: case SDLK_KP_8: step_choice(e, -1); return true;
    case SDLK_DOWN: case SDLK_KP_2: step_choice(e, 1); return true;
    case SDLK_RETURN: case SDLK_KP_ENTER: choose_done(app, e); return true;
    // SDL letter keycodes equal their lowercase characters, so the letters can be compared
    // directly.
    case 'd': with_target(app, e, KD_V_DROP); return true;
    case 'g': case 'h': with_target(app, e, KD_V_GIVE); return true;
    case 'u': case 'e': with_target(app, e, KD_V_USE); return true;
    default: break;
    }
    // F1 to F6 choose party members by index; a key beyond the party size is still consumed.
    if (key >= SDLK_F1 && key <= SDLK_F6) {
        int i = (int)(key - SDLK_F1);
        if (i < g->party.count) {
            ui.selected = i;
            choose(CHOICE_NONE);
        }
        return true;
    }
    return false;
}
