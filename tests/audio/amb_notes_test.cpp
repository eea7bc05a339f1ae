// Instruments and notes: the pitch, volume and bend arithmetic, the bank
// layout with its bounds, and notes on the spy library.
#include "tests/audio/amb_fixture.h"

#include "platform/plat_fade.h"

#include <cmath>
#include <cstdlib>

namespace {
// Key 60 on root 60 gives 4096, an octave up doubles it to 8192, and an octave down halves it to
// 2048. The results clamp to 0..32767: three octaves up would be 32768, which comes out as 32767.
TEST(AmbPitch, FollowsKeyFineTuneAndBend)
{
    struct Case {
        i32 key, bend, root, fine;
        i16 pitch;
    } cases[] = {
        {60, 0, 60, 0, 4096},  {72, 0, 60, 0, 8192},   {48, 0, 60, 0, 2048},  {61, 0, 60, 0, 4339},
        {60, 0, 60, -4, 4072}, {60, 800, 60, 0, 8432}, {96, 0, 60, 0, 32767}, {127, 2399, 0, 63, 32767},
        {0, -2400, 127, -64, 0}, {59, 0, 60, 0, 3866},
    };
    for (const Case& c : cases)
        EXPECT_EQ(amb_note_pitch(c.key, c.bend, c.root, c.fine), c.pitch) << c.key << " " << c.bend << " " << c.fine;
    // Entries of the pitch table are checked directly as well as through amb_note_pitch.
    EXPECT_EQ(gPitchTable[176], 7732);
    EXPECT_EQ(gPitchTable[191], 8145);
    EXPECT_EQ(gPitchTable[8], 4216);
}

TEST(AmbBend, SpansMinus2400To2399)
{
    // The two 7-bit bytes give the bend, with 0x40 in the second byte as the centre (0).
    EXPECT_EQ(amb_bend(0x7F, 0x7F), 2399);
    EXPECT_EQ(amb_bend(0, 0), -2400);
    EXPECT_EQ(amb_bend(0, 0x40), 0);
}

TEST(AmbVolumePan, ScalesAndPans)
{
    AmbiencePlayer p{};
    p.volume = 128;
    AmbienceTrack t{};
    t.volume = 128;
    u8 zone[32]{};
    struct Case {
        u8 channel_volume, zone_volume, velocity;
        i8 channel_pan;
        u8 zone_pan;
        u16 left, right;
    } cases[] = {
        {127, 255, 127, 64, 64, 31626, 32128},
        {127, 255, 127, 0, 0, 32128, 0},
        {127, 255, 127, 127, 127, 0, 32128},
        {64, 128, 100, 64, 0, 6400, 3200}, // base 50, v 6400, p 32
    };
    // Channel 3 is reset for every case so that one case's volume and pan do not carry into the
    // next.
    for (const Case& c : cases) {
        amb_channel_reset(&t.channels[3]);
        t.channels[3].volume = c.channel_volume;
        t.channels[3].pan = c.channel_pan;
        zone[AMB_ZONE_VOLUME] = c.zone_volume;
        zone[AMB_ZONE_PAN] = c.zone_pan;
        AmbienceNote n{};
        n.zone = zone;
        n.velocity = c.velocity;
        n.channel = 3;
        amb_note_volume_pan(&p, &t, &n);
        EXPECT_EQ(n.volume[0], c.left);
        EXPECT_EQ(n.volume[1], c.right);
    }
}

using AmbNotes = AmbFixture;

TEST_F(AmbNotes, ANoteStartsAVoiceAtItsPitchAndStopsAtOnce)
{
    amb_channel_set_program(&player, &track, 0, 2);
    EXPECT_EQ(track.channels[2].priority, 4);
    EXPECT_EQ(track.channels[2].volume, 127);
    amb_note_on(&player, &track, 72, 127, 2);
    snd_flush_voices(&manager);
    EXPECT_EQ(count("_VSD_StartVoice"), 1u);
    EXPECT_EQ(count("_VSD_SetVoiceAttr"), 1u);
    const auto& calls = vsd_spy_calls();
    // The first SetVoiceAttr call in the spy log carries the voice's rate, sample and loop.
    auto attr = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("_VSD_SetVoiceAttr", 0) == 0; });
    ASSERT_NE(attr, calls.end());
    // Key 72 is an octave above root 60, so the 44100 Hz sine plays at 2 × 44100 = 88200.
    EXPECT_NE(attr->find("rate=88200"), std::string::npos) << *attr;
    EXPECT_NE(attr->find("sample=" + std::to_string(player.bank.sampleHandle[1])), std::string::npos) << *attr;
    EXPECT_NE(attr->find("loop=" + std::to_string(player.bank.sampleLoop[1])), std::string::npos) << *attr;
    vsd_spy_clear();
    amb_note_off(&player, &track, 72, 2);
    // The second note-off finds no note for key 72, so only one FreeVoice is expected.
    amb_note_off(&player, &track, 72, 2); // nothing left to release
    snd_flush_voices(&manager);
    EXPECT_EQ(count("_VSD_FreeVoice"), 1u);
    EXPECT_EQ(sounding(), 0u);
}

