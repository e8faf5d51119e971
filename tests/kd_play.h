// The real UI over a new game, played one frame per input as the screen shot
// does: shared by the tests that play through the world view and the panels.
#pragma once
#include <gtest/gtest.h>
#include "app/kd_app.h"
#include "app/kd_shot.h"
#include "core/kd_game.h"
#include "rules/kd_hooks.h"
#include "rules/kd_newgame.h"
#include "skills/kd_skills.h"
#include "story/kd_story.h"
#include "present/kd_hud.h"
#include "present/kd_input.h"
#include "present/kd_panels.h"
#include "present/kd_platform.h"
#include "present/kd_sprites.h"
#include "present/kd_ui.h"
#include "present/kd_view.h"
#include <SDL3/SDL.h>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// The off-screen window every UI test draws into: SDL's offscreen video with
// the software renderer, and the art. Call through ASSERT_NO_FATAL_FAILURE.
inline void kd_offscreen_start() {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    VideoSettings vs = {true, false, false, true, true};
    ASSERT_TRUE(kd_video_start(&vs)) << SDL_GetError();
    ASSERT_TRUE(kd_art_start());
}

// The UI, the view, the art and the game of app, then the window, in the
// reverse order of their start.
inline void kd_offscreen_stop(App *app) {
    kd_ui_stop();
    kd_view_stop();
    kd_art_stop();
    kd_game_free(app->game);
    app->game = nullptr;
    kd_video_stop();
    SDL_Quit();
}

// One frame as the window draws it: the UI's step, then the whole picture.
inline void kd_offscreen_frame(App *app) {
    kd_app_update(app);
    ASSERT_TRUE(kd_frame_begin_offscreen(1280, 720));
    kd_app_draw(app);
    app->clock_ms += 16;
}

// The real UI over a new game, drawn off screen with the software renderer,
// one frame after every input as in the screen shot.
class Play : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kd_offscreen_start());
        memset(&app, 0, sizeof app);
        app.headless = true;
        app.clock_ms = 1000;
        app.game = kd_game_new(1);
        ASSERT_NE(app.game, nullptr);
        g = app.game;
        kd_view_start(&app);
        kd_ui_start(&app);
        frame();
    }
    void TearDown() override {
        kd_offscreen_stop(&app);
    }
    void frame() { kd_offscreen_frame(&app); }
    // Script tokens, each followed by a frame.
    void play(const char *script) {
        std::istringstream in(script);
        std::string tok;
        while (in >> tok) {
            ASSERT_EQ(kd_script_token(&app, tok.c_str()), KD_SCRIPT_DONE) << tok;
            frame();
        }
    }
    void key(uint32_t k, uint16_t mod = 0, bool repeat = false) {
        InputEvent ev = {};
        ev.kind = KD_IN_KEY;
        ev.key = k;
        ev.mod = mod;
        ev.repeat = repeat;
        kd_ui_input(&app, &ev);
        frame();
    }
    void pointer(int kind, float x, float y, int button = 0, float wheel = 0) {
        InputEvent ev = {};
        ev.kind = (uint8_t)kind;
        ev.x = x;
        ev.y = y;
        ev.button = (uint8_t)button;
        ev.wheel = wheel;
        kd_ui_input(&app, &ev);
        frame();
    }
    // The centre of a tile on the screen (the camera of the last frame).
    void tile_centre(int x, int y, float *cx, float *cy) {
        KdRect r;
        ASSERT_TRUE(kd_view_tile_rect(x, y, &r));
        *cx = r.x + r.w / 2;
        *cy = r.y + r.h / 2;
    }
    void click_tile(int x, int y, int button = 1) {
        float cx = -1, cy = -1;
        tile_centre(x, y, &cx, &cy);
        pointer(KD_IN_PRESS, cx, cy, button);
    }
    // One frame drawn at the clock given, read back as 1280 x 720 RGBA.
    std::vector<uint8_t> picture(uint32_t clock) {
        app.clock_ms = clock;
        frame();
        std::vector<uint8_t> out;
        SDL_Surface *s = SDL_RenderReadPixels(kd_video_renderer(), nullptr);
        SDL_Surface *c = s ? SDL_ConvertSurface(s, SDL_PIXELFORMAT_RGBA32) : nullptr;
        SDL_DestroySurface(s);
        if (!c) return out;
        for (int y = 0; y < c->h; y++) {
            const uint8_t *row = (const uint8_t *)c->pixels + y * c->pitch;
            out.insert(out.end(), row, row + c->w * 4);
        }
        SDL_DestroySurface(c);
        return out;
    }
    Entity *hero() { return kd_game_leader(g); }
    int hx() { return kd_pos_x(hero()->pos); }
    int hy() { return kd_pos_y(hero()->pos); }
    std::string log_line(int n = 0) {
        const LogLine *l = kd_log_line(g, n);
        return l ? l->text : "";
    }
    const UiState *ui() { return kd_ui_state(); }
    App app;
    Game *g = nullptr;
};

// The whole game as the program plays it: the skills and the story answer.
// The hooks go back to what the tests before found, for the tests after.
class PlayWhole : public Play {
  protected:
    void SetUp() override {
        before = *kd_rules_hooks();
        kd_skills_install();
        kd_story_install();
        Play::SetUp();
    }
    void TearDown() override {
        Play::TearDown();
        kd_rules_set_hooks(nullptr);
        kd_rules_set_hooks(&before);
    }
    RulesHooks before = {};
};
