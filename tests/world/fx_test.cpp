// Particles: the effect-type table, the throttle, ripples, the glow cycle,
// delta mode, the visibility test and the pool's limits.
#include "render/render_services.h"
#include "tests/world/fx_fixture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

// Spawns at a fixed position and reports the particle it made, if any.
struct Fx : FxTest {
    Particle* spawn(u32 type, i32 scale = 4096, std::array<i32, 3> v = {1, 2, 3}, u32 value = 9, Strat* o = nullptr)
    {
        Particle* before = gParticleList;
        fx_spawn_particle(scale, type, pos, v.data(), value, o);
        // This relies on a new particle going to the head of gParticleList; if the head is
        // unchanged, the spawn was refused.
        return gParticleList != before ? gParticleList : nullptr;
    }

    // These are 16.0, 32.0 and 48.0 in the 4096-per-unit scale.
    i32 pos[3] = {0x10000, 0x20000, 0x30000};
    // Spawns given this owner read and consume the record's emitter handles.
    Strat& owner = s;
};

constexpr i32 kRandom = 0x7FFFFFFF;

struct TypeRow {
    u32 type;
    u16 life;
    u16 flags;
    u32 colour;  // with the fade step of 255 / life
    i32 size;
    u16 frame;
    std::array<i32, 3> v;  // kRandom in vx: a random spray
    i32 gravity;
    u8 wobbleX, wobbleZ;
};

TEST_F(Fx, EffectTypesSetTheirFields)
{
    // Velocity (1, 2, 3), value 9, no slot, scale 1.0.
    const TypeRow rows[] = {
        {1, 30, 0x0024, 0x08000009, 4096, 0, {1, 2, 3}, -4, 0, 0},
        {2, 128, 0x0001, 0x01000000, 512, 9, {1, 2, 3}, 0, 0, 0},
        {6, 32, 0x0138, 0x07808080, 64, 9, {0, 0, 0}, 0, 0, 0},
        {7, 32, 0x003B, 0x07808080, 128, 9, {1, 2, 3}, 0, 7, 7},
        {8, 16, 0x003B, 0x0F808080, 128, 9, {1, 2, 3}, 0, 0, 0},
        {9, 30, 0x0024, 0x08000009, 4096, 0, {1, 2, 3}, 0, 0, 0},
        {13, 32, 0x0039, 0x07808080, 512, 9, {-32, 0, 0}, 0, 0, 0},
        {14, 32, 0x0039, 0x07808080, 512, 9, {0, 60, 0}, 0, 7, 7},
        {18, 32, 0x0001, 0x07808080, 512, 9, {1, 2, 3}, 0, 0, 0},
        {19, 32, 0x0001, 0x07808080, 512, 9, {1, 2, 3}, -4, 0, 0},
        {22, 32, 0x0039, 0x07007090, 128, 9, {0, 0, 0}, 0, 0, 0},
        {24, 32, 0x0039, 0x07808080, 512, 9, {1, 2, 3}, -4, 0, 0},
        {26, 64, 0x0138, 0x03A0A0A0, 128, 9, {0, 0, 0}, 0, 0, 0},
        {29, 120, 0x0004, 0x02FFFFFF, 4096, 9, {kRandom, 0, 0}, -4, 0, 0},
        {31, 32, 0x013A, 0x07808080, 512, 9, {0, 0, 0}, 0, 0, 0},
        {32, 32, 0x0009, 0x07808080, 512, 9, {0, 0, 0}, 0, 0, 0},
        {33, 30, 0x0828, 0x08000009, 0, 0, {1, 2, 3}, 0, 0, 0},
        {34, 30, 0x0C28, 0x08000009, 0, 0, {1, 2, 3}, 0, 0, 0},
        {38, 32, 0x2001, 0x07808080, 512, 9, {1, 2, 3}, 0, 0, 0},
        {40, 32, 0x2039, 0x07007090, 128, 9, {0, 0, 0}, 0, 0, 0},
        {43, 30, 0x4828, 0x08000009, 0, 0, {1, 2, 3}, 0, 0, 0},
        // A packed word: camera-facing, gravity bit, bounce bit.
        {0x301000, 32, 0x0401, 0x07808080, 512, 9, {1, 2, 3}, -4, 0, 0},
    };
    // With value 9 and no slot, the colour's low bytes hold the value and its top byte holds 255 /
    // life: 8 for life 30, 15 for life 16, 3 for 64, 2 for 120 and 1 for 128.
    for (const TypeRow& r : rows) {
        SCOPED_TRACE(r.type);
        // Each row gets a fresh pool and throttle state, so an earlier row cannot hold back a
        // spawn.
        SetUp();
        Particle* p = spawn(r.type);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->life, r.life);
        EXPECT_EQ(p->flags, r.flags);
        EXPECT_EQ(p->colour, r.colour);
        EXPECT_EQ(p->size, r.size);
        EXPECT_EQ(p->frame, r.frame);
        if (r.v[0] != kRandom) {
            EXPECT_EQ((std::array<i32, 3>{p->vx, p->vy, p->vz}), r.v);
        }
        EXPECT_EQ(p->gravity, r.gravity);
        EXPECT_EQ(p->wobbleX, r.wobbleX);
        EXPECT_EQ(p->wobbleZ, r.wobbleZ);
        EXPECT_EQ(p->floorY, kFxNoFloor) << "a spawn without a slot gets the reset floor";
        EXPECT_EQ(p->x, pos[0]);
    }
}

