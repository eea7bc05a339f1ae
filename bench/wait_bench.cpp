// The waits on the system's clock: how late a sleep to a counter value wakes
// (what the frame wait's spin margin must cover), and the frame wait itself
// at 30 ticks a second: how far past the tick boundary it releases a frame
// and how much of a core it takes. Late figures are in microseconds.
#include "app/app.h"
#include "platform/plat_clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

i64 thread_cpu_ns()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return i64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void report(benchmark::State& state, std::vector<i64>& late_ns)
{
    std::sort(late_ns.begin(), late_ns.end());
    auto at = [&](double q) { return double(late_ns[size_t(q * double(late_ns.size() - 1))]) / 1000.0; };
    state.counters["late_p50_us"] = at(0.5);
    state.counters["late_p99_us"] = at(0.99);
    state.counters["late_max_us"] = at(1.0);
}

// A sleep of state.range(0) microseconds to a counter value.
void BM_SleepUntilLateness(benchmark::State& state)
{
    const i64 frequency = plat_perf_frequency();
    std::vector<i64> late;
    for (auto _ : state) {
        i64 goal = plat_perf_counter() + state.range(0) * frequency / 1000000;
        plat_sleep_until(goal);
        late.push_back((plat_perf_counter() - goal) * 1000000000 / frequency);
    }
    report(state, late);
}
BENCHMARK(BM_SleepUntilLateness)->Arg(1000)->Arg(5000)->Arg(32000)->Iterations(200)->UseRealTime();

// Frames of no work at 30 ticks a second: each release's distance past the
// boundary, and the share of a core the waiting took.
void BM_FrameWait(benchmark::State& state)
{
    const i64 frequency = plat_perf_frequency();
    const i64 period = frequency / 30;
    app_reset_frame_clock();
    const i64 base = plat_perf_counter();
    app_wait_frame(30);
    std::vector<i64> late;
    const i64 cpu = thread_cpu_ns();
    const i64 wall = plat_perf_counter();
    for (auto _ : state) {
        app_wait_frame(30);
        i64 since = plat_perf_counter() - base;
        late.push_back((since - since / period * period) * 1000000000 / frequency);
    }
    state.counters["core_share"] =
        double(thread_cpu_ns() - cpu) / (double(plat_perf_counter() - wall) * 1e9 / double(frequency));
    report(state, late);
}
BENCHMARK(BM_FrameWait)->Iterations(150)->UseRealTime();

}  // namespace
