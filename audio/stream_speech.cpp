#include "audio/stream_speech.h"

SpeechState gSpeechState;

const SpeechEntry* stream_set_speech_table(const SpeechEntry* entries, u32 count)
{
    gSpeechState.entries = entries;
    gSpeechState.count = count;
    return entries + count;
}
