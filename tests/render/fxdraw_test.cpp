// The particle pass and the trails: dot and quad sizes, edge clipping,
// removal above the view, the boost pass, queue or draw, and the skips of
// degenerate streaks and textures past the bank; trail fading and quads.
#include "core/frame_clock.h"
#include "tests/render/fx_fixture.h"

#include <algorithm>
#include <cmath>

namespace {

// The low two bits pick the kind used here: 1 faces the camera, 3 is also kept above the view, and
// 0 and 2 are the matrix kinds of the last particle test.
constexpr u16 KIND_FACING = 0x0001, KIND_KEPT = 0x0003, DOT = 0x0004, TRANSLUCENT = 0x0008, COLOURED = 0x0010,
              SIZE_BY_LIFE = 0x0080, STREAK = 0x0800;

class FxDraw : public FxScreen {};

struct Span {
    float left, right, top, bottom;
};
// This is the screen bounding box of one draw; the ±1e9 starting values give way to the first
// vertex.
Span span(const std::vector<TlVertex>& v)
{
    Span s{1e9f, -1e9f, 1e9f, -1e9f};
    for (const TlVertex& t : v) {
        s.left = std::min(s.left, t.x);
        s.right = std::max(s.right, t.x);
        s.top = std::min(s.top, t.y);
        s.bottom = std::max(s.bottom, t.y);
    }
    return s;
}

// Both dots, at depths 2 and 15 with the same size, come out exactly two pixels wide and high, so
// neither size nor distance scales a dot.
TEST_F(FxDraw, DotsAreTwoByTwoPixelsAtAnyDistance)
{
    screen_size(640, 480);
    std::vector<Particle> ps = {particle(0, 0, 2, DOT, 8192), particle(0.5f, 0.5f, 15, DOT, 8192)};
    link(ps);
    fxdraw_particles();
    auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    for (const auto& v : d) {
        ASSERT_EQ(v.size(), 4u);
        Span s = span(v);
        EXPECT_FLOAT_EQ(s.right - s.left, 2.0f);
        EXPECT_FLOAT_EQ(s.bottom - s.top, 2.0f);
    }
}

// The rows fit half width = 640 × size ÷ depth: 640 × 1 / 4 = 160. Size −1024 at life 8 becomes
// (32 − 8) × 1024 = 6.0, and 640 × 6 / 16 = 240. With 0x0080 it becomes 8 × 1024 = 2.0, giving 80.
TEST_F(FxDraw, CameraFacingQuadsSizeByDepthAndAge)
{
    screen_size(640, 480);
    struct Case {
        const char* what;
        float depth;
        i32 size;
        u16 flags;
        u16 life;
        float half_width;
    } cases[] = {
        {"size 1.0 at depth 4", 4, 4096, 0, 20, 160},
        {"negative size grows as life runs down", 16, -1024, 0, 8, 240},  // (32 - 8) x 1024
        {"with 0x0080 it shrinks with life", 16, -1024, SIZE_BY_LIFE, 8, 80},  // 8 x 1024
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless_d3d_clear_calls();
        std::vector<Particle> ps = {particle(0, 0, c.depth, KIND_FACING | c.flags, c.size)};
        ps[0].life = c.life;
        link(ps);
        fxdraw_particles();
        auto d = draws();
        ASSERT_EQ(d.size(), 1u);
        Span s = span(d[0]);
        EXPECT_FLOAT_EQ((s.right - s.left) / 2, c.half_width);
        EXPECT_FLOAT_EQ((s.left + s.right) / 2, 320.0f);
    }
}

TEST_F(FxDraw, AQuadHalfOffTheLeftEdgeIsCutWithItsTexture)
{
    screen_size(640, 480);
    // Centre on the left edge, half width 160: half of it is cut.
    std::vector<Particle> ps = {particle(-4, 0, 4, KIND_FACING, 4096)};
    link(ps);
    fxdraw_particles();
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].size(), 4u);
    // The left vertices are moved to x = 0 and their u is interpolated with them. That puts u
    // halfway across the texture's 0.25 to 0.75 range, so 0.5, while the right edge keeps 0.75.
    EXPECT_FLOAT_EQ(d[0][0].x, 0.0f);
    EXPECT_FLOAT_EQ(d[0][1].x, 160.0f);
    EXPECT_FLOAT_EQ(d[0][0].u, 0.5f) << "uL moved by half of 0.25 .. 0.75";
    EXPECT_FLOAT_EQ(d[0][1].u, 0.75f);
}

