#pragma once
// What a fuzz target defines. Seeds are optional: a target that knows good
// inputs (built with the fixture builders) hands them to `add`.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size)) __attribute__((weak));
