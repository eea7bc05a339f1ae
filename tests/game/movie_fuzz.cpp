// Fuzz target: the movie player on damaged files. Each input is written to a
// file and played to its end into a rectangle inside a guard-banded buffer,
// on the manual clock (so waits cost reads, not time); the guard bytes
// must come through untouched, and every run must end.
#include "platform/headless/headless_clock.h"
#include "platform/plat_movie.h"
#include "tests/fixtures/movie_builder.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fuzz/fuzz_replay.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr u32 kGuard = 0xA5;
// More frames than any seed or its mutations can hold: a run past it did
// not end.
constexpr u32 kFrameLimit = 5000;

void play(const std::string& path, bool wide)
{
    PlatMovie* movie = nullptr;
    if (plat_movie_open(path.c_str(), &movie) != PLAT_OK) {
        if (movie)
            std::abort();
        return;
    }
    const u32 bytes = wide ? 4 : 2, width = 40, height = 30, pitch = 64 * bytes, rows = 34;
    std::vector<u8> buffer(size_t(pitch) * rows, kGuard);
    PlatMovieTarget target{};
    target.pixels = buffer.data() + 2 * pitch + 8 * bytes;
    target.pitch = pitch;
    target.width = width;
    target.height = height;
    target.format = wide ? PlatPixelFormat{32, PF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}
                         : PlatPixelFormat{32, PF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
    plat_movie_start(movie);
    u32 frames = 0;
    while (plat_movie_next_frame(movie, &target) == MOVIE_FRAME)
        if (++frames > kFrameLimit)
            std::abort();
    plat_movie_stop(movie);
    plat_movie_close(movie);
    for (u32 y = 0; y < rows; ++y)
        for (u32 x = 0; x < pitch; ++x) {
            bool inside = y >= 2 && y < 2 + height && x >= 8 * bytes && x < (8 + width) * bytes;
            if (!inside && buffer[size_t(y) * pitch + x] != kGuard)
                std::abort();
        }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    headless_clock_manual(50000000);
    // One file, rewritten for each input, in a folder of the run's own.
    static const TempDir dir;
    const std::string path = dir.file("movie");
    std::FILE* f = dir.path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (f) {
        bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) == 0 && written)
            play(path, size % 2 == 1);
    }
    headless_clock_system();
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    for (double tone : {0.0, 440.0}) {
        MovieSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.frames = 4;
        spec.tone_hz = tone;
        spec.paint = [](u32 frame, u32 x, u32 y) { return (frame * 0x402010u + x * 4 + (y << 10)) & 0xFFFFFF; };
        std::string file = movie_mpeg(spec);
        add(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    }
}
