// The sky: nothing without a model, drawn at its fixed depth with the depth
// test off, clipped faces staged on the far plane, batches within the
// vertex buffer, the untextured start, and the turn by gSkyYaw.
#include "core/mem_pools.h"
#include "render/sky.h"
#include "tests/fixtures/model_builder.h"
#include "tests/render/fx_fixture.h"

#include <cstring>
#include <numeric>

namespace {

// Tests sky_draw on a headless device. Each test builds a model in memory, places it in the level
// arena and passes its address to sky_draw through a MapRegion. It then checks the recorded device
// calls and the vertex lists that were drawn. SetUp zeroes gSkyYaw and TearDown restores it,
// because the sky's turn also reads that global. place depends on the level arena that SetUp
// creates.
constexpr float kSkyDepth = 0.99999988f;

class Sky : public FxScreen {
protected:
    void SetUp() override
    {
        FxScreen::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
        saved_yaw_ = gSkyYaw;
        gSkyYaw = 0;
    }
    void TearDown() override
    {
        gSkyYaw = saved_yaw_;
        mem_level_destroy();
        FxScreen::TearDown();
    }
    // The model fixed up in the level arena; its address.
    static u32 place(const ModelBuilder& m)
    {
        // model_block gives the unfixed bytes. They are copied into the arena and relocated there,
        // so the returned address points into level memory that lasts until TearDown.
        Bytes b = model_block({m}, false);
        u8* block = static_cast<u8*>(mem_level_alloc(static_cast<u32>(b.size())));
        std::memcpy(block, b.data.data(), b.size());
        u8* cursor = block;
        u32 first = 0;
        // The cursor walks the copied block up to its end, and first receives the relocated
        // model's address.
        EXPECT_TRUE(model_relocate_level_models(&cursor, block + b.size(), 1, &first));
        return first;
    }
    // One face ahead of the camera (world units before the scale of 2) and
    // one reaching far off to the left, which is clipped.
    static ModelBuilder two_faces(u16 first_flags = 0x0008)
    {
        ModelBuilder m;
        // Vertex 3, 40 units to the left, is what carries the second face past the screen edge.
        // The default 0x0008 on the first face is the flag that the untextured test removes.
        m.vertex(-1, -1, 4).vertex(1, -1, 4).vertex(0, 1, 4).vertex(-40, 0, 4);
        m.triangle(0, 1, 2, 0, first_flags).triangle(0, 2, 3, 0);
        return m;
    }
    void draw(u32 model, i32 yaw_offset = 0)
    {
        MapRegion region{};
        region.sky_model = model;
        // This region offset is compared with gSkyYaw = 5 << 12 in the yaw test.
        region.sky_yaw = static_cast<u32>(yaw_offset);
        region.sky_height = 512;  // cancels the lift of the placement
        Pose pose{};
        sky_draw(&region, &pose);
    }
    i32 saved_yaw_ = 0;
};

TEST_F(Sky, NoModelDrawsNothingAndChangesNoState)
{
    // Model address 0 means no sky, and no device text is recorded at all.
    draw(0);
    EXPECT_TRUE(d3d_texts().empty());
}

TEST_F(Sky, FacesSitAtTheFarEndWithTheDepthTestOff)
{
    draw(place(two_faces()));
    auto d = draws();
    // The whole model fits in one batch, so there is one draw, and its recorded text carries the
    // full vertex count.
    ASSERT_EQ(d.size(), 1u) << "one batch, one list";
    EXPECT_TRUE(recorded("draw 4 " + std::to_string(d[0].size())));
    ASSERT_GT(d[0].size(), 6u);
    // The first three vertices are the unclipped face, held at kSkyDepth with white diffuse. The
    // rest come from clipping the far-left face, and each of them must stay between 0.9999 and 1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d[0][i].z, kSkyDepth);
        EXPECT_EQ(d[0][i].diffuse, 0xFFFFFFFFu);
    }
    for (std::size_t i = 3; i < d[0].size(); ++i) {
        EXPECT_LT(d[0][i].z, 1.0f) << "on the far plane, never cut by it";
        EXPECT_GT(d[0][i].z, 0.9999f);
    }
    EXPECT_TRUE(recorded("rs 23 8")) << "z function always";
    EXPECT_TRUE(recorded("rs 7 0") && recorded("rs 14 0")) << "z off on a device that can switch it";
    EXPECT_TRUE(recorded("rs 11 1")) << "textured batches are mono";

