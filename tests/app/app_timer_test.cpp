// Frame pacing on the manual clock: whole ticks from a fixed base.
#include "app/app.h"
#include "platform/headless/headless_clock.h"
#include "platform/plat_clock.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

constexpr long long kMs = 1000000;
constexpr long long kSecond = 1000 * kMs;
// Each clock read moves time on by 1 ms, so a wait ends at most 1 ms after
// the tick boundary it waits for.
constexpr long long kStep = kMs;

class FrameClockTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        headless_clock_manual(kStep);
        headless_clock_without_counter(GetParam());
        app_reset_frame_clock();
        frame_clock_reset();
    }
    void TearDown() override { headless_clock_system(); }

    // Time a wait took on the manual clock.
    long long timed_wait(i32 rate)
    {
        long long before = headless_clock_now();
        app_wait_frame(rate);
        return headless_clock_now() - before;
    }
};

TEST_P(FrameClockTest, FirstWaitTakesOneFullTick)
{
    long long took = timed_wait(30);
    EXPECT_EQ(gFrameTicks, 1);
    EXPECT_GE(took, kSecond / 30);
    EXPECT_LE(took, kSecond / 30 + 2 * kStep);
}

TEST_P(FrameClockTest, AFiveSecondFrameGivesOneSecondOfTicks)
{
    app_wait_frame(30);
    headless_clock_advance(5 * kSecond);
    app_wait_frame(30);
    EXPECT_EQ(gFrameTicks, 30);
    EXPECT_EQ(gTickTotal, 31u);
    EXPECT_EQ(gFrameClock, 62u);
}

TEST_P(FrameClockTest, ASecondCallWithinTheTickWaitsForTheNextBoundary)
{
    app_wait_frame(30);
    long long took = timed_wait(30);
    EXPECT_EQ(gFrameTicks, 1);
    EXPECT_GE(took, kSecond / 30 - 2 * kStep);
    EXPECT_LE(took, kSecond / 30 + 2 * kStep);
}

TEST_P(FrameClockTest, AfterAResetTheNextCallWaitsAFullTickAndGivesOne)
{
    app_wait_frame(30);
    headless_clock_advance(10 * kSecond);
    app_reset_frame_clock();
    long long took = timed_wait(30);
    EXPECT_EQ(gFrameTicks, 1);
    EXPECT_GE(took, kSecond / 30);
}

// Frames of 1.5 ticks give 1, 2, 1, 2 ...: no fraction is lost.
TEST_P(FrameClockTest, FractionsOfATickCarryOver)
{
    app_wait_frame(30);
    long long frame = kSecond / 20;
    i32 total = 0;
    for (int i = 0; i < 6; i++) {
        headless_clock_advance(frame);
        app_wait_frame(30);
        total += gFrameTicks;
    }
    EXPECT_EQ(total, 9);
}

// The clock moves 2 per tick at either rate, so one second of frames at 60
// moves it 120, at 30 moves it 60.
TEST_P(FrameClockTest, FrameClockMovesTwoPerTickAtBothRates)
{
    for (i32 rate : {30, 60}) {
        app_reset_frame_clock();
        app_wait_frame(rate);
        u32 clock = gFrameClock;
        long long start = headless_clock_now();
        for (i32 i = 0; i < rate; i++)
            app_wait_frame(rate);
        EXPECT_EQ(gFrameClock - clock, 2u * rate) << rate;
        EXPECT_NEAR(static_cast<double>(headless_clock_now() - start), static_cast<double>(kSecond),
                    static_cast<double>(2 * kStep))
            << rate;
    }
}

INSTANTIATE_TEST_SUITE_P(Counter, FrameClockTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Milliseconds" : "HighResolution";
                         });

}  // namespace

namespace {

// The manual clock does not move for the sleep: the wait reads on exactly
// as it always did, and the sleep's goal lies just before the boundary. The
// millisecond clock is never slept on.
TEST_P(FrameClockTest, TheWaitSleepsToJustBeforeTheBoundary)
{
    long long base = headless_clock_now();
    app_wait_frame(30);
    long long first = headless_clock_slept_until();
    app_wait_frame(30);
    long long second = headless_clock_slept_until();
    if (GetParam()) {
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 0);
        return;
    }
    for (auto [slept, boundary] : {std::pair{first, base + (kSecond + 29) / 30},
                                   std::pair{second, base + (2 * kSecond + 29) / 30}}) {
        EXPECT_LT(slept, boundary);
        EXPECT_GT(slept, boundary - 2 * kMs);
    }
}

// A clock whose sleeps take it to their goal, as the system's do, read
// every microsecond: the wait reads only over the last stretch of the tick
// and still ends on the first read at or past the boundary.
struct SleepingClock {
    static inline i64 sNow, sReads, sLastRead;
    static i64 frequency() { return 1000000000; }
    static i64 counter()
    {
        sReads++;
        sLastRead = sNow;
        sNow += 1000;
        return sLastRead;
    }
    static u32 ms_time() { return u32(counter() / 1000000); }
    static void sleep_ms(u32 ms) { sNow += i64(ms) * 1000000; }
    static void sleep_until(i64 goal) { sNow = goal > sNow ? goal : sNow; }
};

TEST(FrameWait, SleepsThenSpinsOnlyTheLastStretchAndEndsOnTheBoundary)
{
    static constexpr PlatClock kClock = {SleepingClock::frequency, SleepingClock::counter, SleepingClock::ms_time,
                                         SleepingClock::sleep_ms, SleepingClock::sleep_until};
    SleepingClock::sNow = kSecond;
    plat_clock_install(&kClock);
    app_reset_frame_clock();
    const i64 base = kSecond;
    for (i32 rate : {30, 60}) {
        SCOPED_TRACE(rate);
        app_reset_frame_clock();
        SleepingClock::sNow = base;
        app_wait_frame(rate);
        for (i64 tick = 2; tick <= 4; tick++) {
            SleepingClock::sReads = 0;
            app_wait_frame(rate);
            const i64 boundary = base + (tick * kSecond + rate - 1) / rate;
            EXPECT_EQ(gFrameTicks, 1);
            EXPECT_GE(SleepingClock::sLastRead, boundary);
            EXPECT_LT(SleepingClock::sLastRead, boundary + 1000);
            // The whole tick would be over 16,000 reads.
            EXPECT_LT(SleepingClock::sReads, 2500) << "tick " << tick;
        }
    }
    plat_clock_install(nullptr);
}

}  // namespace
