/*
 * Turns a 0x00RRGGBB colour into a device pixel by scaling each byte onto its channel mask and
 * adding full alpha.
 */
#include "render/tex_colour.h"

static u32 scale_channel(u32 byte, u32 mask)
{
    // Byte 255 fills the mask exactly; the product is truncated and masked, so bits below the
    // channel are dropped.
    return static_cast<u32>(static_cast<float>(byte) / 255.0f * static_cast<float>(mask)) & mask;
}

u32 tex_colour_to_pixel(u32 colour, const PlatPixelFormat& format)
{
    return scale_channel((colour >> 16) & 0xFF, format.r_mask) | scale_channel((colour >> 8) & 0xFF, format.g_mask) |
           scale_channel(colour & 0xFF, format.b_mask) | format.a_mask;
}
