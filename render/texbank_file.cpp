#include "render/texbank.h"

#include "core/debug.h"
#include "core/le_bytes.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"

#include <cstring>

TextureBank gTextureBank;

// Walks the four sections of the image; the page and texture counts come
// out. Every size is checked against what is left before it is skipped.
static bool walk_image(const u8* image, u32 size, u32* page_count, u32* texture_count)
{
    ByteReader r;
    rd_init_memory(&r, image, size);
    u32 palettes = rd_u32(&r);
    for (u32 i = 0; i < palettes && !r.failed; ++i) {
        rd_u32(&r);  // kind
        u64 n = rd_u32(&r);
        rd_skip(&r, n * 3);  // u16 colours, u8 blend modes
    }
    u32 pages = rd_u32(&r);
    *page_count = pages;
    for (u32 i = 0; i < pages && !r.failed; ++i) {
        u32 type = rd_u32(&r);
        u64 texels = static_cast<u64>(rd_u32(&r)) * rd_u32(&r);
        if (type & 0x80)
            rd_skip(&r, rd_u32(&r));
        else
            rd_skip(&r, type == 0 ? texels : texels * 2);
    }
    *texture_count = rd_u32(&r);
    rd_skip(&r, static_cast<u64>(*texture_count) * 8);
    u32 anims = rd_u32(&r);
    for (u32 i = 0; i < anims && !r.failed; ++i) {
        rd_u16(&r);  // target texture
        switch (rd_u8(&r)) {
        case 1:
        case 2:
            rd_skip(&r, 3);
            break;
        case 7:
        case 9:
            rd_skip(&r, 6);
            break;
        case 8:
            rd_skip(&r, 1);
            rd_skip(&r, static_cast<u64>(rd_u8(&r)) * 2 + 1);
            break;
        case 10:
        case 11:
            rd_skip(&r, 3);
            rd_skip(&r, static_cast<u64>(rd_u8(&r)) * 2);
            break;
        default:
            break;
        }
    }
    return !r.failed;
}

bool texbank_pages_fit(u64 pages)
{
    if (pages <= kBankMaxPages)
        return true;
    debug_print("texture bank: %llu pages, more than the %u (%u MB of texels) a device holds",
                static_cast<unsigned long long>(pages), kBankMaxPages, kBankMaxTexelBytes >> 20);
    return false;
}

bool texbank_load_file(ByteReader* r, u32 size)
{
    u8* image = static_cast<u8*>(mem_level_alloc_aligned(size, 4));
    if (!image || !rd_bytes(r, image, size))
        return false;
    u32 pages = 0, count = 0;
    if (!walk_image(image, size, &pages, &count)) {
        debug_print("texture chunk: sections overrun the chunk");
        return false;
    }
    if (!texbank_pages_fit(pages))
        return false;
    gTextureBank.image = image;
    gTextureBank.image_size = size;
    // The array is made once per level; a later 'TEXT' with more textures
    // than it holds gets a new one rather than a parse past its end.
    if (count >= 1 && (!gTextureBank.textures || count > gTextureBank.texture_capacity)) {
        if (static_cast<u64>(count) * sizeof(Texture) > 0xFFFFFFFFu)
            return false;
        u32 bytes = count * static_cast<u32>(sizeof(Texture));
        gTextureBank.textures = static_cast<Texture*>(mem_level_alloc_aligned(bytes, 4));
        if (!gTextureBank.textures)
            return false;
        std::memset(gTextureBank.textures, 0, bytes);
        gTextureBank.texture_capacity = count;
    }
    return true;
}

void texbank_clear()
{
    // The parsed records live on the heap, not in the arena.
    texbank_free();
    texbank_reset();
}

void texbank_reset()
{
    gTextureBank = {};
}
