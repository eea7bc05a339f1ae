// The model drawers on the recording device: batches and their vertex
// colours, corners and flags; the ordering-table routes; back faces; bone
// posing with group scaling; models larger than the scratch; the level
// model's prepared colours and layer-1 routes; the camera-facing drawer.
#include "core/mem_pools.h"
#include "render/light.h"
#include "render/model.h"
#include "tests/render/model_screen.h"

#include <cmath>
#include <map>

namespace {

class ModelDraw : public ModelScreen {
protected:
    void SetUp() override
    {
        ModelScreen::SetUp();
        open_hardware();
    }
    // A lit drawer's call at (x, y, z) with yaw `yaw` and the common defaults.
    static void draw(u32 model, float x, float y, float z, float yaw = 0.0f, float opacity = 1.0f)
    {
        const float pose[6] = {0.0f, yaw, 0.0f, x, y, z};
        model_draw(model, pose, 1, 1, 1, opacity, false, false, nullptr, -1, -1, -1, true, nullptr);
    }
};

TEST_F(ModelDraw, CubeDrawsOnlyItsFrontFacesOneBatchPerTextureRun)
{
    set_textures({flat_texture(0xC80000), flat_texture(0x00C800), flat_texture(0x0000C8)});
    u32 cube = place(cube_model(0.5f, {0, 1, 2, 2, 2, 2}), false);

    // Square on: the near face alone, in its flat colour, opaque.
    draw(cube, 0, 0, 3);
    std::vector<DrawCall> d = draws();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertices.size(), 6u);
    float cx = 0, cy = 0;
    for (const TlVertex& v : d[0].vertices) {
        EXPECT_EQ(v.diffuse, 0xFFC80000u);
        EXPECT_EQ(v.specular, 0u);
        cx += v.x / 6, cy += v.y / 6;
    }
    EXPECT_NEAR(cx, kScreenW / 2.0f, 0.5f);
    EXPECT_NEAR(cy, kScreenH / 2.0f, 0.5f);
    EXPECT_TRUE(queued().empty());

    // Turned an eighth: the near face and one side, each its own batch.
    headless_d3d_clear_calls();
    draw(cube, 0, 0, 3, 0.785398f);
    d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].vertices.size(), 6u);
    EXPECT_EQ(d[0].vertices[0].diffuse, 0xFFC80000u);
    EXPECT_EQ(d[1].vertices.size(), 6u);
    EXPECT_EQ(d[1].vertices[0].diffuse, 0xFF0000C8u);

    // Behind the camera: the box test rejects it, unless the test is off.
    headless_d3d_clear_calls();
    draw(cube, 0, 0, -3);
    EXPECT_TRUE(draws().empty());
    const float behind[6] = {0, 0, 0, 0, 0, -3};
    model_draw(cube, behind, 1, 1, 1, 1, false, false, nullptr, -1, -1, -1, false, nullptr);
    EXPECT_TRUE(draws().empty());  // every polygon lies beyond the near plane
}

TEST_F(ModelDraw, TextureCornersFollowThePolygonsLayoutFlags)
{
    set_textures({paged_texture(0.25f, 0.5f, 0.125f, 0.375f)});
    struct Case {
        u16 flags;
        float uv[3][2];
    } cases[] = {
        {0, {{0.5f, 0.375f}, {0.25f, 0.375f}, {0.5f, 0.125f}}},
        {POLY_CORNERS2, {{0.5f, 0.375f}, {0.25f, 0.375f}, {0.25f, 0.125f}}},
        {POLY_CORNERS2 | POLY_CORNERS3, {{0.25f, 0.125f}, {0.5f, 0.125f}, {0.5f, 0.375f}}},
        {POLY_CORNERS3, {{0.5f, 0.375f}, {0.25f, 0.375f}, {0.5f, 0.125f}}},
        {POLY_MIRROR_U, {{0.25f, 0.375f}, {0.5f, 0.375f}, {0.25f, 0.125f}}},
    };
    for (const Case& c : cases) {
        headless_d3d_clear_calls();
        ModelBuilder m;
        m.vertex(-1, -1, 0).vertex(-1, 1, 0).vertex(1, 1, 0).triangle(0, 1, 2, 0, c.flags);
        draw(place(m, false), 0, 0, 4);
        std::vector<DrawCall> d = draws();
        ASSERT_EQ(d.size(), 1u) << c.flags;
        ASSERT_EQ(d[0].vertices.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(d[0].vertices[k].u, c.uv[k][0]) << c.flags << " corner " << k;
            EXPECT_EQ(d[0].vertices[k].v, c.uv[k][1]) << c.flags << " corner " << k;
            // Unlit textured vertices are white.
            EXPECT_EQ(d[0].vertices[k].diffuse, 0xFFFFFFFFu);
        }
    }
}

