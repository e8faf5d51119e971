// Light and sight. Fires, lava, torches and rites light the dark; a
// shadow-casting field of view decides what is in view.
#include "content/kd_sight.h"
#include "core/kd_time.h"
#include "core/kd_game.h"
#include "content/kd_items.h"
#include <cstring>

// Ambient light of the party's current map: 0 on a dark map or with no map, the time of day's
// daylight under sky, and a fixed 180 for any other kind.
int kd_game_ambient(const Game *g) {
    const MapInstance *m = kd_game_map(g);
    if (!m || !m->def) return 0;
    switch (m->def->light) {
    case KD_ML_DARK: return 0;
    case KD_ML_SKY: return kd_time_daylight(g);
    default: return 180;
    }
}

int kd_entity_light(const Entity *e) {
    if (!e) return 0;
    int r = 0;
    // The off-hand item lends its light only while light_turns remain.
    if (e->light_turns > 0) {
        const ItemDef *d = kd_item_def(e->equip[KD_SLOT_OFF]);
        if (d) r = d->light;
    }
    // Glow raises any radius below 7 to 6, so a glowing being lights at least 6 and a brighter
    // item keeps its own reach.
    if (e->glow_turns > 0 && r < 7) r = 6;
    return r;
}

// How far a tile's own light reaches: its ground's, or a fire or lamp standing
// on it. The tile lies inside the map; read straight off the layers, since the
// sight trim asks it of every tile around the party.
static inline int tile_light(const MapInstance *m, int x, int y) {
    int i = y * m->w + x;
    int r = kd_terrain_defs[m->terrain[i]].light;
    int o = m->object[i];
    if (o > 0 && o < KD_O_COUNT && !(m->state[i] & KD_OS_GONE) && (kd_object_defs[o].flags & KD_OF_LIGHT)) {
        int ol = kd_object_defs[o].light;
        if (ol > r) r = ol;
    }
    return r;
}

bool kd_map_lit(const MapInstance *m, int x, int y) {
    if (!m || !m->terrain) return false;
    // Only sources within 8 tiles on each axis count, whatever their radius; radius c at offset
    // (dx, dy) reaches when c*c >= dx*dx + dy*dy, so radius 3 lights (2, 2) since 9 >= 8 but not
    // (3, 1) since 9 < 10.
    for (int dy = -8; dy <= 8; dy++) {
        for (int dx = -8; dx <= 8; dx++) {
            int sx = x + dx, sy = y + dy;
            if (!kd_map_inside(m, sx, sy)) continue;
            int c = tile_light(m, sx, sy);
            if (c > 0 && c * c >= dx * dx + dy * dy) return true;
        }
    }
    return false;
}

bool kd_entity_is_lit(const Game *g, const Entity *e) {
    if (!g || !e) return false;
    const MapInstance *m = kd_game_map_at(g, e->map);
    if (!m || !m->def) return false;
    // Lit on a lit map, under sky with daylight of at least 64, where a fixed light reaches the
    // tile, or where a party member on the same map carries a light covering the distance.
    if (m->def->light == KD_ML_LIT) return true;
    if (m->def->light == KD_ML_SKY && kd_time_daylight(g) >= 64) return true;
    if (kd_map_lit(m, kd_pos_x(e->pos), kd_pos_y(e->pos))) return true;
    for (int i = 0; i < g->party.count; i++) {
        const Entity *p = kd_entity_get(g, g->party.member[i]);
        if (!p || p->map != e->map) continue;
        int l = kd_entity_light(p);
        if (l > 0 && l >= kd_dist(p->pos, e->pos)) return true;
    }
    return false;
}

