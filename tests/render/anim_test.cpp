/*
 * Exercises the animation-set loader and decoder on sets copied into the level arena. Each test
 * builds a set with AnimSetBuilder, places it, and relocates it with anim_relocate. It then reads
 * the set's arrays through anim_load, decodes frames into a relocated level model with
 * anim_decode_frame, or looks up per-frame matrices. The fixture sets up the address space and a
 * level arena before each test and destroys the arena after it, so addresses from one test never
 * carry into the next.
 */
#include "core/addr_space.h"
#include "core/le_bytes.h"
#include "core/mem_pools.h"
#include "render/anim.h"
#include "render/model.h"
#include "tests/fixtures/model_builder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct AnimTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(addr_space_init());
        ASSERT_NE(mem_level_create(), nullptr);
    }
    void TearDown() override { mem_level_destroy(); }

    u8* place(const Bytes& b)
    {
        // Copies the bytes into fresh level-arena memory; the relocators walk the returned
        // pointer.
        u8* p = static_cast<u8*>(mem_level_alloc(static_cast<u32>(b.size())));
        std::memcpy(p, b.data.data(), b.size());
        return p;
    }

    // Relocates one set; returns its address, 0 on failure.
    u32 relocate(const Bytes& b, size_t* taken = nullptr)
    {
        u8* block = place(b);
        u8* cursor = block;
        u32 first = 0;
        // anim_relocate advances the cursor past what it consumed, and taken reports that length
        // so layout tests can check the set's exact size.
        if (!anim_relocate(&cursor, block + b.size(), 1, &first))
            return 0;
        if (taken)
            *taken = static_cast<size_t>(cursor - block);
        return first;
    }

    // A level model of `n` vertices fixed up in the arena; its address.
    u32 model(u32 n)
    {
        ModelBuilder m;
        for (u32 i = 0; i < n; ++i)
            m.vertex(100, 100, 100);
        Bytes b = model_block({m}, false);
        u8* block = place(b);
        u8* cursor = block;
        u32 first = 0;
        EXPECT_TRUE(model_relocate_level_models(&cursor, block + b.size(), 1, &first));
        return first;
    }

    float vx(u32 model_addr, u32 i, u32 axis)
    {
        LevelModel m;
        model_load_level(model_addr, &m);
        // Vertices are 24 bytes apart, with x, y and z as little-endian floats at offsets 0, 4 and
        // 8.
        return le_f32(static_cast<u8*>(addr_bytes(m.vertices, m.vertex_count * 24)) + 24 * i + 4 * axis);
    }
};

TEST_F(AnimTest, LayoutOfTheArrays)
{
    AnimSetBuilder s;
    s.frames = 2;
    s.events = {{1, 0x10}};
    s.root_motion = true;
    s.frame0 = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    s.deltas = {{0, 0, 0}};
    s.matrices = 2;
    size_t taken = 0;
    u32 at = relocate(s.build(), &taken);
    ASSERT_NE(at, 0u);
    AnimSet a;
    ASSERT_TRUE(anim_load(at, &a));
    // After a 32-byte header come one 4-byte event, 16 bytes of root motion, and then two
    // 4-byte-per-frame tables (vertex, then matrix). Frame 0's data therefore starts at +68.
    EXPECT_EQ(a.events, at + 32);
    EXPECT_EQ(a.root_motion, at + 36);
    EXPECT_EQ(a.vertex_frames, at + 36 + 16);
    EXPECT_EQ(a.matrix_frames, at + 52 + 8);
    u32 frame0 = at + 68;
    const u8* vt = static_cast<const u8*>(addr_bytes(a.vertex_frames, 8));
    const u8* mt = static_cast<const u8*>(addr_bytes(a.matrix_frames, 8));
    EXPECT_EQ(le_u32(vt), frame0) << "frame 0: 3 vertices of 8 bytes";
    EXPECT_EQ(le_u32(mt), frame0 + 24);
    EXPECT_EQ(le_u32(vt + 4), frame0 + 24 + 128);
    // Frame 1 holds 3 two-byte delta words padded to 8 bytes, so its matrices start 8 bytes after
    // its vertices. Each frame's two matrices take 128 bytes.
    EXPECT_EQ(le_u32(mt + 4), frame0 + 24 + 128 + 8) << "odd count: 3 delta words and 2 bytes of padding";
    // 68 bytes of header and tables, frame 0's 24 + 128, and frame 1's 8 + 128: 356 bytes in all.
    EXPECT_EQ(taken, 68u + 24 + 128 + 8 + 128);
}

TEST_F(AnimTest, RootSwitchNotZeroTakesNothingAndMatrixTableStaysWithNulls)
{
    AnimSetBuilder s;
    s.frames = 3;
    s.root_switch = 5;
    size_t taken = 0;
    u32 at = relocate(s.build(), &taken);
    ASSERT_NE(at, 0u);
    AnimSet a;
    anim_load(at, &a);
    EXPECT_EQ(a.root_motion, 0u);
    EXPECT_EQ(a.vertex_frames, 0u);
    EXPECT_EQ(a.matrix_frames, at + 32) << "the table itself is present";
    // Only the 32-byte header and a 12-byte matrix table of three null entries are consumed.
    EXPECT_EQ(taken, 32u + 12);
    for (u32 f = 0; f < 3; ++f)
        EXPECT_EQ(le_u32(static_cast<const u8*>(addr_bytes(a.matrix_frames + 4 * f, 4))), 0u);
}

