// Special strats and their saving, list order, trigger slots, flags, poses,
// regions and checkpoints.
#include "render/render_services.h"
#include "tests/world/st_fixture.h"
#include "world/collide_record.h"
#include "world/map.h"

namespace {

using Calls = std::vector<std::string>;

class StRegisters : public StratCmdTest {};

TEST_F(StRegisters, SpecialStratsAndTheirSaving)
{
    // The third argument of call runs the command as that strat, so here the other strat becomes
    // the camera. Becoming the camera sets 0x8000000 in its run flags.
    Strat* other = make();
    call(stBecomePlayer);
    call(stBecomeCamera, {}, other);
    EXPECT_EQ(playerstrat, s_);
    EXPECT_TRUE(s_->runFlags & RUN_PLAYER);
    EXPECT_EQ(gCameraStrat, other);
    EXPECT_TRUE(other->runFlags & 0x8000000);
    call(stSetRegister1);
    call(stSetRegister2, {}, other);
    call(stSetRegister3);
    EXPECT_EQ(gStratRegister1, s_);
    EXPECT_EQ(gStratRegister2, other);
    EXPECT_EQ(gStratRegister3, s_);

    // A pop restores the saved player, makes it the camera target as well, and clears the saved
    // slot.
    call(stPushPlayer);
    playerstrat = other;
    call(stPopPlayer);
    EXPECT_EQ(playerstrat, s_);
    EXPECT_EQ(gCameraTargetStrat, s_);
    EXPECT_EQ(gSavedPlayerStrat, nullptr);
    playerstrat = other;
    call(stPopPlayer);
    EXPECT_EQ(playerstrat, other) << "nothing saved, nothing restored";

    // With no player, the push only traces a message. stPushSelf pushes the strat's own address.
    playerstrat = nullptr;
    call(stPushPlayer);
    EXPECT_TRUE(traced("\x9C" "Blank: stPushPlayer, no playerstrat to push"));
    EXPECT_EQ(result(stPushSelf), static_cast<i32>(strat_addr(s_)));
}

TEST_F(StRegisters, CameraSaveStackHoldsEightPairs)
{
    std::vector<Strat*> cameras;
    // Nine pushes are made, each saving a camera and target pair in two slots. The depth is
    // expected to stop at 16 after eight pairs.
    for (int i = 0; i < 9; ++i) {
        cameras.push_back(make());
        gCameraStrat = cameras.back();
        gCameraTargetStrat = s_;
        call(stPushCamera);
    }
    EXPECT_EQ(gCameraSaveDepth, 16) << "the ninth push is ignored";
    // Pops return the pairs in reverse order, from the eighth camera down to the first.
    for (int i = 7; i >= 0; --i) {
        call(stPopCamera);
        EXPECT_EQ(gCameraStrat, cameras[static_cast<size_t>(i)]);
        EXPECT_EQ(gCameraTargetStrat, s_);
    }
    gCameraStrat = s_;
    call(stPopCamera);
    EXPECT_EQ(gCameraStrat, s_) << "an empty stack changes nothing";
}

TEST_F(StRegisters, ListOrder)
{
    Strat* head = make();  // spawns go to the head
    ASSERT_EQ(strat_at(gStratList), head);
    call(stMoveToListHead);
    EXPECT_EQ(strat_at(gStratList), s_);
    EXPECT_EQ(strat_at(s_->next), head);

    // With no camera strat, stMoveBeforeCamera steps pc back by one 4-byte word and sets
    // RUN_YIELD, so it runs again on the next tick.
    u32 pc = s_->pc;
    call(stMoveBeforeCamera);
    EXPECT_EQ(s_->pc, pc - 4) << "without a camera the instruction waits";
    EXPECT_TRUE(s_->runFlags & RUN_YIELD);
    // With the old head as camera, the strat is linked in just before it and so becomes the list
    // head.
    gCameraStrat = head;
    call(stMoveBeforeCamera, {}, s_);
    EXPECT_EQ(strat_at(gStratList), s_);
    EXPECT_EQ(strat_at(head->prev), s_);
}

TEST_F(StRegisters, HitTestStandsInForThePlayer)
{
    // Standing in for the player sets RUN_PLAYER on the strat but leaves playerstrat as it was.
    Strat* player = make();
    playerstrat = player;
    call(stHitTestAsPlayer);
    EXPECT_EQ(playerstrat, player);
    EXPECT_TRUE(s_->runFlags & RUN_PLAYER);
}

// The counter always holds the raw parameter. Types 128 and 256 keep it as the parameter and start
// tracking the player. Type 64 keeps only the whole part, 3 of 3 * 4096 + 1. Type 2 keeps 8192
// without tracking. The handler is the label's script address.
TEST_F(StRegisters, SetTriggerFillsTheSlotFromItsDescription)
{
    struct Case {
        u32 slot, type, param;
        u32 storedParam;
        bool tracks;
    } cases[] = {
        {1, 128, 5 * 4096, 5 * 4096, true},
        {0, 256, 4096, 4096, true},
        {0, 64, 3 * 4096 + 1, 3, false},
        {1, 2, 8192, 8192, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        reset();
        ScriptAssembler a;
        a.setTrigger(c.slot, c.type, c.param, "handler").push(1).setGlobal(0).halt();
        a.label("handler").ret();
        Strat* t = run_script(a);
        // The slots sit in a row from the triggers address, so slot n starts at triggers + n *
        // sizeof(TriggerSlot).
        const TriggerSlot* slot = addr_ptr<TriggerSlot>(t->triggers + c.slot * sizeof(TriggerSlot));
        EXPECT_EQ(slot->type, c.type);
        EXPECT_EQ(slot->param, c.storedParam);
        EXPECT_EQ(slot->counter, c.param);
        EXPECT_EQ(slot->handler, at(a, "handler"));
        EXPECT_EQ((t->stateFlags & STATE_TRACK_PLAYER) != 0, c.tracks);
        EXPECT_EQ(gScriptGlobals[0], 1u) << "the script goes on after the description";
    }
}

TEST_F(StRegisters, TriggerSlotsAndDescriptionsAreBounded)
{
    struct Case {
        const char* what;
        u32 d, slot;
        u32 handlerOffset;
    } cases[] = {
        {"slot beyond the strat's two", 2, 2, 3},
        {"negative slot", 2, 0xFFFFFFFF, 3},
        {"description outside the code", 5000, 0, 3},
        {"handler outside the code", 2, 0, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ScriptAssembler a;
        // Each case encodes the trigger command by hand with one field out of range. Both slots
        // must stay empty and the script must still reach the store to global 0.
        a.op(12).word(c.d).word(c.slot).op(22, 3).word(2).word(4096).word(c.handlerOffset);
        a.push(1).setGlobal(0).halt();
        Strat* t = run_script(a);
        for (u32 i = 0; i < 2; ++i)
            EXPECT_EQ(addr_ptr<TriggerSlot>(t->triggers + i * sizeof(TriggerSlot))->type, 0u);
        EXPECT_EQ(gScriptGlobals[0], 1u);
        // The sphere table starts right after the two slots, and its count must stay 0.
        EXPECT_EQ(t->triggers + 2 * sizeof(TriggerSlot), t->sphereTable) << "the sphere table follows the slots";
        EXPECT_EQ(t->sphereCount, 0u);
    }
}

TEST_F(StRegisters, ClearDisableEnableTrigger)
{
    TriggerSlot* slot = addr_ptr<TriggerSlot>(s_->triggers + sizeof(TriggerSlot));
    slot->type = 2;
    // Disabling sets the top bit, turning 2 into 0x80000002, and enabling clears it again.
    stDisableTrigger(s_, 1);
    EXPECT_EQ(slot->type, 0x80000002u);
    stEnableTrigger(s_, 1);
    EXPECT_EQ(slot->type, 2u);
    // The word just past the slots is read by its word index, (sphereTable - block) / 4. It lets
    // the test check that bad slot numbers never write past slot 1.
    u32 sphereWord = *strat_local(s_, static_cast<i32>((s_->sphereTable - s_->block) / 4));
    for (i16 bad : {2, 3, -1, 32767}) {
        stClearTrigger(s_, bad);
        stDisableTrigger(s_, bad);
    }
    EXPECT_EQ(*strat_local(s_, static_cast<i32>((s_->sphereTable - s_->block) / 4)), sphereWord);
    stClearTrigger(s_, 1);
    EXPECT_EQ(slot->type, 0u);
}

// Each immediate command sets its flag on any nonzero value and clears it on 0. state chooses
// whether the flag lives in stateFlags or runFlags.
TEST_F(StRegisters, ImmediateFlagCommands)
{
    struct Case {
        VmImmHandler command;
        bool state;
        u32 flag;
    } cases[] = {
        {stSetHidden, false, 0x1000000},        {stSetRunFlag20, false, 0x20},
        {stSetStateFlag10000, true, 0x10000},   {stSetStateFlag2, true, 0x2},
        {stSetRunFlag80000000, false, 0x80000000}, {stSetStateFlag100, true, 0x100},
        {stSetStateFlag200000, true, 0x200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        u32& word = c.state ? s_->stateFlags : s_->runFlags;
        c.command(s_, 7);
        EXPECT_TRUE(word & c.flag);
        c.command(s_, 0);
        EXPECT_FALSE(word & c.flag);
    }
}

TEST_F(StRegisters, TrackingThePlayerWaitsForOne)
{
    u32 pc = s_->pc;
    // With no player, tracking is refused. The pc steps back one word so the command waits, and
    // the flag stays clear.
    stSetStateFlag4000(s_, 1);
    EXPECT_EQ(s_->pc, pc - 4);
    EXPECT_FALSE(s_->stateFlags & STATE_TRACK_PLAYER);
    playerstrat = s_;
    stSetStateFlag4000(s_, 1);
    EXPECT_TRUE(s_->stateFlags & STATE_TRACK_PLAYER);
}

TEST_F(StRegisters, InlineFlagCommands)
{
    ScriptAssembler a;
    // Every command carries its own inline word. After them all, state flags 0x200, 0x80, 0x400000
    // and 0x4000 are expected set. Run flags 0x1000 and 0x10000 are expected set with 0x1 clear.
    a.cmd(219, {1}).cmd(373, {1}).cmd(333, {5}).cmd(354, {1}).cmd(165, {0x10000 | 0x1});
    a.cmd(166, {0x1}).push(1).setGlobal(0).halt();
    Strat* t = run_script(a);
    EXPECT_EQ(gScriptGlobals[0], 1u);
    EXPECT_EQ(t->stateFlags & (0x200 | 0x80 | 0x400000 | STATE_TRACK_PLAYER), 0x200u | 0x80 | 0x400000 | 0x4000);
    EXPECT_EQ(t->runFlags & (0x1000 | 0x10000 | 0x1), 0x1000u | 0x10000);
}

TEST_F(StRegisters, PlainFlagCommands)
{
    // Clearing the hit kinds removes the bits of 0x7E000 and keeps RUN_TRIGGER4 and RUN_ANIMATING.
    s_->runFlags = 0x7E000 | RUN_TRIGGER4 | RUN_ANIMATING;
    call(stClearHitKinds);
    EXPECT_EQ(s_->runFlags, RUN_TRIGGER4 | RUN_ANIMATING);
    call(stSetRunFlag40);
    EXPECT_TRUE(s_->runFlags & RUN_TRIGGERS_OFF);
    call(stClearRunFlag40);
    EXPECT_EQ(s_->runFlags, RUN_ANIMATING) << "trigger 4's flag goes with it";
    s_->animSet = 1234;
    // Stopping the animation keeps the set, while dropping it zeroes animSet.
    call(stStopAnim);
    EXPECT_EQ(s_->animSet, 1234u);
    call(stDropAnim);
    EXPECT_EQ(s_->animSet, 0u);

    struct Case {
        i32 n;
        u32 shape, pair;
    } cases[] = {{1, 0x8, 0x80000}, {2, 0x400, 0x100000}, {3, 0x20, 0}, {4, 0, 0}, {9, 0x4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        s_->stateFlags = 0x42C | 0x180000;
        call(stSetShape, {c.n});
        call(stSetStateFlagPair, {c.n});
        EXPECT_EQ(s_->stateFlags & 0x42C, c.shape);
        EXPECT_EQ(s_->stateFlags & 0x180000, c.pair);
    }
}

TEST_F(StRegisters, PlacementMarksNeedAPlacement)
{
    // Without a placement both marks do nothing. With one, they OR in 8 and then 4, giving 12.
    call(stMarkPlacement8);
    call(stMarkPlacement4);
    MapStrat* m = static_cast<MapStrat*>(alloc(sizeof(MapStrat)));
    s_->placement = addr_of(m);
    call(stMarkPlacement8);
    EXPECT_EQ(m->flags, 8);
    call(stMarkPlacement4);
    EXPECT_EQ(m->flags, 12);
}

TEST_F(StRegisters, PoseCopies)
{
    // The initialiser fills the angles, one field left at 0, the position, and then posW 5.
    Pose p{{0x100000, 0x200000, 0x300000}, 0, {4096, 8192, 12288}, 5};
    Strat* other = make(p);
    s_->pose.pos[0] = 99;
    // With no register, player or parent set, every copy and move must leave x at 99.
    call(stCopyRegister1Pose);
    call(stCopyPlayerPose);
    call(stCopyParentPose);
    call(stMoveToPlayer);
    EXPECT_EQ(s_->pose.pos[0], 99) << "nothing to copy from";
    struct Case {
        Strat** reg;
        VmHandler command;
    } cases[] = {{&gStratRegister1, stCopyRegister1Pose}, {&playerstrat, stCopyPlayerPose}};
    for (const Case& c : cases) {
        s_->pose = Pose{};
        *c.reg = other;
        call(c.command);
        // The register 1 and player copies must match the other strat's pose byte for byte.
        EXPECT_EQ(std::memcmp(&s_->pose, &p, sizeof p), 0);
    }
    s_->pose = Pose{};
    s_->parent = strat_addr(other);
    call(stCopyParentPose);
    EXPECT_EQ(std::memcmp(&s_->pose, &p, sizeof p), 0);

    s_->pose = Pose{};
    // The x-z move takes the player's x and z but not y. The full move takes y and posW too, but
    // no angles.
    call(stMoveToPlayerXZ);
    EXPECT_EQ(s_->pose.pos[0], 4096);
    EXPECT_EQ(s_->pose.pos[1], 0);
    EXPECT_EQ(s_->pose.pos[2], 12288);
    call(stMoveToPlayer);
    EXPECT_EQ(s_->pose.pos[1], 8192);
    EXPECT_EQ(s_->pose.posW, 5);
    EXPECT_EQ(s_->pose.angle[0], 0);

    call(stSavePose);
    s_->pose = Pose{};
    // Restoring the position brings back x, y and z but leaves posW at 0. Restoring the pose
    // brings back posW as well.
    call(stRestorePosition);
    EXPECT_EQ(s_->pose.pos[2], 12288);
    EXPECT_EQ(s_->pose.posW, 0);
    call(stRestorePose);
    EXPECT_EQ(s_->pose.posW, 5);

    // The third centre offset keeps only the low 16 bits: 0x12345 becomes 0x2345.
    call(stSetCentre, {1, -2, 0x12345});
    EXPECT_EQ(s_->centreOffset[0], 1);
    EXPECT_EQ(s_->centreOffset[1], -2);
    EXPECT_EQ(s_->centreOffset[2], 0x2345);
    call(stSetShadowHeight, {-77});
    EXPECT_EQ(s_->shadowHeight, -77);
}

TEST_F(StRegisters, PoseFromTheCurrentWaypoint)
{
    call(stPoseFromWaypoint);
    EXPECT_EQ(s_->pose.pos[0], 0) << "no waypoint";
    // Whole-unit waypoint values are scaled by 4096. The 12-bit angle 0x800 becomes the 24-bit
    // half turn 0x800000, and unset2 becomes posW.
    Waypoint* w = chain({{3, 4}});
    w->angle[1] = 0x800;
    w->unset2 = 6;
    call(stPoseFromWaypoint);
    EXPECT_EQ(s_->pose.angle[1], 0x800000);
    EXPECT_EQ(s_->pose.pos[0], 3 * 4096);
    EXPECT_EQ(s_->pose.pos[2], 4 * 4096);
    EXPECT_EQ(s_->pose.posW, 6);
}

class StRegions : public StratCmdTest {
protected:
    void SetUp() override
    {
        StratCmdTest::SetUp();
        // Region 0 covers tile (1, 2), where the strat stands, and region 1 is a copy moved to
        // tile x 9. The zone heights and collision contacts start nonzero so that entering a
        // region visibly resets them.
        regions_ = static_cast<MapRegion*>(alloc(2 * sizeof(MapRegion)));
        map_->regions = addr_of(regions_);
        map_->region_count = 2;
        MapRegion& r = regions_[0];
        r.tile[0] = 1;
        r.tile[2] = 2;
        r.position[0] = 0x12345678;
        r.position[1] = 0x3000;
        r.position[2] = 0x5000;
        r.flag_yaw = 0x400;  // a quarter turn
        r.step = 2048;
        r.music = 7;
        regions_[1] = r;
        regions_[1].tile[0] = 9;
        gZoneHeight = 5;
        gZoneHeightOverride = 5;
        CollisionRecord* c = strat_collision(s_);
        c->contactFlags = 3;
        c->floorPiece = 1;
        c->ceilingRef = 1;
        s_->pose.pos[0] = 1 * 4096 + 100;
        s_->pose.pos[2] = 2 * 4096;
    }

    MapRegion* regions_ = nullptr;
};

TEST_F(StRegions, EnteringARegionMovesAndStepsTheStrat)
{
    call(stEnterRegion);
    EXPECT_EQ(gStartRegion, &regions_[0]);
    // 0x12345678 masked gives 0x02345600. The quarter-turn flag_yaw then steps 2048 along +x, and
    // 0x400 becomes the yaw 0x400000.
    EXPECT_EQ(s_->pose.pos[0], 0x02345600 + 2048) << "masked, then a step along yaw a quarter turn";
    EXPECT_EQ(s_->pose.pos[1], 0x3000);
    EXPECT_EQ(s_->pose.pos[2], 0x5000);
    EXPECT_EQ(s_->pose.angle[1], 0x400000);
    EXPECT_EQ(gRegionStep, 2048);
    const CollisionRecord* c = strat_collision(s_);
    // Entering resets the contacts to 0, the floor to 65534, the ceiling to 65535 and the zone
    // heights to -65536 and 0. It then applies the region, stops the music and starts track 7.
    EXPECT_EQ(c->contactFlags, 0);
    EXPECT_EQ(c->floorPiece, 65534);
    EXPECT_EQ(c->ceilingRef, 65535);
    EXPECT_EQ(gZoneHeight, static_cast<u32>(-65536));
    EXPECT_EQ(gZoneHeightOverride, 0u);
    EXPECT_EQ(calls(), (Calls{"apply region 0", "stop music", "music 7"}));
    recorder_reset();
    s_->pose.pos[0] = 4096;
    s_->pose.pos[1] = 0;
    s_->pose.pos[2] = 2 * 4096;
    // Track 7 is now playing, so entering again only applies the region.
    call(stEnterRegion);
    EXPECT_EQ(calls(), (Calls{"apply region 0"})) << "the track plays already";
}

TEST_F(StRegions, RegionFlagsKeepTheStratOrItsStep)
{
    struct Case {
        u32 flags, flagYaw;
        i32 x;
        i32 step;
    } cases[] = {
        {4, 0x400, 1 * 4096 + 100 + 2048, 2048},  // stays, still steps
        {0, 0x402, 0x02345600, 0},                 // moved, no step
        {4, 0x402, 1 * 4096 + 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        reset();
        regions_[0].flags = c.flags;
        regions_[0].flag_yaw = c.flagYaw;
        s_->pose.angle[1] = 0x400000;
        call(stEnterRegion);
        EXPECT_EQ(s_->pose.pos[0], c.x);
        EXPECT_EQ(gRegionStep, c.step);
        EXPECT_EQ(strat_collision(s_)->contactFlags, 0) << "contacts reset anyway";
        EXPECT_EQ(calls(), (Calls{"apply region 0", "stop music", "music 7"}));
    }
}

TEST_F(StRegions, NoRegionUnderTheStratChangesNothing)
{
    // Tile x 5 lies in neither region, so nothing is applied and the strat stays where it is.
    s_->pose.pos[0] = 5 * 4096;
    call(stEnterRegion);
    EXPECT_EQ(gStartRegion, nullptr);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(s_->pose.pos[0], 5 * 4096);
}

TEST_F(StRegions, RegionMusicOnlyInPlay)
{
    // In demo mode the region is applied without stopping or starting music.
    gGameMode = MODE_DEMO;
    call(stEnterRegion);
    EXPECT_EQ(calls(), (Calls{"apply region 0"}));
}

TEST_F(StRegions, CheckpointRestoresRegionAndPlayerPose)
{
    Pose p{{0, 0x100000, 0}, 0, {4096, 4096, 4096}, 0};
    Strat* player = make(p);
    playerstrat = player;
    gStartRegion = &regions_[1];
    // The checkpoint saves the start region and the player's pose. Restoring puts both back, and
    // the saved pose replaces what the region would set.
    call(stSaveCheckpoint);
    gStartRegion = &regions_[0];
    player->pose = Pose{};
    call(stRestoreCheckpoint);
    EXPECT_EQ(gStartRegion, &regions_[1]);
    EXPECT_EQ(std::memcmp(&player->pose, &p, sizeof p), 0) << "the saved pose wins over the region's";
    EXPECT_EQ(calls(), (Calls{"apply region 0", "stop music", "music 7"}));

    // A checkpoint of another level's map is no region of this one.
    gCheckpointRegion = addr_of(&regions_[0]) + 4;
    // An address four bytes into region 0 is not the start of any region, so restoring clears
    // gStartRegion.
    call(stRestoreCheckpoint);
    EXPECT_EQ(gStartRegion, nullptr);
}

}  // namespace

namespace {

// Two strats that move themselves before the camera each time they run keep
// passing each other ahead of the update walk.
TEST_F(StRegisters, StratsPassingEachOtherDoNotStopTheTick)
{
    ScriptAssembler a;
    // Each strat runs command 400 and then jumps back to the top. The update pass is expected to
    // end with its trace line instead of chasing the reordering list forever. The second update
    // checks that the next tick still runs.
    a.label("top").cmd(400).to(43, "top");
    // The fixture's own strat is halted so that only the strats made below take part.
    s_->runFlags |= RUN_HALT;
    load(a);
    gCameraStrat = make();
    make();
    make();
    strat_update_all();
    EXPECT_TRUE(traced("update pass ended"));
    strat_update_all();
}

}  // namespace