TEST_F(FxDraw, ParticlesWhollyAboveTheViewAreRemovedUnlessKept)
{
    screen_size(640, 480);
    // The first two particles sit 10 units up at depth 4, wholly above the view. Kind 1 has its
    // life zeroed so the next update frees it, kind 3 keeps its life, and neither is drawn.
    std::vector<Particle> ps = {particle(0, 10, 4, KIND_FACING, 4096), particle(0, 10, 4, KIND_KEPT, 4096),
                                particle(0, 0, 4, KIND_FACING, 4096)};
    link(ps);
    fxdraw_particles();
    EXPECT_EQ(ps[0].life, 0) << "released at the next update";
    EXPECT_EQ(ps[1].life, 20) << "kind 3 lives on";
    EXPECT_EQ(ps[2].life, 20);
    EXPECT_EQ(draws().size(), 1u);
}

TEST_F(FxDraw, ABrightColourDrawsASecondAdditivePassOfTheSameVertices)
{
    gRenderFeatures.Additive = 1;
    std::vector<Particle> ps = {particle(0, 0, 4, KIND_FACING | COLOURED, 4096)};
    ps[0].colour = 0xC8C8C8;  // 200, 200, 200
    link(ps);
    fxdraw_particles();
    auto d = draws();
    // A colour of 200 per channel triggers the boost: the same vertices drawn a second time,
    // additively.
    ASSERT_EQ(d.size(), 2u);
    ASSERT_EQ(d[0].size(), d[1].size());
    for (std::size_t i = 0; i < d[0].size(); ++i) {
        // The device has no z bias, so each draw pulls its depth: the
        // second draw starts again from the built vertices.
        EXPECT_EQ(d[0][i].z, d[1][i].z);
        EXPECT_EQ(d[0][i].diffuse, d[1][i].diffuse);
    }
    const auto texts = d3d_texts();
    auto second = std::find(texts.rbegin(), texts.rend(), "draw 6 4");
    // Searching from the end, blend_on lying past second means render state 27, alpha blending in
    // Direct3D's numbering, was set before the last "draw 6 4". States 19 and 20 are the source
    // and destination blend, with 2 meaning one.
    auto blend_on = std::find(texts.rbegin(), texts.rend(), "rs 27 1");
    EXPECT_TRUE(blend_on != texts.rend() && blend_on > second) << "blending turned on before the second draw";
    EXPECT_TRUE(recorded("rs 19 2") && recorded("rs 20 2")) << "one plus one";
}

TEST_F(FxDraw, TranslucentPrimitivesQueueOnlyWithADepthBuffer)
{
    gBlendRows[2] = BlendRow{1, 1, 1, 1};
    gRenderFeatures.Additive = 1;
    std::vector<Particle> ps = {particle(0, 0, 4, DOT | TRANSLUCENT, 8192), particle(1, 0, 4, DOT, 8192)};
    ps[0].colour = 0xC8C8C8;
    link(ps);

    // Without a z-buffer nothing is queued, and draws follow the list: the translucent dot's main
    // and boost passes, then the opaque dot.
    fxdraw_particles();
    EXPECT_TRUE(queued().empty());
    auto d = draws();
    ASSERT_EQ(d.size(), 3u) << "the boosted dot twice, then the opaque one";
    EXPECT_LT(d[0][0].x, d[2][0].x) << "in list order";

    headless_d3d_clear_calls();
    // With a z-buffer only the opaque dot draws at once. The translucent dot's two passes go to
    // the ordering table: the main pass with selector 1 and no depth write, the boost with
    // selector 3, both untextured with page −1.
    gDeviceCaps[CAP_ZBUFFER] = 1;
    fxdraw_particles();
    EXPECT_EQ(draws().size(), 1u) << "the opaque dot is drawn at once";
    auto nodes = queued();
    ASSERT_EQ(nodes.size(), 2u);
    // The flush draws the newest first: the main node, then the boost.
    EXPECT_EQ(nodes[0]->flags & (PRIM_BLEND_MASK | PRIM_NO_ZWRITE), 1u << PRIM_BLEND_SHIFT | PRIM_NO_ZWRITE);
    EXPECT_EQ(nodes[1]->flags & PRIM_BLEND_MASK, 3u << PRIM_BLEND_SHIFT);
    EXPECT_EQ(nodes[0]->vertex_count, 4);
    EXPECT_EQ(nodes[0]->page, -1);
}