TEST_F(ModelDraw, TranslucentAndFoggedPolygonsGoToTheirLayers)
{
    set_textures({flat_texture(0x406080)});
    u32 square = place(square_model(0.5f, 0), false);
    const float near = gOrderingTable.near_depth;
    const u32 bucket = static_cast<u32>((4.0f - near) * gOrderingTable.scale);

    // Opacity 0.5 on an opaque row: layer 0 by depth, alpha 127, no depth write.
    draw(square, 0, 0, 4, 0, 0.5f);
    EXPECT_TRUE(draws().empty());
    std::vector<Queued> q = queued();
    ASSERT_EQ(q.size(), 2u);
    for (const Queued& n : q) {
        EXPECT_EQ(n.layer, 0u);
        EXPECT_EQ(n.bucket, bucket);
        EXPECT_EQ(n.vertices.size(), 3u);
        EXPECT_EQ(n.vertices[0].diffuse, 0x7F406080u);
        EXPECT_TRUE(n.node->flags & PRIM_NO_ZWRITE);
        EXPECT_EQ(n.node->flags & PRIM_BLEND_MASK, 1u << PRIM_BLEND_SHIFT);
    }

    // Without a z-buffer the same polygons stay in the batch.
    otable_clear();
    gDeviceCaps[CAP_ZBUFFER] = 0;
    draw(square, 0, 0, 4, 0, 0.5f);
    EXPECT_TRUE(queued().empty());
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].vertices[0].diffuse, 0x7F406080u);
    gDeviceCaps[CAP_ZBUFFER] = 1;

    // Fogged and opaque: layer 2, nearer in higher buckets; only while the
    // ordering table asks for it.
    headless_d3d_clear_calls();
    gRenderFeatures.DepthCue = 1;
    gFogStartDist = 2.0f;
    draw(square, 0, 0, 4);
    q = queued();
    ASSERT_EQ(q.size(), 2u);
    for (const Queued& n : q) {
        EXPECT_EQ(n.layer, 2u);
        EXPECT_EQ(n.bucket, kOtableBuckets - 1 - bucket);
        EXPECT_FALSE(n.node->flags & PRIM_NO_ZWRITE);
    }
    otable_clear();
    otable_set_mode(0, 0);
    draw(square, 0, 0, 4);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(drawn_vertices(), 6u);
}

TEST_F(ModelDraw, BackFacesAreDroppedAndDoubleSidedOnesKept)
{
    set_textures({flat_texture(0xFFFFFF)});
    for (bool twice : {false, true}) {
        headless_d3d_clear_calls();
        ModelBuilder m;
        // Wound away from the camera.
        m.vertex(-1, -1, 0).vertex(1, 1, 0).vertex(-1, 1, 0).triangle(0, 1, 2, 0, twice ? POLY_DOUBLE_SIDED : 0);
        draw(place(m, false), 0, 0, 4);
        EXPECT_EQ(drawn_vertices(), twice ? 3u : 0u);
    }
}

