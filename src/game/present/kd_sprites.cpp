// Sprite art: the registry of sprites by key, their cached textures (remade
// when the window scale changes), the painted overrides from the art folder,
// the shared shadow and missing-sprite textures, and the art sheet.
#include "kd_sprites.h"
#include "kd_terrain.h"
#include "core/kd_map.h"
#include "kd_text.h"
#include <SDL3/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// One cached texture of one frame at one pixel size. A larger stamp means more recent use, and
// eviction compares stamps only among the slots of the same frame.
struct CacheSlot {
    SDL_Texture *tex;
    int w, h;
    uint64_t stamp;  // last use; 0 for an empty slot
};

// One entry per accepted definition. def points into the table passed to kd_art_registry_build, so
// that table must outlive the registry because keys are read through it. cache is indexed by
// frame, then by size slot.
struct Sprite {
    const SpriteDef *def;
    int frames;   // frames in use
    int painted;  // painted frames in the art folder (0: the SVG bodies are used)
    CacheSlot cache[KD_SPRITE_FRAMES][KD_SPRITE_SIZES];
};

// table is an open-addressed hash with linear probing. At most KD_SPRITE_MAX (1024) entries go
// into 2048 slots, so the table is never more than half full and every probe loop reaches an empty
// slot.
struct Registry {
    Sprite *sprites;  // KD_SPRITE_MAX entries, allocated at start
    int count;
    uint16_t table[KD_SPRITE_SLOTS];  // entry index + 1; 0 empty
    uint64_t uses;                    // the global use counter
    uint32_t generation;              // the scale generation the cache was made at
    SDL_Texture *shadow;
    SDL_Texture *missing;
};

// Zero-initialised, so before kd_art_start every pointer is null and count is 0.
Registry reg = {};

// The painted folder, decided at the first question.
struct Painted {
    bool decided;
    bool announced;  // "using painted overrides" is said once per run
    char dir[KD_ART_PATH_MAX];
};

// decided starts false, so the first call to kd_art_painted_dir runs painted_decide.
Painted painted = {};

// Shared by svg_texture, painted_texture and missing_texture. Each fills it and turns it into a
// texture before the next one runs, and growing it moves the data.
std::vector<uint8_t> pixels;  // scratch for textures being made

