// The settings store with many values: one read, and the ~300 reads of a
// start-up, from the kept store (parsed once per change of the file).
#include "core/reg_store.h"
#include "core/settings.h"
#include "tests/fixtures/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kStartUpReads = 300;

// What start-up reads: the settings table's rows, the display choice and
// the data paths; the data-file resolver asks for the paths again for
// every file it finds, so names repeat.
std::vector<std::string> start_up_names()
{
    std::vector<std::string> names;
    for (const SettingsRow& row : gSettingsRows)
        names.push_back(row.name);
    for (const char* n : {"DisplayDevice", "D3DDevice", "ScreenBPP", "ScreenW", "ScreenH", "SoftwareScreenBPP",
                          "SoftwareScreenW", "SoftwareScreenH", "HDPath", "CDPath"})
        names.push_back(n);
    return names;
}

// Two copies of a store of `values` values under the product key: the
// start-up's names and filler; a read switches copies to start cold. Unless
// `fresh`, the files are left to age past the time within which the store
// compares a file's bytes again (at most two seconds), as a store written
// by an earlier run has. False when there is no folder to write them in.
std::string sStore[2];

bool write_stores(int values, bool fresh)
{
    static const TempDir dir;
    if (dir.path.empty())
        return false;
    std::string text = "OSTREVANE-REGISTRY 1\n[Software\\Marbeck Interactive\\Ostrevane\\1.0]\n";
    std::vector<std::string> names = start_up_names();
    for (int i = 0; i < values; i++) {
        char line[64];
        if (static_cast<size_t>(i) < names.size())
            std::snprintf(line, sizeof line, "%s\tsz\t%d.5\n", names[static_cast<size_t>(i)].c_str(), i);
        else if (i % 2)
            std::snprintf(line, sizeof line, "Filler%06d\tdword\t0x%08X\n", i, i);
        else
            std::snprintf(line, sizeof line, "Filler%06d\tsz\tsome text %d\n", i, i);
        text += line;
    }
    for (int c = 0; c < 2; c++) {
        sStore[c] = dir.file("store" + std::to_string(c) + ".txt");
        std::ofstream(sStore[c], std::ios::binary) << text;
    }
    if (!fresh)
        usleep(2'100'000);
    setenv("OSTREVANE_REGISTRY", sStore[0].c_str(), 1);
    return true;
}

using ReadFn = float (*)(const char*, float);

// One value read, the store parsed beforehand where it is kept.
template <ReadFn Read>
void BM_ReadOne(benchmark::State& state)
{
    if (!write_stores(static_cast<int>(state.range(0)), false)) {
        state.SkipWithError("no temporary folder for the stores");
        return;
    }
    Read("Gamma", 0.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(Read("Gamma", 0.0f));
    state.counters["values"] = static_cast<double>(state.range(0));
}

// The start-up's reads from a store not read before (the copy switched each
// time, so the first read parses it).
template <ReadFn Read, bool Fresh>
void BM_StartUp(benchmark::State& state)
{
    if (!write_stores(static_cast<int>(state.range(0)), Fresh)) {
        state.SkipWithError("no temporary folder for the stores");
        return;
    }
    std::vector<std::string> names = start_up_names();
    int copy = 0;
    for (auto _ : state) {
        copy ^= 1;
        setenv("OSTREVANE_REGISTRY", sStore[copy].c_str(), 1);
        float sum = 0;
        for (int i = 0; i < kStartUpReads; i++)
            sum += Read(names[static_cast<size_t>(i) % names.size()].c_str(), 1.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["values"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_ReadOne<reg_get_float>)->Name("read_one")->Arg(1000)->Arg(8000)->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUp<reg_get_float, false>)->Name("start_up_300_reads")->Arg(50)->Arg(1000)->Arg(20000)
    ->Unit(benchmark::kMillisecond);
// A store just written: its bytes are compared again on each query until
// its times can be trusted.
BENCHMARK(BM_StartUp<reg_get_float, true>)->Name("start_up_300_reads/just_written")->Arg(50)->Arg(20000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
