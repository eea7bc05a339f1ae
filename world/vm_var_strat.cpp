// Script variables of the target strat: its fields, its collision record,
// its placement, the waypoint it follows, the region and ground under it,
// and distances from it.
#include "core/addr_space.h"
#include "core/debug.h"
#include "core/fix_math.h"
#include "core/sat_convert.h"
#include "render/render_services.h"
#include "world/collide.h"
#include "world/collide_record.h"
#include "world/map.h"
#include "world/map_lookup.h"
#include "world/strat.h"
#include "world/vm_var_ops.h"

#include <cmath>
#include <cstring>
#include <iterator>

// The field of type T at `offset` bytes into a record.
template <class T>
static T field_at(const void* record, u32 offset)
{
    T v;
    std::memcpy(&v, static_cast<const u8*>(record) + offset, sizeof v);
    return v;
}

static u32 address_at(void* record, u32 offset)
{
    // Converts the field's pointer with addr_of, giving the number that scripts use as this
    // variable's address.
    return addr_of(static_cast<u8*>(record) + offset);
}

static u32 word(i32 v)
{
    // Signed values reach the u32 result through here, so an i16 field holding -2 is sign-extended
    // and returned as 0xFFFFFFFE.
    return static_cast<u32>(v);
}

i32 vm_var_measure(u32 metric, const i32* a, const i32* b)
{
    // The table's order follows VmVarMetric, so VAR_DIST3 (0) uses fix_dist3 and VAR_DIST_XZ_WIDE
    // (4) uses fix_dist_xz_wide.
    static constexpr i32 (*kMetrics[])(const i32*, const i32*) = {fix_dist3, fix_dist_xz, fix_dist3_sq,
                                                                   fix_dist_xz_sq, fix_dist_xz_wide};
    // A metric past the table, such as 5, measures 0 instead of indexing beyond it.
    return metric < std::size(kMetrics) ? kMetrics[metric](a, b) : 0;
}

u32 vm_var_strat_word(const VmVarRow& row, Strat*, Strat* t)
{
    return field_at<u32>(t, row.arg);
}

u32 vm_var_strat_short(const VmVarRow& row, Strat*, Strat* t)
{
    return word(field_at<i16>(t, row.arg));
}

u32 vm_var_strat_ushort(const VmVarRow& row, Strat*, Strat* t)
{
    return field_at<u16>(t, row.arg);
}

u32 vm_var_strat_byte(const VmVarRow& row, Strat*, Strat* t)
{
    return field_at<u8>(t, row.arg);
}

// Angles are 24-bit turns; the word's top byte is no part of them.
u32 vm_var_strat_angle(const VmVarRow& row, Strat*, Strat* t)
{
    // For example, a stored 0x12345678 reads as 0x345678.
    return field_at<u32>(t, row.arg) & 0xFFFFFF;
}

u32 vm_var_strat_field(const VmVarRow& row, Strat*, Strat* t)
{
    return address_at(t, row.arg);
}

u32 vm_var_run_flag(const VmVarRow& row, Strat*, Strat* t)
{
    // Every bit of `arg` must be set. With `arg` 0x6, runFlags 0x4 gives 0, while 0x6 or 0x7 gives
    // 1. An `arg` of 0 always gives 1.
    return (t->runFlags & row.arg) == row.arg ? 1 : 0;
}

u32 vm_var_state_flag(const VmVarRow& row, Strat*, Strat* t)
{
    return (t->stateFlags & row.arg) == row.arg ? 1 : 0;
}

u32 vm_var_state_bits(const VmVarRow& row, Strat*, Strat* t)
{
    return t->stateFlags & row.arg;
}

static MapStrat* placement_of(const Strat* t)
{
    return addr_ptr<MapStrat>(t->placement);
}

u32 vm_var_placement_bits(const VmVarRow& row, Strat*, Strat* t)
{
    const MapStrat* p = placement_of(t);
    return p ? p->flags & row.arg : 0;
}

static u32* placement_arg(const Strat* t, u32 i)
{
    MapStrat* p = placement_of(t);
    return p ? addr_elem<u32>(p->args, p->arg_count, i) : nullptr;
}

u32 vm_var_placement_arg(const VmVarRow& row, Strat*, Strat* t)
{
    // Reads 0 both without a placement and when placement_arg returns no element for this index.
    const u32* a = placement_arg(t, row.arg);
    return a ? *a : 0;
}

u32 vm_var_placement_arg_address(const VmVarRow& row, Strat*, Strat* t)
{
    u32* a = placement_arg(t, row.arg);
    // The message counts parameters from 1, so `arg` 0 prints Param1. It appears only when the
    // placement is missing, and 0 is then returned.
    if (!t->placement)
        debug_print("\x9C%s: Doesn't have a MapStrat (&Param%u->Stack)", strat_name(t), row.arg + 1);
    return a ? addr_of(a) : 0;
}

u32 vm_var_collision_word(const VmVarRow& row, Strat*, Strat* t)
{
    const CollisionRecord* c = strat_collision(t);
    return c ? field_at<u32>(c, row.arg) : 0;
}

// Types and angles of the record are read as signed 16-bit values.
u32 vm_var_collision_short(const VmVarRow& row, Strat*, Strat* t)
{
    const CollisionRecord* c = strat_collision(t);
    return c ? word(field_at<i16>(c, row.arg)) : 0;
}

u32 vm_var_collision_field(const VmVarRow& row, Strat*, Strat* t)
{
    CollisionRecord* c = strat_collision(t);
    return c ? address_at(c, row.arg) : 0;
}

