// The bank loaders: what reaches the library, what the records hold, and
// the reader always left at its bound's end.
#include "tests/audio/snd_fixture.h"

#include "audio/snd_banks.h"
#include "audio/stream_speech.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "platform/plat_files.h"
#include "tests/fixtures/temp_dir.h"

#include <cstring>

namespace {
// The level record is a member so that TearDown frees its effects and the front-end bank after
// every test, including tests that already freed them.
struct SndBanks : SndFixture {
    LevelRecord level{};
    void TearDown() override
    {
        snd_free_level_effects(&level);
        snd_free_fe_bank(&manager);
        SndFixture::TearDown();
    }

    // Loads a level bank from `payload` after its count word, as the level
    // loader hands it over; returns what was left unread.
    u64 load_level(i32 kind, const std::string& payload)
    {
        ByteReader r;
        rd_init_memory(&r, payload.data(), payload.size());
        // Only the effects bank has its count word read here, as the level loader does; other
        // kinds get the payload from its start.
        if (kind == SND_BANK_EFFECTS)
            level.effects_count = rd_u32(&r);
        // Every kind, known or not, must report 1 and leave the reader unfailed.
        EXPECT_EQ(snd_load_bank(&level, &r, kind), 1);
        EXPECT_FALSE(r.failed);
        return rd_left(&r);
    }
};

// Volume 90 and constant-valued frames; the pitch comes from the rate.
std::string sample(u32 rate, u16 flags, u16 loop, u32 frames, i16 value = 100)
{
    return sound_sample(rate, 90, flags, loop, sound_constant(frames, value));
}

TEST_F(SndBanks, LevelEffectsFillTheirRecordsFromTheLibrary)
{
    // The last claims a rate whose pitch would overflow: held at the top.
    std::string payload = sound_smpc({sample(22050, 0x104, 1, 56), sample(48000, 0, 0, 28), sample(44100, 0x10, 0, 1),
                                      sample(33642010, 0, 0, 1)});
    EXPECT_EQ(load_level(SND_BANK_EFFECTS, payload), 0u);
    ASSERT_EQ(level.effects_count, 4u);
    EXPECT_EQ(manager.bankCount[SND_BANK_EFFECTS], 4u);
    // Pitch is the rate scaled so that 44100 gives 4096. So 22050 gives 2048, and 48000 gives
    // 48000 * 4096 / 44100 = 4458.2, stored as 4458. 33642010 would give over 3 million and is
    // held at 0xFFFF.
    const struct { u16 pitch; u32 size; u32 flags; u16 loop; } expect[] = {
        {2048, 32, 0x104, 1}, {4458, 16, 0, 0}, {4096, 16, 0x10, 0}, {0xFFFF, 16, 0, 0}};
    for (u32 i = 0; i < 4; ++i) {
        SoundSample* s = snd_level_sample(&level, i);
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s->handle, 0u);
        EXPECT_EQ(s->pitch, expect[i].pitch);
        EXPECT_EQ(s->dataSize, expect[i].size);
        EXPECT_EQ(s->flags, expect[i].flags);
        EXPECT_EQ(s->loopType, expect[i].loop);
        EXPECT_EQ(s->volume, 90u);
        // The block's first two words are cleared once the library has it.
        u32 words[2];
        std::memcpy(words, s->block, 8);
        EXPECT_EQ(words[0] | words[1], 0u);
    }
    // An index equal to the count gives null.
    EXPECT_EQ(snd_level_sample(&level, 4), nullptr);
    snd_free_level_effects(&level);
    // Freeing releases every sample from the library and clears the bank pointer.
    EXPECT_EQ(vsd_samples_held(), 0u);
    EXPECT_EQ(level.effects_bank, nullptr);
}

