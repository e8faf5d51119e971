// The valley's generator. The land is designed, not random: a chart of region
// letters, warped by fixed noise so borders look grown rather than drawn, then
// rivers, roads and the hand-drawn places laid over it. Only the last sprinkle
// of ferns, reeds and pebbles depends on the game's seed.
#include "kd_overworld.h"
#include "core/kd_map.h"
#include "core/kd_rng.h"
#include <cmath>
#include <cstring>

namespace {

constexpr int SIDE = KD_OW_SIZE;
constexpr int TILES = SIDE * SIDE;
// Every fixed noise field below is seeded as an offset from N0 (N0 + 1, N0 + 2, and so on), which
// keeps the fields independent of one another. Only stage_finish is handed the game seed, so
// everything before the final sprinkle comes out the same in every game.
constexpr uint32_t N0 = KD_OW_N0;
constexpr float PI = 3.14159265358979f;

// Only these characters name a region. Any other chart character is a marker, and ResolvedChart
// reads it as the region to its left.
bool is_region_letter(char c) {
    switch (c) {
    case '#': case 'f': case '.': case 'h': case 'a': case '^': case 'L':
    case 'm': case 'c': case 'J': case '"': case 's': case 't': case 'd':
        return true;
    default:
        return false;
    }
}

// The chart with every marker already read as the region to its left.
struct ResolvedChart {
    char cell[KD_OW_CHART_SIDE][KD_OW_CHART_SIDE];
    // Each cell scans leftwards from itself (the cell is checked first, k starts at cx). The first
    // '~' it meets gives '.', the first region letter gives that letter, and a row with neither
    // falls back to '#'. For example, a row of f followed by two marker characters resolves all
    // three cells to f.
    ResolvedChart() {
        for (int cy = 0; cy < KD_OW_CHART_SIDE; cy++)
            for (int cx = 0; cx < KD_OW_CHART_SIDE; cx++) {
                char r = '#';
                for (int k = cx; k >= 0; k--) {
                    char c = kd_ow_chart[cy][k];
                    if (c == '~') {
                        r = '.';
                        break;
                    }
                    if (is_region_letter(c)) {
                        r = c;
                        break;
                    }
                }
                cell[cy][cx] = r;
            }
    }
};

const ResolvedChart &chart() {
    // A function-local static: it is built on the first call and reused after that. C++ runs its
    // initialisation only once.
    static const ResolvedChart c;
    return c;
}

// Each chart cell spans 4 tiles, and coordinates that a warp pushes off the chart are clamped to
// the edge cells. For example, 13.7 gives floor(3.425) = 3, and -2 gives floor(-0.5) = -1, clamped
// to 0.
inline int chart_cell(float f) {
    float c = std::floor(f * 0.25f);
    return c < 0.0f ? 0 : (c > 47.0f ? 47 : (int)c);
}

// The generator's own fast path of kd_ow_chart_at.
inline char chart_at(const ResolvedChart &c, float fx, float fy) { return c.cell[chart_cell(fy)][chart_cell(fx)]; }

inline float fbm(float x, float y, uint32_t seed, int octaves) { return kd_noise_fbm(x, y, seed, octaves, 0); }
inline float noise(float x, float y, uint32_t seed) { return kd_noise2(x, y, seed, 0); }
inline float hash(int x, int y, uint32_t seed) { return kd_hash_unit(x, y, seed); }

// Distance in tiles to the nearest of the four map borders. The border bands below are defined by
// it.
inline int edge_dist(int x, int y) { return kd_min(kd_min(x, y), kd_min(SIDE - 1 - x, SIDE - 1 - y)); }
inline int idx(int x, int y) { return y * SIDE + x; }
inline bool inside(int x, int y) { return x >= 0 && y >= 0 && x < SIDE && y < SIDE; }

// How far a tile lies from every designed place: 0 inside a protected circle,
// rising smoothly to 1 nine tiles beyond it.
float wildness(int x, int y) {
    // c keeps the smallest normalised distance over all circles. It starts at 1, the value for a
    // tile far from every designed place.
    float c = 1.0f;
    for (int k = 0; k < kd_ow_circle_count; k++) {
        const OwCircle &ci = kd_ow_circles[k];
        int dx = x - ci.x, dy = y - ci.y, far = ci.r + 9;
        // This test compares squared distances, so no square root is taken for circles that are
        // out of reach.
        if (dx * dx + dy * dy >= far * far) continue; // wild as can be from this one
        float e = std::sqrt((float)(dx * dx + dy * dy)) - (float)ci.r;
        // Linear ramp over the 9 tiles past the rim. For example, with r = 4 and a tile 8.5 tiles
        // from the centre, e = 4.5 and v = 0.5.
        float v = e <= 0.0f ? 0.0f : (e >= 9.0f ? 1.0f : e / 9.0f);
        if (v < c) c = v;
        if (c == 0.0f) break;
    }
    // Smoothstep 3c² − 2c³, which flattens both ends of the ramp. c = 0.5 stays at 0.5, while c =
    // 0.25 drops to 2.5 × 0.0625 = 0.15625.
    return (3.0f - 2.0f * c) * c * c;
}

// Generation state shared by every stage. The map receives the final tiles, and R, S and ford are
// work layers of one byte per tile, all addressed through idx.
struct Gen {
    MapInstance *m;
    uint8_t *R;   // region letter per tile
    uint8_t *S;   // the neighbouring region a border tile leans towards
    uint8_t *ford; // 1 where a river was laid shallow for a ford

    int terrain(int x, int y) const { return m->terrain[idx(x, y)]; }
    int object(int x, int y) const { return m->object[idx(x, y)]; }
    // Writes terrain and object together, so an object that is not passed is cleared. The tile
    // state is reset as well. Out-of-map coordinates are ignored.
    void set(int x, int y, int t, int o = KD_O_NONE) {
        if (!inside(x, y)) return;
        int i = idx(x, y);
        m->terrain[i] = (uint8_t)t;
        m->object[i] = (uint8_t)o;
        m->state[i] = 0;
    }
    // Changes only the object and its state; the terrain is kept. Places use this to add an object
    // after fill or set, because those would wipe it.
    void set_object(int x, int y, int o) {
        if (!inside(x, y)) return;
        m->object[idx(x, y)] = (uint8_t)o;
        m->state[idx(x, y)] = 0;
    }
    void clear_objects(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) set_object(x, y, KD_O_NONE);
    }
    void fill(int x0, int y0, int x1, int y1, int t) {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) set(x, y, t);
    }
    void stamp(const OwPiece &p) { kd_map_stamp(m, p.x0, p.y0, p.rows, p.row_count, p.legend, p.legend_count); }
    // A cave mouth cut into a little cliff, with a step of ground below it.
    void mouth(int x, int y, int a, int ground) {
        // The cliff block is 2a + 1 tiles wide and three rows tall, ending on the mouth's row.
        // With a = 2 that is 5 × 3. The ground row below is three tiles wide whatever a is.
        fill(x - a, y - 2, x + a, y, KD_T_CLIFF_FACE);
        set(x, y, KD_T_PACKED_EARTH, KD_O_CAVE_MOUTH);
        for (int k = -1; k <= 1; k++) set(x + k, y + 1, ground);
    }
};

