#pragma once
// Screen vertices and the two draw back ends: every primitive ends as an
// array of TlVertex handed either to the 3D device, with its states derived
// from the primitive flag word through a cache of the device's states, or to
// the software rasterizer with the rasterizer's flag word.
#include "raster/raster.h"
#include "render/prim_flags.h"

struct OrderingTableNode;
struct PlatSurface;
struct TexturePage;
struct TexturePalette;

// The model drawers fill and submit this array; no batch is larger.
constexpr u32 kVertexBufferSize = 4800;
extern TlVertex gVertexBuffer[kVertexBufferSize];

// The renderer's copy of the device states it changes per draw. Valid from
// the first render-state reset after the device opens; a draw sends a state
// only when it differs from here.
struct RenderStateCache {
    u8 z_enable;
    u32 shade_mode;
    u8 mono_enable;
    u8 z_write;
    u8 alpha_test;
    u32 src_blend;
    u32 dest_blend;
    u32 z_func;
    u8 alpha_blend;
    u8 stipple;
    u8 colour_key;
    u32 z_bias;
    PlatSurface* texture;  // stage 0
    u32 colour_op;         // stage 0
    u32 alpha_op;          // stage 0
};
extern RenderStateCache gRenderStateCache;

// Depth pulled towards the eye for depth-biased primitives where the device
// has no z bias (the rasterizer never has).
constexpr float kDepthPull = 1.0f / 4096.0f;

// The rasterizer's flag word for a primitive flag word.
RasterFlags prim_raster_flags(PrimFlags flags);
// Whether draw sites go to the software rasterizer.
bool prim_software();
// Draws one primitive through the open device's back end. A count of 0 or
// less draws nothing and changes no state. Depth-biased vertices are pulled
// in place where the back end has no z bias: refill the array before drawing
// it again.
void prim_draw(TlVertex* vertices, i32 count, const u16* indices, u32 index_count, TexturePage* page,
               const TexturePalette* palette, PrimFlags flags);
// Draws a queued node, its page and palette looked up in the texture bank.
void prim_draw_node(const OrderingTableNode& node);

// With the software device's helper threads started (gSoftThreads,
// display/disp_open.h), its draws wait in a frame list (vertices copied)
// until prim_flush, which draws them in bands of rows on as many threads as
// the frame's work pays for; the pixels are the same as one thread's.
// Without helpers each primitive is drawn at once.
//
// Draws the waiting software draws; the frame's lock holds them until then.
void prim_flush();
