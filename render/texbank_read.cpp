// Parsing the kept 'TEXT' image into the bank's records. Every read goes
// through a reader bounded by the image, and every index or size the build
// trusts later is checked here.
#include "render/texbank.h"

#include "core/debug.h"
#include "core/rd_reader.h"
#include "platform/plat_display.h"

#include <cstdlib>
#include <cstring>

// The stream is little-endian signed 16-bit counts. A negative count -c repeats the single texel
// after it c times; a count c of zero or more copies the next c texels. Example: bytes FD FF and
// then one texel give three copies. Decoding stops when width x height texels are written or the
// stream ends.
void texbank_rle16_decode(const u8* stream, u32 length, u16* out, u32 width, u32 height)
{
    u32 total = width * height;
    u32 n = 0;
    u32 at = 0;
    while (n < total && at + 2 <= length) {
        // The cast to i16 makes a high bit mean a repeat run. Example: 0xFFFD reads as -3.
        i16 c = static_cast<i16>(stream[at] | stream[at + 1] << 8);
        at += 2;
        if (c < 0) {
            // A repeat count with no texel after it ends the decode.
            if (at + 2 > length)
                break;
            u16 v = tex_texel(stream + at, 0);
            at += 2;
            // Negating through i32 turns -32768 into 32768 without overflowing i16.
            for (u32 k = static_cast<u32>(-static_cast<i32>(c)); k && n < total; --k)
                out[n++] = v;
        } else {
            // A literal run also stops at the stream's end.
            for (u32 k = static_cast<u32>(c); k && n < total && at + 2 <= length; --k, at += 2)
                out[n++] = tex_texel(stream + at, 0);
        }
    }
    // Texels the stream did not reach are zeroed, so out always holds width x height defined
    // texels. n never exceeds total, so the size is never negative.
    std::memset(out + n, 0, (total - n) * sizeof(u16));
}

// Frees each palette's entries and releases its device palette, then frees the array. The count is
// reset, so a second call does nothing. colours and modes point into the image and are not freed.
static void free_palettes()
{
    TextureBank& b = gTextureBank;
    for (i32 i = 0; i < b.palette_count; ++i) {
        std::free(b.palettes[i].entries);
        if (b.palettes[i].palette)
            plat_palette_release(b.palettes[i].palette);
    }
    std::free(b.palettes);
    b.palettes = nullptr;
    b.palette_count = 0;
}

// Only `owned` and `buffer` are freed. Page pixels that point into the image are left alone.
static void free_pages()
{
    TextureBank& b = gTextureBank;
    for (i32 i = 0; i < b.page_count; ++i) {
        TexturePage& p = b.pages[i];
        if (p.surface)
            plat_surface_release(p.surface);
        if (p.palette)
            plat_palette_release(p.palette);
        std::free(p.buffer);
        std::free(p.owned);
    }
    std::free(b.pages);
    b.pages = nullptr;
    b.page_count = 0;
}

static void free_anims()
{
    TextureBank& b = gTextureBank;
    for (i32 i = 0; i < b.anim_count; ++i)
        std::free(b.anims[i].frames);
    std::free(b.anims);
    b.anims = nullptr;
    b.anim_count = 0;
}

// The textures array is kept and only its count is reset: read_textures refills it up to
// texture_capacity.
void texbank_free()
{
    texbank_evict();
    free_palettes();
    free_pages();
    gTextureBank.texture_count = 0;
    free_anims();
}

// Each palette is a u32 kind, a u32 count n, then n two-byte colours and n mode bytes. colours and
// modes point into the image rather than copying it, so the image must outlive the bank.
static bool read_palettes(ByteReader* r)
{
    TextureBank& b = gTextureBank;
    u32 count = rd_u32(r);
    // Each palette takes at least its 8-byte header.
    if (r->failed || static_cast<u64>(count) * 8 > rd_left(r))
        return false;
    // A count of 0 still allocates one record, so a null result always means the allocation
    // failed.
    b.palettes = static_cast<TexturePalette*>(std::calloc(count ? count : 1, sizeof(TexturePalette)));
    if (!b.palettes)
        return false;
    // The count is set before the loop, so a failure part way still lets free_palettes walk all
    // the zeroed records.
    b.palette_count = static_cast<i32>(count);
    for (u32 i = 0; i < count; ++i) {
        TexturePalette& p = b.palettes[i];
        p.kind = rd_u32(r);
        u32 n = rd_u32(r);
        p.colours = r->data + r->pos;
        // A failed skip sets r->failed, which is checked below before the record is kept.
        rd_skip(r, static_cast<u64>(n) * 2);
        p.modes = r->data + r->pos;
        rd_skip(r, n);
        if (r->failed || p.kind >= 8)
            return false;
        // The device palette has 256 entries; colours past them are unused.
        p.count = n > kPaletteEntries ? kPaletteEntries : n;
    }
    return true;
}

