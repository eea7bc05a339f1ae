// Ambient emitters: each frame, levels from the listener's horizontal
// distance start, fade and stop the ambience tracks, and the loudest
// environment emitter sets the reverb. Products are taken in 64 bits.
#include "audio/amb_emitters.h"

#include "audio/amb_bank.h"
#include "audio/amb_sequencer.h"
#include "audio/snd_channel.h"

#include <cmath>

namespace {
// The level is full volume within inner and falls linearly to zero at outer, then is scaled by
// masterLevel in 12-bit fixed point. With inner 100, outer 300, volume 200 and distance 200, the
// level is (100×200)/200 = 100; a masterLevel of 2048 gives 50.
u32 emitter_level(const SoundManager* m, const AmbientEmitter& e)
{
    u64 d = snd_listener_distance_xz(e.pos);
    u64 inner = u32(e.inner), outer = u32(e.outer), volume = u32(e.volume);
    u64 level = 0;
    if (d <= inner)
        level = volume;
    else if (d < outer && outer > inner)
        level = (outer - d) * volume / (outer - inner);
    return u32((u64(m->masterLevel) * level) >> 12);
}

// The check is true when an emitter sharing a group bit stored a higher level. That emitter then
// drives the shared track's volume.
bool louder_member(const AmbienceBank& b, u32 i, u32 level)
{
    for (u32 j = 0; j < b.emitterCount; ++j)
        if (j != i && (b.emitters[j].shareMask & b.emitters[i].shareMask) && u32(b.emitters[j].level) > level)
            return true;
    return false;
}

void join(AmbiencePlayer* p, AmbienceBank& b, u32 i)
{
    AmbientEmitter& e = b.emitters[i];
    u32 track = e.track & 0xFFFF;
    // Whether the track plays is judged with the starts and stops queued
    // this frame, so members joining together queue one start between them:
    // a start each would crowd the player's queue, which drops what does not
    // fit, another track's start among them.
    if (amb_track_queued_state(p, track) != AMB_TRACK_PLAYING) {
        amb_set_track_volume(p, track, 0);
        amb_start_track(p, track);
    }
    // The mask is merged with every grouped emitter whose whole track word matches, and each of
    // those gains both bits.
    e.shareMask |= 1u << i;
    for (u32 j = 0; j < b.emitterCount; ++j) {
        AmbientEmitter& o = b.emitters[j];
        if (o.shareMask && o.track == e.track) {
            o.shareMask |= 1u << j | 1u << i;
            e.shareMask |= 1u << j | 1u << i;
        }
    }
}

void leave(AmbiencePlayer* p, AmbienceBank& b, u32 i)
{
    AmbientEmitter& e = b.emitters[i];
    u32 group = e.shareMask;
    for (u32 j = 0; j < b.emitterCount; ++j)
        if (b.emitters[j].shareMask & group)
            b.emitters[j].shareMask &= ~(1u << i);
    u32 track = e.track & 0xFFFF;
    // After bit i is cleared from the group, the mask is zero only when the emitter was alone, so
    // a shared track keeps playing for the others.
    if (e.shareMask == 0 && amb_track_is_playing(p, track))
        amb_stop_track(p, track);
    e.shareMask = 0;
}

void follow(AmbiencePlayer* p, AmbienceBank& b, u32 i, u32 level)
{
    AmbientEmitter& e = b.emitters[i];
    if (louder_member(b, i, level)) {
        e.level = i32(level);
    } else {
        u16 t = 0;
        u32 track = e.track & 0xFFFF;
        amb_get_track_volume(p, track, &t);
        // The volume moves at most one step a frame towards the level. A track at 10 with level 50
        // becomes 11, and since the stored level still differs, follow runs again next frame.
        i32 next = i32(level) < t - 1 ? t - 1 : i32(level) > t + 1 ? t + 1 : i32(level);
        e.level = next;
        amb_set_track_volume(p, track, next);
    }
    if (e.level == 0)
        leave(p, b, i);
}
}

float amb_reverb_from_distance(float a, float b, float c)
{
    constexpr float eps = 0.0001f;
    // With a = 0 and b = 50, c = 0 gives -10000, c ≥ 50 gives 0, and c = 25 gives -2000·log10(2) ≈
    // -602.
    if (a + eps >= c)
        return -10000.0f;
    if (b - eps <= c)
        return 0.0f;
    return -2000.0f * std::log10((a + b) / (c != 0.0f ? c : b));
}

void amb_update_emitters()
{
    AmbiencePlayer* p = gAmbiencePlayer;
    SoundManager* m = gSoundManager;
    AmbienceBank& b = gAmbienceBank;
    if (!p || !m || b.emitterCount == 0)
        return;
    // Environment emitters only raise this floor and never join tracks.
    u32 env = u32(m->envLevelBase);
    // The loop is capped at 32 because each emitter owns one bit of a 32-bit mask.
    for (u32 i = 0; i < b.emitterCount && i < AMB_MAX_EMITTERS; ++i) {
        AmbientEmitter& e = b.emitters[i];
        u32 level = emitter_level(m, e);
        if (e.track & AMB_EMITTER_ENV) {
            if (level > env)
                env = level;
            continue;
        }
        if (level != 0 && e.shareMask == 0)
            join(p, b, i);
        if (e.shareMask != 0 && level != u32(e.level))
            follow(p, b, i, level);
    }
    // The reverb is set only when the environment level changes, and the last level is recorded
    // even without a 3D provider.
    if (i32(env) == m->envLevelLast)
        return;
    m->envLevelLast = i32(env);
    if (!g3dProvider)
        return;
    i32 r = i32(amb_reverb_from_distance(0.0f, 50.0f, float(env)));
    m->listener3d.flags |= VSD_LISTENER_ROOM | VSD_LISTENER_ROOM2;
    m->listener3d.room_level = r;
    m->listener3d.room_level2 = r;
}

void amb_reset_emitters()
{
    AmbienceBank& b = gAmbienceBank;
    // Groups and levels are cleared here without stopping any track.
    for (u32 i = 0; i < b.emitterCount; ++i) {
        b.emitters[i].shareMask = 0;
        b.emitters[i].level = 0;
    }
}
