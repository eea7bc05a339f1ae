// Temporary bodies for the display layer until it is built: no display is
// open, so there is no device (all capabilities clear) and no gamma
// control. Delete this file when the display layer lands.
#include "shell/disp_services.h"

u8 gDeviceCaps[kDeviceCapCount];

bool disp_gamma_set_ramp(const u16*)
{
    return false;
}

u8 gDisplayOpen;

bool disp_enumerate() { return false; }
bool disp_open_startup() { return false; }
bool disp_open_from_registry() { return false; }
void disp_close() {}
void disp_free_drivers() {}
bool disp_restore_all() { return false; }
bool screen_capture_tga(const char*) { return false; }
