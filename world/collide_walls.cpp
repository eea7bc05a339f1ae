// Walls: a strat is pushed out of the wall polygons of the map pieces in
// the cells around it and of the platform strats near it; the pushes are
// averaged, and touching a hitting strat raises hit events.
#include "world/collide.h"

#include "world/collide_poly.h"
#include "world/collide_record.h"
#include "world/strat.h"

#include <algorithm>
#include <cstdlib>

// The wall probe in a polygon frame: the lifted position and its move
// since the last tick.
struct WallProbe {
    i32 at[3];
    i32 move[3];
};

static WallProbe wall_probe(const Strat* s, const CollisionRecord* c, const CollideFrame& f)
{
    i32 cur[3] = {s->pose.pos[0], add32(s->pose.pos[1], c->probeOffsetY), s->pose.pos[2]};
    i32 prev[3] = {s->prevPose.pos[0], add32(s->prevPose.pos[1], c->probeOffsetY), s->prevPose.pos[2]};
    WallProbe w;
    i32 before[3];
    collide_to_frame(f, cur, w.at);
    collide_to_frame(f, prev, before);
    for (int k = 0; k < 3; ++k)
        w.move[k] = sub32(w.at[k], before[k]);
    return w;
}

// The edge test of a wall: a point outside an edge by less than the radius
// still touches while it lies within the radius of the edge line.
static bool within_edges(const CollisionPoly& p, const i32 at[3], i32 R, i32 d)
{
    int edges = p.flags & 1 ? 4 : 3;
    i64 room = static_cast<i64>(R) * R - static_cast<i64>(d) * d;
    for (int k = 0; k < edges; ++k) {
        i64 e = collide_edge_value(p.edges[k], at[0], at[1], at[2]);
        if (e < 0 && (e < -R || e * e > room))
            return false;
    }
    return true;
}

// Calls f(poly, index, d) for every wall polygon of the mesh that the probe
// touches, d being its distance in front of the face (0 ≤ d < R). Steep
// floors count as walls only with `anySlope`; a face the strat moves away
// from is never touched.
template <class F>
static void touch_walls(const Strat* s, const CollideMesh& mesh, const WallProbe& w, i32 R, bool anySlope, F&& f)
{
    u8 ignored = collide_ignored_type(s);
    for (u32 i = 0; i < mesh.count; ++i) {
        CollisionPoly p;
        collide_poly_load(mesh, i, &p);
        if (p.type == ignored || (p.normal[0] == 0 && p.normal[2] == 0))
            continue;
        if (32 * p.normal[1] > 2048 && !anySlope)
            continue;
        if (collide_dot(p.normal, w.move[0], w.move[1], w.move[2]) >= 1)
            continue;
        i32 d = sub32(static_cast<i32>(collide_dot(p.normal, w.at[0], w.at[1], w.at[2]) >> 12), p.d);
        if (d < 0 || d >= R || !within_edges(p, w.at, R, d))
            continue;
        f(p, i, d);
    }
}

static void add_push(WallSums* sums, const CollisionPoly& p, i32 yaw, i32 push, u32 owner, u32 poly)
{
    i32 nx, nz;
    collide_normal_to_world(p, yaw, &nx, &nz);
    sums->pushX = add32(sums->pushX, static_cast<i32>((static_cast<i64>(nx) * push) >> 12));
    sums->pushZ = add32(sums->pushZ, static_cast<i32>((static_cast<i64>(push) * nz) >> 12));
    sums->count += 1;
    sums->total = add32(sums->total, push);
    sums->owner = owner;
    sums->poly = poly;
    sums->type = p.type;
}

void collide_walls_cell(u32 cellX, u32 cellZ, Strat* s, u32 levelModels, MapRecord* map, WallSums* sums)
{
    const CollisionRecord* c = strat_collision(s);
    if (!c)
        return;
    i32 R = c->wallRadius;
    bool anySlope = s->stateFlags & STATE_STEADY;
    collide_cell_pieces(map, levelModels, cellX, cellZ, [&](const CollidePiece& p) {
        CollideFrame f = collide_piece_frame(*p.piece);
        WallProbe w = wall_probe(s, c, f);
        touch_walls(s, p.mesh, w, R, anySlope, [&](const CollisionPoly& poly, u32 i, i32 d) {
            add_push(sums, poly, f.yaw, R - d, p.index, i);
        });
    });
}

