// Listener geometry, falloff, panning, the ramp, the fade and the
// environment.
#include "render/render_services.h"
#include "tests/audio/snd_fixture.h"

#include <cmath>

namespace {
using SndListener = SndFixture;
constexpr i32 U = 4096; // one world unit in 20.12

// A bearing covers a full turn in 0 to 4095, with 1024 to the right. The height offset counts
// double, so the diagonal case gives sqrt(1 + 4 + 1) x 4,096,000 ≈ 10,033,109. For a point on the
// right with the listener turned right, 4095 is one step short of straight ahead.
TEST_F(SndListener, DistanceAndBearing)
{
    const struct { i32 x, y, z, yaw; u32 distance; u16 bearing; } cases[] = {
        {0, 0, U, 0, 4096, 0},                 // straight ahead
        {U, 0, 0, 0, 4096, 1023},              // right (the constant is a float)
        {0, 0, -U, 0, 4096, 2047},             // behind
        {-U, 0, 0, 0, 4096, 3073},             // left
        {U, 0, 0, 1024, 4096, 4095},              // right, listener turned right
        {0, U, 0, 0, 8192, 0},                 // one unit up weighs two
        {0, 0, 2 * U, 0, 8192, 0},
        {64, 0, 0, 0, 64, 1023},               // s = 1: a real division
        {0, 1000 * U, 0, 0, 8192000, 0},       // far points no longer overflow
        {2000 * U, 0, 0, 0, 8192000, 1023},
        {1000 * U, 1000 * U, 1000 * U, 0, 10033109, 511},
    };
    for (auto c : cases) {
        gCameraPose.angle[1] = c.yaw;
        i32 p[3] = {c.x, c.y, c.z};
        u16 bearing = 0xFFFF;
        EXPECT_EQ(snd_listener_bearing(p, &bearing), c.distance) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(bearing, c.bearing) << c.x << " " << c.y << " " << c.z;
        // A null bearing pointer is allowed and gives the same distance.
        EXPECT_EQ(snd_listener_bearing(p, nullptr), c.distance);
    }
    // The listener moves: offsets are taken from its position.
    gCameraPose.angle[1] = 0;
    gCameraPose.pos[0] = 5 * U;
    i32 p[3] = {5 * U, 0, 3 * U};
    EXPECT_EQ(snd_listener_bearing(p, nullptr), 3u * 4096);
    // The horizontal measure is twice the distance and ignores height.
    i32 q[3] = {8 * U, 50 * U, 4 * U};
    // The offsets from the listener at 5 * U are 3 and 4 units, giving 5 units; doubled, that is 2
    // x 5 x 4096. The 50 units of height add nothing.
    EXPECT_EQ(snd_listener_distance_xz(q), 2u * 5 * 4096);
    i32 far[3] = {5 * U + 3000 * U, 0, 0};
    EXPECT_EQ(snd_listener_distance_xz(far), 2u * 3000 * 4096);
}

// Volume falls linearly from full at minDistance to 0 at maxDistance, then scales by masterLevel /
// 4096. At 6 * U it is halfway, giving 500, and at level 1024 that becomes 125.
TEST_F(SndListener, LinearFalloffBetweenTheDistances)
{
    SoundChannel c{};
    c.minDistance = 2 * 4096;
    c.maxDistance = 10 * 4096;
    const struct { i32 z; i32 level; i32 volume; } cases[] = {
        {1 * U, 4096, 1000}, {2 * U, 4096, 1000}, {6 * U, 4096, 500}, {10 * U, 4096, 0},
        {12 * U, 4096, 0},   {1 * U, 2048, 500},  {6 * U, 1024, 125},
    };
    for (auto k : cases) {
        manager.masterLevel = k.level;
        c.position[2] = k.z;
        i32 v = 1000;
        snd_distance_falloff(&c, &v);
        EXPECT_EQ(v, k.volume) << k.z << " " << k.level;
        EXPECT_EQ(c.lastDistance, u32(k.z));
    }
    // No owner: master level only, centred.
    c.flags = SND_CH_NO_OWNER;
    c.bearing = 77;
    // At 12 units, beyond maxDistance, a channel with no owner still keeps the full master-level
    // volume, and its bearing is reset to 0.
    c.position[2] = 12 * U;
    manager.masterLevel = 4096;
    i32 v = 1000;
    snd_distance_falloff(&c, &v);
    EXPECT_EQ(v, 1000);
    EXPECT_EQ(c.bearing, 0u);
    // A big range: the product no longer overflows.
    c.flags = 0;
    c.minDistance = 0;
    c.maxDistance = 0x7FFFFFFF;
    c.position[2] = 100 * U;
    v = 16256;
    snd_distance_falloff(&c, &v);
    // 16256 x (1 − 409,600 / 2,147,483,647) is about 16,252.9, truncated to 16252.
    EXPECT_EQ(v, 16252);
    // An owner lends its position.
    Strat owner{};
    owner.pose.pos[0] = U;
    // The owner at one unit to the right gives the channel its position and a bearing of 1023.
    // With minDistance 0 and maxDistance 10 units the volume becomes 1000 x 9 / 10 = 900.
    c.owner = &owner;
    c.maxDistance = 10 * 4096;
    v = 1000;
    snd_distance_falloff(&c, &v);
    EXPECT_EQ(c.position[0], U);
    EXPECT_EQ(c.bearing, 1023u);
    EXPECT_EQ(v, 900);
}

// In mode 4 a side bearing (1024 or 3072) silences one output, and bearings halfway to a side (512
// or 3584) halve it. Ahead and behind are both full, and mode 2 keeps both sides full at any
// bearing.
TEST_F(SndListener, PanByBearingAndSpeakerMode)
{
    const struct { u16 bearing; i32 mode; u16 first, second; } cases[] = {
        {0, 4, 1000, 1000}, {1024, 4, 1000, 0}, {2048, 4, 1000, 1000}, {3072, 4, 0, 1000},
        {512, 4, 1000, 500}, {3584, 4, 500, 1000}, {1024, 2, 1000, 1000}, {3072, 2, 1000, 1000},
    };
    for (auto k : cases) {
        manager.speakerMode = k.mode;
        SoundChannel c{};
        c.bearing = k.bearing;
        u16 out[2];
        EXPECT_TRUE(snd_pan_channel(&c, out, 1000, false));
        EXPECT_EQ(out[0], k.first) << k.bearing;
        EXPECT_EQ(out[1], k.second) << k.bearing;
    }
}

// Each call moves the current volume up by at most 512 (512, 1024, then 1500) and returns false
// once there is nothing left to change.
TEST_F(SndListener, RampMovesAtMost512PerUpdate)
{
    SoundChannel c{};
    std::vector<u16> seen;
    u16 out[2];
    while (snd_pan_channel(&c, out, 1500, true)) {
        c.currentVolume[0] = out[0];
        c.currentVolume[1] = out[1];
        seen.push_back(out[0]);
    }
    EXPECT_EQ(seen, (std::vector<u16>{512, 1024, 1500}));
    u16 down = 0;
    EXPECT_TRUE(snd_ramp_volume(&down, 1500));
    // The result, 988, is 512 below 1500; equal values report no change.
    EXPECT_EQ(down, 988u);
    u16 same = 7;
    EXPECT_FALSE(snd_ramp_volume(&same, 7));
    // A stream channel is not ramped.
    c = SoundChannel{};
    c.flags = SND_CH_STREAM;
    EXPECT_TRUE(snd_pan_channel(&c, out, 1500, true));
    EXPECT_EQ(out[0], 1500u);
}

// With a provider open, minDistance 16,384 arrives as 2.0 and x = 2 * U as 2.0. The z coordinate
// is negated, so 3 * U becomes -3.0, and maxDistance goes out as 10000.0.
TEST_F(SndListener, ProviderVoicesGetDistancesAndPosition)
{
    vsd_set_providers({"p"});
    ASSERT_EQ(_VSD_Open3DProvider(1), 0u);
    g3dProvider = 1;
    SoundChannel c{};
    c.minDistance = 16384;
    c.position[0] = 2 * U;
    c.position[2] = 3 * U;
    c.slot.voice = snd_take_voice(&manager);
    u16 out[2];
    snd_pan_channel(&c, out, 1000, false);
    const VsdVoiceAttr& a = c.slot.voice->voiceAttr;
    EXPECT_EQ(a.flags, VSD_VOICE_DISTANCE | VSD_VOICE_POSITION);
    EXPECT_EQ(a.min_distance, 2.0f);
    EXPECT_EQ(a.max_distance, 10000.0f);
    EXPECT_EQ(a.x, 2.0f);
    EXPECT_EQ(a.z, -3.0f);
}

// The master level moves one fadeStep per update and stops at the target. Once the target is
// reached the step is cleared.
TEST_F(SndListener, FadeStepsOncePerUpdate)
{
    manager.fadeTarget = 0;
    manager.fadeStep = -1024;
    for (i32 expect : {3072, 2048, 1024, 0, 0}) {
        snd_update();
        EXPECT_EQ(manager.masterLevel, expect);
    }
    EXPECT_EQ(manager.fadeStep, 0);
    // A target out of reach keeps stepping with the level held at the bound.
    manager.fadeTarget = 8000;
    manager.fadeStep = 3000;
    snd_update();
    snd_update();
    EXPECT_EQ(manager.masterLevel, 4096);
    EXPECT_EQ(manager.fadeStep, 3000);
}

TEST_F(SndListener, EnvironmentPresetsNeedAProvider)
{
    // With no 3D provider the call sets no listener flags.
    snd_set_environment(2, -100);
    EXPECT_EQ(manager.listener3d.flags, 0u);
    g3dProvider = 1;
    // Indexes -3 and 0 both give environment 2, and indexes 6 and 40 give 0. Each call stores the
    // base level and resets the last level to 0.
    const struct { i16 index; i32 environment; } cases[] = {{-3, 2}, {0, 2}, {2, 13}, {3, 5}, {5, 6}, {6, 0}, {40, 0}};
    for (auto k : cases) {
        manager.envLevelLast = 99;
        snd_set_environment(k.index, -100);
        EXPECT_EQ(manager.listener3d.environment, k.environment) << k.index;
        EXPECT_EQ(manager.listener3d.flags, VSD_LISTENER_ENVIRONMENT);
        EXPECT_EQ(manager.envLevelBase, -100);
        EXPECT_EQ(manager.envLevelLast, 0);
    }
}

TEST_F(SndListener, FrontVectorIsNormalised)
{
    const float rows[][3] = {{3, 4, 0}, {0, 0, -0.25f}, {1, 1, 1}, {100, -20, 7}};
    for (const auto& r : rows) {
        float out[3];
        snd_listener_front(r, out);
        float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], r[i] / len, 1e-5f);
    }
}