TEST_F(FxDraw, StreaksWithoutLengthAndTexturesPastTheBankAreSkipped)
{
    screen_size(640, 480);
    // Only the sideways streak draws. A streak with no velocity, or one moving straight along the
    // view axis, projects both ends onto one point. Frame 100, and frame 0 offset to index 2, both
    // lie past the two-texture bank.
    std::vector<Particle> ps = {particle(0, 0, 4, STREAK, 0), particle(0, 0, 4, STREAK, 0),
                                particle(1, 0, 4, STREAK, 0), particle(0, 0, 4, KIND_FACING, 4096),
                                particle(0, 0, 4, KIND_FACING | TRANSLUCENT, 4096)};
    ps[1].vz = -4096;  // along the view axis: both ends on the centre
    ps[2].vx = 2048;
    ps[3].frame = 100;  // a texture index, past the two of the bank
    ps[4].frame = 0;
    ps[4].frameOffset = 32;  // frame 0's texture + 2
    link(ps);
    fxdraw_particles();
    auto d = draws();
    ASSERT_EQ(d.size(), 1u) << "only the moving streak";
    ASSERT_EQ(d[0].size(), 4u);
    for (const TlVertex& v : d[0])
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    Span s = span(d[0]);
    // A level streak is one unit high on a 240-line virtual screen, so 480 / 240 = 2 pixels here.
    EXPECT_NEAR(s.bottom - s.top, 480.0f / 240.0f, 1e-3f) << "one virtual-screen unit across a level streak";
}

TEST_F(FxDraw, MatrixKindsDrawInViewAndCutAtTheNearPlane)
{
    // Kinds 0 and 2 and the facing kind with 0x2000 draw as plain quads at depth 4. The kind-2
    // quad at depth 0.5 crosses the near plane at 0.1 and is cut into more vertices.
    std::vector<Particle> ps = {particle(0, -1, 4, 0x0000, 4096), particle(0, 0, 4, 0x0002, 4096),
                                particle(0, 0, 4, KIND_FACING | 0x2000, 4096), particle(0, 0, 0.5f, 0x0002, 4096)};
    link(ps);
    fxdraw_particles();
    auto d = draws();
    ASSERT_EQ(d.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(d[i].size(), 4u) << i;
    EXPECT_GT(d[3].size(), 4u) << "the upright quad through the near plane is clipped";
    for (const auto& v : d)
        for (const TlVertex& t : v)
            EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && t.z >= 0.0f) << t.x << " " << t.y;
}

class Trails : public FxScreen {
protected:
    // Each call fades by one tick, and the trails are cleared before and after every test.
    void SetUp() override
    {
        FxScreen::SetUp();
        saved_ticks_ = gFrameTicks;
        gFrameTicks = 1;
        trail_clear_all();
        ASSERT_NE(gTrails, nullptr);
    }
    void TearDown() override
    {
        trail_clear_all();
        gFrameTicks = saved_ticks_;
        FxScreen::TearDown();
    }
    // Vertical pairs across the view at depth 4, white.
    static void fill(Trail& t, u32 points)
    {
        // Even points sit at y = −0.5 and odd ones at 0.5, each pair 0.1 further right from x =
        // −1, all white at depth 4. Owner 1 marks the trail as in use.
        t = Trail{};
        t.owner = 1;
        t.count = points;
        for (u32 i = 0; i < points; ++i) {
            t.points[i][0] = -1.0f + 0.1f * static_cast<float>(i / 2);
            t.points[i][1] = i % 2 ? 0.5f : -0.5f;
            t.points[i][2] = 4.0f;
            t.colours[i] = 0xFFFFFF;
        }
    }
    i32 saved_ticks_ = 0;
};

TEST_F(Trails, QuadsJoinPairsAfterTheOldest)
{
    // Quads come out as points / 2 − 2: two pairs give none, three give one and ten give eight, so
    // the oldest pair is never joined.
    for (auto [points, quads] : {std::pair{4u, 0u}, {6u, 1u}, {20u, 8u}}) {
        SCOPED_TRACE(points);
        headless_d3d_clear_calls();
        fill(gTrails[1], points);
        fxdraw_trails();
        EXPECT_EQ(draws().size(), quads);
    }
    gTrails[1].owner = 0;
    headless_d3d_clear_calls();
    fxdraw_trails();
    EXPECT_TRUE(draws().empty()) << "a released trail is not drawn";
}

