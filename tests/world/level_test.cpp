/*
 * Tests of the level loader: the wad name built from a level record, chunk tag byte order, and
 * wads made with WadBuilder and the chunk builders, loaded through wad_load_bytes,
 * level_load_stream, level_load_wad and level_load_default_anims. Each check reads the globals
 * that a load fills, such as gMap, gTextureBank, gHudSpriteTable and gFontGlyphs. Within one test,
 * loads run one after another, so a later load starts from whatever the earlier one left; some
 * tests rely on this to show what each load clears or replaces. level_reset unloads a level and
 * stores a new record.
 */
#include "core/settings.h"
#include "game/game_services.h"
#include "platform/plat_files.h"
#include "render/font_glyph.h"
#include "render/rimg.h"
#include "render/texbank.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/wad_samples.h"
#include "tests/world/level_env.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using LevelLoad = LevelTest;

// A wad whose only content is a 'TEXT' chunk from an empty TextBankBuilder, then 'END '.
// SmallestWadsLoad contrasts it with a wad that has only 'END ', which leaves no bank image.
std::vector<u8> smallest_wad()
{
    return WadBuilder{}.chunk("TEXT", TextBankBuilder{}.build()).end().data();
}

// The letter after the tribe follows the type (0 L, 1 B, 2 S, 3 I). Level and map are printed in
// full and the map is padded to three digits, so 2 gives 002 and 6789 stays 6789. Types 4 and -1
// give no name.
TEST(LevelName, EveryTypeAndWideNumbers)
{
    struct Case {
        i32 tribe, level, map, type;
        const char* name;  // null: no name
    } cases[] = {
        {0, 1, 2, 0, "T0L1M002.wad"},   {1, 2, 3, 1, "T1B2M003.wad"}, {4, 5, 6, 2, "T4S5M006.wad"},
        {0, 0, 0, 3, "T0I0M000.wad"},   {12, 345, 6789, 0, "T12L345M6789.wad"},
        {-1, 0, 0, 0, "T-1L0M000.wad"}, {1, 1, 1, 4, nullptr},        {1, 1, 1, -1, nullptr},
    };
    for (const Case& c : cases) {
        LevelRecord l{};
        l.tribe = c.tribe;
        l.level = c.level;
        l.map = c.map;
        l.type = c.type;
        // "unchanged" matches no expected name, so a true return that wrote nothing still fails
        // the string check.
        char out[64] = "unchanged";
        EXPECT_EQ(level_wad_name(&l, out, sizeof out), c.name != nullptr) << c.type;
        if (c.name) {
            EXPECT_STREQ(out, c.name);
        }
    }
    LevelRecord huge{};
    // With the minimum i32 in all three fields, the name needs 40 characters ("T", three
    // 11-character numbers, "L", "M" and ".wad"), far past the 16-byte buffer.
    huge.tribe = huge.level = huge.map = -2147483647 - 1;
    char small[16];
    EXPECT_FALSE(level_wad_name(&huge, small, sizeof small)) << "a name that does not fit is no name";
}

TEST(LevelTag, FirstCharacterIsMostSignificantSoDiskBytesAreReversed)
{
    // 'M', 'A', 'P', ' ' are 0x4D, 0x41, 0x50, 0x20, so the first character sits in the top byte.
    // The disk bytes are the tag in reverse order, as the next two checks show.
    EXPECT_EQ(level_tag("MAP "), 0x4D415020u);
    EXPECT_EQ(wad_tag_bytes("STPC"), (std::vector<u8>{'C', 'P', 'T', 'S'}));
    EXPECT_EQ(wad_tag_bytes("END "), (std::vector<u8>{' ', 'D', 'N', 'E'}));
}

TEST_F(LevelLoad, SmallestWadsLoad)
{
    EXPECT_TRUE(wad_load_bytes(WadBuilder{}.end().data())) << "no 'TEXT' is an empty bank";
    EXPECT_EQ(gTextureBank.image, nullptr);
    EXPECT_TRUE(gLevel.loaded);
    EXPECT_TRUE(wad_load_bytes(smallest_wad()));
    EXPECT_NE(gTextureBank.image, nullptr);
    EXPECT_EQ(gMap, nullptr) << "no map chunk, no map";
}

