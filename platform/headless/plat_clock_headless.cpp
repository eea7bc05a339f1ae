#include "platform/headless/headless_clock.h"
#include "platform/plat_clock.h"

static i64 sNow;
static i64 sStep;
static bool sWithoutCounter;
static i64 sSleptUntil;
static void (*sSleepHook)(void*);
static void* sSleepHookCtx;

static i64 read_ns()
{
    i64 now = sNow;
    sNow += sStep;
    return now;
}

static i64 manual_frequency()
{
    return sWithoutCounter ? 0 : 1000000000;
}

static i64 manual_counter()
{
    return read_ns();
}

static u32 manual_ms()
{
    return static_cast<u32>(read_ns() / 1000000);
}

// Sleeping moves the manual clock on, so a wait that sleeps between polls
// ends without a test moving it.
static void manual_sleep(u32 ms)
{
    sNow += static_cast<i64>(ms) * 1000000;
    if (sSleepHook)
        sSleepHook(sSleepHookCtx);
}

// The counter's reads move the manual clock on to the end of the sleep, so
// a wait that sleeps and then reads the counter up to its goal reads it
// exactly as it would without the sleep; the goal is kept for a test.
static void manual_sleep_until(i64 counter)
{
    sSleptUntil = counter;
}

static constexpr PlatClock kManual = {manual_frequency, manual_counter, manual_ms, manual_sleep, manual_sleep_until};

void headless_clock_manual(long long step_ns)
{
    sNow = 1000000000;
    sSleptUntil = 0;
    sStep = step_ns;
    sWithoutCounter = false;
    plat_clock_install(&kManual);
}

void headless_clock_system()
{
    plat_clock_install(nullptr);
}

void headless_clock_advance(long long ns)
{
    sNow += ns;
}

long long headless_clock_now()
{
    return sNow;
}

void headless_clock_set_sleep_hook(void (*hook)(void* ctx), void* ctx)
{
    sSleepHook = hook;
    sSleepHookCtx = ctx;
}

void headless_clock_without_counter(bool without)
{
    sWithoutCounter = without;
}

long long headless_clock_slept_until()
{
    return sSleptUntil;
}