// strncmp stops at the terminator of s, so a string shorter than the prefix simply fails to match.
bool starts_with(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// A path that cannot be queried counts as not being a folder.
bool is_dir(const char *path) {
    SDL_PathInfo info;
    return SDL_GetPathInfo(path, &info) && info.type == SDL_PATHTYPE_DIRECTORY;
}

// kd_art_painted_dir tests dir[0], so after this call every caller gets nullptr.
void painted_off(const char *why) {
    SDL_Log("art: %s; painted art is off", why);
    painted.dir[0] = 0;
}

// decided is set first, so the search runs at most once per registry even when it finds nothing.
// An overlong KD_ART_DIR stops the search entirely. A KD_ART_DIR that is not a folder falls
// through to the folders beside the program.
void painted_decide(void) {
    painted.decided = true;
    painted.dir[0] = 0;
    const char *env = SDL_getenv("KD_ART_DIR");
    if (env && *env) {
        // The terminator needs one byte, so 1023 characters are the most that fit in the 1024-byte
        // buffer.
        if (strlen(env) >= sizeof painted.dir) {
            painted_off("the folder in KD_ART_DIR has a path longer than 1023 characters");
            return;
        }
        if (is_dir(env)) {
            snprintf(painted.dir, sizeof painted.dir, "%s", env);
            return;
        }
    }
    // The default folder sits beside the program, wherever it is started from;
    // an installed game keeps it in its share folder beside the bin folder.
    const char *base = SDL_GetBasePath();
    // With no base path there is no default folder, and dir stays empty.
    if (!base) return;
    // The candidates are tried in order, and the first existing folder wins.
    for (const char *rel : {"painted", "../share/ettermark/painted"}) {
        char dir[KD_ART_PATH_MAX];
        // snprintf returns the length it wanted to write. When n is at least sizeof dir, the path
        // was cut, and a cut path could name another folder, so the search stops instead.
        int n = snprintf(dir, sizeof dir, "%s%s", base, rel);
        if (n < 0 || n >= (int)sizeof dir) {
            painted_off("the program's folder has a path too long for its painted folder");
            return;
        }
        if (is_dir(dir)) {
            // n + 1 bytes copy the terminator as well. n < 1024 was checked above.
            memcpy(painted.dir, dir, (size_t)n + 1);
            return;
        }
    }
}

// Counts leading non-empty bodies, up to four. A null or empty body ends the count, so {"a", "",
// "c"} gives 1.
int svg_frames(const SpriteDef *d) {
    int n = 0;
    while (n < KD_SPRITE_FRAMES && d->frames[n] && d->frames[n][0]) n++;
    return n;
}

// Returns -1 before the registry is built. The table stores index + 1, so 0 marks an empty slot
// and ends the probe.
int table_find(const char *key) {
    if (!reg.sprites || !key) return -1;
    uint32_t h = kd_art_hash(key) & (KD_SPRITE_SLOTS - 1);
    while (reg.table[h]) {
        int i = reg.table[h] - 1;
        if (!strcmp(reg.sprites[i].def->key, key)) return i;
        // The mask wraps the probe from 2047 back to 0. This works only because KD_SPRITE_SLOTS is
        // a power of two.
        h = (h + 1) & (KD_SPRITE_SLOTS - 1);
    }
    return -1;
}

// Does not check for duplicates; kd_art_registry_build calls table_find first. index + 1 is at
// most 1024, which fits in uint16_t.
void table_add(const char *key, int index) {
    uint32_t h = kd_art_hash(key) & (KD_SPRITE_SLOTS - 1);
    while (reg.table[h]) h = (h + 1) & (KD_SPRITE_SLOTS - 1);
    reg.table[h] = (uint16_t)(index + 1);
}

// The reset zeroes the stamp as well, so a cleared slot is the first one chosen for eviction.
void slot_clear(CacheSlot *c) {
    if (c->tex) SDL_DestroyTexture(c->tex);
    *c = CacheSlot{};
}

void sprite_flush(Sprite *sp) {
    for (auto &frame : sp->cache)
        for (CacheSlot &c : frame) slot_clear(&c);
}

void flush_all(void) {
    for (int i = 0; i < reg.count; i++) sprite_flush(&reg.sprites[i]);
}

// The pointer is valid only until a later call needs a larger buffer.
uint8_t *scratch(int w, int h) {
    size_t n = (size_t)w * h * 4;
    if (pixels.size() < n) pixels.resize(n);
    return pixels.data();
}

// The painted picture of a frame at w x h, or nullptr when it cannot be read.
SDL_Texture *painted_texture(const Sprite *sp, int frame, int w, int h, bool *failed) {
    *failed = false;
    // Twice the folder limit leaves room for "/sprites/", the key and a suffix, and the length
    // check below catches any path that still does not fit. Frame 0 reads key.png and frame k
    // reads key.(k+1).png, so frame 2 reads key.3.png.
    char path[2 * KD_ART_PATH_MAX];
    const char *dir = kd_art_painted_dir();
    // A null folder gives n = -1, which takes the failure path.
    int n = !dir ? -1
            : frame == 0 ? snprintf(path, sizeof path, "%s/sprites/%s.png", dir, sp->def->key)
                         : snprintf(path, sizeof path, "%s/sprites/%s.%d.png", dir, sp->def->key, frame + 1);
    if (n < 0 || n >= (int)sizeof path) {
        *failed = true;
        return nullptr;
    }
    uint8_t *src = nullptr;
    int sw = 0, sh = 0;
    int r = kd_art_load_picture(path, &src, &sw, &sh);
    // Any failure logs the decode line and sets failed. The two size refusals log their own line
    // before it.
    if (r != KD_PNG_OK) {
        if (r == KD_PNG_TOO_LARGE)
            SDL_Log("art: %s is larger than %d pixels on a side; refused", path, (int)KD_PAINTED_SIDE_MAX);
        if (r == KD_PNG_FILE_TOO_LARGE)
            SDL_Log("art: %s is larger than %d MB; refused", path, (int)KD_PAINTED_FILE_MAX >> 20);
        SDL_Log("art: could not decode %s; using the generated sprite", path);
        *failed = true;
        return nullptr;
    }
    // The announcement is made only after a picture has actually loaded.
    kd_art_note_painted_use();
    uint8_t *dst = scratch(w, h);
    // Resamples from the picture's own size to the exact drawn size. src is freed right after,
    // because the result is in scratch.
    kd_art_resample(src, sw, sh, dst, w, h);
    free(src);
    return kd_texture_from_rgba(dst, w, h, true);
}

SDL_Texture *svg_texture(const Sprite *sp, int frame, int w, int h) {
    uint8_t *px = scratch(w, h);
    const SpriteDef *d = sp->def;
    if (!kd_art_rasterise(d->frames[frame], d->w, d->h, w, h, px)) return nullptr;
    // Keys starting with icon_ and fx_ stay flat. Other keys get s pixels per design unit: a
    // 64-unit-wide sprite drawn 128 pixels wide gets s = 2.
    if (!starts_with(d->key, "icon_") && !starts_with(d->key, "fx_")) kd_art_shade(px, w, h, (float)w / d->w);
    return kd_texture_from_rgba(px, w, h, true);
}

// The texture of a sprite's frame at exactly w x h pixels, from the cache or made now.
SDL_Texture *sprite_texture(Sprite *sp, int frame, int w, int h) {
    // Checked on every lookup, so after a scale change no texture made at an old size is returned.
    if (kd_scale_generation() != reg.generation) {
        flush_all();
        reg.generation = kd_scale_generation();
    }
    if (frame < 0 || frame >= sp->frames) frame = 0;
    CacheSlot *slots = sp->cache[frame];
    // A texture is reused only at exactly the same w and h. A hit refreshes its stamp.
    for (int k = 0; k < KD_SPRITE_SIZES; k++)
        if (slots[k].tex && slots[k].w == w && slots[k].h == h) {
            slots[k].stamp = ++reg.uses;
            return slots[k].tex;
        }
    SDL_Texture *tex = nullptr;
    if (sp->painted > 0) {
        bool failed = false;
        tex = painted_texture(sp, frame, w, h, &failed);
        // The sprite switches to its SVG bodies for good. The cache is flushed because it may hold
        // painted frames. frame is clamped because painted art can have more frames than the SVG
        // bodies, for example 4 against 1.
        if (failed) {
            // Back to the drawn sprite for the rest of the run.
            sprite_flush(sp);
            sp->painted = 0;
            sp->frames = svg_frames(sp->def);
            if (frame >= sp->frames) frame = 0;
            slots = sp->cache[frame];
        }
    }
    // This branch is also reached after a failed painted load, because painted is now 0.
    if (sp->painted == 0) tex = svg_texture(sp, frame, w, h);
    // Empty slots have stamp 0, so they are filled before any used slot is replaced. Ties go to
    // the lowest index: stamps {5, 0, 9} pick slot 1.
    CacheSlot *oldest = &slots[0];
    for (int k = 1; k < KD_SPRITE_SIZES; k++)
        if (slots[k].stamp < oldest->stamp) oldest = &slots[k];
    // The chosen slot is emptied before the null check, so a failed make still discards that
    // texture.
    slot_clear(oldest);
    if (!tex) return nullptr;
    *oldest = CacheSlot{tex, w, h, ++reg.uses};
    return tex;
}

// Made on first use at 2 pixels per design unit and kept until kd_art_stop. If rasterising fails,
// reg.missing stays null and the next call tries again.
SDL_Texture *missing_texture(void) {
    if (reg.missing) return reg.missing;
    enum { SIDE = 128 };
    uint8_t *px = scratch(SIDE, SIDE);
    if (kd_art_rasterise(kd_art_missing_body, 64, 64, SIDE, SIDE, px))
        reg.missing = kd_texture_from_rgba(px, SIDE, SIDE, true);
    return reg.missing;
}

// Alpha is (1 - r²)² × 255, with r the distance of the pixel centre from the middle in radii. At r
// = 0.5 this gives 0.5625 × 255 = 143.4, so 143. For r ≥ 1 the alpha is 0, so the corners are
// clear.
bool make_shadow(void) {
    enum { SIDE = 64 };
    // 16384 bytes on the stack rather than in the shared scratch.
    uint8_t px[SIDE * SIDE * 4];
    for (int j = 0; j < SIDE; j++)
        for (int i = 0; i < SIDE; i++) {
            float dx = i + 0.5f - SIDE / 2, dy = j + 0.5f - SIDE / 2;
            float r = std::sqrt(dx * dx + dy * dy) / (SIDE / 2);
            float a = r < 1 ? (1 - r * r) * (1 - r * r) * 255 : 0;
            uint8_t *p = px + (j * SIDE + i) * 4;
            p[0] = p[1] = p[2] = 0;
            p[3] = (uint8_t)std::floor(a + 0.5f);
        }
    reg.shadow = kd_texture_from_rgba(px, SIDE, SIDE, true);
    return reg.shadow != nullptr;
}

// The pixel size a canvas length is drawn at, capped at the largest texture.
int pixel_size(float canvas_units) {
    // Rounds to the nearest pixel: scale 1.5 and 40 units give 60. !(v > 0) also catches NaN and
    // negative values.
    float v = std::floor(kd_scale() * canvas_units + 0.5f);
    if (!(v > 0)) return 0;
    return v > (float)KD_SPRITE_PX_MAX ? (int)KD_SPRITE_PX_MAX : (int)v;
}

void draw_missing(KdRect r, uint32_t colour) {
    // The largest square in r, centred across it with its bottom on r's bottom. A 100 × 60 rect
    // gets a 60-unit square starting 20 units in.
    float side = std::fmin(r.w, r.h);
    if (!(side > 0)) return;
    KdRect sq = {r.x + (r.w - side) / 2, r.y + r.h - side, side, side};
    kd_draw_texture(missing_texture(), nullptr, sq, colour, false);
}

// A 64 × 96 sprite on a tile of size 32 becomes 32 × 48 at y + 32 − 48, so it rises 16 units above
// the tile.
KdRect tile_rect(const SpriteDef *d, float x, float y, float size) {
    float w = d->w * size / 64, h = d->h * size / 64;
    return KdRect{x + (size - w) / 2, y + size - h, w, h};
}

}  // namespace

