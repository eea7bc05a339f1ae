#pragma once
// The collision record of a strat that collides: what the last floor,
// ceiling and wall searches found. Lives in the block heap.
#include "platform/plat_types.h"

struct CollisionRecord {
    i32 floorHeight;  // -65536 when there is none
    u16 floorType;    // 65535 when none
    u16 contactFlags;  // 1 map floor, 2 strat floor, 4 map wall, 8 strat wall, 16 ceiling
    u16 floorStrat;   // pool index of the strat carrying the floor
    u16 floorStratPoly;
    u16 floorPiece;
    u16 floorPiecePoly;
    u16 ceilingRef;
    u16 ceilingPoly;
    i32 spawnWord;
    i32 height;
    i32 mapFloorHeight;
    i32 stratFloorHeight;
    u16 mapFloorType;
    u16 stratFloorType;
    i32 ceilingHeight;
    // The wall part.
    u16 wallAngle;
    u16 wallSpare;
    u16 ceilingType;
    i16 probeOffsetX;
    i16 probeOffsetY;
    i16 probeOffsetZ;
    i16 wallRadius;
    u16 wallType;
    u16 wallOwner;
    u16 wallPoly;
};
static_assert(sizeof(CollisionRecord) == 64);

constexpr u16 COLL_MAP_FLOOR = 0x01;
constexpr u16 COLL_STRAT_FLOOR = 0x02;
constexpr u16 COLL_MAP_WALL = 0x04;
constexpr u16 COLL_STRAT_WALL = 0x08;
constexpr u16 COLL_CEILING = 0x10;
// Types, angles and indices that name nothing.
constexpr u16 COLL_NONE = 65535;
