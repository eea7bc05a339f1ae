// "Color": contrast, brightness and gamma of the screen's gamma ramp, each
// stepped with left and right and shown as a slider.
#include "game/menu.h"

#include "core/render_options.h"
#include "display/disp_quality.h"

namespace {

MenuItem sColourItems[7];

// The value a row edits, its step size and its limits.
struct ColourStep {
    float* value;
    float step;
    float minimum;
    float maximum;
};

// 0.9 / 16, so contrast (0.1-1.0) and brightness (0-0.9) each span 16 steps.
constexpr float kLevelStep = 0.05625f;
// One float step below 0.1, so that eight steps from 1.0 reach 1.8.
constexpr float kGammaStep = 0.099999994f;

void menu_apply_gamma()
{
    disp_set_gamma(gRenderOptions.Brightness, gRenderOptions.Contrast, gRenderOptions.Gamma);
}

// Left steps down, anything else up; a step that moves the value clicks.
void menu_step_colour(const ColourStep& c)
{
    // Example: contrast 0.15 with left clicks because 0.15 > 0.1, drops to 0.09375 and is clamped
    // to 0.1. At 0.1 a further left is silent and stays clamped. The gamma ramp is applied after
    // every call, whether or not the value moved.
    float& v = *c.value;
    if (menu_left_pressed()) {
        if (v > c.minimum) {
            menu_sound(kMenuSoundMove);
            menu_event(15);
        }
        v -= c.step;
    } else {
        if (v < c.maximum) {
            menu_sound(kMenuSoundMove);
            menu_event(15);
        }
        v += c.step;
    }
    if (v < c.minimum)
        v = c.minimum;
    if (v > c.maximum)
        v = c.maximum;
    menu_apply_gamma();
}

}  // namespace

// Opens on the contrast row; the per-frame callback draws the three sliders.
MenuDesc gMenuColour = {42, 22, 7, 2, sColourItems, menu_colour_sliders};

void menu_build_colour()
{
    MenuItem* m = sColourItems;
    constexpr u32 kSliderRow = MENU_LEFT | MENU_NEWLINE;
    m[0] = {ui_text(20), 0, nullptr, 0, MENU_NEWLINE, 0};
    m[1] = {nullptr, 0, nullptr, 0, MENU_NEWLINE, 0};
    m[2] = {ui_text(48), 1, menu_step_contrast, 0, kSliderRow, MENU_PAD_LEFT_RIGHT};
    m[3] = {ui_text(47), 1, menu_step_brightness, 0, kSliderRow, MENU_PAD_LEFT_RIGHT};
    m[4] = {ui_text(49), 1, menu_step_gamma, 0, kSliderRow, MENU_PAD_LEFT_RIGHT};
    m[5] = {ui_text(18), 1, menu_colour_defaults, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    m[6] = {ui_text(23), 1, menu_back, 0, MENU_NEWLINE, MENU_PAD_SELECT};
}

u32 menu_open_colour(u32)
{
    menu_enter(&gMenuColour);
    return 0;
}

u32 menu_step_contrast(u32)
{
    menu_step_colour({&gRenderOptions.Contrast, kLevelStep, 0.1f, 1.0f});
    return 0;
}

u32 menu_step_brightness(u32)
{
    menu_step_colour({&gRenderOptions.Brightness, kLevelStep, 0.0f, 0.9f});
    return 0;
}

u32 menu_step_gamma(u32)
{
    menu_step_colour({&gRenderOptions.Gamma, kGammaStep, 0.2f, 1.8f});
    return 0;
}

u32 menu_colour_defaults(u32)
{
    gRenderOptions.Contrast = 1.0f;
    gRenderOptions.Brightness = 0.0f;
    gRenderOptions.Gamma = 1.0f;
    menu_apply_gamma();
    return 0;
}

u32 menu_colour_sliders(u32)
{
    // Uses the same limits as the steps, so each slider shows where its value sits in the range.
    menu_draw_slider(85, 432, 0, gRenderOptions.Contrast, 0.1f, 1.0f);
    menu_draw_slider(107, 432, 0, gRenderOptions.Brightness, 0.0f, 0.9f);
    menu_draw_slider(129, 432, 0, gRenderOptions.Gamma, 0.2f, 1.8f);
    return 0;
}
