/*
 * Derives the renderer's features from the device caps and the user's options, then rebuilds the
 * tables drawing reads. render_configure probes support and combines it with gRenderOptions into
 * gRenderFeatures. It then fills blend slots 0–4, their vertex-alpha variants, the texture classes
 * and the material rows, in that order, since each later table reads earlier ones. Last, it
 * refreshes the light lists' colours and reports whether any feature that shapes texture classes
 * or blend states changed.
 */
#include "render/render_config.h"

#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "render/light.h"
#include "world/world_services.h"

// Until the first configuration: the options' defaults.
RenderFeatures gRenderFeatures = {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Everything counts as supported until render_probe_support runs.
RenderSupport gRenderSupport = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

ColourAdjust gColourAdjustSlots[kBlendModes];
BlendRow gBlendRows[kBlendModes];
BlendRow gBlendRowsVertexAlpha[kBlendModes];
BlendRow gMaterialBlendRows[kMaterialRows];
BlendRow gMaterialBlendRowsVertexAlpha[kMaterialRows];

// Six material kinds of five blend modes each, kind-major.
const u8 gMaterialTextureClass[kMaterialRows] = {
    1, 1, 1, 1, 1, 1, 6, 3, 2, 3, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 7, 5, 2, 5, 4, 2, 2, 2, 2,
};

// The classes point at these formats rather than copy them, so they see whatever gTextureFormats
// holds when read.
static const PlatPixelFormat* const kIndexed = &gTextureFormats.indexed;
static const PlatPixelFormat* const kPlain = &gTextureFormats.plain;
static const PlatPixelFormat* const kAlpha = &gTextureFormats.alpha;
static const PlatPixelFormat* const kOneBit = &gTextureFormats.colour_key;

// Fields: format, converter, five flags, blend, alpha source. Used until render_configure, whose
// set_texture_classes overwrites entries 0–7.
TextureClass gTextureClasses[kTextureClasses] = {
    {kIndexed, TEXCONV_NONE, {1, 0, 0, 1, 0}, 0, 0}, {kPlain, TEXCONV_PLAIN, {1, 0, 0, 0, 0}, 0, 0},
    {kAlpha, TEXCONV_ALPHA, {0, 0, 1, 1, 0}, 1, 2},  {kPlain, TEXCONV_PLAIN, {1, 0, 0, 1, 0}, 2, 0},
    {kOneBit, TEXCONV_PLAIN, {1, 0, 1, 0, 0}, 1, 2}, {kOneBit, TEXCONV_PLAIN, {1, 0, 1, 1, 0}, 3, 2},
    {kPlain, TEXCONV_PLAIN, {1, 0, 0, 0, 0}, 0, 0},  {kOneBit, TEXCONV_PLAIN, {1, 0, 1, 0, 0}, 1, 2},
};

static bool cap(DeviceCap c)
{
    return gDeviceCaps[c] != 0;
}

void render_probe_support()
{
    RenderSupport& s = gRenderSupport;
    // Lighting needs both modulation and Gouraud shading; coloured light is never offered on the
    // software rasterizer.
    s.Lighting = cap(CAP_MODULATE) && cap(CAP_GOURAUD);
    s.ColouredLighting = s.Lighting && !cap(CAP_SOFTWARE_RASTERIZER);
    s.Perspective = cap(CAP_PERSPECTIVE);
    s.Bilinear = cap(CAP_BILINEAR);
    s.Dither = cap(CAP_DITHER);
    s.Indexed = cap(CAP_INDEXED_TEXTURES);
    s.Alpha = cap(CAP_ALPHA_SHADE) || cap(CAP_GOURAUD_ALPHA) || cap(CAP_ADDITIVE);
    s.TextureAlpha = cap(CAP_ALPHA_TEXTURES) && cap(CAP_PLAIN_TEXTURES);
    s.AlphaColourKey = s.TextureAlpha && cap(CAP_BILINEAR) && cap(CAP_KEY_ALPHA);
    s.AlphaDepthCue = cap(CAP_GOURAUD_ALPHA);
    // Always supported; only the options turn it off.
    s.SortColourKey = 1;
    s.Fades = cap(CAP_ALPHA_SHADE);
}

void render_combine_options(const RenderOptions* in, RenderOptions* out)
{
    const RenderSupport& s = gRenderSupport;
    // Copied first, so in and out may be the same object, as render_configure passes them.
    RenderOptions o = *in;
    o.Lighting = in->Lighting && s.Lighting;
    o.ColouredLighting = in->ColouredLighting && s.ColouredLighting;
    o.Perspective = in->Perspective && s.Perspective;
    o.Bilinear = in->Bilinear && s.Bilinear;
    o.Dither = in->Dither && s.Dither;
    o.Indexed = in->Indexed && s.Indexed;
    o.Alpha = in->Alpha && s.Alpha;
    o.TextureAlpha = in->TextureAlpha && s.TextureAlpha;
    o.AlphaColourKey = in->AlphaColourKey && s.AlphaColourKey;
    o.AlphaDepthCue = in->AlphaDepthCue && s.AlphaDepthCue;
    o.SortColourKey = in->SortColourKey && s.SortColourKey;
    o.Fades = in->Fades && s.Fades;
    // Dependencies are forced after the caps: without plain textures pages are indexed; indexed
    // rules out texture alpha and the alpha colour key; an alpha colour key forces bilinear and
    // texture alpha; alpha depth cue forces alpha. Indexed clears AlphaColourKey before that key
    // could turn texture alpha back on.
    if (!cap(CAP_PLAIN_TEXTURES))
        o.Indexed = 1;
    if (o.Indexed) {
        o.TextureAlpha = 0;
        o.AlphaColourKey = 0;
    }
    if (o.AlphaColourKey) {
        o.Bilinear = 1;
        o.TextureAlpha = 1;
    }
    if (o.AlphaDepthCue)
        o.Alpha = 1;
    *out = o;
}

static void set_blend_mode(u32 slot, ColourAdjust adjust, BlendRow row)
{
    gColourAdjustSlots[slot] = adjust;
    gBlendRows[slot] = row;
}

// Rows are {blend, alpha source, translucent, keyed}, the order in which set_material_rows builds
// them.
static void set_opaque(u32 s) { set_blend_mode(s, ADJUST_OPAQUE, {0, 0, 0, 0}); }
static void set_blended(u32 s) { set_blend_mode(s, ADJUST_BLENDED, {1, 1, 1, 1}); }
static void set_additive(u32 s) { set_blend_mode(s, ADJUST_OPAQUE, {2, 0, 0, 1}); }
static void set_blended_additive(u32 s) { set_blend_mode(s, ADJUST_BLENDED, {3, 1, 1, 1}); }
static void set_unblended(u32 s) { set_blend_mode(s, ADJUST_UNBLENDED, {0, 0, 0, 0}); }
// Copies the other slot as it stands, so that slot must be set first.
static void set_as_slot(u32 s, u32 from) { set_blend_mode(s, gColourAdjustSlots[from], gBlendRows[from]); }

static TextureClass texture_class(const PlatPixelFormat* format, TexConverter converter, u8 f0, u8 f1, u8 f2, u8 f3,
                                  u8 f4, u32 blend, u32 alpha_source)
{
    return TextureClass{format, converter, {f0, f1, f2, f3, f4}, blend, alpha_source};
}

// The ten class setters; the plain formats turn indexed with the feature.
static TextureClass t0() { return texture_class(kIndexed, TEXCONV_NONE, 1, 0, 0, 1, 0, 0, 0); }
// With Indexed on, the plain-format classes take the indexed format and set their fifth flag.
static const PlatPixelFormat* plain_or_indexed() { return gRenderFeatures.Indexed ? kIndexed : kPlain; }
static TextureClass t1() { return texture_class(plain_or_indexed(), TEXCONV_PLAIN, 1, 0, 0, 0, gRenderFeatures.Indexed, 0, 0); }
static TextureClass t2() { return texture_class(kAlpha, TEXCONV_ALPHA, 0, 0, 1, 1, 0, 1, 2); }
static TextureClass t3() { return texture_class(plain_or_indexed(), TEXCONV_PLAIN, 1, 0, 0, 1, gRenderFeatures.Indexed, 2, 0); }
static TextureClass t4() { return texture_class(kOneBit, TEXCONV_PLAIN, 1, 0, 1, 0, 0, 1, 2); }
static TextureClass t5() { return texture_class(kOneBit, TEXCONV_PLAIN, 1, 0, 1, 0, 0, 0, 2); }
static TextureClass t6() { return texture_class(kOneBit, TEXCONV_PLAIN, 1, 0, 1, 1, 0, 3, 2); }
static TextureClass t7() { return texture_class(kOneBit, TEXCONV_PLAIN, 1, 0, 1, 1, 0, 2, 2); }
static TextureClass t8(u8 k) { return texture_class(plain_or_indexed(), TEXCONV_KEYED, 1, k, 0, 0, gRenderFeatures.Indexed, 0, 0); }
static TextureClass t9(u8 k) { return texture_class(kOneBit, TEXCONV_KEYED, 1, k, 1, 0, 0, 0, 2); }

static void set_texture_classes()
{
    const RenderFeatures& f = gRenderFeatures;
    // A keyed class for translucent pages when texture alpha is missing.
    auto keyed = [&](u8 k) { return f.TextureAlpha ? t2() : f.AlphaTestUsable ? t9(k) : t8(k); };
    TextureClass* c = gTextureClasses;
    c[0] = t0();
    c[1] = t1();
    c[2] = keyed(1);
    // Class 3 is additive where the device adds; otherwise texture alpha, else keyed with key 0.
    c[3] = f.Additive ? t3() : f.TextureAlpha ? t2() : t8(0);
    // The one-bit classes blend only under AlphaColourKey (t4, blend 1), test alpha under
    // AlphaTestUsable (t5, blend 0), or else fall back to t1.
    c[4] = f.AlphaColourKey ? t4() : f.AlphaTestUsable ? t5() : t1();
    if (f.Additive)
        c[5] = f.AlphaColourKey ? t6() : f.AlphaTestUsable ? t7() : t3();
    else
        c[5] = keyed(0);
    c[6] = f.Alpha ? t1() : f.TextureAlpha ? t2() : t8(0);
    if (f.Alpha)
        c[7] = f.AlphaColourKey ? t4() : f.AlphaTestUsable ? t5() : t1();
    else
        c[7] = keyed(0);
}

static void set_material_rows()
{
    const RenderFeatures& f = gRenderFeatures;
    for (u32 i = 0; i < kMaterialRows; ++i) {
        const TextureClass& c = gTextureClasses[gMaterialTextureClass[i]];
        const BlendRow& mode = gBlendRows[i % kBlendModes];
        // A row is translucent when the class sets f[1], or sets f[0] while the mode is
        // translucent; it is keyed when both class f[3] and the mode's keyed are set.
        BlendRow row{c.blend, c.alpha_source, static_cast<u8>(c.f[1] || (c.f[0] && mode.translucent)),
                     static_cast<u8>(c.f[3] && mode.keyed)};
        // E.g. a translucent row {0, 2} becomes {1, 3} and is keyed.
        if (f.Alpha && row.translucent) {
            row.blend |= 1;
            row.alpha_source |= 1;
            row.keyed = 1;
        }
        gMaterialBlendRows[i] = row;
        // Vertex alpha cannot weight an additive blend without the device's
        // modulated alpha, nor at all without per-vertex alpha.
        bool additive = row.blend & 2;
        // Without AlphaGouraud, each non-additive row gains bit 0 in blend and alpha source. With
        // it, an additive row on a device with modulated alpha gains them too, so blend 2 becomes
        // 3.
        bool keep = f.AlphaGouraud ? additive && !cap(CAP_MODULATE_ALPHA) : additive;
        if (!keep) {
            row.blend |= 1;
            row.alpha_source |= 1;
        }
        gMaterialBlendRowsVertexAlpha[i] = row;
    }
}

u32 render_configure()
{
    const MapRegion* region = gStartRegion;
    // Without a start region, light mode 3 is used.
    u32 light_mode = region ? region->light_mode : 3;
    // Quality is clamped in the stored options themselves.
    if (gRenderOptions.Quality > 4)
        gRenderOptions.Quality = 4;

    RenderFeatures& f = gRenderFeatures;
    // Snapshot for the change test returned at the end.
    const RenderFeatures before = f;
    RenderOptions e = gRenderOptions;
    render_probe_support();
    render_combine_options(&e, &e);

    f.Lighting = e.Lighting;
    f.ColouredLighting = e.ColouredLighting;
    f.Perspective = e.Perspective;
    f.Bilinear = e.Bilinear;
    f.Dither = e.Dither;
    f.Indexed = e.Indexed;
    // The one Alpha option enables three features, each gated by its own cap.
    f.Alpha = e.Alpha && cap(CAP_ALPHA_SHADE);
    f.AlphaGouraud = e.Alpha && cap(CAP_GOURAUD_ALPHA);
    f.Additive = e.Alpha && cap(CAP_ADDITIVE);
    f.TextureAlpha = e.TextureAlpha;
    // Lit depth cue needs light mode 2 and lighting; alpha depth cue needs mode 3 and its option;
    // DepthCue follows whichever is on.
    if (light_mode == 2 && e.Lighting) {
        f.DepthCueLit = 1;
        f.DepthCueAlpha = 0;
        f.DepthCue = 1;
    } else {
        f.DepthCueLit = 0;
        f.DepthCueAlpha = light_mode == 3 && e.AlphaDepthCue;
        f.DepthCue = f.DepthCueAlpha;
    }
    f.AlphaColourKey = e.AlphaColourKey;
    // With both key caps, exactly one is usable: alpha test when AlphaColourKey is on and Indexed
    // is off, the colour key otherwise; e.g. Indexed forces the colour key and disables alpha
    // test.
    f.ColourKeyUsable = cap(CAP_COLOUR_KEY) && (!f.AlphaColourKey || !cap(CAP_ALPHA_TEST) || f.Indexed);
    f.AlphaTestUsable = cap(CAP_ALPHA_TEST) && !f.Indexed && (f.AlphaColourKey || !cap(CAP_COLOUR_KEY));
    f.HalfBlend = e.Lighting && cap(CAP_SOURCE_ONE);
    f.Fades = e.Fades;

    // Slot 0 is always opaque. Slots 2–4 fall back to slot 1 when their blend is missing, so slot
    // 1 is set first.
    set_opaque(0);
    if (f.Alpha)
        set_blended(1);
    else
        set_unblended(1);
    if (f.Additive)
        set_additive(2);
    else
        set_as_slot(2, 1);
    set_as_slot(3, 1);
    if (f.Additive && f.Alpha)
        set_blended_additive(4);
    else if (f.Additive)
        set_additive(4);
    else
        set_as_slot(4, 1);

    // Under AlphaGouraud, the additive row {2, 0, 0, 1} becomes {3, 1, 0, 1}.
    for (u32 i = 0; i < kBlendModes; ++i) {
        BlendRow row = gBlendRows[i];
        if (f.AlphaGouraud) {
            row.blend |= 1;
            row.alpha_source |= 1;
        }
        gBlendRowsVertexAlpha[i] = row;
    }
    // The classes read the features, and the material rows read the classes and gBlendRows, so
    // this order is required.
    set_texture_classes();
    set_material_rows();
    // The lights' effective colours follow the coloured-lighting feature
    // just derived: greyed while it is off, their own colours again after.
    light_list_refresh_colours(gMapLightList);
    light_list_refresh_colours(gPlayerLightList);

    // Changes to lighting, perspective, filtering, dither or depth cue alone return 0.
    return before.Indexed != f.Indexed || before.Alpha != f.Alpha || before.Additive != f.Additive ||
           before.TextureAlpha != f.TextureAlpha || before.AlphaColourKey != f.AlphaColourKey ||
           before.ColourKeyUsable != f.ColourKeyUsable || before.HalfBlend != f.HalfBlend ||
           before.AlphaTestUsable != f.AlphaTestUsable;
}

bool render_colour_keys(const PlatPixelFormat& format)
{
    // A format is keyed when the colour key is in use, or when the device can key and the format
    // has no alpha bits.
    return gRenderFeatures.ColourKeyUsable || (cap(CAP_COLOUR_KEY) && format.a_mask == 0);
}
