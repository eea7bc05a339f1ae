// Colour and render quality: steps and clamps, the switches and their
// labels as the device honours them, the texture rebuild and its failure,
// and the lighting change on the options screen and in the pause menu.
#include "tests/game/menu_fixture.h"

#include "core/reg_store.h"
#include "core/render_options.h"
#include "display/disp_enum.h"

#include <deque>

namespace {

struct GraphicsMenus : MenuFixture {
    // Copies of the render globals, which the tests change and TearDown restores.
    RenderOptions savedOptions = gRenderOptions;
    RenderFeatures savedFeatures = gRenderFeatures;
    float savedScale = DrawDistanceScale;

    static inline i32 sConfigures;
    static inline i32 sResets;
    static inline std::vector<std::string> sTextures;
    // texbank_parse takes its results from the front of this queue.
    static inline std::deque<bool> sParses;  // results to give, true once used up
    static inline bool sCanColour;
    static inline bool sCanDither;

    // The configure stub sets each feature to its option and, for coloured lighting and dither,
    // only if the device can; SetUp calls it once at the end so the features match the options
    // before the first frame.
    void SetUp() override
    {
        MenuFixture::SetUp();
        sConfigures = sResets = 0;
        sTextures.clear();
        sParses.clear();
        sCanColour = sCanDither = true;
        // A hardware device unless a test says otherwise.
        gDeviceCaps[CAP_SOFTWARE_DEVICE] = 0;
        gRenderPending = 0;
        gRenderOptions = RenderOptions{};
        // Contrast and gamma start at 1.0, the values the colour test steps from.
        gRenderOptions.Contrast = 1.0f;
        gRenderOptions.Gamma = 1.0f;
        DrawDistanceScale = 1.0f;
        render->render_configure = [] {
            sConfigures++;
            const RenderOptions& o = gRenderOptions;
            gRenderFeatures.ColouredLighting = o.ColouredLighting && sCanColour;
            gRenderFeatures.Dither = o.Dither && sCanDither;
            gRenderFeatures.AlphaColourKey = o.AlphaColourKey;
            gRenderFeatures.DepthCueAlpha = o.AlphaDepthCue;
            return 0u;
        };
        render->render_reset_states = [] { sResets++; };
        render->texbank_free = [] { sTextures.push_back("free"); };
        render->texbank_parse = [] {
            sTextures.push_back("parse");
            bool ok = sParses.empty() || sParses.front();
            if (!sParses.empty())
                sParses.pop_front();
            return ok;
        };
        render->rimg_upload = [] {
            sTextures.push_back("upload");
            return true;
        };
        render->render_configure();
    }
    void TearDown() override
    {
        gRenderOptions = savedOptions;
        gRenderFeatures = savedFeatures;
        DrawDistanceScale = savedScale;
        gDeviceCaps[CAP_SOFTWARE_DEVICE] = 0;
        gRenderPending = 0;
        MenuFixture::TearDown();
    }