// The fixture's sine (441 Hz at the root, key 60) through the real mixer:
// the key's equal-tempered frequency, and the left/right ratio of the pan
// (the channel's pan averaged with the zone's 64).
TEST_F(AmbNotes, ASineNoteIsHeardAtItsKeysFrequencyAndPan)
{
    const struct {
        u8 key;
        i8 pan;
        double leftOverRight;
    } cases[] = {
        {60, 64, 63.0 / 64}, {72, 0, 2.0}, {48, 127, 0.5}, {67, 100, 45.0 / 64}, {61, 32, 64.0 / 48},
    };
    for (auto c : cases) {
        amb_channel_set_program(&player, &track, 0, 0);
        track.channels[0].pan = c.pan;
        amb_note_on(&player, &track, c.key, 127, 0);
        snd_flush_voices(&manager);
        // One second of output at 44100 frames: a sine at hz crosses zero about 2·hz times per
        // channel, within 2 plus 0.4 percent.
        std::vector<i16> out = mix(44100);
        const double hz = 441.0 * std::pow(2.0, (c.key - 60) / 12.0);
        for (u32 side : {0u, 1u})
            EXPECT_NEAR(double(crossings(out, side)), 2 * hz, 2 + hz * 0.004) << int(c.key) << " side " << side;
        int peak[2] = {0, 0};
        for (size_t i = 0; i < out.size(); ++i)
            peak[i & 1] = std::max(peak[i & 1], std::abs(int(out[i])));
        ASSERT_GT(peak[0] + peak[1], 4000) << int(c.key);
        // Even and odd samples are left and right; for example, pan 0 with the zone's 64 gives a
        // left peak twice the right peak.
        EXPECT_NEAR(double(peak[0]) / peak[1], c.leftOverRight, 0.01) << int(c.pan);
        amb_note_off(&player, &track, c.key, 0);
        snd_flush_voices(&manager);
        // Letting the release fade run out, the next 16 frames (32 interleaved samples) must all
        // be silent.
        mix(plat_fade_frames(VSD_OUTPUT_RATE));
        EXPECT_EQ(mix(16), std::vector<i16>(32, 0)) << "the release stops the voice after its fade";
    }
}

TEST_F(AmbNotes, NoProgramOrNoZoneIsNotHeard)
{
    // No program has been set on channel 0 yet, so this note starts nothing.
    amb_note_on(&player, &track, 60, 100, 0);
    EXPECT_EQ(sounding(), 0u);
    load({{0, 127, 251, 64, {{0, 255, 64, 60, 0, 50, 70, 1}}}}, {{sound_constant(8, 1), false}});
    amb_channel_set_program(&player, &track, 0, 0);
    // The new zone covers keys 50 to 70, so key 71 is not heard while key 70 is.
    amb_note_on(&player, &track, 71, 100, 0);
    EXPECT_EQ(sounding(), 0u);
    amb_note_on(&player, &track, 70, 100, 0);
    EXPECT_EQ(sounding(), 1u);
}

TEST_F(AmbNotes, TheSeventeenthNoteIsNotHeard)
{
    amb_channel_set_program(&player, &track, 0, 0);
    for (u8 k = 0; k < 17; ++k)
        amb_note_on(&player, &track, u8(40 + k), 100, 0);
    EXPECT_EQ(sounding(), 16u);
    // Key 56 (40 + 16) was the seventeenth note and never sounded, so releasing it leaves 16
    // notes.
    amb_note_off(&player, &track, 56, 0); // the unheard one
    EXPECT_EQ(sounding(), 16u);
    amb_note_off(&player, &track, 40, 0);
    EXPECT_EQ(sounding(), 15u);
}

