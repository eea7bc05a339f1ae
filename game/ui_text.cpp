// The UI text table and its lookups.
#include "game/ui_text.h"

// Added to each message number to pick the language's text; a negative offset, or one that would
// run past the table, is ignored for that message.
i32 gLanguage;

// Message 3, free in the game's table, heads the outro's line after a
// failed save (the reason follows it).
const char* const gUiText[kUiTextCount] = {
    "Marbeck's Ostrevane requires hardware acceleration!",  // 0
    "Panel display",
    "Force feedback",
    "Game not saved:",
    "You must have DirectX7 installed to run OSV",
    "Cannot start OSV",
    "Cannot start Direct Draw",
    "Cannot open required display mode",
    "Cannot start DirectInput",
    "SECRET!",
    "CHECKPOINT!",  // 10
    "Graphics Options",
    "Sound Options",
    "Configure Keyboard",
    "Configure Joystick",
    "Miscellaneous Options",
    "Quit Game",
    "Quit to Map Select",
    "Default Settings",
    "Display Mode",
    "Color",  // 20
    "Render Quality",
    "Try Mode",
    "Return to Graphics Options",
    "Accept display mode",
    "Reject display mode",
    "Minimum",
    "Medium",
    "Maximum",
    "Default",
    "Inverted",  // 30
    "Up",
    "Down",
    "Left",
    "Right",
    "Jump",
    "Action",
    "Charge",
    "Look",
    "Rotate camera left",
    "Rotate camera right",  // 40
    "Draw distance",
    "Lighting",
    "Dithering",
    "Translucency fix",
    "Blended edges",
    "Translucent fogging",
    "Brightness",
    "Contrast",
    "Gamma",
    "Ambient volume",  // 50
    "Speaker Configuration",
    "Headphone",
    "Quad",
    "Stereo",
    "Surround",
    "5-point",
    "Mono",
    "Speakers: 5.1",
    "Speakers: Headphones",
    "If you replay this level you will",  // 60
    "lose all your continues.",
    "Slide Show",
    "ENTER select",
    "ENTER select   ESC back",
    "ENTER Continue",
    "ENTER Start",
    "ENTER Select",
    "ESC Back",
    "ESC Cancel",
    "Press ENTER to Save",  // 70
    "Or press ESC to continue",
    "Press ENTER to continue",
    "Calibrate Controller",
    "Controller Options",
    "Return to Main Menu",
    "Restore Default Settings",
    "Panel display",
    "Vibration",
    "Sound Mode",
    "Surround",  // 80
    "Music Options",
    "Choose Language",
    "Volume",
    "Effect Volume",
    "Music Volume",
    "Dialogue Volume",
    "Define Controls",
    "Continue",
    "Return To Options Menu",
    "Center Screen",  // 90
    "$ Center Screen",
    "Quit",
    "No",
    "Yes",
    "On",
    "Off",
    "Are You Sure",
    "Are You Sure?",
    "You Want To Quit?",
    "You Want To Quit",  // 100
    "If You Continue All",
    "Data Will Be Lost",
    "Demo Mode",
    "Press Any Button",
    "EMPTY",
    "Unknown Controller",
    "Paused",
    "Start Game",
    "ENTER Load and continue game    ESC Back",
    "SPACE Erase and start new game",  // 110
    "ENTER Start new game    ESC Back",
    "Options",
    "Choose a game",
    "ENTER Save Game",
    "SPACE Erase and save game",
    "Do you want to save ?",
    "Game Save 1",
    "Game Save 2",
    "Game Save 3",
    "Village",  // 120
    "Jungle Night",
    "River",
    "Jungle Day",
    "Mountain",
    "City",
    "Catacombs",
    "Lab",
    "TestLevel",
    "Chapter",
    "Gold Coins",  // 130
    "Area cleared",
    "Coins collected",
    "Secrets found",
    "Lumpet found",
    "Coins:",
    "Statistics",
    "CURSOR KEYS  choose a game",
    "ENTER to select game   ESC back",
    "CURSOR KEYS change level/map",
    "ENTER select level/map     ESC back",  // 140
    "Load Done",
    "Ok",
    "Loading data....",
    "Done",
    "Exit",
    "Space to View gallery",
    "LOADING...",
    "Look mode",
};

// Reads the table directly from message 120, so unlike ui_area_name it takes no language offset;
// index 0 is level 1 and index 8 is level 9.
const char* const* const gAreaNames = &gUiText[kUiAreaNameFirst];

namespace {

// A language offset that would leave the table reads as the first language.
u32 language_offset(u32 slot)
{
    // The test is made per message: with a large gLanguage, messages near the table's end fall
    // back to their own slot while earlier ones are still shifted.
    if (gLanguage < 0 || slot + static_cast<u32>(gLanguage) >= kUiTextCount)
        return 0;
    return static_cast<u32>(gLanguage);
}

}  // namespace

const char* ui_text(u32 message)
{
    // Numbers beyond the table give an empty string instead of reading past it.
    if (message >= kUiTextCount)
        return "";
    // The offset is added only after the range test, and language_offset keeps the sum inside the
    // table.
    return gUiText[message + language_offset(message)];
}

const char* ui_area_name(u32 level)
{
    // Level 3 maps to message 122 (River in the first language); level 0 and levels above 9 give
    // an empty string.
    if (level < 1 || level > kUiAreaNames)
        return "";
    // Going through ui_text makes the area name follow gLanguage, which gAreaNames does not.
    return ui_text(kUiAreaNameFirst + level - 1);
}
