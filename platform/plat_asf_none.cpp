// Built without FFmpeg: music files in the container load as nothing, and
// the music stays silent.
#include "platform/plat_asf.h"

bool plat_asf_read(const u8*, u64, u32, u64, PlatPcm*)
{
    return false;
}
