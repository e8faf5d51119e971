// The UI: which panel is open, the input state of the frame, and the order in
// which a frame is drawn. Every InputEvent of the frame loop (and every input
// the screen shot's script injects) arrives at kd_ui_input.
#pragma once
#include <cstdint>
#include "kd_platform.h"

struct App;

// The input state of one frame (pointer in canvas units).
struct UiInput {
    float px, py;
    bool moved;
    bool pressed[4];      // buttons 1 to 3 pressed this frame
    uint32_t last_left_ms;
    float last_left_x, last_left_y;
    bool double_click;
    float wheel;
};

struct UiState {
    int panel;            // the open panel id, 0 when none
    UiInput in;
    int cursor;           // the cursor asked for this frame
    char last_input[64];  // what reached the UI last, as words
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
// The id of the open panel or screen (0 none).
int kd_ui_screen(void);
const UiState *kd_ui_state(void);

// The background colour of the canvas.
enum : uint32_t { KD_COL_BACKGROUND = 0xff06080au };
