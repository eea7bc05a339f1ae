// Drop shadows: which strats get one, the size fall-off, the square laid on
// a level floor, the alpha, the layer, and the floors that give no plane (a
// vertical polygon) or no yaw.
#include "core/mem_pools.h"
#include "core/render_options.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "render/camera.h"
#include "raster/tl_vertex.h"
#include "render/otable.h"
#include "render/render_config.h"
#include "render/shadow.h"
#include "render/zone.h"
#include "tests/fixtures/collision_models.h"
#include "tests/world/world_fixture.h"
#include "world/collide.h"
#include "world/collide_record.h"

#include <cmath>
#include <numbers>

namespace {

// Checks the drop-shadow pass from start to finish. SetUp builds a level of four cells. Each test
// spawns casters that stand on one cell, with the floor contact written straight into their
// collision record. It then calls shadow_draw_strats and reads the ordering table back to see what
// was queued. SetUp saves the device caps, screen metrics, render options and features, and
// TearDown restores them. So every test starts from a 640 by 480 screen with a camera 3 units
// above the floor looking down. gCameraStrat is state the tests share: caster spawns it only when
// it is absent, and several cases move or clear it.
constexpr i32 kUnit = 4096;

// Holds saved copies of every global that SetUp changes. TearDown clears the ordering table before
// putting them back, so no queued node from one test is still there in the next.
class Shadow : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // without its frame arena.
        ASSERT_NE(mem_frame_create(), nullptr);
        // These are saved before any change, so TearDown can restore exactly what the previous
        // test left.
        std::copy(gDeviceCaps, gDeviceCaps + kDeviceCapCount, saved_caps_);
        saved_metrics_ = gScreenMetrics;
        saved_options_ = gRenderOptions;
        saved_features_ = gRenderFeatures;
        // Queued, so the nodes show what would be drawn.
        gDeviceCaps[CAP_ZBUFFER] = 1;
        gRenderOptions.SortColourKey = 1;
        ScreenMetrics& m = gScreenMetrics;
        m.fwidth = 640, m.fheight = 480, m.half_width = 320, m.half_height = 240;
        m.viewport = LogicalViewport{0, 640, 0, 480, 640, 480, 320, 240, 320, -240};

