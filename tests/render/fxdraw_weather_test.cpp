// Weather drawing: which drops the streak and flake drawers retire or skip,
// degenerate streaks, splashes, flake sizes and the weather texture checks.
#include "tests/render/fx_fixture.h"

#include <cmath>

namespace {

// Fixture that saves the global drop array, drop count, weather material and weather callback in
// SetUp and puts them back in TearDown, so each test can point those globals at its own local
// vector without leaking into other tests.
class Weather : public FxScreen {
protected:
    void SetUp() override
    {
        FxScreen::SetUp();
        screen_size(640, 480);
        saved_drops_ = gDrops;
        saved_count_ = gDropCount;
        saved_material_ = gWeatherMaterial;
        saved_draw_ = gWeatherDraw;
        // The texture's u and v both span 0 to 0.5, so a corner at u 0.5 in a splash shows the
        // texture's right edge.
        textures_.push_back(texture(0, 0.0f, 0.5f, 0.0f, 0.5f));  // texture 2: material 0
        set_bank();
        gWeatherMaterial = 0;
    }
    void TearDown() override
    {
        gDrops = saved_drops_;
        gDropCount = saved_count_;
        gWeatherMaterial = saved_material_;
        gWeatherDraw = saved_draw_;
        FxScreen::TearDown();
    }
    // gDrops keeps a raw pointer into the vector, so the vector must outlive the drawer calls and
    // must not grow while they run.
    void use(std::vector<WeatherDrop>& drops)
    {
        gDrops = drops.data();
        gDropCount = static_cast<u32>(drops.size());
    }
    // A drop at renderer-space (x, y, depth) moving (vx, vy, vz) 20.12 a tick.
    static WeatherDrop drop(float x, float y, float depth, i16 vy, i16 vx = 0, i16 vz = 0)
    {
        WeatherDrop d{};
        // Positions are 20.12 fixed point: 0.5 becomes 2048. Depth is stored negated, so depth 4
        // gives z = -16384.
        d.x = static_cast<i32>(x * 4096);
        d.y = static_cast<i32>(y * 4096);
        d.z = static_cast<i32>(-depth * 4096);
        d.active = 1;
        d.vy = vy;
        d.vx = vx;
        d.vz = vz;
        return d;
    }

private:
    WeatherDrop* saved_drops_ = nullptr;
    u32 saved_count_ = 0;
    u32 saved_material_ = 0;
    FxCallback saved_draw_ = nullptr;
};

TEST_F(Weather, DrawersRetireAndSkipDropsAsTheirRulesSay)
{
    // Each case records whether the drop is still active after each drawer, since a drawer clears
    // active on drops it retires.
    struct Case {
        const char* what;
        WeatherDrop d;
        bool streak_active, flake_active;
    } cases[] = {
        {"falling slower than 7", drop(0, 0, 4, -6), false, false},
        {"nearer than the near plane", drop(0, 0, 0.05f, -16), false, true},
        {"beyond the far plane", drop(0, 0, 30, -16), true, false},
        {"both ends right of 1.25 w", drop(6, 0, 4, -16), false, false},
        {"one end back inside", drop(6, 0, 4, -16, -8192), true, false},
        {"in view", drop(0, 0, 4, -16), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<WeatherDrop> drops = {c.d};
        use(drops);
        fxdraw_weather_streaks();
        EXPECT_EQ(drops[0].active != 0, c.streak_active) << "streaks";
        // The streak drawer may have cleared active, so the drop is restored before the flake
        // drawer sees it.
        drops[0] = c.d;
        fxdraw_weather_flakes();
        EXPECT_EQ(drops[0].active != 0, c.flake_active) << "flakes";
    }
}

TEST_F(Weather, AStreakAlongTheViewRayIsSkippedNotDrawnAsNaN)
{
    // From (0, -1, 4) to (0, -1.03125, 4.125): both ends project to one point.
    std::vector<WeatherDrop> drops = {drop(0, -1, 4, -16, 0, -512), drop(0.5f, 0, 4, -16)};
    // The second drop is in view, so exactly one draw shows the first, degenerate streak was
    // skipped rather than drawn.
    use(drops);
    fxdraw_weather_streaks();
    auto d = draws();
    ASSERT_EQ(d.size(), 1u) << "only the second drop";
    EXPECT_EQ(drops[0].active, 1) << "kept for the next frame";
    for (const TlVertex& v : d[0])
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    // c = 255 - 32 x 4; the near end (c/8, c/8, c/2), the far one (c/4, c/4, c), doubled.
    EXPECT_EQ(d[0][0].diffuse, 0xFF1E1E7Eu);
    EXPECT_EQ(d[0][2].diffuse, 0xFF3E3EFEu);
}

TEST_F(Weather, RisingDropsSplashAndSlowOnesAreNotDrawn)
{
    // A vy of +12 rises and is drawn as a four-vertex splash. A vy of +5 is not drawn, yet it
    // stays active, unlike the falling vy -6 case in the first test, which is retired.
    std::vector<WeatherDrop> drops = {drop(0, 0, 4, 12), drop(0, 0, 4, 5)};
    use(drops);
    fxdraw_weather_streaks();
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].size(), 4u);
    EXPECT_EQ(d[0][1].u, 0.5f);
    EXPECT_EQ(drops[1].active, 1);
}

TEST_F(Weather, FlakesAreSizedByDepthAndNeedAPagedTexture)
{
    gRenderFeatures.Additive = 0;  // no boost pass
    gWeatherOn = 1;
    // Installing the flake drawer as gWeatherDraw with weather on lets fxdraw_particles reach it
    // through the callback.
    gWeatherDraw = fxdraw_weather_flakes;
    std::vector<WeatherDrop> drops = {drop(0, 0, 4, -16)};
    use(drops);
    fxdraw_particles();  // through the installed callback
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].size(), 4u);
    // At depth 4 the square is 2 x 640 / 4 / 128 = 2.5 pixels wide and 2 x 480 / 4 / 128 = 1.875
    // pixels tall.
    EXPECT_FLOAT_EQ(d[0][1].x - d[0][0].x, 2 * 640.0f / 4 / 128);
    EXPECT_FLOAT_EQ(d[0][2].y - d[0][1].y, 2 * 480.0f / 4 / 128);

    using Setup = void (*)(std::vector<Texture>&);
    const std::pair<const char*, Setup> cases[] = {
        {"a flat-colour texture", [](std::vector<Texture>& t) { t[2].flags |= TEX_FLAT_COLOUR; }},
        {"a texture past the bank", [](std::vector<Texture>&) { gWeatherMaterial = 40; }},
    };
    // The setups change shared state and are never undone, so the second case also runs with the
    // flat-colour flag still set.
    for (auto [what, setup] : cases) {
        SCOPED_TRACE(what);
        headless_d3d_clear_calls();
        setup(textures_);
        fxdraw_weather_flakes();
        EXPECT_TRUE(draws().empty()) << "no square without a page";
        EXPECT_EQ(drops[0].active, 1);
        fxdraw_weather_streaks();
        EXPECT_EQ(draws().size(), 1u) << "streaks are untextured";
    }
}

}  // namespace
