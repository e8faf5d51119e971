// The world view: camera, ground chunks, objects, things on the ground and
// beings, row by row so the tall sprites of lower rows overlap those above;
// then ambience, the light map, fire, event effects and the cursors. The light
// map is in kd_view_light.cpp, ambience and effects in kd_view_fx.cpp.
#include "kd_view.h"
#include "kd_view_internal.h"
#include "kd_sprites.h"
#include "kd_terrain.h"
#include "kd_text.h"
#include "kd_hud.h"
#include "kd_ui.h"
#include "kd_input.h"
#include "present/kd_app_record.h"
#include "core/kd_time.h"
#include "content/kd_creatures.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "content/kd_people.h"
#include <SDL3/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kdv {
State st;
}

using namespace kdv;

namespace {

// --- ground chunk cache -------------------------------------------------------

struct Chunk {
    SDL_Texture *tex;
    int map, cx, cy, revision;
    uint64_t key;  // the terrain the chunk was baked from
    uint32_t stamp;
    bool used;
    bool opaque;  // every pixel opaque: drawn as a plain copy
    // The pixels the water beneath shows through, as a box of the chunk's
    // 256 x 256 (x0 > x1 when there are none).
    int16_t see_x0, see_y0, see_x1, see_y1;
};

struct Ground {
    Chunk slot[KD_VIEW_CHUNK_SLOTS];
    uint32_t use_counter;
    uint32_t baked;
    uint8_t buf[KD_LOOK_SIDE * KD_LOOK_SIDE * 4];
};

Ground ground;

// A chunk is made from the 8 x 8 tiles of terrain around it and nothing else,
// so those tiles name it: a new journey or a loaded game that happens to
// reuse a map's revision number can never be shown another game's ground.
uint64_t chunk_key(const MapInstance *m, int cx, int cy) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 4 * cy - 2; y < 4 * cy + 6; y++)
        for (int x = 4 * cx - 2; x < 4 * cx + 6; x++) {
            h ^= (uint64_t)kd_map_terrain(m, x, y);
            h *= 1099511628211ull;
        }
    return h;
}

Chunk *chunk_find(const MapInstance *m, int cx, int cy, uint64_t key) {
    for (Chunk &c : ground.slot)
        if (c.used && c.map == m->index && c.cx == cx && c.cy == cy && c.revision == m->revision && c.key == key)
            return &c;
    return nullptr;
}

