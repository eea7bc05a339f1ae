/*
 * Lays out font strings on a 512-unit-wide virtual overlay and draws them glyph by glyph.
 * text_print measures the string with text_width, picks a start x from the mode, then draws each
 * glyph as a quad through draw_glyph. Spaces always advance a fixed 10 units. The menu wrappers
 * pick a grey from the selection state; the selected item's grey comes from gMenuPulse, which
 * changes only after menu_pulse_allow_step has been called that frame. text_print_markup walks a
 * string whose characters switch the colour or are skipped.
 */
#include "render/text.h"

#include "render/sprite.h"
#include "render/tex_convert.h"
#include "world/world_services.h"

// Starts at grey 128, falling, with one step allowed.
MenuPulse gMenuPulse = {128, 0, 1};

constexpr i32 kSpaceAdvance = 10;
constexpr i32 kVirtualWidth = 512;

i32 text_width(const char* s)
{
    i32 t = 0;
    for (; s && *s; ++s)
        t += *s == ' ' ? kSpaceAdvance : (gFontGlyphs ? gFontGlyphs[static_cast<u8>(*s)].advance : 0);
    return t;
}

i32 text_char_width(char c)
{
    if (c == '#')
        return 3;
    if (c == ' ')
        return kSpaceAdvance;
    return gFontGlyphs ? gFontGlyphs[static_cast<u8>(c)].advance : 0;
}

// The quad colour of (r, g, b) brightened; true when it glows.
static bool text_colour(i32 r, i32 g, i32 b, u32* colour)
{
    u8 cr = static_cast<u8>(r), cg = static_cast<u8>(g), cb = static_cast<u8>(b);
    // tex_boost_colour may change the three components in place. The result is packed as opaque
    // 0xAARRGGBB.
    bool glow = tex_boost_colour(&cr, &cg, &cb);
    *colour = 0xFF000000u | static_cast<u32>(cr) << 16 | static_cast<u32>(cg) << 8 | cb;
    return glow;
}

static void draw_glyph(u8 c, i32 x, i32 y, i32 w, u32 colour, bool mono, bool glow)
{
    const FontGlyph& glyph = gFontGlyphs[c];
    sprite_draw_quad(glyph.texture, x, y - glyph.centre_height / 2, w, glyph.drawn_height, colour, mono, glow, 0);
}

void text_print(const char* s, i32 y, i32 r, i32 g, i32 b, i32 area, i32 mode, i32 x)
{
    // A level without a font has nothing to draw text with.
    if (!gFontGlyphs || !s)
        return;
    u32 colour;
    bool glow = text_colour(r, g, b, &colour);
    // Equal components, as in every grey, draw the glyph as mono.
    bool mono = r == g && g == b;
    i32 t = text_width(s);
    i32 scale = 256;
    switch (mode) {
    // Example: area 512 and t 100 give x = 256 - 50 = 206.
    case 0: x = (area >> 1) - (t >> 1); break;
    // Centres the text in the rightmost `area` units. Example: area 200 and t 100 give 100 - 50 -
    // 200 + 512 = 362, the middle of 312..512.
    case 1: x = (area >> 1) - (t >> 1) - area + kVirtualWidth; break;
    case 2:
        // Squeezes only text that starts left of the edge and runs past it. Example: x 450 and t
        // 100 give scale 62 * 256 / 100 = 158.
        if (x < kVirtualWidth && x + t > kVirtualWidth)
            scale = (kVirtualWidth - x) * 256 / t;
        break;
    case 3: x -= t; break;
    case 4: x = (area >> 1) - (t >> 1) + 96; break;
    case 5: x -= t >> 1; break;
    case 6: break;
    default: x = t; break;
    }
    for (; *s; ++s) {
        u8 c = static_cast<u8>(*s);
        if (c == ' ') {
            // Each advance is scaled and truncated on its own, so squeezed text can end a few
            // units short of 512.
            x += kSpaceAdvance * scale / 256;
            continue;
        }
        i32 w = gFontGlyphs[c].advance * scale / 256;
        draw_glyph(c, x, y, w, colour, mono, glow);
        x += w;
    }
}

