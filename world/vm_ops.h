/*
 * Declares the handlers that vm_execute dispatches on the low 16 bits of each instruction word.
 * Handlers taking an i16 sit below kVmImmOpcodes in gOpTableImm and receive the word's upper 16
 * bits sign-extended; the rest sit in gOpTable. Every handler works on its strat's own stack
 * through strat_push and strat_pop, reads inline operands with vm_fetch, which advances pc, and
 * ends the strat's turn only by setting RUN_YIELD or RUN_HALT in runFlags, which the run loop
 * checks after each instruction.
 */
#pragma once
// Handlers of the script machine's opcodes. The opcode manifest
// (world/vm_manifest.cpp) is the one list of which opcode runs which of
// them; each command family declares its handlers here.
#include "core/debug.h"
#include "platform/plat_types.h"
#include "world/strat.h"
#include "world/vm.h"

void stDrop1(Strat* s);
// The Push0 forms still shrink the stack: stDrop2Push0 pops two and pushes one, so depth falls by
// one and the script finds a 0 where it expects a result.
void stDrop1Push0(Strat* s);
void stDrop2(Strat* s);
void stDrop2Push0(Strat* s);
void stDrop3(Strat* s);
void stDrop4(Strat* s);
void stDrop5(Strat* s);
void stDropTrack(Strat* s);
// Sets RUN_HALT with RUN_YIELD; vm_run and vm_run_stepwise return 0 at once while either flag is
// set, so the strat runs no further until those flags are cleared.
void stHalt(Strat* s);
void stIdle(Strat* s);
void stMoveAfterPlayer(Strat* s);
void stMoveAfterRegister1(Strat* s);
void stMoveBeforePlayer(Strat* s);
void stPush0(Strat* s);
// Moves pc past one word without reading it; if that leaves pc outside the code, the next vm_fetch
// halts the strat.
void stSkipWord(Strat* s);
void stSkipWordPush0(Strat* s);
void stSpawnChild(Strat* s);
void stSpawnChildAfterSelf(Strat* s);
void stSpawnChildAtBone(Strat* s);
// The popped value is shifted right arithmetically by 12 and truncated to 16 bits, so 3 << 12
// (12288) waits 3; the strat also yields.
void stWait(Strat* s);
// The binary operators pop b first, then a, and push op(a, b), so the left operand is pushed
// first: push 5, push 3, vm_sub pushes vm_alu_sub(5, 3).
void vm_add(Strat* s);
void vm_and(Strat* s);
// Branch distances count words from the pc after the branch word, which vm_fetch has already
// passed, so imm = -1 targets the branch itself; the yield forms yield whether or not the branch
// is taken.
void vm_branch_nonzero(Strat* s, i16 imm);
void vm_branch_nonzero_yield(Strat* s, i16 imm);
void vm_branch_zero(Strat* s, i16 imm);
void vm_branch_zero_yield(Strat* s, i16 imm);
// Leaves the address on the stack and adds one word: with 10 at the address and an operand of 12
// it pushes 2, and with the numbers swapped the u32 subtraction wraps.
void vm_compare_indirect(Strat* s);
// Both step by 4096, the 1 << 12 scale that stWait shifts away, through vm_load and vm_store, so
// proxies, the 16-bit fields and the store checks apply.
void vm_dec_indirect(Strat* s);
void vm_div(Strat* s);
void vm_drop(Strat* s);
void vm_eq(Strat* s);
void vm_ge(Strat* s);
// The return pc goes on the same data stack as operands, and vm_return pops whatever is on top, so
// a subroutine must leave the stack as it found it.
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
// Both do nothing; the immediate form ignores its operand.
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
// A non-negative operand is an offset into gStratCode; a negative one selects default animation
// ~n, so -1 reads entry 0. An entry out of range pushes 0 and is still written into the code. The
// rewritten form keeps two words, which vm_skip_block counts for opcode 69.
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
// Sets RUN_REMOVE together with RUN_YIELD, so the strat stops at once.
void vm_remove_self(Strat* s);
void vm_return(Strat* s);
// On an unknown address the model is 0 and the zeroed StratModel clears both STATE_HAS_FACES and
// RUN_FACING; otherwise the faces flag follows either collision count and the facing flag follows
// the first polygon's flags.
void vm_set_model(Strat* s);
// Reads two operand words and ignores the first; the offset is counted from the pc after both. If
// no terminator lies inside the code, the name stays as it was and only a trace line is written.
void vm_set_name(Strat* s);
// The immediate is unused; the count comes from the next word, and the skip stops early at the end
// of the code.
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
// The case value in a 68 word is sign-extended from 16 bits, so 0xFFFF in the high half matches
// -1. Case targets count from the pc after the switch word, like jumps; with no match, execution
// carries on after the switch word, not after the table.
void vm_switch(Strat* s, i16 imm);
// Angles wrap at 0x1000000: 0xFFFFF0 plus 0x20 gives 0x10; the sub forms add the popped value's
// negation.
void vm_yaw_add(Strat* s);
void vm_yaw_sub(Strat* s);

