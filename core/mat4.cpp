/*
 * Builds 4x4 transforms for row vectors: rotations, a camera view, a perspective projection,
 * scales, combined object placements and their product. Each matrix builder starts from an
 * all-zero matrix and fills only the entries it needs, so m[3][3] must be set explicitly. trig_of
 * takes the six cosines and sines once. fill_rotation or fill_object_rotation then writes the 3x3
 * block. set_translation or set_inverse_translation writes the last row, and the inverse form
 * reads the block, so the block must be filled first.
 */
#include "core/mat4.h"

#include <cmath>

namespace {

struct Trig {
    float cx, sx, cy, sy, cz, sz;
};

Trig trig_of(float ax, float ay, float az)
{
    return {std::cos(ax), std::sin(ax), std::cos(ay), std::sin(ay), std::cos(az), std::sin(az)};
}

void clear(Mat4* out)
{
    *out = {};
}

void set_translation(Mat4* out, float px, float py, float pz)
{
    out->m[3][0] = px;
    out->m[3][1] = py;
    out->m[3][2] = pz;
    out->m[3][3] = 1.0f;
}

// Rows 0-2 of R(ax, ay, az).
void fill_rotation(const Trig& t, Mat4* out)
{
    // Only the upper 3x3 is written, and row 3 and column 3 keep what clear left.
    out->m[0][0] = t.sz * t.sy * t.sx + t.cz * t.cy;
    out->m[0][1] = t.cz * t.sy * t.sx - t.sz * t.cy;
    out->m[0][2] = t.sy * t.cx;
    out->m[1][0] = t.sz * t.cx;
    out->m[1][1] = t.cz * t.cx;
    out->m[1][2] = -t.sx;
    out->m[2][0] = t.sz * t.cy * t.sx - t.cz * t.sy;
    out->m[2][1] = t.cz * t.cy * t.sx + t.sz * t.sy;
    out->m[2][2] = t.cy * t.cx;
}

// The last row that undoes a translation by P through the rotation rows.
void set_inverse_translation(Mat4* out, float px, float py, float pz)
{
    // Row 3 becomes -(P x R) for the block R already in out, so p x M = (p - P) x R: the point is
    // moved by -P before it is rotated.
    const auto& m = out->m;
    out->m[3][0] = -(m[0][0] * px + m[1][0] * py + m[2][0] * pz);
    out->m[3][1] = -(m[0][1] * px + m[1][1] * py + m[2][1] * pz);
    out->m[3][2] = -(m[0][2] * px + m[1][2] * py + m[2][2] * pz);
    out->m[3][3] = 1.0f;
}

}  // namespace

void mat4_rotation(float ax, float ay, float az, Mat4* out)
{
    clear(out);
    fill_rotation(trig_of(ax, ay, az), out);
    out->m[3][3] = 1.0f;
}

void mat4_inverse_rotation(float ax, float ay, float az, Mat4* out)
{
    mat4_rotation(-ax, -ay, -az, out);
}

void mat4_view(float px, float py, float pz, float ax, float ay, float az, Mat4* out)
{
    clear(out);
    // The rotation block is that of the negated angles, as in mat4_inverse_rotation, and the last
    // row then moves the point by -P before that rotation.
    fill_rotation(trig_of(-ax, -ay, -az), out);
    set_inverse_translation(out, px, py, pz);
}

void mat4_projection(float centre_x, float centre_y, float scale_x, float scale_y, float near_z, float far_z,
                     Mat4* out)
{
    clear(out);
    out->m[0][0] = scale_x;
    out->m[1][1] = scale_y;
    // Because m[2][3] is 1, w is the view-space z, so after the divide screen x is scale_x * x / z
    // - centre_x, and y likewise.
    out->m[2][0] = -centre_x;
    out->m[2][1] = -centre_y;
    // With near 1 and far 3 this entry is -2 and m[3][2] is 3, so z = 1 gives 1 / 1 = 1 and z = 3
    // gives -3 / 3 = -1. Near and far must differ.
    out->m[2][2] = -(near_z + far_z) / (far_z - near_z);
    out->m[2][3] = 1.0f;
    out->m[3][2] = 2.0f * near_z * far_z / (far_z - near_z);
}

void mat4_scale(float sx, float sy, float sz, Mat4* out)
{
    clear(out);
    out->m[0][0] = sx;
    out->m[1][1] = sy;
    out->m[2][2] = sz;
    out->m[3][3] = 1.0f;
}