TEST_F(AmbNotes, TwoNoteOnsAndOneNoteOffReleaseTheEarlier)
{
    amb_channel_set_program(&player, &track, 0, 0);
    amb_note_on(&player, &track, 60, 100, 0);
    AmbienceNote* first = player.active;
    amb_note_on(&player, &track, 60, 90, 0);
    ASSERT_NE(first, nullptr);
    AmbienceNote* second = first->next;
    ASSERT_NE(second, nullptr);
    // With two notes on the same key, the note-off releases the earlier one, which is the head of
    // the active list.
    amb_note_off(&player, &track, 60, 0);
    EXPECT_EQ(player.active, second);
    EXPECT_EQ(second->velocity, 90);
    EXPECT_EQ(sounding(), 1u);
}

TEST_F(AmbNotes, BendAndVolumeReachSoundingNotes)
{
    amb_channel_set_program(&player, &track, 0, 1);
    amb_note_on(&player, &track, 60, 127, 1);
    // Bend bytes 0 and 0x60 give +1200.
    track.channels[1].bend = amb_bend(0, 0x60); // +1200
    amb_notes_bend(&player, &track, 1);
    EXPECT_EQ(player.active->pitch, amb_note_pitch(60, 1200, 60, 0));
    track.volume = 64;
    amb_notes_volume(&player, &track, -1);
    // Halving the track volume from 128 to 64 halves the right level, 32128 to 16064.
    EXPECT_EQ(player.active->volume[1], 32128 / 2);
}

TEST_F(AmbNotes, BankCountsAndSizesAreBounded)
{
    AmbZone zone{0, 255, 64, 60, 0, 0, 127, 1};
    std::vector<i16> frames128(128, 100); // 256 bytes: loop byte 0
    // 20 zones in the count byte: only a block's 16 are used.
    load({{5, 127, 251, 64, std::vector<AmbZone>(20, zone)}}, {{frames128, true}, {sound_constant(8, 1), false}});
    // Twenty zones are declared, but only 16 are kept.
    EXPECT_EQ(player.bank.zoneCount[5], 16);
    EXPECT_EQ(player.bank.sampleLoop[1], 0xFF);
    EXPECT_EQ(player.bank.sampleLoop[2], 0);
    // S above what the item holds, and above 128.
    load({{0, 127, 251, 64, {zone}}}, {{sound_constant(8, 1), false}}, 300);
    // A declared count of 300 with one sample still leaves the count at 128 or fewer, and sample 1
    // still loads.
    EXPECT_LE(player.bank.sampleCount, 128u);
    EXPECT_NE(player.bank.sampleHandle[1], 0u);
    // A sample past the samples item, and zones naming samples 0 and S + 1.
    item = sound_amb_instruments({{0, 127, 251, 64, {{0, 255, 64, 60, 0, 0, 9, 0}, {0, 255, 64, 60, 0, 10, 19, 2}, {0, 255, 64, 60, 0, 20, 29, 1}}}}, 1,
                                 {{sound_constant(4000, 1), false}});
    samples = sound_amb_samples({{sound_constant(8, 1), false}});
    amb_load_instruments(&player, reinterpret_cast<const u8*>(item.data()), u32(item.size()),
                         reinterpret_cast<const u8*>(samples.data()), u32(samples.size()));
    EXPECT_EQ(player.bank.sampleHandle[1], 0u);
    amb_channel_set_program(&player, &track, 0, 0);
    for (u8 key : {5, 15, 25})
        amb_note_on(&player, &track, key, 100, 0); // sample 0: silent voices, no fault
    EXPECT_EQ(sounding(), 3u);
    // An item cut inside the zone block keeps the zones it holds.
    std::string cut = sound_amb_instruments({{0, 127, 251, 64, std::vector<AmbZone>(4, zone)}}, 0, {});
    // 2080 bytes come before the zones here, so with 32-byte zones this cut keeps two whole zones
    // and 5 bytes of a third.
    cut.resize(2080 + 2 * 32 + 5);
    // Notes from the previous load are stopped first, because a note refers to its zone's bytes in
    // the loaded bank.
    amb_notes_stop_track(&player, nullptr);
    amb_load_instruments(&player, reinterpret_cast<const u8*>(cut.data()), u32(cut.size()), nullptr, 0);
    EXPECT_EQ(player.bank.zoneCount[0], 2);
    EXPECT_EQ(player.bank.sampleCount, 0u);
}
} // namespace
