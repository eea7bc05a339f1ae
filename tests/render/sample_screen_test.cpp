// The sample data's loading screen: its picture with a line of the sample
// font over it, drawn headless, captured as the screenshot key writes it,
// and checked by probes.
#include "core/reg_store.h"
#include "display/screen_capture.h"
#include "render/picture.h"
#include "render/sprite.h"
#include "render/text.h"
#include "tests/fixtures/picture_builder.h"
#include "tests/fixtures/sample_level.h"
#include "tests/render/render_screen.h"
#include "tests/render/texbank_fixture.h"
#include "world/world_services.h"

#include <fstream>
#include <iterator>

namespace {

struct Shot {
    u32 width = 0, height = 0;
    std::vector<u8> bgr;
    const u8* at(u32 x, u32 y) const { return &bgr[(static_cast<size_t>(y) * width + x) * 3]; }
};

Shot read_tga(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<u8> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Shot s;
    if (b.size() < 18 || b[16] != 24 || !(b[17] & 0x20))
        return s;
    s.width = b[12] | b[13] << 8;
    s.height = b[14] | b[15] << 8;
    if (b.size() != 18 + size_t{s.width} * s.height * 3)
        return Shot{};
    s.bgr.assign(b.begin() + 18, b.end());
    return s;
}

class SampleScreen : public RenderScreen {
protected:
    std::vector<FontGlyph> glyphs_;

    void SetUp() override
    {
        RenderScreen::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
        texbank_clear();
        ASSERT_TRUE(reg_set_string("HDPath", dir.path.c_str()));
        open_software(true);
        // As every mode's entry does: the device configured (here the
        // software device, which takes 16-bit pages).
        gRenderOptions.Indexed = 1;
        render_configure();
    }
    void TearDown() override
    {
        pic_free();
        gRenderOptions = RenderOptions{};
        gFontGlyphs = nullptr;
        texbank_free();
        texbank_clear();
        mem_level_destroy();
        RenderScreen::TearDown();
    }
    Shot capture(const char* name)
    {
        EXPECT_EQ(render_present(), PLAT_OK);
        std::string path = dir.file(name);
        EXPECT_TRUE(screen_capture_tga(path.c_str(), gDirectDraw, gRenderTarget));
        return read_tga(path);
    }
};

}  // namespace

TEST_F(SampleScreen, LoadingPictureWithALineOfTextMatchesByProbes)
{
    ASSERT_TRUE(texbank_load_bytes(sample_texture_bank()));
    ASSERT_TRUE(texbank_parse());
    Bytes font = sample_font();
    glyphs_.resize(256);
    std::memcpy(glyphs_.data(), font.data.data(), 256 * sizeof(FontGlyph));
    gFontGlyphs = glyphs_.data();
    std::vector<u8> picture = packed_of(picture_pixels());
    dir.write("T100.COR", std::string(picture.begin(), picture.end()));

    ASSERT_TRUE(pic_load("T100.COR"));
    ASSERT_EQ(pic_show(), 1);
    Shot plain = capture("plain.tga");
    ASSERT_EQ(plain.width, kScreenW);
    ASSERT_EQ(plain.height, kScreenH);

    // The loading screen's order: the picture, the text, the queue drawn.
    render_draw_overlay_now();
    pic_show();
    text_print_centred_grey("LOADING...", 200);
    render_draw_overlay_now();
    Shot shot = capture("text.tga");
    ASSERT_EQ(shot.bgr.size(), plain.bgr.size());

    // The picture: the dark corner, the light band, the gradient's far corner.
    EXPECT_EQ(shot.at(10, 10)[0] | shot.at(10, 10)[1] | shot.at(10, 10)[2], 0);
    EXPECT_GE(shot.at(160, 100)[1], 0xE0);
    EXPECT_GE(shot.at(319, 10)[2], 0xF0);  // red, stored last
    // "LOADING..." is 80 units wide, centred: 216..296 across, 194..206 down.
    const u32 x0 = 216 * kScreenW / 512, x1 = (296 * kScreenW + 511) / 512;
    const u32 y0 = 194 * kScreenH / 240, y1 = (206 * kScreenH + 239) / 240;
    u32 changed = 0, grey = 0;
    for (u32 y = 0; y < kScreenH; ++y) {
        for (u32 x = 0; x < kScreenW; ++x) {
            const u8 *a = shot.at(x, y), *b = plain.at(x, y);
            bool differs = a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
            bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            if (!inside) {
                ASSERT_FALSE(differs) << x << ", " << y;
                continue;
            }
            changed += differs;
            // The text is grey: its channels agree to the 565 steps.
            grey += differs && a[0] >> 3 == a[2] >> 3 && a[1] >> 3 == a[2] >> 3;
        }
    }
    EXPECT_GE(changed, 60u);
    EXPECT_EQ(grey, changed);
    // The L's stem, two texels in from its cell's left edge.
    const u8* stem = shot.at(136, 165);
    EXPECT_GE(stem[1], 0x80);
    EXPECT_EQ(stem[0] >> 3, stem[2] >> 3);
}
