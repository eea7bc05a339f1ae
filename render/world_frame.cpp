/*
 * Sets up the depth and fog for the current region and draws the world each frame.
 * world_apply_region copies the region's low and high fog starts and draw ranges into file state,
 * then sets the camera, ordering table, clear colour, ambient light and sound environment. In play
 * and demo, world_update_fog then interpolates between those values by DrawDistanceScale each
 * frame and recomputes the depth scales. world_draw_frame counts frames and dispatches on the game
 * mode. draw_world runs in a fixed order: fog, palettes, player light, text boxes, camera, sky,
 * stream, map, shadows, strats, particles.
 */
#include "render/world_frame.h"

#include "audio/audio_services.h"
#include "core/rand.h"
#include "core/render_options.h"
#include "game/game_services.h"
#include "render/anim_stream.h"
#include "render/camera.h"
#include "render/fxdraw.h"
#include "render/light.h"
#include "render/otable.h"
#include "render/render_config.h"
#include "render/render_frame.h"
#include "render/render_services.h"
#include "render/shadow.h"
#include "render/sky.h"
#include "render/texbank.h"
#include "render/text.h"
#include "render/world_passes.h"
#include "world/world_services.h"

#include <cmath>

i32 gDrawRange;
u32 gZoneHeightOverride;
float gWorldNear;
u32 gLightMode;
i32 gFogStart;
float gFogStartDist, gFogEndDist, gFogInvRange;
float gWorldFar;
float gDepthInvRange;
u32 gWorldFrameCount;
i32 gFlickerIndex;
MapRegion* gSavedRegion;

namespace {

// The region's fog starts and draw ranges at the lowest and highest draw
// distance, as last applied.
i32 sFogLow, sRangeLow, sFogHigh, sRangeHigh;

constexpr u32 kDemoText = 103;
// Region data can put the far plane at or before the near one; the depth
// scales then need a range to divide by.
constexpr float kMinDepthRange = 1.0f / 4096.0f;

// Saturating conversion from double. NaN gives 0, values below range give INT32_MIN, and values
// above give INT32_MAX. Example: 3e9 gives INT32_MAX, where a plain cast would be undefined.
i32 truncate_i32(double v)
{
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT32_MIN;
    return v >= 2147483647.0 ? INT32_MAX : static_cast<i32>(v);
}

// The depth and fog scales from gWorldNear, gWorldFar and gFogStartDist.
void set_depth_scales()
{
    // The negated test also catches NaN. Example: near 0.5 and far 0.25 set far to 0.5 + 1/4096.
    if (!(gWorldFar - gWorldNear >= kMinDepthRange))
        gWorldFar = gWorldNear + kMinDepthRange;
    gFogEndDist = gWorldFar;
    // Scaling by just under 1 keeps a point at the far plane at a depth just below 1.
    gDepthInvRange = 0.99999988f / (gWorldFar - gWorldNear);
    // Fog that starts at or beyond the far plane never shows.
    float fog = gWorldFar - gFogStartDist;
    gFogInvRange = fog > 0.0f ? 1.0f / fog : 0.0f;
}

void update_player_light()
{
    // The light is used only in light mode 1 and only while there is a player strat.
    if (gLightMode != 1 || !playerstrat)
        return;
    float inner = gFogStart / 4096.0f;
    float outer = gDrawRange / 4096.0f;
    if (!gPlayerLight) {
        gPlayerLight = light_create(LIGHT_POINT, 1.0f, 1.0f, 1.0f, 0, 0, 0, inner, outer, 0);
        light_list_add(gPlayerLightList, gPlayerLight);
        if (!gPlayerLight)
            return;
    }
    Light* l = gPlayerLight;
    const i32* p = playerstrat->pose.pos;
    l->position[0] = p[0] / 4096.0f;
    // Raises the light a quarter of the draw range above the player, summed in i64. Example: y
    // 4096 with range 8192 gives (4096 + 2048) / 4096 = 1.5.
    l->position[1] = static_cast<float>((static_cast<i64>(p[1]) + gDrawRange / 4) / 4096.0);
    l->position[2] = camera_world_z(p[2]);
    light_set_range(l, inner, outer);
}

// The 3D world needs a loaded level.
void draw_world()
{
    if (!gLevel.loaded)
        return;
    world_update_fog();
    texbank_upload_palettes();
    update_player_light();
    textbox_update_all();
    camera_look_at(&gCameraPose, gCameraAimPoint, 2048);
    sky_draw(gStartRegion, &gCameraPose);
    if (gAnimStream.active)
        anim_stream_draw();
    world_draw_map_objects(gMap, gMapModels);
    shadow_draw_strats();
    world_draw_strats();
    fxdraw_particles();
    // gFlickerIndex cycles 0..3 and advances on a random half of frames. It stays frozen while
    // paused.
    if ((rand_next() & 1) && !gPaused)
        gFlickerIndex = (gFlickerIndex + 1) & 3;
}

}  // namespace

