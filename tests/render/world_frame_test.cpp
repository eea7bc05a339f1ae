// The world frame: region settings, fog and the far plane at both ends of
// the draw distance, the degenerate ranges, the player light, the flicker
// and the mode dispatch; and a software frame of a lit floor quad.
#include "audio/audio_services.h"
#include "core/render_options.h"
#include "game/game_services.h"
#include "game/mode.h"
#include "render/camera.h"
#include "render/clip.h"
#include "render/light.h"
#include "render/tex_colour.h"
#include "render/world_frame.h"
#include "tests/fixtures/service_scope.h"
#include "tests/render/render_screen.h"
#include "tests/world/kept_camera.h"
#include "world/world_services.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Each stub a test installs appends one string here; SetUp empties it, so a test compares only the
// calls made during its own run.
std::vector<std::string> sCalls;

// Each test gets a fresh level memory and light lists, and gCamera points at the fixture's own
// camera. The installed region has low and high fog and draw values that all differ, so a result
// shows which end was used. TearDown undoes this before the level memory is destroyed.
class WorldFrame : public RenderScreen {
protected:
    void SetUp() override
    {
        RenderScreen::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
        light_lists_create();
        saved_camera_ = gCamera;
        // Applying a region writes the near and far planes and the lens into camera_; the previous
        // camera is restored in TearDown.
        gCamera = &camera_;
        gWorldNear = 0.05f;
        region_.light_mode = 0;
        // Distances are in 4096ths of a world unit: fog 4 and range 8 at the low end, 12 and 20 at
        // the high end. So gWorldFar comes out as 8.0 at the low end.
        region_.fog_start_low = 4 * 4096;
        region_.draw_range_low = 8 * 4096;
        region_.fog_start_high = 12 * 4096;
        region_.draw_range_high = 20 * 4096;
        region_.ambient[0] = region_.ambient[1] = region_.ambient[2] = 64;
        region_.clear[0] = 0x10;
        region_.clear[1] = 0x20;
        region_.clear[2] = 0x30;
        // Applying the region passes this to snd_set_environment as the pair 5 and 42, its low and
        // high bytes, which the first test checks.
        region_.sound_env = 0x2A05;
        gStartRegion = &region_;
        gLevel.loaded = 1;
        // Fog only follows the draw distance in play and demo, so the mode is reset and then set
        // to play.
        mode_reset();
        gGameMode = MODE_PLAY;
        // The camera strat and its aim at the origin; a test that draws
        // places them.
        gCameraPose = Pose{};
        gCameraAimPoint[0] = gCameraAimPoint[1] = gCameraAimPoint[2] = 0;
        sCalls.clear();
    }
    void TearDown() override
    {
        // Removing the head each time empties the list; the lights must be unlinked before the
        // level memory they came from goes.
        while (gMapLightList->head)
            light_list_remove(gMapLightList, gMapLightList->head->light);
        while (gPlayerLightList->head)
            light_list_remove(gPlayerLightList, gPlayerLightList->head->light);
        // playerstrat can point at a Strat on a test's stack; clearing it here keeps later tests
        // from reading freed memory.
        gPlayerLight = nullptr;
        gStartRegion = gSavedRegion = nullptr;
        gLevel.loaded = 0;
        gGameMode = 0;
        playerstrat = nullptr;
        DrawDistanceScale = 0;
        gCamera = saved_camera_;
        mem_level_destroy();
        RenderScreen::TearDown();
    }
    Camera camera_{0, 0, 0, 0, 0, 0, 0.01f, 5.0f, 60.0f, 0, 0};
    Camera* saved_camera_ = nullptr;
    MapRegion region_{};
    KeptCamera camera_words_;
};

