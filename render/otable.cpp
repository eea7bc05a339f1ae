#include "render/otable.h"

#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "raster/tl_vertex.h"
#include "render/prim.h"

#include <cstdint>
#include <cstring>

OrderingTable gOrderingTable;

void otable_setup(u32 bit0, u32 bit1, float near_depth, float far_depth)
{
    otable_set_mode(bit0, bit1);
    otable_set_depth(near_depth, far_depth);
    otable_clear();
}

void otable_set_mode(u32 a, u32 b)
{
    gOrderingTable.mode = (a != 0 ? 1u : 0u) | (b != 0 ? 2u : 0u);
}

void otable_set_depth(float near_depth, float far_depth)
{
    gOrderingTable.near_depth = near_depth;
    gOrderingTable.far_depth = far_depth;
    // Region data can give an empty range; everything then shares bucket 0.
    float range = far_depth - near_depth;
    gOrderingTable.scale = range != 0.0f ? 2048.0f / range : 0.0f;
}

void otable_clear()
{
    std::memset(gOrderingTable.heads, 0, sizeof gOrderingTable.heads);
}

u32 otable_bucket(float depth)
{
    // Clamped as a float: converting a huge, infinite or NaN product is
    // undefined, and beyond the far plane must stay the farthest bucket.
    float b = (depth - gOrderingTable.near_depth) * gOrderingTable.scale;
    if (!(b > 0.0f))
        return 0;
    if (b >= static_cast<float>(kOtableBuckets - 1))
        return kOtableBuckets - 1;
    return static_cast<u32>(b);
}

void otable_push(OrderingTableNode* node, u32 layer, u32 bucket)
{
    if (layer >= kOtableLayers)
        layer = kOtableLayers - 1;
    if (bucket >= kOtableBuckets)
        bucket = kOtableBuckets - 1;
    u32& head = gOrderingTable.heads[layer * kOtableBuckets + bucket];
    node->next = head;
    head = addr_of(node);
}

// `bytes` of the frame pool on a 4-byte boundary: other users of the pool
// may leave the cursor unaligned.
static void* frame_alloc_aligned(u32 bytes)
{
    if (u32 pad = static_cast<u32>(-reinterpret_cast<uintptr_t>(gFrameArena.cursor)) & 3u)
        mem_frame_alloc(pad);
    return mem_frame_alloc(bytes);
}

// A vertex count in range: no primitive is larger than the vertex array.
static bool vertex_count_fits(i32 vertex_count, u32* n)
{
    *n = vertex_count > 0 ? static_cast<u32>(vertex_count) : 0u;
    return *n <= kVertexBufferSize;
}

OrderingTableNode* otable_alloc_node(i32 vertex_count)
{
    u32 n;
    if (!vertex_count_fits(vertex_count, &n))
        return nullptr;
    auto* node = static_cast<OrderingTableNode*>(frame_alloc_aligned(sizeof(OrderingTableNode) + n * sizeof(TlVertex)));
    if (!node)
        return nullptr;
    *node = OrderingTableNode{0, n ? addr_of(node + 1) : 0u, vertex_count, 0, 0, -1, -1, 0};
    return node;
}

TlVertex* otable_alloc_vertices(i32 vertex_count)
{
    u32 n;
    if (!vertex_count_fits(vertex_count, &n))
        return nullptr;
    return static_cast<TlVertex*>(frame_alloc_aligned(n * sizeof(TlVertex)));
}

void otable_flush()
{
    for (u32 layer = kOtableLayers; layer-- > 0;) {
        for (u32 bucket = kOtableBuckets; bucket-- > 0;) {
            u32& head = gOrderingTable.heads[layer * kOtableBuckets + bucket];
            for (u32 a = head; a;) {
                const OrderingTableNode* node = addr_ptr<OrderingTableNode>(a);
                if (!node)
                    break;
                prim_draw_node(*node);
                a = node->next;
            }
            head = 0;
        }
    }
}
