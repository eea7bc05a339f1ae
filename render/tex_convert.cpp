/*
 * Converts bank texels (5-5-5 colour, bit 15 marking blend-mode texels, 0 transparent) into device
 * pixels and palette entries, under one of three families. family_colour applies the family's rule
 * for a texel and blend mode: plain keeps the colour, alpha uses blended_colour and keyed uses
 * unblended_colour. PixelWriter packs the result onto the format's masks, replacing black with the
 * least visible non-black value when asked. convert_page, convert_indexed and convert_palette are
 * the loops behind the exported tables gTexConverters and gColourAdjusters. tex_normalise_colour,
 * tex_overlay_colour and tex_boost_colour share limit_channel, which clamps channels while keeping
 * their hue.
 */
#include "render/tex_convert.h"

#include "display/disp_services.h"
#include "display/disp_enum.h"
#include "render/texbank.h"

#include <cstring>
#include <initializer_list>

namespace {

struct Rgba {
    float r, g, b, a;
};

// The weights sum to 1, so white has luminance 1 and black 0.
float luminance(const Rgba& c) { return 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b; }

Rgba texel_colour(u16 t)
{
    // Each field is divided by its own mask, so a full field gives 1.0. For example 0x7FFF gives
    // white, and alpha always starts at 1.
    return {static_cast<float>(t & 0x1F) / 31.0f, static_cast<float>(t & 0x3E0) / 992.0f,
            static_cast<float>(t & 0x7C00) / 31744.0f, 1.0f};
}

void normalise(Rgba* c, float level) { tex_normalise_colour(&c->r, &c->g, &c->b, level); }

float at_most_one(float v) { return v > 1.0f ? 1.0f : v; }

// The families differ only in how bit 15 and the blend mode set alpha and
// colour; `keyed` also reports whether the black-safe rule may apply.
enum Family { FAMILY_PLAIN, FAMILY_ALPHA, FAMILY_KEYED };

// How a blend mode sets a translucent colour: the alpha family's rule, with
// the half-blend variant where the device blends by halves.
Rgba blended_colour(Rgba c, u32 mode, bool half)
{
    // Luminance is taken before the switch changes anything. Mode 1 gives alpha 0.5 and, on a
    // half-blend device, also halves the colour. Mode 2 takes alpha from luminance and brightens
    // the colour at that level unless half-blending. Mode 3 becomes black with alpha twice the
    // luminance, capped at 1 (luminance 0.6 gives alpha 1). Mode 4 uses a quarter of the luminance
    // as alpha and normalises at that level. Other modes keep the colour with alpha 1.
    float l = luminance(c);
    switch (mode) {
    case 1:
        c.a = 0.5f;
        if (half) {
            c.r *= 0.5f;
            c.g *= 0.5f;
            c.b *= 0.5f;
        }
        break;
    case 2:
        c.a = l;
        if (!half)
            normalise(&c, l);
        c.a = at_most_one(c.a);
        break;
    case 3:
        c = {0, 0, 0, at_most_one(2 * l)};
        break;
    case 4:
        c.a = l / 4;
        if (!half)
            normalise(&c, c.a);
        break;
    default:
        break;
    }
    return c;
}

// How a blend mode sets a colour that is drawn opaque or keyed out: the
// keyed family's rule.
Rgba unblended_colour(Rgba c, u32 mode)
{
    // Alpha here is only on or off. Modes 2 and 4 brighten at full luminance, and a black texel
    // gets alpha 0. Mode 3 becomes black and survives only when luminance reaches 0.125. Mode 1
    // and the rest are unchanged.
    float l = luminance(c);
    switch (mode) {
    case 2:
    case 4:
        normalise(&c, l);
        c.a = l != 0 ? 1.0f : 0.0f;
        break;
    case 3:
        c = {0, 0, 0, 2 * l >= 0.25f ? 1.0f : 0.0f};
        break;
    default:
        break;
    }
    return c;
}

Rgba family_colour(Family family, u16 t, u32 mode)
{
    Rgba c = texel_colour(t);
    // Texels without bit 15, mode 0 and the plain family all keep the base colour with alpha 1.
    if (family == FAMILY_PLAIN || !(t & 0x8000) || mode == 0)
        return c;
    if (family == FAMILY_ALPHA)
        return blended_colour(c, mode, gRenderFeatures.HalfBlend);
    return unblended_colour(c, mode);
}

// Truncates, so only v = 1 reaches the full mask.
u32 channel(float v, u32 mask) { return static_cast<u32>(v * static_cast<float>(mask)) & mask; }

// Two's complement isolates the lowest set bit: 0x7E0 gives 0x20.
u32 lowest_bit(u32 mask) { return mask & (~mask + 1); }

// The least visible non-black value of the format, or 0 where no colour key
// drops the format's 0 (black then needs no substitute).
u32 black_substitute(const PlatPixelFormat& f)
{
    if (!render_colour_keys(f))
        return 0;
    // A channel's weight is one step of it relative to its full range, times its luminance weight.
    // An absent channel scores 2, which no real channel reaches, so it is never chosen.
    auto weight = [](u32 mask, float w) {
        return mask ? static_cast<float>(lowest_bit(mask)) / static_cast<float>(mask) * w : 2.0f;
    };
    float r = weight(f.r_mask, 0.2125f), g = weight(f.g_mask, 0.7154f), b = weight(f.b_mask, 0.0721f);
    // For 5-6-5 the scores are red 0.0069, green 0.0114 and blue 0.0023, so the result is blue's
    // lowest bit, 1.
    if (r < g)
        return lowest_bit(r < b ? f.r_mask : f.b_mask);
    return lowest_bit(g < b ? f.g_mask : f.b_mask);
}

// Carries the per-call settings, so the substitute is worked out once per conversion rather than
// once per texel.
struct PixelWriter {
    Family family;
    bool black_safe;
    u32 mode;
    u32 substitute;
    const PlatPixelFormat* f;

