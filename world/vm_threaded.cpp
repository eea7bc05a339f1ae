// The script machine's threaded loop. The common instructions (pushes and
// stores of immediates, inline words, locals and globals, the binary
// operators, jumps, branches, calls and returns) run in place, with the pc
// as an offset into the code and the stack as host pointers; each jumps
// straight to the code of the next opcode (computed goto, which GCC and
// Clang both take). Every other instruction, and a common one the fast path
// cannot take as the stack or block stand (a full or empty stack, a local
// outside the block), runs through its manifest handler with the state
// written back first.
//
// The code lies in the region, as the loader placed it, so fetches check
// only that the pc is inside it. The budget is checked only at control
// transfers: a straight run cannot pass the code's end, so while more is
// left than a straight run from the transfer could use, none of its
// instructions can be the one that spends it. The instructions of a straight
// run are counted at its end from the distance the pc went (less operand
// words). When less is left, the loop hands the run back and vm_run ends it
// one instruction at a time, so a run that never yields stops at the same
// instruction as ever.
#include "core/addr_space.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/vm.h"
#include "world/vm_alu.h"
#include "world/vm_ops.h"

#include <cstring>

namespace {

constexpr u32 kStop = RUN_YIELD | RUN_HALT;
constexpr u32 kStackBytes = kStratStackWords * 4;

enum Kind : u8 {
    K_CALL,
    K_PUSH_IMM,
    K_PUSH_WORD,
    K_PUSH_LOCAL,
    K_STORE_LOCAL,
    K_PUSH_GLOBAL,
    K_STORE_GLOBAL,
    K_ADD,
    K_SUB,
    K_MUL,
    K_DIV,
    K_AND,
    K_OR,
    K_LOGICAL_AND,
    K_EQ,
    K_LT,
    K_GT,
    K_GE,
    K_LE,
    K_BRANCH_ZERO,
    K_BRANCH_NONZERO,
    K_JUMP,
    K_GOSUB,
    K_RETURN,
    K_COUNT
};

// Chosen by handler, so the loop runs in place exactly the opcodes the
// manifest gives these handlers.
Kind kind_of(u32 op)
{
    if (op < kVmImmOpcodes) {
        static constexpr struct {
            VmImmHandler h;
            Kind k;
        } kImm[] = {
            {vm_push_imm, K_PUSH_IMM},         {vm_push_local, K_PUSH_LOCAL},   {vm_store_local, K_STORE_LOCAL},
            {vm_push_global, K_PUSH_GLOBAL},   {vm_store_global, K_STORE_GLOBAL}, {vm_branch_zero, K_BRANCH_ZERO},
            {vm_branch_nonzero, K_BRANCH_NONZERO}, {vm_jump_rel, K_JUMP},   {vm_gosub, K_GOSUB},
        };
        for (const auto& e : kImm) {
            if (gOpTableImm[op] == e.h)
                return e.k;
        }
        return K_CALL;
    }
    static constexpr struct {
        VmHandler h;
        Kind k;
    } kPlain[] = {
        {vm_push_word, K_PUSH_WORD}, {vm_add, K_ADD}, {vm_sub, K_SUB}, {vm_mul, K_MUL},
        {vm_div, K_DIV},             {vm_and, K_AND}, {vm_or, K_OR},   {vm_logical_and, K_LOGICAL_AND},
        {vm_eq, K_EQ},               {vm_lt, K_LT},   {vm_gt, K_GT},   {vm_ge, K_GE},
        {vm_le, K_LE},               {vm_return, K_RETURN},
    };
    for (const auto& e : kPlain) {
        if (gOpTable[op - kVmImmOpcodes] == e.h)
            return e.k;
    }
    return K_CALL;
}

// What the loop holds of the level and the strat while it runs.
struct Frame {
    const u8* code;
    u32 codeAddr;
    u32 last;  // offset of the last word a fetch can take
    u32 block, triggers;
    u32 stackBase;
    u32* lo;  // the stack words, as strat_push bounds them
    u32* hi;
    u32* locals;  // local 0, or null
};

// False when the code or the strat's stack is not whole in the region; the
// run then goes one instruction at a time, with every check.
bool frame_open(const Strat* s, Frame* f)
{
    u32 size = gStratCodeSize;
    f->code = size >= 4 ? static_cast<const u8*>(addr_bytes(gStratCode, size)) : nullptr;
    f->codeAddr = gStratCode;
    f->last = size - 4;
    // The stack lies right before the trigger slots; a strat without a
    // block has none of its own.
    if (!f->code || !s->block || s->triggers % 4 != 0 || s->triggers < kStackBytes)
        return false;
    f->block = s->block;
    f->triggers = s->triggers;
    f->stackBase = strat_stack_base(s);
    f->lo = static_cast<u32*>(addr_bytes(f->stackBase, kStackBytes));
    if (!f->lo)
        return false;
    f->hi = f->lo + kStratStackWords;
    f->locals = strat_local(const_cast<Strat*>(s), 0);
    return true;
}

u32* stack_word(const Frame& f, u32 stackPtr)
{
    if (stackPtr % 4 != 0 || stackPtr < f.stackBase || stackPtr - f.stackBase > kStackBytes)
        return nullptr;
    return f.lo + (stackPtr - f.stackBase) / 4;
}

// How many locals from local 0 are known to lie in the block, once local i
// has been asked for: locals 0 and i in the region and in the block put
// every one between there too.
[[gnu::noinline]] u32 known_locals(Strat* s, u32* locals, i32 i, u32 known)
{
    u32* p = strat_local(s, i);
    return p && locals && p == locals + i ? static_cast<u32>(i) + 1 : known;
}

}  // namespace

