#pragma once
// The model drawers' test screen: the recording hardware device (or the
// software device), a camera at the origin looking along +z, known blend
// rows, a small texture array, and models fixed up in the level arena.
#include "render/camera.h"
#include "render/model_draw.h"
#include "render/world_frame.h"
#include "tests/fixtures/model_builder.h"
#include "tests/render/render_screen.h"

#include <algorithm>
#include <cstring>
#include <set>

// Flat-colour texture `rgb` (0xRRGGBB) of blend mode `blend`.
inline Texture flat_texture(u32 rgb, u32 blend = 0, u8 alpha = 255)
{
    return Texture{static_cast<u16>(TEX_FLAT_COLOUR | blend << 12), -1, -1, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF,
                   rgb & 0xFF, alpha};
}

// A paged texture with float corners, drawn from no page.
inline Texture paged_texture(float u0, float u1, float v0, float v1, u16 flags = 0)
{
    Texture t{flags, -1, -1, 0, 0, 0, 0};
    std::memcpy(&t.u0, &u0, 4);
    std::memcpy(&t.u1, &u1, 4);
    std::memcpy(&t.v0, &v0, 4);
    std::memcpy(&t.v1, &v1, 4);
    return t;
}

struct DrawCall {
    std::vector<TlVertex> vertices;
};

struct Queued {
    u32 layer, bucket;
    const OrderingTableNode* node;
    std::vector<TlVertex> vertices;
};

class ModelScreen : public RenderScreen {
protected:
    void SetUp() override
    {
        RenderScreen::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
        std::memcpy(saved_rows_, gBlendRows, sizeof saved_rows_);
        std::memcpy(saved_rows_alpha_, gBlendRowsVertexAlpha, sizeof saved_rows_alpha_);
        std::memcpy(saved_material_, gMaterialBlendRows, sizeof saved_material_);
        std::memcpy(saved_material_alpha_, gMaterialBlendRowsVertexAlpha, sizeof saved_material_alpha_);
        // Mode 0 opaque, the others translucent; every vertex-alpha row blends.
        for (u32 i = 0; i < kBlendModes; ++i) {
            gBlendRows[i] = i ? BlendRow{1, 1, 1, 0} : BlendRow{0, 0, 0, 0};
            gBlendRowsVertexAlpha[i] = BlendRow{1, 1, 1, 0};
        }
        for (u32 i = 0; i < kMaterialRows; ++i) {
            gMaterialBlendRows[i] = gBlendRows[i % kBlendModes];
            gMaterialBlendRowsVertexAlpha[i] = gBlendRowsVertexAlpha[i % kBlendModes];
        }
        gRenderFeatures = RenderFeatures{};
        saved_camera_ = gCamera;
        gCamera = &camera_;
        camera_set_lens(kNormalLens);
        camera_build(&camera_);
        gCameraWorldPos[0] = gCameraWorldPos[1] = gCameraWorldPos[2] = 0.0f;
        gFogStartDist = 100.0f;
        gFogEndDist = 101.0f;
        gFogInvRange = 1.0f;
        gLightMode = 0;
        gTextureBank.textures = textures_;
        gTextureBank.texture_count = 0;
    }
    void TearDown() override
    {
        gCamera = saved_camera_;
        std::memcpy(gBlendRows, saved_rows_, sizeof saved_rows_);
        std::memcpy(gBlendRowsVertexAlpha, saved_rows_alpha_, sizeof saved_rows_alpha_);
        std::memcpy(gMaterialBlendRows, saved_material_, sizeof saved_material_);
        std::memcpy(gMaterialBlendRowsVertexAlpha, saved_material_alpha_, sizeof saved_material_alpha_);
        mem_level_destroy();
        RenderScreen::TearDown();
    }

    void set_textures(const std::vector<Texture>& t)
    {
        std::copy(t.begin(), t.end(), textures_);
        gTextureBank.texture_count = static_cast<i32>(t.size());
    }

    // The model fixed up in the level arena; its record's address.
    static u32 place(const ModelBuilder& m, bool strat)
    {
        Bytes b = model_block({m}, strat);
        u8* block = static_cast<u8*>(mem_level_alloc(static_cast<u32>(b.size())));
        EXPECT_NE(block, nullptr);
        if (!block)
            return 0;
        std::memcpy(block, b.data.data(), b.size());
        u8* cursor = block;
        u32 first = 0;
        bool ok = strat ? model_relocate_strat_models(&cursor, block + b.size(), 1, &first)
                        : model_relocate_level_models(&cursor, block + b.size(), 1, &first);
        EXPECT_TRUE(ok);
        return first;
    }

    // What the recording device drew, in order.
    static std::vector<DrawCall> draws()
    {
        std::vector<DrawCall> out;
        const auto& calls = headless_d3d_calls();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].text.rfind("draw ", 0) == 0)
                out.push_back({d3d_vertices(i)});
        return out;
    }
    static std::size_t drawn_vertices()
    {
        std::size_t n = 0;
        for (const DrawCall& d : draws())
            n += d.vertices.size();
        return n;
    }

    // The blue bytes of every vertex drawn: which flat colours were used.
    static std::set<u32> drawn_blues()
    {
        std::set<u32> out;
        for (const DrawCall& d : draws())
            for (const TlVertex& v : d.vertices)
                out.insert(v.diffuse & 0xFF);
        return out;
    }

    // Every queued node, by layer and bucket.
    static std::vector<Queued> queued()
    {
        std::vector<Queued> out;
        for (u32 layer = 0; layer < kOtableLayers; ++layer)
            for (u32 bucket = 0; bucket < kOtableBuckets; ++bucket)
                for (u32 a = gOrderingTable.heads[layer * kOtableBuckets + bucket]; a;) {
                    const auto* n = addr_ptr<OrderingTableNode>(a);
                    const auto* v = addr_ptr<TlVertex>(n->vertices);
                    out.push_back({layer, bucket, n, std::vector<TlVertex>(v, v + n->vertex_count)});
                    a = n->next;
                }
        return out;
    }

    Camera camera_{0, 0, 0, 0, 0, 0, 0.05f, 50.0f, 1.0f, 0, 0};

private:
    Camera* saved_camera_ = nullptr;
    Texture textures_[16]{};
    BlendRow saved_rows_[kBlendModes]{}, saved_rows_alpha_[kBlendModes]{};
    BlendRow saved_material_[kMaterialRows]{}, saved_material_alpha_[kMaterialRows]{};
};

// A square of side 2h in the plane z = 0 about the origin, facing -z (the
// camera at the origin sees it when it stands at positive z): two triangles.
inline ModelBuilder square_model(float h, u16 texture, u16 flags = 0)
{
    ModelBuilder m;
    m.vertex(-h, -h, 0).vertex(-h, h, 0).vertex(h, h, 0).vertex(h, -h, 0);
    m.triangle(0, 1, 2, texture, flags | POLY_BATCH_START).triangle(0, 2, 3, texture, flags);
    return m;
}

// A cube of side 2h about the origin with outward faces; face f is drawn in
// texture textures[f] and starts a batch.
inline ModelBuilder cube_model(float h, const std::array<u16, 6>& textures)
{
    ModelBuilder m;
    for (int i = 0; i < 8; ++i)
        m.vertex(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
    // Each face as a corner loop whose normal points out.
    const u16 faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int f = 0; f < 6; ++f) {
        const u16* q = faces[f];
        m.triangle(q[0], q[1], q[2], textures[f], POLY_BATCH_START).triangle(q[0], q[2], q[3], textures[f]);
    }
    return m;
}
