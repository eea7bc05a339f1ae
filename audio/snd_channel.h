#pragma once
// The effect channels and the player that runs them.
#include "audio/snd_manager.h"

// Channel flags.
constexpr u32 SND_CH_3D = 0x1;
constexpr u32 SND_CH_PITCH_AT_END = 0x2;
constexpr u32 SND_CH_RESTART = 0x4;
constexpr u32 SND_CH_PLAIN = 0x8;
constexpr u32 SND_CH_VARY = 0x10;
constexpr u32 SND_CH_NO_UPDATE = 0x20;
constexpr u32 SND_CH_REUSE = 0x100;
constexpr u32 SND_CH_LIMIT_FIVE = 0x200;
constexpr u32 SND_CH_NO_OWNER = 0x400;
constexpr u32 SND_CH_STREAM = 0x2000;
constexpr u32 SND_CH_OWN_FLAGS = 0x8000;
constexpr u32 SND_CH_MUSIC_GROUP = SND_CH_STREAM | SND_CH_NO_OWNER;

// Channel states.
constexpr u32 SND_CH_FREE = 0;
constexpr u32 SND_CH_ALLOCATED = 1;
constexpr u32 SND_CH_PLAYING = 2;
constexpr u32 SND_CH_STOPPING = 3;

struct SoundChannel {
    SoundSample* sample; // null: free
    u32 state;
    u32 index;
    u32 startClock;
    u32 endClock;
    Strat* owner;
    i32 position[3]; // 20.12
    u32 minDistance;
    u32 maxDistance;
    u32 flags;
    u32 lastDistance;
    u32 dataSize;
    void* streamData;
    u16 currentVolume[2];
    i16 volume;
    i16 pitch;
    i16 previousPitch;
    i16 pitchOffset;
    u16 voicePriority;
    u16 bearing;
    u16 loopType;
    VoiceSlot slot;
};

// Listener geometry (the camera strat is the listener).
u32 snd_listener_bearing(const i32* position, u16* bearing);
u32 snd_listener_distance_xz(const i32* position);
void snd_distance_falloff(SoundChannel* c, i32* volume);
bool snd_pan_channel(SoundChannel* c, u16* out, u16 volume, bool ramp);
bool snd_ramp_volume(u16* next, u16 current);
void snd_set_environment(i16 preset, i16 base_level);
// The listener's front vector: `row` scaled to unit length with the fast
// inverse square root.
void snd_listener_front(const float* row, float* out);

struct EffectPlayer {
    SoundPlayer header;
    SoundEventQueue queue;
    SoundEventRecord held;
    u32 heldDelay;
    SoundManager* manager;
    SoundChannel* channels;
    u32 channelCount;
    u32 period;
    u32 clock;
    u32 hearingDistance;
};

struct EffectPlayerStart {
    u32 channels;
    u32 eventNodes;
    u32 period;
    u32 hearingDistance;
};

// Effect player event codes.
constexpr u16 SND_EV_STOP = 0;
constexpr u16 SND_EV_START = 2;
constexpr u16 SND_EV_PITCH = 4;
constexpr u16 SND_EV_UPDATE = 6;
constexpr u16 SND_EV_END_CHECK = 7;
constexpr u16 SND_EV_MARKER = 8;
constexpr u16 SND_EV_FREE = 19;

extern EffectPlayer* gEffectPlayer;

bool snd_effect_player_init(EffectPlayer* p, const EffectPlayerStart* start);
void snd_effect_player_free(EffectPlayer* p);
void snd_effect_player_tick(void* player);
void snd_channel_event(EffectPlayer* p, SoundEventRecord* e);
SoundSample* snd_lookup_sample(EffectPlayer* p, u8 id);
SoundChannel* snd_alloc_channel(SoundSample* sample, Strat* owner, u32 flags, i8* index);
void snd_post_channel_start(SoundEventQueue* q, SoundChannel* c);
void snd_post_channel_stop(SoundEventQueue* q, SoundChannel* c);
void snd_stop_all_effects();
// Takes a channel off at once: its events, its voice, its sample and owner.
void snd_channel_force_free(EffectPlayer* p, SoundChannel* c);
// Stops a stream channel playing `sample`: its stop event, its voice at
// once, one sound update, and the channel taken off if it still holds the
// sample. Nothing when the channel holds another sample.
void snd_stop_stream_channel(SoundChannel* c, const SoundSample* sample);

i8 snd_play_effect(Strat* owner, u8 effect, u32 flags);
i8 snd_find_channel(Strat* owner, u8 effect);
void snd_stop_owner_effects(Strat* owner, i8 channel);
void snd_set_channel_volume(Strat* owner, i8 channel, u16 volume);
void snd_set_channel_distance(Strat* owner, i8 channel, i32 min_distance, i32 max_distance);
void snd_set_channel_pitch(Strat* owner, i8 channel, i32 pitch);
void snd_set_channel_pitch_offset(Strat* owner, i8 channel, i16 offset);
i32 snd_set_hearing_distance(i32 distance);
