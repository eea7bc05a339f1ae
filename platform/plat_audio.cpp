// The sound output's shared part: every block the device asks for passes
// through here, so that what it plays can be faded to silence before the
// device closes and the sound never ends in one sample.
#include "platform/plat_audio.h"

#include "platform/plat_audio_backend.h"
#include "platform/plat_clock.h"
#include "platform/plat_fade.h"

#include <cstring>
#include <mutex>

namespace {
// A fade and a block of silence after it take a few of the device's blocks
// (SDL's are 1024 frames, 23 ms); a device that has not asked for one this
// long has stopped asking. A quit request waits for them too: ended sooner,
// the close would cut the sound at full level, and 100 ms is well inside the
// time a quit is given.
constexpr u32 kFadeWaitMs = 100;
constexpr u32 kDeviceIdleMs = 50;

// Between the device's thread and the program's.
std::mutex sLock;
bool sOpen;
PlatAudioFill sFill;
u32 sRate;
bool sFading;
u32 sFadeLeft;    // frames of the fade still to go
u64 sFills;       // blocks asked for since the device opened
u64 sSilentFills; // of them, those that ended in silence after a fade

void faded_fill(i16* out, u32 frames)
{
    std::lock_guard g(sLock);
    ++sFills;
    if (sFading && sFadeLeft == 0) {
        std::memset(out, 0, size_t(frames) * 4);
        ++sSilentFills;
        return;
    }
    sFill(out, frames);
    if (sFading) {
        sFadeLeft = plat_fade_out(out, frames, sFadeLeft, sRate);
        sSilentFills += sFadeLeft == 0;
    }
}
}

bool plat_audio_open(u32 rate, PlatAudioFill fill)
{
    {
        std::lock_guard g(sLock);
        if (sOpen || rate == 0 || !fill)
            return false;
        sFill = fill;
        sRate = rate;
        sFading = false;
        sFadeLeft = 0;
        sFills = sSilentFills = 0;
    }
    bool opened = plat_be_audio_open(rate, faded_fill);
    std::lock_guard g(sLock);
    sOpen = opened;
    return opened;
}

void plat_audio_fade_out()
{
    u64 fills;
    {
        std::lock_guard g(sLock);
        if (!sOpen || sFading)
            return;
        sFading = true;
        // Nothing was heard yet: silent from the start.
        sFadeLeft = sFills ? plat_fade_frames(sRate) : 0;
        if (!sFills)
            return;
        fills = sFills;
    }
    // Handed over when the device has asked twice since the fade ended: the
    // block that holds the fade's end has gone to it.
    const u32 start = plat_ms_time();
    for (u32 now = start, asked_at = start;
         now - start < kFadeWaitMs && now - asked_at < kDeviceIdleMs; now = plat_ms_time()) {
        {
            std::lock_guard g(sLock);
            if (sSilentFills >= 2)
                return;
            if (sFills != fills) {
                fills = sFills;
                asked_at = now;
            }
        }
        plat_sleep_ms(1);
    }
}

void plat_audio_close()
{
    {
        std::lock_guard g(sLock);
        if (!sOpen)
            return;
    }
    plat_be_audio_close();
    std::lock_guard g(sLock);
    sOpen = false;
    sFill = nullptr;
}
