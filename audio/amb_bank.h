#pragma once
// The level's ambience bank ('AMPC'): its items (0 the instruments, 1 the
// sequences, 2 the samples the instruments play) and the ambient emitters.
#include "audio/snd_manager.h"

struct ByteReader;
struct LevelRecord;

constexpr u32 AMB_MIN_ITEMS = 3;
constexpr u32 AMB_MAX_EMITTERS = 32; // one bit each in a track's sharing mask

struct AmbienceItem {
    u32 word; // item 1: the number of tracks
    u32 size;
    u8* data; // heap
};

// 40 bytes, as in the file.
struct AmbientEmitter {
    i32 pos[3]; // 20.12
    i32 unused;
    i32 inner;
    i32 outer;
    u32 track; // low 16 bits the track; AMB_EMITTER_ENV marks an environment emitter
    i32 volume;
    u32 shareMask;
    i32 level;
};
static_assert(sizeof(AmbientEmitter) == 40);
constexpr u32 AMB_EMITTER_ENV = 0x10000;

struct AmbienceBank {
    AmbienceItem* items;
    u32 itemCount;
    AmbientEmitter* emitters;
    u32 emitterCount;
};
extern AmbienceBank gAmbienceBank;

// Reads the bank whose item count the level loader has put in `level`,
// bounded by the reader: a bank with fewer than three items, or an item
// larger than what is left, keeps nothing; emitters past the 32nd, or past
// the data, are dropped.
void amb_load_bank(LevelRecord* level, ByteReader* r);
void amb_free_bank(LevelRecord* level);
