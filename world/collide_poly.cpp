// Collision polygons of level and strat models, and the plane, edge and
// frame arithmetic of the searches.
#include "world/collide_poly.h"

#include "core/fix_math.h"
#include "core/le_bytes.h"
#include "core/sat_convert.h"
#include "world/strat.h"

#include <cmath>
#include <cstddef>

bool collide_model_mesh(u32 model, CollideMesh* out)
{
    // Only the collision fields of the record are read: the searches visit
    // many models every tick.
    constexpr u32 kCounts = offsetof(LevelModel, collision_counts);
    constexpr u32 kArray = offsetof(LevelModel, collisions);
    const u8* rec = static_cast<const u8*>(addr_bytes(model, kLevelModelSize));
    if (!rec)
        return false;
    // Three consecutive little-endian u16 counts are summed. All their polygons lie in one array
    // at the record's `collisions` address.
    u32 count = static_cast<u32>(le_u16(rec + kCounts)) + le_u16(rec + kCounts + 2) + le_u16(rec + kCounts + 4);
    // With a count of 0 no lookup is made and `polys` stays null, so a model without collision
    // polygons returns false.
    const u8* polys = count ? static_cast<const u8*>(addr_bytes(le_u32(rec + kArray), count * kCollisionPolySize)) : nullptr;
    if (!polys)
        return false;
    *out = {polys, count};
    return true;
}

void collide_poly_load(const CollideMesh& mesh, u32 i, CollisionPoly* out)
{
    // Record layout: byte 0 flags, 1 type, 2-4 normal, 5 unused, 6-7 d, then four 6-byte edges
    // from byte 8. Fields are read byte-wise because the array is unaligned. Callers keep `i`
    // below `mesh.count`.
    const u8* p = mesh.polys + i * kCollisionPolySize;
    out->flags = p[0];
    out->type = p[1];
    for (int k = 0; k < 3; ++k)
        out->normal[k] = static_cast<i8>(p[2 + k]);
    out->unused = p[5];
    out->d = le_i16(p + 6);
    for (int e = 0; e < 4; ++e) {
        const u8* q = p + 8 + 6 * e;
        out->edges[e] = {static_cast<i8>(q[0]), static_cast<i8>(q[1]), static_cast<i8>(q[2]), q[3], le_i16(q + 4)};
    }
}

u8 collide_ignored_type(const Strat* s)
{
    // `&` binds before `?:`, so the swap flag alone chooses 18 over 17.
    return s->runFlags & RUN_SWAP_IGNORED ? 18 : 17;
}

i64 collide_dot(const i8 n[3], i32 x, i32 y, i32 z)
{
    // The 32ll factors make every product 64-bit. A byte normal times 32 is 4.12, so a 20.12
    // coordinate gives 24 fraction bits. For example, n = (0, 127, 0) and y = 4096 give 16646144.
    return 32ll * n[0] * x + 32ll * n[1] * y + 32ll * n[2] * z;
}

i32 collide_edge_value(const CollisionEdge& e, i32 x, i32 y, i32 z)
{
    const i8 n[3] = {e.x, e.y, e.z};
    return sub32(static_cast<i32>(collide_dot(n, x, y, z) >> 12), e.d);
}

bool collide_edges_inside(const CollisionPoly& p, i32 x, i32 yPlane, i32 z)
{
    i32 N = 32 * p.normal[1];
    // Steeper polygons get more slack. With N = 4064, limit = -64. With N = 2048, limit = -96. A
    // ceiling with N = -4064 gets -191.
    i32 limit = -64 - ((4096 - N) >> 6);
    // Bit 0 of `flags` marks a quadrilateral. A triangle's fourth edge is never tested.
    int edges = p.flags & 1 ? 4 : 3;
    for (int k = 0; k < edges; ++k) {
        if (collide_edge_value(p.edges[k], x, yPlane, z) < limit)
            return false;
    }
    return true;
}

