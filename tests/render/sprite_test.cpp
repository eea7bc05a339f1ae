/*
 * Tests the screen-space sprite calls on the shared overlay fixture. sprite_draw_quad,
 * sprite_draw_element, sprite_queue_translucent_rect and sprite_draw_flat_rect each queue nodes,
 * and front_nodes reads them back as flags, texture page and vertices. Positions are compared
 * through the fixture's px_x and px_y helpers rather than fixed pixel values. Each test first
 * opens a screen or a hardware device through the fixture.
 */
#include "tests/render/overlay_fixture.h"

#include <cmath>

TEST_F(OverlayTest, QuadStraddlingTheLeftEdgeIsCutWithItsUProportional)
{
    open_screen();
    // x -64 .. 64: half of it lies left of the clip, so u starts halfway.
    sprite_draw_quad(0, -64, 40, 128, 40, 0xFF808080u, 1, 0, 0);
    auto nodes = front_nodes();
    ASSERT_EQ(nodes.size(), 1u);
    const auto& v = nodes[0].v;
    ASSERT_EQ(v.size(), 4u);
    // The cut is at x 0, where u is 0.25. So the quad's full width of 128 spans u 0 to 0.5, and
    // the hidden half would have covered 0 to 0.25.
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[1].x, px_x(64));
    EXPECT_FLOAT_EQ(v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(v[1].u, 0.5f);
    // h counts half lines: 40 gives 20 lines.
    EXPECT_FLOAT_EQ(v[0].y, px_y(40));
    EXPECT_FLOAT_EQ(v[2].y, px_y(60));
    EXPECT_FLOAT_EQ(v[0].v, 0.0f);
    EXPECT_FLOAT_EQ(v[2].v, 1.0f);
    // PRIM_MONO is the only difference from the plain 0x7B flags in the later tests; it goes with
    // the seventh argument being 1 here.
    EXPECT_EQ(nodes[0].flags, 0x7Bu | PRIM_MONO);
    EXPECT_EQ(nodes[0].page, 0);
}

TEST_F(OverlayTest, QuadsOutsideTheClipOrWithNothingToDrawQueueNothing)
{
    open_screen();
    struct Case {
        u32 texture;
        i32 x, y, w, h;
    };
    // Each case is one reason to queue nothing. A quad that only touches the clip edge counts as
    // outside: -100 + 100 ends at 0. The all-ones and top-bit texture numbers and a zero width or
    // height are refused too.
    const Case cases[] = {
        {0, -100, 10, 100, 20},    // ends at the left edge
        {0, 512, 10, 10, 20},      // starts at the right edge
        {0, 10, 240, 10, 20},      // below
        {0xFFFFFFFFu, 10, 10, 10, 20},
        {0, 10, 10, 0, 20},
        {0, 10, 10, 10, 0},
        {3, 10, 10, 10, 20},       // past the bank
        {0x80000000u, 10, 10, 10, 20},
    };
    for (const Case& c : cases) {
        sprite_draw_quad(c.texture, c.x, c.y, c.w, c.h, 0xFF808080u, 0, 0, 0);
        // Nothing is cleared between cases, so a single stray node would make this and every later
        // check fail.
        EXPECT_TRUE(front_nodes().empty()) << c.texture << " at " << c.x << ", " << c.y;
    }
}

TEST_F(OverlayTest, GlowQueuesAnAdditiveCopyDrawnOverThePlainQuad)
{
    open_screen();
    sprite_draw_quad(2, 100, 100, 50, 50, 0xFF808080u, 0, 1, 0);
    auto nodes = front_nodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].flags, 0x7Bu);
    // The glow copy keeps the plain node's flags with 0x2000 added, the same corners and page 0.
    EXPECT_EQ(nodes[1].flags, 0x207Bu);
    EXPECT_EQ(nodes[0].v[2].x, nodes[1].v[2].x);
    EXPECT_EQ(nodes[1].page, 0);
}

TEST_F(OverlayTest, WhiteGrowsWithoutModulationAndKeepsItsBottomEdge)
{
    open_screen();
    gDeviceCaps[CAP_MODULATE] = 0;
    sprite_draw_quad(2, 100, 100, 50, 40, 0xFFFFFFFFu, 0, 0, 0);
    sprite_draw_quad(2, 100, 100, 50, 40, 0xFFEFFFFFu, 0, 0, 0);
    auto nodes = front_nodes();
    ASSERT_EQ(nodes.size(), 2u);
    // Queued last, drawn first: red below 0xF0, as given.
    EXPECT_FLOAT_EQ(nodes[0].v[0].x, px_x(100));
    EXPECT_FLOAT_EQ(nodes[0].v[2].y, px_y(120));
    // The white one, grown.
    EXPECT_FLOAT_EQ(nodes[1].v[0].x, px_x(98));
    EXPECT_FLOAT_EQ(nodes[1].v[1].x, px_x(152));
    EXPECT_FLOAT_EQ(nodes[1].v[0].y, px_y(98));
    EXPECT_FLOAT_EQ(nodes[1].v[2].y, px_y(120));
}