TEST_F(ModelDraw, LightingShadesVerticesAndClampsEachChannel)
{
    set_textures({paged_texture(0, 1, 0, 1), flat_texture(0x808080)});
    light_lists_create();
    gRenderFeatures.Lighting = gRenderFeatures.ColouredLighting = 1;
    light_list_set_ambient(gMapLightList, 255, 64, 0, 255);
    Light* l = light_create(LIGHT_DIRECTIONAL, 1.0f, 0.5f, 0.0f, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(l, nullptr);
    l->direction[2] = -1.0f;  // towards the camera
    light_list_add(gMapLightList, l);
    ModelBuilder m = square_model(0.5f, 0);
    for (auto& v : m.vertices)
        v[3] = 0, v[4] = 0, v[5] = -1;
    m.polygons[1].texture = 1;
    m.polygons[1].flags = POLY_BATCH_START;
    draw(place(m, false), 0, 0, 4);
    std::vector<DrawCall> d = draws();
    ASSERT_EQ(d.size(), 2u);
    // Red saturates, green 0.25 + 0.5, blue none; alpha 255.
    const u32 lit = 0xFF000000u | 255u << 16 | static_cast<u32>(0.75f * 255) << 8;
    EXPECT_EQ(d[0].vertices[0].diffuse, lit);
    // Untextured: the lit colour times the texture's channel.
    EXPECT_EQ(d[1].vertices[0].diffuse, 0xFF000000u | (255u * 128 >> 8) << 16 | ((lit >> 8 & 0xFF) * 128 >> 8) << 8);
    // A tint with its fourth byte set replaces the ambient light.
    headless_d3d_clear_calls();
    const u8 tint[4] = {0, 0, 255, 1};
    const float pose[6] = {0, 0, 0, 0, 0, 4};
    model_draw(place(m, false), pose, 1, 1, 1, 1, false, false, nullptr, -1, -1, -1, true, tint);
    EXPECT_EQ(draws().at(0).vertices[0].diffuse, 0xFF000000u | 255u << 16 | 127u << 8 | 255u);
    light_list_remove(gMapLightList, l);
}

TEST_F(ModelDraw, BoneGroupsArePosedAndGroupScalingFlattensTheirThirdRow)
{
    set_textures({flat_texture(0xFFFFFF)});
    ModelBuilder m;
    // One unskinned vertex, then groups of 1 and 2 vertices.
    m.vertex(0, 0, 0).vertex(1, 0, 2).vertex(0, 1, 2).vertex(1, 1, 2);
    m.triangle(0, 1, 2, 0, POLY_BATCH_START | POLY_DOUBLE_SIDED).triangle(1, 3, 2, 0, POLY_DOUBLE_SIDED);
    m.unskinned = 1;
    m.groups = {1, 2};
    u32 model = place(m, true);
    // Group 0 moves by (0, 0, 1); group 1 moves by (0, 0, 2).
    float matrices[2][16] = {};
    for (int g = 0; g < 2; ++g) {
        matrices[g][0] = matrices[g][5] = matrices[g][10] = matrices[g][15] = 1.0f;
        matrices[g][14] = static_cast<float>(g + 1);
    }
    const float pose[6] = {0, 0, 0, 0, 0, 4};
    struct Case {
        i32 selector, a, b;
        float z1, z2;  // vertex 1 (group 0) and vertex 2 (group 1) after posing
    } cases[] = {
        {-1, 0, 1, 3.0f, 4.0f},
        {2, 1, -1, 3.0f, 2.5f},  // a quarter of z = 2, then + 2
        {1, 0, 1, 2.0f, 3.0f},   // both halved
        {2, -1, -1, 3.0f, 4.0f},
    };
    for (const Case& c : cases) {
        model_draw(model, pose, 1, 1, 1, 1, false, true, matrices, c.selector, c.a, c.b, true, nullptr);
        EXPECT_EQ(gPosedVertices[0].z, 0.0f);
        EXPECT_EQ(gPosedVertices[1].z, c.z1) << c.selector;
        EXPECT_EQ(gPosedVertices[2].z, c.z2) << c.selector;
        EXPECT_EQ(gPosedVertices[3].z, c.z2) << c.selector;
    }
    // An animated model's planes are recomputed from the posed vertices and
    // kept in the record.
    StratModel sm;
    ASSERT_TRUE(model_load_strat(model, &sm));
    ModelPolygon p;
    std::memcpy(&p, addr_bytes(sm.base.polygons, sizeof p), sizeof p);
    // The last drawing posed a = (0, 0, 0), b = (1, 0, 3), c = (0, 1, 4).
    const float len = std::sqrt(26.0f);
    EXPECT_NEAR(p.nx, -3 / len, 1e-6f);
    EXPECT_NEAR(p.ny, -4 / len, 1e-6f);
    EXPECT_NEAR(p.nz, 1 / len, 1e-6f);
    EXPECT_NEAR(p.d, 0.0f, 1e-6f);
}

// A grid of quads spread over the screen, double-sided; every triangle
// also names a vertex from the far end, so no run of polygons keeps to a
// small range of vertices.
ModelBuilder big_model(u32 columns, u32 rows)
{
    ModelBuilder m;
    for (u32 r = 0; r < rows; ++r)
        for (u32 c = 0; c < columns; ++c)
            m.vertex(-1.0f + 2.0f * c / columns, -0.6f + 1.2f * r / rows, 0);
    u32 v = columns * rows;
    for (u32 r = 0; r + 1 < rows; ++r)
        for (u32 c = 0; c + 1 < columns; ++c) {
            u16 i = static_cast<u16>(r * columns + c);
            m.triangle(i, static_cast<u16>(i + 1), static_cast<u16>(v - 1 - i), 0, POLY_DOUBLE_SIDED);
        }
    m.polygons[0].flags |= POLY_BATCH_START;
    return m;
}

TEST_F(ModelDraw, AModelBeyondTheScratchIsDrawnWholeInPieces)
{
    set_textures({flat_texture(0xFFFFFF)});
    ModelBuilder big = big_model(100, 70);  // 7,000 vertices, 6,831 triangles
    ASSERT_GT(big.vertices.size(), kModelScratch);
    draw(place(big, false), 0, 0, 3);
    std::vector<DrawCall> d = draws();
    std::vector<TlVertex> all;
    for (const DrawCall& c : d) {
        EXPECT_LE(c.vertices.size(), kVertexBufferSize);
        all.insert(all.end(), c.vertices.begin(), c.vertices.end());
    }
    EXPECT_GT(d.size(), 1u);
    ASSERT_EQ(all.size(), 3 * big.polygons.size());

    // The same triangles drawn as small models, each with only the vertices
    // it names, give the same screen vertices in the same order.
    std::vector<TlVertex> parts;
    for (std::size_t first = 0; first < big.polygons.size(); first += 500) {
        ModelBuilder part;
        std::map<u16, u16> slot;
        for (std::size_t p = first; p < std::min(first + 500, big.polygons.size()); ++p) {
            auto corner = [&](u16 i) {
                auto [it, fresh] = slot.emplace(i, static_cast<u16>(part.vertices.size()));
                if (fresh)
                    part.vertices.push_back(big.vertices[i]);
                return it->second;
            };
            const ModelBuilder::Poly& q = big.polygons[p];
            u16 a = corner(q.a), b = corner(q.b), c = corner(q.c);
            part.triangle(a, b, c, 0, POLY_DOUBLE_SIDED);
        }
        // The parts' boxes differ from the whole model's, which is wholly
        // in view; the box test is not what is compared.
        headless_d3d_clear_calls();
        const float pose[6] = {0, 0, 0, 0, 0, 3};
        model_draw(place(part, false), pose, 1, 1, 1, 1, false, false, nullptr, -1, -1, -1, false, nullptr);
        for (const DrawCall& c : draws())
            parts.insert(parts.end(), c.vertices.begin(), c.vertices.end());
    }
    ASSERT_EQ(parts.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(std::memcmp(&parts[i], &all[i], sizeof(TlVertex)), 0) << "vertex " << i;
}

TEST_F(ModelDraw, ABatchThatWouldOverrunTheVertexArrayIsDrawnEarly)
{
    set_textures({flat_texture(0xFFFFFF)});
    // 2,000 triangles of one run: 6,000 screen vertices.
    ModelBuilder m = ModelBuilder::strip(2002);
    for (auto& p : m.polygons)
        p.flags |= POLY_DOUBLE_SIDED;
    for (auto& v : m.vertices)
        v[0] = v[0] / 2002.0f - 0.5f;
    draw(place(m, false), 0, 0, 3);
    std::vector<DrawCall> d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].vertices.size() + d[1].vertices.size(), 6000u);
    EXPECT_LE(d[0].vertices.size(), kVertexBufferSize);
}

