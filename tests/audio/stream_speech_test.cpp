// Spoken lines on the spy library: the line's bytes and rate as the library
// gets them, the channel states, and nothing kept after any failure.
#include "audio/vsd_state.h"
#include "tests/audio/stream_fixture.h"

#include <unistd.h>

namespace {
// Speech tests over a 12,000-byte file whose 16-bit sample i holds the value i, so a line's first
// sample equals its byte offset divided by 2.
struct StreamSpeech : StreamFixture {
    std::vector<SpeechEntry> entries;
    Strat speaker{};

    void SetUp() override
    {
        StreamFixture::SetUp();
        // Line 0: 1000 bytes at 22,050 Hz; line 1: 4096 bytes at 44,100 Hz;
        // line 2 reaches past the end of the 12,000-byte file; line 3
        // starts past it.
        entries = {{0, 2048, 0, 0, 1000}, {0, 4096, 0, 2048, 4096}, {0, 4096, 0, 10000, 3000}, {0, 4096, 0, 12002, 10}};
        std::vector<i16> pcm(6000);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = i16(i);
        data.write("Music/ENGLISH.CVS", std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2));
        stream_set_speech_table(entries.data(), u32(entries.size()));
    }

    // The first frame and the frame count of the loaded line.
    static std::pair<i16, u32> line_loaded()
    {
        // A handle the library no longer knows reads as {-1, 0}.
        VsdSample* s = vsd_sample_at(gSpeechState.sample.handle);
        return s ? std::pair<i16, u32>{s->pcm[0], s->frames} : std::pair<i16, u32>{-1, 0};
    }
};

TEST_F(StreamSpeech, PlaysTheLineAtItsRateRoundedUpToABlock)
{
    struct Case {
        i16 line;
        u32 bytes; // as the library gets them
        u32 rate;
        i16 first;
    } cases[] = {
        {0, 2048, 22050, 0},
        {1, 4096, 44100, 1024},
        {2, 2000, 44100, 5000}, // limited to the file's end
    };
    for (const Case& c : cases) {
        vsd_spy_clear();
        i32 index = stream_play_speech(0, &speaker, c.line);
        ASSERT_GE(index, 0) << c.line;
        EXPECT_EQ(count("_VSD_LoadResourceType " + std::to_string(c.bytes) + " 21 0"), 1u) << c.line;
        EXPECT_EQ(count("_VSD_SetResource " + std::to_string(gSpeechState.sample.handle) + " 1 " + std::to_string(c.rate) + " 16"), 1u) << c.line;
        // The frame count is the byte count over 2.
        EXPECT_EQ(line_loaded(), (std::pair<i16, u32>{c.first, c.bytes / 2})) << c.line;
        EXPECT_EQ(gSpeechState.channel, &player.channels[index]);
        EXPECT_EQ(gSpeechState.channel->flags & SND_CH_MUSIC_GROUP, SND_CH_STREAM);
        EXPECT_EQ(gSpeechState.channel->maxDistance, 32768u);
        stream_stop_speech(0);
        EXPECT_EQ(vsd_samples_held(), 0u);
    }
}

// An index entry claiming nearly 4 GB in a file longer than the longest
// line: the library gets the longest line, not the claim.
TEST_F(StreamSpeech, ALineIsCutToTheLongestLine)
{
    std::string path = data.file("Music/ENGLISH.CVS");
    // The file is stretched to 4096 bytes past the longest line, so the only limit on the near-4
    // GB length claim is SPEECH_MAX_LINE_BYTES.
    ASSERT_EQ(truncate(path.c_str(), off_t(SPEECH_MAX_LINE_BYTES) + 4096), 0);
    entries[0].length = 0xFFFFF000u;
    ASSERT_GE(stream_play_speech(0, &speaker, 0), 0);
    std::string load = "_VSD_LoadResourceType ";
    load += std::to_string(SPEECH_MAX_LINE_BYTES);
    load += " 21 0";
    EXPECT_EQ(count(load), 1u);
    stream_stop_speech(0);
    EXPECT_EQ(vsd_samples_held(), 0u);
}

