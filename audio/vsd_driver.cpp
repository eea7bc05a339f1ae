// The library's lifecycle, speaker mode and 3D provider, and the back end
// choice.
#include "audio/vsd_provider.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Shared by the driver, mixer and output; the fields the mixer reads while the device pulls are
// changed under gVsdLock.
VsdState gVsd;
std::mutex gVsdLock;

namespace {
// Read only when _VSD_Init runs with the driver closed, so choosing a back end takes effect at the
// next start, not on an open output.
VsdBackend sChosen = VsdBackend::unset;
std::vector<std::string> sProviders;
// Tells an empty list set by a test apart from no list set, so setting an empty list still hides
// the renderer.
bool sProvidersSet;
// The provider the platform's 3D renderer stands behind.
const std::string kRendererName = "Creative Labs EAX 2 (TM)";
// Filled on a later call once the platform's provider is available; while it stays empty,
// availability is checked again at each call.
std::vector<std::string> sBuiltProviders;

// What a test set, else the renderer when it was built; the spy lists only
// what a test set, so its records do not depend on the build.
const std::vector<std::string>& providers()
{
    if (sProvidersSet || gVsd.backend == VsdBackend::spy)
        return sProviders;
    if (sBuiltProviders.empty() && vsd_provider_available())
        sBuiltProviders.push_back(kRendererName);
    return sBuiltProviders;
}

// Any other value, including an empty one, falls back to sdl, as does an unset variable.
VsdBackend backend_from_env()
{
    const char* name = std::getenv("OSTREVANE_AUDIO");
    if (!name)
        return VsdBackend::sdl;
    if (std::strcmp(name, "spy") == 0)
        return VsdBackend::spy;
    if (std::strcmp(name, "null") == 0)
        return VsdBackend::null;
    if (std::strcmp(name, "wav") == 0)
        return VsdBackend::wav;
    return VsdBackend::sdl;
}

// The fade plays while voices and samples still exist, and the provider and output are stopped
// before anything is released under the lock. Both _VSD_Quit and _VSD_QuitDriver come here.
void close_everything()
{
    // Nothing is cut while it can be heard.
    vsd_fade_out();
    vsd_provider_stop();
    vsd_output_close();
    std::lock_guard lock(gVsdLock);
    vsd_release_all();
    gVsd.driver_open = false;
    gVsd.open_provider = 0;
}
}

void vsd_choose_backend(VsdBackend backend)
{
    sChosen = backend;
}

VsdBackend vsd_backend()
{
    return gVsd.backend;
}

void vsd_set_providers(const std::vector<std::string>& names)
{
    sProviders = names;
    sProvidersSet = true;
}

void vsd_reset_providers()
{
    sProviders.clear();
    sProvidersSet = false;
}

void vsd_set_refused_speaker_modes(u32 mask)
{
    gVsd.refused_modes = mask;
}

// Pending fade tails are dropped first so nothing released is heard afterward. A voice slot's
// generation moves on only if it was held, and a sample slot's only if it held a sample.
void vsd_release_all()
{
    vsd_mix_drop_fades();
    for (u32 i = 0; i < VSD_VOICE_COUNT; ++i) {
        if (gVsd.voices[i].held)
            ++gVsd.voice_gen[i];
        vsd_voice_reset(&gVsd.voices[i]);
    }
    for (u32 i = 0; i < VSD_SAMPLE_SLOTS; ++i) {
        if (VsdSample* s = gVsd.samples[i]) {
            delete[] s->pcm;
            delete s;
            gVsd.samples[i] = nullptr;
            ++gVsd.sample_gen[i];
        }
    }
}

// Idempotent: the program calls it at every start and never quits after a
// start that succeeded.
u32 _VSD_Init()
{
    // The speaker mode returns to 4 only when not initialised: _VSD_Quit clears that flag, while
    // repeated starts keep the mode already chosen.
    if (!gVsd.driver_open) {
        gVsd.backend = sChosen != VsdBackend::unset ? sChosen : backend_from_env();
        if (!gVsd.initialised)
            gVsd.speaker_mode = 4;
    }
    gVsd.initialised = true;
    vsd_spy_note("_VSD_Init");
    return 0;
}

u32 _VSD_InitDriver(const VsdDriverConfig* config)
{
    vsd_spy_note("_VSD_InitDriver device=%u voices=%u format=%u,%u,%u,%u,%u,%u",
                 config ? config->device : 0, config ? config->voice_count : 0,
                 config ? config->format.tag : 0, config ? config->format.channels : 0,
                 config ? config->format.rate : 0, config ? config->format.bytes_per_second : 0,
                 config ? config->format.block_align : 0, config ? config->format.bits : 0);
    // 1 means failure: no earlier _VSD_Init, no config, or more than 32 voices. A driver already
    // open is not opened again.
    if (!gVsd.initialised || !config || config->voice_count > VSD_VOICE_COUNT)
        return 1;
    if (gVsd.driver_open)
        return 0;
    // The driver counts as open even when the output fails to open; _VSD_GetDeviceId then reports
    // -1.
    gVsd.driver_open = true;
    gVsd.output_open = vsd_output_open();
    return gVsd.output_open ? 0 : 1;
}

