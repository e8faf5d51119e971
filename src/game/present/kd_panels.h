// Panels and dialogs: the table of panels with their open, draw, input and
// close actions, the common dialog frame and its parts. Each panel lives in
// a file of its own under panels/. Panels whose rules have not arrived have
// no row yet: opening them does nothing.
#pragma once
#include <cstdint>
#include "kd_platform.h"
#include "core/kd_base.h"

struct App;
struct Game;
struct InputEvent;

// The large panel rectangle, and where a w x h dialog sits in the world.
constexpr KdRect KD_RECT_LARGE_PANEL = {120, 48, 720, 480};
KdRect kd_dialog_rect(float w, float h);

struct PanelDef {
    const char *name;
    void (*open)(App *app);
    void (*draw)(App *app);
    bool (*input)(App *app, const InputEvent *ev);  // true when the event was taken
    void (*close)(App *app);
    bool full_screen;
};

// The panel's row, or null when the panel is not there (yet).
const PanelDef *kd_panel_def(int id);

// The common look.
void kd_dialog_frame(KdRect r, const char *title);
// The rectangle of the dialog frame drawn last (the canvas before any).
KdRect kd_dialog_shown(void);
// Text in the dialog drawn last, wrapped at its right margin; returns the
// height it took. What a panel says in sentences is drawn with it, so no
// sentence runs out of its panel.
float kd_dialog_text(int face, float size, float x, float y, uint32_t colour, const char *text);
bool kd_button(KdRect r, const char *label, bool active, char key);
void kd_item_slot(KdRect r, int item, int count, bool chosen, bool hovered);

// Panel entry points the commands use.
void kd_panel_get_open(App *app, int map, int x, int y);
void kd_panel_items_open_mode(App *app, int mode);

// The panels of panels/, one file each.
extern const PanelDef kd_panel_help;
extern const PanelDef kd_panel_get;
extern const PanelDef kd_panel_map;
extern const PanelDef kd_panel_craft;
extern const PanelDef kd_panel_invoke;
extern const PanelDef kd_panel_rest;
extern const PanelDef kd_panel_level;
extern const PanelDef kd_panel_talk;
extern const PanelDef kd_panel_journal;
// Opens Talk while the game has a conversation open and closes it when the
// conversation is over (every frame).
void kd_panel_talk_update(App *app);
// The words to ask about, drawn in the actions region while Talk is open.
void kd_talk_words_draw(App *app, KdRect r);
// The "Ask about" chips of the open talk, in the order they are shown.
struct TalkChip {
    const char *label, *key;
};
enum { KD_TALK_CHIPS_MAX = 56 };
int kd_talk_chip_list(Game *g, TalkChip *out, int max);
// Says a word to the open talk as the player would, into the transcript.
void kd_talk_panel_say(App *app, const char *word, const char *shown);
extern const PanelDef kd_panel_menu;
extern const PanelDef kd_panel_options;
extern const PanelDef kd_panel_save;
extern const PanelDef kd_panel_load;
// The dialog of the seven places, which Save and Load share (panels/kd_panel_save.cpp).
void kd_places_open(App *app);
void kd_places_draw(App *app, bool save);
bool kd_places_input(App *app, const InputEvent *ev, bool save);
// The line under a place's time as the dialog shows it ("the Valley, day 3,
// level 2"), read from its file when the dialog opened; "" when none.
const char *kd_places_glance(int slot);
// Takes the game's level-up request and opens Level when the moment allows.
void kd_panel_level_request(App *app);
extern const PanelDef kd_panel_barter;
// Opens Barter between a trader and a party member (the leader when buyer is none).
void kd_panel_barter_open(App *app, kd_eid trader, kd_eid buyer);
// Takes the game's barter request: Barter opens with the trader named.
void kd_panel_barter_request(App *app);
// Where a pack place of either side and the Offer, Clear and Done buttons lie.
enum { KD_BARTER_OFFER = 0, KD_BARTER_CLEAR = 1, KD_BARTER_DONE = 2 };
KdRect kd_panel_barter_place(App *app, bool trader, int place);
KdRect kd_panel_barter_button(int which);
// What the Barter panel said in its last frame, a line each: the two sides'
// worth and goods, the trader's wants, the verdict and the hovered thing.
const char *kd_panel_barter_said();

// Items (panels/kd_panel_items.cpp).
void kd_items_open(App *app);
void kd_items_draw(App *app);
bool kd_items_input(App *app, const InputEvent *ev);
void kd_items_close(App *app);
// The text of an item's card: its look and the lines of what it does.
void kd_item_card_text(int item, int count, char *buf, int size);