TEST_F(Trails, ColoursFadeFortyATick)
{
    fill(gTrails[0], 6);
    std::vector<u32> seen;
    for (int frame = 0; frame < 8; ++frame) {
        fxdraw_trails();
        seen.push_back(gTrails[0].colours[0] & 0xFF);
    }
    // Each call takes 40 from every channel and stops at 0: 255, 215 and so on down to 15, then 0
    // rather than a wrap.
    EXPECT_EQ(seen, (std::vector<u32>{215, 175, 135, 95, 55, 15, 0, 0}));
    auto d = draws();
    ASSERT_FALSE(d.empty());
    // The first draw already uses the colour after one fade, 215 = 0xD7, with full alpha.
    EXPECT_EQ(d[0][0].diffuse, 0xFFD7D7D7u) << "drawn opaque in the faded colour";

    fill(gTrails[0], 6);
    gTrails[0].colours[2] = 0x50A0FF;
    // Two ticks make a step of 80: 0xFF goes to 0xAF, 0xA0 to 0x50, and 0x50, equal to the step,
    // to 0.
    gFrameTicks = 2;
    fxdraw_trails();
    EXPECT_EQ(gTrails[0].colours[0], 0xAFAFAFu);
    EXPECT_EQ(gTrails[0].colours[2], 0x0050AFu) << "a channel at the step goes to 0";
}

// A quad is queued with a depth buffer when blend row 2 blends or the
// SortColourKey option is on; otherwise it is drawn at once.
TEST_F(Trails, QuadsQueueWithADepthBufferWhenRowTwoBlendsOrKeysSort)
{
    struct Case {
        u8 zbuffer;
        u32 blend;
        u8 sortKey;
        bool queued;
    } cases[] = {
        {0, 0, 0, false}, {0, 1, 0, false}, {0, 0, 1, false}, {0, 2, 1, false},
        {1, 0, 0, false}, {1, 1, 0, true},  {1, 0, 1, true},  {1, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.zbuffer) << " " << c.blend << " " << int(c.sortKey));
        headless_d3d_clear_calls();
        otable_clear();
        gDeviceCaps[CAP_ZBUFFER] = c.zbuffer;
        gBlendRows[2].blend = c.blend;
        gRenderOptions.SortColourKey = c.sortKey;
        fill(gTrails[0], 6);
        fxdraw_trails();
        auto nodes = queued();
        EXPECT_EQ(nodes.size(), c.queued ? 1u : 0u);
        EXPECT_EQ(draws().size(), c.queued ? 0u : 1u);
        if (c.queued && !nodes.empty()) {
            EXPECT_EQ(nodes[0]->flags & PRIM_BLEND_MASK, c.blend << PRIM_BLEND_SHIFT) << "row 2's selector";
        }
    }
}

// Queued or drawn at once, a quad's vertices come from the frame pool: with
// the pool used up, or a word short of what the quad needs, it is skipped.
TEST_F(Trails, AQuadThePoolCannotHoldIsSkippedQueuedOrDrawnAtOnce)
{
    constexpr u32 kQuad = 6 * sizeof(TlVertex);  // the projected quad: two triangles
    gBlendRows[2].blend = 1;
    for (u8 zbuffer : {0, 1}) {
        gDeviceCaps[CAP_ZBUFFER] = zbuffer;
        u32 needed = zbuffer ? static_cast<u32>(sizeof(OrderingTableNode)) + kQuad : kQuad;
        for (auto [left, drawn] : {std::pair{0u, false}, {needed - 4, false}, {needed, true}}) {
            SCOPED_TRACE(testing::Message() << (zbuffer ? "queued" : "drawn at once") << ", " << left << " bytes left");
            headless_d3d_clear_calls();
            otable_clear();
            // The arena is reset, then filled until only left bytes remain: none, four short of
            // the need, or exactly the need. With a z-buffer the need also covers one
            // ordering-table node, and only the exact fit is drawn or queued.
            mem_frame_reset();
            ASSERT_NE(mem_frame_alloc(static_cast<u32>(gFrameArena.bytes_left) - left), nullptr);
            fill(gTrails[0], 6);
            fxdraw_trails();
            EXPECT_EQ(draws().size() + queued().size(), drawn ? 1u : 0u);
        }
    }
}

}  // namespace
