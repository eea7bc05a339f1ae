// The sequencer: the bounded event reader, set-up and loops, and tracks run
// frame by frame by the player on the spy library.
#include "audio/amb_sequencer.h"
#include "tests/audio/snd_fixture.h"

#include <algorithm>

namespace {
// Each int is narrowed to one char, so values from 0x80 to 0xFF become the raw bytes the reader
// sees.
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += char(v);
    return s;
}

AmbienceTrack track_on(const std::string& data)
{
    // Static so the built bytes outlive the call and the returned track's pointers stay valid;
    // each call overwrites it, so only the latest track may still be read.
    static std::string keep;
    keep = sound_amb_sequences({data});
    AmbienceTrack t{};
    // The first 6 bytes of the built bank are skipped, and the rest is handed over as the track's
    // data and length.
    amb_track_init(&t, reinterpret_cast<const u8*>(keep.data()) + 6, u32(keep.size() - 6));
    return t;
}

TEST(AmbReader, RunningStatusAndVariableLengthDeltas)
{
    // Events: a note-on at delta 0, a second one in running status (no status byte), program
    // change 0xC2 after delta 0x81 0x48, then the end-of-track meta.
    AmbienceTrack t = track_on(bytes({0x00, 0x90, 0x3C, 0x40, 0x00, 0x3C, 0x00, 0x81, 0x48, 0xC2, 0x05, 0x00, 0xFF, 0x2F, 0x00}));
    AmbEvent e{};
    ASSERT_TRUE(amb_track_read_event(&t, &e));
    EXPECT_EQ(e.status, 0x90);
    EXPECT_EQ(e.data1, 0x3C);
    EXPECT_EQ(e.data2, 0x40);
    ASSERT_TRUE(amb_track_read_event(&t, &e));
    EXPECT_EQ(e.status, 0x90); // running status
    EXPECT_EQ(e.data2, 0);
    // Both zero deltas leave the tick at 0.
    EXPECT_EQ(t.tick, 0u);
    ASSERT_TRUE(amb_track_read_event(&t, &e));
    // Variable-length delta: 0x81 carries 1 with its continuation bit set, then 0x48 ends it,
    // giving 1 * 128 + 72 = 200.
    EXPECT_EQ(e.delta, 200u);
    EXPECT_EQ(e.status, 0xC2);
    EXPECT_EQ(e.data1, 5);
    EXPECT_EQ(e.data2, 0); // one data byte
    ASSERT_TRUE(amb_track_read_event(&t, &e));
    EXPECT_EQ(e.kind, AMB_EVENT_META);
    EXPECT_EQ(e.status, 0x2F);
    EXPECT_EQ(t.tick, 200u);
    EXPECT_FALSE(amb_track_read_event(&t, &e));
}

TEST(AmbReader, CutEventsEndTheDataAndUnknownOnesAreSkipped)
{
    // Each case is a track whose data ends early or holds events the reader passes over; events
    // counts the reads that succeed.
    struct Case {
        const char* what;
        std::string data;
        u32 events; // read before the end
    } cases[] = {
        {"cut channel message", bytes({0x00, 0x90, 0x3C}), 0},
        {"cut delta", bytes({0x00, 0x90, 0x3C, 0x40, 0x81}), 1},
        {"endless delta", bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x90}), 0},
        {"cut meta", bytes({0x00, 0xFF, 0x51, 0x03, 0x07}), 0},
        {"unknown meta and sysex skipped", bytes({0x00, 0xFF, 0x01, 0x03, 0x90, 0x90, 0x90, 0x00, 0xF0, 0x02, 0x7F, 0xF7, 0x00, 0x90, 0x3C, 0x40}), 3},
    };
    for (const Case& c : cases) {
        AmbienceTrack t = track_on(c.data);
        AmbEvent e{};
        u32 n = 0;
        while (amb_track_read_event(&t, &e))
            ++n;
        EXPECT_EQ(n, c.events) << c.what;
        // Whether the reader stops on a cut event or runs out of data, the cursor ends exactly at
        // the data's end.
        EXPECT_EQ(t.cursor, t.data + t.length) << c.what;
        // Only the last case reads 3: the unknown meta, the sysex and the note-on. So e holds the
        // note-on, read correctly after both bodies were passed over.
        if (n == 3) {
            EXPECT_EQ(e.status, 0x90) << c.what; // in step after the skips
            EXPECT_EQ(e.data1, 0x3C) << c.what;
        }
    }
}