// The command families.
// Game flow, music, screen and level exit (world/st_flow.cpp).
void stPlayMusic(Strat* s);
void stStopSpeech(Strat* s);
void stPlaceSpeech(Strat* s);
void stFadeOut(Strat* s);
void stFadeIn(Strat* s);
void stTint(Strat* s);
void stSetTint(Strat* s);
void stCameraHere(Strat* s);
void stCutsceneOn(Strat* s);
void stCutsceneOff(Strat* s);
void stShowLevelStartInfo(Strat* s);
void stSetPaused(Strat* s);
void stDrawSlotSummary(Strat* s);
void stLoseLife(Strat* s);
void stGainLife(Strat* s);
void stSetCounter(Strat* s);
void stDecCounter(Strat* s);
void stSecretFound(Strat* s);
void stEnterFixedLevel(Strat* s);
void stExitLevel(Strat* s);
void stAngleDiff(Strat* s);

// Special strats, list order and trigger slots (world/st_registers.cpp).
void stBecomePlayer(Strat* s);
void stBecomeCamera(Strat* s);
void stBecomeCameraTarget(Strat* s);
void stSetRegister1(Strat* s);
void stSetRegister2(Strat* s);
void stSetRegister3(Strat* s);
void stSwapIgnoredType(Strat* s);
void stPushPlayer(Strat* s);
void stPopPlayer(Strat* s);
void stPushCamera(Strat* s);
void stPopCamera(Strat* s);
void stPushSelf(Strat* s);
void stHitTestAsPlayer(Strat* s);
void stMoveToListHead(Strat* s);
void stMoveBeforeCamera(Strat* s);
void stSetTrigger(Strat* s, i16 imm);
void stClearTrigger(Strat* s, i16 imm);
void stDisableTrigger(Strat* s, i16 imm);
void stEnableTrigger(Strat* s, i16 imm);

// Run and state flags (world/st_flags.cpp).
void stSetHidden(Strat* s, i16 imm);
void stSetRunFlag20(Strat* s, i16 imm);
void stSetStateFlag10000(Strat* s, i16 imm);
void stSetStateFlag2(Strat* s, i16 imm);
void stSetRunFlag80000000(Strat* s, i16 imm);
void stSetStateFlag100(Strat* s, i16 imm);
void stSetStateFlag200000(Strat* s, i16 imm);
void stSetStateFlag4000(Strat* s, i16 imm);
void stSetStateFlag200(Strat* s);
void stSetStateFlag80(Strat* s);
void stSetStateFlag400000(Strat* s);
void stSetRunFlag1000(Strat* s);
void stOrRunFlags(Strat* s);
void stClearRunFlags(Strat* s);
void stClearHitKinds(Strat* s);
void stSetRunFlag40(Strat* s);
void stClearRunFlag40(Strat* s);
void stStopAnim(Strat* s);
void stDropAnim(Strat* s);
void stSetShape(Strat* s);
void stSetStateFlagPair(Strat* s);
void stMarkPlacement8(Strat* s);
void stMarkPlacement4(Strat* s);

// Poses, regions and checkpoints (world/st_pose.cpp).
void stCopyRegister1Pose(Strat* s);
void stCopyPlayerPose(Strat* s);
void stCopyParentPose(Strat* s);
void stPoseFromWaypoint(Strat* s);
void stSavePose(Strat* s);
void stRestorePose(Strat* s);
void stRestorePosition(Strat* s);
void stMoveToPlayer(Strat* s);
void stMoveToPlayerXZ(Strat* s);
void stSetCentre(Strat* s);
void stSetShadowHeight(Strat* s);
void stSaveCheckpoint(Strat* s);
void stRestoreCheckpoint(Strat* s);
void stEnterRegion(Strat* s);

// Sound effects (world/st_sound.cpp).
void stPlayEffect(Strat* s);
void stPlayEffectNoResult(Strat* s);
void stPlayEffectVolume(Strat* s);
void stPlayEffectVolumeNoResult(Strat* s);
void stPlayEffectVolumePitch(Strat* s);
void stPlayEffectVolumePitchNoResult(Strat* s);
void stFindEffect(Strat* s);
void stStopEffect(Strat* s);
void stSetEffectVolume(Strat* s);
void stSetEffectPitch(Strat* s);
void stSetEffectPitchOffset(Strat* s);
void stSetEffectDistance(Strat* s);

// Turning and trigonometry (world/st_turn.cpp).
void stTurnToPoint(Strat* s);
void stPitchToPoint(Strat* s);
void stAimAtPoint(Strat* s);
void stTurnToWaypoint(Strat* s);
void stPitchToWaypoint(Strat* s);
void stAimAtWaypoint(Strat* s);
void stTurnToPlayer(Strat* s);
void stPitchToPlayer(Strat* s);
void stAimAtPlayer(Strat* s);
void stTurnFromPlayer(Strat* s);
void stTurnToStrat(Strat* s);
void stTurnToAngle(Strat* s);
void stRollLeft(Strat* s);
void stRollRight(Strat* s);
void stSin(Strat* s);
void stCos(Strat* s);
void stSign(Strat* s);

