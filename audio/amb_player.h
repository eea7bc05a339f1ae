#pragma once
// The ambience synthesizer: the instrument bank of the level's ambience,
// its tracks with 16 channels each, and the pool of 16 notes that play on
// the manager's plain voices.
#include "audio/snd_manager.h"

constexpr u32 AMB_PROGRAMS = 128;
constexpr u32 AMB_ZONES = 16; // per program
constexpr u32 AMB_ZONE_SIZE = 32;
constexpr u32 AMB_PROGRAM_SIZE = 16;
constexpr u32 AMB_PROGRAMS_AT = 32;
constexpr u32 AMB_ZONES_AT = AMB_PROGRAMS_AT + AMB_PROGRAMS * AMB_PROGRAM_SIZE; // 2080
constexpr u32 AMB_CHANNELS = 16;
constexpr u32 AMB_NOTES = 16;
constexpr i32 AMB_NO_PROGRAM = -1;

// Zone bytes.
constexpr u32 AMB_ZONE_FLAGS = 1;
constexpr u32 AMB_ZONE_VOLUME = 2;
constexpr u32 AMB_ZONE_PAN = 3;
constexpr u32 AMB_ZONE_ROOT = 4;
constexpr u32 AMB_ZONE_FINE = 5;
constexpr u32 AMB_ZONE_LOW = 6;
constexpr u32 AMB_ZONE_HIGH = 7;
constexpr u32 AMB_ZONE_SAMPLE = 22;
constexpr u8 AMB_ZONE_3D = 4;

// The instrument item, read in place. Where a program's zone block lies is
// kept as an offset beside the item, with the zone count bounded to the
// block and the item; sample n (1..count) keeps its handle and loop count.
struct AmbienceInstruments {
    const u8* item;
    u32 size;
    u32 zoneBlock[AMB_PROGRAMS];
    u8 zoneCount[AMB_PROGRAMS];
    u32 sampleCount;
    u32 sampleHandle[AMB_PROGRAMS + 1];
    u8 sampleLoop[AMB_PROGRAMS + 1];
};

struct AmbienceChannel {
    i32 program; // AMB_NO_PROGRAM: none
    i8 pan;
    u8 priority;
    u8 volume;
    i16 bend; // 1/64 semitone, -2400..2399
};

struct AmbienceTrack {
    const u8* data; // the event data
    u32 length;
    const u8* restart;
    const u8* loop;
    u32 loopTick;
    u16 loopStatus;
    u32 setupLoopEnd;
    u32 loopEnd;
    const u8* cursor;
    i16 header;
    u32 tick;
    u16 status; // running status
    u8 state;   // 0 stopped, 2 playing
    u8 volume;  // 0..128
    AmbienceChannel channels[AMB_CHANNELS];
};
constexpr u8 AMB_TRACK_STOPPED = 0;
constexpr u8 AMB_TRACK_PLAYING = 2;
constexpr u32 AMB_NO_LOOP_END = 0x7FFFFFFF;

struct AmbienceNote {
    AmbienceNote* next;
    const u8* zone;
    AmbienceTrack* track;
    u32 state; // 0 silent, 2 sounding
    u16 volume[2];
    i16 pitch;
    u8 velocity;
    u8 key;
    u8 channel;
    VoiceSlot slot;
};

struct AmbiencePlayer {
    SoundPlayer header;
    SoundManager* manager;
    SoundEventQueue queue;
    SoundEventRecord held;
    u32 heldDelay;
    u32 period;
    u32 unitsPerTick;
    AmbienceNote notes[AMB_NOTES];
    AmbienceNote* active; // in start order
    AmbienceNote* free;
    AmbienceTrack* tracks;
    u8 trackCount;
    u16 volume; // the ambience group volume
    AmbienceInstruments bank;
};

// Instruments (amb_instruments.cpp): lays the programs out over the item
// and loads samples 1..S from the samples item; unloading gives them back.
void amb_load_instruments(AmbiencePlayer* p, const u8* item, u32 item_size, const u8* samples, u32 samples_size);
void amb_unload_instruments(AmbiencePlayer* p);

// Notes (amb_notes.cpp).
extern const u16* gPitchTable; // 192 steps of 1/16 semitone, 4096 unity
i16 amb_note_pitch(i32 key, i32 bend, i32 root, i32 fine);
void amb_note_volume_pan(const AmbiencePlayer* p, const AmbienceTrack* t, AmbienceNote* n);
i16 amb_bend(u8 low, u8 high);
void amb_channel_reset(AmbienceChannel* c);
void amb_channel_set_program(const AmbiencePlayer* p, AmbienceTrack* t, u8 program, u8 channel);
const u8* amb_find_zone(const AmbiencePlayer* p, const AmbienceTrack* t, u8 key, u8 channel);
void amb_notes_init(AmbiencePlayer* p);
void amb_note_on(AmbiencePlayer* p, AmbienceTrack* t, u8 key, u8 velocity, u8 channel);
void amb_note_off(AmbiencePlayer* p, AmbienceTrack* t, u8 key, u8 channel);
// Stops every note of `t`, or of every track for null.
void amb_notes_stop_track(AmbiencePlayer* p, const AmbienceTrack* t);
// Sends new volumes to the sounding notes of `t` (channel 0..15, or every
// channel for -1), or new pitches after a bend.
void amb_notes_volume(AmbiencePlayer* p, const AmbienceTrack* t, i32 channel);
void amb_notes_bend(AmbiencePlayer* p, const AmbienceTrack* t, u8 channel);
