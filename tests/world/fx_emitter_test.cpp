// Emitter slots and bursts; weather drops, splashes and the flash pulse;
// the trail ring.
#include "render/render_services.h"
#include "tests/fixtures/service_scope.h"
#include "tests/world/fx_fixture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

// The screen transition's done flag, as the renderer reports it: 0 while a
// transition runs.
i32 sTransitionDone = 1;

// Adds a render-services scope so the renderer's transition query reads sTransitionDone, letting
// the weather tests simulate a running transition by clearing that flag.
struct Emitters : FxTest {
    ServiceScope<RenderServices> render{gRender};

    void SetUp() override
    {
        FxTest::SetUp();
        // The lambda captures nothing and reads the file-level flag on every call, so a test that
        // changes sTransitionDone mid-run affects the very next update.
        render->screen_get_transition_done = [] { return sTransitionDone; };
    }
    void TearDown() override
    {
        // The flag is file-level state shared by every test, so it is put back to "done" before
        // the base teardown; otherwise a test that ends inside a transition would carry that state
        // into the next one.
        sTransitionDone = 1;
        FxTest::TearDown();
    }

    // Positions use 12 fraction bits, 4096 per unit, the same scale the trail test converts to
    // 1.0f.
    const i32 pos[3] = {4096, 8192, 12288};
    const i32 zero[3] = {0, 0, 0};
};

TEST_F(Emitters, SetColourWithAFractionSetsDeltaMode)
{
    // 0x3800 is 3.5 in this scale: the integer part 3 becomes deltaR, and because a fraction is
    // present the slot switches to delta mode with fade 128, which is stored in the colour's top
    // byte as 0x80.
    emitter_set_colour(0, 0x3800, 5 << 12, -1 << 12, 0x102030, &s);
    // Checked first because the next line indexes gEmitters with the handle's value.
    ASSERT_LT(s.emitters[0], kEmitterSlots);
    const EmitterSlot& e = gEmitters[s.emitters[0]];
    EXPECT_EQ(e.deltaR, 3);
    EXPECT_EQ(e.deltaG, 5);
    EXPECT_EQ(e.deltaB, -1);
    EXPECT_EQ(e.fade, 128);
    EXPECT_EQ(e.colour, 0x80102030u);
    // Whole numbers give the fade step itself.
    emitter_set_colour(1, 9 << 12, 0, 0, 0x102030, &s);
    EXPECT_EQ(gEmitters[s.emitters[1]].colour, 0x09102030u);
}

TEST_F(Emitters, SetParamsPicksGravityAndFloorOrAFrameOffset)
{
    // The last argument is zero, so the third word 3 << 12 is read as a frame offset and stored as
    // 64; the life is the integer part of 20 << 12, which is 20.
    emitter_set_params(7, 0x3000, 20 << 12, 3 << 12, 0, &s);  // index 7 is the fourth handle
    ASSERT_LT(s.emitters[3], kEmitterSlots);
    const EmitterSlot& e = gEmitters[s.emitters[3]];
    EXPECT_EQ(e.frameOffset, 64) << "drawn with the frame's texture + 3";
    EXPECT_EQ(e.life, 20);
    EXPECT_EQ(e.size, 0x3000);
    // Index 3 reaches the same handle as index 7, so e still refers to the slot set above. A
    // nonzero last word makes the slot take a gravity value, which reads back as -2, and makes the
    // third word a floor height.
    emitter_set_params(3, 4096, 0, 0x7000, 0x1FE, &s);
    EXPECT_EQ(e.gravity, -2);
    EXPECT_EQ(e.floorY, 0x7000);
}

