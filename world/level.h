#pragma once
// The level wad: a stream of tagged chunks read in file order into the level
// arena, each handed to its reader; the current-level record; the small
// chunks without an owner elsewhere; and the default animations.
#include "platform/plat_types.h"

#include <cstdio>

struct ByteReader;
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

struct ChunkHeader {
    u32 tag;
    u32 size;  // payload bytes
};
static_assert(sizeof(ChunkHeader) == 8);

// A tag is the four characters with the first most significant, so the
// bytes on disk are the characters reversed.
constexpr u32 level_tag(const char (&s)[5])
{
    return static_cast<u32>(static_cast<u8>(s[0])) << 24 | static_cast<u32>(static_cast<u8>(s[1])) << 16 |
           static_cast<u32>(static_cast<u8>(s[2])) << 8 | static_cast<u32>(static_cast<u8>(s[3]));
}

extern LevelRecord gLevel;
extern FontGlyph* gFontGlyphs;
extern u32 gLevelTexts;       // address of the text table: per string, a text per language and a speech reference
extern u32 gLevelTextStride;  // entries per string: languages + 1
extern u32 gLevelTextCount;
extern u32 gDefaultAnims;     // address of the default animation table (set addresses)
extern u32 gDefaultAnimCount;
extern u32 gDefaultAnimBlock;

// The base name of a level wad ("T%01dL%01dM%03d" and its B, S and I
// variants) with ".wad"; false for a type outside 0..3.
bool level_wad_name(const LevelRecord* level, char* out, size_t size);

void level_reset(LevelRecord* level, i32 tribe, i32 level_number, i32 map, i32 type);
bool level_load_wad(LevelRecord* level);
// Reads a wad from an open stream positioned at its first byte: the rest
// of the stream is read into memory at once and parsed from there. The
// caller closes the stream.
bool level_load_stream(LevelRecord* level, std::FILE* stream);
void level_unload(LevelRecord* level);
void level_load_default_anims();

// The small chunks, each reading through `r` bounded to its payload.
bool level_read_font(LevelRecord* level, ByteReader* r);
bool level_read_texts(ByteReader* r);
bool level_read_sound_bank(LevelRecord* level, ByteReader* r);
bool level_read_ambience_bank(LevelRecord* level, ByteReader* r);
bool level_read_sprites(ByteReader* r);

// Text n in the current language (language 0 when the wad has fewer), and
// its speech reference; null when there is none.
const char* level_text(u32 n);
const char* level_text_speech(u32 n);

// The largest file of the "Wads" folder read: far more than a level holds
// (its arena is 16 MB; skipped sound chunks add to that).
constexpr u64 kWadMaxBytes = u64{1} << 30;
// Opens a data file of the "Wads" folder for reading; null when it is
// missing or refused (level_load_failure says which).
std::FILE* level_open_wad_file(const char* name);
// Why the last wad could not be opened or read, one line for the player:
// the file looked for, missing or refused and why, and where it was looked
// for. Set by level_open_wad_file and level_load_wad.
const char* level_load_failure();
// Notes that the wad `path` opened but was refused: `why`.
void level_note_refused(const char* path, const char* why);
// At every mode entry: playing is true in the demo mode, which loads the
// recording named after the level wad last loaded.
void demo_load(bool playing);