// Waypoint paths (world/st_waypoint.cpp).
void stFirstWaypoint(Strat* s);
void stLastWaypoint(Strat* s);
void stNextWaypoint(Strat* s);
void stPrevWaypoint(Strat* s);
void stStepWaypoints(Strat* s);
void stSaveWaypoint(Strat* s);
void stRestoreWaypoint(Strat* s);
void stNearestWaypoint(Strat* s);
void stNearestWaypointXZ(Strat* s);
void stNearestWaypointToPlayer(Strat* s);
void stNearestOtherWaypoint(Strat* s);
void stFarthestWaypoint(Strat* s);
void stSetWaypointAngleX(Strat* s);
void stSetWaypointAngleY(Strat* s);
void stSetWaypointAngleZ(Strat* s);
void stInWaypointBox(Strat* s);
void stClampToWaypointBox(Strat* s);

// Spheres, bone points, shadow (world/st_sphere.cpp).
void stSetSphere(Strat* s);
void stRemoveSphere(Strat* s);
void stSetRadius(Strat* s);
void stBonePoint(Strat* s);
void stFindFloor(Strat* s);
void stUpdatePlayerDistance(Strat* s);
void stSetShadowSize(Strat* s);
void stSetShadowTexture(Strat* s);
void stSetWordC(Strat* s);

// Values, random numbers and distances (world/st_value.cpp).
void stNegate(Strat* s);
void stAbs(Strat* s);
void stFloor(Strat* s);
void stSqrt(Strat* s);
void stMax(Strat* s);
void stMin(Strat* s);
void stClampMagnitude(Strat* s);
void stClamp(Strat* s);
void stLerp(Strat* s);
void stApproach(Strat* s);
void stShiftLeft(Strat* s);
void stShiftRight(Strat* s);
void stNotEqual(Strat* s);
void stLogicalNot(Strat* s);
void stBitNot(Strat* s);
void stPackColour(Strat* s);
void stAtan2(Strat* s);
void stRandom(Strat* s);
void stRandomSigned(Strat* s);
void stDistToPoint(Strat* s);
void stDistToPointXZ(Strat* s);
void stDistSqToPoint(Strat* s);
void stDistSqToPointXZ(Strat* s);
void stDistSq2D(Strat* s);
void stInRect(Strat* s);

// Animation, scale, probe and colour (world/st_anim.cpp).
void stSetAnim(Strat* s);
void stGotoFrame(Strat* s);
void stSetFrame(Strat* s);
void stSetAnimSpeed(Strat* s);
void stSetScale(Strat* s);
void stSetScaleX(Strat* s);
void stSetScaleY(Strat* s);
void stSetScaleZ(Strat* s);
void stSetProbeOffset(Strat* s);
void stSetColour(Strat* s);
void stClearColour(Strat* s);
void stAddColour(Strat* s);
void stTintAllStrats(Strat* s);
void stGetRed(Strat* s);
void stGetGreen(Strat* s);
void stGetBlue(Strat* s);

// Movement (world/st_move.cpp).
void stMoveLocalZ(Strat* s);
void stMoveLocalZNeg(Strat* s);
void stMoveLocalX(Strat* s);
void stMoveLocalXNeg(Strat* s);
void stMoveLocalY(Strat* s);
void stMoveLocalYNeg(Strat* s);
void stWalkZ(Strat* s);
void stWalkZNeg(Strat* s);
void stWalkX(Strat* s);
void stWalkXNeg(Strat* s);
void stAddY(Strat* s);
void stSubY(Strat* s);

// Particles, emitters, weather, trails, map lights and piece models
// (world/st_fx.cpp).
void stSpawnParticle(Strat* s);
void stDefineEmitter(Strat* s);
void stSetEmitterParams(Strat* s);
void stSetEmitterColour(Strat* s);
void stEmit(Strat* s);
void stEmitPlain(Strat* s);
void stEmitDir(Strat* s);
void stFreeEmitter(Strat* s);
void stSetWeather(Strat* s);
void stSetWeatherStyle(Strat* s);
void stTakeTrail(Strat* s);
void stAddTrailPair(Strat* s);
void stReleaseTrail(Strat* s);
void stNearestMapLight(Strat* s);
void stSetMapLight(Strat* s);
void stUseSecondModel(Strat* s);
void stUseFirstModel(Strat* s);

// The dialogue text boxes (world/st_text.cpp).
void stShowText(Strat* s);
void stShowPagedText(Strat* s);
void stCloseText(Strat* s);
void stClosePagedText(Strat* s);

// Commands that only write "%<strat name>: <command>" to the trace.
template <u16 Op>
void vm_trace_only(Strat* s)
{
    // Op is fixed when the template is instantiated, so each instance prints its own row name from
    // vm_op_row; the doubled percent sign prints one literal percent.
    debug_print("%%%s: %s\n", strat_name(s), vm_op_row(Op).name);
}

// Drops the immediate and forwards to the plain form, so one trace command can fill a slot in the
// immediate table.
template <u16 Op>
void vm_trace_only_imm(Strat* s, i16)
{
    vm_trace_only<Op>(s);
}
