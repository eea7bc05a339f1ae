#pragma once
// Runs the real program (WinMain, as main runs it, on SDL's dummy drivers)
// on the sample data written into the test's own folder, keyed by a script:
// before each frame, the next step's key goes into SDL's event queue once
// the step's ready predicate holds, so each key waits for the state it
// needs, however slow the machine. A run that stalls is closed after a
// frame limit.
#include "game/game_services.h"
#include "tests/fixtures/registry_fixture.h"
#include "tests/fixtures/service_scope.h"

#include <SDL.h>

#include <cstddef>
#include <string>

// A key tapped once `ready` holds; SDL_SCANCODE_UNKNOWN closes the program.
struct KeyStep {
    bool (*ready)();
    SDL_Scancode key;
};

// Frames the current mode has run, 0 on its first.
u32 key_script_mode_frames();
// A screen takes keys once its fade-in is over.
bool key_script_settled();

class KeyScriptRun : public RegistryTest {
protected:
    ServiceScope<GameFlowServices> flow{gGameFlow};
    std::string data;     // the sample data, "HDPath"
    u32 frames = 0;       // frames the last run ran
    size_t taken = 0;     // its steps whose key went in
    i32 exit_status = -1; // what main would have returned

    void SetUp() override;
    void TearDown() override;

    // One run of the program with `steps`; it must end by itself (or by the
    // script's own close) before `frame_limit` frames, having taken every step.
    template <size_t N>
    void run(const KeyStep (&steps)[N], u32 frame_limit)
    {
        run_steps(steps, N, frame_limit);
    }
    void run_steps(const KeyStep* steps, size_t count, u32 frame_limit);

    // A save slot's file (in the data folder), "" when there is none.
    std::string slot_file(int slot) const;
};
