// The script machine: arithmetic, control flow, the switch, skip blocks,
// the relocating push, the run budget and the faults it must survive.
#include "tests/world/world_fixture.h"

#include <climits>

namespace {

// Exercises the script machine alone. Each test builds words with ScriptAssembler and runs them on
// one strat via run(), whose optional second argument is a tick count. Results are read from
// gScriptGlobals, the strat's stack fields and the trace lines. In the fixed-point numbers, 4096
// is 1.0. The cases cover arithmetic, jumps that do and do not yield, switch tables, skip counts,
// code rewritten by the relocating push, the run budget, and faults that must halt only the
// faulting strat with a trace. Loop tests call reset() before every case.
class VmMachine : public WorldTest {};

// One operator case: operands pushed in order a then b, and the signed result expected in global
// 0.
struct BinaryCase {
    const char* what;
    u16 opcode;
    i32 a, b, expected;
};

// Each case runs `push a; push b; op; global[0] = top; halt`.
TEST_F(VmMachine, BinaryOperators)
{
    const BinaryCase cases[] = {
        {"20.12 divide truncates before the shift", 76, 4096, 12288, 1360},
        {"20.12 multiply", 75, 6144, 8192, 12288},
        {"multiply keeps the low 32 bits", 75, 0x40000000, 0x40000, 0},
        {"divide by zero gives 0", 76, 4096, 0, 0},
        {"INT_MIN / -1 wraps", 76, INT_MIN, -1, 0},
        {"negative divide truncates toward zero", 76, -4096, 12288, -1360},
        {"add wraps", 73, INT_MAX, 1, INT_MIN},
        {"sub", 74, 5, 7, -2},
        {"and", 184, 0xF0F0, 0x0FF0, 0x00F0},
        {"or", 183, 0xF000, 0x000F, 0xF00F},
        {"logical and", 182, 2, 3, 1},
        {"logical and with 0", 182, 2, 0, 0},
        {"equal", 78, 7, 7, 1},
        {"less, signed", 79, -1, 0, 1},
        {"greater, signed", 83, -1, 0, 0},
        {"at least", 189, 3, 3, 1},
        {"at most", 190, 4, 3, 0},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ScriptAssembler a;
        a.push(c.a).push(c.b).op(c.opcode).setGlobal(0).halt();
        run(a);
        EXPECT_EQ(static_cast<i32>(gScriptGlobals[0]), c.expected);
    }
}

TEST_F(VmMachine, JumpToItselfSpinsUntilTheBudgetYields)
{
    ScriptAssembler a;
    // Opcode 22 with -1 in its upper half lands back on itself.
    a.word(0xFFFF0016);
    Strat* s = run(a, 2);
    EXPECT_EQ(s->pc, gStratCode) << "the jump keeps the pc on itself";
    EXPECT_FALSE(s->runFlags & RUN_HALT);
    int budgetTraces = 0;
    for (const std::string& l : gTraceLines)
        budgetTraces += l.find("without yielding") != std::string::npos;
    // Two ticks give two exhausted budgets, and each writes one trace.
    EXPECT_EQ(budgetTraces, 2) << "one trace per exhausted run";
}

TEST_F(VmMachine, YieldingJumpRunsOncePerTick)
{
    ScriptAssembler a;
    a.globalAddr(0).op(71).op(43, -3);  // global[0] += 1.0, then jump back and yield
    Strat* s = run(a, 5);
    // One increment per tick over 5 ticks gives 5 * 4096.
    EXPECT_EQ(gScriptGlobals[0], 5u * 4096);
    EXPECT_EQ(s->pc, gStratCode);
}

TEST_F(VmMachine, BranchesAndYields)
{
    ScriptAssembler a;
    // 18 does not jump on a non-zero value but yields anyway.
    a.push(1).to(18, "skip").push(7).setGlobal(0).label("skip").push(9).setGlobal(1).halt();
    Strat* s = run(a, 1);
    EXPECT_EQ(gScriptGlobals[0], 0u) << "the run ended at the yield";
    strat_update_all();
    EXPECT_EQ(gScriptGlobals[0], 7u);
    EXPECT_EQ(gScriptGlobals[1], 9u);
    EXPECT_TRUE(s->runFlags & RUN_HALT);
}

TEST_F(VmMachine, GosubAndReturn)
{
    ScriptAssembler a;
    // Opcode 17 calls "sub"; ret resumes after the call, so both globals are set.
    a.to(17, "sub").push(2).setGlobal(1).halt();
    a.label("sub").push(1).setGlobal(0).ret();
    Strat* s = run(a);
    EXPECT_EQ(gScriptGlobals[0], 1u);
    EXPECT_EQ(gScriptGlobals[1], 2u);
    EXPECT_EQ(s->stackDepth, 0);
}

TEST_F(VmMachine, SwitchCases)
{
    struct Case {
        i32 value;
        u32 expected;
    } cases[] = {{-2, 1}, {100000, 2}, {5, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        reset();
        ScriptAssembler a;
        a.push(c.value).label("sw").switchOn("table");
        a.push(99).setGlobal(0).halt();
        a.label("minus2").push(1).setGlobal(0).halt();
        a.label("big").push(2).setGlobal(0).halt();
        a.caseTable("table", {{-2, "minus2"}, {100000, "big"}}, "sw");
        run(a);
        EXPECT_EQ(gScriptGlobals[0], c.expected);
    }
    reset();
    ScriptAssembler a;
    a.push(0).label("sw").switchOn("table").push(3).setGlobal(0).halt();
    a.caseTable("table", {}, "sw");
    run(a);
    EXPECT_EQ(gScriptGlobals[0], 3u) << "an empty table falls through";

    reset();
    ScriptAssembler b;
    b.push(0).switchOn("table").push(4).setGlobal(0).halt();
    // A hand-built table whose count is 0xFFFFFFFF; the search must stop at the end of the code
    // rather than read past it.
    b.label("table").word(0).word(0xFFFFFFFF).op(68, 1);
    run(b);
    EXPECT_EQ(gScriptGlobals[0], 4u) << "a count beyond the code ends the search";
}

TEST_F(VmMachine, SkipBlocksCountPushWordsAsTwo)
{
    ScriptAssembler a;
    a.skip(0).push(1).setGlobal(0);
    // Skips three instructions: a two-word push, a store, and a one-word push.
    a.skip(3).push(100000).setGlobal(1).push(5).push(6).setGlobal(2).halt();
    run(a);
    EXPECT_EQ(gScriptGlobals[0], 1u) << "n = 0 skips nothing";
    EXPECT_EQ(gScriptGlobals[1], 0u);
    // push(5) was the third skipped instruction, so only push(6) reaches global 2.
    EXPECT_EQ(gScriptGlobals[2], 6u);
}

TEST_F(VmMachine, RelocatingPushRewritesTheCodeOnce)
{
    u32* defaults = static_cast<u32*>(alloc(8));
    defaults[0] = 0x1234;
    gDefaultAnims = addr_of(defaults);
    gDefaultAnimCount = 1;
    // The code is placed 8 bytes into its block, so offsets relative to the block differ from
    // offsets into the code.
    ScriptAssembler a(8);
    a.label("top").pushBlockOffset(40).setGlobal(0);
    a.pushDefaultAnim(0).setGlobal(1);
    a.pushDefaultAnim(1).setGlobal(2).halt();
    u32 block = load(a, 8);
    pool();
    spawn(block + 8);
    strat_update_all();
    EXPECT_EQ(gScriptGlobals[0], block + 40);
    EXPECT_EQ(gScriptGlobals[1], 0x1234u) << "-1 names default set 0";
    EXPECT_EQ(gScriptGlobals[2], 0u) << "a set beyond the count resolves to 0";
    u32 words[2];
    std::memcpy(words, addr_bytes(block + 8, 8), 8);
    // After the first run the push is rewritten in place as opcode 69 followed by the absolute
    // address block + 40.
    EXPECT_EQ(words[0], 69u);
    EXPECT_EQ(words[1], block + 40);

    // A second strat runs the rewritten code.
    gScriptGlobals[0] = 0;
    // A new strat on the same code must run the rewritten form and get the same address.
    Strat* t = spawn(block + 8);
    strat_update_all();
    EXPECT_EQ(gScriptGlobals[0], block + 40);
    EXPECT_TRUE(t->runFlags & RUN_HALT);
}

TEST_F(VmMachine, InlineConstants)
{
    ScriptAssembler a;
    // Opcode 5 pushes the word at "k", opcode 66 stores the top of the stack into it, and opcode 9
    // pushes the address of "k".
    a.to(5, "k").setGlobal(0);
    a.push(77).to(66, "k");
    a.to(5, "k").setGlobal(1);
    a.to(9, "k").setGlobal(2).halt();
    a.label("k").word(0xABCDEF);
    run(a);
    EXPECT_EQ(gScriptGlobals[0], 0xABCDEFu);
    EXPECT_EQ(gScriptGlobals[1], 77u);
    EXPECT_EQ(gScriptGlobals[2], gStratCode + a.offset("k"));
}

TEST_F(VmMachine, CodeMayStartUnaligned)
{
    // Loading at byte offset 3 makes every code word unaligned.
    ScriptAssembler a(3);
    a.push(41).push(1).op(73).setGlobal(0).halt();
    u32 block = load(a, 3);
    pool();
    spawn(block + 3);
    strat_update_all();
    EXPECT_EQ(gScriptGlobals[0], 42u);
}

TEST_F(VmMachine, TurningWrapsAt24Bits)
{
    ScriptAssembler a;
    a.push(0x100000).op(99).push(0x200000).op(103).halt();
    load(a);
    pool();
    Pose p{};
    p.angle[0] = 0xFFF000;
    Strat* s = spawn(gStratCode, 4, 0, 0, p);
    strat_update_all();
    // 0 moved by 0x100000 in the negative direction wraps within 24 bits to 0xF00000.
    EXPECT_EQ(s->pose.angle[1], 0xF00000);
    // 0xFFF000 + 0x200000 = 0x11FF000; keeping 24 bits leaves 0x1FF000.
    EXPECT_EQ(s->pose.angle[0], 0x1FF000);
}

struct FaultCase {
    const char* what;
    std::vector<u32> code;
    const char* trace;
};

// Faults halt the strat with a trace instead of leaving the machine.
TEST_F(VmMachine, FaultsHaltTheStrat)
{
    // Each case is raw words; the last pushes 5 and opcode 179 returns to address 5.
    const FaultCase cases[] = {
        {"opcode above 433", {434}, "no such opcode"},
        {"jump out of the code", {(1000u << 16) | 22}, "pc outside the code"},
        {"jump before the code", {(0xFFF0u << 16) | 22}, "pc outside the code"},
        {"running off the end", {68}, "pc outside the code"},
        {"return to a bad address", {(5u << 16) | 68, 179}, "pc outside the code"},
        {"skipping past the end", {2, 1000, 68}, "pc outside the code"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ScriptAssembler a;
        for (u32 w : c.code)
            a.word(w);
        Strat* s = run(a, 2);
        EXPECT_TRUE(s->runFlags & RUN_HALT);
        EXPECT_TRUE(traced(c.trace));
    }
}

TEST_F(VmMachine, StackIsBounded)
{
    ScriptAssembler a;
    // 21 pushes against room for 20, so the last push overflows.
    for (int i = 0; i < 21; ++i)
        a.push(i + 1);
    a.halt();
    Strat* s = run(a);
    EXPECT_EQ(s->stackDepth, 20);
    EXPECT_TRUE(traced("stack overflow"));
    u32* triggersFirst = addr_ptr<u32>(s->triggers);
    // The triggers link still resolves, so the overflow wrote nothing past the stack.
    ASSERT_NE(triggersFirst, nullptr);

    ScriptAssembler b;
    b.op(73).setGlobal(0).halt();
    reset();
    Strat* t = run(b);
    EXPECT_EQ(gScriptGlobals[0], 0u) << "popping an empty stack reads 0";
    EXPECT_TRUE(traced("stack underflow"));
    // After the underflow the stack pointer stays at its empty position, four words into the
    // block.
    EXPECT_EQ(t->stackPtr, t->block + 4 * 4);
}

TEST_F(VmMachine, IndicesAreBounded)
{
    ScriptAssembler a;
    // Indices -1 and 10000 for locals and 256 and -1 for globals are out of range; those stores
    // are dropped and those reads give 0.
    a.push(5).setLocal(-1).push(6).setLocal(10000).push(7).setGlobal(256).push(8).setGlobal(-1);
    a.local(-1).local(10000).global(256).op(8, -1).op(10, 300);
    // The four adds sum the out-of-range reads, all 0, so global 0 gets 0.
    a.op(73).op(73).op(73).op(73).setGlobal(0);
    // Parent locals of a placed strat: no parent.
    a.push(9).op(62, 0).op(24, 0).op(25, 0).op(73).setGlobal(1).halt();
    Strat* s = run(a);
    EXPECT_EQ(gScriptGlobals[0], 0u);
    EXPECT_EQ(gScriptGlobals[1], 0u);
    EXPECT_EQ(s->stackDepth, 0);
    EXPECT_TRUE(s->runFlags & RUN_HALT);
    EXPECT_FALSE(traced("pc outside"));
}

TEST_F(VmMachine, IndirectAccessIsChecked)
{
    ScriptAssembler a;
    a.push(0x10).push(5).op(77);                       // a store into the null guard
    a.push(0x10).op(71);                               // an increment there
    a.globalAddr(3).push(4096).op(77);                 // a store to global 3
    a.globalAddr(3).op(71).globalAddr(3).op(71);       // += 2.0
    a.globalAddr(3).cmd(177, {20480}).setGlobal(4).op(176);
    a.halt();
    run(a);
    EXPECT_EQ(gScriptGlobals[3], 3u * 4096);
    EXPECT_EQ(gScriptGlobals[4], 20480u - 3 * 4096) << "inline word minus the word at the address";
    EXPECT_TRUE(traced("refused"));
}

// Scripts store only where they are given addresses: not into the links,
// pc or stack pointer of a strat, nor into the block heap's headers.
TEST_F(VmMachine, StoresCannotReachEngineLinks)
{
    ScriptAssembler a;
    // The distance from the strat's next link to its position, so subtracting it from the address
    // of variable 34 aims at the next link.
    const i32 toNext = static_cast<i32>(offsetof(Strat, pose.pos) - offsetof(Strat, next));
    a.varAddr(34).push(toNext).op(74).push(0x12345).op(77);            // own next link
    // Twelve bytes before local 0 lies the heap header of the strat's block.
    a.localAddr(0).push(12).op(74).push(0x12345).op(77);               // the block's heap header
    a.varAddr(35).push(4096).op(77).localAddr(1).push(7).op(77);       // allowed: position y, local 1
    a.halt();
    Strat* s = run(a);
    EXPECT_EQ(s->next, 0u);
    EXPECT_EQ(s->pose.pos[1], 4096);
    EXPECT_EQ(*strat_local(s, 1), 7u);
    EXPECT_NE(mem_heap_alloc_words(4), nullptr) << "the heap's chain is intact";
    int refused = 0;
    for (const std::string& l : gTraceLines)
        refused += l.find("refused") != std::string::npos;
    // Exactly the two out-of-bounds stores are refused; the stores to position y and local 1 go
    // through.
    EXPECT_EQ(refused, 2);
}

TEST_F(VmMachine, CommandsNotBuiltYetTraceAndKeepInStep)
{
    ScriptAssembler a;
    // Opcode 165 has no handler, so it only traces, and 0x34000 is its inline word.
    a.cmd(165, {0x34000}).push(3).setGlobal(0).halt();
    run(a);
    EXPECT_EQ(gScriptGlobals[0], 3u) << "the inline word is stepped over";
    EXPECT_TRUE(traced("stOrRunFlags not built yet"));
}

TEST_F(VmMachine, EveryOpcodeHasOneManifestRow)
{
    // Each opcode's manifest row carries its own number and the same handler as its dispatch
    // table: gOpTableImm below kVmImmOpcodes and gOpTable above, indexed from kVmImmOpcodes.
    for (u32 op = 0; op < kVmOpcodeCount; ++op) {
        const VmOpRow& r = vm_op_row(op);
        EXPECT_EQ(r.opcode, op);
        if (op < kVmImmOpcodes)
            EXPECT_EQ(gOpTableImm[op], r.imm);
        else
            EXPECT_EQ(gOpTable[op - kVmImmOpcodes], r.plain);
    }
    EXPECT_STREQ(vm_op_row(91).name, "stFlash");
    EXPECT_STREQ(vm_op_row(139).name, "stWait");
    EXPECT_EQ(vm_op_row(149).inlineWords, 6);
}

}  // namespace
