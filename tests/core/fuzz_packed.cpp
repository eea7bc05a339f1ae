// Fuzz target: the packed-file decoder. The first two bytes are the unpacked
// size, the rest the body; the output buffer is exactly that size, so any
// write or read past it is caught by the sanitizers.
#include "core/file_packed.h"
#include "tests/fuzz/fuzz_replay.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    u32 unpacked = data[0] | data[1] << 8;
    std::vector<u8> out(unpacked);
    std::vector<u8> body(data + 2, data + size);
    lz_decode(body.data(), static_cast<u32>(body.size()), out.data(), unpacked);
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    const u8 abcabc[] = {6, 0, 0x03, 'a', 'b', 'c', 0x80, 0x03};
    const u8 xs[] = {11, 0, 0x01, 'x', 0xF0, 0x01};
    const u8 mixed[] = {40, 0, 0x04, 'w', 'x', 'y', 'z', 0xF0, 0x04, 0x00, 0xB0, 0x03, 0x02, 'q', 'r', 0xC0, 0x0C};
    add(abcabc, sizeof abcabc);
    add(xs, sizeof xs);
    add(mixed, sizeof mixed);
}
