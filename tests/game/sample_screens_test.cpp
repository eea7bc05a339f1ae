// The HUD over the sample level, the map select screen over the sample
// tile pack and the pages of the sample credits, drawn headless on the
// software device and checked by probes.
#include "game/credits.h"
#include "game/hud.h"
#include "game/mapsel.h"
#include "game/menu.h"
#include "game/save.h"
#include "input/pad.h"
#include "platform/headless/plat_display_headless.h"
#include "render/tile_pack.h"
#include "tests/fixtures/sample_screens.h"
#include "tests/fixtures/service_scope.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/render/sample_screen.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

namespace {

struct Rgb {
    u32 r, g, b;
};

// A line's pixels: the rectangle of the screen it changed, ends exclusive;
// empty (x0 == x1) when it drew nothing.
struct PixelBox {
    u32 x0, y0, x1, y1;
};

bool crosses(const PixelBox& a, const PixelBox& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// A text call as the credits roll made it.
struct CreditsLine {
    std::string text;
    i32 y, r, g, b, area, mode, x;
    bool centred;
};

std::vector<CreditsLine> sCreditsLines;

// The lines of every page of the sample credits, as the roll lays them out,
// each drawn alone on the open screen and bounded by the pixels it changed.
// The end page has no lines.
std::vector<std::vector<std::pair<std::string, PixelBox>>> credits_page_boxes()
{
    std::string text = sample_credits_text();
    EXPECT_TRUE(credits_parse(text.c_str(), static_cast<u32>(text.size())));
    const RenderServices outer = gRender;
    std::vector<std::vector<CreditsLine>> pages;
    {
        ServiceScope<RenderServices> record{gRender};
        record->text_print = [](const char* s, i32 y, i32 r, i32 g, i32 b, i32 area, i32 mode, i32 x) {
            sCreditsLines.push_back({s, y, r, g, b, area, mode, x, false});
        };
        record->text_print_centred = [](const char* s, i32 y, i32 grey) {
            sCreditsLines.push_back({s, y, grey, grey, grey, 0, 0, 0, true});
        };
        // The roll as it runs: each page recorded once it holds at full
        // grey, the end page on the frame that reaches it.
        gCreditsPage = 0;
        gCreditsHold = kCreditsHold;
        gCreditsFade = 0, gCreditsFadeStep = 2;
        gCreditsEnded = 0;
        u32 recorded = ~0u;
        for (u32 f = 0; f < 100000 && !gCreditsEnded; ++f) {
            sCreditsLines.clear();
            bool hold = gCreditsFade == 128 && gCreditsPage != recorded;
            u32 page = gCreditsPage;
            credits_draw();
            if (hold || gCreditsEnded) {
                pages.push_back(sCreditsLines);
                recorded = page;
            }
        }
        EXPECT_TRUE(gCreditsEnded);
    }
    auto frame = [](auto draw) {
        mem_frame_reset();
        gRender.otable_clear();
        draw();
        gRender.render_clear();
        EXPECT_TRUE(gRender.render_frame());
        const u32 w = gScreenMetrics.width, h = gScreenMetrics.height;
        std::vector<u16> out(static_cast<size_t>(w) * h);
        PlatLock lock{};
        EXPECT_EQ(plat_surface_lock(gRenderTarget, true, &lock), PLAT_OK);
        for (u32 y = 0; y < h; ++y)
            std::memcpy(&out[static_cast<size_t>(y) * w], lock.bits + y * lock.pitch, w * 2);
        plat_surface_unlock(gRenderTarget);
        return out;
    };
    const std::vector<u16> empty = frame([] {});
    std::vector<std::vector<std::pair<std::string, PixelBox>>> out;
    for (const std::vector<CreditsLine>& page : pages) {
        out.emplace_back();
        for (const CreditsLine& l : page) {
            std::vector<u16> drawn = frame([&] {
                if (l.centred)
                    outer.text_print_centred(l.text.c_str(), l.y, l.r);
                else
                    outer.text_print(l.text.c_str(), l.y, l.r, l.g, l.b, l.area, l.mode, l.x);
            });
            const u32 w = gScreenMetrics.width;
            PixelBox box{~0u, ~0u, 0, 0};
            for (size_t i = 0; i < drawn.size(); ++i)
                if (drawn[i] != empty[i]) {
                    u32 x = static_cast<u32>(i % w), y = static_cast<u32>(i / w);
                    box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
                }
            if (box.x1 == 0)
                box = {0, 0, 0, 0};
            out.back().push_back({l.text + "@" + std::to_string(l.y), box});
        }
    }
    return out;
}

class SampleScreens : public SampleLevelScreen {
protected:
    void SetUp() override
    {
        SampleLevelScreen::SetUp();
        open_software(true);
    }
    void TearDown() override
    {
        tile_free_pack();
        save_reset_progress();
        gMapZoom = 256;
        gMenuPressed = 0;
        SampleLevelScreen::TearDown();
    }

    static Rgb at(u32 x, u32 y)
    {
        u16 v = pixel(x, y);
        return {(v >> 11 & 31) * 255u / 31, (v >> 5 & 63) * 255u / 63, (v & 31) * 255u / 31};
    }
    // Pixels of the virtual rectangle x0..x1, y0..y1 that `test` takes.
    template <class Test>
    static u32 count(i32 x0, i32 y0, i32 x1, i32 y1, Test test)
    {
        u32 n = 0;
        u32 w = gScreenMetrics.width, h = gScreenMetrics.height;
        for (u32 y = y0 * h / 240; y < y1 * h / 240; ++y)
            for (u32 x = x0 * w / 512; x < x1 * w / 512; ++x)
                n += test(at(x, y));
        return n;
    }
    // One frame of play as the main loop runs it: the frame pool and the
    // ordering table rewound, a tick, the HUD, the frame drawn.
    static void play_frame()
    {
        mem_frame_reset();
        gRender.otable_clear();
        play_tick();
        hud_frame();
        gRender.render_clear();
        ASSERT_TRUE(gRender.render_frame());
    }
    // The software device opened at `w` x `h` in place of the default mode.
    static void open_software_at(u32 w, u32 h)
    {
        headless_display_set_drivers({headless_software_driver(w, h)});
        ASSERT_TRUE(disp_enumerate());
        std::string driver = reg_guid_text(nullptr), device = reg_guid_text(&kPlatSoftwareDeviceGuid);
        ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {w, h}, {w, h}));
        gRender.sprite_reset_clip();
    }
    // The sample's map select tile pack in `dir`, which "HDPath" names.
    static void use_sample_tile_pack(const TempDir& dir)
    {
        std::vector<u8> pack = tile_pack_bytes(sample_map_select_records());
        std::ofstream(dir.file("TEST9.TLE"), std::ios::binary)
            .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
        ASSERT_TRUE(reg_set_string("HDPath", (dir.path + "/").c_str()));
    }
    static bool reddish(Rgb c) { return c.r > 150 && c.g < 90 && c.b < 90; }
    static bool whitish(Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }
    static bool yellowish(Rgb c) { return c.r > 150 && c.g > 120 && c.b < 90; }
};

