// Every script variable number, read and addressed in two worlds: one where
// everything a variable can look at exists and holds a value of its own,
// and a bare one (no player, camera, registers, waypoint, collision record,
// placement or region) where each takes its fallback.
#include "core/fix_math.h"
#include "game/game_services.h"
#include "input/pad.h"
#include "render/render_services.h"
#include "tests/fixtures/service_scope.h"
#include "tests/world/world_fixture.h"
#include "world/collide.h"
#include "world/collide_record.h"
#include "world/fx.h"
#include "world/map_lookup.h"
#include "world/textbox.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the sound and screen stand-ins report, and the hearing distances set.
i32 sSpeechState = 0;
// Kept at namespace scope so that the captureless lambdas installed as audio and render hooks can
// read and record them. TearDown zeroes the two reported values; sHearing is cleared by the test
// that uses it.
i32 sTransitionDone = 0;
std::vector<i32> sHearing;

// Loads a level with one anim set, two map args, one region, two linked waypoints and one
// placement. It then sets every game global that a variable reads to a value of its own, so each
// variable number can be told apart when read back.
class VmVarTable : public WorldTest {
protected:
    void SetUp() override
    {
        // The base fixture must run first, because load_level and the set() undo list depend on
        // the world it prepares.
        WorldTest::SetUp();
        AnimSetBuilder anim;
        anim.frames = 5;
        block_.sets = {anim};
        MapBuilder map;
        map.strat_limit = 20;
        map.args = {0xA1000, 0xA2000};
        MapBuilder::Region region;
        // A region at tile (1, 6, 2). The full strat, at x = 4096 + 100 and z = 2 * 4096 + 5,
        // reads its three position words through variables 101-103 with the low 12 bits cleared:
        // 0x12345 reads as 0x12000. Its flag word 0xC04 reads as 0xC00000 through variable 129.
        region.words = {1, 6, 2, 0x12345, 0x23456, 0x34567, 0, 0, 0xC04, 0};
        map.regions = {region};
        // The first waypoint links to the second. Its first three words read back through
        // variables 6-8, its angle {3, 4, 5} reads as 0x3000-0x5000 through 9-11, and 77 and 88
        // read back through 4 and 185.
        MapBuilder::Waypoint first, second;
        first.link = 1;
        first.angle = {3, 4, 5};
        first.words = {4096, 0x2000, 2 * 4096, 77, 88};
        map.waypoints = {first, second};
        MapBuilder::Placement placed;
        // Two args starting at index 0 of map.args, so variables 164 and 165 read 0xA1000 and
        // 0xA2000 for the full strat and 0 for the bare one.
        placed.arg_count = 2;
        placed.arg_index = 0;
        placed.flags = 0xC;
        map.placements = {placed};
        // Read back through variable 144 as 0x1234000 in both worlds.
        map.last_word = 0x1234;
        // The level's script is a lone halt. A failed load aborts SetUp, and the test body does
        // not run.
        ASSERT_TRUE(load_level(block_, map, [](ScriptAssembler& a) { a.halt(); }));
        // Textbox and slope-cache state is cleared before the globals are set, so the reads do not
        // depend on what earlier tests left there.
        textbox_reset_all();
        collide_clear_slope_cache();
        set_globals();
    }

    void TearDown() override
    {
        sSpeechState = sTransitionDone = 0;
        // Undoing in reverse order means that a global set twice ends at the value it held before
        // its first set() call.
        for (auto u = undo_.rbegin(); u != undo_.rend(); ++u)
            (*u)();
        WorldTest::TearDown();
    }

    // Assigns a global for this test only.
    template <class T, class V>
    void set(T& var, V value)
    {
        // The old value is captured by copy and the variable by reference, so `var` must outlive
        // the test; every caller passes a global.
        T old = var;
        undo_.push_back([&var, old] { var = old; });
        var = static_cast<T>(value);
    }

