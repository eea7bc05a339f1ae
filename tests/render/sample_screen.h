#pragma once
// The sample level on the headless screen: the level and heap arenas, the
// light lists, a camera of the test's own, sound off and the near plane as
// start-up sets it. `play` starts the level and runs it as the play frame
// does; TearDown unloads it and clears what the start set.
#include "audio/audio_services.h"
#include "core/mem_pools.h"
#include "game/game_services.h"
#include "platform/plat_files.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/render_services.h"
#include "tests/fixtures/sample_level.h"
#include "tests/render/render_screen.h"
#include "tests/world/kept_camera.h"
#include "tests/world/play_level.h"
#include "world/world_services.h"

class SampleLevelScreen : public RenderScreen {
protected:
    void SetUp() override
    {
        RenderScreen::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
        ASSERT_NE(mem_heap_create(), nullptr);
        light_lists_create();
        saved_camera_ = gCamera;
        gCamera = &camera_;
        gSoundEnabled = 0;
        gWorldNear = 0.05f;
    }
    void TearDown() override
    {
        play_clear_pad();
        if (gLevel.loaded)
            level_reset(&gLevel, 0, 0, 0, 0);
        plat_set_program_dir(nullptr);
        map_reset_globals();
        strat_pool_reset();
        gGameMode = 0;
        gCamera = saved_camera_;
        mem_heap_destroy();
        mem_level_destroy();
        RenderScreen::TearDown();
    }

    // The level (the sample's, or `level`) started and played for `ticks`.
    void play(int ticks, const Bytes* level = nullptr)
    {
        std::vector<u8> wad = level ? level->data : sample_level_wad().data;
        // Configured for the open device as the modes before play leave
        // it, so the level's pages are converted for it.
        render_configure();
        ASSERT_TRUE(play_level_start(&wad));
        gGameMode = MODE_PLAY;
        for (int t = 0; t < ticks; ++t)
            play_tick();
        gRender.zone_update_visibility();
    }

    Camera camera_{0, 0, 0, 0, 0, 0, 0.05f, 16.0f, 1.0f, 0, 0};

private:
    KeptCamera camera_words_;
    Camera* saved_camera_ = nullptr;
};
