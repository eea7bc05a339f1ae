// The effects player: 64 channels run by timed events, and the play call
// with its channel choice.
#include "audio/snd_channel.h"
#include "audio/stream_speech.h"

#include "core/rand.h"
#include "world/world_services.h"

#include <cstring>
#include <new>

// The one effect player every play, find and stop call goes through; while it is null those calls
// return -1 or do nothing.
EffectPlayer* gEffectPlayer;

namespace {
// Floor for snd_set_hearing_distance: asking for 4000 stores 8192.
constexpr u32 kMinHearing = 8192;

// A sample whose loop type is 0 plays once, so its channel gets an end check and is freed rather
// than restarted when it falls silent.
bool one_shot(const SoundChannel* c)
{
    return c->loopType == 0;
}

// Both bits must be set; a stream channel with an owner belongs to the speech group instead.
bool music_group(const SoundChannel* c)
{
    return (c->flags & SND_CH_MUSIC_GROUP) == SND_CH_MUSIC_GROUP;
}

// Music is tested first because its flags also carry SND_CH_STREAM, which would otherwise select
// the speech volume.
i32 group_volume(const SoundManager* m, const SoundChannel* c)
{
    if (music_group(c))
        return m->musicVolume;
    if (c->flags & SND_CH_STREAM)
        return m->speechVolume;
    return m->effectsVolume;
}

i32 clamp(i32 v, i32 lo, i32 hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Reuses the event record just handled: it goes back into the queue with a new code, `delay` ticks
// from now.
void again(EffectPlayer* p, SoundEventRecord* e, u16 code, u32 delay)
{
    e->code = code;
    snd_queue_insert(&p->queue, e, delay);
}

// Detached channels (no owner) keep whatever position they last had.
void copy_owner_position(SoundChannel* c)
{
    if (c->owner)
        std::memcpy(c->position, c->owner->pose.pos, sizeof c->position);
}

// Frames of the sample: bank samples report 16 bytes per 28 frames; a
// stream's size is in PCM bytes, 2 per frame, so its first end check is not
// held three times too long.
i32 sample_frames(const SoundChannel* c)
{
    if (c->flags & SND_CH_STREAM)
        return i32(c->dataSize / 2);
    return i32((c->dataSize >> 4) * 28);
}

// The start volume is the group volume times the channel volume, reduced by distance unless the
// channel is plain. An inaudible one-shot is freed; anything else tries again a period later.
void channel_start(EffectPlayer* p, SoundChannel* c, SoundEventRecord* e)
{
    SoundManager* m = p->manager;
    i32 v = group_volume(m, c) * c->volume;
    c->slot.kind = c->flags & SND_CH_STREAM  ? SND_VOICE_STREAM
                   : c->flags & SND_CH_PLAIN ? SND_VOICE_PLAIN
                                             : SND_VOICE_3D;
    if (!(c->flags & SND_CH_PLAIN))
        snd_distance_falloff(c, &v);
    if (v <= 0) {
        if (one_shot(c) && !music_group(c))
            again(p, e, SND_EV_FREE, 0);
        else
            again(p, e, SND_EV_START, p->period);
        return;
    }
    // Only a channel still in ALLOCATED needs a voice; when no voice is free a one-shot is dropped
    // and a looping sound retries every period.
    if (c->state == SND_CH_ALLOCATED) {
        if (!snd_allocate_voice(m, &c->slot, c->voicePriority, c->sample->handle)) {
            if (one_shot(c))
                again(p, e, SND_EV_FREE, 0);
            else
                again(p, e, SND_EV_START, p->period);
            return;
        }
    } else {
        // A channel that already holds a voice (a restart) drops its queued events, so the end
        // check and update of the earlier start cannot fire against the new one.
        snd_queue_remove_target(&p->queue, c);
    }
    c->state = SND_CH_PLAYING;
    // The pitch must be at least 32 so that the divisor pitch >> 5 is at least 1. Pitch 4096 gains
    // 0..127, and the volume gains 0..127 as well.
    if ((c->flags & SND_CH_VARY) && c->pitch >= 32) {
        c->pitch = i16(clamp(c->pitch + rand_next() % (c->pitch >> 5), 0, 16383));
        v = clamp(v + (rand_next() & 127), 0, 16383);
    }
    snd_pan_channel(c, c->currentVolume, u16(clamp(v, 0, 0xFFFF)), false);
    i32 pitch = c->pitch;
    // For example, offset 10 at pitch 4096 adds 10*20/50 * 16 = 64, giving 4160.
    if (c->pitchOffset)
        pitch = c->pitch + i32(c->pitchOffset * 20 / 50) * (c->pitch >> 8);
    SoundVoice* voice = c->slot.voice;
    snd_voice_set_3d(voice, c->flags & SND_CH_3D);
    snd_voice_set_pitch(voice, i16(pitch));
    snd_voice_set_volume(voice, c->currentVolume[0], c->currentVolume[1]);
    snd_voice_set_sample(voice, c->sample->handle);
    snd_voice_mark_start(m, voice);
    // Length in player ticks is frames divided by pitch*441 >> 10, times the period. At pitch 4096
    // the divisor is 1764, so 2800 frames give 1 period after integer division. Below pitch 3 the
    // divisor is 0 and the frame count is used as it stands.
    i32 d = sample_frames(c);
    i32 r = (pitch * 441) >> 10;
    if (r != 0)
        d = d / r * i32(p->period);
    // The pitch change at the end carries the present pitch: an event
    // without one would freeze the voice at pitch 0.
    if (c->flags & SND_CH_PITCH_AT_END) {
        SoundEventRecord pe{SND_EV_PITCH, u32(u16(c->pitch)), 0, c};
        snd_queue_insert(&p->queue, &pe, u32(d));
    }
    if (!(c->flags & (SND_CH_PLAIN | SND_CH_NO_UPDATE))) {
        SoundEventRecord up{SND_EV_UPDATE, 0, 0, c};
        snd_queue_insert(&p->queue, &up, p->period);
    }
    if (one_shot(c)) {
        SoundEventRecord end{SND_EV_END_CHECK, 0, 0, c};
        snd_queue_insert(&p->queue, &end, u32(d));
    }
    // The clock tick at which the sound is expected to end.
    c->endClock = u32(d) + p->clock;
}

// Runs every period for a 3D or stream channel: it recomputes the distance-scaled volume and
// writes it to the voice only when the pan reports a change.
void channel_update(EffectPlayer* p, SoundChannel* c, SoundEventRecord* e)
{
    if (!c->sample)
        return;
    SoundManager* m = p->manager;
    i32 v = group_volume(m, c) * c->volume;
    snd_distance_falloff(c, &v);
    if (v < 1)
        v = 0;
    u16 out[2];
    if (snd_pan_channel(c, out, u16(clamp(v, 0, 0xFFFF)), true)) {
        c->currentVolume[0] = out[0];
        c->currentVolume[1] = out[1];
        if (c->state != SND_CH_FREE)
            snd_voice_set_volume(c->slot.voice, out[0], out[1]);
    }
    u16 code = SND_EV_UPDATE;
    // Only when the target and both current sides have reached 0 is the sound treated as
    // inaudible.
    if (v == 0 && c->currentVolume[0] == 0 && c->currentVolume[1] == 0) {
        if (one_shot(c) && !music_group(c)) {
            code = SND_EV_STOP;
        } else {
            // Inaudible: the voice goes back and the sound starts again,
            // on a new voice, once it can be heard.
            if (c->state != SND_CH_FREE) {
                snd_voice_mark_stop(m, c->slot.voice);
                snd_free_voice(m, &c->slot);
                c->state = SND_CH_ALLOCATED;
            }
            code = SND_EV_START;
        }
    }
    again(p, e, code, p->period);
}

// Drops the channel's events and gives it back; `free_voice` also gives its
// voice back.
void channel_release(EffectPlayer* p, SoundChannel* c, bool free_voice)
{
    snd_queue_remove_target(&p->queue, c);
    if (free_voice)
        snd_free_voice(p->manager, &c->slot);
    if (gSpeechLine >= 0 && u32(gSpeechLine) == c->index)
        gSpeechLine = -1;
    c->state = SND_CH_FREE;
    c->sample = nullptr;
    c->owner = nullptr;
    stream_speech_channel_freed(c);
}

// A channel still in ALLOCATED never got a voice, or gave it back in channel_update, so only
// PLAYING or STOPPING channels return one.
void channel_free(EffectPlayer* p, SoundChannel* c)
{
    channel_release(p, c, c->state > SND_CH_ALLOCATED);
}

// The channel `index` when it holds a sample and belongs to `owner`.
SoundChannel* owned_channel(Strat* owner, i8 index)
{
    // A negative index, an index past the channel count, a free channel or another owner's channel
    // all give null.
    EffectPlayer* p = gEffectPlayer;
    if (!gSoundManager || !p || index < 0 || u32(index) >= p->channelCount)
        return nullptr;
    SoundChannel* c = &p->channels[index];
    return c->sample && c->owner == owner ? c : nullptr;
}
}

// On a failed allocation both arrays are released and false is returned, leaving the player with
// no channels.
bool snd_effect_player_init(EffectPlayer* p, const EffectPlayerStart* start)
{
    *p = EffectPlayer{};
    p->channelCount = start->channels;
    p->period = start->period;
    p->hearingDistance = start->hearingDistance;
    p->channels = new (std::nothrow) SoundChannel[start->channels]{};
    SoundEvent* nodes = new (std::nothrow) SoundEvent[start->eventNodes]{};
    if (!p->channels || !nodes) {
        delete[] p->channels;
        delete[] nodes;
        p->channels = nullptr;
        return false;
    }
    // Each voice slot points back at its channel, and each channel knows its own index, which the
    // play calls return.
    for (u32 i = 0; i < p->channelCount; ++i) {
        p->channels[i].index = i;
        p->channels[i].slot.owner = &p->channels[i];
    }
    snd_queue_init(&p->queue, nodes, start->eventNodes);
    p->manager = gSoundManager;
    p->header.player = p;
    p->header.tick = snd_effect_player_tick;
    snd_register_player(p->manager, &p->header, 0);
    // The marker is queued one period ahead and popped at once into `held`, so the first tick
    // starts with it.
    SoundEventRecord marker{SND_EV_MARKER, 0, 0, nullptr};
    snd_queue_insert(&p->queue, &marker, p->period);
    p->heldDelay = snd_queue_pop(&p->queue, &p->held);
    return true;
}

// Releases the node array given to the queue at init and the channel array.
void snd_effect_player_free(EffectPlayer* p)
{
    delete[] p->queue.nodes;
    delete[] p->channels;
    p->queue.nodes = nullptr;
    p->channels = nullptr;
}

// Handles the events of one point in time and moves the clock on to the
// next; the marker bounds the step to one period.
void snd_effect_player_tick(void* player)
{
    // Every event due at the same moment (delay 0 after the held one) is handled in one call.
    // Because the marker requeues itself a period ahead, each step of the clock is at most one
    // period.
    auto* p = static_cast<EffectPlayer*>(player);
    u32 delay = 0;
    do {
        if (p->held.code == SND_EV_MARKER)
            snd_queue_insert(&p->queue, &p->held, p->period);
        else
            snd_channel_event(p, &p->held);
        // With nothing queued the clock is not advanced.
        if (!p->queue.pending)
            return;
        delay = snd_queue_pop(&p->queue, &p->held);
    } while (delay == 0);
    p->heldDelay = delay;
    p->clock += delay;
}

void snd_channel_event(EffectPlayer* p, SoundEventRecord* e)
{
    auto* c = static_cast<SoundChannel*>(e->target);
    if (!c)
        return;
    SoundManager* m = p->manager;
    switch (e->code) {
    // The channel stays in STOPPING until the end check, a period later, sees its voice finished.
    case SND_EV_STOP:
        if (c->state != SND_CH_FREE)
            snd_voice_mark_stop(m, c->slot.voice);
        // A start still pending would bring a stopped sound back.
        snd_queue_remove_target(&p->queue, c);
        again(p, e, SND_EV_END_CHECK, p->period);
        c->state = SND_CH_STOPPING;
        break;
    case SND_EV_START:
        channel_start(p, c, e);
        break;
    case SND_EV_PITCH: {
        // The value carries a signed 16-bit pitch. Pitch 0 stays 0; otherwise the offset is
        // applied at 11/50 per step, against the 20/50 used at start.
        i32 pitch = i16(e->value);
        i32 q = pitch ? pitch + i32(c->pitchOffset * 11 / 50) * (pitch >> 8) : 0;
        if (c->state != SND_CH_FREE)
            snd_voice_set_pitch(c->slot.voice, i16(q));
        c->previousPitch = c->pitch;
        ++c->currentVolume[0];
        ++c->currentVolume[1];
        c->pitch = i16(pitch);
        break;
    }
    case SND_EV_UPDATE:
        channel_update(p, c, e);
        break;
    // Nonzero low 16 bits of the voice's play status mean it is still sounding, so the check
    // repeats each period. Otherwise the channel is freed with no delay.
    case SND_EV_END_CHECK:
        if (c->slot.voice && (snd_voice_play_status(m, c->slot.voice) & 0xFFFF)) {
            again(p, e, SND_EV_END_CHECK, p->period);
        } else {
            again(p, e, SND_EV_FREE, 0);
            c->state = SND_CH_STOPPING;
        }
        break;
    case SND_EV_FREE:
        channel_free(p, c);
        break;
    default:
        break;
    }
}

// Unlike channel_free, the voice is always given back, whatever the state.
void snd_channel_force_free(EffectPlayer* p, SoundChannel* c)
{
    channel_release(p, c, true);
}

void snd_stop_stream_channel(SoundChannel* c, const SoundSample* sample)
{
    EffectPlayer* p = gEffectPlayer;
    if (!c || !p || !gSoundManager || c->sample != sample)
        return;
    snd_post_channel_stop(&p->queue, c);
    // The voice is stopped directly rather than waiting for the queued stop event.
    if (c->slot.voice) {
        _VSD_StopVoice(c->slot.voice->voiceAttr.voice);
        snd_free_voice(gSoundManager, &c->slot);
    }
    snd_update();
    // The stop leaves the channel to its end check a period later; it must
    // not outlive the sample, which its owner gives back now.
    if (c->sample == sample)
        snd_channel_force_free(p, c);
}

// Ids with the top bit set index the front-end bank: 130 is entry 2, valid while the bank count is
// 3. Other ids must fall within both the manager's effects count and the level's own count.
SoundSample* snd_lookup_sample(EffectPlayer* p, u8 id)
{
    SoundManager* m = gSoundManager;
    if (!p || !m)
        return nullptr;
    if (id & 0x80) {
        u32 n = id - 128u;
        return m->frontEndSamples && n < m->bankCount[0] ? m->frontEndSamples[n] : nullptr;
    }
    if (id >= m->bankCount[1] || !gLevel.effects_bank || id >= gLevel.effects_count)
        return nullptr;
    return static_cast<SoundSample**>(gLevel.effects_bank)[id];
}

// Without SND_CH_OWN_FLAGS the sample's flags are merged in, and a missing owner marks the channel
// NO_OWNER.
SoundChannel* snd_alloc_channel(SoundSample* sample, Strat* owner, u32 flags, i8* index)
{
    EffectPlayer* p = gEffectPlayer;
    if (!(flags & SND_CH_OWN_FLAGS))
        flags |= sample->flags;
    if (!owner)
        flags |= SND_CH_NO_OWNER;
    bool once = sample->loopType == 0;
    // This first scan looks only at channels holding the same sample. Finding the fifth such
    // channel refuses the play under LIMIT_FIVE, and a one-shot already started at this clock tick
    // is not doubled.
    if (flags & (SND_CH_RESTART | SND_CH_REUSE | SND_CH_LIMIT_FIVE)) {
        u32 count = 0;
        for (u32 i = 0; i < p->channelCount; ++i) {
            SoundChannel* c = &p->channels[i];
            if (c->sample != sample)
                continue;
            if ((flags & SND_CH_LIMIT_FIVE) && ++count >= 5)
                return nullptr;
            if (once && c->startClock == p->clock)
                return nullptr;
            if (c->owner != owner)
                continue;
            // Restart re-arms the owner's existing channel with the sample's pitch and volume; the
            // caller then posts a start, which channel_start treats as a restart.
            if (flags & SND_CH_RESTART) {
                if (c->state == SND_CH_STOPPING)
                    snd_queue_remove_target(&p->queue, c);
                c->pitchOffset = 0;
                c->previousPitch = c->pitch = i16(sample->pitch);
                c->volume = i16(sample->volume);
                c->startClock = p->clock;
                *index = i8(i);
                return c;
            }
            // Reuse returns the owner's existing index but null, so no start is posted and the
            // sound plays on.
            if (flags & SND_CH_REUSE) {
                *index = i8(i);
                return nullptr;
            }
        }
    }
    for (u32 i = 0; i < p->channelCount; ++i) {
        SoundChannel* c = &p->channels[i];
        if (c->sample == sample && once && c->startClock == p->clock)
            return nullptr;
        if (c->sample)
            continue;
        c->owner = owner;
        copy_owner_position(c);
        c->sample = sample;
        c->loopType = sample->loopType;
        c->pitch = c->previousPitch = i16(sample->pitch);
        c->volume = i16(sample->volume);
        // Looping sounds ask for voice priority 8, one-shots 4.
        c->voicePriority = sample->loopType ? 8 : 4;
        c->dataSize = sample->dataSize;
        c->state = SND_CH_ALLOCATED;
        c->lastDistance = 0;
        c->bearing = 0;
        c->maxDistance = p->hearingDistance;
        // The falloff starts at half the hearing distance: 8192 gives 4096.
        c->minDistance = u32(i32(p->hearingDistance) >> 1);
        c->flags = flags;
        c->pitchOffset = 0;
        c->startClock = p->clock;
        *index = i8(i);
        return c;
    }
    return nullptr;
}

void snd_post_channel_start(SoundEventQueue* q, SoundChannel* c)
{
    snd_queue_post(q, SND_EV_START, c, 0);
}

void snd_post_channel_stop(SoundEventQueue* q, SoundChannel* c)
{
    snd_queue_post(q, SND_EV_STOP, c, 0);
}

// Returns -1 for id 255, a missing sample or no free channel. A reused channel returns its index
// without a new start.
i8 snd_play_effect(Strat* owner, u8 effect, u32 flags)
{
    if (!gSoundEnabled || effect == 255 || !gSoundManager || !gEffectPlayer)
        return -1;
    SoundSample* sample = snd_lookup_sample(gEffectPlayer, effect);
    if (!sample)
        return -1;
    i8 index = -1;
    if (SoundChannel* c = snd_alloc_channel(sample, owner, flags, &index))
        snd_post_channel_start(&gEffectPlayer->queue, c);
    return index;
}

i8 snd_find_channel(Strat* owner, u8 effect)
{
    EffectPlayer* p = gEffectPlayer;
    SoundSample* sample = gSoundManager ? snd_lookup_sample(p, effect) : nullptr;
    if (!sample)
        return -1;
    // The lowest-numbered channel of this owner holding the sample wins.
    for (u32 i = 0; i < p->channelCount; ++i)
        if (p->channels[i].sample == sample && p->channels[i].owner == owner)
            return i8(i);
    return -1;
}

// One channel of the owner, or with a channel outside 0..63 all of them:
// looping sounds stop, one-shots play on, detached where the owner was.
void snd_stop_owner_effects(Strat* owner, i8 channel)
{
    EffectPlayer* p = gEffectPlayer;
    if (!gSoundManager || !p)
        return;
    if (channel >= 0 && u32(channel) < p->channelCount) {
        if (SoundChannel* c = owned_channel(owner, channel)) {
            // Even a one-shot is stopped when its channel is named directly.
            c->owner = nullptr;
            snd_post_channel_stop(&p->queue, c);
        }
        return;
    }
    for (u32 i = 0; i < p->channelCount; ++i) {
        SoundChannel* c = &p->channels[i];
        if (!c->sample || c->owner != owner)
            continue;
        c->owner = nullptr;
        if (c->loopType)
            snd_post_channel_stop(&p->queue, c);
    }
}

void snd_stop_all_effects()
{
    EffectPlayer* p = gEffectPlayer;
    if (!gSoundManager || !p)
        return;
    // Stream channels (speech and music) are left alone; every other channel is detached from its
    // owner and stopped.
    for (u32 i = 0; i < p->channelCount; ++i) {
        SoundChannel* c = &p->channels[i];
        if (!c->sample || (c->flags & SND_CH_STREAM))
            continue;
        c->owner = nullptr;
        snd_post_channel_stop(&p->queue, c);
    }
}

void snd_set_channel_volume(Strat* owner, i8 channel, u16 volume)
{
    // Read at the next start or update, not applied to the voice here.
    if (SoundChannel* c = owned_channel(owner, channel))
        c->volume = i16(volume);
}

void snd_set_channel_distance(Strat* owner, i8 channel, i32 min_distance, i32 max_distance)
{
    if (SoundChannel* c = owned_channel(owner, channel)) {
        c->minDistance = u32(min_distance);
        c->maxDistance = u32(max_distance);
    }
}

void snd_set_channel_pitch(Strat* owner, i8 channel, i32 pitch)
{
    SoundChannel* c = owned_channel(owner, channel);
    // Only a playing channel gets the pitch event, posted with no delay.
    if (c && c->state == SND_CH_PLAYING)
        snd_queue_post(&gEffectPlayer->queue, SND_EV_PITCH, c, u32(pitch));
}

void snd_set_channel_pitch_offset(Strat* owner, i8 channel, i16 offset)
{
    SoundChannel* c = owned_channel(owner, channel);
    if (!c)
        return;
    // The offset is kept even when not playing, so the next start uses it. When playing, the
    // current pitch is reposted so the offset applies at once.
    c->pitchOffset = offset;
    if (c->state == SND_CH_PLAYING)
        snd_queue_post(&gEffectPlayer->queue, SND_EV_PITCH, c, u32(u16(c->pitch)));
}

// Only channels allocated afterwards take the new distance, since snd_alloc_channel copies it into
// each channel.
i32 snd_set_hearing_distance(i32 distance)
{
    i32 stored = distance < i32(kMinHearing) ? i32(kMinHearing) : distance;
    if (gEffectPlayer)
        gEffectPlayer->hearingDistance = u32(stored);
    return stored;
}