// Bakes a chunk into the least recently used slot (or a free one).
Chunk *chunk_bake(const MapInstance *m, int cx, int cy, uint64_t key) {
    Chunk *best = nullptr;
    for (Chunk &c : ground.slot) {
        if (!c.used) {
            best = &c;
            break;
        }
        if (!best || c.stamp < best->stamp) best = &c;
    }
    bool opaque = kd_chunk_compose(m, cx, cy, ground.buf);
    ground.baked++;
    int sx0 = KD_LOOK_SIDE, sy0 = KD_LOOK_SIDE, sx1 = -1, sy1 = -1;
    if (!opaque)
        for (int y = 0; y < KD_LOOK_SIDE; y++) {
            const uint8_t *row = ground.buf + (size_t)y * KD_LOOK_SIDE * 4;
            for (int x = 0; x < KD_LOOK_SIDE; x++)
                if (row[4 * x + 3] != 255) {
                    sx0 = kd_min(sx0, x), sx1 = kd_max(sx1, x);
                    sy0 = kd_min(sy0, y), sy1 = kd_max(sy1, y);
                }
        }
    if (!best->tex) {
        best->tex = kd_texture_from_rgba(ground.buf, KD_LOOK_SIDE, KD_LOOK_SIDE, true);
        if (!best->tex) {
            best->used = false;
            return nullptr;
        }
    } else {
        SDL_UpdateTexture(best->tex, nullptr, ground.buf, KD_LOOK_SIDE * 4);
    }
    SDL_SetTextureBlendMode(best->tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    best->map = m->index;
    best->cx = cx;
    best->cy = cy;
    best->revision = m->revision;
    best->key = key;
    best->used = true;
    best->opaque = opaque;
    best->see_x0 = (int16_t)sx0, best->see_y0 = (int16_t)sy0;
    best->see_x1 = (int16_t)sx1, best->see_y1 = (int16_t)sy1;
    best->stamp = ++ground.use_counter;
    return best;
}

bool chunk_on_map(const MapInstance *m, int cx, int cy) {
    int x0 = cx * KD_CHUNK_TILES, y0 = cy * KD_CHUNK_TILES;
    return x0 + KD_CHUNK_TILES > 0 && y0 + KD_CHUNK_TILES > 0 && x0 < m->w && y0 < m->h;
}

// Output pixel of a canvas coordinate, snapped as rectangles are.
inline float snap_x(float x) { return std::floor(x * kd_scale() + kd_offset_x() + 0.5f); }
inline float snap_y(float y) { return std::floor(y * kd_scale() + kd_offset_y() + 0.5f); }

void chunk_draw(const Chunk *c) {
    // Both corners are snapped from the chunk index, so neighbours share edges.
    float x0 = snap_x(st.cam.ox + 256.0f * c->cx), x1 = snap_x(st.cam.ox + 256.0f * (c->cx + 1));
    float y0 = snap_y(st.cam.oy + 256.0f * c->cy), y1 = snap_y(st.cam.oy + 256.0f * (c->cy + 1));
    if (x1 <= x0 || y1 <= y0) return;
    SDL_FRect d = {x0, y0, x1 - x0, y1 - y0};
    SDL_RenderTexture(kd_video_renderer(), c->tex, nullptr, &d);
}

// The water under the map, one picture per layer made at the exact pixel size
// of its repeat (so tiling it never stretches), remade when the scale changes.
struct WaterLayer {
    int tex;            // 0 deep water, 1 sparkle
    float size;         // repeat, in chunks (256 units)
    float vx, vy;       // drift, units per second
    float sway_phase;
    bool sway;
    int alpha;
};
const WaterLayer water_layers[3] = {
    {0, 2.3f, 5, 3, 0, false, 255},
    {1, 1.0f, -13, 8, 1, true, 150},
    {1, 1.618f, 9, -5, 2, true, 140},
};

struct WaterPictures {
    uint8_t *base[2];     // the two 256 x 256 pictures
    SDL_Texture *tex[3];  // per layer, at its pixel size
    int side[3];
    uint32_t gen;
};
WaterPictures water;

// Wrap-around bilinear resampling of a 256 x 256 picture to n x n, so the
// copy tiles as seamlessly as the original.
SDL_Texture *water_texture(const uint8_t *src, int n) {
    std::vector<uint8_t> out((size_t)n * n * 4);
    const float k = 256.0f / n;
    for (int y = 0; y < n; y++) {
        float sy = (y + 0.5f) * k - 0.5f;
        int y0 = (int)std::floor(sy);
        float fy = sy - y0;
        int ya = kd_pos_mod(y0, 256), yb = kd_pos_mod(y0 + 1, 256);
        for (int x = 0; x < n; x++) {
            float sx = (x + 0.5f) * k - 0.5f;
            int x0 = (int)std::floor(sx);
            float fx = sx - x0;
            int xa = kd_pos_mod(x0, 256), xb = kd_pos_mod(x0 + 1, 256);
            const uint8_t *a = src + (ya * 256 + xa) * 4, *b = src + (ya * 256 + xb) * 4;
            const uint8_t *c = src + (yb * 256 + xa) * 4, *d = src + (yb * 256 + xb) * 4;
            uint8_t *o = &out[((size_t)y * n + x) * 4];
            for (int ch = 0; ch < 4; ch++) {
                float top = a[ch] + (b[ch] - a[ch]) * fx, bottom = c[ch] + (d[ch] - c[ch]) * fx;
                o[ch] = (uint8_t)(top + (bottom - top) * fy + 0.5f);
            }
        }
    }
    return kd_texture_from_rgba(out.data(), n, n, false);
}

void water_free(void) {
    for (int i = 0; i < 3; i++) {
        if (water.tex[i]) SDL_DestroyTexture(water.tex[i]);
        water.tex[i] = nullptr;
    }
    for (uint8_t *&b : water.base) {
        free(b);
        b = nullptr;
    }
}

bool water_ready(void) {
    if (!water.base[0]) return false;
    if (water.gen == kd_scale_generation() && water.tex[0]) return true;
    for (int i = 0; i < 3; i++) {
        if (water.tex[i]) SDL_DestroyTexture(water.tex[i]);
        int n = (int)std::lround(256.0f * water_layers[i].size * kd_scale());
        water.side[i] = n < 1 ? 1 : (n > 4096 ? 4096 : n);
        water.tex[i] = water_texture(water.base[water_layers[i].tex], water.side[i]);
        if (water.tex[i]) SDL_SetTextureAlphaMod(water.tex[i], (uint8_t)water_layers[i].alpha);
    }
    water.gen = kd_scale_generation();
    return water.tex[0] != nullptr;
}

// The chunks of the view, found or baked before anything is drawn, so the
// water beneath is drawn only where some chunk lets it show.
struct ViewChunk {
    int cx, cy;
    const Chunk *c;  // null: nothing drawn there (off the map, or not made)
};
ViewChunk view_chunks[KD_VIEW_CHUNK_SLOTS];
int view_chunk_count;

// Three drifting layers shown through deep and shallow water, drawn only over
// the part of the view near water, and there only where a chunk has pixels
// the water shows through (or no chunk is drawn at all): an opaque chunk is
// copied over whatever lies beneath, so water under it is never seen.
void water_draw(const Frame &f) {
    const Camera &c = st.cam;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (int y = kd_max(c.ty0, 0); y <= kd_min(c.ty1, f.m->h - 1); y++)
        for (int x = kd_max(c.tx0, 0); x <= kd_min(c.tx1, f.m->w - 1); x++) {
            if (!kd_terrain_paint_of(kd_map_terrain(f.m, x, y))->water) continue;
            x0 = kd_min(x0, x), y0 = kd_min(y0, y), x1 = kd_max(x1, x), y1 = kd_max(y1, y);
        }
    if (x1 < 0 || !water_ready()) return;
    // Borders wander up to half a tile into the land around.
    KdRect area = {tile_cx((float)x0 - 1), tile_cy((float)y0 - 1), 64.0f * (x1 - x0 + 3), 64.0f * (y1 - y0 + 3)};
    float ax0 = std::fmax(area.x, c.world.x), ay0 = std::fmax(area.y, c.world.y);
    float ax1 = std::fmin(area.x + area.w, c.world.x + c.world.w), ay1 = std::fmin(area.y + area.h, c.world.y + c.world.h);
    if (ax1 <= ax0 || ay1 <= ay0) return;
    KdRect clip = {ax0, ay0, ax1 - ax0, ay1 - ay0};
    SDL_Renderer *ren = kd_video_renderer();
    float s = kd_scale();
    // Where each layer's repeats lie, in output pixels: whole pixels, so the
    // picture is copied, never resampled.
    float px[3], py[3];
    for (int i = 0; i < 3; i++) {
        const WaterLayer &l = water_layers[i];
        float tile = water.side[i] / s;  // canvas units of one repeat
        float sway = l.sway ? 6 * std::sin(0.7f * f.S + l.sway_phase) : 0;
        float axc = c.ox + std::fmod(l.vx * f.S, tile) + sway, ayc = c.oy + std::fmod(l.vy * f.S, tile);
        float sx = axc - std::ceil((axc - clip.x) / tile) * tile;
        float sy = ayc - std::ceil((ayc - clip.y) / tile) * tile;
        px[i] = std::floor(sx * s + kd_offset_x()), py[i] = std::floor(sy * s + kd_offset_y());
    }
    // One part of the area: the layers tiled from the repeat at or before its
    // corner, whole repeats, the clip cutting them to the part.
    auto part = [&](KdRect r) {
        float rx0 = std::fmax(r.x, clip.x), ry0 = std::fmax(r.y, clip.y);
        float rx1 = std::fmin(r.x + r.w, clip.x + clip.w), ry1 = std::fmin(r.y + r.h, clip.y + clip.h);
        if (rx1 <= rx0 || ry1 <= ry0) return;
        KdRect pr = {rx0, ry0, rx1 - rx0, ry1 - ry0};
        int qx0, qy0, qx1, qy1;
        kd_rect_pixels(&pr, &qx0, &qy0, &qx1, &qy1);
        if (qx1 <= qx0 || qy1 <= qy0) return;
        kd_clip(&pr);
        for (int i = 0; i < 3; i++) {
            SDL_Texture *t = water.tex[i];
            if (!t) continue;
            const int n = water.side[i];
            int kx = kd_floor_div(qx0 - (int)px[i], n), ky = kd_floor_div(qy0 - (int)py[i], n);
            float dx = px[i] + (float)kx * n, dy = py[i] + (float)ky * n;
            int nx = (int)std::ceil((qx1 - dx) / n), ny = (int)std::ceil((qy1 - dy) / n);
            SDL_FRect d = {dx, dy, (float)nx * n, (float)ny * n};
            SDL_RenderTextureTiled(ren, t, nullptr, 1.0f, &d);
        }
    };
    for (int k = 0; k < view_chunk_count; k++) {
        const ViewChunk &v = view_chunks[k];
        KdRect r = {c.ox + 256.0f * v.cx, c.oy + 256.0f * v.cy, 256, 256};
        if (v.c) {
            if (v.c->opaque || v.c->see_x1 < v.c->see_x0) continue;
            // Two texels of margin: a smooth stretch reaches one texel across.
            float bx0 = (float)kd_max(0, v.c->see_x0 - 2), by0 = (float)kd_max(0, v.c->see_y0 - 2);
            float bx1 = (float)kd_min((int)KD_LOOK_SIDE, v.c->see_x1 + 3), by1 = (float)kd_min((int)KD_LOOK_SIDE, v.c->see_y1 + 3);
            const float k = 256.0f / (float)KD_LOOK_SIDE;
            r = KdRect{r.x + bx0 * k, r.y + by0 * k, (bx1 - bx0) * k, (by1 - by0) * k};
        }
        part(r);
    }
    kd_clip(&c.world);
}

void ground_draw(const Frame &f) {
    const Camera &c = st.cam;
    int cx0 = kd_floor_div(c.tx0, KD_CHUNK_TILES), cx1 = kd_floor_div(c.tx1, KD_CHUNK_TILES);
    int cy0 = kd_floor_div(c.ty0, KD_CHUNK_TILES), cy1 = kd_floor_div(c.ty1, KD_CHUNK_TILES);
    bool baked = false;
    view_chunk_count = 0;
    for (int cy = cy0; cy <= cy1; cy++)
        for (int cx = cx0; cx <= cx1; cx++) {
            if (view_chunk_count >= KD_VIEW_CHUNK_SLOTS) break;
            ViewChunk &v = view_chunks[view_chunk_count++];
            v = ViewChunk{cx, cy, nullptr};
            if (!chunk_on_map(f.m, cx, cy)) continue;  // the view is black there anyway
            uint64_t key = chunk_key(f.m, cx, cy);
            Chunk *ch = chunk_find(f.m, cx, cy, key);
            if (ch) {
                ch->stamp = ++ground.use_counter;
            } else {
                ch = chunk_bake(f.m, cx, cy, key);
                baked = true;
            }
            v.c = ch;
        }
    water_draw(f);
    for (int k = 0; k < view_chunk_count; k++)
        if (view_chunks[k].c) chunk_draw(view_chunks[k].c);
    if (baked) return;
    // A quiet frame bakes one chunk of the ring just outside the view ahead.
    for (int cy = cy0 - 1; cy <= cy1 + 1; cy++)
        for (int cx = cx0 - 1; cx <= cx1 + 1; cx++) {
            if (cy >= cy0 && cy <= cy1 && cx >= cx0 && cx <= cx1) continue;
            if (!chunk_on_map(f.m, cx, cy)) continue;
            uint64_t key = chunk_key(f.m, cx, cy);
            if (chunk_find(f.m, cx, cy, key)) continue;
            chunk_bake(f.m, cx, cy, key);
            return;
        }
}

// --- rows: objects, things on the ground, beings ------------------------------

// How far an object sways in the wind, in degrees.
float sway_amp(int o) {
    switch (o) {
    case KD_O_TREE_PALM: return 1.6f;
    case KD_O_TREE_JUNGLE:
    case KD_O_TREE_FOREST:
    case KD_O_RESIN_TREE: return 0.9f;
    case KD_O_BUSH:
    case KD_O_THICKET: return 1.2f;
    case KD_O_FERN:
    case KD_O_TUBER_PLANT:
    case KD_O_SEED_GRASS:
    case KD_O_FIBER_PLANT:
    case KD_O_SUNROOT_PATCH:
    case KD_O_BITTERLEAF: return 3.0f;
    case KD_O_TREE_GIANT: return 0.35f;
    case KD_O_REEDS:
    case KD_O_REED_BED: return 3.6f;
    case KD_O_HANGING_VINE: return 2.2f;
    default: return 0;
    }
}

// Objects that stand up off the ground and so throw a soft shadow.
bool casts_shadow(int o) {
    switch (o) {
    case KD_O_TREE_PALM: case KD_O_TREE_JUNGLE: case KD_O_BUSH: case KD_O_BOULDER: case KD_O_HUT:
    case KD_O_TOTEM: case KD_O_TREE_FOREST: case KD_O_TREE_GIANT: case KD_O_STALAGMITE:
    case KD_O_COLUMN_BROKEN: case KD_O_STATUE: case KD_O_STILT_POST: case KD_O_DRYING_RACK:
    case KD_O_STALL_TABLE: case KD_O_LOOM: case KD_O_KNAPPING_BLOCK: case KD_O_CORD_RACK: case KD_O_BRAZIER:
    case KD_O_TORCH_STAND: case KD_O_LENS_PILLAR: case KD_O_SOCKET_RIVER: case KD_O_SOCKET_SKY:
    case KD_O_SOCKET_ROOT: case KD_O_GREAT_LEVER: case KD_O_PEDESTAL: case KD_O_PUSH_BLOCK: case KD_O_THICKET:
    case KD_O_ROCKFALL: case KD_O_BASKET: case KD_O_URN: case KD_O_STONE_CHEST: case KD_O_WARD_CAIRN:
    case KD_O_TAR_CARCASS: case KD_O_RESIN_TREE: case KD_O_FLINT_OUTCROP: case KD_O_OBSIDIAN_OUTCROP:
    case KD_O_HEARTGLASS: case KD_O_WARDSTONE_BROKEN: case KD_O_SIGN_POST: case KD_O_TENT: case KD_O_HUT_STILT:
    case KD_O_MIRROR: case KD_O_CHEST: case KD_O_LEVER: case KD_O_FENCE: case KD_O_FENCE_GATE:
        return true;
    default: return false;
    }
}

struct PartySpot {
    int x, y;
};

struct RowLists {
    // Beings and ground stacks sorted by row, walked with a cursor each.
    kd_eid beings[KD_MAX_ENTS];
    int nb, ib;
    int16_t stacks[KD_MAX_GROUND];
    int ns, is;
    PartySpot party[KD_MAX_PARTY];
    int np;
};

RowLists rows;

bool stack_hidden(const MapInstance *m, const GroundStack *s) {
    if (!(s->flags & KD_GS_INSIDE)) return false;
    int x = kd_pos_x(s->pos), y = kd_pos_y(s->pos);
    // Inside a closed container (a chest, a mound of soft earth) it is not seen.
    return (kd_map_object_flags(m, x, y) & KD_OF_CONTAINER) && !(kd_map_state(m, x, y) & KD_OS_OPEN);
}

void rows_collect(const Frame &f) {
    const Camera &c = st.cam;
    const Game *g = f.g;
    int y_lo = c.ty0 - 1, y_hi = c.ty1 + 3;
    rows.nb = rows.ib = rows.ns = rows.is = rows.np = 0;
    for (int i = 1; i < KD_MAX_ENTS; i++) {
        const Entity *e = &g->ents[i];
        if (e->kind == KD_ENT_EMPTY || e->map != f.m->index || (e->flags & (KD_EF_DEAD | KD_EF_HIDDEN))) continue;
        int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
        bool member = kd_game_is_party(g, (kd_eid)i);
        if (member && rows.np < KD_MAX_PARTY) rows.party[rows.np++] = {x, y};
        if (y < y_lo || y > y_hi || x < c.tx0 - 2 || x > c.tx1 + 2) continue;
        if (!member && !kd_map_visible(f.m, x, y)) continue;
        rows.beings[rows.nb++] = (kd_eid)i;
    }
    // Insertion sort by row keeps equal rows in id order.
    for (int i = 1; i < rows.nb; i++) {
        kd_eid v = rows.beings[i];
        int vy = kd_pos_y(g->ents[v].pos), j = i - 1;
        while (j >= 0 && kd_pos_y(g->ents[rows.beings[j]].pos) > vy) {
            rows.beings[j + 1] = rows.beings[j];
            j--;
        }
        rows.beings[j + 1] = v;
    }
    for (int i = 0; i < g->ground_count && i < KD_MAX_GROUND; i++) {
        const GroundStack *s = &g->ground[i];
        if (!s->item || s->map != f.m->index) continue;
        int x = kd_pos_x(s->pos), y = kd_pos_y(s->pos);
        if (y < y_lo || y > y_hi || x < c.tx0 - 1 || x > c.tx1 + 1) continue;
        if (!kd_map_visible(f.m, x, y) || stack_hidden(f.m, s)) continue;
        rows.stacks[rows.ns++] = (int16_t)i;
    }
    for (int i = 1; i < rows.ns; i++) {
        int16_t v = rows.stacks[i];
        int vy = kd_pos_y(g->ground[v].pos), j = i - 1;
        while (j >= 0 && kd_pos_y(g->ground[rows.stacks[j]].pos) > vy) {
            rows.stacks[j + 1] = rows.stacks[j];
            j--;
        }
        rows.stacks[j + 1] = v;
    }
}

bool is_sluice_centre(const MapInstance *m, int x, int y) {
    return kd_map_object(m, x - 1, y) == KD_O_SLUICE_HEART && kd_map_object(m, x + 1, y) == KD_O_SLUICE_HEART &&
           kd_map_object(m, x, y - 1) == KD_O_SLUICE_HEART && kd_map_object(m, x, y + 1) == KD_O_SLUICE_HEART;
}

// A tall sprite in front of a party member turns see-through.
bool hides_member(const SpriteDef *d, int x, int y) {
    if (!d || d->h <= 72) return false;
    int reach_y = d->h > 112 ? 2 : 1, reach_x = d->w > 80 ? 1 : 0;
    for (int i = 0; i < rows.np; i++) {
        int dy = y - rows.party[i].y, dx = rows.party[i].x - x;
        if (dy >= 1 && dy <= reach_y && dx >= -reach_x && dx <= reach_x) return true;
    }
    return false;
}

void objects_row(const Frame &f, int y) {
    const Camera &c = st.cam;
    for (int x = c.tx0 - 2; x <= c.tx1 + 2; x++) {
        int o = kd_map_object(f.m, x, y);
        if (o <= 0 || o >= KD_O_COUNT || !kd_map_seen(f.m, x, y)) continue;
        int state = kd_map_state(f.m, x, y);
        if (state & KD_OS_GONE) continue;
        // An object without a sprite key is not drawn; one whose key is not
        // in the registry shows the missing marker.
        const char *key = kd_object_defs[o].sprite;
        if (!key || !*key) continue;
        int spr = kd_view_object_sprite(o, state);
        const SpriteDef *d = kd_sprite_def(spr);
        float px = tile_cx((float)x), py = tile_cy((float)y);
        if (o == KD_O_SLUICE_HEART) {
            if (!is_sluice_centre(f.m, x, y)) continue;
            kd_shadow(px + 32, py + 1.9f * 64, 2.4f * 64 * 0.48f, 0.4f * 64, 140);
            float w = 2.4f * 64, h = d ? w * d->h / (float)d->w : w;
            kd_sprite_draw(spr, KdRect{px + 32 - w / 2, py + 2 * 64 - h, w, h}, 0xffffffff, false,
                           f.now + 91u * y + 37u * x);
            continue;
        }
        if (casts_shadow(o) && d) kd_shadow(px + 32 + 64 * 0.06f, py + 0.9f * 64, d->w * 0.42f, 0.17f * 64, 120);
        uint32_t col = hides_member(d, x, y) ? 0x6effffffu : 0xffffffffu;
        uint32_t clock = f.now + 91u * (uint32_t)y + 37u * (uint32_t)x;
        float amp = f.outdoor ? sway_amp(o) : 0;
        if (amp > 0) {
            float S = f.S, T = 6.2831853f * S;
            float h = 1.5f * tile_hash(x, y, 1) + 0.12f * y + 0.45f * x;
            float ang = amp * (0.8f * std::sin(0.4f * T - h) + 0.2f * std::sin(0.93f * T - 1.7f * h)) *
                        (0.35f * std::sin(0.31f * S - 0.05f * x) + 0.65f);
            kd_sprite_draw_tile_rotated(spr, px, py, 64, col, false, clock, ang);
        } else {
            kd_sprite_draw_tile(spr, px, py, 64, col, false, clock);
        }
    }
}

void stacks_row(const Frame &f, int y) {
    while (rows.is < rows.ns && kd_pos_y(f.g->ground[rows.stacks[rows.is]].pos) < y) rows.is++;
    for (; rows.is < rows.ns; rows.is++) {
        const GroundStack *s = &f.g->ground[rows.stacks[rows.is]];
        if (kd_pos_y(s->pos) != y) break;
        int spr = s->item < 256 ? st.item_sprite[s->item] : -1;
        const float J = 0.56f * 64;
        float px = tile_cx((float)kd_pos_x(s->pos)), py = tile_cy((float)y);
        kd_shadow(px + (64 - J) / 2 + J / 2, py + 0.84f * 64, J * 0.42f, 0.08f * 64, 110);
        kd_sprite_draw(spr, KdRect{px + (64 - J) / 2, py + 0.86f * 64 - J, J, J}, 0xffffffff, false, f.now);
    }
}

// A hit effect on this tile younger than the shake.
bool shaking(uint32_t now, kd_pos tile) {
    for (const Effect &e : st.fx)
        if (e.kind == KD_EV_HIT && e.to == tile && age_ms(now, e.start) < SHAKE_MS) return true;
    return false;
}

void being_draw(const Frame &f, kd_eid id) {
    const Entity *e = &f.g->ents[id];
    float tx, ty;
    drawn_pos(f, e, &tx, &ty);
    float x = tile_cx(tx), y = tile_cy(ty);
    bool moved = e->move_stamp == f.g->act_count && e->anchor != e->pos && kd_dist(e->anchor, e->pos) <= 2;
    float hop = moved && f.p < 1 ? std::sin(f.p * 3.14159265f) * 0.07f * 64 : 0;
    if (st.bump.active && e->pos == st.bump.attacker) {
        uint32_t el = age_ms(f.now, st.bump.start);
        if (el < BUMP_MS) {
            float k = 64 * 0.28f * std::sin(el / (float)BUMP_MS * 3.14159265f);
            x += (kd_pos_x(st.bump.target) - kd_pos_x(st.bump.attacker)) * k;
            y += (kd_pos_y(st.bump.target) - kd_pos_y(st.bump.attacker)) * k;
        }
    }
    uint32_t tint = 0xffffffffu;
    if (shaking(f.now, e->pos)) {
        x += std::sin(f.now / 18.0f) * 0.05f * 64;
        tint = 0xff8c96ffu;
    }
    bool flies = (e->flags & KD_EF_FLIES) != 0;
    float hover = flies ? (0.05f * std::sin(f.now / 260.0f + id) + 0.3f) * 64 : 0;
    int spr = being_sprite(e);
    const SpriteDef *d = kd_sprite_def(spr);
    if (e == f.actor)
        kd_round_frame(KdRect{x + 0.12f * 64, y + 0.72f * 64, 0.76f * 64, 0.26f * 64}, 64, 2, 0x965abef0u);
    float dw = d ? (float)d->w : 64.0f;
    kd_shadow(x + 32, y + 0.9f * 64, dw * (flies ? 0.22f : 0.32f), 0.12f * 64, flies ? 80 : 140);
    bool west = e->facing == KD_DIR_SW || e->facing == KD_DIR_W || e->facing == KD_DIR_NW;
    if (kd_entity_has_status(e, KD_ST_FALLEN)) {
        // One who has fallen and lives lies where the fall effect left a body:
        // on its side, dimmed, until it gets up.
        uint32_t lying = tint == 0xffffffffu ? rgba(160, 120, 115, 235) : tint;
        kd_sprite_draw_tile_rotated(spr, x, y + 0.12f * 64, 64, lying, west, f.now + 53u * id, west ? -80.0f : 80.0f);
        return;
    }
    kd_sprite_draw_tile(spr, x, y - hop - hover - 0.06f * 64, 64, tint, west, f.now + 53u * id);
}

void beings_row(const Frame &f, int y) {
    while (rows.ib < rows.nb && kd_pos_y(f.g->ents[rows.beings[rows.ib]].pos) < y) rows.ib++;
    for (; rows.ib < rows.nb; rows.ib++) {
        kd_eid id = rows.beings[rows.ib];
        if (kd_pos_y(f.g->ents[id].pos) != y) break;
        being_draw(f, id);
    }
}

// A hurt being in sight carries a thin bar of its health under its feet, in
// the colours of the party's own bars; none at full health or lying fallen.
void health_bars(const Frame &f) {
    for (int i = 0; i < rows.nb; i++) {
        const Entity *e = &f.g->ents[rows.beings[i]];
        if (e->hp_max <= 0 || e->hp >= e->hp_max || kd_entity_has_status(e, KD_ST_FALLEN)) continue;
        float tx, ty;
        drawn_pos(f, e, &tx, &ty);
        float x = tile_cx(tx) + 0.16f * 64, y = tile_cy(ty) + 0.93f * 64, w = 0.68f * 64;
        float part = e->hp > 0 ? (float)e->hp / (float)e->hp_max : 0;
        uint32_t col = kd_entity_has_status(e, KD_ST_POISONED) ? KD_COL_GREEN
                       : e->hp * 4 <= e->hp_max               ? KD_COL_DANGER
                                                               : KD_COL_HEALTH;
        kd_fill_rect(KdRect{x - 1, y - 1, w + 2, 6}, 0xc0000000u);
        kd_fill_rect(KdRect{x, y, w * part, 4}, col);
    }
}

// Foes that have seen the party, or are coming on, can stand in sight beyond the
// edge of the view: each gets a marker on the edge, pointing the way to it,
// with its name and where it is under the pointer.
enum { EDGE_MARKS_MAX = 16 };
KdEdgeMark edge_marks[EDGE_MARKS_MAX];
int edge_mark_count;

bool coming_on(const Game *g, const Entity *e) {
    const uint32_t idle = KD_ST_BIT(KD_ST_ASLEEP) | KD_ST_BIT(KD_ST_STUNNED) | KD_ST_BIT(KD_ST_CALMED) |
                          KD_ST_BIT(KD_ST_FALLEN);
    if ((e->flags & (KD_EF_PARTY | KD_EF_DEAD | KD_EF_HIDDEN)) || e->attitude != KD_ATT_HOSTILE) return false;
    if (e->status & idle) return false;
    return (e->flags & KD_EF_AWARE) || e->move_stamp == g->act_count;
}

void edge_marks_draw(const Frame &f) {
    edge_mark_count = 0;
    const Camera &c = st.cam;
    if (!f.actor) return;
    for (int i = 1; i < KD_MAX_ENTS && edge_mark_count < EDGE_MARKS_MAX; i++) {
        const Entity *e = &f.g->ents[i];
        if (e->kind == KD_ENT_EMPTY || e->map != f.m->index || !coming_on(f.g, e)) continue;
        int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
        if (!kd_map_visible(f.m, x, y) || kd_view_tile_shown(x, y)) continue;
        float cx = tile_cx((float)x) + 32, cy = tile_cy((float)y) + 32;
        const float inset = 16;
        float mx = cx < c.world.x + inset ? c.world.x + inset : cx > c.world.x + c.world.w - inset ? c.world.x + c.world.w - inset : cx;
        float my = cy < c.world.y + inset ? c.world.y + inset : cy > c.world.y + c.world.h - inset ? c.world.y + c.world.h - inset : cy;
        edge_marks[edge_mark_count++] = KdEdgeMark{(kd_eid)i, mx, my};
        // A dark ring, the danger colour, and a pip on the side the foe is on.
        kd_disc(mx, my, 12, 0xd0000000u);
        kd_disc(mx, my, 9, KD_COL_DANGER);
        float dx = cx - mx, dy = cy - my, len = std::sqrt(dx * dx + dy * dy);
        if (len > 0.5f) kd_disc(mx + dx / len * 12, my + dy / len * 12, 4, KD_COL_DANGER);
        kd_text_centred(1, 12, KdRect{mx - 9, my - 9, 18, 18}, 0xff000000u, "!");
        KdRect hit = {mx - 14, my - 14, 28, 28};
        if (kd_ui_hover(hit)) {
            char who[KD_NAME_MAX + 8], tip[120];
            kd_entity_name_cap(e, who, sizeof who);
            int ax = kd_pos_x(f.actor->pos), ay = kd_pos_y(f.actor->pos);
            snprintf(tip, sizeof tip, "%s, %d paces to the %s", who, kd_dist(f.actor->pos, e->pos),
                     kd_view_way_word(x - ax, y - ay));
            kd_tooltip_set(tip);
        }
    }
}

// --- the frame --------------------------------------------------------------

const Entity *acting_member(const Game *g) {
    if (!g) return nullptr;
    if (g->party.combat && g->party.acting < g->party.count) {
        const Entity *e = kd_entity_get(g, g->party.member[g->party.acting]);
        if (e) return e;
    }
    return kd_game_leader(g);
}

// One axis of the camera: a map narrower than the view is centred, a wider one
// follows the actor but never shows past its edge.
float camera_axis(float rect_pos, float rect_len, int map_tiles, float actor) {
    float len = (float)KD_TILE * (float)map_tiles;
    if (rect_len >= len) return rect_pos + (rect_len - len) / 2;
    float o = rect_pos + rect_len / 2 - (actor + 0.5f) * KD_TILE;
    if (o > rect_pos) o = rect_pos;
    if (o < rect_pos + rect_len - len) o = rect_pos + rect_len - len;
    return o;
}

int find_sprite(const char *key) { return key && *key ? kd_sprite_find(key) : -1; }

void cursors_draw(const Frame &f) {
    const Camera &c = st.cam;
    auto on_map = [&](int x, int y) { return x >= 0 && y >= 0 && x < c.map_w && y < c.map_h; };
    if (st.hover_on && on_map(st.hover_x, st.hover_y)) {
        KdRect r = {tile_cx((float)st.hover_x) + 2, tile_cy((float)st.hover_y) + 2, 60, 60};
        kd_round_frame(r, 9, 2, 0x46ffffffu);
    }
    if (st.cursor_on && on_map(st.cursor_x, st.cursor_y)) {
        float s = std::sin(f.now / 140.0f);
        float x = tile_cx((float)st.cursor_x), y = tile_cy((float)st.cursor_y);
        kd_round_frame(KdRect{x + 2, y + 2, 60, 60}, 9, 5, 0x78000000u);
        uint32_t a = (uint32_t)(86 + (s / 2 + 0.5f) * 80);
        kd_round_frame(KdRect{x + 3, y + 3, 58, 58}, 9, 3, (st.cursor_colour & 0x00ffffffu) | a << 24);
    }
}

}  // namespace

