/*
 * Tests the model relocation readers. The fixture's model_block builds a block, which is copied
 * into the level arena. model_relocate_level_models or model_relocate_strat_models then walks a
 * cursor over it and returns the first record's address in first. model_load_level and
 * model_load_strat read the records back, so the tests can check record sizes, array addresses and
 * the texture-use count, and see that malformed or truncated blocks fail. Every test starts with a
 * fresh address space, a fresh arena and a cleared texture-use count.
 */
#include "core/addr_space.h"
#include "core/le_bytes.h"
#include "core/mem_pools.h"
#include "render/model.h"
#include "tests/fixtures/model_builder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct ModelTest : ::testing::Test {
    void SetUp() override
    {
        // The address space comes before the arena because the expected record fields are compared
        // against addr_of results.
        ASSERT_TRUE(addr_space_init());
        ASSERT_NE(mem_level_create(), nullptr);
        // Clearing the count means gModelTexturesUsed reflects only the blocks relocated in the
        // current test.
        model_reset_texture_use();
    }
    void TearDown() override { mem_level_destroy(); }

    // The block copied into the level arena, as the chunk readers hold it.
    u8* place(const Bytes& b)
    {
        u8* p = static_cast<u8*>(mem_level_alloc(static_cast<u32>(b.size())));
        std::memcpy(p, b.data.data(), b.size());
        return p;
    }
};

// The model is one triangle over three vertices plus one collision polygon, so each record has all
// three arrays. The offsets below assume 3 vertices of 24 bytes, a 28-byte polygon and a 32-byte
// collision entry.
ModelBuilder triangle_model(u16 texture = 0)
{
    ModelBuilder m;
    m.vertex(0, 0, 0).vertex(1, 0, 0).vertex(0, 1, 0).triangle(0, 1, 2, texture);
    m.collision(0, collision_poly({0, 1, 0}, 0, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, 3));
    return m;
}

// An empty model consumes exactly its record (kLevelModelSize or kStratModelSize bytes), so an end
// placed right there is enough. Its array fields come back 0, not addresses into the block.
TEST_F(ModelTest, EmptyModelTakesOnlyItsRecordAndHasNullArrays)
{
    for (bool strat : {false, true}) {
        u8* block = place(model_block({ModelBuilder{}}, strat));
        u8* cursor = block;
        u32 first = 0;
        u32 size = strat ? kStratModelSize : kLevelModelSize;
        bool ok = strat ? model_relocate_strat_models(&cursor, block + size, 1, &first)
                        : model_relocate_level_models(&cursor, block + size, 1, &first);
        ASSERT_TRUE(ok);
        EXPECT_EQ(cursor, block + size);
        EXPECT_EQ(first, addr_of(block));
        StratModel m;
        ASSERT_TRUE(model_load_strat(first, &m));
        EXPECT_EQ(m.base.vertices, 0u);
        EXPECT_EQ(m.base.polygons, 0u);
        EXPECT_EQ(m.base.collisions, 0u);
    }
}

// A count of zero succeeds even when the end equals the cursor. It overwrites first (123 here)
// with 0 and leaves the cursor where it was.
TEST_F(ModelTest, ZeroCountTakesNothing)
{
    u8 byte = 0;
    u8* cursor = &byte;
    u32 first = 123;
    EXPECT_TRUE(model_relocate_level_models(&cursor, &byte, 0, &first));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(cursor, &byte);
}

TEST_F(ModelTest, ThreeBoneGroupsPutTheVerticesSixBytesAfterTheRecord)
{
    ModelBuilder m = triangle_model();
    // Three groups of one vertex add three u16 counts after the 140-byte strat record.
    m.groups = {1, 1, 1};
    Bytes b = model_block({m}, true);
    u8* block = place(b);
    u8* cursor = block;
    u32 first;
    ASSERT_TRUE(model_relocate_strat_models(&cursor, block + b.size(), 1, &first));
    StratModel r;
    ASSERT_TRUE(model_load_strat(first, &r));
    EXPECT_EQ(r.group_counts, first + 140);
    EXPECT_EQ(r.base.vertices, first + 146) << "unaligned: right after the 6 bytes of counts";
    EXPECT_EQ(r.base.polygons, first + 146 + 3 * 24);
    EXPECT_EQ(r.base.collisions, first + 146 + 3 * 24 + 28);
    EXPECT_EQ(cursor, block + b.size());
    // The texture stays an index.
    EXPECT_EQ(le_u16(block + 146 + 72 + 8), 0);
}

