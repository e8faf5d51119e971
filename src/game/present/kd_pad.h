// The gamepad: SDL's gamepad API turned into the game's own commands. The
// d-pad and the left stick walk (with the pacing of held keys), the face
// buttons do the common verbs, the shoulders show another member, Start opens
// the menu and Back the map; in panels the d-pad moves the choice, A acts and
// B closes. Pads may come and go while the game runs.
#pragma once
#include <cstdint>

struct App;
union SDL_Event;

// The buttons the pad answers: SDL's gamepad buttons, and the two triggers
// read as buttons after them.
enum {
    KD_PAD_LEFT_TRIGGER = 64,
    KD_PAD_RIGHT_TRIGGER = 65,
};

// Opens SDL's gamepad subsystem; pads already plugged in arrive as events.
bool kd_pad_start(void);
// Closes every open pad and the subsystem.
void kd_pad_stop(void);
// One SDL event: pads plugged in and out, their buttons, triggers and left
// stick. True when the event was the pad's; a key or mouse press makes the
// keyboard the device last used again.
bool kd_pad_event(App *app, const SDL_Event *ev);
// Each frame: a held d-pad or stick walks one tile per 130 ms.
void kd_pad_update(App *app);
// A press and a release of a pad button (SDL_GamepadButton or KD_PAD_*).
void kd_pad_press(App *app, int button);
void kd_pad_release(App *app, int button);
// The left stick, x and y from -32768 to 32767.
void kd_pad_stick(App *app, int x, int y);

// Some pad is plugged in.
bool kd_pad_connected(void);
// The pad was used after the keyboard and the mouse.
bool kd_pad_last_used(void);
// The word the pad has chosen in the Talk panel (an index of kd_talk_chip_list).
int kd_pad_talk_choice(void);

// The pad's map for the Help panel.
struct PadHelpRow {
    const char *button;
    const char *meaning;
};
int kd_pad_help_rows(const PadHelpRow **rows);
// The hint card's text (1 to 3) with the pad's buttons, or null.
const char *kd_pad_hint_text(int number);
