// Script variables 0..265: fields of a target strat, values computed from
// it, and game-wide words. Each number's row in the variable manifest says
// how it is read and, when scripts may write it, where its address is.
#include "core/debug.h"
#include "world/map_lookup.h"
#include "world/strat.h"
#include "world/vm.h"

// The one variable whose stores are checked before they land.
constexpr i32 kVarCurrentWaypoint = 249;

// The row of a number that has a variable, null for the others.
static const VmVarRow* defined_row(i32 number)
{
    const VmVarRow* r = vm_var_row(number);
    return r && r->read ? r : nullptr;
}

static u32 row_value(const VmVarRow& r, Strat* caller, Strat* target)
{
    return r.read(r, caller, target) << r.scale;
}

u32 vm_var_value(Strat* caller, Strat* target, i32 number)
{
    const VmVarRow* r = defined_row(number);
    return r ? row_value(*r, caller, target) : 0;
}

void vm_read_var(Strat* caller, Strat* target, i32 number)
{
    const VmVarRow* r = defined_row(number);
    if (!r) {
        debug_print("vm: %s: no variable %d", strat_name(caller), number);
        strat_push(caller, 0);
        return;
    }
    strat_push(caller, row_value(*r, caller, target));
}

u32 vm_var_address(Strat* caller, Strat* target, i32 number)
{
    const VmVarRow* r = vm_var_row(number);
    return r && r->address ? r->address(*r, caller, target) : 0;
}

// Stores through the variable's address, so a 16-bit field keeps its width;
// the current waypoint takes only waypoints of the map.
void vm_var_store(Strat* caller, Strat* target, i32 number, u32 v)
{
    u32 addr = vm_var_address(caller, target, number);
    if (!addr) {
        debug_print("vm: %s: variable %d cannot be stored", strat_name(caller), number);
        return;
    }
    if (number == kVarCurrentWaypoint && !map_waypoint_at(v))
        v = 0;
    vm_store(addr, v);
}
