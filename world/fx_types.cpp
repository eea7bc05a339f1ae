// The effect types: what each of the types 1-43 and the packed type words
// set in a new particle or an emitter slot. One table serves both, with
// the few differences of a slot definition passed in.
#include "core/rand.h"
#include "world/fx.h"
#include "world/strat.h"

namespace {

// How a type sets velocity, gravity and wobble; each type row names one, and motion() carries it
// out.
enum Motion : u8 {
    M_NONE,
    M_VELOCITY,
    M_VELOCITY_GRAVITY,  // velocity; gravity -4 - G
    M_VELOCITY_WOBBLE7,  // type 7: velocity, wobble 7 and 7
    M_RISE,              // type 3: jitter, rise at 30..157
    M_SPARK,             // types 11 and 29: random upward spray
    M_RING,              // type 13: the eight directions in turn
    M_PLUME,             // type 14
    M_GLOW,              // types 17 and 37
    M_SWIRL31,           // type 20
    M_SWIRL15,           // type 21
};

// How fx_apply_type sets the colour: C_NONE leaves it alone, C_VALUE copies the caller's value,
// C_FIXED copies the row's fixed colour, C_PICK6 uses the value unless it is zero, and C_PICK8
// draws one of the eight random colours.
enum Colour : u8 {
    C_NONE,
    C_VALUE,
    C_FIXED,
    C_PICK6,  // type 9: the value, or one of six bright colours
    C_PICK8,  // one of the eight random colours
};

// Both are marks in TypeRow::shift. Any other shift is a right shift of S: shift 5 with S 4096
// gives size 128.
constexpr u8 kNoSize = 0xFF;  // the type writes no size
constexpr u8 kSizeS = 0xFE;   // the size is S itself

// One row per type number. The row's life is added to the caller's L. A life of 0 marks a type
// that sets nothing, and fx_apply_type returns before it touches the record.
struct TypeRow {
    u16 life;
    u16 flags;
    Motion motion;
    Colour colour;
    u32 fixed;
    u8 shift;      // size = S >> shift
    bool frame;    // frame = value
};

// Types 0, 4, 5, 10, 12 and the definition types 25, 27 and 30 set nothing.
constexpr TypeRow kNone{0, 0, M_NONE, C_NONE, 0, kNoSize, false};
// Indexed by the type number: row n is type n, so a row can't be inserted or moved without
// renumbering every type after it.
constexpr TypeRow kTypes[kParticleTypes] = {
    kNone,
    {30, 0x0024, M_VELOCITY_GRAVITY, C_VALUE, 0, kSizeS, false},  // 1
    {128, 0x0001, M_VELOCITY, C_NONE, 0, 3, true},                // 2
    {1000, 0x0209, M_RISE, C_NONE, 0, 6, true},                   // 3
    kNone,
    kNone,
    {32, 0x0138, M_NONE, C_FIXED, 0x808080, 6, true},             // 6
    {32, 0x003B, M_VELOCITY_WOBBLE7, C_FIXED, 0x808080, 5, true}, // 7
    {16, 0x003B, M_VELOCITY, C_FIXED, 0x808080, 5, true},         // 8
    {30, 0x0024, M_VELOCITY, C_PICK6, 0, kSizeS, false},          // 9
    kNone,
    {120, 0x0024, M_SPARK, C_VALUE, 0, kSizeS, false},            // 11
    kNone,
    {32, 0x0039, M_RING, C_FIXED, 0x808080, 3, true},             // 13
    {32, 0x0039, M_PLUME, C_FIXED, 0x808080, 3, true},            // 14
    {64, 0x0039, M_VELOCITY_GRAVITY, C_PICK8, 0, 5, true},        // 15
    {64, 0x0039, M_VELOCITY_GRAVITY, C_PICK8, 0, 5, true},        // 16
    {32, 0x0059, M_GLOW, C_FIXED, 0x01002060, 5, true},           // 17
    {32, 0x0001, M_VELOCITY, C_FIXED, 0x808080, 3, true},         // 18
    {32, 0x0001, M_VELOCITY_GRAVITY, C_FIXED, 0x808080, 3, true}, // 19
    {32, 0x0039, M_SWIRL31, C_FIXED, 0x808080, 7, true},          // 20
    {32, 0x0001, M_SWIRL15, C_FIXED, 0x808080, 7, true},          // 21
    {32, 0x0039, M_NONE, C_FIXED, 0x007090, 5, true},             // 22
    {32, 0x0039, M_VELOCITY, C_FIXED, 0x808080, 3, true},         // 23
    {32, 0x0039, M_VELOCITY_GRAVITY, C_FIXED, 0x808080, 3, true}, // 24
    kNone,                                                        // 25
    {64, 0x0138, M_NONE, C_FIXED, 0xA0A0A0, 5, true},             // 26
    kNone,                                                        // 27
    {32, 0x0001, M_VELOCITY, C_FIXED, 0x808080, 3, true},         // 28
    {120, 0x0004, M_SPARK, C_FIXED, 0xFFFFFF, kSizeS, true},      // 29
    kNone,                                                        // 30
    {32, 0x013A, M_NONE, C_FIXED, 0x808080, 3, true},             // 31
    {32, 0x0009, M_NONE, C_FIXED, 0x808080, 3, true},             // 32
    {30, 0x0828, M_VELOCITY, C_VALUE, 0, kNoSize, false},         // 33
    {30, 0x0C28, M_VELOCITY, C_VALUE, 0, kNoSize, false},         // 34
    {64, 0x2039, M_VELOCITY_GRAVITY, C_PICK8, 0, 5, true},        // 35
    {64, 0x2039, M_VELOCITY_GRAVITY, C_PICK8, 0, 5, true},        // 36
    {32, 0x2059, M_GLOW, C_FIXED, 0x01002060, 5, true},           // 37
    {32, 0x2001, M_VELOCITY, C_FIXED, 0x808080, 3, true},         // 38
    {32, 0x2001, M_VELOCITY_GRAVITY, C_FIXED, 0x808080, 3, true}, // 39
    {32, 0x2039, M_NONE, C_FIXED, 0x007090, 5, true},             // 40
    {32, 0x2039, M_VELOCITY, C_FIXED, 0x808080, 3, true},         // 41
    {32, 0x2039, M_VELOCITY_GRAVITY, C_FIXED, 0x808080, 3, true}, // 42
    {30, 0x4828, M_VELOCITY, C_VALUE, 0, kNoSize, false},         // 43
};

// The eight directions M_RING steps through, scaled by 16. Index 0 gives vx -32, vz 0, and index 2
// gives vx 0, vz -32.
constexpr i8 kDirX[8] = {-2, -1, 0, 1, 2, 1, 0, -1};
constexpr i8 kDirZ[8] = {0, -1, -2, -1, 0, 1, 2, 1};
// C_PICK8 indexes kRandomColours with rand & 7. C_PICK6 indexes kBrightColours with rand % 6, and
// only when the value is zero.
constexpr u32 kRandomColours[8] = {0x008080, 0x800080, 0x808000, 0x800000, 0x008000, 0x000080, 0x408040, 0x004080};
constexpr u32 kBrightColours[6] = {0xFF6060, 0x60FF60, 0x6060FF, 0xFF60FF, 0xFFFF60, 0x60FFFF};

// Two random values drawn in order, as a - b of the masked values.
i32 rand_diff(i32 mask)
{
    // a is drawn before b, so the random sequence is used in a fixed order. The result runs from
    // -mask to mask, for example -31..31 for mask 31, which fits the i8 gravity it feeds.
    i32 a = rand_next() & mask;
    i32 b = rand_next() & mask;
    return a - b;
}

template <class T>
void set_velocity(T& p, const i32 v[3])
{
    p.vx = v[0];
    p.vy = v[1];
    p.vz = v[2];
}

// T is Particle or EmitterSlot. position may be null. M_GLOW draws its two random numbers whether
// or not position is given, while M_RISE draws its offsets only when it is given, so a null
// position changes how much of the random sequence is used.
template <class T>
void motion(T& p, Motion m, i32 S, i32 G, i32* position, const i32 vector[3])
{
    switch (m) {
    case M_NONE: break;
    case M_VELOCITY: set_velocity(p, vector); break;
    case M_VELOCITY_GRAVITY:
        set_velocity(p, vector);
        // With G 0 the gravity is -4; with G 2 it is -6.
        p.gravity = static_cast<i8>(-4 - G);
        break;
    case M_VELOCITY_WOBBLE7:
        set_velocity(p, vector);
        p.wobbleX = p.wobbleZ = 7;
        break;
    case M_RISE:
        if (position) {
            // (rand & 0x3FF) - 512 moves the point by -512..511 on x and on z.
            position[0] = add32(position[0], (rand_next() & 0x3FF) - 512);
            position[2] = add32(position[2], (rand_next() & 0x3FF) - 512);
        }
        // The rise speed runs from 30 to 157.
        p.vy = (rand_next() & 127) + 30;
        break;
    case M_SPARK:
        // x and z speeds run from -3 to 12, and the upward speed from 5 to 100.
        p.vx = (rand_next() & 15) - 3;
        p.vz = (rand_next() & 15) - 3;
        p.vy = (rand_next() & 95) + 5;
        p.gravity = static_cast<i8>(-4 - G);
        break;
    case M_RING: {
        // gFxDirIndex is shared by every ring particle. Each one takes the next of the eight
        // directions, wrapping with & 7, so a run of eight spawns fans out all the way round.
        u32 i = gFxDirIndex & 7;
        ++gFxDirIndex;
        p.vx = 16 * kDirX[i];
        p.vz = 16 * kDirZ[i];
        break;
    }
    case M_PLUME:
        // The sign of S picks the behaviour: a non-negative S rises at 60 with wobble, and a
        // negative S takes the caller's vector.
        if (S >= 0) {
            p.vy = 60;
            p.wobbleX = p.wobbleZ = 7;
        } else {
            set_velocity(p, vector);
        }
        break;
    case M_GLOW:
        // A zero vector means scatter. x moves by (r1&127)-(r2&127), z moves by the opposite
        // amount, and y rises by 0..63.
        if (vector[0] == 0 && vector[1] == 0 && vector[2] == 0) {
            i32 r1 = rand_next();
            i32 r2 = rand_next();
            if (position) {
                position[0] = add32(position[0], (r1 & 127) - (r2 & 127));
                position[2] = add32(position[2], (r2 & 127) - (r1 & 127));
                position[1] = add32(position[1], r1 & 63);
            }
            p.vy = 60;
        } else {
            set_velocity(p, vector);
        }
        p.wobbleX = p.wobbleZ = 7;
        p.deltaR = 0;
        break;
    case M_SWIRL31:
        set_velocity(p, vector);
        // The gravity is random in -31..31 with wobble 31. M_SWIRL15 below does the same within
        // -15..15.
        p.gravity = static_cast<i8>(rand_diff(31));
        p.wobbleX = p.wobbleZ = 31;
        break;
    case M_SWIRL15:
        set_velocity(p, vector);
        p.gravity = static_cast<i8>(rand_diff(15));
        p.wobbleX = p.wobbleZ = 15;
        break;
    }
}

}  // namespace

