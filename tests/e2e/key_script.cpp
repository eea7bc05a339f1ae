/*
 * Drives the real program from a script of key steps by wrapping the game flow's per-frame
 * function. SetUp builds the sample data, points the settings at it and installs scripted_frame,
 * which must happen before run_steps. On each frame, scripted_frame counts frames overall and in
 * the current mode, pushes a quit at the frame limit, may push a scripted SDL key event, and then
 * calls the real frame. A step waits until its ready() predicate holds, then holds its key down
 * for kHoldFrames frames and up for as many more before the next step can fire. run_steps resets
 * this shared state, runs WinMain to its end, shuts down and records the exit status, frames and
 * steps taken.
 */
#include "tests/e2e/key_script.h"

#include "app/app.h"
#include "core/addr_space.h"
#include "core/reg_store.h"
#include "game/mode.h"
#include "platform/plat_instance.h"
#include "platform/plat_system.h"
#include "render/render_services.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Frames a key stays down, then up before the next step may go.
constexpr u32 kHoldFrames = 2;

// The script, its length and the index of the next step; sAt also serves as the count of steps
// taken.
const KeyStep* sSteps;
size_t sStepCount;
size_t sAt;
SDL_Scancode sHeldKey;
// Frames left in the current hold; sDown tells whether the held key has not yet been let go.
u32 sHold;
bool sDown;
u32 sFrames;
u32 sFrameLimit;
// Frames spent in the current game mode, reset to 0 on each change; sLastMode starts at -1, so the
// first frame counts as a change.
u32 sModeFrames;
i32 sLastMode;
i32 (*sRealFrame)();

void push_key(SDL_Scancode key, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    SDL_PushEvent(&e);
}

void push_quit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// A step counts as taken when its key goes down: the last key may end the
// program before it is let go.
void script_step()
{
    // With kHoldFrames at 2, a key goes down on frame N and up on N+2, and the next step may fire
    // on N+5.
    if (sHold > 0) {
        if (--sHold > 0)
            return;
        if (sDown) {
            push_key(sHeldKey, false);
            sDown = false;
            sHold = kHoldFrames;
        }
        return;
    }
    if (sAt >= sStepCount)
        return;
    const KeyStep& s = sSteps[sAt];
    if (!s.ready())
        return;
    sAt++;
    // A step with no key pushes a quit event instead of a key.
    if (s.key == SDL_SCANCODE_UNKNOWN) {
        push_quit();
        return;
    }
    push_key(s.key, true);
    sHeldKey = s.key;
    sDown = true;
    sHold = kHoldFrames;
}

i32 scripted_frame()
{
    sFrames++;
    sModeFrames = gGameMode == sLastMode ? sModeFrames + 1 : 0;
    sLastMode = gGameMode;
    // Compared with ==, so the quit is pushed once, on the frame that reaches the limit.
    if (sFrames == sFrameLimit)
        push_quit();
    script_step();
    return sRealFrame();
}

}  // namespace

u32 key_script_mode_frames()
{
    return sModeFrames;
}

bool key_script_settled()
{
    return !gRender.screen_transition_running();
}

void KeyScriptRun::SetUp()
{
    RegistryTest::SetUp();
    setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
    data = dir.file("data");
    std::string command = std::string(OSTREVANE_SAMPLE_DATA_TOOL) + " '" + data + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(reg_set_string("HDPath", (data + "/").c_str()));
    sRealFrame = gGameFlow.mode_frame;
    // The real per-frame function is kept so that each scripted frame ends by calling it.
    flow->mode_frame = scripted_frame;
}

void KeyScriptRun::TearDown()
{
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_DATA_HOME");
    RegistryTest::TearDown();
}

void KeyScriptRun::run_steps(const KeyStep* steps, size_t count, u32 frame_limit)
{
    sSteps = steps;
    sStepCount = count;
    sFrameLimit = frame_limit;
    sAt = sHold = sFrames = sModeFrames = 0;
    sDown = false;
    sLastMode = -1;
    mode_trace_clear();
    ASSERT_TRUE(plat_init());
    ASSERT_TRUE(addr_space_init());
    char name[] = "ostrevane";
    char* argv[] = {name, nullptr};
    // Runs the whole program until it returns; the script acts on it only through scripted_frame.
    i32 result = WinMain(1, argv);
    addr_space_shutdown();
    plat_shutdown();
    plat_instance_unlock();
    exit_status = app_exit_status(result);
    frames = sFrames;
    taken = sAt;
    EXPECT_EQ(gAppEnd, APP_END_RAN);
    EXPECT_EQ(exit_status, 0);
    EXPECT_EQ(taken, count) << "the script stalled at step " << taken;
    EXPECT_LT(frames, frame_limit) << "the frame limit closed the program";
}

std::string KeyScriptRun::slot_file(int slot) const
{
    std::ifstream in(data + "/wend" + std::to_string(slot) + ".qsv", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
