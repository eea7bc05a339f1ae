// The three handler tables, indexed by the mode number.
#include "game/mode.h"
#include "game/mode_handlers.h"

namespace {

i32 mode_update_none()
{
    return mode_return_zero(0, 0, 0, 0, 0);
}

}  // namespace

const ModeEnterFn gModeEnterTable[MODE_COUNT] = {
    mode_nop,  // NONE
    mode_boot_enter,  // BOOT
    mode_title_enter,  // TITLE
    mode_play_enter,  // PLAY
    mode_demo_enter,  // DEMO
    mode_options_enter,  // OPTIONS
    mode_slots_enter,  // SLOT_SELECT
    mode_nop,  // SPRITE_PANEL
    mode_nop,  // SPARE_8
    mode_game_over_enter,  // GAME_OVER
    mode_credits_enter,  // CREDITS
    mode_restart_enter,  // RESTART
    mode_map_select_enter,  // MAP_SELECT
    mode_nop,  // PLAY_TO_TITLE
    mode_nop,  // SPARE_14
    mode_outro_enter,  // OUTRO
    mode_gallery_enter,  // GALLERY
    mode_nop,  // QUIT
};

const ModeDrawFn gModeDrawTable[MODE_COUNT] = {
    mode_nop,  // NONE
    mode_boot_draw,  // BOOT
    mode_title_draw,  // TITLE
    mode_play_frame,  // PLAY
    mode_play_frame,  // DEMO
    mode_options_draw,  // OPTIONS
    mode_slots_draw,  // SLOT_SELECT
    mode_nop,  // SPRITE_PANEL
    mode_nop,  // SPARE_8
    mode_game_over_draw,  // GAME_OVER
    mode_credits_draw,  // CREDITS
    mode_nop,  // RESTART
    mode_map_select_draw,  // MAP_SELECT
    mode_play_frame,  // PLAY_TO_TITLE
    mode_nop,  // SPARE_14
    mode_outro_draw,  // OUTRO
    mode_nop,  // GALLERY
    mode_nop,  // QUIT
};

const ModeUpdateFn gModeUpdateTable[MODE_COUNT] = {
    mode_update_none,  // NONE
    mode_boot_update,  // BOOT
    mode_title_update,  // TITLE
    mode_play_update,  // PLAY
    mode_demo_update,  // DEMO
    mode_options_update,  // OPTIONS
    mode_slots_update,  // SLOT_SELECT
    mode_update_none,  // SPRITE_PANEL
    mode_update_none,  // SPARE_8
    mode_game_over_update,  // GAME_OVER
    mode_credits_update,  // CREDITS
    mode_restart_update,  // RESTART
    mode_map_select_update,  // MAP_SELECT
    mode_play_to_title_update,  // PLAY_TO_TITLE
    mode_update_none,  // SPARE_14
    mode_outro_update,  // OUTRO
    mode_gallery_update,  // GALLERY
    mode_update_none,  // QUIT
};
