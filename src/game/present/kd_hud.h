// The frame of information around the world view: the clock box, the party
// list, the member card, the message log with its history, the action bar, the
// tooltip and the one-line hint; and the shared look every panel is drawn with
// (palette, grained panel fills, bevels, bars and buttons).
#pragma once
#include <cstdint>
#include "kd_platform.h"
#include "rules/kd_party.h"  // the tactics' names the party rows and card show

struct App;
struct Game;
struct Entity;

// The palette (0xAABBGGRR), by role.
enum : uint32_t {
    KD_COL_PANEL = 0xff1b242au,
    KD_COL_PANEL_LIGHT = 0xff24313au,
    KD_COL_BORDER = 0xff3c505eu,
    KD_COL_ACCENT = 0xff44a8dcu,
    KD_COL_ACCENT_DIM = 0xff285c7cu,
    KD_COL_TEXT = 0xffc6e2eeu,
    KD_COL_TEXT_DIM = 0xff82a0aeu,
    KD_COL_TEXT_BRIGHT = 0xff7cc4e6u,
    KD_COL_DARK = 0xff0d1318u,
    KD_COL_GREY = 0xff8c8c8cu,
    KD_COL_TEAL = 0xffc2d67fu,
    KD_COL_SYSTEM = 0xffb4a89au,
    KD_COL_HEALTH = 0xff2e3ab8u,
    KD_COL_DANGER = 0xff5c7affu,
    KD_COL_GREEN = 0xff4abf6fu,
    KD_COL_FOCUS = 0xffdca86fu,
    KD_COL_GOLD = 0xff4ac2d8u,
    KD_COL_GOOD = 0xff6ac086u,
    KD_COL_COMBAT = 0xff44b5f2u,
    KD_COL_ALARM = 0xff9a8ae5u,
    KD_COL_SHADE = 0x8c000000u,
    KD_COL_HOVER_ROW = 0xff1e2930u,
};

// The screen's regions (canvas units).
constexpr KdRect KD_RECT_WORLD = {0, 0, 960, 576};
constexpr KdRect KD_RECT_CLOCK = {960, 0, 320, 56};
constexpr KdRect KD_RECT_PARTY = {960, 56, 320, 312};
constexpr KdRect KD_RECT_MEMBER = {960, 368, 320, 352};
constexpr KdRect KD_RECT_LOG = {0, 576, 624, 144};
constexpr KdRect KD_RECT_ACTIONS = {624, 576, 336, 144};

// A colour with its alpha byte replaced.
constexpr uint32_t kd_col_alpha(uint32_t c, int a) {
    return (c & 0x00ffffffu) | ((uint32_t)(a < 0 ? 0 : a > 255 ? 255 : a) << 24);
}

// Shared drawing.
void kd_panel_fill(KdRect r, uint32_t colour);
void kd_bevel(KdRect r, float width, bool raised);
// An opaque picture inside r that stays the same while key does: painted once
// (by paint, in canvas units) into a cached texture, then copied each frame.
// One picture is kept at a time (the open dialog's body).
void kd_cached_picture(KdRect r, uint64_t key, void (*paint)(void *), void *user);
// A fill that replaces what is below instead of blending (for opaque colours).
void kd_opaque_fill(KdRect r, uint32_t colour);
void kd_panel_frame(KdRect r, uint32_t colour);
void kd_bar(KdRect r, float fraction, uint32_t colour);
// Buttons return true when clicked this frame (sound 11 played).
bool kd_icon_button(KdRect r, const char *sprite, char key, bool active, const char *label);
bool kd_text_button(KdRect r, const char *label, const char *sprite, bool active, char key);
// A sprite drawn by key into a rectangle (nothing when the key is unknown).
void kd_sprite_key_draw(const char *key, KdRect r, uint32_t colour);
// A member's picture: its portrait in a rounded frame, else its world sprite
// standing in the frame.
void kd_portrait_draw(const Entity *e, KdRect r, uint32_t tint);
// The frame around the world rectangle.
void kd_world_frame_draw(void);

// Per-frame texts. Both are cleared when the frame starts.
void kd_tooltip_set(const char *text);
// One line for each tactic, in the order of kd_tactic_names.
extern const char *const kd_tactic_tips[5];
void kd_hint_set(const char *text);
const char *kd_hint_text(void);
void kd_hud_frame_start(void);
void kd_tooltip_draw(App *app);

// The five regions of the HUD.
void kd_hud_draw(App *app);
// Reads back through the message history (positive n goes back).
// Where the party list draws the separator above row i (1..5) and the line
// of a lone traveller; where the log's lines and its "newest" button go,
// reading back or not.
KdRect kd_party_separator_rect(int i);
KdRect kd_party_alone_rect(void);
void kd_log_layout(bool back, KdRect *text, KdRect *newest);
// The action bar's bottom line: one line when the text fits at size 13,
// else two at size 12, split after the whole words that fit the first (the
// split's byte count is what kd_bottom_line_split gives).
void kd_bottom_line_draw(KdRect r, uint32_t colour, const char *text);
int kd_bottom_line_split(const char *text, float width, float size);
void kd_log_scroll(int n);
// Frees the grain texture.
void kd_hud_stop(void);

// The message history: the last 500 lines the game logged, kept across the
// game's own 64-line ring, with a scroll-back offset (0: newest at the bottom).
enum { KD_HISTORY_LINES = 500, KD_HISTORY_TEXT = 200 };

struct HistoryLine {
    uint8_t kind;
    char text[KD_HISTORY_TEXT];
};

struct MsgHistory {
    HistoryLine lines[KD_HISTORY_LINES];
    int count;            // lines held
    int head;             // index of the oldest line
    int offset;           // scroll-back
    uint32_t seen_total;  // the game's message total at the last sync
    uint32_t gen;         // the generation of the game synced from
    bool synced;
};

void kd_history_clear(MsgHistory *h);
// Adds a line; the same text and kind as the newest line is not added again but
// counted on it: "... (x2)", "... (x3)".
void kd_history_push(MsgHistory *h, int kind, const char *text);
// How many times a held line counts its text: 1 for a plain line, N for one
// ending in " (xN)"; *base_len receives the length of the text before the count.
int kd_history_repeats(const char *line, size_t *base_len);
// Takes the lines the game logged since the last sync, oldest first; starts
// over from the game's ring when the game is another one (gen) or its total
// went down.
void kd_history_sync(MsgHistory *h, const Game *g, uint32_t gen);
// Line n counted back from the newest (0), or null.
const HistoryLine *kd_history_line(const MsgHistory *h, int n);
void kd_history_scroll(MsgHistory *h, int n);
// The history the HUD shows.
MsgHistory *kd_hud_history(void);

