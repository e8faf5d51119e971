// The Talk panel: the partner's portrait and name, the transcript of the talk
// (their answers with the words to ask about in colour, the runner's words,
// and what the answers did), the typed word, and the word list in the actions
// region. Words reach the engine only through kd_talk_say.
#include "present/kd_panels.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_pad.h"
#include "present/kd_sound.h"
#include "present/kd_text.h"
#include "present/kd_ui.h"
#include "present/kd_app_record.h"
#include "story/kd_talk.h"
#include "content/kd_people.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

enum { LINES_MAX = 48, INPUT_MAX = 23 };
enum { FROM_PARTNER = 0, FROM_PLAYER = 1, FROM_GAME = 2 };

struct Said {
    uint8_t from;
    uint8_t kind;  // the log line's kind, for what the game said
    char text[KD_TALK_REPLY_MAX];
};

// The transcript of the talk on screen. It belongs to one conversation: a
// new talk, another person or another game starts it over; reopening the
// same talk (after barter, say) keeps it.
struct Transcript {
    Said lines[LINES_MAX];
    int first, count;
    bool live;          // a conversation is being shown
    uint32_t game_gen;
    kd_eid npc;
    char input[INPUT_MAX + 1];
    float scroll;       // distance scrolled up from the newest line
};

Transcript tr;

Said *push(int from, int kind, const char *text) {
    int slot = (tr.first + tr.count) % LINES_MAX;
    if (tr.count == LINES_MAX) tr.first = (tr.first + 1) % LINES_MAX;
    else tr.count++;
    Said *s = &tr.lines[slot];
    s->from = (uint8_t)from;
    s->kind = (uint8_t)kind;
    kd_str_copy(s->text, text ? text : "", sizeof s->text);
    return s;
}

const Said *line_at(int i) { return &tr.lines[(tr.first + i) % LINES_MAX]; }

void start_over(const Game *g) {
    memset(&tr, 0, sizeof tr);
    tr.live = true;
    tr.game_gen = kd_ui_state()->game_gen;
    tr.npc = g->talk.npc;
    push(FROM_PARTNER, 0, g->talk.reply);
}

// The lines the game logged since `total`, oldest first, into the transcript.
void push_log_since(const Game *g, uint32_t total) {
    int n = (int)(g->log_total - total);
    if (n > g->log_count) n = g->log_count;
    for (int i = n - 1; i >= 0; i--) {
        const LogLine *l = kd_log_line(g, i);
        if (l) push(FROM_GAME, l->kind, l->text);
    }
}

void end_talk(App *app) {
    Game *g = app ? app->game : nullptr;
    tr.live = false;
    if (g) kd_talk_end(g);
    if (kd_ui_screen() == KD_PANEL_TALK) kd_ui_close();
}

// ------------------------------------------------------------ laying out text

struct Style {
    int face;
    float size;
    uint32_t colour;
};

Style style_of(const Said *s) {
    if (s->from == FROM_PLAYER) return {1, 15, KD_COL_GOLD};
    if (s->from == FROM_GAME) {
        uint32_t c = s->kind == KD_LK_GOOD ? KD_COL_GOOD : s->kind == KD_LK_DANGER ? KD_COL_DANGER : KD_COL_SYSTEM;
        return {0, 14, c};
    }
    return {0, 16, KD_COL_TEXT};
}

