// The floor and ceiling under a strat: searched in the map cell under it
// and on the platform strats around it, then resolved into its record.
#include "world/collide.h"

#include "world/collide_poly.h"
#include "world/collide_record.h"
#include "world/strat.h"

constexpr i32 kNoFloorHeight = -65536;

static void search_init(FloorSearch* out, bool ceilingOn)
{
    out->floor = {kNoFloorHeight, 1000000, 0, 0, 0, false};
    out->above = {10000000, -1000000, 0, 0, 0, false};
    out->ceiling = {10000000, ceilingOn ? -10000000 : 0, 0, 0, 0, false};
}

// The probe is lifted by half the strat's height with the ceiling search,
// else by a quarter unit.
static i32 probe_lift(const Strat* s)
{
    const CollisionRecord* c = strat_collision(s);
    return (s->runFlags & RUN_CEILING_SEARCH) && c ? c->height / 2 : 1024;
}

// Calls f(poly, index, N) for every polygon of the mesh a floor search
// looks at: not the ignored type, not vertical, and facing down only with
// the ceiling search.
template <class F>
static void each_search_poly(const Strat* s, const CollideMesh& mesh, bool ceilingOn, F&& f)
{
    u8 ignored = collide_ignored_type(s);
    for (u32 i = 0; i < mesh.count; ++i) {
        CollisionPoly p;
        collide_poly_load(mesh, i, &p);
        i32 N = 32 * p.normal[1];
        if (p.type == ignored || N == 0 || (N < 0 && !ceilingOn))
            continue;
        f(p, i, N);
    }
}

// The probe in a polygon frame: the strat's position lifted.
static void frame_probe(const Strat* s, const CollideFrame& f, i32 lift, i32 out[3])
{
    collide_to_frame(f, s->pose.pos, out);
    out[1] = add32(out[1], lift);
}

void collide_floor_map(Strat* s, u32 levelModels, MapRecord* map, FloorSearch* out)
{
    bool ceilingOn = s->runFlags & RUN_CEILING_SEARCH;
    search_init(out, ceilingOn);
    i32 x = s->pose.pos[0], z = s->pose.pos[2];
    if (!map || x < 0 || z < 0)
        return;
    i32 lift = probe_lift(s);
    collide_cell_pieces(map, levelModels, static_cast<u32>(x >> 12), static_cast<u32>(z >> 12), [&](const CollidePiece& p) {
        CollideFrame f = collide_piece_frame(*p.piece);
        i32 q[3];
        frame_probe(s, f, lift, q);
        each_search_poly(s, p.mesh, ceilingOn, [&](const CollisionPoly& poly, u32 i, i32 N) {
            i32 D, yPlane;
            collide_plane(poly, q[0], q[1], q[2], &D, &yPlane);
            FloorCandidate hit{add32(f.origin[1], yPlane), D, p.index, i, poly.type, true};
            if (D >= -128) {
                if (N >= 1 && D < out->floor.D && collide_edges_inside(poly, q[0], yPlane, q[2]))
                    out->floor = hit;
            } else if (((N > 0 && D > out->above.D) || D > out->ceiling.D) &&
                       collide_edges_inside(poly, q[0], yPlane, q[2])) {
                if (N < 1 || !(D > out->above.D))
                    out->ceiling = hit;
                else
                    out->above = hit;
            }
        });
    });
}

void collide_floor_strats(Strat* s, std::span<Strat* const> candidates, FloorSearch* out)
{
    bool ceilingOn = s->runFlags & RUN_CEILING_SEARCH;
    search_init(out, ceilingOn);
    i32 lift = probe_lift(s);
    for (Strat* t : candidates) {
        CollideMesh mesh;
        if (!collide_platform(s, t, &mesh))
            continue;
        CollideFrame f = collide_strat_frame(*t);
        i32 q[3];
        frame_probe(s, f, lift, q);
        u32 index = strat_index(t);
        each_search_poly(s, mesh, ceilingOn, [&](const CollisionPoly& poly, u32 i, i32 N) {
            i32 D, yPlane;
            collide_plane(poly, q[0], q[1], q[2], &D, &yPlane);
            i32 h = add32(static_cast<i32>((static_cast<i64>(f.scale[1]) * yPlane) >> 12), f.origin[1]);
            FloorCandidate hit{h, D, index, i, poly.type, true};
            if (D >= -128) {
                if (D < out->floor.D && N >= 1 && h > out->floor.height && collide_edges_inside(poly, q[0], yPlane, q[2]))
                    out->floor = hit;
            } else if (((N >= 1 && h < out->above.height) || h < out->ceiling.height) &&
                       collide_edges_inside(poly, q[0], yPlane, q[2])) {
                if (N < 1 || !(h < out->above.height))
                    out->ceiling = hit;
                else
                    out->above = hit;
            }
        });
    }
}

