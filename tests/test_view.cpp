// The painted ground and the world view: the chunk arithmetic for maps smaller
// than the view, how borders blend, walls shade and water clears, painted
// overrides, event effects that must not trust their numbers, the frame clock
// across its wrap, the camera, the hover text, and pictures of the real
// program checked pixel by pixel.
#include <gtest/gtest.h>
#include "kd_fixtures.h"
#include "kd_log_capture.h"
#include "app/kd_app.h"
#include "content/kd_items.h"
#include "content/kd_world.h"
#include "core/kd_game.h"
#include "core/kd_map.h"
#include "present/kd_platform.h"
#include "present/kd_sprites.h"
#include "present/kd_terrain.h"
#include "present/kd_terrain_paint.h"
#include "present/kd_view.h"
#include "rules/kd_inventory.h"
#include "rules/kd_move.h"
#include "rules/kd_action.h"
#include "rules/kd_itemverbs.h"
#include "kd_bmp.h"
#include "kd_test_util.h"
#include "content/kd_sight.h"
#include "rules/kd_newgame.h"
#include "content/kd_creatures.h"
#include <SDL3/SDL.h>
#include <stb/stb_image_write.h>  // the encoder itself is built by the sprite tests
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SIDE = KD_LOOK_SIDE;

std::string temp_dir() { return kd_test_temp_dir("view"); }

// A map of its own, outside any game, filled with one terrain.
struct TestMap {
    MapInstance m = {};
    TestMap(int w, int h, int fill) {
        kd_map_alloc(&m, w, h, fill);
        m.index = 5;
    }
    ~TestMap() { kd_map_release(&m); }
    void set(int x0, int y0, int x1, int y1, int t) {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) kd_map_set_terrain(&m, x, y, t);
    }
};

struct Chunk {
    std::vector<uint8_t> px = std::vector<uint8_t>((size_t)SIDE * SIDE * 4);
    bool opaque = false;
    Chunk(const MapInstance *m, int cx, int cy) { opaque = kd_chunk_compose(m, cx, cy, px.data()); }
    const uint8_t *at(int x, int y) const { return &px[((size_t)y * SIDE + x) * 4]; }
};

// Squared RGB distance between a chunk pixel and a look's pixel at the same
// place, the look scaled by the chunk's gentle ground shade (within 0.93..1.07).
float look_distance(const uint8_t *p, int terrain, int X, int Y) {
    const uint8_t *l = kd_look_pixels(terrain) + ((size_t)kd_pos_mod(Y, SIDE) * SIDE + kd_pos_mod(X, SIDE)) * 4;
    float best = 1e9f;
    for (float e = 0.92f; e <= 1.08f; e += 0.01f) {
        float d = 0;
        for (int c = 0; c < 3; c++) d += (p[c] - l[c] * e) * (p[c] - l[c] * e);
        best = std::fmin(best, d);
    }
    return best;
}

// ------------------------------------------------------------ ground maths

TEST(GroundMaths, FloorDivisionAndModuloNeverGoNegative) {
    struct {
        int a, b, div, mod;
    } cases[] = {
        {0, 4, 0, 0},     {3, 4, 0, 3},     {4, 4, 1, 0},      {-1, 4, -1, 3},    {-4, 4, -1, 0},
        {-5, 4, -2, 3},   {-1, 256, -1, 255}, {-256, 256, -1, 0}, {-257, 256, -2, 255}, {511, 256, 1, 255},
        {-1, 64, -1, 63}, {-65, 64, -2, 63},
    };
    for (auto &c : cases) {
        EXPECT_EQ(kd_floor_div(c.a, c.b), c.div) << c.a << " / " << c.b;
        EXPECT_EQ(kd_pos_mod(c.a, c.b), c.mod) << c.a << " mod " << c.b;
    }
}

TEST(GroundMaths, PainterNoisesRepeatEvery256Pixels) {
    for (int i = 0; i < 20; i++) {
        float x = (float)(i * 37 % 256), y = (float)(i * 91 % 256);
        for (int cell : {8, 16, 32, 64}) {
            EXPECT_EQ(kd_paint_fractal(x, y, cell, 3, 1000 + i), kd_paint_fractal(x + 256, y - 256, cell, 3, 1000 + i));
            Worley a = kd_paint_worley(x, y, cell, 40 + i), b = kd_paint_worley(x - 256, y + 512, cell, 40 + i);
            EXPECT_NEAR(a.f1, b.f1, 1e-3f);
            EXPECT_NEAR(a.f2, b.f2, 1e-3f);
            EXPECT_EQ(a.value, b.value);
        }
    }
}