    // A non-transparent texel or palette colour.
    u32 pixel(u16 t) const
    {
        Rgba c = family_colour(family, t, mode);
        u32 colour = channel(c.r, f->r_mask) | channel(c.g, f->g_mask) | channel(c.b, f->b_mask);
        // The keyed family always writes full alpha. The others take alpha from the rule,
        // truncated onto the alpha mask.
        u32 alpha = family == FAMILY_KEYED ? f->a_mask : channel(c.a, f->a_mask);
        // A keyed texel whose rule gives alpha 0 keeps colour 0. Any other black result takes the
        // substitute when black_safe is set.
        bool may_substitute = family != FAMILY_KEYED || c.a != 0;
        if (black_safe && may_substitute && colour == 0)
            colour = substitute;
        return colour | alpha;
    }
};

bool writable(const PlatPixelFormat& f) { return f.bit_count == 8 || f.bit_count == 16 || f.bit_count == 32; }

// The memcpy writes need no alignment of the row and store the value in host byte order.
void put(u8* row, u32 x, u32 bits, u32 v)
{
    if (bits == 8) {
        row[x] = static_cast<u8>(v);
    } else if (bits == 16) {
        u16 w = static_cast<u16>(v);
        std::memcpy(row + x * 2, &w, 2);
    } else {
        std::memcpy(row + x * 4, &v, 4);
    }
}

// Source and destination share the same rectangle coordinates. Texel 0 writes 0, with no colour
// and no alpha, whatever the family.
bool convert_page(Family family, u8* dst, u32 pitch, const void* src, u32 src_width, u32 x, u32 y, u32 w, u32 h,
                  u32 mode, bool black_safe, const PlatPixelFormat& f)
{
    if (!writable(f))
        return false;
    PixelWriter pw{family, black_safe, mode, black_substitute(f), &f};
    for (u32 j = 0; j < h; ++j) {
        // The row offset is widened to size_t before multiplying by pitch.
        u8* row = dst + static_cast<size_t>(y + j) * pitch;
        for (u32 i = 0; i < w; ++i)
        {
            u16 t = tex_texel(src, (y + j) * src_width + x + i);
            put(row, x + i, f.bit_count, t ? pw.pixel(t) : 0);
        }
    }
    return true;
}

// The source rectangle at (sx, sy) may differ from the destination at (dx, dy). Index 0 writes 0,
// and other indices look up their colour through `colours`.
bool convert_indexed(Family family, u8* dst, u32 pitch, const u8* src, u32 src_width, u32 dx, u32 dy, u32 sx,
                     u32 sy, u32 w, u32 h, const u8* colours, u32 mode, bool black_safe, const PlatPixelFormat& f)
{
    if (!writable(f))
        return false;
    PixelWriter pw{family, black_safe, mode, black_substitute(f), &f};
    for (u32 j = 0; j < h; ++j) {
        u8* row = dst + static_cast<size_t>(dy + j) * pitch;
        const u8* in = src + static_cast<size_t>(sy + j) * src_width + sx;
        for (u32 i = 0; i < w; ++i)
            put(row, dx + i, f.bit_count, in[i] ? pw.pixel(tex_texel(colours, in[i])) : 0);
    }
    return true;
}

// Each entry uses its own blend mode from `modes`. Channels are truncated to 0..255, and
// black_safe lifts pure black to red 1 instead of a format-dependent value. Entry 0 is converted
// like the rest.
void convert_palette(Family family, u32* entries, const u8* colours, const u8* modes, u32 count, bool black_safe)
{
    for (u32 i = 0; i < count; ++i) {
        Rgba c = family_colour(family, tex_texel(colours, i), modes[i]);
        u32 rgb = static_cast<u32>(c.r * 255) | static_cast<u32>(c.g * 255) << 8 | static_cast<u32>(c.b * 255) << 16;
        if (black_safe && rgb == 0)
            rgb = 1;
        entries[i] = rgb | static_cast<u32>(c.a * 255) << 24;
    }
}

// The indexed and palette wrappers fix the family so each fits its table's function-pointer type.
bool indexed_plain(u8* d, u32 p, const u8* s, u32 sw, u32 dx, u32 dy, u32 sx, u32 sy, u32 w, u32 h, const u8* c,
                   u32 m, bool bs, const PlatPixelFormat& f)
{
    return convert_indexed(FAMILY_PLAIN, d, p, s, sw, dx, dy, sx, sy, w, h, c, m, bs, f);
}
bool indexed_alpha(u8* d, u32 p, const u8* s, u32 sw, u32 dx, u32 dy, u32 sx, u32 sy, u32 w, u32 h, const u8* c,
                   u32 m, bool bs, const PlatPixelFormat& f)
{
    return convert_indexed(FAMILY_ALPHA, d, p, s, sw, dx, dy, sx, sy, w, h, c, m, bs, f);
}
bool indexed_keyed(u8* d, u32 p, const u8* s, u32 sw, u32 dx, u32 dy, u32 sx, u32 sy, u32 w, u32 h, const u8* c,
                   u32 m, bool bs, const PlatPixelFormat& f)
{
    return convert_indexed(FAMILY_KEYED, d, p, s, sw, dx, dy, sx, sy, w, h, c, m, bs, f);
}
void palette_alpha(u32* e, const u8* c, const u8* m, u32 n, bool bs) { convert_palette(FAMILY_ALPHA, e, c, m, n, bs); }
void palette_keyed(u32* e, const u8* c, const u8* m, u32 n, bool bs) { convert_palette(FAMILY_KEYED, e, c, m, n, bs); }

// Flat colours: bytes in, the family's rule, bytes out rounded.
void adjust(u8* r, u8* g, u8* b, u8* a, const Rgba& c)
{
    *r = static_cast<u8>(c.r * 255 + 0.5f);
    *g = static_cast<u8>(c.g * 255 + 0.5f);
    *b = static_cast<u8>(c.b * 255 + 0.5f);
    *a = static_cast<u8>(c.a * 255 + 0.5f);
}

Rgba bytes_colour(const u8* r, const u8* g, const u8* b)
{
    return {*r / 255.0f, *g / 255.0f, *b / 255.0f, 1.0f};
}

// Leaves the colour alone and makes it opaque.
void adjust_opaque(u8*, u8*, u8*, u8* a, u32) { *a = 255; }

// Always uses the full-blend rule, whatever the device's half-blend feature.
void adjust_blended(u8* r, u8* g, u8* b, u8* a, u32 mode)
{
    adjust(r, g, b, a, blended_colour(bytes_colour(r, g, b), mode, false));
}

void adjust_unblended(u8* r, u8* g, u8* b, u8* a, u32 mode)
{
    adjust(r, g, b, a, unblended_colour(bytes_colour(r, g, b), mode));
}

// A channel scaled by k, held at 1.0; past 1.25 the scale and the channels
// before it shrink so that the hue survives.
void limit_channel(float* channels[3], u32 i, float* k)
{
    *channels[i] *= *k;
    // A channel between 1.0 and 1.25 is simply clipped, leaving k as it is.
    if (*channels[i] <= 1.0f)
        return;
    float v = *channels[i];
    *channels[i] = 1.0f;
    if (v > 1.25f) {
        float s = 1.25f / v;
        *k *= s;
        // Only the channels already scaled shrink by s, and the current one stays at 1. For
        // example, with k 2.5, (0.2, 0.6) becomes 0.5, then 1.5, which gives green 1, k 2.08 and
        // red 0.42.
        for (u32 j = 0; j < i; ++j)
            *channels[j] *= s;
    }
}

}  // namespace