// One line of the transcript laid out in a width; drawn when draw is set.
// A marked word is one piece in the accent colour that asks its key when
// clicked (*asked receives it). Returns the height used.
float lay_out(const Said *s, float x0, float y0, float width, bool draw, const char **asked, const char **shown) {
    Style st = style_of(s);
    float lh = kd_text_line_height(st.face, st.size) * 1.12f;
    float space = kd_text_measure(st.face, st.size, " ");
    float x = x0, y = y0;
    char prefixed[KD_TALK_REPLY_MAX + 8];
    const char *text = s->text;
    if (s->from == FROM_PLAYER) {
        snprintf(prefixed, sizeof prefixed, "> %s", s->text);
        text = prefixed;
    }
    TalkMark mark;
    const char *p = text;
    bool gap = false;  // a blank came before the next piece
    while (*p) {
        if (*p == '\n') {
            x = x0;
            y += lh;
            gap = false;
            p++;
            continue;
        }
        if (*p == ' ') {
            gap = true;
            p++;
            continue;
        }
        // The next piece: a marked word, or plain letters up to a blank, a
        // newline or a brace.
        TalkMark *m = &mark;
        bool marked = false;
        const char *end = p;
        if (*p == '{' && s->from == FROM_PARTNER) {
            const char *next = kd_talk_next_mark(p, m);
            if (next && m->at == p) {
                marked = true;
                end = next;
            }
        }
        if (!marked) {
            end = p + 1;
            while (*end && *end != ' ' && *end != '\n' && *end != '{') end++;
        }
        const char *piece = marked ? m->shown : p;
        int n = marked ? (int)strlen(m->shown) : (int)(end - p);
        float w = kd_text_measure_n(st.face, st.size, piece, n);
        float lead = gap && x > x0 ? space : 0;
        if (x + lead + w > x0 + width && x > x0) {
            x = x0;
            y += lh;
            lead = 0;
        }
        x += lead;
        if (draw) {
            uint32_t col = st.colour;
            if (marked && m->usable) {
                KdRect hit = {x - 1, y, w + 2, lh};
                bool hov = kd_ui_hover(hit);
                col = hov ? KD_COL_TEXT_BRIGHT : KD_COL_ACCENT;
                if (hov) {
                    kd_cursor_want(KD_CURSOR_HAND);
                    kd_fill_rect(KdRect{x, y + lh - 3, w, 1}, KD_COL_ACCENT);
                }
                if (kd_ui_click(hit, 1) && asked) {
                    // Kept past the layout, which the answer will change.
                    static char key[32], label[32];
                    kd_str_copy(key, m->key, sizeof key);
                    kd_str_copy(label, m->shown, sizeof label);
                    *asked = key;
                    if (shown) *shown = label;
                }
            }
            kd_text_draw_n(st.face, st.size, x, y, col, piece, n);
        }
        x += w;
        gap = false;
        p = end;
    }
    return y - y0 + lh;
}

// ------------------------------------------------------------ the panel

const float PORTRAIT = 64;

KdRect transcript_rect() {
    KdRect r = KD_RECT_LARGE_PANEL;
    return KdRect{r.x + 24, r.y + 114, r.w - 48, r.h - 114 - 66};
}

void talk_open(App *app) {
    Game *g = app ? app->game : nullptr;
    if (!g || !g->talk.active) return;
    if (!tr.live || tr.npc != g->talk.npc || tr.game_gen != kd_ui_state()->game_gen) start_over(g);
    SDL_Window *w = kd_video_window();
    if (w) SDL_StartTextInput(w);
}

void talk_close(App *) {
    SDL_Window *w = kd_video_window();
    if (w) SDL_StopTextInput(w);
}

