// The UI text table.
#include "game/game_services.h"

i32 gLanguage;

// Only the texts the engine shows so far.
const char* const gUiText[kUiTextCount] = {
    "Marbeck's Ostrevane requires hardware acceleration!",
    "Panel display",
    "Force feedback",
    "",
    "You must have DirectX7 installed to run OSV",
    "Cannot start OSV",
    "Cannot start Direct Draw",
    "Cannot open required display mode",
    "Cannot start DirectInput",
};
