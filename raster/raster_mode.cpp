/*
 * Drops the texel-alpha bit from a key that reads 32-bit texels when the page's texels are not 4
 * bytes wide.
 */
#include "raster/raster_mode.h"

#include <cassert>

RasterModeKey raster_page_key(RasterModeKey key, const RasterPage* page)
{
    const bool reads_32 = (key & RASTER_KEY_TEXEL_ALPHA) && !(key & RASTER_KEY_ADD);
    // A null page or null texels keep the key unchanged.
    if (reads_32 && page && page->texels && page->texel_bytes != 4) {
        assert(!"a texel-alpha mode needs a page of 32-bit texels");
        key &= ~RASTER_KEY_TEXEL_ALPHA;
    }
    return key;
}
