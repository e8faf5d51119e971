// Travel and exploring: the party walks on its own through the move action,
// over remembered ground beyond the path finder's reach, and stops when
// something comes; exploring leaves nothing reachable unseen.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "content/kd_creatures.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_log.h"
#include "core/kd_map.h"
#include "present/kd_travel.h"
#include "rules/kd_path.h"
#include "rules/kd_action.h"
#include "rules/kd_hooks.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "skills/kd_skills.h"
#include "story/kd_story.h"
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Travel : ::testing::Test {
    void SetUp() override {
        kd_skills_install();
        kd_story_install();
    }
    void TearDown() override { kd_rules_set_hooks(nullptr); }
};

bool logged(const Game *g, const std::string &text) {
    for (int i = 0; i < 8; i++) {
        const LogLine *l = kd_log_line(g, i);
        if (l && text == l->text) return true;
    }
    return false;
}

std::string last_line(const Game *g) {
    const LogLine *l = kd_log_line(g, 0);
    return l ? l->text : "";
}

void remember_all(MapInstance *m) { memset(m->seen, 1, (size_t)m->w * m->h); }

bool way(const MapInstance *m, int x, int y) {
    return kd_map_inside(m, x, y) && (kd_map_walkable(m, x, y) || (kd_map_object_flags(m, x, y) & KD_OF_DOOR));
}

TEST_F(Travel, FromTheMeetingPlaceToSteamhollowStopsWhenAnAshenRaiderComesIntoView) {
    GamePtr g(kd_game_new(1));
    ASSERT_TRUE(g);
    MapInstance *m = &g->world.maps[KD_MAP_OVERWORLD];
    remember_all(m);
    // Broad day, and nobody on the overworld but the party and one raider
    // half way along the road north-west, out of sight of the meeting place.
    g->minutes = 12 * 60;
    Entity *leader = kd_game_leader(g.get());
    ASSERT_TRUE(leader);
    kd_pos start = leader->pos;
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (e->kind && e->map == KD_MAP_OVERWORLD && !(e->flags & KD_EF_PARTY)) kd_entity_remove(g.get(), (kd_eid)i);
    }
    kd_pos place;
    ASSERT_TRUE(kd_map_find_free(g.get(), KD_MAP_OVERWORLD, 80, 68, nullptr, 8, &place));
    kd_eid raider = kd_entity_spawn_creature(g.get(), KD_C_ASHEN_RAIDER, KD_MAP_OVERWORLD, place);
    ASSERT_NE(raider, KD_EID_NONE);
    kd_game_update_sight(g.get());
    ASSERT_FALSE(kd_map_visible(m, kd_pos_x(place), kd_pos_y(place)));
    // Steamhollow's gate lies far beyond the path finder's window: the way is
    // followed over remembered tiles.
    ASSERT_GT(kd_dist(start, kd_pos_make(62, 42)), KD_PATH_RADIUS);
    KdTravel *t = new KdTravel();
    std::unique_ptr<KdTravel> own(t);
    ASSERT_TRUE(kd_travel_start(g.get(), t, 62, 42));
    uint32_t turn = g->turn, acts = g->act_count;
    int result = KD_TRAVEL_GOING, steps = 0;
    while (result == KD_TRAVEL_GOING && steps < 400) {
        result = kd_travel_step(g.get(), t);
        steps++;
    }
    EXPECT_EQ(result, KD_TRAVEL_STOPPED) << last_line(g.get());
    const Entity *r = kd_entity_get(g.get(), raider);
    ASSERT_TRUE(r);
    EXPECT_TRUE(kd_map_visible(m, kd_pos_x(r->pos), kd_pos_y(r->pos)));
    EXPECT_TRUE(logged(g.get(), "You stop: the Ashen raider comes into view.")) << last_line(g.get());
    leader = kd_game_leader(g.get());
    EXPECT_EQ(leader->map, KD_MAP_OVERWORLD);
    EXPECT_NE(leader->pos, kd_pos_make(62, 42));
    EXPECT_LT(kd_dist(leader->pos, kd_pos_make(62, 42)), kd_dist(start, kd_pos_make(62, 42)));
    // Every step was one move through the dispatcher, one round each.
    EXPECT_EQ(g->act_count - acts, (uint32_t)t->steps);
    EXPECT_EQ(g->turn - turn, (uint32_t)t->steps);
    EXPECT_FALSE(t->on);
    // Travelling on again is refused nothing: and with the raider gone the
    // party reaches the gate and goes in.
    kd_entity_remove(g.get(), raider);
    // Not in a fight: the fight the raider began ends first.
    if (g->party.combat) {
        EXPECT_FALSE(kd_travel_start(g.get(), t, 62, 42));
        EXPECT_EQ(last_line(g.get()), "Not in the middle of a fight.");
        kd_game_set_combat(g.get(), false);
    }
    ASSERT_TRUE(kd_travel_start(g.get(), t, 62, 42));
    steps = 0;
    result = KD_TRAVEL_GOING;
    while (result == KD_TRAVEL_GOING && steps < 400) {
        result = kd_travel_step(g.get(), t);
        steps++;
    }
    leader = kd_game_leader(g.get());
    EXPECT_EQ(leader->map, KD_MAP_STEAMHOLLOW) << last_line(g.get());
}

