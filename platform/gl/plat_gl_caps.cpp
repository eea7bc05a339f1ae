// What the GL device states about itself in the enumeration.
#include "platform/gl/plat_gl.h"

// The identifier create_device compares byte for byte with the one it is asked for; any other GUID
// is refused as invalid there.
const Guid kPlatGlDeviceGuid = {0x5F0A7E02, 0x3C2D, 0x4B1E, {0x9A, 0x16, 0x4F, 0x50, 0x45, 0x4E, 0x47, 0x4C}};
const char kPlatGlDeviceName[] = "OpenGL";
const char kPlatGlDeviceDescription[] = "Hardware device on OpenGL 3.3";

// Starts from a zeroed description, so any capability field not set below reads as none.
void plat_gl_device_desc(PlatDeviceDesc* out)
{
    *out = PlatDeviceDesc{};
    out->size = sizeof(PlatDeviceDesc);
    // Only the fields flagged here are marked as filled in; the rest stay zero.
    out->valid = DV_DEVCAPS | DV_TRICAPS | DV_RENDERDEPTHS | DV_ZDEPTHS | DV_COLORMODEL;
    out->color_model = CM_RGB;
    // Frames are read back into the mode's own layout, whatever it is.
    out->render_depths = DB_16 | DB_32;
    out->z_depths = DB_16;
    // No dither: the framebuffer holds 8 bits a channel and is truncated.
    out->raster_caps = RC_ZBIAS;
    const u32 every_cmp = CMP_NEVER | CMP_LESS | CMP_EQUAL | CMP_LESSEQUAL | CMP_GREATER | CMP_NOTEQUAL |
                          CMP_GREATEREQUAL | CMP_ALWAYS;
    out->z_cmp_caps = every_cmp;
    out->alpha_cmp_caps = every_cmp;
    const u32 every_blend = BLEND_ZERO | BLEND_ONE | BLEND_SRCCOLOR | BLEND_INVSRCCOLOR | BLEND_SRCALPHA |
                            BLEND_INVSRCALPHA;
    out->src_blend_caps = every_blend;
    out->dest_blend_caps = every_blend;
    out->shade_caps = SH_COLORGOURAUDRGB | SH_ALPHAFLATBLEND | SH_ALPHAGOURAUDBLEND;
    out->texture_caps = TC_PERSPECTIVE | TC_TRANSPARENCY | TC_ALPHA;
    out->filter_caps = FC_MAGFLINEAR | FC_MINFLINEAR;
    out->texture_blend_caps = TB_MODULATEALPHA;
    out->cull_caps = CULL_NONE | CULL_CW | CULL_CCW;
    out->texture_op_caps = TO_DISABLE | TO_SELECTARG1 | TO_MODULATE;
    out->max_blend_stages = 1;
    out->device_kind = 0;
}

// One 16-bit depth format, all 16 bits in the z mask 0xFFFF and no other masks.
void plat_gl_zbuffer_format(PlatPixelFormat* out)
{
    *out = PlatPixelFormat{sizeof(PlatPixelFormat), PF_ZBUFFER, 0, 16, 0xFFFF, 0, 0, 0};
}

// Masks in the order red, green, blue, alpha. For example, 565 puts red in the top five bits
// (0xF800), and 1555 gives alpha the top bit alone (0x8000). The indexed entry has no masks
// because its texels are palette entries.
static const PlatPixelFormat kTextureFormats[] = {
    {sizeof(PlatPixelFormat), PF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0},
    {sizeof(PlatPixelFormat), PF_RGB | PF_ALPHAPIXELS, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {sizeof(PlatPixelFormat), PF_RGB | PF_ALPHAPIXELS, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {sizeof(PlatPixelFormat), PF_RGB | PF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {sizeof(PlatPixelFormat), PF_RGB | PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0},
};

u32 plat_gl_texture_formats(const PlatPixelFormat** out)
{
    *out = kTextureFormats;
    // The table's entry count, five, and the table itself through out.
    return sizeof kTextureFormats / sizeof kTextureFormats[0];
}
