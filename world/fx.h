#pragma once
// Effects that strats throw into the world: particles, the emitter slots
// that fire them in bursts, the weather drops and the trails. Everything is
// integer 20.12 physics stepped once per world update after the strats; the
// renderer draws what is here.
#include "platform/plat_types.h"

struct Strat;

// One particle. The pool lives outside the address space (no script holds
// a particle), so the list links are plain pointers.
struct Particle {
    Particle* next;  // active list, or the free list
    Particle* prev;  // active list only; null at the head
    i32 x, y, z;
    i32 vx, vy, vz;
    i32 floorY;  // plane of the bounce and surfacing rules
    i8 deltaR, deltaG, deltaB;  // delta-mode steps; deltaR is also the glow cycle state
    u8 spare;                   // where an emitter slot keeps its fade
    i8 growth;
    u8 wobbleX;
    i8 gravity;
    u8 wobbleZ;
    u16 angle;  // 12-bit
    u16 life;
    u16 flags;
    u32 colour;  // red bits 0-7, green 8-15, blue 16-23, fade step 24-30, delta mode bit 31
    i32 size;
    u16 frame;  // below 48 a frame-table entry, else a texture index
    i32 frameOffset;
};
static_assert(sizeof(Particle) == 80);

// Particle flag bits with an update rule.
constexpr u16 FX_DRAW_KIND = 0x0003;
constexpr u16 FX_SCREEN_DOT = 0x0004;
constexpr u16 FX_COLOUR_STEP = 0x0020;
constexpr u16 FX_GLOW_CYCLE = 0x0040;
constexpr u16 FX_GROW = 0x0100;
constexpr u16 FX_SURFACING = 0x0200;
constexpr u16 FX_BOUNCE = 0x0400;
constexpr u16 FX_RANDOM_BOUNCE = 0x0800;

constexpr u32 FX_DELTA_MODE = 0x80000000u;
constexpr u32 kParticleFrames = 48;
constexpr u32 kParticleTypes = 44;
// A level may ask for any pool size; more than this is never useful.
constexpr u32 kParticleCountMax = 10000;
// The floor height of a reset slot, also given to spawns without a slot.
constexpr i32 kFxNoFloor = -65536;

struct ParticleThrottle {
    u8 enabled;
    u16 counter;
    u32 last;  // gTickTotal of the last allowed spawn
};

extern Particle* gParticlePool;
extern u32 gParticlePoolSize;
extern Particle* gParticleList;
extern Particle* gParticleFreeList;
extern u16 gFxRandom[32];
extern u32 gFxRandomIndex;
extern u32 gParticleFrameTexture[kParticleFrames];
extern u32 gParticleFrameNext[kParticleFrames];
extern u32 gRippleFrame;
extern u32 gFxDirIndex;
extern ParticleThrottle gParticleThrottle[kParticleTypes];

void fx_level_init();
void fx_spawn_particle(i32 scale, u32 type, const i32 position[3], const i32 vector[3], u32 value, Strat* owner);
void fx_update_particles();
// True when a spawn at the position would not be seen from the camera strat.
bool fx_offscreen(const i32 position[3]);
// Moves each colour channel toward 128 by the colour's fade step.
void fx_step_colour(Particle* p);
// The per-update fade (or delta-mode change) of a particle's colour.
void fx_colour_step(Particle* p);
// Takes a particle off the free list onto the head of the active list; null
// when the pool is used up.
Particle* fx_take_particle();

// --- emitter slots ---------------------------------------------------------

// A particle template: the fields from vx to frameOffset are the particle's,
// with the fade in the particle's spare byte.
struct EmitterSlot {
    i32 vx, vy, vz;
    i32 floorY;
    i8 deltaR, deltaG, deltaB;
    u8 fade;  // 0: 255 / life; 128: delta mode; else the step
    i8 growth;
    u8 wobbleX;
    i8 gravity;
    u8 wobbleZ;
    u16 angle;
    i16 life;
    u16 flags;
    u32 colour;  // 0: none
    i32 size;    // 4096: no scale
    u16 frame;
    i32 frameOffset;  // -1: none
    u8 inUse;
};
static_assert(sizeof(EmitterSlot) == 52);

