/*
 * Answers tile questions over a MapInstance's five byte layers and the static terrain and object
 * tables, and builds maps by allocating those layers and stamping layout rows onto them. Every
 * reader goes through kd_map_inside, so tiles outside the map or on an unallocated map read as
 * void, no object, state 0 and unseen. Object flags combine the object's table row with the tile's
 * state bits. Walkable, opaque, passable and free build on one another in that order, and
 * kd_map_find_tile runs any such test in growing rings.
 */
#include "kd_map.h"
#include "kd_game.h"
#include <cstdlib>
#include <cstring>

// Layers are row-major: with w = 10, tile (3, 2) is index 23. Callers check bounds before
// indexing.
static inline int tile_index(const MapInstance *m, int x, int y) { return y * m->w + x; }

int kd_map_terrain(const MapInstance *m, int x, int y) {
    return kd_map_inside(m, x, y) ? (int)m->terrain[tile_index(m, x, y)] : (int)KD_T_VOID;
}

int kd_map_object(const MapInstance *m, int x, int y) {
    return kd_map_inside(m, x, y) ? (int)m->object[tile_index(m, x, y)] : (int)KD_O_NONE;
}

int kd_map_state(const MapInstance *m, int x, int y) {
    return kd_map_inside(m, x, y) ? m->state[tile_index(m, x, y)] : 0;
}

bool kd_map_seen(const MapInstance *m, int x, int y) {
    return kd_map_inside(m, x, y) && m->seen[tile_index(m, x, y)];
}

bool kd_map_visible(const MapInstance *m, int x, int y) {
    return kd_map_inside(m, x, y) && m->visible[tile_index(m, x, y)];
}

unsigned kd_map_object_flags(const MapInstance *m, int x, int y) {
    int o = kd_map_object(m, x, y);
    // Index 0 (no object) and values outside the table give no flags.
    if (o <= 0 || o >= KD_O_COUNT) return 0;
    int st = kd_map_state(m, x, y);
    if (st & KD_OS_GONE) return 0;
    unsigned f = kd_object_defs[o].flags;
    // An open door neither blocks nor hides what lies behind it; its other flags, such as
    // KD_OF_NARROW, stay set.
    if ((f & KD_OF_DOOR) && (st & KD_OS_OPEN)) f &= ~(unsigned)(KD_OF_BLOCK | KD_OF_OPAQUE);
    return f;
}

static inline unsigned terrain_flags(int t) { return (t >= 0 && t < KD_T_COUNT) ? kd_terrain_defs[t].flags : 0; }

bool kd_map_walkable(const MapInstance *m, int x, int y) {
    if (!kd_map_inside(m, x, y)) return false;
    if (!(terrain_flags(kd_map_terrain(m, x, y)) & KD_TF_WALKABLE)) return false;
    return !(kd_map_object_flags(m, x, y) & KD_OF_BLOCK);
}

bool kd_map_opaque(const MapInstance *m, int x, int y) {
    int t = kd_map_terrain(m, x, y);
    // Void stands for everything outside the map, so sight stops at the map's edge.
    if (t == KD_T_VOID) return true;
    if (terrain_flags(t) & KD_TF_OPAQUE) return true;
    return (kd_map_object_flags(m, x, y) & KD_OF_OPAQUE) != 0;
}

void kd_map_set_terrain(MapInstance *m, int x, int y, int t) {
    // Terrain ids outside the table are ignored, not written.
    if (!kd_map_inside(m, x, y) || t < 0 || t >= KD_T_COUNT) return;
    m->terrain[tile_index(m, x, y)] = (uint8_t)t;
    m->revision++;
}

void kd_map_set_object(MapInstance *m, int x, int y, int o, int state) {
    if (!kd_map_inside(m, x, y) || o < 0 || o >= KD_O_COUNT) return;
    m->object[tile_index(m, x, y)] = (uint8_t)o;
    m->state[tile_index(m, x, y)] = (uint8_t)state;
}

void kd_map_set_state(MapInstance *m, int x, int y, int state) {
    if (!kd_map_inside(m, x, y)) return;
    m->state[tile_index(m, x, y)] = (uint8_t)state;
}

const MapPortal *kd_map_portal_at(const MapInstance *m, int x, int y) {
    if (!m || !m->def) return nullptr;
    const MapDef *d = m->def;
    for (int i = 0; i < d->portal_count; i++)
        if (d->portals[i].x == x && d->portals[i].y == y) return &d->portals[i];
    return nullptr;
}

bool kd_map_alloc(MapInstance *m, int w, int h, int fill) {
    // Each side is capped at KD_MAX_MAP_SIDE, so n is at most 192*192 and five layers of that size
    // fit easily in size_t.
    if (!m || w <= 0 || h <= 0 || w > KD_MAX_MAP_SIDE || h > KD_MAX_MAP_SIDE) return false;
    size_t n = (size_t)w * (size_t)h;
    // The five layers share one block: one allocation, one free.
    uint8_t *block = (uint8_t *)calloc(5, n);
    // On failure the map's earlier pointers and size are left as they were.
    if (!block) return false;
    m->terrain = block;
    m->object = block + n;
    m->state = block + 2 * n;
    m->seen = block + 3 * n;
    m->visible = block + 4 * n;
    // calloc has already zeroed every layer; only terrain is then set to fill, so objects, state,
    // seen and visible start at zero.
    memset(m->terrain, fill, n);
    m->w = w;
    m->h = h;
    m->revision++;
    return true;
}