TEST_F(ModelDraw, PolygonsCrossingTheViewAreClippedToIt)
{
    set_textures({flat_texture(0xFFFFFF)});
    // Far wider than the view.
    draw(place(square_model(50.0f, 0), false), 0, 0, 4);
    std::vector<DrawCall> d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_GT(d[0].vertices.size(), 6u);
    EXPECT_EQ(d[0].vertices.size() % 3, 0u);
    for (const TlVertex& v : d[0].vertices) {
        EXPECT_GE(v.x, 0.0f);
        EXPECT_LE(v.x, static_cast<float>(kScreenW));
        EXPECT_GE(v.y, 0.0f);
        EXPECT_LE(v.y, static_cast<float>(kScreenH));
    }
}

TEST_F(ModelDraw, OutOfRangeTexturesAndDegeneratePlanesDrawSafely)
{
    // Texture 1 has blend mode 7 and material kind 7, past both tables.
    set_textures({flat_texture(0x102030), paged_texture(0, 1, 0, 1, 0x7700)});
    for (u16 texture : {u16{1}, u16{9}}) {
        headless_d3d_clear_calls();
        draw(place(square_model(0.5f, texture), false), 0, 0, 4);
        std::vector<DrawCall> d = draws();
        ASSERT_EQ(d.size(), 1u) << texture;
        // Taken as opaque: drawn in the batch, white.
        EXPECT_EQ(d[0].vertices[0].diffuse, 0xFFFFFFFFu) << texture;
        EXPECT_TRUE(queued().empty());
    }

    // An animated triangle with two corners alike has a NaN plane: it is
    // drawn, and its faceted light is black rather than an undefined byte.
    light_lists_create();
    gRenderFeatures.Lighting = 1;
    light_list_set_ambient(gMapLightList, 128, 128, 128, 255);
    Light* l = light_create(LIGHT_DIRECTIONAL, 1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(l, nullptr);
    l->direction[2] = -1.0f;
    light_list_add(gMapLightList, l);
    headless_d3d_clear_calls();
    ModelBuilder m;
    m.vertex(-1, -1, 0).vertex(-1, -1, 0).vertex(1, 1, 0).triangle(0, 1, 2, 0);
    const float pose[6] = {0, 0, 0, 0, 0, 4};
    model_draw(place(m, true), pose, 1, 1, 1, 1, true, true, nullptr, -1, -1, -1, true, nullptr);
    std::vector<DrawCall> d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].vertices.size(), 3u);
    EXPECT_EQ(d[0].vertices[0].diffuse & 0xFFFFFF, 0u);
    light_list_remove(gMapLightList, l);
}

