#pragma once
// Game-flow screens drawn onto the ordering table of a 640 x 480 screen: a
// texture bank of one 256 x 256 page cut into a 16 x 16 grid (texture i is
// cell i, 16 texels square, so 16 x 8 virtual units), the HUD set starting
// at texture 0, the renderer's text calls recorded instead of drawn, and
// a settings store of the test's own.
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "display/disp_open.h"
#include "game/game_services.h"
#include "raster/tl_vertex.h"
#include "render/otable.h"
#include "render/render_services.h"
#include "tests/fixtures/registry_fixture.h"
#include "tests/fixtures/service_scope.h"
#include "tests/game/kept_front_end.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

struct TextCall {
    std::string text;
    i32 x, y, grey;
};

struct SpriteNode {
    u32 texture;  // the grid cell its unclipped corner lies in
    u32 flags;
    u32 colour;
    float x0, y0, x1, y1;
    float u0, v0;
};

struct OverlayScreen : RegistryTest {
    KeptFrontEnd kept;
    static constexpr u32 kTextures = 256;
    ServiceScope<RenderServices> render{gRender};
    ServiceScope<GameFlowServices> flow{gGameFlow};
    ScreenMetrics saved_metrics_{};
    RenderFeatures saved_features_{};
    Texture textures_[kTextures]{};
    TexturePage page_{};
    static inline std::vector<TextCall> sTexts;
    static inline std::vector<i32> sDims;

    void SetUp() override
    {
        RegistryTest::SetUp();
        ASSERT_TRUE(addr_space_init());
        ASSERT_NE(mem_frame_create(), nullptr);
        otable_setup(0, 1, 0.01f, 5.0f);
        saved_metrics_ = gScreenMetrics;
        saved_features_ = gRenderFeatures;
        gRenderFeatures = RenderFeatures{};
        gScreenMetrics.width = 640, gScreenMetrics.height = 480;
        gScreenMetrics.fwidth = 640.0f, gScreenMetrics.fheight = 480.0f;
        for (u32 i = 0; i < kTextures; ++i) {
            float u = static_cast<float>(i % 16) / 16.0f, v = static_cast<float>(i / 16) / 16.0f;
            textures_[i] = Texture{0, 0, -1, std::bit_cast<u32>(u), std::bit_cast<u32>(u + 1.0f / 16.0f),
                                   std::bit_cast<u32>(v), std::bit_cast<u32>(v + 1.0f / 16.0f)};
        }
        page_.width = page_.height = 256;
        gTextureBank.textures = textures_;
        gTextureBank.texture_count = kTextures;
        gTextureBank.pages = &page_;
        gTextureBank.page_count = 1;
        gHudSpriteBase = 0;
        sTexts.clear();
        sDims.clear();
        render->text_print = [](const char* s, i32 y, i32 r, i32, i32, i32, i32, i32 x) {
            sTexts.push_back({s, x, y, r});
        };
        render->text_print_centred = [](const char* s, i32 y, i32 grey) { sTexts.push_back({s, 256, y, grey}); };
        render->text_print_centred_grey = [](const char* s, i32 y) { sTexts.push_back({s, 256, y, 128}); };
        render->text_print_markup_grey = [](const char* s, i32 x, i32 y) { sTexts.push_back({s, x, y, 128}); };
        render->text_print_menu_item = [](const char* s, i32 y, i32 index, i32 selected, u32, i32 x) {
            sTexts.push_back({s, x, y, index == selected ? 1 : 0});
        };
        render->text_width = [](const char* s) { return 10 * static_cast<i32>(std::string(s).size()); };
        render->screen_draw_dim = [](i32 alpha) { sDims.push_back(alpha); };
    }
    void TearDown() override
    {
        otable_clear();
        mem_frame_destroy();
        texbank_reset();
        gScreenMetrics = saved_metrics_;
        gRenderFeatures = saved_features_;
        RegistryTest::TearDown();
    }

    // The nodes of layer 0, `bucket`, in the order the flush draws them.
    static std::vector<SpriteNode> nodes(u32 bucket = 0)
    {
        std::vector<SpriteNode> out;
        for (u32 a = gOrderingTable.heads[bucket]; a;) {
            const OrderingTableNode* n = addr_ptr<OrderingTableNode>(a);
            const TlVertex* v = addr_ptr<TlVertex>(n->vertices);
            u32 cell = static_cast<u32>(std::floor(v[0].v * 16.0f + 0.01f)) * 16 +
                       static_cast<u32>(std::floor(v[0].u * 16.0f + 0.01f));
            out.push_back({cell, n->flags, v[0].diffuse, v[0].x, v[0].y, v[2].x, v[2].y, v[0].u, v[0].v});
            a = n->next;
        }
        return out;
    }
    // The textures queued this frame, and a fresh table for the next.
    static std::vector<u32> textures_drawn()
    {
        std::vector<u32> out;
        for (const SpriteNode& n : nodes())
            out.push_back(n.texture);
        return out;
    }
    static void next_frame()
    {
        otable_clear();
        mem_frame_reset();
        sTexts.clear();
    }
    static bool drew(u32 texture)
    {
        for (u32 t : textures_drawn())
            if (t == texture)
                return true;
        return false;
    }
};
