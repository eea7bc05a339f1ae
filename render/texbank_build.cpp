// Building the parsed bank for the open device: palette entries and device
// palettes, a surface (or on the software device a 256 x 256 buffer) per
// page filled texture by texture through the class's converters, float
// coordinates, animation frames copied and palette cycles the device
// cannot show turned into flip-books.
#include "render/texbank.h"

#include "core/debug.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "display/disp_services.h"
#include "render/font_glyph.h"
#include "render/quantiser.h"
#include "render/render_config.h"
#include "render/tex_convert.h"
#include "world/world_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The software rasterizer wraps texture coordinates at 256.
constexpr u32 kSoftPageSide = 256;

bool software() { return gDeviceCaps[CAP_SOFTWARE_RASTERIZER] != 0; }

// Quantised pages are converted into a staging buffer in the bank's own
// layout, then reduced to 8-bit indices (not on the software device, whose
// pages are never palettised).
const PlatPixelFormat kBankFormat = {32, 0x40, 0, 16, 0x1F, 0x3E0, 0x7C00, 0x8000};

bool quantised(u32 cls) { return gTextureClasses[cls].f[4] && !software(); }

bool palettes_usable()
{
    const DisplayDriver* d = gDisplayChoice.driver;
    return d && d->caps[DRV_PALETTE8] && gDeviceCaps[CAP_INDEXED_TEXTURES];
}

bool alpha_palettes_usable()
{
    const DisplayDriver* d = gDisplayChoice.driver;
    return d && d->caps[DRV_PALETTE_ALPHA] && gDeviceCaps[CAP_ALPHA_PALETTE];
}

// A palette of this kind can go on the device.
bool device_palette(u32 kind)
{
    return palettes_usable() && (!gTextureClasses[kind].f[2] || alpha_palettes_usable());
}

// The class a page is drawn with: an 8-bit page without device palettes is
// converted through its textures' palettes into a page of class 1.
u32 drawn_class(const TexturePage& p)
{
    u32 c = p.type & 0x7F;
    return c == 0 && !palettes_usable() ? 1 : c;
}

// Where converted texels go: a locked surface or the software buffer.
struct Target {
    u8* bits;
    u32 pitch;
    PlatSurface* locked;
};

bool open_target(TexturePage& p, const PlatPixelFormat& f, Target* out)
{
    *out = {};
    if (p.buffer && quantised(drawn_class(p))) {
        out->bits = static_cast<u8*>(p.buffer);
        out->pitch = p.width * 2;
        return true;
    }
    if (p.buffer) {
        out->bits = static_cast<u8*>(p.buffer);
        out->pitch = kSoftPageSide * f.bit_count / 8;
        return true;
    }
    if (!p.surface)
        return false;
    PlatLock lock{};
    if (plat_surface_lock(p.surface, true, &lock) != PLAT_OK)
        return false;
    *out = {lock.bits, lock.pitch, p.surface};
    return true;
}

void close_target(const Target& t)
{
    if (t.locked)
        plat_surface_unlock(t.locked);
}

// A page's surface or software buffer of the drawn class's format.
bool make_page(TexturePage& p, u32 width, u32 height)
{
    const PlatPixelFormat& f = *gTextureClasses[drawn_class(p)].format;
    p.palette = nullptr;
    if (!gDisplayOpen)
        return true;  // built again when a display opens
    if (software()) {
        p.buffer = std::calloc(kSoftPageSide * kSoftPageSide, f.bit_count / 8 ? f.bit_count / 8 : 1);
        return p.buffer != nullptr;
    }
    PlatSurfaceDesc d{};
    d.size = sizeof d;
    d.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    d.width = width;
    d.height = height;
    d.format = f;
    d.caps = SC_TEXTURE | (gDeviceCaps[CAP_SOFTWARE_DEVICE] ? static_cast<u32>(SC_SYSTEMMEMORY) : 0u);
    if (plat_surface_create(gDirectDraw, d, &p.surface) != PLAT_OK)
        return false;
    if (quantised(drawn_class(p))) {
        p.buffer = std::calloc(static_cast<size_t>(width) * height, sizeof(u16));
        if (!p.buffer)
            return false;
    }
    return plat_surface_set_color_key(p.surface, 0, 0) == PLAT_OK;
}

// Copies a device-palette page's indices into its surface.
bool copy_indices(TexturePage& p)
{
    if (!p.surface)
        return true;
    Target t;
    if (!open_target(p, *gTextureClasses[0].format, &t))
        return false;
    for (u32 y = 0; y < p.height; ++y)
        std::memcpy(t.bits + static_cast<size_t>(y) * t.pitch, static_cast<const u8*>(p.pixels) + y * p.width, p.width);
    close_target(t);
    return true;
}

