// Texture surfaces as GL textures: converted to RGBA8 on the CPU from any
// mask format, or through the palette for 8-bit surfaces, with the colour
// key taken on the raw texel into a mask beside them. An upload is redone
// when the surface's revision or its palette's changed, so a palette whose
// entries cycle shows its new colours at the next draw.
#include "platform/gl/plat_gl_device.h"

#include <algorithm>
#include <unordered_set>

// Reads 0 to 4 bytes little-endian into the low bits: bytes 34 12 give 0x1234, and zero bytes give
// 0.
static u32 read_texel(const u8* p, u32 bytes)
{
    u32 v = 0;
    for (u32 i = 0; i < bytes; ++i)
        v |= static_cast<u32>(p[i]) << (8 * i);
    return v;
}

// Rebuilds both GL textures of one surface from its memory: an RGBA8 copy, and an R8 mask that is
// 255 where the raw texel lies in the colour-key range. It then records the serials and revisions
// it was built from, so gl_texture_get can tell when the textures are stale.
static void upload(GlDevice* device, GlTexture* t, PlatSurface* s)
{
    const PlatPixelFormat& f = s->desc.format;
    u32 w = s->desc.width, h = s->desc.height, bytes = f.bit_count / 8;
    // Any 8-bit format is read as palette indices, whatever its masks say.
    bool indexed = f.bit_count == 8;
    static const u32 kNoPalette[256] = {};
    // A surface without a palette looks every index up in a table of zeros, so its texels come out
    // as black with alpha 255.
    const u32* entries = s->palette ? s->palette->entries : kNoPalette;
    std::vector<u8> rgba(static_cast<std::size_t>(w) * h * 4), key(static_cast<std::size_t>(w) * h);
    t->keyed = false;
    for (u32 y = 0; y < h; ++y) {
        const u8* row = s->pixels.data() + static_cast<std::size_t>(y) * s->desc.pitch;
        for (u32 x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * w + x;
            u32 raw = read_texel(row + static_cast<std::size_t>(x) * bytes, bytes);
            u8* out = &rgba[i * 4];
            if (indexed) {
                // Palette entries are bytes R, G, B, flags.
                u32 e = entries[raw & 0xFF];
                out[0] = static_cast<u8>(e);
                out[1] = static_cast<u8>(e >> 8);
                out[2] = static_cast<u8>(e >> 16);
                out[3] = 0xFF;
            } else {
                u32 argb = plat_unpack_argb(raw, f);
                out[0] = static_cast<u8>(argb >> 16);
                out[1] = static_cast<u8>(argb >> 8);
                out[2] = static_cast<u8>(argb);
                out[3] = static_cast<u8>(argb >> 24);
            }
            // The key is compared on the raw value before conversion, inclusive at both ends: with
            // lo 5 and hi 7, raw values 5, 6 and 7 are keyed.
            bool keyed = s->has_color_key && raw >= s->desc.ckey_lo && raw <= s->desc.ckey_hi;
            key[i] = keyed ? 0xFF : 0;
            // Becomes true once any texel is keyed.
            t->keyed |= keyed;
        }
    }
    gl_state_forget();
    t->sampling = kGlUnknown;
    // Both names are created together on the first upload and reused afterwards; TexImage2D
    // reallocates storage each time, so a change of size is handled.
    if (!t->texels) {
        gGl.GenTextures(1, &t->texels);
        gGl.GenTextures(1, &t->key);
    }
    // Alignment 1 is needed because rows of the R8 mask are w bytes long, which need not be a
    // multiple of 4; a width of 3 gives 3-byte rows.
    gGl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGl.BindTexture(GL_TEXTURE_2D, t->texels);
    gGl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, rgba.data());
    // Only level 0 exists, and a maximum level of 0 makes the texture complete without mipmaps.
    gGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gGl.BindTexture(GL_TEXTURE_2D, t->key);
    gGl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RED,
                   GL_UNSIGNED_BYTE, key.data());
    gGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    t->surface = s;
    t->serial = s->serial;
    t->revision = s->revision;
    t->palette_serial = s->palette ? s->palette->serial : 0;
    t->palette_revision = s->palette ? s->palette->revision : 0;
}

// Returns the device's upload of a surface, found by serial, and returns null for a null surface.
// It first settles the surface so that a pending read-back reaches memory. It uploads again when
// the surface's revision differs or, for 8-bit surfaces, when the palette's serial or revision
// differs.
GlTexture* gl_texture_get(GlDevice* device, PlatSurface* surface)
{
    if (!surface)
        return nullptr;
    plat_surface_settle(surface);
    auto it = std::find_if(device->textures.begin(), device->textures.end(),
                           [surface](const GlTexture& t) { return t.serial == surface->serial; });
    if (it == device->textures.end()) {
        // A new entry has texels 0, so upload creates its texture names.
        device->textures.push_back(GlTexture{});
        it = device->textures.end() - 1;
    } else {
        u64 palette_serial = surface->palette ? surface->palette->serial : 0;
        u32 palette_revision = surface->palette ? surface->palette->revision : 0;
        // Surfaces that are not 8-bit ignore their palette entirely.
        bool palette_same = surface->desc.format.bit_count != 8 ||
                            (it->palette_serial == palette_serial && it->palette_revision == palette_revision);
        if (it->revision == surface->revision && palette_same)
            return &*it;
    }
    upload(device, &*it, surface);
    return &*it;
}

// The mask is deleted only together with texels, because both are created together.
static void free_texture(GlTexture& t)
{
    gl_state_forget();
    if (t.texels) {
        gGl.DeleteTextures(1, &t.texels);
        gGl.DeleteTextures(1, &t.key);
    }
}

// Surfaces released since the last scene take their uploads and their
// binding with them: an untextured draw still looks the bound one up.
void gl_texture_prune(GlDevice* device)
{
    // Serials of every surface the driver still holds; any upload whose serial is not among them
    // is released.
    std::unordered_set<u64> live;
    bool bound = false;
    for (const PlatSurface* s : device->driver->surfaces) {
        live.insert(s->serial);
        bound |= s == device->texture;
    }
    if (!bound)
        device->texture = nullptr;
    // stable_partition keeps the live entries in their order at the front and returns the first
    // dead one; the entries from there on are freed and erased.
    auto dead = std::stable_partition(device->textures.begin(), device->textures.end(),
                                      [&](const GlTexture& t) { return live.count(t.serial) != 0; });
    for (auto it = dead; it != device->textures.end(); ++it)
        free_texture(*it);
    device->textures.erase(dead, device->textures.end());
}

void gl_texture_free_all(GlDevice* device)
{
    for (GlTexture& t : device->textures)
        free_texture(t);
    device->textures.clear();
}

// For each device of this driver, makes the context current and frees all its textures. A device
// whose context cannot be made current keeps its entries.
void plat_gl_evict(PlatDriver* driver)
{
    for (GlDevice* device : gGlDevices)
        if (device->driver == driver && plat_gl_current())
            gl_texture_free_all(device);
}
