// A new game from a seed: the world built, its beings and items placed, the
// hero at the meeting place, the villages peopled, the morning begun.
#include "core/kd_record.h"
#include "rules/kd_newgame.h"
#include "core/kd_game.h"
#include "core/kd_time.h"
#include "content/kd_world.h"
#include "content/kd_recipes.h"
#include "content/kd_creatures.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "content/kd_trade.h"
#include "rules/kd_inventory.h"
#include <cstdlib>
#include <cstring>

namespace {

// Where the valley's people stand when the story begins. The Fire-Keeper comes
// from the overworld's own list; Dova Tharn is placed by the Sky Stair's.
struct Placement {
    uint8_t npc;
    uint8_t map;
    int16_t x, y;
};

const Placement placements[] = {
    {KD_N_MARA_OHN, KD_MAP_OVERWORLD, 98, 100},  {KD_N_IBBE, KD_MAP_OVERWORLD, 103, 98},
    {KD_N_GORRAM, KD_MAP_OVERWORLD, 93, 98},     {KD_N_SHULA, KD_MAP_OVERWORLD, 103, 94},
    {KD_N_WEN, KD_MAP_OVERWORLD, 98, 107},       {KD_N_PELL, KD_MAP_OVERWORLD, 162, 162},
    {KD_N_OLU_WEN, KD_MAP_OVERWORLD, 93, 122},   {KD_N_HADDA, KD_MAP_OVERWORLD, 91, 129},
    {KD_N_OLD_FEN, KD_MAP_OVERWORLD, 90, 131},   {KD_N_MIRU, KD_MAP_OVERWORLD, 88, 122},
    {KD_N_TAVI, KD_MAP_OVERWORLD, 86, 123},      {KD_N_BRAKKA, KD_MAP_OVERWORLD, 164, 42},
    {KD_N_TESSEL, KD_MAP_OVERWORLD, 165, 38},    {KD_N_YAN, KD_MAP_OVERWORLD, 156, 35},
    {KD_N_DALU, KD_MAP_OVERWORLD, 152, 36},      {KD_N_ORRUN, KD_MAP_OVERWORLD, 140, 68},
    {KD_N_ISHAYA, KD_MAP_OVERWORLD, 34, 108},    {KD_N_VENN, KD_MAP_OVERWORLD, 37, 104},
    {KD_N_SORREL, KD_MAP_OVERWORLD, 33, 100},    {KD_N_LIO, KD_MAP_OVERWORLD, 39, 106},
    {KD_N_KIRI, KD_MAP_OVERWORLD, 43, 100},      {KD_N_ANWE, KD_MAP_OVERWORLD, 154, 102},
    {KD_N_TOBA, KD_MAP_OVERWORLD, 148, 106},     {KD_N_RUUN, KD_MAP_OVERWORLD, 146, 102},
    {KD_N_MADDEK, KD_MAP_OVERWORLD, 150, 107},   {KD_N_NEHAL, KD_MAP_STEAMHOLLOW, 15, 8},
    {KD_N_OMMO, KD_MAP_STEAMHOLLOW, 12, 37},     {KD_N_DRESKA, KD_MAP_STEAMHOLLOW, 20, 36},
    {KD_N_SESH_ILA, KD_MAP_STEAMHOLLOW, 11, 27}, {KD_N_IRREK, KD_MAP_OVERWORLD, 120, 44},
    {KD_N_HESK, KD_MAP_OVERWORLD, 117, 47},      {KD_N_NIMA, KD_MAP_OVERWORLD, 117, 50},
    {KD_N_DOVA_THARN, KD_MAP_SKY_STAIR, 15, 5},  {KD_N_ULLA, KD_MAP_OVERWORLD, 46, 175},
};

bool is_ashen_band(const Entity *e) {
    return e->kind == KD_ENT_CREATURE && e->creature >= KD_C_ASHEN_RAIDER && e->creature <= KD_C_EMBER_CALLER;
}

// How far from its listed tile a beast may start: the valley's list puts a few
// swimmers on the dry ground beside the water they keep to.
enum { BEAST_SEARCH = 12 };

// No living being but `self` stands on the tile (one lying in ambush counts too).
bool nobody_else_on(const Game *g, int map, int x, int y, const Entity *self) {
    kd_pos p = kd_pos_make(x, y);
    for (int i = 1; i < g->ent_count; i++) {
        const Entity *e = &g->ents[i];
        if (e != self && e->kind && e->map == map && e->pos == p && !(e->flags & KD_EF_DEAD)) return false;
    }
    return true;
}

// Walkable and holding no living being.
bool free_for_person(const Game *g, int map, int x, int y, const void *) {
    return kd_map_walkable(kd_game_map_at(g, map), x, y) && nobody_else_on(g, map, x, y, nullptr);
}

// Ground this beast's own body can stand on (water for a swimmer, no narrow
// place for a great one), with nobody else on it.
bool free_for_beast(const Game *g, int map, int x, int y, const void *ctx) {
    const Entity *e = (const Entity *)ctx;
    return kd_map_passable(g, map, x, y, e) && nobody_else_on(g, map, x, y, e);
}

// A beast starts on its listed tile when it can stand there, else on the
// nearest tile it can; the ground stays as it was drawn.
void place_beast(Game *g, kd_eid id) {
    Entity *e = kd_entity_get(g, id);
    kd_pos at;
    if (!e || !kd_map_find_tile(g, e->map, kd_pos_x(e->pos), kd_pos_y(e->pos), BEAST_SEARCH, free_for_beast, e, &at))
        return;
    e->pos = e->prev = e->home = e->anchor = at;
}

void calm_ashen(Game *g, int map, int x0, int y0, int x1, int y1) {
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (!is_ashen_band(e) || e->map != map) continue;
        int x = kd_pos_x(e->pos), y = kd_pos_y(e->pos);
        if (x < x0 || x > x1 || y < y0 || y > y1) continue;
        e->attitude = KD_ATT_NEUTRAL;
        e->ai_state = 0;
    }
}

}  // namespace

