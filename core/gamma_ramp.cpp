#include "core/gamma_ramp.h"

#include "core/sat_convert.h"
#include "platform/plat_display.h"

#include <cmath>

void gamma_ramp(float brightness, float contrast, float gamma, u16* ramp)
{
    for (u32 i = 0; i < kGammaRampSize; i++) {
        // Single precision throughout, as the options are: entry i of the
        // plain ramp is then exactly i * 257.
        float v = std::pow(static_cast<float>(i) * (1.0f / 255.0f), gamma) * contrast + brightness;
        if (v <= 0.0f)
            ramp[i] = 0;
        else if (v >= 1.0f)
            ramp[i] = 0xFFFF;
        else
            ramp[i] = static_cast<u16>(sat_i32(v * 65535.0f));  // NaN gives 0
    }
}

bool gamma_ramp_one_level(float brightness, float contrast, float gamma)
{
    u16 ramp[kGammaRampSize];
    gamma_ramp(brightness, contrast, gamma, ramp);
    // Judged where present keeps fewest bits: entries apart only below them
    // (brightness -0.999 tops out at 65 of 65535) show as one.
    const u32 first = plat_ramp_channel(ramp[0], kPlatNarrowestRampChannel);
    for (u32 i = 1; i < kGammaRampSize; i++)
        if (plat_ramp_channel(ramp[i], kPlatNarrowestRampChannel) != first)
            return false;
    return true;
}