// Uses the FNV-1a offset basis and prime. A null key hashes to the basis.
uint32_t kd_art_hash(const char *key) {
    uint32_t h = 0x811c9dc5u;
    for (const unsigned char *p = (const unsigned char *)key; p && *p; p++) {
        h ^= *p;
        h *= 16777619u;
    }
    return h;
}

int kd_sprite_frame_at(int frames, uint32_t period_ms, uint32_t clock) {
    // With 3 frames, a period of 200 and a clock of 1000, the frame is 1000 / 200 = 5, and 5 % 3 =
    // 2.
    if (frames < 2 || period_ms == 0) return 0;
    return (int)((clock / period_ms) % (uint32_t)frames);
}

void kd_art_note_painted_use(void) {
    const char *dir = kd_art_painted_dir();
    // kd_art_registry_free does not reset announced, so a rebuild does not announce again.
    if (painted.announced || !dir) return;
    painted.announced = true;
    SDL_Log("art: using painted overrides from %s", dir);
}

const char *kd_art_painted_dir(void) {
    if (!painted.decided) painted_decide();
    return painted.dir[0] ? painted.dir : nullptr;
}

// Resetting decided makes the next build search again and read KD_ART_DIR afresh. The shadow, the
// missing marker and the raster state are left to kd_art_stop.
void kd_art_registry_free(void) {
    if (reg.sprites) {
        flush_all();
        free(reg.sprites);
    }
    reg.sprites = nullptr;
    reg.count = 0;
    memset(reg.table, 0, sizeof reg.table);
    painted.decided = false;
    painted.dir[0] = 0;
}