TEST_F(Fx, UndefinedTypesLiveNoUpdateAndConsumeTheSpawnSlot)
{
    // Type 30 with an owner only fills a spawn slot in handle 3, without adding a particle to the
    // list.
    fx_spawn_particle(4096, 30, pos, std::array<i32, 3>{0, 0, 0}.data(), 0x123456, &owner);
    ASSERT_NE(owner.emitters[3], kNoEmitter);
    // Type 4 has no table row. It still uses up the owner's spawn slot and makes a particle with
    // life 0, which the next update removes.
    Particle* p = spawn(4, 4096, {0, 0, 0}, 0, &owner);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->life, 0);
    EXPECT_EQ(owner.emitters[3], kNoEmitter);
    fx_update_particles();
    EXPECT_TRUE(live().empty());
}

TEST_F(Fx, FrameTableEntriesBeyondTheTableAreIgnored)
{
    // Type 27 writes the frame table instead of spawning: the integer part of vx, 47, is the
    // index, vy's 5 is the next frame and the value 300 is the texture.
    fx_spawn_particle(4096, 27, pos, std::array<i32, 3>{47 << 12, 5 << 12, 0}.data(), 300, nullptr);
    EXPECT_EQ(gParticleFrameTexture[47], 300u);
    EXPECT_EQ(gParticleFrameNext[47], 5u);
    u32 before[kParticleFrames];
    std::copy(std::begin(gParticleFrameTexture), std::end(gParticleFrameTexture), before);
    // Indices 48, 1000 and -1 all fall outside the table. They leave it unchanged, and no particle
    // is added.
    for (i32 k : {48, 1000, -1})
        fx_spawn_particle(4096, 27, pos, std::array<i32, 3>{k * 4096, 0, 0}.data(), 77, nullptr);
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), gParticleFrameTexture));
    EXPECT_TRUE(live().empty());
}