kd_eid kd_entity_spawn_person(Game *g, int npc, int map, kd_pos pos) {
    const NpcDef *d = kd_npc_def(npc);
    if (!g || !d) return KD_EID_NONE;
    kd_eid id = kd_entity_spawn_creature(g, d->creature ? (int)d->creature : (int)KD_C_HUMAN, map, pos);
    Entity *e = kd_entity_get(g, id);
    if (!e) return KD_EID_NONE;
    e->kind = KD_ENT_PERSON;
    e->npc = (uint16_t)npc;
    e->people = d->people;
    e->attitude = KD_ATT_FRIENDLY;
    e->behave = KD_BH_PASSIVE;
    e->flags = (uint16_t)((e->flags | d->flags) & ~KD_EF_HIDDEN);
    e->tactic = d->tactic;
    e->rites = d->rites;
    for (int a = 0; a < 3; a++)
        if (d->attr[a]) e->attr[a] = d->attr[a];
    if (d->level) e->level = d->level;
    e->hp = e->hp_max = (int16_t)kd_entity_hp_max(e);
    if (e->flags & KD_EF_CALLER) e->fp = e->fp_max = (int16_t)(2 * e->level + e->attr[KD_ATTR_WITS]);
    kd_str_copy(e->name, d->name, sizeof e->name);
    for (const NpcItem &it : d->start_items)
        if (it.item) kd_inv_add(e, it.item, it.count);
    kd_inv_auto_equip(e);
    // A trader's wares go in after dressing: none of them is worn, all are for the table.
    if (const TradeStock *s = kd_trade_stock_of(npc))
        for (const NpcItem &it : s->goods)
            if (it.item) kd_inv_add(e, it.item, it.count);
    return id;
}

Game *kd_game_alloc(uint32_t seed) {
    Game *g = (Game *)calloc(1, sizeof(Game));
    if (!g) return nullptr;
    g->seed = seed;
    kd_rng_seed(&g->rng, seed);
    g->minutes = KD_START_MINUTES;
    g->auto_combat = 1;
    g->ent_count = 1;
    if (!kd_world_build(&g->world, seed)) {
        free(g);
        return nullptr;
    }
    return g;
}

