#include "kd_world.h"
#include "core/kd_game.h"
#include <cstring>

void kd_map_stamp(MapInstance *m, int x0, int y0, const char *const *rows, int row_count,
                  const LegendEntry *legend, int legend_count) {
    if (!m || !rows) return;
    for (int r = 0; r < row_count; r++) {
        const char *row = rows[r];
        if (!row) break;
        for (int c = 0; row[c]; c++) {
            const LegendEntry *hit = nullptr;
            for (int k = 0; k < legend_count; k++)
                if (legend[k].ch == (uint8_t)row[c]) {
                    hit = &legend[k];
                    break;
                }
            if (!hit) continue;
            int x = x0 + c, y = y0 + r;
            if (!kd_map_inside(m, x, y)) continue;
            int t = hit->terrain < KD_T_COUNT ? (int)hit->terrain : (int)KD_T_VOID;
            int o = hit->object < KD_O_COUNT ? (int)hit->object : (int)KD_O_NONE;
            size_t i = (size_t)y * (size_t)m->w + (size_t)x;
            m->terrain[i] = (uint8_t)t;
            m->object[i] = (uint8_t)o;
            m->state[i] = 0;
        }
    }
    m->revision++;
}

void kd_world_free(World *world) {
    if (!world) return;
    for (int i = 0; i < KD_MAX_WORLD_MAPS; i++) kd_map_release(&world->maps[i]);
    memset(world, 0, sizeof *world);
}

bool kd_world_build(World *world, uint32_t seed) {
    if (!world) return false;
    for (int i = 0; i < KD_MAP_COUNT; i++) {
        const MapDef *d = kd_map_defs[i];
        MapInstance *m = &world->maps[i];
        if (!d || d->w == 0 || d->h == 0 || d->w > KD_MAX_MAP_SIDE || d->h > KD_MAX_MAP_SIDE ||
            !kd_map_alloc(m, d->w, d->h, d->fill)) {
            kd_world_free(world);
            return false;
        }
        m->def = d;
        m->index = i;
        if (d->gen) d->gen(m, seed + 7919u * (uint32_t)i);
        if (d->rows) kd_map_stamp(m, 0, 0, d->rows, d->h, d->legend, d->legend_count);
        world->count = i + 1;
    }
    return true;
}
