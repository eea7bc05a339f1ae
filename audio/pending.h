#pragma once
// The sound system's operations until it is built: each does nothing and
// reports failure where it has a result, as on a machine whose audio driver
// did not start. Each body goes when its real one lands.
#include "audio/audio_services.h"

i32 stream_play_speech(i32 handle, Strat* owner, i16 line);
void stream_stop_speech(i32 handle);
void stream_set_speech_position(i32 handle, const i32* position);
i32 stream_get_speech_state(i32 handle);
