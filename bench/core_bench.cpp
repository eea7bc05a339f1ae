// The block heap under a strat-like load, and the fixed-point distances.
#include "core/fix_math.h"
#include "core/mem_pools.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Strat blocks are a few hundred bytes: locals, a 20-word stack and trigger
// slots. A level keeps some hundreds alive while strats come and go.
void BM_HeapStratChurn(benchmark::State& state)
{
    mem_heap_create();
    std::mt19937 rng(1);
    std::uniform_int_distribution<u32> size(160, 640);
    std::vector<void*> live;
    for (int i = 0; i < 200; ++i)
        live.push_back(mem_heap_alloc(size(rng)));
    std::uniform_int_distribution<size_t> pick(0, live.size() - 1);
    for (auto _ : state) {
        size_t i = pick(rng);
        mem_heap_free(live[i]);
        live[i] = mem_heap_alloc(size(rng));
        benchmark::DoNotOptimize(live[i]);
    }
    state.SetItemsProcessed(state.iterations());
    mem_heap_destroy();
}
BENCHMARK(BM_HeapStratChurn);

std::vector<i32> positions(size_t n)
{
    std::mt19937 rng(2);
    std::uniform_int_distribution<i32> c(-600 * 4096, 600 * 4096);
    std::vector<i32> p(n * 3);
    for (i32& v : p)
        v = c(rng);
    return p;
}

template <i32 (*Fn)(const i32*, const i32*)>
void BM_Distance(benchmark::State& state)
{
    const size_t n = 1024;
    std::vector<i32> p = positions(n + 1);
    for (auto _ : state) {
        u32 sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += static_cast<u32>(Fn(&p[i * 3], &p[i * 3 + 3]));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Distance<fix_dist3_sq>)->Name("fix_dist3_sq");
BENCHMARK(BM_Distance<fix_dist3>)->Name("fix_dist3");
BENCHMARK(BM_Distance<fix_dist_xz>)->Name("fix_dist_xz");
BENCHMARK(BM_Distance<fix_dist_xz_wide>)->Name("fix_dist_xz_wide");
BENCHMARK(BM_Distance<fix_yaw_to>)->Name("fix_yaw_to");

}  // namespace