TEST_F(WorldFrame, RegionApplySetsTheSceneAndTheFogScalesWithDrawDistance)
{
    ServiceScope<AudioServices> audio{gAudio};
    audio->snd_set_environment = [](i16 p, i16 b) { sCalls.push_back(std::to_string(p) + " " + std::to_string(b)); };
    gZoneHeightOverride = 5;
    gRender.world_apply_region(0);
    // Applying a region clears any zone height override.
    EXPECT_EQ(gZoneHeightOverride, 0u);
    EXPECT_EQ(gDrawRange, 8 * 4096);
    EXPECT_EQ(gWorldFar, 8.0f);
    EXPECT_EQ(gFogStartDist, 4.0f);
    // The depth scale is 0.99999988 / (far - near) = 0.99999988 / 7.95. The fog scale is 1 / (8 -
    // 4).
    EXPECT_FLOAT_EQ(gDepthInvRange, 0.99999988f / (8.0f - 0.05f));
    EXPECT_FLOAT_EQ(gFogInvRange, 0.25f);
    EXPECT_EQ(camera_.far_plane, 8.0f);
    EXPECT_EQ(camera_.near_plane, 0.05f);
    EXPECT_NEAR(camera_.fov, 1.63529f, 1e-5) << "the normal lens";
    EXPECT_EQ(gClearColour, 0x102030u);
    // The region's ambient 64 becomes 64 / 255 of full.
    EXPECT_FLOAT_EQ(gMapLightList->ambient.set[0], 64 * 0.003921569f);
    EXPECT_EQ(sCalls, (std::vector<std::string>{"5 42"}));

    struct Case {
        float s;
        i32 fog, range;
        float far, fog_dist;
    } cases[] = {
        {0.0f, 4 * 4096, 8 * 4096, 4.0f, 2.0f},  // the shortest distance halves both
        {1.0f, 12 * 4096, 20 * 4096, 20.0f, 12.0f},
    };
    for (const Case& c : cases) {
        DrawDistanceScale = c.s;
        world_update_fog();
        EXPECT_EQ(gFogStart, c.fog);
        EXPECT_EQ(gDrawRange, c.range);
        EXPECT_FLOAT_EQ(gWorldFar, c.far);
        EXPECT_FLOAT_EQ(gFogEndDist, c.far);
        EXPECT_FLOAT_EQ(gFogStartDist, c.fog_dist);
        EXPECT_FLOAT_EQ(camera_.far_plane, c.far);
    }

    // In map select the fog is not recomputed, so the range stays at the high end set by the last
    // case.
    gGameMode = MODE_MAP_SELECT;
    DrawDistanceScale = 0;
    world_update_fog();
    EXPECT_EQ(gDrawRange, 20 * 4096) << "outside play and demo the fog stays";
}

TEST_F(WorldFrame, DegenerateRangesStayFinite)
{
    // A draw range of 0 and a fog start at the draw range.
    region_.draw_range_low = 0;
    region_.fog_start_low = 0;
    gRender.world_apply_region(0);
    EXPECT_GT(gWorldFar, gWorldNear);
    EXPECT_TRUE(std::isfinite(gDepthInvRange));
    EXPECT_TRUE(std::isfinite(gFogInvRange));
    region_.draw_range_low = region_.fog_start_low = 8 * 4096;
    gRender.world_apply_region(0);
    EXPECT_EQ(gFogInvRange, 0.0f) << "fog starting at the far plane never shows";
    EXPECT_TRUE(std::isfinite(camera_.far_plane));
}

TEST_F(WorldFrame, SaveAndRestoreRegion)
{
    // Restore puts the saved region back and applies it again, so the range returns to the low-end
    // 8 units.
    world_save_region();
    MapRegion other = region_;
    other.draw_range_low = 2 * 4096;
    gStartRegion = &other;
    gRender.world_apply_region(0);
    EXPECT_EQ(gDrawRange, 2 * 4096);
    gRender.world_restore_region();
    EXPECT_EQ(gStartRegion, &region_);
    EXPECT_EQ(gDrawRange, 8 * 4096);
}

