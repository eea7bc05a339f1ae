// The streamed-object slot: stopping it closes an open track and puts the
// lens back; drawing unpacks each part's vertices into its model and draws
// the part where its offset takes it.
#include "core/mem_pools.h"
#include "render/anim_stream.h"
#include "tests/render/model_screen.h"
#include "world/strat.h"

#include <cmath>
#include <cstdlib>

namespace {

class AnimStream : public ModelScreen {
protected:
    void SetUp() override
    {
        ModelScreen::SetUp();
        open_hardware();
        set_textures({flat_texture(0x00FF00)});
    }
    void TearDown() override
    {
        anim_stream_stop();
        gAnimStream.model = gAnimStream.track = 0;
        ModelScreen::TearDown();
    }
};

TEST_F(AnimStream, StopClosesAnOpenTrackAndResetsTheLens)
{
    const float normal = static_cast<float>(2.0 * std::atan(204.8 / kNormalLens));
    Strat object{};
    // Nothing open: the slot is only emptied.
    gAnimStream.active = true;
    gAnimStream.object = &object;
    camera_.fov = 0.25f;
    anim_stream_stop();
    EXPECT_FALSE(gAnimStream.active);
    EXPECT_EQ(gAnimStream.object, nullptr);
    EXPECT_EQ(camera_.fov, 0.25f);

    gAnimStream.active = true;
    gAnimStream.file = std::tmpfile();
    gAnimStream.buffers[0] = std::malloc(64);
    gAnimStream.buffers[1] = std::malloc(64);
    gAnimStream.data = std::malloc(64);
    gAnimStream.state = 3;
    anim_stream_stop();
    EXPECT_FALSE(gAnimStream.active);
    EXPECT_EQ(gAnimStream.file, nullptr);
    EXPECT_EQ(gAnimStream.buffers[0], nullptr);
    EXPECT_EQ(gAnimStream.buffers[1], nullptr);
    EXPECT_EQ(gAnimStream.data, nullptr);
    EXPECT_EQ(gAnimStream.state, -1);
    EXPECT_EQ(camera_.fov, normal);
}

TEST_F(AnimStream, DrawUnpacksEachPartAndPlacesItByItsOffset)
{
    u32 model = place(square_model(0.25f, 0, POLY_DOUBLE_SIDED), true);
    auto* object_model = static_cast<AnimStreamModel*>(mem_level_alloc(sizeof(AnimStreamModel)));
    *object_model = AnimStreamModel{1, model};
    // Vertex 0 becomes (0.25, -0.5, 0.125): z is stored negated.
    auto* packed = static_cast<u32*>(mem_level_alloc(4));
    *packed = 256u | 0x200u << 10 | (1024u - 128u) << 20;
    auto* part = static_cast<AnimStreamPart*>(mem_level_alloc(sizeof(AnimStreamPart)));
    *part = AnimStreamPart{{4096, 0, 0}, 1, addr_of(packed), 0, 0, 0};
    Strat object{};
    object.pose.pos[2] = -3 * 4096;
    object.scale[0] = object.scale[1] = object.scale[2] = 4096;
    gAnimStream.object = &object;
    gAnimStream.model = addr_of(object_model);
    gAnimStream.track = addr_of(part);

    anim_stream_draw();
    StratModel m;
    ASSERT_TRUE(model_load_strat(model, &m));
    ModelVertex v;
    std::memcpy(&v, addr_bytes(m.base.vertices, sizeof v), sizeof v);
    EXPECT_EQ(v.x, 0.25f);
    EXPECT_EQ(v.y, -0.5f);
    EXPECT_EQ(v.z, 0.125f);
    // The part's offset of one unit along x puts it right of the centre.
    std::vector<DrawCall> d = draws();
    ASSERT_EQ(d.size(), 1u);
    float x = 0;
    for (const TlVertex& t : d[0].vertices)
        x += t.x / static_cast<float>(d[0].vertices.size());
    EXPECT_GT(x, kScreenW / 2.0f + 20.0f);
}

}  // namespace
