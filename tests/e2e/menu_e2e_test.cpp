// The real program on SDL's dummy drivers and the sample data: from the
// title into the options, the music volume and a key binding changed, the
// program closed; started again, both are still there. Keys go in as SDL
// key events, pushed by a script that runs before each frame.
#include "app/app.h"
#include "core/addr_space.h"
#include "core/reg_store.h"
#include "game/game_services.h"
#include "game/menu.h"
#include "game/save.h"
#include "input/input_bindings.h"
#include "platform/plat_instance.h"
#include "platform/plat_system.h"
#include "render/render_services.h"
#include "tests/fixtures/registry_fixture.h"
#include "tests/fixtures/service_scope.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A key tapped once `ready` holds; SDL_SCANCODE_UNKNOWN closes the program.
struct Step {
    bool (*ready)();
    SDL_Scancode key;
};

constexpr u32 kHoldFrames = 2;
constexpr u32 kFrameLimit = 900;  // a script that stalls closes the program

const Step* sSteps;
size_t sStepCount;
size_t sAt;
u32 sHold;
bool sDown;
u32 sFrames;
u32 sModeFrames;
i32 sLastMode;
i32 (*sRealFrame)();
u32 sSeenMusic;
u32 sSeenUp;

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

void script_step()
{
    if (sAt >= sStepCount)
        return;
    const Step& s = sSteps[sAt];
    if (sHold > 0) {
        if (--sHold > 0)
            return;
        if (sDown) {
            push_key(s.key, false);
            sDown = false;
            sHold = kHoldFrames;
            return;
        }
        sAt++;
        return;
    }
    if (!s.ready())
        return;
    if (s.key == SDL_SCANCODE_UNKNOWN) {
        push_quit();
        sAt++;
        return;
    }
    push_key(s.key, true);
    sDown = true;
    sHold = kHoldFrames;
}

i32 scripted_frame()
{
    sFrames++;
    sModeFrames = gGameMode == sLastMode ? sModeFrames + 1 : 0;
    sLastMode = gGameMode;
    if (sFrames == kFrameLimit)
        push_quit();
    script_step();
    return sRealFrame();
}

// A screen takes keys once its fade-in is over.
bool settled() { return !gRender.screen_transition_running(); }
bool on_title() { return gGameMode == MODE_TITLE && sModeFrames > 10 && settled(); }
bool on_options_main() { return gGameMode == MODE_OPTIONS && gMenuCurrent == &gMenuMain && sModeFrames > 5 && settled(); }
bool on_sound_row() { return gMenuCurrent == &gMenuMain && gMenuMain.selected == 3; }
bool in_sound() { return gMenuCurrent == &gMenuSound; }
bool on_music_row() { return in_sound() && gMenuSound.selected == 3; }
bool in_main() { return gMenuCurrent == &gMenuMain; }
bool on_keyboard_row() { return in_main() && gMenuMain.selected == 4; }
bool in_keyboard() { return gMenuCurrent == &gMenuKeyboard && !menu_capture_running(); }
bool capture_armed() { return gMenuCaptureAction == 2 && gMenuCaptureArmed; }
bool menus_left() { return gModeAfterFade == 1; }
bool kept_on_title()
{
    if (!on_title())
        return false;
    sSeenMusic = gSaveMusicVolume;
    sSeenUp = gKeyboardMap.code[2];
    return true;
}

const Step kChangeSettings[] = {
    {on_title, SDL_SCANCODE_DOWN},           // "Options"
    {on_title, SDL_SCANCODE_RETURN},
    {on_options_main, SDL_SCANCODE_DOWN},    // "Sound Options"
    {on_sound_row, SDL_SCANCODE_RETURN},
    {in_sound, SDL_SCANCODE_DOWN},           // "Music Volume"
    {on_music_row, SDL_SCANCODE_LEFT},       // 96 -> 80
    {on_music_row, SDL_SCANCODE_ESCAPE},
    {in_main, SDL_SCANCODE_DOWN},            // "Configure Keyboard"
    {on_keyboard_row, SDL_SCANCODE_RETURN},
    {in_keyboard, SDL_SCANCODE_RETURN},      // capture "Up"
    {capture_armed, SDL_SCANCODE_W},
    {in_keyboard, SDL_SCANCODE_ESCAPE},
    {in_main, SDL_SCANCODE_ESCAPE},          // leave the options
    {menus_left, SDL_SCANCODE_UNKNOWN},
};
const Step kLookAgain[] = {
    {kept_on_title, SDL_SCANCODE_UNKNOWN},
};

struct MenuEndToEnd : RegistryTest {
    ServiceScope<GameFlowServices> flow{gGameFlow};

    void SetUp() override
    {
        RegistryTest::SetUp();
        setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
        setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
        std::string data = dir.file("data");
        std::string command = std::string(OSTREVANE_SAMPLE_DATA_TOOL) + " '" + data + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(reg_set_string("HDPath", (data + "/").c_str()));
        sRealFrame = gGameFlow.mode_frame;
        flow->mode_frame = scripted_frame;
    }
    void TearDown() override
    {
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_DATA_HOME");
        RegistryTest::TearDown();
    }

    // One run of the program, as main runs it, with a script.
    template <size_t N>
    void run(const Step (&steps)[N])
    {
        sSteps = steps;
        sStepCount = N;
        sAt = sHold = sFrames = sModeFrames = 0;
        sDown = false;
        sLastMode = -1;
        ASSERT_TRUE(plat_init());
        ASSERT_TRUE(addr_space_init());
        char name[] = "ostrevane";
        char* argv[] = {name, nullptr};
        WinMain(1, argv);
        addr_space_shutdown();
        plat_shutdown();
        plat_instance_unlock();
        EXPECT_EQ(gAppEnd, APP_END_RAN);
        EXPECT_EQ(sAt, N) << "the script stalled at step " << sAt;
    }
    static std::string stored(const char* name)
    {
        const char* v = reg_get_string(name, nullptr);
        return v ? v : "<missing>";
    }
};

TEST_F(MenuEndToEnd, MusicVolumeAndAKeyBindingSurviveARestart)
{
    run(kChangeSettings);
    EXPECT_EQ(stored("MusicVolume"), "80");
    EXPECT_EQ(stored("InputDevice Keyboard").substr(2 * 4, 4), "0011") << "Up bound to W";

    run(kLookAgain);
    EXPECT_EQ(sSeenMusic, 80u);
    EXPECT_EQ(sSeenUp, 17u);
}

}  // namespace