TEST(Looks, EveryLookIsOpaqueAndPainted) {
    for (int t = 0; t < KD_T_COUNT; t++) {
        const uint8_t *l = kd_look_pixels(t);
        int lo = 255, hi = 0;
        bool opaque = true;
        for (int i = 0; i < SIDE * SIDE; i++) {
            opaque = opaque && l[i * 4 + 3] == 255;
            lo = std::min<int>(lo, l[i * 4 + 1]);
            hi = std::max<int>(hi, l[i * 4 + 1]);
        }
        EXPECT_TRUE(opaque) << kd_terrain_defs[t].key;
        if (t == KD_T_VOID) EXPECT_EQ(hi, 0) << "the void is black";
        else EXPECT_GT(hi - lo, 8) << kd_terrain_defs[t].key << " has no texture";
    }
    // Out-of-range terrains read as the void instead of past the table.
    EXPECT_EQ(kd_look_pixels(-3), kd_look_pixels(KD_T_VOID));
    EXPECT_EQ(kd_look_pixels(KD_T_COUNT), kd_look_pixels(KD_T_VOID));
}

// ------------------------------------------------------------ chunks

// A map smaller than the view puts chunks left of and above the map on screen;
// their pixels come from look coordinates below zero.
TEST(Chunks, ChunksOffASmallMapAreTheVoid) {
    TestMap tm(6, 4, KD_T_SHORT_GRASS);
    for (auto [cx, cy] : {std::pair{-1, -1}, std::pair{-1, 0}, std::pair{0, -1}, std::pair{-7, -3}, std::pair{2, 0}}) {
        Chunk c(&tm.m, cx, cy);
        EXPECT_TRUE(c.opaque);
        int lit = 0;
        for (int i = 0; i < SIDE * SIDE; i++) lit += c.px[i * 4] | c.px[i * 4 + 1] | c.px[i * 4 + 2];
        EXPECT_EQ(lit, 0) << "chunk " << cx << "," << cy;
    }
    // Chunk (1, 0) holds tiles 4 and 5 of the map and two void columns.
    Chunk c(&tm.m, 1, 0);
    EXPECT_LT(look_distance(c.at(40, 100), KD_T_SHORT_GRASS, 256 + 40, 100), 30.0f);
    const uint8_t *off = c.at(200, 100);
    EXPECT_EQ(off[0] | off[1] | off[2], 0);
    EXPECT_EQ(off[3], 255);
}

// Which of a few looks a chunk pixel shows.
int nearest_look(const uint8_t *p, int X, int Y, std::initializer_list<int> looks) {
    int best = -1;
    float bd = 1e9f;
    for (int t : looks) {
        float d = look_distance(p, t, X, Y);
        if (d < bd) bd = d, best = t;
    }
    return best;
}

TEST(Chunks, PavingKeepsStraightEdgesWhileSoftBordersWander) {
    TestMap tm(16, 8, KD_T_SHORT_GRASS);
    tm.set(8, 0, 15, 7, KD_T_SAND);
    tm.set(2, 1, 2, 1, KD_T_STONE_FLOOR);
    Chunk c(&tm.m, 0, 0);
    // The paved tile (2, 1) is exactly its square, and nothing else is paving.
    int wrong = 0;
    for (int y = 0; y < 160; y++)
        for (int x = 64; x < 256; x++) {
            bool inside = x >= 128 && x < 192 && y >= 64 && y < 128;
            int t = nearest_look(c.at(x, y), x, y, {KD_T_SHORT_GRASS, KD_T_STONE_FLOOR});
            wrong += inside != (t == KD_T_STONE_FLOOR);
        }
    EXPECT_EQ(wrong, 0);
    // Between grass and sand the change wanders from row to row.
    Chunk b(&tm.m, 1, 0);  // tiles 4..7; the sand starts at tile 8
    Chunk s(&tm.m, 2, 0);  // tiles 8..11
    int lo = 1 << 30, hi = -1;
    for (int y = 0; y < SIDE; y += 8) {
        int edge = -1;
        for (int x = 128; x < 384 && edge < 0; x++) {
            const uint8_t *p = x < 256 ? b.at(x, y) : s.at(x - 256, y);
            if (nearest_look(p, 256 + x, y, {KD_T_SHORT_GRASS, KD_T_SAND}) == KD_T_SAND) edge = 256 + x;
        }
        ASSERT_GE(edge, 0) << "row " << y;
        lo = std::min(lo, edge), hi = std::max(hi, edge);
    }
    EXPECT_GE(hi - lo, 12) << "a straight border";
    EXPECT_LE(hi - lo, 72) << "the border strays more than a tile";
}