        // Cells: 0 a level floor, 1 a 45-degree ramp, 2 a wall named as a
        // floor, 3 a level floor whose piece has no yaw.
        levelModels_ = {collision_floor_model(), collision_ramp_model(), collision_wall_model()};
        // The map is one row of four cells, with one piece pushed per cell in order. So piece
        // index equals cell index, which caster relies on when it writes the truncated x into
        // floorPiece.
        MapBuilder map;
        map.width = 4;
        map.depth = 1;
        map.strat_limit = 40;
        // Cell 3 reuses the level floor model; only its piece's yaw sets it apart from cell 0.
        const u32 model_of[4] = {0, 1, 2, 0};
        for (u32 cx = 0; cx < 4; ++cx) {
            auto piece = MapBuilder::piece_in_cell(cx, 0, model_of[cx],
                                                   static_cast<u32>(levelModels_[model_of[cx]].vertices.size()));
            // Pieces are placed cx world units along x, so a caster at x = 1.5 stands over piece
            // 1, the ramp.
            piece.position = {cx * kUnit, 0, 0};
            // Cell 3 gets the all-ones yaw that the comment above calls no yaw; every other cell
            // has yaw 0.
            piece.angle = {0, cx == 3 ? 0xFFFFFFFFu : 0u, 0};
            map.pieces.push_back(piece);
        }
        StratBlockBuilder block;
        // Every strat in these tests runs the single idle script. If the level fails to load,
        // SetUp stops.
        ASSERT_TRUE(load_level(block, map, [](ScriptAssembler& a) { a.label("idle").op(43, -1); }));
        // The default view is centred over the caster that most tests place at x = 0.5.
        camera_above(0.5f);
    }
    void TearDown() override
    {
        otable_clear();
        std::copy(saved_caps_, saved_caps_ + kDeviceCapCount, gDeviceCaps);
        gScreenMetrics = saved_metrics_;
        gRenderOptions = saved_options_;
        gRenderFeatures = saved_features_;
        mem_frame_destroy();
        WorldTest::TearDown();
    }

    // The view straight down from 3 units above (x, 0.5).
    static void camera_above(float x)
    {
        // With a projection scale of 1, a width w at depth d covers w / d times 320 pixels, which
        // is what screen_width assumes.
        gProjScaleX = gProjScaleY = 1.0f;
        Camera c{static_cast<float>(-std::numbers::pi / 2), 0, 0, x, 3.0f, -0.5f, 0.1f, 20.0f, 1.0f, 0, 0};
        camera_build(&c);
        otable_setup(1, 1, 0.1f, 20.0f);
    }

    // A strat standing at (x, y, 0.5) on the floor of cell x, asking for a
    // shadow of `size`, with the camera strat beside it.
    Strat* caster(float x, float y = 0.0f, i32 size = 0x10000)
    {
        Pose p{};
        // Positions are fixed point with kUnit per world unit, so x = 0.5 becomes 2048.
        p.pos[0] = static_cast<i32>(x * kUnit);
        p.pos[1] = static_cast<i32>(y * kUnit);
        p.pos[2] = kUnit / 2;
        Strat* s = spawn(code("idle"), 4, 0, CREATE_FULL_COLLISION, p);
        EXPECT_NE(s, nullptr);
        // This sets the bit that the "not asking" case clears and the zone-visible flag. The
        // default caster therefore passes every eligibility check, and each case breaks just one
        // of them.
        s->stateFlags |= 0x20 | STATE_ZONE_VISIBLE;
        s->shadowSize = size;
        s->opacity = 4096;
        s->translation[1] = p.pos[1];
        // The floor contact is written directly rather than found by collision, so a case can
        // point it at any piece or polygon.
        CollisionRecord& c = *strat_collision(s);
        c.contactFlags = COLL_MAP_FLOOR;
        c.floorPiece = static_cast<u16>(x);
        c.floorPiecePoly = 0;
        c.floorHeight = 0;
        // The camera strat copies the caster's pose, then moves to y = kUnit. It is spawned with
        // no collision flags, and only when gCameraStrat is null.
        if (!gCameraStrat) {
            gCameraStrat = spawn(code("idle"), 4, 0, 0, p);
            gCameraStrat->pose.pos[1] = kUnit;
        }
        return s;
    }

    // One queued node, paired with the layer its bucket belongs to.
    struct Queued {
        const OrderingTableNode* node;
        u32 layer;
    };
    // Walks every bucket of every layer in index order and follows each list through next until it
    // reaches the zero address. Bucket i belongs to layer i / kOtableBuckets, so index
    // kOtableBuckets + 2 is in layer 1.
    static std::vector<Queued> queued()
    {
        std::vector<Queued> out;
        for (u32 i = 0; i < kOtableLayers * kOtableBuckets; ++i)
            for (u32 n = gOrderingTable.heads[i]; n;) {
                const auto* node = addr_ptr<OrderingTableNode>(n);
                out.push_back({node, i / kOtableBuckets});
                n = node->next;
            }
        return out;
    }
    // Horizontal screen extent of a node: the spread between its smallest and largest vertex x.
    // The ±1e9 starting values are replaced by the first vertex.
    static float width(const OrderingTableNode* n)
    {
        const TlVertex* v = addr_ptr<TlVertex>(n->vertices);
        float lo = 1e9f, hi = -1e9f;
        for (i32 i = 0; i < n->vertex_count; ++i) {
            lo = std::min(lo, v[i].x);
            hi = std::max(hi, v[i].x);
        }
        return hi - lo;
    }
    // Screen width of a square of half side `half` world units laid 16/4096
    // above the floor, seen from 3 units above it.
    static float screen_width(float half) { return 2 * half / (3.0f - 16.0f / 4096) * 320.0f; }

private:
    // Filled in SetUp before anything is changed, and copied back in TearDown.
    u8 saved_caps_[kDeviceCapCount]{};
    ScreenMetrics saved_metrics_{};
    RenderOptions saved_options_{};
    RenderFeatures saved_features_{};
};

