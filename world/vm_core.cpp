// The script machine's core instructions: pushes and stores, arithmetic,
// comparisons, jumps, calls, the switch, waits, halts and removal, turning,
// the model and name setters and the skip blocks.
#include "core/addr_space.h"
#include "render/render_services.h"
#include "world/level.h"
#include "world/map.h"
#include "world/vm_alu.h"
#include "world/vm_ops.h"

#include <cstring>

static u32 code_word(u32 addr, bool* ok)
{
    void* p = vm_code_range(addr, 4) ? addr_bytes(addr, 4) : nullptr;
    *ok = p != nullptr;
    u32 w = 0;
    if (p)
        std::memcpy(&w, p, 4);
    return w;
}

static void set_code_word(u32 addr, u32 w)
{
    if (void* p = vm_code_range(addr, 4) ? addr_bytes(addr, 4) : nullptr)
        std::memcpy(p, &w, 4);
}

static i32 pop_i(Strat* s)
{
    return static_cast<i32>(strat_pop(s));
}

static void push_i(Strat* s, i32 v)
{
    strat_push(s, static_cast<u32>(v));
}

static Strat* parent_of(const Strat* s)
{
    return strat_at(s->parent);
}

// Pushes and stores of locals, globals and inline constants.

void vm_push_imm(Strat* s, i16 imm)
{
    push_i(s, imm);
}

void vm_push_word(Strat* s)
{
    strat_push(s, vm_fetch(s));
}

// Resolves its operand on first use and rewrites itself into opcode 69, so
// every strat running the same code sees the resolved value from then on.
void vm_push_reloc(Strat* s)
{
    u32 at = s->pc - 4;
    i32 n = static_cast<i32>(vm_fetch(s));
    u32 value;
    if (n >= 0) {
        value = gStratCode + static_cast<u32>(n);
    } else {
        u32 set = static_cast<u32>(~n);
        const u32* entry = addr_elem<const u32>(gDefaultAnims, gDefaultAnimCount, set);
        value = entry ? *entry : 0;
    }
    set_code_word(at, 69);
    set_code_word(at + 4, value);
    strat_push(s, value);
}

void vm_push_local(Strat* s, i16 imm)
{
    u32* p = strat_local(s, imm);
    strat_push(s, p ? *p : 0);
}

void vm_push_local_addr(Strat* s, i16 imm)
{
    strat_push(s, addr_of(strat_local(s, imm)));
}

void vm_store_local(Strat* s, i16 imm)
{
    u32 v = strat_pop(s);
    if (u32* p = strat_local(s, imm))
        *p = v;
}

void vm_push_global(Strat* s, i16 imm)
{
    u32* p = vm_global_word(imm);
    strat_push(s, p ? *p : 0);
}

void vm_push_global_addr(Strat* s, i16 imm)
{
    strat_push(s, addr_of(vm_global_word(imm)));
}

void vm_store_global(Strat* s, i16 imm)
{
    u32 v = strat_pop(s);
    if (u32* p = vm_global_word(imm))
        *p = v;
}

// Inline constants lie imm words after the instruction, counted like jumps.
static u32 inline_addr(const Strat* s, i16 imm)
{
    u32 addr = static_cast<u32>(static_cast<i64>(s->pc) + imm * 4);
    return vm_code_range(addr, 4) ? addr : 0;
}

void vm_push_inline(Strat* s, i16 imm)
{
    bool ok;
    u32 w = code_word(inline_addr(s, imm), &ok);
    strat_push(s, w);
}

void vm_push_inline_addr(Strat* s, i16 imm)
{
    strat_push(s, inline_addr(s, imm));
}

void vm_store_inline(Strat* s, i16 imm)
{
    u32 v = strat_pop(s);
    if (u32 addr = inline_addr(s, imm))
        set_code_word(addr, v);
}

// A strat without a parent (a placed strat) reads 0 and stores nothing.
void vm_push_parent_local(Strat* s, i16 imm)
{
    Strat* p = parent_of(s);
    u32* w = p ? strat_local(p, imm) : nullptr;
    strat_push(s, w ? *w : 0);
}

void vm_push_parent_local_addr(Strat* s, i16 imm)
{
    Strat* p = parent_of(s);
    strat_push(s, p ? addr_of(strat_local(p, imm)) : 0);
}

void vm_store_parent_local(Strat* s, i16 imm)
{
    u32 v = strat_pop(s);
    Strat* p = parent_of(s);
    if (u32* w = p ? strat_local(p, imm) : nullptr)
        *w = v;
}

// Strat variables of the eight targets. A missing target reads 0, has
// address 0 and takes no store.

static void push_var(Strat* s, Strat* target, i16 imm)
{
    if (target)
        vm_read_var(s, target, imm);
    else
        strat_push(s, 0);
}

static void push_var_addr(Strat* s, Strat* target, i16 imm)
{
    strat_push(s, target ? vm_var_address(s, target, imm) : 0);
}

