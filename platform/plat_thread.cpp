/*
 * Runs functions on POSIX threads whose stack size the caller chooses, and joins them.
 * plat_thread_start raises the size to the system minimum and rounds it up to whole pages. It
 * passes fn and arg through a heap Start record, which thread_main copies and frees before calling
 * fn. The pthread_t comes back as a u64 handle, and the static assert checks that the handle can
 * hold it.
 */
#include "platform/plat_thread.h"

#include <climits>
#include <new>
#include <pthread.h>
#include <unistd.h>

static_assert(sizeof(pthread_t) <= sizeof(PlatThread));

namespace {

struct Start {
    void (*fn)(void*);
    void* arg;
};

void* thread_main(void* p)
{
    // Copied and freed before fn runs, so the record is released whatever fn does.
    Start start = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    start.fn(start.arg);
    return nullptr;
}

}  // namespace

bool plat_thread_start(PlatThread* out, void (*fn)(void* arg), void* arg, std::size_t stack_bytes)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t least = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    std::size_t stack = stack_bytes < least ? least : stack_bytes;
    // With 4096-byte pages, a request for 10000 bytes becomes 12288.
    stack = (stack + page - 1) / page * page;
    auto* start = new (std::nothrow) Start{fn, arg};
    if (!start)
        return false;
    pthread_attr_t attr;
    pthread_t thread;
    bool started = pthread_attr_init(&attr) == 0;
    if (started) {
        started = pthread_attr_setstacksize(&attr, stack) == 0 &&
                  pthread_create(&thread, &attr, thread_main, start) == 0;
        pthread_attr_destroy(&attr);
    }
    // thread_main never ran, so the record is still this function's to free.
    if (!started) {
        delete start;
        return false;
    }
    *out = static_cast<PlatThread>(thread);
    return true;
}

void plat_thread_join(PlatThread thread)
{
    pthread_join(static_cast<pthread_t>(thread), nullptr);
}
