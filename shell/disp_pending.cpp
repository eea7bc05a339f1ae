// Temporary bodies for the display layer until it is built: no display is
// open, so there is no device (all capabilities clear) and no gamma
// control. Delete this file when the display layer lands.
#include "shell/disp_services.h"

u8 gDeviceCaps[kDeviceCapCount];

bool disp_gamma_set_ramp(const u16*)
{
    return false;
}
