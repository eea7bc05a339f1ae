#include "game/pad_play.h"

#include "game/game_services.h"
#include "input/input_devices.h"
#include "input/pad.h"
#include "render/render_services.h"
#include "world/world_services.h"

namespace {

constexpr u32 kMapSelectTransition = 3;
// The paged box that waits for a button before it turns a page.
constexpr i32 kDialogueBox = 2;

}  // namespace

void pad_read_devices(i32 mode)
{
    if (KeyHeldCounts[KEY_F4] > 0) {
        if (!gModeSwitchPending) {
            gModeSwitchKind = kMapSelectTransition;
            gNextMode = MODE_MAP_SELECT;
            gModeSwitchPending = 1;
            if (!gRender.screen_transition_running())
                gRender.screen_start_transition(1);
        }
        return;
    }
    if (KeyHeldCounts[KEY_F7] > 0) {
        gStratDebug ^= 1;
        // Held, it toggles again on the sixth frame from now.
        KeyHeldCounts[KEY_F7] = -5;
    }
    if (!gPadRecords)
        return;
    pad_read_records(mode, textbox_is_open(kDialogueBox));
    input_update(mode);
}
