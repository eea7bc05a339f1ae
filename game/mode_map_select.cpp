// The map select: Enter plays the chosen map, Space shows its gallery
// picture once both its flags are set, Escape asks before going back to the
// slot screen. The world draw draws the screen itself.
#include "audio/audio_services.h"
#include "core/debug.h"
#include "game/mode.h"
#include "game/mode_handlers.h"
#include "game/mode_map_select.h"
#include "game/mode_title.h"
#include "game/save.h"
#include "input/input_devices.h"
#include "input/pad.h"
#include "render/render_services.h"

// Runs the map-select screen. Entry loads the front-end wad and hands over to the map-select flow,
// and the draw handler refreshes the key edges. The update then does one of three things: it
// finishes a running fade, runs the Escape confirmation, or reads Enter, Space and Escape. Each
// exit goes through fade_to, which starts a fade out and records its target in gModeAfterFade. The
// next finished fade then calls mode_leave with that target.
u32 gMapSelectConfirmOpen;
u32 gMapSelectConfirmYes;

namespace {

constexpr u32 kKeyEnter = 0x4000, kKeyEscape = 0x1000, kKeySpace = 0x8000;
constexpr u8 kEffectSelect = 129, kEffectBack = 130;
constexpr u32 kNoLevel = 99;

void effect(u8 id)
{
    gAudio.snd_play_effect(nullptr, id, SND_FLAG_FRONT_END);
}

void fade_to(i32 mode)
{
    gRender.screen_start_transition(1);
    gModeAfterFade = mode;
}

void confirm_keys()
{
    // confirm_left_right updates gMapSelectConfirmYes from the same presses. Enter on No just
    // closes the box, while Enter on Yes marks the slot screen as reached from the front end and
    // fades there.
    confirm_left_right(gPadPressed, &gMapSelectConfirmYes);
    if (!(gPadPressed & kKeyEnter))
        return;
    if (!gMapSelectConfirmYes) {
        gMapSelectConfirmOpen = 0;
        return;
    }
    effect(kEffectSelect);
    gSlotsFromFrontEnd = 1;
    fade_to(MODE_SLOT_SELECT);
}

bool cursor_map_complete()
{
    // The level cursor counts from 0, the map table's levels from 1.
    i32 index = save_map_index(gMapSelLevel + 1u, gMapSelMap);
    // Both flags must be set. An index below zero means the level and map have no entry, and the
    // gallery stays closed.
    return index >= 0 && (gMapFlags[index] & (MAP_FLAG_FOUND | MAP_FLAG_ALL_COINS)) == (MAP_FLAG_FOUND | MAP_FLAG_ALL_COINS);
}

}  // namespace

void mode_map_select_enter()
{
    debug_print("Zvk.DB.Level %d, Zvk.DB.Map  %d \n", Zvk.DB.Level, Zvk.DB.Map);
    // On a failed load nothing else is set up, the confirmation state included.
    if (!mode_load_wad(0, 0, 999, 3))
        return;
    gGameFlow.mapsel_enter();
    debug_print("Zvk.DB.Level %d, Zvk.DB.Map  %d \n", Zvk.DB.Level, Zvk.DB.Map);
    gMapSelectConfirmOpen = 0;
    gMapSelectConfirmYes = 0;
}

void mode_map_select_draw()
{
    input_update_held(gShell.keys, gShell.joy_state, true);
    input_read_menu_keys();
    input_update_edges();
    input_update_raw_edges();
}

i32 mode_map_select_update()
{
    if (gGameMode != MODE_MAP_SELECT)
        return 0;
    if (gRender.screen_transition_running()) {
        if (!gRender.screen_get_transition_done())
            return 0;
        mode_leave(gModeAfterFade);
        // Clears any exit code so the next mode starts without one; play's entry, for one, treats
        // PLAY_EXIT_REPLAY specially.
        gPlayExitCode = PLAY_EXIT_NONE;
        return 1;
    }
    // While the box is open only its keys are read, and while the flow reports busy no key is
    // taken at all.
    if (gMapSelectConfirmOpen) {
        confirm_keys();
        return 0;
    }
    if (gGameFlow.mapsel_busy())
        return 0;
    // Escape wins over Space and Enter in the same frame, and the box opens with No lit.
    if ((gPadPressed & kKeyEscape) && !gGameFlow.mapsel_back_locked()) {
        effect(kEffectBack);
        gMapSelectConfirmOpen = 1;
        gMapSelectConfirmYes = 0;
    } else if ((gPadPressed & kKeySpace) && cursor_map_complete()) {
        effect(kEffectSelect);
        fade_to(MODE_GALLERY);
    } else if ((gPadPressed & kKeyEnter) && Zvk.DB.Level < kNoLevel) {
        effect(kEffectSelect);
        fade_to(Zvk.DB.Level == 0 ? MODE_TITLE : MODE_PLAY);
    }
    return 0;
}
