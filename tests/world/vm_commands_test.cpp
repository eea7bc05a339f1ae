// Spawn and list-order commands, the model and name setters, trace-only,
// empty and argument-dropping commands, and the camera pose.
#include "tests/world/world_fixture.h"

namespace {

// Tests script commands that spawn child strats (148, 224, 149) and commands that move a strat in
// the update list (243 to 245). Others set names and models, or only trace, drop stack values or
// step over inline words, and the camera helpers set the camera pose. The spawn tests share
// spawner(): its child copies its two arguments from locals 0 and 1 into globals 0 and 1, then
// sets global 2 to mark that it ran. Where the child lands in the list decides whether it first
// runs in its creator's tick. Loop tests call reset() before every case, so no strats or globals
// carry over.
class VmCommands : public WorldTest {};

// The creator pushes two arguments and spawns; the child stores its locals
// and marks the tick it first ran in global 2.
void spawner(ScriptAssembler& a, u16 opcode, u32 bone = 0)
{
    // The 0x1 flag is combined with the creator's 0x100, giving 0x101 for the commands that
    // inherit flags.
    a.label("top").push(10).push(20).pushCodeAddr("child").spawn(opcode, 2, 3, 0, 0x1, 0, bone).halt();
    a.label("child").local(0).setGlobal(0).local(1).setGlobal(1).push(1).setGlobal(2).halt();
}

TEST_F(VmCommands, ChildOf148RunsNextTickAndInheritsFlags)
{
    ScriptAssembler a;
    spawner(a, 148);
    load(a);
    pool();
    Strat* creator = spawn(gStratCode, 0, 0, 0x100);
    strat_update_all();
    // 148 puts the child at the head of the list, which this tick's walk has already passed, so
    // global 2 stays 0 until the next tick.
    EXPECT_EQ(gScriptGlobals[2], 0u) << "put at the head, behind the walk";
    Strat* child = strat_at(gStratList);
    ASSERT_NE(child, creator);
    EXPECT_EQ(child->creationFlags, 0x101u);
    EXPECT_EQ(strat_at(child->parent), creator);
    strat_update_all();
    EXPECT_EQ(gScriptGlobals[0], 10u);
    EXPECT_EQ(gScriptGlobals[1], 20u);
    EXPECT_EQ(gScriptGlobals[2], 1u);
    // The creator's two pushed arguments were consumed by the spawn.
    EXPECT_EQ(creator->stackDepth, 0);
}

TEST_F(VmCommands, ChildOf224RunsInTheSameTick)
{
    ScriptAssembler a;
    spawner(a, 224);
    load(a);
    pool();
    Strat* creator = spawn(gStratCode, 0, 0, 0x100);
    strat_update_all();
    EXPECT_EQ(gScriptGlobals[2], 1u);
    // 224 links the child directly after its creator, so the same walk reaches it and global 2 is
    // already 1.
    Strat* child = strat_at(creator->next);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->creationFlags, 0x101u);
}

TEST_F(VmCommands, ChildScriptMustBeCode)
{
    ScriptAssembler a;
    // 12 is not an address in the loaded code, so no child is made; the two arguments and the
    // address are popped all the same.
    a.push(10).push(20).push(12).spawn(148, 2, 3, 0, 0, 0).setGlobal(0).halt();
    Strat* s = run(a);
    EXPECT_EQ(gStratCount, 1);
    EXPECT_EQ(s->stackDepth, 0) << "the arguments are consumed";
    EXPECT_TRUE(traced("is not in the code"));
}

TEST_F(VmCommands, ChildOf149StandsOnTheBone)
{
    StratBlockBuilder block;
    AnimSetBuilder set;
    set.matrices = 1;  // frame 0, bone 0: translation elements 12, 13, 14
    block.sets.push_back(set);
    MapBuilder map;
    map.strat_limit = 4;
    for (u32 bone : {0u, 1u}) {
        SCOPED_TRACE(bone);
        reset();
        ASSERT_TRUE(load_level(block, map, [bone](ScriptAssembler& a) { spawner(a, 149, bone); }));
        Pose p{};
        p.pos[0] = 4096;
        Strat* creator = spawn(code("top"), 0, 0, 0x100, p);
        creator->animSet = gStratCode + block.set_offsets[0];
        strat_update_all();
        Strat* child = strat_at(gStratList);
        ASSERT_NE(child, creator);
        EXPECT_EQ(child->creationFlags, 0x1u) << "149 does not inherit";
        if (bone == 0) {
            // The bone's translation elements 12, 13 and 14 are added in units of 4096, with z
            // negated, and x sits on top of the creator's 4096.
            EXPECT_EQ(child->pose.pos[0], 4096 + 12 * 4096);
            EXPECT_EQ(child->pose.pos[1], 13 * 4096);
            EXPECT_EQ(child->pose.pos[2], -14 * 4096);
        } else {
            // The set holds one matrix, so bone 1 does not exist.
            EXPECT_EQ(child->pose.pos[0], 4096) << "a missing bone spawns at the creator";
        }
    }
}

