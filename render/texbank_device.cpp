// What the bank tells the open device outside the build: palettes the
// animations changed, and that its managed textures are no longer wanted.
#include "render/texbank.h"

#include "display/disp_open.h"
#include "platform/plat_display.h"

void texbank_evict()
{
    if (gDisplayOpen && gDirectDraw)
        plat_evict_managed_textures(gDirectDraw);
}

bool texbank_upload_palettes()
{
    TextureBank& b = gTextureBank;
    for (i32 i = 0; i < b.palette_count; ++i) {
        TexturePalette& p = b.palettes[i];
        if (!p.dirty)
            continue;
        // Without a device palette the cycle was built as a flip-book, so
        // there is nothing to send.
        if (p.palette && plat_palette_set_entries(p.palette, 0, p.count, p.entries) != PLAT_OK)
            return false;  // this and the later palettes stay dirty
        p.dirty = 0;
    }
    return true;
}
