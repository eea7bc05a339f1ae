#pragma once
// The speech stream: the level's speech index.
#include "audio/snd_banks.h"

struct SpeechState {
    const SpeechEntry* entries; // level arena
    u32 count;
};
extern SpeechState gSpeechState;

// Installs the level's speech index; returns the address just past it.
const SpeechEntry* stream_set_speech_table(const SpeechEntry* entries, u32 count);
