// Trails: four ribbons of up to 20 points that strats feed from two bones
// of their model; the renderer draws them as fading strips.
#include "core/addr_space.h"
#include "world/fx.h"

Trail* gTrails;

void trail_clear_all()
{
    if (!gTrails)
        gTrails = static_cast<Trail*>(addr_slot_take(ADDR_SLOT_EFFECTS));
    for (u32 i = 0; gTrails && i < kTrailCount; ++i)
        gTrails[i].owner = 0;
}

Trail* trail_at(u32 addr)
{
    if (!gTrails || !addr)
        return nullptr;
    for (u32 i = 0; i < kTrailCount; ++i) {
        if (addr_of(&gTrails[i]) == addr)
            return &gTrails[i];
    }
    return nullptr;
}

// Points are kept oldest first; a full trail drops its oldest point.
void trail_add_point(Trail* t, const i32 point[3], u32 colour)
{
    u32 i = t->count;
    if (i >= kTrailPoints) {
        for (u32 k = 1; k < kTrailPoints; ++k) {
            for (int c = 0; c < 3; ++c)
                t->points[k - 1][c] = t->points[k][c];
            t->colours[k - 1] = t->colours[k];
        }
        i = kTrailPoints - 1;
    } else {
        ++t->count;
    }
    t->points[i][0] = static_cast<float>(point[0]) / 4096.0f;
    t->points[i][1] = static_cast<float>(point[1]) / 4096.0f;
    t->points[i][2] = -(static_cast<float>(point[2]) / 4096.0f);
    // Particle colours hold red in the low byte; trails hold 0x00RRGGBB.
    t->colours[i] = ((colour >> 16) & 0xFF) | ((colour & 0xFF) << 16) | (colour & 0xFF00);
}
