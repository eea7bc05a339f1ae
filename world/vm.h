#pragma once
// The script machine: a stack machine over 32-bit little-endian words in
// the level's strat block. An instruction word is (imm16 << 16) | opcode;
// opcodes 0-68 receive the signed immediate, 69-433 read any operands from
// the words that follow. Relative targets count words from the pc after the
// instruction word.
#include "platform/plat_types.h"

#include <array>

struct Strat;

constexpr u32 kVmOpcodeCount = 434;
constexpr u32 kVmImmOpcodes = 69;
// A run that has not yielded after this many instructions yields anyway, so
// a script that never yields cannot hang the game.
constexpr u32 kVmRunBudget = 1000000;
// The budget in force; the fuzz target and benchmarks lower it.
extern u32 gVmRunBudget;

using VmImmHandler = void (*)(Strat*, i16);
using VmHandler = void (*)(Strat*);

// Built from the opcode manifest: opcodes 0-68 and 69-433.
extern const std::array<VmImmHandler, kVmImmOpcodes> gOpTableImm;
extern const std::array<VmHandler, kVmOpcodeCount - kVmImmOpcodes> gOpTable;

// The 256 script globals, in the address space.
extern u32* gScriptGlobals;

// Global `index`, or null outside the 256.
inline u32* vm_global_word(i32 index)
{
    return gScriptGlobals && index >= 0 && index < 256 ? &gScriptGlobals[index] : nullptr;
}

// Runs the strat's script until it yields or halts, or until it has run
// the run budget or `limit` instructions, whichever is less (it then yields
// where it stands). Gives the number of instructions run.
u32 vm_run(Strat* s, u32 limit = 0xFFFFFFFF);
// The same run one instruction at a time: how vm_run finishes a run that
// its threaded loop hands back, and the reference tests hold that loop to.
u32 vm_run_stepwise(Strat* s, u32 limit = 0xFFFFFFFF);
// The threaded loop (world/vm_threaded.cpp): runs from the pc while
// `budget` cannot run out before the next control transfer, then writes the
// pc and stack back. Gives the instructions run; `*stopped` is set when one
// of them yielded or halted.
u32 vm_run_threaded(Strat* s, u32 budget, bool* stopped);
void vm_clear_globals();

// Runs one fetched instruction word: its handler, or a halt for an
// opcode past the manifest.
void vm_execute(Strat* s, u32 word);

// The pc steps: the word at the pc (advancing it), and the check every
// fetch makes. A pc outside the code halts the strat with a trace.
u32 vm_fetch(Strat* s);
bool vm_code_range(u32 addr, u32 bytes);
// Halts the strat (RUN_HALT | RUN_YIELD) with a trace line naming why.
void vm_halt(Strat* s, const char* why);
// Relative jump by `words` from the current pc.
void vm_jump(Strat* s, i32 words);
// Steps the pc back over the instruction word and yields, so the same
// instruction runs again next tick.
void vm_retry(Strat* s);

// Loads and stores through script addresses. An address outside what
// scripts may reach reads 0 and stores nothing (with a trace).
u32 vm_load(u32 addr);
void vm_store(u32 addr, u32 value);
// Registers a word owned elsewhere so that scripts can address it; returns
// its script address.
u32 vm_word_address(u32* word);

// Script variables 0..265 of `target`, read for `caller`.
constexpr i32 kVmVarCount = 266;
void vm_read_var(Strat* caller, Strat* target, i32 number);
u32 vm_var_value(Strat* caller, Strat* target, i32 number);
// The address of a writable variable, 0 for the others.
u32 vm_var_address(Strat* caller, Strat* target, i32 number);
// Stores v into a writable variable with the field's own width.
void vm_var_store(Strat* caller, Strat* target, i32 number, u32 v);

// Operand shapes of the manifest, for the trace and the test assembler.
enum VmShape : u8 {
    VM_IMM,     // the immediate only
    VM_NONE,    // no inline words
    VM_INLINE,  // `inlineWords` words after the instruction
    VM_SWITCH,  // immediate: distance to the case table
    VM_SKIP,    // one word n, then n skipped instructions
    VM_SPAWN,   // 5 or 6 words
};

struct VmOpRow {
    u16 opcode;
    VmShape shape;
    u8 inlineWords;
    bool immTable;  // dispatched with the immediate (opcodes 0-68)
    const char* name;
    VmImmHandler imm;  // opcodes 0-68
    VmHandler plain;   // opcodes 69-433
};

const VmOpRow& vm_op_row(u32 opcode);

// The variable manifest (world/vm_var_manifest.cpp): one row per number
// 0..265. A row's accessors take the row itself, whose `arg` and `word` say
// which field, index, mask or game-wide word they serve.
struct VmVarRow;
using VmVarRead = u32 (*)(const VmVarRow& row, Strat* caller, Strat* target);
using VmVarAddress = u32 (*)(const VmVarRow& row, Strat* caller, Strat* target);

// How far left what a row's reader gives is shifted: whole numbers are
// handed to scripts as 20.12.
enum VmVarScale : u8 {
    VAR_RAW = 0,
    VAR_X4096 = 12,
};

struct VmVarRow {
    u16 number;
    VmVarScale scale;
    const char* name;      // null for a number without a variable
    VmVarRead read;        // null for a number without a variable
    VmVarAddress address;  // null for a read-only variable
    u32 arg;               // a field offset, an index, a mask or a metric
    void* word;            // a game-wide word, or the special strat pointer
};

// The row of `number`, null outside 0..265.
const VmVarRow* vm_var_row(i32 number);