    // From the main menu: "Graphics Options", then the row `downs` below
    // "Display Mode".
    void open_graphics_row(i32 downs)
    {
        // Main row 2 leads to Graphics Options, whose cursor the fixture leaves on row 2; one Down
        // gives Colour and two give Render Quality.
        frame();
        gMenuMain.selected = 2;
        tap(kKeyReturn);
        taps(kKeyDown, downs);
        tap(kKeyReturn);
    }
};

TEST_F(GraphicsMenus, ColourStepsClickWhileTheyMoveAndClampAtTheEnds)
{
    struct Case {
        i32 downs;  // from "Contrast"
        u32 key;
        float* value;
        i32 presses;  // to reach the end
        float end;
        const char* stored;
    };
    open_graphics_row(1);
    ASSERT_EQ(gMenuCurrent, &gMenuColour);
    // Gamma is on row 4 (2 + 2) and goes right for 8 presses; Contrast is on row 2 and goes left
    // for 17.
    for (const Case& c : {Case{2, kKeyRight, &gRenderOptions.Gamma, 8, 1.8f, "Gamma"},
                          Case{0, kKeyLeft, &gRenderOptions.Contrast, 17, 0.1f, "Contrast"}}) {
        SCOPED_TRACE(c.stored);
        gMenuColour.selected = 2 + c.downs;
        // Each counted press must change the value, post event 15 and play one move sound.
        for (i32 i = 0; i < c.presses; i++) {
            gMenuEvent = 0;
            sEffects.clear();
            tap(c.key);
            EXPECT_EQ(event(), 15);
            EXPECT_EQ(sEffects, std::vector<i32>{kMenuSoundMove});
        }
        EXPECT_EQ(*c.value, c.end) << "single-precision steps reach the end on press " << c.presses;
        // One press past the end changes nothing, posts no event and makes no sound.
        gMenuEvent = 0;
        sEffects.clear();
        tap(c.key);
        EXPECT_EQ(*c.value, c.end);
        EXPECT_EQ(event(), 0);
        EXPECT_TRUE(sEffects.empty());
    }
    tap(kKeyEscape);
    EXPECT_FLOAT_EQ(reg_get_float("Gamma", -1.0f), 1.8f) << "the values reach the store when the menu is left";
    EXPECT_FLOAT_EQ(reg_get_float("Contrast", -1.0f), 0.1f);
}

TEST_F(GraphicsMenus, ColourDefaultsPutTheRampBack)
{
    open_graphics_row(1);
    // Zeroes every field except the last three floats, so the defaults have something to put back.
    gRenderOptions = RenderOptions{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0.3f, 1.6f};
    // Three Downs from row 2 reach Default Settings.
    taps(kKeyDown, 3);
    EXPECT_EQ(cursor(), "Default Settings");
    tap(kKeyReturn);
    EXPECT_EQ(gRenderOptions.Brightness, 0.0f);
    EXPECT_EQ(gRenderOptions.Contrast, 1.0f);
    EXPECT_EQ(gRenderOptions.Gamma, 1.0f);
}

TEST_F(GraphicsMenus, DrawDistanceCyclesAndWrapsBothWays)
{
    open_graphics_row(2);
    ASSERT_EQ(gMenuCurrent, &gMenuRenderQuality);
    // Maximum because SetUp sets DrawDistanceScale to 1.0.
    EXPECT_EQ(value_of("Draw distance"), "Maximum");
    std::vector<std::string> shown;
    // Right from Maximum wraps round to Minimum, and Left from Minimum wraps round to Maximum.
    for (u32 key : {kKeyRight, kKeyRight, kKeyRight, kKeyLeft, kKeyLeft, kKeyLeft}) {
        tap(key);
        shown.push_back(value_of("Draw distance"));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Minimum", "Medium", "Maximum", "Medium", "Minimum", "Maximum"}));
    EXPECT_EQ(event(), 15);
}

TEST_F(GraphicsMenus, ASwitchTheDeviceCannotHonourIsStoredButReadsOff)
{
    // The device cannot dither, so configure keeps the Dither feature off whatever the option
    // says.
    sCanDither = false;
    open_graphics_row(2);
    // Row 6 is Dithering.
    gMenuRenderQuality.selected = 6;
    EXPECT_EQ(value_of("Dithering"), "Off");
    i32 resets = sResets;
    // The option turns on but the label reads the feature; the change sets gRenderPending and
    // resets the render states once.
    tap(kKeyRight);
    EXPECT_EQ(gRenderOptions.Dither, 1);
    EXPECT_EQ(value_of("Dithering"), "Off");
    EXPECT_EQ(gRenderPending, 1) << "the next frame reconfigures";
    EXPECT_EQ(sResets, resets + 1);
    sCanDither = true;
    // Left then Right runs the change again, now with a device that can dither.
    tap(kKeyLeft);
    tap(kKeyRight);
    EXPECT_EQ(value_of("Dithering"), "On");
    EXPECT_EQ(value_of("Translucency fix"), "Off") << "the option itself, not a feature";
}

TEST_F(GraphicsMenus, BlendedEdgesRebuildTheTexturesAndGoBackWhenTheyCannot)
{
    open_graphics_row(2);
    // Row 10 is Blended edges; turning it on frees, parses and uploads the textures.
    gMenuRenderQuality.selected = 10;
    tap(kKeyRight);
    EXPECT_EQ(gRenderOptions.AlphaColourKey, 1);
    EXPECT_EQ(sTextures, (std::vector<std::string>{"free", "parse", "upload"}));

    sTextures.clear();
    // The second Right tries to turn it off: the first parse fails, the option goes back on, and
    // the rebuild with the second parse succeeds.
    sParses = {false, true};
    tap(kKeyRight);
    EXPECT_EQ(gRenderOptions.AlphaColourKey, 1) << "the change that cannot be built is taken back";
    EXPECT_EQ(value_of("Blended edges"), "On");
    EXPECT_EQ(sTextures, (std::vector<std::string>{"free", "parse", "free", "parse", "upload"}));
    EXPECT_EQ(sShutdowns, 0);

    // Both parses fail, so neither setting can be built; Return stays held for the single frame
    // whose result is checked.
    sParses = {false, false};
    headless_key(kKeyRight, true);
    EXPECT_EQ(frame(), MENU_LEFT_MENUS) << "nothing is drawn after the shut-down";
    EXPECT_EQ(sShutdowns, 1);
    EXPECT_TRUE(sLines.empty());
}

TEST_F(GraphicsMenus, LightingOnTheOptionsScreenEntersTheModeAgainAndResumesThere)
{
    open_graphics_row(2);
    gMenuRenderQuality.selected = kMenuLightingRow;
    EXPECT_EQ(value_of("Lighting"), "Mono");
    // The press frame and the release frame both return MENU_REENTER.
    headless_key(kKeyRight, true);
    EXPECT_EQ(frame(), MENU_REENTER);
    headless_key(kKeyRight, false);
    EXPECT_EQ(frame(), MENU_REENTER);
    EXPECT_EQ(gRenderOptions.ColouredLighting, 1);
    // The options mode enters again, which opens the menus again.
    hud_open_pause_menu();
    EXPECT_EQ(gMenuDisplayChanged, 0);
    EXPECT_EQ(frame(), MENU_STAY);
    EXPECT_EQ(gMenuCurrent, &gMenuRenderQuality);
    EXPECT_EQ(value_of("Lighting"), "Color");
    tap(kKeyEscape);
    EXPECT_EQ(gMenuCurrent, &gMenuGraphics);
}

TEST_F(GraphicsMenus, InThePauseMenuDefaultsApplyTheLightingAndBackStillWorks)
{
    // Play mode with the game paused, so the menus open as the pause menu.
    gGameMode = MODE_PLAY;
    gPaused = 1;
    hud_open_pause_menu();
    open_graphics_row(2);
    ASSERT_EQ(gMenuCurrent, &gMenuRenderQuality);
    // A selected value of -1 is how the row is printed dimmed.
    EXPECT_EQ(line("Lighting")->selected, -1) << "dimmed while paused";
    tap(kKeyDown);
    EXPECT_EQ(cursor(), "Dithering") << "the cursor skips Lighting";
    // Row 14 is the quality defaults row.
    gMenuRenderQuality.selected = 14;
    i32 configures = sConfigures;
    sTextures.clear();
    // The defaults turn coloured lighting on for this hardware device; in the pause menu it is
    // applied at once: configured twice, textures rebuilt, nothing pending and no display change
    // flagged.
    EXPECT_EQ(tap(kKeyReturn), MENU_STAY);
    EXPECT_EQ(gRenderOptions.ColouredLighting, 1);
    EXPECT_EQ(gMenuDisplayChanged, 0);
    EXPECT_EQ(sConfigures, configures + 2) << "configured by the defaults, then made current";
    EXPECT_EQ(sTextures, (std::vector<std::string>{"free", "parse", "upload"}));
    EXPECT_EQ(gRenderPending, 0);
    tap(kKeyEscape);
    EXPECT_EQ(gMenuCurrent, &gMenuGraphics) << "back works";
}

TEST_F(GraphicsMenus, QualityDefaultsDependOnTheDeviceKind)
{
    struct Case {
        u8 software;
        u8 on;
        float scale;
    };
    // A hardware device gets the switches on and scale 1.0; a software device gets them off and
    // scale 0.0.
    for (const Case& c : {Case{0, 1, 1.0f}, Case{1, 0, 0.0f}}) {
        SCOPED_TRACE(c.software);
        gDeviceCaps[CAP_SOFTWARE_DEVICE] = c.software;
        gRenderOptions.ColouredLighting = c.on;  // no lighting change: no re-entry
        // Set against the defaults, so the call must change each of these values.
        gRenderOptions.SortColourKey = 1;
        gRenderOptions.AlphaDepthCue = 0;
        DrawDistanceScale = 0.5f;
        menu_quality_defaults(0);
        const RenderOptions& o = gRenderOptions;
        EXPECT_EQ(o.Dither, c.on);
        EXPECT_EQ(o.AlphaColourKey, c.on);
        EXPECT_EQ(o.ColouredLighting, c.on);
        EXPECT_EQ(o.AlphaDepthCue, 1);
        EXPECT_EQ(o.SortColourKey, 0);
        EXPECT_EQ(DrawDistanceScale, c.scale);
        EXPECT_EQ(gMenuDisplayChanged, 0);
    }
}

}  // namespace