// The lower of the map's and the strats' candidates; the strat's when the
// map's is not lower.
static const FloorCandidate* lower_of(const FloorCandidate& map, const FloorCandidate& strat, bool* isStrat)
{
    *isStrat = strat.found && (!map.found || strat.height <= map.height);
    if (*isStrat)
        return &strat;
    return map.found ? &map : nullptr;
}

static void write_floor(CollisionRecord* c, const FloorCandidate& f, bool isStrat)
{
    c->floorType = f.type;
    c->floorHeight = f.height;
    if (isStrat) {
        c->floorStrat = static_cast<u16>(f.owner);
        c->floorStratPoly = static_cast<u16>(f.poly);
        c->contactFlags = static_cast<u16>((c->contactFlags & ~COLL_MAP_FLOOR) | COLL_STRAT_FLOOR);
    } else {
        c->floorPiece = static_cast<u16>(f.owner);
        c->floorPiecePoly = static_cast<u16>(f.poly);
        c->contactFlags = static_cast<u16>((c->contactFlags & ~COLL_STRAT_FLOOR) | COLL_MAP_FLOOR);
    }
}

static void clear_floor(CollisionRecord* c)
{
    c->contactFlags &= static_cast<u16>(~(COLL_MAP_FLOOR | COLL_STRAT_FLOOR));
    c->floorType = COLL_NONE;
    c->floorHeight = kNoFloorHeight;
}

// The best floor of one search for the record's map and strat fields.
static void search_floor(const FloorSearch& r, bool solidGround, i32* height, u16* type)
{
    const FloorCandidate* f = r.floor.found ? &r.floor : !solidGround && r.above.found ? &r.above : nullptr;
    bool none = !f || f->type == COLL_TYPE_NEVER_FLOOR;
    *height = none ? kNoFloorHeight : f->height;
    *type = none ? COLL_NONE : f->type;
}

static void resolve_ceiling(Strat* s, CollisionRecord* c, const FloorSearch& m, const FloorSearch& t, bool solidGround)
{
    c->contactFlags &= static_cast<u16>(~COLL_CEILING);
    c->ceilingType = COLL_NONE;
    c->ceilingHeight = 4096000;
    bool isStrat;
    const FloorCandidate* ceiling = lower_of(m.ceiling, t.ceiling, &isStrat);
    if (!ceiling)
        return;
    // Height and type describe the ceiling found, touched or not; the
    // reference and polygon only the one touched.
    c->ceilingHeight = ceiling->height;
    if (solidGround)
        c->ceilingType = ceiling->type;
    if (static_cast<i64>(s->pose.pos[1]) + c->height >= ceiling->height) {
        c->contactFlags |= COLL_CEILING;
        c->ceilingRef = static_cast<u16>(ceiling->owner);
        c->ceilingPoly = static_cast<u16>(ceiling->poly);
    }
}

void collide_floor(Strat* s, u32 levelModels, MapRecord* map)
{
    CollisionRecord* c = strat_collision(s);
    if (!c)
        return;
    FloorSearch m, t;
    collide_floor_map(s, levelModels, map, &m);
    if (s->runFlags & RUN_SKIP_STRAT_FLOORS)
        search_init(&t, false);
    else
        collide_floor_strats(s, collide_solids(), &t);
    bool solidGround = s->runFlags & RUN_SOLID_GROUND;
    if (s->runFlags & RUN_CEILING_SEARCH)
        resolve_ceiling(s, c, m, t, solidGround);

    bool isStrat;
    if (m.floor.found || t.floor.found) {
        isStrat = t.floor.found && (!m.floor.found || t.floor.height >= m.floor.height);
        write_floor(c, isStrat ? t.floor : m.floor, isStrat);
    } else if (const FloorCandidate* above = lower_of(m.above, t.above, &isStrat); above && !solidGround) {
        // Sunk into the ground: that ground is the floor.
        write_floor(c, *above, isStrat);
    } else if (!(s->stateFlags & STATE_STEADY) && !(c->contactFlags & COLL_MAP_WALL)) {
        if (solidGround) {
            // Off every floor: back to where it stood, as against a wall.
            i32* pos = s->pose.pos;
            const i32* prev = s->prevPose.pos;
            c->wallAngle = static_cast<u16>(collide_angle(sub32(prev[0], pos[0]), sub32(prev[2], pos[2])));
            pos[0] = prev[0];
            pos[2] = prev[2];
            c->contactFlags = static_cast<u16>((c->contactFlags & ~COLL_STRAT_FLOOR) | COLL_MAP_FLOOR | COLL_MAP_WALL);
        } else {
            clear_floor(c);
        }
    }
    if (c->floorType == COLL_TYPE_NEVER_FLOOR)
        clear_floor(c);
    search_floor(m, solidGround, &c->mapFloorHeight, &c->mapFloorType);
    search_floor(t, solidGround, &c->stratFloorHeight, &c->stratFloorType);
}