TEST(AmbReader, SetUpFindsTheLoop)
{
    // Loop start at tick 100, loop end after the event at 500.
    AmbienceTrack t = track_on(bytes({0x00, 0xC0, 0x00, 0x64, 0xB0, 0x63, 0x14, 0x00, 0x90, 0x3C, 0x40, 0x81, 0x48, 0x80,
                                      0x3C, 0x00, 0x81, 0x48, 0x90, 0x3E, 0x40, 0x00, 0xB0, 0x63, 0x1E, 0x00, 0xFF, 0x2F, 0x00}));
    // Ticks: program change at 0, the first 0xB0 0x63 controller after delta 0x64 = 100, note-on
    // 60 there, note-off 200 later at 300, then note-on 62 200 later at 500 with the second
    // controller at the same tick.
    EXPECT_EQ(t.setupLoopEnd, 500u);
    EXPECT_EQ(t.loopTick, 100u);
    // Finding the loop reads through the track, yet the cursor is back at the data's start.
    EXPECT_EQ(t.cursor, t.data);
    // This one ends with end-of-track but has no controller events, so no loop end is set.
    AmbienceTrack once = track_on(bytes({0x00, 0x90, 0x3C, 0x40, 0x10, 0xFF, 0x2F, 0x00}));
    EXPECT_EQ(once.setupLoopEnd, AMB_NO_LOOP_END);
    // No end-of-track at all, and still no loop end.
    AmbienceTrack open_ended = track_on(bytes({0x00, 0x90, 0x3C, 0x40}));
    EXPECT_EQ(open_ended.setupLoopEnd, AMB_NO_LOOP_END);
}

// Each test gets a running player on the fixture's manager, with one instrument bank built from a
// single sine sample.
struct AmbSeq : SndFixture {
    std::string instruments, samples, sequences;
    AmbiencePlayer* p = nullptr;

    void SetUp() override
    {
        SndFixture::SetUp();
        manager.ambienceVolume = 128;
        ASSERT_TRUE(amb_start_player(&manager));
        p = gAmbiencePlayer;
        std::vector<AmbSample> s = {{sound_sine(4000, 44100, 441.0, 8000), true}};
        instruments = sound_amb_instruments({{0, 127, 251, 64, {{0, 255, 64, 60, 0, 0, 127, 1}}}}, 1, s);
        samples = sound_amb_samples(s);
        amb_load_instruments(p, reinterpret_cast<const u8*>(instruments.data()), u32(instruments.size()),
                             reinterpret_cast<const u8*>(samples.data()), u32(samples.size()));
    }
    // Stops and unloads before freeing the player, and does both before the base fixture's
    // tear-down.
    void TearDown() override
    {
        amb_stop_unload();
        amb_free_player();
        SndFixture::TearDown();
    }
    // The built bank is kept in a member so its bytes live as long as the fixture. Every track is
    // set to volume 128.
    void tracks(const std::vector<std::string>& data)
    {
        sequences = sound_amb_sequences(data);
        amb_create_tracks(p, reinterpret_cast<const u8*>(sequences.data()), u32(sequences.size()), u32(data.size()));
        for (u32 i = 0; i < data.size(); ++i)
            amb_set_track_volume(p, i, 128);
    }
    // Counts the notes on the player's active list that have this key and state 2, the state these
    // tests count as sounding.
    u32 sounding(u8 key) const
    {
        u32 n = 0;
        for (const AmbienceNote* a = p->active; a; a = a->next)
            n += a->key == key && a->state == 2;
        return n;
    }
};

TEST_F(AmbSeq, TheLoopNeverPlaysTheEventAtItsEnd)
{
    // The same track as in SetUpFindsTheLoop: key 60 starts at tick 100, and key 62 sits at the
    // loop end, tick 500.
    tracks({bytes({0x00, 0xC0, 0x00, 0x64, 0xB0, 0x63, 0x14, 0x00, 0x90, 0x3C, 0x40, 0x81, 0x48, 0x80, 0x3C, 0x00, 0x81,
                   0x48, 0x90, 0x3E, 0x40, 0x00, 0xB0, 0x63, 0x1E, 0x00, 0xFF, 0x2F, 0x00})});
    amb_start_track(p, 0);
    u32 starts = 0;
    bool was = false;
    for (int f = 0; f < 400; ++f) {
        frame();
        EXPECT_EQ(sounding(62), 0u) << f;
        bool now = sounding(60) != 0;
        // Counts off-to-on changes of key 60, one for each pass of the loop.
        starts += now && !was;
        was = now;
    }
    // At least 10 starts in 400 frames shows the loop repeats rather than stopping after one pass.
    EXPECT_GE(starts, 10u);
    EXPECT_EQ(amb_track_is_playing(p, 0), AMB_TRACK_PLAYING);
}

