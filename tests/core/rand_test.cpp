#include "core/rand.h"

#include <gtest/gtest.h>

// The sequence is the classic runtime's: from seed 1 it starts 41, 18467,
// 6334, 26500, and reseeding repeats it.
TEST(Rand, SeededSequenceRepeats)
{
    rand_seed(1);
    EXPECT_EQ(rand_next(), 41);
    EXPECT_EQ(rand_next(), 18467);
    EXPECT_EQ(rand_next(), 6334);
    EXPECT_EQ(rand_next(), 26500);
    rand_seed(1);
    EXPECT_EQ(rand_next(), 41);
    rand_seed(0xFFFFFFFF);
    for (int i = 0; i < 10000; ++i) {
        i32 v = rand_next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandMax);
    }
}
