/*
 * Tests the 4x4 float matrix builders through products and known entries. A small row-by-column
 * multiply checks each inverse builder against its forward builder, and single entries pin the
 * layout of the view and projection matrices. Translations sit in the fourth row, as the view test
 * shows.
 */
#include "core/mat4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

Mat4 multiply(const Mat4& a, const Mat4& b)
{
    Mat4 r{};
    // r starts zeroed because each entry sums row i of a times column j of b.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

void expect_identity(const Mat4& m, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m.m[i][j], i == j ? 1.0f : 0.0f, tolerance) << "element " << i << j;
}

TEST(Mat4, ZeroAnglesGiveTheIdentity)
{
    Mat4 m;
    mat4_rotation(0, 0, 0, &m);
    // Tolerance 0: at zero angles every entry must be exactly 1 or 0.
    expect_identity(m, 0);
    mat4_view(0, 0, 0, 0, 0, 0, &m);
    expect_identity(m, 0);
    mat4_scale_rotate_translate((const float[6]){0, 0, 0, 0, 0, 0}, 1, 1, 1, &m);
    expect_identity(m, 0);
}

TEST(Mat4, ViewMovesTheCameraToTheOrigin)
{
    Mat4 m;
    mat4_view(0, 0, 5, 0, 0, 0, &m);
    EXPECT_FLOAT_EQ(m.m[3][0], 0);
    EXPECT_FLOAT_EQ(m.m[3][1], 0);
    // The camera at z = 5 appears as a translation of -5 in the fourth row.
    EXPECT_FLOAT_EQ(m.m[3][2], -5);
    EXPECT_FLOAT_EQ(m.m[3][3], 1);
}

TEST(Mat4, ProjectionDepthRange)
{
    Mat4 m;
    mat4_projection(0, 0, 1, 1, 0.01f, 5.0f, &m);
    // With near 0.01 and far 5 these are -(far + near) / (far - near) and 2 · near · far / (far -
    // near).
    EXPECT_FLOAT_EQ(m.m[2][2], -5.01f / 4.99f);
    EXPECT_FLOAT_EQ(m.m[3][2], 0.1f / 4.99f);
    EXPECT_EQ(m.m[2][3], 1.0f);
    EXPECT_EQ(m.m[3][3], 0.0f);
    // A point at the near plane lands at depth +1, at the far plane at -1.
    for (float z : {0.01f, 5.0f}) {
        // m[2][3] = 1 makes w equal z, so depth divides by z: at z = 0.01, (-0.010040 + 0.020040)
        // / 0.01 = 1.
        float depth = (z * m.m[2][2] + m.m[3][2]) / z;
        EXPECT_NEAR(depth, z == 5.0f ? -1.0f : 1.0f, 1e-5f);
    }
}

// The inverse builders, multiplied by their forward builders, give the
// identity for any pose with non-zero scales.
TEST(Mat4, ForwardTimesInverseIsIdentity)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), pos(-100, 100), scale(0.1f, 4.0f);
    for (int i = 0; i < 200; ++i) {
        const float pose[6] = {angle(rng), angle(rng), angle(rng), pos(rng), pos(rng), pos(rng)};
        // Odd passes use a negative x scale, so mirrored poses are inverted as well.
        float sx = scale(rng) * (i & 1 ? -1 : 1), sy = scale(rng), sz = scale(rng);
        Mat4 f, inv;
        mat4_scale_rotate_translate(pose, sx, sy, sz, &f);
        mat4_inverse_scale_rotate_translate(pose, sx, sy, sz, &inv);
        // Positions up to 100 and scales down to 0.1 put float rounding well above 1e-5, hence the
        // looser bound here.
        expect_identity(multiply(f, inv), 1e-3f);

        Vec3f p;
        mat4_set_vec3(&p, pose[3], pose[4], pose[5]);
        mat4_rot_y_translate(&p, &pose[0], &f);
        mat4_inverse_rot_y_translate(&p, &pose[0], &inv);
        expect_identity(multiply(f, inv), 1e-3f);

        mat4_rotation(pose[0], pose[1], pose[2], &f);
        Mat4 view;
        mat4_view(0, 0, 0, pose[0], pose[1], pose[2], &view);
        Mat4 ft = f;  // a rotation is orthonormal
        // Only the upper 3x3 is transposed; ft keeps f's fourth row and column.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                ft.m[r][c] = f.m[c][r];
        expect_identity(multiply(f, ft), 1e-5f);
    }
}

TEST(Mat4, ScaleBuilders)
{
    Mat4 m;
    // At angle 0 the rotating builders must equal mat4_scale_translate given the same six values.
    mat4_rot_y_scale_translate(1, 2, 3, 0, 2, 3, 4, &m);
    Mat4 s;
    mat4_scale_translate(1, 2, 3, 2, 3, 4, &s);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(m.m[i][j], s.m[i][j]);
    mat4_rot_z_scale_translate(1, 2, 3, 0, 2, 3, 4, &m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(m.m[i][j], s.m[i][j]);
    // A quarter turn about z takes x to y.
    mat4_rot_z_scale_translate(0, 0, 0, static_cast<float>(M_PI / 2), 1, 1, 1, &m);
    EXPECT_NEAR(m.m[0][1], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[1][0], 1.0f, 1e-6f);
}

TEST(Mat4, ZeroScaleInverseGivesInfinities)
{
    Mat4 m;
    mat4_inverse_scale_rotate_translate((const float[6]){0, 0, 0, 0, 0, 0}, 0, 1, 1, &m);
    // A zero x scale shows up as an infinite first entry.
    EXPECT_TRUE(std::isinf(m.m[0][0]));
}

}  // namespace
