/*
 * Gathers the sound system, streamed music and speech, and the ambience shutdown into one table of
 * function pointers, gAudio, so other code can reach all of them through it. The table is filled
 * at static initialization, and each member is set to the function of the same name, so every one
 * of those functions must exist with a matching signature for this file to build. gSoundEnabled is
 * defined here as well.
 */
#include "audio/audio_services.h"

#include "audio/amb_sequencer.h"
#include "audio/snd_banks.h"
#include "audio/snd_channel.h"
#include "audio/snd_manager.h"
#include "audio/snd_system.h"
#include "audio/stream_music.h"
#include "audio/stream_speech.h"

u32 gSoundEnabled;

// C++ requires designators in the order the members are declared, so a member added to
// AudioServices must take the same position here; any member left out is zero.
AudioServices gAudio = {
    .snd_start = snd_start,
    .snd_shutdown = snd_shutdown,
    .snd_set_effects_volume = snd_set_effects_volume,
    .snd_unload_level_banks = snd_unload_level_banks,
    .snd_load_bank = snd_load_bank,
    .snd_play_effect = snd_play_effect,
    .snd_find_channel = snd_find_channel,
    .snd_stop_owner_effects = snd_stop_owner_effects,
    .snd_set_channel_volume = snd_set_channel_volume,
    .snd_set_channel_distance = snd_set_channel_distance,
    .snd_set_channel_pitch = snd_set_channel_pitch,
    .snd_set_channel_pitch_offset = snd_set_channel_pitch_offset,
    .snd_set_hearing_distance = snd_set_hearing_distance,
    .snd_start_fade = snd_start_fade,
    .snd_set_environment = snd_set_environment,
    .stream_play_music = stream_play_music,
    .stream_stop_music = stream_stop_music,
    .stream_play_speech = stream_play_speech,
    .stream_stop_speech = stream_stop_speech,
    .stream_set_speech_position = stream_set_speech_position,
    .stream_get_speech_state = stream_get_speech_state,
    .snd_pause_all = snd_pause_all,
    .snd_resume_all = snd_resume_all,
    .snd_set_music_volume = snd_set_music_volume,
    .snd_scale_by_effects_volume = snd_scale_by_effects_volume,
    .snd_scale_by_music_volume = snd_scale_by_music_volume,
    .snd_set_speaker_mode = snd_set_speaker_mode,
    .snd_get_speaker_mode = snd_get_speaker_mode,
    .snd_update = snd_update,
    .snd_stop_all_effects = snd_stop_all_effects,
    .amb_stop_unload = amb_stop_unload,
    .stream_reset_speech = stream_reset_speech,
    .stream_play_slot_file = stream_play_slot_file,
    .stream_get_slot_state = stream_get_slot_state,
    .stream_clear_slot = stream_clear_slot,
    .stream_get_slot_ms = stream_get_slot_ms,
    .stream_pause_music = stream_pause_music,
    .stream_resume_music = stream_resume_music,
};
