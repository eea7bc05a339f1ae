// The parked helper threads: their count, jobs shared with the caller, and
// opening and closing over and over.
#include "core/work_pool.h"
#include "tests/fixtures/thread_sleeps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct PoolClosed {
    ~PoolClosed() { work_pool_close(); }
};

TEST(WorkPool, OpensTheThreadsAskedForWithinItsBounds)
{
    const PoolClosed closed;
    EXPECT_EQ(work_pool_threads(), 1) << "closed, the caller alone";
    const struct {
        i32 asked, threads;
    } cases[] = {{3, 3}, {1, 1}, {0, 1}, {-4, 1}, {8, 8}, {1000, kWorkPoolMaxThreads}, {2, 2}};
    for (const auto& c : cases) {
        work_pool_open(c.asked);
        EXPECT_EQ(work_pool_threads(), c.threads) << c.asked << " asked for";
    }
    work_pool_close();
    EXPECT_EQ(work_pool_threads(), 1);
    work_pool_close();
    EXPECT_EQ(work_pool_threads(), 1) << "closing twice is closing once";
}

// Parts taken from a shared count: each done once, on no more threads
// than the caller and the helpers asked for.
struct Parts {
    std::atomic<i32> next{0};
    std::vector<std::atomic<i32>> done = std::vector<std::atomic<i32>>(500);
    std::mutex lock;
    std::set<std::thread::id> threads;
};

void take_parts(void* arg)
{
    Parts* p = static_cast<Parts*>(arg);
    {
        std::lock_guard hold(p->lock);
        p->threads.insert(std::this_thread::get_id());
    }
    for (i32 i; (i = p->next.fetch_add(1)) < static_cast<i32>(p->done.size());)
        p->done[static_cast<size_t>(i)].fetch_add(1);
}

TEST(WorkPool, AJobRunsOnTheCallerAndTheHelpersAskedFor)
{
    const PoolClosed closed;
    for (i32 threads : {1, 2, 4, 8}) {
        work_pool_open(threads);
        for (i32 helpers : {0, 1, threads - 1, threads + 5}) {
            for (int job = 0; job < 20; ++job) {
                Parts parts;
                work_pool_run(take_parts, &parts, helpers);
                for (size_t i = 0; i < parts.done.size(); ++i)
                    ASSERT_EQ(parts.done[i].load(), 1) << "part " << i << ", " << threads << " threads";
                EXPECT_TRUE(parts.threads.count(std::this_thread::get_id())) << "the caller takes part";
                EXPECT_LE(static_cast<i32>(parts.threads.size()), std::min(helpers + 1, threads));
            }
        }
    }
}

// A helper that wakes after the caller's call has returned leaves the job
// alone: nothing calls a run's job once the run is over. Each run counts
// its own calls, read again once every helper has gone back to sleep: a
// helper woken for a run has by then done all it would do.
TEST(WorkPool, NoHelperCallsTheJobAfterTheRun)
{
    const PoolClosed closed;
    work_pool_open(8);
    constexpr int kRuns = 200;
    std::vector<std::atomic<i32>> calls(kRuns);
    std::vector<i32> at_return(kRuns);
    for (int run = 0; run < kRuns; ++run) {
        work_pool_run([](void* arg) { static_cast<std::atomic<i32>*>(arg)->fetch_add(1); }, &calls[run], 7);
        at_return[run] = calls[run].load();
    }
    ASSERT_TRUE(other_threads_settle()) << "the helpers never went back to sleep";
    std::string late;
    for (int run = 0; run < kRuns; ++run) {
        EXPECT_GE(at_return[run], 1) << "the caller takes part";
        if (calls[run].load() != at_return[run])
            late += " " + std::to_string(run);
    }
    EXPECT_EQ(late, "") << "runs whose job was called after they were over";
}

// Opened and closed as a device is, with jobs between: every helper is
// joined each time (the sanitizers see any left behind).
TEST(WorkPool, OpensAndClosesOverAndOver)
{
    const PoolClosed closed;
    for (int round = 0; round < 100; ++round) {
        work_pool_open(1 + round % 8);
        Parts parts;
        work_pool_run(take_parts, &parts, round % 8);
        ASSERT_GE(parts.next.load(), static_cast<i32>(parts.done.size())) << "round " << round;
        if (round % 3 == 0)
            work_pool_close();
    }
}

}  // namespace
