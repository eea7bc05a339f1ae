// Emitter slots: particle templates that a strat fills once and fires in
// bursts. A strat holds up to four through its handle bytes; the fourth is
// also the spawn slot of the next single spawn.
#include "core/rand.h"
#include "world/fx.h"
#include "world/strat.h"

// Slots shared by all strats. A strat's handle byte holds a slot index, and any value of 64 or
// more (kNoEmitter is 255) names no slot. emitter_find_free reads inUse, and every setter marks
// it.
EmitterSlot gEmitters[kEmitterSlots];

namespace {

// Handles 0 to 3 index Strat::emitters. emitter_of and emitter_take fold larger handles onto 3,
// while burst_slot, emitter_define and emitter_free refuse them.
constexpr u32 kHandles = 4;

// The burst's slot: one the handle already names, never a new one.
EmitterSlot* burst_slot(const Strat* s, u32 handle)
{
    if (!s || handle >= kHandles)
        return nullptr;
    u8 h = s->emitters[handle];
    return h < kEmitterSlots ? &gEmitters[h] : nullptr;
}

enum BurstKind { BURST_RANDOM, BURST_PLAIN, BURST_DIR };

// Copies the template into up to `count` particles stacked by `spacing`,
// then gives each the velocity of the burst's kind.
void burst(const EmitterSlot* e, u32 count, i32 spacing, const i32 position[3], BurstKind kind,
           const i32* velocity = nullptr)
{
    // The visibility test is made once, at the base position, not for each particle.
    if (!e || fx_offscreen(position))
        return;
    for (u32 i = 0; i < count; ++i) {
        // The pool can run out part way, so a burst may give fewer than count particles.
        if (!gParticleFreeList)
            return;
        i32 r1 = 0, r2 = 0;
        // Both values are drawn before the particle is taken. vx always comes out as the negative
        // of vz: with r1 & 63 = 10 and r2 & 63 = 40, vz = 30 and vx = -30, while vy runs 0 to -31.
        if (kind == BURST_RANDOM) {
            r1 = rand_next();
            r2 = rand_next();
        }
        Particle* p = fx_take_particle();
        p->vx = e->vx;
        p->vy = e->vy;
        p->vz = e->vz;
        p->floorY = e->floorY;
        p->deltaR = e->deltaR;
        p->deltaG = e->deltaG;
        p->deltaB = e->deltaB;
        p->growth = e->growth;
        p->wobbleX = e->wobbleX;
        p->gravity = e->gravity;
        p->wobbleZ = e->wobbleZ;
        p->angle = e->angle;
        p->life = static_cast<u16>(e->life);
        p->flags = e->flags;
        p->colour = e->colour;
        p->size = e->size;
        p->frame = e->frame;
        p->frameOffset = e->frameOffset;
        p->x = position[0];
        // Stacked in unsigned arithmetic, so large products wrap. With spacing 4096 and count 3
        // the particles sit at y, y + 4096 and y + 8192.
        p->y = static_cast<i32>(static_cast<u32>(position[1]) + i * static_cast<u32>(spacing));
        p->z = position[2];
        if (kind == BURST_RANDOM) {
            p->vy = -(r2 & 31);
            p->vz = (r2 & 63) - (r1 & 63);
            p->vx = (r1 & 63) - (r2 & 63);
        } else if (kind == BURST_DIR) {
            p->vx = velocity[0];
            p->vy = velocity[1];
            p->vz = velocity[2];
        }
    }
}

}  // namespace

// Restores the defaults a spawn reads and frees the slot. Velocity, flags, angle, growth, gravity,
// wobble and frame keep their old values.
void emitter_reset(EmitterSlot* e)
{
    e->floorY = kFxNoFloor;
    e->deltaR = e->deltaG = e->deltaB = 0;
    e->fade = 0;
    e->life = 0;
    e->colour = 0;
    e->size = 4096;
    e->frameOffset = -1;
    e->inUse = 0;
}

void emitter_init_all()
{
    for (EmitterSlot& e : gEmitters) {
        e.inUse = 0;
        e.colour = 0;
        e.frameOffset = -1;
        e.floorY = kFxNoFloor;
        e.size = 4096;
    }
}

// Lowest free index first, or -1 when all 64 are in use. Finding a slot does not mark it, so
// callers set inUse.
i32 emitter_find_free()
{
    for (u32 i = 0; i < kEmitterSlots; ++i) {
        if (!gEmitters[i].inUse)
            return static_cast<i32>(i);
    }
    return -1;
}

EmitterSlot* emitter_of(const Strat* s, u32 handle)
{
    return burst_slot(s, handle < kHandles ? handle : kHandles - 1);
}