TEST(Chunks, FloorBesideAWallDarkensAlongTheSharedEdge) {
    TestMap tm(8, 8, KD_T_STONE_FLOOR);
    tm.set(2, 1, 2, 1, KD_T_CAVE_WALL);  // above tile (2, 2)
    tm.set(4, 2, 4, 2, KD_T_CAVE_WALL);  // right of tile (3, 2)
    Chunk c(&tm.m, 0, 0);
    auto ratio = [&](int x, int y) {
        const uint8_t *p = c.at(x, y), *l = kd_look_pixels(KD_T_STONE_FLOOR) + ((size_t)y * SIDE + x) * 4;
        return (p[0] + p[1] + p[2] + 1.0f) / (l[0] + l[1] + l[2] + 1.0f);
    };
    // Tile (2, 2) covers pixels 128..191 both ways: the top edge is in shade.
    EXPECT_LT(ratio(150, 128), 0.70f);
    EXPECT_GT(ratio(150, 128 + 20), 0.90f);
    EXPECT_LT(ratio(150, 128 + 7), ratio(150, 128 + 13));
    // Tile (3, 2), pixels 192..255: its right edge is shaded within 10 pixels.
    EXPECT_LT(ratio(255, 150), 0.86f);
    EXPECT_GT(ratio(255 - 12, 150), 0.90f);
}

TEST(Chunks, DeepWaterIsClearShallowsTintAndShoresFoam) {
    TestMap tm(16, 16, KD_T_SHORT_GRASS);
    tm.set(3, 3, 12, 12, KD_T_WATER);
    tm.set(3, 3, 12, 3, KD_T_SHALLOWS);
    Chunk mid(&tm.m, 2, 2);  // tiles 8..11, deep all round
    EXPECT_FALSE(mid.opaque);
    EXPECT_EQ(mid.at(100, 100)[3], 0);
    EXPECT_EQ(mid.at(10, 250)[3], 0);
    Chunk shore(&tm.m, 1, 0);  // tiles 4..7 by 0..3: grass, then shallows in row 3, deep below
    EXPECT_EQ(shore.at(100, 20)[3], 255);
    int foam = 0, shallow = 0;
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            const uint8_t *p = shore.at(x, y);
            int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
            foam += lo > 170 && hi - lo < 45;  // whitish, unlike grass or the shallows
            shallow += p[3] == 102;
        }
    EXPECT_GT(foam, 100) << "no foam line along the shore";
    EXPECT_GT(shallow, 500) << "shallow water is 40 % opaque";
}

// ------------------------------------------------------------ overrides


// The painted folder for the scope; the art decides its folder afresh.
struct PaintedFolder {
    std::string dir = temp_dir();
    std::string old;
    bool had;
    PaintedFolder() {
        const char *o = getenv("KD_ART_DIR");
        had = o != nullptr;
        if (o) old = o;
        set(dir.c_str());
        mkdir((dir + "/terrain").c_str(), 0755);
    }
    ~PaintedFolder() {
        set(had ? old.c_str() : nullptr);
        kd_terrain_free();
    }
    static void set(const char *v) {
        if (v) {
            setenv("KD_ART_DIR", v, 1);
            SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "KD_ART_DIR", v, true);
        } else {
            unsetenv("KD_ART_DIR");
            SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "KD_ART_DIR");
        }
        kd_art_registry_free();  // the folder is decided again at the next question
        kd_terrain_free();
    }
    void png(const char *name, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        std::vector<uint8_t> px((size_t)w * h * 4);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
        std::string path = dir + "/terrain/" + name + ".png";
        ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4));
    }
};

TEST(Overrides, WrongSizeIsToldOnceAndTheGeneratedGroundUsed) {
    PaintedFolder pf;
    pf.png("grass", 512, 512, 255, 0, 0, 255);
    LogCapture log;
    std::vector<uint8_t> generated((size_t)SIDE * SIDE * 4);
    kd_paint_procedural(KD_T_SHORT_GRASS, generated.data());
    EXPECT_EQ(memcmp(kd_look_pixels(KD_T_SHORT_GRASS), generated.data(), generated.size()), 0);
    kd_terrain_free();
    kd_look_pixels(KD_T_SHORT_GRASS);
    EXPECT_EQ(log.count("is 512x512, not 256x256; using the generated ground"), 1);
}

