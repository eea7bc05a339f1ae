#pragma once
// The ordering table: primitives that must be drawn after the opaque world
// (translucent faces, effects, the 2D overlay) are queued per frame in three
// layers of 2048 depth buckets and drawn back to front by one flush.
#include "render/prim_flags.h"

struct TlVertex;

constexpr u32 kOtableLayers = 3;
constexpr u32 kOtableBuckets = 2048;

// One queued primitive, 32 bytes in the frame pool. The links are addresses
// (core/addr_space.h), so the node keeps its size on a 64-bit build.
struct OrderingTableNode {
    u32 next;          // next node of the bucket, 0 for none
    u32 vertices;      // TlVertex array
    i32 vertex_count;  // 0 or less: skipped
    u32 indices;       // u16 array, 0 for a plain primitive
    u32 index_count;
    i32 page;          // texture bank page, -1 untextured
    i32 palette;       // bank palette to attach before drawing, -1 none
    PrimFlags flags;
};
static_assert(sizeof(OrderingTableNode) == 32);

struct OrderingTable {
    u32 mode;  // bits 0 and 1 as set by otable_set_mode
    float near_depth;
    float far_depth;
    float scale;  // 2048 / (far - near), 0 for an empty range
    u32 heads[kOtableLayers * kOtableBuckets];  // node addresses
};
extern OrderingTable gOrderingTable;

void otable_setup(u32 bit0, u32 bit1, float near_depth, float far_depth);
void otable_set_mode(u32 a, u32 b);
void otable_set_depth(float near_depth, float far_depth);
void otable_clear();
// Draws every queued node (layer 2 to 0, bucket 2047 to 0, most recent first)
// and empties the table.
void otable_flush();

// The bucket of a depth: nearer than near gives 0, at or beyond far (and
// anything not a number above near) 2047; NaN gives 0.
u32 otable_bucket(float depth);
// Pushes a node at the front of its bucket's list; layer and bucket are
// clamped into the table.
void otable_push(OrderingTableNode* node, u32 layer, u32 bucket);
// A node with room for `vertex_count` vertices from the frame pool,
// untextured, no flags; null when the pool is exhausted (the primitive is
// then dropped).
OrderingTableNode* otable_alloc_node(i32 vertex_count);
// Room for `vertex_count` vertices of a primitive drawn at once, from the
// frame pool; null when the pool cannot give it.
TlVertex* otable_alloc_vertices(i32 vertex_count);
