// Fuzz target: the bitmap reader. The input is the whole file, read from a
// buffer of exactly its size, so any read past it is caught by the
// sanitizers; a decoded bitmap must hold exactly its pixels.
#include "display/bmp_read.h"
#include "tests/fixtures/bmp_fixture.h"
#include "tests/fuzz/fuzz_replay.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<u8> file(data, data + size);
    ByteReader r;
    rd_init_memory(&r, file.data(), file.size());
    Bitmap b;
    if (bmp_read(&r, &b) && b.rgb.size() != static_cast<std::size_t>(b.width) * b.height * 3)
        std::abort();
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
    const std::vector<uint32_t> indices = {1, 0, 3, 2, 2, 1};
    const std::vector<uint32_t> gray = {0x000000, 0x808080, 0xFFFFFF, 0x102030};
    const BmpSpec seeds[] = {
        {3, 2, 24, {}, pixels, {}},
        {3, -2, 32, {}, pixels, {0xFF0000, 0xFF00, 0xFF}},
        {3, 2, 8, gray, indices, {}},
        {3, -2, 4, gray, indices, {}},
        {3, 2, 1, {0, 0xFFFFFF}, {1, 0, 1, 0, 0, 1}, {}},
    };
    for (const BmpSpec& s : seeds) {
        std::string file = bmp_build(s);
        add(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    }
}