TEST_F(SampleScreens, HudShowsHealthAndCoinsOverTheLevel)
{
    play(10);
    ASSERT_EQ(gHudSpriteBase, sample_hud_sprite_base());
    Zvk.DB.Level = 1, Zvk.DB.Map = 1;
    hud_reset(0);
    gMapCoins[save_map_index(1, 1)] = 3 << 12;
    // The coin wobbles with the animation counter, out of the probed window
    // at some phases: twenty frames from 0.
    gHudAnimCounter = 0;
    for (int f = 0; f < 20; ++f)
        play_frame();
    // The health backdrop's red disc with the white 5 on it, top centre.
    EXPECT_GT(count(232, 0, 248, 8, reddish), 10u);
    EXPECT_GT(count(232, 0, 248, 8, whitish), 4u);
    // The coin, and its count under it; nothing of either left of them.
    EXPECT_GT(count(440, 0, 456, 8, yellowish), 10u);
    EXPECT_GT(count(440, 18, 452, 26, whitish), 4u);
    EXPECT_EQ(count(0, 0, 200, 8, reddish) + count(0, 0, 200, 8, yellowish), 0u);
}

// A display-mode change closes the display and opens it again at another
// size, with the texture pages rebuilt: the HUD, the caption's text, the
// pause dim and a screen transition's fade all still reach the frame.
TEST_F(SampleScreens, HudAndOverlaysDrawAfterADisplayModeChange)
{
    headless_display_set_drivers({headless_software_driver(640, 480)});
    ASSERT_TRUE(disp_enumerate());
    std::string driver = reg_guid_text(nullptr), device = reg_guid_text(&kPlatSoftwareDeviceGuid);
    ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {320, 200}, {320, 200}));
    gRender.sprite_reset_clip();
    play(10);
    Zvk.DB.Level = 1, Zvk.DB.Map = 1;
    hud_reset(0);
    gMapCoins[save_map_index(1, 1)] = 3 << 12;

    // "Try Mode" on 640 x 480, as the display-mode menu does it.
    menu_display_accept_current();
    DisplayFormat* format = gDisplayChoice.format;
    for (ListNode* n = format->resolutions.first; n; n = n->next) {
        auto* r = reinterpret_cast<DisplayResolution*>(n);
        if (r->width == 640 && r->height == 480)
            gDisplayChoice.resolution = r;
    }
    ASSERT_EQ(gDisplayChoice.resolution->width, 640u);
    menu_try_mode(0);
    ASSERT_EQ(gScreenMetrics.width, 640u);
    ASSERT_EQ(gScreenMetrics.height, 480u);

    gHudAnimCounter = 0;
    for (int f = 0; f < 20; ++f)
        play_frame();
    EXPECT_GT(count(232, 0, 248, 8, reddish), 40u);
    EXPECT_GT(count(232, 0, 248, 8, whitish), 16u);
    EXPECT_GT(count(440, 0, 456, 8, yellowish), 40u);
    EXPECT_GT(count(440, 18, 452, 26, whitish), 16u);
    // The caption's white text along the foot of the screen.
    EXPECT_GT(count(0, 196, 512, 224, whitish), 100u);

    // The pause dim darkens the middle of the screen.
    auto luma = [](Rgb c) { return c.r + c.g + c.b; };
    u32 bright = count(128, 60, 384, 180, luma);
    ASSERT_GT(bright, 0u);
    mem_frame_reset();
    gRender.otable_clear();
    gRender.screen_draw_dim(96);
    gRender.render_clear();
    ASSERT_TRUE(gRender.render_frame());
    EXPECT_LT(count(128, 60, 384, 180, luma), bright * 3 / 4);

    // A fade to black covers it all.
    gRender.screen_start_transition(0);
    gRender.screen_update_transition();
    mem_frame_reset();
    gRender.otable_clear();
    gRender.screen_draw_overlays();
    gRender.render_clear();
    ASSERT_TRUE(gRender.render_frame());
    EXPECT_EQ(count(128, 60, 384, 180, luma), 0u);
    gRender.screen_transition_stop();
}