// The converted rectangle of a texture, clipped to its page; empty when
// nothing of it lies on the page.
struct Rect {
    u32 x, y, w, h;
};

Rect texture_rect(const Texture& t, const TexturePage& p)
{
    i32 x0 = static_cast<i32>(t.u0 & 0xFF), y0 = static_cast<i32>(t.v0 & 0xFF);
    i32 w = static_cast<i32>(t.u1 & 0xFF) - x0 + 1, h = static_cast<i32>(t.v1 & 0xFF) - y0 + 1;
    if (t.flags & TEX_DOUBLE_WIDTH)
        w *= 2;
    if (t.flags & TEX_DOUBLE_HEIGHT)
        h *= 2;
    if (t.flags & TEX_BORDER) {
        --x0;
        --y0;
        w += 2;
        h += 2;
    }
    i32 x1 = x0 + w, y1 = y0 + h;
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > static_cast<i32>(p.width) ? static_cast<i32>(p.width) : x1;
    y1 = y1 > static_cast<i32>(p.height) ? static_cast<i32>(p.height) : y1;
    if (x1 <= x0 || y1 <= y0)
        return {0, 0, 0, 0};
    return {static_cast<u32>(x0), static_cast<u32>(y0), static_cast<u32>(x1 - x0), static_cast<u32>(y1 - y0)};
}

void set_float(u32* slot, float v) { std::memcpy(slot, &v, 4); }

// The slots become coordinates, always from the byte rectangle as parsed
// (`bytes`), so a texture reached twice is not converted from its floats;
// software pages are addressed against 256.
void float_coords(Texture& t, const Texture& bytes, const TexturePage& p)
{
    float w = static_cast<float>(software() ? kSoftPageSide : p.width);
    float h = texbank_coord_height(p);
    u32 u0 = bytes.u0 & 0xFF, u1 = bytes.u1 & 0xFF, v0 = bytes.v0 & 0xFF, v1 = bytes.v1 & 0xFF;
    set_float(&t.u0, static_cast<float>(u0) / w);
    set_float(&t.u1, static_cast<float>(u1 + 1) / w);
    set_float(&t.v0, static_cast<float>(v0) / h);
    set_float(&t.v1, static_cast<float>(v1 + 1) / h);
}

// A palette's colours padded to 256, so that any index reads a colour.
struct Colours {
    u8 bytes[kPaletteEntries * 2];
};

void palette_colours(const TexturePalette& pal, Colours* out)
{
    std::memset(out->bytes, 0, sizeof out->bytes);
    std::memcpy(out->bytes, pal.colours, pal.count * 2);
}

bool build_palettes()
{
    TextureBank& b = gTextureBank;
    for (i32 i = 0; i < b.palette_count; ++i) {
        TexturePalette& p = b.palettes[i];
        p.entries = static_cast<u32*>(std::calloc(kPaletteEntries, sizeof(u32)));
        if (!p.entries)
            return false;
        const TexConverterRow& row = gTexConverters[gTextureClasses[p.kind].converter];
        if (row.palette)
            row.palette(p.entries, p.colours, p.modes, p.count, true);
        if (gDisplayOpen && device_palette(p.kind) && plat_palette_create(gDirectDraw, p.entries, &p.palette) != PLAT_OK)
            return false;
    }
    return true;
}

bool build_pages()
{
    TextureBank& b = gTextureBank;
    for (i32 i = 0; i < b.page_count; ++i) {
        TexturePage& p = b.pages[i];
        if (!make_page(p, p.width, p.height))
            return false;
        if ((p.type & 0x7F) == 0 && palettes_usable() && !copy_indices(p))
            return false;
    }
    return true;
}

