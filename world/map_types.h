#pragma once
// The loaded level records that strats read: the map with its placements,
// waypoints and regions, the strat block with its code, strat models and
// animation sets, and the default animation sets. The level loader builds
// them; strats and the script machine only read them.
//
// Stand-in: these are the few fields the strat code needs, in the stored
// order. The level loader's own headers replace this file when they land.
#include "platform/plat_types.h"

// A path point: twelve words. next and prev are addresses of waypoints.
struct Waypoint {
    u32 next;
    u32 prev;
    u32 angle[3];  // 12-bit angles stored as words
    u32 spare1;
    i32 pos[3];
    u32 spare2;
    u32 wpWordA;
    u32 wpWordB;
};
static_assert(sizeof(Waypoint) == 48);

// A strat placement of the map.
struct MapStrat {
    u32 angle[3];  // 12-bit angles stored as words
    u32 spare1;
    i32 pos[3];
    u32 nextWord;  // the pose's last word
    u32 script;    // code address
    u32 argCount;
    u32 args;      // address of the argument words, or 0
    u32 localsCount;
    u32 triggerCount;
    u32 creationFlags;
    u32 extraLength;
    u32 firstWaypoint;
    u32 lastWaypoint;
    u16 flags;  // bit 1: not spawned at level start
    u16 spare2;
};
static_assert(sizeof(MapStrat) == 72);

struct MapRegion {
    u32 tileX, tileY, tileZ;
    i32 pos[3];
    u32 spare1;
    u32 flagYaw;
    u32 flags;
    u32 spare2;
    u32 skyModel;
    u32 skyYaw, skyHeight;
    u32 lightMode;
    i16 stepDistance;
    u16 pad;
    u32 fogStartLow, drawRangeLow, fogStartHigh, drawRangeHigh;
    u8 ambient[4];
    u8 clearColour[4];
    u16 spare3;
    u16 soundEnvironment;
    u32 musicTrack;
};

// The head of the map record: counts and the addresses of its arrays.
struct MapRecord {
    u32 pieceCount;
    u32 placementCount;
    u32 stratLimit;
    u32 shortField;  // a u16 in a word
    u32 cellCount, gridWidth, gridDepth;
    u32 regionCount;
    u32 groupCount;
    u32 regions;  // MapRegion[regionCount]
    u32 waypointCount;
    u32 waypoints;  // Waypoint[waypointCount]
    u32 argWords;
    u32 spare1;
    u32 placements;  // MapStrat[placementCount]
};

// Fields of the 140-byte strat model record; models lie unaligned in the
// strat block, so they are read by copy.
struct StratModel {
    u8 head[12];
    float bounds[24];
    u16 vertexCount;
    u16 polygonCount;
    u32 vertices;
    u32 polygons;  // first record: u16 flags first
    u16 collisionCounts[3];
    u16 pad;
    u32 collisionPolys;
    u16 unskinnedCount;
    u16 groupCount;
    u32 groupCounts;
};
static_assert(sizeof(StratModel) == 140);

// An animation set (32 bytes, after fix-up); read by copy as well.
struct AnimSet {
    u32 eventCount;
    u32 events;  // {u16 frame, u16 bits}[eventCount]
    u32 frameCount;
    u32 rootMotion;  // {i16 dx, dy, dz, dyaw}[frameCount] or 0
    u32 vertexCount;
    u32 vertexFrames;
    u32 matrixCount;  // bone matrices per frame
    u32 matrices;     // address of frameCount addresses of matrixCount x 16 floats
};
static_assert(sizeof(AnimSet) == 32);

extern MapRecord* gMap;
// The strat block: code, strat models and animation sets.
extern u32 gStratCode;
extern u32 gStratCodeSize;
// The default animation sets (addresses of AnimSet records).
extern u32* gDefaultAnims;
extern u32 gDefaultAnimCount;

// True for the address of a relocated strat model of the level, or of an
// animation set of the level or of the default animations.
bool model_is_strat_model(u32 addr);
bool anim_is_set(u32 addr);
extern u32 gWorldFlags;

// The map's waypoint at `addr`, null unless `addr` is a record of the
// map's waypoint array.
Waypoint* map_waypoint_at(u32 addr);
// The map region under a strat, or null.
MapRegion* map_find_region_under(const struct Strat* s);