static void store_var(Strat* s, Strat* target, i16 imm)
{
    u32 v = strat_pop(s);
    if (target)
        vm_var_store(s, target, imm, v);
}

void vm_push_var_self(Strat* s, i16 imm) { push_var(s, s, imm); }
void vm_push_var_parent(Strat* s, i16 imm) { push_var(s, parent_of(s), imm); }
void vm_push_var_player(Strat* s, i16 imm) { push_var(s, playerstrat, imm); }
void vm_push_var_camera(Strat* s, i16 imm) { push_var(s, gCameraStrat, imm); }
void vm_push_var_camera_target(Strat* s, i16 imm) { push_var(s, gCameraTargetStrat, imm); }
void vm_push_var_register3(Strat* s, i16 imm) { push_var(s, gStratRegister3, imm); }
void vm_push_var_register1(Strat* s, i16 imm) { push_var(s, gStratRegister1, imm); }
void vm_push_var_register2(Strat* s, i16 imm) { push_var(s, gStratRegister2, imm); }

void vm_push_var_addr_self(Strat* s, i16 imm) { push_var_addr(s, s, imm); }
void vm_push_var_addr_parent(Strat* s, i16 imm) { push_var_addr(s, parent_of(s), imm); }
void vm_push_var_addr_player(Strat* s, i16 imm) { push_var_addr(s, playerstrat, imm); }
void vm_push_var_addr_camera(Strat* s, i16 imm) { push_var_addr(s, gCameraStrat, imm); }
void vm_push_var_addr_camera_target(Strat* s, i16 imm) { push_var_addr(s, gCameraTargetStrat, imm); }
void vm_push_var_addr_register3(Strat* s, i16 imm) { push_var_addr(s, gStratRegister3, imm); }
void vm_push_var_addr_register1(Strat* s, i16 imm) { push_var_addr(s, gStratRegister1, imm); }
void vm_push_var_addr_register2(Strat* s, i16 imm) { push_var_addr(s, gStratRegister2, imm); }

void vm_store_var_self(Strat* s, i16 imm) { store_var(s, s, imm); }
void vm_store_var_parent(Strat* s, i16 imm) { store_var(s, parent_of(s), imm); }
void vm_store_var_player(Strat* s, i16 imm) { store_var(s, playerstrat, imm); }
void vm_store_var_camera(Strat* s, i16 imm) { store_var(s, gCameraStrat, imm); }
void vm_store_var_camera_target(Strat* s, i16 imm) { store_var(s, gCameraTargetStrat, imm); }
void vm_store_var_register3(Strat* s, i16 imm) { store_var(s, gStratRegister3, imm); }
void vm_store_var_register2(Strat* s, i16 imm) { store_var(s, gStratRegister2, imm); }
void vm_store_var_register1(Strat* s, i16 imm) { store_var(s, gStratRegister1, imm); }

// Through addresses.

void vm_store_indirect(Strat* s)
{
    u32 v = strat_pop(s);
    vm_store(strat_pop(s), v);
}

void vm_inc_indirect(Strat* s)
{
    u32 p = strat_pop(s);
    vm_store(p, vm_load(p) + 4096);
}

void vm_dec_indirect(Strat* s)
{
    u32 p = strat_pop(s);
    vm_store(p, vm_load(p) - 4096);
}

// The next word minus the word at the address on top; the top stays.
void vm_compare_indirect(Strat* s)
{
    u32 w = vm_fetch(s);
    u32 p = strat_pop(s);
    strat_push(s, p);
    strat_push(s, w - vm_load(p));
}

// Binary operators (world/vm_alu.h): b is popped first, then a.

static void binary(Strat* s, u32 (*op)(u32, u32))
{
    u32 b = strat_pop(s);
    u32 a = strat_pop(s);
    strat_push(s, op(a, b));
}

void vm_add(Strat* s) { binary(s, vm_alu_add); }
void vm_sub(Strat* s) { binary(s, vm_alu_sub); }
void vm_mul(Strat* s) { binary(s, vm_alu_mul); }
void vm_div(Strat* s) { binary(s, vm_alu_div); }
void vm_and(Strat* s) { binary(s, vm_alu_and); }
void vm_or(Strat* s) { binary(s, vm_alu_or); }
void vm_logical_and(Strat* s) { binary(s, vm_alu_logical_and); }
void vm_eq(Strat* s) { binary(s, vm_alu_eq); }
void vm_lt(Strat* s) { binary(s, vm_alu_lt); }
void vm_gt(Strat* s) { binary(s, vm_alu_gt); }
void vm_ge(Strat* s) { binary(s, vm_alu_ge); }
void vm_le(Strat* s) { binary(s, vm_alu_le); }

void vm_drop(Strat* s)
{
    strat_drop(s);
}

// Control.

void vm_jump_rel(Strat* s, i16 imm)
{
    vm_jump(s, imm);
}

void vm_jump_yield(Strat* s, i16 imm)
{
    vm_jump(s, imm);
    s->runFlags |= RUN_YIELD;
}

