#include "core/debug.h"
#include "core/reg_store.h"
#include "game/game_services.h"
#include "render/atlas.h"
#include "render/render_config.h"
#include "render/tile_pack.h"
#include "tests/fixtures/picture_builder.h"
#include "tests/render/render_screen.h"

#include <string>
#include <vector>

class TilePackTest : public RenderScreen {
protected:
    u8 saved_level_ = 0, saved_map_ = 0;

    void SetUp() override
    {
        RenderScreen::SetUp();
        ASSERT_TRUE(reg_set_string("HDPath", dir.path.c_str()));
        saved_level_ = gHighestLevel;
        saved_map_ = gHighestMap;
        gMapZoom = 256;
    }
    void TearDown() override
    {
        tile_free_pack();
        gHighestLevel = saved_level_;
        gHighestMap = saved_map_;
        gMapZoom = 256;
        RenderScreen::TearDown();
    }
    void load(const std::vector<TileRecord>& records, u8 groups = 0, u8 maps = 0)
    {
        std::vector<u8> bytes = tile_pack_bytes(records);
        dir.write("TEST9.TLE", std::string(bytes.begin(), bytes.end()));
        gHighestLevel = groups;
        gHighestMap = maps;
        tile_load_pack("TEST9.TLE");
    }
    static const u8* base_pixel(u32 g, i32 x, i32 y)
    {
        const TileImage& b = gTileGroups[g][0];
        return b.pixels + (static_cast<size_t>(y) * b.h.width + x) * 3;
    }
    // Whether overlay k of group g shows on its base picture.
    static bool composited(u32 g, u32 k)
    {
        u8 c[3];
        tile_overlay_colour(g, k, c);
        const u8* p = base_pixel(g, static_cast<i32>(8 * k + 1), 5);
        return p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
    }
    static u16 rgb565(u8 r, u8 g, u8 b) { return static_cast<u16>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3); }
    static u16 probe(float vx, float vy)
    {
        return pixel(static_cast<u32>(vx * kScreenW / 512.0f), static_cast<u32>(vy * kScreenH / 240.0f));
    }
    static void draw(const TileImage* im, i32 x, i32 y, i32 scale)
    {
        ASSERT_EQ(plat_surface_lock(gRenderTarget, true, &gFrameLock), PLAT_OK);
        tile_draw_image(im, x, y, scale, 0, 128, 128, 128);
        plat_surface_unlock(gRenderTarget);
        gFrameLock = PlatLock{};
    }
    // The recording device with texture formats for the atlas pages.
    void open_recording_device()
    {
        open_hardware();
        gTextureFormats.alpha = PlatPixelFormat{32, PF_RGB | PF_ALPHAPIXELS, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
        gTextureFormats.colour_key = PlatPixelFormat{32, PF_RGB | PF_ALPHAPIXELS, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
        render_configure();
    }
    // On the recording device, a pack whose first placed image is `width`
    // x `height`; that image.
    const TileImage* load_one_image(i16 width, i16 height)
    {
        open_recording_device();
        auto records = tile_pack_records();
        records[1] = tile_record(width, height, 40, 110, 170);
        load(records, 0, 0);
        return &gTileImages[1];
    }
    struct ScreenRect {
        float x0, y0, x1, y1;
    };
    // The screen rectangle the recording device was given for one image.
    static ScreenRect drawn_rect(const TileImage* im, i32 x, i32 y, i32 scale)
    {
        headless_d3d_clear_calls();
        tile_draw_image(im, x, y, scale, 0, 128, 128, 128);
        auto texts = d3d_texts();
        EXPECT_FALSE(texts.empty()) << x << "," << y << " drew nothing";
        if (texts.empty())
            return {};
        auto v = d3d_vertices(texts.size() - 1);
        EXPECT_EQ(v.size(), 6u);
        if (v.size() != 6)
            return {};
        return {v[0].x, v[0].y, v[2].x, v[2].y};
    }
    // Virtual units on the screen, as the draw scales them.
    static float screen_x(i32 v) { return static_cast<float>(v) * gScreenMetrics.fwidth / 512.0f; }
    static float screen_y(i32 v) { return static_cast<float>(v) * gScreenMetrics.fheight / 240.0f; }
};

TEST_F(TilePackTest, OverlaysAreCompositedByProgress)
{
    struct Case {
        u8 groups, maps;
        u32 shown[8];  // overlays shown per group, the first n
    };
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 5, {5, 0, 0, 0, 0, 0, 0, 0}},
        {3, 2, {5, 5, 2, 0, 0, 0, 0, 0}},
        {8, 5, {5, 5, 5, 5, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        load(tile_pack_records(), c.groups, c.maps);
        for (u32 g = 0; g < 8; ++g) {
            for (u32 k = 0; k < 5; ++k)
                EXPECT_EQ(composited(g, k), k < c.shown[g]) << int(c.groups) << "/" << int(c.maps) << " g" << g << " k" << k;
            // The key colour leaves the base picture as it was.
            for (u32 k = 0; k < 5; ++k)
                EXPECT_EQ(base_pixel(g, static_cast<i32>(8 * k), 4)[0], tile_base_grey(g));
        }
    }
}

TEST_F(TilePackTest, WhatIsKeptAndPlaced)
{
    load(tile_pack_records(), 8, 5);
    EXPECT_NE(gTileImages[0].pixels, nullptr);
    EXPECT_FALSE(gTileImages[0].placed);
    for (u32 i = 1; i < kTileSingles; ++i)
        EXPECT_TRUE(gTileImages[i].placed) << i;
    for (u32 g = 0; g < 8; ++g) {
        EXPECT_TRUE(gTileGroups[g][0].placed);
        EXPECT_TRUE(gTileGroups[g][1].placed);
        EXPECT_FALSE(gTileGroups[g][3].placed);  // empty extra
        for (u32 k = 6; k < 11; ++k) {
            EXPECT_EQ(gTileGroups[g][k].pixels, nullptr);
            EXPECT_EQ(gTileGroups[g][k].h.width, 8);
        }
    }
    EXPECT_EQ(gAtlasPagesUsed, 1u);
}

TEST_F(TilePackTest, OverlaysTooLargeOrOutsideTheirBaseAreRefused)
{
    auto records = tile_pack_records();
    const size_t group0 = 20, group1 = 31;
    // Group 0: a 420 x 400 base, overlay 0 of 401 x 400 (481,200 bytes, more
    // than the scratch holds) inside it.
    records[group0] = tile_record(420, 400, 10, 10, 10);
    records[group0 + 6] = tile_record(401, 400, 200, 0, 0);
    // Group 1: overlays reaching past the right edge and above the top.
    records[group1 + 6] = tile_record(8, 8, 200, 0, 0, 44, 4);
    records[group1 + 7] = tile_record(8, 8, 200, 0, 0, 8, -1);
    load(records, 3, 5);
    EXPECT_EQ(base_pixel(0, 0, 0)[0], 10);
    EXPECT_EQ(base_pixel(0, 400, 399)[0], 10);
    EXPECT_EQ(base_pixel(1, 47, 5)[0], tile_base_grey(1));
    EXPECT_EQ(base_pixel(1, 9, 5)[0], tile_base_grey(1));
    // The records after them were read in step.
    EXPECT_TRUE(composited(1, 2));
    EXPECT_TRUE(composited(2, 4));
}

TEST_F(TilePackTest, ANegativeSizeEndsTheLoadKeepingWhatCameBefore)
{
    auto records = tile_pack_records();
    records[20 + 3 * 11].width = -2;  // group 3's base
    load(records, 8, 5);
    EXPECT_TRUE(gTileGroups[2][0].placed);
    EXPECT_TRUE(composited(2, 4));
    EXPECT_EQ(gTileGroups[3][0].pixels, nullptr);
    EXPECT_EQ(gTileGroups[7][0].pixels, nullptr);
}

// Loading a pack starts a new debug log, found or not: what an earlier run
// wrote is gone and the log holds its first lines alone.
TEST_F(TilePackTest, LoadingAPackStartsTheDebugLog)
{
    for (const char* pack : {"TEST9.TLE", "NOPE.TLE"}) {
        SCOPED_TRACE(pack);
        dir.write("wendmoor_dbg.txt", "an earlier run\n");
        std::vector<u8> bytes = tile_pack_bytes(tile_pack_records());
        dir.write("TEST9.TLE", std::string(bytes.begin(), bytes.end()));
        testing::internal::CaptureStdout();
        tile_load_pack(pack);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(dir.read("wendmoor_dbg.txt"),
                  "Logfile " + std::string(debug_log_path()) +
                      " started now/today (write this code!)\nVideo driver: headless\n");
    }
}

TEST_F(TilePackTest, AMissingPackLeavesTheAtlasAsItWas)
{
    load(tile_pack_records(), 1, 1);
    ASSERT_EQ(gAtlasPagesUsed, 1u);
    tile_load_pack("NOPE.TLE");
    EXPECT_EQ(gAtlasPagesUsed, 1u);
    EXPECT_TRUE(gTileImages[1].placed);
}

TEST_F(TilePackTest, ImagesDrawAtTheirPlaceOrNotAtAll)
{
    open_software(true);
    load(tile_pack_records(), 8, 5);
    plat_surface_fill(gRenderTarget, nullptr, 0xFFFF);
    const TileImage* im = &gTileImages[1];  // 8 x 8 of (30, 100, 50)
    const u16 colour = rgb565(30, 100, 50);
    draw(im, 100, 50, 0);
    EXPECT_EQ(probe(104, 54), colour);
    EXPECT_EQ(probe(98, 54), 0xFFFF);
    // Scale 256 at zoom 256: its own size, moved by (366, 120).
    draw(im, -300, -100, 256);
    EXPECT_EQ(probe(70, 24), colour);
    EXPECT_EQ(probe(80, 24), 0xFFFF);
    // Double scale: 16 x 16.
    draw(im, -200, -50, 512);
    EXPECT_EQ(probe(180, 82), colour);
    EXPECT_EQ(probe(164, 82), 0xFFFF);
    // Straddling the left edge: cut, with the rest where it was.
    draw(im, -4, 150, 0);
    EXPECT_EQ(probe(2, 154), colour);
    u16 before = probe(0, 200);
    draw(im, -20, 198, 0);  // wholly left
    EXPECT_EQ(probe(0, 200), before);
    gMapZoom = 0;  // no zoom: nothing to scale by
    draw(im, 0, 0, 256);
    EXPECT_EQ(probe(366 + 4, 124), 0xFFFF);
}

TEST_F(TilePackTest, AnImageNoPageTakesIsNotDrawn)
{
    open_software(true);
    auto records = tile_pack_records();
    for (size_t i = 1; i < 20; ++i)
        records[i] = tile_record(248, 248, 9, 99, 9);
    records[19] = tile_record(248, 248, 250, 250, 250);
    load(records, 0, 0);
    EXPECT_EQ(gAtlasPagesUsed, kAtlasPages);
    EXPECT_TRUE(gTileImages[18].placed);
    EXPECT_FALSE(gTileImages[19].placed);
    EXPECT_FALSE(gTileGroups[0][0].placed);
    plat_surface_fill(gRenderTarget, nullptr, 0);
    draw(&gTileImages[19], 10, 10, 0);
    draw(&gTileGroups[0][0], 10, 10, 0);
    EXPECT_EQ(probe(20, 20), 0);
    draw(&gTileImages[18], 10, 10, 0);
    EXPECT_EQ(probe(20, 20), rgb565(9, 99, 9));
}

TEST_F(TilePackTest, AGroupDrawsAtItsPlaceWithTheHighlightedMapOnTop)
{
    open_software(true);
    load(tile_pack_records(), 0, 0);
    // Group 0 sits at (237, 314) at zoom 256; its 48 x 16 base is centred
    // there. Put it at virtual (100, 60).
    const i16 cx = 100 - 366 - (237 - 24), cy = 60 - 120 - (314 - 8);
    const u16 grey = rgb565(tile_base_grey(0), tile_base_grey(0), tile_base_grey(0));
    struct Case {
        i16 group, image, highlighted;
        bool extra;
    };
    const Case cases[] = {{0, 1, 0, true}, {0, 1, 1, false}, {0, -1, 0, false}, {0, 11, 0, false}};
    for (const Case& c : cases) {
        plat_surface_fill(gRenderTarget, nullptr, 0);
        ASSERT_EQ(plat_surface_lock(gRenderTarget, true, &gFrameLock), PLAT_OK);
        tile_draw_group(cx, cy, c.group, c.image, c.highlighted);
        tile_draw_group(cx, cy, 8, 1, 8);  // no such group
        plat_surface_unlock(gRenderTarget);
        gFrameLock = PlatLock{};
        EXPECT_EQ(probe(104, 62), grey);
        EXPECT_EQ(probe(112, 62), c.extra ? rgb565(250, 0, 0) : grey) << c.image << " " << c.highlighted;
    }
}

TEST_F(TilePackTest, TheDeviceDrawsAPageTextureAndSetsTheClearColour)
{
    open_recording_device();
    for (u8 source_one : {1, 0}) {
        gDeviceCaps[CAP_SOURCE_ONE] = source_one;
        render_configure();
        load(tile_pack_records(), 0, 0);
        ASSERT_NE(gAtlasPages[0].surface, nullptr) << int(source_one);
        PlatPixelFormat f{};
        ASSERT_EQ(plat_surface_pixel_format(gAtlasPages[0].surface, &f), PLAT_OK);
        EXPECT_EQ(f.r_mask, gTextureClasses[source_one ? 2 : 6].format->r_mask);
        headless_d3d_clear_calls();
        gClearColour = 0;
        tile_draw_image(&gTileImages[1], 100, 50, 0, 0, 128, 128, 128);
        auto texts = d3d_texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back().rfind("draw", 0), 0u) << texts.back();
        auto v = d3d_vertices(texts.size() - 1);
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);  // 128 is full
        EXPECT_FLOAT_EQ(v[0].u, gTileImages[1].h.atlas_x / 256.0f + 1.0f / 512.0f);
        EXPECT_EQ(gClearColour, 0xD0B070u);
    }
}

