/*
 * Test helpers: clearing part of a map to bare short grass, a fixture that builds a game with a
 * hero alone in a cleared field, spawners for people and creatures, a temporary directory and
 * offscreen video start and stop.
 */
#include "kd_fixtures.h"
#include <SDL3/SDL.h>
#include <cstdlib>
#include "core/kd_map.h"
#include "content/kd_creatures.h"
#include "content/kd_people.h"
#include "content/kd_sight.h"
#include "present/kd_platform.h"
#include "rules/kd_hooks.h"
#include "rules/kd_newgame.h"
#include "rules/kd_party.h"

void kd_test_open_field(Game *g, int map, int x0, int y0, int x1, int y1) {
    MapInstance *m = kd_game_map_at(g, map);
    // Both bounds are inclusive, so 0 to 60 clears 61 tiles on each side.
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            kd_map_set_terrain(m, x, y, KD_T_SHORT_GRASS);
            kd_map_set_object(m, x, y, KD_O_NONE, 0);
        }
}

OpenField::OpenField(uint32_t seed) : g(kd_game_alloc(seed)) {}

void OpenField::SetUp() {
    ASSERT_NE(g, nullptr);
    kd_test_open_field(g.get(), KD_MAP_OVERWORLD, 0, 0, 60, 60);
    m = kd_game_map_at(g.get(), KD_MAP_OVERWORLD);
    g->minutes = 12 * 60;
    hero = person(KD_N_HERO, 30, 30);
    ASSERT_TRUE(hero && kd_party_add(g.get(), id(hero)));
    // Sight is computed last, after the field is cleared and the hero has joined, so it sees both.
    kd_game_update_sight(g.get());
}

// Drops any rule hooks a test installed so they do not reach the next test.
void OpenField::TearDown() { kd_rules_set_hooks(nullptr); }

Entity *OpenField::person(int npc, int x, int y) {
    return kd_entity_get(g.get(), kd_entity_spawn_person(g.get(), npc, KD_MAP_OVERWORLD, kd_pos_make(x, y)));
}

Entity *OpenField::beast(int kind, int x, int y, int map) {
    return kd_entity_get(g.get(), kd_entity_spawn_creature(g.get(), kind, map, kd_pos_make(x, y)));
}

std::string kd_test_temp_dir(const char *tag) {
    std::string tmpl = std::string("/tmp/kd_") + tag + "_XXXXXX";
    const char *d = mkdtemp(tmpl.data());
    // Falls back to /tmp when mkdtemp fails, so a path is always returned.
    return d ? d : "/tmp";
}

bool kd_test_video_up(bool no_fonts) {
    // The offscreen driver without framebuffer acceleration lets video start with no display; the
    // hints must come before SDL_Init.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_Init(SDL_INIT_VIDEO)) return false;
    VideoSettings vs = {true, false, false, true, no_fonts};
    if (kd_video_start(&vs)) return true;
    // When video fails to start, SDL is shut down again, so false leaves nothing running.
    SDL_Quit();
    return false;
}

void kd_test_video_down(void) {
    kd_video_stop();
    SDL_Quit();
}