void mat4_rot_y(float angle, Mat4* out)
{
    float c = std::cos(angle), s = std::sin(angle);
    clear(out);
    // For a row vector this gives x' = c x - s z and z' = s x + c z.
    out->m[0][0] = c;
    out->m[0][2] = s;
    out->m[1][1] = 1.0f;
    out->m[2][0] = -s;
    out->m[2][2] = c;
    out->m[3][3] = 1.0f;
}

void mat4_rot_y_translate(const Vec3f* pos, const float* angle, Mat4* out)
{
    mat4_rot_y(*angle, out);
    set_translation(out, pos->x, pos->y, pos->z);
}

void mat4_inverse_rot_y_translate(const Vec3f* pos, const float* angle, Mat4* out)
{
    // The block is the transpose of mat4_rot_y's and the last row is -(pos x that block), so this
    // undoes mat4_rot_y_translate.
    float c = std::cos(*angle), s = std::sin(*angle);
    clear(out);
    out->m[0][0] = c;
    out->m[0][2] = -s;
    out->m[1][1] = 1.0f;
    out->m[2][0] = s;
    out->m[2][2] = c;
    out->m[3][0] = -(s * pos->z + c * pos->x);
    out->m[3][1] = -pos->y;
    out->m[3][2] = s * pos->x - c * pos->z;
    out->m[3][3] = 1.0f;
}

// The object rotation, composed differently from mat4_rotation.
static void fill_object_rotation(const Trig& t, float r[3][3])
{
    // Entry by entry, this block is the transpose of fill_rotation's for the negated angles, so
    // for equal angles it undoes the rotation mat4_view applies.
    r[0][0] = t.cz * t.cy - t.sz * t.sy * t.sx;
    r[0][1] = -(t.sz * t.cx);
    r[0][2] = t.sz * t.cy * t.sx + t.cz * t.sy;
    r[1][0] = t.cz * t.sy * t.sx + t.sz * t.cy;
    r[1][1] = t.cz * t.cx;
    r[1][2] = t.sz * t.sy - t.cz * t.cy * t.sx;
    r[2][0] = -(t.sy * t.cx);
    r[2][1] = t.sx;
    r[2][2] = t.cy * t.cx;
}

void mat4_scale_rotate_translate(const float* pose, float sx, float sy, float sz, Mat4* out)
{
    float r[3][3];
    fill_object_rotation(trig_of(pose[0], pose[1], pose[2]), r);
    const float scale[3] = {sx, sy, sz};
    clear(out);
    // Row i is scaled by scale[i], so a row vector is scaled, then rotated, then translated.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out->m[i][j] = r[i][j] * scale[i];
    set_translation(out, pose[3], pose[4], pose[5]);
}

void mat4_inverse_scale_rotate_translate(const float* pose, float sx, float sy, float sz, Mat4* out)
{
    float r[3][3];
    fill_object_rotation(trig_of(pose[0], pose[1], pose[2]), r);
    const float inv[3] = {1.0f / sx, 1.0f / sy, 1.0f / sz};
    clear(out);
    // Transposing the rotation inverts it, dividing column j by scale j undoes the scale applied
    // first, and the last row then undoes the translation through this block.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out->m[i][j] = r[j][i] * inv[j];
    set_inverse_translation(out, pose[3], pose[4], pose[5]);
}

void mat4_scale_translate(float px, float py, float pz, float sx, float sy, float sz, Mat4* out)
{
    mat4_scale(sx, sy, sz, out);
    set_translation(out, px, py, pz);
}

void mat4_rot_y_scale_translate(float px, float py, float pz, float angle, float sx, float sy, float sz, Mat4* out)
{
    float c = std::cos(angle), s = std::sin(angle);
    clear(out);
    out->m[0][0] = c * sx;
    out->m[0][2] = s * sx;
    out->m[1][1] = sy;
    out->m[2][0] = -s * sz;
    out->m[2][2] = c * sz;
    set_translation(out, px, py, pz);
}

void mat4_rot_z_scale_translate(float px, float py, float pz, float angle, float sx, float sy, float sz, Mat4* out)
{
    float c = std::cos(angle), s = std::sin(angle);
    clear(out);
    out->m[0][0] = c * sx;
    out->m[0][1] = -s * sx;
    out->m[1][0] = s * sy;
    out->m[1][1] = c * sy;
    out->m[2][2] = sz;
    set_translation(out, px, py, pz);
}

Vec3f* mat4_set_vec3(Vec3f* v, float x, float y, float z)
{
    *v = {x, y, z};
    return v;
}

void mat4_mul(const Mat4* a, const Mat4* b, Mat4* out)
{
    // A point times out is a's transform followed by b's.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a->m[i][k] * b->m[k][j];
            out->m[i][j] = s;
        }
}