// The generic fields are written in order: life, flags, motion, colour, size and frame. The
// per-type switch runs last, so its writes win over the table. A type out of range or a zero-life
// row leaves p untouched.
template <class T>
void fx_apply_type(T& p, u32 type, i32 S, i32 L, i32 G, i32* position, const i32 vector[3], u32 value, bool slot)
{
    if (type >= kParticleTypes)
        return;
    const TypeRow& row = kTypes[type];
    if (row.life == 0)
        return;
    // For example, L 10 with type 1 (life 30) gives 40.
    p.life = static_cast<decltype(p.life)>(L + row.life);
    p.flags = row.flags;
    motion(p, row.motion, S, G, position, vector);
    switch (row.colour) {
    case C_NONE: break;
    case C_VALUE: p.colour = value; break;
    case C_FIXED: p.colour = row.fixed; break;
    case C_PICK6: p.colour = value ? value : kBrightColours[rand_next() % 6]; break;
    case C_PICK8: p.colour = kRandomColours[rand_next() & 7]; break;
    }
    if (row.shift == kSizeS) {
        // Dots draw at their size; a spawn gives them S, as a burst from a
        // reset slot would. A slot keeps the size it holds.
        if (!slot)
            p.size = S;
    } else if (row.shift != kNoSize) {
        p.size = S >> row.shift;
    }
    if (row.frame)
        p.frame = static_cast<u16>(value);

    // Per-type overrides that the table can't express.
    switch (type) {
    case 2:
        // Above 4096, the excess of S in whole units becomes the life, replacing L + 128, and the
        // size is fixed at 512. For example, S 12288 gives life 2.
        if (S > 4096) {
            p.life = static_cast<decltype(p.life)>((S - 4096) >> 12);
            p.size = 4096 >> 3;
        }
        break;
    // A slot turns vector[0] into whole units; a spawn stores it raw.
    case 3: p.floorY = slot ? vector[0] >> 12 : vector[0]; break;
    case 6:
        p.angle = static_cast<u16>(vector[0] >> 12);
        p.growth = 32;
        p.frameOffset = 32;
        // gRippleFrame is shared state and is overwritten by every type 6.
        gRippleFrame = value;
        break;
    case 17:
    case 37:
        if (slot)
            p.size = S >> 3;
        break;
    case 26:
        p.angle = static_cast<u16>(vector[0] >> 12);
        p.growth = 0;
        p.frameOffset = 64;
        break;
    case 31:
        p.angle = static_cast<u16>(vector[0] >> 12);
        p.growth = 0;
        p.frameOffset = 32;
        break;
    // Type 9's row writes no frame; this sets it to 0.
    case 9: p.frame = 0; break;
    case 32: p.frameOffset = 32; break;
    case 34:
        if (slot)
            p.floorY = 2048;
        break;
    default: break;
    }
}

