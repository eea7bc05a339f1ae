// Fuzz target: a tile pack read, its overlays composited (every group
// reached), its images placed in the atlas and its pages built for the
// software rasterizer; the input is read through a bounded memory reader.
#include "core/rd_reader.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "game/game_services.h"
#include "render/tile_pack.h"
#include "tests/fixtures/picture_builder.h"
#include "tests/fuzz/fuzz_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gDeviceCaps[CAP_SOFTWARE_RASTERIZER] = 1;
    gDisplayOpen = true;
    gHighestLevel = size > 0 ? data[0] % 10 : 8;
    gHighestMap = 5;
    ByteReader r;
    rd_init_memory(&r, data, size);
    tile_read_pack(&r);
    tile_free_pack();
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    std::vector<u8> pack = tile_pack_bytes(tile_pack_records());
    add(pack.data(), pack.size());
    // Only the singles and the first group: a short pack.
    add(pack.data(), (20 + 11) * (536 + 8 * 8 * 3));
}
