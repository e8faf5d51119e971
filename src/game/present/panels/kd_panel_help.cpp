// The Help panel: two pages of keys and how to play.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_pad.h"
#include "present/kd_sound.h"
#include "present/kd_sprites.h"
#include "present/kd_terrain.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_view.h"
#include "present/kd_app_record.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "rules/kd_action.h"
#include "rules/kd_inventory.h"
#include <SDL3/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

UiState &U() { return *kd_ui_mut(); }

// ------------------------------------------------------------ Help

struct HelpRow {
    // The text shown in the accent colour in the left column.
    const char *key;
    // The explanation shown beside the key.
    const char *meaning;
};

// The first page has twelve rows. At 30 pixels each, they run from 68 to 398 pixels below the top
// of the 500-pixel-high dialog.
const HelpRow help_page1[] = {
    {"Arrows, keypad", "Walk. Home End PgUp PgDn or keypad 7 9 1 3: diagonals"},
    {"Left click", "Walk there - or attack, talk, open, pick up what is beside you"},
    {"Right click", "Look (free)"},
    {"A  T  L", "Attack, Talk, Look: then choose a tile"},
    {"G  U  P", "Get, Use, Push: then a direction"},
    {"D  H", "Drop, Hand over: choose the thing, then where or to whom"},
    {"K  V  R", "Craft, Invoke a rite, Rest"},
    {"F,  Space", "Fire at the nearest enemy,  wait one turn"},
    {"Enter,  Esc", "Confirm the marked tile,  cancel"},
    {"C", "Combat mode on / off: in combat everyone acts in turn"},
    {"1 - 6,  0", "Control one companion alone,  gather the party again"},
    {"X,  M + click", "Explore what is not yet seen,  travel to a place on the map"},
};

const HelpRow help_page2[] = {
    {"I", "Pack and equipment of the shown member"},
    {"Tab,  F1 - F6", "Show the next member,  show member 1 - 6"},
    {"` (backquote)", "Change the shown member's tactic"},
    {"J,  M", "Journal,  area map"},
    {"Shift+Up / Down", "Read back in the message log (or the mouse wheel)"},
    {"F5,  F8", "Quick save,  quick load"},
    {"Ctrl+S,  Ctrl+L", "Save and load in one of five places"},
    {"F9,  Ctrl+M", "Options,  sound on / off"},
    {"F11", "Full screen or window"},
    {"Ctrl+Q", "Back to the title (the journey is kept in the autosave)"},
    {"Talking", "Type a word and Enter, or click a coloured word. Empty line: bye"},
};

// With a pad plugged in, a third page gives its buttons, and Help opens on it.
int help_pages(void) { return kd_pad_connected() ? 3 : 2; }

// The panel opens on page index 2, the gamepad page, when a pad is connected, and on the first
// page otherwise.
void help_open(App *) { U().help_page = kd_pad_connected() ? 2 : 0; }

void help_draw(App *) {
    UiState &ui = U();
    KdRect r = kd_dialog_rect(760, 500);
    // If the pad was unplugged while its page was shown, the page index is now past the count, so
    // the panel falls back to the first page.
    if (ui.help_page >= help_pages()) ui.help_page = 0;
    bool first = ui.help_page == 0;
    bool last = ui.help_page == help_pages() - 1;
    const HelpRow *rows = first ? help_page1 : help_page2;
    int n = first ? (int)(sizeof help_page1 / sizeof *help_page1) : (int)(sizeof help_page2 / sizeof *help_page2);
    if (ui.help_page == 2) {
        const PadHelpRow *pad_rows = nullptr;
        n = kd_pad_help_rows(&pad_rows);
        // This only checks that the two row types are the same size; the pad's rows are then read
        // as HelpRow.
        static_assert(sizeof(PadHelpRow) == sizeof(HelpRow), "the pad's rows are help rows");
        rows = (const HelpRow *)pad_rows;
        kd_dialog_frame(r, "How to play - gamepad");
    } else {
        kd_dialog_frame(r, first ? "How to play - moving and acting" : "How to play - panels and system");
    }
    // Every text keeps to its own column inside the frame, whatever the font.
    for (int i = 0; i < n; i++) {
        float y = r.y + 68 + 30 * i;
        // The key column spans 164 pixels, from 28 to 192 inside the frame. The explanation starts
        // at 200 and stops 20 pixels before the right edge.
        kd_text_draw_fit(1, 16, r.x + 28, y, 200 - 28 - 8, KD_COL_ACCENT, rows[i].key);
        kd_text_draw_fit(0, 16, r.x + 200, y, r.w - 200 - 20, KD_COL_TEXT, rows[i].meaning);
    }
    KdRect more = {r.x + r.w - 272, r.y + r.h - 56, 120, 36};
    // The footer text is fitted to stop 10 pixels before the More button.
    kd_text_draw_fit(0, 14, r.x + 28, r.y + r.h - 44, more.x - 10 - (r.x + 28), KD_COL_TEXT_DIM,
                     "Every action is one turn; the valley moves when you do.");
    // The button reads "Back" on the last page and wraps round to the first page.
    if (kd_button(more, last ? "Back" : "More", false, 0))
        ui.help_page = (ui.help_page + 1) % help_pages();
    if (kd_button(KdRect{r.x + r.w - 144, r.y + r.h - 56, 120, 36}, "Close", false, 0)) kd_ui_close();
}

bool help_input(App *, const InputEvent *ev) {
    if (ev->kind != KD_IN_KEY || ev->repeat) return false;
    switch (ev->key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_SPACE: case SDLK_PAGEUP: case SDLK_PAGEDOWN:
    case SDLK_LEFT: case SDLK_RIGHT: case SDLK_DOWN:
        // Left adds pages - 1, which steps back one page. With 3 pages, page 0 goes to (0 + 2) % 3
        // = 2. Every other listed key steps forward one page.
        U().help_page = (U().help_page + (ev->key == SDLK_LEFT ? help_pages() - 1 : 1)) % help_pages();
        return true;
    default: return false;
    }
}

}  // namespace

const PanelDef kd_panel_help = {"Help", help_open, help_draw, help_input, nullptr, false};