namespace kdv {

float tile_hash(int x, int y, int k) { return kd_hash_unit(x, y, (uint32_t)(k + 10727911)); }

void drawn_pos(const Frame &f, const Entity *e, float *x, float *y) {
    *x = (float)kd_pos_x(e->pos);
    *y = (float)kd_pos_y(e->pos);
    if (e->move_stamp != f.g->act_count || f.p >= 1 || kd_dist(e->anchor, e->pos) > 2) return;
    float ax = (float)kd_pos_x(e->anchor), ay = (float)kd_pos_y(e->anchor);
    *x = ax + (*x - ax) * f.p;
    *y = ay + (*y - ay) * f.p;
}

int being_sprite(const Entity *e) {
    if (e->kind == KD_ENT_PERSON && e->npc == KD_N_HERO && (e->flags & KD_EF_FEMALE)) return st.hero_f_sprite;
    if (e->kind == KD_ENT_PERSON && e->npc >= 1 && e->npc < KD_N_COUNT && st.person_sprite[e->npc] >= 0)
        return st.person_sprite[e->npc];
    if (e->creature < KD_C_COUNT) return st.creature_sprite[e->creature];
    return -1;
}

void soft_glow(float cx, float cy, float r, uint32_t rgb, float alpha) {
    if (alpha < 1 || r <= 0) return;
    if (!st.glow_tex) {
        static uint8_t px[64 * 64 * 4];
        for (int j = 0; j < 64; j++)
            for (int i = 0; i < 64; i++) {
                float dx = (i + 0.5f - 32) / 32, dy = (j + 0.5f - 32) / 32;
                float q = 1 - (dx * dx + dy * dy);
                float a = q > 0 ? q * q : 0;
                uint8_t *o = px + (j * 64 + i) * 4;
                o[0] = o[1] = o[2] = 255;
                o[3] = (uint8_t)(a * 255 + 0.5f);
            }
        st.glow_tex = kd_texture_from_rgba(px, 64, 64, true);
        if (!st.glow_tex) return;
    }
    kd_draw_texture(st.glow_tex, nullptr, KdRect{cx - r, cy - r, 2 * r, 2 * r}, (rgb & 0xffffffu) | rgba(0, 0, 0, alpha),
                    false);
}

}  // namespace kdv

