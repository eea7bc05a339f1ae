// Value commands, random numbers, spheres, animation, colour and scale.
#include "tests/world/st_fixture.h"
#include "world/collide_record.h"
#include "world/map.h"

#include <climits>

namespace {

class StValue : public StratCmdTest {};

TEST_F(StValue, Values)
{
    // Each row pushes its arguments in order and compares the single value the command leaves.
    // Most values are 20.12 fixed point, so 4096 is 1.0.
    struct Case {
        const char* what;
        VmHandler command;
        std::vector<i32> args;
        // Floor of -1, just below zero, gives -4096 (-1.0), and sqrt of 16384 (4.0) gives 8192
        // (2.0). Lerp weights its first argument by the third, so {0, 8192, 1024} gives 8192 -
        // 0.25 * 8192 = 6144. Approach moves the first value toward the second by at most the
        // third, so 10000 falls to 5904. Shift counts are 20.12 as well, so 33 * 4096 shifts by 1.
        // Squared distances use 1/64 units, in which 3.0 and 4.0 are 192 and 256.
        i32 result;
    } cases[] = {
        {"negate", stNegate, {5}, -5},
        {"negate wraps", stNegate, {INT_MIN}, INT_MIN},
        {"abs", stAbs, {-5}, 5},
        {"floor of a negative fraction", stFloor, {-1}, -4096},
        {"floor", stFloor, {4097}, 4096},
        {"sqrt 1", stSqrt, {4096}, 4096},
        {"sqrt 4", stSqrt, {16384}, 8192},
        {"sqrt of a negative", stSqrt, {-4096}, 0},
        {"max", stMax, {-3, 2}, 2},
        {"min", stMin, {-3, 2}, -3},
        {"magnitude clamped", stClampMagnitude, {-10000, 4096}, -4096},
        {"magnitude kept", stClampMagnitude, {100, 4096}, 100},
        {"clamp at low", stClamp, {0, 0, 10}, 0},
        {"clamp at high", stClamp, {0, 10, 10}, 10},
        {"clamp inside", stClamp, {0, 5, 10}, 5},
        {"clamp below", stClamp, {0, -3, 10}, 0},
        {"clamp above", stClamp, {0, 11, 10}, 10},
        {"lerp half", stLerp, {8192, 0, 2048}, 4096},
        {"lerp from b", stLerp, {0, 8192, 1024}, 6144},
        {"lerp all the way", stLerp, {8192, 0, 4096}, 8192},
        {"approach up", stApproach, {0, 10000, 4096}, 4096},
        {"approach stops at the target", stApproach, {8000, 10000, 4096}, 10000},
        {"approach down", stApproach, {10000, 0, 4096}, 5904},
        {"approach down stops", stApproach, {100, 0, 4096}, 0},
        {"approach equal", stApproach, {7, 7, 4096}, 7},
        {"shift left of a negative", stShiftLeft, {-1, 4 * 4096}, -16},
        {"shift counts are taken mod 32", stShiftLeft, {1, 33 * 4096}, 2},
        {"shift right is arithmetic", stShiftRight, {-16, 2 * 4096}, -4},
        {"not equal", stNotEqual, {1, 2}, 1},
        {"equal", stNotEqual, {2, 2}, 0},
        {"not 0", stLogicalNot, {0}, 1},
        {"not 5", stLogicalNot, {5}, 0},
        {"bit not", stBitNot, {0}, -1},
        {"pack colour", stPackColour, {0x12 << 12, 0x34 << 12, 0x56 << 12}, 0x563412},
        // 651.8986 units a radian fall just short of a whole quarter turn.
        {"atan2 a quarter", stAtan2, {4096, 0}, 1023 << 12},
        {"atan2 a half", stAtan2, {0, -4096}, 2047 << 12},
        {"atan2 wraps", stAtan2, {-4096, 0}, 3073 << 12},
        {"distance", stDistToPoint, {3 * 4096, 0, 4 * 4096}, 5 * 4096},
        {"x-z distance", stDistToPointXZ, {3 * 4096, 4 * 4096}, 5 * 4096},
        {"squared distance, 1/64 units", stDistSqToPoint, {3 * 4096, 0, 4 * 4096}, 192 * 192 + 256 * 256},
        {"squared x-z distance", stDistSqToPointXZ, {3 * 4096, 4 * 4096}, 192 * 192 + 256 * 256},
        {"squared 2-D distance", stDistSq2D, {0, 0, 3 * 4096, 4 * 4096}, 25 * 4096},
        {"in rect, edges included", stInRect, {1, 2, 1, 2, 3, 4}, 1},
        {"out of rect", stInRect, {5, 2, 1, 2, 3, 4}, 0},
    };
    // Clamp takes the low bound first, the value second and the high bound third, and keeps both
    // edges. Pack colour takes the whole part of each component and puts the first in the low
    // byte, so 0x12, 0x34, 0x56 give 0x563412.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(result(c.command, c.args), c.result);
    }
}