void collide_plane(const CollisionPoly& p, i32 x, i32 Y, i32 z, i32* D, i32* yPlane)
{
    i64 N = 32 * p.normal[1];
    // This solves n·(x, y, z) = d for y, with d scaled to 24 fraction bits to match the dot
    // product. `q` is the plane height minus Y. For example, a flat plane with d = 0, N = 4064 and
    // Y = 4096 gives q = -4096, so D = 4096 and yPlane = 0.
    i64 sum = 4096ll * p.d - collide_dot(p.normal, x, 0, z) - N * Y;
    i32 q = static_cast<i32>(sum / N);
    *D = sub32(0, q);
    *yPlane = add32(Y, q);
}

CollideFrame collide_piece_frame(const MapPiece& piece)
{
    const u32* at = piece.position;
    return {{static_cast<i32>(at[0]), static_cast<i32>(at[1]), static_cast<i32>(at[2])},
            static_cast<i32>(piece.angle[1]),
            {4096, 4096, 4096}};
}

CollideFrame collide_strat_frame(const Strat& t)
{
    const i32* at = t.pose.pos;
    return {{at[0], at[1], at[2]}, t.pose.angle[1] >> 12, {t.scale[0], t.scale[1], t.scale[2]}};
}

// v / scale, or v >> 12 for a scale of 4096, from 24 fraction bits back
// to 20.12.
static i32 unscale(i64 v, i32 scale)
{
    // The shift rounds negative values down, while division truncates toward zero.
    return static_cast<i32>(scale == 4096 ? v >> 12 : v / scale);
}

void collide_to_frame(const CollideFrame& f, const i32 p[3], i32 out[3])
{
    i32 dx = sub32(p[0], f.origin[0]), dz = sub32(p[2], f.origin[2]);
    // A piece's yaw word comes from the file: negated without overflow.
    i64 s = fix_sin(sub32(0, f.yaw)), c = fix_cos(f.yaw);
    out[0] = unscale(s * dz + c * dx, f.scale[0]);
    out[2] = unscale(c * dz - s * dx, f.scale[2]);
    i64 dy = static_cast<i64>(sub32(p[1], f.origin[1])) * 4096;
    out[1] = f.scale[1] ? static_cast<i32>(dy / f.scale[1]) : 0;
}

void collide_normal_to_world(const CollisionPoly& p, i32 yaw, i32* x, i32* z)
{
    i64 s = fix_sin(yaw), c = fix_cos(yaw);
    i64 nx = 32 * p.normal[0], nz = 32 * p.normal[2];
    *x = static_cast<i32>((s * nz + c * nx) >> 12);
    *z = static_cast<i32>((c * nz - s * nx) >> 12);
}

i32 collide_angle(i32 x, i32 z)
{
    // 651.8986 is 4096 / 2π, so radians become 12-bit angle units with the sign flipped. For
    // example, x = 1 and z = 0 give -1024.
    return sat_i32(std::atan2(static_cast<double>(x), static_cast<double>(z)) * -651.8986);
}

bool collide_within(i32 a, i32 b, i32 r)
{
    i64 d = sub32(a, b);
    // The difference is widened before negation, so even the most negative i32 has a magnitude.
    return (d < 0 ? -d : d) <= r;
}

bool collide_platform(const Strat* s, const Strat* t, CollideMesh* mesh)
{
    // A zero x or z scale would be a divisor in `collide_to_frame`.
    if (t == s || !(t->stateFlags & STATE_HAS_FACES) || t->scale[0] == 0 || t->scale[2] == 0)
        return false;
    // x and z are tested separately, so the reach is a square of half-width `boundingRadius`.
    if (!collide_within(s->pose.pos[0], t->pose.pos[0], t->boundingRadius) ||
        !collide_within(s->pose.pos[2], t->pose.pos[2], t->boundingRadius))
        return false;
    return collide_model_mesh(t->model, mesh);
}

void collide_mark_hit(Strat* s, u32 by)
{
    s->runFlags |= RUN_TRIGGER4;
    // A later hit in the same tick overwrites `hitBy`.
    s->hitBy = by;
}