void text_print_centred(const char* s, i32 y, i32 grey)
{
    text_print(s, y, grey, grey, grey, kVirtualWidth, 0, 0);
}

void text_print_centred_grey(const char* s, i32 y)
{
    text_print_centred(s, y, 128);
}

void text_print_at(const char* s, i32 y, i32 m, i32 x, i32 r, i32 g, i32 b)
{
    // m + 2 maps m 0 to text_print mode 2 and m 1 to mode 3.
    text_print(s, y, r, g, b, kVirtualWidth, m + 2, x);
}

void menu_pulse_allow_step()
{
    gMenuPulse.step = 1;
}

u32 menu_pulse_grey()
{
    MenuPulse& p = gMenuPulse;
    // Clearing step after one change makes further calls in the same frame return the same level.
    if (p.step) {
        if (p.direction == 0) {
            p.level -= 3;
            // Example: 113 falls to 110, which is clamped to 112 and turned to rising. Rising past
            // 192 clamps and turns the same way.
            if (static_cast<i32>(p.level) < 112)
                p.level = 112, p.direction = 1;
        } else {
            p.level += 3;
            if (p.level > 192)
                p.level = 192, p.direction = 0;
        }
        p.step = 0;
    }
    return p.level;
}

void text_print_menu_item_centred(const char* s, i32 y, i32 index, i32 selected)
{
    // A selection of -1 means nothing is selected, and every item is drawn at 32.
    i32 grey = selected == -1 ? 32 : index == selected ? static_cast<i32>(menu_pulse_grey()) : 64;
    text_print_centred(s, y, grey);
}

void text_print_menu_item_right(const char* s, i32 y, i32 index, i32 selected, i32 area)
{
    i32 grey = index == selected ? 128 : 64;
    text_print(s, y, grey, grey, grey, area, 1, 0);
}

void text_print_menu_item(const char* s, i32 y, i32 index, i32 selected, u32 flags, i32 x)
{
    i32 grey = 64;
    if (selected == -1)
        grey = 32;
    else if (index == selected)
        grey = (flags & 4) ? 128 : static_cast<i32>(menu_pulse_grey());
    text_print_at(s, y, static_cast<i32>(flags & 1), x, grey, grey, grey);
}

void text_print_markup(const char* s, i32 x, i32 y, i32 grey, u32 count)
{
    if (!gFontGlyphs || !s)
        return;
    u32 colour;
    bool glow = text_colour(grey, grey, grey, &colour);
    bool mono = true;
    // Steps is a byte, so a count of 256 truncates to 0 and nothing is drawn.
    u8 steps = static_cast<u8>(count);
    char prev = 0;
    while (*s && steps != 0) {
        --steps;
        // The reset acts on the character after the ':' and before it is read. The ':' itself is
        // drawn in the current colour.
        if (prev == ':') {
            glow = text_colour(grey, grey, grey, &colour);
            mono = true;
        }
        char c = *s++;
        prev = c;
        if (c == '=') {
            // Puts grey in the red channel only and turns mono off.
            glow = text_colour(grey, 0, 0, &colour);
            mono = false;
        } else if (c == '#') {
            // Three more, but never past the string's end.
            for (int k = 0; k < 3 && *s; ++k)
                prev = *s++;
        } else if (c == ' ') {
            // Markup spaces are never scaled.
            x += kSpaceAdvance;
        } else {
            i32 w = gFontGlyphs[static_cast<u8>(c)].advance;
            draw_glyph(static_cast<u8>(c), x, y, w, colour, mono, glow);
            x += w;
        }
    }
}

void text_print_markup_grey(const char* s, i32 x, i32 y)
{
    text_print_markup(s, x, y, 128, 255);
}
