// Temporary bodies for the renderer until it is built. Delete this file
// when the real renderer lands.
#include "render/render_services.h"

i32 gDrawRange;
i32 gZoneHeight;
i32 gZoneHeightOverride;

void camera_set_lens(i32) {}
i32 screen_get_transition_done() { return 1; }