TEST_F(LevelLoad, UnknownTagsAreSkippedAndTheMapTagMustBeReversed)
{
    WadBuilder w;
    // A tag the loader does not know, with a three-word payload, is passed over by its size word.
    w.chunk("ZZZZ", Bytes{}.u32_(1).u32_(2).u32_(3));
    // "MAP " as it would be written without reversing: not the map chunk.
    w.bytes.append(std::vector<u8>{'M', 'A', 'P', ' '}).u32_(4).u32_(0xFFFFFFFF);
    // The coin total of 7 shows that the loader skipped both chunks before it by their sizes and
    // still found 'LNFO'.
    w.chunk("LNFO", lnfo_chunk(7, 8)).end();
    ASSERT_TRUE(wad_load_bytes(w.data()));
    EXPECT_EQ(gMap, nullptr);
    EXPECT_EQ(gLevelCoinTotal, 7u);
}

TEST_F(LevelLoad, AFileWithoutItsEndChunkFails)
{
    // None of these three inputs ends in an 'END ' chunk. After the failed loads, gLevel.loaded
    // stays clear.
    EXPECT_FALSE(wad_load_bytes(WadBuilder{}.chunk("WFPC", wfpc_chunk(0)).data()));
    EXPECT_FALSE(wad_load_bytes(WadBuilder{}.data()));
    EXPECT_FALSE(wad_load_bytes({}));
    EXPECT_FALSE(gLevel.loaded);
}

TEST_F(LevelLoad, EveryChunkLoads)
{
    // wad_every_chunk puts two of each countable item into the file. The particle count of 50, the
    // sprite base of 9 and glyph 65's advance of 67 are the values that fixture writes.
    WadBuilder w = wad_every_chunk();
    ASSERT_TRUE(wad_load_bytes(w.data()));
    ASSERT_NE(gMap, nullptr);
    EXPECT_EQ(gMap->piece_count, 2u);
    EXPECT_EQ(gMap->light_count, 2u);
    EXPECT_EQ(gMapLightList->count, 2u);
    EXPECT_EQ(gMapModelCount, 2u);
    EXPECT_EQ(gRawImageCount, 2u);
    EXPECT_EQ(gTextureBank.texture_capacity, 2u);
    EXPECT_EQ(gParticleCount, 50u);
    EXPECT_EQ(gHudSpriteBase, 9u);
    EXPECT_EQ(gFontGlyphs[65].advance, 67);
}

// The loader reads the rest of its stream into memory at once: from the
// stream's position in a file, and in pieces from a pipe, which has no size.
TEST_F(LevelLoad, WadsLoadWholeFromAFilePositionOrAPipe)
{
    struct Case {
        const char* what;
        bool pipe;
        size_t prefix;  // bytes before the wad, already read by the caller
    };
    // With a prefix of 37, the stream is positioned past 37 bytes of 0xEE, so the loader must
    // start at the stream's current position, not at the start of the file.
    const Case cases[] = {{"file", false, 0}, {"file after other data", false, 37}, {"pipe", true, 0}};
    std::vector<u8> wad = wad_every_chunk().data();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case first unloads, so the gMap and glyph checks see only this case's load.
        level_reset(&gLevel, 0, 0, 0, 0);
        std::vector<u8> bytes(c.prefix, 0xEE);
        bytes.insert(bytes.end(), wad.begin(), wad.end());
        std::FILE* f = nullptr;
        int fds[2] = {-1, -1};
        if (c.pipe) {
            // The wad fits in the pipe's buffer, so it is written before reading.
            ASSERT_EQ(pipe(fds), 0);
            ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            // Closing the write end gives the reader end of file once the wad has been read.
            close(fds[1]);
            f = fdopen(fds[0], "rb");
        } else {
            f = std::tmpfile();
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fseek(f, static_cast<long>(c.prefix), SEEK_SET);
        }
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(level_load_stream(&gLevel, f));
        std::fclose(f);
        ASSERT_NE(gMap, nullptr);
        EXPECT_EQ(gMap->piece_count, 2u);
        EXPECT_EQ(gFontGlyphs[65].advance, 67);
    }
}

