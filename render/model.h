#pragma once
// Model records: the strat models of the strat block and the level models of
// the map. Both are stored in the wad exactly as they are used, a table of
// records followed by each record's arrays, and are fixed up in place: the
// array slots receive the 32-bit addresses of the arrays that follow. Nothing
// in a block is aligned (an odd bone-group count leaves the vertices on a
// 2-byte boundary), so the records are read through model_load_* copies and
// the offsets below, never through a cast pointer.
#include "platform/plat_types.h"

#include <cstddef>

struct ModelVertex {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(ModelVertex) == 24);

// Always a triangle. The texture stays an index into the level's texture
// bank and is resolved when drawn, so the chunk order does not matter.
struct ModelPolygon {
    u16 flags;
    u16 a, b, c;
    u16 texture;
    u16 unused;
    float nx, ny, nz;
    float d;
};
static_assert(sizeof(ModelPolygon) == 28);

// Polygon flags with a meaning.
constexpr u16 POLY_TRANSLUCENT = 0x0001;  // level models: layer 1
constexpr u16 POLY_BUCKET0 = 0x0002;      // level models: layer 1, bucket 0
constexpr u16 POLY_BATCH_START = 0x0008;
constexpr u16 POLY_CORNERS3 = 0x0010;
constexpr u16 POLY_MIRROR_U = 0x0020;
constexpr u16 POLY_FACING = 0x0100;
constexpr u16 POLY_DOUBLE_SIDED = 0x0400;
constexpr u16 POLY_CORNERS2 = 0x0800;
constexpr u16 POLY_UNLIT = 0x4000;

struct LevelModel {
    u32 words[3];  // not read by the renderer
    float box[8][3];
    u16 vertex_count;
    u16 polygon_count;
    u32 vertices;  // address of ModelVertex[vertex_count], 0 when none
    u32 polygons;  // address of ModelPolygon[polygon_count], 0 when none
    u16 collision_counts[3];
    u16 unused;
    u32 collisions;  // address of CollisionPoly[sum of the counts], 0 when none
};
static_assert(sizeof(LevelModel) == 132);
static_assert(offsetof(LevelModel, vertex_count) == 108);
static_assert(offsetof(LevelModel, collisions) == 128);

struct StratModel {
    LevelModel base;
    u16 unskinned_count;  // leading vertices in no bone group
    u16 group_count;
    u32 group_counts;  // address of u16[group_count], 0 when none
};
static_assert(sizeof(StratModel) == 140);
static_assert(offsetof(StratModel, group_counts) == 136);

constexpr u32 kLevelModelSize = sizeof(LevelModel);
constexpr u32 kStratModelSize = sizeof(StratModel);
constexpr u32 kCollisionPolySize = 32;

// 1 + the highest texture index of every polygon fixed up since the last
// model_reset_texture_use; the loader checks it against the texture bank
// once the whole wad is read.
extern u32 gModelTexturesUsed;
void model_reset_texture_use();

// Bytes from the cursor to the block's end; none when the cursor is past it.
u64 model_block_left(const u8* cursor, const u8* end);
// Takes `bytes` of the block for one array: `addr` gets its address (0 for
// an empty array) and the cursor moves past it. False when the array leaves
// the block or the address space.
bool model_block_take(u8** cursor, const u8* end, u64 bytes, u32* addr);

// Fix up `count` records at *cursor: the record table first, then each
// record's arrays in order. The cursor advances past everything taken; `end`
// is the end of the block. False (and the block left half fixed) when an
// array leaves the block, lies outside the address space, or a polygon names
// a vertex past the model's count; also, for strat models, when the bone
// groups hold more vertices than the model. `first` gets the address of the
// first record, 0 when `count` is 0.
bool model_relocate_strat_models(u8** cursor, const u8* end, u32 count, u32* first);
bool model_relocate_level_models(u8** cursor, const u8* end, u32 count, u32* first);

// Copies of the records at an address, field by field; false when the
// address does not hold a whole record.
bool model_load_level(u32 addr, LevelModel* out);
bool model_load_strat(u32 addr, StratModel* out);
// The model's vertex and polygon arrays where they lie in the address
// space; false when either does not lie there whole.
bool model_arrays(const LevelModel& m, const u8** vertices, u8** polygons);
// model_load_level and model_arrays in one: false when either fails.
bool model_load_level_arrays(u32 addr, LevelModel* out, const u8** vertices, u8** polygons);
