#pragma once
// The sound output device: one interleaved stereo 16-bit stream that the
// device asks for in blocks. The fill function runs on the device's own
// thread in the SDL back end, and only when a test pulls in the headless one.
#include "platform/plat_types.h"

using PlatAudioFill = void (*)(i16* out, u32 frames);

// Opens the device at `rate` and starts pulling; false when there is none
// or one is open already.
bool plat_audio_open(u32 rate, PlatAudioFill fill);
// Fades what the device plays to silence over one fade (platform/plat_fade.h)
// and returns once the device has been handed the fade and a block of
// silence after it; from then until the close the fill function is not
// called and the device plays silence. The wait ends at once when the device
// never asked for sound, and early when it has stopped asking (the headless
// one asks only when a test pulls; a device that went away never again), and
// after a few of its blocks' time at most, a quit request or not. Nothing
// when no device is open.
void plat_audio_fade_out();
// Stops pulling; after it the fill function is not running and not called.
void plat_audio_close();
