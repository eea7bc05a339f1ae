#pragma once
// The front end's screens as the whole program shows them: a run of the
// program on the sample data, keyed by an input script, captures the frames
// shown at the points a table names, on one display device in one 16-bit
// mode (640 x 480 unless a run names another). Each run is a child process of its own, so every run starts from
// the same program state, as two runs of the program would (and the parent
// never starts a GL driver, whose threads a fork would not copy). A run may
// leave out the font text, so that a frame with it and one without tell
// which pixels the text drew.
#include "tests/game/flow_fixture.h"

#include "core/reg_store.h"
#include "display/disp_open.h"
#include "platform/gl/plat_gl.h"
#include "platform/plat_display_backend.h"
#include "platform/plat_failure.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

constexpr u32 kShotW = 640, kShotH = 480;

// A display mode's size.
struct ShotSize {
    u32 w, h;
};
constexpr ShotSize kShotSize = {kShotW, kShotH};

// A frame as presented: 16-bit pixels in the display's layout, row by row.
using Frame = std::vector<u16>;

// The frame presented last, of a mode of `size`.
inline Frame presented_frame(ShotSize size)
{
    Frame f(static_cast<size_t>(size.w) * size.h);
    for (u32 y = 0; y < size.h; ++y)
        for (u32 x = 0; x < size.w; ++x) {
            u32 v = 0;
            plat_presented_pixel(gDirectDraw, x, y, &v);
            f[static_cast<size_t>(y) * size.w + x] = static_cast<u16>(v);
        }
    return f;
}

// Channels of a 16-bit pixel in the layout's own steps.
struct PixelSteps {
    i32 r, g, b;
};
inline PixelSteps pixel_steps(u16 v, bool rgb565)
{
    if (rgb565)
        return {v >> 11 & 31, v >> 5 & 63, v & 31};
    return {v >> 10 & 31, v >> 5 & 31, v & 31};
}

// Each channel within `tolerance` steps of the other pixel's.
inline bool pixels_near(u16 a, u16 b, bool rgb565, i32 tolerance)
{
    PixelSteps x = pixel_steps(a, rgb565), y = pixel_steps(b, rgb565);
    return std::abs(x.r - y.r) <= tolerance && std::abs(x.g - y.g) <= tolerance && std::abs(x.b - y.b) <= tolerance;
}

// A screen: captured once `mode`, in its `entry`th entry, has run `after`
// frames.
struct Screen {
    const char* name;
    i32 mode;
    u32 after;
    u32 entry = 1;
};

struct ScreenRuns : FlowRun {
    static inline GameFlowServices sFlow;
    static inline RenderServices sRender;
    static inline std::vector<Screen> sScreens;
    static inline std::vector<Frame> sShots;
    static inline u32 sEntries[MODE_QUIT + 1];
    static inline u32 sLastCount;
    static inline ShotSize sSize = kShotSize;
    ServiceScope<RenderServices> render{gRender};

    void SetUp() override
    {
        FlowRun::SetUp();
        sFlow = gGameFlow;
        sRender = gRender;
        sLastCount = 0;
        std::fill(std::begin(sEntries), std::end(sEntries), 0u);
        // The software device has no filtering; so that the frames compare
        // pixel by pixel, the OpenGL device samples the nearest texel too. The
        // keying options stay the hardware's own (keying by the alpha test).
        render->render_configure = [] {
            u32 rebuild = sRender.render_configure();
            gRenderFeatures.Bilinear = 0;
            return rebuild;
        };
        // The frame shown last is the one drawn before this frame.
        flow->mode_frame = [] {
            if (gModeTrace.count != sLastCount) {
                sLastCount = gModeTrace.count;
                if (gGameMode >= 0 && gGameMode <= MODE_QUIT)
                    sEntries[gGameMode]++;
            }
            bool all = true;
            for (size_t i = 0; i < sScreens.size(); ++i) {
                const Screen& s = sScreens[i];
                if (sShots[i].empty() && gGameMode == s.mode && sEntries[gGameMode] == s.entry &&
                    sModeFrames.back() == s.after)
                    sShots[i] = shown();
                all = all && !sShots[i].empty();
            }
            if (all)
                headless_event_close();
            return sFlow.mode_frame();
        };
    }

