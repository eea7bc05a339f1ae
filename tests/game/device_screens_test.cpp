// The front end's real screens drawn by the whole program on the OpenGL
// device and on the software device, from the sample data, compared pixel
// by pixel in both 16-bit layouts: the title, the options, the slot screen,
// the map select, the HUD over the level and the outro's statistics.
// Skipped, with the reason, where no OpenGL 3.3 context opens.
#include "tests/game/flow_fixture.h"

#include "core/reg_store.h"
#include "display/disp_open.h"
#include "platform/plat_display_backend.h"
#include "platform/gl/plat_gl.h"
#include "platform/plat_failure.h"

#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr u32 kW = 640, kH = 480;

// A screen: captured once `mode` has run `after` frames of its first entry.
struct Screen {
    const char* name;
    i32 mode;
    u32 after;
};
const Screen kScreens[] = {
    {"title", MODE_TITLE, 50},         {"options", MODE_OPTIONS, 50}, {"slot screen", MODE_SLOT_SELECT, 50},
    {"map select", MODE_MAP_SELECT, 90}, {"HUD over the level", MODE_PLAY, 120}, {"outro", MODE_OUTRO, 40},
};
constexpr u32 kScreenCount = sizeof kScreens / sizeof kScreens[0];

using Frame = std::vector<u16>;

// Title, options and back, a new game through the slot screen and the map
// select into the level, and out of it into the outro.
InputScript screens_script()
{
    InputScript s;
    for (u32 i = 0; i < 4; ++i)
        s.press(MODE_TITLE, 60 + 4 * i, i == 3 ? KEY_RETURN : i == 2 ? KEY_DOWN : KEY_UP);
    s.press(MODE_OPTIONS, 60, KEY_ESCAPE);
    s.press_anew(MODE_TITLE, 60, KEY_UP).press(MODE_TITLE, 64, KEY_UP).press(MODE_TITLE, 68, KEY_RETURN);
    s.press(MODE_SLOT_SELECT, 60, KEY_RETURN);
    s.press(MODE_MAP_SELECT, 100, KEY_RETURN);
    s.press(MODE_PLAY, 130, KEY_Z);
    return s;
}

struct DeviceScreens : FlowRun {
    static inline GameFlowServices sFlow;
    static inline Frame sShots[kScreenCount];
    static inline u32 sEntries[MODE_QUIT + 1];
    static inline u32 sLastCount;
    static inline RenderServices sRender;
    ServiceScope<RenderServices> render{gRender};

    void SetUp() override
    {
        FlowRun::SetUp();
        sFlow = gGameFlow;
        sRender = gRender;
        // The software device has no filtering; so that the frames compare
        // pixel by pixel, the OpenGL device samples the nearest texel too. The
        // keying options stay the hardware's own (keying by the alpha test).
        render->render_configure = [] {
            u32 rebuild = sRender.render_configure();
            gRenderFeatures.Bilinear = 0;
            return rebuild;
        };
        // The backdrop level's rain is drawn translucent, which each device
        // draws by its own features (HalfBlend on one, not the other); the
        // device tests' scenes compare the blends.
        // The frame shown last is the one drawn before this frame.
        flow->mode_frame = [] {
            if (gModeTrace.count != sLastCount) {
                sLastCount = gModeTrace.count;
                if (gGameMode >= 0 && gGameMode <= MODE_QUIT)
                    sEntries[gGameMode]++;
            }
            for (u32 i = 0; i < kScreenCount; ++i)
                if (sShots[i].empty() && gGameMode == kScreens[i].mode && sEntries[gGameMode] == 1 &&
                    sModeFrames.back() == kScreens[i].after)
                    sShots[i] = shown();
            if (!sShots[kScreenCount - 1].empty())
                headless_event_close();
            return sFlow.mode_frame();
        };
    }
    static Frame shown()
    {
        Frame f(kW * kH);
        for (u32 y = 0; y < kH; ++y)
            for (u32 x = 0; x < kW; ++x) {
                u32 v = 0;
                plat_presented_pixel(gDirectDraw, x, y, &v);
                f[y * kW + x] = static_cast<u16>(v);
            }
        return f;
    }

