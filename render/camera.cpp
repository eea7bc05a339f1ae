/*
 * Keeps the one camera's projection state in globals. camera_set_lens turns a lens word into a
 * field of view and calls camera_set_fov, which derives the projection scales from it and the
 * viewport's aspect. camera_build reads those scales and makes the view, scaled, projection and
 * view-projection matrices from the camera's position and angles. camera_look_at aims a pose at a
 * point, rebuilds the matrices and writes the angles back; clip_box_visible tests a box by its
 * corners' clip codes.
 */
#include "render/camera.h"

#include "core/sat_convert.h"
#include "display/disp_open.h"
#include "render/clip.h"
#include "world/world_services.h"

#include <cmath>

Camera* gCamera;
float gProjScaleX, gProjScaleY;
float gNearPlane, gFarPlane;
Mat4 gViewMatrix;
Mat4 gScaleMatrix;
Mat4 gViewScaled;
Mat4 gProjMatrix;
Mat4 gViewProj;
float gCameraWorldPos[3];
float gAspectX = 1.0f;
float gAspectY = 0.75f;

// The aspect follows the logical viewport the clipper maps to.
static void update_aspect()
{
    const LogicalViewport& v = gScreenMetrics.viewport;
    // An empty viewport keeps the aspect already set.
    if (v.width > 0.0f && v.height > 0.0f) {
        gAspectX = 1.0f;
        gAspectY = v.height / v.width;
    }
}

void camera_set_lens(i32 lens)
{
    if (!gCamera)
        return;
    // The cast wraps: a lens of 65536 becomes 0.
    u16 l = static_cast<u16>(lens);
    // Lens 0 gives atan(inf), a field of view of pi, as the division does.
    gCamera->fov = static_cast<float>(2.0 * std::atan(204.8 / l));
    camera_set_fov(gCamera);
}

void camera_set_fov(Camera* camera)
{
    update_aspect();
    // For a fov of 1.64, 5/11 of it is about 0.74 and its tan about 0.92, so with the 4:3 aspect
    // the x scale is about 1.09 and the y scale about 1.45.
    float t = static_cast<float>(std::tan(camera->fov * 0.45454545454545453));
    gProjScaleX = gAspectX / t;
    gProjScaleY = 1.0f / (gAspectY * t);
}

void camera_build(Camera* c)
{
    // Near and far go to the globals the view-space clip tests read; the scales must already have
    // been set by camera_set_fov.
    gNearPlane = c->near_plane;
    gFarPlane = c->far_plane;
    mat4_view(c->x, c->y, c->z, c->pitch, c->yaw, c->roll, &gViewMatrix);
    mat4_scale(gProjScaleX, gProjScaleY, 1.0f, &gScaleMatrix);
    mat4_mul(&gViewMatrix, &gScaleMatrix, &gViewScaled);
    mat4_projection(c->centre_x, c->centre_y, gProjScaleX, gProjScaleY, c->near_plane, c->far_plane, &gProjMatrix);
    mat4_mul(&gViewMatrix, &gProjMatrix, &gViewProj);
}

void camera_look_at(Pose* pose, const i32* aim, i32 roll)
{
    if (!gCamera || !pose || !aim)
        return;
    // Wrapping differences, as 32-bit positions give.
    auto diff = [](i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b)); };
    i32 dx = diff(aim[0], pose->pos[0]);
    i32 dy = diff(aim[1], pose->pos[1]);
    i32 dz = diff(aim[2], pose->pos[2]);
    // Squared in 64 bits (32-bit products wrap beyond about 11 units), and
    // summed unsigned: two squares of -2^31 make 2^63.
    u64 sq = (static_cast<u64>(static_cast<i64>(dx) * dx) + static_cast<u64>(static_cast<i64>(dz) * dz)) >> 12;
    // Saturates: points 2^31 apart on both axes are more than 2^31 apart.
    i32 h = sat_i32(std::sqrt(static_cast<double>(static_cast<float>(sq) * (1.0f / 4096.0f))) * 4096.0);
    // 651.8986 is 4096 / 2 pi, converting radians to 12-bit angles; pitch is negated.
    i32 pitch = static_cast<i32>(std::atan2(static_cast<double>(dy), static_cast<double>(h)) * -651.8986);
    i32 yaw = static_cast<i32>(std::atan2(static_cast<double>(dx), static_cast<double>(dz)) * 651.8986);
    // Straight above or below the yaw is meaningless: hold the old one.
    if (h < 384 && std::abs(yaw - pose->angle[1]) > 16)
        yaw = pose->angle[1];

    Camera* c = gCamera;
    c->x = pose->pos[0] / 4096.0f;
    c->y = pose->pos[1] / 4096.0f;
    c->z = camera_world_z(pose->pos[2]);
    c->pitch = static_cast<float>(-pitch * kAngleToRadians);
    // Flipping bit 11 moves the angle by 2048 either way, half of a 4096 turn, so the camera faces
    // along yaw + pi.
    c->yaw = static_cast<float>((yaw ^ 0x800) * kAngleToRadians);
    // Roll is flipped the same way and cut to 16 bits before conversion.
    c->roll = static_cast<float>(static_cast<i16>(roll ^ 0x800) * kAngleToRadians);
    camera_build(c);
    gCameraWorldPos[0] = c->x;
    gCameraWorldPos[1] = c->y;
    gCameraWorldPos[2] = c->z;

    pose->angle[0] = pitch;
    pose->angle[1] = yaw;
    pose->angle[2] = 0;
    if (gCameraStrat) {
        // The camera strat takes the angles shifted up 12 bits, 2^24 to a turn.
        gCameraStrat->pose.angle[0] = static_cast<i32>(static_cast<u32>(pitch) << 12);
        gCameraStrat->pose.angle[1] = static_cast<i32>(static_cast<u32>(yaw) << 12);
        gCameraStrat->pose.angle[2] = 0;
    }
}

bool clip_box_visible(const float* box, const Mat4* m, u32* or_codes)
{
    static float corners[8][4];
    // all starts with all six plane bits and keeps only those every corner sets; nonzero means one
    // plane has every corner beyond it.
    u32 any = 0, all = 0x3F;
    for (int i = 0; i < 8; ++i) {
        const float* p = box + i * 3;
        for (int j = 0; j < 4; ++j)
            corners[i][j] = p[0] * m->m[0][j] + p[1] * m->m[1][j] + p[2] * m->m[2][j] + m->m[3][j];
        u32 code = clip_outcode(corners[i]);
        any |= code;
        all &= code;
    }
    if (or_codes)
        *or_codes = any;
    return all == 0;
}
