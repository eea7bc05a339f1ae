// Trails: ribbons of Gouraud quads between successive point pairs, their
// stored colours fading toward black a fixed step per tick.
#include "core/frame_clock.h"
#include "render/clip.h"
#include "render/fxdraw.h"
#include "render/otable.h"
#include "render/prim.h"
#include "render/render_config.h"
#include "render/render_services.h"
#include "world/world_services.h"

#include <algorithm>

namespace {

constexpr u32 kFadePerTick = 40;

u32 fade(u32 colour, u32 t)
{
    u32 out = 0;
    for (u32 shift : {16u, 8u, 0u}) {
        u32 c = colour >> shift & 0xFF;
        out |= (c > t ? c - t : 0) << shift;
    }
    return out;
}

void draw_trail(Trail& t)
{
    u32 n = std::min(t.count, kTrailPoints);
    u32 step = gFrameTicks > 0 ? static_cast<u32>(gFrameTicks) * kFadePerTick : 0;
    u32 mask = 0;
    for (u32 i = 0; i < n; ++i) {
        t.colours[i] = fade(t.colours[i], step);
        float c[4];
        fxdraw_transform(gViewProj, t.points[i][0], t.points[i][1], t.points[i][2], c);
        t.clip[i] = TrailClip{c[0], c[1], c[2], c[3], clip_outcode(c)};
        mask |= t.clip[i].outcode;
    }
    const BlendRow& sorted = gBlendRows[2];
    const BlendRow& now = gBlendRowsVertexAlpha[2];
    // The oldest pair starts no quad.
    for (u32 j = 1; j + 2 <= n / 2; ++j) {
        const u32 order[4] = {2 * j, 2 * j + 1, 2 * j + 3, 2 * j + 2};
        TlVertex quad[4];
        float depth = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const TrailClip& c = t.clip[order[k]];
            quad[k] = TlVertex{c.x, c.y, c.z, c.w, t.colours[order[k]] | 0xFF000000u, 0, 0.0f, 0.0f};
            depth = std::max(depth, c.w);
        }
        TlVertex list[kClipListMax];
        i32 count = clip_project_polygon(list, quad, 4, mask);
        PrimFlags base = PRIM_FAN | PRIM_LIT | PRIM_NO_ZWRITE;
        PrimFlags queued = base | fxdraw_row_flags(sorted);
        // SortColourKey sorts a trail with the keyed primitives, though it
        // has no texture.
        if (fxdraw_queues(queued, true)) {
            fxdraw_queue(list, count, -1, queued, depth, 0, false);
            continue;
        }
        // Drawn at once from frame-pool memory too: a quad the pool cannot
        // hold is skipped, as a queued one is.
        TlVertex* copy = count > 0 ? otable_alloc_vertices(count) : nullptr;
        if (!copy)
            continue;
        std::copy(list, list + count, copy);
        prim_draw(copy, count, nullptr, 0, nullptr, nullptr, base | fxdraw_row_flags(now));
    }
}

}  // namespace

void fxdraw_trails()
{
    if (!gTrails)
        return;
    for (u32 i = 0; i < kTrailCount; ++i)
        if (gTrails[i].owner)
            draw_trail(gTrails[i]);
}