TEST_F(SampleScreens, TitleDrawsTheStripAcrossTheTop)
{
    play(2);
    gGameMode = MODE_TITLE;
    hud_frame();
    gRender.render_clear();
    ASSERT_TRUE(gRender.render_frame());
    auto strip = [](Rgb c) { return c.r > 180 && c.g > 100 && c.g < 200 && c.b < 60; };
    for (i32 x : {0, 128, 256, 384})
        EXPECT_GT(count(x, 0, x + 128, 4, strip), 100u) << x;
    EXPECT_EQ(count(0, 100, 512, 104, strip), 0u);
}

TEST_F(SampleScreens, MapSelectShowsTheSeaAndTheCurrentLevelsGroup)
{
    TempDir dir;
    use_sample_tile_pack(dir);
    gHighestLevel = 3, gHighestMap = 2;
    gMapSelLevel = 2, gMapSelMap = 1;
    gGameMode = MODE_MAP_SELECT;
    mapsel_enter();
    gRender.screen_transition_stop();
    gRender.render_clear();
    mapsel_draw();
    ASSERT_TRUE(gRender.render_frame());
    // The sea's two tones fill the corners.
    auto sea = [](Rgb c) { return c.b > c.g && c.g > c.r && c.b > 100; };
    EXPECT_GT(count(0, 0, 64, 40, sea), 400u);
    EXPECT_GT(count(448, 200, 512, 240, sea), 400u);
    // Level 3's base picture (grey) centred at the screen's 366, 120.
    u8 grey = tile_base_grey(2);
    auto base = [grey](Rgb c) {
        auto near = [grey](u32 v) { return v + 12 > grey && v < grey + 12u; };
        return near(c.r) && near(c.g) && near(c.b);
    };
    EXPECT_GT(count(344, 114, 388, 126, base), 50u);
    EXPECT_EQ(count(344, 114, 388, 126, sea), 0u);
}