bool kd_view_start(App *app) {
    kd_view_stop();
    st.app = app;
    for (int o = 0; o < KD_O_COUNT; o++) {
        const ObjectDef *d = &kd_object_defs[o];
        st.obj_sprite[o] = o ? find_sprite(d->sprite) : -1;
        int alt = find_sprite(d->sprite_open);
        st.obj_alt[o] = alt >= 0 ? alt : st.obj_sprite[o];
    }
    for (int i = 0; i < 64; i++) {
        const CreatureDef *c = i < KD_C_COUNT ? kd_creature_def(i) : nullptr;
        st.creature_sprite[i] = c && i ? find_sprite(c->sprite) : -1;
        const NpcDef *n = i < KD_N_COUNT ? kd_npc_def(i) : nullptr;
        st.person_sprite[i] = n && i ? find_sprite(n->sprite) : -1;
    }
    st.hero_f_sprite = find_sprite("person_hero_f");
    if (st.hero_f_sprite < 0) st.hero_f_sprite = st.person_sprite[KD_N_HERO];
    for (int i = 0; i < 256; i++) {
        const ItemDef *d = i < KD_I_COUNT ? kd_item_def(i) : nullptr;
        st.item_sprite[i] = d ? find_sprite(d->sprite) : -1;
    }
    for (int w = 0; w < 2; w++) {
        water.base[w] = (uint8_t *)malloc((size_t)KD_LOOK_SIDE * KD_LOOK_SIDE * 4);
        if (water.base[w]) kd_background_paint(w, water.base[w]);
    }
    water.gen = 0;
    kd_view_reset(app ? app->clock_ms : 0);
    return true;
}