// ---------------------------------------------------------------- stage 1

void stage_regions(Gen &G) {
    const ResolvedChart &C = chart();
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            int i = idx(x, y);
            // A six-tile band (edge_dist 0 to 5) is always rim, in both R and S. This band is also
            // what lets the smoothing pass read all eight neighbours without going off the map.
            if (edge_dist(x, y) <= 5) {
                G.R[i] = G.S[i] = '#';
                continue;
            }
            float fx = (float)x, fy = (float)y;
            // Domain warp: each tile samples the chart at a shifted position, so region borders
            // wander. An fbm value of 0.7 moves the sample (0.7 − 0.5) × 11 = 2.2 tiles. The hash
            // term adds a per-tile jitter scaled by 1.2.
            float tx = fx + (fbm(fx / 13.0f, fy / 13.0f, N0 + 1, 2) - 0.5f) * 11.0f + (hash(x, y, N0 + 9) - 0.5f) * 1.2f;
            float ty = fy + (fbm(fx / 13.0f + 31.0f, fy / 13.0f, N0 + 2, 2) - 0.5f) * 11.0f +
                       (hash(x, y, N0 + 10) - 0.5f) * 1.2f;
            // B is the region from the gently warped chart. D becomes the tile's region and S the
            // neighbouring region it leans towards.
            char B = chart_at(C, tx, ty);
            char D = B, S = B;
            // Blocking regions keep their gently warped shape: they get neither the strong warp
            // nor a lean.
            if (!kd_ow_region_blocking(B)) {
                // E is 0 inside a designed place's circle, so such tiles keep the plain warped
                // region. Only tiles further out are warped harder.
                float E = wildness(x, y);
                if (E > 0.0f) {
                    // Q and Z form a broad warp with a finer one layered on it. An fbm of 0.6 on
                    // the broad layer alone gives 0.1 × 110 = 11 tiles of offset.
                    float Q = (fbm(fx / 34.0f, fy / 34.0f, N0 + 11, 3) - 0.5f) * 110.0f +
                              (fbm(fx / 11.0f, fy / 11.0f, N0 + 13, 2) - 0.5f) * 26.0f;
                    float Z = (fbm(fx / 34.0f + 57.0f, fy / 34.0f, N0 + 12, 3) - 0.5f) * 110.0f +
                              (fbm(fx / 11.0f + 19.0f, fy / 11.0f, N0 + 14, 2) - 0.5f) * 26.0f;
                    float jx = (noise(fx / 2.6f, fy / 2.6f, N0 + 15) - 0.5f) * 7.0f + (hash(x, y, N0 + 16) - 0.5f) * 2.0f;
                    float jy =
                        (noise(fx / 2.6f + 7.0f, fy / 2.6f, N0 + 17) - 0.5f) * 7.0f + (hash(x, y, N0 + 18) - 0.5f) * 2.0f;
                    // The strong warp is scaled by E. It has no effect at a protected circle and
                    // acts in full from nine tiles beyond it.
                    float wx = (jx + Q) * E + tx, wy = (jy + Z) * E + ty;
                    char c = chart_at(C, wx, wy);
                    // Only non-blocking results are taken. The strong warp therefore never drags
                    // rim, lava, cliff or shelf into open land.
                    if (!kd_ow_region_blocking(c)) D = c;
                    // Islands: now and then a patch of a region from further off.
                    if (E > 0.5f && fbm(fx / 6.0f, fy / 6.0f, N0 + 19, 2) > 0.7f) {
                        // Samples 16 tiles east and 12 tiles north of the warped point. Islands of
                        // '.' are refused.
                        char c2 = chart_at(C, Q * E + tx + 16.0f, Z * E + ty - 12.0f);
                        if (!kd_ow_region_blocking(c2) && c2 != '.') D = c2;
                    }
                    // By default the tile leans to its own region. The lean only differs when the
                    // sample taken 5 tiles away lands in another non-blocking region.
                    S = D;
                    if (E >= 0.3f) {
                        // The noise is turned into an angle in radians (12.566 is about 4π). The
                        // lean is then read 5 tiles from the warped point in that direction.
                        float a = noise(fx * 0.125f, fy * 0.125f, N0 + 20) * 12.566f;
                        char c3 = chart_at(C, std::cos(a) * 5.0f + wx, std::sin(a) * 5.0f + wy);
                        if (!kd_ow_region_blocking(c3)) S = c3;
                    }
                }
            }
            G.R[i] = (uint8_t)D;
            G.S[i] = (uint8_t)S;
        }
    }
    // One smoothing pass: a lone tile among another region joins it.
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            // This pass reads R in place in row order. A tile already changed earlier in the pass
            // counts as its new region for the tiles after it.
            if (edge_dist(x, y) <= 5) continue;
            int i = idx(x, y);
            char r = (char)G.R[i];
            if (kd_ow_region_blocking(r)) continue;
            char nb[8];
            int same = 0;
            for (int d = 0; d < 8; d++) {
                nb[d] = (char)G.R[idx(x + kd_dir_dx[d], y + kd_dir_dy[d])];
                if (nb[d] == r) same++;
            }
            // With three or more matching neighbours a tile is not lone, and it stays as it is.
            if (same >= 3) continue;
            char best = 0;
            int best_count = 0;
            for (int d = 0; d < 8; d++) {
                char c = nb[d];
                if (c == r || kd_ow_region_blocking(c)) continue;
                int count = 0;
                for (int k = 0; k < 8; k++)
                    if (nb[k] == c) count++;
                // The strict comparison means that on a tie, the region met first in direction
                // order wins. For example, 2 same, 5 'f' and 1 '#' turn the tile into 'f'.
                if (count > best_count) {
                    best = c;
                    best_count = count;
                }
            }
            // When every other neighbour is blocking, there is nothing to join and the tile is
            // kept.
            if (!best) continue;
            G.R[i] = (uint8_t)best;
            // The lean follows along only if it was pointing at the tile's old region. A lean to a
            // third region is kept.
            if ((char)G.S[i] == r) G.S[i] = (uint8_t)best;
        }
    }
}