TEST(Overrides, ExactSizeReplacesTheLookOpaque) {
    PaintedFolder pf;
    pf.png("sand", 256, 256, 10, 200, 30, 90);
    pf.png("water", 256, 256, 255, 0, 255, 255);  // water is always painted by the game
    pf.png("mud", 40, 40, 0, 0, 0, 255);
    LogCapture log;
    const uint8_t *sand = kd_look_pixels(KD_T_SAND);
    EXPECT_EQ(sand[0], 10);
    EXPECT_EQ(sand[1], 200);
    EXPECT_EQ(sand[2], 30);
    EXPECT_EQ(sand[3], 255);
    EXPECT_EQ(sand[(SIDE * SIDE - 1) * 4 + 1], 200);
    std::vector<uint8_t> generated((size_t)SIDE * SIDE * 4);
    kd_paint_procedural(KD_T_WATER, generated.data());
    EXPECT_EQ(memcmp(kd_look_pixels(KD_T_WATER), generated.data(), generated.size()), 0);
    kd_look_pixels(KD_T_REED_BED);
    EXPECT_LE(log.count("art: using painted overrides from"), 1) << "said once a run";
    EXPECT_EQ(log.count("mud.png is 40x40"), 1);
    EXPECT_EQ(log.count("water.png"), 0);
}

// The open-sky light through the day: each row's minute gives its colour,
// minutes between rows blend, and the clock wraps at midnight.
TEST(DayLight, ColourOfTheSkyThroughTheDay) {
    struct {
        int minute;
        float r, g, b;
    } cases[] = {
        {0, 0.17f, 0.21f, 0.38f},    {290, 0.17f, 0.21f, 0.38f}, {720, 1.00f, 1.00f, 0.96f},
        {1140, 0.93f, 0.67f, 0.49f}, {1255, 0.17f, 0.21f, 0.38f}, {1439, 0.17f, 0.21f, 0.38f},
        {1440 + 720, 1.00f, 1.00f, 0.96f}, {-60, 0.17f, 0.21f, 0.38f}, {365, 0.7266667f, 0.5666667f, 0.5422222f},
    };
    for (auto &c : cases) {
        float out[3];
        kd_view_day_colour(c.minute, out);
        EXPECT_NEAR(out[0], c.r, 1e-4f) << c.minute;
        EXPECT_NEAR(out[1], c.g, 1e-4f) << c.minute;
        EXPECT_NEAR(out[2], c.b, 1e-4f) << c.minute;
    }
}

// ------------------------------------------------------------ the view

// Video, art, a new game and the view, as a graphical run starts them.
class ViewScene : public ::testing::Test {
  protected:
    App app = {};
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        VideoSettings vs = {true, false, false, true, true};
        ASSERT_TRUE(kd_video_start(&vs)) << SDL_GetError();
        ASSERT_TRUE(kd_art_start());
        app.game = kd_game_new(1);
        ASSERT_NE(app.game, nullptr);
        app.headless = true;
        app.clock_ms = 1000;
        ASSERT_TRUE(kd_view_start(&app));
    }
    void TearDown() override {
        kd_view_stop();
        kd_art_stop();
        kd_video_stop();
        if (app.game) kd_game_free(app.game);
        SDL_Quit();
    }
    // Draws the world view at the clock and reads the picture back.
    std::vector<uint8_t> frame(uint32_t clock) {
        app.clock_ms = clock;
        kd_frame_begin_offscreen(1280, 720);
        kd_view_draw(KdRect{0, 0, 960, 576}, clock);
        std::vector<uint8_t> out;
        SDL_Surface *s = SDL_RenderReadPixels(kd_video_renderer(), nullptr);
        if (!s) return out;
        SDL_Surface *c = SDL_ConvertSurface(s, SDL_PIXELFORMAT_RGBA32);
        SDL_DestroySurface(s);
        if (!c) return out;
        for (int y = 0; y < c->h; y++) {
            const uint8_t *row = (const uint8_t *)c->pixels + y * c->pitch;
            out.insert(out.end(), row, row + c->w * 4);
        }
        SDL_DestroySurface(c);
        return out;
    }
    const Entity *hero() { return kd_game_leader(app.game); }
    GameEvent event(int kind, kd_pos from, kd_pos to, int value) {
        GameEvent e = {};
        e.kind = (uint8_t)kind;
        e.map = hero()->map;
        e.from = from;
        e.to = to;
        e.value = (int16_t)value;
        return e;
    }
};

