#pragma once
// The renderer's operations that are not built yet: each does nothing and
// reports what an empty renderer would. Each body goes when its real one
// lands.
#include "render/render_services.h"

struct MapRecord;
struct MapRegion;
struct Pose;

void screen_start_transition(i32 kind);
bool screen_transition_running();
i32 screen_get_transition_done();
void screen_tint_on();
void screen_tint_off();
void screen_set_tint(i32 red, i32 green, i32 blue, i32 alpha);
void fxdraw_weather_streaks();
void fxdraw_weather_flakes();
void text_print_markup_grey(const char* s, i32 x, i32 y);
void text_print_menu_item(const char* s, i32 y, i32 index, i32 selected, u32 flags, i32 x);
void text_print_menu_item_right(const char* s, i32 y, i32 index, i32 selected, i32 width);
void* sprite_queue_translucent_rect(i32 x0, i32 x1, i32 y0, i32 y1, i32 red, i32 green, i32 blue);
void screen_draw_overlays();
void screen_transition_stop();
bool pic_load(const char* file);
i32 pic_show();
void pic_free();

// The world passes' drawers and the texts the world frame prints.
void text_print_centred_grey(const char* s, i32 y);
void sky_draw(const MapRegion* region, const Pose* pose);
void world_draw_map_objects(MapRecord* map, u32 models);
void shadow_draw_strats();
void world_draw_strats();
void fxdraw_particles();
void sprite_reset_clip();
void anim_stream_stop();
void screen_update_transition();
void menu_pulse_allow_step();
void render_draw_overlay_now();
void text_print_centred(const char* s, i32 y, i32 grey);
void text_print_menu_item_centred(const char* s, i32 y, i32 index, i32 selected);
i32 text_width(const char* s);