// Definitions are skipped when they have no key, no first body or a zero size, when they come
// after 1024 accepted ones, or when their key repeats. Indices count accepted definitions only.
// Returns -1 only when allocation fails.
int kd_art_registry_build(const SpriteDef *defs, int count) {
    kd_art_registry_free();
    reg.sprites = (Sprite *)calloc(KD_SPRITE_MAX, sizeof(Sprite));
    if (!reg.sprites) return -1;
    const char *dir = kd_art_painted_dir();
    int overridden = 0;
    for (int i = 0; i < count; i++) {
        const SpriteDef *d = &defs[i];
        if (!d->key || !d->key[0] || !d->frames[0] || !d->frames[0][0] || d->w == 0 || d->h == 0) continue;
        if (reg.count >= KD_SPRITE_MAX) continue;
        if (table_find(d->key) >= 0) {
            SDL_Log("art: sprite key '%s' is defined twice; the first one is used", d->key);
            continue;
        }
        Sprite *sp = &reg.sprites[reg.count];
        sp->def = d;
        sp->frames = svg_frames(d);
        table_add(d->key, reg.count);
        reg.count++;
        if (!dir) continue;
        int n = kd_art_count_painted(dir, d->key);
        // Every sprite already marked goes back to its SVG frames, so after this no sprite uses
        // painted art.
        if (n < 0) {
            // A path that does not fit would name some other file: no painted art at all.
            char why[160];
            // %.40s caps the key, which keeps the message inside the 160-byte buffer.
            snprintf(why, sizeof why, "the painted file names for '%.40s' do not fit in a path", d->key);
            painted_off(why);
            dir = nullptr;
            // With dir now null, the summary line below is not logged.
            overridden = 0;
            for (int k = 0; k < reg.count; k++) {
                reg.sprites[k].painted = 0;
                reg.sprites[k].frames = svg_frames(reg.sprites[k].def);
            }
            continue;
        }
        // Painted frames replace the SVG frame count.
        if (n > 0) {
            sp->painted = n;
            sp->frames = n;
            overridden++;
        }
    }
    if (dir) SDL_Log("art: painted folder %s: %d sprite(s) overridden", dir, overridden);
    return reg.count;
}

