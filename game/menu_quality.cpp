// "Render Quality": the draw distance and five renderer switches, each
// taking effect at once; the value labels show what the device makes of
// the options.
#include "game/menu.h"

#include "core/render_options.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "render/render_services.h"

namespace {

MenuItem sQualityItems[17];

constexpr u32 kLabelRow = MENU_LEFT;
constexpr u32 kValueRow = MENU_RIGHT | MENU_NEWLINE | MENU_LIT_WITH_PREVIOUS;
// Each value row sits one after its control row, whose left-aligned layout without a new line
// shares that line.
constexpr i32 kDrawDistanceValue = 3;
constexpr i32 kLightingValue = 5;
constexpr i32 kDitherValue = 7;
constexpr i32 kSortValue = 9;
constexpr i32 kEdgesValue = 11;
constexpr i32 kFogValue = 13;

const char* menu_on_off(u8 on)
{
    return ui_text(on ? 95 : 96);
}

bool menu_software_device()
{
    return gDeviceCaps[CAP_SOFTWARE_DEVICE] != 0;
}

// Parses the loaded bank again and gives the raw images their surfaces.
bool menu_rebuild_textures()
{
    // The old bank is freed first; when parsing fails nothing is uploaded and the caller has to
    // recover.
    gRender.texbank_free();
    if (!gRender.texbank_parse())
        return false;
    gRender.rimg_upload();
    return true;
}

// Shared by the switches: plays the move sound, raises event 15, flips the option between 0 and 1,
// and configures the renderer with the pending flag set; callers reset states and labels
// afterwards.
void menu_flip(u8& option)
{
    menu_sound(kMenuSoundMove);
    menu_event(15);
    option = option ? 0 : 1;
    gRenderPending = 1;
    gRender.render_configure();
}

// The blended-edges change needs new texture pages; when they cannot be
// built the option goes back and the old pages are built again, and when
// even that fails the program ends in order.
void menu_rebuild_for_edges(u8 before)
{
    if (menu_rebuild_textures())
        return;
    // The option goes back to its value from before the flip, and the renderer is configured and
    // relabelled to match.
    gRenderOptions.AlphaColourKey = before;
    gRender.render_configure();
    gRender.render_reset_states();
    menu_quality_labels();
    if (!menu_rebuild_textures())
        gShell.app_shutdown();
}

}  // namespace

MenuDesc gMenuRenderQuality = {42, 18, 17, 2, sQualityItems, nullptr};

