// The sample level drawn headless on the software device: after some ticks
// of play its frame shows the sky, the particles, the comet's trail and the
// rain. Each is probed by drawing the same frame without it: the pixels it
// drew change.
#include "audio/audio_services.h"
#include "core/frame_clock.h"
#include "core/mem_pools.h"
#include "core/render_options.h"
#include "game/game_services.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/world_frame.h"
#include "tests/fixtures/sample_level.h"
#include "tests/render/render_screen.h"
#include "tests/world/play_level.h"
#include "world/world_services.h"

#include <functional>

namespace {

class SampleEffects : public RenderScreen {
protected:
    void SetUp() override
    {
        RenderScreen::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
        ASSERT_NE(mem_heap_create(), nullptr);
        light_lists_create();
        saved_camera_ = gCamera;
        gCamera = &camera_;
        gWorldNear = 0.05f;
        gSoundEnabled = 0;
        saved_ticks_ = gFrameTicks;
        open_software(true);
        render_configure();  // as the mode's start does, before the load
        Bytes wad = sample_level_wad();
        ASSERT_TRUE(play_level_start(&wad.data));
        gGameMode = MODE_PLAY;
        gPaused = 0;
        DrawDistanceScale = 0.0f;  // the shortest draw distance, as a first run has
        for (int i = 0; i < 40; ++i)
            play_tick();
        // Frames from here change nothing they draw: no trail fading.
        gFrameTicks = 0;
        frame();  // rain that left the view is retired by the first frame
    }
    void TearDown() override
    {
        level_reset(&gLevel, 0, 0, 0, 0);
        plat_set_program_dir(nullptr);
        gGameMode = 0;
        DrawDistanceScale = 0.0f;
        gFrameTicks = saved_ticks_;
        gCamera = saved_camera_;
        mem_heap_destroy();
        mem_level_destroy();
        RenderScreen::TearDown();
    }

    static std::vector<u16> frame()
    {
        render_clear();
        EXPECT_TRUE(render_frame());
        std::vector<u16> out;
        for (u32 y = 0; y < kScreenH; ++y)
            for (u32 x = 0; x < kScreenW; ++x)
                out.push_back(pixel(x, y));
        return out;
    }
    // Pixels that differ when the frame is drawn without what `hide` takes
    // away (and `show` puts back).
    static u32 drawn_by(const std::function<void()>& hide, const std::function<void()>& show)
    {
        std::vector<u16> with = frame();
        hide();
        std::vector<u16> without = frame();
        show();
        u32 n = 0;
        for (std::size_t i = 0; i < with.size(); ++i)
            n += with[i] != without[i];
        return n;
    }

    Camera camera_{0, 0, 0, 0, 0, 0, 0.05f, 8.0f, 60.0f, 0, 0};
    Camera* saved_camera_ = nullptr;
    i32 saved_ticks_ = 0;
};

TEST_F(SampleEffects, TheFrameShowsSkyParticlesTrailAndRain)
{
    u32 sky_model = gStartRegion->sky_model;
    ASSERT_NE(sky_model, 0u);
    EXPECT_GT(drawn_by([] { gStartRegion->sky_model = 0; }, [&] { gStartRegion->sky_model = sky_model; }),
              kScreenW * kScreenH / 4)
        << "the sky fills the view";

    Particle* particles = gParticleList;
    ASSERT_NE(particles, nullptr);
    EXPECT_GT(drawn_by([] { gParticleList = nullptr; }, [&] { gParticleList = particles; }), 20u);

    Trail* trail = nullptr;
    for (u32 i = 0; i < kTrailCount; ++i)
        if (gTrails[i].owner)
            trail = &gTrails[i];
    ASSERT_NE(trail, nullptr);
    EXPECT_GE(trail->count, 6u);
    u32 owner = trail->owner;
    EXPECT_GT(drawn_by([&] { trail->owner = 0; }, [&] { trail->owner = owner; }), 20u);

    // Most drops fall past the floor's edges, hidden under the floor, so
    // only the few over it show: a streak is a pixel or two from here.
    ASSERT_EQ(gWeatherOn, 1u);
    EXPECT_GT(drawn_by([] { gWeatherOn = 0; }, [] { gWeatherOn = 1; }), 4u);
}

}  // namespace
