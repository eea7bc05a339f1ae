// Outcodes, the index-polygon clipper, the homogeneous clipper with its
// projection, the depth-cued far plane and the screen edges.
#include "display/disp_open.h"
#include "render/camera.h"
#include "render/clip.h"
#include "render/render_services.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test gets a 320 by 200 viewport at the origin and depth planes at 1 and 10. Metrics and
// features are restored afterwards, but the planes are not.
struct ClipTest : ::testing::Test {
    void SetUp() override
    {
        saved_metrics_ = gScreenMetrics;
        saved_features_ = gRenderFeatures;
        LogicalViewport& v = gScreenMetrics.viewport;
        v = {};
        v.left = 0;
        v.top = 0;
        v.width = 320;
        v.height = 200;
        // The right and bottom edges sit one float below 320 and 200, so vertices at clip ±1 must
        // project to at most these values.
        v.right = std::nextafter(320.0f, 0.0f);
        v.bottom = std::nextafter(200.0f, 0.0f);
        v.centre_x = 160.0f - 0x1p-23f;
        v.centre_y = 100.0f - 0x1p-23f;
        v.scale_x = 160.0f;
        // The negative y scale turns clip y up into screen y down: clip y = 1 gives 100 − 100 = 0,
        // the top row.
        v.scale_y = -100.0f;
        gNearPlane = 1.0f;
        gFarPlane = 10.0f;
    }
    void TearDown() override
    {
        gScreenMetrics = saved_metrics_;
        gRenderFeatures = saved_features_;
    }
    ScreenMetrics saved_metrics_{};
    RenderFeatures saved_features_{};
};

// The fourth field, rhw, holds clip w until projection divides by it.
TlVertex clip_vertex(float x, float y, float z, float w, u32 colour = 0xFF808080u)
{
    return TlVertex{x, y, z, w, colour, 0, 0.0f, 0.0f};
}

// A point on a plane counts as outside. The +z side, which is the near side because clip z / w is
// +1 there, takes 0x20, the bit view space gives its far plane. So (2, 2, 2, 1) gives 0x02 | 0x08
// | 0x20 = 0x2A.
TEST_F(ClipTest, OutcodesAreStrictInsideAndSwapNearAndFar)
{
    struct {
        float p[4];
        u32 clip;
    } clip_cases[] = {
        {{0, 0, 0, 1}, 0},      {{1, 0, 0, 1}, 0x02},  {{-1, 0, 0, 1}, 0x01}, {{0, 1, 0, 1}, 0x08},
        {{0, -1, 0, 1}, 0x04},  {{0, 0, 1, 1}, 0x20},  {{0, 0, -1, 1}, 0x10}, {{2, 2, 2, 1}, 0x2A},
    };
    for (const auto& c : clip_cases)
        EXPECT_EQ(clip_outcode(c.p), c.clip) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    struct {
        float p[3];
        u32 view;
    } view_cases[] = {
        {{0, 0, 5}, 0}, {{0, 0, 1}, 0x10}, {{0, 0, 10}, 0x20}, {{-6, 0, 5}, 0x01}, {{0, 6, 5}, 0x08},
        {{5, 0, 5}, 0}, // on the side plane is inside in view space
    };
    // In view space (5, 0, 5), which lies on x = z, is inside, while z = 1 and z = 10 on the depth
    // planes are outside.
    for (const auto& c : view_cases)
        EXPECT_EQ(clip_outcode_view(c.p), c.view) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    const float on[3] = {5, 0, 5};
    EXPECT_EQ(clip_plane_side(1, on), 0);
    EXPECT_EQ(clip_plane_side(0, on), 1);
    EXPECT_EQ(clip_plane_side(6, on), 0);
}