void vm_branch_zero(Strat* s, i16 imm)
{
    if (strat_pop(s) == 0)
        vm_jump(s, imm);
}

void vm_branch_nonzero(Strat* s, i16 imm)
{
    if (strat_pop(s) != 0)
        vm_jump(s, imm);
}

void vm_branch_zero_yield(Strat* s, i16 imm)
{
    vm_branch_zero(s, imm);
    s->runFlags |= RUN_YIELD;
}

void vm_branch_nonzero_yield(Strat* s, i16 imm)
{
    vm_branch_nonzero(s, imm);
    s->runFlags |= RUN_YIELD;
}

void vm_gosub(Strat* s, i16 imm)
{
    strat_push(s, s->pc);
    vm_jump(s, imm);
}

void vm_gosub_yield(Strat* s, i16 imm)
{
    vm_gosub(s, imm);
    s->runFlags |= RUN_YIELD;
}

void vm_return(Strat* s)
{
    s->pc = strat_pop(s);
}

// The case table lies imm words on: an unread word, the count, then cases
// of either {68|value<<16, target} or {69, value, target}. A table that
// runs out of the code ends the search.
void vm_switch(Strat* s, i16 imm)
{
    i32 v = pop_i(s);
    u32 after = s->pc;
    u32 at = static_cast<u32>(static_cast<i64>(after) + imm * 4) + 4;
    bool ok;
    u32 count = code_word(at, &ok);
    at += 4;
    for (u32 i = 0; ok && i < count; ++i) {
        u32 w = code_word(at, &ok);
        i32 value;
        if ((w & 0xFFFF) == 68) {
            value = static_cast<i16>(w >> 16);
            at += 4;
        } else {
            value = static_cast<i32>(code_word(at + 4, &ok));
            at += 8;
        }
        i32 target = static_cast<i32>(code_word(at, &ok));
        at += 4;
        if (ok && value == v) {
            s->pc = after;
            vm_jump(s, target);
            return;
        }
    }
}

// Skips n instructions, counting 69 and 234 as two words and every other
// instruction as one, even those that read more.
void vm_skip_block(Strat* s, i16)
{
    u32 n = vm_fetch(s);
    for (u32 i = 0; i < n; ++i) {
        bool ok;
        u32 op = code_word(s->pc, &ok) & 0xFFFF;
        if (!ok)
            return;
        s->pc += (op == 69 || op == 234) ? 8 : 4;
    }
}

void stWait(Strat* s)
{
    s->waitCounter = static_cast<u16>(pop_i(s) >> 12);
    s->runFlags |= RUN_YIELD;
}

void stHalt(Strat* s)
{
    s->runFlags |= RUN_HALT | RUN_YIELD;
}

void vm_remove_self(Strat* s)
{
    s->runFlags |= RUN_REMOVE | RUN_YIELD;
}

// Turning, modulo 2^24.

static void turn(i32& angle, u32 by)
{
    angle = static_cast<i32>((static_cast<u32>(angle) + by) & 0xFFFFFF);
}

void vm_yaw_sub(Strat* s) { turn(s->pose.angle[1], 0u - strat_pop(s)); }
void vm_yaw_add(Strat* s) { turn(s->pose.angle[1], strat_pop(s)); }
void vm_pitch_add(Strat* s) { turn(s->pose.angle[0], strat_pop(s)); }
void vm_pitch_sub(Strat* s) { turn(s->pose.angle[0], 0u - strat_pop(s)); }

// Only addresses of the level's relocated strat models are taken; anything
// else sets no model.
void vm_set_model(Strat* s)
{
    u32 addr = strat_pop(s);
    StratModel m{};
    bool known = map_is_strat_model(addr) && model_load_strat(addr, &m);
    s->model = known ? addr : 0;
    bool faces = m.base.collision_counts[0] != 0 || m.base.collision_counts[1] != 0;
    s->stateFlags = faces ? s->stateFlags | STATE_HAS_FACES : s->stateFlags & ~STATE_HAS_FACES;
    u16 firstFlags = 0;
    if (m.base.polygon_count != 0) {
        if (const void* poly = addr_bytes(m.base.polygons, 2))
            std::memcpy(&firstFlags, poly, 2);
    }
    s->runFlags = (firstFlags & POLY_FACING) ? s->runFlags | RUN_FACING : s->runFlags & ~RUN_FACING;
}

// The name lies w bytes after the three-word instruction; it must be a
// terminated text inside the code.
void vm_set_name(Strat* s)
{
    vm_fetch(s);
    u32 w = vm_fetch(s);
    u32 name = s->pc + w;
    for (u32 at = name; vm_code_range(at, 1); ++at) {
        if (*static_cast<const char*>(addr_bytes(at, 1)) == '\0') {
            s->name = name;
            return;
        }
    }
    debug_print("vm: %s: name at %08x is not a text in the code", strat_name(s), name);
}
