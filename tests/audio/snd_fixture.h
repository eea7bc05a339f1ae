#pragma once
// A sound manager with its voice pool on the spy library, the listener at
// the origin facing +z.
#include "audio/snd_channel.h"
#include "tests/audio/vsd_fixture.h"
#include "world/world_services.h"

#include <algorithm>
#include <string>

struct SndFixture : VsdFixture {
    SoundManager manager{};

    void SetUp() override
    {
        VsdFixture::SetUp();
        gCameraPose = Pose{};
        SoundManagerStart start{24, 5};
        gSoundSettings.speakerMode = 4;
        ASSERT_TRUE(snd_init_voice_pool(&manager, &start));
        manager.masterLevel = manager.fadeTarget = 4096;
        gSoundManager = &manager;
    }
    void TearDown() override
    {
        snd_free_voice_pool(&manager);
        gSoundManager = nullptr;
        g3dProvider = 0;
        gCameraPose = Pose{};
        VsdFixture::TearDown();
    }

    // Frames of the sound update and 1/25 s of audio each.
    void frame(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            snd_update();
            vsd_spy_advance(1764);
        }
    }
    // The library calls so far whose text starts with `prefix`.
    u32 count(const std::string& prefix) const
    {
        const auto& calls = vsd_spy_calls();
        return u32(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
};
