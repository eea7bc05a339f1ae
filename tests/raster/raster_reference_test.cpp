// Every key, textured and untextured, in both layouts, drawn by the filler
// and by the scalar model, bit for bit; and the two layouts against each
// other on inputs that mean the same.
#include "raster/raster_route.h"
#include "tests/raster/raster_canvas.h"
#include "tests/raster/raster_reference.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using FillFn = void (*)(const RasterTarget&, const RasterPage*, const TlVertex*, const TlVertex*, const TlVertex*,
                        RasterModeKey);
using DrawFn = void (*)(const RasterTarget&, const RasterPage*, const TlVertex*, i32, u32, RasterFlags);

struct Build {
    const char* name;
    const RasterRefLayout& ref;
    FillFn fill;
    DrawFn draw;
};
const Build kBuilds[] = {
    {"555", RASTER_REF_555, &raster_fill_generic_555, &raster_draw_polygons_555},
    {"565", RASTER_REF_565, &raster_fill_generic_565, &raster_draw_polygons_565},
};

RasterFlags flags_of(RasterModeKey k)
{
    return (k & 0x3F) | ((k & 0x180) << 1) | ((k & 0x200) >> 3);
}

// Random pages, destinations and triangles, with zeros and range ends mixed in.
struct Scene {
    std::mt19937 rng;
    std::vector<u16> page16 = std::vector<u16>(65536);
    std::vector<u32> page32 = std::vector<u32>(65536);
    i32 width = 48, height = 40;

    explicit Scene(u32 seed) : rng(seed)
    {
        for (u16& t : page16)
            t = rng() % 8 == 0 ? 0 : static_cast<u16>(rng());
        for (u32& t : page32)
            t = rng() % 8 == 0 ? 0 : rng() & 0xFFFFFFFF;
    }
    // The page a key reads: 32-bit texels under texel alpha without add.
    RasterPage page_for(RasterModeKey key)
    {
        bool wide = (key & RASTER_KEY_TEXEL_ALPHA) && !(key & RASTER_KEY_ADD);
        return wide ? RasterPage{page32.data(), 4, 0} : RasterPage{page16.data(), 2, 0};
    }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    u32 byte()
    {
        switch (rng() % 4) {
        case 0:
            return 0;
        case 1:
            return 255;
        default:
            return rng() & 255;
        }
    }
    TlVertex vertex()
    {
        u32 diffuse = byte() << 24 | byte() << 16 | byte() << 8 | byte();
        return raster_vertex(uniform(0, width), uniform(0, height), uniform(0, 1), diffuse, uniform(-1.5f, 1.5f),
                             uniform(-1.5f, 1.5f));
    }
    void fill_canvas(RasterCanvas& c)
    {
        for (i32 y = 0; y < c.height; ++y)
            for (i32 x = 0; x < c.width; ++x) {
                c.at(x, y) = static_cast<u16>(rng());
                c.depth_at(x, y) = static_cast<u16>(rng());
            }
    }
};

void expect_same(const RasterCanvas& got, const RasterCanvas& want, const std::string& what)
{
    ASSERT_TRUE(got.guards_intact()) << what;
    for (size_t i = 0; i < got.colour.size(); ++i) {
        ASSERT_EQ(got.colour[i], want.colour[i]) << what << " colour at " << i % got.pitch - got.guard << ","
                                                 << i / got.pitch - got.guard;
        ASSERT_EQ(got.depth[i], want.depth[i]) << what << " depth at " << i % got.pitch - got.guard << ","
                                               << i / got.pitch - got.guard;
    }
}

TEST(RasterReference, GenericFillerMatchesTheModelOnEveryKey)
{
    Scene scene(11);
    RasterCanvas got(scene.width, scene.height), want(scene.width, scene.height);
    for (const Build& build : kBuilds)
        for (RasterModeKey key = 0; key < RASTER_KEY_LIMIT; ++key) {
            if (key & 64)
                continue;
            for (int textured = 0; textured < 2; ++textured) {
                RasterPage page = scene.page_for(key);
                scene.fill_canvas(got);
                want = got;
                for (int i = 0; i < 6; ++i) {
                    TlVertex ordered[3];
                    raster_ref_order(scene.vertex(), scene.vertex(), scene.vertex(), ordered);
                    RasterTarget tg = got.target(), tw = want.target();
                    build.fill(tg, textured ? &page : nullptr, &ordered[0], &ordered[1], &ordered[2], key);
                    raster_ref_fill(build.ref, tw, textured ? page.texels : nullptr, page.texel_bytes, ordered[0],
                                    ordered[1], ordered[2], key);
                }
                expect_same(got, want,
                            std::string(build.name) + " key " + std::to_string(key) + (textured ? " textured" : ""));
                if (HasFatalFailure())
                    return;
            }
        }
}

