// Sprite art: every picture of people, creatures, plants, buildings, items and
// icons, rasterised from the vector snippets compiled into the program at the
// exact size it is drawn, or taken from painted files in the art folder.
//
// Sprites are found by key once (kd_sprite_find) and drawn by index. Textures
// are made lazily at the pixel size they are drawn at, four frames by three
// sizes per sprite, oldest out, and all remade when the window scale changes.
#pragma once
#include <cstddef>
#include <cstdint>
#include "kd_platform.h"
#include "kd_sprite_defs.h"

enum {
    KD_SPRITE_MAX = 1024,      // registry entries
    KD_SPRITE_SLOTS = 2048,    // hash table slots (a power of two)
    KD_SPRITE_FRAMES = 4,      // frames per sprite
    KD_SPRITE_SIZES = 3,       // cached pixel sizes per frame
    KD_SPRITE_PX_MAX = 1024,   // largest texture side; bigger draws are stretched
    KD_ART_PATH_MAX = 1024,    // painted folder path, terminator included
    KD_SHEET_PER_PAGE = 112,   // sprites on one page of the art sheet
    KD_PAINTED_SIDE_MAX = 4096,  // painted pictures larger than this are refused
    KD_PAINTED_FILE_MAX = 16 << 20,  // and painted files of more bytes than this, unread
};

// Start and stop.
// Builds the sprite registry and the shared shadow texture; false only when
// memory or the texture cannot be had.
bool kd_art_start(void);
// Destroys every cached sprite texture, the shadow and missing textures, and
// the registry.
void kd_art_stop(void);

// Lookup.
int kd_sprite_find(const char *key);          // index, or -1
const SpriteDef *kd_sprite_def(int index);    // nullptr outside the registry
int kd_sprite_count(void);                    // sprites registered
int kd_sprite_frames(int index);              // frames in use (painted ones when there are any)
int kd_sprite_painted_frames(int index);      // painted frames found in the art folder

// Drawing (canvas units; colour is a 0xAABBGGRR tint, 0xffffffff as painted;
// clock in milliseconds picks the frame).
void kd_sprite_draw(int index, KdRect r, uint32_t colour, bool mirrored, uint32_t clock);
// Standing on a tile square at (x, y) of side size: scaled by size / 64 from the
// design size, centred across it, bottom on its bottom edge.
void kd_sprite_draw_tile(int index, float x, float y, float size, uint32_t colour, bool mirrored, uint32_t clock);
// The same placement turned by degrees about the bottom centre.
void kd_sprite_draw_tile_rotated(int index, float x, float y, float size, uint32_t colour, bool mirrored,
                                 uint32_t clock, float degrees);
// A soft ground shadow over the ellipse (cx, cy, rx, ry), alpha 0..255.
void kd_shadow(float cx, float cy, float rx, float ry, int alpha);

// The painted-art folder (KD_ART_DIR, else the folder "painted" beside the
// program, else share/ettermark/painted beside its bin folder), or nullptr
// when there is none. Decided once, at the first question.
const char *kd_art_painted_dir(void);
// Says "art: using painted overrides from ..." the first time any painted
// picture (a sprite or a ground look) is really used in a run.
void kd_art_note_painted_use(void);

// The art sheet: every sprite whose key holds filter ("" for all), 112 to a
// page, on the canvas; "terrain" shows the ground looks instead. Returns the
// number of sprites that matched.
int kd_art_sheet(const char *filter, int page, uint32_t clock);
// A sheet page past the last, or of nothing: a title that says so and no
// cells. what names the things ("sprites", "ground looks").
void kd_sheet_empty_page(const char *what, int page, int pages, int items);
// Where a key's label breaks when it needs two lines of the given width (the
// byte count of the first line; the key's length when one line holds it).
int kd_sheet_label_split(const char *key, float width, float size);

// The parts below have rules of their own; the tests and benchmarks use them
// directly.

// Builds the registry from a table of definitions (kd_art_start uses the
// compiled one). Needs no renderer. Returns the number of sprites registered.
int kd_art_registry_build(const SpriteDef *defs, int count);
// Frees the registry and its textures (kd_art_stop does this too).
void kd_art_registry_free(void);
// The 32-bit FNV-1a hash of a key.
uint32_t kd_art_hash(const char *key);
// The frame shown at a clock for a sprite of that many frames and period.
int kd_sprite_frame_at(int frames, uint32_t period_ms, uint32_t clock);
// The pixel sizes cached for a frame of a sprite now (at most 3, into w[] and h[]).
int kd_sprite_cached_sizes(int index, int frame, int *w, int *h);

// Rasterises an SVG body of design size dw x dh into a w x h RGBA buffer
// (cleared first), centred at one uniform scale. False when it does not parse
// or has no size.
bool kd_art_rasterise(const char *body, int dw, int dh, int w, int h, uint8_t *rgba);
// The painterly shading pass, s pixels per design unit.
void kd_art_shade(uint8_t *rgba, int w, int h, float s);
// Frees the rasteriser and its scratch buffers.
void kd_art_raster_free(void);
// The body of the marker drawn for a sprite that does not exist (64 x 64).
extern const char kd_art_missing_body[];

// How a painted picture was read.
enum { KD_PNG_OK = 0, KD_PNG_BAD = 1, KD_PNG_TOO_LARGE = 2, KD_PNG_FILE_TOO_LARGE = 3 };
// Decodes a PNG (or any picture stb_image knows) from memory into RGBA,
// checking its size first; *out is malloc'ed, free() it. Sizes above
// KD_PAINTED_SIDE_MAX on either side are refused before decoding.
int kd_art_decode(const uint8_t *data, size_t n, uint8_t **out, int *w, int *h);
// Loads a painted file by path through the same checks; only a regular file
// of at most KD_PAINTED_FILE_MAX bytes is read at all.
int kd_art_load_picture(const char *path, uint8_t **out, int *w, int *h);
// Area-weighted, alpha-weighted box resampling of sw x sh RGBA to w x h RGBA.
void kd_art_resample(const uint8_t *src, int sw, int sh, uint8_t *dst, int w, int h);
// Painted frames of a key in a folder: key.png, key.2.png .. key.4.png, counted
// until the first missing one; icon_ and fx_ keys have none. -1 when a path
// would not fit.
int kd_art_count_painted(const char *folder, const char *key);
