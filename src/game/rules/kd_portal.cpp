// Carrying the party to another place: portals, the --at option and the hearth.
#include "core/kd_game.h"
#include "content/kd_world.h"
#include "kd_rules.h"

void kd_game_move_party(Game *g, int map, int x, int y) {
    Entity *leader = kd_game_leader(g);
    MapInstance *dest = kd_game_map_at(g, map);
    if (!leader || !dest) return;
    int old_map = leader->map;
    kd_pos old_pos = leader->pos;
    kd_pos arrive = kd_pos_make(x, y);
    // The leader steps aside from the arrival tile while we look for room.
    leader->map = (uint8_t)map;
    leader->pos = kd_pos_nowhere();
    kd_pos spot;
    if (!kd_map_find_free(g, map, x, y, nullptr, 4, &spot)) spot = arrive;
    leader->pos = old_pos;
    kd_entity_place(g, leader, spot);
    if (!g->party.solo) {
        for (int i = 0; i < g->party.count; i++) {
            Entity *m = kd_entity_get(g, g->party.member[i]);
            if (!m || m == leader || m->map != old_map) continue;
            kd_pos mp;
            m->map = (uint8_t)map;
            kd_pos before = m->pos;
            m->pos = kd_pos_nowhere();
            if (!kd_map_find_free(g, map, x, y, nullptr, 4, &mp)) mp = arrive;
            m->pos = before;
            kd_entity_place(g, m, mp);
        }
    }
    if (map != old_map) {
        kd_log(g, KD_LK_PLAIN, "You enter %s.", dest->def && dest->def->name ? dest->def->name : "a new place");
        kd_event_push(g, KD_EV_MAP, map, old_pos, leader->pos, 0, KD_SND_MAP);
    }
    kd_game_update_sight(g);
}

void kd_game_teleport_party(Game *g, int map, int x, int y) { kd_game_move_party(g, map, x, y); }
