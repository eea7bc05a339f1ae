// The slope of the ground polygon a strat stands on, relative to its
// facing, with a cache that the tick clears.
#include "world/collide.h"

#include "core/fix_math.h"
#include "world/collide_poly.h"
#include "world/collide_record.h"
#include "world/strat.h"

#include <algorithm>

GroundSlope gGroundSlope;
// True while `gGroundSlope` is valid for this tick. It is reset only by
// `collide_clear_slope_cache`.
static bool sSlopeCached;

// The floor polygon of a map floor, with the yaw of its piece.
static bool map_floor_poly(const CollisionRecord* c, CollisionPoly* p, i32* yaw)
{
    // This uses the global map and models, not the ones a search may have been given.
    const MapRecord* map = gMap;
    if (!map)
        return false;
    const MapPiece* piece = addr_elem<const MapPiece>(map->pieces, map->piece_count, c->floorPiece);
    const u32* model = addr_elem<const u32>(map->piece_models, map->piece_count, c->floorPiece);
    CollideMesh mesh;
    // Any index out of range gives false, so the slope stays all zero.
    if (!piece || !model || *model >= gMapModelCount || !collide_model_mesh(gMapModels + *model * kLevelModelSize, &mesh) ||
        c->floorPiecePoly >= mesh.count)
        return false;
    collide_poly_load(mesh, c->floorPiecePoly, p);
    *yaw = static_cast<i32>(piece->angle[1]);
    return true;
}

// The floor polygon of a strat floor, in the frame of that strat's own yaw.
static bool strat_floor_poly(const CollisionRecord* c, CollisionPoly* p, i32* yaw)
{
    if (c->floorStrat >= gStratPoolSize)
        return false;
    const Strat* t = &gStratPool[c->floorStrat];
    CollideMesh mesh;
    if (!(t->stateFlags & STATE_HAS_FACES) || !collide_model_mesh(t->model, &mesh) || c->floorStratPoly >= mesh.count)
        return false;
    collide_poly_load(mesh, c->floorStratPoly, p);
    *yaw = t->pose.angle[1] >> 12;
    return true;
}

bool collide_floor_normal(const CollisionRecord* c, i8 normal[3], i32* yaw)
{
    if (!c)
        return false;
    CollisionPoly p;
    // A map floor takes precedence when both flags are set. Neither flag set gives false.
    bool found = c->contactFlags & COLL_MAP_FLOOR     ? map_floor_poly(c, &p, yaw)
                 : c->contactFlags & COLL_STRAT_FLOOR ? strat_floor_poly(c, &p, yaw)
                                                      : false;
    if (found)
        std::copy(p.normal, p.normal + 3, normal);
    return found;
}

void collide_ground_slope(Strat* s)
{
    // The slope is reset first but tagged with `s`, so a strat that is not carried or has no floor
    // caches zeros.
    gGroundSlope = GroundSlope{s, 0, 0, 0, 0, 0, 0};
    i8 n[3];
    i32 frameYaw;
    if (!(s->stateFlags & STATE_CARRIED) || !collide_floor_normal(strat_collision(s), n, &frameYaw))
        return;
    i32 nx = 32 * n[0], ny = 32 * n[1], nz = 32 * n[2];
    // This is the frame's yaw relative to the strat's facing, so the normal is turned into the
    // strat's own axes.
    i32 a = sub32(frameYaw, s->pose.angle[1] >> 12);
    i64 sn = fix_sin(a), cs = fix_cos(a);
    gGroundSlope.along = static_cast<i32>((cs * nz - sn * nx) >> 12);
    gGroundSlope.across = static_cast<i32>((-(cs * nx + sn * nz)) >> 12);
    // The result is masked to 0..4095. For example, frameYaw 0 with nx > 0 and nz = 0 gives 0 −
    // (−1024) = 1024.
    gGroundSlope.downhill = sub32(frameYaw, collide_angle(nx, nz)) & 4095;
    gGroundSlope.normalX = nx;
    gGroundSlope.normalZ = nz;
    // A flat floor with ny = 127 gives 4096 − 4064 = 32. A steeper floor has a smaller ny, so the
    // value grows.
    gGroundSlope.steepness = 4096 - ny;
}

void collide_clear_slope_cache()
{
    sSlopeCached = false;
}

i32 collide_slope_word(Strat* s, i32 k)
{
    // Only one strat is cached, so asking for two strats in turn recomputes the slope each time.
    if (!sSlopeCached || gGroundSlope.strat != s) {
        collide_ground_slope(s);
        sSlopeCached = true;
    }
    const GroundSlope& g = gGroundSlope;
    switch (k) {
    case 0: return g.along;
    case 1: return g.across;
    case 2: return g.downhill;
    case 3: return g.normalX;
    case 4: return g.normalZ;
    case 5: return g.steepness;
    }
    // Any k outside 0..5 reads 0.
    return 0;
}
