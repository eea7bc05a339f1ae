#pragma once
// Stand-in until the level loader lands: the current-level record, its wad
// name and the "Wads" folder, as the loader declares them.
#include "platform/plat_types.h"

#include <cstddef>
#include <cstdio>

struct FontGlyph;

struct LevelRecord {
    i32 tribe, level, map, type;  // type 0..3 picks the file-name variant
    FontGlyph* font;              // the 256 glyphs of 'FONT', null when none
    u8 loaded;
    void* effects_bank;  // written by the sound-bank reader ('SMPC')
    u32 effects_count;
    void* ambience_bank;  // 'AMPC'
    u32 ambience_count;
};

extern LevelRecord gLevel;

// The base name of a level wad ("T%01dL%01dM%03d" and its B, S and I
// variants) with ".wad"; false for a type outside 0..3.
bool level_wad_name(const LevelRecord* level, char* out, size_t size);
// Opens a data file of the "Wads" folder for reading; null when absent.
std::FILE* level_open_wad_file(const char* name);
