// Text: FreeType faces, the shared glyph atlas and its cache, the built-in
// bitmap font, measuring and word wrapping.
#include "kd_text.h"
#include "kd_fontfind.h"
#include <SDL3/SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// File names tried for each face, best first.
const char *const body_candidates[] = {"georgia.ttf",  "Georgia.ttf", "DejaVuSerif.ttf",
                                       "LiberationSerif-Regular.ttf", "segoeui.ttf", "tahoma.ttf",
                                       "arial.ttf",    "DejaVuSans.ttf", "Arial.ttf"};
const char *const label_candidates[] = {"georgiab.ttf", "Georgia Bold.ttf", "DejaVuSerif-Bold.ttf",
                                        "LiberationSerif-Bold.ttf", "seguisb.ttf", "tahomabd.ttf",
                                        "arialbd.ttf",  "DejaVuSans-Bold.ttf", "Arial Bold.ttf"};
const char *const title_candidates[] = {"constanb.ttf", "georgiab.ttf", "palab.ttf",
                                        "timesbd.ttf",  "DejaVuSerif-Bold.ttf", "LiberationSerif-Bold.ttf",
                                        "NotoSerif-Bold.ttf", "Georgia Bold.ttf"};

// Pairs a candidate array with its length for kd_font_candidates; kd_text_start reads entry i for
// face i, so the order of this table decides which candidate list each face number searches.
struct FaceList {
    const char *const *names;
    int count;
};
const FaceList face_lists[KD_FACE_COUNT] = {
    {body_candidates, (int)(sizeof body_candidates / sizeof *body_candidates)},
    {label_candidates, (int)(sizeof label_candidates / sizeof *label_candidates)},
    {title_candidates, (int)(sizeof title_candidates / sizeof *title_candidates)},
};

// A loaded font file. Slots that found nothing borrow another slot's face, so
// the pixel size the face is set to lives with the face, not the slot.
struct Font {
    // Owned together with bytes: FT_New_Memory_Face reads from bytes for as long as the face
    // lives, so both are released only together in kd_text_stop.
    FT_Face face;
    void *bytes;  // the file, kept for the face's life
    // 0 means no size is known to be set, which makes the next set_size call FreeType again.
    int pixel_size;
    char file[KD_FONT_PATH_MAX];
};

// Set only when the glyph's coverage was uploaded; glyphs with no bitmap, such as a space, are
// still cached so their advance is kept.
enum { GLYPH_PIXELS = 1 };

struct Glyph {
    // glyph_key puts face + 1 in the top two bits, so for faces 0 to 2 a real key is never 0.
    uint32_t key;  // 0: empty slot
    // ax, ay place the bitmap in the atlas; left and top are FreeType's bearings from the pen and
    // baseline; advance is in device pixels.
    uint16_t ax, ay;
    uint16_t w, h;
    int16_t left, top;
    float advance;
    uint8_t flags;
};

// Held in the single global ts: fonts and owner pick the face, cache and cached index the atlas,
// pen_x, shelf_y and shelf_h are the shelf packer's cursor, and upload is scratch reused by every
// upload.
struct TextState {
    FT_Library lib;
    Font fonts[KD_FACE_COUNT];
    int owner[KD_FACE_COUNT];  // which font each face draws with, -1 none
    SDL_Texture *atlas;
    Glyph cache[KD_GLYPH_SLOTS];
    // Counts inserted glyphs; glyph_get flushes once it reaches KD_GLYPH_MAX, which bounds how
    // full the probe table can get.
    int cached;
    int pen_x, shelf_y, shelf_h;
    std::vector<uint8_t> upload;
};

TextState ts;

SDL_Renderer *renderer() { return kd_video_renderer(); }

// Without an atlas this is null even when faces loaded, so all text then falls back to the
// built-in bitmap font.
Font *font_for(int face) {
    if (!ts.atlas || face < 0 || face >= KD_FACE_COUNT || ts.owner[face] < 0) return nullptr;
    return &ts.fonts[ts.owner[face]];
}