void talk_draw(App *app) {
    Game *g = app ? app->game : nullptr;
    KdRect r = KD_RECT_LARGE_PANEL;
    kd_dialog_frame(r, nullptr);
    if (!g || !g->talk.active) return;
    const Entity *who = kd_entity_get(g, g->talk.npc);
    const NpcDef *d = who ? kd_npc_def(who->npc) : nullptr;

    // Who is talking.
    KdRect face = {r.x + 22, r.y + 20, PORTRAIT, PORTRAIT};
    if (who) kd_portrait_draw(who, face, 0xffffffffu);
    const char *name = who && who->name[0] ? who->name : "Someone";
    kd_text_draw_fit(2, 26, face.x + PORTRAIT + 16, r.y + 22, r.w - PORTRAIT - 80, KD_COL_TEXT_BRIGHT, name);
    if (d && d->look) {
        char look[160];
        kd_str_copy(look, d->look, sizeof look);
        if (look[0] >= 'a' && look[0] <= 'z') look[0] = (char)(look[0] - 'a' + 'A');
        kd_text_draw_fit(0, 14, face.x + PORTRAIT + 16, r.y + 58, r.w - PORTRAIT - 80, KD_COL_TEXT_DIM, look);
    }
    kd_fill_rect(KdRect{r.x + 20, r.y + 92, r.w - 40, 1}, KD_COL_BORDER);

    // The transcript, newest at the bottom.
    KdRect area = transcript_rect();
    const float gap = 8;
    float total = 0;
    for (int i = 0; i < tr.count; i++) total += lay_out(line_at(i), 0, 0, area.w - 12, false, nullptr, nullptr) + gap;
    float over = total - area.h;
    if (over < 0) over = 0;
    UiState &ui = *kd_ui_mut();
    if (ui.in.wheel != 0 && kd_ui_hover(area)) tr.scroll += ui.in.wheel * 40;
    if (tr.scroll > over) tr.scroll = over;
    if (tr.scroll < 0) tr.scroll = 0;
    // The scrollbar counts from the oldest line; the transcript from the newest.
    // It is a narrow one, in the margin the lines leave free.
    tr.scroll = over - kd_scrollbar(KdRect{area.x + area.w - 8, area.y, 8, area.h}, total, area.h, over - tr.scroll);
    float y = total > area.h ? area.y + area.h - total + tr.scroll : area.y;
    const char *asked = nullptr, *shown = nullptr;
    // A line cut by the top or bottom edge is hidden whole, never shown in half.
    KdRect shown_area = area;
    {
        float yy = y;
        for (int i = 0; i < tr.count; i++) {
            const Said *s = line_at(i);
            float h = lay_out(s, 0, 0, area.w - 12, false, nullptr, nullptr);
            Style st = style_of(s);
            float lh = kd_text_line_height(st.face, st.size) * 1.12f;
            if (yy < area.y && yy + h > area.y) {
                float top = yy + lh * (float)(int)((area.y - yy + lh - 0.5f) / lh);
                shown_area.h -= top - shown_area.y;
                shown_area.y = top;
            }
            float bottom = area.y + area.h;
            if (yy < bottom && yy + h > bottom + 0.5f) {
                float keep = yy + lh * (float)(int)((bottom - yy + 0.5f) / lh);
                if (keep > shown_area.y) shown_area.h = keep - shown_area.y;
            }
            yy += h + gap;
        }
    }
    kd_clip(&shown_area);
    for (int i = 0; i < tr.count; i++) {
        const Said *s = line_at(i);
        float h = lay_out(s, 0, 0, area.w - 12, false, nullptr, nullptr);
        if (y + h >= area.y && y <= area.y + area.h) lay_out(s, area.x, y, area.w - 12, true, &asked, &shown);
        y += h + gap;
    }
    kd_clip(nullptr);
    if (total - tr.scroll > area.h + 0.5f)
        kd_text_right(0, 12, area.x + area.w, r.y + 96, KD_COL_TEXT_DIM, "more above - wheel or PgUp");

    // The word being typed, or the end of the talk.
    KdRect line = {r.x + 22, r.y + r.h - 56, r.w - 44, 36};
    if (g->talk.closing) {
        kd_text_draw(0, 16, line.x, line.y + 8, KD_COL_TEXT_DIM, "The talk is over.");
        if (kd_button(KdRect{line.x + line.w - 140, line.y, 140, 36}, "Farewell", true, 0)) {
            end_talk(app);
            return;
        }
    } else {
        kd_round_rect(line, 6, KD_COL_DARK);
        kd_round_frame(line, 6, 1, KD_COL_BORDER);
        float tx = line.x + 12, ty = line.y + (line.h - kd_text_line_height(0, 16)) / 2;
        if (tr.input[0]) {
            float w = kd_text_draw(0, 16, tx, ty, KD_COL_TEXT_BRIGHT, tr.input);
            if ((app->clock_ms / 500) % 2 == 0) kd_fill_rect(KdRect{tx + w + 2, ty + 2, 2, 16}, KD_COL_ACCENT);
        } else {
            kd_text_draw(0, 16, tx, ty, KD_COL_TEXT_DIM, "type a word, or click one");
        }
    }
    if (asked) kd_talk_panel_say(app, asked, shown);
}