int kd_view_object_sprite(int object, int state) {
    if (object <= 0 || object >= KD_O_COUNT || (state & KD_OS_GONE)) return -1;
    // Opened, thrown, lit or harvested: the alternate drawing.
    return (state & KD_OS_OPEN) ? st.obj_alt[object] : st.obj_sprite[object];
}

void kd_view_stop(void) {
    for (Chunk &c : ground.slot)
        if (c.tex) SDL_DestroyTexture(c.tex);
    water_free();
    memset(ground.slot, 0, sizeof ground.slot);
    ground.use_counter = 0;
    if (st.glow_tex) SDL_DestroyTexture(st.glow_tex);
    light_free();
    kd_terrain_free();
    memset(&st, 0, sizeof st);
}

void kd_view_reset(uint32_t now) {
    const Game *g = st.app ? st.app->game : nullptr;
    st.act_seen = g ? g->act_count : 0;
    st.slide_start = now - SLIDE_MS;
    memset(st.fx, 0, sizeof st.fx);
    st.bump.active = false;
}

void kd_view_events(const GameEvent *ev, int count, uint32_t now) {
    const Game *g = st.app ? st.app->game : nullptr;
    const Entity *actor = acting_member(g);
    for (int i = 0; i < count; i++) {
        const GameEvent &e = ev[i];
        if (e.kind == KD_EV_MAP) {
            kd_view_reset(now);
            continue;
        }
        if (e.kind < KD_EV_HIT || e.kind > KD_EV_DEATH || !actor || e.map != actor->map) continue;
        // The first free slot, else the oldest one.
        Effect *slot = nullptr;
        for (Effect &s : st.fx)
            if (!s.kind) {
                slot = &s;
                break;
            }
        if (!slot) {
            slot = &st.fx[0];
            for (Effect &s : st.fx)
                if (age_ms(now, s.start) > age_ms(now, slot->start)) slot = &s;
        }
        *slot = Effect{e.kind, e.to, e.from, now, e.value};
        if ((e.kind == KD_EV_HIT || e.kind == KD_EV_MISS) && kd_dist(e.from, e.to) == 1)
            st.bump = Bump{true, e.from, e.to, now};
    }
}