    // Most values encode their variable number, so a mismatch shows which variable read which
    // word: 0x143000 reads back through 143 and 0x190000 through 190. The gMapCoins and gMapFlags
    // entries sit at the indices that variables 190 and 147 read under the Zvk.DB tribe, level,
    // map and type set here.
    void set_globals()
    {
        set(gWeatherPulse, 32);
        set(gMenuButtons, 0x4201u);
        set(gMenuReleased, 0x4202u);
        set(gMenuPressed, 0x4203u);
        set(gPadStickX, -75);
        set(gPadStickY, 76);
        set(gPadStickMagnitude, 77);
        set(gPadStickDirection, 1024);
        set(gCameraPose.angle[1], 3584);
        set(gCameraPose.pos[0], 40 * 4096);
        set(gCameraPose.pos[1], 0);
        set(gCameraPose.pos[2], 0);
        set(gCameraAimPoint[0], 0x58000);
        set(gCameraAimPoint[1], 0x59000);
        set(gCameraAimPoint[2], 0x60000);
        set(gCameraPos[0], 0x121000);
        set(gCameraPos[1], 0x122000);
        set(gCameraPos[2], 0x123000);
        set(gCameraWord, 0x143000);
        set(gZoneHeight, 0x120000u);
        set(gZoneHeightOverride, 0u);
        set(Zvk.DB.Tribe, 1u);
        set(Zvk.DB.Level, 2u);
        set(Zvk.DB.Map, 3u);
        set(Zvk.DB.Type, 1u);
        set(gMapCoins[2 * 6 + 3], 0x190000);
        set(gMapFlags[app_level_index(1, 2, 1)], 0x47);
        set(gHealth, 0x92000);
        set(gHudFlags, 0x160u);
        set(gColumnLeft, 0x161000);
        set(gColumnRight, 0x162000);
        set(gMenuEvent, 0x163000);
        set(gHealthMax, 0x169000);
        set(gHudItemMask, 0x179u);
        set(gGameTally, 0x191000);
        set(gLevelTally, 0x192000);
        set(gBarMarker, 0x218000);
        set(gBarValue, 0x232000);
        set(gHudRequest, 0x236000);
        set(gFindCount, 0x250000);
        set(gLookInverted, 1);
        set(gOptionsScriptWord, 0x159000u);
        set(gHiddenFeatures, 0x32u);
        set(gWorldFlags, 0x80001u);
        set(gStratClock, 0x153000u);
        set(gDrawRange, 0x242000);
    }

    // Spawns a strat at the given position, running the level's code from gStratCode.
    Strat* spawn_at(i32 x, i32 y, i32 z, u32 flags = 0)
    {
        Pose p{};
        p.pos[0] = x;
        p.pos[1] = y;
        p.pos[2] = z;
        return spawn(gStratCode, 4, 0, flags, p);
    }

    // A strat with no waypoint, collision record, placement or region.
    Strat* bare_strat() { return spawn_at(-8 * 4096, 0, -8 * 4096); }

