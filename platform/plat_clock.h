#pragma once
// Time: the high-resolution counter and the millisecond clock. Both read the
// system's monotonic clock unless another clock is put in its place (the
// headless back end's manual clock), so that frame pacing is testable.
#include "platform/plat_types.h"

// Counts per second of plat_perf_counter; 0 when there is no counter.
i64 plat_perf_frequency();
i64 plat_perf_counter();
// Milliseconds; wraps after 49.7 days.
u32 plat_ms_time();
// Gives the processor away for about `ms` milliseconds (a poll loop's pause).
void plat_sleep_ms(u32 ms);
// Sleeps until plat_perf_counter reads `counter` or later, as closely as
// the system wakes a sleeper (the frame wait sleeps so, then spins the last
// stretch to the tick boundary).
void plat_sleep_until(i64 counter);

// A clock in place of the system's: the three reads and the sleeps above.
struct PlatClock {
    i64 (*frequency)();
    i64 (*counter)();
    u32 (*ms_time)();
    void (*sleep_ms)(u32 ms);
    void (*sleep_until)(i64 counter);
};
// Null puts the system's monotonic clock back.
void plat_clock_install(const PlatClock* clock);