TEST_F(OverlayTest, FlatColourTextureDrawsUntexturedInTheQuadColour)
{
    open_screen();
    sprite_draw_quad(1, 0, 0, 512, 480, 0xFF00FF00u, 0, 0, 0);
    auto nodes = front_nodes();
    ASSERT_EQ(nodes.size(), 1u);
    // Page -1 means untextured. Drawing it gives the quad's green 0xFF00FF00 in 565 form, 0x07E0,
    // and drawing empties the queue.
    EXPECT_EQ(nodes[0].page, -1);
    render_draw_overlay_now();
    EXPECT_EQ(pixel(10, 10), 0x07E0);
    EXPECT_TRUE(front_nodes().empty());
}

TEST_F(OverlayTest, TranslucentRectIsHalfAlphaAndHalvedUnderHalfBlend)
{
    open_screen();
    for (u8 half : {0, 1}) {
        gRenderFeatures.HalfBlend = half;
        otable_clear();
        auto* node = static_cast<OrderingTableNode*>(sprite_queue_translucent_rect(0, 256, 120, 240, 200, 100, 50));
        ASSERT_NE(node, nullptr);
        auto nodes = front_nodes();
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0].flags, 0x506Du);
        EXPECT_EQ(nodes[0].page, -1);
        // Colour 200, 100, 50 gives 0xC8, 0x64, 0x32 under alpha 0x80. HalfBlend halves each
        // channel to 100, 50, 25, which is 0x64, 0x32, 0x19.
        EXPECT_EQ(nodes[0].v[0].diffuse, half ? 0x80643219u : 0x80C86432u);
        EXPECT_FLOAT_EQ(nodes[0].v[2].x, px_x(256));
        EXPECT_FLOAT_EQ(nodes[0].v[2].y, px_y(240));
    }
}

TEST_F(OverlayTest, ElementTintedBrightOnAnAdditiveDeviceGetsASecondPassDrawnFirst)
{
    open_hardware();
    gRenderFeatures.Additive = 1;
    sprite_draw_element(2, 100.0f, 40.0f, 32.0f, 16.0f, 255, true, 200, 200, 200);
    auto nodes = front_nodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].flags & 0xFFFu, 0x7Fu);
    EXPECT_EQ(nodes[1].flags & 0x2FFFu, 0x207Bu);
    EXPECT_EQ(nodes[0].v[0].diffuse, 0xFFC8C8C8u);
    // Corners snapped to whole pixels plus a half.
    EXPECT_FLOAT_EQ(nodes[0].v[0].x, std::floor(px_x(100)) + 0.5f);
    // The bottom edge is y 40 plus height 16, which is 56, snapped the same way as x.
    EXPECT_FLOAT_EQ(nodes[0].v[2].y, std::floor(px_y(56)) + 0.5f);
    otable_clear();
    // Up to 128 a tint doubles in one pass; a translucent one is weighted by
    // its alpha under HalfBlend.
    gRenderFeatures.HalfBlend = 1;
    sprite_draw_element(2, 100.0f, 40.0f, 32.0f, 16.0f, 128, true, 64, 128, 32);
    nodes = front_nodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].v[0].diffuse, 0x80407F20u);
    EXPECT_EQ(nodes[0].flags & PRIM_MONO, 0u);
}

TEST_F(OverlayTest, FlatRectTakesItsBucketAndHalfTransparency)
{
    open_screen();
    gRenderFeatures.Alpha = 1;
    sprite_draw_flat_rect(0, 240, 512, 64, 0, 0, 0, 1);
    EXPECT_TRUE(front_nodes().empty());
    // The last argument 1 puts the node in bucket 1, not the front list, so the head of bucket 1
    // is read directly. Its top y of 176 is 240 − 64.
    u32 a = gOrderingTable.heads[1];
    ASSERT_NE(a, 0u);
    const OrderingTableNode* n = addr_ptr<OrderingTableNode>(a);
    EXPECT_EQ(n->flags, 0x6Du);
    EXPECT_FLOAT_EQ(addr_ptr<TlVertex>(n->vertices)[0].y, px_y(176));
    // With 2 as the last argument, the node appears among the front nodes, with alpha 128.
    sprite_draw_flat_rect(10, 100, 20, 10, 200, 10, 10, 2);
    auto nodes = front_nodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].flags, 0x5069u);
    EXPECT_EQ(nodes[0].v[0].diffuse >> 24, 128u);
}