// Flags come from bits 12..19 of the type word. Bits 20 (gravity) and 21 (bounce) are read only
// for draw kind 1 or screen dots, which take x and z speeds. Every other kind takes its angle and
// growth from the vector and grows. Each kind ends with life L + 32, size S >> 3, frame = value
// and grey.
template <class T>
void fx_apply_packed(T& p, u32 type, i32 S, i32 L, i32 G, const i32 vector[3], u32 value)
{
    p.flags = static_cast<u16>((type >> 12) & 0xFF);
    p.vy = vector[1];
    if ((p.flags & FX_DRAW_KIND) == 1 || (p.flags & FX_SCREEN_DOT)) {
        if (type & (1u << 20))
            p.gravity = static_cast<i8>(-4 - G);
        if (type & (1u << 21))
            p.flags |= FX_BOUNCE;
        p.vx = vector[0];
        p.vz = vector[2];
    } else {
        p.angle = static_cast<u16>(vector[0] >> 12);
        // vy was already given the raw vector[1] above; growth takes it in whole units.
        p.growth = static_cast<i8>(vector[1] >> 12);
        p.flags |= FX_GROW;
    }
    p.life = static_cast<decltype(p.life)>(L + 32);
    p.size = S >> 3;
    p.frame = static_cast<u16>(value);
    p.colour = 0x808080;
}

// These explicit instantiations let the templates be defined only in this file.
template void fx_apply_type<Particle>(Particle&, u32, i32, i32, i32, i32*, const i32*, u32, bool);
template void fx_apply_type<EmitterSlot>(EmitterSlot&, u32, i32, i32, i32, i32*, const i32*, u32, bool);
template void fx_apply_packed<Particle>(Particle&, u32, i32, i32, i32, const i32*, u32);
template void fx_apply_packed<EmitterSlot>(EmitterSlot&, u32, i32, i32, i32, const i32*, u32);