bool kd_art_start(void) {
    if (kd_art_registry_build(kd_sprite_defs, kd_sprite_def_count) < 0) return false;
    reg.uses = 0;
    // If the shadow cannot be made, the registry is freed, so false leaves nothing built.
    if (!make_shadow()) {
        kd_art_registry_free();
        return false;
    }
    // Recording the generation now keeps the first draw from flushing an empty cache.
    reg.generation = kd_scale_generation();
    return true;
}

// kd_art_registry_free destroys the sprite textures. The shadow and the missing marker are
// destroyed separately here.
void kd_art_stop(void) {
    kd_art_registry_free();
    if (reg.shadow) SDL_DestroyTexture(reg.shadow);
    if (reg.missing) SDL_DestroyTexture(reg.missing);
    reg.shadow = reg.missing = nullptr;
    kd_art_raster_free();
    // Swapping with an empty vector releases the capacity, which clear would keep.
    std::vector<uint8_t>().swap(pixels);
}

int kd_sprite_find(const char *key) { return table_find(key); }

const SpriteDef *kd_sprite_def(int index) {
    if (index < 0 || index >= reg.count) return nullptr;
    return reg.sprites[index].def;
}

int kd_sprite_count(void) { return reg.count; }

// w and h need room for KD_SPRITE_SIZES entries. Sizes come in slot order, not in order of use.
int kd_sprite_cached_sizes(int index, int frame, int *w, int *h) {
    if (index < 0 || index >= reg.count || frame < 0 || frame >= KD_SPRITE_FRAMES) return 0;
    int n = 0;
    for (const CacheSlot &c : reg.sprites[index].cache[frame]) {
        if (!c.tex) continue;
        w[n] = c.w;
        h[n] = c.h;
        n++;
    }
    return n;
}

int kd_sprite_frames(int index) { return index >= 0 && index < reg.count ? reg.sprites[index].frames : 0; }

int kd_sprite_painted_frames(int index) { return index >= 0 && index < reg.count ? reg.sprites[index].painted : 0; }

