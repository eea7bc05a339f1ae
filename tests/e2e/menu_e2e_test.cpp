// The real program on SDL's dummy drivers and the sample data: from the
// title into the options, the music volume and a key binding changed, the
// program closed; started again, both are still there. Keys go in as SDL
// key events, pushed by a script that runs before each frame.
#include "core/reg_store.h"
#include "game/menu.h"
#include "game/save.h"
#include "input/input_bindings.h"
#include "tests/e2e/key_script.h"

#include <string>

namespace {

constexpr u32 kFrameLimit = 900;

u32 sSeenMusic;
u32 sSeenUp;

bool on_title() { return gGameMode == MODE_TITLE && key_script_mode_frames() > 10 && key_script_settled(); }
bool on_options_main()
{
    return gGameMode == MODE_OPTIONS && gMenuCurrent == &gMenuMain && key_script_mode_frames() > 5 && key_script_settled();
}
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

const KeyStep kChangeSettings[] = {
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
const KeyStep kLookAgain[] = {
    {kept_on_title, SDL_SCANCODE_UNKNOWN},
};

using MenuEndToEnd = KeyScriptRun;

std::string stored(const char* name)
{
    const char* v = reg_get_string(name, nullptr);
    return v ? v : "<missing>";
}

TEST_F(MenuEndToEnd, MusicVolumeAndAKeyBindingSurviveARestart)
{
    run(kChangeSettings, kFrameLimit);
    EXPECT_EQ(stored("MusicVolume"), "80");
    EXPECT_EQ(stored("InputDevice Keyboard").substr(2 * 4, 4), "0011") << "Up bound to W";

    run(kLookAgain, kFrameLimit);
    EXPECT_EQ(sSeenMusic, 80u);
    EXPECT_EQ(sSeenUp, 17u);
}

}  // namespace
