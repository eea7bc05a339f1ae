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
void world_apply_region(u32) {}
void world_reset_view_state() {}

// No transitions yet: none ever runs.
void screen_start_transition(i32) {}
bool screen_transition_running() { return false; }

i32 gDrawRange;
u32 gZoneHeightOverride;

void camera_set_lens(i32) {}
void world_save_region() {}
i32 screen_get_transition_done() { return 1; }

// The frame and pictures: nothing is drawn or presented yet.
float gWorldNear;
void render_clear() {}
void render_clear_black() {}
bool render_frame() { return true; }
void render_present() {}
void otable_clear() {}
void screen_draw_overlays() {}
void screen_transition_stop() {}
bool pic_load(const char*) { return false; }
void pic_show() {}
void pic_free() {}
