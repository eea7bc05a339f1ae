#pragma once
// 4x4 float matrices for row vectors (p' = p x M): row-major m[row][col],
// translation in the last row. Angles are radians.

struct Mat4 {
    float m[4][4];
};

struct Vec3f {
    float x, y, z;
};

void mat4_rotation(float ax, float ay, float az, Mat4* out);
void mat4_inverse_rotation(float ax, float ay, float az, Mat4* out);
// View matrix of a camera at P with angles A.
void mat4_view(float px, float py, float pz, float ax, float ay, float az, Mat4* out);
// Perspective: w is the view-space z; depth +1 at near, -1 at far.
void mat4_projection(float centre_x, float centre_y, float scale_x, float scale_y, float near_z, float far_z,
                     Mat4* out);
void mat4_scale(float sx, float sy, float sz, Mat4* out);
void mat4_rot_y(float angle, Mat4* out);
void mat4_rot_y_translate(const Vec3f* pos, const float* angle, Mat4* out);
void mat4_inverse_rot_y_translate(const Vec3f* pos, const float* angle, Mat4* out);
// `pose` is {ax, ay, az, px, py, pz}.
void mat4_scale_rotate_translate(const float* pose, float sx, float sy, float sz, Mat4* out);
// The inverse of the above; a zero scale gives infinities.
void mat4_inverse_scale_rotate_translate(const float* pose, float sx, float sy, float sz, Mat4* out);
void mat4_scale_translate(float px, float py, float pz, float sx, float sy, float sz, Mat4* out);
void mat4_rot_y_scale_translate(float px, float py, float pz, float angle, float sx, float sy, float sz, Mat4* out);
void mat4_rot_z_scale_translate(float px, float py, float pz, float angle, float sx, float sy, float sz, Mat4* out);
Vec3f* mat4_set_vec3(Vec3f* v, float x, float y, float z);
// out = a x b; out must not alias a or b.
void mat4_mul(const Mat4* a, const Mat4* b, Mat4* out);
