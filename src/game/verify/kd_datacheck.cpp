#include "kd_datacheck.h"
#include "core/kd_map.h"
#include "content/kd_items.h"
#include "content/kd_creatures.h"
#include "content/kd_world.h"
#include "content/kd_people.h"
#include "skills/kd_rites.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct Reporter {
    KdSink sink;
    void *user;
    int problems;
};

void report(Reporter *r, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

void report(Reporter *r, const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    r->problems++;
    if (r->sink) r->sink(buf, r->user);
}

bool missing(const char *s) { return !s || !s[0]; }

void check_map(Reporter *r, int i, const MapDef *d) {
    if (!d || missing(d->key) || missing(d->name)) {
        report(r, "map %d: missing def/key/name", i);
        return;
    }
    if (d->w == 0 || d->h == 0 || d->w > KD_MAX_MAP_SIDE || d->h > KD_MAX_MAP_SIDE) {
        report(r, "map %s: bad size %dx%d", d->key, d->w, d->h);
        return;
    }
    if (d->rows) {
        for (int y = 0; y < d->h; y++) {
            const char *row = d->rows[y];
            if (!row) {
                report(r, "map %s: only %d rows, need %d", d->key, y, d->h);
                break;
            }
            int len = (int)strlen(row);
            if (len != d->w) report(r, "map %s: row %d is %d wide, need %d", d->key, y, len, d->w);
        }
    }
    for (int p = 0; p < d->portal_count; p++) {
        const MapPortal *mp = &d->portals[p];
        if (mp->x < 0 || mp->y < 0 || mp->x >= d->w || mp->y >= d->h)
            report(r, "map %s: portal %d is off the map", d->key, p);
        const MapDef *to = mp->to_map < KD_MAP_COUNT ? kd_map_defs[mp->to_map] : nullptr;
        if (!to || mp->to_x < 0 || mp->to_y < 0 || mp->to_x >= to->w || mp->to_y >= to->h)
            report(r, "map %s: portal %d leads nowhere", d->key, p);
    }
    for (int s = 0; s < d->spawn_count; s++) {
        const MapSpawn *sp = &d->spawns[s];
        int limit = sp->kind == KD_SPAWN_PERSON ? 37 : 39;
        bool bad = sp->id == 0 || sp->id >= limit || sp->x < 0 || sp->y < 0 || sp->x >= d->w || sp->y >= d->h;
        if (bad) report(r, "map %s: spawn %d is invalid", d->key, s);
    }
    for (int k = 0; k < d->item_count; k++)
        if (!kd_item_valid(d->items[k].item)) report(r, "map %s: item placement %d is invalid", d->key, k);
}

}  // namespace

KdDataTables kd_data_tables_shipped(void) {
    KdDataTables t;
    memset(&t, 0, sizeof t);
    t.terrain = kd_terrain_defs;
    t.terrain_count = KD_T_COUNT;
    t.objects = kd_object_defs;
    t.object_count = KD_O_COUNT;
    t.items = kd_item_defs;
    t.item_count = KD_I_COUNT;
    t.creatures = kd_creature_defs;
    t.creature_count = KD_C_COUNT;
    t.rites = kd_rite_defs;
    t.rite_count = KD_RITE_COUNT;
    t.npcs = kd_npc_defs;
    t.npc_count = KD_N_COUNT;
    t.maps = kd_map_defs;
    t.map_count = KD_MAP_COUNT;
    t.start_map = kd_start_map;
    return t;
}

int kd_data_check_tables(const KdDataTables *tb, KdSink sink, void *user) {
    Reporter r = {sink, user, 0};
    for (int i = 1; i < tb->terrain_count; i++) {
        const TerrainDef *d = &tb->terrain[i];
        if (missing(d->key) || missing(d->name) || missing(d->look)) report(&r, "terrain %d: missing key/name/look", i);
    }
    for (int i = 1; i < tb->object_count; i++) {
        const ObjectDef *d = &tb->objects[i];
        if (missing(d->key) || missing(d->name) || missing(d->look)) report(&r, "object %d: missing key/name/look", i);
    }
    for (int i = 1; i < tb->item_count; i++) {
        const ItemDef *d = &tb->items[i];
        if (missing(d->key) || missing(d->name) || missing(d->look)) report(&r, "item %d: missing key/name/look", i);
    }
    for (int i = 1; i < tb->creature_count; i++) {
        const CreatureDef *d = &tb->creatures[i];
        if (missing(d->key) || missing(d->name) || d->hp < 1 || d->behave > 6)
            report(&r, "creature %d: missing key/name, hp <= 0 or bad behave", i);
    }
    for (int i = 1; tb->rites && i < tb->rite_count; i++) {
        const RiteDef *d = &tb->rites[i];
        if (missing(d->key) || missing(d->name)) report(&r, "rite %d: missing key/name", i);
    }
    for (int i = 1; i < tb->npc_count; i++) {
        const NpcDef *d = &tb->npcs[i];
        if (missing(d->key) || missing(d->name)) report(&r, "npc %d: missing key/name", i);
    }
    for (int i = 0; i < tb->map_count; i++) check_map(&r, i, tb->maps ? tb->maps[i] : nullptr);
    if (tb->start_map < 0 || tb->start_map >= KD_MAP_COUNT) report(&r, "start map out of range");
    return r.problems;
}

int kd_data_check(KdSink sink, void *user) {
    KdDataTables tb = kd_data_tables_shipped();
    return kd_data_check_tables(&tb, sink, user);
}

static void data_sink(const char *line, void *user) {
    KdTest *t = (KdTest *)user;
    t->failed++;
    kd_test_printf(t, "FAIL  data: %s", line);
}

void kd_st_data_tables_with(KdTest *t, const KdDataTables *tables) {
    int start = t->failed;
    // The whole walk counts as one check; each problem found adds a failure.
    t->checks++;
    kd_data_check_tables(tables, data_sink, t);
    kd_test_group_end(t, "data tables are consistent", start);
}

void kd_st_data_tables(KdTest *t) {
    KdDataTables tb = kd_data_tables_shipped();
    kd_st_data_tables_with(t, &tb);
}
