// The parked helper threads and the hand-over of a job to them.
#include "core/work_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct WorkPool {
    std::mutex lock;
    std::condition_variable wake;  // helpers park here
    std::condition_variable done;  // the caller waits here for the last helper in the job
    std::vector<std::thread> helpers;
    WorkJob job = nullptr;
    void* arg = nullptr;
    i32 tickets = 0;  // helpers the running job still wants
    i32 inside = 0;   // helpers in the job's call
    bool stop = false;
    // A program that ends without closing the device still joins its helpers.
    ~WorkPool() { work_pool_close(); }
};

WorkPool sPool;

void helper_main()
{
    std::unique_lock hold(sPool.lock);
    for (;;) {
        sPool.wake.wait(hold, [] { return sPool.stop || sPool.tickets > 0; });
        if (sPool.stop)
            return;
        --sPool.tickets;
        ++sPool.inside;
        const WorkJob job = sPool.job;
        void* const arg = sPool.arg;
        hold.unlock();
        job(arg);
        hold.lock();
        if (--sPool.inside == 0)
            sPool.done.notify_one();
    }
}

}  // namespace

void work_pool_open(i32 threads)
{
    work_pool_close();
    const i32 helpers = std::clamp(threads, 1, kWorkPoolMaxThreads) - 1;
    sPool.helpers.reserve(static_cast<size_t>(helpers));
    for (i32 i = 0; i < helpers; ++i) {
        try {
            sPool.helpers.emplace_back(helper_main);
        } catch (const std::system_error&) {
            break;
        }
    }
}

void work_pool_close()
{
    if (sPool.helpers.empty())
        return;
    {
        std::lock_guard hold(sPool.lock);
        sPool.stop = true;
    }
    sPool.wake.notify_all();
    for (std::thread& t : sPool.helpers)
        t.join();
    sPool.helpers.clear();
    sPool.stop = false;
}

i32 work_pool_threads()
{
    return static_cast<i32>(sPool.helpers.size()) + 1;
}

void work_pool_run(WorkJob job, void* arg, i32 helpers)
{
    helpers = std::clamp(helpers, 0, static_cast<i32>(sPool.helpers.size()));
    if (helpers > 0) {
        {
            std::lock_guard hold(sPool.lock);
            sPool.job = job;
            sPool.arg = arg;
            sPool.tickets = helpers;
        }
        if (helpers == static_cast<i32>(sPool.helpers.size()))
            sPool.wake.notify_all();
        else
            for (i32 i = 0; i < helpers; ++i)
                sPool.wake.notify_one();
    }
    job(arg);
    if (helpers > 0) {
        std::unique_lock hold(sPool.lock);
        sPool.tickets = 0;
        sPool.done.wait(hold, [] { return sPool.inside == 0; });
    }
}