bool talk_input(App *app, const InputEvent *ev) {
    Game *g = app ? app->game : nullptr;
    if (!g || !g->talk.active) return false;
    if (ev->kind == KD_IN_TEXT) {
        if (g->talk.closing) return true;
        for (const char *c = ev->text; *c; c++) {
            char ch = *c;
            if (ch >= 'A' && ch <= 'Z') ch = (char)(ch - 'A' + 'a');
            bool letter = (ch >= 'a' && ch <= 'z') || ch == '\'' || ch == '-';
            size_t n = strlen(tr.input);
            if (letter && n < INPUT_MAX) {
                tr.input[n] = ch;
                tr.input[n + 1] = 0;
            }
        }
        return true;
    }
    if (ev->kind != KD_IN_KEY) return false;
    uint32_t k = ev->key;
    bool enter = k == SDLK_RETURN || k == SDLK_KP_ENTER;
    if (k == SDLK_PAGEUP || k == SDLK_UP) tr.scroll += k == SDLK_PAGEUP ? 240 : 40;
    else if (k == SDLK_PAGEDOWN || k == SDLK_DOWN) tr.scroll -= k == SDLK_PAGEDOWN ? 240 : 40;
    if (tr.scroll < 0) tr.scroll = 0;
    if (ev->repeat && k != SDLK_BACKSPACE) return true;
    if (g->talk.closing) {
        if (enter || k == SDLK_ESCAPE || k == SDLK_SPACE) end_talk(app);
        return true;
    }
    if (k == SDLK_BACKSPACE) {
        size_t n = strlen(tr.input);
        if (n) tr.input[n - 1] = 0;
    } else if (enter) {
        char word[INPUT_MAX + 1];
        kd_str_copy(word, tr.input, sizeof word);
        tr.input[0] = 0;
        // A coloured word typed as it is shown asks what clicking it asks
        // ("trade" shown for the barter topic opens the barter).
        TalkChip chips[KD_TALK_CHIPS_MAX];
        int n = kd_talk_chip_list(g, chips, KD_TALK_CHIPS_MAX);
        for (int i = 0; i < n && word[0]; i++)
            if (kd_str_ieq(chips[i].label, word, 0) == 0 && kd_str_ieq(chips[i].key, word, 0) != 0) {
                // The key lives in the talk's word list, which the answer rewrites.
                char key[INPUT_MAX + 1];
                kd_str_copy(key, chips[i].key, sizeof key);
                kd_talk_panel_say(app, key, word);
                return true;
            }
        kd_talk_panel_say(app, word[0] ? word : "bye", nullptr);
    } else if (k == SDLK_ESCAPE) {
        if (tr.input[0]) tr.input[0] = 0;
        else kd_talk_panel_say(app, "bye", nullptr);
    }
    // Every other key is swallowed: letters arrive as text.
    return true;
}

}  // namespace

const PanelDef kd_panel_talk = {"Talk", talk_open, talk_draw, talk_input, talk_close, false};

void kd_talk_panel_say(App *app, const char *word, const char *shown) {
    Game *g = app ? app->game : nullptr;
    if (!g || !g->talk.active || !word) return;
    if (!tr.live || tr.npc != g->talk.npc) start_over(g);
    push(FROM_PLAYER, 0, shown && shown[0] ? shown : word);
    uint32_t total = g->log_total;
    kd_talk_say(g, word);
    push(FROM_PARTNER, 0, g->talk.reply);
    push_log_since(g, total);
    tr.scroll = 0;
}

