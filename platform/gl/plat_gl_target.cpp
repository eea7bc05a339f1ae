// The render target's framebuffer and the two ways between it and the
// target's memory: memory goes in before the first draw after anything
// wrote it (a blit, a fill, an unlocked lock), and the framebuffer comes out
// before anything reads or writes memory (plat_surface_settle).
#include "platform/gl/plat_gl_device.h"
#include "platform/plat_failure.h"

#include <algorithm>
#include <cstring>

// Devices whose framebuffers may need reading back: read_back searches this list by target
// surface, and plat_gl_evict walks it by driver.
std::vector<GlDevice*> gGlDevices;

// Builds an RGBA8 colour texture and a 16-bit depth renderbuffer of the device's size, attaches
// both to a new framebuffer, and leaves that framebuffer bound with the viewport set and depth
// cleared. When the framebuffer is incomplete it returns false with the objects still named in the
// device, so gl_target_free can delete them.
bool gl_target_make(GlDevice* device)
{
    gl_state_forget();
    gGl.GenTextures(1, &device->colour);
    gGl.BindTexture(GL_TEXTURE_2D, device->colour);
    gGl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(device->width),
                   static_cast<GLsizei>(device->height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Nearest filtering with no mip levels; under the default minification filter, which uses
    // mipmaps, a texture without mip levels would be incomplete.
    gGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGl.GenRenderbuffers(1, &device->depth);
    gGl.BindRenderbuffer(GL_RENDERBUFFER, device->depth);
    gGl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, static_cast<GLsizei>(device->width),
                            static_cast<GLsizei>(device->height));
    gGl.GenFramebuffers(1, &device->framebuffer);
    gGl.BindFramebuffer(GL_FRAMEBUFFER, device->framebuffer);
    gGl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, device->colour, 0);
    gGl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, device->depth);
    if (gGl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        plat_failure_note("OpenGL", "the render target's framebuffer is incomplete");
        return false;
    }
    gGl.Viewport(0, 0, static_cast<GLsizei>(device->width), static_cast<GLsizei>(device->height));
    // Depth starts at 1.0, the far end of the 0..1 range that the vertex shader's z maps into.
    gGl.ClearDepth(1.0);
    gGl.Clear(GL_DEPTH_BUFFER_BIT);
    // Whatever memory holds goes in before the first draw.
    device->target_revision = device->target->revision - 1;
    return true;
}

// Deletes only the objects that exist, so it may follow a failed gl_target_make, and zeroes their
// names so that a second call does nothing.
void gl_target_free(GlDevice* device)
{
    if (device->framebuffer)
        gGl.DeleteFramebuffers(1, &device->framebuffer);
    if (device->depth)
        gGl.DeleteRenderbuffers(1, &device->depth);
    if (device->colour)
        gGl.DeleteTextures(1, &device->colour);
    device->framebuffer = device->depth = device->colour = 0;
}

// Binds the device's framebuffer if the shadow records another one. Unless a read-back is pending
// or memory is unchanged since the last transfer, it then converts the target's memory to RGBA8
// and replaces the colour texture's contents with it.
void gl_target_begin(GlDevice* device)
{
    PlatSurface* target = device->target;
    // The viewport is set together with the bind, because each device's framebuffer has its own
    // size.
    if (gGlShadow[SH_FRAMEBUFFER] != device->framebuffer) {
        gGlShadow[SH_FRAMEBUFFER] = device->framebuffer;
        gGl.BindFramebuffer(GL_FRAMEBUFFER, device->framebuffer);
        gGl.Viewport(0, 0, static_cast<GLsizei>(device->width), static_cast<GLsizei>(device->height));
    }
    // A pending read_back means draws have reached the framebuffer since memory was last filled,
    // so uploading memory now would overwrite the drawn frame.
    if (target->read_back || target->revision == device->target_revision)
        return;
    gl_state_forget();
    const PlatPixelFormat& f = target->desc.format;
    // Bytes per pixel come from the bit count: 16 bits gives 2 and 32 gives 4.
    u32 bytes = f.bit_count / 8;
    device->scratch.resize(static_cast<std::size_t>(device->width) * device->height * 4);
    u8* out = device->scratch.data();
    for (u32 y = 0; y < device->height; ++y) {
        const u8* row = target->pixels.data() + static_cast<std::size_t>(y) * target->desc.pitch;
        for (u32 x = 0; x < device->width; ++x, out += 4) {
            // Each pixel is unpacked to ARGB and stored as bytes R, G, B, A, the order GL_RGBA
            // with GL_UNSIGNED_BYTE expects; 0xFF102030 becomes 10 20 30 FF.
            u32 argb = plat_unpack_argb(plat_read_pixel(row + static_cast<std::size_t>(x) * bytes, bytes), f);
            out[0] = static_cast<u8>(argb >> 16);
            out[1] = static_cast<u8>(argb >> 8);
            out[2] = static_cast<u8>(argb);
            out[3] = static_cast<u8>(argb >> 24);
        }
    }
    gGl.BindTexture(GL_TEXTURE_2D, device->colour);
    // Rows of width * 4 bytes are always multiples of 4, so alignment 4 matches the tightly packed
    // scratch buffer.
    gGl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gGl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(device->width),
                      static_cast<GLsizei>(device->height), GL_RGBA, GL_UNSIGNED_BYTE, device->scratch.data());
    device->target_revision = target->revision;
}

// Copies a drawn framebuffer into its target surface's memory. It finds the device drawing into
// the surface and makes the context current, doing nothing if either step fails. It then reads
// RGBA8 rows and packs each pixel into the surface format. Finally it bumps the surface revision
// and records that value as the device's, so the next gl_target_begin skips the upload.
static void read_back(PlatSurface* surface)
{
    auto it = std::find_if(gGlDevices.begin(), gGlDevices.end(),
                           [surface](const GlDevice* d) { return d->target == surface; });
    if (it == gGlDevices.end() || !plat_gl_current())
        return;
    GlDevice* device = *it;
    gl_state_forget();
    device->scratch.resize(static_cast<std::size_t>(device->width) * device->height * 4);
    gGl.BindFramebuffer(GL_FRAMEBUFFER, device->framebuffer);
    gGl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gGl.ReadPixels(0, 0, static_cast<GLsizei>(device->width), static_cast<GLsizei>(device->height), GL_RGBA,
                   GL_UNSIGNED_BYTE, device->scratch.data());
    const PlatPixelFormat& f = surface->desc.format;
    u32 bytes = f.bit_count / 8;
    const u8* in = device->scratch.data();
    for (u32 y = 0; y < device->height; ++y) {
        u8* row = surface->pixels.data() + static_cast<std::size_t>(y) * surface->desc.pitch;
        // The framebuffer's alpha is dropped; only R, G and B are packed into the surface format.
        for (u32 x = 0; x < device->width; ++x, in += 4)
            plat_write_pixel(row + static_cast<std::size_t>(x) * bytes, bytes, plat_pack_rgb(in[0], in[1], in[2], f));
    }
    // Memory now holds the frame; putting it back would only lose precision.
    device->target_revision = ++surface->revision;
}

// Marks the target as drawn, so that reads of its memory go through read_back first and
// gl_target_begin skips uploads while the hook stays set.
void gl_target_drawn(GlDevice* device)
{
    device->target->read_back = read_back;
}