TEST_F(StValue, RandomNumbersFollowTheSeed)
{
    // The first draw is the generator's value reduced modulo the 4096 range, so it stays below
    // 1.0. A zero range gives 0 for both the plain draw and the signed draw.
    EXPECT_EQ(result(stRandom, {4096}), ((41 << 16) + 18467) % 4096) << "a 20.12 value below 1.0";
    EXPECT_EQ(result(stRandom, {0}), 0);
    EXPECT_EQ(result(stRandomSigned, {0}), 0) << "no division by zero";
    // Seeding with 7 twice must replay the same 50 signed draws, each strictly between -100 and
    // 100.
    rand_seed(7);
    std::vector<i32> first;
    for (int i = 0; i < 50; ++i) {
        i32 v = result(stRandomSigned, {100});
        EXPECT_GT(v, -100);
        EXPECT_LT(v, 100);
        first.push_back(v);
    }
    rand_seed(7);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(result(stRandomSigned, {100}), first[static_cast<size_t>(i)]);
}

TEST_F(StValue, SpheresAreBoundedByTheTable)
{
    // The bone goes in as 20.12, so 3 * 4096 is bone 3, and the radius goes in raw. The second
    // call for bone 3 rewrites that bone's radius in place.
    call(stSetSphere, {3 * 4096, 100});
    call(stSetSphere, {3 * 4096, 200});
    EXPECT_EQ(s_->sphereCount, 1) << "the bone's sphere changes, no second one";
    // Bone 4 fills the second entry, and bone 5 is refused with a trace.
    call(stSetSphere, {4 * 4096, 50});
    call(stSetSphere, {5 * 4096, 60});
    EXPECT_EQ(s_->sphereCount, 2) << "the table holds two";
    EXPECT_TRUE(traced("no room for a sphere"));
    call(stRemoveSphere, {3 * 4096});
    ASSERT_EQ(s_->sphereCount, 1);
    // Removing bone 3 moves bone 4's entry to the front. Byte 0 holds the bone, and bytes 2 and 3
    // hold the radius, low byte first.
    const u8* entry = static_cast<const u8*>(addr_bytes(s_->sphereTable, 4));
    EXPECT_EQ(entry[0], 4);
    EXPECT_EQ(entry[2] | entry[3] << 8, 50);
    call(stRemoveSphere, {9 * 4096});
    EXPECT_EQ(s_->sphereCount, 1);

    // On a strat from make({}, 0) the same command stores no sphere, and the count stays 0.
    Strat* bare = make({}, 0);
    call(stSetSphere, {1 * 4096, 10}, bare);
    EXPECT_EQ(bare->sphereCount, 0);
}

TEST_F(StValue, BodyWords)
{
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345, and 0x54321 becomes 0x4321 for word
    // C.
    call(stSetRadius, {0x12345});
    EXPECT_EQ(s_->centreRadius, 0x2345);
    call(stSetWordC, {0x54321});
    EXPECT_EQ(s_->wordC, 0x4321);
    // The shadow texture command replaces just the low half, so the preset high half 0xAAAA
    // survives.
    s_->shadowTexture = 0xAAAA0000;
    call(stSetShadowTexture, {0x12345});
    EXPECT_EQ(s_->shadowTexture, 0xAAAA2345u);
    call(stSetShadowSize, {77});
    EXPECT_EQ(s_->shadowSize, 77);
    // With no player strat, the squared distance is set to 0x200000.
    call(stUpdatePlayerDistance);
    EXPECT_EQ(s_->playerDistSq, 0x200000);
    // A player 4096 away in x is 64 in 1/64 units, so the squared distance is 64 * 64. The command
    // also resets playerDist to 0.
    playerstrat = make();
    playerstrat->pose.pos[0] = 4096;
    s_->playerDist = 5;
    call(stUpdatePlayerDistance);
    EXPECT_EQ(s_->playerDistSq, 64 * 64);
    EXPECT_EQ(s_->playerDist, 0);
}