EmitterSlot* emitter_take(Strat* s, u32 handle)
{
    if (!s)
        return nullptr;
    // Handles of 3 and more share the fourth byte, so they land on the spawn slot. A new slot is
    // only recorded in the handle here.
    u8& h = s->emitters[handle < kHandles - 1 ? handle : kHandles - 1];
    if (h < kEmitterSlots)
        return &gEmitters[h];
    i32 i = emitter_find_free();
    if (i < 0)
        return nullptr;
    h = static_cast<u8>(i);
    return &gEmitters[i];
}

void emitter_set_params(u32 handle, i32 size, i32 life, i32 floorOrOffset, i32 gravity, Strat* s)
{
    EmitterSlot* e = emitter_take(s, handle);
    if (!e)
        return;
    e->size = size;
    // life arrives in 20.12 and is kept in whole updates. A non-zero gravity makes the third value
    // a floor height. Otherwise its integer part n (low 20 bits) gives frameOffset (n - 1) * 32,
    // so 3 << 12 gives 64, and n = 0 leaves frameOffset unchanged.
    e->life = static_cast<i16>(life >> 12);
    if (gravity != 0) {
        e->gravity = static_cast<i8>(gravity);
        e->floorY = floorOrOffset;
    } else if (u32 n = static_cast<u32>(floorOrOffset >> 12) & 0xFFFFF; n != 0) {
        e->frameOffset = static_cast<i32>(n * 32 - 32);
    }
    e->inUse = 1;
}

void emitter_set_colour(u32 handle, i32 a, i32 b, i32 c, u32 colour, Strat* s)
{
    EmitterSlot* e = emitter_take(s, handle);
    if (!e)
        return;
    e->colour = colour;
    // Fraction bits in a switch the slot to delta mode, with per-channel deltas taken from the
    // integer parts of a, b and c. Otherwise a's integer part modulo 128 is the fade step.
    if (a & 0xFFF) {
        e->deltaR = static_cast<i8>(a >> 12);
        e->deltaG = static_cast<i8>(b >> 12);
        e->deltaB = static_cast<i8>(c >> 12);
        e->fade = 128;
    } else {
        e->fade = static_cast<u8>((a >> 12) & 127);
    }
    // The fade goes into the colour's top byte, where 128 is the delta-mode bit. With no fade the
    // step is 255 / life, so life 50 gives 5; it is 1 while no life is set.
    if (e->fade != 0)
        e->colour |= static_cast<u32>(e->fade) << 24;
    else if (e->life == 0)
        e->colour |= 0x01000000;
    else
        e->colour |= (static_cast<u32>(255 / e->life) & 0xFF) << 24;
    e->inUse = 1;
}

void emitter_define(u32 handle, i32 scale, u32 type, const i32 vector[3], u32 value, Strat* s)
{
    // Checked before emitter_take, which would fold a large handle onto the spawn slot.
    if (handle >= kHandles)
        return;
    EmitterSlot* e = emitter_take(s, handle);
    if (!e)
        return;
    e->inUse = 1;
    e->vx = e->vy = e->vz = 0;
    e->growth = e->gravity = 0;
    e->wobbleX = e->wobbleZ = 0;
    e->angle = 0;
    e->frameOffset = 32;
    e->floorY = kFxNoFloor;
    e->flags = 0;
    i32 S = scale;
    if (type >= 4096) {
        fx_apply_packed(*e, type, S, 0, 0, vector, value);
        return;
    }
    // A slot has no life of its own to add and no position to jitter; a
    // type 2 slot of small size lives the single spawn's 128 updates.
    fx_apply_type(*e, type, S, 0, 0, nullptr, vector, value, true);
    // Packed types returned above without a fade. A life over 255 gives 0, which becomes a step of
    // 1; life 100 gives 2.
    if (e->life != 0) {
        i32 f = 255 / e->life;
        e->colour |= f == 0 ? 0x01000000u : (static_cast<u32>(f) & 0xFF) << 24;
    }
}

void emitter_free(u32 handle, Strat* s)
{
    if (!s || handle >= kHandles)
        return;
    u8& h = s->emitters[handle];
    if (h < kEmitterSlots)
        emitter_reset(&gEmitters[h]);
    h = kNoEmitter;
}

void emitter_free_index(u32 slot)
{
    if (slot < kEmitterSlots)
        emitter_reset(&gEmitters[slot]);
}

void emitter_emit(u32 handle, u32 count, i32 spacing, const i32 position[3], Strat* s)
{
    burst(burst_slot(s, handle), count, spacing, position, BURST_RANDOM);
}

void emitter_emit_plain(u32 handle, u32 count, i32 spacing, const i32 position[3], Strat* s)
{
    burst(burst_slot(s, handle), count, spacing, position, BURST_PLAIN);
}

void emitter_emit_dir(u32 handle, u32 count, i32 spacing, const i32 position[3], const i32 velocity[3], Strat* s)
{
    burst(burst_slot(s, handle), count, spacing, position, BURST_DIR, velocity);
}