TEST_F(VmCommands, ListOrderWaitsForItsStrat)
{
    struct Case {
        u16 opcode;
        bool before;
        bool reg1;
    } cases[] = {{244, false, false}, {245, true, false}, {243, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        reset();
        ScriptAssembler a;
        a.label("mover").op(c.opcode).push(1).setGlobal(0).halt();
        a.label("other").halt();
        load(a);
        pool();
        Strat* s = spawn(gStratCode + a.offset("mover"));
        strat_update_all();
        strat_update_all();
        EXPECT_EQ(gScriptGlobals[0], 0u) << "one try per tick";
        // "mover" is the first label, so a pc still at gStratCode means the command is still
        // waiting on a null target.
        EXPECT_EQ(s->pc, gStratCode);
        Strat* other = spawn(gStratCode + a.offset("other"));
        (c.reg1 ? gStratRegister1 : playerstrat) = other;
        strat_update_all();
        EXPECT_EQ(gScriptGlobals[0], 1u);
        if (c.before) {
            EXPECT_EQ(strat_at(gStratList), s) << "before a player that was first";
            EXPECT_EQ(strat_at(s->next), other);
        } else {
            EXPECT_EQ(strat_at(other->next), s);
            // The other strat was spawned last, so putting the mover after it makes the mover the
            // tail.
            EXPECT_EQ(s->next, 0u) << "after the last strat, S is last";
        }
    }
}

// Two strats that keep moving past each other would keep the pass going.
TEST_F(VmCommands, StratsLeapfroggingEndThePass)
{
    ScriptAssembler a;
    // Each loop adds 4096 to its global through op 71, then op 43 jumps back and yields.
    a.label("a").op(244).globalAddr(0).op(71).op(43, -4);
    a.label("b").op(243).globalAddr(1).op(71).op(43, -4);
    load(a);
    pool();
    Strat* sb = spawn(gStratCode + a.offset("b"));
    Strat* sa = spawn(gStratCode + a.offset("a"));
    // Each strat's target is the other, so every move puts it after its partner again, and the
    // walk would keep reaching it.
    playerstrat = sb;
    gStratRegister1 = sa;
    strat_update_all();
    EXPECT_TRUE(traced("update pass ended"));
    // The engine ends the pass; the bound allows at most four runs per pool slot, each adding
    // 4096.
    EXPECT_LE(gScriptGlobals[0] + gScriptGlobals[1], 4u * gStratPoolSize * 4096);
    strat_update_all();
    // The next tick still runs the strats, so ending the pass did not halt them.
    EXPECT_GT(gScriptGlobals[0], 0u);
}

TEST_F(VmCommands, TraceOnlyCommandsKeepTheStack)
{
    ScriptAssembler a;
    // Commands 91 and 34 only write their trace lines; the 5 pushed before them is still the value
    // stored.
    a.setName("Crate").push(5).cmd(91).op(34, 99).setGlobal(0).halt();
    Strat* s = run(a);
    EXPECT_EQ(gScriptGlobals[0], 5u);
    EXPECT_EQ(s->stackDepth, 0);
    EXPECT_TRUE(traced("%Crate: stFlash\n"));
    EXPECT_TRUE(traced("%Crate: stCollide_AlienVar\n"));
    EXPECT_STREQ(strat_name(s), "Crate");
}

TEST_F(VmCommands, NameMustBeATextInTheCode)
{
    ScriptAssembler a;
    // The inline address 0x100000 is not text in the code, so the name stays "Blank".
    a.op(212).word(0).word(0x100000).halt();
    Strat* s = run(a);
    EXPECT_STREQ(strat_name(s), "Blank");
    EXPECT_TRUE(traced("is not a text in the code"));
    // The halt after the two inline words still runs, so the command stepped over exactly those
    // words.
    EXPECT_TRUE(s->runFlags & RUN_HALT) << "the instruction kept its length";
}

// One case: the stack depth and the top value after the command, starting from pushes 1 to 6. When
// a command only drops values, the top equals the depth.
struct DropCase {
    u16 opcode;
    std::vector<u32> inlineWords;
    i32 depthAfter;  // of 6 pushed values
    u32 top;
};

TEST_F(VmCommands, EmptyDroppingAndSkippingCommands)
{
    const DropCase cases[] = {
        {111, {}, 5, 5},  {196, {}, 4, 4},  {430, {}, 3, 3},  {169, {}, 2, 2},   {298, {}, 1, 1},
        {403, {}, 6, 0},  {429, {}, 5, 0},  {247, {}, 7, 0},  {157, {}, 5, 5},   {211, {0x7FFF}, 7, 0},
        {208, {68}, 6, 6}, {303, {}, 6, 6}, {114, {}, 6, 6},  {433, {}, 6, 6},   {314, {}, 5, 5},
        {331, {0}, 6, 6},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.opcode);
        reset();
        ScriptAssembler a;
        for (u32 v = 1; v <= 6; ++v)
            a.push(static_cast<i32>(v));
        // Ops 44 and 0 run after the command under test; reaching the halt shows the pc stayed
        // aligned.
        a.cmd(c.opcode, c.inlineWords).op(44, 1234).op(0, -1).halt();
        Strat* s = run(a);
        EXPECT_EQ(s->stackDepth, c.depthAfter);
        EXPECT_EQ(*addr_ptr<u32>(s->stackPtr - 4), c.top);
        EXPECT_TRUE(s->runFlags & RUN_HALT) << "the pc stayed in step";
        EXPECT_FALSE(traced("not built yet"));
    }
}