// An invalid index draws the marker. A fully transparent tint returns before a texture is made, so
// invisible draws add nothing to the cache.
void kd_sprite_draw(int index, KdRect r, uint32_t colour, bool mirrored, uint32_t clock) {
    if (index < 0 || index >= reg.count) {
        draw_missing(r, colour);
        return;
    }
    // The top byte of 0xAABBGGRR is alpha.
    if ((colour >> 24) == 0) return;
    int w = pixel_size(r.w), h = pixel_size(r.h);
    if (w <= 0 || h <= 0) return;
    Sprite *sp = &reg.sprites[index];
    SDL_Texture *t = sprite_texture(sp, kd_sprite_frame_at(sp->frames, sp->def->period, clock), w, h);
    kd_draw_texture(t, nullptr, r, colour, mirrored);
}

void kd_sprite_draw_tile(int index, float x, float y, float size, uint32_t colour, bool mirrored, uint32_t clock) {
    if (index < 0 || index >= reg.count) {
        draw_missing(KdRect{x, y, size, size}, colour);
        return;
    }
    kd_sprite_draw(index, tile_rect(reg.sprites[index].def, x, y, size), colour, mirrored, clock);
}

void kd_sprite_draw_tile_rotated(int index, float x, float y, float size, uint32_t colour, bool mirrored,
                                 uint32_t clock, float degrees) {
    // Angles within ±0.05 degrees take the unrotated path.
    if (index < 0 || index >= reg.count || (degrees > -0.05f && degrees < 0.05f)) {
        kd_sprite_draw_tile(index, x, y, size, colour, mirrored, clock);
        return;
    }
    if ((colour >> 24) == 0) return;
    Sprite *sp = &reg.sprites[index];
    KdRect r = tile_rect(sp->def, x, y, size);
    int w = pixel_size(r.w), h = pixel_size(r.h);
    if (w <= 0 || h <= 0) return;
    SDL_Texture *t = sprite_texture(sp, kd_sprite_frame_at(sp->frames, sp->def->period, clock), w, h);
    SDL_Renderer *ren = kd_video_renderer();
    if (!t || !ren) return;
    int x0, y0, x1, y1;
    // The rotated draw goes to SDL directly, so the rectangle is first turned into whole pixel
    // bounds.
    kd_rect_pixels(&r, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return;
    SDL_FRect d = {(float)x0, (float)y0, (float)(x1 - x0), (float)(y1 - y0)};
    // The pivot is relative to d.
    SDL_FPoint pivot = {d.w / 2, d.h};  // the bottom centre, where it stands
    SDL_SetTextureColorMod(t, colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
    SDL_SetTextureAlphaMod(t, colour >> 24);
    SDL_RenderTextureRotated(ren, t, nullptr, &d, degrees, &pivot, mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

// The tint is black with the given alpha, and the ellipse's bounding box is the rect the texture
// is drawn into.
void kd_shadow(float cx, float cy, float rx, float ry, int alpha) {
    if (!reg.shadow || alpha <= 0) return;
    if (alpha > 255) alpha = 255;
    kd_draw_texture(reg.shadow, nullptr, KdRect{cx - rx, cy - ry, 2 * rx, 2 * ry}, (uint32_t)alpha << 24, false);
}

// With 250 items in 3 pages, the title reads "0 to 2".
void kd_sheet_empty_page(const char *what, int page, int pages, int items) {
    char title[200];
    if (items <= 0) snprintf(title, sizeof title, "Nothing to show: no %s match.", what);
    else
        snprintf(title, sizeof title, "Page %d is empty: the sheet has %d page%s (0 to %d) of %d %s.", page, pages,
                 pages == 1 ? "" : "s", pages - 1, items, what);
    kd_text_draw_fit(KD_FACE_LABEL, 16, 16, 14, KD_CANVAS_W - 32, 0xffe6e6e6u, title);
}

// The first line grows one byte at a time while its prefix fits. Scanning back from there, only
// the last underscore within the fitted part is tried.
int kd_sheet_label_split(const char *key, float width, float size) {
    int len = (int)strlen(key);
    if (kd_text_measure(KD_FACE_BODY, size, key) <= width) return len;
    // The longest start that fits the first line.
    int fit = 0;
    while (fit < len && kd_text_measure_n(KD_FACE_BODY, size, key, fit + 1) <= width) fit++;
    // Breaking after an underscore reads better, when the rest still fits
    // the second line.
    for (int n = fit; n > 0; n--)
        if (key[n - 1] == '_') {
            // Suppose fit is 10 for "tree_oak_large". The underscore gives n = 9, which is
            // returned if "large" fits the width; otherwise the result is 10.
            if (kd_text_measure(KD_FACE_BODY, size, key + n) <= width) return n;
            break;
        }
    return fit;
}

int kd_art_sheet(const char *filter, int page, uint32_t clock) {
    kd_fill_rect(KdRect{0, 0, (float)KD_CANVAS_W, (float)KD_CANVAS_H}, 0xff2e2a28);
    if (!filter) filter = "";
    // Returns the terrain count rather than a sprite count.
    if (!strcmp(filter, "terrain")) {
        // The ground looks have pages of their own, laid out by the terrain painter.
        kd_look_sheet(page);
        return KD_T_COUNT;
    }
    if (page < 0) page = 0;
    int matched = 0;
    for (int i = 0; i < reg.count; i++)
        if (!*filter || strstr(reg.sprites[i].def->key, filter)) matched++;
    // The page is checked against the count before any arithmetic: a page far
    // past the last must not become a slot number by overflowing.
    const int pages = (matched + KD_SHEET_PER_PAGE - 1) / KD_SHEET_PER_PAGE;
    // 250 matches make (250 + 111) / 112 = 3 pages. No matches make 0 pages, so every page is
    // empty.
    if (page >= pages) {
        kd_sheet_empty_page("sprites", page, pages, matched);
        return matched;
    }
    static const uint32_t grounds[4] = {0xff429262, 0xff4c7296, 0xff8ec2d6, 0xff4a4e54};
    const float label_size = 9.5f, label_w = 76;
    const float lh = kd_text_line_height(KD_FACE_BODY, label_size);
    // page < pages here, so first stays small.
    const int first = page * KD_SHEET_PER_PAGE;
    int index = 0;
    for (int i = 0; i < reg.count; i++) {
        const SpriteDef *d = reg.sprites[i].def;
        if (*filter && !strstr(d->key, filter)) continue;
        // index counts only matching sprites, and slot is the position on this page.
        int slot = index++ - first;
        if (slot < 0 || slot >= KD_SHEET_PER_PAGE) continue;
        // 16 columns of 80 units and 7 rows of 100 units hold the 112 cells.
        int col = slot % 16, row = slot / 16;
        float cx = 80.0f * col, cy = 100.0f * row + 10;
        // (col + row) % 4 steps the colour along each row and down each column, so neighbouring
        // cells differ.
        kd_fill_rect(KdRect{cx + 1, cy + 1, 78, 98}, grounds[(col + row) % 4]);
        // The key takes one line under the sprite, or two when it is long;
        // the sprite then stands higher to leave them room.
        int split = kd_sheet_label_split(d->key, label_w, label_size);
        bool two = d->key[split] != 0;
        // One line sits at cy + 85. Two lines end at the cell bottom, cy + 99.
        float label_y = two ? cy + 99 - 2 * lh : cy + 85;
        float bottom = two ? label_y - 2 : cy + 100 - 17;
        // A 64 × 64 sprite with a one-line label has bottom − cy − 3 = 80, so k = 0.625 and it is
        // drawn 40 × 40.
        float k = 0.625f;
        k = std::fmin(k, 76.0f / d->w);
        k = std::fmin(k, std::fmin(80.0f, bottom - cy - 3) / d->h);
        float w = d->w * k, h = d->h * k;
        kd_sprite_draw(i, KdRect{cx + (80 - w) / 2, bottom - h, w, h}, 0xffffffff, false, clock);
        // A dark band under the key keeps it readable on the light grounds.
        kd_fill_rect(KdRect{cx + 1, label_y - 1, 78, cy + 99 - (label_y - 1)}, 0xb4000000u);
        kd_text_draw_n(KD_FACE_BODY, label_size, cx + 2, label_y, 0xffe6e6e6, d->key, split);
        // draw_fit keeps the second line within the cell width.
        if (two) kd_text_draw_fit(KD_FACE_BODY, label_size, cx + 2, label_y + lh, label_w, 0xffe6e6e6, d->key + split);
    }
    return matched;
}
