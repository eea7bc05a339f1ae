// Temporary bodies for renderer parts not built yet: no transition ever
// runs. Delete each body when its part lands.
#include "render/render_services.h"

void world_reset_view_state() {}

void screen_start_transition(i32) {}

bool screen_transition_running()
{
    return false;
}
