// The real program on SDL's dummy drivers and the sample data, keyed through
// its modes: the title's Start Game, a new game on the slot screen, the map
// select, the first level and its exit key, the outro's save, the second
// level, the outro left without saving, back through the map select and the
// slot screen to the title, and Quit. It ends by itself with status 0,
// having saved the game where the first outro was: resuming at the second
// level.
#include "game/mode.h"
#include "game/mode_map_select.h"
#include "game/mode_outro.h"
#include "game/mode_title.h"
#include "game/save.h"
#include "game/save_menu.h"
#include "tests/e2e/key_script.h"

#include <algorithm>
#include <vector>

namespace {

// The route takes about 500 frames.
constexpr u32 kFrameLimit = 5000;

// A mode that has run a few frames and faded in.
bool shown(i32 mode, u32 after)
{
    return gGameMode == mode && key_script_mode_frames() > after && key_script_settled();
}

bool title_on(u32 item) { return shown(MODE_TITLE, 10) && !gQuitPromptOpen && gTitleCursor == item; }
bool on_start_game() { return title_on(0); }
bool on_options() { return title_on(1); }
bool on_quit() { return title_on(2); }
bool quit_asked() { return gQuitPromptOpen && !gQuitPromptYes; }
bool quit_yes() { return gQuitPromptOpen && gQuitPromptYes; }

bool on_slots() { return shown(MODE_SLOT_SELECT, 10) && !gSlotChosen; }

bool on_maps() { return shown(MODE_MAP_SELECT, 10) && !gGameFlow.mapsel_busy() && !gMapSelectConfirmOpen; }
bool maps_asked() { return gGameMode == MODE_MAP_SELECT && gMapSelectConfirmOpen && !gMapSelectConfirmYes; }
bool maps_yes() { return gGameMode == MODE_MAP_SELECT && gMapSelectConfirmOpen && gMapSelectConfirmYes; }

// The sample levels end on their exit key once they run.
bool playing() { return shown(MODE_PLAY, 30); }

bool on_outro() { return shown(MODE_OUTRO, 10) && !gOutroConfirmOpen; }
bool outro_asked() { return gGameMode == MODE_OUTRO && gOutroConfirmOpen && !gOutroConfirmYes; }
bool outro_yes() { return gGameMode == MODE_OUTRO && gOutroConfirmOpen && gOutroConfirmYes; }

const KeyStep kTwoLevels[] = {
    {on_start_game, SDL_SCANCODE_RETURN},
    {on_slots, SDL_SCANCODE_RETURN},        // a new game in the slot the cursor starts on
    {on_maps, SDL_SCANCODE_RETURN},         // the first level
    {playing, SDL_SCANCODE_Z},              // its exit
    {on_outro, SDL_SCANCODE_RETURN},        // save
    {playing, SDL_SCANCODE_Z},              // the second level's exit ends the chapter
    {on_outro, SDL_SCANCODE_ESCAPE},        // leave...
    {outro_asked, SDL_SCANCODE_LEFT},       // ..."Yes"...
    {outro_yes, SDL_SCANCODE_RETURN},       // ...without saving
    {on_maps, SDL_SCANCODE_ESCAPE},         // back to the slot screen...
    {maps_asked, SDL_SCANCODE_LEFT},
    {maps_yes, SDL_SCANCODE_RETURN},
    {on_slots, SDL_SCANCODE_ESCAPE},        // ...and to the title
    {on_start_game, SDL_SCANCODE_DOWN},
    {on_options, SDL_SCANCODE_DOWN},
    {on_quit, SDL_SCANCODE_RETURN},
    {quit_asked, SDL_SCANCODE_LEFT},
    {quit_yes, SDL_SCANCODE_RETURN},
};

using FlowEndToEnd = KeyScriptRun;

TEST_F(FlowEndToEnd, NewGameThroughTwoLevelsAndTheOutrosBackToTheTitleAndQuit)
{
    run(kTwoLevels, kFrameLimit);
    EXPECT_EQ(gGameMode, MODE_QUIT);
    // The outro ran twice.
    EXPECT_EQ(std::vector<i32>(gModeTrace.modes, gModeTrace.modes + std::min(gModeTrace.count, kModeTraceSize)),
              (std::vector<i32>{MODE_BOOT, MODE_TITLE, MODE_SLOT_SELECT, MODE_MAP_SELECT, MODE_PLAY, MODE_OUTRO,
                                MODE_PLAY, MODE_OUTRO, MODE_MAP_SELECT, MODE_SLOT_SELECT, MODE_TITLE}));

    // Used, health max, health, then the level to resume: tribe 1, level 1,
    // map 2, type 0.
    std::string save = slot_file(1);
    ASSERT_EQ(save.size(), kSaveSlotSize);
    EXPECT_EQ(std::vector<u8>(save.begin(), save.begin() + 7), (std::vector<u8>{1, 5, 5, 1, 1, 2, 0}));
}

}  // namespace
