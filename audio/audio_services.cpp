#include "audio/audio_services.h"

#include "audio/pending.h"
#include "audio/snd_banks.h"
#include "audio/snd_channel.h"
#include "audio/snd_system.h"
#include "audio/stream_music.h"
#include "audio/stream_speech.h"

u32 gSoundEnabled;

AudioServices gAudio = {
    snd_start,
    snd_shutdown,
    snd_set_effects_volume,
    snd_unload_level_banks,
    snd_load_bank,
    snd_play_effect,
    snd_find_channel,
    snd_stop_owner_effects,
    snd_set_channel_volume,
    snd_set_channel_distance,
    snd_set_channel_pitch,
    snd_set_channel_pitch_offset,
    snd_set_hearing_distance,
    snd_start_fade,
    snd_set_environment,
    stream_play_music,
    stream_stop_music,
    stream_play_speech,
    stream_stop_speech,
    stream_set_speech_position,
    stream_get_speech_state,
};