bool fast_route(RasterRoute r)
{
    return r >= RASTER_ROUTE_FAST_LIT && r <= RASTER_ROUTE_FAST_COPY;
}

// Whatever route a triangle takes, bar the fast paths with their own edge
// rule, it draws the generic filler's pixels.
TEST(RasterReference, EveryRoadDrawsTheModelsPixels)
{
    Scene scene(12);
    RasterCanvas got(scene.width, scene.height), want(scene.width, scene.height);
    for (const Build& build : kBuilds)
        for (RasterModeKey key = 0; key < RASTER_KEY_LIMIT; ++key) {
            if (key & 64)
                continue;
            for (int road = 0; road < 4; ++road) {
                const bool textured = road < 2, fan = road % 2 == 1;
                if (textured && !fan && fast_route(raster_list_route(key)) && key != 49)
                    continue;
                RasterPage page = scene.page_for(key);
                std::vector<TlVertex> v;
                for (int i = 0; i < 6; ++i)
                    v.push_back(scene.vertex());
                v[0].diffuse = (v[0].diffuse & 0xFFFFFF) | 0x81000000;  // key 49 off its half route
                scene.fill_canvas(got);
                want = got;
                RasterTarget tg = got.target(), tw = want.target();
                build.draw(tg, textured ? &page : nullptr, v.data(), 6, fan ? 1 : 0, flags_of(key));
                for (int i = 0; i + 2 < 6; i += fan ? 1 : 3) {
                    TlVertex ordered[3];
                    raster_ref_order(fan ? v[0] : v[i], v[i + 1], v[i + 2], ordered);
                    raster_ref_fill(build.ref, tw, textured ? page.texels : nullptr, page.texel_bytes, ordered[0],
                                    ordered[1], ordered[2], key);
                }
                expect_same(got, want, std::string(build.name) + " key " + std::to_string(key) + " road " +
                                           std::to_string(road));
                if (HasFatalFailure())
                    return;
            }
        }
}

// Quads drawn as the 2D pictures and the text draw them, a list of two
// triangles or a fan of four corners, with the colour key and no depth,
// unlit or lit by intensity: along their spans v stays on one texel row.
// Odd sizes, magnified and minified, mirrored, wrapping the page and cut by
// each edge of the target, over a page with key texels; the model's pixels.
TEST(RasterReference, KeyedQuadsDrawTheModelsPixels)
{
    struct Quad {
        float x0, y0, x1, y1, u0, v0, u1, v1;
    };
    const Quad quads[] = {
        {3.2f, 5.1f, 40.7f, 30.3f, 0.1f, 0.2f, 0.15f, 0.25f},        // magnified
        {3.5f, 5.5f, 40.5f, 30.5f, 0.0f, 0.0f, 0.5f, 0.75f},         // minified, centres on the edges
        {10.0f, 7.0f, 30.0f, 20.0f, 10.5f / 256, 3.5f / 256, 30.5f / 256, 16.5f / 256},  // one texel a pixel
        {-7.3f, 4.2f, 20.9f, 17.6f, 0.3f, 0.3f, 0.4f, 0.35f},        // left edge
        {6.1f, -4.6f, 29.4f, 11.2f, 0.3f, 0.3f, 0.4f, 0.35f},        // top edge
        {30.3f, 8.8f, 53.2f, 25.1f, 0.3f, 0.3f, 0.4f, 0.35f},        // right edge
        {12.7f, 28.4f, 33.3f, 47.9f, 0.3f, 0.3f, 0.4f, 0.35f},       // bottom edge
        {-9.5f, -6.5f, 57.5f, 49.5f, 0.05f, 0.9f, 0.6f, 1.3f},       // every edge, wrapping the page
        {5.4f, 6.6f, 38.2f, 33.9f, 0.6f, 0.7f, 0.55f, 0.62f},        // mirrored both ways
        {20.2f, 12.3f, 20.9f, 12.8f, 0.5f, 0.5f, 0.6f, 0.6f},        // under a pixel
    };
    // Copies (28, 30, 284, 286) and intensity-lit texels (29, 31, 285).
    const RasterModeKey keys[] = {28, 30, 284, 286, 29, 31, 285};
    // Intensities that rise and fall across the quad and overshoot nothing.
    const u32 diffuse[4] = {0xFFFFFFFF, 0xFF808040, 0xFF2040C0, 0xFFC0C010};
    Scene scene(16);
    RasterCanvas got(scene.width, scene.height), want(scene.width, scene.height);
    for (const Build& build : kBuilds)
        for (RasterModeKey key : keys)
            for (const Quad& q : quads)
                for (u32 fan = 0; fan < 2; ++fan) {
                    RasterPage page = scene.page_for(key);
                    const TlVertex tl = raster_vertex(q.x0, q.y0, 0.5f, diffuse[0], q.u0, q.v0);
                    const TlVertex tr = raster_vertex(q.x1, q.y0, 0.5f, diffuse[1], q.u1, q.v0);
                    const TlVertex br = raster_vertex(q.x1, q.y1, 0.5f, diffuse[2], q.u1, q.v1);
                    const TlVertex bl = raster_vertex(q.x0, q.y1, 0.5f, diffuse[3], q.u0, q.v1);
                    const TlVertex list[6] = {tl, tr, br, br, bl, tl}, corners[4] = {tl, tr, br, bl};
                    scene.fill_canvas(got);
                    want = got;
                    RasterTarget tg = got.target(), tw = want.target();
                    build.draw(tg, &page, fan ? corners : list, fan ? 4 : 6, fan, flags_of(key));
                    const TlVertex* tris[2][3] = {{&tl, &tr, &br}, {fan ? &tl : &br, fan ? &br : &bl, fan ? &bl : &tl}};
                    for (const auto& t : tris) {
                        TlVertex o[3];
                        raster_ref_order(*t[0], *t[1], *t[2], o);
                        raster_ref_fill(build.ref, tw, page.texels, page.texel_bytes, o[0], o[1], o[2], key);
                    }
                    expect_same(got, want, std::string(build.name) + " key " + std::to_string(key) +
                                               (fan ? " fan" : " list") + " quad at " + std::to_string(q.x0) + "," +
                                               std::to_string(q.y0));
                    if (HasFatalFailure())
                        return;
                }
}

