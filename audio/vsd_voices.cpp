// Voices: allocation, attributes, start, stop, pause and their play status.
#include "audio/vsd_state.h"

namespace {
// Takes the first voice not held and resets it. Its handle packs the generation above the low 8
// bits and index + 1 in them: index 3 at generation 2 gives 2 << 8 | 4 = 516. Returns 0 when the
// driver is closed or every voice is held; a sample handle naming nothing leaves the voice without
// a sample.
u32 voice_take(bool provider, u32 sample)
{
    std::lock_guard lock(gVsdLock);
    if (!gVsd.driver_open)
        return 0;
    for (u32 i = 0; i < VSD_VOICE_COUNT; ++i) {
        VsdVoice& v = gVsd.voices[i];
        if (v.held)
            continue;
        vsd_voice_reset(&v);
        v.held = true;
        v.provider = provider;
        if (VsdSample* s = vsd_sample_at(sample)) {
            v.sample = s;
            v.loop = s->loop_type != 0;
        }
        return u32(gVsd.voice_gen[i]) << 8 | (i + 1);
    }
    return 0;
}
}

VsdVoice* vsd_voice_at(u32 handle)
{
    // Handle 0 gives index 0xFFFFFFFF, which fails the range check; a handle from before the voice
    // was freed fails on its generation.
    u32 index = (handle & 0xFF) - 1;
    if (index >= VSD_VOICE_COUNT || gVsd.voice_gen[index] != u16(handle >> 8) ||
        !gVsd.voices[index].held)
        return nullptr;
    return &gVsd.voices[index];
}

void vsd_voice_reset(VsdVoice* v)
{
    *v = VsdVoice{};
    // One sample frame per output frame in 32.32, at unity gain on both sides.
    v->step = u64(1) << 32;
    v->gain[0] = v->gain[1] = VSD_UNITY_GAIN;
}

u32 _VSD_AllocateVoice(u32 flags)
{
    vsd_output_pump();
    u32 voice = voice_take(false, 0);
    vsd_spy_note("_VSD_AllocateVoice %u -> %u", flags, voice);
    return voice;
}

// Without a provider (0) the voice is a plain one.
u32 _VSD_AllocateVoiceForHandle(u32 provider, u32 sample)
{
    vsd_output_pump();
    // Only the number of the provider now open makes a provider voice; any other number gives a
    // plain one.
    bool open = provider != 0 && provider == gVsd.open_provider;
    u32 voice = voice_take(open, sample);
    vsd_spy_note("_VSD_AllocateVoiceForHandle %u %u -> %u", provider, sample, voice);
    return voice;
}

void _VSD_FreeVoice(u32 voice)
{
    vsd_output_pump();
    vsd_spy_note("_VSD_FreeVoice %u", voice);
    std::lock_guard lock(gVsdLock);
    if (VsdVoice* v = vsd_voice_at(voice)) {
        u32 index = u32(v - gVsd.voices);
        vsd_voice_fade_out(v);
        vsd_voice_reset(v);
        // Raising the generation makes every handle given out before this free name nothing.
        ++gVsd.voice_gen[index];
    }
}

void _VSD_StartVoice(u32 voice)
{
    vsd_output_pump();
    vsd_spy_note("_VSD_StartVoice %u", voice);
    std::lock_guard lock(gVsdLock);
    // From the beginning, also when it already plays: what it played fades
    // out under the new start, which plays as the sample begins.
    if (VsdVoice* v = vsd_voice_at(voice)) {
        vsd_voice_fade_out(v);
        v->position = 0;
        // A voice without a sample never counts as playing.
        v->playing = v->sample != nullptr;
        v->paused = false;
        // A start begins at full level rather than fading in, since it plays from the sample's
        // beginning.
        v->fade_level = VSD_FADE_FRAMES;
        v->fading_out = false;
    }
}

