// The renderer's frames drawn through the OpenGL device match the software
// rasterizer's, and it takes every call the recording device is sent for the
// same frame (given the same description): the same queued scene on each, compared by probes wherever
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
#include <cstdarg>
#include <cstdio>
#include <functional>

namespace {

using Frame = std::vector<u32>;
using Scene = std::function<void()>;
using Texts = std::vector<std::string>;

// The GL device's calls in the recording device's words, with the calls it
// did not answer with success: a table that logs and passes each call on.
const PlatD3d* sInner;
Texts sCalls;
Texts sRefused;

u32 logged(u32 result, const char* format, ...)
{
    char line[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    sCalls.emplace_back(line);
    if (result != PLAT_OK)
        sRefused.push_back(sCalls.back());
    return result;
}

const PlatD3d kLogging = [] {
    PlatD3d t{};
    t.create_viewport = [](PlatDevice3D* d, PlatViewport** out) { return sInner->create_viewport(d, out); };
    t.add_viewport = [](PlatDevice3D* d, PlatViewport* v) { return sInner->add_viewport(d, v); };
    t.set_current_viewport = [](PlatDevice3D* d, PlatViewport* v) { return sInner->set_current_viewport(d, v); };
    t.set_viewport = [](PlatViewport* v, const PlatViewportDesc& desc) { return sInner->set_viewport(v, desc); };
    t.delete_viewport = [](PlatDevice3D* d, PlatViewport* v) { return sInner->delete_viewport(d, v); };
    t.release_viewport = [](PlatViewport* v) { sInner->release_viewport(v); };
    t.release_device = [](PlatDevice3D* d) { sInner->release_device(d); };
    t.begin_scene = [](PlatDevice3D* d) { return logged(sInner->begin_scene(d), "begin"); };
    t.end_scene = [](PlatDevice3D* d) { return logged(sInner->end_scene(d), "end"); };
    t.clear = [](PlatViewport* v, const PlatRect* r, u32 n, u32 flags, u32 colour, float z, u32 stencil) {
        return logged(sInner->clear(v, r, n, flags, colour, z, stencil), "clear %u %06x %g", flags, colour,
                      static_cast<double>(z));
    };
    t.set_render_state = [](PlatDevice3D* d, u32 s, u32 v) { return logged(sInner->set_render_state(d, s, v), "rs %u %u", s, v); };
    t.set_texture_stage_state = [](PlatDevice3D* d, u32 st, u32 s, u32 v) {
        return logged(sInner->set_texture_stage_state(d, st, s, v), "tss %u %u %u", st, s, v);
    };
    t.set_texture = [](PlatDevice3D* d, u32 st, PlatSurface* tex) {
        return logged(sInner->set_texture(d, st, tex), tex ? "tex %u" : "tex %u none", st);
    };
    t.draw_primitive = [](PlatDevice3D* d, u32 type, u32 fvf, const void* v, u32 n, u32 flags) {
        return logged(sInner->draw_primitive(d, type, fvf, v, n, flags), "draw %u %u", type, n);
    };
    t.draw_indexed_primitive = [](PlatDevice3D* d, u32 type, u32 fvf, const void* v, u32 n, const u16* i, u32 ni,
                                  u32 flags) {
        return logged(sInner->draw_indexed_primitive(d, type, fvf, v, n, i, ni, flags), "draw-indexed %u %u %u", type,
                      n, ni);
    };
    return t;
}();

class GlFrames : public GlLevelScreen {
protected:

    // The recording device with the OpenGL device's description and texture
    // formats, so that the renderer makes the same calls of both.
    void open_recording_twin()
    {
        HeadlessDriver twin = headless_gl_driver(kScreenW, kScreenH);
        twin.gl = false;
        headless_display_set_drivers({twin});
        ASSERT_TRUE(disp_enumerate());
        std::string driver = reg_guid_text(nullptr), device = reg_guid_text(&kPlatGlDeviceGuid);
        ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {kScreenW, kScreenH},
                                     {kScreenW, kScreenH}));
        ASSERT_NE(gD3dDevice, nullptr);
    }

    // The scene's frame on the device `open` opens; `bank` is loaded on it.
    // `calls` takes the device calls of the frame, from the recording
    // device's log or, on the GL device, through the logging table.
    Frame draw(const std::function<void()>& open, const Bytes* bank, const Scene& scene, Texts* calls = nullptr)
    {
        open();
        if (bank) {
            EXPECT_TRUE(texbank_load_bytes(*bank) && texbank_parse());
        }
        bool gl = gDirect3D == plat_gl_d3d();
        if (gl) {
            sInner = gDirect3D;
            gDirect3D = &kLogging;
        }
        render_reset_states();
        headless_d3d_clear_calls();
        sCalls.clear();
        render_clear();
        scene();
        EXPECT_TRUE(render_frame());
        if (calls)
            *calls = gl ? sCalls : d3d_texts();
        if (gl)
            gDirect3D = sInner;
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
        Texts recorded, sent;
        draw([this] { open_recording_twin(); }, c.bank, c.scene, &recorded);
        sRefused.clear();
        Frame gl = draw([this] { open_gl(); }, c.bank, c.scene, &sent);
        EXPECT_FALSE(recorded.empty()) << c.name;
        EXPECT_EQ(sent, recorded) << c.name << ": the renderer makes the same calls of both devices";
        EXPECT_TRUE(sRefused.empty()) << c.name << ": the GL device refused " << sRefused.front();
        u32 probes = 0;
        std::vector<std::string> differ = compare(software, gl, &probes);
        EXPECT_GT(probes, 1000u) << c.name;
        EXPECT_TRUE(differ.empty()) << c.name << ": " << differ.size() << " of " << probes << " probes differ, first "
                                    << differ.front();
    }
}

} // namespace
