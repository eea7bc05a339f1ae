// Fuzz target: the 'TEXT' chunk as the level loader hands it over, parsed
// and built for a software device (page buffers, converters, flip-books),
// then animated. The image is read from the level arena exactly its size,
// so a read past it is caught by the sanitizers.
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "display/disp_services.h"
#include "render/texbank.h"
#include "tests/fixtures/wad_builder.h"
#include "tests/fuzz/fuzz_replay.h"

#include <vector>

namespace {

PlatPixelFormat format(u32 bits, u32 r, u32 g, u32 b, u32 a) { return {32, 0x40, 0, bits, r, g, b, a}; }

// A software device without a driver: buffers are made and filled, no
// platform call is needed.
void software_device()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    addr_space_init();
    gTextureFormats.colour_key = format(16, 0x7C00, 0x3E0, 0x1F, 0x8000);
    gTextureFormats.alpha = format(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    gTextureFormats.plain = format(16, 0xF800, 0x7E0, 0x1F, 0);
    gTextureFormats.indexed = format(8, 0, 0, 0, 0);
    gDeviceCaps[CAP_SOFTWARE_RASTERIZER] = 1;
    gDeviceCaps[CAP_SOFTWARE_DEVICE] = 1;
    gDisplayOpen = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    software_device();
    if (!mem_level_create())
        return 0;
    ByteReader r;
    rd_init_memory(&r, data, size);
    if (texbank_load_file(&r, static_cast<u32>(size)) && texbank_parse()) {
        for (int i = 0; i < 8; ++i)
            texanim_update();
        texbank_free();
        texbank_parse();  // a rebuild from the same image
    }
    texbank_clear();
    mem_level_destroy();
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    std::vector<Bytes> seeds;
    seeds.push_back(TextBankBuilder{}.build());
    TextBankBuilder a;
    a.flat = 1;
    a.palette_of(1, {0, 0x001F, 0x03E0, 0x7C00}, 2).palette_of(2, {0x8000, 0xFFFF}, 3);
    a.page8(4, 4, std::vector<u8>(16, 1)).page_texels(2, 2, 2, {0x8000, 0xFFFF, 0, 0x7C1F});
    a.page_rle(3, 3, Bytes{}.i16_(-4).u16_(0x83E0).i16_(2).u16_(1).u16_(2));
    a.texture(TEX_BORDER | 0x2000, 0, 0, 0, 3, 0, 3).texture(TEX_KEYED | 0x4000, 1, -1, 0, 1, 0, 1);
    a.texture(TEX_DOUBLE_WIDTH | TEX_DOUBLE_HEIGHT, 2, -1, 1, 2, 1, 2).texture(0x3001, -1, -1, 10, 20, 30, 40);
    // Texture 0 is the flat colour; the cycle becomes a flip-book page.
    a.cycle(1, 0, 1, 1, 3).flip(2, 1, true, {2, 3, 0xFFFF}).strip(3, ANIM_STRIP_UP, 1, 1, 0, {2, 3});
    a.scroll(3, ANIM_SCROLL_DOWN, 1, 3, 0);
    seeds.push_back(a.build());
    for (const Bytes& s : seeds)
        add(s.data.data(), s.size());
}