// Glyphs drawn a texel per pixel look ragged at low resolution unless the
// device filters them, so their texels get a 1-2-1 blur before conversion.
// The page's texels are copied first: the chunk image must stay as loaded
// for a rebuild.
bool smooth_font()
{
    TextureBank& b = gTextureBank;
    const ScreenMetrics& m = gScreenMetrics;
    if (!gDisplayOpen || !gFontGlyphs || gRenderFeatures.Bilinear || (m.width >= 640 && m.height >= 480))
        return true;
    // Characters may share a glyph (lower case drawn as upper case, the
    // unknown ones as one mark); blurred once for each, it would fade away.
    u16 done[256];
    u32 done_count = 0;
    for (u32 g = 0; g < 256; ++g) {
        const FontGlyph& glyph = gFontGlyphs[g];
        if (!glyph.advance || !glyph.drawn_height || glyph.texture >= static_cast<u32>(b.texture_count))
            continue;
        if (std::find(done, done + done_count, glyph.texture) != done + done_count)
            continue;
        done[done_count++] = glyph.texture;
        const Texture& t = b.textures[glyph.texture];
        if ((t.flags & TEX_FLAT_COLOUR) || t.page < 0 || t.page >= b.page_count)
            continue;
        TexturePage& p = b.pages[t.page];
        // An 8-bit page holds palette indices, which do not blend.
        if ((p.type & 0x7F) == 0 || !p.pixels)
            continue;
        Rect r = texture_rect(t, p);
        if (r.w < 3 || r.h < 3)
            continue;
        if (!(p.type & PAGE_OWNED)) {
            void* copy = std::malloc(static_cast<size_t>(p.width) * p.height * sizeof(u16));
            if (!copy)
                return false;
            std::memcpy(copy, p.pixels, static_cast<size_t>(p.width) * p.height * sizeof(u16));
            p.owned = copy;
            p.pixels = copy;
            p.type |= PAGE_OWNED;
        }
        auto* texels = static_cast<u16*>(p.owned);
        auto* source = static_cast<u16*>(std::malloc(static_cast<size_t>(r.w) * r.h * sizeof(u16)));
        if (!source)
            return false;
        for (u32 y = 0; y < r.h; ++y)
            std::memcpy(source + y * r.w, texels + (r.y + y) * p.width + r.x, r.w * sizeof(u16));
        tex_filter_121(texels + (r.y + 1) * p.width + r.x + 1, p.width, source + r.w + 1, r.w, r.w - 2, r.h - 2);
        std::free(source);
    }
    return true;
}

bool convert_texture(Texture& t)
{
    TextureBank& b = gTextureBank;
    u32 mode = tex_blend_mode(t.flags);
    if (t.flags & TEX_FLAT_COLOUR) {
        if (mode < kBlendModes) {
            auto* bytes = reinterpret_cast<u8*>(&t.u0);
            gColourAdjusters[gColourAdjustSlots[mode]](bytes, bytes + 4, bytes + 8, bytes + 12, mode);
        }
        return true;
    }
    if (t.page < 0 || t.page >= b.page_count)
        return true;  // draws from nothing, as a node past the bank does
    TexturePage& p = b.pages[t.page];
    u32 cls = drawn_class(p);
    if (cls == 0)
        return true;  // drawn through the device palette: byte coordinates stay
    Rect r = texture_rect(t, p);
    if (r.w && p.pixels && (p.buffer || p.surface)) {
        const TextureClass& tc = gTextureClasses[cls];
        const TexConverterRow& row = gTexConverters[tc.converter];
        const PlatPixelFormat& format = quantised(cls) ? kBankFormat : *tc.format;
        Target dst;
        if (!row.page || !open_target(p, format, &dst))
            return false;
        bool ok;
        if ((p.type & 0x7F) == 0) {
            Colours c;
            if (t.palette >= 0 && t.palette < b.palette_count)
                palette_colours(b.palettes[t.palette], &c);
            else
                std::memset(c.bytes, 0, sizeof c.bytes);
            ok = row.indexed(dst.bits, dst.pitch, static_cast<const u8*>(p.pixels), p.width, r.x, r.y, r.x, r.y, r.w,
                             r.h, c.bytes, mode, t.flags & TEX_KEYED, format);
        } else {
            ok = row.page(dst.bits, dst.pitch, p.pixels, p.width, r.x, r.y, r.w, r.h, mode, t.flags & TEX_KEYED,
                          format);
        }
        close_target(dst);
        if (!ok) {
            debug_print("texture page %d: no converter for %u-bit texels", t.page, format.bit_count);
            return false;
        }
    }
    float_coords(t, t, p);
    return true;
}

// Copies the record each frame slot names (its index is in the slot's
// flags as parsed); 0xFFFF and indices past the bank leave the slot.
void copy_frames(TextureAnim& a, u32 count)
{
    const TextureBank& b = gTextureBank;
    for (u32 k = 0; k < count; ++k) {
        u32 index = a.frames[k].flags;
        if (index < static_cast<u32>(b.texture_count))
            a.frames[k] = b.textures[index];
    }
}

bool target_ok(const TextureAnim& a) { return a.target < static_cast<u32>(gTextureBank.texture_count); }