TEST_F(ClipTest, HomogeneousPlaneKeepsOnPlaneVerticesAndCutsExactly)
{
    TlVertex out[kClipPolyMax];
    // One vertex exactly on x = w: kept, with no cut beside it.
    const TlVertex on[3] = {clip_vertex(0, 0, 0, 1), clip_vertex(1, 0, 0, 1), clip_vertex(0, 0.5f, 0, 1)};
    // A vertex exactly on plane 1, x = w, passes through unchanged and adds no cut point.
    ASSERT_EQ(clip_tl_polygon_plane(1, on, 3, out), 3);
    EXPECT_EQ(out[1].x, 1.0f);

    // An edge across x = w: the cut lies exactly on the plane, colours in
    // 16.16 per byte, specular 0.
    TlVertex across[3] = {clip_vertex(0, 0, 0, 1, 0x00000000u), clip_vertex(2, 0, 0, 1, 0xFFFFFFFFu),
                          clip_vertex(0, 0.5f, 0, 1, 0x00000000u)};
    across[1].specular = 0x12345678u;
    // The cut falls at t = 0.5, where x = 1 = rhw. Each colour byte halfway from 0 to 0xFF
    // truncates to 0x7F, and the specular is not carried.
    i32 n = clip_tl_polygon_plane(1, across, 3, out);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(out[1].x, out[1].rhw);
    EXPECT_EQ(out[1].diffuse, 0x7F7F7F7Fu);
    EXPECT_EQ(out[1].specular, 0u);

    // Entirely outside one plane.
    const TlVertex outside[3] = {clip_vertex(2, 0, 0, 1), clip_vertex(3, 0, 0, 1), clip_vertex(2, 1, 0, 1)};
    EXPECT_EQ(clip_tl_polygon_plane(1, outside, 3, out), 0);
    TlVertex list[kClipListMax];
    EXPECT_EQ(clip_project_polygon(list, outside, 3, 0x02), 0);
}

TEST_F(ClipTest, ProjectionMapsTheFrustumOntoTheViewport)
{
    TlVertex list[kClipListMax];
    // clip z / w = +1 at the near plane, -1 at the far plane.
    const TlVertex tri[3] = {clip_vertex(-1, 1, 1, 1), clip_vertex(1, 1, -2, 2), clip_vertex(0, -1, 0, 1)};
    // Vertex 0 (z / w = +1, w = 1) gets depth 0 and rhw 1 at the top left. Vertex 1 (z / w = −1, w
    // = 2) gets the far depth and rhw 0.5.
    ASSERT_EQ(clip_project_polygon(list, tri, 3, 0), 3);
    EXPECT_EQ(list[0].z, 0.0f) << "near plane";
    EXPECT_EQ(list[1].z, 0.49999988f * 2) << "far plane";
    EXPECT_GE(list[0].x, 0.0f) << "the left edge stays on the screen";
    EXPECT_LT(list[0].x, 1e-3f);
    EXPECT_LT(list[0].y, 1e-3f);
    EXPECT_EQ(list[0].rhw, 1.0f);
    EXPECT_EQ(list[1].rhw, 0.5f);
    EXPECT_NEAR(list[2].x, 160.0f, 1e-3);
    EXPECT_LE(list[1].x, gScreenMetrics.viewport.right);
    EXPECT_LE(list[2].y, gScreenMetrics.viewport.bottom);

    // A quad through all four side planes: a convex cut, expanded to a list.
    const TlVertex quad[4] = {clip_vertex(-3, -3, 0, 1), clip_vertex(3, -3, 0, 1), clip_vertex(3, 3, 0, 1),
                              clip_vertex(-3, 3, 0, 1)};
    // Clipped by the four side bits, the ±3 square becomes the ±1 square, returned as two
    // triangles: 6 vertices.
    i32 n = clip_project_polygon(list, quad, 4, 0x0F);
    ASSERT_EQ(n, 6);
    for (i32 i = 0; i < n; ++i) {
        EXPECT_GE(list[i].x, 0.0f);
        EXPECT_LE(list[i].x, gScreenMetrics.viewport.right);
    }
    EXPECT_EQ(clip_project_polygon(list, quad, kClipInputMax + 1, 0x0F), 0) << "more than the clipper takes";
}

TEST_F(ClipTest, DepthCuedFarPlaneColours)
{
    TlVertex out[kClipPolyMax];
    // The edge from z = 0 to z = −3 meets z = −w at t = 1/3, where 0xFF bytes come out as 0x54.
    // The cases keep alpha only, colour only, nothing under HalfBlend, or all four bytes.
    const TlVertex tri[3] = {clip_vertex(0, 0, 0, 1, 0x00000000u), clip_vertex(0, 0, -3, 1, 0xFFFFFFFFu),
                             clip_vertex(0.5f, 0, 0, 1, 0x00000000u)};
    struct {
        u8 alpha, cue, half;
        u32 want;
    } cases[] = {
        {1, 0, 0, 0x54000000u},
        {0, 1, 0, 0x00545454u},
        {0, 1, 1, 0},
        {0, 0, 0, 0x54545454u},
    };
    for (const auto& c : cases) {
        gRenderFeatures.DepthCueAlpha = c.alpha;
        gRenderFeatures.DepthCue = c.cue;
        gRenderFeatures.DepthCueLit = c.cue;
        gRenderFeatures.HalfBlend = c.half;
        ASSERT_EQ(clip_tl_polygon_plane_depthcue(4, tri, 3, out), 4);
        EXPECT_EQ(out[1].diffuse, c.want) << int(c.alpha) << int(c.cue) << int(c.half);
        EXPECT_EQ(out[1].z, -out[1].rhw);
    }
}

