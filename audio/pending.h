#pragma once
// The sound system's operations until it is built: each does nothing and
// reports failure where it has a result, as on a machine whose audio driver
// did not start. Each body goes when its real one lands.
#include "audio/audio_services.h"

void snd_start();
void snd_shutdown();
void snd_set_effects_volume(u16 value, u16 scale);
void snd_unload_level_banks(u32 unused);
i8 snd_play_effect(Strat* owner, u8 effect, u32 flags);
i8 snd_find_channel(Strat* owner, u8 effect);
void snd_stop_owner_effects(Strat* owner, i8 channel);
void snd_set_channel_volume(Strat* owner, i8 channel, u16 volume);
void snd_set_channel_distance(Strat* owner, i8 channel, i32 min_distance, i32 max_distance);
void snd_set_channel_pitch(Strat* owner, i8 channel, i32 pitch);
void snd_set_channel_pitch_offset(Strat* owner, i8 channel, u16 offset);
i32 snd_set_hearing_distance(i32 distance);
void snd_start_fade(i32 target, i16 step);
void stream_play_music(i32 track, i32 unused);
void stream_stop_music();
i32 stream_play_speech(i32 handle, Strat* owner, i16 line);
void stream_stop_speech(i32 handle);
void stream_set_speech_position(i32 handle, const i32* position);
i32 stream_get_speech_state(i32 handle);
