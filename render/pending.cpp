// Temporary bodies for renderer parts not built yet: the texture bank's
// parse and build, raw-image surfaces, the world frame, screen transitions,
// pictures, font text and the overlay. Each body goes when its
// real one lands; gRender (render_services.cpp) then names the real function.
#include "render/pending.h"

#include "render/rimg.h"
#include "render/texbank.h"

// No records to build yet: a loaded image counts as parsed, none as a
// failure, as the real parse will report.
bool texbank_parse() { return gTextureBank.image != nullptr; }
void texbank_free() {}
bool rimg_upload() { return true; }
// No surfaces exist yet; the images are forgotten as the real release does.
void rimg_free() { gRawImageCount = 0; }
void world_apply_region(u32) {}
void world_reset_view_state() {}
void world_save_region() {}
void camera_set_lens(i32) {}

// No transitions yet: none ever runs.
void screen_start_transition(i32) {}
bool screen_transition_running() { return false; }
i32 screen_get_transition_done() { return 1; }
void screen_tint_on() {}
void screen_tint_off() {}
void screen_set_tint(i32, i32, i32, i32) {}

// No weather is drawn yet.
void fxdraw_weather_streaks() {}
void fxdraw_weather_flakes() {}

// Font text and the overlay rectangle: nothing is drawn yet.
void text_print_markup_grey(const char*, i32, i32) {}
void text_print_menu_item(const char*, i32, i32, i32, u32, i32) {}
void* sprite_queue_translucent_rect(i32, i32, i32, i32, i32, i32, i32) { return nullptr; }

// Screen transitions' overlays and pictures: nothing is drawn yet.
void screen_draw_overlays() {}
void screen_transition_stop() {}
bool pic_load(const char*) { return false; }
// No picture is ever loaded, so none is shown.
i32 pic_show() { return 0; }
void pic_free() {}
void sprite_reset_clip() {}
void anim_stream_stop() {}
void screen_update_transition() {}
void menu_pulse_allow_step() {}
void texanim_update() {}
void zone_update_visibility() {}
void world_restore_region() {}
void text_print_centred_grey(const char*, i32) {}
void render_draw_overlay_now() {}
void text_print_menu_item_right(const char*, i32, i32, i32, i32) {}
void text_print_centred(const char*, i32, i32) {}
