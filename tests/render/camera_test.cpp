// The lens, the matrices of a build, the look-at's angles and yaw hold, and
// the box test's codes.
#include "render/camera.h"
#include "render/clip.h"
#include "world/world_services.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct CameraTest : ::testing::Test {
    void SetUp() override
    {
        saved_ = gCamera;
        gCamera = &camera_;
        strat_pool_reset();
    }
    void TearDown() override
    {
        gCamera = saved_;
        strat_pool_reset();
    }
    Camera camera_{0, 0, 0, 0, 0, 0, 0.05f, 100.0f, 60.0f, 0, 0};
    Camera* saved_ = nullptr;
};

TEST_F(CameraTest, NormalLensGivesItsFieldOfViewAndTangent)
{
    camera_set_lens(192);
    EXPECT_NEAR(camera_.fov, 1.63529f, 1e-5);
    float t = std::tan(camera_.fov * 5.0 / 11.0);
    EXPECT_NEAR(t, 0.91918f, 1e-5);
    EXPECT_NEAR(gProjScaleX, gAspectX / t, 1e-5);
    EXPECT_NEAR(gProjScaleY, 1.0f / (gAspectY * t), 1e-5);
    camera_set_lens(384);
    EXPECT_LT(camera_.fov, 1.0f) << "a longer lens narrows the view";
    camera_set_lens(0x10000 + 192);
    EXPECT_NEAR(camera_.fov, 1.63529f, 1e-5) << "the lens is a u16";
}

TEST_F(CameraTest, BuildMapsNearAndFarToClipDepth)
{
    camera_set_lens(192);
    camera_build(&camera_);
    EXPECT_EQ(gNearPlane, 0.05f);
    EXPECT_EQ(gFarPlane, 100.0f);
    // A point straight ahead (positive view z) at the near and far planes.
    for (float z : {0.05f, 100.0f}) {
        float p[4] = {0, 0, z, 1};
        float c[4];
        for (int j = 0; j < 4; ++j)
            c[j] = p[0] * gViewProj.m[0][j] + p[1] * gViewProj.m[1][j] + p[2] * gViewProj.m[2][j] + gViewProj.m[3][j];
        EXPECT_FLOAT_EQ(c[3], z);
        EXPECT_NEAR(c[2] / c[3], z < 1 ? 1.0f : -1.0f, 1e-4);
    }
    EXPECT_FLOAT_EQ(gViewScaled.m[0][0], gProjScaleX);
    EXPECT_FLOAT_EQ(gViewScaled.m[1][1], gProjScaleY);
}

struct LookCase {
    i32 aim[3];
    i32 yaw_before;
    i32 want_pitch, want_yaw;
};

TEST_F(CameraTest, LookAtAnglesAndTheStraightUpYawHold)
{
    const LookCase cases[] = {
        {{0, 0, 4096 * 4}, 0, 0, 0},                 // straight ahead along +z
        {{4096 * 4, 0, 0}, 0, 0, 1023},              // a quarter turn, truncated
        {{0, 4096 * 4, 4096 * 4}, 0, -511, 0},       // up 45 degrees
        {{0, 4096 * 30, 4096 * 30}, 0, -511, 0},     // beyond 32-bit squares
        {{383, 4096, 0}, 100, -964, 100},            // nearly straight up: old yaw held
        {{383, 4096, 0}, 1006, -964, 1006},          // a difference of 17 holds it
        {{383, 4096, 0}, 1007, -964, 1023},          // exactly 16 takes the new yaw
        {{INT32_MIN, 4096, 0}, 0, 0, -1023},         // 2^31 away: the distance saturates
        {{INT32_MIN, 0, INT32_MIN}, 0, 0, -1535},    // squares past a signed 64-bit sum
    };
    Strat strat{};
    gCameraStrat = &strat;
    for (const LookCase& c : cases) {
        Pose pose{};
        pose.angle[1] = c.yaw_before;
        pose.angle[2] = 77;
        camera_look_at(&pose, c.aim, 2048);
        EXPECT_EQ(pose.angle[0], c.want_pitch) << c.aim[0] << " " << c.aim[1] << " " << c.aim[2];
        EXPECT_EQ(pose.angle[1], c.want_yaw) << c.aim[0] << " " << c.aim[1] << " " << c.aim[2];
        EXPECT_EQ(pose.angle[2], 0);
        EXPECT_EQ(strat.pose.angle[0], c.want_pitch * 4096);
        EXPECT_EQ(strat.pose.angle[1], c.want_yaw * 4096);
        EXPECT_EQ(strat.pose.angle[2], 0);
        EXPECT_FLOAT_EQ(camera_.yaw, static_cast<float>((c.want_yaw ^ 0x800) * kAngleToRadians));
        EXPECT_FLOAT_EQ(camera_.roll, 0.0f) << "roll 2048 turned a half turn";
    }
    // The next test must not find this frame's strat.
    gCameraStrat = nullptr;
}

TEST_F(CameraTest, LookAtPlacesTheCamera)
{
    Pose pose{};
    pose.pos[0] = 4096;
    pose.pos[1] = 2 * 4096;
    pose.pos[2] = 3 * 4096;
    const i32 aim[3] = {4096, 2 * 4096, 10 * 4096};
    camera_look_at(&pose, aim, 2048);
    EXPECT_EQ(gCameraWorldPos[0], 1.0f);
    EXPECT_EQ(gCameraWorldPos[1], 2.0f);
    EXPECT_EQ(gCameraWorldPos[2], -3.0f);
    EXPECT_EQ(camera_.z, -3.0f);

    // The most negative z has no negation in 32 bits.
    pose.pos[2] = INT32_MIN;
    camera_look_at(&pose, aim, 2048);
    EXPECT_EQ(gCameraWorldPos[2], 524288.0f);
}

// An axis-aligned box as eight corners.
void box(float x0, float y0, float z0, float x1, float y1, float z1, float* out)
{
    for (int i = 0; i < 8; ++i) {
        out[i * 3] = (i & 1) ? x1 : x0;
        out[i * 3 + 1] = (i & 2) ? y1 : y0;
        out[i * 3 + 2] = (i & 4) ? z1 : z0;
    }
}

TEST_F(CameraTest, BoxTestCodes)
{
    // Clip space is the box space with w = 1.
    Mat4 id{};
    for (int i = 0; i < 3; ++i)
        id.m[i][i] = 1.0f;
    id.m[3][3] = 1.0f;
    struct Case {
        float b[6];
        bool visible;
        u32 codes;
    } cases[] = {
        {{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, true, 0},
        {{2, -0.5f, -0.5f, 3, 0.5f, 0.5f}, false, CLIP_X_HIGH},
        {{2, -3, -0.5f, 3, 3, 0.5f}, false, CLIP_X_HIGH | CLIP_Y_LOW | CLIP_Y_HIGH},
        {{-3, -3, -0.5f, 3, 0.5f, 0.5f}, true, CLIP_X_LOW | CLIP_X_HIGH | CLIP_Y_LOW},
        {{-0.5f, -0.5f, 1, 0.5f, 0.5f, 2}, false, 0x20},
    };
    for (const Case& c : cases) {
        float corners[24];
        box(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5], corners);
        u32 codes = 0xDEAD;
        EXPECT_EQ(clip_box_visible(corners, &id, &codes), c.visible) << c.b[0];
        EXPECT_EQ(codes, c.codes) << c.b[0];
    }
}

}  // namespace
