#pragma once
// Collision polygons and the plane, edge and frame arithmetic that the
// floor and wall searches share. Sums of products are taken in 64 bits: a
// probe more than about 128 units from a piece's origin would overflow 32.
#include "core/addr_space.h"
#include "platform/plat_types.h"
#include "render/render_services.h"
#include "world/map.h"

struct Strat;

struct CollisionEdge {
    i8 x, y, z;
    u8 pad;
    i16 d;  // 20.12
};
static_assert(sizeof(CollisionEdge) == 6);

// Normals are signed bytes: times 32 they are 4.12 (127 is just under 1).
struct CollisionPoly {
    u8 flags;  // bit 0: quadrilateral
    u8 type;
    i8 normal[3];
    u8 unused;
    i16 d;  // plane distance, 20.12
    CollisionEdge edges[4];
};
static_assert(sizeof(CollisionPoly) == kCollisionPolySize);

constexpr u8 COLL_TYPE_NEVER_FLOOR = 30;

// The collision polygons of one model, stored unaligned.
struct CollideMesh {
    const u8* polys;
    u32 count;
};

// False for a model without collision polygons or whose array does not
// lie in the address space.
bool collide_model_mesh(u32 model, CollideMesh* out);
void collide_poly_load(const CollideMesh& mesh, u32 i, CollisionPoly* out);
// 17 is ignored unless the strat asks for 18 to be ignored instead.
u8 collide_ignored_type(const Strat* s);

// 32·nx·x + 32·ny·y + 32·nz·z for a byte normal.
i64 collide_dot(const i8 n[3], i32 x, i32 y, i32 z);
// (32·ex·x + 32·ey·y + 32·ez·z) >> 12 − ed.
i32 collide_edge_value(const CollisionEdge& e, i32 x, i32 y, i32 z);
// The floor and ceiling edge test at a point on the plane.
bool collide_edges_inside(const CollisionPoly& p, i32 x, i32 yPlane, i32 z);
// The plane at (x, z) under a probe at height Y: D (positive when the
// probe is above) and the plane's height. N = 32·ny must not be 0.
void collide_plane(const CollisionPoly& p, i32 x, i32 Y, i32 z, i32* D, i32* yPlane);

// The frame a model's polygons are expressed in: a map piece (yaw, no
// scale) or a platform strat (yaw and scale, 4.12).
struct CollideFrame {
    i32 origin[3];
    i32 yaw;  // 12-bit
    i32 scale[3];
};
CollideFrame collide_piece_frame(const MapPiece& piece);
CollideFrame collide_strat_frame(const Strat& t);
// A world position in the frame: turned by −yaw, then divided by the
// scales; y is 0 in a frame of y scale 0. The x and z scales must not be
// 0 (collide_platform passes over such strats).
void collide_to_frame(const CollideFrame& f, const i32 p[3], i32 out[3]);
// A polygon's normal turned back into the world: its x and z.
void collide_normal_to_world(const CollisionPoly& p, i32 yaw, i32* x, i32* z);

// trunc(atan2(x, z) × −651.8986): the wall and slope angles.
i32 collide_angle(i32 x, i32 z);

// |a − b| ≤ r for two position words.
bool collide_within(i32 a, i32 b, i32 r);

// The pieces of a map cell, with their index and collision mesh.
struct CollidePiece {
    u32 index;
    const MapPiece* piece;
    CollideMesh mesh;
};
// Calls f(const CollidePiece&) for each piece of cell (cx, cz) whose model
// has collision polygons.
template <class F>
void collide_cell_pieces(const MapRecord* map, u32 levelModels, u32 cx, u32 cz, F&& f)
{
    // The loader keeps the piece count below 65535.
    if (!map || cx >= map->width || cz >= map->depth || map->piece_count >= 0xFFFF)
        return;
    u32 cell = cx + cz * map->width;
    const u32* heads = addr_elem<const u32>(map->cell_heads, map->cell_count, cell);
    const MapPiece* pieces = addr_array<const MapPiece>(map->pieces, map->piece_count);
    const u32* models = addr_array<const u32>(map->piece_models, map->piece_count);
    if (!heads || !pieces || !models)
        return;
    // A cell never lists more nodes than there are pieces.
    u32 node = *heads;
    for (u32 n = 0; node && n < map->piece_count; ++n) {
        const MapCellNode* c = addr_ptr<MapCellNode>(node);
        if (!c)
            return;
        node = c->next;
        if (c->piece >= map->piece_count || models[c->piece] >= gMapModelCount)
            continue;
        CollidePiece p{c->piece, &pieces[c->piece], {}};
        if (collide_model_mesh(levelModels + models[c->piece] * kLevelModelSize, &p.mesh))
            f(p);
    }
}

// A platform strat `t` that `s` may meet: another solid strat with a
// collision model, both horizontal scales non-zero (positions are divided
// by them), whose bounding box holds s's x and z.
bool collide_platform(const Strat* s, const Strat* t, CollideMesh* mesh);

// Marks a strat hit this tick (the type-4 trigger) by the strat of id `by`.
void collide_mark_hit(Strat* s, u32 by);