void _VSD_StopVoice(u32 voice)
{
    vsd_output_pump();
    vsd_spy_note("_VSD_StopVoice %u", voice);
    std::lock_guard lock(gVsdLock);
    if (VsdVoice* v = vsd_voice_at(voice)) {
        vsd_voice_fade_out(v);
        v->playing = v->paused = false;
    }
}

void _VSD_PauseVoice(u32 voice)
{
    vsd_output_pump();
    vsd_spy_note("_VSD_PauseVoice %u", voice);
    std::lock_guard lock(gVsdLock);
    if (VsdVoice* v = vsd_voice_at(voice)) {
        vsd_voice_fade_out(v);
        // Only a playing voice becomes paused, so pausing a stopped voice leaves nothing for
        // resume to do.
        v->paused = v->playing;
    }
}

void _VSD_ResumeVoice(u32 voice)
{
    vsd_output_pump();
    vsd_spy_note("_VSD_ResumeVoice %u", voice);
    std::lock_guard lock(gVsdLock);
    // It comes back in mid-sound: faded in.
    if (VsdVoice* v = vsd_voice_at(voice)) {
        // Only a voice that was actually paused is faded in from silence.
        if (v->paused)
            v->fade_level = 0;
        v->paused = false;
    }
}

void _VSD_SetVoiceAttr(const VsdVoiceAttr* attr)
{
    if (!attr)
        return;
    vsd_output_pump();
    vsd_spy_note("_VSD_SetVoiceAttr %u flags=%#x sample=%u volume=%u,%u rate=%u loop=%u 3d=%g "
                 "distance=%g,%g position=%g,%g,%g",
                 attr->voice, attr->flags, attr->sample, attr->volume[0], attr->volume[1],
                 attr->rate, attr->loop_count, double(attr->positional),
                 double(attr->min_distance), double(attr->max_distance), double(attr->x),
                 double(attr->y), double(attr->z));
    std::lock_guard lock(gVsdLock);
    VsdVoice* v = vsd_voice_at(attr->voice);
    if (!v)
        return;
    u32 flags = attr->flags;
    // A new sample restarts at frame 0 with the sample's own loop type; a handle naming no sample
    // stops the voice.
    if (flags & VSD_VOICE_SAMPLE) {
        vsd_voice_fade_out(v);
        v->sample = vsd_sample_at(attr->sample);
        v->loop = v->sample && v->sample->loop_type != 0;
        v->position = 0;
        if (!v->sample)
            v->playing = v->paused = false;
    }
    if (flags & VSD_VOICE_VOLUME) {
        v->gain[0] = attr->volume[0];
        v->gain[1] = attr->volume[1];
    }
    if (flags & VSD_VOICE_RATE)
        v->step = (u64(attr->rate) << 32) / VSD_OUTPUT_RATE;
    // Applied after the sample flag, so when both are set the loop count wins over the sample's
    // loop type.
    if (flags & VSD_VOICE_LOOP)
        v->loop = attr->loop_count != 0;
    if (flags & VSD_VOICE_DISTANCE) {
        v->min_distance = attr->min_distance;
        v->max_distance = attr->max_distance;
    }
    if (flags & VSD_VOICE_POSITION) {
        v->x = attr->x;
        v->y = attr->y;
        v->z = attr->z;
    }
    if (flags & VSD_VOICE_3D)
        v->positional = attr->positional >= 0.5f;
}

// Nonzero while playing, and while paused.
u32 _VSD_GetPlayStatus(u32 voice)
{
    vsd_output_pump();
    vsd_spy_note("_VSD_GetPlayStatus %u", voice);
    std::lock_guard lock(gVsdLock);
    VsdVoice* v = vsd_voice_at(voice);
    if (!v || !v->playing)
        return 0;
    // A paused voice still counts as playing, so paused wins over playing here.
    return v->paused ? VSD_STATUS_PAUSED : VSD_STATUS_PLAYING;
}

u32 vsd_voices_held()
{
    std::lock_guard lock(gVsdLock);
    u32 n = 0;
    for (const VsdVoice& v : gVsd.voices)
        n += v.held;
    return n;
}
