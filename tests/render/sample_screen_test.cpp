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

    // The picture: the black corner, the dark band, the gradient's far corner.
    EXPECT_EQ(shot.at(10, 10)[0] | shot.at(10, 10)[1] | shot.at(10, 10)[2], 0);
    EXPECT_EQ(shot.at(160, 100)[1] >> 3, kPictureBand[1] >> 3);
    EXPECT_EQ(shot.at(319, 10)[2] >> 3, (kPictureGradientTop - 1) >> 3);  // red, stored last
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
            // The text is grey: its channels agree to a 565 step (the
            // font's near-black rim has blue one step up).
            auto step = [](u8 c) { return static_cast<i32>(c >> 3); };
            grey += differs && std::abs(step(a[0]) - step(a[2])) <= 1 && std::abs(step(a[1]) - step(a[2])) <= 1;
        }
    }
    EXPECT_GE(changed, 60u);
    EXPECT_EQ(grey, changed);
    // The L's stem, two texels in from its cell's left edge.
    const u8* stem = shot.at(136, 165);
    EXPECT_GE(stem[1], 0x80);
    EXPECT_EQ(stem[0] >> 3, stem[2] >> 3);
}

// The sample font in the software device's default mode, 320 x 200, where a
// glyph is 5 x 10 pixels and its page is blurred 1-2-1 before nearest
// sampling: every glyph, at each of the eight horizontal and six vertical
// pixel phases a unit position can give it, still shows its 3 x 5 dots, a
// bright pixel at each lit dot's centre and a dark one at each unlit dot's.
class SampleGlyphs : public RenderScreen, public testing::WithParamInterface<bool> {
protected:
    std::vector<FontGlyph> glyphs_;

    void SetUp() override
    {
        RenderScreen::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
        texbank_clear();
        open_software(GetParam());
        gRenderOptions.Indexed = 1;
        render_configure();
        Bytes font = sample_font();
        glyphs_.resize(256);
        std::memcpy(glyphs_.data(), font.data.data(), 256 * sizeof(FontGlyph));
        // The glyphs are known before the bank is built, as a level loads them.
        gFontGlyphs = glyphs_.data();
        ASSERT_TRUE(texbank_load_bytes(sample_texture_bank()));
        ASSERT_TRUE(texbank_parse());
    }
    void TearDown() override
    {
        gRenderOptions = RenderOptions{};
        gFontGlyphs = nullptr;
        texbank_free();
        texbank_clear();
        mem_level_destroy();
        RenderScreen::TearDown();
    }
    static void clear_frame()
    {
        PlatLock lock{};
        ASSERT_EQ(plat_surface_lock(gRenderTarget, true, &lock), PLAT_OK);
        for (u32 y = 0; y < kScreenH; ++y)
            std::memset(lock.bits + y * lock.pitch, 0, kScreenW * 2);
        plat_surface_unlock(gRenderTarget);
    }
    // The green channel, 0 to 1, in either layout.
    static double green(u16 v) { return GetParam() ? (v >> 5 & 63) / 63.0 : (v >> 5 & 31) / 31.0; }

    // A drawn glyph's rectangle on the screen, in pixels.
    struct Placed {
        double left, top, w, h;
    };
    // Every glyph of `chars` drawn on a cleared frame, each in a 16 x 18 unit
    // slot (32 across and 13 down fit the overlay), shifted by (px, py) units:
    // one pixel phase of the eight horizontal and six vertical that unit
    // positions give at 320 x 200.
    std::vector<Placed> draw_every_glyph(const std::string& chars, i32 px, i32 py)
    {
        constexpr i32 kSlotW = 16, kSlotH = 18, kAcross = 32;
        const double sx = kScreenW / 512.0, sy = kScreenH / 240.0;
        clear_frame();
        std::vector<Placed> placed;
        for (size_t i = 0; i < chars.size(); ++i) {
            const char s[2] = {chars[i], 0};
            const FontGlyph& g = glyphs_[static_cast<u8>(chars[i])];
            i32 x = static_cast<i32>(i) % kAcross * kSlotW + px, y = static_cast<i32>(i) / kAcross * kSlotH + 8 + py;
            text_print(s, y, 128, 128, 128, 512, 6, x);
            placed.push_back({x * sx, (y - g.centre_height / 2) * sy, g.advance * sx, g.drawn_height / 2 * sy});
        }
        render_draw_overlay_now();
        return placed;
    }
};

TEST_P(SampleGlyphs, EveryGlyphKeepsItsDotsAtTheDefaultMode)
{
    const std::string chars = sample_glyph_chars();
    for (i32 px = 0; px < 8; ++px)
        for (i32 py = 0; py < 6; ++py) {
            std::vector<Placed> placed = draw_every_glyph(chars, px, py);
            for (size_t i = 0; i < chars.size(); ++i) {
                const Placed& p = placed[i];
                u16 bits = sample_glyph_bits(chars[i]);
                std::string seen, want;
                for (i32 row = 0; row < 5; ++row) {
                    for (i32 col = 0; col < 3; ++col) {
                        u32 cx = static_cast<u32>(p.left + p.w * (col + 1) / 4);
                        u32 cy = static_cast<u32>(p.top + p.h * (row + 1) / 6);
                        seen += green(pixel(cx, cy)) >= 0.5 ? '#' : '.';
                        want += (bits >> (14 - row * 3 - col) & 1) ? '#' : '.';
                    }
                    seen += '/', want += '/';
                }
                EXPECT_EQ(seen, want) << "'" << chars[i] << "' at phase " << px << ", " << py;
            }
        }
}

// Every glyph, drawn at the same phase as every other, differs from it in at
// least two pixels, each bright in one and dark in the other. At this size a
// dot is about a pixel: glyphs one dot apart (a "W" that was an "H" with one
// more dot) are read as one another.
TEST_P(SampleGlyphs, EveryGlyphStandsApartFromEveryOtherAtTheDefaultMode)
{
    const std::string chars = sample_glyph_chars();
    // A glyph's 5 x 10 pixels, and one more each way for the phase.
    constexpr u32 kBlockW = 6, kBlockH = 11, kMinDistinctPixels = 2;
    for (i32 px = 0; px < 8; ++px)
        for (i32 py = 0; py < 6; ++py) {
            std::vector<Placed> placed = draw_every_glyph(chars, px, py);
            std::vector<std::vector<double>> blocks;
            for (const Placed& p : placed) {
                std::vector<double> block;
                for (u32 by = 0; by < kBlockH; ++by)
                    for (u32 bx = 0; bx < kBlockW; ++bx)
                        block.push_back(green(pixel(static_cast<u32>(p.left) + bx, static_cast<u32>(p.top) + by)));
                blocks.push_back(block);
            }
            for (size_t i = 0; i < chars.size(); ++i)
                for (size_t j = i + 1; j < chars.size(); ++j) {
                    u32 apart = 0;
                    for (size_t k = 0; k < blocks[i].size(); ++k)
                        apart += std::abs(blocks[i][k] - blocks[j][k]) >= 0.5;
                    EXPECT_GE(apart, kMinDistinctPixels)
                        << "'" << chars[i] << "' and '" << chars[j] << "' at phase " << px << ", " << py;
                }
        }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SampleGlyphs, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Rgb565" : "Rgb555"; });