// Rounds to device pixels and clamps to 6..500; for example size 14 at scale 1.5 gives floor(21 +
// 0.5) = 21.
int pixel_size(float size) {
    float p = std::floor(kd_scale() * size + 0.5f);
    if (!(p >= 6)) p = 6;  // also catches a size that is not a number
    if (p > 500) p = 500;
    return (int)p;
}

// Skips FreeType when the face already has this size; a failure stores 0 so the next call tries
// again.
bool set_size(Font *f, int p) {
    if (f->pixel_size == p) return true;
    if (FT_Set_Pixel_Sizes(f->face, 0, (FT_UInt)p) != 0) {
        f->pixel_size = 0;
        return false;
    }
    f->pixel_size = p;
    return true;
}

// Bits 30-31 hold face + 1, bits 21-29 the pixel size (up to 511, above the 500 clamp) and the low
// 21 bits the code point; face 0, size 16, 'A' gives 0x40000000 | 0x02000000 | 0x41 = 0x42000041.
uint32_t glyph_key(int face, int p, uint32_t cp) {
    return (uint32_t)(face + 1) << 30 | (uint32_t)p << 21 | (cp & 0x1fffffu);
}

// Multiplicative hash keeping the top 12 bits, so the start index is below 4096; the probes then
// wrap by masking with KD_GLYPH_SLOTS - 1.
uint32_t glyph_slot(uint32_t key) { return (key * 2654435761u) >> 20; }

// Linear probe from the hashed slot; an empty slot ends the search because entries are only ever
// removed all at once by kd_text_flush.
Glyph *cache_find(uint32_t key) {
    uint32_t i = glyph_slot(key);
    for (int n = 0; n < KD_GLYPH_SLOTS; n++, i = (i + 1) & (KD_GLYPH_SLOTS - 1)) {
        if (ts.cache[i].key == key) return &ts.cache[i];
        if (!ts.cache[i].key) return nullptr;
    }
    return nullptr;
}

// Expects the key to be absent (glyph_get looks it up first) and an empty slot to exist somewhere
// along the probe.
Glyph *cache_insert(uint32_t key) {
    uint32_t i = glyph_slot(key);
    while (ts.cache[i].key) i = (i + 1) & (KD_GLYPH_SLOTS - 1);
    ts.cache[i] = Glyph{};
    ts.cache[i].key = key;
    ts.cached++;
    return &ts.cache[i];
}

// Finds a place on the shelves for a w x h bitmap; false when it cannot fit.
bool pack(int w, int h, int *x, int *y) {
    // Row full: start a new shelf below the tallest bitmap of the current one, leaving one pixel
    // between bitmaps and between shelves.
    if (ts.pen_x + w + 1 > KD_ATLAS_SIZE) {
        ts.shelf_y += ts.shelf_h + 1;
        ts.pen_x = 0;
        ts.shelf_h = 0;
    }
    // No room below the last shelf; the cursor has already moved, and glyph_get answers by
    // flushing the whole atlas.
    if (ts.shelf_y + h + 1 > KD_ATLAS_SIZE) return false;
    *x = ts.pen_x;
    *y = ts.shelf_y;
    ts.pen_x += w + 1;
    if (h > ts.shelf_h) ts.shelf_h = h;
    return true;
}

// Copies an 8-bit coverage bitmap into the atlas as white with coverage alpha.
void upload(const FT_Bitmap *bm, int x, int y) {
    // A negative pitch means FreeType stored rows bottom-up, so row r is read from h - 1 - r.
    int w = (int)bm->width, h = (int)bm->rows;
    ts.upload.resize((size_t)w * h * 4);
    uint8_t *out = ts.upload.data();
    for (int r = 0; r < h; r++) {
        const uint8_t *row = bm->pitch >= 0 ? bm->buffer + (size_t)r * bm->pitch
                                            : bm->buffer + (size_t)(h - 1 - r) * (size_t)(-bm->pitch);
        for (int c = 0; c < w; c++) {
            uint8_t *px = out + ((size_t)r * w + c) * 4;
            // White pixels let SDL's texture colour mod tint every glyph to the caller's colour.
            px[0] = px[1] = px[2] = 255;
            px[3] = row[c];
        }
    }
    SDL_Rect rect = {x, y, w, h};
    SDL_UpdateTexture(ts.atlas, &rect, out, w * 4);
}