// Index-polygon clipper over four parallel arrays.
struct Arrays {
    float pos[16][3]{};
    float colour[16][4]{};
    float u[16]{}, v[16]{};
    ClipArrays arrays(i32 count, i32 capacity) { return ClipArrays{pos, colour, u, v, count, capacity}; }
};

TEST_F(ClipTest, IndexClipperOutputsOnPlaneVerticesTwiceAndChecksRoom)
{
    Arrays a;
    const float pts[4][3] = {{0, 0, 5}, {0, 0, 1}, {1, 0, 5}, {0, 0, 0.5f}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            a.pos[i][k] = pts[i][k];
    ClipArrays arr = a.arrays(4, 16);
    // Vertex 1 lies on the near plane between two inside vertices.
    ClipIndexPoly in{3, {0, 1, 2}}, out{};
    // Plane 4 is the near plane z = 1. Vertex 1 lies on it and fills output slots 2 and 3, and no
    // vertex is appended.
    ASSERT_TRUE(clip_polygon_plane(4, &arr, &in, &out));
    ASSERT_EQ(out.count, 4);
    EXPECT_EQ(out.index[3], 1);
    EXPECT_EQ(out.index[2], 1);
    EXPECT_EQ(arr.count, 4) << "no new vertex";

    // An edge across the near plane appends its split point, colours and
    // texture coordinates interpolated.
    a.colour[3][0] = 1.0f;
    a.u[3] = 1.0f;
    ClipIndexPoly cut{3, {0, 3, 2}};
    ASSERT_TRUE(clip_polygon(&arr, &cut, 0x10));
    EXPECT_EQ(arr.count, 6);
    EXPECT_NEAR(a.pos[4][2], 1.0f, 1e-6);
    EXPECT_NEAR(a.u[4], 4.0f / 4.5f, 1e-6);

    // No room for a split point: the polygon is dropped, not written past.
    ClipArrays full = a.arrays(4, 4);
    ClipIndexPoly dropped{3, {0, 3, 2}};
    EXPECT_FALSE(clip_polygon(&full, &dropped, 0x10));
    EXPECT_EQ(full.count, 4);

    // Wholly beyond the far plane.
    const float far[3][3] = {{0, 0, 11}, {1, 0, 12}, {0, 1, 11}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            a.pos[i][k] = far[i][k];
    ClipArrays arr2 = a.arrays(3, 16);
    ClipIndexPoly gone{3, {0, 1, 2}};
    EXPECT_FALSE(clip_polygon(&arr2, &gone, 0x20));
}

TEST_F(ClipTest, ScreenEdgesCutProjectedPolygons)
{
    TlVertex list[kClipListMax];
    // Half off the left edge.
    const TlVertex quad[4] = {clip_vertex(-100, 10, 0.5f, 1), clip_vertex(100, 10, 0.5f, 1),
                              clip_vertex(100, 50, 0.5f, 1), clip_vertex(-100, 50, 0.5f, 1)};
    // The quad cut at x = 0 stays four-sided and comes back as a six-vertex list.
    i32 n = clip_screen_polygon(list, quad, 4, 0x0F);
    ASSERT_EQ(n, 6);
    for (i32 i = 0; i < n; ++i)
        EXPECT_GE(list[i].x, 0.0f);
    const TlVertex off[3] = {clip_vertex(-30, 10, 0, 1), clip_vertex(-10, 10, 0, 1), clip_vertex(-20, 40, 0, 1)};
    // Only the edges in the mask are tested: 0x01 drops the triangle left of the screen, while
    // 0x02 passes it whole.
    EXPECT_EQ(clip_screen_polygon(list, off, 3, 0x01), 0);
    EXPECT_EQ(clip_screen_polygon(list, off, 3, 0x02), 3) << "only the edges asked for";
}

}  // namespace
