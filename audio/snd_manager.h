#pragma once
// The sound manager: the voice pool with its batched changes, the players
// and their event queues, the banks, the group volumes, the listener and the
// master level. Records live on the heap; nothing here is script-addressed.
#include "audio/audio_services.h"
#include "audio/vsd.h"

// Intrusive list link. A list is a `SndLink*` head; `pprev` points at
// whatever points at the node, so a node unlinks itself from anywhere.
struct SndLink {
    SndLink* next;
    SndLink** pprev;
};
void snd_list_link(SndLink* node, SndLink** head);
void snd_list_unlink(SndLink* node);

struct SoundSample {
    u32 dataSize;
    u16 pitch; // 4096 = 44100 samples per second
    u16 volume;
    u32 flags;
    u16 loopType; // 0 one-shot
    u8* block;    // the resource block, owned by whoever loaded the bank
    u32 handle;   // library sample
};

// A sample's pitch from its file's rate (4096 at 44,100 Hz). A rate past
// 705,600 Hz, which only a damaged file claims, is held at the top.
inline u16 snd_pitch_of_rate(u32 rate)
{
    u64 pitch = u64(rate) * 4096 / 44100;
    return pitch > 0xFFFF ? u16(0xFFFF) : u16(pitch);
}

struct VoiceSlot;

struct SoundVoice {
    SndLink link; // first: the lists hold voices through it
    VoiceSlot* slot;
    u16 index; // the voice's bit in the masks
    VsdVoiceAttr voiceAttr;
};

// Voice kinds.
constexpr u32 SND_VOICE_PLAIN = 0;
constexpr u32 SND_VOICE_3D = 1;
constexpr u32 SND_VOICE_STREAM = 2;

struct VoiceSlot {
    SoundVoice* voice;
    void* owner; // the channel or note holding the slot
    u32 kind;
    u16 priority;
};

struct SoundEventRecord {
    u16 code;
    u32 value;
    u32 extra;
    void* target;
};

struct SoundEvent {
    SndLink link; // first
    u32 delay;    // after the previous pending node
    SoundEventRecord event;
};

struct SoundEventQueue {
    SndLink* free;
    SndLink* pending;
    SoundEvent* nodes;
    u32 count; // pending
};

struct SoundPlayer {
    SoundPlayer* next;
    void* player;
    void (*tick)(void* player);
    u32 pass;
};

constexpr u32 SND_BANK_KINDS = 5;
constexpr u32 SND_MAX_VOICES = 32; // one bit each in the masks

struct SoundManager {
    SoundPlayer* players;
    u32 voiceCount;
    SoundVoice* voices;
    SndLink* freeVoices;
    SndLink* usedVoices;
    SndLink* releasedVoices;
    u32 startMask;
    u32 stopMask;
    u32 attrMask;
    i32 envLevelLast;
    i32 envLevelBase;
    SoundSample** frontEndSamples;
    void* bankData[SND_BANK_KINDS];
    void* bankSampleData[SND_BANK_KINDS];
    u32 bankCount[SND_BANK_KINDS];
    i32 speakerMode;
    u16 effectsVolume;
    u16 musicVolume;
    u16 ambienceVolume;
    u16 speechVolume;
    VsdListenerAttr listener3d;
    i32 fadeTarget;
    i32 fadeStep;
    i32 masterLevel;
};

struct SoundManagerStart {
    u32 voiceCount;
    u32 bankKinds;
};

// Sound device, sound volume, music volume, speaker mode, as read at the
// driver's start.
struct SoundSettings {
    i32 device;
    i32 soundVolume;
    i32 musicVolume;
    i32 speakerMode;
};

extern SoundManager* gSoundManager;
extern SoundSettings gSoundSettings;
extern u32 g3dProvider;

// Voices (a null voice or slot does nothing).
bool snd_init_voice_pool(SoundManager* m, const SoundManagerStart* start);
void snd_free_voice_pool(SoundManager* m);
SoundVoice* snd_take_voice(SoundManager* m);
u32 snd_allocate_voice(SoundManager* m, VoiceSlot* slot, u16 priority, u32 sample);
void snd_free_voice(SoundManager* m, VoiceSlot* slot);
void snd_voice_mark_start(SoundManager* m, SoundVoice* v);
void snd_voice_mark_stop(SoundManager* m, SoundVoice* v);
void snd_voice_set_volume(SoundVoice* v, u16 first, u16 second);
void snd_voice_set_pitch(SoundVoice* v, i16 pitch);
void snd_voice_set_sample(SoundVoice* v, u32 sample);
void snd_voice_set_loop(SoundVoice* v, u32 count);
void snd_voice_set_3d(SoundVoice* v, bool on);
u32 snd_voice_play_status(SoundManager* m, SoundVoice* v);
void snd_flush_voices(SoundManager* m);

// Players and queues.
void snd_register_player(SoundManager* m, SoundPlayer* p, u32 pass);
void snd_run_players(SoundManager* m, u32 pass);
void snd_queue_init(SoundEventQueue* q, SoundEvent* nodes, u32 count);
void snd_queue_insert(SoundEventQueue* q, const SoundEventRecord* e, u32 delay);
void snd_queue_post(SoundEventQueue* q, u16 code, void* target, u32 value);
u32 snd_queue_pop(SoundEventQueue* q, SoundEventRecord* out);
void snd_queue_remove_target(SoundEventQueue* q, const void* target);
// The code of the last pending event for `target` whose code is among
// `codes` (bit n for code n), or -1.
i32 snd_queue_last_of(const SoundEventQueue* q, const void* target, u32 codes);
void snd_queue_clear(SoundEventQueue* q);

// The per-frame update.
void snd_update();