TEST_F(StValue, ScaleAndProbe)
{
    call(stSetScale, {2048});
    call(stSetScaleY, {8192});
    EXPECT_EQ(s_->scale[0], 2048);
    EXPECT_EQ(s_->scale[1], 8192);
    EXPECT_EQ(s_->scale[2], 2048);
    // The Z offset keeps its low 16 bits, so 0x10003 becomes 3.
    call(stSetProbeOffset, {1, -2, 0x10003});
    const CollisionRecord* c = strat_collision(s_);
    EXPECT_EQ(c->probeOffsetX, 1);
    EXPECT_EQ(c->probeOffsetY, -2);
    EXPECT_EQ(c->probeOffsetZ, 3);
    // An all-zero request spawns a strat without a collision record, so the command has nowhere to
    // write.
    SpawnRequest r{nullptr, 0, 0, 0, 0, 0, 0};
    Strat* plain = strat_spawn(r, {}, gStratCode, 0, 0);
    EXPECT_TRUE(call(stSetProbeOffset, {1, 2, 3}, plain).empty()) << "no record: the arguments are dropped";
}

TEST_F(StValue, Colours)
{
    // Components are 20.12 and are stored as bytes, so blue 300 becomes 44 (300 mod 256). Setting
    // a colour also turns on tintOverride.
    call(stSetColour, {1 * 4096, 2 * 4096, 300 * 4096});
    EXPECT_EQ(s_->tint[2], 44);
    EXPECT_EQ(s_->tintOverride, 1);
    // Adding clamps each channel to 0..255: red 1 - 5 gives 0, and blue 44 + 250 gives 255. The
    // getters return 20.12, so 255 reads back as 255 * 4096.
    call(stAddColour, {-5 * 4096, 0, 250 * 4096});
    EXPECT_EQ(s_->tint[0], 0);
    EXPECT_EQ(s_->tint[2], 255);
    EXPECT_EQ(result(stGetBlue), 255 * 4096);

    MapRegion region{};
    region.ambient[0] = 10;
    region.ambient[1] = 20;
    region.ambient[2] = 30;
    // After clearing, the colour starts from the start region's ambient: red 10 + 5 = 15, green 20
    // - 30 clamps to 0, and blue 30 + 1 = 31.
    gStartRegion = &region;
    call(stClearColour);
    call(stAddColour, {5 * 4096, -30 * 4096, 1 * 4096});
    EXPECT_EQ(result(stGetRed), 15 * 4096) << "from the region's colour";
    EXPECT_EQ(result(stGetGreen), 0);
    EXPECT_EQ(result(stGetBlue), 31 * 4096);

    Strat* plain = make();
    // The global tint is clamped the same way, 300 to 255 and -5 to 0. Strats without an override
    // take it, and so do strats made afterwards, while s_ keeps its red 15.
    call(stTintAllStrats, {300 * 4096, -5 * 4096, 7 * 4096});
    EXPECT_EQ(gStratTintOn, 1u);
    EXPECT_EQ(gStratTint[0], 255);
    EXPECT_EQ(gStratTint[1], 0);
    EXPECT_EQ(plain->tint[2], 7);
    EXPECT_EQ(plain->tintOverride, 1);
    EXPECT_EQ(s_->tint[0], 15) << "a strat with its own colour keeps it";
    EXPECT_EQ(make()->tint[0], 255) << "new strats take the tint";
    // gStartRegion points at a local, so it is cleared before the test returns.
    gStartRegion = nullptr;
}

