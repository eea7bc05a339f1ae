// Temporary bodies for renderer parts not built yet. Delete each body when
// its part lands.
#include "render/render_services.h"

void world_reset_view_state() {}
