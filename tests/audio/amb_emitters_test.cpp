// Ambient emitters along a scripted listener path: track starts, volume
// trajectories, the shared group, the reverb, the master fade, pause and
// resume.
#include "audio/amb_bank.h"
#include "audio/amb_emitters.h"
#include "audio/amb_sequencer.h"
#include "tests/audio/snd_fixture.h"

namespace {
TEST(AmbReverb, FromLevel)
{
    EXPECT_EQ(i32(amb_reverb_from_distance(0, 50, 0)), -10000);
    EXPECT_EQ(i32(amb_reverb_from_distance(0, 50, 5)), -2000);
    EXPECT_EQ(i32(amb_reverb_from_distance(0, 50, 1)), -3397);
    EXPECT_EQ(i32(amb_reverb_from_distance(0, 50, 50)), 0);
    EXPECT_EQ(i32(amb_reverb_from_distance(0, 50, 80)), 0);
}

struct AmbEmit : SndFixture {
    std::string sequences;
    AmbiencePlayer* p = nullptr;
    AmbientEmitter emitters[AMB_MAX_EMITTERS]{};
    static constexpr i32 kUnit = 4096;

    void SetUp() override
    {
        SndFixture::SetUp();
        ASSERT_TRUE(amb_start_player(&manager));
        p = gAmbiencePlayer;
        // Four silent tracks that run for ever.
        std::string loop = {0x00, char(0xB0), 0x63, 0x14, 0x10, char(0xB0), 0x01, 0x00, 0x00, char(0xB0), 0x63, 0x1E};
        sequences = sound_amb_sequences({loop, loop, loop, loop});
        amb_create_tracks(p, reinterpret_cast<const u8*>(sequences.data()), u32(sequences.size()), 4);
        gAmbienceBank.emitters = emitters;
    }
    void TearDown() override
    {
        gAmbienceBank.emitters = nullptr;
        gAmbienceBank.emitterCount = 0;
        amb_stop_unload();
        amb_free_player();
        SndFixture::TearDown();
    }
    // An emitter `at` units along x with radii that reach full level
    // within 10 units and nothing past 20.
    void place(u32 n, i32 at, u32 track, i32 volume)
    {
        i32 near_pos[3] = {10 * kUnit, 0, 0};
        i32 far_pos[3] = {20 * kUnit, 0, 0};
        emitters[n] = AmbientEmitter{{at * kUnit, 0, 0}, 0, i32(snd_listener_distance_xz(near_pos)),
                                     i32(snd_listener_distance_xz(far_pos)), track, volume, 0, 0};
        gAmbienceBank.emitterCount = n + 1 > gAmbienceBank.emitterCount ? n + 1 : gAmbienceBank.emitterCount;
    }
    u16 volume(u32 track) const
    {
        u16 v = 0;
        amb_get_track_volume(p, track, &v);
        return v;
    }
};

// An emitter that comes into range as the level unloads starts its track in
// the updates the unload runs; nothing may be left pointing at the freed
// tracks for the next level's updates.
TEST_F(AmbEmit, AnEmitterComingIntoRangeAtUnloadLeavesNothingOnTheFreedTracks)
{
    place(0, 50, 1, 100);
    for (int f = 0; f < 10; ++f)
        snd_update();
    ASSERT_EQ(amb_track_is_playing(p, 1), AMB_TRACK_STOPPED);
    emitters[0].pos[0] = 0;
    const void* freed = &p->tracks[1];
    amb_stop_unload();
    EXPECT_EQ(p->tracks, nullptr);
    EXPECT_EQ(snd_queue_last_of(&p->queue, freed, ~0u), -1);
    EXPECT_EQ(p->held.target, nullptr);
    for (int f = 0; f < 5; ++f)
        snd_update();
}

TEST_F(AmbEmit, ALoneEmitterFadesItsTrackInAndOut)
{
    place(0, 0, 1, 100);
    std::vector<u16> up;
    for (int f = 0; f < 105; ++f) {
        snd_update();
        up.push_back(volume(1));
        ASSERT_EQ(amb_track_is_playing(p, 1), AMB_TRACK_PLAYING) << f;
    }
    for (u16 f = 0; f < 100; ++f)
        EXPECT_EQ(up[f], f + 1);
    EXPECT_EQ(up[104], 100);
    EXPECT_EQ(amb_track_is_playing(p, 0), 0);
    emitters[0].pos[0] = 50 * kUnit; // the listener is now far outside
    for (int f = 99; f >= 1; --f) {
        snd_update();
        ASSERT_EQ(volume(1), f);
        ASSERT_EQ(amb_track_is_playing(p, 1), AMB_TRACK_PLAYING);
    }
    snd_update();
    EXPECT_EQ(volume(1), 0);
    EXPECT_EQ(amb_track_is_playing(p, 1), AMB_TRACK_STOPPED);
    EXPECT_EQ(emitters[0].shareMask, 0u);
}

TEST_F(AmbEmit, TheLouderMemberOfAGroupDrivesTheTrack)
{
    place(0, 0, 0, 80);
    place(1, 0, 0, 30);
    for (int f = 0; f < 100; ++f)
        snd_update();
    EXPECT_EQ(volume(0), 80);
    EXPECT_EQ(emitters[1].level, 30);
    EXPECT_EQ(emitters[0].shareMask, 3u);
    emitters[0].pos[0] = 50 * kUnit; // A falls silent and leaves at once
    snd_update();
    EXPECT_EQ(emitters[0].shareMask, 0u);
    EXPECT_EQ(amb_track_is_playing(p, 0), AMB_TRACK_PLAYING);
    emitters[1].pos[0] = 50 * kUnit; // B leaves by fading the track out
    int frames = 0;
    while (amb_track_is_playing(p, 0) && frames < 200) {
        snd_update();
        ++frames;
    }
    EXPECT_GE(frames, 70);
    EXPECT_LT(frames, 200);
}

TEST_F(AmbEmit, EveryTrackStartsWhenAFullSetOfEmittersJoinsAtOnce)
{
    // Eight emitters to each of four tracks, all heard on the first frame.
    // Their starts and volumes must not crowd a track's start out of the
    // player's queue.
    for (u32 i = 0; i < AMB_MAX_EMITTERS; ++i)
        place(i, i32(i % 5), i / 8, i32(60 + i));
    snd_update();
    for (u32 t = 0; t < 4; ++t)
        EXPECT_EQ(amb_track_is_playing(p, t), AMB_TRACK_PLAYING) << t;
    // Each track climbs to its loudest member's level, and keeps playing.
    for (int f = 0; f < 120; ++f)
        snd_update();
    for (u32 t = 0; t < 4; ++t) {
        EXPECT_EQ(volume(t), 60 + 8 * t + 7) << t;
        EXPECT_EQ(amb_track_is_playing(p, t), AMB_TRACK_PLAYING) << t;
    }
}

TEST_F(AmbEmit, TheLoudestEnvironmentEmitterSetsTheReverb)
{
    g3dProvider = 1;
    place(0, 0, AMB_EMITTER_ENV, 5);
    place(1, 0, AMB_EMITTER_ENV | 1, 1);
    manager.envLevelBase = 0;
    manager.envLevelLast = 0;
    snd_update();
    EXPECT_EQ(manager.listener3d.room_level, -2000);
    EXPECT_EQ(manager.listener3d.room_level2, -2000);
    EXPECT_EQ(amb_track_is_playing(p, 1), 0); // environment emitters drive no track
    manager.listener3d.flags = 0;
    snd_update(); // unchanged: nothing sent
    EXPECT_EQ(manager.listener3d.flags & (VSD_LISTENER_ROOM | VSD_LISTENER_ROOM2), 0u);
    emitters[0].pos[0] = emitters[1].pos[0] = 50 * kUnit;
    manager.envLevelBase = 1;
    snd_update();
    EXPECT_EQ(manager.listener3d.room_level, -3397);
}

TEST_F(AmbEmit, AMasterFadeToZeroStopsEverything)
{
    place(0, 0, 0, 100);
    place(1, 5, 1, 100);
    for (int f = 0; f < 10; ++f)
        snd_update();
    manager.masterLevel = manager.fadeTarget = 0;
    for (int f = 0; f < 11; ++f)
        snd_update();
    EXPECT_EQ(amb_track_is_playing(p, 0), AMB_TRACK_STOPPED);
    EXPECT_EQ(amb_track_is_playing(p, 1), AMB_TRACK_STOPPED);
}

TEST_F(AmbEmit, AfterAResumeTheEmittersRejoin)
{
    place(0, 0, 0, 100);
    for (int f = 0; f < 20; ++f)
        snd_update();
    amb_stop_track(p, 0); // as the pause does
    snd_update();
    EXPECT_EQ(amb_track_is_playing(p, 0), AMB_TRACK_STOPPED);
    amb_reset_emitters();
    snd_update();
    snd_update();
    EXPECT_EQ(amb_track_is_playing(p, 0), AMB_TRACK_PLAYING);
    // The follower reads the volume the track had, not the queued 0: the
    // track fades in again from there.
    EXPECT_GE(volume(0), 21);
    EXPECT_EQ(emitters[0].shareMask, 1u);
}

} // namespace
