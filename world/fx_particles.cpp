// Particles: the pool and its lists, the level start, spawning by effect
// type, the per-update step and the visibility test that gates spawning.
#include "core/fix_math.h"
#include "core/frame_clock.h"
#include "core/rand.h"
#include "render/render_services.h"
#include "world/fx.h"
#include "world/map.h"
#include "world/strat.h"

#include <cstdlib>

// Allocated by fx_level_init. Records move between the doubly linked active list and the free
// list, which links through next only.
Particle* gParticlePool;
u32 gParticlePoolSize;
Particle* gParticleList;
Particle* gParticleFreeList;
u16 gFxRandom[32];
u32 gFxRandomIndex;
// Set by spawn type 27: each frame's texture and the frame that follows it.
u32 gParticleFrameTexture[kParticleFrames];
u32 gParticleFrameNext[kParticleFrames];
u32 gRippleFrame;
u32 gFxDirIndex;
ParticleThrottle gParticleThrottle[kParticleTypes];

namespace {

constexpr u32 kThrottledTypes[] = {6, 7, 8, 10, 13, 14, 20, 21};

void throttle_reset()
{
    for (ParticleThrottle& t : gParticleThrottle)
        t = {};
    for (u32 type : kThrottledTypes)
        gParticleThrottle[type].enabled = 1;
}

// False when the type's throttle row refuses another spawn this update.
bool throttle_allows(u32 type)
{
    if (type >= kParticleTypes || !gParticleThrottle[type].enabled)
        return true;
    ParticleThrottle& t = gParticleThrottle[type];
    ++t.counter;
    // counter counts requests since the last allowed spawn. A request is refused while both the
    // count is under gFrameTicks and fewer than 10 ticks have passed. With gFrameTicks 3, a quick
    // run lets every third request through.
    if (t.counter < gFrameTicks && gTickTotal - t.last < 10)
        return false;
    t.last = gTickTotal;
    t.counter = 0;
    return true;
}

// The owner's spawn slot (its fourth handle), or null.
EmitterSlot* spawn_slot(const Strat* owner)
{
    // emitter_of never takes a new slot, so an owner without a spawn slot spawns with defaults.
    return owner ? emitter_of(owner, 3) : nullptr;
}

// Types 25 and 30 fill the owner's spawn slot for the next single spawn.
void configure_spawn_slot(u32 type, const i32 vector[3], u32 value, Strat* owner)
{
    // Unlike a single spawn, this takes a slot. Type 25 works like emitter_set_params but does not
    // mask the frame index. Type 30 works like emitter_set_colour but leaves the fade out of the
    // colour, because fx_spawn_particle writes it.
    EmitterSlot* e = emitter_take(owner, 3);
    if (!e)
        return;
    if (type == 25) {
        e->size = vector[0];
        e->life = static_cast<i16>(vector[1] >> 12);
        if (value != 0) {
            e->gravity = static_cast<i8>(value);
            e->floorY = vector[2];
        } else if ((vector[2] >> 12) != 0) {
            e->frameOffset = (vector[2] >> 12) * 32 - 32;
        }
    } else {
        e->colour = value;
        if (vector[0] & 0xFFF) {
            e->deltaR = static_cast<i8>(vector[0] >> 12);
            e->deltaG = static_cast<i8>(vector[1] >> 12);
            e->deltaB = static_cast<i8>(vector[2] >> 12);
            e->fade = 128;
        } else {
            e->fade = static_cast<u8>((vector[0] >> 12) & 127);
        }
    }
    e->inUse = 1;
}

void release(Particle* p)
{
    if (p->prev)
        p->prev->next = p->next;
    else
        gParticleList = p->next;
    if (p->next)
        p->next->prev = p->prev;
    p->next = gParticleFreeList;
    p->prev = nullptr;
    gParticleFreeList = p;
}

void become_ripple(Particle* p)
{
    // The ripple sits still at the floor height and grows 17 a step for 20 updates. Its flags keep
    // FX_GROW and FX_COLOUR_STEP but drop FX_SURFACING, so it never turns into a ripple again.
    p->life = 20;
    p->gravity = 0;
    p->wobbleX = p->wobbleZ = 0;
    p->growth = 17;
    p->angle = static_cast<u16>(rand_next() & 0xFFF);
    p->vx = p->vy = p->vz = 0;
    p->y = p->floorY;
    p->colour = 0x808080;
    p->size = 64;
    p->frameOffset = 32;
    p->flags = 0x0138;
    p->frame = static_cast<u16>(gRippleFrame);
}

// Fade to black, turn grey while growing, fade out again, drifting upward.
void glow_cycle(Particle* p)
{
    // deltaR holds the phase. Phase 0 fades by the colour step and shrinks by 32. On reaching
    // black it restarts at 0x010101 with step 8 and moves to phase 1, which brightens toward 128.
    if (p->deltaR == 0) {
        fx_colour_step(p);
        if ((p->colour & 0xFFFFFF) == 0) {
            p->colour = 0x08010101;
            p->deltaR = 1;
        }
        if (p->size > 32)
            p->size -= 32;
    } else if (p->life > 8) {
        fx_step_colour(p);
        p->size = add32(p->size, 16);
    } else {
        p->deltaR = 0;
        p->colour = (p->colour & 0xFFFFFF) | 0x10000000;
        fx_colour_step(p);
    }
    // While vy is under 60 it rises by 4, and each horizontal speed is pulled 4 toward the band -7
    // to 7.
    if (p->vy < 60) {
        p->vy += 4;
        if (p->vx < -7)
            p->vx += 4;
        else if (p->vx > 7)
            p->vx -= 4;
        if (p->vz < -7)
            p->vz += 4;
        else if (p->vz > 7)
            p->vz -= 4;
    }
}

void step(Particle* p)
{
    // Four entries are used per step. The index only ever resets to 0 and moves on by 4 modulo 32,
    // so k + 3 never passes 31.
    u32 k = gFxRandomIndex;
    i32 r0 = gFxRandom[k], r1 = gFxRandom[k + 1], r2 = gFxRandom[k + 2], r3 = gFxRandom[k + 3];
    gFxRandomIndex = (k + 4) & 31;
    // The update that brings life to 0 does nothing more. fx_update_particles releases the
    // particle on its next pass.
    --p->life;
    u16 f = p->flags;
    if (p->life == 0)
        return;
    if (f & FX_GROW) {
        p->size = add32(p->size, p->growth);
        if (p->life < 17)
            fx_colour_step(p);
    } else {
        p->x = add32(p->x, p->vx);
        p->y = add32(p->y, p->vy);
        p->z = add32(p->z, p->vz);
        p->vy = add32(p->vy, p->gravity);
        // A particle bounces at or below the floor while vy is negative. It gets either a random 0
        // to 31, or vy reversed and halved, so -40 becomes 20.
        if ((f & FX_BOUNCE) && p->y <= p->floorY && p->vy < 0)
            p->vy = (f & FX_RANDOM_BOUNCE) ? (gFxRandom[gFxRandomIndex] & 31) : -(p->vy >> 1);
        // Each wobble adds a value in [-w, w]. With wobbleX 7, r0 & 7 = 5 and r2 & 7 = 2 add 3.
        if (p->wobbleX)
            p->vx = add32(p->vx, (p->wobbleX & r0) - (p->wobbleX & r2));
        if (p->wobbleZ)
            p->vz = add32(p->vz, (p->wobbleZ & r1) - (p->wobbleZ & r3));
        if ((f & FX_SURFACING) && p->y > p->floorY)
            become_ripple(p);
    }
    // Frame-table frames advance on odd life values, that is every second update. Texture frames
    // (48 and up) stay fixed.
    if (p->frame < kParticleFrames && (p->life & 1))
        p->frame = static_cast<u16>(gParticleFrameNext[p->frame]);
    if (f & FX_GLOW_CYCLE)
        glow_cycle(p);
    else if (f & FX_COLOUR_STEP)
        fx_colour_step(p);
}

}  // namespace

