// Temporary bodies for game flow until it is built. Every operation does
// nothing and reports failure where it has a result. Delete this file when
// the real game-flow code lands.
#include "game/game_services.h"

i32 gGameMode;
i32 gNextMode;
i32 gModeSwitchPending;
i32 gModeAfterFade;
i32 gModeSwitchKind;
i32 gLeaveFrameLoop;
i32 gPlayExitCode;
i32 gPaused;
u16 gSaveEffectsVolume;
u32 gHiddenFeatures;
i32 gLanguage;
u32 gHudSpriteBase;
u32 gHudSpriteTable[kHudSpriteTableWords];
i32 gLetterboxHeight;
u32 gLetterboxRequest;
u32 gModeMusicTrack;
u8 show_level_start_info;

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
u8 gMovieFailed;

void save_create_missing() {}
void slides_play(i32) {}
void movie_play(const char*) {}
void mode_init() {}
[[gnu::weak]] bool mode_enter() { return false; }
[[gnu::weak]] i32 mode_frame() { return 0; }
void mode_shutdown() {}
bool mode_load_wad(i32, i32, i32, i32) { return false; }
void mode_sprite_panel_draw() {}
void mapsel_draw() {}
// Weak, so that a test program can put a recording stand-in in their place.
[[gnu::weak]] void save_count_collected() {}
[[gnu::weak]] void front_draw_slot_summary(i32) {}
void hud_reset(i32) {}
i32 mode_return_zero(i32, i32, i32, i32, i32) { return 0; }

i32 gHealth;
i32 gHealthMax;
u8 gMapFlags[kProgressMaps];
i32 gMapCoins[kProgressMaps];
u32 gHudFlags;
u32 gHudItemMask;
i32 gColumnLeft;
i32 gColumnRight;
i32 gMenuEvent;
i32 gGameTally;
i32 gLevelTally;
i32 gBarMarker;
i32 gBarValue;
i32 gHudRequest;
i32 gFindCount;
u8 gLookInverted;
ZvkRecord Zvk;
u32 gSecretsFound;
u32 gCompletedTribe = 1, gCompletedLevel = 1, gCompletedMap = 1, gCompletedType;
u8 gHighestLevel = 1, gHighestMap = 1;
u8 gReturnToMapSelect;
// Levels 1-8, maps 1-5; map 0 of each row and the unused maps hold 0.
u16 gMapCoinTotals[kMapCoinTotals] = {
    0,  0,   0,   0,   0,   0,    // level 0 and level 1 map 0
    55, 55,  55,  55,  0,         // level 1
    35, 70,  40,  0,   0,         // level 2
    45, 55,  25,  40,  0,         // level 3
    65, 95,  70,  0,   0,         // level 4
    90, 75,  70,  0,   0,         // level 5
    100, 100, 100, 0,  0,         // level 6
    35, 100, 40,  100, 50,        // level 7
    100, 80, 35,  90,  70,        // level 8
};