TEST_F(LevelLoad, EveryCutPointFailsCleanly)
{
    std::vector<u8> full = wad_every_chunk().data();
    // Cutting off the 'END ' chunk's header or less still leaves a whole
    // chunk stream only when the cut is exactly at the end.
    for (size_t k = 0; k < full.size(); ++k) {
        // Every prefix shorter than the whole file, including the empty one at k = 0, must fail.
        std::vector<u8> cut(full.begin(), full.begin() + static_cast<long>(k));
        EXPECT_FALSE(wad_load_bytes(cut)) << "cut at " << k;
    }
    EXPECT_TRUE(wad_load_bytes(full));
}

TEST_F(LevelLoad, ChunkSizesThatDisagreeWithTheirReaders)
{
    struct Case {
        const char* name;
        const char* tag;
        Bytes payload;
        i64 size_change;  // added to the true size
        bool loads;
    } cases[] = {
        {"size past the end of the file", "LNFO", lnfo_chunk(1, 2), 1000, false},
        {"size past the arena", "TRAK", trak_chunk({}), 0x2000000, false},
        {"reader wants more than its payload", "LNFO", lnfo_chunk(1, 2), -1, false},
        {"font shorter than 256 glyphs", "FONT", font_chunk(), -8, false},
        {"font longer: the rest is skipped", "FONT", font_chunk().u32_(0xABCD), 0, true},
        {"world flags with a trailing word", "WFPC", wfpc_chunk(0).u32_(5), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WadBuilder w;
        w.chunk(c.tag, c.payload).chunk("LNFO", lnfo_chunk(5, 6)).end();
        // Chunk 0 is the case's chunk. Its size word becomes the true size plus size_change; for
        // example, -1 leaves the 'LNFO' reader one byte short of what it reads. Payloads with
        // extra trailing words keep their true size, so the extra words must be skipped.
        w.set_chunk_size(0, static_cast<u32>(static_cast<i64>(c.payload.size()) + c.size_change));
        EXPECT_EQ(wad_load_bytes(w.data()), c.loads);
        if (c.loads) {
            EXPECT_EQ(gLevelCoinTotal, 5u) << "the next chunk is read where it starts";
        }
    }
}

TEST_F(LevelLoad, WorldFlagsAreClearedAtEveryLoad)
{
    // 'WFPC' sets the world flag word to 0x100000, which makes the sprite chunk carry its list.
    ASSERT_TRUE(wad_load_bytes(WadBuilder{}.chunk("WFPC", wfpc_chunk(0x100000)).end().data()));
    EXPECT_EQ(gWorldFlags, 0x100000u);
    // Without 'WFPC' the sprite chunk is one word, whatever the last level had.
    ASSERT_TRUE(wad_load_bytes(WadBuilder{}.chunk("SPRT", sprt_chunk(4, false)).end().data()));
    EXPECT_EQ(gWorldFlags, 0u);
    EXPECT_EQ(gHudSpriteBase, 4u);
}

TEST_F(LevelLoad, SpriteChunkWithAndWithoutItsList)
{
    // The list has 300 entries. The check at index 255 expects the 256th entry, 1255.
    std::vector<u32> long_list(300);
    for (u32 i = 0; i < 300; ++i)
        long_list[i] = 1000 + i;
    struct Case {
        u32 flags;
        Bytes payload;
        u32 first, last_kept;
    } cases[] = {
        {0, sprt_chunk(7, false), 0, 0},
        {0x100000, sprt_chunk(7, true, {11, 12}), 11, 0},
        {0x100000, sprt_chunk(7, true, long_list), 1000, 1255},
    };
    for (const Case& c : cases) {
        // Entries a load does not write read 0, which is why index 255 stays 0 for the two-entry
        // list.
        std::memset(gHudSpriteTable, 0, sizeof gHudSpriteTable);
        WadBuilder w;
        w.chunk("WFPC", wfpc_chunk(c.flags)).chunk("SPRT", c.payload).end();
        ASSERT_TRUE(wad_load_bytes(w.data()));
        EXPECT_EQ(gHudSpriteBase, 7u);
        EXPECT_EQ(gHudSpriteTable[0], c.first);
        EXPECT_EQ(gHudSpriteTable[255], c.last_kept);
    }
    // A count beyond the payload.
    EXPECT_FALSE(wad_load_bytes(
        WadBuilder{}.chunk("WFPC", wfpc_chunk(0x100000)).chunk("SPRT", Bytes{}.u32_(1).u32_(1000)).end().data()));
}

TEST_F(LevelLoad, FontGlyphsInFileOrder)
{
    ASSERT_TRUE(wad_load_bytes(WadBuilder{}.chunk("FONT", font_chunk()).end().data()));
    ASSERT_NE(gFontGlyphs, nullptr);
    EXPECT_EQ(gLevel.font, gFontGlyphs);
    // Glyph 200 shows the four fields read in order: texture, centre height, advance and drawn
    // height.
    const FontGlyph& g = gFontGlyphs[200];
    EXPECT_EQ(g.texture, 200);
    EXPECT_EQ(g.centre_height, 201);
    EXPECT_EQ(g.advance, 202);
    EXPECT_EQ(g.drawn_height, 203);
}

TEST_F(LevelLoad, LevelTextsByLanguageWithSpeech)
{
    TextsBuilder t;
    t.languages = 2;
    t.strings = {{"one", "eins", "#1F"}, {"two", "zwei", ""}};
    ASSERT_TRUE(wad_load_bytes(WadBuilder{}.chunk("LGPC", t.build()).end().data()));
    // The stride is 3: two languages plus one speech string for each text.
    EXPECT_EQ(gLevelTextStride, 3u);
    gLanguage = 1;
    EXPECT_STREQ(level_text(0), "eins");
    EXPECT_STREQ(level_text(1), "zwei");
    EXPECT_STREQ(level_text_speech(0), "#1F");
    EXPECT_STREQ(level_text_speech(1), "");
    gLanguage = 5;
    EXPECT_STREQ(level_text(0), "one") << "a language the wad lacks reads language 0";
    gLanguage = 0;
    // Index 2 is past the two strings, so the result is null.
    EXPECT_EQ(level_text(2), nullptr);
}

TEST_F(LevelLoad, LevelTextCountsThatCannotFit)
{
    struct Case {
        const char* name;
        Bytes payload;
    } cases[] = {
        {"languages + 1 wraps", Bytes{}.u32_(0xFFFFFFFF).u32_(1).u32_(0)},
        {"string table past the payload", Bytes{}.u32_(1).u32_(0x40000000).u32_(0)},
        {"text sizes past the payload", Bytes{}.u32_(0).u32_(1).u32_(0).u32_(100).u32_(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(wad_load_bytes(WadBuilder{}.chunk("LGPC", c.payload).end().data()));
    }
}

TEST_F(LevelLoad, SoundChunksAreSkippedWhenSoundIsOff)
{
    WadBuilder w;
    w.chunk("SMPC", sound_chunk(4, 100)).chunk("AMPC", sound_chunk(1, 10)).chunk("SRPC", sound_chunk(9, 7));
    w.chunk("LNFO", lnfo_chunk(3, 4)).end();
    // The count is preset to 77, so a load that wrote it, even with 0, would show.
    gLevel.effects_count = 77;
    ASSERT_TRUE(wad_load_bytes(w.data()));
    EXPECT_EQ(gLevel.effects_count, 77u) << "not even the count is read";
    // The secret total of 4 comes from the 'LNFO' placed after the three sound chunks, so each
    // skipped chunk was passed by its size.
    EXPECT_EQ(gLevelSecretTotal, 4u);

    // With sound on, the counts are read and each payload is still left
    // exactly where it ends.
    gSoundEnabled = 1;
    ASSERT_TRUE(wad_load_bytes(w.data()));
    EXPECT_EQ(gLevel.effects_count, 4u);
    EXPECT_EQ(gLevel.ambience_count, 1u);
    EXPECT_EQ(gLevelSecretTotal, 4u);
    // A sound chunk with a count of 0 leaves no effects bank.
    ASSERT_TRUE(wad_load_bytes(WadBuilder{}.chunk("SMPC", sound_chunk(0, 0)).end().data()));
    EXPECT_EQ(gLevel.effects_count, 0u);
    EXPECT_EQ(gLevel.effects_bank, nullptr);
}

TEST_F(LevelLoad, TextureChunkRules)
{
    TextBankBuilder two;
    two.flat = 2;
    TextBankBuilder pages;
    // A bank with a palette, a plain 16-bit page and a run-length page, so the reader has to walk
    // each kind of page.
    pages.palette(0, 3).page16(2, 2).page_rle(2, 2, Bytes{}.i16_(-4).u16_(1));
    pages.flat = 1;
    Bytes bad_page = TextBankBuilder{}.page16(4, 4).build();
    // Taking 8 bytes off the end leaves the page's texels short of the chunk.
    bad_page.data.resize(bad_page.size() - 8);
    // Chunks in order, then 'END '.
    auto wad = [](std::vector<std::pair<const char*, Bytes>> chunks) {
        WadBuilder w;
        for (const auto& [tag, payload] : chunks)
            w.chunk(tag, payload);
        return w.end().data();
    };
    // A strip using texture 1, which the two-texture bank holds. Strip index 2 is past that bank.
    // The "polygons without a bank" case fails even at index 0.
    Bytes uses1 = trak_chunk({ModelBuilder::strip(3, 1)});
    struct Case {
        const char* name;
        std::vector<u8> wad;
        bool loads;
    } cases[] = {
        {"models before the bank", wad({{"TRAK", uses1}, {"TEXT", two.build()}}), true},
        {"texture index past the bank", wad({{"TEXT", two.build()}, {"TRAK", trak_chunk({ModelBuilder::strip(3, 2)})}}),
         false},
        {"polygons without a bank", wad({{"TRAK", trak_chunk({ModelBuilder::strip(3, 0)})}}), false},
        {"palettes and pages walked", wad({{"TEXT", pages.build()}}), true},
        {"page texels past the chunk", wad({{"TEXT", bad_page}}), false},
        {"a second, larger bank", wad({{"TEXT", pages.build()}, {"TEXT", two.build()}, {"TRAK", uses1}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wad_load_bytes(c.wad), c.loads);
    }
    // After every case has run, the capacity is that of the last bank loaded.
    EXPECT_EQ(gTextureBank.texture_capacity, 2u) << "the array grew for the second bank";
}

TEST_F(LevelLoad, RawImages)
{
    RawImagesBuilder two;
    two.plain(3, 2).rle(4, 4, Bytes{}.i16_(-16).u16_(0x7C00));
    Bytes cut = RawImagesBuilder{}.plain(3, 2).build();
    // Two bytes off the plain image's texels.
    cut.data.resize(cut.size() - 2);
    struct Case {
        const char* name;
        Bytes payload;
        bool loads;
        u32 count;
    } cases[] = {
        {"no images", RawImagesBuilder{}.build(), true, 0},
        {"a plain and a run-length image", two.build(), true, 2},
        {"texels cut short", cut, false, 0},
        {"more images than the payload holds", Bytes{}.u32_(0x20000000), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wad_load_bytes(WadBuilder{}.chunk("RIMG", c.payload).end().data()), c.loads);
        if (c.loads) {
            EXPECT_EQ(gRawImageCount, c.count);
        }
    }
    ASSERT_TRUE(wad_load_bytes(WadBuilder{}.chunk("RIMG", two.build()).end().data()));
    EXPECT_EQ(gRawImages[1].width, 4u);
    EXPECT_EQ(gRawImages[1].format, 0x80);
    // The image's pixels are an arena address, read back through addr_bytes as 4 bytes.
    const u8* stream = static_cast<const u8*>(addr_bytes(gRawImages[1].pixels, 4));
    ASSERT_NE(stream, nullptr);
    // The builder wrote -16 as an i16. Its first byte, 0xF0, shows that the stream was copied
    // rather than expanded.
    EXPECT_EQ(stream[0], 0xF0) << "the run-length stream is kept as stored";
}

TEST_F(LevelLoad, ReloadingUnloadsTheFirstCopy)
{
    std::vector<u8> wad = wad_every_chunk().data();
    ASSERT_TRUE(wad_load_bytes(wad));
    EXPECT_EQ(gMapLightList->count, 2u);
    // Unloading with a new record clears the loaded flag, the map, the glyphs and the sprite base,
    // and stores tribe 1 for the next load.
    level_reset(&gLevel, 1, 2, 3, 0);
    EXPECT_FALSE(gLevel.loaded);
    EXPECT_EQ(gMapLightList->count, 0u) << "the map's lights left the list";
    EXPECT_EQ(gMap, nullptr);
    EXPECT_EQ(gFontGlyphs, nullptr);
    EXPECT_EQ(gHudSpriteBase, 0u);
    EXPECT_EQ(gLevel.tribe, 1);
    ASSERT_TRUE(wad_load_bytes(wad));
    EXPECT_EQ(gMapLightList->count, 2u) << "the second copy's lights only";
}

TEST_F(LevelLoad, AFailedLoadLeavesNoLightsPointingIntoTheArena)
{
    WadBuilder w = wad_every_chunk();
    // The cut ends where the last chunk, 'END ', starts, so every other chunk is read before the
    // load fails.
    std::vector<u8> cut = w.truncated(w.chunk_starts.back());  // everything but 'END '
    EXPECT_FALSE(wad_load_bytes(cut));
    // The failed load leaves its two lights in the list until level_reset removes them.
    EXPECT_EQ(gMapLightList->count, 2u);
    level_reset(&gLevel, 0, 0, 0, 0);
    EXPECT_EQ(gMapLightList->count, 0u);
    // After two failed loads in a row the list holds 2 lights, not 4.
    EXPECT_FALSE(wad_load_bytes(cut));
    EXPECT_FALSE(wad_load_bytes(cut));
    EXPECT_EQ(gMapLightList->count, 2u) << "each load starts by taking the last one's lights away";
}

// Wads beside the program, in its "Wads" folder.
struct WadFolder : LevelTest {
    // A temporary directory used as the program directory, so the test writes the "Wads" folder
    // inside it.
    TempDir dir;
    void SetUp() override
    {
        LevelTest::SetUp();
        plat_set_program_dir(dir.path.c_str());
    }
    void TearDown() override
    {
        plat_set_program_dir(nullptr);
        LevelTest::TearDown();
    }
};

TEST_F(WadFolder, LoadsTheWadNamedByTheRecord)
{
    // Record 1, 2, 3 with type 1 names T1B2M003.wad. The file is written as lower case under
    // "wads" with an upper-case extension.
    dir.write("wads/t1b2m003.WAD", WadBuilder{}.chunk("LNFO", lnfo_chunk(42, 0)).end().str());
    level_reset(&gLevel, 1, 2, 3, 1);
    gLanguageSetting = 1;
    EXPECT_TRUE(level_load_wad(&gLevel)) << "names match whatever their case";
    EXPECT_EQ(gLevelCoinTotal, 42u);
    EXPECT_EQ(gLanguage, 1) << "the language comes from the setting at every load";
    gLanguageSetting = 0;
    // Map 4 has no file. Type 7 has no name at all.
    level_reset(&gLevel, 1, 2, 4, 1);
    EXPECT_FALSE(level_load_wad(&gLevel)) << "no such file";
    level_reset(&gLevel, 1, 2, 3, 7);
    EXPECT_FALSE(level_load_wad(&gLevel)) << "no name for type 7";
}

TEST_F(WadFolder, DefaultAnimations)
{
    // Three sets that differ in frame count, root motion and matrix count, so their built sizes
    // differ.
    std::vector<AnimSetBuilder> sets(3);
    sets[0].frames = 2;
    sets[0].frame0 = {{1, 2, 3}};
    sets[1].frames = 4;
    sets[1].root_motion = true;
    sets[2].frames = 1;
    sets[2].matrices = 2;
    dir.write("Wads/DEFANIM.WAD", defanim_file(sets).str());
    level_load_default_anims();
    ASSERT_EQ(gDefaultAnimCount, 3u);
    // The table holds three u32 offsets. Each entry is the one before it plus the built size of
    // the set before it, starting at gDefaultAnimBlock.
    const u32* table = static_cast<const u32*>(addr_bytes(gDefaultAnims, 12));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], gDefaultAnimBlock);
    EXPECT_EQ(table[1], table[0] + static_cast<u32>(sets[0].build().size()));
    EXPECT_EQ(table[2], table[1] + static_cast<u32>(sets[1].build().size()));

    // A blob that is short of its sets leaves no default animations.
    Bytes bad = defanim_file(sets);
    // Byte 8 is lowered by 4 and the last four bytes are dropped, so the blob ends short of its
    // sets.
    bad.data[8] -= 4;
    bad.data.resize(bad.size() - 4);
    dir.write("Wads/DEFANIM.WAD", bad.str());
    level_load_default_anims();
    EXPECT_EQ(gDefaultAnimCount, 0u);
    EXPECT_EQ(gDefaultAnims, 0u);
    // With no file at all, no default animations are loaded.
    std::filesystem::remove(dir.file("Wads/DEFANIM.WAD"));
    level_load_default_anims();
    EXPECT_EQ(gDefaultAnimCount, 0u);
}

}  // namespace
