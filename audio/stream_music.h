#pragma once
// Music tracks and the three file-sound slots: whole sound files played on
// effect channels of the music group.
#include "audio/snd_channel.h"

constexpr u32 STREAM_TRACKS = 40;
constexpr u32 STREAM_SLOTS = 3;

// Row n names track n; null rows play nothing.
extern const char* const gMusicTable[STREAM_TRACKS];

struct FileSoundSlot {
    SoundChannel* channel; // null: free
    SoundSample sample;
};

struct MusicStream {
    SoundChannel* channel; // null: no music
    SoundSample sample;
    FileSoundSlot slots[STREAM_SLOTS];
};
extern MusicStream gMusic;

void stream_play_music(i32 track, i32 unused);
void stream_stop_music();
void stream_pause_music();
void stream_resume_music();
// Plays `name` (found without a folder) in `slot`, looping when `loop` is
// not 0; 1 when started.
i32 stream_play_slot_file(const char* name, i32 slot, i32 loop);
// The slot's channel state, 0 when the slot is free.
i32 stream_get_slot_state(i32 slot);
// Empties a slot, stopping what it plays.
void stream_clear_slot(i32 slot);
// The length of the slot's file in milliseconds; 0 when the slot is free.
u32 stream_get_slot_ms(i32 slot);
