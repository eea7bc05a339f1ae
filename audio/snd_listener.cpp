// Listener geometry: distance and bearing from the camera strat, linear
// falloff, two-channel panning with a bounded ramp, the environment.
#include "audio/snd_channel.h"
#include "world/world_services.h"

#include <algorithm>

#include <cmath>
#include <cstring>

namespace {
// Entries are picked by snd_set_environment after it clamps the preset to 0..6.
constexpr i32 kEnvironmentPresets[7] = {2, 2, 13, 5, 5, 6, 0};

// Offsets from the listener: horizontal >> 6, vertical >> 5, so height
// weighs double. The differences wrap as 32-bit values.
void listener_offset(const i32* p, i64* dx, i64* dy, i64* dz)
{
    *dx = i32(u32(p[0]) - u32(gCameraPose.pos[0])) >> 6;
    *dy = i32(u32(p[1]) - u32(gCameraPose.pos[1])) >> 5;
    *dz = i32(u32(p[2]) - u32(gCameraPose.pos[2])) >> 6;
}

// Squares summed in 64 bits: far points do not overflow.
u32 root_distance(i64 s)
{
    // The result is 64 times the square root of the sum: for offsets 3, 4, 0 the sum is 25, and
    // sqrt(25 / 4096) * 4096 gives 320.
    return u32(i64(std::sqrt(double(s) / 4096.0) * 4096.0));
}
}

u32 snd_listener_bearing(const i32* position, u16* bearing)
{
    i64 dx, dy, dz;
    listener_offset(position, &dx, &dy, &dz);
    u32 distance = root_distance(dx * dx + dy * dy + dz * dz);
    if (bearing) {
        // Masking to 12 bits after subtracting the camera's angle[1] keeps the bearing in 0..4095,
        // whatever sign the difference has.
        i32 angle = i32(std::atan2(double(dx), double(dz)) * double(651.8986f));
        *bearing = u16(u32(angle - gCameraPose.angle[1]) & 0xFFF);
    }
    return distance;
}

u32 snd_listener_distance_xz(const i32* position)
{
    i64 dx, dy, dz;
    listener_offset(position, &dx, &dy, &dz);
    // The height offset is left out of the sum. Offsets 3 and 0 across, 4 along, give 2 * 320 =
    // 640.
    return 2 * root_distance(dx * dx + dz * dz);
}

void snd_distance_falloff(SoundChannel* c, i32* volume)
{
    // A bearing of 0 gives both sides full volume in snd_pan_channel, so an ownerless channel
    // stays unpanned.
    c->bearing = 0;
    *volume = i32((i64(gSoundManager->masterLevel) * *volume) >> 12);
    if (c->flags & SND_CH_NO_OWNER)
        return;
    // Copying the owner's position on each call makes the channel follow it; without an owner, the
    // stored position is used.
    if (c->owner)
        std::memcpy(c->position, c->owner->pose.pos, sizeof c->position);
    // The distance is stored on the channel as well as used here.
    u32 d = snd_listener_bearing(c->position, &c->bearing);
    c->lastDistance = d;
    if (d <= c->minDistance)
        return;
    // Falloff is linear from minDistance to maxDistance. With min 1000, max 5000, distance 3000
    // and volume 100, the result is 2000 * 100 / 4000 = 50. If max is not above min, anything past
    // min is silent.
    if (d < c->maxDistance && c->maxDistance > c->minDistance)
        *volume = i32(i64(c->maxDistance - d) * *volume / i64(c->maxDistance - c->minDistance));
    else
        *volume = 0;
}

bool snd_ramp_volume(u16* next, u16 current)
{
    i32 n = i16(*next), cur = i16(current);
    if (n == cur)
        return false;
    // Each call moves at most 512 toward the target, comparing as signed 16-bit values. From 100
    // toward 2000 the value becomes 612, and the call returns true.
    n = n > cur ? std::min(n, cur + 512) : std::max(n, cur - 512);
    *next = u16(n);
    return true;
}

bool snd_pan_channel(SoundChannel* c, u16* out, u16 volume, bool ramp)
{
    SoundManager* m = gSoundManager;
    if (m->speakerMode == 2) {
        out[0] = out[1] = volume;
    } else {
        // The bearing is at most 0xFFF, so the i16 cast stays non-negative.
        i32 b = i16(c->bearing);
        // In 0..2048 the first side is full and the second is scaled by |b - 1024| / 1024. Bearing
        // 1024 silences the second side, and 0 or 2048 leaves it full. The upper half mirrors this
        // around 3072.
        if (b <= 2048) {
            out[0] = volume;
            out[1] = u16((std::abs(b - 1024) * u32(volume)) >> 10);
        } else {
            out[0] = u16((std::abs(b - 3072) * u32(volume)) >> 10);
            out[1] = volume;
        }
    }
    // Stream channels return before any ramp or voice attribute change.
    if (c->flags & SND_CH_STREAM)
        return true;
    SoundVoice* v = c->slot.voice;
    bool changed = true;
    if (ramp) {
        bool first = snd_ramp_volume(&out[0], c->currentVolume[0]);
        bool second = snd_ramp_volume(&out[1], c->currentVolume[1]);
        // Ramping reports a change only if either side moved, and only then does the position
        // below reach the voice.
        changed = first || second;
    } else if (g3dProvider && v) {
        v->voiceAttr.flags |= VSD_VOICE_DISTANCE;
        v->voiceAttr.max_distance = 10000.0f;
        v->voiceAttr.min_distance = float(c->minDistance) / 8192.0f;
    }
    if (g3dProvider && changed && v) {
        v->voiceAttr.flags |= VSD_VOICE_POSITION;
        v->voiceAttr.x = float(c->position[0]) / 4096.0f;
        v->voiceAttr.y = float(c->position[1]) / 4096.0f;
        // Z is negated here, as snd_update does for the listener, so voice and listener share one
        // axis sense.
        v->voiceAttr.z = -(float(c->position[2]) / 4096.0f);
    }
    return changed;
}

void snd_set_environment(i16 preset, i16 base_level)
{
    SoundManager* m = gSoundManager;
    if (!m || !g3dProvider)
        return;
    i32 index = preset < 0 ? 0 : preset > 6 ? 6 : preset;
    m->listener3d.flags |= VSD_LISTENER_ENVIRONMENT;
    m->listener3d.environment = kEnvironmentPresets[index];
    m->envLevelBase = base_level;
    m->envLevelLast = 0;
}

void snd_listener_front(const float* row, float* out)
{
    float s = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
    u32 bits;
    std::memcpy(&bits, &s, sizeof bits);
    bits = 0x5F3759DF - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    for (int i = 0; i < 2; ++i)
        y = y * (1.5f - 0.5f * s * y * y);
    for (int i = 0; i < 3; ++i)
        out[i] = row[i] * y;
}