// Returns the cached glyph, or renders it with FreeType, packs it into the atlas and caches it;
// null when FreeType fails or the bitmap cannot fit even an empty atlas.
const Glyph *glyph_get(int face, Font *f, int p, uint32_t cp) {
    uint32_t key = glyph_key(face, p, cp);
    if (Glyph *g = cache_find(key)) return g;
    if (FT_Load_Char(f->face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return nullptr;
    FT_GlyphSlot slot = f->face->glyph;
    const FT_Bitmap *bm = &slot->bitmap;
    int w = (int)bm->width, h = (int)bm->rows;
    // Larger than the atlas less its one-pixel gaps cannot fit even after a flush.
    bool too_big = w > KD_ATLAS_SIZE - 2 || h > KD_ATLAS_SIZE - 2;
    int x = 0, y = 0;
    // A flush zeroes the cache, so a Glyph pointer from an earlier call must be used before the
    // next lookup; after flushing, pack is retried once on an empty atlas.
    if (too_big || ts.cached >= KD_GLYPH_MAX || !pack(w, h, &x, &y)) {
        // Everything goes at once; the atlas's old pixels are simply overwritten.
        kd_text_flush();
        if (too_big || !pack(w, h, &x, &y)) return nullptr;
    }
    Glyph *g = cache_insert(key);
    g->ax = (uint16_t)x;
    g->ay = (uint16_t)y;
    g->w = (uint16_t)w;
    g->h = (uint16_t)h;
    g->left = (int16_t)slot->bitmap_left;
    g->top = (int16_t)slot->bitmap_top;
    // FreeType gives the advance in 26.6 fixed point: 1088 becomes 17 pixels.
    g->advance = (float)slot->advance.x / 64.0f;
    // Only 8-bit grey coverage is uploaded; a glyph in another pixel mode still advances the pen
    // but draws nothing.
    if (w > 0 && h > 0 && bm->pixel_mode == FT_PIXEL_MODE_GRAY) {
        upload(bm, x, y);
        g->flags |= GLYPH_PIXELS;
    }
    return g;
}

// Stops at the first NUL inside the first n bytes; null text or n <= 0 gives 0.
int clamp_len(const char *text, int n) {
    if (!text || n <= 0) return 0;
    const void *end = memchr(text, 0, (size_t)n);
    return end ? (int)((const char *)end - text) : n;
}

// Maps layout coordinates to whole device pixels through the current scale and offset.
void snap_point(float x, float y, float *px, float *py) {
    float s = kd_scale();
    *px = std::floor(x * s + kd_offset_x() + 0.5f);
    *py = std::floor(y * s + kd_offset_y() + 0.5f);
}

float system_text(int face, Font *f, float size, float x, float y, uint32_t colour, const char *text, int n,
                  bool draw) {
    int p = pixel_size(size);
    if (!set_size(f, p)) return 0;
    float s = kd_scale();
    float px = 0, py = 0;
    // Zero alpha only measures: glyphs are still fetched for their advances, but nothing is drawn.
    if ((colour >> 24) == 0) draw = false;
    if (draw) {
        snap_point(x, y, &px, &py);
        // Colour is packed with red in the low byte, then green, blue and alpha in the top byte.
        SDL_SetTextureColorMod(ts.atlas, colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
        SDL_SetTextureAlphaMod(ts.atlas, colour >> 24);
    }
    // The ascender is 26.6 fixed point truncated to whole pixels; each glyph's top is then placed
    // at baseline minus its bitmap top.
    float ascender = (float)(f->face->size->metrics.ascender / 64);
    float pen = 0;
    int pos = 0;
    while (pos < n) {
        uint32_t cp = kd_utf8_next(text, n, &pos);
        // Control characters take neither space nor pixels.
        if (cp < 32) continue;
        const Glyph *g = glyph_get(face, f, p, cp);
        if (!g) continue;
        if (draw && (g->flags & GLYPH_PIXELS)) {
            SDL_FRect src = {(float)g->ax, (float)g->ay, (float)g->w, (float)g->h};
            // The pen is rounded per glyph, so every bitmap lands on whole pixels while fractional
            // advances still add up.
            SDL_FRect dst = {px + std::floor(pen + 0.5f) + g->left, py + ascender - g->top, (float)g->w, (float)g->h};
            SDL_RenderTexture(renderer(), ts.atlas, &src, &dst);
        }
        pen += g->advance;
    }
    // Width in layout units: device pixels divided by the scale.
    return pen / s;
}

// Draws with SDL's 8x8 debug font scaled by the whole factor k; its width is 8k device pixels per
// character.
float bitmap_text(float size, float x, float y, uint32_t colour, const char *text, int n, bool draw) {
    char bytes[256];
    int count = kd_text_bitmap_bytes(text, n, bytes);
    float s = kd_scale();
    int g = kd_text_bitmap_cell(size, s);
    int k = kd_text_bitmap_scale(size, s);
    SDL_Renderer *r = renderer();
    if (draw && r && count > 0 && (colour >> 24) != 0) {
        float px, py;
        snap_point(x, y, &px, &py);
        // The glyphs sit in the middle of the size's cell, on whole pixels.
        py += std::floor(0.25f * g + (g - 8 * k) / 2.0f);
        // Under render scale k SDL multiplies coordinates, so the position is divided by k and the
        // clip is rescaled before drawing.
        SDL_SetRenderScale(r, (float)k, (float)k);
        bool clipped = SDL_RenderClipEnabled(r);
        SDL_Rect clip = {0, 0, 0, 0};
        if (clipped) {
            SDL_GetRenderClipRect(r, &clip);
            // The clip is read in device pixels and must be given in scaled units; the +1 keeps a
            // partly covered pixel. Clip x 10, w 30 at k 2 becomes x 5, w 16.
            SDL_Rect scaled = {(int)std::floor((float)clip.x / k), (int)std::floor((float)clip.y / k),
                               (int)std::ceil((float)clip.w / k) + 1, (int)std::ceil((float)clip.h / k) + 1};
            SDL_SetRenderClipRect(r, &scaled);
        }
        SDL_SetRenderDrawColor(r, colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff, colour >> 24);
        SDL_RenderDebugText(r, px / k, py / k, bytes);
        // Scale and clip are put back so later drawing is unaffected.
        SDL_SetRenderScale(r, 1, 1);
        if (clipped) SDL_SetRenderClipRect(r, &clip);
    }
    // Example: 3 characters with k 1 at scale 1.5 measure 8 * 3 / 1.5 = 16.
    return (float)(8 * k) * count / s;
}

// Whoever watches the text drawn (the checks that every panel keeps its
// words inside it), and what they are told.
KdTextWatch watch_fn;
void *watch_user;

// Hands a drawn run to the watch: the rectangle it covers, cut by the clip in force.
void tell_watch(int face, float size, float x, float y, float w, uint32_t colour, const char *text, int n) {
    // Invisible or empty runs are not reported.
    if (!watch_fn || (colour >> 24) == 0 || n <= 0) return;
    KdRect r = {x, y, w, kd_text_line_height(face, size)};
    SDL_Renderer *rd = renderer();
    if (rd && SDL_RenderClipEnabled(rd)) {
        SDL_Rect c;
        SDL_GetRenderClipRect(rd, &c);
        float s = kd_scale() > 0 ? kd_scale() : 1;
        // The clip is in device pixels; removing the offset and dividing by the scale brings it
        // back to layout units to intersect with the run.
        float cx0 = (c.x - kd_offset_x()) / s, cy0 = (c.y - kd_offset_y()) / s;
        float cx1 = cx0 + c.w / s, cy1 = cy0 + c.h / s;
        float x0 = std::max(r.x, cx0), y0 = std::max(r.y, cy0);
        float x1 = std::min(r.x + r.w, cx1), y1 = std::min(r.y + r.h, cy1);
        if (x1 <= x0 || y1 <= y0) return;  // nothing of it shows
        r = KdRect{x0, y0, x1 - x0, y1 - y0};
    }
    watch_fn(watch_user, r, colour, text, n);
}

// The single path for drawing and measuring: FreeType when the face has a font and atlas, the
// bitmap font otherwise, with drawn runs then reported to the watch.
float text_run(int face, float size, float x, float y, uint32_t colour, const char *text, int n, bool draw) {
    n = clamp_len(text, n);
    float w;
    if (Font *f = font_for(face)) w = system_text(face, f, size, x, y, colour, text, n, draw);
    else w = bitmap_text(size, x, y, colour, text, n, draw);
    if (draw) tell_watch(face, size, x, y, w, colour, text, n);
    return w;
}

}  // namespace

// Needs *pos < n and always advances at least one byte. A lead byte from 240 takes 3 more bytes,
// from 224 two, from 192 one; a stray continuation byte comes back as itself, and a cut-short
// sequence returns the bits read so far. Example: C3 A9 gives (0xC3 & 31) << 6 | 0x29 = 0xE9.
uint32_t kd_utf8_next(const char *text, int n, int *pos) {
    uint8_t c = (uint8_t)text[(*pos)++];
    int more = c >= 240 ? 3 : c >= 224 ? 2 : c >= 192 ? 1 : 0;
    if (!more) return c;
    uint32_t cp = c & (63u >> more);
    for (int i = 0; i < more; i++) {
        if (*pos >= n || ((uint8_t)text[*pos] & 0xc0) != 0x80) break;
        cp = cp << 6 | ((uint8_t)text[*pos] & 63u);
        (*pos)++;
    }
    return cp;
}

// The bitmap cell is 0.62 of the size in device pixels, clamped to 6..4096; size 20 at scale 1
// gives floor(12.4 + 0.5) = 12.
int kd_text_bitmap_cell(float size, float scale) {
    float g = std::floor(0.62f * size * scale + 0.5f);
    if (!(g >= 6)) g = 6;
    if (g > 4096) g = 4096;
    return (int)g;
}

// Whole pixels only: a glyph scaled by a fraction loses or doubles some of its
// rows and columns, and an M reads as an N. Below one the font keeps its own
// 8 pixels, wider than the size asks but readable.
int kd_text_bitmap_scale(float size, float scale) {
    // Example: size 20 at scale 2 gives a cell of floor(24.8 + 0.5) = 25, so k = 3.
    int k = kd_text_bitmap_cell(size, scale) / 8;
    return k < 1 ? 1 : k;
}

// out needs room for 256 bytes: at most 255 characters are kept, then a NUL. Each code point
// outside printable ASCII becomes one '?', so count is the number of characters.
int kd_text_bitmap_bytes(const char *text, int n, char *out) {
    int count = 0, pos = 0;
    n = clamp_len(text, n);
    while (pos < n && count < 255) {
        uint32_t cp = kd_utf8_next(text, n, &pos);
        out[count++] = (cp >= 32 && cp <= 126) ? (char)cp : '?';
    }
    out[count] = 0;
    return count;
}

void *kd_text_font_file_load(const char *path, size_t *len, int *why) {
    return kd_file_load(path, KD_FONT_FILE_MAX, len, why);
}

// Always returns true: with no_fonts, a FreeType failure or no usable file, the bitmap font
// serves. kd_text_stop runs first, so starting again releases the previous fonts and atlas.
bool kd_text_start(bool no_fonts) {
    kd_text_stop();
    for (int i = 0; i < KD_FACE_COUNT; i++) ts.owner[i] = -1;
    if (no_fonts) return true;
    if (FT_Init_FreeType(&ts.lib) != 0) {
        ts.lib = nullptr;
        return true;
    }
    bool any = false;
    for (int i = 0; i < KD_FACE_COUNT; i++) {
        // One buffer reused for every face, filled afresh by kd_font_candidates on each pass.
        static char found[KD_FONT_FOUND_MAX][KD_FONT_PATH_MAX];
        int n = kd_font_candidates(face_lists[i].names, face_lists[i].count, found, KD_FONT_FOUND_MAX);
        for (int k = 0; k < n; k++) {
            size_t len = 0;
            int why = 0;
            void *bytes = kd_text_font_file_load(found[k], &len, &why);
            // A missing or unreadable file is skipped without a message; only one over
            // KD_FONT_FILE_MAX is reported.
            if (!bytes) {
                if (why == KD_FILE_TOO_LARGE)
                    fprintf(stderr, "fonts: %s is larger than %d MB; skipped\n", found[k], (int)KD_FONT_FILE_MAX >> 20);
                continue;
            }
            FT_Face face = nullptr;
            // On success the bytes are kept, since the face reads from them; only on failure are
            // they freed here.
            if (FT_New_Memory_Face(ts.lib, (const FT_Byte *)bytes, (FT_Long)len, 0, &face) != 0) {
                SDL_free(bytes);
                continue;
            }
            Font &f = ts.fonts[i];
            f.face = face;
            f.bytes = bytes;
            f.pixel_size = 0;
            // found entries and f.file both have KD_FONT_PATH_MAX bytes, so the copy fits.
            strcpy(f.file, found[k]);
            ts.owner[i] = i;
            any = true;
            break;
        }
    }
    kd_font_forget();
    // A face that found no file borrows the first one that did.
    int first = -1;
    // The lowest face that loaded its own file; stays -1 when none did, leaving every owner at -1.
    for (int i = 0; i < KD_FACE_COUNT && first < 0; i++)
        if (ts.owner[i] == i) first = i;
    for (int i = 0; i < KD_FACE_COUNT; i++)
        if (ts.owner[i] < 0) ts.owner[i] = first;
    // Without an atlas font_for returns null, so text uses the bitmap font even when faces loaded.
    if (!any || !renderer()) return true;
    ts.atlas = SDL_CreateTexture(renderer(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, KD_ATLAS_SIZE,
                                 KD_ATLAS_SIZE);
    if (ts.atlas) {
        SDL_SetTextureBlendMode(ts.atlas, SDL_BLENDMODE_BLEND);
        // Nearest scaling suits glyphs that are always drawn one-to-one on whole pixels.
        SDL_SetTextureScaleMode(ts.atlas, SDL_SCALEMODE_NEAREST);
    }
    // Resets the cache and packer for the fresh atlas.
    kd_text_flush();
    return true;
}

// Faces are closed before their bytes are freed and before the library is done. The cache is
// cleared because its positions belong to the destroyed atlas, and the swap releases the scratch
// buffer's memory.
void kd_text_stop(void) {
    for (Font &f : ts.fonts) {
        if (f.face) FT_Done_Face(f.face);
        if (f.bytes) SDL_free(f.bytes);
        f = Font{};
    }
    if (ts.lib) FT_Done_FreeType(ts.lib);
    ts.lib = nullptr;
    if (ts.atlas) SDL_DestroyTexture(ts.atlas);
    ts.atlas = nullptr;
    for (int i = 0; i < KD_FACE_COUNT; i++) ts.owner[i] = -1;
    kd_text_flush();
    std::vector<uint8_t>().swap(ts.upload);
}

bool kd_text_system(void) { return ts.atlas != nullptr; }

// Only the index and packer are reset; old atlas pixels stay until new glyphs overwrite them.
void kd_text_flush(void) {
    memset(ts.cache, 0, sizeof ts.cache);
    ts.cached = 0;
    ts.pen_x = ts.shelf_y = ts.shelf_h = 0;
}

int kd_text_cached_glyphs(void) { return ts.cached; }

const char *kd_text_face_file(int face) {
    Font *f = font_for(face);
    // An empty string when the face draws with the bitmap font.
    return f ? f->file : "";
}

void kd_text_watch(KdTextWatch fn, void *user) {
    watch_fn = fn;
    watch_user = user;
}

float kd_text_draw(int face, float size, float x, float y, uint32_t colour, const char *text) {
    return text ? text_run(face, size, x, y, colour, text, (int)strlen(text), true) : 0;
}

float kd_text_draw_n(int face, float size, float x, float y, uint32_t colour, const char *text, int n) {
    return text_run(face, size, x, y, colour, text, n, true);
}

// Colour 0 and draw false make text_run measure only.
float kd_text_measure(int face, float size, const char *text) {
    return text ? text_run(face, size, 0, 0, 0, text, (int)strlen(text), false) : 0;
}

float kd_text_measure_n(int face, float size, const char *text, int n) {
    return text_run(face, size, 0, 0, 0, text, n, false);
}

// The ellipsis a face can show: the single character when the face has it,
// three full stops otherwise (the built-in font has only ASCII).
static const char *ellipsis(int face) {
    Font *f = font_for(face);
    // A non-zero index means the face has a glyph for U+2026.
    if (f && FT_Get_Char_Index(f->face, 0x2026) != 0) return "\xe2\x80\xa6";
    return "...";
}

// Only the first 256 characters are considered; longer text always ends up cut with an ellipsis.
// When even the ellipsis does not fit the width or out, out is empty and 0 is returned.
float kd_text_fit(int face, float size, const char *text, float width, char *out, int out_size) {
    if (!out || out_size <= 0) return 0;
    out[0] = 0;
    if (!text) return 0;
    int len = (int)strlen(text);
    // Where each whole character ends, so nothing is cut inside one.
    int ends[256], count = 0, pos = 0;
    while (pos < len && count < 256) {
        kd_utf8_next(text, len, &pos);
        ends[count++] = pos;
    }
    // Byte length of the characters considered: all of text, or up to the 256th character.
    int whole = count < 256 ? len : ends[count - 1];
    float full = kd_text_measure_n(face, size, text, whole);
    // The whole text fits both the width and out, so it is copied as is.
    if (whole == len && full <= width && len < out_size) {
        memcpy(out, text, (size_t)len + 1);
        return full;
    }
    const char *ell = ellipsis(face);
    int ell_len = (int)strlen(ell);
    float ell_w = kd_text_measure(face, size, ell);
    if (ell_w > width || ell_len >= out_size) return 0;
    // Widths grow with every character: the longest prefix that fits is found
    // by halving.
    int lo = 0, hi = count;  // prefixes of lo characters fit; of hi + 1 not known
    // Example: with 10 characters, mid 5 is tried; if 5 characters plus the ellipsis fit, lo
    // becomes 5 and mid 8 is tried next, else hi becomes 4.
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        int n = ends[mid - 1];
        // A prefix must also leave room in out for the ellipsis and its NUL.
        if (n + ell_len < out_size && kd_text_measure_n(face, size, text, n) + ell_w <= width) lo = mid;
        else hi = mid - 1;
    }
    int n = lo > 0 ? ends[lo - 1] : 0;
    while (n > 0 && text[n - 1] == ' ') n--;  // "the Drowned..." rather than "the Drowned ..."
    memcpy(out, text, (size_t)n);
    memcpy(out + n, ell, (size_t)ell_len + 1);
    // Measured again because the result, ellipsis included, is what gets drawn.
    return kd_text_measure(face, size, out);
}

// When the label is too wide but its first word fits, returns just that word with no ellipsis:
// "Iron Hills" becomes "Iron". Otherwise falls back to kd_text_fit.
float kd_text_fit_label(int face, float size, const char *text, float width, char *out, int out_size) {
    if (!text || !out || out_size <= 0) return kd_text_fit(face, size, text, width, out, out_size);
    float w = kd_text_measure(face, size, text);
    const char *space = strchr(text, ' ');
    // space > text rules out a leading space; the length check leaves room for the NUL.
    if (w > width && space && space > text && space - text < out_size) {
        int n = (int)(space - text);
        float fw = kd_text_measure_n(face, size, text, n);
        if (fw <= width) {
            memcpy(out, text, (size_t)n);
            out[n] = 0;
            return fw;
        }
    }
    return kd_text_fit(face, size, text, width, out, out_size);
}

float kd_text_draw_fit(int face, float size, float x, float y, float width, uint32_t colour, const char *text) {
    char buf[512];
    // Anything beyond what 512 bytes hold is cut with an ellipsis, even if the width would allow
    // it.
    kd_text_fit(face, size, text, width, buf, sizeof buf);
    return kd_text_draw(face, size, x, y, colour, buf);
}

// The bitmap font's lines are 1.2 sizes tall, 1.3 when a face cannot be set to the size; otherwise
// the face's line height in whole pixels, in layout units.
float kd_text_line_height(int face, float size) {
    Font *f = font_for(face);
    if (!f) return 1.2f * size;
    if (!set_size(f, pixel_size(size))) return 1.3f * size;
    return (float)(f->face->size->metrics.height / 64) / kd_scale();
}

void kd_text_centred(int face, float size, KdRect r, uint32_t colour, const char *text) {
    float w = kd_text_measure(face, size, text);
    float h = kd_text_line_height(face, size);
    // Both width and line height are measured, so the run's box is centred, not its ink.
    kd_text_draw(face, size, r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, colour, text);
}

void kd_text_right(int face, float size, float right, float y, uint32_t colour, const char *text) {
    kd_text_draw(face, size, right - kd_text_measure(face, size, text), y, colour, text);
}

// Returns the height used, lines times line height, which is one line for null or empty text. Runs
// of spaces collapse to one measured space, '\n' forces a break, and max_lines <= 0 means no
// limit.
float kd_text_wrapped(int face, float size, float x, float y, float width, uint32_t colour, const char *text,
                      bool draw, int max_lines) {
    float lh = kd_text_line_height(face, size);
    if (!text) return lh;
    float space = kd_text_measure(face, size, " ");
    int line = 0;
    float line_w = 0;
    bool has_text = false;
    const char *p = text;
    // Starting another line; false when max_lines says the rest is dropped.
    auto next_line = [&]() {
        if (max_lines > 0 && line + 1 >= max_lines) return false;
        line++;
        line_w = 0;
        has_text = false;
        return true;
    };
    while (*p) {
        if (*p == '\n') {
            if (!next_line()) break;
            p++;
            continue;
        }
        if (*p == ' ') {
            p++;
            continue;
        }
        const char *q = p;
        while (*q && *q != ' ' && *q != '\n') q++;
        float ww = kd_text_measure_n(face, size, p, (int)(q - p));
        // A word is never split: the first word on a line is placed even when wider than width.
        if (has_text && line_w + space + ww > width && !next_line()) break;
        if (has_text) line_w += space;
        // Each word is drawn separately at the line's running width, so line_w must include the
        // space before it.
        if (draw) kd_text_draw_n(face, size, x + line_w, y + line * lh, colour, p, (int)(q - p));
        line_w += ww;
        has_text = true;
        p = q;
    }
    // Counts the last line even when it ends in '\n' and holds nothing.
    return line * lh + lh;
}
