#pragma once
// The mode controller on the headless back end: the pools mode_init makes,
// the application's shut-down and the renderer's transition recorded, the
// level-load message box captured, debug lines kept.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "game/mode.h"
#include "platform/plat_debug.h"
#include "platform/plat_window.h"
#include "render/render_services.h"
#include "tests/fixtures/registry_fixture.h"
#include "core/reg_store.h"
#include "tests/fixtures/service_scope.h"
#include "tests/fixtures/wad_builder.h"
#include "tests/game/kept_front_end.h"
#include "world/world_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct ModeFixture : RegistryTest {
    KeptFrontEnd kept;
    ServiceScope<ShellServices> shell{gShell};
    ServiceScope<RenderServices> render{gRender};
    ServiceScope<AudioServices> audio{gAudio};

    static inline i32 sShutdowns;
    static inline i32 sConfigures;
    static inline bool sRunning;
    static inline bool sDone;
    static inline std::vector<i32> sTransitions;
    // Music calls: the track started, 0 for a stop.
    static inline std::vector<i32> sMusic;
    static inline i32 sEffectStops;
    static inline std::vector<std::string> sBoxes;
    // The last box's icon and owner.
    static inline PlatBoxIcon sBoxIcon;
    static inline PlatWindow* sBoxOwner;
    static inline std::vector<std::string> sDebug;

    void SetUp() override
    {
        RegistryTest::SetUp();
        ASSERT_TRUE(addr_space_init());
        sShutdowns = sConfigures = sEffectStops = 0;
        sRunning = sDone = false;
        sTransitions.clear();
        sMusic.clear();
        sBoxes.clear();
        sDebug.clear();
        shell->app_shutdown = [] { sShutdowns++; };
        render->render_configure = [] { sConfigures++; return 0u; };
        render->screen_transition_running = [] { return sRunning; };
        render->screen_get_transition_done = [] { return static_cast<i32>(sDone); };
        render->screen_start_transition = [](i32 kind) { sTransitions.push_back(kind); };
        audio->snd_update = [] {};
        audio->stream_play_music = [](i32 track, i32) { sMusic.push_back(track); };
        audio->stream_stop_music = [] { sMusic.push_back(0); };
        audio->snd_stop_all_effects = [] { sEffectStops++; };
        sBoxIcon = PLAT_BOX_PLAIN;
        sBoxOwner = nullptr;
        gModeMessageBox = [](const char* text, const char* caption, PlatBoxIcon icon, PlatWindow* owner) {
            sBoxes.push_back(std::string(caption) + ": " + text);
            sBoxIcon = icon;
            sBoxOwner = owner;
        };
        plat_debug_set_hook([](const char* line) { sDebug.push_back(line); });
        mode_init();
        mode_trace_clear();
        gModeMusicTrack = 0;
        gStartRegion = nullptr;
    }
    void TearDown() override
    {
        gModeMessageBox = plat_message_box;
        plat_debug_set_hook(nullptr);
        gLevel.loaded = 1;
        level_reset(&gLevel, 0, 0, 0, 0);
        // The title starts the sound system; the shut-down the fixture
        // counts instead of running would close it.
        gAudio.snd_shutdown();
        mem_heap_destroy();
        mem_level_destroy();
        RegistryTest::TearDown();
    }

    // An empty level wad of that name in the "Wads" folder under HDPath.
    void write_empty_wad(const char* name)
    {
        std::filesystem::create_directories(dir.file("Wads"));
        WadBuilder wad;
        wad.end();
        std::ofstream(dir.file(std::string("Wads/") + name), std::ios::binary).write(wad.str().data(), wad.str().size());
        ASSERT_TRUE(reg_set_string("HDPath", (dir.path + "/").c_str()));
    }

    // Lets the running fade finish and runs the mode's update that leaves.
    static i32 finish_fade(i32 (*update)())
    {
        sDone = true;
        i32 r = update();
        sRunning = sDone = false;
        return r;
    }

    std::vector<i32> trace() const
    {
        return std::vector<i32>(gModeTrace.modes, gModeTrace.modes + std::min(gModeTrace.count, kModeTraceSize));
    }
};