    // A strat whose every field a variable reads holds a value of its own,
    // with the special strats around it.
    Strat* full_strat()
    {
        // The 0x8000 spawn flag is what the strat_collision call below relies on. The bare strat
        // is spawned without it and reads its collision variables, such as 16, 210 and 217, as 0.
        Strat* s = spawn_at(4096 + 100, 0x5000, 2 * 4096 + 5, 0x8000);
        // Angles are masked to 24 bits on reading: 0x1234567 reads as 0x234567 through variable
        // 37.
        s->pose.angle[0] = 0x1234567;
        s->pose.angle[1] = 0x2345678;
        s->pose.angle[2] = 0x3456789;
        // The previous pose starts as a copy, and only x and roll differ. 0x132000 reads through
        // 132, and 0x7FFFFFFF reads as 0xFFFFFF through 141.
        s->prevPose = s->pose;
        s->prevPose.pos[0] = 0x132000;
        s->prevPose.angle[2] = 0x7FFFFFFF;
        s->scale[0] = 0x1100;
        s->scale[1] = 0x1200;
        s->scale[2] = 0x1300;
        // Read unshifted through variable 22 as 0xFFFFFFFD; the bare strat reads 0x400 there.
        s->centreRadius = -3;
        s->hitDepth = 7;
        // Read through variable 127 shifted by 12, as 0x123000.
        s->hitDirection = 0x123;
        s->bonePoint[0] = 0x54000;
        s->bonePoint[1] = 0x55000;
        s->bonePoint[2] = 0x56000;
        s->opacity = 0x800;
        s->animSet = gStratCode + block_.set_offsets[0];
        s->animFrame = 3;
        s->hitSphere = 2;
        s->boundingRadius = 0x186000;
        s->idWord = 0x187;
        s->hitBy = 0x188;
        s->runFlags |= RUN_ANIMATING | RUN_RIDER;
        s->stateFlags |= STATE_SCRIPT_1 | STATE_CARRIED | STATE_NOT_DRAWN | STATE_STOOD_ON | STATE_SCRIPT_8000000 |
                        STATE_PAUSE_UNSEEN;
        // playerDist is left at 0, so variable 45 derives 0x1000 from playerDistSq.
        // VmVars.ReadTable shows that it then keeps that result in playerDist.
        s->playerDist = 0;
        s->playerDistSq = 64 * 64;
        s->wpCurrent = gMap->waypoints;
        s->wpHead = gMap->waypoints;
        s->placement = gMap->placements;
        CollisionRecord* c = strat_collision(s);
        c->floorHeight = 0x16000;
        c->floorType = 0xFFF0;
        c->ceilingType = 3;
        c->wallAngle = 0x800;
        c->height = 0x210000;
        c->mapFloorHeight = 0x211000;
        c->mapFloorType = 5;
        c->stratFloorHeight = 0x213000;
        c->stratFloorType = 6;
        c->wallType = 7;
        // Read through variable 217 sign-extended, as 0xFFFFFFFE.
        c->wallRadius = -2;
        c->ceilingHeight = 0x243000;

        // Spawning the player, camera, target and registers here means that the bare strat, made
        // earlier, sees none of them as long as its values are read first.
        playerstrat = spawn_at(4 * 4096, 0, 6 * 4096);
        gCameraStrat = spawn_at(0, 4096, 0);
        gCameraStrat->stateFlags |= STATE_SCRIPT_800000;
        gCameraStrat->pose.angle[1] = 0x100000;
        Pose target{};
        target.pos[0] = 3 * 4096;
        target.pos[1] = 4 * 4096 + 4096;
        // A yaw just short of a full 24-bit turn. VmVars.SpecialTargetsAndCamera shows variable 70
        // reading 0xFFF000 as -0x1000, the short way round.
        target.angle[1] = 0xFFF000;
        gCameraTargetStrat = spawn(gStratCode, 4, 0, 0, target);
        // Register 1 sits 3 * 4096 above and 4 * 4096 along z from the full strat, so variable 99
        // reads the 3-4-5 distance 5 * 4096 = 0x5000.
        gStratRegister1 = spawn_at(4096 + 100, 0x5000 + 3 * 4096, 2 * 4096 + 5 + 4 * 4096);
        gStratRegister3 = spawn_at(0, 4096, 5 * 4096);
        return s;
    }

    // Caller and self are the same strat, so each read looks at one strat's fields.
    u32 read(Strat* s, i32 n) { return vm_var_value(s, s, n); }

    // It has one anim set of 5 frames; the full strat's animSet points at set_offsets[0], and
    // variable 233 reads it back.
    StratBlockBuilder block_;
    // The restore closures, in the order the globals were set; TearDown runs them backwards.
    std::vector<std::function<void()>> undo_;
};

// Numbers without a variable: they read 0 and have no address.
constexpr i32 kUndefined[] = {2,   23,  24,  25,  26,  27,  28,  40,  46,  74,  89,  109, 112, 113, 114,
                              115, 116, 146, 167, 168, 170, 176, 177, 180, 195, 196, 197, 198, 199, 200,
                              205, 206, 207, 208, 209, 219, 220, 221, 222, 223, 224, 225, 235, 245, 246,
                              247, 248, 251, 252, 254, 255, 256, 257, 259, 260, 261, 262, 263, 264};

// A linear scan, which is enough for the few dozen entries.
bool is_undefined(i32 n)
{
    for (i32 u : kUndefined) {
        if (u == n)
            return true;
    }
    return false;
}

std::string name_of(i32 n)
{
    const VmVarRow* r = vm_var_row(n);
    // Falls back to "(none)" both for numbers with no row and for rows without a name, so it is
    // safe to call on undefined and out-of-range numbers.
    return std::to_string(n) + " " + (r && r->name ? r->name : "(none)");
}

