// Script variables: the read table, addresses and stores.
#include "game/game_services.h"
#include "input/pad.h"
#include "tests/world/world_fixture.h"
#include "world/collide_record.h"

namespace {

// Loads a one-halt script, then builds two chained waypoints and one region directly in fixture
// memory and registers them in the map. It spawns a single strat, self_, with no player, camera,
// registers, collision record or placement.
class VmVars : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ScriptAssembler a;
        a.halt();
        load(a);
        // Two waypoints in a chain and one region at tile (1, 0, 2).
        Waypoint* w = static_cast<Waypoint*>(alloc(2 * sizeof(Waypoint)));
        map_->waypoints = addr_of(w);
        map_->waypoint_count = 2;
        // w[0] has no prev link, which is why variable 3 reads 2 ("first of its chain") in
        // WaypointAndRegionValues.
        w[0].next = addr_of(&w[1]);
        w[1].prev = addr_of(&w[0]);
        w[0].position[0] = 4096;
        w[0].position[2] = 4096 * 2;
        w[0].angle[1] = 3;
        w[0].wpWordA = 77;
        w[0].wpWordB = 88;
        MapRegion* r = static_cast<MapRegion*>(alloc(sizeof(MapRegion)));
        map_->regions = addr_of(r);
        map_->region_count = 1;
        r->tile[0] = 1;
        r->tile[2] = 2;
        r->position[0] = 0x12345;
        // Read through variable 129 as 0xC00 << 12; the low 0x04 bits are dropped.
        r->flags = 0xC04;
        waypoints_ = w;
        // The pool is created before the spawn; variables 51 and 52 then read one live strat and a
        // pool of 50 * 4096.
        pool();
        self_ = spawn(gStratCode);
    }

    // Both the caller and self default to self_.
    i32 read(i32 n, Strat* caller = nullptr) { return static_cast<i32>(vm_var_value(caller ? caller : self_, self_, n)); }

    Strat* self_ = nullptr;
    Waypoint* waypoints_ = nullptr;
};

TEST_F(VmVars, ReadTable)
{
    // 0x1234567 is wider than 24 bits, so variable 37 reads 0x234567.
    self_->pose.angle[0] = 0x1234567;
    self_->animFrame = 3;
    self_->playerDistSq = 64 * 64;
    self_->hitDirection = 2;
    // 0x7FFFFFFF masks to 0xFFFFFF through variable 140.
    self_->prevPose.angle[1] = 0x7FFFFFFF;
    struct Case {
        i32 number;
        i32 expected;
        const char* what;
    } cases[] = {
        {37, 0x234567, "angles are masked to 24 bits"},
        {140, 0xFFFFFF, "previous angles too"},
        {14, 12288, "frame 3"},
        {15, 0, "not animating"},
        {12, 409600, "no player: far away"},
        {41, 0, "yaw to a missing player"},
        {107, 409600, "x-z distance to a missing player"},
        {99, 409600, "distance to a missing register 1"},
        {101, -4096, "in no region"},
        {129, -4096, "in no region"},
        {22, 1024, "centre radius, not shifted"},
        {126, -1, "hit depth, not shifted"},
        {127, 2 * 4096, "hit direction x4096"},
        {45, 4096, "cached distance from the squared distance"},
        {52, 50 * 4096, "the pool size: limit + 30"},
        {51, 4096, "one live strat"},
        {48, 4096, "scale x"},
        {138, 4096, "opacity"},
        {16, 0, "no collision record"},
        {217, 0, "no collision record"},
        {3, 0, "no current waypoint"},
        {164, 0, "no placement"},
        {29, 0, "no placement"},
        {94, 84, "constant"},
        {95, 123, "constant"},
        {130, 42, "constant"},
        {242, 0x3E8000, "draw distance without state flag 0x10000"},
        {65, 0, "no camera target"},
        {68, 0, "no camera"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.number), c.expected) << c.number << ": " << c.what;
    // After variable 45 is read, playerDist holds the value it derived.
    EXPECT_EQ(self_->playerDist, 4096) << "variable 45 keeps what it computed";
}

TEST_F(VmVars, WaypointAndRegionValues)
{
    self_->wpCurrent = map_->waypoints;
    self_->pose.pos[0] = 4096 + 100;
    self_->pose.pos[2] = 2 * 4096 + 5;
    EXPECT_EQ(read(3), 2) << "first of its chain: no previous";
    EXPECT_EQ(read(4), 77);
    EXPECT_EQ(read(185), 88);
    EXPECT_EQ(read(6), 4096);
    EXPECT_EQ(read(10), 3 * 4096);
    EXPECT_EQ(read(53), 64) << "100 raw units is one 1/64 step: 64 in 20.12";
    EXPECT_EQ(read(249), static_cast<i32>(map_->waypoints));
    EXPECT_EQ(read(101), 0x12000);
    EXPECT_EQ(read(129), 0xC00 << 12);
    // Four bytes into the first waypoint matches no waypoint's start, so waypoint variables read
    // 0.
    self_->wpCurrent = map_->waypoints + 4;
    EXPECT_EQ(read(4), 0) << "an address inside a waypoint is no waypoint";
}

TEST_F(VmVars, SpecialTargetsAndCamera)
{
    Pose p{};
    p.pos[0] = 4096 * 3;
    p.angle[1] = 0xFFF000;
    gCameraStrat = spawn(gStratCode);
    gCameraTargetStrat = spawn(gStratCode, 4, 0, 0, p);
    EXPECT_EQ(read(65), -1);
    EXPECT_EQ(read(68), 3 * 4096);
    EXPECT_EQ(read(72), 3 * 4096);
    // 0xFFF000 is 0x1000 short of a full 24-bit turn, so the yaw to the target reads -0x1000
    // rather than 0xFFF000.
    EXPECT_EQ(read(70), -0x1000) << "the short way round";
    EXPECT_EQ(read(57), 0) << "no player";
    playerstrat = self_;
    EXPECT_EQ(read(57), static_cast<i32>(strat_addr(self_)));
}

