#include "world/world_pad.h"

#include "input/pad.h"
#include "world/strat.h"

u32 gStratDebug;

namespace {

constexpr i32 kCameraThreshold = 84;  // above it, camera-relative bits are set

// Sectors of the stick direction seen from the player, overlapping by 128
// so that diagonals set two bits.
u32 camera_relative_bits()
{
    if (gPadStickMagnitude <= kCameraThreshold || !playerstrat)
        return 0;
    i32 rel = (gPadStickDirection + gPadCameraYaw - (playerstrat->pose.angle[1] >> 12)) & 0xFFF;
    if (rel >= 2048)
        rel -= 4096;
    u32 bits = 0;
    if (rel > -512 && rel < 512)
        bits |= PAD_AHEAD;
    if (rel > -1664 && rel < -384)
        bits |= PAD_SIDE_B;
    if (rel > 384 && rel < 1664)
        bits |= PAD_SIDE_A;
    if (rel < -1536 || rel > 1536)
        bits |= PAD_BEHIND;
    return bits;
}

}  // namespace

void input_update(i32)
{
    if (!pad_merge(static_cast<u16>(gCameraPose.angle[1])))
        return;
    u32 bits = camera_relative_bits();
    gPadButtons |= bits;
    gMenuButtons |= bits;
}
