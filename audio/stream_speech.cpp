// Spoken lines. Only the line's own bytes are read from the speech file
// into the library, which keeps its copy until the line ends; a file cut
// short gives a short line or none, never a fault.
#include "audio/stream_speech.h"

#include "core/file_find.h"
#include "platform/plat_files.h"

#include <cstdio>
#include <memory>
#include <new>

SpeechState gSpeechState;

namespace {
constexpr const char* kSpeechFile = "ENGLISH.CVS";
constexpr u32 kNearDistance = 16384;
constexpr u32 kFarDistance = 32768;
// Lines are found by 32-bit offsets: nothing past 4 GB can be played.
constexpr u64 kSpeechMaxBytes = u64{1} << 32;

// Loads `bytes` of the speech file at `offset`, rounded up to a block and
// limited to the file and the longest line, as a raw PCM16 mono sample at `rate`; 0 on failure.
u32 load_line(u32 offset, u32 bytes, u32 rate, u32* loaded)
{
    const char* path = file_find_path("Music", kSpeechFile);
    std::FILE* f = path ? plat_open_read(path, kSpeechMaxBytes) : nullptr;
    if (!f)
        return 0;
    i64 size = plat_stream_size(f);
    u64 want = (u64(bytes) + SPEECH_BLOCK - 1) / SPEECH_BLOCK * SPEECH_BLOCK;
    if (size >= 0 && want > u64(size) - offset)
        want = u64(size) - offset;
    if (want > SPEECH_MAX_LINE_BYTES)
        want = SPEECH_MAX_LINE_BYTES;
    std::unique_ptr<u8[]> data;
    i64 got = -1;
    if (size > i64(offset) && want > 0) {
        data.reset(new (std::nothrow) u8[want]);
        if (data)
            got = plat_read_at(f, offset, data.get(), want);
    }
    std::fclose(f);
    if (got < 2)
        return 0;
    u32 handle = _VSD_LoadResourceType(data.get(), u32(got), VSD_RAW_PCM_TYPE, 0);
    if (!handle)
        return 0;
    VsdPcmFormat format{1, 1, rate, rate * 2, 2, 16, 0};
    _VSD_SetResource(handle, &format);
    *loaded = u32(got);
    return handle;
}
}

const SpeechEntry* stream_set_speech_table(const SpeechEntry* entries, u32 count)
{
    gSpeechState.entries = entries;
    gSpeechState.count = count;
    return entries + count;
}

i32 stream_play_speech(i32 guard, Strat* owner, i16 line)
{
    SpeechState& s = gSpeechState;
    if (!gSoundEnabled || !gSoundManager || !gEffectPlayer || guard == -1 || !s.entries ||
        u32(i32(line)) >= s.count)
        return -1;
    // One line at a time: a new line ends the old one.
    stream_stop_speech(0);
    const SpeechEntry& e = s.entries[line];
    u32 rate = (u32(e.pitch) * 44100) >> 12;
    u32 loaded = 0;
    u32 handle = rate ? load_line(e.offset, e.length, rate, &loaded) : 0;
    if (!handle)
        return -1;
    s.sample = SoundSample{0, e.pitch, gSoundManager->effectsVolume, SND_CH_STREAM, 0, nullptr, handle};
    i8 index = -1;
    SoundChannel* c = snd_alloc_channel(&s.sample, owner, 0, &index);
    if (!c) {
        _VSD_UnloadFile(handle);
        s.sample.handle = 0;
        return -1;
    }
    s.channel = c;
    c->minDistance = kNearDistance;
    c->maxDistance = kFarDistance;
    c->dataSize = loaded;
    snd_post_channel_start(&gEffectPlayer->queue, c);
    return index;
}

void stream_stop_speech(i32)
{
    // Freeing the channel gives the sample back (stream_speech_channel_freed).
    snd_stop_stream_channel(gSpeechState.channel, &gSpeechState.sample);
}

void stream_set_speech_position(i32, const i32* position)
{
    SoundChannel* c = gSpeechState.channel;
    if (!c || !position)
        return;
    c->owner = nullptr;
    for (int i = 0; i < 3; ++i)
        c->position[i] = position[i];
}

i32 stream_get_speech_state(i32 handle)
{
    SoundChannel* c = gSpeechState.channel;
    return handle == -1 || !c ? 0 : i32(c->state);
}

void stream_reset_speech()
{
    stream_stop_speech(0);
    gSpeechState.entries = nullptr;
    gSpeechState.count = 0;
}

void stream_speech_channel_freed(SoundChannel* c)
{
    SpeechState& s = gSpeechState;
    if (!c || c != s.channel)
        return;
    s.channel = nullptr;
    _VSD_UnloadFile(s.sample.handle);
    s.sample.handle = 0;
}