TEST_F(StreamSpeech, StatesFollowTheLineAndItsEndFreesEverything)
{
    // The state reads 0 with no line, 1 once started, 2 after a frame, 3 after a stop has been
    // processed, and 0 again three frames later; a guard of -1 reads 0.
    EXPECT_EQ(stream_get_speech_state(0), 0);
    i32 index = stream_play_speech(0, &speaker, 0);
    ASSERT_GE(index, 0);
    gSpeechLine = index;
    EXPECT_EQ(stream_get_speech_state(0), 1);
    frame();
    EXPECT_EQ(stream_get_speech_state(0), 2);
    EXPECT_EQ(stream_get_speech_state(-1), 0);
    snd_post_channel_stop(&player.queue, gSpeechState.channel);
    frame();
    EXPECT_EQ(stream_get_speech_state(0), 3);
    frame(3);
    EXPECT_EQ(stream_get_speech_state(0), 0);
    EXPECT_EQ(gSpeechLine, -1);
    EXPECT_EQ(gSpeechState.channel, nullptr);
    EXPECT_EQ(vsd_samples_held(), 0u);
    EXPECT_EQ(vsd_voices_held(), 0u);
}

TEST_F(StreamSpeech, ALineThatEndsByItselfGivesItsSampleBack)
{
    ASSERT_GE(stream_play_speech(0, &speaker, 0), 0);
    frame(10);
    EXPECT_EQ(stream_get_speech_state(0), 0);
    EXPECT_EQ(vsd_samples_held(), 0u);
}

TEST_F(StreamSpeech, ANewLineStopsTheOneThatPlays)
{
    i32 first = stream_play_speech(0, &speaker, 0);
    frame();
    i32 second = stream_play_speech(0, &speaker, 1);
    ASSERT_GE(second, 0);
    EXPECT_EQ(player.channels[first].sample == &gSpeechState.sample, first == second);
    EXPECT_EQ(line_loaded().first, 1024);
    EXPECT_EQ(vsd_samples_held(), 1u);
}

TEST_F(StreamSpeech, FailuresKeepNothing)
{
    i32 guard = 0;
    i16 line = 0;
    // Each refusal must leave no speech channel, no sample and no channel in use; guard and line
    // are reset after each.
    auto refused = [&](const char* why) {
        EXPECT_EQ(stream_play_speech(guard, &speaker, line), -1) << why;
        EXPECT_EQ(gSpeechState.channel, nullptr) << why;
        EXPECT_EQ(vsd_samples_held(), 0u) << why;
        for (u32 i = 0; i < player.channelCount; ++i)
            EXPECT_EQ(player.channels[i].sample, nullptr) << why;
        guard = 0;
        line = 0;
    };
    guard = -1;
    refused("guard");
    line = 4;
    refused("line = count");
    line = -1;
    refused("negative line");
    line = 3;
    refused("offset past the file");
    // Then come an empty file, no file, and no index table.
    data.write("Music/ENGLISH.CVS", "");
    refused("empty file");
    std::filesystem::remove(data.file("Music/ENGLISH.CVS"));
    refused("no file");
    stream_set_speech_table(nullptr, 0);
    refused("no index");
}

TEST_F(StreamSpeech, NoFreeChannelGivesTheSampleBack)
{
    SoundSample filler{100, 4096, 100, SND_CH_PLAIN, 1, nullptr, 0};
    i8 index = -1;
    // Fill every channel so that the line finds none.
    while (snd_alloc_channel(&filler, nullptr, 0, &index)) {
    }
    EXPECT_EQ(stream_play_speech(0, &speaker, 0), -1);
    EXPECT_EQ(gSpeechState.channel, nullptr);
    EXPECT_EQ(vsd_samples_held(), 0u);
    // The channels point at the local filler, so they are emptied before it goes out of scope.
    for (u32 i = 0; i < player.channelCount; ++i)
        player.channels[i].sample = nullptr;
}

TEST_F(StreamSpeech, AFixedPositionStopsFollowingTheOwner)
{
    ASSERT_GE(stream_play_speech(0, &speaker, 1), 0);
    const i32 at[3] = {4096, -8192, 12288};
    // A fixed position detaches the channel from its owner and stores the coordinates as given.
    stream_set_speech_position(0, at);
    EXPECT_EQ(gSpeechState.channel->owner, nullptr);
    EXPECT_EQ(gSpeechState.channel->position[1], -8192);
}
} // namespace