// ---------------------------------------------------------------- stage 2

int open_ground(char s) {
    // The ground an open region shows beneath a wood's edge. Regions other than tall grass,
    // badlands and ash give short grass.
    switch (s) {
    case '"': return KD_T_TALL_GRASS;
    case 'd': return KD_T_BADLAND_CLAY;
    case 'a': return KD_T_ASH_CRUST;
    default: return KD_T_SHORT_GRASS;
    }
}

void tile_by_region(int x, int y, char R, char S, int *out_t, int *out_o) {
    // The two noise fields are only worked out for the regions that read them.
    struct Lazy {
        int x, y;
        // The value −1 marks a field not yet computed. Each field is computed once, on first read,
        // and reused.
        float u_ = -1.0f, l_ = -1.0f;
        float u() {
            if (u_ < 0.0f) u_ = fbm((float)x / 9.0f, (float)y / 9.0f, N0 + 5, 3);
            return u_;
        }
        float l() {
            if (l_ < 0.0f) l_ = fbm((float)x / 4.5f, (float)y / 4.5f, N0 + 7, 2);
            return l_;
        }
    } n{x, y};
    // These four regions get their terrain directly, with no object and no noise work. 'm' is
    // blocking as well, but it gets its rock from the switch below.
    if (R == '#' || R == '^' || R == 'c' || R == 'L') {
        *out_t = R == '#' ? KD_T_RIM_GLASS : (R == 'L' ? KD_T_LAVA : KD_T_CLIFF_FACE);
        *out_o = KD_O_NONE;
        return;
    }
    // h decides objects inside a region and d decides the wood-edge blend. Using two seeds keeps
    // the two choices independent.
    float h = hash(x, y, N0 + 3);
    float d = hash(x, y, N0 + 23);
    int t = KD_T_SHORT_GRASS, o = KD_O_NONE;

    // Blending only happens on border tiles, where the lean points to a different region.
    if (R != S) {
        // Where a wood meets open land, a few trees stray out and the wood's
        // floor takes the open land's ground.
        if ((R == '.' || R == '"') && (S == 'f' || S == 'J') && d < 0.075f) {
            *out_t = R == '.' ? KD_T_SHORT_GRASS : KD_T_TALL_GRASS;
            *out_o = S == 'J' ? KD_O_TREE_JUNGLE : KD_O_TREE_FOREST;
            return;
        }
        // The tree chance rises with the u field. With u = 0.65 it is 0.06 + 0.2 × 0.6 = 0.18, and
        // below u = 0.45 it stays at 0.06. Jungle keeps its own floor on the d band from 0.5 to
        // 0.56.
        if ((R == 'f' || R == 'J') && kd_ow_region_open(S)) {
            t = open_ground(S);
            if (R == 'J' && d > 0.5f && d < 0.56f) t = KD_T_JUNGLE_FLOOR;
            float tree = 0.06f + std::fmax(0.0f, n.u() - 0.45f) * 0.6f;
            if (d < tree) o = R == 'J' ? KD_O_TREE_JUNGLE : KD_O_TREE_FOREST;
            else if (d > 0.975f) o = KD_O_BUSH;
            else if (d > 0.96f) o = KD_O_FERN;
            *out_t = t;
            *out_o = o;
            return;
        }
    }

    switch (R) {
    case '#':
        t = KD_T_RIM_GLASS;
        break;
    case '^':
    case 'c':
        t = KD_T_CLIFF_FACE;
        break;
    case 'L':
        t = KD_T_LAVA;
        break;
    case '"':
        // Where l is high, patches of short grass break up the tall grass. Object thresholds are
        // tested in order, so only the first match applies.
        t = n.l() > 0.74f ? KD_T_SHORT_GRASS : KD_T_TALL_GRASS;
        if (h < 0.007f) o = KD_O_TREE_PALM;
        else if (h < 0.013f) o = KD_O_BOULDER;
        else if (h > 0.986f) o = KD_O_FIBER_PLANT;
        else if (h > 0.98f) o = KD_O_SEED_GRASS;
        break;
    case 'J': {
        if (n.l() > 0.74f) {
            t = KD_T_THORN;
            break;
        }
        t = n.l() < 0.25f ? KD_T_REED_BED : KD_T_JUNGLE_FLOOR;
        // Tree density grows with u. With u = 0.7 it is 0.3 × 0.8 + 0.13 = 0.37, then capped at
        // 0.31 by the fmin below. Below u = 0.4 it is a flat 0.04. Giant trees take the lowest h
        // values first.
        float w = n.u() >= 0.4f ? (n.u() - 0.4f) * 0.8f + 0.13f : 0.04f;
        if (h < 0.012f) o = KD_O_TREE_GIANT;
        else if (h < std::fmin(0.31f, w)) o = KD_O_TREE_JUNGLE;
        else if (h > 0.991f) o = KD_O_BITTERLEAF;
        else if (h > 0.981f) o = KD_O_HANGING_VINE;
        else if (h > 0.973f) o = KD_O_BUSH;
        else if (h > 0.967f) o = KD_O_TUBER_PLANT;
        else if (h > 0.963f) o = KD_O_DREAM_MOSS;
        break;
    }
    case 'a':
        // Hot ground wins on low l. Otherwise high u gives scree, and everything else is ash
        // crust.
        t = n.l() < 0.31f ? KD_T_HOT_GROUND : (n.u() > 0.64f ? KD_T_SCREE : KD_T_ASH_CRUST);
        if (h < 0.01f) o = KD_O_OBSIDIAN_OUTCROP;
        else if (h < 0.03f) o = KD_O_BOULDER;
        else if (h > 0.992f) o = KD_O_SULFUR_CRUST;
        break;
    case 'd':
        t = n.l() > 0.7f ? KD_T_THORN : KD_T_BADLAND_CLAY;
        if (h < 0.035f) o = KD_O_BONES;
        else if (h < 0.05f) o = KD_O_BOULDER;
        else if (h > 0.993f) o = KD_O_AMBER_SEAM;
        else if (h > 0.985f) o = KD_O_FLINT_OUTCROP;
        break;
    case 'f': {
        // A high u always gives forest floor. Only low-u ground with l above 0.35 opens into short
        // grass.
        t = n.u() >= 0.4f ? KD_T_FOREST_FLOOR : (n.l() > 0.35f ? KD_T_SHORT_GRASS : KD_T_FOREST_FLOOR);
        // With u = 0.62 the tree chance is 0.2 × 0.9 + 0.1 = 0.28, and it is capped at 0.3 below.
        // Under u = 0.42 it is a flat 0.03.
        float w = n.u() < 0.42f ? 0.03f : (n.u() - 0.42f) * 0.9f + 0.1f;
        if (h < 0.01f) o = KD_O_RESIN_TREE;
        else if (h < std::fmin(0.3f, w)) o = KD_O_TREE_FOREST;
        else if (h > 0.99f) o = KD_O_SUNROOT_PATCH;
        else if (h > 0.982f) o = KD_O_BUSH;
        else if (h > 0.972f) o = KD_O_STUMP;
        break;
    }
    case 'h':
        // High l makes shallow pools with no object at all. The same pattern is used in the swamp
        // below.
        if (n.l() > 0.68f) {
            t = KD_T_SHALLOWS;
            break;
        }
        t = n.l() < 0.33f ? KD_T_HOT_GROUND : KD_T_STEAM_FLAT;
        if (h < 0.012f) o = KD_O_STEAM_VENT;
        else if (h > 0.991f) o = KD_O_FIRE_MOSS;
        else if (h > 0.984f) o = KD_O_SULFUR_CRUST;
        else if (h > 0.97f) o = KD_O_BOULDER;
        break;
    case 'm':
        if (n.l() > 0.68f) t = KD_T_SCREE;
        else t = (n.u() < 0.36f && h > 0.55f) ? KD_T_THORN : KD_T_MESA_ROCK;
        if (h < 0.008f) o = KD_O_FLINT_OUTCROP;
        else if (h < 0.03f) o = KD_O_BOULDER;
        else if (h > 0.994f) o = KD_O_OBSIDIAN_OUTCROP;
        break;
    case 's':
        if (n.l() > 0.66f) {
            t = KD_T_SHALLOWS;
            break;
        }
        // Low l gives reed beds and the rest is swamp. Trees take the lowest 6% of h.
        t = n.l() < 0.34f ? KD_T_REED_BED : KD_T_SWAMP;
        if (h < 0.06f) o = KD_O_TREE_JUNGLE;
        else if (h > 0.986f) o = KD_O_SPORE_RING;
        else if (h > 0.962f) o = KD_O_REEDS;
        else if (h > 0.955f) o = KD_O_REED_BED;
        break;
    case 't':
        t = n.l() > 0.47f ? KD_T_TAR : KD_T_PACKED_EARTH;
        // Carcasses appear only on tar. Bones can appear on either ground.
        if (t == KD_T_TAR && h < 0.03f) o = KD_O_TAR_CARCASS;
        else if (h > 0.96f) o = KD_O_BONES;
        break;
    default:
        t = KD_T_SHORT_GRASS;
        // This covers '.' and any region without its own case. The tree test comes before the
        // boulder test, so where u is high a low h becomes a tree, not a boulder.
        if (n.u() > 0.63f && h < 0.22f) o = KD_O_TREE_FOREST;
        else if (h < 0.006f) o = KD_O_BOULDER;
        else if (h > 0.993f) o = KD_O_FIBER_PLANT;
        else if (h > 0.987f) o = KD_O_SUNROOT_PATCH;
        else if (h > 0.981f) o = KD_O_TUBER_PLANT;
        else if (h > 0.972f) o = KD_O_BUSH;
        break;
    }
    *out_t = t;
    *out_o = o;
}

