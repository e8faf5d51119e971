// The window, the renderer and the fixed 1280 x 720 canvas every picture is
// laid out on; the drawing primitives the presentation shares; the frame loop
// that turns the system's events into the game's own input records.
//
// Everything is drawn in canvas units and mapped to output pixels here, by one
// uniform scale and a centring offset, so the canvas keeps its shape in any
// window and the bars around it stay black.
#pragma once
#include <cstddef>
#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct App;

constexpr int KD_CANVAS_W = 1280;
constexpr int KD_CANVAS_H = 720;

// A rectangle in canvas units.
struct KdRect {
    float x, y, w, h;
};

// What the shell asks of the window.
struct VideoSettings {
    bool hidden;       // headless runs: never shown
    bool fullscreen;   // start in full screen instead of a maximised window
    bool interactive;  // a player is at the screen (cursors, input)
    bool software;     // skip the best renderer and take the software one
    bool no_fonts;     // draw every text with the built-in bitmap font
};

// The game's own input record, one per system event that matters.
enum {
    KD_IN_KEY = 0,
    KD_IN_TEXT = 1,
    KD_IN_PRESS = 2,
    KD_IN_RELEASE = 3,
    KD_IN_MOVE = 4,
    KD_IN_WHEEL = 5,
};
enum { KD_IN_TEXT_MAX = 32 };

struct InputEvent {
    uint8_t kind;
    uint32_t key;     // SDL key code (key press)
    uint16_t mod;     // SDL modifier bits (key press)
    bool repeat;      // an auto-repeated key press
    float x, y;       // pointer in canvas units (pointer events)
    uint8_t button;   // SDL mouse button number (press, release)
    float wheel;      // vertical wheel amount
    char text[KD_IN_TEXT_MAX];  // typed UTF-8, at most 31 bytes
};

// The three system cursors the game uses.
enum { KD_CURSOR_ARROW = 0, KD_CURSOR_HAND = 1, KD_CURSOR_CROSS = 2, KD_CURSOR_COUNT = 3 };

// Start and stop.
bool kd_video_start(const VideoSettings *s);
void kd_video_stop(void);
SDL_Window *kd_video_window(void);
SDL_Renderer *kd_video_renderer(void);

// Frames.
void kd_frame_begin(void);
bool kd_frame_begin_offscreen(int w, int h);
void kd_frame_present(void);
bool kd_save_bmp(const char *path);

// Canvas services.
void kd_clip(const KdRect *r);
void kd_window_to_canvas(float wx, float wy, float *cx, float *cy);
void kd_canvas_to_window(float cx, float cy, float *wx, float *wy);
float kd_scale(void);
uint32_t kd_scale_generation(void);
// Output pixels of the canvas's top-left corner.
float kd_offset_x(void);
float kd_offset_y(void);
bool kd_fullscreen(void);
void kd_toggle_fullscreen(void);
SDL_Texture *kd_texture_from_rgba(const uint8_t *pixels, int w, int h, bool smooth);

// Files read from outside (painted art, fonts): what became of a read.
enum { KD_FILE_OK = 0, KD_FILE_MISSING = 1, KD_FILE_NOT_REGULAR = 2, KD_FILE_TOO_LARGE = 3, KD_FILE_UNREADABLE = 4 };
// Reads a whole regular file of at most max bytes. The size and the kind of
// file are checked first, so a giant, a folder or a pipe is refused before a
// byte is read or a byte of memory is taken. Returns the bytes (SDL_free them;
// a zero byte follows them) and their count, or null with *why set.
void *kd_file_load(const char *path, size_t max, size_t *len, int *why);

// Fits the canvas into an output of w x h pixels (the frame starts do this);
// bumps the scale generation when the scale really changed.
void kd_canvas_fit(int out_w, int out_h);
// The pixel rectangle a canvas rectangle snaps to.
void kd_rect_pixels(const KdRect *r, int *x0, int *y0, int *x1, int *y1);

// Primitives (canvas units, colours 0xAABBGGRR; alpha 0 draws nothing).
void kd_fill_rect(KdRect r, uint32_t colour);
void kd_round_rect(KdRect r, float radius, uint32_t colour);
void kd_round_frame(KdRect r, float radius, float thickness, uint32_t colour);
void kd_gradient_rect(KdRect r, uint32_t top, uint32_t bottom);
void kd_disc(float x, float y, float radius, uint32_t colour);
void kd_draw_texture(SDL_Texture *t, const KdRect *src, KdRect dst, uint32_t colour, bool mirrored);

// Cursors: every frame starts with the arrow; drawing code asks for another.
void kd_cursor_want(int which);
void kd_cursor_apply(void);
void kd_cursors_free(void);

// Frame loop.
// Turns one system event into an InputEvent; false when nothing is passed on
// (window closed, Alt+Return, events the game ignores).
bool kd_event_convert(App *app, const SDL_Event *ev, InputEvent *out);
// Copies typed text, at most 31 bytes, never cutting a character in two.
void kd_input_text_copy(char *dst, const char *src);
// One pass of game-side work and drawing, shared by play and the screen shot:
// the UI's per-frame step and the game's presentation events...
void kd_app_update(App *app);
// ...and the frame's picture (the frame must have begun).
void kd_app_draw(App *app);
// The shortest pass of the frame loop in nanoseconds: never under 6 ms, and
// one refresh of the display (refresh_hz; 60 a second when it is unknown)
// unless presenting waits for the display itself (vsync).
uint64_t kd_frame_min_ns(bool vsync, float refresh_hz);
// Interactive play until the quit flag is set; returns 0.
int kd_app_run(App *app);
