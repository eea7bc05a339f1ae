#include "platform/plat_audio_backend.h"
#include "platform/sdl/plat_audio_sdl.h"

#include <SDL.h>

namespace {
SDL_AudioDeviceID sDevice;
PlatAudioFill sFill;

void audio_callback(void*, Uint8* stream, int len)
{
    sFill(reinterpret_cast<i16*>(stream), static_cast<u32>(len) / 4);
}
}

bool plat_be_audio_open(u32 rate, PlatAudioFill fill)
{
    if (sDevice || rate == 0 || !fill)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audio_callback;
    sFill = fill;
    // No format changes allowed: SDL converts, so the mixer's output is always
    // the stereo 16-bit stream it was written for.
    sDevice = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!sDevice) {
        sFill = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(sDevice, 0);
    return true;
}

void plat_be_audio_close()
{
    if (!sDevice)
        return;
    SDL_CloseAudioDevice(sDevice);
    sDevice = 0;
    sFill = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The callback runs with the device's lock held, so once the lock is ours
// the callback has returned, and it is never let go.
void plat_audio_sdl_halt()
{
    if (sDevice)
        SDL_LockAudioDevice(sDevice);
}
