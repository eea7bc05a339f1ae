#pragma once
// What the other subsystems call of the sound system, as one table of
// functions: the sound system fills it with its own, and a test may put a
// recording function in place of any entry for as long as it runs
// (tests/fixtures/service_scope.h). Every operation does nothing (a play
// returns its failure value) while the sound system is not running.
#include "platform/plat_types.h"

#include <cstdio>

struct Strat;
struct LevelRecord;
struct ByteReader;

// 1 when the audio driver started; read only.
extern u32 gSoundEnabled;

// Effect ids 0-127 are the level's bank, 128-254 the front end's; 255 is
// never played. Flag 8 marks a front-end sample.
constexpr u32 SND_FLAG_FRONT_END = 8;

struct AudioServices {
    void (*snd_start)();
    void (*snd_shutdown)();
    // Effects group volume = value * 128 / scale, clamped to 0..128; ambience
    // and speech follow it.
    void (*snd_set_effects_volume)(u16 value, u16 scale);
    void (*snd_unload_level_banks)(u32 unused);
    // Reads one bank of `kind` (1 level effects, 2 speech index, 4 ambience)
    // from the reader, bounded to the chunk's payload, and leaves the reader
    // at the bound's end; returns 1.
    i32 (*snd_load_bank)(LevelRecord* level, ByteReader* reader, i32 kind);

    // Returns the channel or -1.
    i8 (*snd_play_effect)(Strat* owner, u8 effect, u32 flags);
    i8 (*snd_find_channel)(Strat* owner, u8 effect);
    // A valid channel stops that channel when `owner` owns it; -1 stops them all.
    void (*snd_stop_owner_effects)(Strat* owner, i8 channel);
    void (*snd_set_channel_volume)(Strat* owner, i8 channel, u16 volume);
    void (*snd_set_channel_distance)(Strat* owner, i8 channel, i32 min_distance, i32 max_distance);
    void (*snd_set_channel_pitch)(Strat* owner, i8 channel, i32 pitch);
    void (*snd_set_channel_pitch_offset)(Strat* owner, i8 channel, i16 offset);
    // Raised to at least 8192; returns the value stored.
    i32 (*snd_set_hearing_distance)(i32 distance);
    // target: low 13 bits the master volume (0..4096), bits 0xE000 flags.
    void (*snd_start_fade)(i32 target, i16 step);
    void (*snd_set_environment)(i16 preset, i16 parameter);

    void (*stream_play_music)(i32 track, i32 unused);
    void (*stream_stop_music)();
    i32 (*stream_play_speech)(i32 handle, Strat* owner, i16 line);
    void (*stream_stop_speech)(i32 handle);
    void (*stream_set_speech_position)(i32 handle, const i32* position);
    // 0 none, 1 allocated, 2 playing, 3 stopping.
    i32 (*stream_get_speech_state)(i32 handle);

    // The in-game pause: effect channels without flag 8 and the streams stop
    // where they are; a resume lets every held voice go on.
    void (*snd_pause_all)();
    void (*snd_resume_all)();
    // Music group volume = value * 128 / scale, clamped to 0..128.
    void (*snd_set_music_volume)(u16 value, u16 scale);
    // value * group volume >> 7; 0 while the sound system is not running.
    i32 (*snd_scale_by_effects_volume)(i16 value);
    i32 (*snd_scale_by_music_volume)(i16 value);
    // Keeps the mode the library accepts, which may differ from the one asked.
    void (*snd_set_speaker_mode)(i32 mode);
    // The kept mode (1..6), 0 while the sound system is not running.
    i32 (*snd_get_speaker_mode)();
    // Once a frame: the master fade, the listener, every player's events and
    // the batched voice changes.
    void (*snd_update)();
    // Stops every effect channel (a level replayed in place).
    void (*snd_stop_all_effects)();
    // Stops the ambience and unloads its sequence.
    void (*amb_stop_unload)();
    // Stops and forgets every speech stream.
    void (*stream_reset_speech)();

    // The file-sound slots 0-2: play a file (found without a folder; loop 0
    // plays it once) in a free slot, 1 when started; the slot's channel
    // state, 0 once it is free (a sound played once frees its slot when it
    // ends); empty a slot, stopping what it plays; the length of the slot's
    // file in milliseconds, 0 when the slot is free.
    i32 (*stream_play_slot_file)(const char* name, i32 slot, i32 loop);
    i32 (*stream_get_slot_state)(i32 slot);
    void (*stream_clear_slot)(i32 slot);
    u32 (*stream_get_slot_ms)(i32 slot);
    // Holds and lets go on the music group's voices (the pause menu's music
    // preview).
    void (*stream_pause_music)();
    void (*stream_resume_music)();
};

extern AudioServices gAudio;