void fx_level_init()
{
    // Each level replaces the pool, so no particle survives a level change. A failed allocation
    // leaves a pool of 0, and then nothing ever spawns.
    std::free(gParticlePool);
    gParticlePool = nullptr;
    gParticleList = gParticleFreeList = nullptr;
    gParticlePoolSize = gParticleCount < kParticleCountMax ? gParticleCount : kParticleCountMax;
    gParticlePool = static_cast<Particle*>(std::calloc(gParticlePoolSize, sizeof(Particle)));
    if (!gParticlePool)
        gParticlePoolSize = 0;
    // Record 0 ends the free chain; the last record is its head.
    for (u32 i = 0; i < gParticlePoolSize; ++i) {
        gParticlePool[i].next = gParticleFreeList;
        gParticleFreeList = &gParticlePool[i];
    }
    trail_clear_all();
    emitter_init_all();
    throttle_reset();
    gFxRandomIndex = 0;
    gWeatherOn = 0;
    gWeatherPulse = 0;
    gWeatherPulseTimer = 64;
    std::free(gDrops);
    gDrops = static_cast<WeatherDrop*>(std::calloc(gDropCount, sizeof(WeatherDrop)));
    fx_drops_clear();
    gWeatherUpdate = fx_drops_update;
    gWeatherDraw = gRender.fxdraw_weather_streaks;
    for (u16& r : gFxRandom)
        r = static_cast<u16>(rand_next());
}