TEST_F(AnimTest, TruncatedSetsFail)
{
    AnimSetBuilder s;
    s.frames = 2;
    s.frame0 = {{1, 2, 3}};
    s.matrices = 1;
    Bytes full = s.build();
    // Cuts of 1, 8, 15, … bytes, up to the whole set; each shortened copy must fail to relocate.
    for (size_t cut = 1; cut <= full.size(); cut += 7) {
        Bytes b;
        b.data.assign(full.data.begin(), full.data.end() - static_cast<long>(cut));
        EXPECT_EQ(relocate(b), 0u) << "cut " << cut;
    }
}

TEST_F(AnimTest, DeltaWords)
{
    struct Case {
        u16 word;
        float dx, dy, dz;
    } cases[] = {
        {0x0000, 0, 0, 0},
        {0xF00F, -8.0f, 0, 0},
        {0x0007, 7.0f / 4096, 0, 0},
        {0x0870, 0, 7.0f / 4096, -8.0f / 4096},
        {0x1FFF, -2.0f / 4096, -2.0f / 4096, -2.0f / 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        AnimSetBuilder s;
        s.frames = 2;
        // Frame 0 values are in 1/4096 units, so (4096, 8192, -4096) reads back as (1, 2, -1);
        // frame 1 must equal that plus the case's delta.
        s.frame0 = {{4096, 8192, -4096}};
        s.deltas = {{c.word}};
        u32 set = relocate(s.build());
        u32 m = model(1);
        ASSERT_TRUE(anim_decode_frame(m, set, 0));
        ASSERT_TRUE(anim_decode_frame(m, set, 1));
        EXPECT_FLOAT_EQ(vx(m, 0, 0), 1.0f + c.dx);
        EXPECT_FLOAT_EQ(vx(m, 0, 1), 2.0f + c.dy);
        EXPECT_FLOAT_EQ(vx(m, 0, 2), -1.0f + c.dz);
    }
}

TEST_F(AnimTest, FrameZeroAfterFrameSevenRestoresExactly)
{
    AnimSetBuilder s;
    s.frames = 8;
    s.frame0 = {{100, -200, 300}, {1, 2, 3}, {-7, 0, 7}};
    for (int f = 1; f < 8; ++f)
        s.deltas.push_back({0x3123, 0xF777, 0x0888});
    u32 set = relocate(s.build());
    u32 m = model(3);
    for (u32 f = 0; f < 8; ++f)
        ASSERT_TRUE(anim_decode_frame(m, set, f));
    EXPECT_NE(vx(m, 0, 0), 100.0f / 4096);
    ASSERT_TRUE(anim_decode_frame(m, set, 0));
    EXPECT_EQ(vx(m, 0, 0), 100.0f / 4096);
    EXPECT_EQ(vx(m, 0, 1), -200.0f / 4096);
    EXPECT_EQ(vx(m, 2, 2), 7.0f / 4096);
}

TEST_F(AnimTest, DecodeWritesAtMostTheModelsVerticesAndChecksTheFrame)
{
    AnimSetBuilder s;
    s.frames = 2;
    s.frame0 = {{4096, 4096, 4096}, {4096, 4096, 4096}, {4096, 4096, 4096}};
    u32 set = relocate(s.build());
    u32 small = model(2);
    // The neighbour is placed right after the two-vertex model, so a decode writing the set's
    // third vertex would land in it.
    u32 neighbour = model(1);
    ASSERT_TRUE(anim_decode_frame(small, set, 0));
    EXPECT_EQ(vx(small, 1, 0), 1.0f);
    EXPECT_EQ(vx(neighbour, 0, 0), 100.0f) << "the next model's vertices are untouched";
    // Frame 2 is past the last of two frames, and address 0 is no set; both calls fail.
    EXPECT_FALSE(anim_decode_frame(small, set, 2));
    EXPECT_FALSE(anim_decode_frame(small, 0, 0));
}

TEST_F(AnimTest, FewerMatricesThanGroupsPoseWithoutMatrices)
{
    AnimSetBuilder s;
    s.frames = 2;
    s.matrices = 2;
    u32 set = relocate(s.build());
    AnimSet a;
    anim_load(set, &a);
    // With two matrices per frame, a request for two groups in frame 1 succeeds, while three
    // groups or frame 2 give 0.
    u32 second = anim_frame_matrices(set, 1, 2);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(le_f32(static_cast<u8*>(addr_bytes(second, 4))), 1000.0f);
    EXPECT_EQ(anim_frame_matrices(set, 1, 3), 0u);
    EXPECT_EQ(anim_frame_matrices(set, 2, 2), 0u);
}

}  // namespace
