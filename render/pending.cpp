// Temporary bodies for renderer parts not built yet: the world passes'
// drawers, screen transitions, pictures, font text and the overlay. Each
// body goes when its real one lands; gRender (render_services.cpp) then
// names the real function.
#include "render/pending.h"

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

// The world passes draw nothing yet: no sky, map objects, shadows, strats
// or particles.
void text_print_centred_grey(const char*, i32) {}
void sky_draw(const MapRegion*, const Pose*) {}
void world_draw_map_objects(MapRecord*, u32) {}
void shadow_draw_strats() {}
void world_draw_strats() {}
void fxdraw_particles() {}
void sprite_reset_clip() {}
void anim_stream_stop() {}
void screen_update_transition() {}
void menu_pulse_allow_step() {}
void render_draw_overlay_now() {}
void text_print_menu_item_right(const char*, i32, i32, i32, i32) {}
void text_print_centred(const char*, i32, i32) {}
void text_print_menu_item_centred(const char*, i32, i32, i32) {}
// No font yet: every text is empty.
i32 text_width(const char*) { return 0; }