// The map select lays its 64-unit sea tiles 64 units apart at scale 256.
// At every zoom it rests at, and at each of the zooms a move from 256 to
// 384 passes through, a tile's far edges are its neighbours' near edges:
// no line of the clear colour between them and no overlap. The sea starts
// at negative places, where the divisions round up.
TEST_F(TilePackTest, TilesSixtyFourApartMeetAtEveryZoom)
{
    const TileImage* sea = load_one_image(64, 64);
    std::vector<i32> zooms = {256, 288, 320, 336, 384};
    for (i32 t = 31; t > 0; --t) {
        i32 w = 256 - t * t / 4;
        zooms.push_back((384 * w + 256 * (256 - w)) / 256);
    }
    for (i32 z : zooms) {
        gMapZoom = z;
        // Both tiles on the screen: the shared edges inside it.
        for (i32 d = -180; d <= 50; ++d) {
            const i32 x = d - 200, y = d;
            ScreenRect a = drawn_rect(sea, x, y, 256), b = drawn_rect(sea, x + 64, y + 64, 256);
            ASSERT_EQ(a.x1, b.x0) << "zoom " << z << " at " << x << "," << y;
            ASSERT_EQ(a.y1, b.y0) << "zoom " << z << " at " << x << "," << y;
        }
    }
}

// At zoom 256 an image of any scale keeps the place and size it always
// had: its own place moved by (366, 120), and scale x size / 256 rounded
// toward zero.
TEST_F(TilePackTest, AtZoom256ScaledImagesKeepTheirPlaceAndSize)
{
    const TileImage* im = load_one_image(9, 11);
    const i32 places[][2] = {{-366, -120}, {-301, -77}, {-7, -5}, {-1, -1}, {0, 0}, {3, 9}, {101, 90}};
    for (i32 scale : {256, 288, 320, 336, 384, 512, 100}) {
        for (const auto& p : places) {
            ScreenRect r = drawn_rect(im, p[0], p[1], scale);
            const i32 x = p[0] + 366, y = p[1] + 120;
            EXPECT_EQ(r.x0, screen_x(x)) << scale << " at " << p[0] << "," << p[1];
            EXPECT_EQ(r.y0, screen_y(y)) << scale << " at " << p[0] << "," << p[1];
            EXPECT_EQ(r.x1, screen_x(x + scale * 9 / 256)) << scale << " at " << p[0] << "," << p[1];
            EXPECT_EQ(r.y1, screen_y(y + scale * 11 / 256)) << scale << " at " << p[0] << "," << p[1];
        }
    }
}