// Every tile is overwritten here, with its state reset. All later stages paint on top of this
// base.
void stage_terrain(Gen &G) {
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            int i = idx(x, y), t, o;
            tile_by_region(x, y, (char)G.R[i], (char)G.S[i], &t, &o);
            G.set(x, y, t, o);
        }
}

// ---------------------------------------------------------------- stage 3

void stage_lake(Gen &G) {
    // The box bounds an ellipse centred on (98, 146) with radii 26 across and 17 down. Noise
    // nudges g by up to 0.1 either way. For example, (120, 146) gives 22 / 26 ≈ 0.85 before the
    // nudge, which is water if it stays under 0.9.
    for (int y = 120; y <= 171; y++)
        for (int x = 62; x <= 133; x++) {
            int i = idx(x, y);
            if (G.R[i] == '#') continue;
            float ny = (float)(y - 146) / 17.0f, nx = (float)(x - 98) / 26.0f;
            float g = std::sqrt(ny * ny + nx * nx) + (fbm((float)x / 9.0f, (float)y / 9.0f, N0 + 40, 2) - 0.5f) * 0.2f;
            float m = hash(x, y, N0 + 41);
            // The bands, by g: under 0.9 is deep water; up to 1.0 is shallows with 3% fish; up to
            // 1.08 is the shore.
            if (g < 0.9f) {
                G.set(x, y, KD_T_WATER);
            } else if (g < 1.0f) {
                G.set(x, y, KD_T_SHALLOWS, m <= 0.03f ? KD_O_FISH_SHOAL : KD_O_NONE);
            } else if (g < 1.08f) {
                // The northern half of the shore is reed bed, with 30% reeds and 10% reed-bed
                // objects. The southern half is sand with 3% clay pits.
                if (y <= 145) {
                    int o = m <= 0.3f ? KD_O_REEDS : (m < 0.4f ? KD_O_REED_BED : KD_O_NONE);
                    G.set(x, y, KD_T_REED_BED, o);
                } else {
                    G.set(x, y, KD_T_SAND, m <= 0.03f ? KD_O_CLAY_PIT : KD_O_NONE);
                }
            } else {
                // Tiles past the shore keep their terrain and their region letter.
                continue;
            }
            // Lake tiles are re-marked '~' in R. They no longer count as shelf when walls are
            // drawn, and the mark is what the caller's region copy receives.
            G.R[i] = '~';
        }
    // The isle: a ring of deep water round a knuckle of bare rock.
    G.fill(98, 142, 105, 149, KD_T_WATER);
    // An 8 × 8 block of deep water goes down first. The inner 6 × 6 is then rock with its four
    // corners left as water, which rounds the isle.
    for (int y = 143; y <= 148; y++)
        for (int x = 99; x <= 104; x++) {
            bool corner = (x == 99 || x == 104) && (y == 143 || y == 148);
            if (!corner) G.set(x, y, KD_T_BARE_ROCK);
        }
    // The sink where the lake drains south into the ground.
    for (int y = 174; y <= 182; y++)
        for (int x = 94; x <= 102; x++) {
            // The chasm takes squared distances up to 5, about 2.2 tiles. Rapids ring it out to
            // 11, about 3.3 tiles.
            int d2 = (x - 98) * (x - 98) + (y - 178) * (y - 178);
            if (d2 <= 5) G.set(x, y, KD_T_CHASM);
            else if (d2 <= 11) G.set(x, y, KD_T_RAPIDS);
        }
}