Game *kd_game_new(uint32_t seed) {
    Game *g = kd_game_alloc(seed);
    if (!g) return nullptr;
    for (int mi = 0; mi < g->world.count; mi++) {
        const MapDef *d = g->world.maps[mi].def;
        if (!d) continue;
        for (int s = 0; s < d->spawn_count; s++) {
            const MapSpawn *sp = &d->spawns[s];
            kd_pos p = kd_pos_make(sp->x, sp->y);
            if (sp->kind == KD_SPAWN_PERSON) kd_entity_spawn_person(g, sp->id, mi, p);
            else place_beast(g, kd_entity_spawn_creature(g, sp->id, mi, p));
        }
        for (int k = 0; k < d->item_count; k++) {
            const MapItemPlacement *it = &d->items[k];
            kd_ground_add(g, mi, kd_pos_make(it->x, it->y), it->item, it->count, it->inside ? KD_GS_INSIDE : 0);
        }
    }
    kd_eid hero = kd_entity_spawn_person(g, KD_N_HERO, kd_start_map, kd_start_pos);
    if (!hero || !kd_party_add(g, hero)) {
        kd_game_free(g);
        return nullptr;
    }
    kd_recipes_start(g);
    // The Ashen war camp keeps its peace until provoked, behind its locked gate.
    calm_ashen(g, KD_MAP_OVERWORLD, 104, 36, 132, 58);
    MapInstance *ow = kd_game_map_at(g, KD_MAP_OVERWORLD);
    if (kd_map_object(ow, 112, 48) == KD_O_FENCE_GATE) {
        int st = kd_map_state(ow, 112, 48);
        kd_map_set_state(ow, 112, 48, (st & ~KD_OS_OPEN) | KD_OS_LOCKED);
    }
    for (const Placement &pl : placements) {
        if (pl.map >= KD_MAP_COUNT || kd_entity_find_npc(g, pl.npc)) continue;
        kd_pos at;
        if (!kd_map_find_tile(g, pl.map, pl.x, pl.y, 8, free_for_person, nullptr, &at)) continue;
        kd_eid id = kd_entity_spawn_person(g, pl.npc, pl.map, at);
        Entity *e = kd_entity_get(g, id);
        if (e) e->home = at;
    }
    // Dova Tharn's guard on the top floor of the Sky Stair waits for her word.
    calm_ashen(g, KD_MAP_SKY_STAIR, -32768, -32768, 32767, 11);
    // The patch of the valley the hero knows by heart.
    MapInstance *start = kd_game_map_at(g, kd_start_map);
    int sx = kd_pos_x(kd_start_pos), sy = kd_pos_y(kd_start_pos);
    for (int y = sy - 13; y <= sy + 13; y++)
        for (int x = sx - 13; x <= sx + 13; x++)
            if (kd_map_inside(start, x, y)) start->seen[y * start->w + x] = 1;
    kd_game_update_sight(g);
    kd_log(g, KD_LK_SYSTEM, "%s", "Day 1, first light. Ash is drifting down like snow.");
    return g;
}

kd_eid kd_game_hero(const Game *g) { return kd_entity_find_npc(g, KD_N_HERO); }

bool kd_game_set_hero(Game *g, bool female, const char *name) {
    KdRecEntry rec = kd_record_text(KD_REC_HERO, name);
    rec.a = female ? 1 : 0;
    kd_record_put(g, &rec, 1);
    KdRecGuard guard(g);
    Entity *e = kd_entity_get(g, kd_game_hero(g));
    if (!e) return false;
    if (female) e->flags |= KD_EF_FEMALE;
    else e->flags &= (uint16_t)~KD_EF_FEMALE;
    char clean[KD_HERO_NAME_MAX + 1];
    int n = 0;
    for (const char *p = name ? name : ""; *p && n < KD_HERO_NAME_MAX; p++) {
        char c = *p;
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' || c == '-';
        if (letter) clean[n++] = c;
        else if (c == ' ' && n > 0 && clean[n - 1] != ' ') clean[n++] = c;
    }
    while (n > 0 && clean[n - 1] == ' ') n--;
    clean[n] = 0;
    if (n == 0) return true;
    if (clean[0] >= 'a' && clean[0] <= 'z') clean[0] = (char)(clean[0] - 32);
    kd_str_copy(e->name, clean, sizeof e->name);
    return true;
}