// Each fan loop against the generic filler on the same fans, for every key
// it serves: whole canvases, bit for bit. Fans of 61 and 63 come with equal
// alphas of 0xF8 and above as well, which take loop 29.
TEST(RasterReference, FanLoopsDrawTheGenericFillersPixels)
{
    Scene scene(15);
    RasterCanvas got(scene.width, scene.height), want(scene.width, scene.height);
    const RasterModeKey keys[] = {29, 31, 61, 63, 147, 151, 263, 287, 319, 533, 535, 565, 567, 541, 543, 573, 575, 799};
    for (const Build& build : kBuilds)
        for (RasterModeKey key : keys)
            for (int run = 0; run < 8; ++run) {
                RasterPage page = scene.page_for(key);
                std::vector<TlVertex> v;
                for (int i = 0; i < 6; ++i)
                    v.push_back(scene.vertex());
                if (run % 2)
                    for (TlVertex& p : v)
                        p.diffuse = (p.diffuse & 0xFFFFFF) | (0xF8u + run) << 24;
                scene.fill_canvas(got);
                want = got;
                RasterTarget tg = got.target(), tw = want.target();
                const u64 generic = gRasterRouteCount[RASTER_ROUTE_GENERIC];
                build.draw(tg, &page, v.data(), 6, 1, flags_of(key));
                ASSERT_EQ(gRasterRouteCount[RASTER_ROUTE_GENERIC], generic) << key;
                for (int i = 0; i + 2 < 6; ++i) {
                    TlVertex o[3];
                    raster_ref_order(v[0], v[i + 1], v[i + 2], o);
                    build.fill(tw, &page, &o[0], &o[1], &o[2], key);
                }
                expect_same(got, want, std::string(build.name) + " key " + std::to_string(key));
                if (HasFatalFailure())
                    return;
            }
}

// Clipping spans to the triangle's columns changes nothing for triangles
// whose corners stay clear of the rows' and columns' 0.0001 slack: only
// spans that the row rule extrapolates past a corner are cut.
TEST(RasterReference, ClippingToTheTriangleMovesNoSpanOfAnOrdinaryTriangle)
{
    std::mt19937 rng(14);
    RasterCanvas clipped(64, 48), plain(64, 48);
    for (int i = 0; i < 3000; ++i) {
        TlVertex v[3];
        for (TlVertex& p : v)
            p = raster_vertex(static_cast<float>(rng() % (64 * 8 + 1)) / 8, static_cast<float>(rng() % (48 * 8 + 1)) / 8,
                              0.5f, 0xFF000008);
        TlVertex o[3];
        raster_ref_order(v[0], v[1], v[2], o);
        RasterTarget a = clipped.target(), b = plain.target();
        raster_ref_fill(RASTER_REF_565, a, nullptr, 2, o[0], o[1], o[2], 152, true);
        raster_ref_fill(RASTER_REF_565, b, nullptr, 2, o[0], o[1], o[2], 152, false);
    }
    EXPECT_EQ(clipped.colour, plain.colour);
}