// A palette cycle the device cannot show: every step of the cycle drawn
// once onto new 256 x 256 pages, played as a looping flip-book. An anim
// that cannot be laid out (no 8-bit page, a frame wider than a page, last
// before first) becomes inert.
bool cycle_to_flipbook(TextureAnim& a, const Texture* parsed)
{
    TextureBank& b = gTextureBank;
    AnimCycle cyc = a.cycle;
    a.kind = 0;
    if (!target_ok(a) || cyc.palette >= static_cast<u32>(b.palette_count) || cyc.last < cyc.first)
        return true;
    const Texture t = parsed[a.target];
    if ((t.flags & TEX_FLAT_COLOUR) || t.page < 0 || t.page >= b.page_count)
        return true;
    const TexturePage src = b.pages[t.page];
    if ((src.type & 0x7F) != 0 || !src.pixels)
        return true;
    Texture plain = t;
    plain.flags &= static_cast<u16>(~(TEX_DOUBLE_WIDTH | TEX_DOUBLE_HEIGHT));
    Rect r = texture_rect(plain, src);
    bool border = t.flags & TEX_BORDER;
    if (!r.w || r.w > kSoftPageSide || r.h > kSoftPageSide)
        return true;
    const TexturePalette& pal = b.palettes[cyc.palette];
    u32 cls = pal.kind == 0 ? 1 : pal.kind;
    u32 frames = cyc.last - cyc.first + 1u;
    u32 per_row = kSoftPageSide / r.w, per_page = per_row * (kSoftPageSide / r.h);
    u32 new_pages = (frames + per_page - 1) / per_page;
    if (!texbank_pages_fit(static_cast<u64>(b.page_count) + new_pages))
        return false;

    auto* pages = static_cast<TexturePage*>(std::calloc(static_cast<size_t>(b.page_count) + new_pages, sizeof(TexturePage)));
    auto* list = static_cast<Texture*>(std::calloc(frames, sizeof(Texture)));
    if (!pages || !list) {
        std::free(pages);
        std::free(list);
        return false;
    }
    std::memcpy(pages, b.pages, static_cast<size_t>(b.page_count) * sizeof(TexturePage));
    std::free(b.pages);
    b.pages = pages;
    i32 first_page = b.page_count;
    for (u32 k = 0; k < new_pages; ++k) {
        TexturePage& p = b.pages[b.page_count++];
        p.type = cls;
        p.width = p.height = kSoftPageSide;
        if (!make_page(p, kSoftPageSide, kSoftPageSide)) {
            std::free(list);
            return false;
        }
    }
    a.kind = ANIM_FLIP;
    std::memset(a.bytes, 0, sizeof a.bytes);
    a.flip.delay = cyc.delay;
    a.flip.count = static_cast<u8>(frames);
    a.frames = list;

    Colours c;
    palette_colours(pal, &c);
    const TextureClass& tc = gTextureClasses[cls];
    const TexConverterRow& row = gTexConverters[tc.converter];
    const PlatPixelFormat& format = quantised(cls) ? kBankFormat : *tc.format;
    const float side = static_cast<float>(kSoftPageSide);
    for (u32 f = 0; f < frames; ++f) {
        i32 page_index = first_page + static_cast<i32>(f / per_page);
        TexturePage& p = b.pages[page_index];
        u32 x = (f % per_row) * r.w, y = ((f % per_page) / per_row) * r.h;
        Texture& slot = list[f];
        slot.flags = static_cast<u16>(t.flags | TEX_PALETTE_FRAME);
        slot.page = static_cast<i8>(page_index);
        slot.palette = -1;
        u32 in = border ? 1 : 0;
        set_float(&slot.u0, static_cast<float>(x + in) / side);
        set_float(&slot.u1, static_cast<float>(x + r.w - in) / side);
        set_float(&slot.v0, static_cast<float>(y + in) / side);
        set_float(&slot.v1, static_cast<float>(y + r.h - in) / side);
        if (p.buffer || p.surface) {
            Target dst;
            if (!row.indexed || !open_target(p, format, &dst))
                return false;
            bool ok = row.indexed(dst.bits, dst.pitch, static_cast<const u8*>(src.pixels), src.width, x, y, r.x, r.y,
                                  r.w, r.h, c.bytes, tex_blend_mode(t.flags), t.flags & TEX_KEYED, format);
            close_target(dst);
            if (!ok)
                return false;
        }
        // The next frame shows the colours one step on: last moves to first.
        u8 moved[2] = {c.bytes[cyc.last * 2], c.bytes[cyc.last * 2 + 1]};
        std::memmove(c.bytes + (cyc.first + 1) * 2, c.bytes + cyc.first * 2, (cyc.last - cyc.first) * 2u);
        std::memcpy(c.bytes + cyc.first * 2, moved, 2);
    }
    b.textures[a.target] = list[0];
    return true;
}

