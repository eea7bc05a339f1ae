#include "core/settings_range.h"

#include "core/reg_store.h"
#include "core/work_pool.h"

#include <cmath>
#include <limits>
#include <strings.h>

namespace {

constexpr float kAny = std::numeric_limits<float>::infinity();
// Limits that keep every finite float.
constexpr float kFinite = std::numeric_limits<float>::max();

}  // namespace

const SettingRange gSettingRanges[] = {
    // The settings table (core/settings.h); each also as its "Software" twin.
    // Its integers are 32-bit variables: a number past them saturates. The
    // renderer itself makes a Quality outside 0..4 its highest level; the
    // draw-distance mode, the control type and the camera mode are only
    // kept, and the texts take the first language for one they do not hold.
    {"DrawDistanceMode", READ_INTEGER, HOLD_DEFAULT, -kAny, kAny},
    // The fog and the far plane scale with it; the option menu steps it.
    {"DrawDistanceScale", READ_FLOAT, HOLD_DEFAULT, -kAny, kAny},
    {"Quality", READ_INTEGER, HOLD_DEFAULT, -kAny, kAny},
    {"Lighting", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    {"ColouredLighting", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    {"Indexed", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    {"Perspective", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    {"Bilinear", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    {"Dither", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    {"Alpha", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    {"TextureAlpha", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    {"AlphaDepthCue", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    {"AlphaColourKey", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    {"SortColourKey", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    {"Fades", READ_FLAG, HOLD_DEFAULT, 0.0f, 0.0f},
    // The three make one gamma ramp (core/gamma_ramp.h), so the settings
    // read holds them together, when the ramp they make would show a single
    // level (core/settings.h). An infinite one is held on its own: against
    // the others' defaults it leaves at most a level at one end (contrast
    // +inf, gamma +inf) or none (brightness -inf).
    {"Brightness", READ_FLOAT, HOLD_DEFAULT, -kFinite, kFinite},
    {"Contrast", READ_FLOAT, HOLD_DEFAULT, -kFinite, kFinite},
    {"Gamma", READ_FLOAT, HOLD_DEFAULT, -kFinite, kFinite},
    {"Language", READ_INTEGER, HOLD_DEFAULT, -kAny, kAny},
    {"ControlType", READ_INTEGER, HOLD_DEFAULT, -kAny, kAny},
    {"CameraMode", READ_INTEGER, HOLD_DEFAULT, -kAny, kAny},

    // Sound. The group volumes go to 16-bit variables (the sound system
    // takes them as signed, on its scale of 128, and plays a negative one
    // silent); past what 16 bits hold a value would wrap into another
    // volume, -32769 into a loud 32767. The audio library keeps the speaker
    // mode it can give; the device number only names a device.
    {"SoundVolume", READ_INTEGER, HOLD_DEFAULT, -32768.0f, 65535.0f},
    {"MusicVolume", READ_INTEGER, HOLD_DEFAULT, -32768.0f, 65535.0f},
    {"SpeakerMode", READ_INTEGER, HOLD_DEFAULT, -kAny, kAny},
    {"SoundDevice", READ_INTEGER, HOLD_DEFAULT, -kAny, kAny},

    // The display mode wanted (32-bit variables); the nearest one the device
    // lists is opened.
    {"ScreenBPP", READ_INTEGER, HOLD_DEFAULT, -kAny, kAny},
    {"ScreenW", READ_INTEGER, HOLD_DEFAULT, -kAny, kAny},
    {"ScreenH", READ_INTEGER, HOLD_DEFAULT, -kAny, kAny},
    // The software renderer's threads; 0 lets it choose.
    {"SoftwareThreads", READ_INTEGER, HOLD_AT_HIGH, -kAny, static_cast<float>(kWorkPoolMaxThreads)},

    // Seconds each picture of a slideshow without narration stays; the
    // shows cannot be skipped, so a minute at most.
    {"FrameAdvanceDelay", READ_FLOAT, HOLD_AT_HIGH, -kAny, 60.0f},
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
    if (range.read == READ_FLAG)
        return value;
    if (std::isnan(value))
        return def;
    if (range.hold == HOLD_AT_HIGH && value > range.high)
        return range.high;
    if (range.read == READ_INTEGER && std::isinf(value))
        return def;
    float kept = range.read == READ_INTEGER ? std::trunc(value) : value;
    return kept >= range.low && kept <= range.high ? value : def;
}

float settings_range_read(const char* name, float def)
{
    const SettingRange* range = settings_range_find(name);
    return range ? settings_range_apply(*range, reg_get_float(name, def), def) : def;
}
