// Collision through the tick: floors, ceilings and walls of map pieces and
// platform strats, the player's sphere hits and the ground slope.
#include "tests/fixtures/collision_models.h"
#include "tests/world/world_fixture.h"
#include "world/collide.h"
#include "world/collide_poly.h"
#include "world/collide_record.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>

namespace {

constexpr i32 kUnit = 4096;
constexpr u32 RUN_SKIP_STRAT_WALLS = 0x200;
constexpr u32 RUN_CEILING = 0x200000;
constexpr u32 RUN_SWAP_IGNORED = 0x8000000;

class Collide : public WorldTest {
protected:
    struct PieceAt {
        u32 cx, cz, model;
        u32 yaw = 0;
        u32 originDz = 0;  // the piece's origin this many cells further in z
    };

    // A level of w x d cells with a piece of a level model at the corner of
    // each cell listed. The script "idle" yields for ever; "fall" moves the
    // strat down a quarter unit a tick and stops it on its floor.
    void level(u32 w, u32 d, std::vector<ModelBuilder> models, std::vector<PieceAt> pieces)
    {
        levelModels_ = std::move(models);
        MapBuilder map;
        map.width = w;
        map.depth = d;
        map.strat_limit = 40;
        for (const PieceAt& p : pieces) {
            auto piece = MapBuilder::piece_in_cell(p.cx, p.cz, p.model,
                                                   static_cast<u32>(levelModels_[p.model].vertices.size()));
            piece.position = {p.cx * kUnit, 0, (p.cz + p.originDz) * kUnit};
            piece.angle = {0, p.yaw, 0};
            map.pieces.push_back(piece);
        }
        StratBlockBuilder block;
        block.models = {collision_platform_model(), collision_ramp_model(), collision_wall_model(5)};
        ASSERT_TRUE(load_level(block, map, [](ScriptAssembler& a) {
            a.label("idle").op(43, -1);
            a.label("fall").var(35).push(1024).op(74).setVar(35);
            a.var(35).var(16).op(79).to(20, "stand").var(16).setVar(35);
            a.label("stand").to(43, "fall");
        }));
        block_ = block;
    }

    // A strat with a full collision record at (x, y, z) world units.
    Strat* strat(float x, float y, float z, u32 runFlags, const char* script = "idle")
    {
        Pose p{};
        p.pos[0] = static_cast<i32>(x * kUnit);
        p.pos[1] = static_cast<i32>(y * kUnit);
        p.pos[2] = static_cast<i32>(z * kUnit);
        Strat* s = spawn(code(script), 4, 0, CREATE_FULL_COLLISION, p);
        EXPECT_NE(s, nullptr);
        s->runFlags |= runFlags;
        return s;
    }

    // A solid platform strat with model m of the strat block.
    Strat* platform(float x, float y, float z, u32 model = 0)
    {
        Strat* t = strat(x, y, z, 0);
        t->model = gStratCode + block_.model_offsets[model];
        t->stateFlags |= STATE_HAS_FACES;
        t->boundingRadius = 2 * kUnit;
        return t;
    }

    static CollisionRecord& rec(const Strat* s) { return *strat_collision(s); }

    // Moves a strat to (x, z) for the next tick, its last place staying the
    // previous position.
    static void move_to(Strat* s, float x, float z)
    {
        s->pose.pos[0] = static_cast<i32>(x * kUnit);
        s->pose.pos[2] = static_cast<i32>(z * kUnit);
    }

