/*
 * Parses a Windows bitmap from a ByteReader into a Bitmap whose rows run from the top, 3 bytes a
 * pixel. bmp_read reads the file and info headers and takes the channel masks or skips the rest of
 * the header. It then reads any palette, skips to the pixel offset and checks that every row fits
 * in what the reader has left; only then does it allocate and convert row by row. Any failure
 * leaves *out as an empty Bitmap. bmp_load opens the path with a size cap and hands a stream
 * reader to bmp_read.
 */
#include "display/bmp_read.h"

#include "core/le_bytes.h"
#include "platform/plat_files.h"

#include <bit>
#include <cstdio>
#include <new>

namespace {

constexpr u32 kCompressionNone = 0;
constexpr u32 kCompressionMasks = 3;
constexpr u32 kInfoHeaderSize = 40;
// A picture of 4096 x 4096 at 32 bits; the slideshow's are 640 x 480.
constexpr u64 kBmpMaxBytes = 64u << 20;

struct BmpHeader {
    u32 pixel_offset;
    u32 header_size;
    i32 width;
    i32 height;
    u16 planes;
    u16 bpp;
    u32 compression;
    u32 colours_used;
};

// A channel of a 32-bit pixel under its mask, widened or narrowed to 8 bits.
u8 masked_channel(u32 pixel, u32 mask)
{
    if (!mask)
        return 0;
    // The field is shifted down to bit 0. A field of 8 or more bits keeps its top 8 bits, so a
    // 10-bit field drops its 2 low bits. A narrower field is scaled to 0..255: mask 0x7C00 with
    // field value 16 gives 16 * 255 / 31 = 131.
    u32 v = (pixel & mask) >> std::countr_zero(mask);
    u32 bits = static_cast<u32>(std::popcount(mask));
    return static_cast<u8>(bits >= 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1));
}

} // namespace

bool bmp_read(ByteReader* r, Bitmap* out)
{
    *out = Bitmap{};
    u64 start = r->pos;
    BmpHeader h{};
    if (rd_u16(r) != 0x4D42) // "BM"
        return false;
    rd_u32(r); // file size: not trusted, the reader's bound is the file
    rd_u32(r);
    h.pixel_offset = rd_u32(r);
    h.header_size = rd_u32(r);
    h.width = rd_i32(r);
    h.height = rd_i32(r);
    h.planes = rd_u16(r);
    h.bpp = rd_u16(r);
    h.compression = rd_u32(r);
    rd_skip(r, 12); // image size and resolution
    h.colours_used = rd_u32(r);
    rd_u32(r);
    if (r->failed || h.header_size < kInfoHeaderSize || h.planes != 1)
        return false;
    bool top_down = h.height < 0;
    // A negative height marks top-down rows. It is widened to i64 before negating, so negating the
    // most negative i32 does not overflow.
    i64 height = top_down ? -static_cast<i64>(h.height) : h.height;
    if (h.width < 1 || h.width > static_cast<i32>(kBmpMaxSide) || height < 1 || height > kBmpMaxSide)
        return false;
    u32 bpp = h.bpp;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return false;
    u32 masks[3] = {0xFF0000, 0xFF00, 0xFF};
    if (h.compression == kCompressionMasks && bpp == 32) {
        // A header of 41 to 51 bytes would hold only part of the masks. A header of 52 bytes or
        // more holds all three at bytes 40 to 51.
        if (h.header_size > kInfoHeaderSize && h.header_size < kInfoHeaderSize + 12)
            return false;
        for (u32& m : masks)
            m = rd_u32(r);
        // A larger header holds the masks itself; a 40-byte one is followed by them.
        if (h.header_size > kInfoHeaderSize)
            rd_skip(r, h.header_size - kInfoHeaderSize - 12);
    } else if (h.compression == kCompressionNone) {
        rd_skip(r, h.header_size - kInfoHeaderSize);
    } else {
        return false;
    }
    u32 palette[256] = {};
    u32 colours = 0;
    if (bpp <= 8) {
        u32 most = 1u << bpp;
        colours = h.colours_used ? h.colours_used : most;
        if (colours > most)
            return false;
        for (u32 i = 0; i < colours; ++i) {
            u8 b = rd_u8(r), g = rd_u8(r), red = rd_u8(r);
            rd_u8(r);
            palette[i] = (static_cast<u32>(red) << 16) | (static_cast<u32>(g) << 8) | b;
        }
    }
    // here is how far the headers and palette took the reader from start. A pixel offset that
    // falls inside them is refused, and the gap up to the offset is skipped.
    u64 here = r->pos - start;
    if (r->failed || h.pixel_offset < here || !rd_skip(r, h.pixel_offset - here))
        return false;
    u32 width = static_cast<u32>(h.width);
    // Rows are padded to whole 4-byte words: width 3 at 24 bits is 9 bytes of pixels, and (72 +
    // 31) / 32 * 4 = 12.
    u64 row_bytes = (static_cast<u64>(width) * bpp + 31) / 32 * 4;
    if (row_bytes * static_cast<u64>(height) > rd_left(r))
        return false;
    out->width = width;
    out->height = static_cast<u32>(height);
    std::vector<u8> row;
    try {
        out->rgb.assign(static_cast<std::size_t>(width) * out->height * 3, 0);
        row.resize(row_bytes);
    } catch (const std::bad_alloc&) {
        // The size comes from the file: where the memory is not there, the
        // picture is not read, as a bad one is not.
        *out = Bitmap{};
        return false;
    }
    for (u32 y = 0; y < out->height; ++y) {
        if (!rd_bytes(r, row.data(), row_bytes)) {
            *out = Bitmap{};
            return false;
        }
        // Bottom-up files store the bottom row first, so their file row 0 lands in the last row of
        // rgb.
        u32 dest_row = top_down ? y : out->height - 1 - y;
        u8* dest = out->rgb.data() + static_cast<std::size_t>(dest_row) * width * 3;
        for (u32 x = 0; x < width; ++x, dest += 3) {
            u32 colour;
            if (bpp <= 8) {
                u32 bit = x * bpp;
                // Pixels pack from the high bits of each byte. At 4 bits, x = 0 gives shift 8 - 4
                // - 0 = 4 (the high nibble), and x = 1 gives shift 0.
                u32 index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // An index past the palette reads as black.
                colour = index < colours ? palette[index] : 0;
            } else if (bpp == 24) {
                const u8* p = &row[x * 3];
                colour = (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[1]) << 8) | p[0];
            } else {
                const u8* p = &row[x * 4];
                u32 v = le_u32(p);
                colour = (static_cast<u32>(masked_channel(v, masks[0])) << 16) |
                         (static_cast<u32>(masked_channel(v, masks[1])) << 8) | masked_channel(v, masks[2]);
            }
            dest[0] = static_cast<u8>(colour >> 16);
            dest[1] = static_cast<u8>(colour >> 8);
            dest[2] = static_cast<u8>(colour);
        }
    }
    return true;
}

bool bmp_load(const char* path, Bitmap* out)
{
    *out = Bitmap{};
    std::FILE* f = path ? plat_open_read(path, kBmpMaxBytes) : nullptr;
    if (!f)
        return false;
    ByteReader r;
    rd_init_stream(&r, f);
    bool ok = bmp_read(&r, out);
    std::fclose(f);
    return ok;
}