TEST_F(ViewScene, FallOfABeingThatIsNotThereDrawsNothing) {
    kd_pos here = hero()->pos;
    std::vector<uint8_t> plain = frame(5000);
    ASSERT_FALSE(plain.empty());
    // Ids out of the table, an empty slot, and a living being: none has fallen.
    GameEvent ev[] = {event(KD_EV_DEATH, here, here, -7), event(KD_EV_DEATH, here, here, 0),
                      event(KD_EV_DEATH, here, here, 32000), event(KD_EV_DEATH, here, here, KD_MAX_ENTS - 1),
                      event(KD_EV_DEATH, here, here, kd_entity_id(app.game, hero()))};
    kd_view_events(ev, 5, 5000);
    EXPECT_EQ(kd_view_effects_live(nullptr), 5);
    EXPECT_EQ(frame(5000), plain);
    // A being that really lies dead on the tile is drawn falling.
    kd_eid id = kd_entity_spawn_creature(app.game, 2, hero()->map, kd_pos_make(kd_pos_x(here) + 1, kd_pos_y(here)));
    ASSERT_NE(id, KD_EID_NONE);
    kd_game_update_sight(app.game);
    std::vector<uint8_t> alive = frame(6000);
    kd_entity_get(app.game, id)->flags |= KD_EF_DEAD;
    std::vector<uint8_t> gone = frame(6000);
    EXPECT_NE(alive, gone);
    GameEvent fall = event(KD_EV_DEATH, kd_entity_get(app.game, id)->pos, kd_entity_get(app.game, id)->pos, id);
    kd_view_events(&fall, 1, 6000);
    EXPECT_NE(frame(6100), frame(6100 + 900)) << "the fall shows while it lasts";
}

TEST_F(ViewScene, AFallenBeingLiesOnItsSideUntilItGetsUp) {
    kd_pos here = hero()->pos;
    kd_eid id = kd_entity_spawn_creature(app.game, 2, hero()->map, kd_pos_make(kd_pos_x(here) + 1, kd_pos_y(here)));
    ASSERT_NE(id, KD_EID_NONE);
    Entity *e = kd_entity_get(app.game, id);
    kd_game_update_sight(app.game);
    std::vector<uint8_t> standing = frame(6000);
    kd_entity_add_status(e, KD_ST_FALLEN, 5);
    std::vector<uint8_t> lying = frame(6000);
    EXPECT_NE(standing, lying);
    // Drawn whole, not hidden: the frame differs from one without the being.
    e->flags |= KD_EF_DEAD;
    EXPECT_NE(frame(6000), lying);
    e->flags &= (uint16_t)~KD_EF_DEAD;
    kd_entity_clear_status(e, KD_ST_FALLEN);
    EXPECT_EQ(frame(6000), standing);
}

// A gathered plant or outcrop keeps its open bit for good; the view must show
// it stripped from then on, and whole until then. Every gather object (and the
// great hive, which is robbed through its own rule) has a harvested look of
// its own, drawn from the registry rather than the missing marker.
TEST_F(ViewScene, HarvestedObjectsShowTheirOpenLook) {
    int checked = 0;
    for (int o = 1; o < KD_O_COUNT; o++) {
        const ObjectDef *d = &kd_object_defs[o];
        if (d->use != KD_OU_GATHER && o != KD_O_WILD_HIVE) continue;
        checked++;
        int full = kd_view_object_sprite(o, 0), open = kd_view_object_sprite(o, KD_OS_OPEN);
        EXPECT_GE(full, 0) << d->key;
        EXPECT_EQ(full, kd_sprite_find(d->sprite)) << d->key;
        EXPECT_GE(open, 0) << d->key << " has no harvested look";
        EXPECT_NE(open, full) << d->key << " looks full after it was gathered";
        EXPECT_EQ(open, kd_sprite_find(d->sprite_open)) << d->key;
        // The story devices' own bits and the lock do not count as harvested.
        EXPECT_EQ(kd_view_object_sprite(o, KD_OS_DEV1 | KD_OS_DEV2 | KD_OS_LOCKED), full) << d->key;
        EXPECT_EQ(kd_view_object_sprite(o, KD_OS_OPEN | KD_OS_GONE), -1) << d->key;
    }
    EXPECT_EQ(checked, 18);
    EXPECT_EQ(kd_view_object_sprite(KD_O_BUSH, KD_OS_OPEN), kd_sprite_find("bush_open"));
    EXPECT_EQ(kd_sprite_def(kd_sprite_find("bush_open"))->frames[0],
              kd_sprite_def(kd_sprite_find("berry_bush_open"))->frames[0]);
    for (int o : {0, -1, (int)KD_O_COUNT}) EXPECT_EQ(kd_view_object_sprite(o, 0), -1) << o;

    // And on screen: a bush beside the hero, picked by the real rule.
    Entity *h = kd_game_leader(app.game);
    MapInstance *m = kd_game_map_at(app.game, h->map);
    kd_pos at = kd_pos_make(kd_pos_x(h->pos) + 1, kd_pos_y(h->pos));
    kd_map_set_object(m, kd_pos_x(at), kd_pos_y(at), KD_O_BUSH, 0);
    kd_game_update_sight(app.game);
    std::vector<uint8_t> whole = frame(4000);
    ASSERT_FALSE(whole.empty());
    ASSERT_EQ(kd_game_gather(app.game, h, at), KD_R_TURN);
    ASSERT_TRUE(kd_map_state(m, kd_pos_x(at), kd_pos_y(at)) & KD_OS_OPEN);
    EXPECT_NE(frame(4000), whole) << "the picked bush is drawn as before";
}