// Each page is a 12-byte header (type, width, height). An owned page is followed by a u32 length
// and an RLE stream that is decoded into new memory. Any other page's texels are used in place:
// one byte each for type 0, otherwise two.
static bool read_pages(ByteReader* r)
{
    TextureBank& b = gTextureBank;
    u32 count = rd_u32(r);
    if (r->failed || static_cast<u64>(count) * 12 > rd_left(r))
        return false;
    b.pages = static_cast<TexturePage*>(std::calloc(count ? count : 1, sizeof(TexturePage)));
    if (!b.pages)
        return false;
    b.page_count = static_cast<i32>(count);
    for (u32 i = 0; i < count; ++i) {
        TexturePage& p = b.pages[i];
        p.type = rd_u32(r);
        p.width = rd_u32(r);
        p.height = rd_u32(r);
        if (r->failed)
            return false;
        // Width and height are bounded here, before their product is taken below.
        if (p.width > kPageMaxSide || p.height > kPageMaxSide || (p.type & 0x7F) >= 8) {
            debug_print("texture page %u: %u x %u of type %#x", i, p.width, p.height, p.type);
            return false;
        }
        u32 texels = p.width * p.height;
        if (p.type & PAGE_OWNED) {
            u32 length = rd_u32(r);
            const u8* stream = r->data + r->pos;
            if (!rd_skip(r, length))
                return false;
            // An empty page still gets a two-byte buffer, so a null result means the allocation
            // failed.
            u16* out = static_cast<u16*>(std::malloc(texels ? texels * 2 : 2));
            if (!out)
                return false;
            texbank_rle16_decode(stream, length, out, p.width, p.height);
            // owned marks the buffer that free_pages releases. pixels points at the texels in both
            // cases.
            p.owned = out;
            p.pixels = out;
        } else {
            p.pixels = r->data + r->pos;
            if (!rd_skip(r, p.type == 0 ? texels : static_cast<u64>(texels) * 2))
                return false;
        }
    }
    return true;
}

// Each texture is 8 bytes: u16 flags, a signed page and palette byte, then u0, u1, v0, v1. They
// are written into the existing array.
static bool read_textures(ByteReader* r)
{
    TextureBank& b = gTextureBank;
    u32 count = rd_u32(r);
    if (r->failed || static_cast<u64>(count) * 8 > rd_left(r))
        return false;
    // The array was made by the load for the image's own count.
    if (count > b.texture_capacity)
        return false;
    for (u32 i = 0; i < count; ++i) {
        Texture& t = b.textures[i];
        t.flags = rd_u16(r);
        // Read as signed, so a stored 255 becomes -1.
        t.page = static_cast<i8>(rd_u8(r));
        t.palette = static_cast<i8>(rd_u8(r));
        t.u0 = rd_u8(r);
        t.u1 = rd_u8(r);
        t.v0 = rd_u8(r);
        t.v1 = rd_u8(r);
    }
    // A short read inside the loop leaves r->failed set, which the return reports.
    b.texture_count = static_cast<i32>(count);
    return !r->failed;
}

// Reads F frame indices into a new frame list; false on a short read or
// when the list cannot be made.
static bool read_frames(ByteReader* r, TextureAnim& a, u32 count)
{
    // Every frame is a Texture record holding only a 16-bit index in flags. calloc zeroes the
    // rest.
    a.frames = static_cast<Texture*>(std::calloc(count ? count : 1, sizeof(Texture)));
    if (!a.frames)
        return false;
    for (u32 k = 0; k < count; ++k)
        a.frames[k].flags = rd_u16(r);
    return !r->failed;
}

static bool read_anims(ByteReader* r)
{
    TextureBank& b = gTextureBank;
    u32 count = rd_u32(r);
    // Three bytes is the minimum record: a u16 target and a u8 kind.
    if (r->failed || static_cast<u64>(count) * 3 > rd_left(r))
        return false;
    b.anims = static_cast<TextureAnim*>(std::calloc(count ? count : 1, sizeof(TextureAnim)));
    if (!b.anims)
        return false;
    b.anim_count = static_cast<i32>(count);
    for (u32 i = 0; i < count; ++i) {
        TextureAnim& a = b.anims[i];
        a.target = rd_u16(r);
        a.kind = rd_u8(r);
        switch (a.kind) {
        case ANIM_SCROLL_UP:
        case ANIM_SCROLL_DOWN:
            a.scroll.window = rd_u8(r);
            a.scroll.step = rd_u8(r);
            a.scroll.base = rd_u8(r);
            break;
        case ANIM_CYCLE:
        case ANIM_CYCLE_ALT:
            a.cycle.palette = rd_u16(r);
            a.cycle.delay = rd_u8(r);
            // One byte between delay and first is skipped.
            rd_u8(r);
            a.cycle.first = rd_u8(r);
            a.cycle.last = rd_u8(r);
            break;
        case ANIM_FLIP:
            a.flip.delay = rd_u8(r);
            a.flip.count = rd_u8(r);
            a.flip.ping_pong = rd_u8(r);
            // The frame count is a byte, so a list has at most 255 frames.
            if (!read_frames(r, a, a.flip.count))
                return false;
            break;
        case ANIM_STRIP_DOWN:
        case ANIM_STRIP_UP:
            a.strip.window = rd_u8(r);
            a.strip.step = rd_u8(r);
            a.strip.base = rd_u8(r);
            a.strip.count = rd_u8(r);
            if (!read_frames(r, a, a.strip.count))
                return false;
            break;
        // An unknown kind has no body, and the next record is read straight after it.
        default:
            break;
        }
        // Short reads in any body are caught here.
        if (r->failed)
            return false;
    }
    return true;
}

// Needs the kept image. The four sections are read in a fixed order, and the first failure stops
// the chain. Surfaces are made only when all four parse. Records read before a failure stay until
// the next texbank_free.
bool texbank_parse()
{
    TextureBank& b = gTextureBank;
    if (!b.image)
        return false;
    // Freeing first means the counts describe only this image.
    texbank_free();
    ByteReader r;
    rd_init_memory(&r, b.image, b.image_size);
    return read_palettes(&r) && read_pages(&r) && read_textures(&r) && read_anims(&r) &&
           texbank_create_surfaces();
}
