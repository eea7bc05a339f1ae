#pragma once
// A sound manager with its voice pool on the spy library, the listener at
// the origin facing +z.
#include "audio/snd_channel.h"
#include "tests/audio/vsd_fixture.h"
#include "world/world_services.h"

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
};
