/*
 * Binds every entry of the game-flow service table to the game's own function, so the engine
 * reaches game flow only through gGameFlow. All 25 entries are named, in declaration order as
 * designated initializers require, so none is left null. A test can swap one entry and put it
 * back.
 */
#include "game/game_services.h"

#include "game/credits.h"
#include "game/front_stats.h"
#include "game/hud.h"
#include "game/mapsel.h"
#include "game/hud_pause.h"
#include "game/menu.h"
#include "game/mode.h"
#include "game/mode_handlers.h"
#include "game/movie.h"
#include "game/save.h"
#include "game/slides.h"

GameFlowServices gGameFlow = {
    .save_create_missing = save_create_missing,
    .slides_play = slides_play,
    .movie_play = movie_play,
    .mode_init = mode_init,
    .mode_enter = mode_enter,
    .mode_frame = mode_frame,
    .mode_shutdown = mode_shutdown,
    .mode_load_wad = mode_load_wad,
    .mode_sprite_panel_draw = mode_sprite_panel_draw,
    .mapsel_draw = mapsel_draw,
    .save_count_collected = save_count_collected,
    .front_draw_slot_summary = front_draw_slot_summary,
    .hud_reset = hud_reset,
    .hud_sprite_at = hud_sprite_at,
    .mode_return_zero = mode_return_zero,
    .hud_frame = hud_frame,
    .hud_open_pause_menu = hud_open_pause_menu,
    .front_draw_statistics = front_draw_statistics,
    .credits_start = credits_start,
    .credits_draw = credits_draw,
    .credits_roll_ended = credits_roll_ended,
    .menu_run_options = menu_run_options,
    .mapsel_enter = mapsel_enter,
    .mapsel_busy = mapsel_busy,
    .mapsel_back_locked = mapsel_back_locked,
};