Particle* fx_take_particle()
{
    Particle* p = gParticleFreeList;
    if (!p)
        return nullptr;
    gParticleFreeList = p->next;
    p->prev = nullptr;
    p->next = gParticleList;
    if (gParticleList)
        gParticleList->prev = p;
    gParticleList = p;
    return p;
}

void fx_spawn_particle(i32 scale, u32 type, const i32 position[3], const i32 vector[3], u32 value, Strat* owner)
{
    // These types only set up state, so they skip the visibility and throttle tests.
    if (type == 25 || type == 30) {
        configure_spawn_slot(type, vector, value, owner);
        return;
    }
    if (type == 27) {
        // The frame tables hold 48 entries; other indices are ignored.
        i32 k = vector[0] >> 12;
        if (k < 0 || k >= static_cast<i32>(kParticleFrames))
            return;
        gParticleFrameTexture[k] = value;
        gParticleFrameNext[k] = static_cast<u32>(vector[1] >> 12);
        return;
    }
    if (fx_offscreen(position))
        return;
    if (type < 4096 && !throttle_allows(type))
        return;
    Particle* p = fx_take_particle();
    if (!p)
        return;
    i32 pos[3] = {position[0], position[1], position[2]};
    p->vx = p->vy = p->vz = 0;
    p->growth = p->gravity = 0;
    p->wobbleX = p->wobbleZ = 0;
    p->angle = 0;
    p->flags = 0;
    p->frameOffset = 32;
    p->life = 0;

    // The owner's spawn slot supplies floor, life, gravity and size to the type code. A scale
    // other than 4096 overrides the size.
    EmitterSlot* slot = spawn_slot(owner);
    i32 L = 0, G = 0, S = 4096;
    p->floorY = kFxNoFloor;
    if (slot) {
        p->floorY = slot->floorY;
        L = slot->life;
        G = slot->gravity;
        S = slot->size;
    }
    if (scale != 4096)
        S = scale;

    if (type >= 4096)
        fx_apply_packed(*p, type, S, L, G, vector, value);
    else
        fx_apply_type(*p, type, S, L, G, pos, vector, value, false);
    p->x = pos[0];
    p->y = pos[1];
    p->z = pos[2];

    u32 fade = 0;
    i8 deltas[3] = {0, 0, 0};
    if (slot) {
        if (slot->colour != 0) {
            p->colour = slot->colour;
            fade = slot->fade;
            deltas[0] = slot->deltaR;
            deltas[1] = slot->deltaG;
            deltas[2] = slot->deltaB;
        }
        if (slot->frameOffset != -1)
            p->frameOffset = slot->frameOffset;
        // The slot serves one spawn: it is reset and the owner's fourth handle is cleared.
        emitter_reset(slot);
        owner->emitters[3] = kNoEmitter;
    }
    if (p->life != 0) {
        // Without a slot colour the fade is 255 / life, so life 64 gives 3. A life over 255 gives
        // 0, which becomes step 1. A fade of 128 sets delta mode with the slot's deltas.
        if (fade == 0)
            fade = static_cast<u32>(255 / static_cast<i16>(p->life)) & 0xFF;
        if (fade == 128) {
            p->deltaR = deltas[0];
            p->deltaG = deltas[1];
            p->deltaB = deltas[2];
            p->colour |= FX_DELTA_MODE;
        } else if (fade == 0) {
            p->colour |= 0x01000000;
        } else {
            p->colour |= fade << 24;
        }
    }
}

