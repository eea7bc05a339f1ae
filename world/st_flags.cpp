// Strat commands that switch run and state flags, the collision shape and
// the placement marks.
#include "core/addr_space.h"
#include "world/map.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"

// Sets or clears only the given bits of the word in place and leaves every other bit as it was.
static void set_flag(u32& word, u32 flag, bool on)
{
    word = on ? word | flag : word & ~flag;
}

// Operand non-zero sets the flag, zero clears it.
void stSetHidden(Strat* s, i16 on) { set_flag(s->runFlags, RUN_HIDDEN, on); }
void stSetRunFlag20(Strat* s, i16 on) { set_flag(s->runFlags, RUN_LIFTED, on); }
void stSetStateFlag10000(Strat* s, i16 on) { set_flag(s->stateFlags, STATE_PAUSE_UNSEEN, on); }
void stSetStateFlag2(Strat* s, i16 on) { set_flag(s->stateFlags, STATE_CARRIED, on); }
void stSetRunFlag80000000(Strat* s, i16 on) { set_flag(s->runFlags, RUN_SCRIPT_80000000, on); }
void stSetStateFlag100(Strat* s, i16 on) { set_flag(s->stateFlags, STATE_STEADY, on); }
void stSetStateFlag200000(Strat* s, i16 on) { set_flag(s->stateFlags, STATE_SCRIPT_200000, on); }

// Tracking the player waits until there is one.
void stSetStateFlag4000(Strat* s, i16 on)
{
    // Without a player the command goes back to vm_retry, and the flag keeps its old value on this
    // pass.
    if (!playerstrat) {
        vm_retry(s);
        return;
    }
    set_flag(s->stateFlags, STATE_TRACK_PLAYER, on);
}

// These four take their on/off value from the next fetched code word, not from an operand; any
// non-zero word sets the flag.
void stSetStateFlag200(Strat* s) { set_flag(s->stateFlags, STATE_SCRIPT_200, vm_fetch(s)); }
void stSetStateFlag80(Strat* s) { set_flag(s->stateFlags, STATE_SCRIPT_80, vm_fetch(s)); }
void stSetStateFlag400000(Strat* s) { set_flag(s->stateFlags, STATE_SCRIPT_400000, vm_fetch(s)); }
void stSetRunFlag1000(Strat* s) { set_flag(s->runFlags, RUN_SCRIPT_1000, vm_fetch(s)); }

// Hit kinds that track the player switch the distance tracking on.
void stOrRunFlags(Strat* s)
{
    // The test is on the whole run word after the OR, so a touch-hit bit that was already set also
    // turns tracking on.
    s->runFlags |= vm_fetch(s);
    if (s->runFlags & RUN_TOUCH_HITS)
        s->stateFlags |= STATE_TRACK_PLAYER;
}

// Clearing run bits here never clears STATE_TRACK_PLAYER, even if it was switched on by touch
// hits.
void stClearRunFlags(Strat* s) { s->runFlags &= ~vm_fetch(s); }
void stClearHitKinds(Strat* s) { s->runFlags &= ~(RUN_SCRIPT_2000 | RUN_TOUCH_HITS | RUN_FLOOR_TEST | RUN_WALL_TEST); }
void stSetRunFlag40(Strat* s) { s->runFlags |= RUN_TRIGGERS_OFF; }
// Clearing also drops RUN_TRIGGER4, which stSetRunFlag40 never sets.
void stClearRunFlag40(Strat* s) { s->runFlags &= ~(RUN_TRIGGERS_OFF | RUN_TRIGGER4); }
void stStopAnim(Strat* s) { s->runFlags &= ~RUN_ANIMATING; }

void stDropAnim(Strat* s)
{
    s->runFlags &= ~RUN_ANIMATING;
    // Unlike stStopAnim, this also forgets the set address, so the strat has no animation set
    // afterwards.
    s->animSet = 0;
}

// The shape is a plain integer; 4 leaves every shape flag clear.
void stSetShape(Strat* s)
{
    u32 n = strat_pop(s);
    // All four flags are cleared first, so at most one is set afterwards; 0, 5 or any other value
    // sets STATE_SPAWNED.
    s->stateFlags &= ~(STATE_SHAPE_2 | STATE_HAS_FACES | STATE_SHAPE_1 | STATE_SPAWNED);
    switch (n) {
    case 1: s->stateFlags |= STATE_SHAPE_1; break;
    case 2: s->stateFlags |= STATE_SHAPE_2; break;
    case 3: s->stateFlags |= STATE_HAS_FACES; break;
    case 4: break;
    default: s->stateFlags |= STATE_SPAWNED; break;
    }
}

void stSetStateFlagPair(Strat* s)
{
    u32 n = strat_pop(s);
    // 1 sets STATE_FACETED and 2 sets STATE_SCRIPT_100000; any other value leaves both clear.
    s->stateFlags &= ~(STATE_FACETED | STATE_SCRIPT_100000);
    if (n == 1)
        s->stateFlags |= STATE_FACETED;
    else if (n == 2)
        s->stateFlags |= STATE_SCRIPT_100000;
}

// Placed strats only.
static void mark_placement(Strat* s, u16 flag)
{
    // The bit is ORed into the map's placement record, not the strat, so it stays after the strat
    // is gone.
    if (MapStrat* m = addr_ptr<MapStrat>(s->placement))
        m->flags |= flag;
}

void stMarkPlacement8(Strat* s) { mark_placement(s, MAPSTRAT_MARK_8); }
void stMarkPlacement4(Strat* s) { mark_placement(s, MAPSTRAT_MARK_4); }