void kd_panel_talk_update(App *app) {
    Game *g = app ? app->game : nullptr;
    bool active = g && g->talk.active;
    int open = kd_ui_screen();
    if (active && open != KD_PANEL_TALK && open != KD_PANEL_BARTER) kd_ui_open(KD_PANEL_TALK);
    else if (!active && open == KD_PANEL_TALK) kd_ui_close();
    if (!active) tr.live = false;
}

// The words every talk has, "join" where the person answers it, then every
// coloured word this person has said, in the order they first said it: a new
// word goes at the end, so the chip under the pointer stays put.
int kd_talk_chip_list(Game *g, TalkChip *out, int max) {
    if (!g || !g->talk.active || !out) return 0;
    int n = 0;
    auto add = [&](const char *label, const char *key) {
        if (n >= max) return;
        for (int i = 0; i < n; i++)
            if (kd_str_ieq(out[i].key, key, 0) == 0) return;
        out[n++] = {label, key};
    };
    for (const char *w : {"name", "job", "news"}) add(w, w);
    if (kd_talk_find(g, "join")) add("join", "join");
    add("bye", "bye");
    const TalkState *t = &g->talk;
    const Entity *partner = kd_entity_get(g, t->npc);
    if (partner && partner->kind == KD_ENT_PERSON && partner->npc < KD_HEARD_PEOPLE) {
        const HeardWords *hw = &g->heard[partner->npc];
        for (int i = 0; i < hw->count && i < KD_HEARD_WORDS_MAX; i++) add(hw->words[i].label, hw->words[i].key);
    }
    for (int i = 0; i < t->word_count; i++) add(t->words[i].label, t->words[i].key);
    return n;
}

void kd_talk_words_draw(App *app, KdRect r) {
    Game *g = app ? app->game : nullptr;
    UiState *ui = kd_ui_mut();
    bool blocked = ui->pointer_blocked;
    ui->pointer_blocked = false;
    kd_text_draw(1, 14, r.x + 12, r.y + 6, KD_COL_ACCENT, "Ask about");
    if (!g || !g->talk.active) {
        ui->pointer_blocked = blocked;
        return;
    }
    TalkChip list[KD_TALK_CHIPS_MAX];
    int n = kd_talk_chip_list(g, list, KD_TALK_CHIPS_MAX);
    const TalkState *t = &g->talk;
    const float h = 24, pad = 6;
    float x = r.x + 10, y = r.y + 28, bottom = r.y + r.h - 24;
    const char *asked = nullptr, *shown = nullptr;
    for (int i = 0; i < n; i++) {
        float w = kd_text_measure(1, 12, list[i].label) + 18;
        if (w > r.w - 20) w = r.w - 20;
        if (x + w > r.x + r.w - 10) {
            x = r.x + 10;
            y += h + 4;
        }
        if (y + h > bottom) break;
        KdRect b = {x, y, w, h};
        if (t->closing) {
            kd_round_rect(b, 8, kd_col_alpha(KD_COL_BORDER, 110));
            kd_text_centred(1, 12, b, KD_COL_TEXT_DIM, list[i].label);
        } else if (kd_text_button(b, list[i].label, nullptr, kd_pad_last_used() && i == kd_pad_talk_choice(), 0)) {
            asked = list[i].key;
            shown = list[i].label;
        }
        x += w + pad;
    }
    kd_text_draw_fit(0, 12, r.x + 12, r.y + r.h - 20, r.w - 24, KD_COL_TEXT_DIM,
                     t->closing ? "The talk is over." : "Click a coloured word to ask about it.");
    ui->pointer_blocked = blocked;
    if (asked) {
        char key[24], label[24];
        kd_str_copy(key, asked, sizeof key);
        kd_str_copy(label, shown, sizeof label);
        kd_talk_panel_say(app, key, label);
    }
}
