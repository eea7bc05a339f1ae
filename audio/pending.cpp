// Temporary bodies for the sound system until it is built: it behaves as a
// machine whose audio driver did not start. Each body goes when its real one
// lands; gAudio (audio_services.cpp) then names the real function.
#include "audio/pending.h"

i32 stream_play_speech(i32, Strat*, i16) { return -1; }
void stream_stop_speech(i32) {}
void stream_set_speech_position(i32, const i32*) {}
i32 stream_get_speech_state(i32) { return 0; }