// A loaded game or a new journey can bring a map whose revision number equals
// the one the cached ground was baked at; the ground must still be its own.
TEST_F(ViewScene, GroundFollowsTheTerrainWhenARevisionNumberRepeats) {
    std::vector<uint8_t> before = frame(3000);
    Game *other = kd_game_new(1);
    ASSERT_NE(other, nullptr);
    MapInstance *m = kd_game_map_at(other, hero()->map);
    int hx = kd_pos_x(hero()->pos), hy = kd_pos_y(hero()->pos);
    for (int y = hy - 2; y <= hy + 2; y++)
        for (int x = hx - 5; x <= hx - 2; x++) m->terrain[y * m->w + x] = KD_T_SAND;  // revision unchanged
    kd_game_free(app.game);
    app.game = other;
    kd_view_reset(3000);
    std::vector<uint8_t> swapped = frame(3000);
    EXPECT_NE(swapped, before);
    kd_view_stop();
    kd_view_start(&app);
    EXPECT_EQ(frame(3000), swapped) << "the cached ground differs from freshly baked ground";
}

TEST_F(ViewScene, SeventeenthEffectTakesTheOldestSlot) {
    kd_pos here = hero()->pos;
    for (int i = 0; i < 17; i++) {
        GameEvent e = event(KD_EV_DAMAGE, here, here, -1 - i);
        kd_view_events(&e, 1, 2000 + 10 * i);
    }
    app.clock_ms = 2200;
    uint32_t oldest = 0;
    EXPECT_EQ(kd_view_effects_live(&oldest), 16);
    EXPECT_EQ(oldest, 2010u);
    // Events of another map take no slot; a map change clears them all.
    GameEvent other = event(KD_EV_HIT, here, here, 3);
    other.map = (uint8_t)(hero()->map + 1);
    kd_view_events(&other, 1, 2300);
    EXPECT_EQ(kd_view_effects_live(&oldest), 16);
    GameEvent change = event(KD_EV_MAP, here, here, 0);
    kd_view_events(&change, 1, 2300);
    EXPECT_EQ(kd_view_effects_live(nullptr), 0);
}

TEST_F(ViewScene, EffectAgesCountAcrossTheClockWrap) {
    kd_pos here = hero()->pos;
    const uint32_t start = 0xffffff00u;  // 256 ms before the 32-bit clock wraps
    GameEvent ev[] = {event(KD_EV_HIT, here, here, 2), event(KD_EV_DAMAGE, here, here, -2)};
    kd_view_events(ev, 2, start);
    frame(start + 100);
    EXPECT_EQ(kd_view_effects_live(nullptr), 2);
    frame(0x100);  // 512 ms on: the hit (0.35 s) is over, the number (1.1 s) is not
    EXPECT_EQ(kd_view_effects_live(nullptr), 1);
    frame(0x500);
    EXPECT_EQ(kd_view_effects_live(nullptr), 0);
}

