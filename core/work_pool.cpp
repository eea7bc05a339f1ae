// The parked helper threads and the hand-over of a job to them.
#include "core/work_pool.h"

#include "platform/plat_thread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// A helper's stack. The band jobs keep a few kilobytes on it: the deepest
// draw path's frames add up to about 3 KB in an optimised build, and the
// sanitized tests draw their bands in 16 KB stacks. The margin is wide, and
// still 64 helpers take 16 MB of address space where the system's default
// stacks took 512.
constexpr std::size_t kHelperStackBytes = 256 * 1024;

struct WorkPool {
    std::mutex lock;
    std::condition_variable wake;  // helpers park here
    std::condition_variable done;  // the caller waits here for the last helper in the job
    PlatThread helpers[kWorkPoolMaxThreads - 1];
    i32 helper_count = 0;
    WorkJob job = nullptr;
    void* arg = nullptr;
    i32 tickets = 0;  // helpers the running job still wants
    i32 inside = 0;   // helpers in the job's call
    bool stop = false;
    // A program that ends without closing the device still joins its helpers.
    ~WorkPool() { work_pool_close(); }
};

WorkPool sPool;

void helper_main(void*)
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
    // Where the system refuses a thread (its memory or thread limit), the
    // helpers started so far are the pool.
    while (sPool.helper_count < helpers &&
           plat_thread_start(&sPool.helpers[sPool.helper_count], helper_main, nullptr, kHelperStackBytes))
        ++sPool.helper_count;
}

void work_pool_close()
{
    if (sPool.helper_count == 0)
        return;
    {
        std::lock_guard hold(sPool.lock);
        sPool.stop = true;
    }
    sPool.wake.notify_all();
    for (i32 i = 0; i < sPool.helper_count; ++i)
        plat_thread_join(sPool.helpers[i]);
    sPool.helper_count = 0;
    sPool.stop = false;
}

i32 work_pool_threads()
{
    return sPool.helper_count + 1;
}

void work_pool_run(WorkJob job, void* arg, i32 helpers)
{
    helpers = std::clamp(helpers, 0, sPool.helper_count);
    if (helpers > 0) {
        {
            std::lock_guard hold(sPool.lock);
            sPool.job = job;
            sPool.arg = arg;
            sPool.tickets = helpers;
        }
        if (helpers == sPool.helper_count)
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