TEST_F(Fx, ThrottledTypesSpawnOncePerUpdate)
{
    struct Case {
        i32 frameTicks;
        u32 tickTotal;
        int asks;
        size_t made;
    };
    const Case cases[] = {
        {2, 3, 2, 1},   // two asks in a 2-tick update make one
        {1, 3, 2, 2},   // one tick per update: every ask passes
        {2, 20, 1, 1},  // 10 ticks since the last one: passes at once
        {2, 3, 1, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        // Both clocks are set before the asks, because the throttle compares the tick total with
        // the time of its last pass.
        gFrameTicks = c.frameTicks;
        gTickTotal = c.tickTotal;
        for (int i = 0; i < c.asks; ++i)
            spawn(7);
        EXPECT_EQ(live().size(), c.made) << c.frameTicks << " " << c.tickTotal << " " << c.asks;
    }
    // Types without a throttle row pass every time.
    SetUp();
    gFrameTicks = 2;
    gTickTotal = 3;
    spawn(18);
    spawn(18);
    EXPECT_EQ(live().size(), 2u);
}

TEST_F(Fx, RisingParticleBecomesARippleAtTheSurface)
{
    // Type 6 with value 21 records the frame that later ripples use, which is checked below as
    // frame 21.
    spawn(6, 4096, {0, 0, 0}, 21);  // sets the ripple frame
    i32 surface = pos[1] + 2000;
    // For type 3, vx gives the surface height as floorY. The particle rises at a random 30 to 157
    // per update and is placed up to 512 away on x.
    Particle* p = spawn(3, 4096, {surface, 0, 0}, 5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->floorY, surface);
    EXPECT_GE(p->vy, 30);
    EXPECT_LE(p->vy, 157);
    EXPECT_LE(std::abs(p->x - pos[0]), 512);
    i32 rise = p->vy;
    int updates = 0;
    // Once the particle becomes a ripple its flags change to 0x0138. The cap of 100 updates keeps
    // the loop from running forever if that never happens.
    while (p->flags != 0x0138 && updates < 100) {
        i32 y = p->y;
        fx_update_particles();
        ++updates;
        if (p->flags != 0x0138) {
            EXPECT_EQ(p->y - y, rise);
        }
    }
    // This is the first update that takes y strictly above the surface. With a rise of 100 it is
    // 2100 / 100 = 21, because 20 updates only reach the surface itself.
    EXPECT_EQ(updates, (2000 + rise) / rise) << "the first update above the surface";
    EXPECT_EQ(p->life, 20);
    EXPECT_EQ(p->y, surface);
    EXPECT_EQ(p->frame, 21);
    EXPECT_EQ(p->size, 64);
    i32 size = p->size;
    fx_update_particles();
    EXPECT_EQ(p->size, size + 17) << "a ripple grows 17 an update";
}

TEST_F(Fx, GlowCycleFadesToBlackTurnsGreyAndFadesOut)
{
    Particle* p = spawn(17, 4096, {0, 1, 0}, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->colour, 0x07002060u);
    EXPECT_EQ(p->size, 128);
    // Each channel loses 7, so 0x20 becomes 0x19 and 0x60 becomes 0x59, while the size drops from
    // 128 to 96.
    fx_update_particles();
    EXPECT_EQ(p->colour, 0x07001959u) << "7 off each channel";
    EXPECT_EQ(p->size, 96);
    // The loop runs until the colour reaches 0x010101, or stops at life 8 so it cannot run past
    // the end of the cycle.
    while ((p->colour & 0xFFFFFF) != 0x010101 && p->life > 8)
        fx_update_particles();
    EXPECT_EQ(p->colour, 0x08010101u) << "black turns into the grey start";
    EXPECT_EQ(p->deltaR, 1);
    u32 c = p->colour;
    i32 size = p->size;
    fx_update_particles();
    EXPECT_EQ(p->colour, c + 0x080808) << "grey drifts up by the step";
    EXPECT_EQ(p->size, size + 16);
    // deltaR returns to 0 in the last 8 updates, and the fade goes up to 16.
    while (p->life > 8)
        fx_update_particles();
    EXPECT_EQ(p->deltaR, 0);
    EXPECT_EQ(p->colour >> 24, 0x10u) << "the last 8 updates fade by 16";
}

TEST_F(Fx, DeltaModeStepsChannelsAndFadesOutAtTheEnd)
{
    // Spawn slot: colour, deltas (3, -2, 1) and fade 128 (a fraction in a).
    fx_spawn_particle(4096, 30, pos, std::array<i32, 3>{0x3800, -2 << 12, 1 << 12}.data(), 0x1020FE, &owner);
    // The spawn slot's deltas are +3 on the low byte, -2 on the middle one and +1 on the high one;
    // the top byte holds fade 0x80.
    Particle* p = spawn(7, 4096, {0, 0, 0}, 3, &owner);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->colour, 0x801020FEu);
    fx_update_particles();
    // 0xFE + 3 = 0x101, which keeps only 0x01, while 0x20 - 2 = 0x1E and 0x10 + 1 = 0x11.
    EXPECT_EQ(p->colour, 0x80111E01u) << "red wraps at 256";
    while (p->life > 16)
        fx_update_particles();
    EXPECT_EQ(p->colour >> 24, 0x10u) << "at life 16 delta mode ends with a fade of 16";
}