u32 vm_run_threaded(Strat* s, u32 budget, bool* stopped)
{
    // In the order of Kind.
    static void* const kLabels[K_COUNT] = {
        &&call,     &&push_imm, &&push_word, &&push_local, &&store_local, &&push_global,   &&store_global,
        &&add,      &&sub,      &&mul,       &&div,        &&and_,        &&or_,           &&logical_and,
        &&eq,       &&lt,       &&gt,        &&ge,         &&le,          &&branch_zero,   &&branch_nonzero,
        &&jump,     &&gosub,    &&return_,
    };
    // One label an opcode, set on the first run.
    static void* sLabels[kVmOpcodeCount];
    if (!sLabels[0]) {
        for (u32 op = 0; op < kVmOpcodeCount; ++op)
            sLabels[op] = kLabels[kind_of(op)];
    }
    *stopped = false;
    Frame f;
    const u8* code;
    u32 codeAddr, last, stackBase;
    u32 *lo, *hi, *sp, *sp0, *locals;
    u32 localCount;
    i32 depth0;
    u32 ran = 0;
    u32 off, seg, target, w;

#define SAVE_STATE()                                                        \
    do {                                                                    \
        s->pc = codeAddr + off;                                             \
        s->stackPtr = stackBase + 4 * static_cast<u32>(sp - lo);            \
        s->stackDepth = depth0 + static_cast<i32>(sp - sp0);                \
    } while (0)
#define NEXT()                                                              \
    do {                                                                    \
        if (off > last)                                                     \
            goto past_end;                                                  \
        std::memcpy(&w, code + off, 4);                                     \
        off += 4;                                                           \
        if ((w & 0xFFFF) >= kVmOpcodeCount)                                 \
            goto call;                                                      \
        goto* sLabels[w & 0xFFFF];                                  \
    } while (0)
#define IMM static_cast<i32>(static_cast<i16>(w >> 16))
#define BINARY(op)                                                          \
    do {                                                                    \
        if (sp - lo < 2)                                                    \
            goto call;                                                      \
        sp[-2] = op(sp[-2], sp[-1]);                                        \
        --sp;                                                               \
        NEXT();                                                             \
    } while (0)
#define LOCAL_OR_CALL(i)                                                    \
    do {                                                                    \
        if (static_cast<u32>(i) >= localCount) {                            \
            localCount = known_locals(s, locals, i, localCount);            \
            if (static_cast<u32>(i) >= localCount)                          \
                goto call;                                                  \
        }                                                                   \
    } while (0)

open:
    if (!frame_open(s, &f))
        return ran;
    code = f.code;
    codeAddr = f.codeAddr;
    last = f.last;
    stackBase = f.stackBase;
    lo = f.lo;
    hi = f.hi;
    locals = f.locals;
reload:
    // Locals are asked for afresh: a handler may have changed the block.
    localCount = 0;
    sp = stack_word(f, s->stackPtr);
    if (!sp)
        return ran;
    sp0 = sp;
    depth0 = s->stackDepth;
    off = s->pc - codeAddr;

straight_run:
    // A straight run from `off` takes at most one instruction a word up to
    // the end; a fetch past it hands the run back before it counts.
    seg = off;
    if (off > last || budget - ran <= (last - off) >> 2) {
        SAVE_STATE();
        return ran;
    }
    NEXT();

take:
    ran += (off - seg) >> 2;
    off = target;
    goto straight_run;

call:
    ran += (off - seg) >> 2;
    SAVE_STATE();
    vm_execute(s, w);
    if (s->runFlags & kStop) {
        *stopped = true;
        return ran;
    }
    if (gStratCode == f.codeAddr && gStratCodeSize == f.last + 4 && s->block == f.block && s->triggers == f.triggers)
        goto reload;
    goto open;

past_end:
    ran += (off - seg) >> 2;
    SAVE_STATE();
    return ran;

push_imm:
    if (sp == hi)
        goto call;
    *sp++ = static_cast<u32>(IMM);
    NEXT();

push_word:
    if (off > last || sp == hi)
        goto call;
    std::memcpy(sp++, code + off, 4);
    off += 4;
    seg += 4;  // an operand, not an instruction
    NEXT();

push_local:
    if (sp == hi)
        goto call;
    LOCAL_OR_CALL(IMM);
    *sp++ = locals[IMM];
    NEXT();

store_local:
    if (sp == lo)
        goto call;
    LOCAL_OR_CALL(IMM);
    locals[IMM] = *--sp;
    NEXT();

push_global:
    if (sp == hi || !vm_global_word(IMM))
        goto call;
    *sp++ = *vm_global_word(IMM);
    NEXT();

store_global:
    if (sp == lo || !vm_global_word(IMM))
        goto call;
    *vm_global_word(IMM) = *--sp;
    NEXT();

add:
    BINARY(vm_alu_add);
sub:
    BINARY(vm_alu_sub);
mul:
    BINARY(vm_alu_mul);
div:
    BINARY(vm_alu_div);
and_:
    BINARY(vm_alu_and);
or_:
    BINARY(vm_alu_or);
logical_and:
    BINARY(vm_alu_logical_and);
eq:
    BINARY(vm_alu_eq);
lt:
    BINARY(vm_alu_lt);
gt:
    BINARY(vm_alu_gt);
ge:
    BINARY(vm_alu_ge);
le:
    BINARY(vm_alu_le);

branch_zero:
    if (sp == lo)
        goto call;
    if (*--sp != 0)
        NEXT();
    target = off + static_cast<u32>(IMM) * 4;
    goto take;

branch_nonzero:
    if (sp == lo)
        goto call;
    if (*--sp == 0)
        NEXT();
    target = off + static_cast<u32>(IMM) * 4;
    goto take;

jump:
    target = off + static_cast<u32>(IMM) * 4;
    goto take;

gosub:
    if (sp == hi)
        goto call;
    *sp++ = codeAddr + off;
    target = off + static_cast<u32>(IMM) * 4;
    goto take;

return_:
    if (sp == lo)
        goto call;
    target = *--sp - codeAddr;
    goto take;

#undef SAVE_STATE
#undef NEXT
#undef IMM
#undef BINARY
#undef LOCAL_OR_CALL
}