void kd_view_draw(KdRect rect, uint32_t now) {
    st.cam.valid = false;
    const Game *g = st.app ? st.app->game : nullptr;
    const Entity *actor = acting_member(g);
    const MapInstance *m = actor ? kd_game_map_at(g, actor->map) : nullptr;
    // The slide is kept even on a frame that draws nothing, so a step taken
    // then is not thought to be waiting for one.
    if (g && g->act_count != st.act_seen) {
        st.act_seen = g->act_count;
        st.slide_start = now;
    }
    if (!m || !m->terrain) return;
    Frame f = {};
    f.g = g;
    f.m = m;
    f.actor = actor;
    f.now = now;
    f.S = (float)(now % 3600000u) / 1000.0f;  // an hour's cycle keeps the floats precise
    uint32_t el = age_ms(now, st.slide_start);
    f.p = st.app->headless || el >= SLIDE_MS ? 1.0f : el / (float)SLIDE_MS;
    f.light_mode = m->def ? m->def->light : (int)KD_ML_LIT;
    f.outdoor = f.light_mode == KD_ML_SKY;
    f.daylight = f.outdoor ? kd_time_daylight(g) / 255.0f : 0;
    light_ambient(f, f.ambient);

    float ax, ay;
    drawn_pos(f, actor, &ax, &ay);
    Camera &c = st.cam;
    c.world = rect;
    c.map_w = m->w;
    c.map_h = m->h;
    c.ox = camera_axis(rect.x, rect.w, m->w, ax);
    c.oy = camera_axis(rect.y, rect.h, m->h, ay);
    c.tx0 = (int)std::floor((rect.x - c.ox) / 64);
    c.tx1 = (int)std::floor((rect.x + rect.w - c.ox) / 64);
    c.ty0 = (int)std::floor((rect.y - c.oy) / 64);
    c.ty1 = (int)std::floor((rect.y + rect.h - c.oy) / 64);
    c.valid = true;

    kd_clip(&rect);
    // Opaque black where no ground is drawn; a plain fill, no blending needed.
    SDL_SetRenderDrawBlendMode(kd_video_renderer(), SDL_BLENDMODE_NONE);
    kd_fill_rect(rect, 0xff000000u);
    SDL_SetRenderDrawBlendMode(kd_video_renderer(), SDL_BLENDMODE_BLEND);
    ground_draw(f);
    rows_collect(f);
    for (int y = c.ty0 - 1; y <= c.ty1 + 3; y++) {
        objects_row(f, y);
        stacks_row(f, y);
        beings_row(f, y);
    }
    fx_environment(f);
    light_draw(f);
    fx_fire(f);
    fx_events(f);
    health_bars(f);
    cursors_draw(f);
    edge_marks_draw(f);
    kd_clip(nullptr);
}

