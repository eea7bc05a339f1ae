// Overlay sprites cut from one page and laid edge to edge, drawn at 640 x 480
// on the OpenGL device with filtering on and on the software device: every
// pixel of the bar's rows the same on both (RGB 565) but for rounding, a
// 5-bit step a channel (GL blends and clears at 8 bits and rounds, the
// rasterizer truncates), with no allowance at the pieces' edges.
#include "tests/platform/gl_screen.h"

#include "render/texbank.h"
#include "tests/fixtures/sample_screens.h"
#include "tests/render/texbank_fixture.h"

#include <cstdio>
#include <functional>

namespace {

constexpr u32 kW = 640, kH = 480;
constexpr u32 kRows = 18;  // the bar's rows and the background's below

class GlOverlay : public GlLevelScreen {
protected:

    void open(bool gl)
    {
        headless_display_set_drivers({gl ? headless_gl_driver(kW, kH) : headless_software_driver(kW, kH)});
        ASSERT_TRUE(disp_enumerate());
        std::string driver = reg_guid_text(nullptr);
        std::string device = reg_guid_text(gl ? &kPlatGlDeviceGuid : &kPlatSoftwareDeviceGuid);
        ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {kW, kH}, {kW, kH}));
        ASSERT_EQ(prim_software(), !gl) << plat_failure_text();
    }

    // Whether each channel of two RGB 565 pixels lies within a step of five
    // bits (two of green's six).
    static bool within_a_step(u16 a, u16 b)
    {
        for (u32 mask : {0xF800u, 0x07E0u, 0x001Fu}) {
            i32 d = static_cast<i32>((a & mask) / (mask & -mask)) - static_cast<i32>((b & mask) / (mask & -mask));
            i32 step = mask == 0x07E0u ? 2 : 1;
            if (d > step || d < -step)
                return false;
        }
        return true;
    }

    // The top rows of the frame that `bank`'s pieces `first`, `first` +
    // `step`, ... draw side by side, 128 virtual units apart at their
    // natural size, at the title's level (254) over the background.
    std::vector<u16> bar(bool gl, const Bytes& bank, u32 first, u32 step)
    {
        open(gl);
        EXPECT_TRUE(texbank_load_bytes(bank) && texbank_parse());
        gRenderFeatures.Bilinear = 1;
        render_reset_states();
        sprite_reset_clip();
        gClearColour = 0x406080;
        render_clear();
        for (u32 i = 0; i < 4; ++i) {
            float w = 0, h = 0;
            EXPECT_TRUE(sprite_natural_size(first + step * i, &w, &h));
            sprite_draw_element(first + step * i, 128.0f * static_cast<float>(i), 0.0f, w, h, 254, false, 0, 0, 0);
        }
        EXPECT_TRUE(render_frame());
        std::vector<u16> rows;
        for (u32 y = 0; y < kRows; ++y)
            for (u32 x = 0; x < kW; ++x)
                rows.push_back(pixel(x, y));
        texbank_free();
        texbank_clear();
        otable_clear();
        disp_free_drivers();
        return rows;
    }
};

// Four 128 x 16 pieces filling the top of a grey page, two a row, each a
// colour of its own, nothing keyed: every piece has another piece or, past
// the page's edge, the far side of the page next to it.
Bytes abutting_pieces(u32* first)
{
    constexpr u16 kColours[4] = {0x7C00, 0x03E0, 0x001F, 0x7FE0};  // blue, green, red, cyan (blue in the high bits)
    std::vector<u16> texels(256 * 256, 0x4210);
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 256; ++x)
            texels[y * 256 + x] = kColours[(y / 16) * 2 + x / 128];
    TextBankBuilder bank;
    bank.page_texels(1, 256, 256, texels);
    *first = bank.texture_count;
    for (u32 k = 0; k < 4; ++k)
        bank.texture(0, 0, -1, static_cast<u8>(128 * (k % 2)), static_cast<u8>(128 * (k % 2) + 127),
                     static_cast<u8>(16 * (k / 2)), static_cast<u8>(16 * (k / 2) + 15));
    return bank.build();
}

TEST_F(GlOverlay, PiecesLaidEdgeToEdgeMeetWithoutSeams)
{
    u32 abutting_first = 0;
    const Bytes abutting = abutting_pieces(&abutting_first);
    TextBankBuilder hud;
    const u32 hud_first = sample_hud_textures(hud, 0);
    const Bytes title = hud.build();
    struct Case {
        const char* name;
        const Bytes* bank;
        u32 first, step;
    } cases[] = {
        // A 16-row band with a lighter rule, on a page keyed all round it.
        {"the title's strip of the sample HUD set", &title, hud_first, 2},
        {"pieces with their neighbours round them on the page", &abutting, abutting_first, 1},
    };
    for (const Case& c : cases) {
        std::vector<u16> software = bar(false, *c.bank, c.first, c.step);
        std::vector<u16> gl = bar(true, *c.bank, c.first, c.step);
        ASSERT_EQ(gl.size(), software.size());
        u32 differ = 0;
        char first[96] = "";
        for (u32 i = 0; i < gl.size(); ++i)
            if (!within_a_step(gl[i], software[i]) && differ++ == 0)
                std::snprintf(first, sizeof first, "(%u,%u) software %04X gl %04X", i % kW, i / kW, software[i], gl[i]);
        EXPECT_EQ(differ, 0u) << c.name << ": first " << first;
        EXPECT_NE(software[0], software[kW * (kRows - 1)]) << c.name << ": the bar is drawn over the background";
    }
}

}  // namespace
