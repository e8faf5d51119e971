// Frames while the party walks: the whole window (world view and HUD) drawn
// off screen at 1280 x 720 with the software renderer, eight frames of 16 ms
// for every step, so the ground baked on the way and the slides are in the
// figures. Each iteration is one step and its frames; the counters give the
// slowest frame and the median frame of the walk, in ms of the main thread's
// CPU (what a frame costs, whatever else the machine is doing) and of wall time.
// Walks across the overworld at noon, and the Cold Cave in the dark with a
// torch in hand.
#include <benchmark/benchmark.h>
#include "app/kd_app.h"
#include "content/kd_items.h"
#include "content/kd_sight.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "present/kd_platform.h"
#include "present/kd_sprites.h"
#include "present/kd_ui.h"
#include "present/kd_view.h"
#include "rules/kd_action.h"
#include "rules/kd_move.h"
#include "rules/kd_newgame.h"
#include "rules/kd_path.h"
#include <SDL3/SDL.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

double thread_ms() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double wall_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct WalkScene {
    bool ok = false;
    App app = {};
    WalkScene(int map, int x, int y, int minutes, bool torch) {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_Init(SDL_INIT_VIDEO)) return;
        VideoSettings vs = {true, false, false, true, false};
        if (!kd_video_start(&vs) || !kd_art_start()) return;
        app.game = kd_game_new(1);
        if (!app.game) return;
        app.headless = true;
        app.clock_ms = 1000;
        app.game->minutes = (uint32_t)minutes;
        if (map != KD_MAP_OVERWORLD) kd_move_party(app.game, map, x, y);
        if (torch) {
            Entity *hero = kd_game_leader(app.game);
            hero->equip[KD_SLOT_OFF] = KD_I_TORCH;
            hero->light_turns = 60000;
        }
        kd_game_update_sight(app.game);
        kd_view_start(&app);
        kd_ui_start(&app);
        ok = true;
    }
    ~WalkScene() {
        kd_ui_stop();
        kd_view_stop();
        kd_art_stop();
        kd_video_stop();
        if (app.game) kd_game_free(app.game);
        SDL_Quit();
    }
    void frame() {
        app.clock_ms += 16;
        kd_app_update(&app);
        kd_frame_begin_offscreen(1280, 720);
        kd_app_draw(&app);
        SDL_FlushRenderer(kd_video_renderer());
    }
};

// Walks to and fro along the row it starts on, up to `span` tiles either way,
// going round whatever stands in the way.
void walk(benchmark::State &st, int map, int x, int y, int minutes, bool torch, int span) {
    WalkScene s(map, x, y, minutes, torch);
    if (!s.ok) {
        st.SkipWithError("no off-screen video");
        return;
    }
    Game *g = s.app.game;
    for (int i = 0; i < 40; i++) s.frame();  // the opening view made
    const Entity *hero = kd_game_leader(g);
    const int x0 = kd_pos_x(hero->pos), y0 = kd_pos_y(hero->pos);
    int dir = 1, steps = 0, stuck = 0;
    std::vector<double> cpu, wall;
    cpu.reserve(1 << 16);
    wall.reserve(1 << 16);
    for (auto _ : st) {
        hero = kd_game_leader(g);
        int hx = kd_pos_x(hero->pos);
        if ((dir > 0 && hx >= x0 + span) || (dir < 0 && hx <= x0 - span)) dir = -dir;
        const MapInstance *m = kd_game_map(g);
        int gx = kd_clamp(hx + 12 * dir, 1, m->w - 2);
        kd_pos first;
        bool moved = false;
        if (kd_game_walk_step(g, hero, kd_pos_make(gx, y0), &first) > 0) {
            Action a = kd_action_move(kd_pos_x(first) - hx, kd_pos_y(first) - kd_pos_y(hero->pos));
            moved = kd_game_act(g, &a) != KD_R_REFUSED;
        }
        if (moved) {
            steps++;
        } else {
            stuck++;
            dir = -dir;
        }
        g->event_count = 0;
        for (int f = 0; f < 8; f++) {
            double c0 = thread_ms(), w0 = wall_ms();
            s.frame();
            cpu.push_back(thread_ms() - c0);
            wall.push_back(wall_ms() - w0);
        }
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    st.counters["frames"] = (double)cpu.size();
    st.counters["steps"] = steps;
    st.counters["stuck"] = stuck;
    st.counters["cpu_max_ms"] = cpu.empty() ? 0 : *std::max_element(cpu.begin(), cpu.end());
    st.counters["cpu_median_ms"] = median(cpu);
    st.counters["wall_max_ms"] = wall.empty() ? 0 : *std::max_element(wall.begin(), wall.end());
    st.counters["wall_median_ms"] = median(wall);
}

void BM_walk_overworld_noon(benchmark::State &st) { walk(st, KD_MAP_OVERWORLD, 0, 0, 12 * 60, false, 40); }
BENCHMARK(BM_walk_overworld_noon)->Unit(benchmark::kMillisecond)->Iterations(160);

void BM_walk_cave_torch(benchmark::State &st) { walk(st, KD_MAP_STARTER_CAVE, 10, 9, 23 * 60, true, 12); }
BENCHMARK(BM_walk_cave_torch)->Unit(benchmark::kMillisecond)->Iterations(80);

}  // namespace
