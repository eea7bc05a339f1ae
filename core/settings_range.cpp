#include "core/settings_range.h"

#include "core/reg_store.h"
#include "core/work_pool.h"

#include <cmath>
#include <strings.h>

// Each range holds every value the game's own menus and presets write, so
// a store the game wrote reads back unchanged. Values that only select
// something (a device, a mode, a language) fall back to the default when
// out of range; amounts are clamped.
const SettingRange gSettingRanges[] = {
    // The settings table (core/settings.h); each also as its "Software" twin.
    // The mode is only kept; the presets write 0 and 1.
    {"DrawDistanceMode", 0.0f, 255.0f, RANGE_DEFAULT},
    // The fog blends its near and far distances by the scale.
    {"DrawDistanceScale", 0.0f, 1.0f, RANGE_CLAMP},
    // The renderer's levels; it treats anything higher as 4.
    {"Quality", 0.0f, 4.0f, RANGE_CLAMP},
    {"Lighting", 0.0f, 1.0f, RANGE_FLAG},
    {"ColouredLighting", 0.0f, 1.0f, RANGE_FLAG},
    {"Indexed", 0.0f, 1.0f, RANGE_FLAG},
    {"Perspective", 0.0f, 1.0f, RANGE_FLAG},
    {"Bilinear", 0.0f, 1.0f, RANGE_FLAG},
    {"Dither", 0.0f, 1.0f, RANGE_FLAG},
    {"Alpha", 0.0f, 1.0f, RANGE_FLAG},
    {"TextureAlpha", 0.0f, 1.0f, RANGE_FLAG},
    {"AlphaDepthCue", 0.0f, 1.0f, RANGE_FLAG},
    {"AlphaColourKey", 0.0f, 1.0f, RANGE_FLAG},
    {"SortColourKey", 0.0f, 1.0f, RANGE_FLAG},
    {"Fades", 0.0f, 1.0f, RANGE_FLAG},
    // The colour menu's sliders: a screen the player can still see to fix.
    {"Brightness", 0.0f, 0.9f, RANGE_CLAMP},
    {"Contrast", 0.1f, 1.0f, RANGE_CLAMP},
    {"Gamma", 0.2f, 1.8f, RANGE_CLAMP},
    // The texts fall back to the first language for one they do not hold;
    // the control type and camera mode are only kept.
    {"Language", 0.0f, 255.0f, RANGE_DEFAULT},
    {"ControlType", 0.0f, 255.0f, RANGE_DEFAULT},
    {"CameraMode", 0.0f, 255.0f, RANGE_DEFAULT},

    // Sound: group volumes on the scale of 128, the audio library's speaker
    // modes, and a device number.
    {"SoundVolume", 0.0f, 128.0f, RANGE_CLAMP},
    {"MusicVolume", 0.0f, 128.0f, RANGE_CLAMP},
    {"SpeakerMode", 1.0f, 6.0f, RANGE_DEFAULT},
    {"SoundDevice", 0.0f, 255.0f, RANGE_DEFAULT},

    // The display mode wanted; the nearest one the device lists is opened,
    // so a clamped size finds what the stored one would have.
    {"ScreenBPP", 8.0f, 32.0f, RANGE_CLAMP},
    {"ScreenW", 1.0f, 16384.0f, RANGE_CLAMP},
    {"ScreenH", 1.0f, 16384.0f, RANGE_CLAMP},
    // 0 lets the software renderer choose.
    {"SoftwareThreads", 0.0f, static_cast<float>(kWorkPoolMaxThreads), RANGE_CLAMP},

    // Seconds each picture of a slideshow without narration stays; the
    // shows cannot be skipped, so a minute at most.
    {"FrameAdvanceDelay", 0.0f, 60.0f, RANGE_CLAMP},
};
const u32 kSettingRangeCount = sizeof gSettingRanges / sizeof gSettingRanges[0];

static const SettingRange* find_exact(const char* name)
{
    for (const SettingRange& r : gSettingRanges)
        if (strcasecmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

const SettingRange* settings_range_find(const char* name)
{
    if (const SettingRange* r = find_exact(name))
        return r;
    constexpr char kTwin[] = "Software";
    constexpr size_t kTwinLength = sizeof kTwin - 1;
    if (strncasecmp(name, kTwin, kTwinLength) == 0)
        return find_exact(name + kTwinLength);
    return nullptr;
}

float settings_range_apply(const SettingRange& range, float value, float def)
{
    if (std::isnan(value))
        return def;
    if (range.outside == RANGE_FLAG)
        return value != 0.0f ? 1.0f : 0.0f;
    if (value >= range.low && value <= range.high)
        return value;
    if (range.outside == RANGE_DEFAULT)
        return def;
    return value < range.low ? range.low : range.high;
}

float settings_range_read(const char* name, float def)
{
    const SettingRange* range = settings_range_find(name);
    return range ? settings_range_apply(*range, reg_get_float(name, def), def) : def;
}
