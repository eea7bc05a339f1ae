/*
 * Routes every time call through one installed PlatClock table, by default one on the POSIX
 * monotonic clock, so a test clock replaces the counter, the milliseconds and both sleeps
 * together.
 */
#include "platform/plat_clock.h"

#include <cerrno>
#include <ctime>

static i64 monotonic_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole nanoseconds, which is why the frequency reports 1000000000.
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

static void monotonic_sleep(u32 ms)
{
    // Split into seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns.
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    // A signal cuts the sleep short; the rest is slept on.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

static void monotonic_sleep_until(i64 counter)
{
    timespec ts{static_cast<time_t>(counter / 1000000000), static_cast<long>(counter % 1000000000)};
    // The deadline is absolute, so an interrupted sleep resumes toward the same instant with
    // nothing to recompute.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

static constexpr PlatClock kMonotonic = {monotonic_frequency, monotonic_ns, monotonic_ms, monotonic_sleep,
                                         monotonic_sleep_until};
static const PlatClock* sClock = &kMonotonic;

i64 plat_perf_frequency() { return sClock->frequency(); }
i64 plat_perf_counter() { return sClock->counter(); }
u32 plat_ms_time() { return sClock->ms_time(); }
void plat_sleep_ms(u32 ms) { sClock->sleep_ms(ms); }
void plat_sleep_until(i64 counter) { sClock->sleep_until(counter); }

void plat_clock_install(const PlatClock* clock)
{
    sClock = clock ? clock : &kMonotonic;
}