bool tex_convert_plain(u8* dst, u32 pitch, const void* src, u32 src_width, u32 x, u32 y, u32 w, u32 h, u32 mode,
                       bool black_safe, const PlatPixelFormat& format)
{
    return convert_page(FAMILY_PLAIN, dst, pitch, src, src_width, x, y, w, h, mode, black_safe, format);
}

bool tex_convert_alpha(u8* dst, u32 pitch, const void* src, u32 src_width, u32 x, u32 y, u32 w, u32 h, u32 mode,
                       bool black_safe, const PlatPixelFormat& format)
{
    return convert_page(FAMILY_ALPHA, dst, pitch, src, src_width, x, y, w, h, mode, black_safe, format);
}

bool tex_convert_keyed(u8* dst, u32 pitch, const void* src, u32 src_width, u32 x, u32 y, u32 w, u32 h, u32 mode,
                       bool black_safe, const PlatPixelFormat& format)
{
    return convert_page(FAMILY_KEYED, dst, pitch, src, src_width, x, y, w, h, mode, black_safe, format);
}

void tex_palette_plain(u32* entries, const u8* colours, const u8* modes, u32 count, bool black_safe)
{
    convert_palette(FAMILY_PLAIN, entries, colours, modes, count, black_safe);
}

// The plain row's palette converter ignores modes, since the plain family keeps every colour.
const TexConverterRow gTexConverters[4] = {
    {nullptr, nullptr, nullptr},
    {tex_convert_plain, indexed_plain, tex_palette_plain},
    {tex_convert_alpha, indexed_alpha, palette_alpha},
    {tex_convert_keyed, indexed_keyed, palette_keyed},
};

