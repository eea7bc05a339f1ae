// Temporary bodies for renderer parts not built yet: no transition ever
// runs. Delete each body when its part lands.
#include "render/render_services.h"

void world_reset_view_state() {}

void screen_start_transition(i32) {}

bool screen_transition_running()
{
    return false;
}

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
void light_lists_create() {}