    static Frame shown() { return presented_frame(sSize); }

    // `screens` drawn on `device` by a run keyed by `script`, in RGB 565 or
    // 555, with or without the font text, in a mode of `size`: one frame a
    // screen, or none where the child found no OpenGL context.
    std::vector<Frame> draw(const Guid& device, const std::vector<Screen>& screens, InputScript (*script)(),
                            bool rgb565 = true, bool text = true, ShotSize size = kShotSize)
    {
        std::string file = dir.path + "/frames";
        std::remove(file.c_str());
        // The saves and settings a run before made would lead this one
        // elsewhere (the slot screen's cursor starts on a saved game).
        std::filesystem::remove_all(dir.path + "/ostrevane");
        std::remove(store.c_str());
        pid_t pid = fork();
        EXPECT_GE(pid, 0);
        if (pid == 0) {
            sSize = size;
            std::_Exit(draw_in_child(device, screens, script, rgb565, text, file));
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        std::vector<Frame> frames;
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 2)
            return frames;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::ifstream in(file, std::ios::binary);
        for (size_t i = 0; i < screens.size(); ++i) {
            Frame f(static_cast<size_t>(size.w) * size.h);
            in.read(reinterpret_cast<char*>(f.data()), static_cast<std::streamsize>(f.size() * 2));
            frames.push_back(in ? f : Frame{});
        }
        return frames;
    }

    int draw_in_child(const Guid& device, const std::vector<Screen>& screens, InputScript (*script)(), bool rgb565,
                      bool text, const std::string& file)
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
            ok = ok && reg_set_dword((p + "ScreenBPP").c_str(), 16) && reg_set_dword((p + "ScreenW").c_str(), sSize.w) &&
                 reg_set_dword((p + "ScreenH").c_str(), sSize.h);
            // Translucent effects (the backdrop level's rain and sparkles)
            // are blended by each device's own features (HalfBlend on one,
            // alpha-weighted additive drawn as plain additive on the other);
            // the device tests' scenes compare blends. Both draw them opaque.
            ok = ok && reg_set_dword((p + "Alpha").c_str(), 0) && reg_set_dword((p + "AlphaDepthCue").c_str(), 0);
        }
        if (!text)
            leave_out_text();
        sScreens = screens;
        sShots.assign(screens.size(), Frame{});
        InputScript s = script();
        run(s);
        std::ofstream out(file, std::ios::binary);
        for (const Frame& f : sShots) {
            ok = ok && f.size() == static_cast<size_t>(sSize.w) * sSize.h;
            out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size() * 2));
        }
        return ok && s.done() && !HasFailure() ? 0 : 1;
    }

    // Every font text entry of the renderer draws nothing, but for the
    // dimmed rows of a menu (no item selected, -1): an item that cannot be
    // chosen is drawn the same in both runs. The text's layout (its width)
    // stays.
    void leave_out_text()
    {
        render->text_print = [](const char*, i32, i32, i32, i32, i32, i32, i32) {};
        render->text_print_centred = [](const char*, i32, i32) {};
        render->text_print_centred_grey = [](const char*, i32) {};
        render->text_print_markup = [](const char*, i32, i32, i32, u32) {};
        render->text_print_markup_grey = [](const char*, i32, i32) {};
        render->text_print_menu_item = [](const char* s, i32 y, i32 index, i32 selected, u32 flags, i32 x) {
            if (selected == -1)
                sRender.text_print_menu_item(s, y, index, selected, flags, x);
        };
        render->text_print_menu_item_centred = [](const char* s, i32 y, i32 index, i32 selected) {
            if (selected == -1)
                sRender.text_print_menu_item_centred(s, y, index, selected);
        };
        render->text_print_menu_item_right = [](const char*, i32, i32, i32, i32) {};
    }
};