TEST_F(VmCommands, SetModelTakesOnlyLevelModels)
{
    StratBlockBuilder block;
    ModelBuilder facing = ModelBuilder::strip(3);
    // Flag 0x0100 on polygon 0, together with its collision polygon, is what makes this model keep
    // both the faces and facing flags.
    facing.polygons[0].flags = 0x0100;
    facing.collision(0, collision_poly({0, 1, 0}, 0, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, 1));
    block.models = {facing, ModelBuilder::strip(3)};
    MapBuilder map;
    map.strat_limit = 2;
    ASSERT_TRUE(load_level(block, map, [&](ScriptAssembler& a) {
        a.label("top").local(0).op(84).halt();
    }));
    struct Case {
        u32 model;
        bool known, faces, facing;
    } cases[] = {
        {gStratCode + block.model_offsets[0], true, true, true},
        {gStratCode + block.model_offsets[1], true, false, false},
        {gStratCode + block.model_offsets[0] + 4, false, false, false},
        {0, false, false, false},
    };
    for (const Case& c : cases) {
        Strat* s = spawn(code("top"));
        *strat_local(s, 0) = c.model;
        // Both flags are set before each run, so the results show what op 84 kept or cleared.
        s->stateFlags |= STATE_HAS_FACES;
        s->runFlags |= RUN_FACING;
        strat_update_all();
        EXPECT_EQ(s->model, c.known ? c.model : 0u);
        EXPECT_EQ((s->stateFlags & STATE_HAS_FACES) != 0, c.faces);
        EXPECT_EQ((s->runFlags & RUN_FACING) != 0, c.facing);
        // The next update removes the strat, freeing its slot in the two-strat limit for the next
        // case.
        s->runFlags |= RUN_REMOVE;
        strat_update_all();
    }
}

TEST_F(WorldTest, CameraPose)
{
    ScriptAssembler a;
    a.halt();
    load(a);
    pool();
    gCameraPose.angle[1] = 55;
    // The reset zeroes the yaw and sets position y, gCameraWord and aim y to 4096.
    strat_camera_reset();
    EXPECT_EQ(gCameraPose.angle[1], 0);
    EXPECT_EQ(gCameraPose.pos[1], 4096);
    EXPECT_EQ(gCameraWord, 4096);
    EXPECT_EQ(gCameraAimPoint[1], 4096);
    strat_camera_to_listener();
    EXPECT_EQ(gCameraPose.pos[1], 4096) << "without a camera strat nothing changes";

    Pose p{};
    p.pos[1] = 4096;
    p.pos[2] = -4096;
    // posW is copied into the fourth component of gCameraPos.
    p.posW = 9;
    gCameraStrat = spawn(gStratCode, 0, 0, 0, p);
    strat_camera_to_listener();
    // The strat's y of 4096 equals the aim's y, so the pitch is 0.
    EXPECT_EQ(gCameraPose.angle[0], 0) << "level with the look point";
    EXPECT_EQ(gCameraPose.angle[1], 0);
    EXPECT_EQ(gCameraPose.pos[2], -4096);
    EXPECT_EQ(gCameraPos[3], 9);
    // Raising the aim to 8192 puts it 4096 above the strat, which tilts the camera up.
    gCameraAimPoint[1] = 4096 * 2;
    strat_camera_to_listener();
    EXPECT_EQ(gCameraPose.angle[0], 511) << "an eighth of a turn up, truncated";
}

}  // namespace
