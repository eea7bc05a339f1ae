// Frame pacing: whole ticks of the high-resolution counter, counted from a
// fixed base so that fractions of a tick are never lost. The wait sleeps to
// shortly before the tick boundary and spins the rest, so frames are
// released on the boundary without a core spent on the whole tick.
#include "app/app.h"
#include "core/frame_clock.h"
#include "platform/plat_clock.h"

namespace {

i64 sBase;  // 0: timing starts afresh at the next wait
i64 sLast;
i64 sFrequency;

// How long before the boundary the sleep ends: a sleeper wakes late by up
// to this on a machine at rest (bench_wait measures it), and the spin that
// follows takes up the rest.
constexpr i64 kSpinMarginNs = 1000000;

// Without a high-resolution counter the millisecond clock serves, at 1000
// counts a second.
i64 read_counter()
{
    return sFrequency ? plat_perf_counter() : plat_ms_time();
}

// Sleeps until the spin margin before the first tick boundary after `now`.
void sleep_to_boundary(i64 now, i32 rate)
{
    i64 next = (now - sBase) * rate / sFrequency + 1;
    i64 boundary = sBase + (next * sFrequency + rate - 1) / rate;
    i64 wake = boundary - kSpinMarginNs * sFrequency / 1000000000;
    if (wake > now)
        plat_sleep_until(wake);
}

}  // namespace

void app_wait_frame(i32 rate)
{
    if (sBase == 0) {
        sFrequency = plat_perf_frequency();
        sBase = sLast = read_counter();
    }
    const i64 frequency = sFrequency ? sFrequency : 1000;
    i64 ticks;
    bool slept = false;
    do {
        i64 now = read_counter();
        // A counter that went back (the millisecond clock wraps after 49.7
        // days) starts the count afresh instead of giving negative ticks.
        if (now < sLast)
            sBase = sLast = now;
        ticks = (now - sBase) * rate / frequency - (sLast - sBase) * rate / frequency;
        sLast = now;
        // Only the high-resolution counter can be slept on; the
        // millisecond clock's wait spins.
        if (ticks == 0 && !slept && sFrequency) {
            sleep_to_boundary(now, rate);
            slept = true;
        }
    } while (ticks == 0);
    // At most one second of catching up per frame.
    if (ticks > rate)
        ticks = rate;
    gFrameTicks = static_cast<i32>(ticks);
    gTickTotal += static_cast<u32>(ticks);
    gFrameClock += 2 * static_cast<u32>(ticks);
}

void app_reset_frame_clock()
{
    sBase = 0;
}