TEST_F(WorldFrame, PlayerLightFollowsThePlayerOnlyInLightMode1)
{
    // The player is at world (1, -3/4096, 2). The expected light adds 8 x 4096 / 4 = 8192 to the
    // height, and the renderer negates z, giving -2.
    Strat player{};
    player.pose.pos[0] = 4096;
    player.pose.pos[1] = -3;
    player.pose.pos[2] = 2 * 4096;
    playerstrat = &player;
    region_.light_mode = 1;
    gRender.world_apply_region(0);
    world_draw_frame();
    ASSERT_NE(gPlayerLight, nullptr);
    EXPECT_EQ(gPlayerLightList->head->light, gPlayerLight);
    EXPECT_EQ(gPlayerLight->position[0], 1.0f);
    EXPECT_FLOAT_EQ(gPlayerLight->position[1], (-3 + 8 * 4096 / 4) / 4096.0f);
    EXPECT_EQ(gPlayerLight->position[2], -2.0f);
    EXPECT_EQ(gPlayerLight->outer, 8.0f) << "the draw range, not the halved far plane";
    // Inner 4 is the fog start and inv_range is 1 / (8 - 4).
    EXPECT_EQ(gPlayerLight->inner, 4.0f);
    EXPECT_EQ(gPlayerLight->inv_range, 0.25f);

    // With light mode 0 the frame no longer moves the light; only world_reset_view_state drops it.
    region_.light_mode = 0;
    gRender.world_apply_region(0);
    player.pose.pos[0] = 9 * 4096;
    world_draw_frame();
    EXPECT_EQ(gPlayerLight->position[0], 1.0f) << "left where it was";
    world_reset_view_state();
    EXPECT_EQ(gPlayerLight, nullptr);
}

TEST_F(WorldFrame, FlickerHoldsWhilePausedAndModesDispatch)
{
    ServiceScope<GameFlowServices> flow{gGameFlow};
    flow->mode_sprite_panel_draw = [] { sCalls.push_back("panel"); };
    flow->mapsel_draw = [] { sCalls.push_back("mapsel"); };
    gRender.world_apply_region(0);
    // While paused, 20 frames leave the flicker index at 2. Unpaused, the test asks only that it
    // changes within 20 frames, not how fast.
    gPaused = 1;
    gFlickerIndex = 2;
    for (int i = 0; i < 20; ++i)
        world_draw_frame();
    EXPECT_EQ(gFlickerIndex, 2);
    gPaused = 0;
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        world_draw_frame();
        moved |= gFlickerIndex != 2;
    }
    EXPECT_TRUE(moved);

    u32 frames = gWorldFrameCount;
    gGameMode = MODE_SPRITE_PANEL;
    world_draw_frame();
    gGameMode = MODE_MAP_SELECT;
    world_draw_frame();
    // Mode 1 reaches neither stub, yet the frame counter still advances for all three modes.
    gGameMode = 1;
    world_draw_frame();
    EXPECT_EQ(sCalls, (std::vector<std::string>{"panel", "mapsel"}));
    EXPECT_EQ(gWorldFrameCount, frames + 3) << "counted in every mode";
}