// ---------------------------------------------------------------- stage 4

void river_paint(Gen &G, const OwRiver &rv, int x, int y) {
    if (!inside(x, y)) return;
    int i = idx(x, y);
    int t = G.m->terrain[i];
    // Rapids, rim and chasm are never turned into river. This keeps the sink, the falls (which are
    // laid later anyway) and the border intact.
    if (t == KD_T_RAPIDS || t == KD_T_RIM_GLASS || t == KD_T_CHASM) return;
    // A ford laid by an earlier sample or another river is not deepened back into water.
    if (t == KD_T_SHALLOWS && G.ford[i]) return;
    // Each ford point widens into a box 9 tiles across and 3 tall of shallows. The box is flagged
    // in ford.
    for (int f = 0; f < rv.ford_count; f++) {
        if (kd_abs(y - rv.fords[f].y) <= 1 && kd_abs(x - rv.fords[f].x) <= 4) {
            G.set(x, y, KD_T_SHALLOWS);
            G.ford[i] = 1;
            return;
        }
    }
    G.set(x, y, KD_T_WATER);
}

void stage_rivers(Gen &G) {
    for (int k = 0; k < kd_ow_river_count; k++) {
        const OwRiver &rv = kd_ow_rivers[k];
        for (int i = 0; i + 1 < rv.point_count; i++) {
            OwPoint a = rv.points[i], b = rv.points[i + 1];
            int dx = b.x - a.x, dy = b.y - a.y;
            int m = kd_max(kd_abs(dx), kd_abs(dy));
            // Each reach is sampled densely so that the 2 × 2 brush leaves no gaps. For dx = 10
            // and dy = 4 there are n = 29 steps; m = 10 gives a bow of min(4, 2) = 2, times a sign
            // and a 0.6 to 1.0 factor.
            int n = 2 * (kd_abs(dx) + kd_abs(dy)) + 1;
            float len = std::fmax(1.0f, std::sqrt((float)(dx * dx + dy * dy)));
            // The unit normal to the reach. The bow is pushed sideways along it.
            float nx = -(float)dy / len, ny = (float)dx / len;
            // The bow swings to alternate sides from one reach to the next.
            float bow = std::fmin(4.0f, (float)m / 5.0f) * ((i & 1) ? -1.0f : 1.0f) * (0.6f + 0.4f * hash(i, 0, rv.seed));
            for (int j = 0; j <= n; j++) {
                float r = (float)j / (float)n;
                float bx = (float)a.x + r * (float)dx, by = (float)a.y + r * (float)dy;
                // sin(πr) is 0 at both ends, so every reach starts and ends exactly on its points,
                // and consecutive reaches join up.
                float s = std::sin(PI * r);
                // The noise wobble is multiplied by s as well, so it also fades to nothing at the
                // points.
                float M = (s * bow + (noise(by / 5.0f, 3.3f * (float)i, rv.seed) - 0.5f) * 3.0f) * s;
                int tx = (int)std::floor(bx + nx * M + 0.5f), ty = (int)std::floor(by + ny * M + 0.5f);
                // Four paints in a 2 × 2 square make each river two tiles wide.
                river_paint(G, rv, tx, ty);
                river_paint(G, rv, tx + 1, ty);
                river_paint(G, rv, tx, ty + 1);
                river_paint(G, rv, tx + 1, ty + 1);
            }
        }
    }
    // The spring pool the west river rises from.
    for (int y = 46; y <= 52; y++)
        for (int x = 62; x <= 68; x++)
            if ((x - 65) * (x - 65) + (y - 49) * (y - 49) <= 5) G.set(x, y, KD_T_SHALLOWS);
    // The falls where the east river drops off the Shelf.
    for (int y = 63; y <= 67; y++) {
        // The falls run two tiles of rapids between cliff columns at 129 and 132. They are laid
        // after the river, so they replace it there.
        G.set(130, y, KD_T_RAPIDS);
        G.set(131, y, KD_T_RAPIDS);
        G.set(129, y, KD_T_CLIFF_FACE);
        G.set(132, y, KD_T_CLIFF_FACE);
    }
    // Placed after the set calls above, because those clear objects.
    G.set_object(130, 66, KD_O_WATERFALL);
}

// ---------------------------------------------------------------- stage 5

void road_paint(Gen &G, const OwRoad &rd, int x, int y) {
    if (!inside(x, y)) return;
    int t = G.terrain(x, y);
    // Roads stop at the rim and leave it untouched.
    if (t == KD_T_RIM_GLASS) return;
    // An existing floor, such as an earlier road's bridge, keeps its terrain. Only its object is
    // cleared.
    if (t == KD_T_STONE_FLOOR || t == KD_T_PLANK_FLOOR) {
        G.set_object(x, y, KD_O_NONE);
        return;
    }
    if (t == KD_T_SHALLOWS || t == KD_T_WATER || t == KD_T_RAPIDS) {
        // Water inside the box around (78, 98) becomes plank bridge. Water anywhere else becomes a
        // shallow ford.
        bool bridge = kd_abs(x - 78) <= 4 && kd_abs(y - 98) <= 3;
        G.set(x, y, bridge ? KD_T_PLANK_FLOOR : KD_T_SHALLOWS);
        return;
    }
    G.set(x, y, rd.terrain);
}

