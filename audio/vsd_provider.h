#pragma once
// The 3D provider's part of the mix (audio/vsd_provider.cpp).
#include "audio/vsd_state.h"

// The mixer's block: the most frames mixed at once.
constexpr u32 VSD_MIX_BLOCK = 256;

// True when the program was built with a 3D renderer that can run.
bool vsd_provider_available();
// Opens and closes the renderer; while it is open the mixer passes it the
// voices it takes and the plain mix for the reverb.
bool vsd_provider_start();
void vsd_provider_stop();
bool vsd_provider_rendering();
// Whether the renderer places this voice instead of the plain mix (lock held).
bool vsd_provider_takes(const VsdVoice& v);
// Hands over the voice's block, stereo at its own gains (null: silent).
void vsd_provider_voice(u32 index, const VsdVoice& v, const i32* mix, u32 frames);
// Renders the block's placed voices and the reverb of `acc`, adding them in.
void vsd_provider_render(i32* acc, u32 frames);
