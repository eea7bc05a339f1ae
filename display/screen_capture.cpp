/*
 * Writes a locked surface out as an uncompressed, top-down 24-bit TGA file. Each pixel is read
 * little-endian from 1 to 4 bytes. It is then turned into blue, green and red, either through the
 * surface's 256-entry palette or through per-channel masks that Channel reduces to a shift and an
 * integer scale. The surface stays locked from just before the file opens until every row is
 * written and flushed. Any failure unlocks it, names the reason and discards a partly written
 * file.
 */
#include "display/screen_capture.h"

#include "platform/plat_files.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Channel {
    u32 mask;
    u32 shift;
    u32 scale;
};

// 255 / the channel's largest value, an integer division: a 5-bit channel
// scales by 8, a 6-bit one by 4.
Channel channel_of(u32 mask)
{
    // A missing mask gives scale 0, so that channel always writes 0.
    if (!mask)
        return {0, 0, 0};
    u32 shift = static_cast<u32>(std::countr_zero(mask));
    return {mask, shift, 255 / (mask >> shift)};
}

u8 channel_value(u32 pixel, const Channel& c)
{
    // For a 565 red mask 0xF800 the shift is 11, and a full 31 becomes 31 * 8 = 248, so the
    // brightest value stops short of 255.
    return static_cast<u8>(((pixel & c.mask) >> c.shift) * c.scale);
}

bool write_all(std::FILE* f, const std::vector<u8>& bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

} // namespace

bool screen_capture_tga(const char* name, PlatDriver* ddraw, PlatSurface* surface, std::string* why)
{
    std::string local;
    std::string* w = why ? why : &local;
    auto fail = [w](const std::string& reason) {
        *w = reason;
        return false;
    };
    PlatSurfaceDesc desc;
    if (!surface || plat_surface_desc(surface, &desc) != PLAT_OK)
        return fail("no surface to capture");
    u32 bytes = desc.format.bit_count / 8;
    // Width and height go into 16-bit header fields, hence the 0xFFFF limit.
    if (desc.format.bit_count % 8 != 0 || bytes < 1 || bytes > 4 || desc.width > 0xFFFF || desc.height > 0xFFFF)
        return fail("a surface of an unknown layout");
    const Channel red = channel_of(desc.format.r_mask);
    const Channel green = channel_of(desc.format.g_mask);
    const Channel blue = channel_of(desc.format.b_mask);
    // An indexed pixel holds no colour of its own; without its palette the
    // picture would come out black.
    const bool indexed = (desc.format.flags & PF_PALETTEINDEXED8) != 0;
    u32 palette[256];
    // An indexed pixel must be one byte and needs the palette fetched; a mask surface needs at
    // least one colour mask.
    if (indexed ? bytes != 1 || plat_surface_get_palette(surface, palette) != PLAT_OK
                : !(red.mask | green.mask | blue.mask))
        return fail("a surface without colours");
    PlatLock lock;
    if (plat_surface_lock(surface, true, &lock) != PLAT_OK)
        return fail("the surface cannot be locked");
    PlatOpenStatus status;
    std::FILE* f = plat_open_write(name, PLAT_WRITE_NEW, &status);
    if (!f) {
        plat_surface_unlock(surface);
        return fail(std::string(name) + ": " + status.reason);
    }
    std::vector<u8> header(18, 0);
    header[2] = 2; // uncompressed true colour
    header[12] = static_cast<u8>(desc.width);
    header[13] = static_cast<u8>(desc.width >> 8);
    header[14] = static_cast<u8>(desc.height);
    header[15] = static_cast<u8>(desc.height >> 8);
    header[16] = 24;
    header[17] = 0x20; // rows from the top
    bool ok = write_all(f, header);
    // One row of blue, green, red triples, reused for every line.
    std::vector<u8> row(static_cast<std::size_t>(desc.width) * 3);
    for (u32 y = 0; ok && y < desc.height; ++y) {
        const u8* src = lock.bits + static_cast<std::size_t>(y) * lock.pitch;
        for (u32 x = 0; x < desc.width; ++x, src += bytes) {
            u32 pixel = 0;
            for (u32 i = 0; i < bytes; ++i)
                pixel |= static_cast<u32>(src[i]) << (8 * i);
            if (indexed) {
                const u32 bgr = palette[pixel];  // 0x00BBGGRR
                row[x * 3 + 0] = static_cast<u8>(bgr >> 16);
                row[x * 3 + 1] = static_cast<u8>(bgr >> 8);
                row[x * 3 + 2] = static_cast<u8>(bgr);
                continue;
            }
            row[x * 3 + 0] = channel_value(pixel, blue);
            row[x * 3 + 1] = channel_value(pixel, green);
            row[x * 3 + 2] = channel_value(pixel, red);
        }
        ok = write_all(f, row);
    }
    // Flushing first brings out a write error the buffer still held before the file is closed or
    // discarded. errno is taken at once, before unlock or discard can change it.
    ok = ok && std::fflush(f) == 0;
    int err = ok ? 0 : errno;
    plat_surface_unlock(surface);
    // A cut-off file (a full disk) is reported and removed, never passed
    // off as a screenshot.
    if (!ok)
        plat_write_discard(f, name);
    else if (std::fclose(f) != 0) {
        ok = false;
        err = errno;
    }
    // True on success; a failure with no errno is reported as EIO.
    return ok || fail(std::string(name) + ": " + std::strerror(err ? err : EIO));
}