TEST_F(Emitters, BurstsStackParticlesBySpacing)
{
    emitter_define(0, 4096, 18, std::array<i32, 3>{5, 6, 7}.data(), 3, &s);
    // Five particles spaced 100 apart give y offsets 0 to 400. Each copies the slot's velocity (5,
    // 6, 7) and its colour word, whose fade 7 is 255 / 32 for the type's life of 32.
    emitter_emit_plain(0, 5, 100, pos, &s);
    std::vector<i32> ys;
    for (Particle* p : live()) {
        ys.push_back(p->y - pos[1]);
        EXPECT_EQ(p->vx, 5);
        EXPECT_EQ(p->life, 32);
        EXPECT_EQ(p->colour, 0x07808080u) << "the slot's colour word, fade included";
    }
    // The list order is not part of what is tested, so the offsets are sorted before they are
    // compared.
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(ys, (std::vector<i32>{0, 100, 200, 300, 400}));

    // The fixture's SetUp is run again so each burst starts with an empty pool, fresh handles and
    // the same seeded random sequence.
    SetUp();
    emitter_define(1, 4096, 18, zero, 3, &s);
    emitter_emit(1, 40, 0, pos, &s);
    ASSERT_EQ(live().size(), 40u);
    // With a zero template, emitter_emit draws a random vy in [-31, 0] and sets vx to -vz.
    for (Particle* p : live()) {
        EXPECT_LE(p->vy, 0);
        EXPECT_GE(p->vy, -31);
        EXPECT_EQ(p->vx, -p->vz);
    }

    SetUp();
    emitter_define(2, 4096, 18, zero, 3, &s);
    // emitter_emit_dir copies the given direction into every particle unchanged, in place of the
    // slot's zero velocity.
    emitter_emit_dir(2, 2, 0, pos, std::array<i32, 3>{1, -2, 3}.data(), &s);
    for (Particle* p : live()) {
        std::array<i32, 3> v{p->vx, p->vy, p->vz};
        EXPECT_EQ(v, (std::array<i32, 3>{1, -2, 3}));
    }
}

TEST_F(Emitters, BurstsStopWhenThePoolRunsOutOrTheHandleIsEmpty)
{
    emitter_define(0, 4096, 18, zero, 3, &s);
    // The request is for 500 particles, but the burst stops when the 200-particle pool is used up.
    emitter_emit_plain(0, 500, 0, pos, &s);
    EXPECT_EQ(live().size(), 200u);
    SetUp();
    // Each of these three calls has to return without spawning anything. The handle is empty, or
    // names a slot past the table, or does not exist.
    emitter_emit_plain(1, 5, 0, pos, &s);  // no slot behind handle 1
    s.emitters[2] = 200;                   // a handle naming no slot
    emitter_emit_plain(2, 5, 0, pos, &s);
    emitter_emit_plain(9, 5, 0, pos, &s);  // no such handle
    EXPECT_TRUE(live().empty());
    // Freeing an out-of-range slot or a nonexistent handle only has to return; no state is checked
    // afterwards.
    emitter_free_index(200);
    emitter_free(9, &s);
}