// The cell range [lo, hi] of a coordinate's reach, clamped to the grid.
static bool cell_range(i32 v, i32 reach, u32 size, u32* lo, u32* hi)
{
    i64 a = (static_cast<i64>(v) - reach) >> 12, b = (static_cast<i64>(v) + reach) >> 12;
    if (size == 0)
        return false;
    a = std::clamp<i64>(a, 0, size - 1);
    b = std::clamp<i64>(b, 0, size - 1);
    *lo = static_cast<u32>(a);
    *hi = static_cast<u32>(b);
    return a <= b;
}

void collide_walls_map(Strat* s, u32 levelModels, MapRecord* map, WallSums* sums)
{
    if (!map)
        return;
    i32 reach = 2 * s->centreRadius;
    u32 x0, x1, z0, z1;
    if (!cell_range(s->pose.pos[0], reach, map->width, &x0, &x1) || !cell_range(s->pose.pos[2], reach, map->depth, &z0, &z1))
        return;
    for (u32 cz = z0; cz <= z1; ++cz) {
        for (u32 cx = x0; cx <= x1; ++cx)
            collide_walls_cell(cx, cz, s, levelModels, map, sums);
    }
}

void collide_walls_strats(Strat* s, std::span<Strat* const> candidates, WallSums* sums)
{
    const CollisionRecord* c = strat_collision(s);
    if (!c)
        return;
    for (Strat* t : candidates) {
        CollideMesh mesh;
        if (!collide_platform(s, t, &mesh))
            continue;
        // The radius in the platform's frame, by its largest scale.
        i64 S = std::max({std::llabs(t->scale[0]), std::llabs(t->scale[1]), std::llabs(t->scale[2])});
        i32 R = static_cast<i32>((static_cast<i64>(c->wallRadius) * 4096) / S);
        CollideFrame f = collide_strat_frame(*t);
        WallProbe w = wall_probe(s, c, f);
        u32 index = strat_index(t);
        touch_walls(s, mesh, w, R, false, [&](const CollisionPoly& poly, u32 i, i32 d) {
            i32 push = static_cast<i32>(((static_cast<i64>(R) - d) * S) >> 12);
            add_push(sums, poly, f.yaw, push, index, i);
        });
    }
}

// A strat that walls collide against and that hits: both sides learn of it.
static void wall_hit_events(Strat* s, Strat* t)
{
    if (!(s->runFlags & RUN_PLAYER) || !(t->runFlags & RUN_TOUCH_HITS))
        return;
    u32 playerId = playerstrat ? playerstrat->idWord : 0;
    if (t->runFlags & RUN_HIT_DEPTH)
        s->hitDepth = t->hitDepth = 0;
    s->hitSphere = t->hitSphere = 0;
    if (t->runFlags & RUN_HIT_MUTUAL) {
        collide_mark_hit(s, t->idWord);
        collide_mark_hit(t, playerId);
    } else if (t->runFlags & RUN_HITS_PLAYER) {
        if (s->runFlags & RUN_HITS_OTHERS)
            collide_mark_hit(t, playerId);
        else
            collide_mark_hit(s, t->idWord);
    }
    if (t->runFlags & RUN_HIT_BY_PLAYER)
        collide_mark_hit(t, s->idWord);
}

void collide_walls(Strat* s, u32 levelModels, MapRecord* map)
{
    CollisionRecord* c = strat_collision(s);
    if (!c)
        return;
    WallSums m{}, t{};
    collide_walls_map(s, levelModels, map, &m);
    if (!(s->runFlags & RUN_SKIP_STRAT_WALLS))
        collide_walls_strats(s, collide_solids(), &t);
    bool mapCounts = m.count && m.total;
    bool stratCounts = t.count && t.total;
    if (!mapCounts && !stratCounts) {
        c->wallAngle = c->wallType = c->wallOwner = c->wallPoly = COLL_NONE;
        return;
    }
    const WallSums& last = stratCounts ? t : m;
    c->wallType = last.type;
    c->wallOwner = static_cast<u16>(last.owner);
    c->wallPoly = static_cast<u16>(last.poly);
    c->contactFlags |= stratCounts ? COLL_STRAT_WALL : COLL_MAP_WALL;

    i32 n = 0, X = 0, Z = 0;
    for (const WallSums* w : {&m, &t}) {
        if (w->count && w->total) {
            n += w->count;
            X = add32(X, w->pushX);
            Z = add32(Z, w->pushZ);
        }
    }
    c->wallAngle = static_cast<u16>(collide_angle(X, Z));
    s->pose.pos[0] = add32(s->pose.pos[0], X / n);
    s->pose.pos[2] = add32(s->pose.pos[2], Z / n);
    if (stratCounts && t.owner < gStratPoolSize)
        wall_hit_events(s, &gStratPool[t.owner]);
}
