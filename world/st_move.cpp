// Strat commands that move a strat: along its full orientation, flat along
// its yaw, and up and down. Only the position changes; walls and floors act
// on it in the collision pass of the same tick.
#include "core/fix_math.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"

static i64 mul12(i64 a, i64 b)
{
    return (a * b) >> 12;
}

// Halving toward zero, so that a move of -1 is not a move of -2 halved down.
static i32 half_toward_zero(i64 v)
{
    return static_cast<i32>(v < 0 ? -((-v) >> 1) : v >> 1);
}

// The vector is doubled before it meets the orientation terms and the
// result halved after, as the engine has always moved strats.
void strat_move_local(Strat* s, i32 a, i32 b, i32 c)
{
    i32 p = s->pose.angle[0] >> 12, y = s->pose.angle[1] >> 12, r = s->pose.angle[2] >> 12;
    i64 sp = fix_sin(p), cp = fix_cos(p);
    i64 sy = fix_sin(y), cy = fix_cos(y);
    i64 sr = fix_sin(r), cr = fix_cos(r);
    i64 spsy = mul12(sp, sy), spcy = mul12(sp, cy);
    i64 a2 = 2 * static_cast<i64>(a), b2 = 2 * static_cast<i64>(b), c2 = 2 * static_cast<i64>(c);
    i64 dx = mul12(a2, mul12(spsy, sr) + mul12(cy, cr)) + mul12(b2, mul12(spsy, cr) - mul12(cy, sr)) +
             mul12(c2, mul12(cp, sy));
    i64 dy = mul12(a2, mul12(cp, sr)) + mul12(b2, mul12(cp, cr)) - mul12(c2, sp);
    i64 dz = mul12(a2, mul12(spcy, sr) - mul12(sy, cr)) + mul12(b2, mul12(sy, sr) + mul12(spcy, cr)) +
             mul12(c2, mul12(cp, cy));
    s->pose.pos[0] = add32(s->pose.pos[0], half_toward_zero(dx));
    s->pose.pos[1] = add32(s->pose.pos[1], half_toward_zero(dy));
    s->pose.pos[2] = add32(s->pose.pos[2], half_toward_zero(dz));
}

void stMoveLocalZ(Strat* s) { strat_move_local(s, 0, 0, st_pop(s)); }
void stMoveLocalZNeg(Strat* s) { strat_move_local(s, 0, 0, sub32(0, st_pop(s))); }
void stMoveLocalX(Strat* s) { strat_move_local(s, st_pop(s), 0, 0); }
void stMoveLocalXNeg(Strat* s) { strat_move_local(s, sub32(0, st_pop(s)), 0, 0); }
void stMoveLocalY(Strat* s) { strat_move_local(s, 0, st_pop(s), 0); }
void stMoveLocalYNeg(Strat* s) { strat_move_local(s, 0, sub32(0, st_pop(s)), 0); }

// Flat along the yaw: z forward, x to the side.
static void walk(Strat* s, i64 forward, i64 side)
{
    i32 yaw = s->pose.angle[1] >> 12;
    i64 sy = fix_sin(yaw), cy = fix_cos(yaw), sx = fix_sin(yaw - 2048);
    s->pose.pos[0] = add32(s->pose.pos[0], static_cast<i32>(mul12(sy, forward) + mul12(cy, side)));
    s->pose.pos[2] = add32(s->pose.pos[2], static_cast<i32>(mul12(cy, forward) + mul12(sx, side)));
}

void stWalkZ(Strat* s) { walk(s, st_pop(s), 0); }
void stWalkZNeg(Strat* s) { walk(s, -static_cast<i64>(st_pop(s)), 0); }
void stWalkX(Strat* s) { walk(s, 0, st_pop(s)); }
void stWalkXNeg(Strat* s) { walk(s, 0, -static_cast<i64>(st_pop(s))); }

void stAddY(Strat* s) { s->pose.pos[1] = add32(s->pose.pos[1], st_pop(s)); }
void stSubY(Strat* s) { s->pose.pos[1] = sub32(s->pose.pos[1], st_pop(s)); }
