// The sample level drawn headless on the software device in both pixel
// layouts: the floor, the wall, the player and the platform where their
// world positions project, the same frame twice alike, the frame written as
// a screenshot, and the demo's caption.
#include "core/settings.h"
#include "display/screen_capture.h"
#include "game/game_services.h"
#include "game/mode.h"
#include "render/world_frame.h"
#include "tests/fixtures/sample_variants.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/render/sample_screen.h"
#include "world/vm.h"

#include <array>
#include <cstdio>

namespace {

struct Rgb {
    u32 r, g, b;
};

class SampleFrame : public SampleLevelScreen, public testing::WithParamInterface<bool> {
protected:
    static std::vector<u16> draw_frame()
    {
        gRender.render_clear();
        EXPECT_TRUE(gRender.render_frame());
        std::vector<u16> out(kScreenW * kScreenH);
        for (u32 y = 0; y < kScreenH; ++y)
            for (u32 x = 0; x < kScreenW; ++x)
                out[y * kScreenW + x] = pixel(x, y);
        return out;
    }

    // The pixel a world point (z as the world has it) projects to.
    static bool project(float x, float y, float z, u32* px, u32* py)
    {
        const auto& m = gViewProj.m;
        float p[3] = {x, y, -z}, c[4];
        for (int j = 0; j < 4; ++j)
            c[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
        if (c[3] <= 0.0f)
            return false;
        float sx = (c[0] / c[3] + 1.0f) * kScreenW / 2, sy = (1.0f - c[1] / c[3]) * kScreenH / 2;
        if (sx < 0 || sy < 0 || sx >= kScreenW || sy >= kScreenH)
            return false;
        *px = static_cast<u32>(sx);
        *py = static_cast<u32>(sy);
        return true;
    }

    static Rgb decode(u16 v)
    {
        if (gScreen565)
            return {(v >> 11 & 31) * 255u / 31, (v >> 5 & 63) * 255u / 63, (v & 31) * 255u / 31};
        return {(v >> 10 & 31) * 255u / 31, (v >> 5 & 31) * 255u / 31, (v & 31) * 255u / 31};
    }

    // The frame's colour at a world point is the hue of `expected`: the
    // same order of channels, none of them black where it is not.
    static void expect_hue(const std::vector<u16>& frame, const char* what, float x, float y, float z, u32 expected)
    {
        u32 px, py;
        ASSERT_TRUE(project(x, y, z, &px, &py)) << what << " is off screen";
        Rgb c = decode(frame[py * kScreenW + px]);
        Rgb e{expected >> 16 & 0xFF, expected >> 8 & 0xFF, expected & 0xFF};
        auto order = [](u32 a, u32 b) { return a > b + 8 ? 1 : b > a + 8 ? -1 : 0; };
        SCOPED_TRACE(testing::Message() << what << " at " << px << "," << py << ": " << c.r << " " << c.g << " "
                                        << c.b);
        EXPECT_GT(c.r + c.g + c.b, 0u);
        EXPECT_EQ(order(c.r, c.g), order(e.r, e.g));
        EXPECT_EQ(order(c.g, c.b), order(e.g, e.b));
        EXPECT_EQ(order(c.r, c.b), order(e.r, e.b));
    }
};

TEST_P(SampleFrame, FloorWallPlayerAndPlatformShow)
{
    bool rgb565 = GetParam();
    open_software(rgb565);
    play(10);
    Strat* player = play_placed(SAMPLE_PLAYER);
    Strat* platform = play_placed(SAMPLE_PLATFORM);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(platform, nullptr);
    std::vector<u16> frame = draw_frame();

    const float* p = &kSampleStart[0];
    float px = player->pose.pos[0] / 4096.0f, py = player->pose.pos[1] / 4096.0f;
    float pz = player->pose.pos[2] / 4096.0f;
    float fx = platform->pose.pos[0] / 4096.0f, fz = platform->pose.pos[2] / 4096.0f;
    float top = platform->pose.pos[1] / 4096.0f + 0.5f;
    expect_hue(frame, "player", px, py + 0.25f, pz, kSampleColours[SAMPLE_TEXTURE_PLAYER]);
    expect_hue(frame, "platform", fx - 0.75f, top, fz - 0.5f, kSampleColours[SAMPLE_TEXTURE_PLATFORM]);
    expect_hue(frame, "floor", p[0] - 1.5f, 0.0f, p[2] - 2.5f, kSampleColours[SAMPLE_TEXTURE_FLOOR]);
    expect_hue(frame, "wall", kSampleWallX - 0.01f, 1.0f, p[2] + 1.0f, kSampleColours[SAMPLE_TEXTURE_WALL]);

    // The same level played the same ticks draws the same frame. (Drawing
    // twice without a tick is no test: the caption's box moves on a step
    // with each frame drawn.)
    play(10);
    EXPECT_EQ(draw_frame(), frame);

    TempDir dir;
    std::string file = dir.file(rgb565 ? "sample565.tga" : "sample555.tga");
    ASSERT_TRUE(screen_capture_tga(file.c_str(), gDirectDraw, gRenderTarget));
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), static_cast<long>(18 + 3 * kScreenW * kScreenH));
    std::fclose(f);
}

