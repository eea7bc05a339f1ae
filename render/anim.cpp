/*
 * Fixes up animation sets inside a loaded block and reads them back by address. Relocation walks
 * the block with model_block_take in file order, writing each array's address into its record
 * field or frame table. The readers load a record with anim_load, then resolve frame tables to
 * decode vertex frames into a model's vertex array or find a frame's bone matrices.
 */
#include "render/anim.h"

#include "core/addr_space.h"
#include "core/le_bytes.h"
#include "core/sat_convert.h"
#include "render/model.h"

// E.g. 5 vertices: frame 0 takes 40 bytes, later frames (10 + 3) & ~3 = 12.
u64 anim_vertex_frame_size(u32 frame, u32 vertex_count)
{
    if (frame == 0)
        return static_cast<u64>(vertex_count) * 8;
    return (static_cast<u64>(vertex_count) * 2 + 3) & ~static_cast<u64>(3);
}

// The takes must run in file order: event array, root steps, vertex frame table, matrix frame
// table, then each frame's vertex data followed by its matrices.
static bool relocate_set(u8** cursor, const u8* end, u8* rec)
{
    u32 events = le_u32(rec + 0);
    u32 frames = le_u32(rec + 8);
    // The stored field is 0 when root motion is present; the field is overwritten with its address
    // below.
    bool has_root = le_u32(rec + 12) == 0;
    u32 verts = le_u32(rec + 16);
    u32 matrices = le_u32(rec + 24);
    u32 addr;

    if (!model_block_take(cursor, end, static_cast<u64>(events) * 4, &addr))
        return false;
    le_put_u32(rec + 4, addr);
    // Reset so a skipped array leaves 0 in its field rather than the previous address.
    addr = 0;
    if (has_root && !model_block_take(cursor, end, static_cast<u64>(frames) * 8, &addr))
        return false;
    le_put_u32(rec + 12, addr);
    // The table's position is kept before it is taken so its entries can be filled as the frames
    // are taken.
    u8* vertex_table = *cursor;
    addr = 0;
    if (verts && !model_block_take(cursor, end, static_cast<u64>(frames) * 4, &addr))
        return false;
    le_put_u32(rec + 20, addr);
    u8* matrix_table = *cursor;
    if (!model_block_take(cursor, end, static_cast<u64>(frames) * 4, &addr))
        return false;
    le_put_u32(rec + 28, addr);

    u64 matrix_bytes = static_cast<u64>(matrices) * kAnimMatrixSize;
    for (u32 f = 0; f < frames; ++f) {
        if (verts) {
            if (!model_block_take(cursor, end, anim_vertex_frame_size(f, verts), &addr))
                return false;
            le_put_u32(vertex_table + 4 * static_cast<u64>(f), addr);
        }
        if (!model_block_take(cursor, end, matrix_bytes, &addr))
            return false;
        le_put_u32(matrix_table + 4 * static_cast<u64>(f), addr);
    }
    return true;
}

bool anim_relocate(u8** cursor, const u8* end, u32 count, u32* first)
{
    // All records come first, one kAnimSetSize apart, and each set's arrays follow them in record
    // order.
    u8* records = *cursor;
    if (!model_block_take(cursor, end, static_cast<u64>(count) * kAnimSetSize, first))
        return false;
    for (u32 i = 0; i < count; ++i) {
        if (!relocate_set(cursor, end, records + static_cast<u64>(i) * kAnimSetSize))
            return false;
    }
    return true;
}

bool anim_load(u32 addr, AnimSet* out)
{
    const u8* p = static_cast<const u8*>(addr_bytes(addr, kAnimSetSize));
    if (!p)
        return false;
    out->event_count = le_u32(p + 0);
    out->events = le_u32(p + 4);
    out->frame_count = le_u32(p + 8);
    out->root_motion = le_u32(p + 12);
    out->vertex_count = le_u32(p + 16);
    out->vertex_frames = le_u32(p + 20);
    out->matrix_count = le_u32(p + 24);
    out->matrix_frames = le_u32(p + 28);
    return true;
}