// Both 132-byte level records come first, which makes 264 bytes. Then come a's arrays and then
// c's. Each record's arrays take 3*24 + 28 + 32 = 132 bytes, so c's vertices sit at first + 264 +
// 132.
TEST_F(ModelTest, OneCallLaysRecordsFirstThenEachRecordsArrays)
{
    Bytes b = model_block({triangle_model(), triangle_model()}, false);
    u8* block = place(b);
    u8* cursor = block;
    u32 first;
    ASSERT_TRUE(model_relocate_level_models(&cursor, block + b.size(), 2, &first));
    LevelModel a, c;
    ASSERT_TRUE(model_load_level(first, &a));
    ASSERT_TRUE(model_load_level(first + 132, &c));
    u32 arrays = 3 * 24 + 28 + 32;
    EXPECT_EQ(a.vertices, first + 264);
    EXPECT_EQ(c.vertices, first + 264 + arrays);
    EXPECT_EQ(c.collisions, first + 264 + arrays + 3 * 24 + 28);
}

// The models use texture indices 4, 9 and 2. The highest is 9, so the count is 9 + 1 = 10 whatever
// the order.
TEST_F(ModelTest, TextureUseIsTheHighestIndexPlusOne)
{
    Bytes b = model_block({triangle_model(4), triangle_model(9), triangle_model(2)}, false);
    u8* block = place(b);
    u8* cursor = block;
    u32 first;
    ASSERT_TRUE(model_relocate_level_models(&cursor, block + b.size(), 3, &first));
    EXPECT_EQ(gModelTexturesUsed, 10u);
}

TEST_F(ModelTest, BadBlocksFail)
{
    ModelBuilder bad_vertex = triangle_model();
    // Corner c = 3 names a fourth vertex, but only indices 0..2 exist.
    bad_vertex.polygons[0].c = 3;
    ModelBuilder too_many_grouped = triangle_model();
    // Two unskinned vertices plus a group of two claim four vertices, one more than the model
    // holds.
    too_many_grouped.unskinned = 2;
    too_many_grouped.groups = {2};
    struct Case {
        const char* name;
        ModelBuilder model;
        bool strat;
        size_t cut;  // bytes cut off the block's end
    } cases[] = {
        {"vertex index past the count", bad_vertex, false, 0},
        {"bone groups hold more than the vertices", too_many_grouped, true, 0},
        {"collision array one byte short", triangle_model(), false, 1},
        {"record table cut", triangle_model(), false, 200},
        {"strat record cut", triangle_model(), true, 150},
        {"end before the cursor", triangle_model(), true, 400},
    };
    // With a cut of 400 the end lies before the block's start, and the reader must reject it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = model_block({c.model}, c.strat);
        u8* block = place(b);
        u8* cursor = block;
        u32 first;
        bool ok = c.strat ? model_relocate_strat_models(&cursor, block + b.size() - c.cut, 1, &first)
                          : model_relocate_level_models(&cursor, block + b.size() - c.cut, 1, &first);
        EXPECT_FALSE(ok);
    }
}

TEST_F(ModelTest, CountsNearTheLimitsAreCheckedWithoutWrapping)
{
    // 65535 vertices claimed by a 132-byte record: the array cannot fit.
    Bytes b = ModelBuilder{}.record(false);
    // Bytes 108 and 109 of the level record are set to 0xFFFF, the 65535-vertex count from the
    // comment above. 65535 * 24 bytes cannot fit in the 132-byte block.
    b.data[108] = 0xFF;
    b.data[109] = 0xFF;
    u8* block = place(b);
    u8* cursor = block;
    u32 first;
    EXPECT_FALSE(model_relocate_level_models(&cursor, block + b.size(), 1, &first));
    // A record count whose table overflows 32 bits.
    cursor = block;
    // A table of 0x80000000 records of 132 bytes is larger than 32 bits can hold. The reader must
    // fail rather than let the size wrap to something that fits.
    EXPECT_FALSE(model_relocate_level_models(&cursor, block + b.size(), 0x80000000u, &first));
}

}  // namespace
