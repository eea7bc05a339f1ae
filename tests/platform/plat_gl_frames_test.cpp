// The renderer's frames drawn through the OpenGL device match the software
// rasterizer's: the same queued scene on both, compared by probes wherever
// the software frame is flat around the probe (edges and their rules
// differ between the two and are left out). Both frames are RGB 565, and
// channels are compared in those units: GL blends at 8 bits and rounds, the
// rasterizer truncates, so one step either side of a 565 boundary is a
// difference of 1 there but up to 8 in widened 8-bit terms.
#include "tests/platform/gl_screen.h"

#include "render/texbank.h"
#include "tests/fixtures/wad_builder.h"
#include "tests/render/texbank_fixture.h"

#include <bit>
#include <functional>

namespace {

using Frame = std::vector<u32>;
using Scene = std::function<void()>;

class GlFrames : public GlScreen {
protected:
    void SetUp() override
    {
        GlScreen::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(mem_level_create(), nullptr);
        texbank_clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            texbank_free();
            texbank_clear();
            mem_level_destroy();
        }
        GlScreen::TearDown();
    }

    // The scene's frame on the device `open` opens; `bank` is loaded on it.
    Frame draw(const std::function<void()>& open, const Bytes* bank, const Scene& scene)
    {
        open();
        if (bank)
            EXPECT_TRUE(texbank_load_bytes(*bank) && texbank_parse());
        render_reset_states();
        render_clear();
        scene();
        EXPECT_TRUE(render_frame());
        Frame frame(kScreenW * kScreenH);
        for (u32 y = 0; y < kScreenH; ++y)
            for (u32 x = 0; x < kScreenW; ++x)
                frame[y * kScreenW + x] = pixel(x, y);
        texbank_free();
        texbank_clear();
        otable_clear();
        disp_free_drivers();
        return frame;
    }

    // A rectangle showing the whole of page 0.
    static void textured_rect(float x0, float y0, float x1, float y1, PrimFlags flags)
    {
        OrderingTableNode* n = queue_rect(x0, y0, x1, y1, 0.5f, 0xFFFFFFFFu, flags);
        if (!n)
            return;
        auto* v = addr_ptr<TlVertex>(n->vertices);
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            v[i].u = us[i];
            v[i].v = vs[i];
        }
        n->page = 0;
    }

    // Whether each 565 channel of two pixels lies within 2 steps.
    static bool near565(u32 a, u32 b)
    {
        const u32 masks[3] = {0xF800, 0x07E0, 0x001F};
        for (u32 m : masks) {
            u32 shift = static_cast<u32>(std::countr_zero(m));
            i32 d = static_cast<i32>((a & m) >> shift) - static_cast<i32>((b & m) >> shift);
            if (d > 2 || d < -2)
                return false;
        }
        return true;
    }

    // Probes every fourth pixel where the software frame is one colour two
    // pixels around; returns the probes that differ by more than 2 a channel.
    static std::vector<std::string> compare(const Frame& software, const Frame& gl, u32* probes)
    {
        std::vector<std::string> out;
        *probes = 0;
        for (u32 y = 2; y + 2 < kScreenH; y += 4)
            for (u32 x = 2; x + 2 < kScreenW; x += 4) {
                u32 s = software[y * kScreenW + x];
                bool flat = true;
                for (u32 dy = y - 2; dy <= y + 2 && flat; ++dy)
                    for (u32 dx = x - 2; dx <= x + 2 && flat; ++dx)
                        flat = software[dy * kScreenW + dx] == s;
                if (!flat)
                    continue;
                ++*probes;
                if (!near565(s, gl[y * kScreenW + x])) {
                    char line[96];
                    std::snprintf(line, sizeof line, "(%u,%u) software %04X gl %04X", x, y, s, gl[y * kScreenW + x]);
                    out.emplace_back(line);
                }
            }
        return out;
    }
};

