// The Journal panel: the quests begun, each with its title and the line of
// its current stage, and on the second page the people met with the words
// each of them let fall, to be asked of others.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_app_record.h"
#include "story/kd_quest.h"
#include "content/kd_people.h"
#include "content/kd_story_data.h"
#include "core/kd_game.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>

namespace {

// Draws the Journal panel as one of two pages picked by ui.journal_view: the quests listed for the
// journal with their current text, and the people met with the words heard from them. Each page
// function lays out and draws in a single pass. Called with draw false, it only measures the page
// height, which journal_draw uses to clamp journal_scroll before drawing again, clipped and
// shifted up by the scroll. Keys switch pages or move the scroll, and switching pages returns to
// the top.
enum { VIEW_QUESTS = 0, VIEW_PEOPLE = 1 };

KdRect page_rect() {
    // Leaves 66 pixels above the page for the title and tabs, and 50 below for the help line.
    KdRect r = KD_RECT_LARGE_PANEL;
    return KdRect{r.x + 24, r.y + 66, r.w - 48, r.h - 66 - 50};
}

void switch_view(UiState &ui, int view) {
    ui.journal_view = view;
    ui.journal_scroll = 0;
}

// A person appears once met (the greeting's flag) or once a word of theirs is kept.
bool known_person(const Game *g, int npc) {
    int met = kd_story_met_flag(npc);
    // A met flag of 0 counts as none, so such a person appears only once a word of theirs has been
    // heard.
    return (met && kd_flag(g, met)) || kd_heard_count(g, npc) > 0;
}

// The quests page; returns its height.
float quests_page(const Game *g, KdRect a, float y0, bool draw) {
    int list[KD_Q_COUNT];
    int n = kd_journal_quests(g, list, KD_Q_COUNT);
    float y = y0;
    if (n == 0) {
        if (draw) kd_text_draw(0, 15, a.x, y, KD_COL_TEXT_DIM, "Nothing is written here yet. Talk to people.");
        // An empty journal still reports one line's height for the scroll measurement.
        return kd_text_line_height(0, 15);
    }
    for (int i = 0; i < n; i++) {
        int q = list[i];
        const QuestDef *d = kd_quest_def(q);
        bool done = kd_quest_done(g, q);
        float th = kd_text_line_height(1, 17);
        if (draw) {
            kd_disc(a.x + 6, y + th / 2, 4.5f, done ? KD_COL_GOOD : KD_COL_ACCENT);
            kd_text_draw_fit(1, 17, a.x + 20, y, a.w - 90, KD_COL_TEXT_BRIGHT, d->title);
            if (done) kd_text_right(1, 15, a.x + a.w, y + 1, KD_COL_GOOD, "done");
        }
        y += th + 4;
        const char *text = kd_journal_text(g, q);
        // The wrapped height is returned whether or not the text is drawn, so the measuring pass
        // matches the drawn page.
        if (text) y += kd_text_wrapped(0, 15, a.x + 20, y, a.w - 20, done ? KD_COL_TEXT_DIM : KD_COL_TEXT, text, draw, 0);
        y += 16;
    }
    return y - y0;
}

// The people page; returns its height.
float people_page(const Game *g, KdRect a, float y0, bool draw) {
    float y = y0;
    y += kd_text_wrapped(0, 14, a.x, y, a.w, KD_COL_TEXT_DIM,
                         "The words people let fall are kept here, so you can ask others about them.", draw, 0);
    y += 12;
    // Everyone numbered after the hero is considered, in npc order.
    for (int npc = KD_N_HERO + 1; npc < KD_N_COUNT; npc++) {
        if (!known_person(g, npc)) continue;
        const NpcDef *d = kd_npc_def(npc);
        if (draw) kd_text_draw_fit(1, 16, a.x, y, a.w, KD_COL_TEXT_BRIGHT, d && d->name ? d->name : "Someone");
        y += kd_text_line_height(1, 16) + 2;
        // Holds KD_HEARD_WORDS_MAX labels of about 24 characters each plus their separators;
        // snprintf cuts off anything longer.
        char words[KD_HEARD_WORDS_MAX * 26] = "";
        int n = kd_heard_count(g, npc);
        for (int i = 0; i < n; i++) {
            const TalkWord *w = kd_heard_word(g, npc, i);
            size_t len = strlen(words);
            // Each label is appended at the current end, with a comma before every label but the
            // first.
            snprintf(words + len, sizeof words - len, "%s%s", i ? ", " : "", w->label);
        }
        y += kd_text_wrapped(0, 14, a.x + 14, y, a.w - 14, n ? KD_COL_ACCENT : KD_COL_TEXT_DIM,
                             n ? words : "Nothing asked yet.", draw, 0);
        y += 12;
    }
    return y - y0;
}

float page(const Game *g, int view, KdRect a, float y, bool draw) {
    return view == VIEW_PEOPLE ? people_page(g, a, y, draw) : quests_page(g, a, y, draw);
}

void journal_open(App *) {
    UiState &ui = *kd_ui_mut();
    ui.journal_scroll = 0;
}

void journal_draw(App *app) {
    const Game *g = app ? app->game : nullptr;
    UiState &ui = *kd_ui_mut();
    KdRect r = KD_RECT_LARGE_PANEL;
    kd_dialog_frame(r, "Journal");
    static const char *const tabs[2] = {"Quests", "People"};
    for (int i = 0; i < 2; i++) {
        KdRect b = {r.x + r.w - 270 + 126 * i, r.y + 16, 118, 30};
        if (kd_button(b, tabs[i], ui.journal_view == i, 0)) switch_view(ui, i);
    }
    kd_text_draw(0, 13, r.x + 24, r.y + r.h - 40, KD_COL_TEXT_DIM, "Left/Right: quests or people.");
    if (!g) return;
    KdRect a = page_rect();
    // The measuring pass, done before any drawing.
    float h = page(g, ui.journal_view, a, 0, false);
    float over = h - a.h;
    if (over < 0) over = 0;
    // Each wheel notch scrolls 40 pixels, but only while the pointer is over the page.
    if (ui.in.wheel != 0 && kd_ui_hover(a)) ui.journal_scroll -= ui.in.wheel * 40;
    if (ui.journal_scroll > over) ui.journal_scroll = over;
    if (ui.journal_scroll < 0) ui.journal_scroll = 0;
    // The scrollbar can be dragged and returns the scroll to use from here on.
    ui.journal_scroll = kd_scrollbar(KdRect{a.x + a.w + 4, a.y, KD_SCROLLBAR_W, a.h}, h, a.h, ui.journal_scroll);
    kd_clip(&a);
    // The page starts above a.y by the scroll amount, and the clip hides whatever falls outside
    // the page.
    page(g, ui.journal_view, a, a.y - ui.journal_scroll, true);
    kd_clip(nullptr);
    if (ui.journal_scroll < over)
        kd_text_right(0, 12, r.x + r.w - 24, r.y + r.h - 40, KD_COL_TEXT_DIM, "more below - wheel or PgDn");
}

bool journal_input(App *, const InputEvent *ev) {
    if (ev->kind != KD_IN_KEY) return false;
    UiState &ui = *kd_ui_mut();
    switch (ev->key) {
    case SDLK_TAB:
    case SDLK_LEFT:
    case SDLK_RIGHT:
        // Tab and both arrows toggle between the two pages, ignoring key repeats.
        if (!ev->repeat) switch_view(ui, ui.journal_view == VIEW_QUESTS ? VIEW_PEOPLE : VIEW_QUESTS);
        return true;
    // The scroll can overshoot the page here; the next draw pulls it back to the limit.
    case SDLK_PAGEUP: ui.journal_scroll -= 300; break;
    case SDLK_PAGEDOWN: ui.journal_scroll += 300; break;
    case SDLK_UP: ui.journal_scroll -= 40; break;
    case SDLK_DOWN: ui.journal_scroll += 40; break;
    default: return false;
    }
    // Drawing keeps the scroll inside the page.
    if (ui.journal_scroll < 0) ui.journal_scroll = 0;
    return true;
}

}  // namespace

const PanelDef kd_panel_journal = {"Journal", journal_open, journal_draw, journal_input, nullptr, false};
