// Strat commands that walk a strat's waypoint path: first, last, next and
// previous with wrapping, nearest and farthest, the saved waypoint, the
// waypoint's angles and the box between a waypoint and the next.
#include "core/addr_space.h"
#include "core/fix_math.h"
#include "world/map.h"
#include "world/map_lookup.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"

static const i32* wp_pos(const Waypoint* w)
{
    return reinterpret_cast<const i32*>(w->position);
}

static u32 wp_addr(const Waypoint* w)
{
    return addr_of(w);
}

// Links that leave the map's waypoints, or a path longer than the map has
// waypoints (a loop), end the walk.
static u32 path_limit()
{
    return gMap ? gMap->waypoint_count : 0;
}

void stFirstWaypoint(Strat* s)
{
    if (map_waypoint_at(s->wpHead))
        s->wpCurrent = s->wpHead;
}

void stLastWaypoint(Strat* s)
{
    if (map_waypoint_at(s->wpTail))
        s->wpCurrent = s->wpTail;
}

static void step_forward(Strat* s)
{
    if (const Waypoint* w = map_waypoint_at(s->wpCurrent))
        s->wpCurrent = map_waypoint_at(w->next) ? w->next : s->wpHead;
}

static void step_back(Strat* s)
{
    if (const Waypoint* w = map_waypoint_at(s->wpCurrent))
        s->wpCurrent = map_waypoint_at(w->prev) ? w->prev : s->wpTail;
}

void stNextWaypoint(Strat* s) { step_forward(s); }
void stPrevWaypoint(Strat* s) { step_back(s); }

// Stepping is a function of the current waypoint over at most the map's
// waypoints, so after that many steps the walk is on its cycle, and a long
// walk only goes round it a number of times that does not matter.
void stStepWaypoints(Strat* s)
{
    i32 n = st_pop_int(s);
    void (*step)(Strat*) = n < 0 ? step_back : step_forward;
    u32 steps = n < 0 ? 0u - static_cast<u32>(n) : static_cast<u32>(n);
    u32 limit = path_limit();
    u32 done = 0;
    for (; done < steps && done < limit; ++done)
        step(s);
    if (done == steps)
        return;
    u32 mark = s->wpCurrent;
    u32 cycle = 0;
    do {
        step(s);
        ++cycle;
        ++done;
    } while (done < steps && s->wpCurrent != mark);
    for (u32 left = (steps - done) % cycle; left > 0; --left)
        step(s);
}

void stSaveWaypoint(Strat* s) { s->wpSaved = s->wpCurrent; }

void stRestoreWaypoint(Strat* s)
{
    s->wpCurrent = map_waypoint_at(s->wpSaved) ? s->wpSaved : 0;
}

using WpDistance = i32 (*)(const i32*, const i32*);

// The waypoint of the path for which `dist` to `from` is least (or, with
// `farthest`, greatest), the first in path order on equal distances.
// `skip` is left out; so is the last waypoint when `skipLast` is set.
static const Waypoint* search_path(const Strat* s, const i32* from, WpDistance dist, bool farthest, u32 skip,
                                   bool skipLast)
{
    const Waypoint* best = nullptr;
    u32 bestDist = 0;
    u32 limit = path_limit();
    const Waypoint* w = map_waypoint_at(s->wpHead);
    for (u32 i = 0; w && i < limit; ++i, w = map_waypoint_at(w->next)) {
        bool last = !map_waypoint_at(w->next) || wp_addr(w) == s->wpTail;
        if (wp_addr(w) == skip || (skipLast && last))
            continue;
        u32 d = static_cast<u32>(dist(from, wp_pos(w)));
        if (!best || (farthest ? d > bestDist : d < bestDist)) {
            best = w;
            bestDist = d;
        }
    }
    return best;
}

static void go_to(Strat* s, const Waypoint* w)
{
    if (w)
        s->wpCurrent = wp_addr(w);
}

void stNearestWaypoint(Strat* s) { go_to(s, search_path(s, s->pose.pos, fix_dist3_sq, false, 0, false)); }
void stNearestWaypointXZ(Strat* s) { go_to(s, search_path(s, s->pose.pos, fix_dist_xz_sq, false, 0, false)); }

void stNearestWaypointToPlayer(Strat* s)
{
    if (playerstrat)
        go_to(s, search_path(s, playerstrat->pose.pos, fix_dist_xz_sq, false, 0, false));
}

void stNearestOtherWaypoint(Strat* s)
{
    go_to(s, search_path(s, s->pose.pos, fix_dist_xz_sq, false, s->wpCurrent, false));
}

void stFarthestWaypoint(Strat* s) { go_to(s, search_path(s, s->pose.pos, fix_dist3_sq, true, 0, true)); }

static void set_waypoint_angle(Strat* s, int k)
{
    i32 angle = st_pop_int(s);
    if (Waypoint* w = map_waypoint_at(s->wpCurrent))
        w->angle[k] = static_cast<u32>(angle) & 4095;
}

void stSetWaypointAngleX(Strat* s) { set_waypoint_angle(s, 0); }
void stSetWaypointAngleY(Strat* s) { set_waypoint_angle(s, 1); }
void stSetWaypointAngleZ(Strat* s) { set_waypoint_angle(s, 2); }

// The box spanned by the current waypoint and its next (the first after
// the last): x and z bounds, lowest first. False without a current waypoint.
static bool waypoint_box(const Strat* s, i32 lo[2], i32 hi[2])
{
    const Waypoint* a = map_waypoint_at(s->wpCurrent);
    const Waypoint* b = a ? map_waypoint_at(map_waypoint_at(a->next) ? a->next : s->wpHead) : nullptr;
    if (!b)
        return false;
    for (int k = 0; k < 2; ++k) {
        i32 p = wp_pos(a)[2 * k];
        i32 q = wp_pos(b)[2 * k];
        lo[k] = p < q ? p : q;
        hi[k] = p < q ? q : p;
    }
    return true;
}

// A plain 1 or 0.
void stInWaypointBox(Strat* s)
{
    i32 z = st_pop(s);
    i32 x = st_pop(s);
    i32 lo[2], hi[2];
    bool in = waypoint_box(s, lo, hi) && x >= lo[0] && x <= hi[0] && z >= lo[1] && z <= hi[1];
    st_push(s, in ? 1 : 0);
}

void stClampToWaypointBox(Strat* s)
{
    i32 lo[2], hi[2];
    if (!waypoint_box(s, lo, hi))
        return;
    for (int k = 0; k < 2; ++k) {
        i32& v = s->pose.pos[2 * k];
        v = v < lo[k] ? lo[k] : v > hi[k] ? hi[k] : v;
    }
}