    // A device that must keep the depth test on writes the sky's depth.
    render_reset_states();
    headless_d3d_clear_calls();
    gDeviceCaps[CAP_DEPTH_SWITCH] = 0;
    draw(place(two_faces()));
    EXPECT_TRUE(recorded("rs 23 8"));
    EXPECT_FALSE(recorded("rs 7 0") || recorded("rs 14 0"));
}

TEST_F(Sky, AFirstFaceWithoutABatchStartDrawsUntextured)
{
    draw(place(two_faces(0)));
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_FALSE(recorded("rs 11 1")) << "untextured batches are not mono";
    for (const HeadlessD3dCall& c : headless_d3d_calls())
        EXPECT_NE(c.text.rfind("tex 0", 0), 0u) << "no texture set";
}

// 1700 copies of one triangle make 5100 vertices, more than one vertex buffer holds. The batch is
// split into two draws, each within kVertexBufferSize, whose sizes add back up to 5100.
TEST_F(Sky, BatchesLargerThanTheVertexBufferAreDrawnInParts)
{
    ModelBuilder m;
    m.vertex(-1, -1, 4).vertex(1, -1, 4).vertex(0, 1, 4);
    for (int i = 0; i < 1700; ++i)
        m.triangle(0, 1, 2, 0, i == 0 ? 0x0008 : 0);
    draw(place(m));
    auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    std::size_t total = 0;
    for (const auto& v : d) {
        EXPECT_LE(v.size(), kVertexBufferSize);
        total += v.size();
    }
    EXPECT_EQ(total, 5100u);
}

// A region offset of 5 and gSkyYaw = 5 << 12 must put the first vertex at the same x, so the
// offset counts in steps 4096 times coarser than gSkyYaw. Yaw 0 then puts that vertex further
// left.
TEST_F(Sky, TheSkyYawTurnsLikeTheRegionOffset)
{
    u32 model = place(two_faces());
    draw(model, 5);
    auto by_offset = draws();
    headless_d3d_clear_calls();
    gSkyYaw = 5 << 12;
    draw(model);
    auto by_yaw = draws();
    ASSERT_EQ(by_offset.size(), 1u);
    ASSERT_EQ(by_yaw.size(), 1u);
    EXPECT_EQ(by_yaw[0][0].x, by_offset[0][0].x);
    headless_d3d_clear_calls();
    gSkyYaw = 0;
    draw(model);
    EXPECT_LT(draws()[0][0].x, by_yaw[0][0].x) << "the yaw turns the sky";
}

TEST_F(Sky, TheSoftwareDeviceDrawsItBehindADepthBufferItLeavesAlone)
{
    disp_free_drivers();
    open_software(true);
    screen_size(kScreenW, kScreenH);
    std::vector<u16> texels(256 * 256, 0xF800);  // 565 red
    page_.buffer = texels.data();
    textures_[0] = texture(0, 0.0f, 1.0f, 0.0f, 1.0f);
    // The depth buffer is cleared to 0, the nearest value. A red centre pixel whose depth stays 0
    // shows the sky drawn over it without writing depth.
    std::fill(gSoftDepthBuffer, gSoftDepthBuffer + kScreenW * kScreenH, u16{0});
    ASSERT_EQ(plat_surface_lock(gRenderTarget, true, &gFrameLock), PLAT_OK);
    draw(place(two_faces()));
    plat_surface_unlock(gRenderTarget);
    gFrameLock = PlatLock{};
    EXPECT_EQ(pixel(kScreenW / 2, kScreenH / 2), 0xF800) << "drawn over the nearest depth";
    EXPECT_EQ(depth(kScreenW / 2, kScreenH / 2), 0) << "and writes none";
}

}  // namespace
