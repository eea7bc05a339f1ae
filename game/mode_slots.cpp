// The slot screen: pick one of three games over a live backdrop level;
// the backdrop's scripts bring gColumnRight to 100 before it leaves.
#include "audio/audio_services.h"
#include "game/mode.h"
#include "game/mode_handlers.h"
#include "game/mode_title.h"
#include "game/save.h"
#include "game/save_menu.h"
#include "input/pad.h"
#include "render/render_services.h"

namespace {

constexpr u32 kKeyEnter = 0x4000, kKeyEscape = 0x1000, kKeySpace = 0x8000;
constexpr i32 kColumnStart = 4096;     // 1.0
// 100.0 in the same scale, 409600: once a slot is chosen, the screen fades out when the backdrop's
// scripts bring gColumnRight this far.
constexpr i32 kColumnDone = 100 * 4096;

void effect(u8 id)
{
    gAudio.snd_play_effect(nullptr, id, SND_FLAG_FRONT_END);
}

// Back leads to the title, else to the map select; mode_slots_update reads gModeAfterFade once the
// fade is done.
void mode_slots_pick_exit(bool back)
{
    gModeAfterFade = back ? MODE_TITLE : MODE_MAP_SELECT;
}

// Once set, mode_slots_update stops testing keys; the column restarts at 1.0 for the scripts to
// count up.
void slot_chosen()
{
    gSlotChosen = 1;
    gColumnRight = kColumnStart;
    effect(129);
}

}  // namespace

// Loads the backdrop (tribe 6, level 6, map 1, type 0) through the demo's enter, then resets
// progress only when coming from the front end.
void mode_slots_enter()
{
    Zvk.DB.Tribe = 6;
    Zvk.DB.Level = 6;
    Zvk.DB.Map = 1;
    if (gSlotsFromFrontEnd) {
        gReturnToMapSelect = 0;
        gFindCount = 0;
    }
    Zvk.DB.Type = 0;
    gPlayExitCode = PLAY_EXIT_NONE;
    show_level_start_info = 0;
    mode_demo_enter();
    if (mode_shut_down())
        return;
    gHudFlags = 0;
    gColumnRight = 0;
    if (gSlotsFromFrontEnd) {
        save_reset_progress();
        gSaveSlotIndex = -1;
        gMenuEvent = 0;
        gSaveMenuState = kSaveMenuIdle;
    }
    save_menu_init();
    gRender.screen_start_transition(2);
}

void mode_slots_draw()
{
    mode_play_frame();
    save_menu_run();
}

i32 mode_slots_update()
{
    if (gRender.screen_transition_running()) {
        if (!gRender.screen_get_transition_done())
            return 0;
        mode_leave(gModeAfterFade);
        return 1;
    }
    if (!gSlotChosen) {
        // Space takes a slot only when a new game starts in it; if that fails, the same press
        // still reaches the Escape and Enter tests.
        if ((gPadPressed & kKeySpace) && save_start_new_in_slot()) {
            slot_chosen();
        } else if (gPadPressed & kKeyEscape) {
            effect(130);
            gRender.screen_start_transition(1);
            mode_slots_pick_exit(true);
        } else if (gPadPressed & kKeyEnter) {
            save_continue_slot();
            slot_chosen();
        }
    } else if (gColumnRight >= kColumnDone) {
        // Scripts that overshoot 100 must still let the screen go.
        gRender.screen_start_transition(1);
        mode_slots_pick_exit(false);
    }
    return 0;
}
