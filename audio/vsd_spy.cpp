// The spy back end's record of calls and its clock.
#include "audio/vsd_state.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::vector<std::string> sCalls;
}

void vsd_spy_note(const char* format, ...)
{
    if (gVsd.backend != VsdBackend::spy)
        return;
    // A line longer than 255 characters is cut short by vsnprintf, keeping its start.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    sCalls.emplace_back(line);
}

const std::vector<std::string>& vsd_spy_calls()
{
    return sCalls;
}

void vsd_spy_clear()
{
    sCalls.clear();
}

// Moves the spy's clock on by exactly `frames` output frames, mixing in blocks of at most 512 and
// discarding the sound.
void vsd_spy_advance(u32 frames)
{
    i16 block[512 * 2];
    while (frames > 0) {
        u32 n = frames < 512 ? frames : 512;
        vsd_mix(block, n);
        frames -= n;
    }
}
