/*
 * Turns each map definition into its grid in index order: check the size, allocate, run the
 * generator if any, stamp the rows over it, then apply the start states; on the first failure the
 * world is freed and false is returned.
 */
#include "kd_world.h"
#include "core/kd_game.h"
#include <cstring>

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
        for (int k = 0; k < kd_map_start_state_count; k++) {
            const MapStartState *st = &kd_map_start_states[k];
            // A start state is applied only to a tile that already holds an object; an entry on an
            // empty tile is skipped.
            if (st->map == i && kd_map_object(m, st->x, st->y) != KD_O_NONE) kd_map_set_state(m, st->x, st->y, st->state);
        }
        world->count = i + 1;
    }
    return true;
}
