#pragma once
// Collision of strats: floors, ceilings and walls against the map's pieces
// (through the grid cell under the strat) and against solid platform strats,
// the player's spheres against every other strat, and the ground slope.
// Results go into the strat's CollisionRecord (world/collide_record.h).
#include "platform/plat_types.h"
#include "world/map.h"

struct Strat;
struct CollisionRecord;

// One candidate of a floor or ceiling search. `owner` is the map piece
// index (map search) or the strat pool index (strat search).
struct FloorCandidate {
    i32 height;
    i32 D;  // how far the probe lies above the plane
    u32 owner;
    u32 poly;
    u8 type;
    bool found;
};

// The result block of one floor search: the floor within reach, the floor
// more than 128 above the probe, and the ceiling.
struct FloorSearch {
    FloorCandidate floor;
    FloorCandidate above;
    FloorCandidate ceiling;
};

// The summed push-out of the wall contacts of one search, and the last
// contact.
struct WallSums {
    i32 pushX;
    i32 pushZ;
    i32 count;
    i32 total;
    u32 owner;
    u32 poly;
    u8 type;
};

// Floor and ceiling search; writes the floor part of the record.
void collide_floor(Strat* s, u32 levelModels = gMapModels, MapRecord* map = gMap);
void collide_floor_map(Strat* s, u32 levelModels, MapRecord* map, FloorSearch* out);
void collide_floor_strats(Strat* s, u32 levelModels, MapRecord* map, FloorSearch* out);

// Wall push-out: moves the strat and writes the wall fields.
void collide_walls(Strat* s, u32 levelModels = gMapModels, MapRecord* map = gMap);
void collide_walls_map(Strat* s, u32 levelModels, MapRecord* map, WallSums* sums);
void collide_walls_cell(u32 cellX, u32 cellZ, Strat* s, u32 levelModels, MapRecord* map, WallSums* sums);
void collide_walls_strats(Strat* s, u32 levelModels, MapRecord* map, WallSums* sums);

// Sphere i of a strat in world space: {x, y, z, radius}. Sphere 0 is the
// centre sphere; 1..sphereCount ride on bones of the current frame.
void collide_sphere_world(i32 out[4], const Strat* s, u32 i);
// The player against every other strat: hit events, depth and direction.
void collide_player_strats();

// The normal bytes of the floor polygon a collision record names (a map
// piece's or a platform strat's) and the 12-bit yaw of its frame: the
// piece's yaw word, or the platform strat's own yaw; false when it names
// none.
bool collide_floor_normal(const CollisionRecord* c, i8 normal[3], i32* yaw);

// The slope of the ground polygon under a strat, relative to its facing.
struct GroundSlope {
    const Strat* strat;
    i32 along;
    i32 across;
    i32 downhill;  // 12-bit angle
    i32 normalX;
    i32 normalZ;
    i32 steepness;
};
extern GroundSlope gGroundSlope;
void collide_ground_slope(Strat* s);
// The slope is computed at most once a tick per strat; the update clears
// the cache. Word k: 0 along, 1 across, 2 downhill angle, 3 normal x,
// 4 normal z, 5 steepness; 6-8 hold nothing and read 0.
void collide_clear_slope_cache();
i32 collide_slope_word(Strat* s, i32 k);
