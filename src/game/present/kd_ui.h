// The UI: which panel is open, the input state of the frame, the pending verb
// and the order in which a frame is drawn. Every InputEvent of the frame loop
// (and every input the screen shot's script injects) arrives at kd_ui_input.
#pragma once
#include <cstdint>
#include "kd_platform.h"
#include "core/kd_base.h"

struct App;
struct SDL_Texture;

// The panels and screens, by id (0: none open).
enum {
    KD_PANEL_NONE = 0,
    KD_PANEL_MENU = 1,
    KD_PANEL_HELP = 2,
    KD_PANEL_ITEMS = 3,
    KD_PANEL_JOURNAL = 4,
    KD_PANEL_TALK = 5,
    KD_PANEL_TITLE = 6,
    KD_PANEL_SAVE = 7,
    KD_PANEL_LOAD = 8,
    KD_PANEL_OPTIONS = 9,
    KD_PANEL_CRAFT = 10,
    KD_PANEL_INVOKE = 11,
    KD_PANEL_REST = 12,
    KD_PANEL_MAP = 13,
    KD_PANEL_DEFEAT = 14,
    KD_PANEL_GET = 15,
    KD_PANEL_LEVEL = 16,
    KD_PANEL_BARTER = 17,
    KD_PANEL_ENDING = 18,
    KD_PANEL_INTRO = 19,
    KD_PANEL_NEW_HERO = 20,
    KD_PANEL_COUNT = 21,
};

// Modes of the Items panel: plain, or choosing the thing for a verb.
enum { KD_ITEMS_PLAIN = 0, KD_ITEMS_USE = 8, KD_ITEMS_DROP = 10, KD_ITEMS_GIVE = 11 };
// The chosen thing of the shown member: a pack place, or this + an equipment slot.
enum { KD_ITEMS_WORN = 100, KD_ITEMS_NONE = -1 };

// Tabs of the member card.
enum { KD_TAB_SHEET = 0, KD_TAB_PACK = 1, KD_TAB_FACE = 2 };

// The input state of one frame (pointer in canvas units).
struct UiInput {
    float px, py;
    bool moved;
    bool pressed[4];          // buttons 1 to 3 pressed this frame
    float press_x[4], press_y[4];
    uint32_t last_left_ms;
    float last_left_x, last_left_y;
    bool double_click;
    float wheel;
};

// A verb waiting for its tile.
struct UiPending {
    int verb;                 // 0: nothing pending
    kd_eid actor;
    int slot;                 // pack slot for drop, give and use; -1 none
    int count;                // how many (0: all)
    int range;                // 0 unlimited
    int arg;                  // the rite of an invoke
    char prompt[96];
};

struct UiState {
    int panel;                // the open panel id, 0 when none
    UiInput in;
    bool pointer_blocked;     // a panel is open: the world and HUD ignore the pointer

    // Commands.
    UiPending pending;
    kd_pos target;
    bool walking;
    kd_pos walk_target;
    bool walk_beside;         // the target is in the way: stop beside it
    bool walk_use;            // and use it there
    kd_eid walk_talk;         // a person walked up to, followed where they go and talked to beside
    bool queued;
    int queued_dx, queued_dy;
    uint32_t last_step_ms;
    bool held_wait;           // a direction key chose a target: held walking waits for its release
    int selected;             // the shown party member (index)

    // The member card.
    int card_tab;

    // Panels.
    int items_mode;
    int items_choice;         // pack slot 0..23, 100 + equipment slot, -1 none
    int items_count;          // how many of the chosen stack (0: all)
    int help_page;
    int get_choice;
    int get_map;
    kd_pos get_tile;
    int craft_choice;         // line of the known-recipe list
    int craft_scroll;
    int craft_count;          // how many to make, 1..20
    int invoke_choice;        // line of the known-rite list
    int invoke_scroll;
    kd_eid level_who;         // the member choosing a growth
    int journal_view;         // 0 quests, 1 people
    float journal_scroll;     // how far the page is scrolled down
    SDL_Texture *map_picture;
    int map_x0, map_y0, map_w, map_h;  // the window of the map shown

    // Options.
    bool hints, tooltips, ambience, options_read;
    int options_choice;

    // Screens.
    int title_choice;
    bool journey_on;          // a journey is being played (the title can return to it)
    bool return_to_title;     // Load, Options or Help were opened from the title
    bool hero_female;
    char hero_name[17];
    int intro_page;
    int defeat_choice;
    int ending_page;
    bool ending_known;        // the shown game's ending has been seen (or came with it)
    bool hint_dismissed[3];

    // The game shown: its generation, so a replaced game is noticed even when
    // it lands at the old address.
    uint32_t game_gen;
};

// Zeroes the UI state; always succeeds.
bool kd_ui_start(App *app);
// Destroys the cursors and the UI's textures.
void kd_ui_stop(void);
// One input event of the frame.
void kd_ui_input(App *app, const InputEvent *ev);
// The per-frame step: held keys, walking a clicked path, panels that open by themselves.
void kd_ui_update(App *app);
// The whole frame's picture.
void kd_ui_draw(App *app);
// Opens panel id (closing the one open first); ids without a panel yet do nothing.
void kd_ui_open(int id);
// Closes the open panel.
void kd_ui_close(void);
// The id of the open panel or screen (0 none).
int kd_ui_screen(void);
const UiState *kd_ui_state(void);
UiState *kd_ui_mut(void);
App *kd_ui_app(void);
// Saving to and loading from a place (0 the quick save .. 6 the autosave),
// with the game's refusals and messages; a loaded game replaces the App's.
bool kd_ui_quick_save(App *app, int slot);
bool kd_ui_quick_load(App *app, int slot);
// Once a frame: the autosave when the leader has come onto another map since
// the last frame (not in a game just made or loaded, not headless, not on the title).
void kd_ui_autosave_watch(App *app);
// Leaving a journey for the title: the autosave first, unless the journey is over.
void kd_ui_leave_to_title(App *app);
// The first frame of a window run: the player's settings are read and the
// title opens. Headless runs and the checks never call it.
void kd_ui_window_start(App *app);
// A new journey from the seed: the old game is freed and the view reset.
bool kd_ui_new_journey(App *app, uint32_t seed);
// The options file of this run: read on the first frame of a window run and
// written after every change; headless runs never touch it.
void kd_ui_options_load(App *app);
void kd_ui_options_save(App *app);
// The ambience the frame calls for: off, the title, day, night, indoors or combat.
int kd_ui_ambience_kind(App *app);
// Whoever replaces the App's game calls this: the pending verb, walking and
// the message history start afresh and the view forgets its slide.
void kd_ui_game_replaced(App *app);

// The scrollbar every list or text that scrolls shows at its right edge.
// `total` is how much there is, `shown` how much is in view and `first` where
// the view starts, all in the list's own units (lines or canvas units). Draws
// nothing when everything is in view; a click on the track brings that part
// into view. Returns where the view starts now.
constexpr float KD_SCROLLBAR_W = 10;
float kd_scrollbar(KdRect track, float total, float shown, float first);
// The thumb of such a scrollbar (w 0 when everything is in view).
KdRect kd_scrollbar_thumb(KdRect track, float total, float shown, float first);
// The tracks of the scrollbars the frame has drawn so far, and how many.
int kd_scrollbars_drawn(KdRect *tracks, int max);

// The background colour of the canvas.
enum : uint32_t { KD_COL_BACKGROUND = 0xff06080au };