    StratBlockBuilder block_;
};

TEST_F(Collide, AStratFallsToTheFloorAndStandsOnIt)
{
    level(1, 1, {collision_floor_model()}, {{0, 0, 0}});
    Strat* s = strat(0.5f, 2.0f, 0.5f, RUN_FLOOR_TEST, "fall");
    for (int i = 0; i < 12; ++i)
        strat_update_all();
    EXPECT_EQ(s->pose.pos[1], 0);
    const CollisionRecord& c = rec(s);
    EXPECT_EQ(c.contactFlags & (COLL_MAP_FLOOR | COLL_STRAT_FLOOR), COLL_MAP_FLOOR);
    EXPECT_EQ(c.floorHeight, 0);
    EXPECT_EQ(c.floorType, 1);
    EXPECT_EQ(c.floorPiece, 0);
    EXPECT_EQ(c.floorPiecePoly, 0);
    EXPECT_EQ(c.mapFloorHeight, 0);
    EXPECT_EQ(c.stratFloorHeight, -65536) << "no platform";
    EXPECT_EQ(c.stratFloorType, 65535);
}

TEST_F(Collide, FloorHeightsFollowTheRampAndThePiecesYaw)
{
    // A ramp rising along x; turned a quarter turn about the far corner of
    // its cell it rises along -z.
    level(2, 2, {collision_ramp_model()}, {{0, 0, 0}, {1, 1, 0, 1024, 1}});
    struct Case {
        float x, z;
        i32 height;
    } cases[] = {
        {0.25f, 0.5f, kUnit / 4},
        {0.75f, 0.5f, 3 * kUnit / 4},
        // In cell (1, 1), whose piece turns by a quarter: the local x is
        // the world's -z from the piece origin at (1, 2).
        {1.5f, 2.0f - 0.25f, kUnit / 4},
        {1.5f, 2.0f - 0.75f, 3 * kUnit / 4},
    };
    for (const Case& k : cases) {
        Strat* s = strat(k.x, 0.8f, k.z, RUN_FLOOR_TEST);
        strat_update_all();
        EXPECT_NEAR(rec(s).floorHeight, k.height, 40) << k.x << ", " << k.z;
        EXPECT_TRUE(rec(s).contactFlags & COLL_MAP_FLOOR);
        s->runFlags |= RUN_REMOVE;
    }
}

TEST_F(Collide, LeavingTheGridStopsASolidGroundStratAndDropsTheOthersFloor)
{
    level(1, 1, {collision_floor_model()}, {{0, 0, 0}});
    Strat* solid = strat(0.5f, 0, 0.5f, RUN_FLOOR_TEST | RUN_SKIP_STRAT_WALLS);
    Strat* loose = strat(0.5f, 0, 0.5f, RUN_FLOOR_TEST);
    strat_update_all();
    ASSERT_TRUE(rec(solid).contactFlags & COLL_MAP_FLOOR);
    move_to(solid, -0.5f, 0.5f);
    move_to(loose, -0.5f, 0.5f);
    strat_update_all();

    EXPECT_EQ(solid->pose.pos[0], kUnit / 2) << "back where it stood";
    EXPECT_EQ(rec(solid).contactFlags & (COLL_MAP_FLOOR | COLL_MAP_WALL | COLL_STRAT_FLOOR), COLL_MAP_FLOOR | COLL_MAP_WALL);
    // The way back is +x: trunc(atan2(1, 0) × −651.8986) is −1023.
    EXPECT_EQ(rec(solid).wallAngle, static_cast<u16>(-1023));
    EXPECT_EQ(rec(solid).floorHeight, 0) << "keeps the floor it stood on";

    EXPECT_EQ(loose->pose.pos[0], -kUnit / 2);
    EXPECT_EQ(rec(loose).contactFlags & (COLL_MAP_FLOOR | COLL_STRAT_FLOOR), 0);
    EXPECT_EQ(rec(loose).floorHeight, -65536);
    EXPECT_EQ(rec(loose).floorType, 65535);
}

TEST_F(Collide, IgnoredTypesAndTheNeverFloorType)
{
    struct Case {
        u8 type;
        bool swapped;
        bool floor;
    } cases[] = {
        {1, false, true},  {17, false, false}, {18, false, true},
        {17, true, true},  {18, true, false},  {30, false, false},
    };
    for (const Case& k : cases) {
        reset();
        level(1, 1, {collision_floor_model(0, k.type)}, {{0, 0, 0}});
        Strat* s = strat(0.5f, 0.1f, 0.5f, RUN_FLOOR_TEST | (k.swapped ? RUN_SWAP_IGNORED : 0));
        strat_update_all();
        const CollisionRecord& c = rec(s);
        SCOPED_TRACE(testing::Message() << "type " << int(k.type) << (k.swapped ? " swapped" : ""));
        EXPECT_EQ((c.contactFlags & COLL_MAP_FLOOR) != 0, k.floor);
        EXPECT_EQ(c.floorType, k.floor ? k.type : 65535);
        EXPECT_EQ(c.floorHeight, k.floor ? 0 : -65536);
        EXPECT_EQ(c.mapFloorType, k.floor ? k.type : 65535);
    }
}

TEST_F(Collide, ASunkenStratTakesTheFloorAboveUnlessItKeepsToSolidGround)
{
    level(1, 1, {collision_floor_model(1.0f)}, {{0, 0, 0}});
    Strat* sunk = strat(0.5f, 0, 0.5f, RUN_FLOOR_TEST);
    Strat* solid = strat(0.5f, 0, 0.5f, RUN_FLOOR_TEST | RUN_SKIP_STRAT_WALLS);
    strat_update_all();
    EXPECT_EQ(rec(sunk).floorHeight, kUnit);
    EXPECT_TRUE(rec(sunk).contactFlags & COLL_MAP_FLOOR);
    EXPECT_EQ(rec(sunk).mapFloorHeight, kUnit);
    EXPECT_EQ(rec(solid).mapFloorHeight, -65536) << "the floor above is not its floor";
}

// The ceiling's height, and its type for a strat kept on solid ground, are
// those of the ceiling found above, touched or not.
TEST_F(Collide, CeilingIsTouchedWhenTheStratsTopReachesIt)
{
    struct Case {
        float y;
        u32 flags;
        bool touching;
        u16 type;
    } cases[] = {
        {0.0f, 0, false, 65535},
        {1.5f, 0, true, 65535},
        {0.0f, RUN_SKIP_STRAT_WALLS, false, 7},
        {1.5f, RUN_SKIP_STRAT_WALLS, true, 7},
        {0.0f, RUN_WALL_TEST, false, 7},
    };
    for (const Case& k : cases) {
        reset();
        level(1, 1, {collision_ceiling_model(2.5f, 7)}, {{0, 0, 0}});
        Strat* s = strat(0.5f, k.y, 0.5f, RUN_FLOOR_TEST | RUN_CEILING | k.flags);
        strat_update_all();
        const CollisionRecord& c = rec(s);
        SCOPED_TRACE(k.y);
        EXPECT_NEAR(c.ceilingHeight, 5 * kUnit / 2, 2);
        EXPECT_EQ((c.contactFlags & COLL_CEILING) != 0, k.touching);
        EXPECT_EQ(c.ceilingType, k.type);
    }
}

TEST_F(Collide, EqualMapAndStratFloorsChooseTheStrat)
{
    // The platform's top is 0.5 above its origin; placed at -0.5 it is
    // level with the map floor.
    level(1, 1, {collision_floor_model()}, {{0, 0, 0}});
    Strat* t = platform(0.5f, -0.5f, 0.5f);
    Strat* s = strat(0.5f, 0.1f, 0.5f, RUN_FLOOR_TEST);
    strat_update_all();
    const CollisionRecord& c = rec(s);
    EXPECT_EQ(c.contactFlags & (COLL_MAP_FLOOR | COLL_STRAT_FLOOR), COLL_STRAT_FLOOR);
    EXPECT_EQ(c.floorStrat, strat_index(t));
    EXPECT_EQ(c.floorHeight, 0);
    EXPECT_EQ(c.mapFloorHeight, 0);
    EXPECT_EQ(c.stratFloorHeight, 0);
}

// The wall of the wall model lies at x = 0.5 facing -x; the second at z =
// 0.5 facing -z. The probe radius is a quarter unit.
TEST_F(Collide, AWallPushesBackAndTwoWallsAverage)
{
    level(1, 1, {collision_wall_model(), collision_wall_z_model(3)}, {{0, 0, 0}, {0, 0, 1}});
    Strat* one = strat(0.2f, 1.0f, 0.2f, RUN_WALL_TEST);
    strat_update_all();
    EXPECT_EQ(rec(one).wallAngle, 65535) << "out of reach";
    move_to(one, 0.4f, 0.2f);
    strat_update_all();
    i32 pushed = one->pose.pos[0] - static_cast<i32>(0.4f * kUnit);
    EXPECT_LT(pushed, 0);
    EXPECT_NEAR(pushed, -(kUnit / 4 - static_cast<i32>(0.1f * kUnit)), 20) << "out to the radius";
    EXPECT_EQ(one->pose.pos[2], static_cast<i32>(0.2f * kUnit));
    // trunc(atan2(-x, 0) × −651.8986): 1023, a quarter turn less a unit.
    EXPECT_EQ(rec(one).wallAngle, 1023);
    EXPECT_EQ(rec(one).wallType, 1);
    EXPECT_EQ(rec(one).wallOwner, 0);
    EXPECT_TRUE(rec(one).contactFlags & COLL_MAP_WALL);

    Strat* corner = strat(0.2f, 1.0f, 0.2f, RUN_WALL_TEST);
    one->runFlags |= RUN_REMOVE;
    strat_update_all();
    move_to(corner, 0.4f, 0.4f);
    strat_update_all();
    i32 dx = corner->pose.pos[0] - static_cast<i32>(0.4f * kUnit);
    i32 dz = corner->pose.pos[2] - static_cast<i32>(0.4f * kUnit);
    EXPECT_NEAR(dx, pushed / 2, 1) << "half of each wall's push";
    EXPECT_NEAR(dz, pushed / 2, 1);
    EXPECT_EQ(rec(corner).wallAngle, 1535);
    // The cell lists its pieces newest first: the first piece is met last.
    EXPECT_EQ(rec(corner).wallType, 1);
    EXPECT_EQ(rec(corner).wallOwner, 0);
}

TEST_F(Collide, AWallIsIgnoredWhileTheStratMovesAwayFromIt)
{
    level(1, 1, {collision_wall_model()}, {{0, 0, 0}});
    struct Case {
        float from, to;
        bool pushed;
    } cases[] = {
        {0.2f, 0.4f, true},   // toward the face
        {0.4f, 0.4f, true},   // standing still touches
        {0.45f, 0.4f, false}, // moving away
    };
    for (const Case& k : cases) {
        // Walls are tested from the second tick, once it has moved.
        Strat* s = strat(k.from, 1.0f, 0.5f, 0);
        strat_update_all();
        s->runFlags |= RUN_WALL_TEST;
        move_to(s, k.to, 0.5f);
        strat_update_all();
        SCOPED_TRACE(k.from);
        EXPECT_EQ(s->pose.pos[0] != static_cast<i32>(k.to * kUnit), k.pushed);
        EXPECT_EQ(rec(s).wallAngle, k.pushed ? 1023 : 65535);
        s->runFlags |= RUN_REMOVE;
    }
}

// A script may leave any word in the platform's yaw (INT_MIN is a whole
// number of turns): the turn is the same.
TEST_F(Collide, APlatformCarriesItsRiderAsItMovesAndTurns)
{
    for (i32 startYaw : {0, INT_MIN}) {
        SCOPED_TRACE(startYaw);
        reset();
        level(1, 1, {}, {});
        Strat* t = platform(0, 0, 0);
        t->pose.angle[1] = startYaw;
        Strat* r = strat(0.5f, 0.5f, 0, RUN_FLOOR_TEST);
        r->stateFlags |= STATE_CARRIED;
        strat_update_all();
        ASSERT_EQ(rec(r).contactFlags & (COLL_MAP_FLOOR | COLL_STRAT_FLOOR), COLL_STRAT_FLOOR);
        EXPECT_EQ(rec(r).floorStrat, strat_index(t));
        EXPECT_EQ(rec(r).floorHeight, kUnit / 2);
        strat_update_all();

        t->pose.pos[0] += kUnit;
        t->pose.angle[1] = 1024 << 12;
        strat_update_all();
        EXPECT_EQ(r->pose.pos[0], kUnit) << "moved with it, then turned about it";
        EXPECT_EQ(r->pose.pos[2], -kUnit / 2);
        EXPECT_EQ(r->pose.angle[1], 1024 << 12);
        EXPECT_TRUE(t->runFlags & RUN_RIDER);
    }
}

// The rider is turned back by the platform's previous 12-bit angle and on by
// its new one, so it swings by the difference of the two angles whatever the
// low twelve bits of the yaw words hold; its own yaw turns by the full
// difference of the words. A platform four times its model's size carries
// the rider two units out, where one angle unit is twelve raw units of arc.
TEST_F(Collide, ARiderSwingsByThePlatformsTurnFromAnyStartingYaw)
{
    constexpr double kUnitsPerRadian = 4096 / 6.283185307179586;
    struct Case {
        i32 startYaw, rate, swing;  // swing in 12-bit units
    } cases[] = {
        {0, 0x1000, 1},           {0x800, 0x1000, 1},   {0xFFF, 0x1000, 1},     {0xFFF, 1, 1},
        {0x800, 0x400, 0},        {0x800, -0x1000, -1}, {-0x800, 0x1000, 1},    {-0x800, -0x400, 0},
        {0x123456, 0x40000, 64},  {0x1800, -0x40800, -64}, {INT_MIN + 0x800, 0x1000, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.startYaw << " turning " << k.rate);
        reset();
        level(1, 1, {}, {});
        Strat* t = platform(0, 0, 0);
        for (i32& sc : t->scale)
            sc = 4 * kUnit;
        t->boundingRadius = 8 * kUnit;
        t->pose.angle[1] = k.startYaw;
        Strat* r = strat(2.0f, 2.0f, 0, RUN_FLOOR_TEST);
        r->stateFlags |= STATE_CARRIED;
        strat_update_all();
        strat_update_all();
        ASSERT_EQ(rec(r).contactFlags & COLL_STRAT_FLOOR, COLL_STRAT_FLOOR);
        // Bearing of the rider about the platform, in the rotation's sense.
        auto bearing = [&] { return std::atan2(-double(r->pose.pos[2]), double(r->pose.pos[0])); };
        double before = bearing();
        i32 riderYaw = r->pose.angle[1];
        t->pose.angle[1] = static_cast<i32>(static_cast<u32>(k.startYaw) + static_cast<u32>(k.rate));
        strat_update_all();
        double swing = std::remainder(bearing() - before, 6.283185307179586) * kUnitsPerRadian;
        EXPECT_NEAR(swing, k.swing, 0.3);
        EXPECT_NEAR(std::hypot(double(r->pose.pos[0]), double(r->pose.pos[2])), 2.0 * kUnit, 4.0);
        EXPECT_EQ(r->pose.angle[1], static_cast<i32>((static_cast<u32>(riderYaw) + static_cast<u32>(k.rate)) & 0xFFFFFF));
    }
}

// Every active strat in list order: what the platform searches once walked.
std::vector<Strat*> every_active_strat()
{
    std::vector<Strat*> all;
    for (Strat* t = strat_at(gStratList); t; t = strat_at(t->next))
        all.push_back(t);
    return all;
}

bool same(const FloorCandidate& a, const FloorCandidate& b)
{
    return a.found == b.found && (!a.found || (a.height == b.height && a.D == b.D && a.owner == b.owner &&
                                               a.poly == b.poly && a.type == b.type));
}

bool same(const WallSums& a, const WallSums& b)
{
    return a.pushX == b.pushX && a.pushZ == b.pushZ && a.count == b.count && a.total == b.total &&
           a.owner == b.owner && a.poly == b.poly && a.type == b.type;
}

// Platforms of equal height overlapping each other, walls among them, strats
// without faces between them and the list shuffled away from pool order, so
// the first platform met wins a floor and the last met names a wall: the
// kept list of solid strats gives what the scan of every strat gave, both
// in a search and through the tick.
TEST_F(Collide, PlatformSearchesOverTheSolidListMatchTheScanOfEveryStrat)
{
    level(1, 1, {}, {});
    std::mt19937 rng(33);
    std::uniform_real_distribution<float> near(-0.4f, 0.4f);
    std::vector<Strat*> riders;
    for (int i = 0; i < 12; ++i) {
        platform(near(rng), 0, near(rng), i % 3 == 2 ? 2 : 0);
        Strat* plain = strat(near(rng), 0, near(rng), 0);
        plain->model = gStratCode + block_.model_offsets[0];  // a model but no faces
        plain->boundingRadius = 2 * kUnit;
        if (i % 2 == 0)
            riders.push_back(strat(near(rng), 0.6f, near(rng), RUN_FLOOR_TEST | RUN_WALL_TEST));
    }
    std::vector<Strat*> shuffled = every_active_strat();
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    for (Strat* t : shuffled) {
        strat_unlink(t);
        strat_link_head(t);
    }
    std::vector<Strat*> all = every_active_strat();
    std::vector<Strat*> reversed(all.rbegin(), all.rend());

    bool orderMatters = false;
    std::vector<FloorSearch> expected;
    for (Strat* r : riders) {
        FloorSearch a, k, rev;
        collide_floor_strats(r, all, &a);
        collide_floor_strats(r, collide_solids(), &k);
        collide_floor_strats(r, reversed, &rev);
        EXPECT_TRUE(same(a.floor, k.floor) && same(a.above, k.above) && same(a.ceiling, k.ceiling));
        orderMatters |= !same(a.floor, rev.floor);
        expected.push_back(a);

        WallSums wa{}, wk{}, wrev{};
        collide_walls_strats(r, all, &wa);
        collide_walls_strats(r, collide_solids(), &wk);
        collide_walls_strats(r, reversed, &wrev);
        EXPECT_TRUE(same(wa, wk));
        orderMatters |= wa.count && wa.owner != wrev.owner;
    }
    ASSERT_TRUE(orderMatters) << "the scene must tell list order from another";

    // Through the tick, where the collision pass keeps the list: the floor
    // each rider takes is the one the scan of every strat found.
    for (Strat* r : riders)
        r->runFlags &= ~RUN_WALL_TEST;
    strat_update_all();
    for (size_t i = 0; i < riders.size(); ++i) {
        SCOPED_TRACE(i);
        const CollisionRecord& c = rec(riders[i]);
        ASSERT_EQ((c.contactFlags & COLL_STRAT_FLOOR) != 0, expected[i].floor.found);
        if (expected[i].floor.found) {
            EXPECT_EQ(c.floorStrat, expected[i].floor.owner);
        }
    }

    // Outside the pass (a script's floor test) a strat given faces since
    // is met: the list is not the last pass's.
    Strat* late = strat(0, 0, 0, 0);
    late->stateFlags |= STATE_HAS_FACES;
    std::vector<Strat*> solid;
    for (Strat* t : every_active_strat()) {
        if (t->stateFlags & STATE_HAS_FACES)
            solid.push_back(t);
    }
    std::span<Strat* const> now = collide_solids();
    EXPECT_EQ(std::vector<Strat*>(now.begin(), now.end()), solid);
}

// A piece's yaw word from the file turns the frame by its 12-bit angle,
// whatever its upper bits.
TEST(CollideFrame, AnyYawWordIsItsTwelveBitAngle)
{
    const i32 p[3] = {3 * kUnit + 77, 5 * kUnit, -2 * kUnit + 9};
    for (i32 yaw : {INT32_MIN, INT32_MAX, -1, INT32_MAX - 1023, 0x12345678}) {
        CollideFrame any{{kUnit, 0, -kUnit}, yaw, {4096, 4096, 4096}};
        CollideFrame in{{kUnit, 0, -kUnit}, yaw & 4095, {4096, 4096, 4096}};
        i32 a[3], b[3];
        collide_to_frame(any, p, a);
        collide_to_frame(in, p, b);
        EXPECT_EQ(std::vector<i32>(a, a + 3), std::vector<i32>(b, b + 3)) << yaw;
        CollisionPoly poly{};
        poly.normal[0] = 90;
        poly.normal[2] = -90;
        i32 x[2], z[2];
        collide_normal_to_world(poly, yaw, &x[0], &z[0]);
        collide_normal_to_world(poly, yaw & 4095, &x[1], &z[1]);
        EXPECT_EQ(x[0], x[1]) << yaw;
        EXPECT_EQ(z[0], z[1]) << yaw;
    }
}

TEST_F(Collide, AScaledPlatformScalesItsFloor)
{
    level(1, 1, {}, {});
    Strat* t = platform(0, 0, 0);
    t->scale[1] = 2 * kUnit;
    t->scale[0] = t->scale[2] = 2 * kUnit;
    t->boundingRadius = 4 * kUnit;
    Strat* s = strat(1.5f, 1.1f, 0, RUN_FLOOR_TEST);
    strat_update_all();
    EXPECT_TRUE(rec(s).contactFlags & COLL_STRAT_FLOOR) << "inside the doubled top";
    EXPECT_NEAR(rec(s).floorHeight, kUnit, 2);
}

TEST_F(Collide, AZeroScaleOrAFarPieceDividesByNothingAndOverflowsNothing)
{
    struct Case {
        i32 scale[3];
    } cases[] = {{{0, 4096, 4096}}, {{4096, 4096, 0}}, {{0, 0, 0}}};
    for (const Case& k : cases) {
        reset();
        level(1, 1, {}, {});
        Strat* t = platform(0, 0, 0);
        for (int i = 0; i < 3; ++i)
            t->scale[i] = k.scale[i];
        Strat* s = strat(0.1f, 0.6f, 0.1f, RUN_FLOOR_TEST | RUN_WALL_TEST);
        strat_update_all();
        EXPECT_FALSE(rec(s).contactFlags & (COLL_STRAT_FLOOR | COLL_STRAT_WALL));
    }
    // A scale of 0 in y alone keeps the platform: its top flattens to its
    // origin's height, found as the floor above the probe.
    reset();
    level(1, 1, {}, {});
    Strat* t = platform(0, 0, 0);
    t->scale[1] = 0;
    Strat* s = strat(0.1f, 0.1f, 0.1f, RUN_FLOOR_TEST);
    strat_update_all();
    EXPECT_TRUE(rec(s).contactFlags & COLL_STRAT_FLOOR);
    EXPECT_EQ(rec(s).floorHeight, 0);

    // A piece whose origin lies 300 units from the cell it is listed in:
    // the sums reach past 32 bits and find nothing.
    reset();
    level(301, 1, {collision_floor_model(), collision_wall_model()}, {{300, 0, 0}, {300, 0, 1}});
    auto* pieces = static_cast<MapPiece*>(addr_bytes(gMap->pieces, 2 * sizeof(MapPiece)));
    ASSERT_NE(pieces, nullptr);
    pieces[0].position[0] = pieces[1].position[0] = 0;
    Strat* floor = strat(300.5f, 0.1f, 0.5f, RUN_FLOOR_TEST);
    Strat* wall = strat(300.5f, 0.1f, 0.5f, RUN_WALL_TEST);
    strat_update_all();
    EXPECT_FALSE(rec(floor).contactFlags & COLL_MAP_FLOOR);
    EXPECT_EQ(rec(floor).floorHeight, -65536);
    EXPECT_FALSE(rec(wall).contactFlags & COLL_MAP_WALL);
    EXPECT_EQ(rec(wall).wallOwner, 65535);
}

// Model 2 of the strat block is the wall at local x = 0.5 facing -x.
TEST_F(Collide, AStratWallPushesInItsOwnScaleAndRaisesHitEvents)
{
    struct Case {
        const char* name;
        u32 wall, mover;
        bool moverHit, wallHit;
        u32 wallHitBy;
    } cases[] = {
        {"mutual", 0x4000, 0, true, true, 0x50},
        {"hits the player", 0x10000, 0, true, false, 0},
        {"hits the player, who hits back", 0x10000, 0x10000000, false, true, 0x50},
        {"hit by the player", 0x20000, 0, false, true, 0x66},
        {"no hit kind", 0, 0, false, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        reset();
        level(1, 1, {}, {});
        playerstrat = strat(0.5f, 0, 0.5f, 0);
        playerstrat->idWord = 0x50;
        Strat* t = platform(0, 0, 0, 2);
        t->idWord = 0x77;
        t->runFlags |= k.wall | 0x100000;
        t->hitDepth = 99;
        Strat* s = strat(0.2f, 1.0f, 0.5f, RUN_PLAYER | k.mover);
        s->idWord = 0x66;
        strat_update_all();
        s->runFlags |= RUN_WALL_TEST;
        move_to(s, 0.4f, 0.5f);
        strat_update_all();
        EXPECT_LT(s->pose.pos[0], static_cast<i32>(0.4f * kUnit));
        EXPECT_EQ(rec(s).contactFlags & (COLL_MAP_WALL | COLL_STRAT_WALL), COLL_STRAT_WALL);
        EXPECT_EQ(rec(s).wallOwner, strat_index(t));
        EXPECT_EQ(rec(s).wallType, 5);
        EXPECT_EQ((s->runFlags & RUN_TRIGGER4) != 0, k.moverHit);
        EXPECT_EQ((t->runFlags & RUN_TRIGGER4) != 0, k.wallHit);
        if (k.moverHit) {
            EXPECT_EQ(s->hitBy, 0x77u);
        }
        if (k.wallHit) {
            EXPECT_EQ(t->hitBy, k.wallHitBy);
        }
        EXPECT_EQ(t->hitDepth, k.wall ? 0 : 99) << "depths cleared with a hit kind";
    }

    // Twice the scale: the wall stands at x = 1 and pushes out to the same
    // world radius.
    reset();
    level(1, 1, {}, {});
    Strat* t = platform(0, 0, 0, 2);
    t->scale[0] = t->scale[1] = t->scale[2] = 2 * kUnit;
    Strat* s = strat(0.5f, 1.0f, 0.5f, 0);
    strat_update_all();
    s->runFlags |= RUN_WALL_TEST;
    move_to(s, 0.9f, 0.5f);
    strat_update_all();
    EXPECT_NEAR(s->pose.pos[0], kUnit - kUnit / 4, 30);
    EXPECT_TRUE(rec(s).contactFlags & COLL_STRAT_WALL);
    s->runFlags |= RUN_SKIP_STRAT_WALLS;
    move_to(s, 0.9f, 0.5f);
    strat_update_all();
    EXPECT_EQ(s->pose.pos[0], static_cast<i32>(0.9f * kUnit)) << "strat walls skipped";
}

// Polygons of random bytes, pieces anywhere, strats with any scale, radius,
// probe and flags: every search and the player pass stay defined (the
// sanitizers stop the test otherwise) and keep their results in range.
TEST_F(Collide, RandomGeometryAndStratsStayDefined)
{
    std::mt19937 rng(11);
    auto word = [&] { return static_cast<u32>(rng()); };
    auto pick = [&](std::initializer_list<i32> v) { return *(v.begin() + rng() % v.size()); };
    auto random_model = [&] {
        ModelBuilder m = collision_floor_model();
        for (u32 n = rng() % 4; n-- > 0;) {
            Bytes poly;
            for (int i = 0; i < 8; ++i)
                poly.u32_(word());
            m.collision(static_cast<int>(rng() % 3), poly);
        }
        return m;
    };
    for (int round = 0; round < 40; ++round) {
        reset();
        std::vector<ModelBuilder> models = {random_model(), random_model(), collision_ramp_model()};
        std::vector<PieceAt> pieces;
        for (int i = 0; i < 12; ++i)
            pieces.push_back({word() % 4, word() % 4, word() % 3, static_cast<u32>(pick({0, 1024, static_cast<i32>(word())}))});
        level(4, 4, models, pieces);
        auto* placed = static_cast<MapPiece*>(addr_bytes(gMap->pieces, 12 * sizeof(MapPiece)));
        ASSERT_NE(placed, nullptr);
        for (int i = 0; i < 12; i += 3)
            placed[i].position[0] = word();
        std::vector<Strat*> strats;
        for (int i = 0; i < 24; ++i) {
            Strat* s = strat(0, 0, 0, word() & (RUN_FLOOR_TEST | RUN_WALL_TEST | RUN_CEILING | RUN_SWAP_IGNORED | 0x600 |
                                                 RUN_PLAYER | 0x134000));
            for (int k = 0; k < 3; ++k) {
                s->pose.pos[k] = pick({0, kUnit, INT_MIN, INT_MAX, static_cast<i32>(word() % (6 * kUnit)) - kUnit,
                                       static_cast<i32>(word())});
                s->scale[k] = pick({0, 1, -kUnit, kUnit, 2 * kUnit, INT_MIN, INT_MAX, static_cast<i32>(word())});
            }
            s->pose.angle[1] = static_cast<i32>(word());
            s->stateFlags |= word() & (STATE_HAS_FACES | 0x100 | STATE_CARRIED | STATE_RIDER_WALLS);
            s->model = gStratCode + block_.model_offsets[word() % 3];
            s->boundingRadius = pick({0, kUnit, INT_MAX, static_cast<i32>(word())});
            s->centreRadius = static_cast<i16>(word());
            s->sphereCount = static_cast<u16>(word() % 4);
            CollisionRecord& c = rec(s);
            c.wallRadius = static_cast<i16>(word());
            c.probeOffsetY = static_cast<i16>(word());
            c.height = pick({0, kUnit, INT_MIN, INT_MAX});
            c.floorPiece = static_cast<u16>(word() % 16);
            c.floorStrat = static_cast<u16>(word() % 64);
            c.floorPiecePoly = c.floorStratPoly = static_cast<u16>(word() % 6);
            c.contactFlags = static_cast<u16>(word() & 0x1F);
            strats.push_back(s);
        }
        playerstrat = strats[0];
        for (int tick = 0; tick < 4; ++tick) {
            strat_update_all();
            for (Strat* s : strats) {
                for (i32 k = 0; k < 9; ++k)
                    collide_slope_word(s, k);
                EXPECT_LE(collide_slope_word(s, 2), 4095);
                EXPECT_GE(collide_slope_word(s, 2), 0);
                const CollisionRecord& c = rec(s);
                EXPECT_TRUE(c.floorType == 65535 || c.floorType < 256);
            }
        }
    }
}

class CollideSpheres : public Collide {
protected:
    void SetUp() override
    {
        Collide::SetUp();
        level(1, 1, {}, {});
        playerstrat = strat(0, 0, 0, RUN_PLAYER);
        playerstrat->idWord = 0x50;
    }
    Strat* hitter(float x, u32 runFlags)
    {
        Strat* s = strat(x, 0, 0, runFlags);
        s->idWord = 0x77;
        return s;
    }
    static bool hit(const Strat* s) { return s->runFlags & RUN_TRIGGER4; }
};

TEST_F(CollideSpheres, TouchesRaiseTheEventsOfTheHitKinds)
{
    struct Case {
        const char* name;
        u32 strat, player;
        bool playerHit, stratHit;
    } cases[] = {
        {"mutual", 0x4000, 0, true, true},
        {"mutual, player never hit", 0x4000, 0x40000000, false, true},
        {"hits the player", 0x10000, 0, true, false},
        {"hits the player, who hits back", 0x10000, 0x10000000, false, true},
        {"hit by the player", 0x20000, 0, false, true},
        {"depth only", 0x100000, 0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        reset();
        playerstrat->runFlags |= k.player;
        Strat* s = hitter(0.4f, k.strat);
        strat_update_all();
        EXPECT_EQ(hit(playerstrat), k.playerHit);
        EXPECT_EQ(hit(s), k.stratHit);
        EXPECT_EQ(playerstrat->hitBy, k.playerHit ? 0x77u : 0u);
        if (k.stratHit) {
            EXPECT_EQ(s->hitBy, 0x50u);
        }
    }
}

TEST_F(CollideSpheres, DepthAndDirectionOfATouch)
{
    playerstrat->centreRadius = 4000;
    Strat* s = hitter(0.5f, 0x100000 | 0x4000);
    strat_update_all();
    // 4000 + 1024 - 2048 deep, clamped to half the player's radius.
    EXPECT_EQ(s->hitDepth, 2976);
    EXPECT_EQ(playerstrat->hitDepth, 2000);
    // The yaw from the strat at +x toward the player: atan2(-1, 0) turns,
    // truncated, to -1023, that is 3073.
    EXPECT_EQ(playerstrat->hitDirection, 3073);
    EXPECT_EQ(s->hitDirection, 1025);
    EXPECT_EQ(s->hitSphere, 0);
}

TEST_F(CollideSpheres, DistanceBoundsAndExactContact)
{
    struct Case {
        const char* name;
        float x;
        i32 bounding;
        u32 player;
        bool touches;
    } cases[] = {
        {"exactly r1 + r2 apart", 0.5f, 4096, 0, false},
        // Differences are shifted right by 6 before squaring: 0.48 is 30.7
        // steps, taken as 31.
        {"just inside", 0.48f, 4096, 0, true},
        {"beyond the bounding radius", 0.4f, 1, 0, false},
        {"beyond it, the player looks everywhere", 0.4f, 1, 0x10000, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        reset();
        playerstrat->runFlags |= k.player;
        Strat* s = hitter(k.x, 0x20000);
        s->boundingRadius = k.bounding;
        strat_update_all();
        EXPECT_EQ(hit(s), k.touches);
    }
}

TEST_F(CollideSpheres, ASolidPlatformIsTouchedOnceForEachStandingOn)
{
    Strat* t = platform(3, 0, 0);
    t->runFlags |= 0x20000;
    t->stateFlags |= STATE_RIDER_WALLS;
    strat_update_all();
    EXPECT_TRUE(hit(t));
    EXPECT_FALSE(t->stateFlags & STATE_RIDER_WALLS);
    t->runFlags &= ~RUN_TRIGGER4;
    strat_update_all();
    EXPECT_FALSE(hit(t)) << "nothing stood on it again";
}

TEST_F(CollideSpheres, NoPlayerNoHits)
{
    Strat* s = hitter(0.1f, 0x4000);
    playerstrat = nullptr;
    strat_update_all();
    EXPECT_FALSE(hit(s));
}

TEST_F(CollideSpheres, BoneSpheresRideTheFrameAndMissingBonesUseTheCentre)
{
    StratBlockBuilder block;
    AnimSetBuilder set;
    set.frames = 1;
    set.matrices = 1;  // bone 0 of frame 0: elements 12, 13, 14 are 12, 13, 14
    block.sets = {set};
    block.models = {ModelBuilder::strip(3)};
    MapBuilder map;
    map.strat_limit = 4;
    ASSERT_TRUE(load_level(block, map, [](ScriptAssembler& a) { a.label("top").op(43, -1); }));
    SpawnRequest r{nullptr, 0, 0, 0, 2, 0, 0};
    Strat* s = strat_spawn(r, Pose{}, code("top"), 0, 0);
    ASSERT_NE(s, nullptr);
    s->animSet = gStratCode + block.set_offsets[0];
    s->sphereCount = 2;
    u8* table = static_cast<u8*>(addr_bytes(s->sphereTable, 8));
    table[0] = 0;  // bone 0, radius 300
    table[2] = 300 & 0xFF;
    table[3] = 300 >> 8;
    table[4] = 5;  // no bone 5
    strat_build_matrix(s);
    i32 out[4];
    collide_sphere_world(out, s, 1);
    EXPECT_EQ(out[0], 12 * kUnit);
    EXPECT_EQ(out[1], 13 * kUnit);
    EXPECT_EQ(out[2], -14 * kUnit);
    EXPECT_EQ(out[3], 300);
    for (u32 i : {0u, 2u, 3u}) {
        collide_sphere_world(out, s, i);
        EXPECT_EQ(out[0], 0) << i;
        EXPECT_EQ(out[3], 1024) << "the centre sphere";
    }
    // Without an animation set every sphere is the centre sphere, carried
    // by the strat's matrix: a quarter turn takes offset x to -z.
    s->animSet = 0;
    s->centreOffset[0] = 100;
    s->pose.angle[1] = 1024 << 12;
    strat_build_matrix(s);
    for (u32 i : {0u, 1u, 2u}) {
        collide_sphere_world(out, s, i);
        EXPECT_EQ(out[0], 0) << i;
        EXPECT_EQ(out[2], -100) << i;
        EXPECT_EQ(out[3], 1024) << i;
    }
}

class CollideSlope : public Collide {};

TEST_F(CollideSlope, TheRampsSlopeAlongAndAcrossTheFacing)
{
    level(1, 1, {collision_ramp_model()}, {{0, 0, 0}});
    // The ramp's normal is (-90, 90, 0) bytes: (-2880, 2880, 0) in 4.12.
    struct Case {
        i32 yaw;
        i32 along, across;
    } cases[] = {{0, 0, 2880}, {1024, -2880, 0}};
    for (const Case& k : cases) {
        Strat* s = strat(0.5f, 0.5f, 0.5f, RUN_FLOOR_TEST);
        s->stateFlags |= STATE_CARRIED;
        s->pose.angle[1] = k.yaw << 12;
        strat_update_all();
        SCOPED_TRACE(k.yaw);
        EXPECT_EQ(vm_var_value(s, s, 85), static_cast<u32>(k.along * 4096));
        EXPECT_EQ(vm_var_value(s, s, 86), static_cast<u32>(k.across * 4096));
        EXPECT_EQ(vm_var_value(s, s, 87), static_cast<u32>(3073 * 4096)) << "downhill is -x";
        EXPECT_EQ(vm_var_value(s, s, 145), static_cast<u32>(-2880 * 4096));
        EXPECT_EQ(vm_var_value(s, s, 183), 0u);
        EXPECT_EQ(vm_var_value(s, s, 184), 4096u - 2880u);
        s->runFlags |= RUN_REMOVE;
    }
}

TEST_F(CollideSlope, AStratFloorIsTurnedByThatStratsOwnYaw)
{
    level(1, 1, {}, {});
    Strat* ramp = platform(0, 0, 0, 1);
    ramp->pose.angle[1] = 1024 << 12;
    Strat* s = strat(0, 0, 0, 0);
    s->stateFlags |= STATE_CARRIED;
    s->pose.angle[1] = 1024 << 12;
    CollisionRecord& c = rec(s);
    c.contactFlags = COLL_STRAT_FLOOR;
    c.floorStrat = static_cast<u16>(strat_index(ramp));
    c.floorStratPoly = 0;
    strat_update_all();
    // Facing the way the ramp is turned, the slope is as on an unturned
    // ramp facing along x.
    EXPECT_EQ(collide_slope_word(s, 0), 0);
    EXPECT_EQ(collide_slope_word(s, 1), 2880);
    EXPECT_EQ(collide_slope_word(s, 2), (1024 + 3073) & 4095);

    // Bad indices and a platform that is no longer solid read as flat.
    for (auto bad : {+[](CollisionRecord& r, Strat*) { r.floorStratPoly = 9; },
                     +[](CollisionRecord& r, Strat*) { r.floorStrat = 0xFFFE; },
                     +[](CollisionRecord& r, Strat* t) { t->stateFlags &= ~STATE_HAS_FACES; }}) {
        c.floorStrat = static_cast<u16>(strat_index(ramp));
        c.floorStratPoly = 0;
        ramp->stateFlags |= STATE_HAS_FACES;
        bad(c, ramp);
        strat_update_all();
        EXPECT_EQ(collide_slope_word(s, 1), 0);
        EXPECT_EQ(collide_slope_word(s, 5), 0);
    }
}

TEST_F(CollideSlope, TheSlopeIsComputedOncePerTickForAStrat)
{
    level(1, 1, {collision_ramp_model()}, {{0, 0, 0}});
    Strat* s = strat(0.5f, 0.5f, 0.5f, RUN_FLOOR_TEST);
    Strat* other = strat(0.5f, 0.5f, 0.5f, 0);
    s->stateFlags |= STATE_CARRIED;
    strat_update_all();
    EXPECT_EQ(collide_slope_word(s, 1), 2880);
    rec(s).floorPiecePoly = 7;  // names nothing: flat once recomputed
    EXPECT_EQ(collide_slope_word(s, 1), 2880) << "cached for the tick";
    EXPECT_EQ(collide_slope_word(other, 1), 0);
    s->runFlags &= ~RUN_FLOOR_TEST;
    EXPECT_EQ(collide_slope_word(s, 1), 0) << "another strat's read recomputes";
    strat_update_all();
    EXPECT_EQ(collide_slope_word(s, 1), 0);
}

TEST_F(Collide, TheLoaderRefusesCountsThatSixteenBitIndicesCannotName)
{
    struct Case {
        u32 strat_limit;
        bool loads;
    } cases[] = {{65504, true}, {65505, false}};
    for (const Case& k : cases) {
        reset();
        MapBuilder map;
        map.strat_limit = k.strat_limit;
        StratBlockBuilder block;
        EXPECT_EQ(load_level(block, map, [](ScriptAssembler& a) { a.halt(); }), k.loads) << k.strat_limit;
    }
    reset();
    MapBuilder map;
    Bytes chunk = map.build(0);
    chunk.data[0] = chunk.data[1] = 0xFF;  // 65535 pieces
    WadBuilder wad;
    wad.chunk("MAP ", chunk).end();
    level_reset(&gLevel, 0, 0, 0, 0);
    EXPECT_FALSE(wad_load_bytes(wad.data()));
    EXPECT_TRUE(traced("more than collision can name"));
}

}  // namespace
