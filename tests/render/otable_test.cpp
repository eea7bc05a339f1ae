/*
 * Tests the ordering table. otable_setup sets the mode and the near/far depth range and empties
 * every head. otable_bucket maps a depth to a bucket between 0 and the last one. otable_alloc_node
 * takes a node from the frame pool with its vertices placed right after it. otable_push links a
 * node at the head of a layer and bucket, newest first. Each test gets a fresh frame pool and a
 * table covering depths 0.01 to 5.
 */
#include "render/otable.h"

#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "render/prim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct OtableTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(addr_space_init());
        ASSERT_NE(mem_frame_create(), nullptr);
        // With this range the bucket is the offset from 0.01 scaled across 4.99. For example,
        // depth 2.5 gives 2.49 * 2048 / 4.99 ≈ 1021.99, which is bucket 1021.
        otable_setup(0, 1, 0.01f, 5.0f);
    }
    void TearDown() override
    {
        otable_clear();
        mem_frame_destroy();
    }
};

TEST_F(OtableTest, SetupStoresModeDepthAndEmptiesTheTable)
{
    OrderingTableNode* n = otable_alloc_node(3);
    ASSERT_NE(n, nullptr);
    // This node goes into layer 1, bucket 7. The later setup must clear that head.
    otable_push(n, 1, 7);
    otable_setup(5, 0, 1.0f, 3.0f);
    EXPECT_EQ(gOrderingTable.mode, 1u);
    // Setup with the range 1..3 gives a scale of 1024, that is 2048 buckets across a width of 2.
    EXPECT_EQ(gOrderingTable.scale, 1024.0f);
    EXPECT_EQ(gOrderingTable.heads[kOtableBuckets + 7], 0u);
    otable_set_mode(0, 9);
    EXPECT_EQ(gOrderingTable.mode, 2u);
}

TEST_F(OtableTest, BucketsAreClampedIntoTheTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float depth;
        u32 bucket;
    } cases[] = {
        {0.0f, 0},      {-inf, 0},     {nan, 0},         {0.01f, 0},   {0.01f + 4.99f / 2048.0f * 1.5f, 1},
        {2.5f, 1021},   {4.99f, 2043}, {5.0f, 2047},     {5.5f, 2047}, {1e30f, 2047},
        {inf, 2047},
    };
    for (const Case& c : cases)
        EXPECT_EQ(otable_bucket(c.depth), c.bucket) << c.depth;
}

TEST_F(OtableTest, EqualNearAndFarPutEverythingInBucketZero)
{
    otable_set_depth(2.0f, 2.0f);
    // Equal near and far give a scale of 0, so every depth multiplies to bucket 0.
    EXPECT_EQ(gOrderingTable.scale, 0.0f);
    EXPECT_EQ(otable_bucket(1.0f), 0u);
    EXPECT_EQ(otable_bucket(9.0f), 0u);
}

TEST_F(OtableTest, PushLinksTheNewestNodeFirstAndClampsItsSlot)
{
    OrderingTableNode* a = otable_alloc_node(3);
    OrderingTableNode* b = otable_alloc_node(4);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->page, -1);
    EXPECT_EQ(b->vertex_count, 4);
    // A node's vertices start right after the node itself.
    EXPECT_EQ(b->vertices, addr_of(b + 1));
    otable_push(a, 0, 0);
    otable_push(b, 0, 0);
    EXPECT_EQ(gOrderingTable.heads[0], addr_of(b));
    EXPECT_EQ(b->next, addr_of(a));
    EXPECT_EQ(a->next, 0u);
    OrderingTableNode* c = otable_alloc_node(3);
    // Layer 9 and bucket 5000 are past the table, so the node is clamped into the last head.
    otable_push(c, 9, 5000);
    EXPECT_EQ(gOrderingTable.heads[kOtableLayers * kOtableBuckets - 1], addr_of(c));
}

TEST_F(OtableTest, NodesAreAlignedAfterOddAllocations)
{
    // An odd 3-byte allocation first: the node after it must still round-trip through addr_of and
    // addr_ptr.
    ASSERT_NE(mem_frame_alloc(3), nullptr);
    OrderingTableNode* n = otable_alloc_node(3);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(addr_ptr<OrderingTableNode>(addr_of(n)), n);
    EXPECT_EQ(otable_alloc_node(kVertexBufferSize + 1), nullptr);
}

TEST_F(OtableTest, AnExhaustedFramePoolGivesNoNode)
{
    while (otable_alloc_node(1000))
        ;
    EXPECT_EQ(otable_alloc_node(1000), nullptr);
    // After 1000-vertex nodes no longer fit, a node with no vertices can still take the small
    // remainder.
    EXPECT_NE(otable_alloc_node(0), nullptr) << "a bare node may still fit";
}

} // namespace
