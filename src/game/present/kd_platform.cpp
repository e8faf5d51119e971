// The window and renderer, the letterboxed canvas, the shared primitives, the
// disc texture, cursors, event conversion and the interactive frame loop.
#include "kd_platform.h"
#include "kd_pad.h"
#include "kd_text.h"
#include "kd_ui.h"
#include "kd_view.h"
#include "kd_sound.h"
#include "present/kd_app_record.h"
#include "core/kd_game.h"
#include <SDL3/SDL.h>
#include <cmath>
#include <cstring>

namespace {

// The one video state of the program: the window and renderer, the canvas's scale and letterbox
// offsets in output pixels, a generation that changes whenever the scale does, the reusable
// off-screen target, the disc texture for round shapes, and the cursor wanted this frame against
// the one last set.
struct VideoState {
    SDL_Window *window;
    SDL_Renderer *renderer;
    float scale;
    float ox, oy;
    float density;  // output pixels per window unit, for pointer positions
    bool fullscreen;
    bool interactive;
    // Raised on every real scale change and on every start, so anything cached at one scale can
    // tell it is stale.
    uint32_t scale_gen;
    SDL_Texture *target;
    int target_w, target_h;
    SDL_Texture *disc;
    SDL_Cursor *cursors[KD_CURSOR_COUNT];
    int cursor_want;
    int cursor_set;  // -1: none set yet
    bool vsync;      // presenting waits for the display's refresh
};

// Scale and density start at 1, so conversions made before the first frame do not divide by zero.
VideoState video = {nullptr, nullptr, 1, 0, 0, 1, false, false, 0, nullptr, 0, 0, nullptr, {}, 0, -1, false};

enum { DISC_SIZE = 128 };

// Colours are packed with red in the low byte and alpha in the top byte; fcolour and tint unpack
// them in the same order.
void set_colour(uint32_t c) {
    SDL_SetRenderDrawColor(video.renderer, c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, c >> 24);
}

SDL_FColor fcolour(uint32_t c) {
    return SDL_FColor{(c & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, ((c >> 16) & 0xff) / 255.0f, (c >> 24) / 255.0f};
}

void tint(SDL_Texture *t, uint32_t c) {
    SDL_SetTextureColorMod(t, c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
    SDL_SetTextureAlphaMod(t, c >> 24);
}

// Anti-aliased discs and round corners: white, alpha falling off over the
// last pixel of a radius-64 circle.
bool make_disc(void) {
    // Static, so the 64 KB of pixels does not sit on the stack.
    static uint8_t px[DISC_SIZE * DISC_SIZE * 4];
    for (int j = 0; j < DISC_SIZE; j++)
        for (int i = 0; i < DISC_SIZE; i++) {
            float dx = i + 0.5f - 64, dy = j + 0.5f - 64;
            // The value is 1 inside the circle and 0 outside, with a linear ramp across the one
            // pixel where the edge passes: a pixel centre 63.5 from the middle gets alpha 128.
            float a = 64 - std::sqrt(dx * dx + dy * dy);
            a = a < 0 ? 0 : a > 1 ? 1 : a;
            uint8_t *p = px + (j * DISC_SIZE + i) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = (uint8_t)std::lround(a * 255);
        }
    // Smooth filtering, because the disc is drawn scaled and in quarters.
    video.disc = kd_texture_from_rgba(px, DISC_SIZE, DISC_SIZE, true);
    return video.disc != nullptr;
}

// Shared start of a frame on either target. It fits the canvas, lifts any clip so the clear
// reaches the letterbox bars, clears to opaque black, and clips to the canvas. It also resets the
// cursor to the arrow, so only draws this frame that ask for another cursor change it.
void begin_common(int out_w, int out_h) {
    kd_canvas_fit(out_w, out_h);
    SDL_SetRenderClipRect(video.renderer, nullptr);
    SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
    SDL_RenderClear(video.renderer);
    kd_clip(nullptr);
    video.cursor_want = KD_CURSOR_ARROW;
}

const float pi = 3.14159265358979f;

}  // namespace

bool kd_video_start(const VideoSettings *s) {
    // Stops any earlier video first, so a second start replaces the first.
    kd_video_stop();
    SDL_WindowFlags flags = SDL_WINDOW_HIGH_PIXEL_DENSITY | SDL_WINDOW_RESIZABLE;
    // Hidden wins over full screen; otherwise the window opens maximized.
    if (s->hidden) flags |= SDL_WINDOW_HIDDEN;
    else if (s->fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    else flags |= SDL_WINDOW_MAXIMIZED;
    video.fullscreen = !s->hidden && s->fullscreen;
    video.interactive = s->interactive;
    video.window = SDL_CreateWindow("Ettermark Deep", KD_CANVAS_W, KD_CANVAS_H, flags);
    if (!video.window) return false;
    SDL_SetWindowMinimumSize(video.window, 640, 360);
    // A software request skips the default renderer, and if the default cannot be made, software
    // is tried too.
    if (!s->software) video.renderer = SDL_CreateRenderer(video.window, nullptr);
    if (!video.renderer) video.renderer = SDL_CreateRenderer(video.window, "software");
    if (!video.renderer) {
        kd_video_stop();
        return false;
    }
    // Some renderers (the software one among them) accept the request and
    // still never wait: only a renderer that reports vsync on is trusted with
    // the frame loop's pace.
    int vsync = 0;
    // Vsync counts as on only when setting it succeeds and reading it back gives a non-zero
    // interval.
    video.vsync = SDL_SetRenderVSync(video.renderer, 1) && SDL_GetRenderVSync(video.renderer, &vsync) && vsync != 0;
    SDL_SetRenderDrawBlendMode(video.renderer, SDL_BLENDMODE_BLEND);
    // Round rectangles and discs are drawn with the disc texture, so without it the start fails
    // and what was made so far is undone.
    if (!make_disc()) {
        kd_video_stop();
        return false;
    }
    // Scale 1 at offset 0: a change from whatever came before, so caches start afresh.
    video.scale = 1;
    video.ox = video.oy = 0;
    video.density = 1;
    video.scale_gen++;
    // Without fonts the built-in bitmap text is used; that never stops the start.
    kd_text_start(s->no_fonts);
    return true;
}

// Text is stopped while the renderer still exists; textures go before the renderer, and the
// renderer before its window.
void kd_video_stop(void) {
    kd_text_stop();
    if (video.target) SDL_DestroyTexture(video.target);
    if (video.disc) SDL_DestroyTexture(video.disc);
    if (video.renderer) SDL_DestroyRenderer(video.renderer);
    if (video.window) SDL_DestroyWindow(video.window);
    kd_cursors_free();
    uint32_t gen = video.scale_gen;
    video = VideoState{nullptr, nullptr, 1, 0, 0, 1, false, false, 0, nullptr, 0, 0, nullptr, {}, 0, -1, false};
    // The generation keeps counting so a restarted video is never mistaken for the old one.
    video.scale_gen = gen;
}

SDL_Window *kd_video_window(void) { return video.window; }
SDL_Renderer *kd_video_renderer(void) { return video.renderer; }

void kd_canvas_fit(int out_w, int out_h) {
    // The largest scale at which the whole canvas fits; what is left on the other axis becomes
    // centred black bars. An output twice the canvas's width and 1.875 times its height scales by
    // 1.875 and is centred sideways.
    float s = std::fmin((float)out_w / KD_CANVAS_W, (float)out_h / KD_CANVAS_H);
    // Also catches NaN and a zero-sized output, so the scale never reaches zero.
    if (!(s >= 0.05f)) s = 0.05f;
    // A change larger than the tolerance starts a new generation and calls kd_text_flush, so text
    // made at the old scale is not reused.
    if (std::fabs(s - video.scale) > 0.0005f) {
        video.scale_gen++;
        kd_text_flush();
    }
    video.scale = s;
    // The offsets are floored to whole pixels, so the canvas edges fall on pixel boundaries.
    video.ox = std::floor((out_w - s * KD_CANVAS_W) / 2);
    video.oy = std::floor((out_h - s * KD_CANVAS_H) / 2);
}

void kd_frame_begin(void) {
    if (!video.renderer) return;
    SDL_SetRenderTarget(video.renderer, nullptr);
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRenderOutputSize(video.renderer, &ow, &oh);
    SDL_GetWindowSize(video.window, &ww, &wh);
    // Output pixels per window unit: 2 on a display that gives 2560 pixels to a 1280-unit window.
    // Mouse positions arrive in window units.
    video.density = ww > 0 ? (float)ow / (float)ww : 1.0f;
    begin_common(ow, oh);
}

bool kd_frame_begin_offscreen(int w, int h) {
    if (!video.renderer || w <= 0 || h <= 0) return false;
    // The target is kept between frames and made again only when the size changes.
    if (video.target && (video.target_w != w || video.target_h != h)) {
        SDL_DestroyTexture(video.target);
        video.target = nullptr;
    }
    if (!video.target) {
        video.target = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!video.target) return false;
        video.target_w = w;
        video.target_h = h;
    }
    if (!SDL_SetRenderTarget(video.renderer, video.target)) return false;
    // Off screen, the image is the window: pointer positions are its pixels.
    video.density = 1;
    begin_common(w, h);
    return true;
}

void kd_frame_present(void) {
    if (video.renderer) SDL_RenderPresent(video.renderer);
}

// Reads the frame from the current render target, writes it as a 24-bit BMP, and then always
// returns drawing to the window. A null path does only that return and reports success.
bool kd_save_bmp(const char *path) {
    if (!video.renderer) return false;
    SDL_SetRenderClipRect(video.renderer, nullptr);
    bool ok = true;
    if (path) {
        SDL_Surface *shot = SDL_RenderReadPixels(video.renderer, nullptr);
        SDL_Surface *bgr = shot ? SDL_ConvertSurface(shot, SDL_PIXELFORMAT_BGR24) : nullptr;
        // ok is false when the read, the conversion or the save fails.
        ok = bgr && SDL_SaveBMP(bgr, path);
        SDL_DestroySurface(bgr);
        SDL_DestroySurface(shot);
    }
    SDL_SetRenderTarget(video.renderer, nullptr);
    return ok;
}

// Each edge is rounded to a pixel on its own, rather than the width, so rectangles that share an
// edge on the canvas share it on screen, with no gap or overlap. At scale 1.5 with no offset, a
// rectangle from 1 to 2 covers pixels 2 to 3.
void kd_rect_pixels(const KdRect *r, int *x0, int *y0, int *x1, int *y1) {
    float s = video.scale;
    *x0 = (int)std::floor(r->x * s + video.ox + 0.5f);
    *y0 = (int)std::floor(r->y * s + video.oy + 0.5f);
    *x1 = (int)std::floor((r->x + r->w) * s + video.ox + 0.5f);
    *y1 = (int)std::floor((r->y + r->h) * s + video.oy + 0.5f);
}

void kd_clip(const KdRect *r) {
    if (!video.renderer) return;
    KdRect whole = {0, 0, KD_CANVAS_W, KD_CANVAS_H};
    int x0, y0, x1, y1;
    // Null clips to the whole canvas, which keeps drawing out of the letterbox bars.
    kd_rect_pixels(r ? r : &whole, &x0, &y0, &x1, &y1);
    // An inverted rectangle becomes an empty clip rather than a negative size.
    SDL_Rect clip = {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
    SDL_SetRenderClipRect(video.renderer, &clip);
}

// Window units become output pixels by the density, then the offset and scale are undone: with
// density 2, scale 2 and no offset, window point 100 is canvas 100.
void kd_window_to_canvas(float wx, float wy, float *cx, float *cy) {
    *cx = (video.density * wx - video.ox) / video.scale;
    *cy = (video.density * wy - video.oy) / video.scale;
}

void kd_canvas_to_window(float cx, float cy, float *wx, float *wy) {
    // The inverse of kd_window_to_canvas; a zero density is taken as 1.
    float d = video.density > 0 ? video.density : 1;
    *wx = (cx * video.scale + video.ox) / d;
    *wy = (cy * video.scale + video.oy) / d;
}

float kd_scale(void) { return video.scale; }
uint32_t kd_scale_generation(void) { return video.scale_gen; }
float kd_offset_x(void) { return video.ox; }
float kd_offset_y(void) { return video.oy; }
bool kd_fullscreen(void) { return video.fullscreen; }

void kd_toggle_fullscreen(void) {
    if (!video.window) return;
    video.fullscreen = !video.fullscreen;
    SDL_SetWindowFullscreen(video.window, video.fullscreen);
}

SDL_Texture *kd_texture_from_rgba(const uint8_t *pixels, int w, int h, bool smooth) {
    if (!video.renderer || !pixels || w <= 0 || h <= 0) return nullptr;
    // A static texture of four bytes a pixel, with rows packed at a pitch of w times 4. smooth
    // picks linear filtering; otherwise nearest is used.
    SDL_Texture *t = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, pixels, w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, smooth ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_NEAREST);
    return t;
}

// Primitives.

void kd_fill_rect(KdRect r, uint32_t colour) {
    // A fully transparent colour draws nothing, as it does in the primitives below.
    if (!video.renderer || (colour >> 24) == 0) return;
    int x0, y0, x1, y1;
    kd_rect_pixels(&r, &x0, &y0, &x1, &y1);
    // A rectangle that rounds to no pixels is skipped.
    if (x1 <= x0 || y1 <= y0) return;
    set_colour(colour);
    SDL_FRect f = {(float)x0, (float)y0, (float)(x1 - x0), (float)(y1 - y0)};
    SDL_RenderFillRect(video.renderer, &f);
}

void kd_round_rect(KdRect r, float radius, uint32_t colour) {
    if (!video.renderer || (colour >> 24) == 0) return;
    int x0, y0, x1, y1;
    kd_rect_pixels(&r, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    // Small squares (badges, dots) keep their radius; everything else gets
    // the same slight rounding.
    bool small_square = r.w == r.h && r.w <= 16;
    if (!(radius <= 2 || small_square)) radius = 2;
    // The corner size in pixels, at most half the width and half the height. Below one pixel, a
    // plain rectangle is drawn.
    int c = (int)std::floor(radius * video.scale + 0.5f);
    if (c > w / 2) c = w / 2;
    if (c > h / 2) c = h / 2;
    set_colour(colour);
    if (c < 1) {
        SDL_FRect f = {(float)x0, (float)y0, (float)w, (float)h};
        SDL_RenderFillRect(video.renderer, &f);
        return;
    }
    // A middle band of full height and two side bands between the corners leave the four c by c
    // corners empty for the disc.
    SDL_FRect bands[3] = {
        {(float)(x0 + c), (float)y0, (float)(w - 2 * c), (float)h},
        {(float)x0, (float)(y0 + c), (float)c, (float)(h - 2 * c)},
        {(float)(x1 - c), (float)(y0 + c), (float)c, (float)(h - 2 * c)},
    };
    for (const SDL_FRect &b : bands)
        if (b.w > 0 && b.h > 0) SDL_RenderFillRect(video.renderer, &b);
    // Each quarter of the disc texture goes into the matching corner with its curve facing
    // outwards, tinted with the colour.
    tint(video.disc, colour);
    const float q = DISC_SIZE / 2;
    const SDL_FRect src[4] = {{0, 0, q, q}, {q, 0, q, q}, {0, q, q, q}, {q, q, q, q}};
    const SDL_FRect dst[4] = {{(float)x0, (float)y0, (float)c, (float)c},
                              {(float)(x1 - c), (float)y0, (float)c, (float)c},
                              {(float)x0, (float)(y1 - c), (float)c, (float)c},
                              {(float)(x1 - c), (float)(y1 - c), (float)c, (float)c}};
    for (int i = 0; i < 4; i++) SDL_RenderTexture(video.renderer, video.disc, &src[i], &dst[i]);
}

// Draws the outline as one ring of triangles. Each of the four corners is sampled at 7 angles,
// with an outer point on radius R and an inner one lw closer, for 56 vertices.
void kd_round_frame(KdRect r, float radius, float thickness, uint32_t colour) {
    if (!video.renderer || (colour >> 24) == 0) return;
    int x0, y0, x1, y1;
    kd_rect_pixels(&r, &x0, &y0, &x1, &y1);
    float w = (float)(x1 - x0), h = (float)(y1 - y0);
    if (w <= 0 || h <= 0) return;
    float s = video.scale;
    // At least one pixel thick at any scale.
    float lw = std::fmax(1.0f, thickness * s);
    // Corner radius in pixels: at most 2 canvas units and at most half of either side, but never
    // less than the line width, so the inner radius stays non-negative.
    float R = std::fmax(lw, std::fmin(std::fmin(w / 2, h / 2), std::fmin(2.0f, radius) * s));
    // Corner centres, clockwise from the lower right (angles grow downwards).
    const float cx[4] = {x1 - R, x0 + R, x0 + R, x1 - R};
    const float cy[4] = {y1 - R, y1 - R, y0 + R, y0 + R};
    SDL_Vertex v[56];
    SDL_FColor fc = fcolour(colour);
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < 7; j++) {
            // Corner k spans quarter turns k to k+1, so corner 0 runs from pointing right to
            // pointing down. The last sample of one corner and the first of the next share an
            // angle, so the straight sides join them.
            float a = ((float)j / 6 + (float)k) * pi / 2;
            float ca = std::cos(a), sa = std::sin(a);
            int i = (k * 7 + j) * 2;
            v[i] = SDL_Vertex{{cx[k] + R * ca, cy[k] + R * sa}, fc, {0, 0}};
            v[i + 1] = SDL_Vertex{{cx[k] + (R - lw) * ca, cy[k] + (R - lw) * sa}, fc, {0, 0}};
        }
    int idx[168];
    // 28 quads joined around the ring, each split into two triangles; the modulo joins the last
    // sample back to the first and closes the outline.
    for (int p = 0; p < 28; p++) {
        int o0 = p * 2, i0 = p * 2 + 1, o1 = ((p + 1) % 28) * 2, i1 = o1 + 1;
        int *t = idx + p * 6;
        t[0] = o0, t[1] = i0, t[2] = o1;
        t[3] = i0, t[4] = i1, t[5] = o1;
    }
    SDL_RenderGeometry(video.renderer, nullptr, v, 56, idx, 168);
}

void kd_gradient_rect(KdRect r, uint32_t top, uint32_t bottom) {
    if (!video.renderer || ((top >> 24) == 0 && (bottom >> 24) == 0)) return;
    int x0, y0, x1, y1;
    kd_rect_pixels(&r, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return;
    SDL_FColor t = fcolour(top), b = fcolour(bottom);
    // The top corners take the top colour and the bottom ones the bottom colour, so the two
    // triangles blend vertically.
    SDL_Vertex v[4] = {{{(float)x0, (float)y0}, t, {0, 0}},
                       {{(float)x1, (float)y0}, t, {0, 0}},
                       {{(float)x1, (float)y1}, b, {0, 0}},
                       {{(float)x0, (float)y1}, b, {0, 0}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(video.renderer, nullptr, v, 4, idx, 6);
}

void kd_disc(float x, float y, float radius, uint32_t colour) {
    if (!video.renderer || !video.disc || (colour >> 24) == 0 || !(radius > 0)) return;
    float s = video.scale;
    // Unlike rectangles, the disc is placed at fractional pixels and stretched from the texture to
    // twice the radius across.
    SDL_FRect dst = {(x - radius) * s + video.ox, (y - radius) * s + video.oy, 2 * radius * s, 2 * radius * s};
    tint(video.disc, colour);
    SDL_RenderTexture(video.renderer, video.disc, nullptr, &dst);
}

void kd_draw_texture(SDL_Texture *t, const KdRect *src, KdRect dst, uint32_t colour, bool mirrored) {
    if (!video.renderer || !t || (colour >> 24) == 0) return;
    int x0, y0, x1, y1;
    kd_rect_pixels(&dst, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return;
    SDL_FRect d = {(float)x0, (float)y0, (float)(x1 - x0), (float)(y1 - y0)};
    SDL_FRect sr;
    // The source rectangle is in texture pixels, not canvas units; null takes the whole texture.
    if (src) sr = SDL_FRect{src->x, src->y, src->w, src->h};
    tint(t, colour);
    // Mirroring is a zero-degree rotation with a horizontal flip.
    if (mirrored) SDL_RenderTextureRotated(video.renderer, t, src ? &sr : nullptr, &d, 0, nullptr, SDL_FLIP_HORIZONTAL);
    else SDL_RenderTexture(video.renderer, t, src ? &sr : nullptr, &d);
}

// Cursors.

void kd_cursor_want(int which) {
    // An out-of-range value is ignored, so an earlier want this frame stays.
    if (which >= 0 && which < KD_CURSOR_COUNT) video.cursor_want = which;
}

void kd_cursor_apply(void) {
    if (!video.interactive || !video.window) return;
    int want = video.cursor_want;
    // Nothing happens when the wanted cursor is already set; begin_common resets the want each
    // frame.
    if (want == video.cursor_set) return;
    // Indexed by the KD_CURSOR_ value, so its order must follow that enumeration.
    static const SDL_SystemCursor system_ids[KD_CURSOR_COUNT] = {SDL_SYSTEM_CURSOR_DEFAULT, SDL_SYSTEM_CURSOR_POINTER,
                                                                 SDL_SYSTEM_CURSOR_CROSSHAIR};
    // System cursors are made on first use and kept until kd_cursors_free.
    if (!video.cursors[want]) video.cursors[want] = SDL_CreateSystemCursor(system_ids[want]);
    // A cursor that cannot be made or set leaves the previous one.
    if (video.cursors[want] && SDL_SetCursor(video.cursors[want])) video.cursor_set = want;
}

void kd_cursors_free(void) {
    for (SDL_Cursor *&c : video.cursors) {
        if (c) SDL_DestroyCursor(c);
        c = nullptr;
    }
    // -1 makes the next kd_cursor_apply set a cursor again.
    video.cursor_set = -1;
}

// Events and the frame loop.

void kd_input_text_copy(char *dst, const char *src) {
    // Copies at most KD_IN_TEXT_MAX-1 bytes and always ends the copy with a zero; a null source
    // gives an empty string.
    size_t n = 0;
    while (src && src[n] && n < KD_IN_TEXT_MAX - 1) n++;
    // Back off to the start of a character rather than keep half of one.
    if (src && src[n]) {
        size_t start = n;
        while (start > 0 && ((uint8_t)src[start] & 0xc0) == 0x80) start--;
        n = start;
    }
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
}

bool kd_event_convert(App *app, const SDL_Event *ev, InputEvent *out) {
    memset(out, 0, sizeof *out);
    switch (ev->type) {
    // Quit only sets the flag; no input event comes from it.
    case SDL_EVENT_QUIT:
        if (app) app->quit = true;
        return false;
    case SDL_EVENT_KEY_DOWN:
        // Alt with Return switches full screen and is not passed on.
        if (ev->key.key == SDLK_RETURN && (ev->key.mod & SDL_KMOD_ALT)) {
            kd_toggle_fullscreen();
            return false;
        }
        out->kind = KD_IN_KEY;
        out->key = ev->key.key;
        out->mod = ev->key.mod;
        out->repeat = ev->key.repeat;
        return true;
    case SDL_EVENT_TEXT_INPUT:
        out->kind = KD_IN_TEXT;
        kd_input_text_copy(out->text, ev->text.text);
        return true;
    case SDL_EVENT_MOUSE_MOTION:
        out->kind = KD_IN_MOVE;
        kd_window_to_canvas(ev->motion.x, ev->motion.y, &out->x, &out->y);
        return true;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
        out->kind = ev->type == SDL_EVENT_MOUSE_BUTTON_DOWN ? KD_IN_PRESS : KD_IN_RELEASE;
        out->button = ev->button.button;
        kd_window_to_canvas(ev->button.x, ev->button.y, &out->x, &out->y);
        return true;
    case SDL_EVENT_MOUSE_WHEEL:
        out->kind = KD_IN_WHEEL;
        out->wheel = ev->wheel.y;
        kd_window_to_canvas(ev->wheel.mouse_x, ev->wheel.mouse_y, &out->x, &out->y);
        return true;
    default: return false;
    }
}

void kd_app_update(App *app) {
    // The UI goes first, then the pad's pacing of held directions, then this frame's game events.
    kd_ui_update(app);
    kd_pad_update(app);
    // The game's presentation events of this frame go to the view and the mixer.
    GameEvent events[KD_MAX_EVENTS];
    int n = app->game ? kd_events_take(app->game, events, KD_MAX_EVENTS) : 0;
    if (n > 0) kd_view_events(events, n, app->clock_ms);
    // An event whose sound is zero plays nothing.
    for (int i = 0; i < n; i++)
        if (events[i].sound) kd_sound_play(events[i].sound);
}

void kd_app_draw(App *app) {
    kd_ui_draw(app);
    // Comes after drawing, because draw calls ask for the cursor they want.
    kd_cursor_apply();
}

uint64_t kd_frame_min_ns(bool vsync, float refresh_hz) {
    const uint64_t floor_ns = 6000000;
    // A display that reports no rate, or a rate no screen has, counts as 60.
    if (!(refresh_hz >= 20 && refresh_hz <= 500)) refresh_hz = 60;
    uint64_t refresh_ns = (uint64_t)(1e9 / refresh_hz);
    // A present that waits for the display always takes a whole refresh, so
    // nine tenths of one never holds it back; it only catches a renderer
    // that says it waits and does not.
    uint64_t pace_ns = vsync ? refresh_ns * 9 / 10 : refresh_ns;
    // At 60 Hz that is about 15 ms with vsync and 16.7 ms without; at 500 Hz both fall to the 6 ms
    // floor.
    return pace_ns > floor_ns ? pace_ns : floor_ns;
}

namespace {

// The refresh rate of the display the window is on (0 when unknown).
float window_refresh_hz(void) {
    // Zero when there is no window, display or current mode, which kd_frame_min_ns turns into 60
    // Hz.
    SDL_DisplayID d = video.window ? SDL_GetDisplayForWindow(video.window) : 0;
    const SDL_DisplayMode *mode = d ? SDL_GetCurrentDisplayMode(d) : nullptr;
    return mode ? mode->refresh_rate : 0;
}

}  // namespace

int kd_app_run(App *app) {
    while (!app->quit) {
        uint64_t start_ns = SDL_GetTicksNS();
        uint64_t now = SDL_GetTicks();
        // The low 32 bits of SDL's millisecond clock, set before the events, so input, update and
        // drawing in this pass all see one time.
        app->clock_ms = (uint32_t)now;
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            InputEvent in;
            // The pad takes its own events first; every other event is converted and handed to the
            // UI.
            if (kd_pad_event(app, &ev)) continue;
            if (kd_event_convert(app, &ev, &in)) kd_ui_input(app, &in);
        }
        // A quit seen in this pass's events ends the loop before another frame is drawn.
        if (app->quit) break;
        // A minimized window draws nothing and rests 50 ms, but events are still read on each
        // pass.
        if (SDL_GetWindowFlags(video.window) & SDL_WINDOW_MINIMIZED) {
            SDL_Delay(50);
            continue;
        }
        kd_app_update(app);
        kd_frame_begin();
        kd_app_draw(app);
        kd_frame_present();
        // A window that only waits for the player is drawn once a refresh
        // of the display, not as often as the machine allows.
        uint64_t elapsed_ns = SDL_GetTicksNS() - start_ns;
        uint64_t min_ns = kd_frame_min_ns(video.vsync, window_refresh_hz());
        if (elapsed_ns < min_ns) SDL_DelayNS(min_ns - elapsed_ns);
    }
    return 0;
}

void *kd_file_load(const char *path, size_t max, size_t *len, int *why) {
    // Lets why be null. It is written at each step, so on failure it names the step that stopped
    // the load.
    int dummy;
    if (!why) why = &dummy;
    if (len) *len = 0;
    *why = KD_FILE_MISSING;
    SDL_PathInfo info;
    if (!path || !SDL_GetPathInfo(path, &info)) return nullptr;
    // Only a plain file: a folder cannot be read and a pipe or a device could
    // block the start-up forever or never end.
    *why = KD_FILE_NOT_REGULAR;
    if (info.type != SDL_PATHTYPE_FILE) return nullptr;
    *why = KD_FILE_TOO_LARGE;
    // The size from the path check is the first refusal, so no memory is taken for a file over
    // max.
    if (info.size > (Uint64)max) return nullptr;
    *why = KD_FILE_UNREADABLE;
    SDL_IOStream *io = SDL_IOFromFile(path, "rb");
    if (!io) return nullptr;
    // The file may have changed since it was measured: its open size decides.
    Sint64 size = SDL_GetIOSize(io);
    if (size < 0 || (Uint64)size > (Uint64)max) {
        // A size the stream cannot tell leaves the reason as unreadable.
        if (size > 0) *why = KD_FILE_TOO_LARGE;
        SDL_CloseIO(io);
        return nullptr;
    }
    // One byte more for a zero after the data, so a text file can be read as a C string; the
    // caller frees the block with SDL_free.
    uint8_t *bytes = (uint8_t *)SDL_malloc((size_t)size + 1);
    if (!bytes) {
        SDL_CloseIO(io);
        return nullptr;
    }
    size_t got = 0;
    while (got < (size_t)size) {
        size_t n = SDL_ReadIO(io, bytes + got, (size_t)size - got);
        // A read that returns nothing stops the loop; the data read so far is kept, and len
        // reports how much there is.
        if (n == 0) break;
        got += n;
    }
    SDL_CloseIO(io);
    bytes[got] = 0;
    if (len) *len = got;
    *why = KD_FILE_OK;
    return bytes;
}