int kd_game_sight_radius(const Game *g) {
    const Entity *leader = kd_game_leader(g);
    const MapInstance *m = kd_game_map(g);
    if (!leader || !m || !m->def) return 1;
    int r;
    switch (m->def->light) {
    case KD_ML_DARK: r = 1; break;
    case KD_ML_LIT: r = 7; break;
    // Under sky the radius follows daylight d: when (day - 1) % 8 is 2 to 5, d = 255 gives 5 + 4 =
    // 9 and d = 0 gives 4; otherwise they give 7 + 2 = 9 and 2.
    default: {
        int d = kd_time_daylight(g);
        int k = (kd_time_day(g) - 1) % 8;
        r = (k >= 2 && k <= 5) ? d * 5 / 255 + 4 : d * 7 / 255 + 2;
    }
    }
    for (int i = 0; i < g->party.count; i++) {
        const Entity *p = kd_entity_get(g, g->party.member[i]);
        if (!p || p->map != leader->map) continue;
        int l = kd_entity_light(p);
        int dist = kd_dist(p->pos, leader->pos);
        // A carried light lifts sight to its radius minus half the bearer's distance from the
        // leader, only when the bearer stands within that radius: radius 6 at distance 3 gives 6 -
        // 1 = 5.
        if (l > 0 && l >= dist && l - dist / 2 > r) r = l - dist / 2;
    }
    // Hawk sight is added before the clamp, so the result always lies in 1..KD_SIGHT_MAX.
    if (leader->hawk_turns > 0) r += 4;
    if (r > KD_SIGHT_MAX) r = KD_SIGHT_MAX;
    if (r < 1) r = 1;
    return r;
}

namespace {

struct Fov {
    MapInstance *m;
    int ox, oy, r;
};

// Each row maps one octant's local (dx, dy) to map offsets, so one scan routine covers all eight
// octants.
const int octants[8][4] = {{1, 0, 0, 1},  {0, 1, 1, 0},  {0, -1, 1, 0}, {-1, 0, 0, 1},
                           {-1, 0, 0, -1}, {0, -1, -1, 0}, {0, 1, -1, 0}, {1, 0, 0, -1}};

void mark(Fov *f, int x, int y) {
    if (kd_map_inside(f->m, x, y)) f->m->visible[y * f->m->w + x] = 1;
}

// kd_map_opaque without the calls: the field of view asks it for every tile it scans.
inline bool opaque_at(const MapInstance *m, int x, int y) {
    if (!kd_map_inside(m, x, y)) return true;
    int i = y * m->w + x;
    int t = m->terrain[i];
    if (t == KD_T_VOID || t >= KD_T_COUNT || (kd_terrain_defs[t].flags & KD_TF_OPAQUE)) return true;
    int o = m->object[i];
    if (!o) return false;
    return (kd_map_object_flags(m, x, y) & KD_OF_OPAQUE) != 0;
}

// Recursive shadowcasting over rows row..r of one octant; start and end are the slopes still open.
// When an opaque tile first interrupts open ones, the next row is scanned recursively over
// start..left, and when the blockage ends start resumes from the last blocker's right edge. A row
// ending blocked stops the loop, as the recursion has covered what lies beyond.
void cast(Fov *f, int row, float start, float end, int xx, int xy, int yx, int yy) {
    if (start < end) return;
    float new_start = 0.0f;
    for (int j = row; j <= f->r; j++) {
        int dy = -j;
        bool blocked = false;
        for (int dx = -j; dx <= 0; dx++) {
            int x = f->ox + dx * xx + dy * xy;
            int y = f->oy + dx * yx + dy * yy;
            float left = ((float)dx - 0.5f) / ((float)dy + 0.5f);
            float right = ((float)dx + 0.5f) / ((float)dy - 0.5f);
            if (start < right) continue;
            if (end > left) break;
            // The r*(r + 1) bound rounds the circle outward: for r = 9, (6, 7) is marked since 85
            // <= 90, but (9, 4) is not since 97 > 90.
            if (dx * dx + dy * dy <= f->r * (f->r + 1)) mark(f, x, y);
            bool opaque = opaque_at(f->m, x, y);
            if (blocked) {
                if (opaque) {
                    new_start = right;
                } else {
                    blocked = false;
                    start = new_start;
                }
            } else if (opaque && j < f->r) {
                blocked = true;
                cast(f, j + 1, start, left, xx, xy, yx, yy);
                new_start = right;
            }
        }
        if (blocked) break;
    }
}

}  // namespace