// A 256 x 256 page of four quadrants (bank texels, 555): red, green, blue
// and the key (texel 0) or white.
Bytes quadrant_bank(bool keyed)
{
    std::vector<u16> texels(256 * 256);
    const u16 quadrant[4] = {0x7C00, 0x03E0, 0x001F, static_cast<u16>(keyed ? 0 : 0x7FFF)};
    for (u32 y = 0; y < 256; ++y)
        for (u32 x = 0; x < 256; ++x)
            texels[y * 256 + x] = quadrant[(y / 128) * 2 + x / 128];
    TextBankBuilder t;
    t.page_texels(1, 256, 256, texels).texture(0, 0, -1, 0, 255, 0, 255);
    return t.build();
}

TEST_F(GlFrames, SceneFramesMatchTheSoftwareRasterizer)
{
    const PrimFlags flat = PRIM_NO_ZTEST | PRIM_NO_ZWRITE;
    const PrimFlags alpha_vertex = 1u << PRIM_ALPHA_SHIFT;
    const Bytes plain = quadrant_bank(false), keyed = quadrant_bank(true);
    struct Case {
        const char* name;
        const Bytes* bank;
        Scene scene;
    } cases[] = {
        {"one red quad", nullptr, [] { queue_rect(0, 0, kScreenW, kScreenH, 0.5f, 0xFFFF0000u, 0); }},
        {"the nearer quad wins, the biased one is pulled",
         nullptr,
         [] {
             queue_rect(0, 0, 100, 100, 0.25f, 0xFF00FF00u, 0);
             queue_rect(0, 0, 100, 100, 0.75f, 0xFFFF0000u, 0);
             queue_rect(150, 20, 300, 180, 0.5f, 0xFFFFFF00u, 0);
             queue_rect(200, 50, 260, 150, 0.5f, 0xFF0000FFu, PRIM_ZBIAS);
         }},
        {"layers and buckets in flush order",
         nullptr,
         [=] {
             queue_rect(0, 0, 40, 40, 0.5f, 0xFF0000FFu, flat, 0, 0);
             queue_rect(0, 0, 40, 40, 0.5f, 0xFFFF0000u, flat, 0, 0);
             queue_rect(0, 0, 80, 80, 0.5f, 0xFF00FF00u, flat, 0, 2047);
             queue_rect(0, 0, 120, 120, 0.5f, 0xFFFFFFFFu, flat, 2, 0);
         }},
        // Selector 3 (alpha-weighted additive) is plain additive in the
        // rasterizer, so the two paths draw it differently by design.
        {"blends over grey",
         nullptr,
         [=] {
             queue_rect(0, 0, kScreenW, kScreenH, 0.9f, 0xFF808080u, 0, 0, 2047);
             for (u32 blend = 1; blend < 3; ++blend)
                 queue_rect(20.0f + 90.0f * (blend - 1), 40, 90.0f + 90.0f * (blend - 1), 160, 0.5f,
                                   0x80C04000u, flat | alpha_vertex | (blend << PRIM_BLEND_SHIFT));
         }},
        {"a textured quad shows its page", &plain,
         [] { textured_rect(0, 0, kScreenW, kScreenH, PRIM_MONO); }},
        {"a keyed quadrant shows what lies behind", &keyed,
         [] {
             queue_rect(0, 0, kScreenW, kScreenH, 0.9f, 0xFF808080u, 0, 0, 2047);
             textured_rect(0, 0, kScreenW, kScreenH, PRIM_MONO | PRIM_COLOURKEY);
         }},
    };
    for (const Case& c : cases) {
        Frame software = draw([this] { open_software(true); }, c.bank, c.scene);
        Frame gl = draw([this] { open_gl(); }, c.bank, c.scene);
        u32 probes = 0;
        std::vector<std::string> differ = compare(software, gl, &probes);
        EXPECT_GT(probes, 1000u) << c.name;
        EXPECT_TRUE(differ.empty()) << c.name << ": " << differ.size() << " of " << probes << " probes differ, first "
                                    << differ.front();
    }
}

} // namespace
