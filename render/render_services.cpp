/*
 * Fills the renderer's service table gRender with the renderer's own functions, so a call made
 * through the table reaches the function of the same name. render_frame uses the table too,
 * reaching texbank_free, texbank_parse and pic_show through gRender. Replacing an entry therefore
 * changes those calls as well.
 */
#include "render/render_services.h"

#include "render/anim_stream.h"
#include "render/camera.h"
#include "render/fxdraw.h"
#include "render/otable.h"
#include "render/picture.h"
#include "render/render_config.h"
#include "render/render_frame.h"
#include "render/screen_transition.h"
#include "render/shadow.h"
#include "render/sky.h"
#include "render/sprite.h"
#include "render/text.h"
#include "render/tile_pack.h"
#include "render/world_frame.h"
#include "render/zone.h"

// Each field is named in the order the struct declares, as C++ designated initializers require.
// Every field is given a value, so no entry is left null. Each function's signature must match its
// pointer type exactly, or this initializer will not compile.
RenderServices gRender = {
    .texbank_parse = texbank_parse,
    .texbank_free = texbank_free,
    .rimg_upload = rimg_upload,
    .rimg_free = rimg_free,
    .world_apply_region = world_apply_region,
    .world_reset_view_state = world_reset_view_state,
    .world_save_region = world_save_region,
    .camera_set_lens = camera_set_lens,
    .screen_start_transition = screen_start_transition,
    .screen_transition_running = screen_transition_running,
    .screen_get_transition_done = screen_get_transition_done,
    .screen_tint_on = screen_tint_on,
    .screen_tint_off = screen_tint_off,
    .screen_set_tint = screen_set_tint,
    .fxdraw_weather_streaks = fxdraw_weather_streaks,
    .fxdraw_weather_flakes = fxdraw_weather_flakes,
    .text_print_markup_grey = text_print_markup_grey,
    .text_print_menu_item = text_print_menu_item,
    .text_print_menu_item_right = text_print_menu_item_right,
    .sprite_queue_translucent_rect = sprite_queue_translucent_rect,
    .render_clear = render_clear,
    .render_clear_black = render_clear_black,
    .render_frame = render_frame,
    .render_present = render_present,
    .render_blit_backdrop = render_blit_backdrop,
    .otable_clear = otable_clear,
    .screen_draw_overlays = screen_draw_overlays,
    .screen_transition_stop = screen_transition_stop,
    .pic_load = pic_load,
    .pic_show = pic_show,
    .pic_free = pic_free,
    .world_restore_region = world_restore_region,
    .zone_update_visibility = zone_update_visibility,
    .render_configure = render_configure,
    .otable_setup = otable_setup,
    .render_reset_states = render_reset_states,
    .sprite_reset_clip = sprite_reset_clip,
    .anim_stream_stop = anim_stream_stop,
    .screen_update_transition = screen_update_transition,
    .menu_pulse_allow_step = menu_pulse_allow_step,
    .texanim_update = texanim_update,
    .text_print_centred_grey = text_print_centred_grey,
    .render_draw_overlay_now = render_draw_overlay_now,
    .render_set_clear_colour = render_set_clear_colour,
    .text_print_centred = text_print_centred,
    .text_print = text_print,
    .text_width = text_width,
    .text_print_menu_item_centred = text_print_menu_item_centred,
    .text_print_markup = text_print_markup,
    .screen_draw_dim = screen_draw_dim,
    .tile_load_pack = tile_load_pack,
    .tile_draw_image = tile_draw_image,
    .tile_draw_group = tile_draw_group,
    .sprite_natural_size = sprite_natural_size,
    .sprite_draw_element = sprite_draw_element,
    .sprite_draw_flat_rect = sprite_draw_flat_rect,
    .otable_alloc_node = otable_alloc_node,
    .otable_push = otable_push,
};