i32 _VSD_GetDeviceId(u32 which)
{
    vsd_spy_note("_VSD_GetDeviceId %u", which);
    return gVsd.driver_open && gVsd.output_open ? 0 : -1;
}

void _VSD_Quit()
{
    vsd_spy_note("_VSD_Quit");
    close_everything();
    gVsd.initialised = false;
}

// Releases every voice and sample still held.
void _VSD_QuitDriver(u32 which)
{
    vsd_spy_note("_VSD_QuitDriver %u", which);
    close_everything();
}

u32 _VSD_Enumerate3DProviders(u32* iterator, u32* handle, const char** name)
{
    if (!iterator || !handle || !name)
        return 0;
    // Handles are the list index plus one, so 0 stays "none". With one provider, iterator 0 gives
    // handle 1 and moves the iterator to 1, and the next call returns 0.
    u32 at = *iterator;
    vsd_spy_note("_VSD_Enumerate3DProviders %u", at);
    const std::vector<std::string>& list = providers();
    if (!gVsd.driver_open || at >= list.size())
        return 0;
    *handle = at + 1;
    *name = list[at].c_str();
    *iterator = at + 1;
    return 1;
}

i32 _VSD_SetSpeakerMode(i32 mode)
{
    // Only modes 1 to 6 not refused by the mask are taken. For example, a mask of 0x8 refuses mode
    // 3, and the call then returns the mode already in force.
    if (mode >= 1 && mode <= 6 && !(gVsd.refused_modes & (1u << mode)))
        gVsd.speaker_mode = mode;
    vsd_spy_note("_VSD_SetSpeakerMode %d -> %d", mode, gVsd.speaker_mode);
    return gVsd.speaker_mode;
}

u32 _VSD_Open3DProvider(u32 provider)
{
    vsd_spy_note("_VSD_Open3DProvider %u", provider);
    const std::vector<std::string>& list = providers();
    // 1 means failure. Only one provider can be open at a time, and a handle past the list is
    // refused.
    if (!gVsd.driver_open || provider == 0 || provider > list.size() || gVsd.open_provider)
        return 1;
    // Only the renderer's entry starts the platform provider; names a test set are opened without
    // it.
    if (list[provider - 1] == kRendererName && vsd_provider_available() && !vsd_provider_start())
        return 1;
    std::lock_guard lock(gVsdLock);
    gVsd.open_provider = provider;
    // Each open starts the listener afresh at the origin with no environment or room levels.
    gVsd.listener = VsdListenerAttr{};
    // Facing the program's forward (its z is negated on the way in), so
    // that its x stays to the right until a front vector turns the listener.
    gVsd.listener.up[1] = 1.0f;
    gVsd.listener.front[2] = -1.0f;
    return 0;
}

void _VSD_Close3DProvider(u32 provider)
{
    vsd_spy_note("_VSD_Close3DProvider %u", provider);
    if (provider != 0 && provider == gVsd.open_provider) {
        vsd_provider_stop();
        gVsd.open_provider = 0;
    }
}

void _VSD_Get3DAttributes(u32 provider, VsdListenerAttr* attr)
{
    vsd_spy_note("_VSD_Get3DAttributes %u %#x", provider, attr ? attr->flags : 0);
    if (!attr || provider == 0 || provider != gVsd.open_provider)
        return;
    // The whole listener is copied whatever the flags ask for; only the caller's flags word is
    // kept.
    u32 flags = attr->flags;
    *attr = gVsd.listener;
    attr->flags = flags;
}

void _VSD_Set3DAttributes(u32 provider, const VsdListenerAttr* attr)
{
    if (!attr)
        return;
    vsd_spy_note("_VSD_Set3DAttributes %u flags=%#x environment=%d room=%d,%d position=%g,%g,%g "
                 "front=%g,%g,%g",
                 provider, attr->flags, attr->environment, attr->room_level, attr->room_level2,
                 double(attr->position[0]), double(attr->position[1]), double(attr->position[2]),
                 double(attr->front[0]), double(attr->front[1]), double(attr->front[2]));
    if (provider == 0 || provider != gVsd.open_provider)
        return;
    // The mixer reads the listener while the device pulls.
    std::lock_guard lock(gVsdLock);
    VsdListenerAttr& l = gVsd.listener;
    // Only the fields named by flags change. Either bit of the orientation mask copies position,
    // front and up together.
    if (attr->flags & VSD_LISTENER_ENVIRONMENT)
        l.environment = attr->environment;
    if (attr->flags & VSD_LISTENER_ROOM)
        l.room_level = attr->room_level;
    if (attr->flags & VSD_LISTENER_ROOM2)
        l.room_level2 = attr->room_level2;
    if (attr->flags & VSD_LISTENER_ORIENTATION) {
        std::memcpy(l.position, attr->position, sizeof l.position);
        std::memcpy(l.front, attr->front, sizeof l.front);
        std::memcpy(l.up, attr->up, sizeof l.up);
    }
}
