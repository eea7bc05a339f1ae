// Strat commands that turn a strat toward a point, the player, another
// strat, its waypoint or an angle by at most a step per call, and sine,
// cosine and sign.
#include "core/fix_math.h"
#include "world/map.h"
#include "world/map_lookup.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"

// Moves a 24-bit angle toward the target by at most `step`, the short way
// round; `away` turns from the target instead.
static void turn_toward(i32& angle, i32 target, u32 step, bool away = false)
{
    i32 d = sub32(target, angle);
    if (d >= 0x7FF001)
        d -= 0x1000000;
    if (d < -0x7FF000)
        d += 0x1000000;
    u32 size = d < 0 ? 0u - static_cast<u32>(d) : static_cast<u32>(d);
    u32 amount = size < step ? size : step;
    bool up = (d > 0) != away;
    u32 a = static_cast<u32>(angle);
    angle = static_cast<i32>((up ? a + amount : a - amount) & 0xFFFFFF);
}

enum TurnAxes { TURN_YAW = 1, TURN_PITCH = 2 };

static void turn_to(Strat* s, const i32* point, u32 step, int axes)
{
    i32 yaw, pitch;
    fix_yaw_pitch_to(point, s->pose.pos, &yaw, &pitch);
    if (axes & TURN_YAW)
        turn_toward(s->pose.angle[1], yaw, step);
    if (axes & TURN_PITCH)
        turn_toward(s->pose.angle[0], 0x1000000 - pitch, step);
}

static void turn_to_popped_point(Strat* s, int axes)
{
    u32 step = strat_pop(s);
    i32 p[3];
    for (int k = 3; k-- > 0;)
        p[k] = st_pop(s);
    turn_to(s, p, step, axes);
}

static void turn_to_waypoint(Strat* s, int axes)
{
    u32 step = strat_pop(s);
    if (const Waypoint* w = map_waypoint_at(s->wpCurrent))
        turn_to(s, reinterpret_cast<const i32*>(w->position), step, axes);
}

static void turn_to_player(Strat* s, int axes)
{
    u32 step = strat_pop(s);
    if (playerstrat)
        turn_to(s, playerstrat->pose.pos, step, axes);
}

void stTurnToPoint(Strat* s) { turn_to_popped_point(s, TURN_YAW); }
void stPitchToPoint(Strat* s) { turn_to_popped_point(s, TURN_PITCH); }
void stAimAtPoint(Strat* s) { turn_to_popped_point(s, TURN_YAW | TURN_PITCH); }
void stTurnToWaypoint(Strat* s) { turn_to_waypoint(s, TURN_YAW); }
void stPitchToWaypoint(Strat* s) { turn_to_waypoint(s, TURN_PITCH); }
void stAimAtWaypoint(Strat* s) { turn_to_waypoint(s, TURN_YAW | TURN_PITCH); }
void stTurnToPlayer(Strat* s) { turn_to_player(s, TURN_YAW); }
void stPitchToPlayer(Strat* s) { turn_to_player(s, TURN_PITCH); }
void stAimAtPlayer(Strat* s) { turn_to_player(s, TURN_YAW | TURN_PITCH); }

void stTurnFromPlayer(Strat* s)
{
    u32 step = strat_pop(s);
    if (playerstrat)
        turn_toward(s->pose.angle[1], fix_yaw_to(playerstrat->pose.pos, s->pose.pos), step, true);
}

// The popped reference must be an active strat of the pool.
void stTurnToStrat(Strat* s)
{
    u32 step = strat_pop(s);
    if (Strat* t = strat_active_at(strat_pop(s)))
        turn_to(s, t->pose.pos, step, TURN_YAW);
}

void stTurnToAngle(Strat* s)
{
    u32 step = strat_pop(s);
    turn_toward(s->pose.angle[1], st_pop(s), step);
}

void stRollLeft(Strat* s)
{
    s->pose.angle[2] = static_cast<i32>((static_cast<u32>(s->pose.angle[2]) - strat_pop(s)) & 0xFFFFFF);
}

void stRollRight(Strat* s)
{
    s->pose.angle[2] = static_cast<i32>((static_cast<u32>(s->pose.angle[2]) + strat_pop(s)) & 0xFFFFFF);
}

void stSin(Strat* s) { st_push(s, fix_sin(st_pop_int(s))); }
void stCos(Strat* s) { st_push(s, fix_cos(st_pop_int(s))); }

void stSign(Strat* s)
{
    i32 v = st_pop(s);
    st_push(s, v > 0 ? 4096 : v < 0 ? -4096 : 0);
}