// Bresenham's line, covering every direction. Both end tiles are painted, and each step moves x, y
// or both, so the road has no diagonal gaps.
void road_line(Gen &G, const OwRoad &rd, int x0, int y0, int x1, int y1) {
    int dx = kd_abs(x1 - x0), dy = -kd_abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        road_paint(G, rd, x0, y0);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void stage_roads(Gen &G) {
    for (int k = 0; k < kd_ow_road_count; k++) {
        const OwRoad &rd = kd_ow_roads[k];
        // The start tile is painted once. After that, each leg begins where the previous one
        // ended, across reach boundaries too.
        int px = rd.points[0].x, py = rd.points[0].y;
        road_paint(G, rd, px, py);
        for (int i = 0; i + 1 < rd.point_count; i++) {
            OwPoint a = rd.points[i], b = rd.points[i + 1];
            int dx = b.x - a.x, dy = b.y - a.y;
            int m = kd_max(kd_abs(dx), kd_abs(dy));
            // A reach is split into one leg per 7 tiles of its longer axis. For example, m = 35
            // gives 5 legs, and anything under 14 gives 1.
            int n = kd_max(1, m / 7);
            float len = std::fmax(1.0f, std::sqrt((float)(dx * dx + dy * dy)));
            float nx = -(float)dy / len, ny = (float)dx / len;
            // Only reaches longer than 11 tiles bend. The bend amplitude is up to min(4, m / 7)
            // tiles, and its side and size come from the hash.
            float w = m > 11 ? std::fmin(4.0f, (float)m / 7.0f) * (hash(i, 7, rd.seed) - 0.5f) * 2.0f : 0.0f;
            for (int j = 1; j <= n; j++) {
                int qx = b.x, qy = b.y;
                // Interior waypoints are bent and jittered by up to 1.2 tiles. The last leg always
                // ends exactly on b.
                if (j < n) {
                    float r = (float)j / (float)n;
                    float A = std::sin(PI * r) * w + (hash(j, i, rd.seed) - 0.5f) * 2.4f;
                    qx = (int)std::floor((float)a.x + r * (float)dx + nx * A + 0.5f);
                    qy = (int)std::floor((float)a.y + r * (float)dy + ny * A + 0.5f);
                }
                road_line(G, rd, px, py, qx, qy);
                px = qx;
                py = qy;
            }
        }
    }
    // The stepping stones of the east ford. They are laid once the trail is
    // down, which crosses the same water and would sweep them away.
    G.set_object(121, 97, KD_O_ROCK_SMALL);
    G.set_object(124, 99, KD_O_ROCK_SMALL);
}

// ---------------------------------------------------------------- stage 6

void stage_thin_wall(Gen &G) {
    // From row 180 to the bottom, the glass south of the sink becomes thin rim. Each row's span
    // starts at 94 plus 0 to 2 and ends at 102 minus 0 to 2, with a ragged edge.
    for (int y = 180; y < SIDE; y++) {
        // The terrain is written directly, so objects and state stay as they are. The rim pass in
        // stage_finish skips thin rim, so it survives.
        int x0 = 94 + (int)std::floor(2.99f * hash(y, 1, N0 + 70));
        int x1 = 102 - (int)std::floor(2.99f * hash(y, 2, N0 + 70));
        for (int x = x0; x <= x1; x++)
            if (G.terrain(x, y) == KD_T_RIM_GLASS) G.m->terrain[idx(x, y)] = KD_T_RIM_THIN;
    }
}

// ---------------------------------------------------------------- stage 7

void stage_places(Gen &G) {
    // The Meeting Stone: a clearing of short grass round the trade ground.
    for (int y = 84; y <= 112; y++)
        for (int x = 84; x <= 112; x++) {
            // A circle of radius 14 (14² = 196) round (98, 98). Trail tiles stay trail; everything
            // else is reset to grass, with its object cleared.
            if ((x - 98) * (x - 98) + (y - 98) * (y - 98) > 196) continue;
            G.set(x, y, G.terrain(x, y) == KD_T_TRAIL ? KD_T_TRAIL : KD_T_SHORT_GRASS);
        }
    G.stamp(kd_ow_meeting);

    G.mouth(110, 90, 2, KD_T_SHORT_GRASS); // the Cold Cave

    G.clear_objects(139, 93, 161, 111);
    G.stamp(kd_ow_longgrass);
    G.clear_objects(123, 111, 153, 114);
    G.stamp(kd_ow_neck_pool);

    // Non-water tiles in the box become shallows, and set clears their objects. Deep water already
    // here is left deep.
    for (int y = 126; y <= 136; y++)
        for (int x = 78; x <= 102; x++)
            if (G.terrain(x, y) != KD_T_WATER) G.set(x, y, KD_T_SHALLOWS);
    G.clear_objects(79, 119, 101, 125);
    G.stamp(kd_ow_reedmere);
    G.set_object(96, 134, KD_O_FISH_SHOAL);

    G.stamp(kd_ow_greenroof);

    // Mesa rock is laid under the Shelf's piece before it is stamped.
    G.fill(148, 30, 168, 46, KD_T_MESA_ROCK);
    G.stamp(kd_ow_highshelf);

    // Cinder Court, and the sealed way down to the Sluice behind it.
    G.fill(101, 45, 111, 58, KD_T_CLIFF_FACE);
    G.stamp(kd_ow_cinder_court);
    // A stone corridor runs east along row 48 and down column 106 to the chamber. The slab door at
    // row 52 closes it, and the stair at row 56 ends it.
    for (int x = 106; x <= 111; x++) G.set(x, 48, KD_T_STONE_FLOOR);
    for (int y = 49; y <= 56; y++) G.set(106, y, KD_T_STONE_FLOOR);
    // The chamber is filled before the door, stair and statues, because fill would clear their
    // objects.
    G.fill(105, 53, 107, 55, KD_T_STONE_FLOOR);
    G.set(106, 52, KD_T_STONE_FLOOR, KD_O_SLAB_DOOR);
    G.set(106, 56, KD_T_STONE_FLOOR, KD_O_STAIR_DOWN);
    G.set(105, 53, KD_T_STONE_FLOOR, KD_O_STATUE);
    G.set(107, 53, KD_T_STONE_FLOOR, KD_O_STATUE);
    G.set(117, 52, KD_T_STONE_FLOOR);

    // The Goat Stair up the Shelf's cliff, choked by a rockfall.
    G.fill(133, 62, 143, 67, KD_T_CLIFF_FACE);
    // The scree path winds through the cliff block laid just above. It lies inside
    // stair_exception's box, so stage_finish does not wall it back up.
    static const OwPoint goat[] = {{140, 67}, {139, 67}, {138, 67}, {138, 66}, {138, 65},
                                   {138, 64}, {137, 64}, {137, 63}, {137, 62}, {137, 61}};
    for (const OwPoint &p : goat) G.set(p.x, p.y, KD_T_SCREE);
    // The rockfall sits on the path itself, at (138, 65).
    G.set_object(138, 65, KD_O_ROCKFALL);
    G.set(140, 68, KD_T_TRAIL);
    G.set(141, 69, KD_T_SHORT_GRASS, KD_O_SIGN_POST);

    // The long drop: a cleft in the cliff that only a rope will climb.
    G.fill(168, 62, 172, 67, KD_T_CLIFF_FACE);
    // This column also matches stair_exception (x 170, rows 60 to 68), so the cleft stays open.
    for (int y = 60; y <= 67; y++) G.set(170, y, y < 62 ? KD_T_MESA_ROCK : KD_T_SCREE);
    G.set_object(170, 66, KD_O_CLIMB_POINT);
    G.set(170, 68, KD_T_JUNGLE_FLOOR);

    // The foot of the Sky Stair in the north-east corner of the Shelf.
    G.fill(175, 16, 181, 22, KD_T_CLIFF_FACE);
    G.set(178, 22, KD_T_SCREE, KD_O_CLIMB_POINT);
    // The strip below the climb point is forced into the shelf region. stage_finish then walls its
    // edge against open land. Walkable shelf tiles keep their ground; everything else becomes mesa
    // rock.
    for (int y = 23; y <= 29; y++)
        for (int x = 173; x <= 180; x++) {
            int i = idx(x, y);
            bool walk = kd_terrain_defs[G.terrain(x, y)].flags & KD_TF_WALKABLE;
            if (G.R[i] != 'm' || !walk) G.set(x, y, KD_T_MESA_ROCK);
            G.R[i] = 'm';
        }
    // A trail runs down from the climb point across the strip.
    G.set(178, 23, KD_T_TRAIL);
    G.set(178, 24, KD_T_TRAIL);

    // Steamhollow's mouth among the vents.
    G.mouth(62, 42, 3, KD_T_STEAM_FLAT);
    // Vents go in after the objects are cleared. A vent that would land on a trail is skipped.
    G.clear_objects(57, 43, 67, 48);
    static const OwPoint vents[] = {{60, 45}, {59, 43}, {64, 46}, {66, 44}, {61, 47}, {58, 45}};
    for (const OwPoint &p : vents)
        if (G.terrain(p.x, p.y) != KD_T_TRAIL) G.set(p.x, p.y, KD_T_STEAM_FLAT, KD_O_STEAM_VENT);
    G.set_object(60, 43, KD_O_FIRE_MOSS);
    G.set_object(64, 43, KD_O_FIRE_MOSS);

    // The two mouths of the Dens.
    G.mouth(114, 82, 2, KD_T_SHORT_GRASS);
    G.set_object(116, 83, KD_O_BONES);
    G.mouth(142, 126, 2, KD_T_TALL_GRASS);
    G.set_object(140, 127, KD_O_BONES);

    // The Broken Ward.
    G.fill(76, 68, 80, 72, KD_T_STONE_FLOOR);
    // The stone is laid first and the objects after it, because fill clears objects.
    G.set_object(78, 69, KD_O_WARDSTONE_BROKEN);
    G.set_object(78, 70, KD_O_STAIR_DOWN);
    G.set_object(76, 68, KD_O_COLUMN_BROKEN);
    G.set_object(80, 68, KD_O_COLUMN_BROKEN);
    G.set_object(80, 72, KD_O_COLUMN_FALLEN);

    // The three outer wards, each with its cairn of glass words.
    static const OwPoint wards[] = {{174, 86}, {110, 170}, {18, 122}};
    for (const OwPoint &p : wards) {
        // Each ward clears a 5 × 5 area and lays a 3 × 3 stone floor. The broken wardstone goes in
        // the middle, with a chest one tile east.
        G.clear_objects(p.x - 2, p.y - 2, p.x + 2, p.y + 2);
        G.fill(p.x - 1, p.y - 1, p.x + 1, p.y + 1, KD_T_STONE_FLOOR);
        G.set_object(p.x, p.y, KD_O_WARDSTONE_BROKEN);
        G.set_object(p.x + 1, p.y, KD_O_STONE_CHEST);
    }

    // The stair on the isle.
    G.set(102, 146, KD_T_STONE_FLOOR, KD_O_STAIR_DOWN);
    G.set_object(100, 144, KD_O_COLUMN_BROKEN);
    G.set_object(104, 144, KD_O_COLUMN_BROKEN);

    // The Rootbound Vault's door in a ring of thicket.
    for (int y = 149; y <= 159; y++)
        for (int x = 25; x <= 35; x++) {
            // Squared distance from (30, 154): up to 5 is the stone floor, up to 13 is the thicket
            // ring, and up to 20 is bare jungle floor.
            int d2 = (x - 30) * (x - 30) + (y - 154) * (y - 154);
            if (d2 <= 5) G.set(x, y, KD_T_STONE_FLOOR);
            else if (d2 <= 13) G.set(x, y, KD_T_JUNGLE_FLOOR, KD_O_THICKET);
            else if (d2 <= 20) G.set(x, y, KD_T_JUNGLE_FLOOR);
        }
    // The stair is set after the loop, because the loop's set calls clear objects.
    G.set_object(30, 154, KD_O_STAIR_DOWN);

    // The honey tree.
    G.clear_objects(48, 128, 52, 132);
    G.set(50, 129, KD_T_JUNGLE_FLOOR, KD_O_TREE_GIANT);
    G.set(50, 130, KD_T_JUNGLE_FLOOR, KD_O_WILD_HIVE);

    // The bone-picker's camp.
    G.fill(43, 170, 49, 176, KD_T_ASH_CRUST);
    // The hut is 5 × 4, with walls on its perimeter and an open floor inside, set in a 7 × 7 patch
    // of ash.
    for (int y = 171; y <= 174; y++)
        for (int x = 44; x <= 48; x++) {
            bool wall = y == 171 || y == 174 || x == 44 || x == 48;
            G.set(x, y, KD_T_PACKED_EARTH, wall ? KD_O_HUT_WALL : KD_O_NONE);
        }
    // The door replaces one wall tile on the south side.
    G.set_object(46, 174, KD_O_HUT_DOOR);
    G.set_object(45, 172, KD_O_SLEEPING_MAT);
    G.set_object(47, 172, KD_O_BASKET);
    G.set_object(44, 176, KD_O_BONE_PILE);
    G.set_object(49, 175, KD_O_BONE_PILE);
    G.set_object(43, 173, KD_O_DRYING_RACK);

    // Pell's tar.
    G.fill(161, 161, 163, 163, KD_T_TAR);
    G.set(160, 162, KD_T_PACKED_EARTH);
    G.set(159, 162, KD_T_PACKED_EARTH);

    // The old three-horn's meadow.
    G.clear_objects(168, 116, 172, 120);
}

// ---------------------------------------------------------------- stage 8

bool stair_exception(int x, int y) {
    // Two boxes, the Goat Stair and the long drop's cleft, that the Shelf's walls must leave open.
    return (x >= 136 && x <= 141 && y >= 61 && y <= 68) || (x == 170 && y >= 60 && y <= 68);
}

bool walkable_terrain(const Gen &G, int x, int y) {
    return (kd_terrain_defs[G.terrain(x, y)].flags & KD_TF_WALKABLE) != 0;
}

void stage_finish(Gen &G, uint32_t seed) {
    // The Shelf's walls: wherever the high ground meets open land below, a cliff.
    int walls[SIDE * 4];
    // Rows and columns start at 1 and stop one short of the edge, so all eight neighbours stay on
    // the map.
    for (int y = 1; y < SIDE - 1; y++) {
        int count = 0;
        for (int x = 1; x < SIDE - 1; x++) {
            // Only walkable shelf tiles can turn into a wall. Excepted tiles never do.
            if (G.R[idx(x, y)] != 'm' || !walkable_terrain(G, x, y) || stair_exception(x, y)) continue;
            for (int d = 0; d < 8; d++) {
                int nx = x + kd_dir_dx[d], ny = y + kd_dir_dy[d];
                // Any walkable, non-excepted neighbour outside the shelf region makes this tile a
                // cliff.
                if (G.R[idx(nx, ny)] != 'm' && walkable_terrain(G, nx, ny) && !stair_exception(nx, ny)) {
                    walls[count++] = x;
                    break;
                }
            }
        }
        // A wall tile never counts as open ground for a neighbour of the same
        // region, so the row can be walled once it has been read.
        for (int k = 0; k < count; k++) G.set(walls[k], y, KD_T_CLIFF_FACE);
    }
    // The Rim all round.
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++)
            if (edge_dist(x, y) <= 3 && G.terrain(x, y) != KD_T_RIM_THIN) G.set(x, y, KD_T_RIM_GLASS);
    // The seed's own sprinkle.
    uint32_t sseed = seed ^ 0x51ed270bu;
    // Only empty tiles are considered. About 3.5% of them (hash at or below 0.035) get a fern,
    // reeds or a pebble, depending on their terrain. Any other terrain is skipped.
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            int i = idx(x, y);
            if (G.m->object[i] != KD_O_NONE) continue;
            if (hash(x, y, sseed) > 0.035f) continue;
            switch (G.m->terrain[i]) {
            case KD_T_SHORT_GRASS: case KD_T_JUNGLE_FLOOR: case KD_T_FOREST_FLOOR:
                G.m->object[i] = KD_O_FERN;
                break;
            case KD_T_SWAMP: case KD_T_REED_BED:
                G.m->object[i] = KD_O_REEDS;
                break;
            case KD_T_SCREE: case KD_T_BADLAND_CLAY: case KD_T_ASH_CRUST: case KD_T_STEAM_FLAT: case KD_T_MESA_ROCK:
                G.m->object[i] = KD_O_ROCK_SMALL;
                break;
            default:
                break;
            }
        }
    // The revision counter goes up once, after all the terrain and object edits above.
    G.m->revision++;
}