class StAnim : public StratCmdTest {
protected:
    // Loads a level whose block holds two animation sets: one of four frames with two matrices and
    // one with no frames. four_ and none_ are their addresses in the loaded code.
    void SetUp() override
    {
        StratCmdTest::SetUp();
        AnimSetBuilder four;
        four.frames = 4;
        four.matrices = 2;
        AnimSetBuilder none;
        none.frames = 0;
        block_.sets = {four, none};
        MapBuilder map;
        map.strat_limit = 4;
        ASSERT_TRUE(load_level(block_, map, [](ScriptAssembler& a) { a.halt(); }));
        s_ = make();
        four_ = gStratCode + block_.set_offsets[0];
        none_ = gStratCode + block_.set_offsets[1];
    }

    StratBlockBuilder block_;
    u32 four_ = 0, none_ = 0;
};

TEST_F(StAnim, SetAnimTakesOnlyKnownSets)
{
    s_->animFrame = 3;
    // A known set address resets the frame to 0 and starts animating. An address four bytes into
    // the set is no set start, so the set is cleared and animating stops.
    call(stSetAnim, {static_cast<i32>(four_)});
    EXPECT_EQ(s_->animSet, four_);
    EXPECT_EQ(s_->animFrame, 0);
    EXPECT_TRUE(s_->runFlags & RUN_ANIMATING);
    call(stSetAnim, {static_cast<i32>(four_ + 4)});
    EXPECT_EQ(s_->animSet, 0u);
    EXPECT_FALSE(s_->runFlags & RUN_ANIMATING);
}

TEST_F(StAnim, GotoFrameStepsToAReachableFrame)
{
    struct Case {
        // Each case starts at frame from and asks for frame n in 20.12. The frame ends inside
        // 0..3, so 10 from frame 1 gives 3 and -1 gives 0.
        i32 from, n, to;
    } cases[] = {{1, 3, 3}, {1, 10, 3}, {2, -1, 0}, {0, 0, 0}, {3, 1, 1}};
    s_->animSet = four_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        s_->animFrame = c.from;
        call(stGotoFrame, {c.n * 4096});
        EXPECT_EQ(s_->animFrame, c.to);
    }
    s_->animSet = none_;
    s_->animFrame = 0;
    call(stGotoFrame, {2 * 4096});
    EXPECT_EQ(s_->animFrame, 0) << "a set without frames has none to go to";
}

TEST_F(StAnim, SetFrame)
{
    struct Case {
        i32 n, frame;
    } cases[] = {{2, 2}, {-1, 0}, {4, 0}};
    s_->animSet = four_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        s_->animSpeed = 4096;
        call(stSetFrame, {c.n * 4096});
        EXPECT_EQ(s_->animFrame, c.frame);
        EXPECT_EQ(s_->animSpeed, 0);
        EXPECT_TRUE(s_->runFlags & RUN_ANIMATING);
    }
    call(stSetAnimSpeed, {0x12000});
    EXPECT_EQ(s_->animSpeed, 0x2000);
}

// Bone m of frame f has the translation (f*1000 + m*16 + 12, +13, +14).
TEST_F(StAnim, BonePointLandsInTheStratsWords)
{
    s_->pose.pos[0] = 4096;
    s_->animSet = four_;
    s_->animFrame = 1;
    // Bone 1 of frame 1 has the translation 1028, 1029, 1030. x adds the pose's 4096, y is kept
    // and z is negated, each in 20.12.
    call(stBonePoint, {1 * 4096});
    EXPECT_EQ(static_cast<i32>(s_->bonePoint[0]), 4096 + 1028 * 4096);
    EXPECT_EQ(static_cast<i32>(s_->bonePoint[1]), 1029 * 4096);
    EXPECT_EQ(static_cast<i32>(s_->bonePoint[2]), -1030 * 4096);
    s_->bonePoint[0] = 7;
    call(stBonePoint, {2 * 4096});
    EXPECT_EQ(s_->bonePoint[0], 7u) << "bone 2 of 2";
    s_->animSet = 0;
    call(stBonePoint, {0});
    EXPECT_EQ(s_->bonePoint[0], 7u) << "no set";
}

}  // namespace