bool kd_view_tile_shown(int x, int y) {
    const Camera &c = st.cam;
    if (!c.valid) return false;
    float x0 = c.ox + (float)KD_TILE * x, y0 = c.oy + (float)KD_TILE * y;
    return x0 >= c.world.x - 0.5f && y0 >= c.world.y - 0.5f && x0 + KD_TILE <= c.world.x + c.world.w + 0.5f &&
           y0 + KD_TILE <= c.world.y + c.world.h + 0.5f;
}

const char *kd_view_way_word(int dx, int dy) {
    // Eight ways; a way mostly along one axis is named by that axis alone.
    int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    if (sx && sy) {
        if (kd_abs(dx) > 2 * kd_abs(dy)) sy = 0;
        else if (kd_abs(dy) > 2 * kd_abs(dx)) sx = 0;
    }
    static const char *const words[3][3] = {{"north-west", "north", "north-east"},
                                            {"west", "here", "east"},
                                            {"south-west", "south", "south-east"}};
    return words[sy + 1][sx + 1];
}

int kd_view_edge_marks(KdEdgeMark *out, int max) {
    int n = edge_mark_count < max ? edge_mark_count : max;
    for (int i = 0; i < n && out; i++) out[i] = edge_marks[i];
    return n;
}

bool kd_view_tile_rect(int x, int y, KdRect *out) {
    if (!st.cam.valid) return false;
    *out = KdRect{st.cam.ox + (float)KD_TILE * x, st.cam.oy + (float)KD_TILE * y, (float)KD_TILE, (float)KD_TILE};
    return true;
}