TEST(VmVarManifest, AVariableHasAReaderAndOnlyAVariableAnAddress)
{
    // Every number below kVmVarCount must have a row, and the row's number must equal its index. A
    // name comes exactly with a reader, and an address only where there is a reader.
    for (i32 n = 0; n < kVmVarCount; ++n) {
        const VmVarRow* r = vm_var_row(n);
        ASSERT_NE(r, nullptr) << n;
        EXPECT_EQ(r->number, n);
        EXPECT_EQ(r->name == nullptr, r->read == nullptr) << n;
        EXPECT_TRUE(r->read || !r->address) << n;
    }
    EXPECT_EQ(vm_var_row(kVmVarCount), nullptr);
    EXPECT_EQ(vm_var_row(-1), nullptr);
}

TEST_F(VmVarTable, EveryNumberReadsItsValue)
{
    ServiceScope<AudioServices> audio(gAudio);
    ServiceScope<RenderServices> render(gRender);
    audio->stream_get_speech_state = [](i32) { return sSpeechState; };
    render->screen_get_transition_done = [] { return sTransitionDone; };
    Strat* bare = bare_strat();
    u32 bareValues[kVmVarCount];
    for (i32 n = 0; n < kVmVarCount; ++n)
        bareValues[n] = read(bare, n);
    sSpeechState = 2;
    sTransitionDone = 1;
    Strat* full = full_strat();
    // These values are addresses known only at run time, so they are taken after full_strat.
    const u32 player = strat_addr(playerstrat);
    const u32 anim = full->animSet;
    const u32 firstWaypoint = gMap->waypoints;
    // Sorted by number. Any number skipped between two cases must appear in kUndefined, which the
    // loop below checks.
    const struct {
        i32 number;
        u32 full, bare;
    } cases[] = {
        {0, 0, 0}, {1, 0x20000, 0x20000}, {3, 0x2, 0}, {4, 0x4D, 0}, {5, 0x3000, 0}, {6, 0x1000, 0}, {7, 0x2000, 0},
        {8, 0x2000, 0}, {9, 0x3000, 0}, {10, 0x4000, 0}, {11, 0x5000, 0}, {12, 0x5629, 0x64000}, {13, 0xBE0000, 0},
        {14, 0x3000, 0}, {15, 0x1, 0}, {16, 0x16000, 0}, {17, 0xFFFF0000, 0}, {18, 0x3000, 0}, {19, 0, 0},
        {20, 0x800000, 0}, {21, 0, 0}, {22, 0xFFFFFFFD, 0x400}, {29, 0x8, 0}, {30, 0x4, 0}, {31, 0x2, 0},
        {32, 0x1, 0}, {33, 0, 0}, {34, 0x1064, 0xFFFF8000}, {35, 0x5000, 0}, {36, 0x2005, 0xFFFF8000},
        {37, 0x234567, 0}, {38, 0x345678, 0}, {39, 0x456789, 0}, {41, 0x1A1000, 0}, {42, 0x4201, 0x4201},
        {43, 0x4202, 0x4202}, {44, 0x4203, 0x4203}, {45, 0x1000, 0}, {47, 0x1200, 0x1000}, {48, 0x1100, 0x1000},
        {49, 0x1200, 0x1000}, {50, 0x1300, 0x1000}, {51, 0x8000, 0x2000}, {52, 0x32000, 0x32000}, {53, 0x40, 0},
        {54, 0x54000, 0}, {55, 0x55000, 0}, {56, 0x56000, 0}, {57, player, 0}, {58, 0x58000, 0x58000},
        {59, 0x59000, 0x59000}, {60, 0x60000, 0x60000}, {61, 0x1000, 0x1000}, {62, 0x2000, 0x2000},
        {63, 0x3000, 0x3000}, {64, 0x1000, 0x1000}, {65, 0xFFFFFFFF, 0}, {66, 0xFFFFFFFF, 0}, {67, 0, 0},
        {68, 0x5000, 0}, {69, 0x5000, 0}, {70, 0xFFEFF000, 0}, {71, 0, 0}, {72, 0x3000, 0}, {73, 0x5000, 0},
        {75, 0xFFFFFFB5, 0xFFFFFFB5}, {76, 0x4C, 0x4C}, {77, 0x4D, 0x4D}, {78, 0x400000, 0x400000},
        {79, 0x200000, 0x200000}, {80, 0, 0}, {81, 0, 0}, {82, 0, 0}, {83, 0, 0}, {84, 0, 0}, {85, 0, 0}, {86, 0, 0},
        {87, 0, 0}, {88, 0, 0}, {90, 0, 0}, {91, 0, 0}, {92, 0x92000, 0x92000}, {93, 0, 0}, {94, 0x54, 0x54},
        {95, 0x7B, 0x7B}, {96, 0x54, 0x54}, {97, 0x7B, 0x7B}, {98, 0x1000, 0}, {99, 0x5000, 0x64000},
        {100, 0x4000, 0x64000}, {101, 0x12000, 0xFFFFF000}, {102, 0x23000, 0xFFFFF000}, {103, 0x34000, 0xFFFFF000},
        {104, 0x9001, 0}, {105, 0x1, 0}, {106, 0, 0x1000}, {107, 0x4F80, 0x64000}, {108, 0x1000, 0x1000},
        {110, 0x1000, 0x1000}, {111, 0x1000, 0x1000}, {117, 0, 0}, {118, 0, 0}, {119, 0, 0},
        {120, 0x120000, 0x120000}, {121, 0x121000, 0x121000}, {122, 0x122000, 0x122000}, {123, 0x123000, 0x123000},
        {124, 0x1, 0}, {125, 0, 0}, {126, 0x7, 0xFFFFFFFF}, {127, 0x123000, 0}, {128, 0, 0},
        {129, 0xC00000, 0xFFFFF000}, {130, 0x2A, 0x2A}, {131, 0x2A, 0x2A}, {132, 0x132000, 0xFFFF8000},
        {133, 0x5000, 0}, {134, 0x2005, 0xFFFF8000}, {135, 0, 0}, {136, 0, 0}, {137, 0x1000, 0x1000},
        {138, 0x800, 0x1000}, {139, 0x234567, 0}, {140, 0x345678, 0}, {141, 0xFFFFFF, 0}, {142, 0x80000, 0x80000},
        {143, 0x143000, 0x143000}, {144, 0x1234000, 0x1234000}, {145, 0, 0}, {147, 0x47000, 0x47000},
        {148, 0x247F1, 0}, {149, 0x1, 0}, {150, 0x8000000, 0}, {151, 0x20, 0x20}, {152, 0, 0},
        {153, 0x153000, 0x153000}, {154, 0x2000, 0}, {155, 0, 0}, {156, 0, 0}, {157, 0x1, 0}, {158, 0, 0},
        {159, 0x159000, 0x159000}, {160, 0x160, 0x160}, {161, 0x161000, 0x161000}, {162, 0x162000, 0x162000},
        {163, 0x163000, 0x163000}, {164, 0xA1000, 0}, {165, 0xA2000, 0}, {166, 0x8000, 0}, {169, 0x169000, 0x169000},
        {171, 0, 0}, {172, 0, 0}, {173, 0, 0}, {174, 0, 0}, {175, 0, 0}, {178, 0x10, 0x10}, {179, 0x179, 0x179},
        {181, 0, 0}, {182, 0x800000, 0}, {183, 0, 0}, {184, 0, 0}, {185, 0x58, 0}, {186, 0x186000, 0x1000},
        {187, 0x187, 0}, {188, 0x188, 0}, {189, 0x92000, 0x92000}, {190, 0x190000, 0x190000},
        {191, 0x191000, 0x191000}, {192, 0x192000, 0x192000}, {193, 0, 0}, {194, 0x9001, 0}, {201, 0x1000, 0},
        {202, 0x18B05, 0x64000}, {203, 0, 0}, {204, 0, 0}, {210, 0x210000, 0}, {211, 0x211000, 0}, {212, 0x5000, 0},
        {213, 0x213000, 0}, {214, 0x6000, 0}, {215, 0x7000, 0}, {216, 0, 0}, {217, 0xFFFFFFFE, 0},
        {218, 0x218000, 0x218000}, {226, 0x5000, 0}, {227, 0x1E6000, 0x1E5000}, {228, 0, 0}, {229, 0, 0}, {230, 0, 0},
        {231, 0, 0}, {232, 0x232000, 0x232000}, {233, anim, 0}, {234, 0x2, 0x2}, {236, 0x236000, 0x236000},
        {237, 0, 0}, {238, 0, 0}, {239, 0, 0}, {240, 0, 0}, {241, 0, 0}, {242, 0x242800, 0x3E8000},
        {243, 0x243000, 0}, {244, 0, 0}, {249, firstWaypoint, 0}, {250, 0x250000, 0x250000}, {253, 0x1, 0}, {258, 0, 0},
        {265, 0, 0},
    };
    // `next` walks every number from 0. Each gap before a case must be undefined, and after the
    // last case (265) `next` must equal kVmVarCount, so the table covers every number.
    i32 next = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(name_of(c.number));
        for (; next < c.number; ++next)
            EXPECT_TRUE(is_undefined(next)) << next << " is neither a variable nor listed as none";
        ++next;
        EXPECT_EQ(read(full, c.number), c.full);
        EXPECT_EQ(bareValues[c.number], c.bare);
    }
    EXPECT_EQ(next, kVmVarCount);
    // Undefined numbers read 0 even on the full strat, where every defined read has something to
    // return.
    for (i32 n : kUndefined)
        EXPECT_EQ(read(full, n), 0u) << n;
    // Out-of-range numbers, including negative ones and INT_MIN, also read 0 rather than indexing
    // past the table.
    for (i32 n : {-1, kVmVarCount, 0x7FFF, INT_MIN})
        EXPECT_EQ(read(full, n), 0u) << n;
}

