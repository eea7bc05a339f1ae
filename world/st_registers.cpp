// Strat commands that name the special strats (player, camera, camera
// target, the three registers), save and restore them, reorder the active
// list, and arm and disarm the trigger slots.
#include "core/addr_space.h"
#include "core/debug.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"
#include "world/world_services.h"

#include <cstring>
#include <iterator>

Strat* strat_active_at(u32 addr)
{
    Strat* t = strat_at(addr);
    return t && t->block ? t : nullptr;
}

void stBecomePlayer(Strat* s)
{
    playerstrat = s;
    s->runFlags |= RUN_PLAYER;
}

void stBecomeCamera(Strat* s)
{
    gCameraStrat = s;
    s->runFlags |= RUN_SWAP_IGNORED;
}

void stBecomeCameraTarget(Strat* s) { gCameraTargetStrat = s; }
void stSetRegister1(Strat* s) { gStratRegister1 = s; }
void stSetRegister2(Strat* s) { gStratRegister2 = s; }
void stSetRegister3(Strat* s) { gStratRegister3 = s; }

// Collision then ignores polygon type 18 instead of 17.
void stSwapIgnoredType(Strat* s) { s->runFlags |= RUN_SWAP_IGNORED; }

void stPushPlayer(Strat* s)
{
    gSavedPlayerStrat = playerstrat;
    if (!playerstrat)
        debug_print("\x9C%s: stPushPlayer, no playerstrat to push\n", strat_name(s));
}

void stPopPlayer(Strat*)
{
    if (!gSavedPlayerStrat)
        return;
    playerstrat = gCameraTargetStrat = gSavedPlayerStrat;
    gSavedPlayerStrat = nullptr;
}

// The stack holds 8 pairs; a ninth push is ignored.
void stPushCamera(Strat* s)
{
    constexpr i32 kWords = static_cast<i32>(std::size(gCameraSaveStack));
    if (gCameraSaveDepth < 0 || gCameraSaveDepth + 2 > kWords) {
        debug_print("vm: %s: camera save stack full, push ignored", strat_name(s));
        return;
    }
    gCameraSaveStack[gCameraSaveDepth++] = strat_addr(gCameraStrat);
    gCameraSaveStack[gCameraSaveDepth++] = strat_addr(gCameraTargetStrat);
}

void stPopCamera(Strat*)
{
    if (gCameraSaveDepth < 2 || gCameraSaveDepth > static_cast<i32>(std::size(gCameraSaveStack)))
        return;
    gCameraTargetStrat = strat_at(gCameraSaveStack[--gCameraSaveDepth]);
    gCameraStrat = strat_at(gCameraSaveStack[--gCameraSaveDepth]);
}

// A strat reference: the record's script address.
void stPushSelf(Strat* s) { strat_push(s, strat_addr(s)); }

void stHitTestAsPlayer(Strat* s)
{
    Strat* player = playerstrat;
    playerstrat = s;
    s->runFlags |= RUN_PLAYER;
    collide_player_strats();
    playerstrat = player;
}

void stMoveToListHead(Strat* s)
{
    if (!s->prev)
        return;
    strat_unlink(s);
    strat_link_head(s);
}

void stMoveBeforeCamera(Strat* s) { strat_move_next_to(s, gCameraStrat, true); }

// Trigger slots.

static TriggerSlot* trigger_slot(Strat* s, i32 i)
{
    return i >= 0 ? addr_elem<TriggerSlot>(s->triggers, s->triggerCount, static_cast<u32>(i)) : nullptr;
}

// Inline words d and s: slot s takes the description {type, parameter,
// handler offset} that lies d words after the second word. A slot, a
// description or a handler outside the strat or its code is ignored.
void stSetTrigger(Strat* s, i16)
{
    u32 second = s->pc + 4;
    i32 d = static_cast<i32>(vm_fetch(s));
    i32 slot = static_cast<i32>(vm_fetch(s));
    u32 at = static_cast<u32>(static_cast<i64>(second) + static_cast<i64>(d) * 4);
    TriggerSlot* t = trigger_slot(s, slot);
    const void* desc = vm_code_range(at, 12) ? addr_bytes(at, 12) : nullptr;
    if (!t || !desc) {
        debug_print("vm: %s: trigger slot %d or its description is out of range", strat_name(s), slot);
        return;
    }
    u32 w[3];
    std::memcpy(w, desc, sizeof w);
    u32 handler = static_cast<u32>(static_cast<i64>(s->pc) + (static_cast<i64>(static_cast<i32>(w[2])) - 1) * 4);
    if (!vm_code_range(handler, 4)) {
        debug_print("vm: %s: trigger handler %08x is not in the code", strat_name(s), handler);
        return;
    }
    t->type = w[0];
    t->param = w[1];
    t->handler = handler;
    t->counter = w[1];
    if (w[0] == 64)
        t->param = (w[1] - 1) >> 12;
    if (w[0] == 128 || w[0] == 256)
        s->stateFlags |= STATE_TRACK_PLAYER;
}

void stClearTrigger(Strat* s, i16 slot)
{
    if (TriggerSlot* t = trigger_slot(s, slot))
        t->type = 0;
}

void stDisableTrigger(Strat* s, i16 slot)
{
    if (TriggerSlot* t = trigger_slot(s, slot))
        t->type |= TRIGGER_DISABLED;
}

void stEnableTrigger(Strat* s, i16 slot)
{
    if (TriggerSlot* t = trigger_slot(s, slot))
        t->type &= ~TRIGGER_DISABLED;
}