void world_draw_frame()
{
    ++gWorldFrameCount;
    switch (gGameMode) {
    case MODE_TITLE:
    case MODE_PLAY:
    case MODE_OPTIONS:
    case MODE_SLOT_SELECT:
        draw_world();
        break;
    case MODE_DEMO: {
        // Bit 16 of the frame count flips every 16 frames, so the demo text blinks 16 frames on
        // and 16 off.
        if (gWorldFrameCount & 16)
            text_print_centred_grey(ui_text(kDemoText), 200);
        draw_world();
        break;
    }
    case MODE_SPRITE_PANEL:
        gGameFlow.mode_sprite_panel_draw();
        break;
    case MODE_MAP_SELECT:
        gGameFlow.mapsel_draw();
        break;
    default:
        break;
    }
}

void world_update_fog()
{
    // Other modes keep the values last set by world_apply_region.
    if (gGameMode != MODE_PLAY && gGameMode != MODE_DEMO)
        return;
    double s = DrawDistanceScale;
    // Example: low 1000, high 3000 and scale 0.5 give 2000.
    gFogStart = truncate_i32(sFogLow + (static_cast<double>(sFogHigh) - sFogLow) * s);
    gDrawRange = truncate_i32(sRangeLow + (static_cast<double>(sRangeHigh) - sRangeLow) * s);
    // At the shortest draw distance the far plane and fog start are halved.
    float k = static_cast<float>(0.5 * (1.0 - s) + s);
    gWorldFar = gDrawRange * k / 4096.0f;
    gFogStartDist = gFogStart * k / 4096.0f;
    set_depth_scales();
    if (gCamera) {
        gCamera->far_plane = gWorldFar;
        gCamera->near_plane = gWorldNear;
    }
    otable_set_depth(gWorldNear, gWorldFar);
}

void world_apply_region(u32)
{
    // The argument is unused.
    gZoneHeightOverride = 0;
    const MapRegion* r = gStartRegion;
    if (!r)
        return;
    gLightMode = r->light_mode;
    sFogLow = static_cast<i32>(r->fog_start_low);
    sRangeLow = static_cast<i32>(r->draw_range_low);
    sFogHigh = static_cast<i32>(r->fog_start_high);
    sRangeHigh = static_cast<i32>(r->draw_range_high);
    gFogStart = sFogLow;
    gDrawRange = sRangeLow;
    gWorldFar = sRangeLow / 4096.0f;
    gFogStartDist = sFogLow / 4096.0f;
    set_depth_scales();
    if (gCamera) {
        *gCamera = Camera{0, 0, 0, 0, 0, 0, gWorldNear, gWorldFar, gCamera->fov, gCamera->centre_x, gCamera->centre_y};
        camera_build(gCamera);
    }
    otable_set_mode(gWorldFlags & WORLD_ORDERING, 1);
    otable_set_depth(gWorldNear, gWorldFar);
    camera_set_lens(kNormalLens);
    render_set_clear_colour(r->clear);
    light_list_set_ambient(gMapLightList, r->ambient[0], r->ambient[1], r->ambient[2], 255);
    render_configure();
    // The low 4 bits of sound_env and bits 8..14 become the two environment values.
    gAudio.snd_set_environment(static_cast<i16>(r->sound_env & 15), static_cast<i16>((r->sound_env >> 8) & 127));
}

void world_save_region()
{
    // Only the pointer is kept. world_restore_region puts it back and reapplies it in full.
    gSavedRegion = gStartRegion;
}

void world_restore_region()
{
    gStartRegion = gSavedRegion;
    world_apply_region(0);
}

void world_reset_view_state()
{
    // Drops the pointer without releasing the light, so the next update_player_light makes a new
    // one.
    gPlayerLight = nullptr;
}