TEST_F(VmVarTable, OnlyUndefinedNumbersTrace)
{
    Strat* s = full_strat();
    // The range runs from -1 to kVmVarCount inclusive, so both out-of-range ends are checked as
    // well as the gaps.
    for (i32 n = -1; n <= kVmVarCount; ++n) {
        gTraceLines.clear();
        vm_read_var(s, s, n);
        // vm_read_var pushes its result, so each read is popped; the depth must be back at 0 after
        // the loop.
        strat_pop(s);
        EXPECT_EQ(traced("no variable " + std::to_string(n)), n < 0 || n == kVmVarCount || is_undefined(n)) << n;
    }
    EXPECT_EQ(s->stackDepth, 0);
}

TEST_F(VmVarTable, WritableNumbersStoreIntoTheirWord)
{
    Strat* s = full_strat();
    CollisionRecord* c = strat_collision(s);
    // wpCurrent is a script address, turned into a pointer here so its words can be compared with
    // the variable addresses.
    Waypoint* w = map_waypoint_at(s->wpCurrent);
    MapStrat* placed = addr_ptr<MapStrat>(s->placement);
    u32* args = addr_ptr<u32>(placed->args);
    // The word each writable number stands for; null where no one else can
    // name it (words that only scripts use).
    const struct {
        i32 number;
        const void* word;
    } writable[] = {
        {4, &w->wpWordA},
        {6, &w->position[0]},
        {7, &w->position[1]},
        {8, &w->position[2]},
        {16, &c->floorHeight},
        {22, &s->centreRadius},
        {34, &s->pose.pos[0]},
        {35, &s->pose.pos[1]},
        {36, &s->pose.pos[2]},
        {37, &s->pose.angle[0]},
        {38, &s->pose.angle[1]},
        {39, &s->pose.angle[2]},
        {58, &gCameraAimPoint[0]},
        {59, &gCameraAimPoint[1]},
        {60, &gCameraAimPoint[2]},
        {120, &gZoneHeightOverride},
        {121, &gCameraPos[0]},
        {122, &gCameraPos[1]},
        {123, &gCameraPos[2]},
        {132, &s->prevPose.pos[0]},
        {133, &s->prevPose.pos[1]},
        {134, &s->prevPose.pos[2]},
        {138, &s->opacity},
        {139, &s->prevPose.angle[0]},
        {140, &s->prevPose.angle[1]},
        {141, &s->prevPose.angle[2]},
        {143, &gCameraWord},
        {159, &gOptionsScriptWord},
        {160, &gHudFlags},
        {161, &gColumnLeft},
        {162, &gColumnRight},
        {163, &gMenuEvent},
        {164, &args[0]},
        {165, &args[1]},
        {169, &gHealthMax},
        {179, &gHudItemMask},
        {181, nullptr},
        {185, &w->wpWordB},
        {186, &s->boundingRadius},
        {187, &s->idWord},
        {189, &gHealth},
        {190, &gMapCoins[2 * 6 + 3]},
        {191, &gGameTally},
        {192, &gLevelTally},
        {203, nullptr},
        {204, nullptr},
        {210, &c->height},
        {217, &c->wallRadius},
        {218, &gBarMarker},
        {228, nullptr},
        {229, nullptr},
        {230, nullptr},
        {231, nullptr},
        {232, &gBarValue},
        {236, &gHudRequest},
        {249, &s->wpCurrent},
        {250, &gFindCount},
    };
    // Starting at -1 also checks that the number below the table has no address. Every number
    // between two entries must have none.
    i32 next = -1;
    for (const auto& x : writable) {
        SCOPED_TRACE(name_of(x.number));
        for (; next < x.number; ++next)
            EXPECT_EQ(vm_var_address(s, s, next), 0u) << next << " is read-only";
        ++next;
        u32 addr = vm_var_address(s, s, x.number);
        ASSERT_NE(addr, 0u);
        // A null entry checks only that some address exists. For a named word, the expected
        // address is addr_of(word); where that gives 0, the word is expected at the address
        // vm_word_address assigns.
        if (x.word) {
            u32* word = const_cast<u32*>(static_cast<const u32*>(x.word));
            u32 expected = addr_of(word) ? addr_of(word) : vm_word_address(word);
            EXPECT_EQ(addr, expected);
        }
        // Small enough for the 16-bit fields and the 24-bit angles.
        const u32 v = 0x1234 + static_cast<u32>(x.number);
        // The old word is restored after each store, so later entries still see the full strat's
        // values.
        u32 old = vm_load(addr);
        vm_store(addr, v);
        // Variable 120's address is the override word, but reading 120 gives gZoneHeight, whose
        // value the store does not change.
        EXPECT_EQ(read(s, x.number), x.number == 120 ? gZoneHeight : v);
        vm_store(addr, old);
    }
    // Numbers after the last writable one, up to and including kVmVarCount, have no address.
    for (; next <= kVmVarCount; ++next)
        EXPECT_EQ(vm_var_address(s, s, next), 0u) << next << " is read-only";
    EXPECT_EQ(vm_var_address(s, s, INT_MIN), 0u);
}