TEST_F(AmbSeq, AnEndOfTrackSequencePlaysOnceAndEveryStartLikeTheFirst)
{
    // Note-on 60 at tick 0, note-off after 0x20 = 32 ticks, then end-of-track.
    tracks({bytes({0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x40, 0x20, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})});
    for (int round = 0; round < 2; ++round) {
        vsd_spy_clear();
        amb_start_track(p, 0);
        for (int f = 0; f < 40; ++f)
            frame();
        EXPECT_EQ(count("_VSD_StartVoice"), 1u) << round;
        // Past its end-of-track, the track still reports playing until it is stopped.
        EXPECT_EQ(amb_track_is_playing(p, 0), AMB_TRACK_PLAYING) << round;
        amb_start_track(p, 0); // no stop: nothing
        frame(); frame();
        // Still one voice: the second start while playing added none.
        EXPECT_EQ(count("_VSD_StartVoice"), 1u) << round;
        amb_stop_track(p, 0);
        frame();
        // The second round checks that a start after a stop plays the same single voice.
        EXPECT_EQ(amb_track_is_playing(p, 0), AMB_TRACK_STOPPED) << round;
    }
}

TEST_F(AmbSeq, StartAndStopInOneFrameRunInOrder)
{
    tracks({bytes({0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x40, 0x7F, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})});
    // Start and stop are both queued before any frame. They run in that order, so no voice ever
    // starts.
    amb_start_track(p, 0);
    amb_stop_track(p, 0);
    frame();
    frame();
    EXPECT_EQ(amb_track_is_playing(p, 0), AMB_TRACK_STOPPED);
    EXPECT_EQ(count("_VSD_StartVoice"), 0u);
    // An index past the only track must leave track 0 as it was.
    amb_stop_track(p, 5); // no such track
    amb_set_track_volume(p, 0, 200);
    frame();
    u16 v = 0;
    amb_get_track_volume(p, 0, &v);
    // 200 is held at the top of the range, 128.
    EXPECT_EQ(v, 128);
    amb_set_track_volume(p, 0, -5);
    frame();
    amb_get_track_volume(p, 0, &v);
    // A negative volume is held at 0.
    EXPECT_EQ(v, 0);
}

TEST_F(AmbSeq, ATempoEventChangesNothing)
{
    // Starts one track and notes the frames, out of 30, in which a voice started. It then stops
    // the track with a frame, so the next call begins from a stopped track.
    auto frames_of_starts = [&](const std::string& data) {
        tracks({data});
        amb_start_track(p, 0);
        std::vector<int> at;
        for (int f = 0; f < 30; ++f) {
            vsd_spy_clear();
            frame();
            if (count("_VSD_StartVoice"))
                at.push_back(f);
        }
        amb_stop_track(p, 0);
        frame();
        return at;
    };
    std::vector<int> plain = frames_of_starts(bytes({0x00, 0xC0, 0x00, 0x40, 0x90, 0x3C, 0x40, 0x40, 0x80, 0x3C, 0x00, 0x40,
                                                     0x90, 0x3D, 0x40, 0x00, 0xFF, 0x2F, 0x00}));
    // Same events as plain, plus a tempo meta FF 51 of length 3 at delta 0 after the first
    // note-on; the start frames must match.
    std::vector<int> tempo = frames_of_starts(bytes({0x00, 0xC0, 0x00, 0x40, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x51, 0x03, 0x01,
                                                     0x02, 0x03, 0x40, 0x80, 0x3C, 0x00, 0x40, 0x90, 0x3D, 0x40, 0x00, 0xFF, 0x2F, 0x00}));
    // Two note-ons, 60 and 61, each after 64 ticks.
    EXPECT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain, tempo);
}
} // namespace