TEST_F(ViewScene, StepsSlideOnlyInPlayAndNeverRightAfterAReset) {
    app.headless = false;
    kd_view_reset(40);  // the slide start lies before zero on the clock
    app.clock_ms = 40;
    EXPECT_FALSE(kd_view_sliding());
    frame(50);
    EXPECT_FALSE(kd_view_sliding());
    app.game->act_count++;
    frame(60);
    app.clock_ms = 100;
    EXPECT_TRUE(kd_view_sliding());
    app.clock_ms = 60 + 130;
    EXPECT_FALSE(kd_view_sliding());
    app.headless = true;
    app.game->act_count++;
    frame(300);
    EXPECT_FALSE(kd_view_sliding());
}

TEST_F(ViewScene, CameraCentresSmallMapsAndStopsAtMapEdges) {
    // The overworld is far wider than the view: at its corner the map's edge
    // stays on the view's edge and the party stands off centre.
    kd_move_party(app.game, KD_MAP_OVERWORLD, 2, 1);
    frame(1000);
    KdRect r;
    ASSERT_TRUE(kd_view_tile_rect(0, 0, &r));
    EXPECT_FLOAT_EQ(r.x, 0);
    EXPECT_FLOAT_EQ(r.y, 0);
    int x = -1, y = -1;
    ASSERT_TRUE(kd_view_tile_at(2 * 64 + 10, 1 * 64 + 63.5f, &x, &y));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
    EXPECT_FALSE(kd_view_tile_at(961, 10, &x, &y)) << "outside the world rectangle";
    // In the middle of the valley the party is in the middle of the view.
    kd_move_party(app.game, KD_MAP_OVERWORLD, 96, 100);
    frame(1000);
    ASSERT_TRUE(kd_view_tile_rect(96, 100, &r));
    EXPECT_FLOAT_EQ(r.x + 32, 480);
    EXPECT_FLOAT_EQ(r.y + 32, 288);
    // A map smaller than the view sits in its middle and never scrolls.
    MapInstance *cave = kd_game_map_at(app.game, KD_MAP_STARTER_CAVE);
    kd_map_release(cave);
    ASSERT_TRUE(kd_map_alloc(cave, 6, 4, KD_T_BARE_ROCK));
    for (int corner = 0; corner < 2; corner++) {
        kd_move_party(app.game, KD_MAP_STARTER_CAVE, corner * 5, corner * 3);
        std::vector<uint8_t> px = frame(1000 + corner);
        ASSERT_FALSE(px.empty());
        ASSERT_TRUE(kd_view_tile_rect(0, 0, &r));
        EXPECT_FLOAT_EQ(r.x, (960 - 6 * 64) / 2.0f);
        EXPECT_FLOAT_EQ(r.y, (576 - 4 * 64) / 2.0f);
        EXPECT_FALSE(kd_view_tile_at(100, 100, &x, &y)) << "off the map";
        const uint8_t *off = &px[((size_t)20 * 1280 + 20) * 4];
        EXPECT_EQ(off[0] | off[1] | off[2], 0) << "around the map the view is black";
    }
}

TEST_F(ViewScene, HoverTextNamesGroundObjectBeingAndThings) {
    Game *g = app.game;
    const Entity *h = hero();
    int hx = kd_pos_x(h->pos), hy = kd_pos_y(h->pos);
    const MapInstance *m = kd_game_map_at(g, h->map);
    char text[300];
    auto expected_ground = [&](int x, int y) {
        std::string s = kd_terrain_defs[kd_map_terrain(m, x, y)].name;
        s[0] = (char)toupper(s[0]);
        int o = kd_map_object(m, x, y);
        if (o) s += std::string("\n") + kd_object_defs[o].name;
        return s;
    };
    char name[64];
    kd_entity_name_cap(h, name, sizeof name);
    ASSERT_TRUE(kd_view_tooltip(h, hx, hy, text, sizeof text));
    EXPECT_EQ(std::string(text), expected_ground(hx, hy) + "\n" + name) << "a member shows no attitude";
    // A stranger next to the hero shows how it feels about the party.
    kd_pos next = kd_pos_make(hx, hy + 1);
    ASSERT_TRUE(kd_map_visible(m, hx, hy + 1));
    kd_eid id = kd_entity_spawn_creature(g, 2, h->map, next);
    ASSERT_NE(id, KD_EID_NONE);
    Entity *e = kd_entity_get(g, id);
    e->flags &= (uint16_t)~KD_EF_HIDDEN;
    e->attitude = KD_ATT_HOSTILE;
    kd_entity_name_cap(e, name, sizeof name);
    ASSERT_TRUE(kd_view_tooltip(h, hx, hy + 1, text, sizeof text));
    EXPECT_EQ(std::string(text), expected_ground(hx, hy + 1) + "\n" + name + " (hostile)");
    // Things on the ground: one stack by name, more by number.
    kd_ground_add(g, h->map, next, KD_I_TORCH, 1, 0);
    ASSERT_TRUE(kd_view_tooltip(h, hx, hy + 1, text, sizeof text));
    EXPECT_NE(std::string(text).find(std::string("\nOn the ground: ") + kd_item_def(KD_I_TORCH)->name), std::string::npos);
    kd_ground_add(g, h->map, next, KD_I_FLINT_KNIFE, 1, 0);
    ASSERT_TRUE(kd_view_tooltip(h, hx, hy + 1, text, sizeof text));
    EXPECT_NE(std::string(text).find("\nOn the ground: 2 things"), std::string::npos);
    // A tile never seen says nothing; a short buffer is cut, not overrun.
    EXPECT_FALSE(kd_view_tooltip(h, 1, 1, text, sizeof text));
    EXPECT_STREQ(text, "");
    char tiny[6];
    ASSERT_TRUE(kd_view_tooltip(h, hx, hy, tiny, sizeof tiny));
    EXPECT_EQ(strlen(tiny), 5u);
}

