#pragma once
// The speech stream: the level's speech index and the one spoken line that
// plays at a time, read from the speech file when it starts.
#include "audio/snd_banks.h"
#include "audio/snd_channel.h"

constexpr u32 SPEECH_BLOCK = 2048; // a line plays rounded up to this
// A line is read whole and the library copies it, so one is cut to this
// (six minutes at 44,100 Hz), whatever the index claims.
constexpr u32 SPEECH_MAX_LINE_BYTES = 32u << 20;

struct SpeechState {
    const SpeechEntry* entries; // level arena
    u32 count;
    SoundChannel* channel; // the line playing, or null
    SoundSample sample;
};
extern SpeechState gSpeechState;

// Installs the level's speech index; returns the address just past it.
const SpeechEntry* stream_set_speech_table(const SpeechEntry* entries, u32 count);
// Plays `line` for `owner`; the channel index, or -1 (a guard of -1
// refuses).
i32 stream_play_speech(i32 guard, Strat* owner, i16 line);
void stream_stop_speech(i32 handle);
// The line stays at `position` (20.12) instead of following its owner.
void stream_set_speech_position(i32 handle, const i32* position);
// 0 none (or a handle of -1), 1 allocated, 2 playing, 3 stopping.
i32 stream_get_speech_state(i32 handle);
// Stops the line and forgets the index.
void stream_reset_speech();
// Called by the effects player when it frees `c`: a line that ended gives
// its sample back.
void stream_speech_channel_freed(SoundChannel* c);
