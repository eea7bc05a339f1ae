#pragma once
// The headless sound device: it opens unless told to fail, and pulls frames
// only when a test asks, so what was played is exactly what the test reads.
#include "platform/plat_types.h"

void headless_audio_fail_open(bool fail);
bool headless_audio_is_open();
// Fills `frames` stereo frames through the open device; false when closed.
bool headless_audio_pull(i16* out, u32 frames);
