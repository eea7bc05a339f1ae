#pragma once
// What the sound output's shared code (platform/plat_audio.cpp) needs of a
// back end: a device that calls `fill` for every block it asks for.
#include "platform/plat_audio.h"

bool plat_be_audio_open(u32 rate, PlatAudioFill fill);
// After it `fill` is not running and not called.
void plat_be_audio_close();
