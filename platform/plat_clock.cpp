#include "platform/plat_clock.h"

#include <ctime>

static i64 monotonic_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<i64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

static i64 monotonic_frequency()
{
    return 1000000000;
}

static u32 monotonic_ms()
{
    return static_cast<u32>(monotonic_ns() / 1000000);
}

static constexpr PlatClock kMonotonic = {monotonic_frequency, monotonic_ns, monotonic_ms};
static const PlatClock* sClock = &kMonotonic;

i64 plat_perf_frequency() { return sClock->frequency(); }
i64 plat_perf_counter() { return sClock->counter(); }
u32 plat_ms_time() { return sClock->ms_time(); }

void plat_clock_install(const PlatClock* clock)
{
    sClock = clock ? clock : &kMonotonic;
}