// Each case starts from a caster that draws one shadow and changes one thing. The camera strat
// already sits one unit higher, yet the limit falls exactly at 4 * kUnit along z, one fixed-point
// step beyond fails, so height does not add to that distance. A size with its high byte set still
// draws when its low part is 0x80, while 0x7F does not draw.
TEST_F(Shadow, OnlyEligibleStratsNearTheCameraStratGetOne)
{
    struct Case {
        const char* what;
        void (*change)(Strat* s);
        bool drawn;
    } cases[] = {
        {"standing on a level floor", [](Strat*) {}, true},
        {"4.0 units from the camera strat", [](Strat*) { gCameraStrat->pose.pos[2] += 4 * kUnit; }, true},
        {"one more", [](Strat*) { gCameraStrat->pose.pos[2] += 4 * kUnit + 1; }, false},
        {"not asking", [](Strat* s) { s->stateFlags &= ~0x20u; }, false},
        {"forbidden", [](Strat* s) { s->stateFlags |= 0x1000000; }, false},
        {"in a hidden zone", [](Strat* s) { s->stateFlags &= ~STATE_ZONE_VISIBLE; }, false},
        {"size below 0x80", [](Strat* s) { s->shadowSize = 0x7F; }, false},
        {"size 0x80 under high bits", [](Strat* s) { s->shadowSize = static_cast<i32>(0xFF000080u); }, true},
        {"no floor", [](Strat* s) { strat_collision(s)->contactFlags = 0; }, false},
        {"camera strat below the floor", [](Strat*) { gCameraStrat->pose.pos[1] = -1; }, false},
        {"no camera strat", [](Strat*) { gCameraStrat = nullptr; }, false},
        {"a vertical polygon as the floor", [](Strat* s) { strat_collision(s)->floorPiece = 2; }, false},
        {"a floor piece without a yaw", [](Strat* s) { strat_collision(s)->floorPiece = 3; }, false},
        {"a floor polygon past the model", [](Strat* s) { strat_collision(s)->floorPiecePoly = 5; }, false},
        {"a shadow texture past the bank", [](Strat* s) { s->shadowTexture = 500; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        otable_clear();
        // Cleared before caster, so each case spawns a fresh camera strat at the default spot, and
        // the distance cases move that one.
        gCameraStrat = nullptr;
        Strat* s = caster(0.5f);
        c.change(s);
        shadow_draw_strats();
        EXPECT_EQ(!queued().empty(), c.drawn);
        // Unlinking keeps this caster out of the draws of later cases.
        strat_unlink(s);
    }
}

// The expected half side is the level-floor half, 1.5/√2, times the size, times a factor. Height 0
// and a caster below the floor keep full size, one unit up halves it, and two units up leaves
// 1/4096. At y = 1 that is about 113.3 pixels.
TEST_F(Shadow, TheSquareShrinksWithHeightAboveTheFloor)
{
    const float level_half = 1.5f / std::sqrt(2.0f);  // times the size
    struct Case {
        float y;
        float factor;
    } cases[] = {{0.0f, 1.0f}, {-0.5f, 1.0f}, {1.0f, 0.5f}, {2.0f, 1.0f / 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        otable_clear();
        Strat* s = caster(0.5f, c.y);
        s->translation[1] = 0;
        shadow_draw_strats();
        auto q = queued();
        ASSERT_EQ(q.size(), 1u);
        // At full size, 0x1000 / 4096 = 1, so the half side is 1.5/√2 world units.
        float size = 0x1000 * c.factor / 4096.0f;  // 0x10000 >> 4
        EXPECT_NEAR(width(q[0].node), screen_width(level_half * size), 0.02f);
        strat_unlink(s);
    }
}

// Cell 1 is the 45-degree ramp, so both the camera and the caster move to x = 1.5 over it.
TEST_F(Shadow, ASlopeTiltsTheSquareAndAlphaFollowsOpacity)
{
    camera_above(1.5f);
    Strat* s = caster(1.5f);
    s->opacity = 2048;
    // With AlphaGouraud off, opacity is scaled against 128, so half opacity gives 64.
    gRenderFeatures.AlphaGouraud = 0;
    shadow_draw_strats();
    auto q = queued();
    ASSERT_EQ(q.size(), 1u);
    // Laid on the 45-degree ramp with corner 0 at 1.5 from the centre: seen
    // from above the square is narrower across the slope than along it.
    EXPECT_LT(width(q[0].node), screen_width(1.5f / std::sqrt(2.0f) * 1.0f));
    EXPECT_EQ(addr_ptr<TlVertex>(q[0].node->vertices)[0].diffuse >> 24, 64u) << "2048 x 128 >> 12";

    // At full opacity, the alpha is 255 with AlphaGouraud on and 128 with it off, which is 4096 ×
    // 128 >> 12. The low byte of the flags is the same in both cases.
    for (auto [full, alpha] : {std::pair{1, 255u}, {0, 128u}}) {
        otable_clear();
        s->opacity = 4096;
        gRenderFeatures.AlphaGouraud = static_cast<u8>(full);
        shadow_draw_strats();
        q = queued();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(addr_ptr<TlVertex>(q[0].node->vertices)[0].diffuse >> 24, alpha);
        EXPECT_EQ(q[0].node->flags & 0xFF, 0xDFu);
    }
}

// A shadowHeight of kUnit lies above the floor at 0, so the node goes to layer 1. With -4096, the
// zone height is used instead; gZoneHeight is set to -kUnit, so the floor is not below it and the
// node lands in layer 0.
TEST_F(Shadow, AFloorBelowTheShadowHeightGoesToLayerOne)
{
    Strat* s = caster(0.5f);
    s->shadowHeight = kUnit;
    shadow_draw_strats();
    auto q = queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].layer, 1u);
    otable_clear();
    s->shadowHeight = -4096;  // the zone height
    gZoneHeight = static_cast<u32>(-kUnit);
    shadow_draw_strats();
    q = queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].layer, 0u);
}

}  // namespace
