// The 3D renderer on OpenAL Soft's loopback device: every channel streams its
// blocks through a source of its own, the reverb is one effect slot every
// source sends to, and the device renders on demand into the caller's
// buffer. The distance model is off, so position only pans.
#define AL_ALEXT_PROTOTYPES
#include "platform/plat_audio3d.h"
#include "platform/openal/plat_reverb_presets.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

static_assert(sizeof kPlatReverbPresets / sizeof kPlatReverbPresets[0] == PLAT_AUDIO3D_PRESETS);

namespace {
// Shorter pieces wait and are queued together: a caller that renders a few
// frames at a time would otherwise use up the buffers while the block
// queued ahead still plays, and its pieces would be lost.
constexpr u32 kGather = 64;
// The block queued ahead spans at most BLOCK / kGather + 1 buffers, and one
// more is being queued.
constexpr u32 kBuffers = PLAT_AUDIO3D_BLOCK / kGather + 2;
// OpenAL Soft 1.19's reverb rounds every step but the last of a render down
// to a multiple of four frames; a render of another length can leave its
// cross-fade (after a preset change) one to three frames from its end, the
// next step then rounds to zero and its filters run off the end of their
// buffers. The device therefore renders whole quanta only, and the frames
// rendered past a request are handed out first by the next one.
constexpr u32 kQuantum = 4;

enum class Stream : u8 { idle, playing };

struct Channel {
    ALuint source;
    ALuint buffers[kBuffers];
    u32 free_count;
    ALuint free[kBuffers];
    i16 gathered[kGather + PLAT_AUDIO3D_BLOCK];
    u32 gathered_frames;
    Stream stream;
    u32 silent_frames; // rendered since the channel fell silent
    bool reverb_only;
};

ALCdevice* sDevice;
ALCcontext* sContext;
ALuint sSlot, sEffect, sMute;
Channel sChannels[PLAT_AUDIO3D_CHANNELS];
u32 sPreset = PLAT_AUDIO3D_PRESETS;
float sWetGain = -1.0f;
const i16 kSilence[PLAT_AUDIO3D_BLOCK] = {};
i16 sCarry[kQuantum * 2];
u32 sCarryFrames;

void load_preset(u32 index)
{
    const PlatReverbPreset& p = kPlatReverbPresets[index];
    alEffecti(sEffect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    alEffectf(sEffect, AL_EAXREVERB_DENSITY, p.density);
    alEffectf(sEffect, AL_EAXREVERB_DIFFUSION, p.diffusion);
    alEffectf(sEffect, AL_EAXREVERB_GAIN, 0.3162f);
    alEffectf(sEffect, AL_EAXREVERB_GAINHF, p.gain_hf);
    alEffectf(sEffect, AL_EAXREVERB_GAINLF, 1.0f);
    alEffectf(sEffect, AL_EAXREVERB_DECAY_TIME, p.decay_time);
    alEffectf(sEffect, AL_EAXREVERB_DECAY_HFRATIO, p.decay_hf_ratio);
    alEffectf(sEffect, AL_EAXREVERB_DECAY_LFRATIO, 1.0f);
    alEffectf(sEffect, AL_EAXREVERB_REFLECTIONS_GAIN, p.reflections_gain);
    alEffectf(sEffect, AL_EAXREVERB_REFLECTIONS_DELAY, p.reflections_delay);
    alEffectf(sEffect, AL_EAXREVERB_LATE_REVERB_GAIN, p.late_gain);
    alEffectf(sEffect, AL_EAXREVERB_LATE_REVERB_DELAY, p.late_delay);
    alEffectf(sEffect, AL_EAXREVERB_ECHO_TIME, p.echo_time);
    alEffectf(sEffect, AL_EAXREVERB_ECHO_DEPTH, p.echo_depth);
    alEffectf(sEffect, AL_EAXREVERB_MODULATION_TIME, p.modulation_time);
    alEffectf(sEffect, AL_EAXREVERB_MODULATION_DEPTH, p.modulation_depth);
    alEffectf(sEffect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, 0.9943f);
    alEffectf(sEffect, AL_EAXREVERB_HFREFERENCE, 5000.0f);
    alEffectf(sEffect, AL_EAXREVERB_LFREFERENCE, 250.0f);
    alEffectf(sEffect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, 0.0f);
    alEffecti(sEffect, AL_EAXREVERB_DECAY_HFLIMIT, p.decay_hf_limit ? AL_TRUE : AL_FALSE);
    // The slot takes a copy of the effect's parameters.
    alAuxiliaryEffectSloti(sSlot, AL_EFFECTSLOT_EFFECT, ALint(sEffect));
}

void reclaim(Channel* c)
{
    ALint done = 0;
    alGetSourcei(c->source, AL_BUFFERS_PROCESSED, &done);
    while (done-- > 0 && c->free_count < kBuffers) {
        ALuint b;
        alSourceUnqueueBuffers(c->source, 1, &b);
        c->free[c->free_count++] = b;
    }
}

void queue(Channel* c, const i16* pcm, u32 frames, u32 rate)
{
    if (c->gathered_frames + frames > sizeof c->gathered / sizeof c->gathered[0])
        return;
    std::memcpy(c->gathered + c->gathered_frames, pcm, frames * sizeof(i16));
    c->gathered_frames += frames;
    if (c->gathered_frames < kGather || c->free_count == 0)
        return;
    ALuint b = c->free[--c->free_count];
    alBufferData(b, AL_FORMAT_MONO16, c->gathered, ALsizei(c->gathered_frames * sizeof(i16)),
                 ALsizei(rate));
    alSourceQueueBuffers(c->source, 1, &b);
    c->gathered_frames = 0;
}

void stop(Channel* c)
{
    alSourceStop(c->source);
    alSourcei(c->source, AL_BUFFER, 0);
    c->free_count = kBuffers;
    c->gathered_frames = 0;
    std::memcpy(c->free, c->buffers, sizeof c->free);
    c->stream = Stream::idle;
}

void place(Channel* c, const PlatAudio3dChannel& in)
{
    if (in.reverb_only != c->reverb_only) {
        c->reverb_only = in.reverb_only;
        alSourcei(c->source, AL_SOURCE_RELATIVE, in.reverb_only ? AL_TRUE : AL_FALSE);
        alSourcei(c->source, AL_DIRECT_FILTER, in.reverb_only ? ALint(sMute) : AL_FILTER_NULL);
    }
    if (in.reverb_only)
        alSource3f(c->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    else
        alSource3f(c->source, AL_POSITION, in.position[0], in.position[1], in.position[2]);
}

u32 sRate;
}

bool plat_audio3d_available()
{
    return alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_TRUE;
}

bool plat_audio3d_open(u32 rate)
{
    if (sDevice || !plat_audio3d_available())
        return sDevice != nullptr;
    sDevice = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!sDevice)
        return false;
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                            ALC_SHORT_SOFT, ALC_FREQUENCY, ALCint(rate), ALC_HRTF_SOFT, ALC_FALSE,
                            ALC_MAX_AUXILIARY_SENDS, 1, 0};
    if (!alcIsExtensionPresent(sDevice, "ALC_EXT_EFX") ||
        !alcIsRenderFormatSupportedSOFT(sDevice, ALCsizei(rate), ALC_STEREO_SOFT, ALC_SHORT_SOFT) ||
        !(sContext = alcCreateContext(sDevice, attrs)) || !alcMakeContextCurrent(sContext)) {
        plat_audio3d_close();
        return false;
    }
    sRate = rate;
    sCarryFrames = 0;
    alGetError();
    alDistanceModel(AL_NONE);
    alGenAuxiliaryEffectSlots(1, &sSlot);
    alGenEffects(1, &sEffect);
    alGenFilters(1, &sMute);
    alFilteri(sMute, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    alFilterf(sMute, AL_LOWPASS_GAIN, 0.0f);
    alFilterf(sMute, AL_LOWPASS_GAINHF, 0.0f);
    for (Channel& c : sChannels) {
        c = Channel{};
        alGenSources(1, &c.source);
        alGenBuffers(kBuffers, c.buffers);
        alSource3i(c.source, AL_AUXILIARY_SEND_FILTER, ALint(sSlot), 0, AL_FILTER_NULL);
        stop(&c);
    }
    sPreset = 0;
    load_preset(0);
    sWetGain = 1.0f;
    alAuxiliaryEffectSlotf(sSlot, AL_EFFECTSLOT_GAIN, 1.0f);
    if (alGetError() != AL_NO_ERROR) {
        plat_audio3d_close();
        return false;
    }
    return true;
}

void plat_audio3d_close()
{
    if (sContext) {
        for (Channel& c : sChannels) {
            if (c.source) {
                stop(&c);
                alDeleteSources(1, &c.source);
                alDeleteBuffers(kBuffers, c.buffers);
            }
            c = Channel{};
        }
        if (sSlot)
            alDeleteAuxiliaryEffectSlots(1, &sSlot);
        if (sEffect)
            alDeleteEffects(1, &sEffect);
        if (sMute)
            alDeleteFilters(1, &sMute);
        sSlot = sEffect = sMute = 0;
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(sContext);
        sContext = nullptr;
    }
    if (sDevice)
        alcCloseDevice(sDevice);
    sDevice = nullptr;
    sPreset = PLAT_AUDIO3D_PRESETS;
    sWetGain = -1.0f;
    sCarryFrames = 0;
}

void plat_audio3d_set_listener(const float position[3], const float front[3], const float up[3])
{
    if (!sContext)
        return;
    alListener3f(AL_POSITION, position[0], position[1], position[2]);
    // A zero vector is no orientation: the one in force stays.
    if (front[0] * front[0] + front[1] * front[1] + front[2] * front[2] > 0.0f &&
        up[0] * up[0] + up[1] * up[1] + up[2] * up[2] > 0.0f) {
        const ALfloat at[6] = {front[0], front[1], front[2], up[0], up[1], up[2]};
        alListenerfv(AL_ORIENTATION, at);
    }
}

void plat_audio3d_set_environment(u32 preset, float wet_gain)
{
    if (!sContext)
        return;
    if (preset < PLAT_AUDIO3D_PRESETS && preset != sPreset) {
        sPreset = preset;
        load_preset(preset);
    }
    if (wet_gain != sWetGain) {
        sWetGain = wet_gain;
        alAuxiliaryEffectSlotf(sSlot, AL_EFFECTSLOT_GAIN, std::fmin(std::fmax(wet_gain, 0.0f), 1.0f));
    }
}

void plat_audio3d_render(const PlatAudio3dChannel* channels, u32 count, i16* out, u32 frames)
{
    if (frames > PLAT_AUDIO3D_BLOCK)
        frames = PLAT_AUDIO3D_BLOCK;
    if (!sContext) {
        std::memset(out, 0, frames * 2 * sizeof(i16));
        return;
    }
    if (count > PLAT_AUDIO3D_CHANNELS)
        count = PLAT_AUDIO3D_CHANNELS;
    for (u32 i = 0; i < PLAT_AUDIO3D_CHANNELS; ++i) {
        Channel* c = &sChannels[i];
        const PlatAudio3dChannel* in = i < count ? &channels[i] : nullptr;
        if (c->stream == Stream::idle && !(in && in->pcm))
            continue;
        reclaim(c);
        if (in && in->pcm) {
            place(c, *in);
            if (c->stream == Stream::idle) {
                queue(c, kSilence, PLAT_AUDIO3D_BLOCK, sRate);
                c->stream = Stream::playing;
            }
            c->silent_frames = 0;
            queue(c, in->pcm, frames, sRate);
        } else if (c->silent_frames >= PLAT_AUDIO3D_BLOCK) {
            // The block queued ahead has been heard.
            stop(c);
            continue;
        } else {
            c->silent_frames += frames;
            queue(c, kSilence, frames, sRate);
        }
        ALint state = 0;
        alGetSourcei(c->source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            alSourcePlay(c->source);
    }
    const u32 carried = std::min(frames, sCarryFrames);
    std::memcpy(out, sCarry, carried * 2 * sizeof(i16));
    std::memmove(sCarry, sCarry + carried * 2, (sCarryFrames - carried) * 2 * sizeof(i16));
    sCarryFrames -= carried;
    const u32 wanted = frames - carried;
    if (wanted == 0)
        return;
    const u32 whole = (wanted + kQuantum - 1) / kQuantum * kQuantum;
    i16 block[(PLAT_AUDIO3D_BLOCK + kQuantum) * 2];
    alcRenderSamplesSOFT(sDevice, block, ALCsizei(whole));
    std::memcpy(out + carried * 2, block, wanted * 2 * sizeof(i16));
    sCarryFrames = whole - wanted;
    std::memcpy(sCarry, block + wanted * 2, sCarryFrames * 2 * sizeof(i16));
}