// Address stored in entry `frame` of a frame table.
static u32 table_entry(u32 table, u32 frame)
{
    // Bytes: the arrays of a model block are packed with no alignment.
    const u8* p = static_cast<const u8*>(addr_bytes(table + 4ull * frame, 4));
    return p ? le_u32(p) : 0;
}

static u8* bytes_at(u32 addr, u64 size)
{
    return static_cast<u8*>(addr_bytes(addr, size));
}

// A signed 4-bit field scaled by 2^shift; e.g. w 0x2F03 has shift 2, giving 12 at bit 0 and -4 at
// bit 8 (15 becomes -1).
static float nibble(u32 w, u32 at, u32 shift)
{
    i32 n = static_cast<i32>((w >> at) & 15);
    if (n >= 8)
        n -= 16;
    return static_cast<float>(n * (1 << shift));
}

bool anim_decode_frame(u32 model, u32 set, u32 frame)
{
    LevelModel m;
    AnimSet s;
    if (!model_load_level(model, &m) || !anim_load(set, &s))
        return false;
    if (frame >= s.frame_count || s.vertex_count == 0 || s.vertex_frames == 0)
        return false;
    // The set's vertex count is meant to equal the model's; the smaller one
    // keeps the writes inside the model's array.
    u32 n = s.vertex_count < m.vertex_count ? s.vertex_count : m.vertex_count;
    // The frame's whole stored size is resolved, using the set's count, even when fewer vertices
    // are written.
    const u8* src = bytes_at(table_entry(s.vertex_frames, frame), anim_vertex_frame_size(frame, s.vertex_count));
    u8* dst = bytes_at(m.vertices, static_cast<u64>(n) * sizeof(ModelVertex));
    // With n of 0 nothing is written, so the vertex array need not resolve.
    if (!src || (n && !dst))
        return false;
    constexpr float kScale = 1.0f / 4096.0f;
    for (u32 i = 0; i < n; ++i) {
        u8* v = dst + i * sizeof(ModelVertex);
        // Frame 0 stores positions in units of 1/4096 as 16-bit values, written as floats over the
        // first three fields of each ModelVertex.
        if (frame == 0) {
            const u8* a = src + 8 * i;
            le_put_f32(v + 0, le_i16(a + 0) * kScale);
            le_put_f32(v + 4, le_i16(a + 2) * kScale);
            le_put_f32(v + 8, le_i16(a + 4) * kScale);
        } else {
            // Later frames add to the positions already in the array, so the result is frame
            // `frame` only when the array held frame `frame` - 1.
            u32 w = le_u16(src + 2 * i);
            u32 shift = (w >> 12) & 15;
            le_put_f32(v + 0, le_f32(v + 0) + nibble(w, 0, shift) * kScale);
            le_put_f32(v + 4, le_f32(v + 4) + nibble(w, 4, shift) * kScale);
            le_put_f32(v + 8, le_f32(v + 8) + nibble(w, 8, shift) * kScale);
        }
    }
    return true;
}

u32 anim_frame_matrices(u32 set, u32 frame, u32 group_count)
{
    AnimSet s;
    if (!anim_load(set, &s) || frame >= s.frame_count || s.matrix_count == 0 || s.matrix_count < group_count)
        return 0;
    u32 at = table_entry(s.matrix_frames, frame);
    // The whole frame of matrices must resolve, not just its first bytes.
    return bytes_at(at, static_cast<u64>(s.matrix_count) * kAnimMatrixSize) ? at : 0;
}

bool anim_bone_offset(u32 set, u32 frame, u32 bone, i32 out[3])
{
    AnimSet s;
    if (!anim_load(set, &s) || bone >= s.matrix_count)
        return false;
    u32 matrices = anim_frame_matrices(set, frame, s.matrix_count);
    const u8* m = matrices ? bytes_at(matrices + kAnimMatrixSize * bone, kAnimMatrixSize) : nullptr;
    if (!m)
        return false;
    // Bytes 48 to 56 are the first three floats of the matrix's fourth row; each is scaled to
    // 20.12 and saturated into an i32.
    out[0] = sat_i32(le_f32(m + 48) * 4096.0);
    out[1] = sat_i32(le_f32(m + 52) * 4096.0);
    out[2] = sat_i32(le_f32(m + 56) * -4096.0);
    return true;
}