TEST_F(ModelDraw, ABoxThatDoesNotHoldItsModelStillClipsIt)
{
    set_textures({flat_texture(0xFFFFFF)});
    // A triangle reaching from in front of the camera to behind it, with a
    // box that lies wholly in view.
    ModelBuilder m;
    m.vertex(-0.5f, -0.5f, 0).vertex(0, 0.5f, 0).vertex(0.5f, -0.5f, -6).triangle(0, 1, 2, 0, POLY_DOUBLE_SIDED);
    u32 model = place(m, false);
    LevelModel rec;
    ASSERT_TRUE(model_load_level(model, &rec));
    for (auto& corner : rec.box)
        corner[2] = 0.0f;
    std::memcpy(addr_bytes(model, sizeof rec), &rec, sizeof rec);
    draw(model, 0, 0, 3);
    std::vector<DrawCall> d = draws();
    ASSERT_EQ(d.size(), 1u);
    for (const TlVertex& v : d[0].vertices) {
        EXPECT_GE(v.x, 0.0f);
        EXPECT_LE(v.x, static_cast<float>(kScreenW));
        EXPECT_GE(v.y, 0.0f);
        EXPECT_LE(v.y, static_cast<float>(kScreenH));
        EXPECT_GE(v.z, 0.0f);
        EXPECT_LT(v.z, 1.0f);
    }
}