// Order: opaque, blended, unblended.
const TexAdjustFn gColourAdjusters[3] = {adjust_opaque, adjust_blended, adjust_unblended};

void tex_normalise_colour(float* r, float* g, float* b, float level)
{
    // Level 0 would divide by zero in k, so it gives grey instead.
    if (level == 0) {
        *r = *g = *b = 0.5f;
        return;
    }
    // Level 1 gives k = 1 (no change), level 0.5 gives 1.5 and level 0.25 gives 2.5.
    float k = (level + 1) / (2 * level);
    float* channels[3] = {r, g, b};
    for (u32 i = 0; i < 3; ++i)
        limit_channel(channels, i, &k);
}

void tex_filter_121(u16* dst, u32 dst_pitch, const u16* src, u32 src_pitch, u32 w, u32 h)
{
    // The 3 x 3 kernel is the outer product of these weights, summing to 1 with 1/4 at the centre.
    // It reads one texel outside each side of the output rectangle.
    static const float kWeights[3] = {1.0f / 4, 2.0f / 4, 1.0f / 4};
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            float r = 0, g = 0, b = 0, solid = 0;
            for (i32 dy = -1; dy <= 1; ++dy) {
                for (i32 dx = -1; dx <= 1; ++dx) {
                    const u16* at = src + static_cast<std::ptrdiff_t>(static_cast<i32>(y) + dy) * src_pitch +
                                    static_cast<i32>(x) + dx;
                    u16 t = *at;
                    float wgt = kWeights[dy + 1] * kWeights[dx + 1];
                    Rgba c = texel_colour(t);
                    r += c.r * wgt;
                    g += c.g * wgt;
                    b += c.b * wgt;
                    // Texels with bit 15 and transparent zero texels count toward `solid`, while
                    // plain opaque texels do not. Every neighbour adds its colour, a transparent
                    // one adding black.
                    if ((t & 0x8000) || (t & 0x7FFF) == 0)
                        solid += wgt;
                }
            }
            u32 v = (static_cast<u32>(b * 31744) & 0x7C00) | (static_cast<u32>(g * 992) & 0x3E0) |
                    (static_cast<u32>(r * 31) & 0x1F);
            // Bit 15 is set only on a non-black result whose counted weight reaches 3/4. An
            // all-zero neighbourhood scores 1 but stays 0, so it remains transparent.
            if (solid >= 0.75f && (r != 0 || g != 0 || b != 0))
                v |= 0x8000;
            dst[y * dst_pitch + x] = static_cast<u16>(v);
        }
    }
}