// The far edges of the 32-bit world draw, and the rest of the level with
// them: a piece at z = INT_MIN, which has no negation, and a camera 2^31
// from its aim on both axes, whose squares overflow a signed 64-bit sum
// and whose distance does not fit 32 bits. The sanitized build stops on
// any of these.
TEST_P(SampleFrame, PiecesAndCameraAtTheWorldsEdgesDraw)
{
    open_software(GetParam());
    constexpr u32 kMin = 0x80000000u, kMax = 0x7FFFFFFFu;
    const std::array<u32, 3> corners[] = {{0, 0, kMin}, {kMin, kMin, kMin}, {kMax, kMax, kMax}, {kMax, kMin, kMin}};
    for (const auto& c : corners) {
        SCOPED_TRACE(testing::Message() << std::hex << c[0] << " " << c[1] << " " << c[2]);
        Bytes level = sample_level_piece_at(c[0], c[1], c[2]);
        play(10, &level);
        Strat* player = play_placed(SAMPLE_PLAYER);
        ASSERT_NE(player, nullptr);
        const i32* p = player->pose.pos;
        expect_hue(draw_frame(), "player", p[0] / 4096.0f, p[1] / 4096.0f + 0.25f, p[2] / 4096.0f,
                   kSampleColours[SAMPLE_TEXTURE_PLAYER]);
    }

    gCameraPose.pos[0] = gCameraPose.pos[2] = INT32_MIN;
    gCameraAimPoint[0] = gCameraAimPoint[1] = gCameraAimPoint[2] = 0;
    draw_frame();
    EXPECT_EQ(gCameraWorldPos[2], 524288.0f);
    EXPECT_EQ(gCameraPose.angle[0], 0);
    EXPECT_EQ(gCameraPose.angle[1], -1535) << "both differences wrap to -2^31";
}

// The demo's blinking caption is the demo text in the language set; a
// language the texts do not hold, below 0 or past them, shows the first.
TEST_P(SampleFrame, TheDemoCaptionShowsInTheFirstLanguageForOneTheTextsLack)
{
    open_software(GetParam());
    SampleEdits edits;
    edits.caption = false;  // the spoken caption's box would cover the demo's
    const Bytes level = sample_level_wad(edits);
    auto demo_frame = [&](i32 language, u32 frame_count) {
        gLanguageSetting = language;
        play(10, &level);
        gGameMode = MODE_DEMO;
        gWorldFrameCount = frame_count;  // the next frame's count shows the caption at 16
        return draw_frame();
    };
    const std::vector<u16> shown = demo_frame(0, 15);
    EXPECT_NE(demo_frame(0, 31), shown) << "the caption draws";
    for (i32 language : {-1, -103, 300}) {
        SCOPED_TRACE(language);
        EXPECT_EQ(demo_frame(language, 15), shown);
    }
    gLanguageSetting = 0;
    gLanguage = 0;
}

INSTANTIATE_TEST_SUITE_P(Layouts, SampleFrame, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Rgb565" : "Rgb555"; });

}  // namespace
