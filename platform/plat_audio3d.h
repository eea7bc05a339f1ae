#pragma once
// The 3D renderer of the sound output: mono channels placed around a listener
// with an environment's reverb, rendered into interleaved stereo 16-bit
// blocks on the caller's thread, in step with the caller (no device and no
// thread of its own), so the output stays one stream and a render depends
// only on what it is given. Positions are in a right-handed frame (x right,
// y up, z towards the listener's back at the default orientation). Distance
// does not attenuate: the caller's gains already hold it.
#include "platform/plat_types.h"

// The environments: the 26 standard reverb presets in their customary order
// (0 generic, 2 room, 5 stone room, 6 auditorium, 13 stone corridor, ...).
constexpr u32 PLAT_AUDIO3D_PRESETS = 26;
constexpr u32 PLAT_AUDIO3D_CHANNELS = 40;
// The largest block one render takes.
constexpr u32 PLAT_AUDIO3D_BLOCK = 256;

struct PlatAudio3dChannel {
    const i16* pcm;     // `frames` mono frames this block; null while silent
    float position[3];
    bool reverb_only;   // heard only through the reverb, not directly
};

// False when the program was built without the renderer or it cannot run.
bool plat_audio3d_available();
bool plat_audio3d_open(u32 rate);
void plat_audio3d_close();
void plat_audio3d_set_listener(const float position[3], const float front[3], const float up[3]);
// An out-of-range preset keeps the one in force; wet_gain scales the reverb.
void plat_audio3d_set_environment(u32 preset, float wet_gain);
// Renders `frames` (at most PLAT_AUDIO3D_BLOCK) frames of the channels into
// `out`. A channel is heard one block late: the renderer keeps a block queued
// so that a voice never runs dry between two renders.
void plat_audio3d_render(const PlatAudio3dChannel* channels, u32 count, i16* out, u32 frames);
