// Stands in for libFuzzer where the compiler is not clang: runs the files
// named on the command line, the target's seeds, and a fixed number of
// deterministic mutations of them (bit flips, truncations, splices, random
// bytes), so that every build exercises the target under its sanitizers.
#include "tests/fuzz/fuzz_replay.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<uint8_t>> gSeeds;

void add_seed(const uint8_t* data, size_t size)
{
    gSeeds.emplace_back(data, data + size);
}

std::vector<uint8_t> read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void run(const std::vector<uint8_t>& input)
{
    // A copy of exactly the input's size, so that a read past its end is seen.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(input.size() ? input.size() : 1));
    std::copy(input.begin(), input.end(), copy);
    LLVMFuzzerTestOneInput(copy, input.size());
    std::free(copy);
}

std::vector<uint8_t> mutate(std::mt19937& rng, const std::vector<uint8_t>& seed)
{
    std::vector<uint8_t> out = seed;
    int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 5) {
        case 0:  // flip a bit
            if (!out.empty())
                out[rng() % out.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:  // truncate
            if (!out.empty())
                out.resize(rng() % out.size());
            break;
        case 2:  // overwrite a byte with an extreme value
            if (!out.empty())
                out[rng() % out.size()] = (rng() & 1) ? 0xFF : 0x00;
            break;
        case 3:  // splice in random bytes
        {
            size_t at = out.empty() ? 0 : rng() % out.size();
            size_t n = 1 + rng() % 16;
            for (size_t i = 0; i < n; ++i)
                out.insert(out.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
            break;
        }
        default:  // a 32-bit word set to a boundary value
            if (out.size() >= 4) {
                size_t at = rng() % (out.size() - 3);
                static const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000};
                uint32_t v = values[rng() % 6];
                for (int i = 0; i < 4; ++i)
                    out[at + i] = static_cast<uint8_t>(v >> (8 * i));
            }
            break;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 2000;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::string(argv[i]).rfind("-runs=", 0) == 0) {
            runs = std::atoi(argv[i] + 6);
        } else if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                gSeeds.push_back(read_file(e.path()));
        } else {
            gSeeds.push_back(read_file(p));
        }
    }
    if (ostrevane_fuzz_seeds)
        ostrevane_fuzz_seeds(add_seed);
    gSeeds.emplace_back();
    for (const auto& s : gSeeds)
        run(s);
    std::mt19937 rng(12345);
    for (int i = 0; i < runs; ++i) {
        std::vector<uint8_t> input;
        if (rng() % 8 == 0) {
            input.resize(rng() % 512);
            for (uint8_t& b : input)
                b = static_cast<uint8_t>(rng());
        } else {
            input = mutate(rng, gSeeds[rng() % gSeeds.size()]);
        }
        run(input);
    }
    std::printf("%zu seeds, %d mutated inputs: no crash\n", gSeeds.size(), runs);
    return 0;
}
