#pragma once
// The sound output device: one interleaved stereo 16-bit stream that the
// device asks for in blocks. The fill function runs on the device's own
// thread in the SDL back end, and only when a test pulls in the headless one.
#include "platform/plat_types.h"

using PlatAudioFill = void (*)(i16* out, u32 frames);

// Opens the device at `rate` and starts pulling; false when there is none.
bool plat_audio_open(u32 rate, PlatAudioFill fill);
// Stops pulling; after it the fill function is not running and not called.
void plat_audio_close();
