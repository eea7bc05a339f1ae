// Temporary bodies for renderer parts not built yet. Delete each body when
// its part lands.
#include "render/render_services.h"

void world_reset_view_state() {}

// No transitions yet: none ever runs.
void screen_start_transition(i32) {}
bool screen_transition_running() { return false; }
