// Text in three faces (0 body, 1 interface labels, 2 display titles), drawn
// from system TrueType fonts rasterised glyph by glyph at the exact pixel size
// on screen, or with SDL's built-in 8 x 8 bitmap font when no font is found or
// --no-fonts is given. Sizes and positions are canvas units.
#pragma once
#include <cstddef>
#include <cstdint>
#include "kd_platform.h"

enum { KD_FACE_BODY = 0, KD_FACE_LABEL = 1, KD_FACE_TITLE = 2, KD_FACE_COUNT = 3 };

// Glyph cache limits.
enum { KD_GLYPH_SLOTS = 4096, KD_GLYPH_MAX = 3072, KD_ATLAS_SIZE = 1024 };
// A font file larger than this is not read (no face needs more).
enum { KD_FONT_FILE_MAX = 64 << 20 };

bool kd_text_start(bool no_fonts);
void kd_text_stop(void);
// True when system fonts are in use (the glyph atlas exists).
bool kd_text_system(void);

float kd_text_draw(int face, float size, float x, float y, uint32_t colour, const char *text);
float kd_text_draw_n(int face, float size, float x, float y, uint32_t colour, const char *text, int n);
float kd_text_measure(int face, float size, const char *text);
float kd_text_measure_n(int face, float size, const char *text, int n);
float kd_text_line_height(int face, float size);
void kd_text_centred(int face, float size, KdRect r, uint32_t colour, const char *text);
void kd_text_right(int face, float size, float right, float y, uint32_t colour, const char *text);
// Text cut to fit a width: the text itself when it fits, else the longest run
// of whole characters that fits with an ellipsis after it (nothing at all when
// not even the ellipsis fits). Writes it into out, always terminated, and
// returns its width.
float kd_text_fit(int face, float size, const char *text, float width, char *out, int out_size);
// A short label for a narrow place: the text when it fits, else its first
// word when that fits ("Main" for "Main hand"), else cut as kd_text_fit does.
float kd_text_fit_label(int face, float size, const char *text, float width, char *out, int out_size);
// Draws text cut to fit the width as kd_text_fit does; returns the width drawn.
float kd_text_draw_fit(int face, float size, float x, float y, float width, uint32_t colour, const char *text);
// Word-wrapped text; returns the height used. max_lines > 0 drops what would
// start a later line; a word wider than the width overflows.
float kd_text_wrapped(int face, float size, float x, float y, float width, uint32_t colour, const char *text,
                      bool draw, int max_lines);
// A watch on the words drawn: while one is set, every run of text drawn is
// handed to it with the rectangle it covers on the canvas (cut by the clip in
// force; runs that do not show at all are not handed on). Null stops it.
typedef void (*KdTextWatch)(void *user, KdRect covered, uint32_t colour, const char *text, int n);
void kd_text_watch(KdTextWatch fn, void *user);
// Empties the glyph cache (the window scale changed).
void kd_text_flush(void);

// Helpers with their own rules, shared with tests and benchmarks.
// Decodes one UTF-8 sequence at text[*pos] (before n) and moves *pos past it.
uint32_t kd_utf8_next(const char *text, int n, int *pos);
// The built-in font's cell in pixels for a size at a window scale, and the
// whole-pixel scale its 8-pixel glyphs are drawn at (the largest that fits
// the cell, at least 1); each character then takes 8 x that many pixels.
int kd_text_bitmap_cell(float size, float scale);
int kd_text_bitmap_scale(float size, float scale);
// The text the built-in font shows: printable ASCII, "?" for anything else,
// at most 255 characters; returns the count.
int kd_text_bitmap_bytes(const char *text, int n, char *out);
// Reads a font file as the faces are loaded: a regular file of at most
// KD_FONT_FILE_MAX bytes (kd_file_load's rules and reasons).
void *kd_text_font_file_load(const char *path, size_t *len, int *why);
// Glyphs cached now, and the file each face was loaded from ("" when none).
int kd_text_cached_glyphs(void);
const char *kd_text_face_file(int face);