TEST_F(Fx, SpawnSlotGivesLifeSizeFloorAndFrameOffset)
{
    // The nonzero last word makes the third word a floor of 0x5000. The particle's size is the
    // slot's 0x2000 shifted right by 3.
    fx_spawn_particle(4096, 25, pos, std::array<i32, 3>{0x2000, 10 << 12, 0x5000}.data(), 0xFE, &owner);
    Particle* p = spawn(18, 4096, {0, 0, 0}, 3, &owner);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->life, 42);
    EXPECT_EQ(p->size, 0x2000 >> 3);
    EXPECT_EQ(p->floorY, 0x5000);
    // Without a gravity value the third word picks the frame offset.
    fx_spawn_particle(4096, 25, pos, std::array<i32, 3>{4096, 0, 3 << 12}.data(), 0, &owner);
    p = spawn(18, 4096, {0, 0, 0}, 3, &owner);
    EXPECT_EQ(p->frameOffset, 64);
}

TEST_F(Fx, SpawnsOutOfViewAreRefused)
{
    // The camera sits at pos with a draw range of 8 units, and the yaw is 12-bit, so 1024 is a
    // quarter turn. The cases show that a point 45 degrees off is drawn and one about 63 degrees
    // off is not.
    Strat cam{};
    cam.pose.pos[0] = pos[0];
    cam.pose.pos[1] = pos[1];
    cam.pose.pos[2] = pos[2];
    gCameraStrat = &cam;
    gDrawRange = 8 * 4096;
    struct Case {
        i32 yaw;  // 12-bit
        i32 dx, dy, dz;
        bool offscreen;
    };
    const Case cases[] = {
        {0, 0, 0, 4096, false},         // straight ahead
        {0, 0, 0, -4096, true},         // behind
        {0, 4096, 0, 4096, false},      // 45 degrees off
        {0, 4096, 0, 2048, true},       // about 63 degrees off
        {1024, 4096, 0, 0, false},      // turned a quarter toward it
        {0, 0, 0, 8 * 4096 + 2048, false},
        {0, 0, 0, 8 * 4096 + 2049, true},  // past the draw range
        {0, 0, -40000, 4096, true},        // far below
    };
    for (const Case& c : cases) {
        gCameraPose.angle[1] = c.yaw;
        i32 p[3] = {pos[0] + c.dx, pos[1] + c.dy, pos[2] + c.dz};
        EXPECT_EQ(fx_offscreen(p), c.offscreen) << c.yaw << " " << c.dx << " " << c.dz;
    }
    gCameraPose.angle[1] = 0;
    i32 behind[3] = {pos[0], pos[1], pos[2] - 4096};
    // The source point is 1 unit behind the camera, so the spawn is refused before any particle is
    // added.
    fx_spawn_particle(4096, 18, behind, pos, 0, nullptr);
    EXPECT_TRUE(live().empty());
}

TEST_F(Fx, PoolSizeIsCappedAndAFullPoolRefuses)
{
    // The 200-particle pool takes the first 200 of these spawns and refuses the last 10.
    for (int i = 0; i < 210; ++i)
        spawn(18);
    EXPECT_EQ(live().size(), 200u);
    // When fx_level_init gets an oversized count, it limits the pool to kParticleCountMax.
    gParticleCount = 0xFFFFFFFFu;
    fx_level_init();
    EXPECT_EQ(gParticlePoolSize, kParticleCountMax);
}

}  // namespace
