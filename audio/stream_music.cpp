// Music and file sounds. Each file is loaded whole when it starts and given
// back to the library once its channel lets go of it.
#include "audio/stream_music.h"

#include "core/file_find.h"

#include <cstdio>

const char* const gMusicTable[STREAM_TRACKS] = {
    nullptr,    "VILLAGE",  "JUNGLE1",  "RIVER",    "JUNGLE2",  "MOUNTAIN", "CITY",     "CATACOMB",
    "LAB",      "TITLE",    "GAMEOVER", "TALLY",    "TURRACE",  "VELTOSNK", "MOUNT2",   "BALLOON",
    "JUNGSPID", "JAGCHASE", "RIVER",    "RIVRACE",  "SNKJUNG",  "FROG",     "GRUSK",    "KIDLLAMA",
    "TUNE8",    "ROLLER",   "BUNNY",    "BLOCK",    "TUNE5",    "CITYPUZZ", "TUNE1",    "MIRRAN",
    "JJUNGLE2", "TUNE9",    "TUNE6",    "VICTORY",  "PUZZLE2",  "PLATFORM", nullptr,    "ENDGAME",
};

MusicStream gMusic;

namespace {
bool running()
{
    return gSoundEnabled && gSoundManager && gEffectPlayer;
}

// Loads `path` into `s` as a music-group sample; false (nothing kept) when
// the library refuses the file.
bool load_file(SoundSample* s, const char* path, bool loop)
{
    u32 handle = _VSD_LoadFile(path, loop ? VSD_FILE_LOOP : 0);
    if (!handle)
        return false;
    *s = SoundSample{};
    s->handle = handle;
    s->dataSize = _VSD_GetDataSize(handle);
    s->pitch = snd_pitch_of_rate(_VSD_GetSampleRate(handle));
    s->volume = 127;
    s->flags = SND_CH_MUSIC_GROUP;
    s->loopType = loop ? 1 : 0;
    return true;
}

void unload(SoundSample* s)
{
    _VSD_UnloadFile(s->handle);
    s->handle = 0;
}

// Allocates a music-group channel for `s` and posts its start; gives the
// file back when no channel is free.
SoundChannel* start(SoundSample* s)
{
    i8 index = -1;
    SoundChannel* c = snd_alloc_channel(s, nullptr, SND_CH_MUSIC_GROUP, &index);
    if (!c) {
        unload(s);
        return nullptr;
    }
    snd_post_channel_start(&gEffectPlayer->queue, c);
    return c;
}

// A slot whose channel was freed (its sound ended, or it was taken off)
// no longer holds it: the slot is free and its file goes back.
FileSoundSlot* slot_at(i32 slot)
{
    if (slot < 0 || u32(slot) >= STREAM_SLOTS)
        return nullptr;
    FileSoundSlot* s = &gMusic.slots[slot];
    if (s->channel && s->channel->sample != &s->sample) {
        s->channel = nullptr;
        unload(&s->sample);
    }
    return s;
}

void pause_group(bool pause)
{
    if (!gSoundManager || !gEffectPlayer)
        return;
    for (u32 i = 0; i < gEffectPlayer->channelCount; ++i) {
        SoundChannel* c = &gEffectPlayer->channels[i];
        if (c->state == SND_CH_FREE || (c->flags & SND_CH_MUSIC_GROUP) != SND_CH_MUSIC_GROUP || !c->slot.voice)
            continue;
        u32 voice = c->slot.voice->voiceAttr.voice;
        if (pause)
            _VSD_PauseVoice(voice);
        else
            _VSD_ResumeVoice(voice);
    }
}
}

void stream_play_music(i32 track, i32)
{
    if (!running())
        return;
    stream_stop_music();
    if (track <= 0 || u32(track) >= STREAM_TRACKS || !gMusicTable[track])
        return;
    char name[32];
    std::snprintf(name, sizeof name, "%s.ASF", gMusicTable[track]);
    const char* path = file_find_path("Music", name);
    if (!path || !load_file(&gMusic.sample, path, true))
        return;
    gMusic.channel = start(&gMusic.sample);
}

void stream_stop_music()
{
    SoundChannel* c = gMusic.channel;
    if (!c || !gSoundManager || !gEffectPlayer)
        return;
    gMusic.channel = nullptr;
    snd_stop_stream_channel(c, &gMusic.sample);
    unload(&gMusic.sample);
}

void stream_pause_music()
{
    pause_group(true);
}

void stream_resume_music()
{
    pause_group(false);
}

i32 stream_play_slot_file(const char* name, i32 slot, i32 loop)
{
    FileSoundSlot* s = running() ? slot_at(slot) : nullptr;
    if (!s || s->channel || !name)
        return 0;
    const char* path = file_find_path(nullptr, name);
    if (!path || !load_file(&s->sample, path, loop != 0))
        return 0;
    s->channel = start(&s->sample);
    return s->channel ? 1 : 0;
}

i32 stream_get_slot_state(i32 slot)
{
    FileSoundSlot* s = slot_at(slot);
    return s && s->channel ? i32(s->channel->state) : 0;
}

void stream_clear_slot(i32 slot)
{
    FileSoundSlot* s = slot_at(slot);
    if (!s || !s->channel || !gEffectPlayer)
        return;
    snd_channel_force_free(gEffectPlayer, s->channel);
    s->channel = nullptr;
    unload(&s->sample);
}

u32 stream_get_slot_ms(i32 slot)
{
    FileSoundSlot* s = slot_at(slot);
    if (!s || !s->channel)
        return 0;
    u32 rate = _VSD_GetSampleRate(s->sample.handle);
    if (rate == 0)
        return 0;
    // The data size counts 16 bytes for every started 28 frames.
    u64 frames = u64(s->sample.dataSize) / 16 * 28;
    u64 ms = frames * 1000 / rate;
    return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(ms);
}
