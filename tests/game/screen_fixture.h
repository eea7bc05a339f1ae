#pragma once
// A software screen on the headless display for the movie player and the
// slideshow: data files in a folder of the test's own (the program's
// folder), the manual clock, the keyboard, and the sound system's start and
// shut-down recorded. Debug lines are kept.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/reg_store.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "input/input_devices.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_debug.h"
#include "platform/plat_display_backend.h"
#include "platform/plat_files.h"
#include "tests/fixtures/registry_fixture.h"
#include "tests/fixtures/service_scope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

inline constexpr long long kMsNs = 1000000;

struct ScreenFixture : RegistryTest {
    ServiceScope<AudioServices> audio{gAudio};
    static inline std::vector<std::string> sSound;
    static inline std::vector<std::string> sDebug;

    void SetUp() override
    {
        RegistryTest::SetUp();
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
        ASSERT_TRUE(addr_space_init());
        headless_display_reset();
        headless_window_reset();
        headless_input_reset();
        headless_clock_manual(kMsNs);
        dir.write("prog/ostrevane", "");
        plat_set_program_dir(dir.file("prog").c_str());
        plat_set_mounts_file(dir.file("mounts").c_str());
        sSound.clear();
        sDebug.clear();
        audio->snd_shutdown = [] { sSound.push_back("shutdown"); };
        audio->snd_start = [] { sSound.push_back("start"); };
        plat_debug_set_hook([](const char* line) { sDebug.push_back(line); });
        ASSERT_TRUE(input_init([](u32) {}));
    }
    void TearDown() override
    {
        headless_set_pump_hook(nullptr, nullptr);
        disp_close();
        disp_free_drivers();
        input_release();
        plat_debug_set_hook(nullptr);
        headless_clock_system();
        plat_set_program_dir(nullptr);
        plat_set_mounts_file(nullptr);
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
        RegistryTest::TearDown();
    }

    static void open_screen(u32 width, u32 height, bool rgb565 = true)
    {
        if (!rgb565)
            setenv("OSTREVANE_PIXEL_LAYOUT", "555", 1);
        headless_display_set_drivers({headless_software_driver(width, height)});
        ASSERT_TRUE(disp_enumerate());
        std::string driver = reg_guid_text(nullptr), device = reg_guid_text(&kPlatSoftwareDeviceGuid);
        ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {width, height}, {width, height}));
        ASSERT_EQ(gScreen565, rgb565 ? 1 : 0);
    }

    // 0x00RRGGBB of a 16-bit pixel in the screen's layout.
    static u32 rgb_of(u32 v)
    {
        if (gScreen565)
            return ((v >> 11 & 0x1F) << 19) | ((v >> 5 & 0x3F) << 10) | ((v & 0x1F) << 3);
        return ((v >> 10 & 0x1F) << 19) | ((v >> 5 & 0x1F) << 11) | ((v & 0x1F) << 3);
    }
    // The last presented pixel as 0x00RRGGBB; 0xFFFFFFFF when there is none.
    static u32 shown(u32 x, u32 y)
    {
        u32 v;
        return plat_presented_pixel(gDirectDraw, x, y, &v) ? rgb_of(v) : 0xFFFFFFFFu;
    }
    // Each channel within `tolerance` of the other colour's.
    static bool near(u32 a, u32 b, int tolerance)
    {
        for (int shift : {0, 8, 16})
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
                return false;
        return true;
    }
};
