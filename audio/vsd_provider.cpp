// The 3D provider: voices made through it and marked positional are taken
// out of the plain mix and placed by the platform's 3D renderer; the plain
// mix feeds the renderer's reverb. The program has already panned and
// attenuated every voice, so a positional voice keeps the mean of its two
// gains and the renderer adds direction and reverb, never distance.
#include "audio/vsd_provider.h"
#include "platform/plat_audio3d.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {
// Held through a render and through opening and closing the renderer, which
// happen on the program's thread while the device may be mixing.
std::mutex sRenderLock;
std::atomic<bool> sRendering;
PlatAudio3dChannel sChannels[VSD_VOICE_COUNT + 1];
i16 sMono[VSD_VOICE_COUNT + 1][VSD_MIX_BLOCK];
}

static_assert(VSD_VOICE_COUNT + 1 <= PLAT_AUDIO3D_CHANNELS);
static_assert(VSD_MIX_BLOCK <= PLAT_AUDIO3D_BLOCK);

bool vsd_provider_available()
{
    return plat_audio3d_available();
}

bool vsd_provider_start()
{
    std::lock_guard lock(sRenderLock);
    if (!plat_audio3d_open(VSD_OUTPUT_RATE))
        return false;
    std::memset(sChannels, 0, sizeof sChannels);
    sRendering = true;
    return true;
}

void vsd_provider_stop()
{
    std::lock_guard lock(sRenderLock);
    sRendering = false;
    plat_audio3d_close();
}

bool vsd_provider_rendering()
{
    return sRendering;
}

bool vsd_provider_takes(const VsdVoice& v)
{
    return v.provider && v.positional && sRendering;
}

void vsd_provider_voice(u32 index, const VsdVoice& v, const i32* mix, u32 frames)
{
    PlatAudio3dChannel& c = sChannels[index + 1];
    if (!mix) {
        c.pcm = nullptr;
        return;
    }
    for (u32 i = 0; i < frames; ++i)
        sMono[index + 1][i] = i16(std::clamp((mix[2 * i] + mix[2 * i + 1]) / 2, -32768, 32767));
    c.pcm = sMono[index + 1];
    c.position[0] = v.x;
    c.position[1] = v.y;
    c.position[2] = v.z;
    c.reverb_only = false;
}

void vsd_provider_render(i32* acc, u32 frames)
{
    std::lock_guard lock(sRenderLock);
    if (!sRendering)
        return;
    VsdListenerAttr l;
    {
        std::lock_guard voices(gVsdLock);
        l = gVsd.listener;
    }
    plat_audio3d_set_listener(l.position, l.front, l.up);
    // Reverb levels are hundredths of a decibel.
    plat_audio3d_set_environment(u32(l.environment), float(std::pow(10.0, l.room_level / 2000.0)));
    PlatAudio3dChannel& room = sChannels[0];
    for (u32 i = 0; i < frames; ++i)
        sMono[0][i] = i16(std::clamp((acc[2 * i] + acc[2 * i + 1]) / 2, -32768, 32767));
    room.pcm = sMono[0];
    room.reverb_only = true;
    i16 out[VSD_MIX_BLOCK * 2];
    plat_audio3d_render(sChannels, VSD_VOICE_COUNT + 1, out, frames);
    for (u32 i = 0; i < frames * 2; ++i)
        acc[i] += out[i];
}
