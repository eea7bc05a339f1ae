// The arrows and the slider: screen-space triangles on the nearest bucket
// of the ordering table, at 640 x 480.
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "display/disp_open.h"
#include "game/menu.h"
#include "raster/tl_vertex.h"
#include "render/otable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A queued vertex's screen position and colour. The defaulted == lets whole triangle lists be
// compared at once.
struct Corner {
    float x;
    float y;
    u32 colour;
    bool operator==(const Corner&) const = default;
};
using Triangle = std::vector<Corner>;

// Each test gets a fresh address space and frame pool and an empty ordering table, at 640 × 480.
// The screen metrics are restored afterwards.
struct MenuWidgets : ::testing::Test {
    ScreenMetrics saved = gScreenMetrics;

    void SetUp() override
    {
        ASSERT_TRUE(addr_space_init());
        ASSERT_NE(mem_frame_create(), nullptr);
        otable_clear();
        gScreenMetrics.width = 640;
        gScreenMetrics.height = 480;
    }
    void TearDown() override
    {
        otable_clear();
        mem_frame_destroy();
        gScreenMetrics = saved;
    }

    // Layer 0, bucket 0, most recent first; every node checked for its
    // flags.
    static std::vector<Triangle> queued(u32 flags)
    {
        std::vector<Triangle> out;
        // The nodes form a list linked by address, and a next of 0 ends it.
        for (u32 a = gOrderingTable.heads[0]; a;) {
            const auto* node = addr_ptr<OrderingTableNode>(a);
            EXPECT_EQ(node->flags, flags);
            EXPECT_EQ(node->vertex_count, 3);
            const auto* v = addr_ptr<TlVertex>(node->vertices);
            Triangle t;
            for (i32 i = 0; i < 3; i++) {
                // rhw is 1 on every vertex, so these are screen-space vertices with no depth
                // scaling.
                EXPECT_EQ(v[i].rhw, 1.0f);
                t.push_back({v[i].x, v[i].y, v[i].diffuse});
            }
            out.push_back(t);
            a = node->next;
        }
        return out;
    }
};

TEST_F(MenuWidgets, ArrowsStandEitherSideOfTheRowTenPixelsDeep)
{
    menu_draw_arrows(100, 0xC0C0C0, 176, 256);
    constexpr u32 c = 0xC0C0C0;
    // Inner edges at trunc(320 - 178 x 1.25) = 97 and trunc(182 x 1.25 + 320) = 547; y trunc(96 x 2).
    std::vector<Triangle> want = {
        {{557, 192, c}, {547, 202, c}, {547, 182, c}},
        {{87, 192, c}, {97, 182, c}, {97, 202, c}},
    };
    EXPECT_EQ(queued(0x69), want);
}

TEST_F(MenuWidgets, SliderIsARampWithAKnobFromItsLeftEndToItsRightEnd)
{
    struct Case {
        float value;
        float knob;
    };
    // 250 pixels long ending at trunc(432 x 1.25) = 540; 30 high from trunc(75 x 2).
    for (const Case& c : {Case{0.0f, 290}, Case{128.0f, 540}, Case{64.0f, 415}}) {
        SCOPED_TRACE(c.value);
        // The table is cleared for each case so that only this slider's two triangles are walked.
        otable_clear();
        menu_draw_slider(85, 432, 0, c.value, 0.0f, 128.0f);
        std::vector<Triangle> want = {
            {{290, 180, 0xB48C00}, {540, 150, 0xFFD74A}, {540, 180, 0xFFD74A}},
            {{c.knob - 3, 150, 0x303080}, {c.knob + 3, 150, 0x303080}, {c.knob, 180, 0x303080}},
        };
        EXPECT_EQ(queued(0x61), want);
    }
}

TEST_F(MenuWidgets, AnExhaustedFramePoolQueuesNothing)
{
    // The pool is drained with 256-byte blocks and then 4-byte ones, so no small remainder is left
    // for the widgets' vertices.
    while (mem_frame_alloc(256))
        ;
    while (mem_frame_alloc(4))
        ;
    menu_draw_arrows(100, 0xFFFFFF, 10, 256);
    menu_draw_slider(85, 432, 0, 1.0f, 0.0f, 2.0f);
    EXPECT_EQ(gOrderingTable.heads[0], 0u);
}

}  // namespace