TEST_F(VmVars, PadWords)
{
    gPadStickDirection = 1024;
    gCameraPose.angle[1] = 3584;
    gMenuPressed = 0x40;
    gPadStickMagnitude = 181;
    EXPECT_EQ(read(78), 1024 << 12);
    // (1024 + 3584) mod 4096 = 512, which is 512 << 12 in 20.12.
    EXPECT_EQ(read(79), 512 << 12) << "turned by the camera's yaw, modulo a turn";
    EXPECT_EQ(read(44), 0x40);
    EXPECT_EQ(read(77), 181);
    // Reset by hand, because this fixture keeps no undo list for globals.
    gPadStickDirection = 0;
    gCameraPose.angle[1] = 0;
    gMenuPressed = 0;
    gPadStickMagnitude = 0;
}

TEST_F(VmVars, ScriptsReadThroughEveryTarget)
{
    ScriptAssembler a;
    // Opcode 7 reads self's variable 22 (1024). Opcodes 28 and 26 read 22 through targets that do
    // not exist, and numbers 2 and 300 are undefined, so all four read 0. Four adds then reduce
    // the five pushes to 1024.
    a.op(7, 22).op(28, 22).op(26, 22).op(7, 2).op(7, 300);
    a.op(73).op(73).op(73).op(73).setGlobal(0);
    // Opcode 11 takes variable 45's address and opcode 29 takes the missing player's address for
    // 34. Both are 0, so their sum stored to global 1 is 0.
    a.op(11, 45).op(29, 34).op(73).setGlobal(1).halt();
    reset();
    Strat* s = run(a);
    EXPECT_EQ(gScriptGlobals[0], 1024u) << "missing targets and undefined numbers read 0";
    EXPECT_EQ(gScriptGlobals[1], 0u) << "variable 45 and a missing player have no address";
    EXPECT_EQ(s->stackDepth, 0);
    EXPECT_TRUE(traced("no variable 2"));
    EXPECT_TRUE(traced("no variable 300"));
}

TEST_F(VmVars, StoresThroughAddresses)
{
    ScriptAssembler a;
    // Opcode 77 pops a value and an address and stores the value there. The pushes go address
    // first.
    a.varAddr(36).push(5 * 4096).op(77);  // position z through its address
    a.varAddr(22).push(-1).op(77);        // the 16-bit centre radius
    a.varAddr(217).push(300).op(77);      // the 16-bit wall radius
    a.push(4096).setVar(34);              // position x by number
    a.push(3 * 4096).setVar(189);         // a game word by number
    a.op(11, 58).push(7).op(77);          // the camera look point through its address
    a.halt();
    reset();
    load(a);
    pool();
    // The 0x8000 flag is what strat_collision below relies on; the fields are set before
    // strat_update_all runs the script.
    Strat* s = spawn(gStratCode, 0, 0, 0x8000);
    s->hitDepth = 5;
    CollisionRecord* c = strat_collision(s);
    c->wallType = 9;
    strat_update_all();
    EXPECT_EQ(s->pose.pos[2], 5 * 4096);
    EXPECT_EQ(s->pose.pos[0], 4096);
    EXPECT_EQ(s->centreRadius, -1);
    // Storing -1 into the 16-bit centre radius must not spill into hitDepth beside it, and the
    // wall radius store likewise must not touch wallType.
    EXPECT_EQ(s->hitDepth, 5) << "the neighbouring field survives";
    EXPECT_EQ(c->wallRadius, 300);
    EXPECT_EQ(c->wallType, 9);
    EXPECT_EQ(gHealth, 3 * 4096);
    EXPECT_EQ(gCameraAimPoint[0], 7);
    EXPECT_TRUE(s->runFlags & RUN_HALT);
}

TEST_F(VmVars, NullAddressesTakeNoStore)
{
    // Variable 45 has no address even though it reads a value.
    EXPECT_EQ(vm_var_address(self_, self_, 45), 0u);
    EXPECT_EQ(vm_var_address(self_, self_, 16), 0u) << "no collision record";
    EXPECT_EQ(vm_var_address(self_, self_, 4), 0u) << "no current waypoint";
    EXPECT_EQ(vm_var_address(self_, self_, 164), 0u);
    // Only the placement variable traces a message when it has nothing to point at.
    EXPECT_TRUE(traced("Doesn't have a MapStrat (&Param1->Stack)"));
    // A store to a number without an address does nothing but trace.
    vm_var_store(self_, self_, 16, 99);
    EXPECT_TRUE(traced("variable 16 cannot be stored"));
}

TEST_F(VmVars, CurrentWaypointTakesOnlyMapWaypoints)
{
    // The test takes 48 bytes as the stride between map waypoints.
    const u32 second = map_->waypoints + 48;
    const struct {
        u32 value;
        u32 expected;
    } cases[] = {
        {0, 0},
        {second, second},
        {map_->waypoints + 4, 0},
        {map_->waypoints + 2 * 48, 0},
        {gStratCode, 0},
    };
    // Stores to 249 keep 0 and the exact start of a map waypoint. An address inside a waypoint,
    // one past the last, or the code address all become 0.
    for (const auto& c : cases) {
        vm_var_store(self_, self_, 249, c.value);
        EXPECT_EQ(self_->wpCurrent, c.expected) << std::hex << c.value;
    }
}

}  // namespace
