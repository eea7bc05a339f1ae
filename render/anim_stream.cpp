/*
 * Draws the streamed object held in gAnimStream and tears its track down. anim_stream_draw builds
 * one scale-rotate-translate matrix from the object's pose and scale. For each part it loads the
 * strat model, writes the part's packed positions over the model's first vertices, carries the
 * part offset through that matrix, and draws the part with converted bone matrices when the track
 * has enough of them. anim_stream_stop clears the object, which makes the draw return early, and
 * closes a track that has an open file.
 */
#include "render/anim_stream.h"

#include "core/addr_space.h"
#include "core/mat4.h"
#include "render/camera.h"
#include "render/model_draw.h"
#include "world/world_services.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Starts inactive with no object, file, buffers or data, and with state -1, closed.
AnimStreamSlot gAnimStream{false, nullptr, 0, 0, nullptr, {nullptr, nullptr}, nullptr, -1};

namespace {

// Angle words carry 2^24 to a turn, so one unit is 2 pi / 16777216 radians; 4194304 is a quarter
// turn, pi / 2.
constexpr double kTurnToRadians = 6.283185307179586 / 16777216.0;

// A signed 10-bit field of a packed vertex, in model units.
float unpack(u32 word, u32 shift)
{
    // Moves the field's top bit to bit 31, then the arithmetic shift right by 22 sign-extends its
    // 10 bits: a field of 0x3FF gives -1, so -1/1024; the range runs from -0.5 up to 511/1024.
    i32 v = static_cast<i32>(word << (22 - shift)) >> 22;
    return v / 1024.0f;
}

// Writes the part's packed positions over the first vertices of its model.
void unpack_part(const StratModel& m, const AnimStreamPart& part)
{
    // The smaller count, so the writes never run past the model's vertices; a part with no packed
    // vertices writes nothing.
    u32 n = part.vertex_count < m.base.vertex_count ? part.vertex_count : m.base.vertex_count;
    auto* packed = static_cast<const u8*>(addr_bytes(part.vertices, static_cast<u64>(n) * 4));
    auto* out = static_cast<u8*>(addr_bytes(m.base.vertices, static_cast<u64>(n) * sizeof(ModelVertex)));
    // An address that does not resolve leaves the model's loaded positions in place.
    if (!packed || !out)
        return;
    for (u32 i = 0; i < n; ++i) {
        u32 w;
        std::memcpy(&w, packed + 4 * i, 4);
        // x comes from bits 0..9, y from 10..19, z from 20..29 and negated; bits 30 and 31 are not
        // read.
        float p[3] = {unpack(w, 0), unpack(w, 10), -unpack(w, 20)};
        // Only the first three floats of each ModelVertex are replaced; the rest of the record
        // keeps what model_load_strat put there.
        std::memcpy(out + i * sizeof(ModelVertex), p, sizeof p);
    }
}

// Part matrices (12 x i16, 4.12) as the drawer's bone matrices; false when
// there are fewer than the model has bone groups.
bool convert_matrices(const StratModel& m, const AnimStreamPart& part, std::vector<float>* out)
{
    // No matrices, or too few for the model's bone groups, makes the caller draw the part without
    // any.
    if (!part.matrix_count || part.matrix_count < m.group_count)
        return false;
    auto* in = static_cast<const u8*>(addr_bytes(part.matrices, static_cast<u64>(part.matrix_count) * 24));
    if (!in)
        return false;
    out->assign(static_cast<size_t>(part.matrix_count) * 16, 0.0f);
    for (u32 i = 0; i < part.matrix_count; ++i) {
        i16 a[12];
        std::memcpy(a, in + 24 * i, sizeof a);
        float* r = out->data() + 16 * i;
        // The 3 x 3 part is transposed into rows, and each entry linking z with x or y is negated
        // (z with z is not), matching the negated z of the positions; a[9..11] become the
        // translation row with its z negated, and the corner 4096 becomes 1 after the division.
        const float rows[16] = {static_cast<float>(a[0]), static_cast<float>(a[3]), -static_cast<float>(a[6]), 0.0f,
                                static_cast<float>(a[1]), static_cast<float>(a[4]), -static_cast<float>(a[7]), 0.0f,
                                -static_cast<float>(a[2]), -static_cast<float>(a[5]), static_cast<float>(a[8]), 0.0f,
                                static_cast<float>(a[9]), static_cast<float>(a[10]), -static_cast<float>(a[11]), 4096.0f};
        // 4.12 fixed point: a[0] = 4096 gives 1.0 and -2048 gives -0.5.
        for (int k = 0; k < 16; ++k)
            r[k] = rows[k] / 4096.0f;
    }
    return true;
}

}  // namespace