void tex_overlay_colour(u8* r, u8* g, u8* b, u8* a)
{
    Rgba c = bytes_colour(r, g, b);
    float l = luminance(c);
    // Alpha is the luminance, and the colour is brightened to it unless the device half-blends.
    // Mid grey 0.5 becomes 0.75 per channel with alpha 127.
    if (!gRenderFeatures.HalfBlend)
        normalise(&c, l);
    *r = static_cast<u8>(c.r * 255);
    *g = static_cast<u8>(c.g * 255);
    *b = static_cast<u8>(c.b * 255);
    *a = static_cast<u8>(l * 255);
}

bool tex_boost_colour(u8* r, u8* g, u8* b)
{
    // Dim colours, with every channel at most 128, are doubled. 128 maps to 255 rather than
    // wrapping to 0 in a byte, so (100, 64, 128) becomes (200, 128, 255).
    if (*r <= 128 && *g <= 128 && *b <= 128) {
        for (u8* c : {r, g, b})
            *c = *c == 128 ? 255 : static_cast<u8>(*c * 2);
        return false;
    }
    // On a hardware device with additive blending, brighter colours are left as they are for an
    // additive pass.
    if (gRenderFeatures.Additive && !gDeviceCaps[CAP_SOFTWARE_DEVICE])
        return true;
    // Otherwise brighter colours are scaled by 1.5 through limit_channel, which clamps them and
    // keeps their hue.
    float k = 1.5f;
    float v[3] = {*r / 255.0f, *g / 255.0f, *b / 255.0f};
    float* channels[3] = {&v[0], &v[1], &v[2]};
    for (u32 i = 0; i < 3; ++i)
        limit_channel(channels, i, &k);
    *r = static_cast<u8>(v[0] * 255);
    *g = static_cast<u8>(v[1] * 255);
    *b = static_cast<u8>(v[2] * 255);
    return false;
}
