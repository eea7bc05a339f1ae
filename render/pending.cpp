// Temporary bodies for the renderer until it is built: no transition ever
// runs. Delete this file when the real renderer lands.
#include "render/render_services.h"

void screen_start_transition(i32) {}

bool screen_transition_running()
{
    return false;
}