class LevelModelDraw : public ModelDraw {};

TEST_F(LevelModelDraw, PreparedColoursAndLayerOneRoutes)
{
    set_textures({paged_texture(0, 1, 0, 1), flat_texture(0x808080, 1)});
    gRenderFeatures.Lighting = 1;
    const float at[3] = {0, 0, 4};
    const u32 colours[4] = {0x7F808080, 0x01808080, 0x01808080, 0x01808080};
    u32 textured = place(square_model(0.5f, 0), false);

    // Used as they stand, the high byte replaced by the alpha.
    model_draw_level_model(textured, at, 0, colours);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].vertices[0].diffuse, 0xFF808080u);
    // No colours: white.
    headless_d3d_clear_calls();
    model_draw_level_model(textured, at, 0, nullptr);
    EXPECT_EQ(draws().at(0).vertices[0].diffuse, 0xFFFFFFFFu);

    struct Case {
        u16 texture, flags;
        u32 mode_bit0;
        i32 layer;  // -1 the batch
        bool bucket0;
    } cases[] = {
        {0, POLY_BUCKET0, 1, 1, true},  // opaque, still layer 1 bucket 0
        {0, POLY_BUCKET0, 0, -1, false},
        {1, POLY_TRANSLUCENT, 1, 1, false},
        {1, POLY_TRANSLUCENT, 0, 0, false},
        {1, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        headless_d3d_clear_calls();
        otable_clear();
        otable_set_mode(c.mode_bit0, 1);
        u32 model = place(square_model(0.5f, c.texture, c.flags), false);
        model_draw_level_model(model, at, 0, colours);
        std::vector<Queued> q = queued();
        if (c.layer < 0) {
            EXPECT_TRUE(q.empty());
            EXPECT_EQ(drawn_vertices(), 6u);
            continue;
        }
        ASSERT_EQ(q.size(), 2u) << c.flags;
        for (const Queued& n : q) {
            EXPECT_EQ(n.layer, static_cast<u32>(c.layer)) << c.flags;
            EXPECT_EQ(n.bucket == 0, c.bucket0) << c.flags;
        }
    }
}

TEST_F(ModelDraw, FacingModelStaysSquareToTheScreenAndSortsTranslucentRows)
{
    set_textures({flat_texture(0x20C020), flat_texture(0x20C020, 1)});
    // The camera turned and tilted; the model placed straight ahead of it.
    camera_.yaw = 0.6f;
    camera_.pitch = 0.3f;
    camera_build(&camera_);
    // Four units down the view axis: the view matrix's third column.
    const auto& view = gViewMatrix.m;
    const float ahead[3] = {4 * view[0][2], 4 * view[1][2], 4 * view[2][2]};
    for (u16 texture : {0, 1}) {
        headless_d3d_clear_calls();
        otable_clear();
        u32 model = place(square_model(0.5f, texture), false);
        const float pose[6] = {0, 0, 0, ahead[0], ahead[1], ahead[2]};
        model_draw_facing(model, pose, 1, 1, 1);
        std::vector<TlVertex> v;
        if (texture == 0) {
            ASSERT_EQ(draws().size(), 1u);
            v = draws()[0].vertices;
        } else {
            EXPECT_TRUE(draws().empty());
            for (const Queued& n : queued()) {
                EXPECT_EQ(n.layer, 0u);
                v.insert(v.end(), n.vertices.begin(), n.vertices.end());
            }
        }
        ASSERT_EQ(v.size(), 6u);
        // Corners (-h,-h), (-h,h), (h,h): one shared x, one shared y.
        const TlVertex* t = texture == 0 ? v.data() : v.data() + 3;
        EXPECT_NEAR(t[0].x, t[1].x, 1e-3f);
        EXPECT_NEAR(t[1].y, t[2].y, 1e-3f);
        EXPECT_EQ(t[0].diffuse & 0xFFFFFF, 0x20C020u);
    }
}

}  // namespace