TEST_F(SndBanks, CorruptLevelEffectsLoadWhatFitsAndEndAtTheBound)
{
    std::string good = sample(44100, 0, 0, 10);
    std::string two = sound_smpc({good, good});
    std::string long_entry = two;
    long_entry[4 + 8 + good.size() + 4] = char(0xFF); // the second entry's n
    long_entry[4 + 8 + good.size() + 7] = char(0x7F);
    std::string refused = sound_smpc({good, "not a sample at all"});
    std::string huge_count = two;
    // Sets the count word's high byte, so the count is far past what the payload can hold.
    huge_count[3] = 0x40;
    // Room for a third entry's count check, but only a few bytes of it.
    std::string one_more = two + "abc";
    one_more[0] = 3;
    std::string front_tag = two;
    const u32 tag = VSD_FE_BLOCK_TAG;
    std::memcpy(&front_tag[4], &tag, 4); // the first entry's first word
    // loaded counts entries that have a library handle, and bank says whether the bank array was
    // allocated. A count beyond the payload allocates nothing, while a cut first entry leaves an
    // allocated bank with nothing loaded.
    const struct { const char* name; std::string payload; u32 loaded; bool bank; } cases[] = {
        {"second n past the payload", long_entry, 1, true},
        {"refused by the library", refused, 1, true},
        {"first word is the front-end tag", front_tag, 1, true},
        {"count beyond the payload", huge_count, 0, false},
        {"count one past the entries", one_more, 2, true},
        {"count one past, nothing after", [&] { std::string t = two; t[0] = 3; return t; }(), 2, true},
        {"cut inside the first", two.substr(0, 30), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case still ends with nothing left unread.
        EXPECT_EQ(load_level(SND_BANK_EFFECTS, c.payload), 0u);
        EXPECT_EQ(level.effects_bank != nullptr, c.bank);
        u32 loaded = 0;
        for (u32 i = 0; i < level.effects_count; ++i) {
            SoundSample* s = snd_level_sample(&level, i);
            loaded += s && s->handle;
        }
        EXPECT_EQ(loaded, c.loaded);
        // Freed after each case, so every case starts with no samples held.
        snd_free_level_effects(&level);
        EXPECT_EQ(vsd_samples_held(), 0u);
    }
}

TEST_F(SndBanks, WithoutAManagerTheLevelBankIsSkipped)
{
    // With no manager nothing reaches the library, yet the reader is still left at its end.
    gSoundManager = nullptr;
    EXPECT_EQ(load_level(SND_BANK_EFFECTS, sound_smpc({sample(44100, 0, 0, 10)})), 0u);
    EXPECT_EQ(level.effects_bank, nullptr);
    EXPECT_EQ(vsd_samples_held(), 0u);
    // Restored for TearDown.
    gSoundManager = &manager;
}

TEST_F(SndBanks, SpeechIndexIsInstalledWhenItFits)
{
    // The level memory pool exists for these loads and is destroyed at the end.
    ASSERT_NE(mem_level_create(), nullptr);
    std::string payload = sound_srpc({{2048, 0, 1000}, {4096, 1000, 44100}});
    // Trailing bytes after the index are consumed too.
    EXPECT_EQ(load_level(SND_BANK_SPEECH, payload + "extra"), 0u);
    ASSERT_EQ(gSpeechState.count, 2u);
    EXPECT_EQ(gSpeechState.entries[1].pitch, 4096u);
    EXPECT_EQ(gSpeechState.entries[1].offset, 1000u);
    EXPECT_EQ(gSpeechState.entries[1].length, 44100u);
    // Clears the table so the loads below can be seen to install nothing.
    stream_set_speech_table(nullptr, 0);
    EXPECT_EQ(load_level(SND_BANK_SPEECH, payload.substr(0, 30)), 0u);
    EXPECT_EQ(load_level(SND_BANK_SPEECH, ""), 0u);
    EXPECT_EQ(load_level(SND_BANK_SPEECH, "ab"), 0u);
    // Cut, empty and two-byte payloads leave no entries, and each still ends at the bound.
    EXPECT_EQ(gSpeechState.count, 0u);
    mem_level_destroy();
}

TEST_F(SndBanks, OtherKindsReadNothingButEndAtTheBound)
{
    // Kinds with no loader here, the negative one included, consume the payload without failing
    // the reader.
    for (i32 kind : {3, 4, 5, -1})
        EXPECT_EQ(load_level(kind, "0123456789"), 0u) << kind;
}

struct SndFrontEnd : SndBanks {
    TempDir dir;
    void SetUp() override
    {
        SndBanks::SetUp();
        // FESOUND.WAD is then looked up under the temporary directory.
        plat_set_program_dir(dir.path.c_str());
    }
    void TearDown() override
    {
        plat_set_program_dir(nullptr);
        SndBanks::TearDown();
    }
};

TEST_F(SndFrontEnd, ThreeSamplesMarkedFrontEnd)
{
    dir.write("Wads/FESOUND.WAD", sound_fesound(sample(22050, 0x1, 0, 30), sample(44100, 0x5, 1, 3),
                                                sample(11025, 0, 0, 100)));
    snd_load_fe_bank();
    ASSERT_NE(manager.frontEndSamples, nullptr);
    EXPECT_EQ(manager.bankCount[SND_BANK_FRONT_END], 3u);
    // Flags gain 0x8 and lose 0x1, so 0x1 becomes 0x8, 0x5 becomes 0xC and 0 becomes 0x8. 11025
    // gives pitch 1024 by the same rate scale as the level effects.
    const struct { u16 pitch; u32 flags; u16 loop; } expect[] = {{2048, 0x8, 0}, {4096, 0xC, 1}, {1024, 0x8, 0}};
    for (u32 k = 0; k < 3; ++k) {
        SoundSample* s = manager.frontEndSamples[k];
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s->handle, 0u);
        EXPECT_EQ(s->pitch, expect[k].pitch);
        EXPECT_EQ(s->flags, expect[k].flags);
        EXPECT_EQ(s->loopType, expect[k].loop);
        // Unlike the level effects, whose first two words are cleared, these blocks keep "cvg " as
        // their first four bytes.
        EXPECT_EQ(std::memcmp(s->block, "cvg ", 4), 0);
    }
    snd_free_fe_bank(&manager);
    EXPECT_EQ(vsd_samples_held(), 0u);
}

TEST_F(SndFrontEnd, MissingOrShortFilesLoadWhatIsThere)
{
    // No file yet: no array, and a count of 0.
    snd_load_fe_bank();
    EXPECT_EQ(manager.frontEndSamples, nullptr);
    EXPECT_EQ(manager.bankCount[SND_BANK_FRONT_END], 0u);
    std::string file = sound_fesound(sample(22050, 0, 0, 30), sample(44100, 0, 0, 3), sample(11025, 0, 0, 100));
    // One byte short: the first two samples load and the third slot stays null.
    dir.write("Wads/FESOUND.WAD", file.substr(0, file.size() - 1));
    snd_load_fe_bank();
    ASSERT_NE(manager.frontEndSamples, nullptr);
    EXPECT_NE(manager.frontEndSamples[1], nullptr);
    EXPECT_EQ(manager.frontEndSamples[2], nullptr);
    snd_free_fe_bank(&manager);
    // With only 40 bytes there is no array at all.
    dir.write("Wads/FESOUND.WAD", file.substr(0, 40));
    snd_load_fe_bank();
    EXPECT_EQ(manager.frontEndSamples, nullptr);
}
}
