/*
 * Stands in for the audio device: opening keeps the fill callback, a test pulls frames through it
 * by hand, and a failed open can be forced.
 */
#include "platform/headless/headless_audio.h"
#include "platform/plat_audio_backend.h"

namespace {
bool sFailOpen;
PlatAudioFill sFill;
}

void headless_audio_fail_open(bool fail)
{
    sFailOpen = fail;
}

bool headless_audio_is_open()
{
    return sFill != nullptr;
}

bool headless_audio_pull(i16* out, u32 frames)
{
    if (!sFill)
        return false;
    sFill(out, frames);
    return true;
}

bool plat_be_audio_open(u32 rate, PlatAudioFill fill)
{
    if (sFailOpen || rate == 0 || !fill)
        return false;
    sFill = fill;
    return true;
}

void plat_be_audio_close()
{
    sFill = nullptr;
}