    // The six screens drawn on `device`, both kinds of device at 640 x 480
    // in 16 bits. Each run is a child process of its own, so both start from
    // the same program state, as two runs of the program would (and the
    // parent never starts a GL driver, whose threads a fork would not copy).
    // Empty where the child found no OpenGL context.
    std::vector<Frame> draw(const Guid& device, bool rgb565)
    {
        std::string file = dir.path + "/frames";
        std::remove(file.c_str());
        pid_t pid = fork();
        EXPECT_GE(pid, 0);
        if (pid == 0)
            std::_Exit(draw_in_child(device, rgb565, file));
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        std::vector<Frame> frames;
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 2)
            return frames;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::ifstream in(file, std::ios::binary);
        for (u32 i = 0; i < kScreenCount; ++i) {
            Frame f(kW * kH);
            in.read(reinterpret_cast<char*>(f.data()), static_cast<std::streamsize>(f.size() * 2));
            frames.push_back(in ? f : Frame{});
        }
        return frames;
    }

    int draw_in_child(const Guid& device, bool rgb565, const std::string& file)
    {
        if (&device == &kPlatGlDeviceGuid && !plat_gl_available())
            return 2;
        if (!rgb565)
            setenv("OSTREVANE_PIXEL_LAYOUT", "555", 1);
        headless_display_set_drivers({headless_gl_driver(1024, 768)});
        bool ok = reg_set_string("DisplayDevice", reg_guid_text(nullptr)) &&
                  reg_set_string("D3DDevice", reg_guid_text(&device));
        for (const char* prefix : {"", "Software"}) {
            std::string p = prefix;
            ok = ok && reg_set_dword((p + "ScreenBPP").c_str(), 16) && reg_set_dword((p + "ScreenW").c_str(), kW) &&
                 reg_set_dword((p + "ScreenH").c_str(), kH);
            // Translucent effects (the backdrop level's rain and sparkles)
            // are blended by each device's own features (HalfBlend on one,
            // alpha-weighted additive drawn as plain additive on the other);
            // the device tests' scenes compare blends. Both draw them opaque.
            ok = ok && reg_set_dword((p + "Alpha").c_str(), 0) && reg_set_dword((p + "AlphaDepthCue").c_str(), 0);
        }
        InputScript s = screens_script();
        run(s);
        std::ofstream out(file, std::ios::binary);
        for (const Frame& f : sShots) {
            ok = ok && f.size() == kW * kH;
            out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size() * 2));
        }
        return ok && s.done() && !HasFailure() ? 0 : 1;
    }
};

// Channels of a 16-bit pixel in the layout's own steps.
struct Steps {
    i32 r, g, b;
};
Steps steps(u16 v, bool rgb565)
{
    if (rgb565)
        return {v >> 11 & 31, v >> 5 & 63, v & 31};
    return {v >> 10 & 31, v >> 5 & 31, v & 31};
}

// Within the rounding the device tests allow: 2 steps a channel (GL blends
// at 8 bits and rounds, the rasterizer truncates).
bool near(u16 a, u16 b, bool rgb565)
{
    Steps x = steps(a, rgb565), y = steps(b, rgb565);
    return std::abs(x.r - y.r) <= 2 && std::abs(x.g - y.g) <= 2 && std::abs(x.b - y.b) <= 2;
}

// The OpenGL pixels that match neither the software pixel at their place
// nor one within two pixels of it: the two devices' edge rules and texel
// positions may differ that much (the sky's texel rows near the horizon),
// and nothing more.
std::vector<std::string> differences(const Frame& software, const Frame& gl, bool rgb565)
{
    std::vector<std::string> out;
    for (u32 y = 0; y < kH; ++y)
        for (u32 x = 0; x < kW; ++x) {
            u16 g = gl[y * kW + x];
            bool matched = false;
            for (u32 dy = y > 1 ? y - 2 : 0; dy <= std::min(y + 2, kH - 1) && !matched; ++dy)
                for (u32 dx = x > 1 ? x - 2 : 0; dx <= std::min(x + 2, kW - 1) && !matched; ++dx)
                    matched = near(software[dy * kW + dx], g, rgb565);
            if (!matched) {
                char line[80];
                std::snprintf(line, sizeof line, "(%u,%u) software %04X gl %04X", x, y, software[y * kW + x], g);
                out.emplace_back(line);
            }
        }
    return out;
}

TEST_F(DeviceScreens, OpenGlDrawsWhatTheSoftwareDeviceDraws)
{
    for (bool rgb565 : {true, false}) {
        std::vector<Frame> gl = draw(kPlatGlDeviceGuid, rgb565);
        if (gl.empty())
            GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
        std::vector<Frame> software = draw(kPlatSoftwareDeviceGuid, rgb565);
        ASSERT_EQ(gl.size(), kScreenCount);
        ASSERT_EQ(software.size(), kScreenCount);
        for (u32 i = 0; i < kScreenCount; ++i) {
            const char* layout = rgb565 ? "565" : "555";
            ASSERT_FALSE(software[i].empty()) << layout << " " << kScreens[i].name;
            ASSERT_FALSE(gl[i].empty()) << layout << " " << kScreens[i].name;
            std::vector<std::string> differ = differences(software[i], gl[i], rgb565);
            EXPECT_TRUE(differ.empty()) << layout << " " << kScreens[i].name << ": " << differ.size()
                                        << " pixels differ, first " << differ.front();
        }
    }
}

}  // namespace