// The same scene in both layouts: colour values that are multiples of 8 mean
// the same in both (565 green is twice 555 green), and kept below half of
// each range so no sum overflows a channel.
TEST(RasterReference, BothLayoutsDrawTheSameScene)
{
    std::mt19937 rng(13);
    auto low = [&] { return (rng() % 16) * 8; };
    auto pixel555 = [](u32 r, u32 g, u32 b) { return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; };
    auto pixel565 = [](u32 r, u32 g, u32 b) { return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; };
    std::vector<u16> page555(65536), page565(65536);
    std::vector<u32> wide555(65536), wide565(65536);
    for (size_t i = 0; i < 65536; ++i) {
        u32 r = low(), g = low(), b = low(), alpha = (rng() % 32) << 27;
        if (rng() % 8 == 0)
            r = g = b = 0;
        page555[i] = static_cast<u16>(pixel555(r, g, b));
        page565[i] = static_cast<u16>(pixel565(r, g, b));
        wide555[i] = (r >> 3) << 10 | (g >> 3) << 21 | b >> 3 | alpha;
        wide565[i] = (r >> 3) << 11 | (g >> 2) << 21 | b >> 3 | alpha;
    }
    RasterCanvas c555(48, 40), c565(48, 40);
    for (RasterModeKey key = 0; key < RASTER_KEY_LIMIT; ++key) {
        if (key & 64)
            continue;
        for (int run = 0; run < 6; ++run) {
            const bool textured = run % 2;
            const bool wide = (key & RASTER_KEY_TEXEL_ALPHA) && !(key & RASTER_KEY_ADD);
            RasterPage p555 = wide ? RasterPage{wide555.data(), 4, 0} : RasterPage{page555.data(), 2, 0};
            RasterPage p565 = wide ? RasterPage{wide565.data(), 4, 0} : RasterPage{page565.data(), 2, 0};
            for (i32 y = 0; y < 40; ++y)
                for (i32 x = 0; x < 48; ++x) {
                    u32 r = low(), g = low(), b = low();
                    c555.at(x, y) = static_cast<u16>(pixel555(r, g, b));
                    c565.at(x, y) = static_cast<u16>(pixel565(r, g, b));
                    c555.depth_at(x, y) = c565.depth_at(x, y) = static_cast<u16>(rng());
                }
            std::vector<TlVertex> v;
            for (int i = 0; i < 3; ++i) {
                u32 diffuse = (rng() & 255) << 24 | low() << 16 | low() << 8 | low();
                v.push_back(raster_vertex(std::uniform_real_distribution<float>(0, 48)(rng),
                                          std::uniform_real_distribution<float>(0, 40)(rng),
                                          std::uniform_real_distribution<float>(0, 1)(rng), diffuse,
                                          std::uniform_real_distribution<float>(-1, 1)(rng),
                                          std::uniform_real_distribution<float>(-1, 1)(rng)));
            }
            RasterTarget t555 = c555.target(), t565 = c565.target();
            // One layer over the neutral destination, through the generic
            // filler so both layouts take one route.
            TlVertex o[3];
            raster_ref_order(v[0], v[1], v[2], o);
            raster_fill_generic_555(t555, textured ? &p555 : nullptr, &o[0], &o[1], &o[2], key);
            raster_fill_generic_565(t565, textured ? &p565 : nullptr, &o[0], &o[1], &o[2], key);
            const bool two_products = !(key & RASTER_KEY_ADD) && (key & (RASTER_KEY_BLEND | RASTER_KEY_TEXEL_ALPHA));
            for (i32 y = 0; y < 40; ++y)
                for (i32 x = 0; x < 48; ++x) {
                    u32 a = c555.at(x, y), b = c565.at(x, y);
                    int g555 = a >> 5 & 31, g565 = b >> 5 & 63;
                    // Two floored halves may sum to one below the whole.
                    bool green_ok = two_products ? std::abs((g565 >> 1) - g555) <= 1 : (g565 >> 1) == g555;
                    bool ok = c555.depth_at(x, y) == c565.depth_at(x, y) && (a >> 10 & 31) == b >> 11 &&
                              (a & 31) == (b & 31) && green_ok;
                    ASSERT_TRUE(ok) << "key " << key << (textured ? " textured" : "") << " at " << x << "," << y
                                    << std::hex << ": 555 " << a << " 565 " << b;
                }
        }
    }
}

}  // namespace
