// Temporary bodies for renderer parts not built yet: the texture bank's
// parse and build, raw-image surfaces and the world frame's region. Delete
// each body when its part lands.
#include "render/render_services.h"

#include "render/rimg.h"
#include "render/texbank.h"

// Until the render configuration derives them: the options' defaults.
RenderFeatures gRenderFeatures = {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
Light* gPlayerLight;

// No records to build yet: a loaded image counts as parsed, none as a
// failure, as the real parse will report.
bool texbank_parse() { return gTextureBank.image != nullptr; }
void texbank_free() {}
bool rimg_upload() { return true; }
// No surfaces exist yet; the images are forgotten as the real release does.
void rimg_free() { gRawImageCount = 0; }
// Weak, like the transition and tint calls below, so that a test program
// can put recording stand-ins in their place.
[[gnu::weak]] void world_apply_region(u32) {}
void world_reset_view_state() {}

// No transitions yet: none ever runs.
[[gnu::weak]] void screen_start_transition(i32) {}
bool screen_transition_running() { return false; }
[[gnu::weak]] void screen_tint_on() {}
[[gnu::weak]] void screen_tint_off() {}
[[gnu::weak]] void screen_set_tint(i32, i32, i32, i32) {}

i32 gDrawRange;
u32 gZoneHeightOverride;

void camera_set_lens(i32) {}
void world_save_region() {}
[[gnu::weak]] i32 screen_get_transition_done() { return 1; }

// No weather is drawn yet.
void fxdraw_weather_streaks() {}
void fxdraw_weather_flakes() {}
// The frame and pictures: nothing is drawn or presented yet.
float gWorldNear;
[[gnu::weak]] void render_clear() {}
[[gnu::weak]] void render_clear_black() {}
[[gnu::weak]] bool render_frame() { return true; }
[[gnu::weak]] void render_present() {}
void otable_clear() {}
void screen_draw_overlays() {}
void screen_transition_stop() {}
bool pic_load(const char*) { return false; }
void pic_show() {}
void pic_free() {}

// Font text and the overlay rectangle: nothing is drawn yet. Weak, so that
// a test program can record them.
[[gnu::weak]] void text_print_markup_grey(const char*, i32, i32) {}
[[gnu::weak]] void text_print_menu_item(const char*, i32, i32, i32, u32, i32) {}
[[gnu::weak]] void* sprite_queue_translucent_rect(i32, i32, i32, i32, i32, i32, i32) { return nullptr; }