// The sea is laid edge to edge: on the software device, at 320 x 200 and at
// 640 x 480, no pixel of the clear colour shows through it at the second
// level's zoom (384) nor on the way there from the first level's (256).
TEST_F(SampleScreens, MapSelectSeaShowsNoLineAtRestOrThroughAMove)
{
    TempDir dir;
    use_sample_tile_pack(dir);
    for (u32 size : {320u, 640u}) {
        const u32 w = size, h = size == 320 ? 200 : 480;
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        open_software_at(w, h);
        // Level 1's last map, no prompt open and no level just completed:
        // right moves to level 2.
        gHighestLevel = 2, gHighestMap = 1;
        gMapSelLevel = 0, gMapSelMap = 4;
        gMapSelectConfirmOpen = 0;
        gReturnToMapSelect = 0;
        gGameMode = MODE_MAP_SELECT;
        mapsel_enter();
        gRender.screen_transition_stop();
        // A colour nothing on the screen has.
        gClearColour = 0xFF00FF;
        for (u32 f = 0; f < 36; ++f) {
            gMenuPressed = f == 0 ? 0x20u : 0u;
            gRender.render_clear();
            const u16 clear = pixel(0, 0);
            ASSERT_TRUE(gRender.render_frame());
            PlatLock lock{};
            ASSERT_EQ(plat_surface_lock(gRenderTarget, true, &lock), PLAT_OK);
            u32 shown = 0, first = 0;
            for (u32 y = 0; y < h; ++y)
                for (u32 x = 0; x < w; ++x) {
                    u16 v = 0;
                    std::memcpy(&v, lock.bits + y * lock.pitch + x * 2, 2);
                    if (v == clear && shown++ == 0)
                        first = y * w + x;
                }
            plat_surface_unlock(gRenderTarget);
            EXPECT_EQ(shown, 0u) << "frame " << f << " at zoom " << gMapZoom << ", first at (" << first % w << ", "
                                 << first / w << ")";
        }
        EXPECT_EQ(gMapSelLevel, 1);
        EXPECT_EQ(gMapZoom, 384);
        EXPECT_EQ(gMapSelScroll, 0);
    }
}

// Every page of the sample credits, at the default mode and at 640 x 480:
// each line shows, and no two lines of a page cross.
TEST_F(SampleScreens, NoTwoLinesOfACreditsPageCross)
{
    for (u32 size : {320u, 640u}) {
        const u32 w = size, h = size == 320 ? 200 : 480;
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        open_software_at(w, h);
        ASSERT_EQ(gScreenMetrics.width, w);
        play(2);
        auto pages = credits_page_boxes();
        ASSERT_GE(pages.size(), 3u);
        EXPECT_TRUE(pages.back().empty()) << "the end page";
        for (size_t p = 0; p < pages.size(); ++p) {
            const auto& lines = pages[p];
            EXPECT_TRUE(p + 1 == pages.size() || !lines.empty()) << "page " << p + 1;
            for (size_t i = 0; i < lines.size(); ++i) {
                const PixelBox& a = lines[i].second;
                EXPECT_LT(a.x0, a.x1) << "page " << p + 1 << ": " << lines[i].first << " shows nothing";
                for (size_t j = i + 1; j < lines.size(); ++j) {
                    const PixelBox& b = lines[j].second;
                    EXPECT_FALSE(crosses(a, b)) << "page " << p + 1 << ": " << lines[i].first << " (rows " << a.y0
                                                << "-" << a.y1 << ") crosses " << lines[j].first << " (rows " << b.y0
                                                << "-" << b.y1 << ")";
                }
            }
        }
    }
}

}  // namespace
