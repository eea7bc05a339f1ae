/*
 * Places images on the atlas pages and copies pixels into surfaces. atlas_place_image scans a
 * page's 32-row occupancy bitmap for the first free rectangle of 8 x 8 blocks and marks it. It
 * allocates the page's texels on first use and copies the image in as RGBA, applying a colour key.
 * atlas_clear releases every page. pic_copy_rgb_to_surface works out from each channel mask where
 * a source byte's top bits belong, then packs every pixel into a locked 16 or 32-bit surface.
 */
#include "render/atlas.h"

#include "platform/plat_display.h"

#include <bit>
#include <cstdlib>
#include <cstring>

AtlasPage gAtlasPages[kAtlasPages];
u32 gAtlasPagesUsed;

void atlas_clear()
{
    for (AtlasPage& p : gAtlasPages) {
        if (p.surface)
            plat_surface_release(p.surface);
        std::free(p.pixels);
        std::free(p.soft_pixels);
        // Back to zero: null pointers and an empty grid.
        p = AtlasPage{};
    }
    gAtlasPagesUsed = 0;
}

u32 atlas_count_bits(u32 v)
{
    return static_cast<u32>(std::popcount(v));
}

u32 atlas_top_bits(u32 n)
{
    // 0xFF00 >> n leaves n ones at the top of the low byte: n = 5 gives 0xF8, and n = 0 gives 0.
    return n >= 8 ? 0xFFu : (0xFF00u >> n) & 0xFFu;
}

u32 atlas_highest_bit(u32 v)
{
    return v ? 31u - static_cast<u32>(std::countl_zero(v)) : 0u;
}

static void copy_texel(u8* out, const u8* in)
{
    u8 r = in[0], g = in[1], b = in[2];
    // Pure cyan, (0, 255, 255), is the key: it becomes a texel of all zeros, with alpha 0.
    if (r == 0 && g == 255 && b == 255) {
        out[0] = out[1] = out[2] = out[3] = 0;
    } else if (r < 8 && g < 8 && b < 8) {
        // Near-black must stay visible where 0 means transparent.
        out[0] = out[1] = out[2] = 8;
        out[3] = 255;
    } else {
        out[0] = r, out[1] = g, out[2] = b, out[3] = 255;
    }
}

bool atlas_place_image(u32 page, i32 width, i32 height, u16* x, u16* y, const u8* rgb)
{
    if (page >= kAtlasPages || width < 8 || height < 8 || !rgb)
        return false;
    // Block counts round down: width 20 gives bw 2. The rectangle taken is bw + 2 columns by bh +
    // 1 rows, so 20 x 20 takes 4 x 3 blocks.
    u32 bw = static_cast<u32>(width) / 8, bh = static_cast<u32>(height) / 8;
    // bw or bh of 32 means 256 texels or more.
    if (bw >= 32 || bh >= 32)
        return false;
    AtlasPage& p = gAtlasPages[page];
    // bw + 2 columns; at the last column the top one falls off the page, so
    // the mask is built in 64 bits and cut to the row.
    const u64 run = (u64{1} << (bw + 2)) - 1;
    // Rows r..r + bh stay inside the grid's 32 rows; columns may reach 32, the one the mask cut
    // drops.
    for (u32 r = 0; r + bh <= 31; ++r) {
        for (u32 c = 0; c + bw <= 31; ++c) {
            u32 mask = static_cast<u32>((run << c) & 0xFFFFFFFFu);
            bool free = true;
            // Every row of the rectangle must be free in every masked column.
            for (u32 k = r; k <= r + bh && free; ++k)
                free = (p.occupancy[k] & mask) == 0;
            if (!free)
                continue;
            if (!p.pixels) {
                // Zeroed, so texels that no image covers have alpha 0; on failure nothing has been
                // marked yet, so the grid still matches the texels.
                p.pixels = static_cast<u8*>(std::calloc(kAtlasSide * kAtlasSide, 4));
                if (!p.pixels)
                    return false;
            }
            for (u32 k = r; k <= r + bh; ++k)
                p.occupancy[k] |= mask;
            *x = static_cast<u16>(8 * c);
            *y = static_cast<u16>(8 * r);
            // The page offset is ((8r + row) x 256 + 8c + col) x 4; 8c + width stays below 256,
            // since width < 8 (bw + 1) and c + bw <= 31.
            for (i32 row = 0; row < height; ++row)
                for (i32 col = 0; col < width; ++col)
                    copy_texel(p.pixels + ((8 * r + row) * kAtlasSide + 8 * c + col) * 4,
                               rgb + (static_cast<size_t>(row) * width + col) * 3);
            return true;
        }
    }
    return false;
}

// Where one channel's byte lands in a pixel of `mask`.
struct ChannelPlace {
    // The bits of the source byte this channel keeps.
    u32 top;
    // The right shift applied after the kept bits are put at bits 24..31.
    u32 shift;
};

static ChannelPlace channel_place(u32 mask)
{
    // For 565 red, mask 0xF800: five bits give top 0xF8, highest bit 15 gives shift 16, and 0xF8
    // << 24 >> 16 is 0xF800. A zero mask gives top 0, so that channel adds nothing.
    return ChannelPlace{atlas_top_bits(atlas_count_bits(mask)), 31 - atlas_highest_bit(mask)};
}

bool pic_copy_rgb_to_surface(PlatSurface* surface, const u8* pixels, u32 width, u32 height, u32 key,
                             u32 bytes_per_pixel)
{
    PlatPixelFormat f{};
    if (!surface || !pixels || plat_surface_pixel_format(surface, &f) != PLAT_OK)
        return false;
    // 24-bit surfaces are not offered.
    if (f.bit_count != 16 && f.bit_count != 32)
        return false;
    const ChannelPlace place[4] = {channel_place(f.r_mask), channel_place(f.g_mask), channel_place(f.b_mask),
                                   channel_place(f.a_mask)};
    PlatLock lock{};
    if (plat_surface_lock(surface, true, &lock) != PLAT_OK)
        return false;
    // Only the overlap of the locked area and the source is written.
    u32 rows = lock.height < height ? lock.height : height, cols = lock.width < width ? lock.width : width;
    // Alpha is read only when bytes_per_pixel is 4; the source still steps by bytes_per_pixel.
    u32 channels = bytes_per_pixel == 4 ? 4 : 3;
    for (u32 y = 0; y < rows; ++y) {
        u8* line = lock.bits + static_cast<size_t>(y) * lock.pitch;
        const u8* in = pixels + static_cast<size_t>(y) * width * bytes_per_pixel;
        for (u32 x = 0; x < cols; ++x, in += bytes_per_pixel) {
            u32 value = 0;
            for (u32 ch = 0; ch < channels; ++ch)
                value |= (static_cast<u32>(in[ch] & place[ch].top) << 24) >> place[ch].shift;
            // Any pixel that packs to 0, with every channel empty under its mask, is written as
            // key.
            if (value == 0)
                value = key;
            if (f.bit_count == 32) {
                std::memcpy(line + x * 4, &value, 4);
            } else {
                // In a 16-bit format the channels sit in the low 16 bits.
                u16 v16 = static_cast<u16>(value);
                std::memcpy(line + x * 2, &v16, 2);
            }
        }
    }
    plat_surface_unlock(surface);
    return true;
}
