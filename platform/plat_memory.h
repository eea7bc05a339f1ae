#pragma once
// One large reservation of address space, committed lazily by the kernel.
#include "platform/plat_types.h"

// Reserves `size` bytes of zeroed read-write memory; null on failure.
void* plat_region_reserve(std::size_t size);
void plat_region_release(void* base, std::size_t size);
// Hands the pages back; they read as zero when next touched.
void plat_region_discard(void* start, std::size_t size);
// Makes a range inaccessible, so a stray access faults at once.
void plat_region_guard(void* start, std::size_t size);