// `parsed`: the texture records as parsed, for the byte rectangles.
bool build_anims(const Texture* parsed)
{
    TextureBank& b = gTextureBank;
    for (i32 i = 0; i < b.anim_count; ++i) {
        TextureAnim& a = b.anims[i];
        switch (a.kind) {
        case ANIM_CYCLE:
        case ANIM_CYCLE_ALT: {
            if (!target_ok(a))
                break;
            Texture& t = b.textures[a.target];
            u32 kind = t.palette >= 0 && t.palette < b.palette_count ? b.palettes[t.palette].kind : 0;
            if (palettes_usable() && device_palette(kind)) {
                if (!(t.flags & TEX_FLAT_COLOUR) && t.page >= 0 && t.page < b.page_count)
                    float_coords(t, parsed[a.target], b.pages[t.page]);
            } else if (!cycle_to_flipbook(a, parsed)) {
                return false;
            }
            break;
        }
        case ANIM_FLIP:
            copy_frames(a, a.flip.count);
            if (a.flip.count && target_ok(a))
                a.frames[0] = b.textures[a.target];
            break;
        case ANIM_STRIP_DOWN:
        case ANIM_STRIP_UP:
            copy_frames(a, a.strip.count);
            break;
        default:
            break;
        }
    }
    return true;
}

// A quantised page's staging texels reduced to a palette of its own and
// 8-bit indices in its surface; classes 4, 5 and 7 keep index 0 clear.
bool quantise_page(TexturePage& p)
{
    u32 cls = p.type & 0x7F;
    bool rule = cls == 4 || cls == 5 || cls == 7;
    const u16* staging = static_cast<const u16*>(p.buffer);
    quant_begin(rule);
    quant_add_pixels(staging, p.width * p.height);
    u16 colours[kPaletteEntries] = {};
    quant_build_palette(0, kPaletteEntries, colours);
    u8 bytes[kPaletteEntries * 2];
    for (u32 i = 0; i < kPaletteEntries; ++i) {
        bytes[i * 2] = static_cast<u8>(colours[i]);
        bytes[i * 2 + 1] = static_cast<u8>(colours[i] >> 8);
    }
    static const u8 kNoModes[kPaletteEntries] = {};
    u32 entries[kPaletteEntries];
    tex_palette_plain(entries, bytes, kNoModes, kPaletteEntries, rule);
    if (plat_palette_create(gDirectDraw, entries, &p.palette) != PLAT_OK ||
        plat_surface_set_palette(p.surface, p.palette) != PLAT_OK)
        return false;
    PlatLock lock{};
    if (plat_surface_lock(p.surface, true, &lock) != PLAT_OK)
        return false;
    for (u32 y = 0; y < p.height; ++y)
        quant_map_row(0, staging + y * p.width, lock.bits + static_cast<size_t>(y) * lock.pitch, p.width);
    plat_surface_unlock(p.surface);
    std::free(p.buffer);
    p.buffer = nullptr;
    return true;
}

}  // namespace

float texbank_coord_height(const TexturePage& p)
{
    return static_cast<float>(software() ? kSoftPageSide : p.height);
}

bool texbank_create_surfaces()
{
    TextureBank& b = gTextureBank;
    texbank_evict();
    if (!build_palettes() || !build_pages() || !smooth_font())
        return false;
    auto* parsed = static_cast<Texture*>(std::malloc((b.texture_count ? b.texture_count : 1) * sizeof(Texture)));
    if (!parsed)
        return false;
    if (b.texture_count)
        std::memcpy(parsed, b.textures, b.texture_count * sizeof(Texture));
    bool ok = true;
    for (i32 i = 0; ok && i < b.texture_count; ++i)
        ok = convert_texture(b.textures[i]);
    ok = ok && build_anims(parsed);
    std::free(parsed);
    if (!ok)
        return false;
    for (i32 i = 0; i < b.page_count; ++i) {
        TexturePage& p = b.pages[i];
        if (p.surface && p.buffer && quantised(drawn_class(p)) && !quantise_page(p))
            return false;
    }
    for (i32 i = 0; i < b.page_count; ++i) {
        TexturePage& p = b.pages[i];
        std::free(p.owned);
        p.owned = nullptr;
        p.type &= ~PAGE_OWNED;
        p.pixels = nullptr;
        if ((p.type & 0x7F) == 0 && !palettes_usable())
            p.type = 1;  // converted through its palettes
    }
    return true;
}
