// With libFuzzer: writes the target's seeds (ostrevane_fuzz_seeds) into the
// corpus folders named on the command line before the run starts, so the
// fixtures' files seed the corpus without being checked in.
#include "tests/fuzz/fuzz_replay.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path* gSeedDir;
int gSeedCount;

void write_seed(const uint8_t* data, size_t size)
{
    std::ofstream out(*gSeedDir / ("seed-" + std::to_string(gSeedCount++)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (!ostrevane_fuzz_seeds)
        return 0;
    for (int i = 1; i < *argc; ++i) {
        std::filesystem::path p((*argv)[i]);
        std::error_code ec;
        if ((*argv)[i][0] == '-' || !std::filesystem::is_directory(p, ec))
            continue;
        gSeedDir = &p;
        gSeedCount = 0;
        ostrevane_fuzz_seeds(write_seed);
        gSeedDir = nullptr;
    }
    return 0;
}