// ---------------------------------------------------------------- stage 9

void stage_spawn_tiles(Gen &G) {
    const MapDef *d = kd_map_defs[KD_MAP_OVERWORLD];
    // Without a definition for the overworld, no spawn tiles are cleared.
    if (!d) return;
    for (int k = 0; k < d->spawn_count; k++) {
        int x = d->spawns[k].x, y = d->spawns[k].y;
        if (!inside(x, y)) continue;
        int o = G.object(x, y);
        // A blocking object on a spawn point is removed. The bounds test keeps the lookup in
        // kd_object_defs within the table.
        if (o > 0 && o < KD_O_COUNT && (kd_object_defs[o].flags & KD_OF_BLOCK)) G.set_object(x, y, KD_O_NONE);
    }
}

} // namespace

// 'm' counts as blocking even though its ground is walkable. That is what keeps the warps from
// spreading the Shelf.
bool kd_ow_region_blocking(char r) { return r == '#' || r == 'L' || r == '^' || r == 'c' || r == 'm'; }

// These open regions are the ones a neighbouring wood's edge takes its ground from.
bool kd_ow_region_open(char r) { return r == '"' || r == '.' || r == 'a' || r == 'd' || r == 'h'; }

// Public lookup of the resolved chart, at the same 4-tile scale the generator uses.
char kd_ow_chart_at(float fx, float fy) { return chart_at(chart(), fx, fy); }

void kd_ow_generate(MapInstance *m, uint32_t seed, uint8_t *regions) {
    // A missing map, missing terrain or wrong size makes this return without writing anything.
    if (!m || !m->terrain || m->w != SIDE || m->h != SIDE) return;
    // Work layers live only while the valley is made.
    uint8_t R[TILES], S[TILES], ford[TILES];
    // R and S are fully written by the region stage. ford is read before it is ever written, so it
    // starts zeroed.
    memset(ford, 0, sizeof ford);
    Gen G{m, R, S, ford};
    // Order matters. Terrain follows regions; rivers and roads cut through the base; places
    // overwrite them; stage_finish then walls the Shelf, restores the rim and sprinkles; spawn
    // points are cleared last.
    stage_regions(G);
    stage_terrain(G);
    stage_lake(G);
    stage_rivers(G);
    stage_roads(G);
    stage_thin_wall(G);
    stage_places(G);
    stage_finish(G, seed);
    stage_spawn_tiles(G);
    // The caller's buffer must hold TILES bytes. It receives the final region layer, including
    // lake '~' marks and the forced shelf strip.
    if (regions) memcpy(regions, R, TILES);
}
