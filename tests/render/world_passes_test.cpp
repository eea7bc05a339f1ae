// The strat pass and the map objects pass on the recording device: which
// strats are seen and drawn, and which map pieces the cells around the
// camera draw with which colours.
#include "core/mem_pools.h"
#include "render/world_passes.h"
#include "render/zone.h"
#include "tests/render/model_screen.h"
#include "world/world_services.h"

namespace {

constexpr i32 kUnit = 4096;

class StratPass : public ModelScreen {
protected:
    void SetUp() override
    {
        ModelScreen::SetUp();
        open_hardware();
        ASSERT_NE(mem_heap_create(), nullptr);
        map_ = static_cast<MapRecord*>(mem_level_alloc(sizeof(MapRecord)));
        *map_ = MapRecord{};
        map_->strat_limit = 16;
        strat_pool_init(map_);
        std::vector<Texture> t;
        for (u32 i = 0; i < 12; ++i)
            t.push_back(flat_texture(i + 1));
        set_textures(t);
        gDrawRange = 2048;
    }
    void TearDown() override
    {
        strat_pool_reset();
        mem_heap_destroy();
        ModelScreen::TearDown();
    }
    // A strat at the list's head, drawn (when it is) in colour `blue`, in a
    // visible zone, at (x, 0, 3) in the renderer's terms.
    Strat* strat(u32 blue, float x = 0.0f)
    {
        Pose p{};
        p.pos[0] = static_cast<i32>(x * kUnit);
        p.pos[2] = -3 * kUnit;
        Strat* s = strat_spawn(SpawnRequest{}, p, 0, 0, 0);
        EXPECT_NE(s, nullptr);
        ModelBuilder m = square_model(0.25f, static_cast<u16>(blue - 1));
        s->model = place(m, true);
        s->stateFlags |= STATE_ZONE_VISIBLE;
        return s;
    }
    MapRecord* map_ = nullptr;
};

TEST_F(StratPass, VisibilityFollowsParentZoneRangeAndOpacity)
{
    // Spawned last first: each goes to the list's head.
    Strat* facing = strat(10);
    facing->runFlags |= RUN_FACING;
    facing->opacity = 100;  // the facing drawer takes no opacity
    Strat* opacity0 = strat(9);
    opacity0->opacity = 0;
    opacity0->stateFlags |= 0x8000;
    Strat* scale0 = strat(8);
    scale0->scale[0] = 0;
    Strat* hidden = strat(7);
    hidden->runFlags |= 0x4;
    // The camera strat stands half a unit to the left; the range plus 2048
    // is one unit.
    Strat* inside = strat(6, 0.5f - 1.0f / kUnit);
    Strat* edge = strat(5, 0.5f);
    Strat* child_of_unseen = strat(4);
    Strat* child = strat(3);
    child->stateFlags &= ~STATE_ZONE_VISIBLE;
    Strat* unseen = strat(2);
    unseen->stateFlags &= ~STATE_ZONE_VISIBLE;
    Strat* seen = strat(1);
    child->stateFlags |= 0x40000000;
    child->parent = strat_addr(seen);
    child_of_unseen->stateFlags |= 0x40000000;
    child_of_unseen->parent = strat_addr(unseen);
    Pose k{};
    k.pos[0] = -kUnit / 2;
    k.pos[2] = -3 * kUnit;
    gCameraStrat = strat_spawn(SpawnRequest{}, k, 0, 0, 0);
    ASSERT_NE(gCameraStrat, nullptr);
    ASSERT_EQ(strat_at(gCameraStrat->next), seen);

    EXPECT_TRUE(world_draw_strats());
    EXPECT_EQ(drawn_blues(), (std::set<u32>{1, 3, 6, 8, 10}));
    for (Strat* s : {unseen, child_of_unseen, edge})
        EXPECT_TRUE(s->stateFlags & 0x8000) << s->model;
    for (Strat* s : {seen, child, inside, hidden, scale0, opacity0, facing})
        EXPECT_FALSE(s->stateFlags & 0x8000) << s->model;

    for (const DrawCall& d : draws()) {
        // The zero scale word is 1/4096: a square a few thousandths of a
        // pixel wide.
        if ((d.vertices[0].diffuse & 0xFF) == 8) {
            for (const TlVertex& v : d.vertices)
                EXPECT_NEAR(v.x, d.vertices[0].x, 0.01f);
        }
        // The facing strat is opaque whatever its opacity word.
        if ((d.vertices[0].diffuse & 0xFF) == 10) {
            EXPECT_EQ(d.vertices[0].diffuse >> 24, 255u);
        }
    }

    // Without a camera strat the zone alone decides, at any distance.
    headless_d3d_clear_calls();
    gCameraStrat = nullptr;
    world_draw_strats();
    EXPECT_EQ(drawn_blues(), (std::set<u32>{1, 3, 5, 6, 8, 10}));
}

// A 4 x 4 grid whose cell i lists piece i; every piece is the same
// double-sided square of level model 0, placed at (x, 0, 3) in the
// renderer's terms whatever its cell, with its own prepared colour set.
class MapObjects : public ModelScreen {
protected:
    void SetUp() override
    {
        ModelScreen::SetUp();
        open_hardware();
        set_textures({flat_texture(0xFFFFFF)});
        gRenderFeatures.Lighting = 1;
        map_ = alloc<MapRecord>(1);
        map_->width = map_->depth = 4;
        map_->cell_count = map_->piece_count = 16;
        ModelBuilder m = square_model(0.25f, 0, POLY_DOUBLE_SIDED);
        Bytes b = model_block({m}, false);
        u8* block = alloc<u8>(static_cast<u32>(b.size()));
        std::memcpy(block, b.data.data(), b.size());
        u8* cursor = block;
        ASSERT_TRUE(model_relocate_level_models(&cursor, block + b.size(), 1, &gMapModels));
        gMapModelCount = 1;
        auto* pieces = alloc<MapPiece>(16);
        auto* nodes = alloc<MapCellNode>(16);
        auto* heads = alloc<u32>(16);
        zones_ = alloc<u32>(16);
        models_ = alloc<u32>(16);
        auto* colour_table = alloc<u32>(16);
        for (u32 i = 0; i < 16; ++i) {
            pieces[i].position[0] = static_cast<u32>((static_cast<i32>(i % 4) - 2) * kUnit / 2);
            pieces[i].position[2] = static_cast<u32>(-3 * kUnit);
            nodes[i] = {i, 0};
            heads[i] = addr_of(&nodes[i]);
            // Two sets: blue i + 1, and in the flicker's bright frames i + 101.
            u32* colours = alloc<u32>(8);
            for (u32 v = 0; v < 4; ++v) {
                colours[v] = i + 1;
                colours[4 + v] = i + 101;
            }
            colours[0] |= 2u << 24;
            colour_table[i] = addr_of(colours);
        }
        map_->pieces = addr_of(pieces);
        map_->cell_heads = addr_of(heads);
        map_->cell_nodes = addr_of(nodes);
        map_->cell_zones = addr_of(zones_);
        map_->piece_models = addr_of(models_);
        map_->piece_colours = addr_of(colour_table);
        gZoneMask = 0xFFFFFFFF;
        gFlickerIndex = 0;
        gWorldFar = 0.5f;
    }
    void TearDown() override
    {
        map_reset_globals();
        gZoneMask = 0xFFFFFFFF;
        gFlickerIndex = 0;
        ModelScreen::TearDown();
    }
    template <class T>
    static T* alloc(u32 n)
    {
        auto* p = static_cast<T*>(mem_level_alloc(n * static_cast<u32>(sizeof(T))));
        std::memset(static_cast<void*>(p), 0, n * sizeof(T));
        return p;
    }
    // The ranges come from where the camera stands on the grid (x, world z);
    // what is drawn is seen from the origin.
    static std::set<u32> draw_from(float x, float z)
    {
        headless_d3d_clear_calls();
        gCameraWorldPos[0] = x;
        gCameraWorldPos[2] = -z;
        EXPECT_TRUE(world_draw_map_objects(gMap, gMapModels));
        std::set<u32> pieces;
        // The blue byte is (prepared blue x 255) >> 8.
        for (u32 b : drawn_blues())
            pieces.insert(b + 1);
        return pieces;
    }
    MapRecord* map_ = nullptr;
    u32* zones_ = nullptr;
    u32* models_ = nullptr;
};

TEST_F(MapObjects, CellsAroundTheCameraZonesFlickerAndBadIndices)
{
    gMap = map_;
    // Range 2.5 about (1, 1): rows and columns 0 to 3.
    EXPECT_EQ(draw_from(1.0f, 1.0f).size(), 16u);
    // About (0.5, 3.5): columns 0 to 3 (0 + 3.0), rows 1 to 3.
    std::set<u32> near_far = draw_from(0.5f, 3.5f);
    EXPECT_EQ(near_far.size(), 12u);
    EXPECT_FALSE(near_far.count(1));
    // Beyond the negative edge on x: the last column, compared unsigned,
    // is the grid's last, so every column is drawn.
    EXPECT_EQ(draw_from(-10.0f, 0.0f), (std::set<u32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Beyond the positive edge: the first column is past the last.
    EXPECT_TRUE(draw_from(10.0f, 0.0f).empty());

    // A cell whose zone is not visible draws none of its pieces.
    zones_[5] = 3;
    gZoneMask = ~(1u << 3);
    std::set<u32> zoned = draw_from(1.0f, 1.0f);
    EXPECT_EQ(zoned.size(), 15u);
    EXPECT_FALSE(zoned.count(6));
    gZoneMask = 0xFFFFFFFF;

    // The second colour set only in the flicker's frame 1.
    for (i32 f = 0; f < 4; ++f) {
        gFlickerIndex = f;
        std::set<u32> seen = draw_from(1.0f, 1.0f);
        EXPECT_EQ(seen.count(101), f == 1 ? 1u : 0u) << f;
        EXPECT_EQ(seen.count(1), f == 1 ? 0u : 1u) << f;
    }
    gFlickerIndex = 0;

    // A model index past the level model table draws nothing for the piece.
    models_[0] = 1;
    std::set<u32> skipped = draw_from(1.0f, 1.0f);
    EXPECT_EQ(skipped.size(), 15u);
    EXPECT_FALSE(skipped.count(1));
    gMap = nullptr;
}

}  // namespace
