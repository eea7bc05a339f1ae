// The sleep of a poll loop: the system clock moves on by at least the time
// slept, the headless manual clock by exactly that, so a wait that sleeps
// between polls ends without a test moving the clock.
#include "platform/headless/headless_clock.h"
#include "platform/plat_clock.h"

#include <gtest/gtest.h>

TEST(PlatClock, SleepMovesEitherClockOn)
{
    u32 before = plat_ms_time();
    plat_sleep_ms(3);
    EXPECT_GE(plat_ms_time() - before, 3u);

    headless_clock_manual(0);
    long long start = headless_clock_now();
    plat_sleep_ms(0);
    EXPECT_EQ(headless_clock_now(), start);
    plat_sleep_ms(1500);
    EXPECT_EQ(headless_clock_now() - start, 1500000000LL);
    EXPECT_EQ(plat_ms_time(), 2500u);
    headless_clock_system();
}
