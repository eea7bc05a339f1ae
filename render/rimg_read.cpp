#include "render/rimg.h"

#include "core/addr_space.h"
#include "core/debug.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"

#include <cstring>

RawImage* gRawImages;
u32 gRawImageCount;

// Plain images live in the level arena, so none holds more texels than it;
// a run-length image may decode to no more than the plain ones could, or
// its surface and decode buffer would be bounded by nothing.
constexpr u64 kRimgMaxTexelBytes = kLevelArenaSize;

bool rimg_read_chunk(ByteReader* r)
{
    if (gRawImageCount)
        rimg_free();
    u32 count = rd_u32(r);
    if (r->failed)
        return false;
    if (count == 0)
        return true;
    // Each image takes at least its 10-byte header.
    if (static_cast<u64>(count) * 10 > rd_left(r))
        return false;
    RawImage* images = static_cast<RawImage*>(mem_level_alloc_aligned(count * static_cast<u32>(sizeof(RawImage)), 4));
    if (!images)
        return false;
    std::memset(images, 0, count * sizeof(RawImage));
    gRawImages = images;
    u64 texel_bytes = 0;
    for (u32 i = 0; i < count; ++i) {
        RawImage& im = images[i];
        im.width = rd_u32(r);
        im.height = rd_u32(r);
        im.format = rd_u16(r);
        u64 bytes = im.format & RIMG_RLE ? rd_u32(r) : static_cast<u64>(im.width) * im.height * 2;
        if (r->failed || bytes > rd_left(r))
            return false;
        texel_bytes += static_cast<u64>(im.width) * im.height * 2;
        if (texel_bytes > kRimgMaxTexelBytes) {
            debug_print("raw images: more than %llu MB of texels", static_cast<unsigned long long>(kRimgMaxTexelBytes >> 20));
            return false;
        }
        // A stream keeps its length in the word before it, for the upload.
        u32 head = im.format & RIMG_RLE ? 4 : 0;
        u8* block = static_cast<u8*>(mem_level_alloc_aligned(static_cast<u32>(bytes) + head, 4));
        if ((bytes || head) && !block)
            return false;
        if (head)
            std::memcpy(block, &bytes, 4);
        u8* pixels = block ? block + head : nullptr;
        if (bytes && !rd_bytes(r, pixels, bytes))
            return false;
        im.pixels = addr_of(pixels);
        gRawImageCount = i + 1;
    }
    return true;
}