constexpr u32 kEmitterSlots = 64;
constexpr u8 kNoEmitter = 255;
extern EmitterSlot gEmitters[kEmitterSlots];

void emitter_init_all();
i32 emitter_find_free();
// The strat's slot behind handle index `handle` (3 and more: the fourth,
// the spawn slot); null when the handle names none.
EmitterSlot* emitter_of(const Strat* s, u32 handle);
// The slot of a set operation's handle (3 and more: the fourth), taking a
// free slot into the handle when it names none; null when none is free.
EmitterSlot* emitter_take(Strat* s, u32 handle);
void emitter_set_params(u32 handle, i32 size, i32 life, i32 floorOrOffset, i32 gravity, Strat* s);
void emitter_set_colour(u32 handle, i32 a, i32 b, i32 c, u32 colour, Strat* s);
void emitter_define(u32 handle, i32 scale, u32 type, const i32 vector[3], u32 value, Strat* s);
void emitter_free(u32 handle, Strat* s);
void emitter_free_index(u32 slot);
void emitter_reset(EmitterSlot* e);
void emitter_emit(u32 handle, u32 count, i32 spacing, const i32 position[3], Strat* s);
void emitter_emit_plain(u32 handle, u32 count, i32 spacing, const i32 position[3], Strat* s);
void emitter_emit_dir(u32 handle, u32 count, i32 spacing, const i32 position[3], const i32 velocity[3], Strat* s);

// The fields an effect type sets, shared by single spawns and slot
// definitions (Particle and EmitterSlot). `L` and `G` are the spawn slot's
// life and gravity; `position` is null for a slot, which has none to jitter.
template <class T>
void fx_apply_type(T& p, u32 type, i32 S, i32 L, i32 G, i32* position, const i32 vector[3], u32 value, bool slot);
// The packed type words (4096 and more).
template <class T>
void fx_apply_packed(T& p, u32 type, i32 S, i32 L, i32 G, const i32 vector[3], u32 value);

// --- weather ---------------------------------------------------------------

struct WeatherDrop {
    i32 x, y, z;
    u8 active;  // 0: respawned at the next update
    i16 vy;
    i16 vx, vz;
    i32 groundY;
    u32 groundType;  // 30: drops vanish without a splash
};
static_assert(sizeof(WeatherDrop) == 28);

constexpr u32 kSurfaceNoSplash = 30;

struct FloorHit {
    i32 height;
    i32 distance;
    u32 surfaceType;
};

using FxCallback = void (*)();
extern WeatherDrop* gDrops;
extern FxCallback gWeatherUpdate;
extern FxCallback gWeatherDraw;
extern u32 gWeatherOn;
extern u32 gWeatherMaterial;
extern i16 gWindX, gWindZ;
extern i32 gWindThird;  // stored by the weather command, read by nothing yet
extern i32 gWeatherPulse;  // 0 or 32
extern i32 gWeatherPulseTimer;

void fx_drops_clear();
void fx_drops_update();
// The update of the flake style: the drops stay where they are.
void fx_drops_idle();
void fx_drop_find_ground(WeatherDrop* d);
// The nearest upward-facing face of the map below a point (raised by one
// unit), within the point's own grid cell.
void fx_floor_below(const i32 point[3], FloorHit* out);

// --- trails ----------------------------------------------------------------

constexpr u32 kTrailPoints = 20;
constexpr u32 kTrailCount = 4;

struct TrailClip {
    float x, y, z, w;
    u32 outcode;
};
static_assert(sizeof(TrailClip) == 20);

// Scripts hold trails by address, so the four records live in the address
// space and name their owner by address.
struct Trail {
    float points[kTrailPoints][3];  // renderer units: x, y, -z over 4096
    TrailClip clip[kTrailPoints];   // the trail drawer's scratch
    u32 colours[kTrailPoints];      // 0x00RRGGBB
    u32 count;
    u32 owner;  // Strat address; 0 = free
    u32 anchorA, anchorB;
};
static_assert(sizeof(Trail) == 736);

extern Trail* gTrails;
void trail_clear_all();
void trail_add_point(Trail* t, const i32 point[3], u32 colour);
// The trail at a script address; null unless it is one of the four.
Trail* trail_at(u32 addr);

// The weather flash word that scripts read (0 or 32).
i32 weather_flash_word();
