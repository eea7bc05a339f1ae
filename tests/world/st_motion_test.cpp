// Movement, turning and waypoint commands.
#include "tests/world/st_fixture.h"

namespace {

class StMotion : public StratCmdTest {};

// This is a quarter of the full turn 0x1000000 that these angles use.
constexpr i32 kQuarter = 0x400000;

// At yaw 0, local z and walk z move along +z. At a quarter-turn yaw, a local z step of 4096 lands
// on +x and a walk x step lands on -z. The add and subtract y commands ignore yaw. Moves of -1 and
// 1 must come out as -1 and 1, so a single unit survives the rotation.
TEST_F(StMotion, MovesAlongEachAxis)
{
    struct Case {
        const char* what;
        VmHandler command;
        i32 yaw;
        i32 d;
        i32 x, y, z;
    } cases[] = {
        {"local z", stMoveLocalZ, 0, 4096, 0, 0, 4096},
        {"local z back", stMoveLocalZNeg, 0, 4096, 0, 0, -4096},
        {"local x", stMoveLocalX, 0, 4096, 4096, 0, 0},
        {"local x back", stMoveLocalXNeg, 0, 4096, -4096, 0, 0},
        {"local y", stMoveLocalY, 0, 4096, 0, 4096, 0},
        {"local y back", stMoveLocalYNeg, 0, 4096, 0, -4096, 0},
        {"local -1 rounds toward zero", stMoveLocalZ, 0, -1, 0, 0, -1},
        {"local 1", stMoveLocalZ, 0, 1, 0, 0, 1},
        {"local z turned a quarter", stMoveLocalZ, kQuarter, 4096, 4096, 0, 0},
        {"walk z", stWalkZ, 0, 4096, 0, 0, 4096},
        {"walk z back", stWalkZNeg, 0, 4096, 0, 0, -4096},
        {"walk x", stWalkX, 0, 4096, 4096, 0, 0},
        {"walk x back", stWalkXNeg, 0, 4096, -4096, 0, 0},
        {"walk z turned a quarter", stWalkZ, kQuarter, 4096, 4096, 0, 0},
        {"walk x turned a quarter", stWalkX, kQuarter, 4096, 0, 0, -4096},
        {"up", stAddY, 0, 4096, 0, 4096, 0},
        {"down", stSubY, 0, 4096, 0, -4096, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_->pose = Pose{};
        s_->pose.angle[1] = c.yaw;
        EXPECT_TRUE(call(c.command, {c.d}).empty());
        EXPECT_EQ(s_->pose.pos[0], c.x);
        EXPECT_EQ(s_->pose.pos[1], c.y);
        EXPECT_EQ(s_->pose.pos[2], c.z);
    }
}

// The turn goes the short way and is limited to the step. For example, 0x010000 to 0xFF0000 is
// 0x20000 back across zero, within a 0x100000 step. At exactly half a turn there is no short way,
// and the turn is expected upward: 0 becomes 0x100000.
TEST_F(StMotion, TurnsTakeTheShortWayByAtMostTheStep)
{
    struct Case {
        const char* what;
        i32 angle, target;
        i32 step;
        i32 after;
    } cases[] = {
        {"at the target", 0x123000, 0x123000, 0x1000, 0x123000},
        {"within a step", 0x100000, 0x108000, 0x10000, 0x108000},
        {"a step at a time", 0x100000, 0x200000, 0x10000, 0x110000},
        {"back across the seam", 0x010000, 0xFF0000, 0x100000, 0xFF0000},
        {"forward across the seam", 0xFF0000, 0x010000, 0x8000, 0xFF8000},
        {"half a turn goes up", 0, 0x800000, 0x100000, 0x100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_->pose.angle[1] = c.angle;
        call(stTurnToAngle, {c.target, c.step});
        EXPECT_EQ(s_->pose.angle[1], c.after);
    }
}

TEST_F(StMotion, TurnTargets)
{
    Pose p{};
    // The other strat lies a quarter turn away. A step of 0x100000 therefore stops the yaw at
    // 0x100000, not 0x400000.
    p.pos[0] = 4096;  // to the +x side: yaw a quarter turn
    Strat* other = make(p);
    struct Case {
        const char* what;
        VmHandler command;
        std::vector<i32> args;
        i32 yaw, pitch;
    } cases[] = {
        {"point", stTurnToPoint, {4096, 0, 0, 0x100000}, 0x100000, 0},
        {"point above", stPitchToPoint, {0, 4096, 4096, 0x100000}, 0, 0xF00000},
        {"aim", stAimAtPoint, {0, 4096, 4096, 0x100000}, 0, 0xF00000},
        {"no player", stTurnToPlayer, {0x100000}, 0, 0},
        {"no waypoint", stAimAtWaypoint, {0x100000}, 0, 0},
        {"strat", stTurnToStrat, {static_cast<i32>(strat_addr(other)), 0x100000}, 0x100000, 0},
        {"not a strat", stTurnToStrat, {static_cast<i32>(strat_addr(other)) + 4, 0x100000}, 0, 0},
        {"no strat", stTurnToStrat, {0, 0x100000}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_->pose = Pose{};
        EXPECT_TRUE(call(c.command, c.args).empty());
        EXPECT_EQ(s_->pose.angle[1], c.yaw);
        EXPECT_EQ(s_->pose.angle[0], c.pitch);
    }
    playerstrat = other;
    s_->pose = Pose{};
    call(stTurnToPlayer, {0x100000});
    EXPECT_EQ(s_->pose.angle[1], 0x100000);
    s_->pose = Pose{};
    // Facing away means turning three quarters up or one quarter down. The short way gives 0 -
    // 0x100000 = 0xF00000.
    call(stTurnFromPlayer, {0x100000});
    EXPECT_EQ(s_->pose.angle[1], 0xF00000) << "away from the player";
    // A waypoint at (0, -5) lies half a turn away, so the tie is again broken upward.
    chain({{0, -5}});
    s_->pose = Pose{};
    call(stTurnToWaypoint, {0x100000});
    EXPECT_EQ(s_->pose.angle[1], 0x100000) << "half a turn away, turned up";
}

TEST_F(StMotion, RollSineCosineSign)
{
    // Rolling left subtracts, so 0 - 0x10000 wraps to 0xFF0000. A roll right of 0x20000 then gives
    // 0x10000. Sine and cosine answer in fixed point, where 4096 is one. Sign returns 4096, 0 or
    // -4096.
    call(stRollLeft, {0x10000});
    EXPECT_EQ(s_->pose.angle[2], 0xFF0000);
    call(stRollRight, {0x20000});
    EXPECT_EQ(s_->pose.angle[2], 0x10000);
    EXPECT_EQ(result(stSin, {kQuarter}), 4096);
    EXPECT_EQ(result(stSin, {kQuarter + 0xFFF}), 4096) << "the fraction of the table angle is dropped";
    EXPECT_EQ(result(stCos, {0}), 4096);
    EXPECT_EQ(result(stCos, {-kQuarter * 2}), -4096);
    EXPECT_EQ(result(stSign, {5}), 4096);
    EXPECT_EQ(result(stSign, {0}), 0);
    EXPECT_EQ(result(stSign, {-5}), -4096);
}

// The fixture path has three waypoints at x 0, 10 and 20 on z 0. The tests expect the path to
// start with the first one current. put takes whole units and scales them by 4096.
class StWaypoints : public StratCmdTest {
protected:
    void SetUp() override
    {
        StratCmdTest::SetUp();
        w_ = chain({{0, 0}, {10, 0}, {20, 0}});
    }

    // Index of the current waypoint, -1 for none.
    int current() const
    {
        for (int i = 0; i < 3; ++i) {
            if (s_->wpCurrent == addr_of(&w_[i]))
                return i;
        }
        return -1;
    }

    void put(i32 x, i32 z)
    {
        s_->pose.pos[0] = x * 4096;
        s_->pose.pos[2] = z * 4096;
    }

    Waypoint* w_ = nullptr;
};

// Steps wrap over three waypoints, counting the whole part of the argument modulo 3. For example,
// 4 is 1 step, and -100000 is congruent to 2. A step of 0 stays put.
TEST_F(StWaypoints, StepsWrapAtBothEnds)
{
    struct Case {
        VmHandler command;
        std::vector<i32> args;
        int from, to;
    } cases[] = {
        {stNextWaypoint, {}, 0, 1},        {stNextWaypoint, {}, 2, 0},
        {stPrevWaypoint, {}, 0, 2},        {stPrevWaypoint, {}, 2, 1},
        {stFirstWaypoint, {}, 2, 0},       {stLastWaypoint, {}, 0, 2},
        {stStepWaypoints, {4 * 4096}, 0, 1}, {stStepWaypoints, {-4096}, 0, 2},
        {stStepWaypoints, {100000 * 4096}, 0, 1}, {stStepWaypoints, {-100000 * 4096}, 0, 2},
        {stStepWaypoints, {0}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from * 10 + c.to);
        s_->wpCurrent = addr_of(&w_[c.from]);
        EXPECT_TRUE(call(c.command, c.args).empty());
        EXPECT_EQ(current(), c.to);
    }
}

// The first next moves to waypoint 1, which is saved. The second next moves to 2, and restoring
// returns to 1.
TEST_F(StWaypoints, SavedWaypoint)
{
    call(stNextWaypoint);
    call(stSaveWaypoint);
    call(stNextWaypoint);
    call(stRestoreWaypoint);
    EXPECT_EQ(current(), 1);
}

// From x 5, waypoints 0 and 10 are tied and the first wins. With waypoint 1 current at x 11, the
// nearest other is 2 (9 away) rather than 0 (11 away). From -5 the farthest would be the last
// waypoint, but waypoint 1 is expected instead.
TEST_F(StWaypoints, NearestAndFarthest)
{
    struct Case {
        const char* what;
        VmHandler command;
        i32 x;
        int from, to;
    } cases[] = {
        {"nearest", stNearestWaypoint, 11, 0, 1},
        {"nearest, first on a tie", stNearestWaypoint, 5, 2, 0},
        {"nearest in x-z", stNearestWaypointXZ, 19, 0, 2},
        {"nearest other than the current", stNearestOtherWaypoint, 11, 1, 2},
        {"farthest", stFarthestWaypoint, 25, 1, 0},
        {"farthest is never the last", stFarthestWaypoint, -5, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.x, 0);
        s_->wpCurrent = addr_of(&w_[c.from]);
        call(c.command);
        EXPECT_EQ(current(), c.to);
    }
    // With no player the current waypoint stays 1, left from the last case. With a player at x 19
    // it becomes 2.
    call(stNearestWaypointToPlayer);
    EXPECT_EQ(current(), 1) << "no player, no change";
    playerstrat = make();
    playerstrat->pose.pos[0] = 19 * 4096;
    call(stNearestWaypointToPlayer);
    EXPECT_EQ(current(), 2);
}

// The one-waypoint chain is made the strat's path. Neither farthest nor next may move away from
// its only waypoint.
TEST_F(StWaypoints, APathOfOneKeepsItsWaypoint)
{
    Waypoint* w = chain({{7, 7}});
    put(0, 0);
    call(stFarthestWaypoint);
    EXPECT_EQ(s_->wpCurrent, addr_of(w));
    call(stNextWaypoint);
    EXPECT_EQ(s_->wpCurrent, addr_of(w));
}

TEST_F(StWaypoints, WaypointAngles)
{
    // Waypoint angles keep 12 bits of the whole-turn angle. 0x1234567 shifted down 12 is 0x1234,
    // masked to 0x234. -4096 becomes 0xFFF (4095), and 0x7000 becomes 7.
    call(stSetWaypointAngleX, {0x1234567});
    call(stSetWaypointAngleY, {-4096});
    call(stSetWaypointAngleZ, {0x7000});
    EXPECT_EQ(w_[0].angle[0], 0x234u);
    EXPECT_EQ(w_[0].angle[1], 4095u);
    EXPECT_EQ(w_[0].angle[2], 7u);
}

// The box runs from the current waypoint to the next in x-z and has no depth here. From waypoint
// 0, x 5 and x 10 are inside, while x 11 and z 1 are outside.
TEST_F(StWaypoints, BoxToTheNextWaypoint)
{
    struct Case {
        int from;
        i32 x, z;
        i32 in;
    } cases[] = {
        {0, 5, 0, 1},  {0, 10, 0, 1}, {0, 11, 0, 0}, {0, 5, 1, 0},
        {1, 15, 0, 1}, {2, 5, 0, 1},  // the last one's box reaches back to the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from * 100 + c.x);
        s_->wpCurrent = addr_of(&w_[c.from]);
        EXPECT_EQ(result(stInWaypointBox, {c.x * 4096, c.z * 4096}), c.in);
    }
    // Clamping (30, -5) into the box from 0 to 10 along z 0 gives (10, 0).
    s_->wpCurrent = addr_of(&w_[0]);
    put(30, -5);
    call(stClampToWaypointBox);
    EXPECT_EQ(s_->pose.pos[0], 10 * 4096);
    EXPECT_EQ(s_->pose.pos[2], 0);
}

// Without a path every waypoint command does nothing, or pushes 0.
TEST_F(StWaypoints, NothingWithoutACurrentWaypoint)
{
    // Clearing head, tail and current leaves the strat with no path.
    s_->wpHead = s_->wpTail = s_->wpCurrent = 0;
    put(3, 3);
    for (VmHandler h : {stNextWaypoint, stPrevWaypoint, stFirstWaypoint, stLastWaypoint, stNearestWaypoint,
                        stFarthestWaypoint, stClampToWaypointBox, stPoseFromWaypoint}) {
        EXPECT_TRUE(call(h).empty());
        EXPECT_EQ(s_->wpCurrent, 0u);
    }
    // Stepping, setting an angle and the box test must leave the pose and the fixture waypoints
    // untouched. The box test pushes 0.
    call(stStepWaypoints, {5 * 4096});
    call(stSetWaypointAngleY, {4096});
    EXPECT_EQ(result(stInWaypointBox, {3 * 4096, 3 * 4096}), 0);
    EXPECT_EQ(s_->pose.pos[0], 3 * 4096);
    EXPECT_EQ(w_[0].angle[1], 0u);
}

}  // namespace
