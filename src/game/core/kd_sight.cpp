// What the party sees. The leader's field of view marks tiles visible and seen.
#include "kd_game.h"
#include "rules/kd_rules.h"
#include <cstring>

// Until the shadowcasting field of view lands, the leader sees their own tile.
void kd_game_update_sight(Game *g) {
    Entity *l = kd_game_leader(g);
    MapInstance *m = l ? kd_game_map_at(g, l->map) : nullptr;
    if (!m) return;
    memset(m->visible, 0, (size_t)m->w * (size_t)m->h);
    int x = kd_pos_x(l->pos), y = kd_pos_y(l->pos);
    if (!kd_map_inside(m, x, y)) return;
    m->visible[y * m->w + x] = 1;
    m->seen[y * m->w + x] = 1;
}
