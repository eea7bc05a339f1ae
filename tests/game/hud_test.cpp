#include "game/hud.h"
#include "game/mode.h"
#include "game/save.h"
#include "render/render_config.h"
#include "tests/game/overlay_screen.h"
#include "world/world_services.h"

#include <algorithm>
#include <set>

namespace {

// Texture of frame f in the fixture's HUD set.
constexpr u32 tex(u32 frame) { return 2 * frame; }
constexpr u32 kDigitZero = tex(78);

struct HudTest : OverlayScreen {
    void SetUp() override
    {
        OverlayScreen::SetUp();
        mode_reset();
        gGameMode = MODE_PLAY;
        hud_letterbox_reset();
        gPagedTextBox.state = 0;
        gPanelDisplay = 0;
        save_reset_progress();
        gFindCount = gBarValue = gBarMarker = 0;
        gLevelCoinTotal = 55;
        hud_reset(0);
    }
    void TearDown() override
    {
        mode_reset();
        gGameMode = MODE_NONE;
        hud_letterbox_reset();
        OverlayScreen::TearDown();
    }
    // Runs `n` frames, each on a fresh table; the last one's nodes stay.
    static void frames(u32 n)
    {
        for (u32 i = 0; i < n; ++i) {
            next_frame();
            hud_frame();
        }
    }
};

TEST_F(HudTest, HealthSlidesInHoldsItsShowTimeAndSlidesAway)
{
    std::vector<i32> ys;
    for (u32 i = 0; i < 170; ++i) {
        frames(1);
        ys.push_back(gHudElements[HUD_HEALTH_BACK].y);
        if (i == 15) {
            // In place: the backdrop and the 5 over it, at the table's size code 1.
            auto n = nodes();
            ASSERT_EQ(n.size(), 2u);
            EXPECT_EQ(n[0].texture, tex(51));
            EXPECT_EQ(n[1].texture, tex(64));
            EXPECT_FLOAT_EQ(n[1].x0, 290.5f);
            EXPECT_FLOAT_EQ(n[1].x1, 310.5f);
            EXPECT_FLOAT_EQ(n[1].y0, 0.5f);
            EXPECT_FLOAT_EQ(n[1].y1, 16.5f);
            // Alpha 127 doubled; white and grey.
            EXPECT_EQ(n[1].colour, 0xFEFFFFFFu);
            EXPECT_EQ(n[1].flags & 0xFFFu, 0x7Fu);
        }
    }
    EXPECT_EQ(ys[0], -64);
    EXPECT_EQ(ys[7], -8);
    EXPECT_EQ(ys[11], 7);  // the overshoot
    EXPECT_EQ(ys[15], 0);
    EXPECT_EQ(ys[149], 0);
    EXPECT_EQ(ys[151], 4);
    EXPECT_EQ(ys[165], -64);
    EXPECT_TRUE(nodes().empty());
}

TEST_F(HudTest, AHitFlipsTheDigitOverEightFramesAndKeepsItOnScreen)
{
    frames(20);
    gHealth = 4 << 12;
    struct Step {
        u32 backdrop;
        bool digit;
        u32 digit_texture;
        float x0, x1;
    };
    // Virtual x 256 + A - B/2 .. + B, at 1.25 pixels a unit.
    const Step steps[] = {
        {52, true, tex(64), 296.5f, 346.5f}, {53, true, tex(64), 303.5f, 343.5f},
        {54, true, tex(64), 316.5f, 336.5f}, {55, false, 0, 0, 0},
        {56, true, tex(63), 303.5f, 323.5f}, {57, true, tex(63), 296.5f, 336.5f},
        {58, true, tex(63), 293.5f, 343.5f}, {51, true, tex(63), 290.5f, 310.5f},
    };
    for (const Step& s : steps) {
        frames(1);
        EXPECT_EQ(gHudElements[HUD_HEALTH_BACK].frame, s.backdrop);
        auto n = nodes();
        ASSERT_EQ(n.size(), s.digit ? 2u : 1u) << s.backdrop;
        EXPECT_EQ(n[0].texture, tex(s.backdrop));
        if (!s.digit)
            continue;
        EXPECT_EQ(n[1].texture, s.digit_texture) << s.backdrop;
        EXPECT_FLOAT_EQ(n[1].x0, s.x0) << s.backdrop;
        EXPECT_FLOAT_EQ(n[1].x1, s.x1) << s.backdrop;
    }
    // Below 5 it never slides away.
    frames(300);
    EXPECT_EQ(gHudElements[HUD_HEALTH_BACK].y, 0);
    EXPECT_TRUE(drew(tex(63)));
}

TEST_F(HudTest, CinemaBarsGrowToFullHeightAndHideTheCounters)
{
    gLetterboxRequest = 1;
    frames(8);
    EXPECT_EQ(gLetterboxHeight, 32);
    EXPECT_TRUE(nodes(0).empty());
    auto bars = nodes(1);
    ASSERT_EQ(bars.size(), 2u);
    // Queued bottom then top; the flush draws the top one first.
    EXPECT_FLOAT_EQ(bars[0].y0, 0.0f);
    EXPECT_FLOAT_EQ(bars[0].y1, 64.0f);
    EXPECT_FLOAT_EQ(bars[1].y0, 352.0f);
    EXPECT_FLOAT_EQ(bars[1].y1, 480.0f);
    EXPECT_FLOAT_EQ(bars[1].x1, 640.0f);
    EXPECT_EQ(bars[1].colour, 0xFF000000u);
    EXPECT_EQ(bars[1].flags, 0x6Du);
    frames(100);
    EXPECT_EQ(gLetterboxHeight, 32);
    gLetterboxRequest = 0;
    frames(8);
    EXPECT_EQ(gLetterboxHeight, 0);
    EXPECT_TRUE(nodes(1).empty());
}

TEST_F(HudTest, CheckpointLettersFlyInRestAndLeaveWithinTheBanner)
{
    gHudFlags = 0x40000;
    const std::string text = "CHECKPOINT!";
    // 10 units a glyph: the row starts at (512 - 110) / 2.
    std::vector<std::set<i32>> xs(text.size());
    std::vector<u32> counts;
    for (u32 f = 0; f < 95; ++f) {
        frames(1);
        counts.push_back(static_cast<u32>(sTexts.size()));
        for (const TextCall& t : sTexts) {
            size_t i = text.find(t.text);
            ASSERT_NE(i, std::string::npos);
            // Each letter stands alone; repeated letters share a column set.
            for (size_t k = 0; k < text.size(); ++k)
                if (text[k] == t.text[0])
                    xs[k].insert(t.x);
        }
    }
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_TRUE(xs[i].count(static_cast<i32>(16 * i + 202))) << "letter " << i << " never rests";
    // The last two are still 32 or more steps out on the first frame.
    EXPECT_EQ(counts[0], 9u);
    EXPECT_EQ(counts[89], 0u);
    EXPECT_EQ(counts[94], 0u);
    // Seen once: the banner plays again only after the bit is cleared.
    frames(1);
    EXPECT_TRUE(sTexts.empty());
    gHudFlags = 0;
    frames(1);
    gHudFlags = 0x40000;
    frames(1);
    EXPECT_FALSE(sTexts.empty());
}

TEST_F(HudTest, TitleDrawsOnlyItsEightTilesAndTheDemoNothing)
{
    gGameMode = MODE_TITLE;
    frames(1);
    std::set<std::vector<float>> got;
    for (const SpriteNode& n : nodes())
        got.insert({static_cast<float>(n.texture), n.x0, n.y0});
    std::set<std::vector<float>> want;
    for (u32 i = 0; i < 8; ++i)
        want.insert({static_cast<float>(tex(i)), (i % 4) * 160.0f + 0.5f, i < 4 ? 0.5f : 190.5f});
    EXPECT_EQ(got, want);
    gGameMode = MODE_DEMO;
    frames(5);
    EXPECT_TRUE(nodes().empty());
    EXPECT_TRUE(sTexts.empty());
}

TEST_F(HudTest, PauseRunsTheMenuDimsTheWorldAndShowsTheCoinTotal)
{
    static i32 menus;
    menus = 0;
    flow->menu_run_options = [] { return ++menus, 0; };
    i32 map = hud_current_map();
    ASSERT_GE(map, 0);
    gMapCoins[map] = 30 << 12;
    gPaused = 1;
    struct Case {
        u32 total;
        u32 separator;
    };
    for (Case c : {Case{55, 88}, Case{120, 89}}) {
        gLevelCoinTotal = c.total;
        frames(20);
        EXPECT_TRUE(drew(tex(c.separator))) << c.total;
        EXPECT_FALSE(drew(tex(c.separator == 88 ? 89 : 88)));
        EXPECT_TRUE(drew(kDigitZero + 2 * 3));  // the 3 of 30
        EXPECT_EQ(sDims.back(), 96);
    }
    EXPECT_EQ(menus, 40);
    // Every counter held in view.
    EXPECT_EQ(gHudCounters[HC_COINS].timer, kHudShowFrames - 1);
}

TEST_F(HudTest, CoinsAtTheMapTotalAreTintedGold)
{
    i32 map = hud_current_map();
    for (u32 coins : {54u, 55u}) {
        gMapCoins[map] = static_cast<i32>(coins << 12);
        frames(20);
        const SpriteNode* coin = nullptr;
        auto n = nodes();
        for (const SpriteNode& s : n)
            if (s.texture >= tex(10) && s.texture <= tex(17))
                coin = &s;
        ASSERT_NE(coin, nullptr);
        if (coins < 55)
            EXPECT_EQ(coin->colour & 0xFFFFFFu, 0xFFFFFFu);
        else
            EXPECT_NE(coin->colour & 0xFFFFFFu, 0xFFFFFFu);
    }
}

TEST_F(HudTest, TallyFromAThousandShowsTheAnimatedSpriteInPlaceOfDigits)
{
    for (i32 v : {999, 1000}) {
        gLevelTally = v << 12;
        frames(20);
        bool digits = false, animated = false;
        for (const SpriteNode& n : nodes()) {
            digits |= n.texture >= kDigitZero && n.texture <= tex(87);
            animated |= n.texture >= tex(90) && n.texture <= tex(97) && n.x0 == 475.5f;
        }
        EXPECT_EQ(digits, v < 1000);
        EXPECT_EQ(animated, v >= 1000);
    }
}

TEST_F(HudTest, ValuesBeyondTheirTablesAreSkippedOrLimited)
{
    // Health above 9 or below 0: no digit sprite, the backdrop still flips.
    for (i32 h : {12, -3}) {
        hud_reset(0);
        gHealth = h << 12;
        frames(30);
        for (u32 t : textures_drawn())
            EXPECT_FALSE(t >= tex(59) && t <= tex(80) && t % 2 == 0 && t != tex(51)) << h << ": " << t;
    }
    // A coin count past three digits shows 999.
    hud_reset(0);
    gMapCoins[hud_current_map()] = 5000 << 12;
    frames(20);
    u32 nines = 0;
    for (u32 t : textures_drawn())
        nines += t == kDigitZero + 2 * 9;
    EXPECT_EQ(nines, 3u);
    // One mark a unit, but only as many as the screen holds.
    hud_reset(0);
    gHudFlags = 0x1000;
    gColumnLeft = 100000 << 12;
    frames(1);
    u32 marks = 0;
    for (const SpriteNode& n : nodes())
        marks += n.texture == tex(90) && n.x0 == 40.5f;
    EXPECT_EQ(marks, 10u);
    // A level no map row holds: no coin counter, no flag written.
    hud_reset(0);
    Zvk.DB.Level = 200;
    gFindCount = 3 << 12;
    frames(20);
    for (u8 f : gMapFlags)
        EXPECT_EQ(f, 0);
    // A HUD set past the bank draws nothing.
    hud_reset(0);
    gHudSpriteBase = 0xFFFFFFF0u;
    frames(20);
    EXPECT_TRUE(nodes().empty());
}

TEST_F(HudTest, SpritesLeavingTheTopAreClippedWithTheirTexture)
{
    // 8 units tall: at y -4 the top half-line rows are cut, v moves down.
    hud_sprite_at(100, -4, 0, 127, 1, 0);
    auto n = nodes();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_FLOAT_EQ(n[0].y0, 0.0f);
    EXPECT_FLOAT_EQ(n[0].y1, 8.5f);
    EXPECT_NEAR(n[0].v0, 7.5f / 16.0f / 16.0f, 1e-6);
    next_frame();
    hud_sprite_at(100, -9, 0, 127, 1, 0);
    EXPECT_TRUE(nodes().empty());
}

TEST_F(HudTest, ResetWithAnyOtherKindChangesNothing)
{
    gHealth = 3 << 12;
    gHudFlags = 0x4000;
    gHudItemMask = 0;
    hud_reset(2);
    EXPECT_EQ(gHealth, 3 << 12);
    EXPECT_EQ(gHudFlags, 0x4000u);
    EXPECT_EQ(gHudItemMask, 0u);
    hud_reset(0);
    EXPECT_EQ(gHealth, 5 << 12);
    EXPECT_EQ(gHudItemMask, 0x3F000u);
}

TEST_F(HudTest, FindCountRisingMarksTheMapFound)
{
    i32 map = hud_current_map();
    gFindCount = 1 << 12;
    frames(1);
    EXPECT_EQ(gMapFlags[map] & 1, 1);
    gMapFlags[map] = 0;
    gFindCount = 0;
    frames(1);
    EXPECT_EQ(gMapFlags[map] & 1, 0);
}

// The alpha byte of an element: a fading alpha below 128 doubled, 128 full,
// 129 and up a byte as it stands; then a texture on a translucent blend row
// weighted by its mode's alpha base (255, 128, 192, 128, 64 of 256), while
// opaque or not is still the element's own 255.
TEST_F(HudTest, ElementAlphaIsDoubledBelowHalfThenWeightedByATranslucentRow)
{
    BlendRow saved[kBlendModes];
    std::copy(gMaterialBlendRows, gMaterialBlendRows + kBlendModes, saved);
    struct Case {
        i16 alpha;
        u8 alpha_flag;
        u16 mode;
        u8 translucent;
        u32 drawn;
    } cases[] = {
        {1, 1, 0, 0, 2},      {64, 1, 0, 0, 128},   {127, 1, 0, 0, 254},  {128, 1, 0, 0, 255},
        {129, 1, 0, 0, 129},  {200, 1, 0, 0, 200},  {254, 1, 0, 0, 254},  {255, 1, 0, 0, 255},
        {300, 1, 0, 0, 255},  {-5, 1, 0, 0, 0},     {3, 0, 0, 0, 255},    {127, 1, 4, 0, 254},
        {255, 1, 0, 1, 254},  {127, 1, 1, 1, 127},  {128, 1, 2, 1, 191},  {64, 1, 3, 1, 64},
        {255, 1, 4, 1, 63},   {129, 1, 1, 1, 64},   {3, 0, 2, 1, 191},    {1, 1, 4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha << " flag " << int(c.alpha_flag) << " mode " << c.mode
                                        << (c.translucent ? " translucent" : ""));
        next_frame();
        for (u32 m = 0; m < kBlendModes; ++m)
            gMaterialBlendRows[m] = BlendRow{0, 0, c.translucent, 0};
        textures_[tex(20)].flags = static_cast<u16>(c.mode << 12);
        HudElement e{};
        e.alpha = c.alpha;
        e.alpha_flag = c.alpha_flag;
        e.frame = 20;
        e.x = e.y = 16;
        hud_draw_element(&e, 0);
        auto n = nodes();
        if (c.alpha < 0) {
            EXPECT_TRUE(n.empty()) << "a negative alpha draws nothing";
            continue;
        }
        ASSERT_EQ(n.size(), 1u);
        EXPECT_EQ(n[0].colour >> 24, c.drawn);
    }
    textures_[tex(20)].flags = 0;
    std::copy(saved, saved + kBlendModes, gMaterialBlendRows);
}

}  // namespace
