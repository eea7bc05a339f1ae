// Frame pacing on the manual clock: whole ticks from a fixed base.
#include "app/app.h"
#include "platform/headless/headless_clock.h"

#include <gtest/gtest.h>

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
        gFrameTicks = 0;
        gTickTotal = 0;
        gFrameClock = 0;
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