void menu_build_render_quality()
{
    MenuItem* m = sQualityItems;
    constexpr u32 kLR = MENU_PAD_LEFT_RIGHT;
    m[0] = {ui_text(21), 0, nullptr, 0, MENU_NEWLINE, 0};
    m[1] = {nullptr, 0, nullptr, 0, MENU_NEWLINE, 0};
    m[2] = {ui_text(41), 1, menu_step_draw_distance, 0, kLabelRow, kLR};
    m[3] = {ui_text(28), 0, nullptr, 0, kValueRow, 0};
    m[4] = {ui_text(42), 1, menu_toggle_lighting, 0, kLabelRow, kLR};
    m[5] = {ui_text(20), 0, nullptr, 0, kValueRow, 0};
    m[6] = {ui_text(43), 1, menu_toggle_dither, 0, kLabelRow, kLR};
    m[7] = {ui_text(95), 0, nullptr, 0, kValueRow, 0};
    m[8] = {ui_text(44), 1, menu_toggle_translucency_fix, 0, kLabelRow, kLR};
    m[9] = {ui_text(95), 0, nullptr, 0, kValueRow, 0};
    m[10] = {ui_text(45), 1, menu_toggle_blended_edges, 0, kLabelRow, kLR};
    m[11] = {ui_text(95), 0, nullptr, 0, kValueRow, 0};
    m[12] = {ui_text(46), 1, menu_toggle_translucent_fog, 0, kLabelRow, kLR};
    m[13] = {ui_text(95), 0, nullptr, 0, kValueRow, 0};
    m[14] = {ui_text(18), 1, menu_quality_defaults, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    m[15] = {" ", 0, nullptr, 0, 0, 0};
    m[16] = {ui_text(23), 1, menu_back, 0, MENU_NEWLINE, MENU_PAD_SELECT};
}

u32 menu_open_render_quality(u32)
{
    menu_enter(&gMenuRenderQuality);
    menu_quality_labels();
    return 0;
}

void menu_quality_labels()
{
    MenuItem* m = sQualityItems;
    // Only the exact values 1.0, 0.5 and 0.0 set a label; any other scale keeps whatever label was
    // there before.
    if (DrawDistanceScale == 1.0f)
        m[kDrawDistanceValue].label = ui_text(28);
    else if (DrawDistanceScale == 0.5f)
        m[kDrawDistanceValue].label = ui_text(27);
    else if (DrawDistanceScale == 0.0f)
        m[kDrawDistanceValue].label = ui_text(26);
    // Four labels read gRenderFeatures rather than the gRenderOptions the switches flip; only the
    // sort label reads gRenderOptions.
    m[kLightingValue].label = ui_text(gRenderFeatures.ColouredLighting ? 20 : 57);
    m[kDitherValue].label = menu_on_off(gRenderFeatures.Dither);
    m[kEdgesValue].label = menu_on_off(gRenderFeatures.AlphaColourKey);
    m[kFogValue].label = menu_on_off(gRenderFeatures.DepthCueAlpha);
    m[kSortValue].label = menu_on_off(gRenderOptions.SortColourKey);
}

u32 menu_step_draw_distance(u32)
{
    if (menu_left_pressed()) {
        menu_sound(kMenuSoundMove);
        // Steps of 0.5 wrap: left from 0.0 gives -0.5 and so 1.0, right from 1.0 gives 1.5 and so
        // 0.0. Both arrows in one frame cancel out.
        DrawDistanceScale -= 0.5f;
        menu_event(15);
        if (DrawDistanceScale < 0.0f)
            DrawDistanceScale = 1.0f;
    }
    if (menu_right_pressed()) {
        menu_sound(kMenuSoundMove);
        DrawDistanceScale += 0.5f;
        menu_event(15);
        if (DrawDistanceScale > 1.0f)
            DrawDistanceScale = 0.0f;
    }
    menu_quality_labels();
    return 0;
}

u32 menu_toggle_lighting(u32)
{
    menu_flip(gRenderOptions.ColouredLighting);
    menu_quality_labels();
    // The lighting change needs the display set up again: menu_run_options re-enters the options,
    // or while paused applies it through menu_apply_render_config.
    gMenuDisplayChanged = 1;
    return 0;
}

u32 menu_toggle_dither(u32)
{
    menu_flip(gRenderOptions.Dither);
    gRender.render_reset_states();
    menu_quality_labels();
    return 0;
}

u32 menu_toggle_translucency_fix(u32)
{
    menu_flip(gRenderOptions.SortColourKey);
    gRender.render_reset_states();
    menu_quality_labels();
    return 0;
}

u32 menu_toggle_blended_edges(u32)
{
    // Kept so menu_rebuild_for_edges can restore it if the new pages cannot be built.
    u8 before = gRenderOptions.AlphaColourKey;
    menu_flip(gRenderOptions.AlphaColourKey);
    gRender.render_reset_states();
    menu_quality_labels();
    menu_rebuild_for_edges(before);
    return 0;
}

u32 menu_toggle_translucent_fog(u32)
{
    menu_flip(gRenderOptions.AlphaDepthCue);
    gRender.render_reset_states();
    menu_quality_labels();
    return 0;
}

u32 menu_quality_defaults(u32)
{
    RenderOptions& o = gRenderOptions;
    u8 lighting = o.ColouredLighting;
    u8 edges = o.AlphaColourKey;
    o.AlphaDepthCue = 1;
    o.SortColourKey = 0;
    // The defaults depend on the device: a software device gets edges, dither and lighting off and
    // a draw distance of 0.0; others get them on and 1.0.
    u8 on = menu_software_device() ? 0 : 1;
    o.AlphaColourKey = on;
    o.Dither = on;
    o.ColouredLighting = on;
    DrawDistanceScale = on ? 1.0f : 0.0f;
    gRenderPending = 1;
    gRender.render_configure();
    // A lighting change leaves the rest to menu_apply_render_config, which rebuilds the pages
    // anyway; otherwise the pages are rebuilt here only when the edges changed.
    if (o.ColouredLighting != lighting) {
        menu_quality_labels();
        gMenuDisplayChanged = 1;
        return 0;
    }
    gRender.render_reset_states();
    menu_quality_labels();
    if (o.AlphaColourKey != edges)
        menu_rebuild_for_edges(edges);
    return 0;
}

bool menu_apply_render_config()
{
    // menu_run_options runs this while paused after a change set gMenuDisplayChanged; false tells
    // it to leave the menus.
    gRender.render_configure();
    // The change's own configure already took the rebuild request, and the
    // defaults that change the lighting may change the blended edges too:
    // the pages are always built again.
    if (!menu_rebuild_textures()) {
        gShell.app_shutdown();
        return false;
    }
    gRender.render_reset_states();
    // Cleared only once the pages and states are in place.
    gRenderPending = 0;
    return true;
}