// ------------------------------------------------------------ the real program

struct Shot {
    Bmp image;
    bool ok = false;
};

Shot run_shot(std::vector<std::string> args, const char *mode = "--shot") {
    static std::string dir = temp_dir();
    static int n = 0;
    std::string file = dir + "/view" + std::to_string(n++) + ".bmp";
    args.insert(args.begin(), file);
    args.insert(args.begin(), mode);
    Shot s;
    if (kd_run_game(args).code != 0) return s;
    s.ok = kd_bmp_load(file, &s.image);
    return s;
}

double mean_light(const Bmp &b, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            Rgb p = b.at(x, y);
            sum += 0.3 * p.r + 0.59 * p.g + 0.11 * p.b;
        }
    return sum / ((x1 - x0) * (y1 - y0));
}

TEST(Shots, NightAtTheMeetingPlaceIsDarkerAndBluerThanNoon) {
    Shot noon = run_shot({"--time", "12:00"}), night = run_shot({"--time", "23:00"});
    ASSERT_TRUE(noon.ok && night.ok);
    double a = mean_light(noon.image, 0, 0, 960, 576), b = mean_light(night.image, 0, 0, 960, 576);
    EXPECT_GT(a, 40) << "noon is lit";
    EXPECT_LT(b, 0.75 * a);
    EXPECT_GT(b, 4) << "night is dark but readable";
}

TEST(Shots, TheColdCaveGlowsAroundItsCampfire) {
    Shot cave = run_shot({"--at", "1:8,5"});
    ASSERT_TRUE(cave.ok);
    // The camera puts the campfire (tile 6, 3) at canvas 320..384 x 128..192.
    double r = 0, b = 0;
    for (int y = 120; y < 200; y++)
        for (int x = 300; x < 400; x++) r += cave.image.at(x, y).r, b += cave.image.at(x, y).b;
    EXPECT_GT(r, 1.6 * b) << "firelight is warm";
    EXPECT_GT(mean_light(cave.image, 300, 120, 400, 200), 3 * mean_light(cave.image, 860, 470, 960, 576) + 5);
}

TEST(Shots, GroundSheetPagesShowEveryLook) {
    Shot p0 = run_shot({"--sheet-filter", "terrain", "--sheet-page", "0"}, "--sheet");
    Shot p1 = run_shot({"--sheet-filter", "terrain", "--sheet-page", "1"}, "--sheet");
    ASSERT_TRUE(p0.ok && p1.ok);
    const Rgb bg = {0x28, 0x2a, 0x2e};
    for (int page = 0; page < 2; page++) {
        const Bmp &b = page ? p1.image : p0.image;
        for (int i = 0; i < 18; i++) {
            int t = 18 * page + i;
            int x = 212 * (i % 6) + 4 + 102, y = 236 * (i / 6) + 4 + 102;
            bool is_bg = kd_bmp_count_other(b, x - 40, y - 40, x + 40, y + 40, bg, 2) == 0;
            if (t < KD_T_COUNT) EXPECT_FALSE(is_bg) << "look " << t << " missing";
            else EXPECT_TRUE(is_bg) << "cell " << i << " of page 1 should be empty";
        }
    }
    EXPECT_EQ(p0.image.at(106, 106), (Rgb{0, 0, 0})) << "the void's look is black";
}

}  // namespace
