#pragma once
// The front end's words that one test's menus, modes and save slots write
// and another's read: the fixtures that drive them keep these, so each test
// starts from the program's values whatever ran before it.
#include "game/game_services.h"
#include "game/menu.h"
#include "game/mode_map_select.h"
#include "game/mode_outro.h"
#include "game/mode_title.h"
#include "game/save.h"
#include "input/input_devices.h"
#include "input/pad.h"
#include "tests/fixtures/kept_globals.h"

struct KeptFrontEnd : KeptGlobals {
    KeptFrontEnd()
        : KeptGlobals(
              // The player's settings: the sound and misc menus set them, a
              // loaded slot brings them back, a save writes them.
              gSaveEffectsVolume, gSaveMusicVolume, gSaveSpeechVolume, gSaveSpeakerMode, gSaveSettingA,
              gSaveSettingB, gVibration, gLookInverted, gPanelDisplay, gProgressText,
              // The key words, and the input layer's last poll (a key held
              // there reads as pressed after the devices are closed).
              gPadButtons, gPadPressed, gMenuPressed, gInput,
              // The menus: the pause menu gives the main menu ten rows.
              gMenuMain, gMenuGraphics, gMenuDisplayMode, gMenuAcceptMode, gMenuColour, gMenuSound, gMenuKeyboard,
              gMenuJoystick, gMenuRenderQuality, gMenuMisc, gMenuQuitGame, gMenuQuitToMap,
              // The modes' own words: their confirmations, where a fade leads.
              gPaused, gMenuEvent, gModeAfterFade, gPlayExitCode, gMapSelectConfirmOpen, gMapSelectConfirmYes,
              gOutroConfirmOpen, gOutroConfirmYes, gOutroSaveFailed, gSlotsFromFrontEnd, gReturnToMapSelect)
    {
    }
};
