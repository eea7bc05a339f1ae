// Built without FFmpeg: music files in the container load as nothing, and
// the music stays silent.
#include "audio/vsd_asf.h"

bool vsd_asf_read(const u8*, u64, VsdSample*)
{
    return false;
}
