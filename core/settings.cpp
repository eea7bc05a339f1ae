#include "core/settings.h"

#include "core/gamma_ramp.h"
#include "core/reg_store.h"
#include "core/render_options.h"
#include "core/sat_convert.h"
#include "core/settings_range.h"

RenderOptions gRenderOptions = {4, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0.0f, 1.0f, 1.0f};
u32 DrawDistanceMode = 1;
float DrawDistanceScale = 0.0f;
i32 gLanguageSetting;
i32 gControlTypeSetting;
i32 gCameraModeSetting;

#define SOFTWARE_ROWS(prefix, sw, hw)                                                 \
    {SETTING_INT, &DrawDistanceMode, prefix "DrawDistanceMode", sw, hw},              \
    {SETTING_FLOAT, &DrawDistanceScale, prefix "DrawDistanceScale", sw, hw},          \
    {SETTING_INT, &gRenderOptions.Quality, prefix "Quality", sw, hw},                 \
    {SETTING_FLAG, &gRenderOptions.Lighting, prefix "Lighting", sw, hw},              \
    {SETTING_FLAG, &gRenderOptions.ColouredLighting, prefix "ColouredLighting", sw, hw}, \
    {SETTING_FLAG, &gRenderOptions.Indexed, prefix "Indexed", sw, hw},                \
    {SETTING_FLAG, &gRenderOptions.Perspective, prefix "Perspective", sw, hw},        \
    {SETTING_FLAG, &gRenderOptions.Bilinear, prefix "Bilinear", sw, hw},              \
    {SETTING_FLAG, &gRenderOptions.Dither, prefix "Dither", sw, hw},                  \
    {SETTING_FLAG, &gRenderOptions.Alpha, prefix "Alpha", sw, hw},                    \
    {SETTING_FLAG, &gRenderOptions.TextureAlpha, prefix "TextureAlpha", sw, hw},      \
    {SETTING_FLAG, &gRenderOptions.AlphaDepthCue, prefix "AlphaDepthCue", sw, hw},    \
    {SETTING_FLAG, &gRenderOptions.AlphaColourKey, prefix "AlphaColourKey", sw, hw},  \
    {SETTING_FLAG, &gRenderOptions.SortColourKey, prefix "SortColourKey", sw, hw},    \
    {SETTING_FLAG, &gRenderOptions.Fades, prefix "Fades", sw, hw},                    \
    {SETTING_FLOAT, &gRenderOptions.Brightness, prefix "Brightness", sw, hw},         \
    {SETTING_FLOAT, &gRenderOptions.Contrast, prefix "Contrast", sw, hw},             \
    {SETTING_FLOAT, &gRenderOptions.Gamma, prefix "Gamma", sw, hw}

const SettingsRow gSettingsRows[kSettingsRowCount] = {
    SOFTWARE_ROWS("Software", 1, 0),
    SOFTWARE_ROWS("", 0, 1),
    {SETTING_INT, &gLanguageSetting, "Language", 0, 0},
    {SETTING_INT, &gControlTypeSetting, "ControlType", 0, 0},
    {SETTING_INT, &gCameraModeSetting, "CameraMode", 0, 0},
};

#undef SOFTWARE_ROWS

static bool settings_row_applies(const SettingsRow& row, bool software)
{
    return !(row.software_only && !software) && !(row.hardware_only && software);
}

void settings_read(bool software)
{
    // Each value as stored, unless it would be a fault where it is used
    // (core/settings_range.h): then, as when it is absent, the variable keeps
    // its value. An integer is truncated toward zero and saturates at the
    // variable's limits; a flag is on for anything but 0, NaN too.
    const RenderOptions before = gRenderOptions;
    for (const SettingsRow& row : gSettingsRows) {
        if (!settings_row_applies(row, software))
            continue;
        if (row.kind == SETTING_FLOAT) {
            float* v = static_cast<float*>(row.variable);
            *v = settings_range_read(row.name, *v);
        } else if (row.kind == SETTING_INT) {
            i32* v = static_cast<i32*>(row.variable);
            *v = sat_i32(settings_range_read(row.name, static_cast<float>(*v)));
        } else {
            u8* v = static_cast<u8*>(row.variable);
            *v = settings_range_read(row.name, *v) != 0.0f ? 1 : 0;
        }
    }
    // The picture values make one ramp together: one that would show a
    // single level (a screen with no menu left to see and mend it) holds all
    // three, since which of them is at fault depends on the other two.
    RenderOptions& o = gRenderOptions;
    if (gamma_ramp_one_level(o.Brightness, o.Contrast, o.Gamma)) {
        o.Brightness = before.Brightness;
        o.Contrast = before.Contrast;
        o.Gamma = before.Gamma;
    }
}

void settings_write(bool software)
{
    for (const SettingsRow& row : gSettingsRows) {
        if (!settings_row_applies(row, software))
            continue;
        if (row.kind == SETTING_FLOAT)
            reg_set_float(row.name, *static_cast<const float*>(row.variable));
        else if (row.kind == SETTING_INT)
            reg_set_dword(row.name, static_cast<u32>(*static_cast<const i32*>(row.variable)));
        else
            reg_set_dword(row.name, *static_cast<const u8*>(row.variable));
    }
}
