#pragma once
// The 2D overlay's tests: the 320 x 200 screen, a texture bank of one page
// and a few textures, the sprite clip reset, and the nodes queued at the
// front of the ordering table read back in drawing order.
#include "raster/tl_vertex.h"
#include "render/sprite.h"
#include "tests/render/render_screen.h"

#include <bit>
#include <vector>

struct QueuedNode {
    PrimFlags flags;
    i32 page;
    std::vector<TlVertex> v;
};

class OverlayTest : public RenderScreen {
protected:
    // 0: the page's left half (u 0..0.5, v 0..1); 1: a flat colour (page -1);
    // 2: the whole page.
    Texture textures_[3]{};
    TexturePage page_{};

    void SetUp() override
    {
        RenderScreen::SetUp();
        textures_[0] = texture(0, 0.0f, 0.5f, 0.0f, 1.0f);
        textures_[1] = Texture{TEX_FLAT_COLOUR, -1, -1, 0xFF, 0, 0, 0};
        textures_[2] = texture(0, 0.0f, 1.0f, 0.0f, 1.0f);
        gTextureBank.textures = textures_;
        gTextureBank.texture_count = 3;
        gTextureBank.pages = &page_;
        gTextureBank.page_count = 1;
    }
    static Texture texture(i8 page, float u0, float u1, float v0, float v1)
    {
        return Texture{0, page, -1, std::bit_cast<u32>(u0), std::bit_cast<u32>(u1), std::bit_cast<u32>(v0),
                       std::bit_cast<u32>(v1)};
    }
    void open_screen() { open_software(true); }
    // Layer 0, bucket 0 in the order the flush draws it.
    static std::vector<QueuedNode> front_nodes()
    {
        std::vector<QueuedNode> out;
        for (u32 a = gOrderingTable.heads[0]; a;) {
            const OrderingTableNode* n = addr_ptr<OrderingTableNode>(a);
            const TlVertex* v = addr_ptr<TlVertex>(n->vertices);
            out.push_back({n->flags, n->page, std::vector<TlVertex>(v, v + n->vertex_count)});
            a = n->next;
        }
        return out;
    }
};

// Virtual units to the test screen's pixels.
inline float px_x(float x) { return x * static_cast<float>(kScreenW) / 512.0f; }
inline float px_y(float y) { return y * static_cast<float>(kScreenH) / 240.0f; }
