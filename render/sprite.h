#pragma once
// The 2D overlay: textured rectangles of the virtual 512 x 240 screen queued
// on the ordering table's front (layer 0, bucket 0), clipped to an overlay
// clip rectangle in screen pixels, and flat translucent rectangles.
#include "render/prim_flags.h"

struct OrderingTableNode;

// Flat translucent overlay: fan, mono, flat, no depth test or write, alpha
// blend, vertex alpha.
constexpr PrimFlags kFlatOverlayFlags = 0x506D;

// Left, right, top, bottom in screen pixels.
struct OverlayClip {
    float left;
    float right;
    float top;
    float bottom;
};
extern OverlayClip gOverlayClip;

// The whole screen, less one unit in the last place at right and bottom.
void sprite_reset_clip();
// Texture `texture` of the bank at (x, y), w wide and h half lines high
// (virtual units); 0xFFFFFFFF, w or h 0, or a texture past the bank draws
// nothing. `glow` also queues an additive copy drawn over it.
void sprite_draw_quad(u32 texture, i32 x, i32 y, i32 w, i32 h, u32 colour, u8 mono, u8 glow, u8 vertex_alpha);
// A four-vertex untextured fan in screen pixels, queued at the front of
// layer 0, bucket 0; null when the frame pool is exhausted.
OrderingTableNode* sprite_queue_screen_rect(float x0, float y0, float x1, float y1, u32 colour, PrimFlags flags);
// A flat half-transparent rectangle of the virtual screen; the node or null.
void* sprite_queue_translucent_rect(i32 x0, i32 x1, i32 y0, i32 y1, i32 red, i32 green, i32 blue);
// A sprite's size on the virtual screen: its u range times the page width
// wide, its v range times half the page height high (a texel is one unit
// wide, half a unit tall). False for a texture past the bank or one without
// a page.
bool sprite_natural_size(u32 texture, float* w, float* h);
// Texture `texture` stretched over x..x+w, y..y+h (virtual units), clipped to
// the screen with its u and v, queued at the front of layer 0, bucket 0.
// `alpha` 255 is opaque; a texture whose blend row is translucent scales
// it by its blend mode's alpha base; a tint goes through tex_boost_colour (which may ask
// for an additive second pass), else the sprite is white.
void sprite_draw_element(u32 texture, float x, float y, float w, float h, u32 alpha, bool tinted, u8 r, u8 g, u8 b);
// A flat rectangle x..x+width, bottom-height..bottom of the virtual screen:
// flags bit 0 queues it on bucket 1 (behind bucket 0), bit 1 makes it half
// transparent; opaque otherwise.
void sprite_draw_flat_rect(i32 x, i32 bottom, i32 width, i32 height, u8 r, u8 g, u8 b, u32 flags);