// A defined slot holds the type's template: life, size and floor with the
// slot's own differences, and the velocity, gravity and wobble a burst
// copies into every particle. kAny marks a component the type draws at
// random.
TEST_F(Emitters, DefineTakesTheTypeTableWithItsOwnDifferences)
{
    // kAny is a sentinel that marks the expected value as unchecked.
    constexpr i32 kAny = 0x7FFFFFFF;
    struct Case {
        u32 type;
        i32 scale;
        i16 life;
        i32 size;
        i32 floorY;
        std::array<i32, 3> v;
        i32 gravity;
        u8 wobbleX, wobbleZ;
    };
    const Case cases[] = {
        {2, 4096, 128, 512, kFxNoFloor, {5 << 12, 2, 3}, 0, 0, 0},    // a small type-2 slot lives 128 updates
        {2, 9 * 4096, 8, 512, kFxNoFloor, {5 << 12, 2, 3}, 0, 0, 0},  // a large one lives (S - 4096) >> 12
        {3, 4096, 1000, 64, 5, {0, kAny, 0}, 0, 0, 0},               // the floor's integer part
        {7, 4096, 32, 128, kFxNoFloor, {5 << 12, 2, 3}, 0, 7, 7},
        {17, 4096, 32, 512, kFxNoFloor, {5 << 12, 2, 3}, 0, 7, 7},   // S >> 3, not the spawn's S >> 5
        {34, 4096, 30, 4096, 2048, {5 << 12, 2, 3}, 0, 0, 0},
        {11, 4096, 120, 4096, kFxNoFloor, {kAny, kAny, kAny}, -4, 0, 0},  // a dot keeps the slot's size
        {1, 4096, 30, 4096, kFxNoFloor, {5 << 12, 2, 3}, -4, 0, 0},     // gravity -4 - G is -4 in a slot
        {21, 4096, 32, 32, kFxNoFloor, {5 << 12, 2, 3}, kAny, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A fresh fixture for each case keeps slots from earlier cases from carrying over.
        SetUp();
        // The scale decides some fields. For type 2 at 9 * 4096 the life is (36864 - 4096) >> 12 =
        // 8, while at 4096 it is 128.
        emitter_define(0, c.scale, c.type, std::array<i32, 3>{5 << 12, 2, 3}.data(), 3, &s);
        const EmitterSlot& e = gEmitters[s.emitters[0]];
        EXPECT_EQ(e.life, c.life);
        EXPECT_EQ(e.size, c.size);
        EXPECT_EQ(e.floorY, c.floorY);
        const i32 v[3] = {e.vx, e.vy, e.vz};
        for (int k = 0; k < 3; ++k) {
            if (c.v[k] != kAny) {
                EXPECT_EQ(v[k], c.v[k]) << "velocity " << k;
            }
        }
        if (c.gravity != kAny) {
            EXPECT_EQ(e.gravity, c.gravity);
        }
        EXPECT_EQ(e.wobbleX, c.wobbleX);
        EXPECT_EQ(e.wobbleZ, c.wobbleZ);
        EXPECT_EQ(e.inUse, 1);
    }
    // All 64 slots taken: the handle stays empty.
    for (EmitterSlot& e : gEmitters)
        e.inUse = 1;
    // A new record whose first handle is empty. With every slot marked in use, define finds no
    // free slot and leaves the handle as it was.
    Strat t{};
    t.emitters[0] = kNoEmitter;
    emitter_define(0, 4096, 18, zero, 3, &t);
    EXPECT_EQ(t.emitters[0], kNoEmitter);
}

TEST_F(Emitters, FreeReleasesTheSlotAndTheHandle)
{
    // After the free, the slot's colour reads back as 0 and its size as the 4096 default.
    emitter_set_colour(0, 0, 0, 0, 0x123, &s);
    u8 slot = s.emitters[0];
    emitter_free(0, &s);
    EXPECT_EQ(s.emitters[0], kNoEmitter);
    EXPECT_EQ(gEmitters[slot].inUse, 0);
    EXPECT_EQ(gEmitters[slot].colour, 0u);
    EXPECT_EQ(gEmitters[slot].size, 4096);
}

// --- weather ---------------------------------------------------------------

TEST_F(Emitters, RespawnedDropsStartAboveTheAimPoint)
{
    gCameraAimPoint[0] = 100000;
    gCameraAimPoint[1] = 20000;
    gCameraAimPoint[2] = -50000;
    // The first update respawns every drop 6144 above the aim point and within 16380 of it on x
    // and z.
    fx_drops_update();
    for (u32 i = 0; i < gDropCount; ++i) {
        const WeatherDrop& d = gDrops[i];
        EXPECT_EQ(d.active, 1);
        EXPECT_EQ(d.y, 20000 + 6144);
        EXPECT_LE(std::abs(d.x - 100000), 16380);
        EXPECT_LE(std::abs(d.z + 50000), 16380);
        EXPECT_LE(d.vy, 0);
        EXPECT_EQ(d.groundY, kFxNoFloor) << "no map below";
    }
    // Wind set after the first update is picked up by the second. Only drops at the falling speed
    // of -256 are checked, and the count below makes sure at least one was.
    gWindX = 12;
    gWindZ = -8;
    fx_drops_update();
    int falling = 0;
    for (u32 i = 0; i < gDropCount; ++i) {
        if (gDrops[i].vy != -256)
            continue;
        ++falling;
        EXPECT_EQ(gDrops[i].vx, 12) << "after the first update drops move with the wind";
        EXPECT_EQ(gDrops[i].vz, -8);
    }
    EXPECT_GT(falling, 0);
}

TEST_F(Emitters, DropsSplashOnceOrVanishOnTheirSurface)
{
    // A splash takes a quarter of the wind, so 40 and -20 become 10 and -5.
    gWindX = 40;
    gWindZ = -20;
    fx_drops_update();
    WeatherDrop& a = gDrops[0];
    WeatherDrop& b = gDrops[1];
    for (WeatherDrop* d : {&a, &b}) {
        // Starting at 9200 and falling 256 puts the drop at 8944, which is below the ground at
        // 9000, so the next update reaches the surface.
        d->active = 1;
        d->y = 9200;
        d->vy = -256;
        d->groundY = 9000;
    }
    a.groundType = 3;
    // The ground type decides the outcome: type 3 splashes, while the no-splash surface removes
    // the drop.
    b.groundType = kSurfaceNoSplash;
    fx_drops_update();
    EXPECT_EQ(a.vy, 64) << "a splash rises";
    EXPECT_EQ(a.y, 9000 + 16);
    EXPECT_EQ(a.vx, 10) << "with a quarter of the wind";
    EXPECT_EQ(a.vz, -5);
    EXPECT_EQ(b.active, 0) << "type 30 takes the drop without a splash";
    // The splash has already risen once, so this update retires it.
    fx_drops_update();
    EXPECT_EQ(a.active, 0) << "the risen splash is retired";
}

TEST_F(Emitters, WeatherPulseLastsEightUpdates)
{
    std::vector<int> runs;
    int run = 0;
    // The fixture's fixed seed makes the pulse timing repeat from run to run. 5000 updates is
    // enough for several pulses, and each one must stay at 32 for exactly 8 updates in a row.
    for (int i = 0; i < 5000; ++i) {
        fx_drops_update();
        ASSERT_TRUE(gWeatherPulse == 0 || gWeatherPulse == 32);
        if (gWeatherPulse == 32) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    ASSERT_FALSE(runs.empty());
    for (int r : runs)
        EXPECT_EQ(r, 8);
    EXPECT_EQ(weather_flash_word(), gWeatherPulse);
}

TEST_F(Emitters, NoPulseAndNoFixedHeightDuringATransition)
{
    // While a transition runs, no pulse may start, and respawned drops are placed within 4095 of
    // the aim point's height instead of at +6144.
    sTransitionDone = 0;
    gCameraAimPoint[1] = 20000;
    for (int i = 0; i < 2000; ++i) {
        fx_drops_update();
        ASSERT_EQ(gWeatherPulse, 0) << i;
    }
    // The pool is cleared so the following update respawns every drop.
    fx_drops_clear();
    fx_drops_update();
    for (u32 i = 0; i < gDropCount; ++i)
        EXPECT_LE(std::abs(gDrops[i].y - 20000), 4095) << "respawned round the aim point's height";
    // A pulse already running ends on its own.
    gWeatherPulse = 32;
    gWeatherPulseTimer = 8;
    for (int i = 0; i < 8; ++i)
        fx_drops_update();
    EXPECT_EQ(gWeatherPulse, 0);
}

// --- trails ----------------------------------------------------------------

TEST_F(Emitters, TrailKeepsTheNewestTwentyPoints)
{
    // The count is reset, then 21 points are added to a ring that holds 20. The first point is
    // dropped, so points[0] holds x = 2.0.
    Trail* t = &gTrails[0];
    t->count = 0;
    for (i32 i = 1; i <= 21; ++i) {
        // Fixed-point values become floats at 4096 per unit, so i * 4096 gives i and 2048 gives
        // 0.5. The z check shows -i * 4096 stored as +i.
        i32 p[3] = {i * 4096, 2048, -i * 4096};
        trail_add_point(t, p, 0x112233);
    }
    EXPECT_EQ(t->count, 20u);
    EXPECT_FLOAT_EQ(t->points[0][0], 2.0f) << "the oldest point went";
    EXPECT_FLOAT_EQ(t->points[19][0], 21.0f);
    EXPECT_FLOAT_EQ(t->points[19][1], 0.5f);
    EXPECT_FLOAT_EQ(t->points[19][2], 21.0f);
    EXPECT_EQ(t->colours[19], 0x332211u) << "red moves to the high byte";
    // trail_at maps the trail's own address back to it and returns null for an address 4 bytes
    // further on.
    EXPECT_EQ(trail_at(addr_of(t)), t);
    EXPECT_EQ(trail_at(addr_of(t) + 4), nullptr);
}

}  // namespace
