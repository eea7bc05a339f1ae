// The level wad's small chunks: 'SPRT', 'FONT', 'LGPC' and the sound banks.
#include "world/level.h"

#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/debug.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "game/game_services.h"
#include "render/render_services.h"
#include "world/map.h"

#include <cstring>

FontGlyph* gFontGlyphs;
u32 gLevelTexts;
u32 gLevelTextStride;
u32 gLevelTextCount;
// This is the language count from the texts chunk. The speech reference sits in the slot after the
// last language.
static u32 sLevelLanguages;

bool level_read_sprites(ByteReader* r)
{
    // The base word is always read. The list that follows is read only under WORLD_SPRITE_LIST.
    gHudSpriteBase = rd_u32(r);
    if (!(gWorldFlags & WORLD_SPRITE_LIST))
        return !r->failed;
    u32 n = rd_u32(r);
    // n * 4 is computed in 64 bits, so a huge count can't wrap past the check.
    if (r->failed || static_cast<u64>(n) * 4 > rd_left(r))
        return false;
    // The table is fixed; a longer list keeps its first words.
    for (u32 i = 0; i < n; ++i) {
        u32 w = rd_u32(r);
        if (i < kHudSpriteTableWords)
            gHudSpriteTable[i] = w;
    }
    if (n > kHudSpriteTableWords)
        debug_print("hud sprites: %u of %u kept", kHudSpriteTableWords, n);
    return !r->failed;
}

bool level_read_font(LevelRecord* level, ByteReader* r)
{
    // 256 glyphs of four u16 each. The font is published only after all of them have been read
    // without failure.
    FontGlyph* glyphs = static_cast<FontGlyph*>(mem_level_alloc_aligned(256 * sizeof(FontGlyph), 4));
    if (!glyphs)
        return false;
    for (u32 i = 0; i < 256; ++i) {
        glyphs[i].texture = rd_u16(r);
        glyphs[i].centre_height = rd_u16(r);
        glyphs[i].advance = rd_u16(r);
        glyphs[i].drawn_height = rd_u16(r);
    }
    if (r->failed)
        return false;
    level->font = gFontGlyphs = glyphs;
    return true;
}

bool level_read_texts(ByteReader* r)
{
    u32 languages = rd_u32(r);
    u32 strings = rd_u32(r);
    // The third header word is read and ignored.
    rd_u32(r);
    u64 stride = static_cast<u64>(languages) + 1;
    u64 entries = strings * stride;
    // The size table alone must fit what is left of the payload.
    if (r->failed || entries * 4 > rd_left(r))
        return false;
    u32* texts = static_cast<u32*>(mem_level_alloc_aligned(static_cast<u32>(entries * 4), 4));
    u32* sizes = static_cast<u32*>(mem_level_alloc_aligned(static_cast<u32>(entries * 4), 4));
    // With zero entries, null allocations are accepted.
    if (entries && (!texts || !sizes))
        return false;
    u64 total = 0;
    for (u64 i = 0; i < entries; ++i) {
        sizes[i] = rd_u32(r);
        total += sizes[i];
    }
    // The sum is kept in 64 bits, so many sizes can't wrap it.
    if (r->failed || total > rd_left(r))
        return false;
    for (u64 i = 0; i < entries; ++i) {
        // One more byte than stored: the text box scans to a terminator.
        char* s = static_cast<char*>(mem_level_alloc(sizes[i] + 1));
        if (!s || !rd_bytes(r, s, sizes[i]))
            return false;
        s[sizes[i]] = 0;
        // The table holds addresses, not pointers.
        texts[i] = addr_of(s);
    }
    gLevelTexts = addr_of(texts);
    gLevelTextStride = static_cast<u32>(stride);
    gLevelTextCount = strings;
    sLevelLanguages = languages;
    return true;
}

static const char* text_entry(u32 n, u32 slot)
{
    u64 stride = gLevelTextStride;
    // The entry is at n * stride + slot. With stride 3, string 2, slot 1 that is entry 7. A null
    // entry gives null.
    const u32* entry = addr_elem<const u32>(gLevelTexts, gLevelTextCount * stride, n * stride + slot);
    return entry ? static_cast<const char*>(addr_bytes(*entry, 1)) : nullptr;
}

const char* level_text(u32 n)
{
    // A language outside 0..languages-1 falls back to language 0.
    u32 language = gLanguage >= 0 && static_cast<u32>(gLanguage) < sLevelLanguages ? static_cast<u32>(gLanguage) : 0;
    return text_entry(n, language);
}

const char* level_text_speech(u32 n)
{
    return text_entry(n, sLevelLanguages);
}

// The count word, then the bank itself read by the sound system from the
// reader, bounded to the chunk.
static bool read_bank(LevelRecord* level, ByteReader* r, u32* count, void** bank, i32 kind)
{
    *count = rd_u32(r);
    // A zero count stores a null bank and reads nothing more.
    if (r->failed)
        return false;
    if (*count == 0) {
        *bank = nullptr;
        return true;
    }
    gAudio.snd_load_bank(level, r, kind);
    return !r->failed;
}

bool level_read_sound_bank(LevelRecord* level, ByteReader* r)
{
    return read_bank(level, r, &level->effects_count, &level->effects_bank, 1);
}

bool level_read_ambience_bank(LevelRecord* level, ByteReader* r)
{
    return read_bank(level, r, &level->ambience_count, &level->ambience_bank, 4);
}
