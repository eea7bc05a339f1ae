#pragma once
// Sound banks: the front-end file and the level wad's effect, speech and
// ambience chunks, each sample handed to the library as a resource block.
#include "audio/snd_manager.h"

struct ByteReader;

// Bank kinds.
constexpr i32 SND_BANK_FRONT_END = 0;
constexpr i32 SND_BANK_EFFECTS = 1;
constexpr i32 SND_BANK_SPEECH = 2;
constexpr i32 SND_BANK_AMBIENCE = 4;

struct SpeechEntry {
    u32 unused0;
    u16 pitch;
    u16 unused1;
    u32 offset;
    u32 length;
};
static_assert(sizeof(SpeechEntry) == 16);

// Reads one bank from `r` (bounded to its chunk's payload for the level
// kinds), always leaving the reader at the end of its bound; returns 1.
// The level kinds read their count words first (the level loader has read
// the count of kinds 1 and 4 into `level`).
i32 snd_load_bank(LevelRecord* level, ByteReader* r, i32 kind);
// Loads "Wads/FESOUND.WAD" into the manager's front-end bank.
void snd_load_fe_bank();
// Unloads and frees the front-end bank's samples.
void snd_free_fe_bank(SoundManager* m);
// Unloads the level's effect samples and frees their records.
void snd_free_level_effects(LevelRecord* level);
// The level's effect samples (null past the count or without a bank).
SoundSample* snd_level_sample(const LevelRecord* level, u32 n);