// The two audio words set the default hearing distance when a script asks
// for the address of one that changed since the last request.
TEST_F(VmVarTable, AudioWordsSetTheHearingDistance)
{
    // Each distance passed to the hook is recorded, in call order.
    ServiceScope<AudioServices> audio(gAudio);
    audio->snd_set_hearing_distance = [](i32 d) {
        sHearing.push_back(d);
        return d;
    };
    sHearing.clear();
    Strat* s = bare_strat();
    u32 a = vm_var_address(s, s, 203);
    u32 b = vm_var_address(s, s, 204);
    // Taking the two addresses for the first time sets no distance.
    EXPECT_TRUE(sHearing.empty());
    vm_store(a, 3 * 4096);
    // Each request made after its word changes adds one distance. The expected values, 4 × 3 ×
    // 4096 and then 4 × 5 × 4096 with (3, 4) × 4096 stored, both equal four times the length of
    // the vector the two words form.
    EXPECT_EQ(vm_var_address(s, s, 203), a);
    vm_store(b, 4 * 4096);
    EXPECT_EQ(vm_var_address(s, s, 204), b);
    // A repeated request with no change in between adds nothing, so the list still holds two
    // entries.
    EXPECT_EQ(vm_var_address(s, s, 204), b);
    EXPECT_EQ(sHearing, (std::vector<i32>{4 * 3 * 4096, 4 * 5 * 4096}));
    // The words go back to 0 and are requested again while the recording hook is still installed,
    // so the next test starts from zero words.
    vm_store(a, 0);
    vm_store(b, 0);
    vm_var_address(s, s, 203);
    vm_var_address(s, s, 204);
}

}  // namespace
