#pragma once
// Handlers of the script machine's opcodes. The opcode manifest
// (world/vm_manifest.cpp) is the one list of which opcode runs which of
// them; later command families add their handlers here and replace the
// manifest's "not built yet" rows.
#include "platform/plat_types.h"
#include "shell/debug.h"
#include "world/strat.h"
#include "world/vm.h"

void stDrop1(Strat* s);
void stDrop1Push0(Strat* s);
void stDrop2(Strat* s);
void stDrop2Push0(Strat* s);
void stDrop3(Strat* s);
void stDrop4(Strat* s);
void stDrop5(Strat* s);
void stDropTrack(Strat* s);
void stHalt(Strat* s);
void stIdle(Strat* s);
void stMoveAfterPlayer(Strat* s);
void stMoveAfterRegister1(Strat* s);
void stMoveBeforePlayer(Strat* s);
void stPush0(Strat* s);
void stSkipWord(Strat* s);
void stSkipWordPush0(Strat* s);
void stSpawnChild(Strat* s);
void stSpawnChildAfterSelf(Strat* s);
void stSpawnChildAtBone(Strat* s);
void stWait(Strat* s);
void vm_add(Strat* s);
void vm_and(Strat* s);
void vm_branch_nonzero(Strat* s, i16 imm);
void vm_branch_nonzero_yield(Strat* s, i16 imm);
void vm_branch_zero(Strat* s, i16 imm);
void vm_branch_zero_yield(Strat* s, i16 imm);
void vm_compare_indirect(Strat* s);
void vm_dec_indirect(Strat* s);
void vm_div(Strat* s);
void vm_drop(Strat* s);
void vm_eq(Strat* s);
void vm_ge(Strat* s);
void vm_gosub(Strat* s, i16 imm);
void vm_gosub_yield(Strat* s, i16 imm);
void vm_gt(Strat* s);
void vm_inc_indirect(Strat* s);
void vm_jump_rel(Strat* s, i16 imm);
void vm_jump_yield(Strat* s, i16 imm);
void vm_le(Strat* s);
void vm_logical_and(Strat* s);
void vm_lt(Strat* s);
void vm_mul(Strat* s);
void vm_nop(Strat* s);
void vm_nop_imm(Strat* s, i16 imm);
void vm_or(Strat* s);
void vm_pitch_add(Strat* s);
void vm_pitch_sub(Strat* s);
void vm_push_global(Strat* s, i16 imm);
void vm_push_global_addr(Strat* s, i16 imm);
void vm_push_imm(Strat* s, i16 imm);
void vm_push_inline(Strat* s, i16 imm);
void vm_push_inline_addr(Strat* s, i16 imm);
void vm_push_local(Strat* s, i16 imm);
void vm_push_local_addr(Strat* s, i16 imm);
void vm_push_parent_local(Strat* s, i16 imm);
void vm_push_parent_local_addr(Strat* s, i16 imm);
void vm_push_reloc(Strat* s);
void vm_push_var_addr_camera(Strat* s, i16 imm);
void vm_push_var_addr_camera_target(Strat* s, i16 imm);
void vm_push_var_addr_parent(Strat* s, i16 imm);
void vm_push_var_addr_player(Strat* s, i16 imm);
void vm_push_var_addr_register1(Strat* s, i16 imm);
void vm_push_var_addr_register2(Strat* s, i16 imm);
void vm_push_var_addr_register3(Strat* s, i16 imm);
void vm_push_var_addr_self(Strat* s, i16 imm);
void vm_push_var_camera(Strat* s, i16 imm);
void vm_push_var_camera_target(Strat* s, i16 imm);
void vm_push_var_parent(Strat* s, i16 imm);
void vm_push_var_player(Strat* s, i16 imm);
void vm_push_var_register1(Strat* s, i16 imm);
void vm_push_var_register2(Strat* s, i16 imm);
void vm_push_var_register3(Strat* s, i16 imm);
void vm_push_var_self(Strat* s, i16 imm);
void vm_push_word(Strat* s);
void vm_remove_self(Strat* s);
void vm_return(Strat* s);
void vm_set_model(Strat* s);
void vm_set_name(Strat* s);
void vm_skip_block(Strat* s, i16 imm);
void vm_store_global(Strat* s, i16 imm);
void vm_store_indirect(Strat* s);
void vm_store_inline(Strat* s, i16 imm);
void vm_store_local(Strat* s, i16 imm);
void vm_store_parent_local(Strat* s, i16 imm);
void vm_store_var_camera(Strat* s, i16 imm);
void vm_store_var_camera_target(Strat* s, i16 imm);
void vm_store_var_parent(Strat* s, i16 imm);
void vm_store_var_player(Strat* s, i16 imm);
void vm_store_var_register1(Strat* s, i16 imm);
void vm_store_var_register2(Strat* s, i16 imm);
void vm_store_var_register3(Strat* s, i16 imm);
void vm_store_var_self(Strat* s, i16 imm);
void vm_sub(Strat* s);
void vm_switch(Strat* s, i16 imm);
void vm_yaw_add(Strat* s);
void vm_yaw_sub(Strat* s);

// Commands that only write "%<strat name>: <command>" to the trace.
template <u16 Op>
void vm_trace_only(Strat* s)
{
    debug_print("%%%s: %s\n", strat_name(s), vm_op_row(Op).name);
}

template <u16 Op>
void vm_trace_only_imm(Strat* s, i16)
{
    vm_trace_only<Op>(s);
}

// Commands whose family is not built yet: a trace line, and the pc steps
// over the command's inline words so the script stays in step.
void vm_not_built_row(Strat* s, const VmOpRow& row);

template <u16 Op>
void vm_not_built(Strat* s)
{
    vm_not_built_row(s, vm_op_row(Op));
}

template <u16 Op>
void vm_not_built_imm(Strat* s, i16)
{
    vm_not_built_row(s, vm_op_row(Op));
}
