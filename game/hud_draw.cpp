// Drawing one HUD sprite: its texture from the level's HUD set, its size by
// the size mode, its alpha and tint.
#include "game/hud.h"

#include "render/render_services.h"

#include <algorithm>
#include <cstdio>

HudElement gHudElements[HUD_STATIC_ELEMENTS + 1];

namespace {

// Width and height factors of the size modes; a negative width factor keeps
// the natural width when a right edge is set.
void apply_size_mode(u32 mode, bool has_right, float* w, float* h)
{
    auto scale_both = [&](float fw, float fh, bool width_follows_right) {
        if (!(width_follows_right && has_right))
            *w *= fw;
        *h *= fh;
    };
    if (mode == 0)
        return;
    if (mode == 1)
        *w *= 1.6f;
    else if (mode <= 9)
        scale_both(static_cast<float>(mode), static_cast<float>(mode), false);
    else if (mode == 10)
        *w = 448.0f, *h = 57.0f;
    else if (mode == 11)
        scale_both(0.75f, 0.75f, true);
    else if (mode == 18)
        scale_both(0.5f, 0.4f, true);
    else if (mode == 19)
        scale_both(0.8f, 0.5f, false);
    else if (mode == 20)
        scale_both(0.375f, 0.375f, false);
    else {
        // 12-17 and 21 up: powers of two; past 2^-31 nothing is left to draw.
        i32 e = 11 - static_cast<i32>(mode < 64 ? mode : 64);
        float f = 1.0f;
        for (; e < 0; ++e)
            f *= 0.5f;
        scale_both(f, f, true);
    }
}

}  // namespace

void hud_draw_element(const HudElement* e, u32 size_code)
{
    if (e->alpha == 0)
        return;
    u32 alternate = (size_code & 1) && !e->alpha_flag ? 1u : 0u;
    // A frame from a script or a wad without HUD sprites can point anywhere:
    // the renderer refuses a texture past its bank.
    u64 texture = static_cast<u64>(gHudSpriteBase) + 2ull * e->frame + alternate;
    if (texture >= 0xFFFFFFFFull)
        return;
    float w, h;
    if (!gRender.sprite_natural_size(static_cast<u32>(texture), &w, &h))
        return;
    if (e->right != 0)
        w = static_cast<float>(e->right - e->x);
    apply_size_mode(size_code >> 1, e->right != 0, &w, &h);
    u32 alpha = 255;
    if (e->alpha_flag) {
        // Fading elements run 0..127 and draw at twice that; 128 is full, and
        // a level above it is a byte already.
        i32 a = e->alpha;
        if (a < 128)
            alpha = static_cast<u32>(a < 0 ? 0 : a * 2);
        else
            alpha = a == 128 ? 255u : static_cast<u32>(std::min(a, 255));
    }
    gRender.sprite_draw_element(static_cast<u32>(texture), static_cast<float>(e->x), static_cast<float>(e->y), w, h,
                                alpha, e->tinted != 0, e->tint_r, e->tint_g, e->tint_b);
}

void hud_sprite_at(i32 x, i32 y, i32 frame, i32 level, i32 alpha_flag, i32 size_code)
{
    if (level == 0)
        return;
    HudElement& s = gHudElements[HUD_SCRATCH];
    s = HudElement{};
    s.fade_in = 1;
    s.alpha_flag = alpha_flag ? 1 : 0;
    // A negative frame reads as one past every HUD set, so it draws nothing.
    s.frame = static_cast<u32>(frame);
    s.x = x;
    s.y = y;
    if (alpha_flag) {
        s.alpha = static_cast<i16>(level);
    } else {
        s.alpha = 255;
        s.tinted = 1;
        s.tint_r = s.tint_g = s.tint_b = static_cast<u8>(level);
    }
    hud_draw_element(&s, static_cast<u32>(size_code));
}

void hud_draw_rect(i32 x, i32 bottom, i32 width, i32 height, u8 r, u8 g, u8 b, u32 flags)
{
    gRender.sprite_draw_flat_rect(x, bottom, width, height, r, g, b, flags);
}

void hud_draw_number(i32 x, i32 y, i32 value, i32 alpha)
{
    // Script values reach here unchecked; three digits is what the sprites show.
    value = value < 0 ? 0 : value > 999 ? 999 : value;
    char text[4];
    std::snprintf(text, sizeof text, "%d", value);
    hud_draw_digits(text, x, y, alpha);
}

void hud_draw_digits(const char* text, i32 x, i32 y, i32 alpha)
{
    for (; *text; ++text, x += 12)
        hud_sprite_at(x, y, static_cast<u8>(*text) + 30, alpha, 1, 1);
}
