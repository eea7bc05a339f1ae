// The ambience bank reader: items and emitters as the level loader hands
// the chunk over, and what a corrupt chunk keeps.
#include "audio/amb_bank.h"
#include "audio/snd_banks.h"
#include "core/rd_reader.h"
#include "tests/fixtures/sound_builder.h"
#include "world/world_services.h"

#include <gtest/gtest.h>

namespace {
// Each test gets a zeroed LevelRecord, and TearDown frees whatever bank the test left, so one
// test's bank is never seen by the next.
struct AmbBank : ::testing::Test {
    LevelRecord level{};

    void TearDown() override { amb_free_bank(&level); }

    // Loads `payload` as the level loader does; returns the bytes left.
    u64 load(const std::string& payload)
    {
        // The payload starts with a u32 that goes into level.ambience_count, so snd_load_bank
        // reads the bank from just past that count.
        ByteReader r;
        rd_init_memory(&r, payload.data(), payload.size());
        level.ambience_count = rd_u32(&r);
        snd_load_bank(&level, &r, SND_BANK_AMBIENCE);
        // Every case expects an unfailed reader, corrupt chunks included, so a bad bank is
        // rejected by the bank reader without failing the reader.
        EXPECT_FALSE(r.failed);
        return rd_left(&r);
    }
    // Item i holds 10 + i copies of the letter 'a' + i, with word 2 on item 1 and 0 on the others;
    // for example, item 2 is twelve 'c' bytes.
    static std::vector<AmbItem> items(u32 n = 3)
    {
        std::vector<AmbItem> v;
        for (u32 i = 0; i < n; ++i)
            v.push_back({i == 1 ? 2u : 0u, std::string(10 + i, char('a' + i))});
        return v;
    }
};

TEST_F(AmbBank, ReadsItemsAndEmitters)
{
    std::vector<AmbEmitter> emitters = {{4096, -8, 3, 100, 200, 0x10001, 77}, {1, 2, 3, 4, 5, 2, 6}};
    EXPECT_EQ(load(sound_ampc(items(4), emitters)), 0u);
    const AmbienceBank& b = gAmbienceBank;
    // The bank is read into the global gAmbienceBank, and the level only points at it.
    ASSERT_EQ(level.ambience_bank, &b);
    ASSERT_EQ(b.itemCount, 4u);
    EXPECT_EQ(b.items[1].word, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.items[2].data), b.items[2].size), std::string(12, 'c'));
    ASSERT_EQ(b.emitterCount, 2u);
    EXPECT_EQ(b.emitters[0].pos[1], -8);
    EXPECT_EQ(b.emitters[0].outer, 200);
    EXPECT_EQ(b.emitters[0].track, 0x10001u);
    EXPECT_EQ(b.emitters[0].volume, 77);
    // Freeing clears the level's pointer and empties the global bank's counts.
    amb_free_bank(&level);
    EXPECT_EQ(level.ambience_bank, nullptr);
    EXPECT_EQ(gAmbienceBank.itemCount, 0u);
}

TEST_F(AmbBank, CorruptBanksKeepWhatIsSound)
{
    // Forty emitters, more than the 32 a bank keeps.
    std::vector<AmbEmitter> forty(40, AmbEmitter{0, 0, 0, 1, 2, 0, 100});
    std::string cut_item = sound_ampc(items(), {});
    cut_item.resize(40);
    std::string cut_emitters = sound_ampc(items(), forty);
    // Dropping the last 100 bytes still leaves at least 32 whole emitters, so that case keeps 32.
    cut_emitters.resize(cut_emitters.size() - 100);
    struct Case {
        const char* what;
        std::string payload;
        bool loaded;
        u32 emitters;
    } cases[] = {
        {"no emitters", sound_ampc(items(), {}), true, 0},
        {"two items", sound_ampc(items(2), {}), false, 0},
        {"item past the data", cut_item, false, 0},
        {"item head cut", sound_ampc(items(), {}).substr(0, 4 + 12 + 10 + 5), false, 0},
        {"no emitter count", sound_ampc(items(), {}).substr(0, sound_ampc(items(), {}).size() - 4), true, 0},
        {"more than 32 emitters", sound_ampc(items(), forty), true, 32},
        {"emitters past the data", cut_emitters, true, 32},
    };
    // Every case must leave no bytes unread, even when the bank is rejected, and each case frees
    // before the next one loads.
    for (Case& c : cases) {
        EXPECT_EQ(load(c.payload), 0u) << c.what;
        EXPECT_EQ(level.ambience_bank != nullptr, c.loaded) << c.what;
        EXPECT_EQ(gAmbienceBank.emitterCount, c.emitters) << c.what;
        amb_free_bank(&level);
    }
}
} // namespace