// Clearing the object makes anim_stream_draw return at once; the track is closed only while a file
// is open.
void anim_stream_stop()
{
    gAnimStream.active = false;
    gAnimStream.object = nullptr;
    if (gAnimStream.file)
        anim_stream_close();
}

void anim_stream_close()
{
    AnimStreamSlot& s = gAnimStream;
    s.state = -1;
    // Each buffer is nulled after freeing, so a second close frees nothing twice.
    for (void*& b : s.buffers) {
        std::free(b);
        b = nullptr;
    }
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
    std::free(s.data);
    s.data = nullptr;
    // kNormalLens is 192, so the field of view returns to 2 atan(204.8 / 192), about 1.64 radians.
    camera_set_lens(kNormalLens);
}

void anim_stream_draw()
{
    const AnimStreamSlot& s = gAnimStream;
    const Strat* o = s.object;
    const AnimStreamModel* model = addr_ptr<AnimStreamModel>(s.model);
    if (!o || !model)
        return;
    // The track holds one AnimStreamPart for each of the model's part_count parts; if that span
    // does not resolve, nothing is drawn.
    auto* parts = static_cast<const u8*>(addr_bytes(s.track, static_cast<u64>(model->part_count) * sizeof(AnimStreamPart)));
    if (!parts)
        return;
    // Angles become radians with the third negated, and the 20.12 position becomes units, z
    // through camera_world_z like the part offsets below.
    float pose[6] = {static_cast<float>(o->pose.angle[0] * kTurnToRadians),
                     static_cast<float>(o->pose.angle[1] * kTurnToRadians),
                     static_cast<float>(-(o->pose.angle[2] * kTurnToRadians)),
                     o->pose.pos[0] / 4096.0f, o->pose.pos[1] / 4096.0f, camera_world_z(o->pose.pos[2])};
    float scale[3];
    for (int k = 0; k < 3; ++k)
        scale[k] = static_cast<float>(o->scale[k] ? o->scale[k] : 1) / 4096.0f;
    Mat4 object;
    mat4_scale_rotate_translate(pose, scale[0], scale[1], scale[2], &object);
    // Static, so its storage is reused across parts and frames; convert_matrices reassigns it
    // whole each time it succeeds.
    static std::vector<float> matrices;
    for (u32 i = 0; i < model->part_count; ++i) {
        // Part i's StratModel sits kStratModelSize bytes after part i - 1's.
        u32 addr = model->parts + i * kStratModelSize;
        StratModel m{};
        AnimStreamPart part;
        std::memcpy(&part, parts + i * sizeof part, sizeof part);
        // A part whose model does not load is skipped; the other parts still draw.
        if (!model_load_strat(addr, &m))
            continue;
        // The positions are written into the model before it is drawn, so the draw sees this
        // moment's vertices.
        unpack_part(m, part);
        float p[3] = {part.offset[0] / 4096.0f, part.offset[1] / 4096.0f, camera_world_z(part.offset[2])};
        float at[6] = {pose[0], pose[1], pose[2], 0.0f, 0.0f, 0.0f};
        // The offset is treated as a point in the object's frame and carried through the object
        // matrix as a row vector: rows 0..2 weighted by p, plus row 3.
        for (int j = 0; j < 3; ++j)
            at[3 + j] = p[0] * object.m[0][j] + p[1] * object.m[1][j] + p[2] * object.m[2][j] + object.m[3][j];
        // With matrices, the flag after the first false is true; without them it is true only when
        // the part has packed vertices.
        if (convert_matrices(m, part, &matrices))
            model_draw(addr, at, scale[0], scale[1], scale[2], 1.0f, false, true, matrices.data(), -1, -1, -1, false,
                       nullptr);
        else
            model_draw(addr, at, scale[0], scale[1], scale[2], 1.0f, false, part.vertex_count != 0, nullptr, -1, -1,
                       -1, false, nullptr);
    }
}
