#pragma once
// Lights and light lists. Lights live in the level arena and die with the
// level; the two lists and their nodes live in the runtime heap for the
// whole run. The shading half (selection, transform, per-vertex light) is
// the model drawer's.
#include "platform/plat_types.h"

// The colour fields that lights and lists share, so one refresh serves both.
struct LightColour {
    float effective[4];  // r, g, b, a used for shading (greyed without coloured lighting)
    float set[4];        // r, g, b, a as given, 1.0 = full
};

constexpr u32 LIGHT_DIRECTIONAL = 1;
constexpr u32 LIGHT_POINT = 2;
constexpr u32 LIGHT_FLAG_FLICKER = 1;

struct Light {
    LightColour colour;
    float position[3];   // point light: world position, z negated
    float direction[3];  // directional light: unit vector towards the light
    float view_position[3];
    float view_direction[3];
    float outer_sq, inner_sq, outer, inner;
    float inv_range;  // 1 / (outer - inner), 0 when they are equal
    u32 flags;
    u32 kind;
    u8 always_pick;
};
static_assert(sizeof(Light) == 112);

struct LightNode {
    Light* light;
    LightNode* next;
};

struct LightList {
    LightColour ambient;
    LightNode* head;
    u32 count;
};

extern LightList* gMapLightList;     // the level's lights and the region's ambient
extern LightList* gPlayerLightList;  // only the light that follows the player

// 0x5F3759DF and two Newton steps.
float light_fast_rsqrt(float v);

// A light from the level arena; null when the arena is full.
Light* light_create(u32 kind, float r, float g, float b, float x, float y, float z, float inner, float outer,
                    u32 flags);
void light_update_colour(LightColour* colour);
// A point light's fall-off between `inner` and `outer`, with the squares
// and the inverse span the shading reads.
void light_set_range(Light* light, float inner, float outer);

// Makes both lists (start-up): no lights; the player list's ambient is
// black with alpha 255.
void light_lists_create();
void light_list_init(LightList* list);
void light_list_set_ambient(LightList* list, u32 r, u32 g, u32 b, u32 a);
void light_list_add(LightList* list, Light* light);
void light_list_remove(LightList* list, Light* light);
void light_list_refresh_colours(LightList* list);

LightNode* light_node_new(Light* light);
LightNode* light_node_push(LightNode* head, Light* light);
// Frees the first node of `light`; returns the new head (the same head when
// the light is not on the chain). `removed` tells which.
LightNode* light_node_remove(LightNode* head, Light* light, bool* removed = nullptr);

// The flicker phase (0-3) that flickering lights follow; the world frame
// steps it.
extern i32 gFlickerIndex;

// Picks up to `max` lights of the list for `point` (world units, z
// negated) into `out`, chained in order: directional and always-pick lights
// first, then point lights by strictly increasing squared distance below
// 1e7. False, with out[0] empty, when none was picked.
bool light_list_select(const LightList* list, const float* point, LightNode* out, i32 max);
// Into the space of the model being drawn: the direction through the 3x3
// part, the position with the translation.
void light_transform(Light* light, const float* matrix);
void light_transform_selected(LightNode* chain, const float* full, const float* rotation);
// Adds one light's share at `vertex` (position x, y, z then unit normal, in
// model space) to the r, g, b accumulator.
void light_shade_vertex(const Light* light, const float* vertex, float* accumulator);
