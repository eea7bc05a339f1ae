// The threaded loop against the machine run one instruction at a time:
// seeded random scripts of the instructions it runs in place, mixed with
// ones it hands to their handlers, must leave the same pc, flags, stack,
// locals, globals, code and traces, and report the same count, run by run.
#include "tests/world/world_fixture.h"

#include <random>

namespace {

// What a run leaves that a script or the update pass can see.
struct Outcome {
    u32 ran, pc, runFlags, stackPtr;
    i32 stackDepth;
    u16 waitCounter;
    std::vector<u32> block, globals, code;
    std::vector<std::string> traces;

    bool operator==(const Outcome&) const = default;
};

// Opcodes the scripts are drawn from, with the immediates they take.
struct Pick {
    u16 opcode;
    i16 immLo, immHi;
};

constexpr Pick kPicks[] = {
    {68, -3, 9},    // push immediate
    {68, -3, 9},    {4, -1, 7},     // push local, some outside the block
    {65, -1, 7},    // store local
    {6, -1, 3},     {6, 255, 257},  // push global, some past the 256
    {67, -1, 3},    // store global
    {69, 0, 0},     // push word (operand follows)
    {73, 0, 0},     {74, 0, 0},     {75, 0, 0},  {76, 0, 0},  {78, 0, 0},   {79, 0, 0},  {83, 0, 0},
    {182, 0, 0},    {183, 0, 0},    {184, 0, 0}, {189, 0, 0}, {190, 0, 0},  // binary operators
    {20, -6, 6},    {21, -6, 6},    {22, -6, 6},  // branches and jumps, off the ends too
    {17, -6, 6},    {179, 0, 0},    // gosub, return
    {176, 0, 0},    // drop: moves the stack pointer without the depth
    {71, 0, 0},     {70, 0, 0},     {10, 0, 3},  {8, 0, 3},   // through handlers
    {18, -6, 6},    {43, -6, 6},    {139, 0, 0}, {140, 0, 0}, {2, 0, 0},    // yields, waits, halts, skips
    {500, 0, 0},    // no such opcode
};

std::vector<u32> random_script(u32 seed, u32 words)
{
    std::mt19937 rng(seed);
    std::vector<u32> code;
    while (code.size() < words) {
        const Pick& p = kPicks[rng() % std::size(kPicks)];
        i32 imm = p.immLo + static_cast<i32>(rng() % static_cast<u32>(p.immHi - p.immLo + 1));
        u16 op = p.opcode == 2 || p.opcode == 139 || p.opcode == 140 ? (rng() % 8 ? 68 : p.opcode) : p.opcode;
        code.push_back((static_cast<u32>(static_cast<u16>(imm)) << 16) | op);
        if (op == 69)
            code.push_back(rng() % 4 ? rng() % 16 : rng());
        if (op == 2)
            code.push_back(rng() % 3);
    }
    return code;
}

class VmThreaded : public WorldTest {
protected:
    // Runs the script from word `start` for `runs` runs of at most `limit`
    // instructions each, clearing the yield between runs as the update
    // pass does, with the threaded machine or one instruction at a time.
    std::vector<Outcome> play(const std::vector<u32>& words, u32 pad, u32 start, u32 limit, int runs, bool threaded)
    {
        reset();
        ScriptAssembler a;
        for (u32 w : words)
            a.word(w);
        u32 block = load(a, pad);
        pool();
        Strat* s = spawn(block + pad + 4 * start, 6);
        std::vector<Outcome> out;
        for (int r = 0; r < runs && s; ++r) {
            s->runFlags &= ~RUN_YIELD;
            if (s->waitCounter)
                s->waitCounter -= 1;
            gTraceLines.clear();
            Outcome o{};
            o.ran = threaded ? vm_run(s, limit) : vm_run_stepwise(s, limit);
            o.pc = s->pc;
            o.runFlags = s->runFlags;
            o.stackPtr = s->stackPtr;
            o.stackDepth = s->stackDepth;
            o.waitCounter = s->waitCounter;
            for (i32 i = 0; u32* w = strat_local(s, i); ++i)
                o.block.push_back(*w);
            o.globals.assign(gScriptGlobals, gScriptGlobals + 256);
            const u32* code = static_cast<const u32*>(addr_bytes(gStratCode, gStratCodeSize));
            o.code.assign(code, code + gStratCodeSize / 4);
            o.traces = gTraceLines;
            out.push_back(o);
            if (s->runFlags & RUN_HALT)
                break;
        }
        return out;
    }
};

TEST_F(VmThreaded, RandomScriptsRunAsOneInstructionAtATime)
{
    struct Shape {
        const char* what;
        u32 words, limit, budget;
    };
    const Shape shapes[] = {
        {"short scripts, a budget far above their length", 24, 0xFFFFFFFF, 400},
        {"the limit cuts runs inside straight runs", 40, 37, 400},
        {"budget barely above the length", 60, 0xFFFFFFFF, 63},
        {"budget below the length", 60, 0xFFFFFFFF, 20},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        gVmRunBudget = shape.budget;
        for (u32 seed = 0; seed < 150; ++seed) {
            SCOPED_TRACE(seed);
            std::vector<u32> words = random_script(seed, shape.words);
            u32 pad = seed % 4;
            u32 start = seed % 3;
            auto threaded = play(words, pad, start, shape.limit, 6, true);
            auto stepped = play(words, pad, start, shape.limit, 6, false);
            ASSERT_EQ(threaded.size(), stepped.size());
            for (size_t r = 0; r < threaded.size(); ++r) {
                SCOPED_TRACE(r);
                EXPECT_EQ(threaded[r].ran, stepped[r].ran);
                EXPECT_EQ(threaded[r].pc, stepped[r].pc);
                EXPECT_EQ(threaded[r].runFlags, stepped[r].runFlags);
                EXPECT_EQ(threaded[r].stackPtr, stepped[r].stackPtr);
                EXPECT_EQ(threaded[r].stackDepth, stepped[r].stackDepth);
                EXPECT_TRUE(threaded[r] == stepped[r]) << "locals, globals, code or traces differ";
            }
        }
    }
    gVmRunBudget = kVmRunBudget;
}

// Runaway loops of the in-place instructions stop at the budget's exact
// instruction, wherever it falls in the loop.
TEST_F(VmThreaded, RunawayLoopsStopAtTheBudgetsInstruction)
{
    ScriptAssembler a;
    a.label("top").local(0).push(1).op(73).setLocal(0).push(100000).setGlobal(0).jump("top");  // 8 words, 7 instructions
    std::vector<u32> words = a.finish();
    for (u32 budget : {1u, 3u, 4u, 7u, 8u, 13u, 14u, 1000u, 1001u, 1005u}) {
        SCOPED_TRACE(budget);
        gVmRunBudget = budget;
        auto threaded = play(words, 0, 0, 0xFFFFFFFF, 3, true);
        auto stepped = play(words, 0, 0, 0xFFFFFFFF, 3, false);
        ASSERT_EQ(threaded.size(), 3u);
        EXPECT_TRUE(threaded == stepped);
        EXPECT_EQ(threaded[0].ran, budget);
        EXPECT_EQ(threaded[2].block[0], 3 * budget / 7 + (3 * budget % 7 >= 4)) << "the counter after three runs";
    }
    gVmRunBudget = kVmRunBudget;
}

}  // namespace