static Waypoint* current_waypoint(const Strat* t)
{
    return map_waypoint_at(t->wpCurrent);
}

static const i32* wp_pos(const Waypoint* w)
{
    return reinterpret_cast<const i32*>(w->position);
}

u32 vm_var_waypoint_word(const VmVarRow& row, Strat*, Strat* t)
{
    const Waypoint* w = current_waypoint(t);
    return w ? field_at<u32>(w, row.arg) : 0;
}

u32 vm_var_waypoint_field(const VmVarRow& row, Strat*, Strat* t)
{
    Waypoint* w = current_waypoint(t);
    return w ? address_at(w, row.arg) : 0;
}

// 1: the chain ends after it; 2: the chain starts with it.
u32 vm_var_waypoint_ends(const VmVarRow&, Strat*, Strat* t)
{
    const Waypoint* w = current_waypoint(t);
    // A lone waypoint with neither next nor prev gives 3, and one in the middle of a chain gives
    // 0.
    return w ? (w->next == 0 ? 1 : 0) | (w->prev == 0 ? 2 : 0) : 0;
}

u32 vm_var_waypoint_distance(const VmVarRow& row, Strat*, Strat* t)
{
    const Waypoint* w = current_waypoint(t);
    return w ? word(vm_var_measure(row.arg, t->pose.pos, wp_pos(w))) : 0;
}

u32 vm_var_waypoint_yaw(const VmVarRow&, Strat*, Strat* t)
{
    const Waypoint* w = current_waypoint(t);
    return w ? word(fix_yaw_to(wp_pos(w), t->pose.pos)) : 0;
}

// Far away without a player, 0 when the player is there but the target
// follows no waypoint.
u32 vm_var_player_waypoint_distance(const VmVarRow&, Strat*, Strat* t)
{
    if (!playerstrat)
        return kVmVarFarAway;
    const Waypoint* w = current_waypoint(t);
    // Always measures in 3D, whatever the row's `arg`.
    return w ? word(fix_dist3(playerstrat->pose.pos, wp_pos(w))) : 0;
}

u32 vm_var_caller_has_waypoints(const VmVarRow&, Strat* caller, Strat*)
{
    // 4096 is 1.0 in the 12-bit fixed point these words use, so scripts see true as 1.0.
    return caller->wpHead ? 4096 : 0;
}

u32 vm_var_distance_from(const VmVarRow& row, Strat*, Strat* t)
{
    // `word` holds the address of a strat pointer, read on every call so it follows whichever
    // strat is current there. A null pointer reads as far away.
    const Strat* from = *static_cast<Strat* const*>(row.word);
    return from ? word(vm_var_measure(row.arg, from->pose.pos, t->pose.pos)) : kVmVarFarAway;
}

// Computed from the squared distance when the cache is empty, and kept.
u32 vm_var_player_distance(const VmVarRow&, Strat*, Strat* t)
{
    // Zero marks the cache as empty, so a true distance of 0 is recomputed on each call. The
    // square is a fixed-point value: playerDistSq 16384 (4.0) gives sqrt(4.0) * 4096 = 8192 (2.0),
    // saturated to i32.
    if (t->playerDist == 0)
        t->playerDist = sat_i32(std::sqrt(t->playerDistSq / 4096.0) * 4096.0);
    return word(t->playerDist);
}

u32 vm_var_yaw_to_player(const VmVarRow&, Strat*, Strat* t)
{
    return playerstrat ? word(fix_yaw_to(playerstrat->pose.pos, t->pose.pos)) : 0;
}

u32 vm_var_yaw_to_aim_point(const VmVarRow&, Strat*, Strat* t)
{
    return word(fix_yaw_to(gCameraAimPoint, t->pose.pos));
}

// Whole tiles only, and -1.0 outside every region.
u32 vm_var_region_position(const VmVarRow& row, Strat*, Strat* t)
{
    const MapRegion* r = map_find_region_under(t);
    // The mask drops the 12 fraction bits, so 0x5A80 (5.625) reads as 0x5000 (5.0). Without a
    // region the result is -4096, which is -1.0.
    return r ? r->position[row.arg] & 0xFFFFF000 : word(-4096);
}

u32 vm_var_region_flags(const VmVarRow&, Strat*, Strat* t)
{
    const MapRegion* r = map_find_region_under(t);
    // Shifting by 12 moves the script flag bits into the integer part, so flag bit 1 reads as 4096
    // (1.0).
    return r ? (r->flags & REGION_FLAGS_SCRIPT) << 12 : word(-4096);
}

u32 vm_var_slope(const VmVarRow& row, Strat*, Strat* t)
{
    // `arg` is passed as a signed number to select the slope word.
    return word(collide_slope_word(t, static_cast<i32>(row.arg)));
}

u32 vm_var_anim_frame_count(const VmVarRow&, Strat*, Strat* t)
{
    AnimSet a{};
    // Returns 0 both when the set fails strat_anim_ok and when anim_load cannot fill `a`.
    if (!strat_anim_ok(t->animSet) || !anim_load(t->animSet, &a))
        return 0;
    return a.frame_count;
}

// 1000.0 for a strat that does not follow the frame's draw range.
u32 vm_var_draw_distance(const VmVarRow&, Strat*, Strat* t)
{
    // 0x800 adds half a unit, so gDrawRange 0x64000 (100.0) reads as 0x64800 (100.5). 0x3E8000 is
    // 1000 * 4096.
    return (t->stateFlags & STATE_PAUSE_UNSEEN) ? word(add32(gDrawRange, 0x800)) : 0x3E8000;
}
