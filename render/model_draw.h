#pragma once
// The model drawers: a strat model lit and posed (model_draw), a model that
// faces the camera (model_draw_facing) and a placed map piece with its
// prepared vertex colours (model_draw_level_model). All three share the
// per-vertex scratch and the batch of model_batch.h.
#include "core/mat4.h"
#include "platform/plat_types.h"
#include "render/model.h"

// Per-vertex scratch entries. A model with more vertices is drawn in pieces
// of at most this many distinct vertices.
constexpr u32 kModelScratch = 4800;

struct TransformedVertex {
    float x, y, z, w;           // clip space
    float sx, sy, sz, rhw;      // screen, valid when the outcode is 0
    u32 outcode;
};

extern Mat4 gModelMatrix, gModelViewProj, gModelInverse, gModelInverseRotation;
extern float gCameraModelPos[3];
extern ModelVertex gPosedVertices[kModelScratch];
extern u32 gVertexColours[kModelScratch];
extern TransformedVertex gTransformedVertices[kModelScratch];

// `pose` is {ax, ay, az, x, y, z} in radians and world units, z negated.
// `matrices` is the frame's bone matrices (16 floats each, one per bone
// group, read unaligned) or null; `group_scale` (-1 none, else 0..3) flattens the third
// matrix row of bone groups `group_a` and `group_b`; `tint` is {r, g, b, a}
// that replaces the ambient light when a is not 0. Always true.
bool model_draw(u32 model, const float* pose, float sx, float sy, float sz, float opacity, bool faceted,
                bool animated, const void* matrices, i32 group_scale, i32 group_a, i32 group_b, bool box_test,
                const u8* tint);
// Only the roll (pose[2]) turns the model; unlit, flat, never culled.
bool model_draw_facing(u32 model, const float* pose, float sx, float sy, float sz);
// `position` is x, y, z (z negated); `colours` one prepared 0xSSRRGGBB per
// vertex, or null to draw white.
bool model_draw_level_model(u32 model, const float* position, float yaw, const u32* colours);