void kd_map_release(MapInstance *m) {
    if (!m) return;
    // terrain is the start of the shared block, so freeing it frees all five layers; the other
    // pointers only need clearing.
    free(m->terrain);
    m->terrain = m->object = m->state = m->seen = m->visible = nullptr;
    m->w = m->h = 0;
}

// Layers a being's abilities over kd_map_walkable; a null e means a plain walker with no special
// abilities.
bool kd_map_passable(const Game *g, int map, int x, int y, const Entity *e) {
    const MapInstance *m = kd_game_map_at(g, map);
    if (!kd_map_inside(m, x, y)) return false;
    int t = kd_map_terrain(m, x, y);
    unsigned tf = terrain_flags(t);
    int o = kd_map_object(m, x, y);
    bool gone = (kd_map_state(m, x, y) & KD_OS_GONE) != 0;
    // Large bodies are refused on narrow terrain and on any narrow object not marked gone, even
    // one that does not block.
    if (e && (e->flags & KD_EF_LARGE)) {
        if (tf & KD_TF_NARROW) return false;
        // Even an open door is too narrow for a large body.
        if (o > 0 && o < KD_O_COUNT && !gone && (kd_object_defs[o].flags & KD_OF_NARROW)) return false;
    }
    bool flies = e && (e->flags & KD_EF_FLIES);
    bool swims = e && (e->flags & KD_EF_SWIMS);
    // Swimmers that cannot fly are kept to water terrain, even where other terrain is walkable.
    if (swims && !flies && !(tf & KD_TF_WATER)) return false;
    if (kd_map_walkable(m, x, y)) return true;
    if (!e) return false;
    // A blocking object stops fliers and swimmers as well.
    if (kd_map_object_flags(m, x, y) & KD_OF_BLOCK) return false;
    // Fliers cross any terrain without the wall bit, whether or not it is walkable.
    if (flies && !(tf & KD_TF_WALL)) return true;
    // Swimmers reach water that plain walkers cannot.
    if (swims && (tf & KD_TF_WATER)) return true;
    return false;
}

bool kd_game_sees(const Game *g, const Entity *e) {
    const Entity *leader = g && e ? kd_game_leader(g) : nullptr;
    // A being on a different map from the leader is never seen, whatever that map's visible layer
    // says.
    if (!leader || leader->map != e->map) return false;
    return kd_map_visible(kd_game_map_at(g, e->map), kd_pos_x(e->pos), kd_pos_y(e->pos));
}

bool kd_game_tile_free(const Game *g, int map, int x, int y, const Entity *e) {
    if (!kd_map_passable(g, map, x, y, e)) return false;
    kd_eid who = kd_entity_at(g, map, x, y);
    // A tile held by e itself still counts as free, so a being's own tile is a valid result of its
    // search.
    return who == KD_EID_NONE || (e && &g->ents[who] == e);
}

bool kd_map_find_tile(const Game *g, int map, int x, int y, int limit, KdTileTest ok, const void *ctx, kd_pos *out) {
    for (int r = 0; r <= limit; r++) {
        for (int dy = -r; dy <= r; dy++) {
            for (int dx = -r; dx <= r; dx++) {
                // Only the border of each ring is tested. With r = 0 that is (x, y) itself; with r
                // = 1 it is its eight neighbours.
                if (kd_max(kd_abs(dx), kd_abs(dy)) != r) continue;
                if (!ok(g, map, x + dx, y + dy, ctx)) continue;
                if (out) *out = kd_pos_make(x + dx, y + dy);
                return true;
            }
        }
    }
    if (out) *out = kd_pos_make(x, y);
    return false;
}

// Adapts kd_game_tile_free to the search's test type by passing the being through the opaque
// context pointer.
static bool free_for(const Game *g, int map, int x, int y, const void *e) {
    return kd_game_tile_free(g, map, x, y, (const Entity *)e);
}

bool kd_map_find_free(const Game *g, int map, int x, int y, const Entity *e, int limit, kd_pos *out) {
    return kd_map_find_tile(g, map, x, y, limit, free_for, e, out);
}

void kd_map_stamp(MapInstance *m, int x0, int y0, const char *const *rows, int row_count,
                  const LegendEntry *legend, int legend_count) {
    if (!m || !rows) return;
    for (int r = 0; r < row_count; r++) {
        const char *row = rows[r];
        // A null row ends the block early, before row_count is reached.
        if (!row) break;
        for (int c = 0; row[c]; c++) {
            const LegendEntry *hit = nullptr;
            // The first legend entry with a matching character wins; later entries with the same
            // character are never used.
            for (int k = 0; k < legend_count; k++)
                if (legend[k].ch == (uint8_t)row[c]) {
                    hit = &legend[k];
                    break;
                }
            if (!hit) continue;
            int x = x0 + c, y = y0 + r;
            // Parts of the block that fall past the map edge are clipped tile by tile.
            if (!kd_map_inside(m, x, y)) continue;
            // Legend ids outside the tables fall back to void terrain and no object.
            int t = hit->terrain < KD_T_COUNT ? (int)hit->terrain : (int)KD_T_VOID;
            int o = hit->object < KD_O_COUNT ? (int)hit->object : (int)KD_O_NONE;
            size_t i = (size_t)y * (size_t)m->w + (size_t)x;
            m->terrain[i] = (uint8_t)t;
            m->object[i] = (uint8_t)o;
            // Stamping clears the tile's state bits, so a stamped door starts closed and not gone.
            m->state[i] = 0;
        }
    }
    // revision is bumped once per stamp, even when no tile changed.
    m->revision++;
}
