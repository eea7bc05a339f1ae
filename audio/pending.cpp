// Temporary bodies for the sound system until it is built: it behaves as a
// machine whose audio driver did not start. Each body goes when its real one
// lands; gAudio (audio_services.cpp) then names the real function.
#include "audio/pending.h"

void snd_start() {}
void snd_shutdown() {}
void snd_set_effects_volume(u16, u16) {}
void snd_unload_level_banks(u32) {}
i8 snd_play_effect(Strat*, u8, u32) { return -1; }
i8 snd_find_channel(Strat*, u8) { return -1; }
void snd_stop_owner_effects(Strat*, i8) {}
void snd_set_channel_volume(Strat*, i8, u16) {}
void snd_set_channel_distance(Strat*, i8, i32, i32) {}
void snd_set_channel_pitch(Strat*, i8, i32) {}
void snd_set_channel_pitch_offset(Strat*, i8, u16) {}
i32 snd_set_hearing_distance(i32 distance) { return distance < 8192 ? 8192 : distance; }
void snd_start_fade(i32, i16) {}
void stream_play_music(i32, i32) {}
void stream_stop_music() {}
i32 stream_play_speech(i32, Strat*, i16) { return -1; }
void stream_stop_speech(i32) {}
void stream_set_speech_position(i32, const i32*) {}
i32 stream_get_speech_state(i32) { return 0; }
