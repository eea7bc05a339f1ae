#pragma once
// The application shell's test fixture on the headless back end: a settings
// store and a lock of the test's own, a manual clock, and the window and
// input devices as start-up leaves them (`start`). Debug lines are kept.
#include "app/app.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "game/game_services.h"
#include "game/mode.h"
#include "input/input_devices.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_debug.h"
#include "platform/plat_instance.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// One millisecond on the manual clock's nanosecond scale.
inline constexpr long long kMs = 1000000;

inline std::vector<std::string> gDebugLines;

class AppFixture : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // Test programs run side by side: each holds a lock of its own.
        setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
        // The save slots made at start-up go to the test's folder.
        setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
        ASSERT_TRUE(addr_space_init());
        headless_window_reset();
        headless_input_reset();
        headless_display_reset();
        headless_clock_manual(kMs);
        app_reset_frame_clock();
        gShutdownDone = 0;
        gMessageFilterOn = 0;
        gAppActive = 0;
        mode_reset();
        gGameMode = MODE_NONE;
        gDebugLines.clear();
        plat_debug_set_hook([](const char* line) { gDebugLines.push_back(line); });
    }
    void TearDown() override
    {
        // A window left by a test goes the way the program's does.
        plat_window_destroy(plat_main_window());
        input_release();
        mem_frame_destroy();
        plat_debug_set_hook(nullptr);
        headless_window_reset();
        headless_clock_system();
        plat_instance_unlock();
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_DATA_HOME");
        RegistryTest::TearDown();
    }

    // The window and the input devices as start-up leaves them.
    void start()
    {
        ASSERT_TRUE(app_create_window());
        ASSERT_TRUE(input_init([](u32 w) { plat_msg_post(gApp.window, MSG_USER, w, 0); }));
        gMessageFilterOn = 1;
        gAppActive = 1;
    }
};