// The listener faces along the negated third row of the view projection, normalised, so a row of
// (0, 0, 2) gives (0, 0, -1). The camera's z of 3.0 is sent as -3.0. The globals are restored
// afterwards.
TEST_F(SndListener, UpdateFacesAlongTheViewProjectionsThirdRow)
{
    Camera camera{0, 0, 0, 1.0f, 2.0f, 3.0f, 0.01f, 5.0f, 60.0f, 0, 0};
    Camera* saved = gCamera;
    Mat4 savedViewProj = gViewProj;
    gCamera = &camera;
    g3dProvider = 1;
    gViewProj = {};
    gViewProj.m[2][0] = 0.0f;
    gViewProj.m[2][1] = 0.0f;
    gViewProj.m[2][2] = 2.0f;
    snd_update();
    EXPECT_EQ(manager.listener3d.flags & VSD_LISTENER_ORIENTATION, VSD_LISTENER_ORIENTATION);
    EXPECT_NEAR(manager.listener3d.front[0], 0.0f, 1e-5f);
    EXPECT_NEAR(manager.listener3d.front[1], 0.0f, 1e-5f);
    EXPECT_NEAR(manager.listener3d.front[2], -1.0f, 1e-5f) << "the negated row, normalised";
    EXPECT_EQ(manager.listener3d.position[2], -3.0f) << "z negated";
    gCamera = saved;
    gViewProj = savedViewProj;
}
}
