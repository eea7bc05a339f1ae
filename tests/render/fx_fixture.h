#pragma once
// The effects drawers' screen: the recording hardware-like device, a camera
// at the origin looking along +z (world -z) with unit projection scales, so
// view and clip coordinates are the renderer's own, a bank of two textures
// on one page, and particles linked from a local pool.
#include "core/render_options.h"
#include "render/camera.h"
#include "render/fxdraw.h"
#include "render/world_frame.h"
#include "tests/render/render_screen.h"
#include "world/world_services.h"

#include <bit>
#include <string>
#include <vector>

class FxScreen : public RenderScreen {
protected:
    void SetUp() override
    {
        RenderScreen::SetUp();
        saved_metrics_ = gScreenMetrics;
        saved_bank_ = gTextureBank;
        saved_options_ = gRenderOptions;
        saved_list_ = gParticleList;
        saved_pool_size_ = gParticlePoolSize;
        gParticleList = nullptr;
        gWeatherOn = 0;
        open_hardware();
        gRenderOptions.Alpha = gRenderOptions.Lighting = 1;
        render_configure();  // blended slot 1, additive slot 2
        gDeviceCaps[CAP_ZBUFFER] = 0;  // drawn at once, in order
        set_camera(0.1f, 20.0f);
        page_ = TexturePage{1, 256, 256, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        textures_.assign(2, texture(0, 0.25f, 0.75f, 0.0f, 1.0f));
        set_bank();
        headless_d3d_clear_calls();
    }
    void TearDown() override
    {
        gParticleList = saved_list_;
        gParticlePoolSize = saved_pool_size_;
        gTextureBank = saved_bank_;
        gScreenMetrics = saved_metrics_;
        gRenderOptions = saved_options_;
        gWeatherOn = 0;
        RenderScreen::TearDown();
    }

    void set_camera(float near_plane, float far_plane)
    {
        gProjScaleX = gProjScaleY = 1.0f;
        Camera c{0, 0, 0, 0, 0, 0, near_plane, far_plane, 1.0f, 0, 0};
        camera_build(&c);
        gDepthInvRange = 0.99999988f / (far_plane - near_plane);
        otable_setup(0, 1, near_plane, far_plane);
    }
    // The geometry the drawers compute from the screen size alone.
    static void screen_size(float w, float h)
    {
        gScreenMetrics.fwidth = w;
        gScreenMetrics.fheight = h;
        gScreenMetrics.half_width = w / 2;
        gScreenMetrics.half_height = h / 2;
        gScreenMetrics.viewport.left = gScreenMetrics.viewport.top = 0;
        gScreenMetrics.viewport.right = w;
        gScreenMetrics.viewport.bottom = h;
    }

    static Texture texture(i8 page, float u0, float u1, float v0, float v1, u16 flags = 0)
    {
        return Texture{flags, page, -1, std::bit_cast<u32>(u0), std::bit_cast<u32>(u1), std::bit_cast<u32>(v0),
                       std::bit_cast<u32>(v1)};
    }
    void set_bank()
    {
        gTextureBank.textures = textures_.data();
        gTextureBank.texture_count = static_cast<i32>(textures_.size());
        gTextureBank.pages = &page_;
        gTextureBank.page_count = 1;
    }

    // Links the particles in order as the active list.
    void link(std::vector<Particle>& ps)
    {
        for (std::size_t i = 0; i < ps.size(); ++i) {
            ps[i].next = i + 1 < ps.size() ? &ps[i + 1] : nullptr;
            ps[i].prev = i ? &ps[i - 1] : nullptr;
        }
        gParticleList = ps.empty() ? nullptr : &ps[0];
        gParticlePoolSize = static_cast<u32>(ps.size());
    }
    // A particle at renderer-space (x, y, depth): world z is the negated depth.
    static Particle particle(float x, float y, float depth, u16 flags, i32 size)
    {
        Particle p{};
        p.x = static_cast<i32>(x * 4096);
        p.y = static_cast<i32>(y * 4096);
        p.z = static_cast<i32>(-depth * 4096);
        p.flags = flags;
        p.size = size;
        p.life = 20;
        p.colour = 0x808080;
        return p;
    }

    // The recorded draws: their vertices, and the render-state texts.
    static std::vector<std::vector<TlVertex>> draws()
    {
        std::vector<std::vector<TlVertex>> out;
        const auto& calls = headless_d3d_calls();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].text.rfind("draw", 0) == 0)
                out.push_back(d3d_vertices(i));
        return out;
    }
    static bool recorded(const std::string& text)
    {
        for (const std::string& t : d3d_texts())
            if (t == text)
                return true;
        return false;
    }
    // The nodes queued on the ordering table, newest first per bucket.
    static std::vector<const OrderingTableNode*> queued()
    {
        std::vector<const OrderingTableNode*> out;
        for (u32 a : gOrderingTable.heads)
            for (u32 n = a; n;) {
                const auto* node = addr_ptr<OrderingTableNode>(n);
                out.push_back(node);
                n = node->next;
            }
        return out;
    }

    std::vector<Texture> textures_;
    TexturePage page_{};

private:
    ScreenMetrics saved_metrics_{};
    TextureBank saved_bank_{};
    RenderOptions saved_options_{};
    Particle* saved_list_ = nullptr;
    u32 saved_pool_size_ = 0;
};