// A textured floor quad one unit below the camera, lit by the region's
// ambient and one directional light from straight above, projected through
// the frame's camera and queued for the frame's flush as a grey-lit
// primitive: the rasterizer scales each texel channel by blue / 8 / 32.
TEST_F(WorldFrame, SoftwareFrameOfALitFloorQuad)
{
    open_software(false);
    std::vector<u16> texels(256 * 256, 0x7C00);  // 555 red
    TexturePage page{1, 256, 256, nullptr, nullptr, nullptr, texels.data(), nullptr, nullptr};
    gTextureBank.pages = &page;
    gTextureBank.page_count = 1;
    gRenderFeatures.ColouredLighting = 1;
    Light* sun = light_create(LIGHT_DIRECTIONAL, 0.5f, 0.5f, 0.5f, 0, 1, 0, 0, 0, 0);
    light_list_add(gMapLightList, sun);
    gRender.world_apply_region(0);
    // The camera is one unit up and aims at world z 3, which is z -3 in renderer space, the quad's
    // centre.
    gCameraPose.pos[1] = 4096;
    const i32 aim[3] = {0, 0, 3 * 4096};
    gCameraAimPoint[0] = aim[0];
    gCameraAimPoint[1] = aim[1];
    gCameraAimPoint[2] = aim[2];
    render_clear();
    // This first frame only builds gViewProj; nothing has been queued yet.
    ASSERT_TRUE(render_frame());  // builds the frame's camera

    // Renderer space: y up, z the negated world z.
    const float corners[4][3] = {{-1, 0, -2}, {1, 0, -2}, {1, 0, -4}, {-1, 0, -4}};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    const float centre[3] = {0, 0, -3};
    LightNode picked[6];
    // Up to 6 lights are picked for the quad's centre and chained through next.
    ASSERT_TRUE(light_list_select(gMapLightList, centre, picked, 6));
    float acc[3] = {gMapLightList->ambient.effective[0], gMapLightList->ambient.effective[1],
                    gMapLightList->ambient.effective[2]};
    // The centre, followed by an upward normal that faces the sun.
    float vertex[6] = {0, 0, -3, 0, 1, 0};
    for (LightNode* n = picked; n; n = n->next)
        light_shade_vertex(n->light, vertex, acc);
    // 64/255 ambient + 0.5 from above: 0.751 of full, 191 a channel.
    u32 grey = static_cast<u32>(acc[0] * 255.0f);
    ASSERT_EQ(grey, 191u);
    TlVertex poly[4];
    u32 codes = 0;
    for (int i = 0; i < 4; ++i) {
        float c[4];
        for (int j = 0; j < 4; ++j)
            c[j] = corners[i][0] * gViewProj.m[0][j] + corners[i][1] * gViewProj.m[1][j] +
                   corners[i][2] * gViewProj.m[2][j] + gViewProj.m[3][j];
        // Opaque alpha with the same grey in all three channels; the rasterizer reads the blue
        // byte.
        poly[i] = TlVertex{c[0], c[1], c[2], c[3], 0xFF000000u | grey << 16 | grey << 8 | grey, 0, us[i], vs[i]};
        // The OR of the corner outcodes tells the clipper which planes the quad crosses. Six
        // vertices back means the cut added two.
        codes |= clip_outcode(c);
    }
    TlVertex list[kClipListMax];
    i32 n = clip_project_polygon(list, poly, 4, codes);
    ASSERT_EQ(n, 6);
    OrderingTableNode* node = otable_alloc_node(n);
    ASSERT_NE(node, nullptr);
    std::memcpy(addr_ptr<TlVertex>(node->vertices), list, sizeof(TlVertex) * n);
    // Lit and mono make the flush scale each texel by the grey. Page 0 is the all-red texture
    // page.
    node->flags = PRIM_LIT | PRIM_MONO;
    node->page = 0;
    otable_push(node, 0, 0);

    // The quad's centre on the screen.
    float c[4];
    // Projecting the centre, dividing by w and mapping through the viewport gives the pixel to
    // probe.
    for (int j = 0; j < 4; ++j)
        c[j] = centre[0] * gViewProj.m[0][j] + centre[1] * gViewProj.m[1][j] + centre[2] * gViewProj.m[2][j] +
               gViewProj.m[3][j];
    ASSERT_GT(c[3], 0.0f) << "the quad is in front of the camera";
    const LogicalViewport& vp = gScreenMetrics.viewport;
    u32 sx = static_cast<u32>(vp.scale_x * c[0] / c[3] + vp.centre_x);
    u32 sy = static_cast<u32>(vp.scale_y * c[1] / c[3] + vp.centre_y);

    // The second frame flushes the node queued after the first.
    render_clear();
    ASSERT_TRUE(render_frame());
    // Red 31 x (191 >> 3 = 23) >> 5 = 22.
    EXPECT_EQ(pixel(sx, sy), 22u << 10);
    // Row 2 is above the quad, so it holds the region clear colour converted to the mode's pixel
    // format.
    EXPECT_EQ(pixel(sx, 2), tex_colour_to_pixel(0x102030u, gModePixelFormat)) << "the clear colour above";
}

}  // namespace
