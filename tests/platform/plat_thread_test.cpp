// Threads with a stack of the size asked for, and a refusal that is an
// answer rather than an exception.
#include "platform/plat_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>

namespace {

TEST(PlatThread, RunsOnAStackOfTheSizeAskedForAndSaysWhenRefused)
{
    struct Seen {
        int runs = 0;
        std::size_t stack = 0;
    } seen;
    auto body = [](void* arg) {
        auto* s = static_cast<Seen*>(arg);
        s->runs++;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &s->stack);
            pthread_attr_destroy(&attr);
        }
    };
    PlatThread t;
    ASSERT_TRUE(plat_thread_start(&t, body, &seen, 256 * 1024));
    plat_thread_join(t);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_GE(seen.stack, 256u * 1024);
    EXPECT_LT(seen.stack, 512u * 1024) << "not the system's default of megabytes";

    // A stack no machine has room for: the system refuses, and nothing runs.
    EXPECT_FALSE(plat_thread_start(&t, body, &seen, std::size_t{1} << 46));
    EXPECT_EQ(seen.runs, 1);
}

}  // namespace
