// The sample level drawn headless on the software device: after some ticks
// of play its frame shows the sky, the particles, the comet's trail and the
// rain. Each is probed by drawing the same frame without it: the pixels it
// drew change.
#include "core/frame_clock.h"
#include "core/render_options.h"
#include "render/world_frame.h"
#include "tests/render/sample_screen.h"

#include <functional>

namespace {

class SampleEffects : public SampleLevelScreen {
protected:
    void SetUp() override
    {
        SampleLevelScreen::SetUp();
        camera_ = Camera{0, 0, 0, 0, 0, 0, 0.05f, 8.0f, 60.0f, 0, 0};
        saved_ticks_ = gFrameTicks;
        open_software(true);
        render_configure();  // as the mode's start does, before the load
        gPaused = 0;
        DrawDistanceScale = 0.0f;  // the shortest draw distance, as a first run has
        play(40);
        // Frames from here change nothing they draw: no trail fading.
        gFrameTicks = 0;
        frame();  // rain that left the view is retired by the first frame
    }
    void TearDown() override
    {
        DrawDistanceScale = 0.0f;
        gFrameTicks = saved_ticks_;
        SampleLevelScreen::TearDown();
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
