#pragma once
// Whole runs of the program on the headless back end, through WinMain and
// the real main loop, on the data folder the build writes: an input script
// drives the modes, every mode entered is in gModeTrace, the printed text is
// recorded. A run that has not ended after kFrameLimit frames is closed.
#include "app/app.h"
#include "core/rand.h"
#include "tests/fixtures/sample_data_dir.h"
#include "display/disp_enum.h"
#include "game/mode.h"
#include "platform/headless/headless_window.h"
#include "platform/plat_files.h"
#include "tests/app/app_fixture.h"
#include "tests/fixtures/input_script.h"
#include "tests/fixtures/service_scope.h"
#include "tests/fixtures/text_recorder.h"
#include "tests/game/kept_front_end.h"

#include <fstream>
#include <iterator>

struct FlowRun : AppFixture {
    KeptFrontEnd kept;
    static constexpr u32 kFrameLimit = 20000;
    static inline InputScript* sScript;
    static inline GameFlowServices sReal;
    static inline u32 sFrames;
    // Frames run in each mode of the trace, in its order.
    static inline std::vector<u32> sModeFrames;
    // Called before each frame, after the script has set the devices.
    static inline void (*sObserve)();
    ServiceScope<GameFlowServices> flow{gGameFlow};
    // WinMain fills the shell's table; later tests get the table they had.
    ServiceScope<ShellServices> shell{gShell};
    TextRecorder text;

    void SetUp() override
    {
        AppFixture::SetUp();
        plat_set_program_dir(sample_data_dir());
        sFrames = 0;
        sModeFrames.clear();
        sReal = gGameFlow;
        // The script sets the devices before the frame's own poll.
        flow->mode_frame = [] {
            if (++sFrames == kFrameLimit)
                headless_event_close();
            if (sScript)
                sScript->frame();
            if (sObserve)
                sObserve();
            if (gModeTrace.count != sModeFrames.size())
                sModeFrames.resize(gModeTrace.count);
            sModeFrames.back()++;
            return sReal.mode_frame();
        };
    }
    void TearDown() override
    {
        sScript = nullptr;
        sObserve = nullptr;
        disp_free_drivers();
        plat_set_program_dir(nullptr);
        AppFixture::TearDown();
    }

    // Runs the program with `script`; its exit code. The random sequence
    // starts where a start of the program has it, not where the tests
    // before left it: the sparkles and the weather it places are drawn.
    i32 run(InputScript& script)
    {
        sScript = &script;
        mode_trace_clear();
        rand_seed(1);
        char name[] = "ostrevane";
        char* argv[] = {name};
        return WinMain(1, argv);
    }

    std::vector<i32> trace() const
    {
        return std::vector<i32>(gModeTrace.modes, gModeTrace.modes + std::min(gModeTrace.count, kModeTraceSize));
    }

    // A save slot's file in the test's data folder, "" when there is none.
    std::string slot_file(int slot) const
    {
        std::ifstream in(dir.path + "/ostrevane/wend" + std::to_string(slot) + ".qsv", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
