/*
 * Sets up a sound fixture with an ambience player and one track, both at volume 128, resets all of
 * the track's channels, and loads one program built from generated instrument and sample items.
 * The spy log is cleared after the load, so a test sees only the calls it makes itself. TearDown
 * stops the track's notes and unloads the instruments before flushing voices and tearing down the
 * base. A test can call load again to replace the bank, and sounding() counts the notes on the
 * player's active list whose state is 2.
 */
#pragma once
// An ambience player on the spy library with one instrument: program 0,
// one zone over every key with root 60 on a looping sine (sample 1).
#include "audio/amb_player.h"
#include "tests/audio/snd_fixture.h"

#include <algorithm>

struct AmbFixture : SndFixture {
    AmbiencePlayer player{};
    AmbienceTrack track{};
    std::string item, samples;

    void SetUp() override
    {
        SndFixture::SetUp();
        player.manager = &manager;
        player.volume = 128;
        amb_notes_init(&player);
        track.volume = 128;
        for (AmbienceChannel& c : track.channels)
            amb_channel_reset(&c);
        load({{0, 127, 251, 64, {{0, 255, 64, 60, 0, 0, 127, 1}}}},
             {{sound_sine(4000, 44100, 441.0, 8000), true}});
        vsd_spy_clear();
    }
    void TearDown() override
    {
        amb_notes_stop_track(&player, nullptr);
        amb_unload_instruments(&player);
        snd_flush_voices(&manager);
        SndFixture::TearDown();
    }
    void load(const std::vector<AmbProgram>& programs, const std::vector<AmbSample>& s, i32 count = -1)
    {
        // When count is negative, the sample count written into the item is the number of samples
        // given; passing a count lets a test declare more samples than the samples item holds.
        item = sound_amb_instruments(programs, u16(count < 0 ? s.size() : u32(count)), s);
        samples = sound_amb_samples(s);
        amb_load_instruments(&player, reinterpret_cast<const u8*>(item.data()), u32(item.size()),
                             reinterpret_cast<const u8*>(samples.data()), u32(samples.size()));
    }
    u32 sounding() const
    {
        u32 n = 0;
        for (const AmbienceNote* a = player.active; a; a = a->next)
            n += a->state == 2;
        return n;
    }
};
