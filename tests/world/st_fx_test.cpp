// The strat commands of particles, emitters, weather, trails, map lights
// and piece models, run from assembled scripts.
#include "tests/world/world_fixture.h"
#include "world/fx.h"
#include "world/map_pieces.h"

namespace {

struct StFx : WorldTest {
    void SetUp() override
    {
        // The particle and drop counts must be set before fx_level_init, which builds the level's
        // effect state from them.
        WorldTest::SetUp();
        strat_pool_reset();
        gParticleCount = 200;
        gDropCount = 100;
        fx_level_init();
    }
    void TearDown() override
    {
        // ModelSwapExchangesColoursOnce sets WORLD_GROUP_COLOURS, so it is cleared here to keep it
        // from reaching later tests.
        gWorldFlags = 0;
        WorldTest::TearDown();
    }

    static size_t live()
    {
        size_t n = 0;
        // The live particles form a singly linked list from gParticleList through next, so
        // counting walks it to the null end.
        for (Particle* p = gParticleList; p; p = p->next)
            ++n;
        return n;
    }

    // The script is loaded before the pool is reset and the strat spawned on gStratCode. Each tick
    // is one strat_update_all pass over every strat.
    Strat* run_at(ScriptAssembler& a, const Pose& pose, int ticks = 1)
    {
        load(a);
        pool();
        Strat* s = spawn(gStratCode, 4, 0, 0, pose);
        for (int i = 0; i < ticks; ++i)
            strat_update_all();
        return s;
    }
};

TEST_F(StFx, SpawnParticleAtTheStrat)
{
    Pose pose{};
    pose.pos[0] = 0x5000;
    pose.pos[1] = 0x6000;
    ScriptAssembler a;
    // In push order the arguments are type 18, scale 4096 (1.0), velocity 7, 8, 9 and frame 3,
    // then command 222. The particle must start at the strat's x and y.
    a.push(18).push(4096).push(7).push(8).push(9).push(3).cmd(222).halt();
    run_at(a, pose);
    ASSERT_EQ(live(), 1u);
    EXPECT_EQ(gParticleList->x, 0x5000);
    EXPECT_EQ(gParticleList->y, 0x6000);
    EXPECT_EQ(gParticleList->vx, 7);
    EXPECT_EQ(gParticleList->vz, 9);
    EXPECT_EQ(gParticleList->frame, 3);
}

TEST_F(StFx, DefineEmitAndFreeAnEmitter)
{
    ScriptAssembler a;
    // Handle 1: type 18, scale 1.0, velocity (1, 2, 3), frame 4.
    a.push(4096).push(18).push(4096).push(1).push(2).push(3).push(4).cmd(391);
    a.push(4096).push(4 * 4096).push(2 * 4096).cmd(392);       // 4 particles, spacing 2
    a.push(4096).push(3 * 4096).push(100 * 4096).push(5).push(6).push(7).cmd(432);
    a.push(4096).cmd(422).halt();
    Strat* s = run_at(a, Pose{});
    // Seven particles are expected: four from the 392 emit (4 * 4096) and three from the 432 burst
    // (3 * 4096). Newer particles sit at the list head. The final 422 frees handle 1, which leaves
    // kNoEmitter in its slot.
    EXPECT_EQ(live(), 7u);
    EXPECT_EQ(gParticleList->vx, 5) << "the directed burst came last";
    EXPECT_EQ(gParticleList->y, 200);
    EXPECT_EQ(s->emitters[1], kNoEmitter);
}

TEST_F(StFx, WeatherSwitchesOnAndOffAndPicksItsStyle)
{
    ScriptAssembler a;
    // The wind and material are taken from their whole parts, giving x 2, z -3 and material 55.
    // Command 431 with 1 switches the weather on and installs fx_drops_idle as the update.
    a.push(2 * 4096).push(0).push(-3 * 4096).push(55).cmd(425);
    a.push(1 * 4096).cmd(431).halt();
    run_at(a, Pose{});
    EXPECT_EQ(gWeatherOn, 1u);
    EXPECT_EQ(gWindX, 2);
    EXPECT_EQ(gWindZ, -3);
    EXPECT_EQ(gWeatherMaterial, 55u);
    EXPECT_EQ(gWeatherUpdate, &fx_drops_idle);

    // An active drop and a nonzero pulse are set up first, so that switching off visibly clears
    // them. The update is expected back at fx_drops_update.
    fx_drops_update();
    gDrops[0].active = 1;
    gWeatherPulse = 32;
    ScriptAssembler b;
    b.push(0).push(0).push(0).push(55).cmd(425).push(0).cmd(431).halt();
    run_at(b, Pose{});
    EXPECT_EQ(gWeatherOn, 0u);
    EXPECT_EQ(gWeatherPulse, 0);
    EXPECT_EQ(gDrops[0].active, 0) << "switching off clears the drops";
    EXPECT_EQ(gWeatherUpdate, &fx_drops_update);
}

TEST_F(StFx, TrailsAreTakenReleasedAndChecked)
{
    ScriptAssembler a;
    // Each request stores its handle in globals 0 to 4. The fifth is expected to get 0 because the
    // first four took every trail.
    for (int i = 0; i < 5; ++i)
        a.push(2 * 4096).push(1 * 4096).cmd(350).setGlobal(static_cast<i16>(i));
    // A point pair on trail 0, then one on an address that is no trail.
    a.global(0).push(0xFF0000).push(0x0000FF).cmd(351);
    // The 351 on the address 1234 is no trail and must be ignored without stopping the script.
    a.push(1234).push(1).push(2).cmd(351);
    // Releasing the trail in global 1 leaves its owner at 0.
    a.global(1).cmd(352).halt();
    Pose pose{};
    pose.pos[0] = 4096;
    run_at(a, pose);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(trail_at(gScriptGlobals[i]), nullptr) << i;
    EXPECT_EQ(gScriptGlobals[4], 0u) << "all four trails were owned";
    Trail* t = trail_at(gScriptGlobals[0]);
    EXPECT_EQ(t->anchorA, 1u);
    EXPECT_EQ(t->anchorB, 2u);
    // The point x of 1.0f is the strat's x of 4096 read as fixed point.
    ASSERT_EQ(t->count, 2u) << "a strat without bones adds its own position";
    EXPECT_FLOAT_EQ(t->points[0][0], 1.0f);
    EXPECT_EQ(t->colours[0], 0xFF0000u) << "colour A (red in the low byte) first";
    EXPECT_EQ(trail_at(gScriptGlobals[1])->owner, 0u);
}

TEST_F(StFx, MapLightsWithoutAnInstalledTableDoNothing)
{
    ScriptAssembler a;
    // With no light table, 339 is expected to push 0. Command 340 does nothing, and the store of 7
    // to global 1 shows the script still ran on.
    a.push(0).push(0).push(0).cmd(339).setGlobal(0);
    a.push(4096).push(4096).cmd(340).push(7).setGlobal(1).halt();
    run_at(a, Pose{});
    EXPECT_EQ(gScriptGlobals[0], 0u);
    EXPECT_EQ(gScriptGlobals[1], 7u) << "the script goes on";
}

TEST_F(StFx, RelightingMarksUnlitOrBlendsTheColours)
{
    // With two vertices the block holds three runs of 8 bytes: colours A at 0, colours B at 8 and
    // the results at 16. A weight of 2048 (one half) between 200 and 100 gives 150. A weight of
    // 3.0 runs past the byte range, and the result is expected at 255.
    u8 block[3 * 4 * 2] = {};
    block[0] = 200;  // colour A of vertex 0
    block[8] = 100;  // colour B of vertex 0
    map_lerp_colours(block, 2, 2048);
    EXPECT_EQ(block[16], 150);
    map_lerp_colours(block, 2, 3 * 4096);
    EXPECT_EQ(block[16], 255) << "clamped";
}

// One group over one piece at tile (1, 0, 1), with colour blocks for the
// piece and for the group's second model.
TEST_F(StFx, ModelSwapExchangesColoursOnce)
{
    // With width 2, tile (1, 0, 1) is cell 1 * 2 + 1 = 3, so heads[3] is the node for piece 0.
    // Both 0x1800 and the strat's x and z (0x1900, 0x1A00) lie in tile 1. The map fields hold
    // addresses from addr_of, not host pointers.
    gWorldFlags = WORLD_GROUP_COLOURS;
    map_->piece_count = 1;
    map_->width = map_->depth = 2;
    map_->cell_count = 4;
    auto* heads = static_cast<u32*>(alloc(16));
    auto* node = static_cast<MapCellNode*>(alloc(sizeof(MapCellNode)));
    auto* piece = static_cast<MapPiece*>(alloc(sizeof(MapPiece)));
    auto* models = static_cast<u32*>(alloc(4));
    auto* group = static_cast<MapPieceGroup*>(alloc(sizeof(MapPieceGroup)));
    auto* colours = static_cast<u32*>(alloc(8));
    piece->position[0] = piece->position[2] = 0x1800;
    heads[3] = addr_of(node);
    node->piece = 0;
    *group = {{1, 0, 1, 0, 5}, addr_of(models)};
    colours[0] = 0x111;
    colours[1] = 0x222;
    map_->cell_heads = addr_of(heads);
    map_->pieces = addr_of(piece);
    map_->piece_models = addr_of(models);
    map_->groups = addr_of(group);
    map_->group_count = 1;
    map_->piece_colours = addr_of(colours);

    Pose pose{};
    pose.pos[0] = 0x1900;
    pose.pos[1] = 0x100;
    pose.pos[2] = 0x1A00;
    ScriptAssembler a;
    // Two 282 commands are expected to set the model to 5 and exchange the two colour words once,
    // not twice. A later 283 restores model 0 and the original colours.
    a.cmd(282).cmd(282).halt();
    run_at(a, pose);
    EXPECT_EQ(*models, 5u);
    EXPECT_EQ(colours[0], 0x222u) << "swapped once, not twice";
    EXPECT_EQ(colours[1], 0x111u);
    ScriptAssembler b;
    b.cmd(283).halt();
    run_at(b, pose);
    EXPECT_EQ(*models, 0u);
    EXPECT_EQ(colours[0], 0x111u);

    // A group whose colour index would pass the table swaps the model only.
    map_->piece_count = 0;
    // With piece_count 0, the 282 sets model 5 but leaves the colours as they were.
    ScriptAssembler c;
    c.cmd(282).halt();
    run_at(c, pose);
    EXPECT_EQ(*models, 5u);
    EXPECT_EQ(colours[0], 0x111u);
}

}  // namespace
