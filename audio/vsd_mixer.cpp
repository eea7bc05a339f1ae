// The mixer: every playing voice stepped through its sample at its own rate
// with linear interpolation, scaled by two gains and summed with saturation.
// Integer arithmetic only, so a mix depends on nothing but the voices. While
// the 3D provider is open it places its positional voices and adds the
// reverb of the block (audio/vsd_provider.cpp).
#include "audio/vsd_provider.h"

#include <algorithm>

namespace {
constexpr u32 kChunk = VSD_MIX_BLOCK;
constexpr u32 kFadeFrames = VSD_FADE_FRAMES;

// The fades out of voices that stopped, waiting to be added to the next
// frames mixed (guarded by gVsdLock); sTailAt is the next frame's place.
i32 sTail[2 * kFadeFrames];
u32 sTailAt;

// The voice's fade gain for its next frame, moving its level on; 0 when a
// fade out has ended.
i32 fade_step(VsdVoice* v)
{
    if (v->fading_out && v->fade_level > 0)
        --v->fade_level;
    else if (!v->fading_out && v->fade_level < kFadeFrames)
        ++v->fade_level;
    return plat_fade_gain(v->fade_level, VSD_OUTPUT_RATE);
}

// Adds up to `frames` frames of the voice into `acc`; ends a one-shot voice
// at its sample's end.
void mix_voice(VsdVoice* v, i32* acc, u32 frames, i32 gl, i32 gr)
{
    const VsdSample* s = v->sample;
    const u64 length = u64(s->frames) << 32;
    const u32 ch = s->channels;
    for (u32 i = 0; i < frames; ++i) {
        if (v->position >= length) {
            if (!v->loop) {
                v->playing = false;
                return;
            }
            v->position %= length;
        }
        u32 at = u32(v->position >> 32);
        u32 next = at + 1;
        if (next >= s->frames)
            next = v->loop ? 0 : at;
        // 15 bits of fraction keep the products inside 32 bits.
        i32 frac = i32((v->position >> 17) & 0x7FFF);
        const i16* a = s->pcm + u64(at) * ch;
        const i16* b = s->pcm + u64(next) * ch;
        i32 left = a[0] + (((b[0] - a[0]) * frac) >> 15);
        i32 right = ch == 2 ? a[1] + (((b[1] - a[1]) * frac) >> 15) : left;
        if (v->fading_out || v->fade_level < kFadeFrames) {
            i32 fade = fade_step(v);
            left = plat_fade_scale(i16(left), fade);
            right = plat_fade_scale(i16(right), fade);
            if (v->fading_out && v->fade_level == 0) {
                v->playing = false;
                return;
            }
        }
        acc[2 * i] += (left * gl) >> 15;
        acc[2 * i + 1] += (right * gr) >> 15;
        v->position += v->step;
        // A one-shot ends with its last frame, not one frame later.
        if (v->position >= length && !v->loop) {
            v->playing = false;
            return;
        }
    }
}
}

void vsd_voice_fade_out(const VsdVoice* v)
{
    if (!v->held || !v->playing || v->paused || !v->sample || v->fade_level == 0 ||
        (vsd_provider_rendering() && vsd_provider_takes(*v)))
        return;
    VsdVoice copy = *v;
    copy.fading_out = true;
    i32 tail[2 * kFadeFrames] = {};
    mix_voice(&copy, tail, kFadeFrames, v->gain[0], v->gain[1]);
    for (u32 i = 0; i < kFadeFrames; ++i) {
        u32 at = (sTailAt + i) % kFadeFrames;
        sTail[2 * at] += tail[2 * i];
        sTail[2 * at + 1] += tail[2 * i + 1];
    }
}

void vsd_mix_drop_fades()
{
    std::fill(std::begin(sTail), std::end(sTail), 0);
    sTailAt = 0;
}

void vsd_mix(i16* out, u32 frames)
{
    i32 acc[kChunk * 2];
    while (frames > 0) {
        u32 n = std::min(frames, kChunk);
        std::fill(acc, acc + n * 2, 0);
        {
            std::lock_guard lock(gVsdLock);
            for (u32 i = 0; i < n && i < kFadeFrames; ++i) {
                u32 at = (sTailAt + i) % kFadeFrames;
                acc[2 * i] = sTail[2 * at];
                acc[2 * i + 1] = sTail[2 * at + 1];
                sTail[2 * at] = sTail[2 * at + 1] = 0;
            }
            sTailAt = (sTailAt + std::min(n, kFadeFrames)) % kFadeFrames;
        }
        const bool placing = vsd_provider_rendering();
        for (u32 k = 0; k < VSD_VOICE_COUNT; ++k) {
            VsdVoice& v = gVsd.voices[k];
            // The lock is held for one voice's block at a time.
            std::lock_guard lock(gVsdLock);
            bool audible = v.held && v.playing && !v.paused && v.sample;
            if (placing && audible && vsd_provider_takes(v)) {
                i32 placed[kChunk * 2] = {};
                i32 mean = (i32(v.gain[0]) + v.gain[1]) / 2;
                mix_voice(&v, placed, n, mean, mean);
                vsd_provider_voice(k, v, placed, n);
                continue;
            }
            if (placing)
                vsd_provider_voice(k, v, nullptr, n);
            if (audible)
                mix_voice(&v, acc, n, v.gain[0], v.gain[1]);
        }
        if (placing)
            vsd_provider_render(acc, n);
        for (u32 i = 0; i < n * 2; ++i)
            out[i] = i16(std::clamp(acc[i], -32768, 32767));
        out += n * 2;
        frames -= n;
    }
}