void kd_map_fov(MapInstance *m, kd_pos origin, int sight, int limit) {
    if (!m || !m->terrain) return;
    memset(m->visible, 0, (size_t)m->w * (size_t)m->h);
    int ox = kd_pos_x(origin), oy = kd_pos_y(origin);
    // The scan reaches the larger of sight and limit; tiles past sight survive only where fixed
    // light shows them, kept tiles also enter the seen layer, and the rest leave visible.
    int r = limit > sight ? limit : sight;
    Fov f = {m, ox, oy, r};
    mark(&f, ox, oy);
    for (auto &o : octants) cast(&f, 1, 1.0f, 0.0f, o[0], o[1], o[2], o[3]);
    // Far tiles stay in view only where a fire or other fixed light shows them.
    // The fixed lights of the window are painted once into a local grid, so the
    // trim costs one scan of the light sources rather than one per tile.
    int x0 = kd_max(0, ox - r), x1 = kd_min(m->w - 1, ox + r);
    int y0 = kd_max(0, oy - r), y1 = kd_min(m->h - 1, oy + r);
    int near = sight * (sight + 1);
    enum { SIDE = 2 * KD_SIGHT_MAX + 1 };
    uint8_t lit[SIDE * SIDE];
    bool lit_ready = false;
    // The local grid is sized for radius KD_SIGHT_MAX; a larger radius falls back to kd_map_lit
    // for each far tile.
    bool small = r <= KD_SIGHT_MAX;
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            int i = y * m->w + x;
            if (!m->visible[i]) continue;
            int dx = x - ox, dy = y - oy;
            bool keep = dx * dx + dy * dy <= near;
            if (!keep && small) {
                if (!lit_ready) {
                    memset(lit, 0, sizeof lit);
                    // Sources up to 8 tiles outside the window can light into it; each paints only
                    // window cells within its radius and within 8 tiles of itself, matching
                    // kd_map_lit's square.
                    for (int sy = oy - r - 8; sy <= oy + r + 8; sy++)
                        for (int sx = ox - r - 8; sx <= ox + r + 8; sx++) {
                            if (!kd_map_inside(m, sx, sy)) continue;
                            int c = tile_light(m, sx, sy);
                            if (c <= 0) continue;
                            for (int ly = kd_max(sy - c, oy - r); ly <= kd_min(sy + c, oy + r); ly++)
                                for (int lx = kd_max(sx - c, ox - r); lx <= kd_min(sx + c, ox + r); lx++) {
                                    int ddx = lx - sx, ddy = ly - sy;
                                    if (c * c >= ddx * ddx + ddy * ddy && kd_abs(ddx) <= 8 && kd_abs(ddy) <= 8)
                                        lit[(ly - oy + r) * SIDE + (lx - ox + r)] = 1;
                                }
                        }
                    lit_ready = true;
                }
                keep = lit[(dy + r) * SIDE + (dx + r)] != 0;
            } else if (!keep) {
                keep = kd_map_lit(m, x, y);
            }
            if (keep) m->seen[i] = 1;
            else m->visible[i] = 0;
        }
    }
}

void kd_game_update_sight(Game *g) {
    Entity *l = kd_game_leader(g);
    MapInstance *m = l ? kd_game_map_at(g, l->map) : nullptr;
    if (!m) return;
    kd_map_fov(m, l->pos, kd_game_sight_radius(g), KD_SIGHT_MAX);
}

// Walks the Bresenham line and tests only the tiles between the ends; the endpoints are never
// tested, so identical or adjacent tiles are always clear.
bool kd_line_clear(const MapInstance *m, kd_pos from, kd_pos to) {
    int x = kd_pos_x(from), y = kd_pos_y(from);
    int tx = kd_pos_x(to), ty = kd_pos_y(to);
    int adx = kd_abs(tx - x), ady = kd_abs(ty - y);
    int sx = tx > x ? 1 : -1, sy = ty > y ? 1 : -1;
    int e = adx - ady;
    while (!(x == tx && y == ty)) {
        int e2 = 2 * e;
        if (e2 > -ady) {
            e -= ady;
            x += sx;
        }
        if (e2 < adx) {
            e += adx;
            y += sy;
        }
        if (x == tx && y == ty) break;
        if (kd_map_opaque(m, x, y)) return false;
    }
    return true;
}