bool kd_view_tile_at(float cx, float cy, int *x, int *y) {
    const Camera &c = st.cam;
    if (!c.valid) return false;
    if (cx < c.world.x || cy < c.world.y || cx >= c.world.x + c.world.w || cy >= c.world.y + c.world.h) return false;
    int tx = (int)std::floor((cx - c.ox) / KD_TILE);
    int ty = (int)std::floor((cy - c.oy) / KD_TILE);
    if (tx < 0 || ty < 0 || tx >= c.map_w || ty >= c.map_h) return false;
    *x = tx;
    *y = ty;
    return true;
}

bool kd_view_sliding(void) {
    if (!st.app || st.app->headless || !st.app->game) return false;
    // An action taken since the last frame starts its slide when that frame is
    // drawn: presses arriving in the same batch of events must already see it.
    if (st.app->game->act_count != st.act_seen) return true;
    return age_ms(st.app->clock_ms, st.slide_start) < SLIDE_MS;
}

void kd_view_hover(bool on, int x, int y) {
    st.hover_on = on;
    st.hover_x = x;
    st.hover_y = y;
}

void kd_view_cursor(bool on, int x, int y, uint32_t colour) {
    st.cursor_on = on;
    st.cursor_x = x;
    st.cursor_y = y;
    st.cursor_colour = colour;
}

uint32_t kd_view_chunks_baked(void) { return ground.baked; }

int kd_view_effects_live(uint32_t *oldest_start) {
    int n = 0;
    const Effect *oldest = nullptr;
    uint32_t now = st.app ? st.app->clock_ms : 0;
    for (const Effect &e : st.fx) {
        if (!e.kind) continue;
        n++;
        if (!oldest || age_ms(now, e.start) > age_ms(now, oldest->start)) oldest = &e;
    }
    if (oldest_start) *oldest_start = oldest ? oldest->start : 0;
    return n;
}

void kd_view_chunks_flush(void) {
    for (Chunk &c : ground.slot) c.used = false;
}

bool kd_view_tooltip(const Entity *actor, int x, int y, char *out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    const Game *g = st.app ? st.app->game : nullptr;
    const MapInstance *m = g && actor ? kd_game_map_at(g, actor->map) : nullptr;
    if (!m || !kd_map_seen(m, x, y)) return false;
    char text[512];
    int n = snprintf(text, sizeof text, "%s", kd_terrain_defs[kd_map_terrain(m, x, y)].name);
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = (char)(text[0] - 'a' + 'A');
    int o = kd_map_object(m, x, y);
    if (o > 0 && o < KD_O_COUNT && !(kd_map_state(m, x, y) & KD_OS_GONE) && n < (int)sizeof text)
        n += snprintf(text + n, sizeof text - n, "\n%s", kd_object_defs[o].name);
    kd_eid who = kd_map_visible(m, x, y) ? kd_entity_at(g, m->index, x, y) : (kd_eid)KD_EID_NONE;
    const Entity *e = kd_entity_get(g, who);
    if (e && n < (int)sizeof text) {
        char name[KD_NAME_MAX + 8];
        kd_entity_name_cap(e, name, sizeof name);
        n += snprintf(text + n, sizeof text - n, "\n%s", name);
        static const char *const att[3] = {"friendly", "wary", "hostile"};
        if (!kd_game_is_party(g, who) && e->attitude < 3 && n < (int)sizeof text)
            n += snprintf(text + n, sizeof text - n, " (%s)", att[e->attitude]);
    }
    int stacks = 0, first = -1;
    kd_pos here = kd_pos_make(x, y);
    for (int i = 0; i < g->ground_count && i < KD_MAX_GROUND; i++) {
        const GroundStack *s = &g->ground[i];
        if (!s->item || s->map != m->index || s->pos != here || stack_hidden(m, s)) continue;
        if (first < 0) first = i;
        stacks++;
    }
    if (stacks == 1 && n < (int)sizeof text) {
        const ItemDef *d = kd_item_def(g->ground[first].item);
        n += snprintf(text + n, sizeof text - n, "\nOn the ground: %s", d ? d->name : "something");
    } else if (stacks > 1 && n < (int)sizeof text) {
        n += snprintf(text + n, sizeof text - n, "\nOn the ground: %d things", stacks);
    }
    size_t cap = size < 241 ? size : 241;  // at most 240 bytes of text
    kd_str_copy(out, text, cap);
    return true;
}

void kd_view_target_overlay(const Entity *actor, int range, const char *prompt, KdTargetTest valid, void *user) {
    const Camera &c = st.cam;
    if (!c.valid || !actor) return;
    kd_clip(&c.world);
    int ax = kd_pos_x(actor->pos), ay = kd_pos_y(actor->pos);
    for (int y = kd_max(c.ty0, 0); y <= kd_min(c.ty1, c.map_h - 1); y++)
        for (int x = kd_max(c.tx0, 0); x <= kd_min(c.tx1, c.map_w - 1); x++) {
            KdRect r = {tile_cx((float)x), tile_cy((float)y), 64, 64};
            int d = kd_max(kd_abs(x - ax), kd_abs(y - ay));
            if (range > 0 && d > range) {
                kd_fill_rect(r, 0x5a000000u);
                continue;
            }
            if (valid && valid(x, y, user)) {
                kd_round_frame(KdRect{r.x + 4, r.y + 4, 56, 56}, 9, 2, 0xa044a8dcu);
                kd_fill_rect(KdRect{r.x + 4, r.y + 4, 56, 56}, 0x1e44a8dcu);
            }
        }
    if (prompt && *prompt) {
        float w = kd_text_measure(KD_FACE_LABEL, 16, prompt) + 36;
        KdRect bar = {c.world.x + (c.world.w - w) / 2, c.world.y + 10, w, 34};
        kd_round_rect(bar, 8, 0xdc10181eu);
        kd_round_frame(bar, 8, 1.5f, 0xff44a8dcu);
        kd_text_centred(KD_FACE_LABEL, 16, bar, 0xffc6e2eeu, prompt);
    }
    kd_clip(nullptr);
}
