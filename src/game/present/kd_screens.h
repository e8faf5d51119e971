// The screens that frame a journey (title, new hero, intro, defeat, ending)
// and the hint card of the first steps.
#pragma once
#include <cstddef>
#include <cstdint>

struct App;
struct Game;
struct PanelDef;

enum { KD_ENDING_PAGES = 24 };

extern const PanelDef kd_panel_title;
extern const PanelDef kd_panel_new_hero;
extern const PanelDef kd_panel_intro;
extern const PanelDef kd_panel_defeat;
extern const PanelDef kd_panel_ending;

// The story's telling of how the journey ended, written into out (empty when
// it has not ended): the story's epilogue; a test may hand over another
// (null restores the story's).
using KdEpilogueFn = void (*)(const Game *g, char *out, size_t size);
void kd_screens_set_epilogue(KdEpilogueFn fn);

// The title's valley at a moment of the clock (behind every full screen).
void kd_screens_backdrop(uint32_t clock_ms);
// Once a frame: the Ending when the journey has just ended, Defeat while it
// is over without one.
void kd_screens_update(App *app);
// A game was loaded or made: its hints start afresh, and an ending it
// already had is not shown again.
void kd_screens_game_replaced(App *app);
// The hint card over the world.
void kd_screens_hint_draw(App *app);
// The hint the game calls for now: 0 none, else 1 to 3.
int kd_hint_number(const Game *g);
// Adds typed text to a hero's name by the name's rules (letters, apostrophe,
// hyphen, a single space between words, at most 16); true when it changed.
bool kd_hero_name_type(char *name, int size, const char *text);
// Cuts an ending's text into pages at its line breaks, skipping empty lines:
// the number of pages (at most max) with their starts and lengths.
int kd_ending_cut(const char *text, int *start, int *len, int max);
