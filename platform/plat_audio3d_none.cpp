// The build without a 3D renderer: nothing is ever available.
#include "platform/plat_audio3d.h"

bool plat_audio3d_available()
{
    return false;
}

bool plat_audio3d_open(u32)
{
    return false;
}

void plat_audio3d_close() {}

void plat_audio3d_set_listener(const float*, const float*, const float*) {}

void plat_audio3d_set_environment(u32, float) {}

void plat_audio3d_render(const PlatAudio3dChannel*, u32, i16*, u32) {}
