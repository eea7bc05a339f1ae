// Temporary body for the screen capture until it is built: no file is
// written. Delete this file when the capture lands.
#include "shell/disp_services.h"

bool screen_capture_tga(const char*, PlatDriver*, PlatSurface*)
{
    return false;
}
