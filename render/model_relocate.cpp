/*
 * Lays model records and their arrays out of a loaded block. A cursor walks forward, and each
 * array's address is written into its slot in the record. Records come first, then each record's
 * arrays in turn: group counts for strat models, then vertices, polygons and collision polygons.
 * Polygon corners must name vertices of the model, and the grouped vertices must fit its vertex
 * count. The loaders decode a record's little-endian fields and resolve its arrays for drawing.
 */
#include "render/model.h"

#include "core/addr_space.h"
#include "core/le_bytes.h"

// One more than the highest polygon texture index seen since the last reset, across every
// relocation call.
u32 gModelTexturesUsed;

void model_reset_texture_use()
{
    gModelTexturesUsed = 0;
}

u64 model_block_left(const u8* cursor, const u8* end)
{
    return end > cursor ? static_cast<u64>(end - cursor) : 0;
}

// Fails with *addr 0 and the cursor unmoved when too few bytes remain or the position has no
// address. Zero bytes succeed with address 0.
bool model_block_take(u8** cursor, const u8* end, u64 bytes, u32* addr)
{
    *addr = 0;
    if (bytes > model_block_left(*cursor, end))
        return false;
    if (bytes) {
        *addr = addr_of(*cursor);
        if (!*addr)
            return false;
    }
    *cursor += bytes;
    return true;
}

// One array whose address goes into the record's slot at `slot`.
static bool take_array(u8** cursor, const u8* end, u64 bytes, u8* slot)
{
    u32 addr;
    if (!model_block_take(cursor, end, bytes, &addr))
        return false;
    le_put_u32(slot, addr);
    return true;
}

// Corner indices sit at bytes 2, 4 and 6 and the texture at 8. A model with no vertices fails on
// its first polygon. Texture use counted before a failing polygon stays counted.
static bool check_polygons(const u8* polys, u32 count, u32 vertex_count)
{
    for (u32 i = 0; i < count; ++i) {
        const u8* p = polys + static_cast<u64>(i) * sizeof(ModelPolygon);
        if (le_u16(p + 2) >= vertex_count || le_u16(p + 4) >= vertex_count || le_u16(p + 6) >= vertex_count)
            return false;
        u32 texture = le_u16(p + 8);
        if (texture + 1 > gModelTexturesUsed)
            gModelTexturesUsed = texture + 1;
    }
    return true;
}

// The arrays common to both kinds, in their stored order.
static bool take_model_arrays(u8** cursor, const u8* end, u8* rec)
{
    u32 v = le_u16(rec + offsetof(LevelModel, vertex_count));
    u32 p = le_u16(rec + offsetof(LevelModel, polygon_count));
    // The three collision counts at bytes 120 to 125, summed. For example, 2 + 0 + 5 takes 7
    // collision polygons.
    u64 c = static_cast<u64>(le_u16(rec + 120)) + le_u16(rec + 122) + le_u16(rec + 124);
    const u8* polys = nullptr;
    if (!take_array(cursor, end, static_cast<u64>(v) * sizeof(ModelVertex), rec + offsetof(LevelModel, vertices)))
        return false;
    // Captured before the take so the check below reads bytes already known to lie in the block.
    polys = *cursor;
    if (!take_array(cursor, end, static_cast<u64>(p) * sizeof(ModelPolygon), rec + offsetof(LevelModel, polygons)))
        return false;
    if (!check_polygons(polys, p, v))
        return false;
    return take_array(cursor, end, c * kCollisionPolySize, rec + offsetof(LevelModel, collisions));
}

static bool take_group_counts(u8** cursor, const u8* end, u8* rec)
{
    u32 g = le_u16(rec + offsetof(StratModel, group_count));
    const u8* counts = *cursor;
    if (!take_array(cursor, end, static_cast<u64>(g) * 2, rec + offsetof(StratModel, group_counts)))
        return false;
    // The drawer walks the groups' vertices one group after another.
    u64 grouped = le_u16(rec + offsetof(StratModel, unskinned_count));
    for (u32 i = 0; i < g; ++i)
        grouped += le_u16(counts + 2 * i);
    return grouped <= le_u16(rec + offsetof(LevelModel, vertex_count));
}

static bool relocate(u8** cursor, const u8* end, u32 count, u32 record_size, bool strat, u32* first)
{
    u8* records = *cursor;
    // *first receives the address of the first record, or 0 when count is 0.
    if (!model_block_take(cursor, end, static_cast<u64>(count) * record_size, first))
        return false;
    for (u32 i = 0; i < count; ++i) {
        u8* rec = records + static_cast<u64>(i) * record_size;
        if (strat && !take_group_counts(cursor, end, rec))
            return false;
        if (!take_model_arrays(cursor, end, rec))
            return false;
    }
    return true;
}

bool model_relocate_strat_models(u8** cursor, const u8* end, u32 count, u32* first)
{
    return relocate(cursor, end, count, kStratModelSize, true, first);
}

bool model_relocate_level_models(u8** cursor, const u8* end, u32 count, u32* first)
{
    return relocate(cursor, end, count, kLevelModelSize, false, first);
}

// Byte layout: three words, eight box corners of three floats from 12, counts at 108 and 110,
// array addresses at 112 and 116, and collision counts from 120. Bytes 126 and 128 follow.
static void load_level_fields(const u8* p, LevelModel* out)
{
    for (int i = 0; i < 3; ++i)
        out->words[i] = le_u32(p + 4 * i);
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 3; ++k)
            out->box[c][k] = le_f32(p + 12 + 12 * c + 4 * k);
    out->vertex_count = le_u16(p + 108);
    out->polygon_count = le_u16(p + 110);
    out->vertices = le_u32(p + 112);
    out->polygons = le_u32(p + 116);
    for (int i = 0; i < 3; ++i)
        out->collision_counts[i] = le_u16(p + 120 + 2 * i);
    out->unused = le_u16(p + 126);
    out->collisions = le_u32(p + 128);
}

bool model_load_level(u32 addr, LevelModel* out)
{
    const u8* p = static_cast<const u8*>(addr_bytes(addr, kLevelModelSize));
    if (!p)
        return false;
    load_level_fields(p, out);
    return true;
}

bool model_arrays(const LevelModel& m, const u8** vertices, u8** polygons)
{
    *vertices = static_cast<const u8*>(addr_bytes(m.vertices, static_cast<u64>(m.vertex_count) * sizeof(ModelVertex)));
    *polygons = static_cast<u8*>(addr_bytes(m.polygons, static_cast<u64>(m.polygon_count) * sizeof(ModelPolygon)));
    return *vertices && *polygons;
}

bool model_load_level_arrays(u32 addr, LevelModel* out, const u8** vertices, u8** polygons)
{
    return model_load_level(addr, out) && model_arrays(*out, vertices, polygons);
}

// Shares the level fields, followed by the group fields at 132 to 139.
bool model_load_strat(u32 addr, StratModel* out)
{
    const u8* p = static_cast<const u8*>(addr_bytes(addr, kStratModelSize));
    if (!p)
        return false;
    load_level_fields(p, &out->base);
    out->unskinned_count = le_u16(p + 132);
    out->group_count = le_u16(p + 134);
    out->group_counts = le_u32(p + 136);
    return true;
}
