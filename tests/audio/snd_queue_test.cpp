// The delta-time event queue.
#include "audio/snd_manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Four nodes back the queue, so a fifth insert finds no free node.
struct Queue : ::testing::Test {
    SoundEvent nodes[4];
    SoundEventQueue q;
    void SetUp() override { snd_queue_init(&q, nodes, 4); }

    // The delay counts from the queue's present time, not from the previous entry: inserting 30
    // and then 10 pops the 10 first.
    void insert(u16 code, u32 delay, void* target = nullptr)
    {
        SoundEventRecord e{code, 0, 0, target};
        snd_queue_insert(&q, &e, delay);
    }
    // Pops everything: (code, absolute time) pairs.
    std::vector<std::pair<u16, u32>> drain()
    {
        std::vector<std::pair<u16, u32>> out;
        u32 time = 0;
        SoundEventRecord e{};
        while (q.pending) {
            // Each pop returns the gap since the event before it, so summing the gaps gives
            // absolute times; in the first test the pops return 0, 10, 20 and 0.
            time += snd_queue_pop(&q, &e);
            out.emplace_back(e.code, time);
        }
        return out;
    }
};

TEST_F(Queue, OrderedByTimeFifoAtEqualTimes)
{
    insert(1, 30);
    insert(2, 10);
    insert(3, 30);
    insert(4, 0);
    EXPECT_EQ(q.count, 4u);
    EXPECT_EQ(drain(), (std::vector<std::pair<u16, u32>>{{4, 0}, {2, 10}, {1, 30}, {3, 30}}));
    EXPECT_EQ(q.count, 0u);
}

TEST_F(Queue, RemovingKeepsTheOthersTimes)
{
    int a, b;
    insert(1, 10, &a);
    insert(2, 20, &b);
    insert(3, 35, &a);
    insert(4, 50, &b);
    // Dropping code 2 at 20 must hand its gap to code 3: its 15 after code 2 becomes 25 after code
    // 1, so code 3 still lands at 35.
    snd_queue_remove_target(&q, &b);
    EXPECT_EQ(q.count, 2u);
    EXPECT_EQ(drain(), (std::vector<std::pair<u16, u32>>{{1, 10}, {3, 35}}));
    // The removed nodes are free again.
    for (u16 i = 0; i < 4; ++i)
        insert(i, i);
    EXPECT_EQ(q.count, 4u);
}

TEST_F(Queue, FullQueueDropsAndEmptyPopLeavesTheRecord)
{
    // Codes 0 to 4 get delays 5 down to 1. The fifth insert, code 4 at 1, is dropped, which leaves
    // code 3 at 2 as the earliest.
    for (u16 i = 0; i < 5; ++i)
        insert(i, 5 - i);
    EXPECT_EQ(q.count, 4u);
    EXPECT_EQ(drain().front().first, 3u);
    SoundEventRecord e{9, 8, 7, nullptr};
    // Popping an empty queue returns 0 and leaves every field of the record as it was.
    EXPECT_EQ(snd_queue_pop(&q, &e), 0u);
    EXPECT_EQ(e.code, 9u);
    insert(1, 5);
    insert(2, 6);
    snd_queue_clear(&q);
    EXPECT_EQ(q.count, 0u);
    EXPECT_EQ(q.pending, nullptr);
}
}