void fx_update_particles()
{
    if (gWeatherUpdate)
        gWeatherUpdate();
    Particle* p = gParticleList;
    while (p) {
        // next is saved first because release rewrites the links.
        Particle* next = p->next;
        if (p->life == 0)
            release(p);
        else
            step(p);
        p = next;
    }
}

bool fx_offscreen(const i32 position[3])
{
    if (!gCameraStrat)
        return false;
    const i32* c = gCameraStrat->pose.pos;
    i32 d[3] = {sub32(position[0], c[0]), sub32(position[1], c[1]), sub32(position[2], c[2])};
    // The bearing of the point against the camera's yaw (12-bit angles).
    i32 bearing = fix_atan2(d[0] >> 6, d[2] >> 6) >> 12;
    i32 e = (-gCameraPose.angle[1] + bearing) & 0xFFF;
    // A spawn more than 640 either side of the camera's yaw (3456 is 4096 - 640), about 56
    // degrees, is culled. So is one beyond the draw range plus 2048 on any axis.
    if (e > 640 && e < 3456)
        return true;
    i64 r = static_cast<i64>(gDrawRange) + 2048;
    for (i32 v : d) {
        if (v > r || v < -r)
            return true;
    }
    return false;
}

void fx_colour_step(Particle* p)
{
    u32 c = p->colour;
    u32 top = c & 0xFF000000u;
    // Deltas are sign-extended and channels wrap modulo 256, so deltaR -3 takes 2 to 255.
    if (c & FX_DELTA_MODE) {
        u32 r = (c + static_cast<u32>(p->deltaR)) & 0xFF;
        u32 g = ((c >> 8) + static_cast<u32>(p->deltaG)) & 0xFF;
        u32 b = ((c >> 16) + static_cast<u32>(p->deltaB)) & 0xFF;
        // The last 16 updates fade to black by 16 a step.
        if (p->life == 16)
            top = 0x10000000;
        // Replacing the top byte drops the delta bit, so later updates take the subtracting path,
        // where 16 steps of 16 bring any channel to 0.
        p->colour = top | b << 16 | g << 8 | r;
        return;
    }
    // Each channel drops by the step and stops at 0, so 200 with step 3 becomes 197.
    u32 s = (c >> 24) & 127;
    u32 out = top;
    for (int shift = 0; shift < 24; shift += 8) {
        u32 ch = (c >> shift) & 0xFF;
        out |= (ch > s ? ch - s : 0) << shift;
    }
    p->colour = out;
}

void fx_step_colour(Particle* p)
{
    u32 c = p->colour;
    u32 s = (c >> 24) & 127;
    u32 out = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        u32 ch = (c >> shift) & 0xFF;
        // Channels rise by the step and stop at 128, so 1 with step 8 reaches 128 after 16 steps.
        // The top byte is kept.
        out |= (ch + s < 128 ? ch + s : 128) << shift;
    }
    p->colour = out;
}