TEST_F(Travel, StopsWhenThePartyIsHurtOrSomethingNewIsSeenAndRefusesTheUnknown) {
    GamePtr g(kd_game_new(1));
    ASSERT_TRUE(g);
    MapInstance *m = &g->world.maps[KD_MAP_OVERWORLD];
    g->minutes = 12 * 60;
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (e->kind && e->map == KD_MAP_OVERWORLD && !(e->flags & KD_EF_PARTY)) kd_entity_remove(g.get(), (kd_eid)i);
    }
    kd_game_update_sight(g.get());
    std::unique_ptr<KdTravel> t(new KdTravel());
    // A place never seen has no known way.
    int far_x = 10, far_y = 180;
    ASSERT_FALSE(kd_map_seen(m, far_x, far_y));
    EXPECT_FALSE(kd_travel_start(g.get(), t.get(), far_x, far_y));
    EXPECT_EQ(last_line(g.get()), "You do not know the way to a place you have never seen.");
    remember_all(m);
    // Hurt on the way: the party stops at once.
    ASSERT_TRUE(kd_travel_start(g.get(), t.get(), 62, 42));
    ASSERT_EQ(kd_travel_step(g.get(), t.get()), KD_TRAVEL_GOING);
    Entity *leader = kd_game_leader(g.get());
    t->hp[0] = leader->hp + 1;
    EXPECT_EQ(kd_travel_step(g.get(), t.get()), KD_TRAVEL_STOPPED);
    EXPECT_NE(last_line(g.get()).find("You stop:"), std::string::npos);
    EXPECT_NE(last_line(g.get()).find("hurt"), std::string::npos) << last_line(g.get());
    // A stranger coming into view stops it too.
    ASSERT_TRUE(kd_travel_start(g.get(), t.get(), 62, 42));
    leader = kd_game_leader(g.get());
    kd_pos near = leader->pos;
    for (int d = 3; d <= 6 && near == leader->pos; d++)
        for (int k = 0; k < 8 && near == leader->pos; k++) {
            int x = kd_pos_x(leader->pos) + d * ((k % 3) - 1), y = kd_pos_y(leader->pos) + d * ((k / 3) - 1);
            if (kd_map_visible(m, x, y) && kd_game_tile_free(g.get(), KD_MAP_OVERWORLD, x, y, nullptr))
                near = kd_pos_make(x, y);
        }
    ASSERT_NE(near, leader->pos);
    kd_eid deer = kd_entity_spawn_creature(g.get(), KD_C_ASHEN_RAIDER, KD_MAP_OVERWORLD, near);
    ASSERT_NE(deer, KD_EID_NONE);
    kd_entity_get(g.get(), deer)->attitude = KD_ATT_NEUTRAL;
    EXPECT_EQ(kd_travel_step(g.get(), t.get()), KD_TRAVEL_STOPPED);
    EXPECT_TRUE(logged(g.get(), "You stop: you see the Ashen raider.")) << last_line(g.get());
}

TEST_F(Travel, ExploringTheColdCaveLeavesNoReachableTileUnseen) {
    GamePtr g(kd_game_new(1));
    ASSERT_TRUE(g);
    // The cave's beast is gone; the party stands inside the mouth.
    for (int i = 1; i < g->ent_count; i++) {
        Entity *e = &g->ents[i];
        if (e->kind && e->map == KD_MAP_STARTER_CAVE && !(e->flags & KD_EF_PARTY)) kd_entity_remove(g.get(), (kd_eid)i);
    }
    ASSERT_TRUE(kd_move_party(g.get(), KD_MAP_STARTER_CAVE, 10, 9));
    const Entity *leader = kd_game_leader(g.get());
    ASSERT_EQ(leader->map, KD_MAP_STARTER_CAVE);
    const MapInstance *m = kd_game_map_at(g.get(), KD_MAP_STARTER_CAVE);
    std::unique_ptr<KdTravel> t(new KdTravel());
    int rounds = 0, steps = 0;
    bool done = false;
    // Each stop for something new is followed by another press of the key.
    while (!done && rounds < 200 && steps < 3000) {
        rounds++;
        if (!kd_explore_start(g.get(), t.get())) {
            done = true;
            break;
        }
        int r = KD_TRAVEL_GOING;
        while (r == KD_TRAVEL_GOING && steps < 3000) {
            r = kd_travel_step(g.get(), t.get());
            steps++;
        }
        if (r == KD_TRAVEL_ARRIVED) done = true;
        leader = kd_game_leader(g.get());
        ASSERT_EQ(leader->map, KD_MAP_STARTER_CAVE) << "exploring never leaves by a portal: " << last_line(g.get());
    }
    ASSERT_TRUE(done) << last_line(g.get());
    EXPECT_EQ(last_line(g.get()), "There is nothing more here that you can reach and have not seen.");
    // Every tile the party could walk to from where it began has been seen.
    std::vector<int> reach((size_t)m->w * m->h, 0), queue;
    int sx = 10, sy = 9;
    reach[(size_t)sy * m->w + sx] = 1;
    queue.push_back(sy * m->w + sx);
    int unseen = 0, reachable = 0;
    for (size_t q = 0; q < queue.size(); q++) {
        int x = queue[q] % m->w, y = queue[q] / m->w;
        reachable++;
        if (!kd_map_seen(m, x, y)) {
            unseen++;
            ADD_FAILURE() << "not seen: " << x << "," << y;
        }
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                int nx = x + dx, ny = y + dy;
                if (!way(m, nx, ny) || reach[(size_t)ny * m->w + nx]) continue;
                if (dx && dy && !way(m, x + dx, y) && !way(m, x, y + dy)) continue;
                if (kd_map_portal_at(m, nx, ny)) continue;  // a way out, not the cave
                reach[(size_t)ny * m->w + nx] = 1;
                queue.push_back(ny * m->w + nx);
            }
    }
    EXPECT_GT(reachable, 40);
    EXPECT_EQ(unseen, 0);
}

}  // namespace
